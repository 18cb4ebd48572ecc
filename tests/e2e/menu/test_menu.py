"""The menu area from the main window's page on the own host: a window's menu bar above the
webview, as the pointer finds it, and gone again; the application's menu bar on every window;
accelerators pressed on the X server and items activated reaching the page; popup menus;
check marks, items and texts as pages change them; the errors of bad calls."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "windows"))
sys.path.insert(0, os.path.dirname(HERE))
from harness import run_suite, wait_until, _x  # noqa: E402
from support import WindowsCase, placement  # noqa: E402

# Records in the page what reaches it: menu events, and where mouse presses land.
RECORDER = """
window.__seen = {menu: [], presses: []};
document.addEventListener('mousedown', (e) => window.__seen.presses.push([e.clientX, e.clientY]));
await window.__VK_SHELL__.event.listen('vumak://menu', (e) => window.__seen.menu.push(e.payload));
return null;
"""


def ok(value):
    return {"ok": value}


def err(text):
    return {"err": text}


class MenuCase(WindowsCase):
    def setUp(self):
        super().setUp()
        self.program, _ = self.start()
        self.wid = self.program.window()
        self.assertEqual(self.js(RECORDER), ok(None))

    def ask(self, command, **args):
        answer, = self.run_in("main", ["plugin:menu|" + command, args])
        return answer

    def made(self, **description):
        """A new menu or item from `description`; gives its resource id."""
        answer = self.ask("new", **description)
        self.assertIn("ok", answer, description)
        return answer["ok"]["rid"]

    def js(self, body):
        answer, = self.run_in("main", ["$eval", body])
        return answer

    def poll_js(self, body, expected, timeout=10):
        """What `body` gives once it gives `expected`, or at the time-out."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.js(body)["ok"]
            if value == expected or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def seen(self, what):
        return self.js("return window.__seen.%s;" % what)["ok"]

    def wait_menu_events(self, count):
        return wait_until(lambda: self.seen("menu") if len(self.seen("menu")) >= count else None,
                          15, what="%d menu event(s) in the page" % count)

    def webview_top(self):
        answer, = self.run_in("main", ["plugin:webview|webview_position", {}])
        return answer["ok"]["y"]

    def press_at(self, x, y):
        """A click of the left button at (x, y) inside the window, on the X server."""
        left, top = placement(self.wid)[:2]
        _x(["xdotool", "mousemove", str(left + x), str(top + y), "click", "1"])

    def activate_window(self):
        _x(["xdotool", "windowactivate", "--sync", self.wid])
        wait_until(lambda: self.run_in("main", ["plugin:window|is_focused", {}])[0] == ok(True),
                   10, what="the window to have the focus")

    def file_menu(self, *items):
        """A menu with one submenu "File" holding `items`; gives its resource id."""
        return self.made(kind="Menu", items=[{"kind": "Submenu", "text": "File", "id": "file",
                                              "items": list(items)}])


class MenuBars(MenuCase):
    def test_a_window_menu_bar_moves_the_webview_down_and_goes(self):
        self.assertEqual(self.webview_top(), 0)
        height_before = self.js("return window.innerHeight;")["ok"]
        self.press_at(200, 100)
        wait_until(lambda: self.seen("presses"), 10, what="the press to reach the page")
        self.assertEqual(self.seen("presses")[-1], [200, 100])

        menu = self.file_menu({"kind": "MenuItem", "text": "Open", "id": "open"})
        self.assertEqual(self.ask("set_as_window_menu", rid=menu), ok(None))
        top = wait_until(lambda: self.webview_top() or None, 10, what="the webview to move down")
        self.assertGreater(top, 10)
        wait_until(lambda: self.js("return window.innerHeight;")["ok"] == height_before - top, 10,
                   what="the page to lose the bar's height")
        # The same point of the window is now `top` pixels higher up in the page.
        self.press_at(200, 100)
        wait_until(lambda: len(self.seen("presses")) >= 2, 10, what="the second press")
        self.assertEqual(self.seen("presses")[-1], [200, 100 - top])

        # Taken away again: the webview fills the window as before.
        answer, = self.run_in("main", ["plugin:menu|set_as_window_menu", {"rid": None}])
        self.assertEqual(answer["ok"]["rid"], menu)
        wait_until(lambda: self.webview_top() == 0, 10, what="the webview back at the top")
        wait_until(lambda: self.js("return window.innerHeight;")["ok"] == height_before, 10,
                   what="the page to get its height back")
        self.press_at(200, 100)
        wait_until(lambda: len(self.seen("presses")) >= 3, 10, what="the third press")
        self.assertEqual(self.seen("presses")[-1], [200, 100])


    def test_the_application_menu_bar_is_on_every_window_without_its_own(self):
        further = self.open_further(self.program, "further", "private-a")
        app_menu = self.file_menu({"kind": "MenuItem", "text": "A", "id": "a"})
        own = self.made(kind="Menu", items=[{"kind": "Submenu", "text": "Own", "items": []}])
        self.assertEqual(self.ask("set_as_app_menu", rid=app_menu), ok(None))

        def top(label):
            answer, = self.run_in("main", ["plugin:webview|webview_position", {"label": label}])
            return answer["ok"]["y"]
        wait_until(lambda: top("main") > 0 and top("private-a") > 0, 10,
                   what="menu bars on both windows")
        # A window opened afterwards gets it too.
        self.open_further(self.program, "later", "private-b")
        wait_until(lambda: top("private-b") > 0, 10, what="a menu bar on the later window")
        # A window's own menu stands in for it there, and the application's comes back when
        # the window's goes.
        self.assertEqual(self.ask("set_as_window_menu", rid=own, label="private-a"), ok(None))
        self.assertEqual(self.ask("set_as_window_menu", rid=None, label="private-a")["ok"]["rid"],
                         own)
        self.assertGreater(top("private-a"), 0)
        previous = self.ask("set_as_app_menu", rid=None)
        self.assertEqual(previous["ok"]["rid"], app_menu)
        wait_until(lambda: (top("main"), top("private-a"), top("private-b")) == (0, 0, 0), 10,
                   what="every menu bar gone")
        self.assertIsNotNone(further)


class Activation(MenuCase):
    def test_an_accelerator_pressed_on_the_x_server_reaches_the_page(self):
        menu = self.file_menu(
            {"kind": "MenuItem", "text": "Save", "id": "save", "accelerator": "CmdOrCtrl+Shift+S"},
            {"kind": "MenuItem", "text": "Off", "id": "off", "accelerator": "Ctrl+K",
             "enabled": False})
        self.assertEqual(self.ask("set_as_window_menu", rid=menu), ok(None))
        wait_until(lambda: self.webview_top() > 0, 10, what="the menu bar")
        self.activate_window()
        _x(["xdotool", "key", "ctrl+k"])  # disabled: nothing happens
        _x(["xdotool", "key", "ctrl+shift+s"])
        self.assertEqual(self.wait_menu_events(1), [{"id": "save"}])

        # A changed accelerator replaces the old one. Keys are handled in their order, so an
        # event of the old one would come before that of the item enabled here.
        save = self.ask("get", rid=self.ask("items", rid=menu)["ok"][0]["rid"], id="save")["ok"]
        off = self.ask("get", rid=self.ask("items", rid=menu)["ok"][0]["rid"], id="off")["ok"]
        self.assertEqual(self.ask("set_accelerator", rid=save["rid"], accelerator="Alt+F5"),
                         ok(None))
        self.assertEqual(self.ask("set_enabled", rid=off["rid"], enabled=True), ok(None))
        _x(["xdotool", "key", "ctrl+shift+s"])
        _x(["xdotool", "key", "ctrl+k"])
        self.assertEqual(self.wait_menu_events(2), [{"id": "save"}, {"id": "off"}])
        _x(["xdotool", "key", "alt+F5"])
        self.assertEqual(self.wait_menu_events(3), [{"id": "save"}, {"id": "off"}, {"id": "save"}])

    def test_an_item_chosen_with_the_pointer_reaches_the_page(self):
        menu = self.file_menu({"kind": "MenuItem", "text": "Open", "id": "open"},
                              {"kind": "MenuItem", "text": "Close", "id": "close-it"})
        self.assertEqual(self.ask("set_as_window_menu", rid=menu), ok(None))
        top = wait_until(lambda: self.webview_top() or None, 10, what="the menu bar")
        self.activate_window()
        before = mapped_windows()
        self.press_at(20, top // 2)  # "File" is the bar's first entry
        wait_until(lambda: mapped_windows() - before, 10, what="the File menu to open")
        _x(["xdotool", "key", "Down", "Down", "Return"])
        self.assertEqual(self.wait_menu_events(1), [{"id": "close-it"}])

    def test_a_popup_menu_maps_a_window_and_its_item_reaches_the_page(self):
        menu = self.made(kind="Menu", items=[{"kind": "MenuItem", "text": "First", "id": "first"},
                                             {"kind": "MenuItem", "text": "Second", "id": "second"}])
        self.activate_window()
        before = mapped_windows()
        self.assertEqual(self.ask("popup", rid=menu, at={"x": 150, "y": 120}), ok(None))
        popup = wait_until(lambda: mapped_windows() - before, 10, what="a popup window")
        left, top = placement(self.wid)[:2]
        x, y = window_origin(next(iter(popup)))
        self.assertEqual((x - left, y - top), (150, 120))
        _x(["xdotool", "key", "Down", "Down", "Return"])
        self.assertEqual(self.wait_menu_events(1), [{"id": "second"}])
        wait_until(lambda: not (mapped_windows() - before), 10, what="the popup to close")

        # At the pointer, through the page API.
        left, top = placement(self.wid)[:2]
        _x(["xdotool", "mousemove", str(left + 300), str(top + 200)])
        answer = self.js("const m = (await window.__VK_SHELL__.menu.Menu.new({items: "
                         "[{text: 'Run', action: (id) => window.__seen.menu.push({ran: id})}]}));"
                         "await m.popup(); return null;")
        self.assertEqual(answer, ok(None))
        popup = wait_until(lambda: mapped_windows() - before, 10, what="a popup at the pointer")
        x, y = window_origin(next(iter(popup)))
        self.assertEqual((x - left, y - top), (300, 200))
        _x(["xdotool", "key", "Down", "Return"])
        # The page's recorder and the item's action both hear the event.
        events = wait_until(lambda: self.seen("menu")[1:] if len(self.seen("menu")) >= 3 else None,
                            10, what="the event and the action")
        generated = [e["id"] for e in events if "id" in e]
        self.assertEqual(len(generated), 1, events)
        self.assertTrue(generated[0].startswith("page-item-"), generated)
        self.assertCountEqual(events, [{"id": generated[0]}, {"ran": generated[0]}])

    def test_check_marks_go_both_ways(self):
        menu = self.file_menu({"kind": "CheckMenuItem", "text": "Wrap", "id": "wrap",
                               "checked": True, "accelerator": "Ctrl+Shift+W"})
        item = self.ask("get", rid=self.ask("items", rid=menu)["ok"][0]["rid"], id="wrap")["ok"]
        self.assertEqual(item["kind"], "CheckMenuItem")
        rid = item["rid"]
        self.assertEqual(self.ask("is_checked", rid=rid), ok(True))
        self.assertEqual(self.ask("set_checked", rid=rid, checked=False), ok(None))
        self.assertEqual(self.ask("is_checked", rid=rid), ok(False))
        # The user's toggle reaches the page's state and its event.
        self.assertEqual(self.ask("set_as_window_menu", rid=menu), ok(None))
        wait_until(lambda: self.webview_top() > 0, 10, what="the menu bar")
        self.activate_window()
        _x(["xdotool", "key", "ctrl+shift+w"])
        self.assertEqual(self.wait_menu_events(1), [{"id": "wrap"}])
        self.assertEqual(self.ask("is_checked", rid=rid), ok(True))
        _x(["xdotool", "key", "ctrl+shift+w"])
        self.wait_menu_events(2)
        self.assertEqual(self.ask("is_checked", rid=rid), ok(False))


class Items(MenuCase):
    def ids(self, menu):
        return [item["id"] for item in self.ask("items", rid=menu)["ok"]]

    def test_items_are_added_found_changed_and_removed(self):
        menu = self.made(kind="Submenu", text="Tools", items=[{"kind": "MenuItem", "id": "b"}])
        a = self.made(kind="MenuItem", id="a", text="Alpha")
        self.assertEqual(self.ask("prepend", rid=menu, items=a), ok(None))
        self.assertEqual(self.ask("append", rid=menu, items=[
            {"kind": "PredefinedMenuItem", "item": "Separator", "id": "sep"},
            {"kind": "PredefinedMenuItem", "item": "Copy", "id": "copy"}]), ok(None))
        self.assertEqual(self.ask("insert", rid=menu, position=2,
                                  items={"kind": "CheckMenuItem", "id": "c", "text": "Check"}),
                         ok(None))
        self.assertEqual(self.ids(menu), ["a", "b", "c", "sep", "copy"])
        kinds = [item["kind"] for item in self.ask("items", rid=menu)["ok"]]
        self.assertEqual(kinds, ["MenuItem", "MenuItem", "CheckMenuItem", "PredefinedMenuItem",
                                 "PredefinedMenuItem"])

        copy = self.ask("get", rid=menu, id="copy")["ok"]["rid"]
        self.assertEqual(self.ask("text", rid=copy), ok("Copy"))
        self.assertEqual(self.ask("get", rid=menu, id="nothing"), ok(None))
        self.assertEqual(self.ask("text", rid=menu), ok("Tools"))
        self.assertEqual(self.ask("set_text", rid=a, text="Alef"), ok(None))
        self.assertEqual(self.ask("text", rid=a), ok("Alef"))
        self.assertEqual(self.ask("is_enabled", rid=a), ok(True))
        self.assertEqual(self.ask("set_enabled", rid=a, enabled=False), ok(None))
        self.assertEqual(self.ask("is_enabled", rid=a), ok(False))

        self.assertEqual(self.ask("remove", rid=menu, item=a), ok(None))
        self.assertEqual(self.ask("remove", rid=menu, item=a), err("the item a is not in this menu"))
        removed = self.ask("remove_at", rid=menu, position=1)["ok"]
        self.assertEqual((removed["id"], removed["kind"]), ("c", "CheckMenuItem"))
        self.assertEqual(self.ask("remove_at", rid=menu, position=9), ok(None))
        self.assertEqual(self.ids(menu), ["b", "sep", "copy"])
        # An item taken out may go elsewhere; one held in a menu may not.
        other = self.made(kind="Menu", items=[a])
        self.assertEqual(self.ids(other), ["a"])
        self.assertEqual(self.ask("append", rid=other, items=copy),
                         err("the item copy is in a menu already"))

    def test_the_default_menu_has_the_usual_submenus(self):
        menu = self.ask("create_default")["ok"]
        self.assertEqual(menu["kind"], "Menu")
        submenus = self.ask("items", rid=menu["rid"])["ok"]
        texts = [self.ask("text", rid=s["rid"])["ok"] for s in submenus]
        self.assertEqual(texts, ["Vumak-ostrel", "Edit", "View", "Window"])
        contents = [[self.ask("text", rid=i["rid"]).get("ok", "-")
                     for i in self.ask("items", rid=s["rid"])["ok"]] for s in submenus]
        self.assertEqual(contents, [["Quit"], ["Undo", "Redo", "-", "Cut", "Copy", "Paste", "-",
                                               "Select All"],
                                    ["Toggle Full Screen"], ["Minimize", "Maximize"]])
        # Its edit items run WebKit's editing commands in the window that shows them: Select
        # All chosen from the Edit submenu popped up over the page.
        self.assertEqual(self.js("document.body.textContent = 'menu text'; return null;"), ok(None))
        self.assertEqual(self.js("return String(getSelection());"), ok(""))
        self.activate_window()
        before = mapped_windows()
        self.assertEqual(self.ask("popup", rid=submenus[1]["rid"], at={"x": 100, "y": 100}),
                         ok(None))
        popup = wait_until(lambda: mapped_windows() - before, 10, what="the Edit popup")
        # Select All is its last item: a click just above the popup's lower edge.
        x, y = window_origin(next(iter(popup)))
        height = int(_x(["xwininfo", "-id", next(iter(popup))]).stdout.split("Height:")[1].split()[0])
        _x(["xdotool", "mousemove", str(x + 20), str(y + height - 12)])
        time.sleep(0.3)  # the menu ignores a click that comes with the pointer's first motion
        _x(["xdotool", "click", "1"])
        self.assertEqual(self.poll_js("return String(getSelection());", "menu text"),
                         "menu text")
        self.assertEqual(self.seen("menu"), [], "a predefined item sends no event")
        self.assertEqual(self.ask("set_as_windows_menu", rid=submenus[3]["rid"]), ok(None))
        self.assertEqual(self.ask("set_as_help_menu", rid=submenus[3]["rid"]), ok(None))

    def test_bad_calls_answer_what_is_wrong(self):
        item = self.made(kind="MenuItem", id="plain")
        menu = self.made(kind="Menu", id="bar")
        sub = self.made(kind="Submenu", id="sub", items=[])
        self.assertEqual(self.ask("append", rid=menu, items=sub), ok(None))
        inner = self.made(kind="Submenu", items=[])
        outer = self.made(kind="Submenu", items=[inner])
        image, = self.run_in("main", ["plugin:image|new", {"rgba": [0, 0, 0, 255], "width": 1,
                                                          "height": 1}])
        new = "plugin:menu|new"
        for command, args, answer in (
                ("new", {"kind": "Window"},
                 err("invalid args `kind` for command `%s`: unknown menu kind Window" % new)),
                ("new", {"kind": "PredefinedMenuItem", "item": "About"},
                 err("invalid args `item` for command `%s`: unknown predefined item About" % new)),
                ("new", {"kind": "MenuItem", "accelerator": "Ctrl+Shift+Banana"},
                 err('invalid accelerator "Ctrl+Shift+Banana": unknown key Banana')),
                ("new", {"kind": "MenuItem", "accelerator": "Hyper+S"},
                 err('invalid accelerator "Hyper+S": unknown modifier Hyper')),
                ("new", {"kind": "MenuItem", "items": []}, err("MenuItem holds no items")),
                ("new", {"kind": "Menu", "items": [menu]},
                 err("a menu cannot be an item; use a submenu")),
                ("new", {"kind": "Menu", "items": ["x"]},
                 err("invalid args `items` for command `%s`: expected menu items: resource ids "
                     "or item descriptions" % new)),
                ("set_accelerator", {"rid": item, "accelerator": "Ctrl+"},
                 err('invalid accelerator "Ctrl+": no key')),
                ("set_accelerator", {"rid": sub, "accelerator": "Ctrl+S"},
                 err("Submenu sub has no accelerator")),
                ("set_checked", {"rid": item, "checked": True}, err("MenuItem plain has no check mark")),
                ("set_icon", {"rid": item, "icon": image["ok"]}, err("MenuItem plain has no icon")),
                ("text", {"rid": menu}, err("Menu bar has no text")),
                ("append", {"rid": item, "items": []}, err("MenuItem holds no items")),
                ("append", {"rid": inner, "items": [outer]}, err("a submenu cannot hold itself")),
                ("append", {"rid": outer, "items": [outer]}, err("a submenu cannot hold itself")),
                ("text", {"rid": image["ok"]}, err("resource %d is no menu or menu item" % image["ok"])),
                ("text", {"rid": 999999}, err("unknown resource id: 999999")),
                ("popup", {"rid": menu, "at": {"x": "left"}},
                 err("invalid args `at` for command `plugin:menu|popup`: expected a position {x, y}")),
                ("set_as_window_menu", {"rid": item}, err("MenuItem is no menu")),
                ("set_as_window_menu", {"rid": menu, "label": "nope"}, err("window not found: nope")),
                ("set_enabled", {"rid": item, "enabled": "yes"},
                 err("invalid args `enabled` for command `plugin:menu|set_enabled`: invalid type: "
                     "expected a boolean, found a string")),
        ):
            with self.subTest(command=command, args=args):
                self.assertEqual(self.ask(command, **args), answer)


def mapped_windows():
    """Ids of the mapped children of the root window that show something (GTK's grab window
    during a popup takes no output)."""
    found = set()
    for line in _x(["xwininfo", "-root", "-children"]).stdout.splitlines():
        line = line.strip()
        if line.startswith("0x"):
            wid = line.split()[0]
            info = _x(["xwininfo", "-id", wid]).stdout
            if "IsViewable" in info and "Class: InputOutput" in info:
                found.add(wid)
    return found


def window_origin(wid):
    values = {}
    for line in _x(["xwininfo", "-id", wid]).stdout.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(os.path.join(os.path.dirname(HERE), "windows"),))
