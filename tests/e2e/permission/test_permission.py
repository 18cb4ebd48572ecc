"""The main webview's permission policy from real pages: location and microphone requests are
allowed only while the page is on the start address's host, notifications never, and further
windows have no policy of ours.

How a page tells the answers apart: a denied location request fails with PERMISSION_DENIED,
an allowed one gets a position or, with no location service here, POSITION_UNAVAILABLE or
TIMEOUT. A denied media request fails with NotAllowedError, an allowed one gets a stream from
the sound server's null source. A notification request, made at a click since WebKit denies
one outside a user gesture by itself, answers "denied" or "granted"."""

import os
import shutil
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import SKIP, E2ETestCase, SoundServer, run_suite, _x  # noqa: E402

OTHER_PORT = 9443
ALLOWED = "allowed"
DENIED = "denied"


def ask_address(origin, kind, **query):
    return origin + "/permission/ask?" + urllib.parse.urlencode({"kind": kind, **query})


def chain(pages):
    """The address of the first of `pages` ((origin, kind) pairs), each going on to the next."""
    address = None
    for origin, kind in reversed(pages):
        address = ask_address(origin, kind, **({"next": address} if address else {}))
    return address


def decision(answers):
    """What the policy decided, by request, as the page saw it."""
    readings = {
        "geolocation": lambda a: DENIED if a == "PERMISSION_DENIED" else ALLOWED,
        "microphone": lambda a: {"stream": ALLOWED, "NotAllowedError": DENIED}.get(a, a),
        "notification": lambda a: {"granted": ALLOWED, "denied": DENIED}.get(a, a),
    }
    return {what: readings[what](answer) for what, answer in answers.items()}


OWN_HOST = {"geolocation": ALLOWED, "microphone": ALLOWED}
ELSEWHERE = {"geolocation": DENIED, "microphone": DENIED}


class PermissionCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.platform.routes["/permission/ask"] = self.platform.fixture("ask.html")
        self.home = self.new_home()
        self.sound = SoundServer(self.home)
        self.addCleanup(self.sound.stop)


class MainWindow(PermissionCase):
    def test_allowed_only_while_the_page_is_on_the_own_host(self):
        pages = [
            ("https://app.vumak.example", "own"),
            ("https://foreign.example", "foreign"),
            ("https://play.vumak.example", "second-site"),
            ("https://app.vumak.example:%d" % OTHER_PORT, "own-other-port"),  # ports not compared
            ("https://deep.sub.vumak.example", "subdomain"),
            ("https://app.vumak.example", "own-again"),
        ]
        expected = {"own": OWN_HOST, "foreign": ELSEWHERE, "second-site": ELSEWHERE,
                    "own-other-port": OWN_HOST, "subdomain": ELSEWHERE, "own-again": OWN_HOST}
        self.launch(args=[chain(pages)], home=self.home)
        for origin, kind in pages:
            with self.subTest(page=kind):
                report, = self.platform.wait_reports(kind, timeout=60)
                self.assertEqual(report["host"], urllib.parse.urlsplit(origin).netloc)
                self.assertEqual(decision(report["answers"]), expected[kind], report["answers"])


    def test_notifications_are_denied_on_the_own_host(self):
        program = self.launch(args=[ask_address("https://app.vumak.example", "notify",
                                                ask="notification")], home=self.home)
        self.platform.wait_reports("notify:click")
        wid = program.window()
        _x(["xdotool", "mousemove", "--window", wid, "300", "300", "click", "1"])
        report, = self.platform.wait_reports("notify")
        self.assertEqual(decision(report["answers"]), {"notification": DENIED})


class FurtherWindow(PermissionCase):
    def test_a_further_window_gets_the_webview_defaults(self):
        further = ask_address("https://app.vumak.example", "further")
        self.launch(args=[ask_address("https://app.vumak.example", "own", open=further)],
                    home=self.home)
        own, = self.platform.wait_reports("own", timeout=60)
        self.assertEqual(own["opened"], None)
        self.assertEqual(decision(own["answers"]), OWN_HOST)
        # The same page on the same host, in a window without our policy: WebKit denies.
        report, = self.platform.wait_reports("further", timeout=60)
        self.assertEqual(decision(report["answers"]), ELSEWHERE, report["answers"])


if __name__ == "__main__":
    missing = [tool for tool in SoundServer.TOOLS if shutil.which(tool) is None]
    if missing:
        print("SKIP: the permission suite needs " + ", ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    run_suite(__name__, fixture_dirs=(HERE,), https_ports=(OTHER_PORT,))
