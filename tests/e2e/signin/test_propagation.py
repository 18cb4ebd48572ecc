"""Sign-out propagation in the real program: a newer signed-out marker, written by any process,
clears the window's web session and sends it back to its start address, once per stamp; the
watcher polls every 1.5 s and gaining the focus checks at once."""

import ctypes
import os
import select
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import (PANEL_PATH, PANEL_URL, E2ETestCase, _x, clear_shared_record,  # noqa: E402
                     run_program, run_suite, shared_dir, wait_until)

REACTION = ("[vumak-signin] signed out elsewhere: clearing this app's cookies and showing the "
            "sign-in wall")

# Reports what the page found of the session, then stores a cookie and a storage item; with
# ?away=ADDRESS and no cookie yet, it moves on to ADDRESS, so that a return is visible.
PANEL = b"""<!doctype html>
<meta charset="utf-8">
<title>panel</title>
<script>
  const cookie = document.cookie;
  const stored = localStorage.getItem('vk_probe');
  document.cookie = 'vk_probe=kept; max-age=86400; path=/; Secure';
  localStorage.setItem('vk_probe', 'kept');
  const away = new URLSearchParams(location.search).get('away');
  fetch('/__report', {method: 'POST', body: JSON.stringify({
    kind: 'panel', href: location.href, cookie, stored})}).then(() => {
    if (away && cookie === '') location.href = away;
  });
</script>
"""

_libc = ctypes.CDLL("libc.so.6", use_errno=True)
IN_CLOSE_NOWRITE = 0x10


class MarkerReads:
    """When a reader of the marker file is done with it: every check reads it, so these show the
    watcher's rhythm. A check's read is over by then, so that a stamp written next is news only
    to a later check."""

    def __init__(self, path):
        self.fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        assert self.fd >= 0
        assert _libc.inotify_add_watch(self.fd, path.encode(), IN_CLOSE_NOWRITE) >= 0

    def drain(self):
        try:
            while os.read(self.fd, 4096):
                pass
        except BlockingIOError:
            pass

    def next(self, timeout=5):
        """The time of the next read from now on."""
        self.drain()
        ready, _, _ = select.select([self.fd], [], [], timeout)
        assert ready, "no check read the marker within %s s" % timeout
        now = time.monotonic()
        self.drain()
        return now

    def close(self):
        os.close(self.fd)


class Propagation(E2ETestCase):
    def setUp(self):
        super().setUp()
        clear_shared_record()
        self.platform.routes[PANEL_PATH] = ("text/html; charset=utf-8", PANEL)
        self.home = self.new_home()
        self.dir = shared_dir(self.home)
        self.marker = os.path.join(self.dir, "signed-out-at")

    def write_marker(self, stamp):
        os.makedirs(self.dir, mode=0o700, exist_ok=True)
        with open(self.marker, "w") as f:
            f.write("%d\n" % stamp)

    def reactions(self, program):
        return program.output().splitlines().count(REACTION)

    def wait_reactions(self, program, count, timeout=6):
        """The time at which the program has logged `count` reactions."""
        wait_until(lambda: self.reactions(program) >= count, timeout, interval=0.01,
                   what="%d reaction(s)" % count)
        return time.monotonic()

    def is_active(self, program):
        active = _x(["xdotool", "getactivewindow"]).stdout.strip()
        return active.isdigit() and int(active) == int(program.window(), 16)


class AnotherApplicationSignsOut(Propagation):
    def test_the_session_is_cleared_and_the_window_returns_to_its_start_address(self):
        start = "https://app.vumak.example/app/ostrel?away=" + urllib.parse.quote(
            "/app/ostrel?parked=1", safe="")
        program = self.launch(args=[start], home=self.home)
        first, parked = self.platform.wait_reports("panel", 2)
        self.assertEqual((first["href"], first["cookie"], first["stored"]), (start, "", None))
        self.assertEqual(parked["href"], "https://app.vumak.example/app/ostrel?parked=1")
        self.assertEqual((parked["cookie"], parked["stored"]), ("vk_probe=kept", "kept"))

        # Another application of the user signs out.
        code, out, _ = run_program(self.home, ["--vumak-signout"])
        self.assertEqual((code, out), (0, "shared sign-in: signed out (no record)\n"))
        signed_out = time.monotonic()
        self.assertLess(self.wait_reactions(program, 1) - signed_out, 2.5)

        back = self.platform.wait_reports("panel", 3)[2]
        self.assertEqual(back["href"], start)
        self.assertEqual((back["cookie"], back["stored"]), ("", None))
        self.platform.wait_reports("panel", 4)

        # The polls after it stay quiet until the marker grows again.
        time.sleep(3.5)
        self.assertEqual(self.reactions(program), 1)
        self.assertEqual(len(self.platform.reports("panel")), 4)

    def test_the_built_in_start_address_is_the_way_back_by_default(self):
        program = self.launch(home=self.home)
        self.platform.wait_reports("panel", 1)
        self.write_marker(int(time.time() * 1000))
        self.wait_reactions(program, 1)
        back = self.platform.wait_reports("panel", 2)[1]
        self.assertEqual((back["href"], back["cookie"]), (PANEL_URL, ""))


class FocusHook(Propagation):
    def test_gaining_the_focus_checks_at_once_and_losing_it_does_not(self):
        # The stamp at start is the last one seen: not news.
        self.write_marker(1000)
        program = self.launch(home=self.home)
        self.platform.wait_reports("panel", 1)
        wid = program.window()
        wait_until(lambda: self.is_active(program), 10, what="the window to have the focus")
        reads = MarkerReads(self.marker)
        self.addCleanup(reads.close)
        time.sleep(2)
        self.assertEqual(self.reactions(program), 0)

        # Right after a poll: a new stamp, and the window loses the focus. Only the next poll
        # reacts, 1.5 s after the last.
        polled = reads.next()
        self.write_marker(2000)
        _x(["xdotool", "windowminimize", "--sync", wid])
        wait_until(lambda: not self.is_active(program), 5, what="the window to lose the focus")
        self.assertGreater(self.wait_reactions(program, 1) - polled, 1.25)

        # Right after a poll again: gaining the focus reacts before the next poll is due.
        polled = reads.next()
        self.write_marker(3000)
        _x(["xdotool", "windowactivate", "--sync", wid])
        self.assertLess(self.wait_reactions(program, 2) - polled, 1.25)

        # The poll that follows does nothing.
        time.sleep(3.5)
        self.assertEqual(self.reactions(program), 2)
        self.assertEqual(len(self.platform.reports("panel")), 3)


class SharedSigninOff(Propagation):
    def test_no_hook_and_no_watcher(self):
        program = self.launch(home=self.home, env={"VUMAK_SHARED_SIGNIN": "0"})
        self.platform.wait_reports("panel", 1)
        wid = program.window()
        self.write_marker(int(time.time() * 1000))
        _x(["xdotool", "windowminimize", "--sync", wid])
        _x(["xdotool", "windowactivate", "--sync", wid])
        time.sleep(3.5)
        lines = [line for line in program.output().splitlines() if line.startswith("[vumak-signin]")]
        self.assertEqual(lines, ["[vumak-signin] start: off"])
        self.assertEqual(len(self.platform.reports("panel")), 1)


if __name__ == "__main__":
    run_suite(__name__)
