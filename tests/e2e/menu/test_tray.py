"""The tray area from the main window's page on the own host, against a StatusNotifierWatcher of
the test's own on the private session bus: the item registers, shows what the page set, takes
the page's changes, exports its menu, and clicks on the icon and in its menu reach the page;
with no watcher the page hears "no tray host" at once."""

import os
import stat
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "windows"))
sys.path.insert(0, os.path.dirname(HERE))
from harness import APP_IDENTIFIER, run_suite, wait_until  # noqa: E402
from support import WindowsCase  # noqa: E402
from watcher import Watcher  # noqa: E402

MENU_PATH = "/MenuBar"

# Records the tray and menu events in the page.
RECORDER = """
window.__seen = [];
for (const name of ['vumak://tray', 'vumak://menu'])
  await window.__VK_SHELL__.event.listen(name, (e) => window.__seen.push([e.event, e.payload]));
return null;
"""


def ok(value):
    return {"ok": value}


def err(text):
    return {"err": text}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    return struct.unpack("!II", head[16:24])


def labels(layout):
    """The menu's items as (label or type, [children]) pairs."""
    return [(item[1].get("label", item[1].get("type")), labels(item)) for item in layout[2]]


def find(layout, label):
    for item in layout[2]:
        if item[1].get("label") == label:
            return item
        found = find(item, label)
        if found is not None:
            return found
    return None


class TrayCase(WindowsCase):
    def setUp(self):
        super().setUp()
        self.watcher = None

    def tearDown(self):
        super().tearDown()
        if self.watcher is not None:
            self.watcher.close()

    def open(self, watch=True):
        if watch:
            self.watcher = Watcher()
        self.program, _ = self.start()
        self.assertEqual(self.js(RECORDER), ok(None))

    def ask(self, command, **args):
        answer, = self.run_in("main", [command, args])
        return answer

    def js(self, body):
        answer, = self.run_in("main", ["$eval", body])
        return answer

    def image(self, width, height):
        answer = self.ask("plugin:image|new", rgba=[200, 10, 10, 255] * (width * height),
                          width=width, height=height)
        return answer["ok"]

    def wait_seen(self, count):
        def seen():
            found = self.js("return window.__seen;")["ok"]
            return found if len(found) >= count else None
        return wait_until(seen, 15, what="%d event(s) in the page" % count)


class NoHost(TrayCase):
    def test_without_a_watcher_the_page_hears_no_tray_host_at_once(self):
        self.open(watch=False)
        answer = self.js("const t = performance.now();"
                         "try { await window.__VK_SHELL__.tray.TrayIcon.new({id: 'lonely'}); }"
                         "catch (e) { return [String(e), performance.now() - t]; }"
                         "return 'made';")
        text, took = answer["ok"]
        self.assertEqual(text, "no tray host")
        self.assertLess(took, 1000, "the answer waited")
        self.assertEqual(self.ask("plugin:tray|get_by_id", id="lonely"), ok(None))


class Item(TrayCase):
    def make(self, **more):
        menu = self.ask("plugin:menu|new", kind="Menu", items=[
            {"kind": "MenuItem", "text": "Show_me", "id": "show"},
            {"kind": "CheckMenuItem", "text": "Mute", "id": "mute"},
            {"kind": "PredefinedMenuItem", "item": "Separator"},
            {"kind": "Submenu", "text": "More", "items": [
                {"kind": "MenuItem", "text": "Deep", "id": "deep", "accelerator": "Ctrl+D"}]},
        ])["ok"]
        args = dict(id="t1", icon=self.image(2, 3), tooltip="Tip", title="Title",
                    menu=menu["rid"], **more)
        answer = self.ask("plugin:tray|new", **args)
        self.assertEqual(answer["ok"]["id"], "t1", answer)
        return answer["ok"]["rid"], menu["rid"]

    def test_the_watcher_sees_the_item_as_the_page_set_it(self):
        self.open()
        tray, menu = self.make()
        service = self.watcher.wait_item()
        self.assertTrue(service.startswith("org.kde.StatusNotifierItem-"), service)
        props = self.watcher.properties(service)
        self.assertEqual((props["Id"], props["Title"], props["Status"], props["Category"]),
                         ("t1", "Title", "Active", "ApplicationStatus"))
        self.assertEqual(props["ToolTip"][2], "Tip")
        self.assertEqual((props["Menu"], props["ItemIsMenu"]), (MENU_PATH, True))
        # The icon is a PNG of the page's image in a private folder under XDG_RUNTIME_DIR.
        folder = props["IconThemePath"]
        self.assertEqual(folder, os.path.join(self.program.home.runtime,
                                              APP_IDENTIFIER + "-tray-icons"))
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        first = os.path.join(folder, props["IconName"] + ".png")
        self.assertEqual(png_size(first), (2, 3))

        revision, layout = self.watcher.menu_layout(service, MENU_PATH)
        self.assertEqual(labels(layout), [("Show__me", []), ("Mute", []), ("separator", []),
                                          ("More", [("Deep", [])])])
        mute = find(layout, "Mute")
        self.assertEqual((mute[1]["toggle-type"], mute[1]["toggle-state"]), ("checkmark", 0))
        self.assertEqual(find(layout, "More")[1]["children-display"], "submenu")
        self.assertEqual(find(layout, "Deep")[1]["shortcut"], [["Control", "d"]])

        # A click in the menu: the check mark turns, and the page hears both events.
        self.watcher.click(service, MENU_PATH, mute[0])
        self.assertEqual(self.wait_seen(2), [
            ["vumak://tray", {"id": "t1", "type": "MenuItemClick", "item": "mute"}],
            ["vumak://menu", {"id": "mute"}]])
        mute_rid = self.ask("plugin:menu|get", rid=menu, id="mute")["ok"]["rid"]
        self.assertEqual(self.ask("plugin:menu|is_checked", rid=mute_rid), ok(True))
        later, layout = self.watcher.menu_layout(service, MENU_PATH)
        self.assertGreater(later, revision)
        self.assertEqual(find(layout, "Mute")[1]["toggle-state"], 1)

        # Clicks on the icon itself.
        self.watcher.activate(service, 5, 6)
        self.watcher.activate(service, 7, 8, "SecondaryActivate")
        self.assertEqual(self.wait_seen(4)[2:], [
            ["vumak://tray", {"id": "t1", "type": "Click", "button": "Left",
                              "position": {"x": 5, "y": 6}}],
            ["vumak://tray", {"id": "t1", "type": "Click", "button": "Middle",
                              "position": {"x": 7, "y": 8}}]])

        # The page's changes reach the host, each with its signal.
        for command, args, signal, check in (
                ("set_title", {"title": "Other"}, "NewTitle", lambda p: p["Title"] == "Other"),
                ("set_tooltip", {"tooltip": "More tip"}, "NewToolTip",
                 lambda p: p["ToolTip"][2] == "More tip"),
                ("set_visible", {"visible": False}, "NewStatus", lambda p: p["Status"] == "Passive"),
                ("set_visible", {"visible": True}, "NewStatus", lambda p: p["Status"] == "Active"),
                ("set_icon", {"icon": self.image(4, 4)}, "NewIcon",
                 lambda p: png_size(os.path.join(p["IconThemePath"], p["IconName"] + ".png"))
                 == (4, 4) and not os.path.exists(first)),
        ):
            with self.subTest(command=command, args=args):
                before = len(self.watcher.signals())
                self.assertEqual(self.ask("plugin:tray|" + command, rid=tray, **args), ok(None))
                self.watcher.wait_signal(signal, before)
                self.assertTrue(check(self.watcher.properties(service)))
        self.assertEqual(self.ask("plugin:tray|set_menu_on_left_click", rid=tray, onLeft=False),
                         ok(None))
        self.assertFalse(self.watcher.properties(service)["ItemIsMenu"])

        # A change of the menu is a new layout.
        before = len(self.watcher.signals())
        show = self.ask("plugin:menu|get", rid=menu, id="show")["ok"]["rid"]
        self.assertEqual(self.ask("plugin:menu|set_text", rid=show, text="Shown"), ok(None))
        self.watcher.wait_signal("LayoutUpdated", before)
        self.assertIsNotNone(find(self.watcher.menu_layout(service, MENU_PATH)[1], "Shown"))
        self.assertEqual(self.ask("plugin:tray|set_menu", rid=tray, menu=None), ok(None))
        self.assertEqual(labels(self.watcher.menu_layout(service, MENU_PATH)[1]), [])

    def test_icons_go_to_the_folder_the_page_names(self):
        self.open()
        tray, _ = self.make()
        service = self.watcher.wait_item()
        folder = os.path.join(self.program.home.tmp, "icons", "here")
        self.assertEqual(self.ask("plugin:tray|set_temp_dir_path", rid=tray, path=folder),
                         ok(None))
        self.assertEqual(self.ask("plugin:tray|set_icon", rid=tray, icon=self.image(5, 2)),
                         ok(None))
        props = self.watcher.properties(service)
        self.assertEqual(props["IconThemePath"], folder)
        self.assertEqual(png_size(os.path.join(folder, props["IconName"] + ".png")), (5, 2))
        self.assertEqual(self.ask("plugin:tray|set_icon", rid=tray, icon=None), ok(None))
        self.assertEqual(self.watcher.properties(service)["IconName"], "")
        self.assertEqual(os.listdir(folder), [])
        self.assertEqual(self.ask("plugin:tray|set_temp_dir_path", rid=tray, path="relative"),
                         err("the tray icon folder must be an absolute path: relative"))

    def test_icons_are_found_by_id_removed_and_registered_with_a_new_watcher(self):
        self.open()
        tray, _ = self.make()
        service = self.watcher.wait_item()
        self.assertEqual(self.ask("plugin:tray|new", id="t1"),
                         err("a tray icon with the id t1 exists already"))
        found = self.ask("plugin:tray|get_by_id", id="t1")["ok"]
        self.assertEqual(found["id"], "t1")
        self.assertEqual(self.ask("plugin:tray|set_title", rid=found["rid"], title="By id"),
                         ok(None))
        self.assertEqual(self.watcher.properties(service)["Title"], "By id")

        # A host that starts later gets the item too.
        self.watcher.close()
        self.watcher = Watcher()
        self.assertEqual(self.watcher.wait_item(), service)

        self.assertEqual(self.ask("plugin:tray|remove_by_id", id="t1"), ok(None))
        wait_until(lambda: not self.watcher.has_owner(service), 10, what="the item's name to go")
        self.assertEqual(self.ask("plugin:tray|get_by_id", id="t1"), ok(None))
        self.assertEqual(self.ask("plugin:tray|set_title", rid=tray, title="x"),
                         err("the tray icon was removed"))
        self.assertEqual(self.ask("plugin:tray|set_icon_as_template", rid=found["rid"],
                                  asTemplate=True), err("the tray icon was removed"))
        # Through the page API, with an action of its own.
        answer = self.js("const t = await window.__VK_SHELL__.tray.TrayIcon.new({id: 't2', "
                         "title: 'Two', action: (e) => window.__seen.push(['action', e.type])});"
                         "await t.setIconAsTemplate(true); return t.id;")
        self.assertEqual(answer, ok("t2"))
        second = self.watcher.wait_item(2)
        self.assertEqual(self.watcher.properties(second)["Title"], "Two")
        self.watcher.activate(second, 1, 1, "ContextMenu")
        seen = self.wait_seen(2)
        self.assertCountEqual(seen, [
            ["vumak://tray", {"id": "t2", "type": "Click", "button": "Right",
                              "position": {"x": 1, "y": 1}}],
            ["action", "Click"]])


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(os.path.join(os.path.dirname(HERE), "windows"),))
