"""What both window suites share: the driven page on the own host, the program's windows as
the window manager sees them, and the screen's work area."""

import os
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import E2ETestCase, PageDriver, wait_until, _x  # noqa: E402

OWN = "https://app.vumak.example"


def driver_address(name, origin=OWN, **query):
    return origin + "/windows/driver?" + urllib.parse.urlencode({"driver": name, **query})


def invalid(command, key, cause):
    return {"err": "invalid args `%s` for command `%s`: %s" % (key, command, cause)}


def window_id(text):
    return int(text, 16)


def active_window():
    out = _x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout
    return window_id(out.rsplit("#", 1)[1].strip()) if "#" in out else None


def work_area():
    """x, y, width, height of the first desktop's work area."""
    out = _x(["xprop", "-root", "_NET_WORKAREA"]).stdout
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])


def placement(wid):
    """x, y, width and height of the window's inside (the webview's window), on the screen."""
    values = {}
    for line in _x(["xwininfo", "-id", wid]).stdout.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


class WindowsCase(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.platform.routes["/windows/driver"] = self.platform.fixture("driver.html")
        self.platform.routes["/windows/driver.js"] = self.platform.fixture("driver.js")
        self.driver = PageDriver(self.platform)

    def start(self, env=None):
        """The program on the driven page "main"; gives the program and the page's ready
        report."""
        program = self.launch(args=[driver_address("main")], env=env)
        ready = self.driver.ready("main")
        program.window()
        return program, ready

    def run_in(self, name, *calls):
        return self.driver.run(name, list(calls))

    def ctl(self, name, **args):
        """vumak_window_ctl from the page `name`; gives its one answer."""
        answer, = self.run_in(name, ["vumak_window_ctl", args])
        return answer

    def open_window(self, program, args, by="main", new=True):
        """vumak_open_window from the page `by`; gives its answer and the id of the window it
        opened. With new=False no window is expected: the id is then None unless one came all
        the same within a second."""
        before = set(program.windows())
        answer, = self.run_in(by, ["vumak_open_window", args])
        if not new or answer != {"ok": None}:
            # The window exists before the answer; the window manager shows it soon after.
            time.sleep(1)
            return answer, next(iter(set(program.windows()) - before), None)
        wid = wait_until(lambda: next(iter(set(program.windows()) - before), None), 10,
                         what="a new window")
        return answer, wid

    def open_further(self, program, name, label, **more):
        """A further window labelled `label` on the driven page `name`, loaded; gives its id."""
        answer, wid = self.open_window(program, dict(url=driver_address(name), label=label, **more))
        self.assertEqual(answer, {"ok": None})
        self.assertIsNotNone(wid, "no window opened")
        self.driver.ready(name)
        return wid

    def wait_size(self, wid, size, what=None):
        return wait_until(lambda: placement(wid)[2:] == tuple(size), 10,
                          what=what or "a %dx%d window" % tuple(size))

    def wait_state(self, program, wid, present=(), absent=()):
        wait_until(lambda: set(present) <= program.net_wm_state(wid)
                   and not set(absent) & program.net_wm_state(wid), 10,
                   what="state with %s and without %s" % (sorted(present), sorted(absent)))

    def assert_centred(self, wid):
        """The window's middle is the work area's, give or take its frame."""
        x, y, width, height = placement(wid)
        area_x, area_y, area_width, area_height = work_area()
        self.assertLessEqual(abs((x + width / 2) - (area_x + area_width / 2)), 25, placement(wid))
        self.assertLessEqual(abs((y + height / 2) - (area_y + area_height / 2)), 25,
                             placement(wid))

    def centred(self, wid):
        try:
            self.assert_centred(wid)
            return True
        except AssertionError:
            return False

    def wait_active(self, wid):
        wait_until(lambda: active_window() == window_id(wid), 10,
                   what="window %s to be the active one" % wid)
