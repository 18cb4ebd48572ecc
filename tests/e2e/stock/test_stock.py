"""The shell's stock areas from the main window's page on the own host: window sizes,
positions, states and monitors against the X server, the maximise toggle, the cursor, further
windows by label, webviews and the inspector, images and their resources, paths, and the
refusal of every stock call in a window with the default label."""

import base64
import json
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS = os.path.join(os.path.dirname(HERE), "windows")
sys.path.insert(0, WINDOWS)
sys.path.insert(0, os.path.dirname(HERE))
from harness import APP_IDENTIFIER, run_suite, wait_until, _x  # noqa: E402
from support import WindowsCase, driver_address, placement, window_id  # noqa: E402

MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
LIMIT = "is outside 1x1 to 16384x16384"


def ok(value):
    return {"ok": value}


def err(text):
    return {"err": text}


def png(width, height, rgba):
    """A PNG of straight RGBA pixels, written here so that the shell's decoder is checked
    against bytes it did not make."""
    def chunk(kind, data):
        return (struct.pack("!I", len(data)) + kind + data
                + struct.pack("!I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack("!IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def frame_extents(wid):
    """left, right, top, bottom of the frame the window manager puts around the window."""
    out = _x(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"]).stdout
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")) if "=" in out else (0, 0, 0, 0)


def screen_size():
    for line in _x(["xwininfo", "-root"]).stdout.splitlines():
        key, _, value = line.strip().partition(":")
        if key == "Width":
            width = int(value)
        elif key == "Height":
            height = int(value)
    return width, height


def work_area():
    out = _x(["xprop", "-root", "_NET_WORKAREA"]).stdout
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])


class StockCase(WindowsCase):
    def ask(self, name, command, **args):
        """One stock command from the page `name`; gives its answer."""
        answer, = self.run_in(name, [command, args])
        return answer

    def wait_answer(self, name, command, expected, **args):
        """Polls the command until it answers `expected` (the window manager answers changes
        later than the page asks); fails with the last answer."""
        seen = []

        def check():
            seen[:] = [self.ask(name, command, **args)]
            return seen[0] == expected
        try:
            wait_until(check, 15, interval=0.2, what="%s to answer %r" % (command, expected))
        except AssertionError:
            self.assertEqual(seen[0], expected, command)

    def js(self, name, body):
        """The result of an async function body run in the page `name`."""
        answer, = self.run_in(name, ["$eval", body])
        return answer


class WindowQueries(StockCase):
    def test_sizes_positions_and_states_match_the_x_server(self):
        program, _ = self.start()
        wid = program.window()
        self.assertEqual(self.ctl("main", op="size", width=900, height=700), ok(None))
        self.wait_state(program, wid, absent=MAXIMIZED)
        self.wait_size(wid, (900, 700))
        x, y, width, height = placement(wid)
        self.wait_answer("main", "plugin:window|inner_size", ok({"width": 900, "height": 700}))
        self.wait_answer("main", "plugin:window|inner_position", ok({"x": x, "y": y}))
        left, right, top, bottom = frame_extents(wid)
        self.assertGreater(top, 0, "openbox gives the window a title bar")
        self.assertEqual(self.ask("main", "plugin:window|outer_position"),
                         ok({"x": x - left, "y": y - top}))
        self.assertEqual(self.ask("main", "plugin:window|outer_size"),
                         ok({"width": width + left + right, "height": height + top + bottom}))

        self.assertEqual(self.ask("main", "plugin:window|scale_factor"), ok(1))
        self.assertEqual(self.ask("main", "plugin:window|title"), ok(program.title(wid)))
        self.assertEqual(self.ask("main", "plugin:window|theme"), ok("light"))
        self.assertEqual(self.ask("main", "plugin:window|activity_name"), ok(None))
        self.assertEqual(self.ask("main", "plugin:window|scene_identifier"), ok(None))
        self.wait_active(wid)
        states = {"is_fullscreen": False, "is_minimized": False, "is_maximized": False,
                  "is_focused": True, "is_decorated": True, "is_resizable": True,
                  "is_maximizable": True, "is_minimizable": True, "is_closable": True,
                  "is_visible": True, "is_enabled": True, "is_always_on_top": False}
        answers = self.run_in("main", *[["plugin:window|" + s, {}] for s in states])
        self.assertEqual(dict(zip(states, answers)), {s: ok(v) for s, v in states.items()})

        # Each change as the window manager makes it, and back where a page can undo it.
        _x(["wmctrl", "-i", "-r", wid, "-b", "add,above"])
        self.wait_state(program, wid, present={"_NET_WM_STATE_ABOVE"})
        self.wait_answer("main", "plugin:window|is_always_on_top", ok(True))
        self.assertEqual(self.ctl("main", op="frameless"), ok(None))
        self.wait_answer("main", "plugin:window|is_decorated", ok(False))
        self.assertEqual(self.ctl("main", op="framed"), ok(None))
        self.wait_answer("main", "plugin:window|is_decorated", ok(True))
        self.assertEqual(self.ctl("main", op="fullscreen"), ok(None))
        self.wait_state(program, wid, present={"_NET_WM_STATE_FULLSCREEN"})
        self.wait_answer("main", "plugin:window|is_fullscreen", ok(True))
        self.wait_answer("main", "plugin:window|inner_size", ok(dict(zip(("width", "height"),
                                                                         screen_size()))))
        self.assertEqual(self.ctl("main", op="size"), ok(None))
        self.wait_state(program, wid, absent={"_NET_WM_STATE_FULLSCREEN"})
        self.wait_answer("main", "plugin:window|is_fullscreen", ok(False))
        _x(["xdotool", "windowminimize", wid])
        self.wait_state(program, wid, present={"_NET_WM_STATE_HIDDEN"})
        self.wait_answer("main", "plugin:window|is_minimized", ok(True))
        self.wait_answer("main", "plugin:window|is_focused", ok(False))

    def test_the_maximise_toggle_goes_both_ways(self):
        program, _ = self.start()
        wid = program.window()
        self.wait_state(program, wid, present=MAXIMIZED)  # the main window starts maximised
        self.assertEqual(self.ask("main", "plugin:window|is_maximized"), ok(True))
        for present, absent, maximized in ((set(), MAXIMIZED, False), (MAXIMIZED, set(), True),
                                           (set(), MAXIMIZED, False)):
            with self.subTest(maximized=maximized):
                self.assertEqual(self.ask("main", "plugin:window|internal_toggle_maximize"),
                                 ok(None))
                self.wait_state(program, wid, present=present, absent=absent)
                self.wait_answer("main", "plugin:window|is_maximized", ok(maximized))
        # Through the page API's window module too.
        self.assertEqual(self.js("main", "return window.__VK_SHELL__.window.getCurrentWindow()"
                                         ".toggleMaximize();"), ok(None))
        self.wait_state(program, wid, present=MAXIMIZED)

    def test_monitors_and_the_cursor(self):
        program, _ = self.start()
        width, height = screen_size()
        area_x, area_y, area_width, area_height = work_area()
        monitor = {"name": "screen", "position": {"x": 0, "y": 0},
                   "size": {"width": width, "height": height},
                   "work_area": {"position": {"x": area_x, "y": area_y},
                                 "size": {"width": area_width, "height": area_height}},
                   "scale_factor": 1}
        self.assertEqual(self.run_in("main", ["plugin:window|available_monitors", {}],
                                     ["plugin:window|primary_monitor", {}],
                                     ["plugin:window|current_monitor", {}]),
                         [ok([monitor]), ok(monitor), ok(monitor)])
        for (x, y), found in (((100, 100), monitor), ((width - 0.5, height - 0.5), monitor),
                              ((0, 0), monitor), ((width, 0), None), ((-1, 5), None),
                              ((5, height), None)):
            with self.subTest(point=(x, y)):
                self.assertEqual(self.ask("main", "plugin:window|monitor_from_point", x=x, y=y),
                                 ok(found))
        # The page API's form of a monitor.
        self.assertEqual(
            self.js("main", "const m = await window.__VK_SHELL__.window.primaryMonitor();"
                            "return [m.size.type, m.size.width, m.workArea.size.height,"
                            " m.scaleFactor];"),
            ok(["Physical", width, area_height, 1]))

        for x, y in ((123, 234), (width - 1, 7), (0, height - 1)):
            with self.subTest(cursor=(x, y)):
                _x(["xdotool", "mousemove", str(x), str(y)])
                self.wait_answer("main", "plugin:window|cursor_position", ok({"x": x, "y": y}))


class FurtherWindows(StockCase):
    def test_a_further_window_is_named_by_its_label(self):
        program, _ = self.start()
        main = program.window()
        # Created in this order; their labels sort the other way.
        second = self.open_further(program, "second", "private-b", title="second window",
                                   width=700, height=500)
        self.open_further(program, "third", "private-a")
        self.wait_size(second, (700, 500))
        self.assertEqual(self.ask("main", "plugin:window|get_all_windows"),
                         ok(["main", "private-b", "private-a"]))
        self.assertEqual(self.ask("main", "plugin:webview|get_all_webviews"), ok([
            {"label": "main", "window_label": "main"},
            {"label": "private-b", "window_label": "private-b"},
            {"label": "private-a", "window_label": "private-a"}]))

        x, y, _, _ = placement(second)
        self.wait_answer("main", "plugin:window|inner_size", ok({"width": 700, "height": 500}),
                         label="private-b")
        self.assertEqual(self.run_in("main",
                                     ["plugin:window|inner_position", {"label": "private-b"}],
                                     ["plugin:window|title", {"label": "private-b"}],
                                     ["plugin:window|is_maximized", {"label": "private-b"}],
                                     ["plugin:window|is_maximized", {}],
                                     ["plugin:webview|webview_size", {"label": "private-b"}],
                                     ["plugin:webview|webview_position", {"label": "private-b"}]),
                         [ok({"x": x, "y": y}), ok("second window"), ok(False), ok(True),
                          ok({"width": 700, "height": 500}), ok({"x": 0, "y": 0})])
        # The further window's own page, without a label, asks about itself.
        self.assertEqual(self.ask("second", "plugin:window|title"), ok("second window"))
        self.assertEqual(self.js("second", "const w = window.__VK_SHELL__.webview"
                                           ".getCurrentWebview(); const s = await w.size();"
                                           "return [w.label, w.window.label, s.width];"),
                         ok(["private-b", "private-b", 700]))
        self.assertEqual(self.ask("main", "plugin:webview|webview_size"),
                         ok({"width": placement(main)[2], "height": placement(main)[3]}))

        for command, text in (("plugin:window|inner_size", "window not found: nope"),
                              ("plugin:window|primary_monitor", "window not found: nope"),
                              ("plugin:window|internal_toggle_maximize", "window not found: nope"),
                              ("plugin:webview|webview_size", "webview not found: nope")):
            self.assertEqual(self.ask("main", command, label="nope"), err(text), command)
        self.assertEqual(self.ask("main", "plugin:window|title", label=5),
                         err("invalid args `label` for command `plugin:window|title`: "
                             "invalid type: expected a string, found a number"))

        _x(["wmctrl", "-ic", second])
        wait_until(lambda: window_id(second) not in map(window_id, program.windows()), 10,
                   what="the second window to close")
        self.wait_answer("main", "plugin:window|get_all_windows", ok(["main", "private-a"]))
        self.assertEqual(self.ask("main", "plugin:window|title", label="private-b"),
                         err("window not found: private-b"))

    def test_the_devtools_toggle_shows_and_closes_the_inspector(self):
        self.start()
        height = self.js("main", "return innerHeight;")["ok"]
        self.assertEqual(self.ask("main", "plugin:webview|internal_toggle_devtools"), ok(None))
        # WebKit docks its inspector in the window, below the page, which then has less room.
        wait_until(lambda: self.js("main", "return innerHeight;")["ok"] < height, 20,
                   interval=0.3, what="the inspector to take room from the page")
        self.assertEqual(self.js("main", "return window.__VK_SHELL__.webview.getCurrentWebview()"
                                         ".toggleDevtools();"), ok(None))
        wait_until(lambda: self.js("main", "return innerHeight;")["ok"] == height, 20,
                   interval=0.3, what="the page to get its room back")

    def test_a_window_with_the_default_label_is_refused_every_stock_call(self):
        program, _ = self.start()
        answer, wid = self.open_window(program, {"url": driver_address("default")})
        self.assertEqual(answer, ok(None))
        self.driver.ready("default")
        commands = [
            "plugin:window|" + c for c in (
                "get_all_windows", "scale_factor", "inner_position", "outer_position",
                "inner_size", "outer_size", "is_fullscreen", "is_minimized", "is_maximized",
                "is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
                "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme",
                "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
                "cursor_position", "activity_name", "scene_identifier",
                "internal_toggle_maximize")
        ] + [
            "plugin:webview|" + c for c in (
                "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools")
        ] + [
            "plugin:path|" + c for c in (
                "resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
                "basename", "is_absolute")
        ] + [
            "plugin:image|" + c for c in ("new", "from_bytes", "from_path", "rgba", "size")
        ] + ["plugin:resources|close", "plugin:app|name", "plugin:event|listen",
             "plugin:menu|new", "plugin:tray|new"]
        answers = self.run_in("default", *[[c, {}] for c in commands])
        self.assertEqual(dict(zip(commands, answers)),
                         {c: err("Command %s not allowed by ACL" % c) for c in commands})
        # The refused maximise toggle left the window as it was.
        self.assertEqual(program.net_wm_state(wid) & MAXIMIZED, set())


class Images(StockCase):
    PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 1, 200, 100, 50, 255,
              99, 98, 97, 0]  # 3 x 2, straight alpha: colour kept where alpha is 0

    def test_images_through_bytes_a_file_and_pixels(self):
        program, _ = self.start()
        path = os.path.join(program.home.root, "picture.png")
        with open(path, "wb") as f:
            f.write(png(3, 2, self.PIXELS))
        encoded = base64.b64encode(png(3, 2, self.PIXELS)).decode()
        made = self.js("main", """
          const {Image} = window.__VK_SHELL__.image;
          const bytes = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0));
          const images = [await Image.fromBytes(bytes), await Image.fromPath(%s),
                          await Image.new(new Uint8Array(%s), 3, 2)];
          const out = [];
          for (const image of images)
            out.push([image.rid, await image.size(), Array.from(await image.rgba())]);
          return out;""" % (json.dumps(encoded), json.dumps(path), json.dumps(self.PIXELS)))
        size = {"width": 3, "height": 2}
        self.assertEqual(made, ok([[1, size, self.PIXELS], [2, size, self.PIXELS],
                                   [3, size, self.PIXELS]]))

        # Closed, an id names nothing any more.
        self.assertEqual(self.run_in("main", ["plugin:resources|close", {"rid": 2}],
                                     ["plugin:image|size", {"rid": 2}],
                                     ["plugin:image|rgba", {"rid": 2}],
                                     ["plugin:resources|close", {"rid": 2}],
                                     ["plugin:image|size", {"rid": 3}]),
                         [ok(None), err("unknown resource id: 2"), err("unknown resource id: 2"),
                          err("unknown resource id: 2"), ok(size)])

    def test_bad_input_gets_a_clear_error(self):
        program, _ = self.start()
        missing = os.path.join(program.home.root, "missing.png")
        junk = os.path.join(program.home.root, "junk.png")
        with open(junk, "wb") as f:
            f.write(b"not an image")
        rgba_invalid = ("invalid args `rgba` for command `plugin:image|new`: expected bytes or a "
                        "list of whole numbers from 0 to 255")
        cases = [
            ({"rgba": [1, 2, 3], "width": 1, "height": 1},
             "the rgba bytes do not match the size: 3 bytes for 1x1 pixels, 4 expected"),
            ({"rgba": [], "width": 16385, "height": 1}, "image size 16385x1 " + LIMIT),
            ({"rgba": [], "width": 0, "height": 5}, "image size 0x5 " + LIMIT),
            ({"rgba": [1, 2, 3, 256], "width": 1, "height": 1}, rgba_invalid),
            ({"rgba": [1, 2, 3, -1], "width": 1, "height": 1}, rgba_invalid),
            ({"rgba": "abcd", "width": 1, "height": 1}, rgba_invalid),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                self.assertEqual(self.ask("main", "plugin:image|new", **args), err(text))
        big = base64.b64encode(png(20000, 1, [0] * 80000)).decode()
        answers = self.run_in(
            "main", ["plugin:image|from_bytes", {"bytes": [1, 2, 3]}],
            ["$eval", "return window.__VK_SHELL__.image.Image.fromBytes(Uint8Array.from(atob(%s),"
                      " (c) => c.charCodeAt(0))).then((i) => i.rid);" % json.dumps(big)],
            ["plugin:image|from_path", {"path": missing}],
            ["plugin:image|from_path", {"path": junk}],
            ["plugin:image|size", {"rid": 99}])
        self.assertTrue(answers[0]["err"].startswith("cannot decode the image: "), answers[0])
        self.assertEqual(answers[1], err("image size 20000x1 " + LIMIT))
        self.assertTrue(answers[2]["err"].startswith("cannot read the image file %s: " % missing),
                        answers[2])
        self.assertTrue(answers[3]["err"].startswith("cannot decode the image: "), answers[3])
        self.assertEqual(answers[4], err("unknown resource id: 99"))
        self.assertIsNone(program.process.poll())

    def test_resources_go_with_their_document(self):
        self.start()
        made = self.ask("main", "plugin:image|new", rgba=[1, 2, 3, 4], width=1, height=1)
        self.assertEqual(made, ok(1))
        self.driver.send("main", [["$eval", "location.reload(); return null;"]])
        self.driver.ready("main", count=2)
        self.assertEqual(self.ask("main", "plugin:image|size", rid=1),
                         err("unknown resource id: 1"))
        # A new document counts on from where the webview was.
        self.assertEqual(self.ask("main", "plugin:image|new", rgba=[1, 2, 3, 4], width=1,
                                  height=1), ok(2))


class Paths(StockCase):
    def test_directories_and_path_rules_from_a_page(self):
        home = self.new_home()
        config = os.path.join(home.root, "config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Down loads"\nXDG_MUSIC_DIR="/srv/music"\n')
        program = self.launch(args=[driver_address("main")], home=home,
                              env={"XDG_CONFIG_HOME": config})
        self.driver.ready("main")
        program.window()
        directories = [
            ("home", None, ok(home.home)),
            ("config", None, ok(config)),
            ("app_config", None, ok(config + "/" + APP_IDENTIFIER)),
            ("data", None, ok(home.data)),
            ("app_local_data", None, ok(home.data + "/" + APP_IDENTIFIER)),
            ("cache", None, ok(home.home + "/.cache")),
            ("app_log", None, ok(home.home + "/.local/state/" + APP_IDENTIFIER)),
            ("runtime", None, ok(home.runtime)),
            ("download", None, ok(home.home + "/Down loads")),
            ("audio", None, ok("/srv/music")),
            ("font", None, ok(home.data + "/fonts")),
            ("executable", None, ok(home.home + "/.local/bin")),
            ("video", None, err("unknown directory: video")),
            ("nowhere", None, err("unknown directory: nowhere")),
            ("home", "a/./b/../c", ok(home.home + "/a/c")),
        ]
        answers = self.run_in("main", *[["plugin:path|resolve_directory",
                                         {"directory": d} if p is None else
                                         {"directory": d, "path": p}]
                                        for d, p, _ in directories])
        for (name, path, want), got in zip(directories, answers):
            with self.subTest(directory=name, path=path):
                self.assertEqual(got, want)

        # The program runs in the test's directory.
        here = os.getcwd()
        rules = self.js("main", """
          const p = window.__VK_SHELL__.path;
          return [await p.join('a', '', '../b/', 'c'), await p.resolve('x', '../y'),
                  await p.resolve('/r', 's'), await p.normalize(''),
                  await p.normalize('/../a//b/'), await p.dirname('/a/b/'),
                  await p.extname('f.tar.gz'), await p.basename('/a/b.js', '.js'),
                  await p.basename('/a/.js', '.js'), await p.isAbsolute('a/b'),
                  await p.appCacheDir(), p.sep];""")
        self.assertEqual(rules, ok(["b/c", here + "/y", "/r/s", ".", "/a/b/", "/a", ".gz", "b",
                                    ".js", False, home.home + "/.cache/" + APP_IDENTIFIER, "/"]))
        self.assertEqual(self.ask("main", "plugin:path|dirname"),
                         err("invalid args `path` for command `plugin:path|dirname`: command "
                             "plugin:path|dirname missing required key path"))


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(WINDOWS,))
