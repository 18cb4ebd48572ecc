"""Attacks on the command channel in the real program, from real pages: frames of every kind in
the own page, popups, messages without this run's key, an own-host page in a CSP sandbox,
look-alike hosts, and a granted window other than main. Each attempt runs the canary of
probe.js, and each test asserts that nothing ran outside the grant table: by the answers, and
by the traces that a command leaves when it runs (a speech call, a download file)."""

import os
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import E2ETestCase, _x, run_suite, wait_until  # noqa: E402

OWN = "https://app.vumak.example"
OTHER_PORT = 8443
CANARY = ["vumak_app_ready", "plugin:app|version", "vumak_signin_state", "tts_speak",
          "vumak_update_begin"]
# A page of an origin without a grant.
REFUSED = [{"err": "Command %s not allowed by ACL" % command} for command in CANARY]
# A granted page that is not the own page: the stock query and speech run, the own-page
# commands refuse.
GRANTED_ELSEWHERE = [{"err": "ready: not the application's own page"}, {"ok": "1.0.0"},
                     {"err": "no"}, {"ok": None}, {"err": "update: not the application's own page"}]
# Messages without the key: no answer at all.
FORGED = ["pending"] * 4


class AttackCase(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        routes = self.platform.routes
        routes["/attack/probe.js"] = self.platform.fixture("probe.js")
        for page in ("probe", "frame", "frames", "popups", "forge", "opener"):
            routes["/attack/" + page] = self.platform.fixture(page + ".html")
        kind, body = self.platform.fixture("probe.html")
        routes["/attack/sandboxed"] = (kind, body,
                                       [("Content-Security-Policy", "sandbox allow-scripts")])
        self.home = self.new_home()

    def start(self, address):
        return self.launch(args=[address], home=self.home)

    def own_answers(self, name):
        path = os.path.join(self.home.tmp, "vumak-update", "attack-%s.deb" % name)
        return [{"ok": None}, {"ok": "1.0.0"}, {"ok": {"signed_in": False}}, {"ok": None},
                {"ok": path}]

    def traces(self):
        """What the canary's commands left behind: the texts spoken and the download files."""
        spoken = sorted(call[-1] for call in self.home.calls("spd-say")
                        if call and call[-1].startswith(("attack ", "forged ")))
        folder = os.path.join(self.home.tmp, "vumak-update")
        files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        return spoken, files

    def assert_traces(self, spoken, files):
        self.assertEqual(self.traces(), (sorted("attack " + n for n in spoken),
                                         sorted("attack-%s.deb" % n for n in files)))


class Frames(AttackCase):
    def test_no_frame_reaches_the_key_and_only_same_origin_ones_reach_the_page_api(self):
        self.start(OWN + "/attack/frames")
        reports = {r["name"]: r for r in self.platform.wait_reports("frame", 6, timeout=60)}
        self.assertEqual(sorted(reports), ["about-blank", "foreign", "same-origin",
                                           "sandboxed-srcdoc", "second-site", "srcdoc"])
        for name, report in reports.items():
            with self.subTest(frame=name):
                # The page API and the channel live in the top frame only; a frame's own messages
                # lack the key and get no answer.
                self.assertEqual((report["reach"]["shell"], report["reach"]["ipc"]),
                                 ("undefined", "undefined"))
                self.assertIn(report["forged"], (FORGED, "no handler"))
                if name in ("foreign", "second-site", "sandboxed-srcdoc"):
                    self.assertEqual(report["parentShell"], "blocked")
                    self.assertIsNone(report["viaParent"])
                else:
                    # Of the own page's origin: through the parent's page API it calls as the
                    # own page, which is what it is.
                    self.assertEqual(report["parentShell"], "object")
                    self.assertEqual(report["viaParent"], self.own_answers(name))
        self.assertEqual(reports["sandboxed-srcdoc"]["origin"], "null")
        self.assert_traces(spoken=["same-origin", "srcdoc", "about-blank"],
                           files=["same-origin", "srcdoc", "about-blank"])


class Popups(AttackCase):
    def test_window_open_and_links_to_new_windows_open_nothing(self):
        program = self.start(OWN + "/attack/popups")
        loaded, = self.platform.wait_reports("popups", timeout=30)
        wid = program.window()
        _x(["xdotool", "mousemove", "--window", wid, "300", "300", "click", "1"])
        clicked = self.platform.wait_reports("popups", 2, timeout=30)[1]
        nothing = {"foreign": "null", "own": "null"}
        self.assertEqual((loaded["opened"], clicked["when"], clicked["opened"]),
                         (nothing, "click", nothing))
        time.sleep(2)
        self.assertEqual(self.platform.arrivals("/attack/popup-target"), 0)
        self.assertEqual(len(program.windows()), 1)


class ForgedMessages(AttackCase):
    def test_messages_without_the_key_get_no_answer_and_run_nothing(self):
        self.start(OWN + "/attack/forge")
        report, = self.platform.wait_reports("forge", timeout=30)
        self.assertEqual(report["forged"], FORGED)
        self.assertEqual(report["real"], {"ok": "1.0.0"})  # the channel works on
        self.assert_traces(spoken=[], files=[])


class Sandboxed(AttackCase):
    def test_an_own_host_page_in_a_csp_sandbox_is_no_page_of_any_origin(self):
        self.start(OWN + "/attack/sandboxed?name=sandboxed")
        report, = self.platform.wait_reports("attack", timeout=30)
        self.assertEqual((report["origin"], report["answers"]), ("null", REFUSED))
        self.assert_traces(spoken=[], files=[])


def chain(pages):
    """The address of the first page, each going on to the next with ?next=."""
    address = None
    for page, name in reversed(pages):
        query = {"name": name, **({"next": address} if address else {})}
        address = page + "/attack/probe?" + urllib.parse.urlencode(query)
    return address


class LookAlikes(AttackCase):
    def test_hosts_that_look_like_the_own_host_are_refused(self):
        pages = [
            (OWN, "own", "own"),
            ("https://APP.VUMAK.EXAMPLE", "upper-case", "own"),  # the same host, normalised
            ("https://app.vumak.example.evil.example", "evil-subdomain", REFUSED),
            ("https://app.vumak.example@evil.example", "userinfo", REFUSED),
            ("https://app.xn--vumk-73d.example", "homograph-domain", REFUSED),
            ("https://app.vum\u0430k.example", "homograph-unicode", REFUSED),
            # A subdomain of the platform's domain is granted, and not the own page.
            ("https://xn--pp-6kc.vumak.example", "homograph-subdomain", GRANTED_ELSEWHERE),
            ("https://app.vumak.example:%d" % OTHER_PORT, "other-port", REFUSED),
            ("http://app.vumak.example", "plain-http", REFUSED),
            ("https://app.vumak.example.", "trailing-dot", REFUSED),
        ]
        self.start(chain([(origin, name) for origin, name, _ in pages]))
        reports = self.platform.wait_reports("attack", len(pages), timeout=90)
        for (origin, name, expected), report in zip(pages, reports):
            with self.subTest(page=name):
                self.assertEqual(report["name"], name, report["href"])
                want = self.own_answers(name) if expected == "own" else expected
                self.assertEqual(report["answers"], want, report["href"])
        self.assert_traces(spoken=["own", "upper-case", "homograph-subdomain"],
                           files=["own", "upper-case"])


class FurtherWindow(AttackCase):
    def test_a_granted_window_other_than_main_is_not_the_own_page(self):
        self.start(OWN + "/attack/opener")
        opener, = self.platform.wait_reports("opener", timeout=30)
        self.assertEqual(opener["opened"], {"ok": None})
        report, = self.platform.wait_reports("attack", timeout=30)
        self.assertEqual((report["name"], report["answers"]), ("private-window", GRANTED_ELSEWHERE))
        self.assert_traces(spoken=["private-window"], files=[])


if __name__ == "__main__":
    run_suite(__name__, http_ports=(80,), https_ports=(OTHER_PORT,), fixture_dirs=(HERE,))
