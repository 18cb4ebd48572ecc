"""The main window, its icon, the webview's environment and data, and how the process ends."""

import os
import signal
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import PANEL_URL, E2ETestCase, run_suite, wait_until, _x  # noqa: E402


class MainWindow(E2ETestCase):
    def test_opens_maximized_and_visible_on_the_start_address_then_exits_0_when_closed(self):
        program = self.launch()
        panel, = self.platform.wait_reports("panel")
        self.assertEqual(panel["href"], PANEL_URL)
        self.assertEqual(panel["panel_url"], PANEL_URL)
        self.assertEqual(panel["boot_lang"], "")
        self.assertTrue(panel["secure"])
        # The init script runs in the top frame only.
        frame, = self.platform.wait_reports("frame")
        self.assertFalse(frame["has_panel_url"])
        self.assertFalse(frame["has_boot_lang"])

        self.assertEqual(program.title(), "Ostrel")
        wait_until(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                   <= program.net_wm_state(), 10, what="a maximized window")
        width, height, map_state = program.geometry()
        self.assertEqual(map_state, "IsViewable")
        self.assertGreater(width, 1280)  # maximized on the 1920x1080 screen
        self.assertIn("program specified minimum size: 480 by 360", program.xprop("WM_NORMAL_HINTS"))
        self.assertEqual(len(program.windows()), 1)

        program.close_window()
        self.assertEqual(program.wait(20), 0, program.output())

    def test_the_window_system_refuses_sizes_below_the_minimum(self):
        program = self.launch()
        wid = program.window()
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in program.net_wm_state(), 10,
                   what="a maximized window")
        _x(["wmctrl", "-ir", wid, "-b", "remove,maximized_vert,maximized_horz"])
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" not in program.net_wm_state(), 10,
                   what="an unmaximized window")
        # A size above the minimum is taken as asked, so resizing itself works...
        _x(["xdotool", "windowsize", wid, "700", "500"])
        wait_until(lambda: program.geometry()[:2] == (700, 500), 10, what="700x500")
        # ...and one below it is not.
        _x(["xdotool", "windowsize", wid, "200", "100"])
        _x(["wmctrl", "-ir", wid, "-e", "0,-1,-1,200,100"])
        wait_until(lambda: program.geometry()[:2] != (700, 500), 10, what="a resize")
        width, height, _ = program.geometry()
        self.assertGreaterEqual(width, 480)
        self.assertGreaterEqual(height, 360)

    def test_carries_the_32x32_default_icon(self):
        program = self.launch()
        program.window()
        width, height, argb = wait_until(lambda: program.icon() if "32, 32" in program.xprop(
            "_NET_WM_ICON", form="32c") else None, 10, what="an icon")
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(len(argb), 1024)

        def pixel(x, y):
            v = argb[y * 32 + x]
            return (v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24

        for corner in ((0, 0), (31, 0), (0, 31), (31, 31)):
            self.assertEqual(pixel(*corner)[3], 0, corner)
        red, green, blue, alpha = pixel(15, 15)  # the bell
        self.assertEqual(alpha, 255)
        self.assertGreater(red, green + 40)
        red, green, blue, alpha = pixel(15, 25)  # the clapper
        self.assertGreater(blue, 150)
        self.assertLess(red, 100)


class Failures(E2ETestCase):
    def test_without_a_display_the_run_fails_at_once_with_its_message(self):
        program = self.launch(unset=["DISPLAY"])
        code = program.wait(20)
        self.assertEqual(code, -signal.SIGABRT, program.output())
        self.assertIn("error while running vumak desktop shell: cannot open the display\n",
                      program.output())


class WebkitSwitches(E2ETestCase):
    CASES = [
        # (environment given, expected DMABUF switch, expected compositing switch)
        ({}, "1", "1"),
        ({"WEBKIT_DISABLE_COMPOSITING_MODE": ""}, "1", ""),
        ({"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}, "0", "1"),
    ]

    def test_set_to_1_only_when_unset(self):
        for env, dmabuf, compositing in self.CASES:
            with self.subTest(env=env):
                self.platform.clear_reports()
                program = self.launch(env=env)
                self.platform.wait_reports("panel")
                # The webview's helper processes inherit the program's environment.
                helpers = [program.environ_of(pid) for pid in program.children()]
                helpers = [e for e in helpers if "WEBKIT_DISABLE_DMABUF_RENDERER" in e]
                self.assertTrue(helpers, "no WebKit helper process found")
                for environ in helpers:
                    self.assertEqual(environ["WEBKIT_DISABLE_DMABUF_RENDERER"], dmabuf)
                    self.assertEqual(environ["WEBKIT_DISABLE_COMPOSITING_MODE"], compositing)
                program.stop()


class DataDirectory(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.platform.panel_fixture = "cookie.html"

    def wait_for_cookie_file(self, home):
        cookies = os.path.join(home.data_dir, "cookies")

        def written():
            try:
                with open(cookies) as f:
                    return "vk_probe" in f.read()
            except OSError:
                return False
        wait_until(written, 20, what="the cookie in " + cookies)

    def test_created_private_and_keeps_cookies_in_its_cookie_file(self):
        home = self.new_home()
        self.launch(home=home)
        report, = self.platform.wait_reports("cookie")
        self.assertIn("vk_probe=kept", report["cookie"])
        self.assertTrue(os.path.isdir(home.data_dir))
        self.assertEqual(stat.S_IMODE(os.stat(home.data_dir).st_mode), 0o700)
        self.wait_for_cookie_file(home)

    def test_an_existing_directory_is_used_unchanged(self):
        home = self.new_home()
        os.makedirs(home.data_dir)
        os.chmod(home.data_dir, 0o755)
        self.launch(home=home)
        self.platform.wait_reports("cookie")
        self.wait_for_cookie_file(home)
        self.assertEqual(stat.S_IMODE(os.stat(home.data_dir).st_mode), 0o755)


class Instances(E2ETestCase):
    def test_two_instances_run_side_by_side_on_one_data_directory(self):
        home = self.new_home()
        first = self.launch(home=home)
        first.window()
        second = self.launch(home=home)
        second.window()
        self.platform.wait_reports("panel", count=2)
        self.assertIsNone(first.process.poll())
        self.assertIsNone(second.process.poll())
        self.assertNotEqual(first.window(), second.window())
        for program in (second, first):
            program.close_window()
            self.assertEqual(program.wait(20), 0, program.output())


if __name__ == "__main__":
    run_suite(__name__)
