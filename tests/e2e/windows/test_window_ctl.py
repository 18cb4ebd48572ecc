"""vumak_window_ctl from real pages: the size and its bounds, leaving fullscreen and maximised
states, frames, maximising, full screen, bringing to the front, closing, and the errors."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
from harness import run_suite, wait_until, _x  # noqa: E402
from support import WindowsCase, invalid, placement, work_area  # noqa: E402

MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
FULLSCREEN = {"_NET_WM_STATE_FULLSCREEN"}


def ctl_invalid(key, cause):
    return invalid("vumak_window_ctl", key, cause)


class Size(WindowsCase):
    # (arguments, inner size in pixels). The X server and openbox take a resize beyond the
    # 1920x1080 screen, so the upper bounds are measured as they are.
    CASES = [
        ({}, (1280, 800)),
        ({"width": 100, "height": 100}, (320, 240)),
        ({"width": 10000, "height": 5000}, (7680, 4320)),
        ({"width": 1000.4, "height": 600.6}, (1000, 601)),  # logical pixels, at scale 1
        ({"width": 700, "height": None}, (700, 800)),  # null is "not given"
        ({"width": 7680, "height": 4320}, (7680, 4320)),
        ({"height": 300}, (1280, 300)),
    ]

    def test_sizes_are_bounded_and_the_window_centred(self):
        program, _ = self.start()
        # A further window has no minimum size, so the command's own bounds show.
        wid = self.open_further(program, "sized", "private-sized")
        for args, size in self.CASES:
            with self.subTest(args=args):
                self.assertEqual(self.ctl("sized", op="size", **args), {"ok": None})
                self.wait_size(wid, size)
                # A window larger than the screen is placed as the window manager sees fit:
                # openbox may keep its frame's corner on the screen.
                if size[0] <= work_area()[2] and size[1] <= work_area()[3]:
                    self.wait_centred(wid)

    def wait_centred(self, wid):
        try:
            wait_until(lambda: self.centred(wid), 10, what="a centred window")
        except AssertionError:
            self.assert_centred(wid)  # says where it is

    def test_size_leaves_fullscreen_and_maximised_states(self):
        program, _ = self.start()
        wid = self.open_further(program, "states", "private-states")
        self.assertEqual(self.ctl("states", op="fullscreen"), {"ok": None})
        self.wait_state(program, wid, present=FULLSCREEN)
        self.assertEqual(self.ctl("states", op="size", width=900, height=700), {"ok": None})
        self.wait_state(program, wid, absent=FULLSCREEN | MAXIMIZED)
        self.wait_size(wid, (900, 700))
        self.wait_centred(wid)

        self.assertEqual(self.ctl("states", op="maximize"), {"ok": None})
        self.wait_state(program, wid, present=MAXIMIZED)
        self.assertEqual(self.ctl("states", op="size"), {"ok": None})
        self.wait_state(program, wid, absent=FULLSCREEN | MAXIMIZED)
        self.wait_size(wid, (1280, 800))
        self.wait_centred(wid)

    def test_the_main_window_leaves_its_maximised_start_and_keeps_its_minimum(self):
        program, _ = self.start()
        wid = program.window()
        self.wait_state(program, wid, present=MAXIMIZED)
        self.assertEqual(self.ctl("main", op="size"), {"ok": None})
        self.wait_state(program, wid, absent=MAXIMIZED)
        self.wait_size(wid, (1280, 800))
        # 320x240 is asked for, but the window's minimum of 480x360 stays in force.
        self.assertEqual(self.ctl("main", op="size", width=100, height=100), {"ok": None})
        self.wait_size(wid, (480, 360))
        self.wait_centred(wid)


class States(WindowsCase):
    def test_frameless_and_framed(self):
        program, _ = self.start()
        wid = self.open_further(program, "frame", "vumak-battle-frame")

        def decorations():
            out = program.xprop("_MOTIF_WM_HINTS", wid=wid)
            if "=" not in out:
                return None  # never set: the window manager's default frame
            flags, _functions, decor = (int(v, 16) for v in out.split("=", 1)[1].split(",")[:3])
            return decor if flags & 0x2 else None

        def frame_extents():
            out = program.xprop("_NET_FRAME_EXTENTS", wid=wid)
            return tuple(int(v) for v in out.split("=", 1)[1].split(",")) if "=" in out else None

        wait_until(lambda: frame_extents() not in (None, (0, 0, 0, 0)), 10, what="a frame")
        self.assertEqual(self.ctl("frame", op="frameless"), {"ok": None})
        wait_until(lambda: decorations() == 0, 10, what="decorations off")
        wait_until(lambda: frame_extents() == (0, 0, 0, 0), 10, what="no frame")
        self.assertEqual(self.ctl("frame", op="framed"), {"ok": None})
        wait_until(lambda: decorations() == 1, 10, what="all decorations on")
        wait_until(lambda: frame_extents() not in (None, (0, 0, 0, 0)), 10, what="a frame again")

    def test_maximize_and_fullscreen(self):
        program, _ = self.start()
        wid = self.open_further(program, "states", "private-states")
        self.wait_size(wid, (1280, 800))
        self.assertEqual(self.ctl("states", op="maximize"), {"ok": None})
        self.wait_state(program, wid, present=MAXIMIZED)
        self.assertEqual(self.ctl("states", op="fullscreen"), {"ok": None})
        self.wait_state(program, wid, present=FULLSCREEN)
        self.wait_size(wid, (1920, 1080))

    def test_front_shows_and_focuses_the_calling_window(self):
        program, _ = self.start()
        main = program.window()
        further = self.open_further(program, "other", "private-other")
        self.wait_active(further)
        _x(["xdotool", "windowminimize", main])
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in program.net_wm_state(main), 10,
                   what="a minimised main window")
        self.assertEqual(self.ctl("main", op="front"), {"ok": None})
        self.wait_state(program, main, absent={"_NET_WM_STATE_HIDDEN"})
        self.wait_active(main)
        self.assertEqual(self.ctl("other", op="front"), {"ok": None})
        self.wait_active(further)


class Close(WindowsCase):
    def test_close_ends_a_further_window_then_the_last_one_ends_the_program(self):
        program, _ = self.start()
        main = program.window()
        further = self.open_further(program, "closing", "private-closing")
        # The page goes with its window, so its answer may never arrive.
        self.driver.send("closing", [["vumak_window_ctl", {"op": "close"}]])
        wait_until(lambda: further not in program.windows(), 10, what="the further window to go")
        self.assertIsNone(program.process.poll())
        self.assertEqual(program.windows(), [main])

        # With a further window open, closing the main window leaves the program running.
        further = self.open_further(program, "last", "private-last")
        self.driver.send("main", [["vumak_window_ctl", {"op": "close"}]])
        wait_until(lambda: main not in program.windows(), 10, what="the main window to go")
        self.assertIsNone(program.process.poll())
        self.assertEqual(program.windows(), [further])
        self.driver.send("last", [["vumak_window_ctl", {"op": "close"}]])
        self.assertEqual(program.wait(20), 0, program.output())

    def test_argument_errors_do_nothing_whatever_the_op(self):
        program, _ = self.start()
        wid = program.window()
        self.wait_state(program, wid, present=MAXIMIZED)
        unknown = {"err": "vumak_window_ctl: unknown op"}
        calls = [
            ({"op": "close", "width": "wide"},
             ctl_invalid("width", "invalid type: expected a number, found a string")),
            ({"op": "size", "width": 900, "height": True},
             ctl_invalid("height", "invalid type: expected a number, found a boolean")),
            ({"op": "fullscreen", "height": [1]},
             ctl_invalid("height", "invalid type: expected a number, found an array")),
            ({}, ctl_invalid("op", "command vumak_window_ctl missing required key op")),
            ({"op": None}, ctl_invalid("op", "invalid type: expected a string, found null")),
            ({"op": 5}, ctl_invalid("op", "invalid type: expected a string, found a number")),
            ({"op": "Size"}, unknown),
            ({"op": ""}, unknown),
            ({"op": "size "}, unknown),
            ({"op": "minimize"}, unknown),
            ({"op": "bogus", "width": "x"},  # the arguments are read before the op is matched
             ctl_invalid("width", "invalid type: expected a number, found a string")),
        ]
        answers = self.run_in("main", *[["vumak_window_ctl", args] for args, _ in calls])
        for (args, expected), got in zip(calls, answers):
            with self.subTest(args=args):
                self.assertEqual(got, expected)
        # Nothing happened to the window: still there, still maximised and framed.
        self.assertEqual(program.windows(), [wid])
        self.assertTrue(MAXIMIZED <= program.net_wm_state(wid))
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", program.net_wm_state(wid))
        self.assertGreater(placement(wid)[2], 1280)
        self.assertIsNone(program.process.poll())


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(HERE,))
