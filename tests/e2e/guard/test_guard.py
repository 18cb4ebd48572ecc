"""The launcher guard of the init script: a window that lands on the platform's launcher goes
back to its start address, a few times at most; every other page is left alone."""

import json
import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import PANEL_PATH, PANEL_URL, PLATFORM_ORIGIN, E2ETestCase, run_suite  # noqa: E402

O = PLATFORM_ORIGIN
HTML = "text/html; charset=utf-8"
LAUNCHER_PATHS = ["/", "/index.html", "/index.htm", "/home"]
OTHER_PATHS = ["/Index.html", "/app/other", "/app/ostrel/sub", "/app/ostrelx", "/api/thing"]
SANDBOXED = (("Content-Security-Policy", "sandbox allow-scripts"),)
START = PANEL_URL  # already as URL parsing writes it


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def query_of(address):
    return urllib.parse.parse_qsl(urllib.parse.urlsplit(address).query, keep_blank_values=True)


class GuardCase(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.panel = read("panel.html")
        self.landed = read("landed.html")
        self.platform.routes[PANEL_PATH] = (HTML, self.panel)
        for path in LAUNCHER_PATHS + OTHER_PATHS:
            self.platform.routes[path] = (HTML, self.landed)

    def start(self, path=PANEL_PATH, **query):
        """A start address on the own origin whose page follows `query`."""
        return O + path + "?" + urllib.parse.urlencode(query)

    def run_window(self, start, panels, landed=0):
        """Runs the program on `start` until the panel has loaded `panels` times and
        `landed` pages have stayed; gives both lists of reports."""
        self.platform.clear_reports()
        program = self.launch(args=[start])
        found_landed = self.platform.wait_reports("landed", landed) if landed else []
        found_panels = self.platform.wait_reports("panel", panels)
        # A page sent back is gone before the panel loads again, so by now every page that
        # stayed has reported, and the panel navigates no further.
        program.stop()
        self.assertEqual(len(self.platform.reports("panel")), panels, self.platform.reports())
        self.assertEqual(len(self.platform.reports("landed")), landed, self.platform.reports())
        return found_panels, found_landed


class ScopeTarget(GuardCase):
    # (start, here, ref, target); "" leaves the window alone.
    CASES = [
        # In the own panel.
        (START, O + "/app/ostrel", "", ""),
        (START, O + "/app/ostrel/", "", ""),
        (START, O + "/app/ostrel/games/1?x=2#y", O + "/", ""),
        (START, O + "/app/ostrelx", "", ""),
        # The launcher's entry paths, as URL parsing writes them.
        (START, O, "", START),
        (START, O + "/", "", START),
        (START, O + "/index.html", "", START),
        (START, O + "/index.htm", "", START),
        (START, O + "/home", "", START),
        (START, O + "/app/ostrel/../../home", "", START),
        (START, O + "/app/ostrel/..", "", ""),  # "/app/"
        (START, O + "/?foo=1&bar=2#top", "", START),
        (START, O + "/Index.html", "", ""),
        (START, O + "/home/", "", ""),
        # Sign-in and hand-off routes.
        (START, O + "/?auth=1&next=%2Fapp%2Fostrel", "", ""),
        (START, O + "/?ticket=t1&next=%2Fapp%2Fostrel", "", ""),
        *((START, O + "/?" + name, "", "") for name in
          ("auth", "next", "redirect", "share", "vumak_sso", "signin", "login", "ticket")),
        (START, O + "/home?x=1&login=", "", ""),
        (START, O + "/?%61uth=1", "", ""),
        (START, O + "/?authx=1", "", START),
        # Led there by the launcher's entry page.
        (START, O + "/app/other", O + "/", START),
        (START, O + "/app/other?q=1", O + "/home?z", START),
        (START, O + "/Index.html", O + "/index.htm", START),
        (START, O + "/app/other", O + "/app/ostrel", ""),
        (START, O + "/app/other", "", ""),
        (START, O + "/app/other", "https://foreign.example/", ""),
        (START, O + "/app/other", "http://app.vumak.example/", ""),
        (START, O + "/app/other", "not an address", ""),
        (START, O + "/app/other?next=1", O + "/", ""),
        # Other origins.
        (START, "https://app.vumak.example:8443/", "", ""),
        (START, "http://app.vumak.example/", "", ""),
        (START, "https://play.vumak.example/", "", ""),
        (START, "https://foreign.example/", "", ""),
        # Starts that name no panel, or the browser panel.
        (O + "/other/path", O + "/", "", ""),
        (O + "/app/", O + "/", "", ""),
        (O + "/app/browser?x=1", O + "/", "", ""),
        (O + "/app/browser/tab", O + "/home", "", ""),
        (O + "/app/browserx", O + "/", "", O + "/app/browserx"),
        # Normalised start, explicit default port.
        ("HTTPS://APP.vumak.example:443/app/ostrel?a=b c", O + "/", "", O + "/app/ostrel?a=b%20c"),
        (START, "https://app.vumak.example:443/", "", START),
        # Unparsable addresses.
        ("not an address", O + "/", "", ""),
        (START, "::", "", ""),
        ("", O + "/", "", ""),
    ]

    def test_the_target_function_in_a_page(self):
        cases = [[start, here, ref] for start, here, ref, _ in self.CASES]
        self.platform.routes["/guard/cases.json"] = ("application/json", json.dumps(cases).encode())
        self.platform.clear_reports()
        program = self.launch(args=[self.start(cases="/guard/cases.json")])
        report, = self.platform.wait_reports("targets")
        program.stop()
        self.assertIs(report["guard"], True)
        self.assertEqual(list(zip(cases, report["results"])),
                         [([s, h, r], t) for s, h, r, t in self.CASES])


class Bounces(GuardCase):
    def test_a_landing_on_the_launcher_goes_back_with_replace(self):
        for path in LAUNCHER_PATHS:
            with self.subTest(path=path):
                start = self.start(go=path)
                (first, back), _ = self.run_window(start, panels=2)
                self.assertEqual(first["history"], 1)
                self.assertEqual(back["href"], start)
                self.assertEqual(back["history"], 2)  # the launcher's entry was replaced
                self.assertEqual(json.loads(back["bounce"])["n"], 1)

    def test_three_quick_bounces_then_the_window_stays(self):
        start = self.start(go="/", always="1")
        panels, (landed,) = self.run_window(start, panels=4, landed=1)
        self.assertEqual([json.loads(p["bounce"])["n"] for p in panels[1:]], [1, 2, 3])
        self.assertEqual([p["history"] for p in panels], [1, 2, 3, 4])  # replaced, never added
        self.assertEqual(landed["href"], O + "/")
        self.assertEqual(json.loads(landed["storage"]["bounce"])["n"], 3)

    # (seed of the bounce record, then: n of the new record after a bounce, or None when
    # the window stays and the record is untouched, or "vkb" for the address counter)
    SEEDS = [
        ({"n": 3, "age": 0}, None),
        ({"n": 3, "age": -60000}, None),  # a record from the future still counts
        ({"n": 3.7, "age": 0}, None),
        ({"n": 3, "age": 16000}, 1),
        ({"n": 2, "age": 13000}, 3),
        ({"n": 2.9, "age": 0}, 3),
        ({"n": "5", "age": 0}, 1),
        ({"raw": '{"n":3}'}, 1),
        ({"raw": "null"}, 1),
        ({"raw": "[3]"}, 1),
        ({"raw": ""}, 1),
        ({"raw": "not json"}, "vkb"),
    ]

    def test_the_session_record_counts_bounces_within_15_seconds(self):
        for seed, then in self.SEEDS:
            with self.subTest(seed=seed):
                start = self.start(go="/", seed=json.dumps(seed))
                if then is None:
                    (_,), (landed,) = self.run_window(start, panels=1, landed=1)
                    seeded, = self.platform.reports("seeded")
                    self.assertEqual(landed["storage"]["bounce"], seeded["text"])
                elif then == "vkb":
                    (_, back), _ = self.run_window(start, panels=2)
                    self.assertEqual(query_of(back["href"]), query_of(start) + [("vkb", "1")])
                    self.assertEqual(back["bounce"], seed["raw"])  # never rewritten
                else:
                    (_, back), _ = self.run_window(start, panels=2)
                    self.assertEqual(back["href"], start)
                    self.assertEqual(json.loads(back["bounce"])["n"], then)


class WithoutSessionStorage(GuardCase):
    # A launcher page served with a CSP sandbox gets an opaque origin, and WebKit refuses Web
    # Storage to it, so the guard counts bounces in the address instead.
    # (start query besides go, landing address, vkb values of the address it is sent to,
    # or None when it stays)
    CASES = [
        ({}, "/", ["1"]),
        ({}, "/?vkb=1", ["2"]),
        ({}, "/?a=1&vkb=1&vkb=7", ["2"]),
        ({}, "/?vkb=x&b=1#&vkb=1", ["2"]),  # the fragment counts too
        ({"vkb": ["5", "6"]}, "/home", ["1"]),  # the start's own vkb is replaced
        ({}, "/?vkb=2", None),
        ({}, "/?vkb=9", None),
    ]

    def setUp(self):
        super().setUp()
        for path in LAUNCHER_PATHS:
            self.platform.routes[path] = (HTML, self.landed, SANDBOXED)

    def test_bounces_are_counted_in_the_address(self):
        for extra, landing, vkb in self.CASES:
            with self.subTest(landing=landing, start=extra):
                start = O + PANEL_PATH + "?" + urllib.parse.urlencode(
                    {"go": landing, **extra}, doseq=True)
                if vkb is None:
                    _, (landed,) = self.run_window(start, panels=1, landed=1)
                    self.assertEqual(landed["href"], O + landing)
                    self.assertEqual(landed["storage"], {"error": "SecurityError"})
                    continue
                (_, back), _ = self.run_window(start, panels=2)
                expected = [(k, v) for k, v in query_of(start) if k != "vkb"] + [("vkb", vkb[0])]
                self.assertEqual(query_of(back["href"]), expected)
                self.assertIsNone(back["bounce"])


class LeftAlone(GuardCase):
    # (start path, address the panel goes to, address where the window stays)
    STAYS = [
        (PANEL_PATH, "/app/ostrel/sub", O + "/app/ostrel/sub"),
        (PANEL_PATH, "/app/ostrelx", O + "/app/ostrelx"),
        (PANEL_PATH, "/app/other", O + "/app/other"),
        (PANEL_PATH, "/api/thing", O + "/api/thing"),
        (PANEL_PATH, "/Index.html", O + "/Index.html"),
        (PANEL_PATH, "/?ticket=t1&next=%2Fapp%2Fostrel", O + "/?ticket=t1&next=%2Fapp%2Fostrel"),
        (PANEL_PATH, "/index.html?vumak_sso=1", O + "/index.html?vumak_sso=1"),
        (PANEL_PATH, "https://foreign.example/", "https://foreign.example/"),
        (PANEL_PATH, "https://play.vumak.example/home", "https://play.vumak.example/home"),
        ("/app/browser", "/", O + "/"),
        ("/other", "/home", O + "/home"),
    ]

    def test_pages_that_are_not_the_launcher_stay(self):
        for start_path, go, stays in self.STAYS:
            with self.subTest(start=start_path, go=go):
                self.platform.routes[start_path] = (HTML, self.panel)
                _, (landed,) = self.run_window(self.start(start_path, go=go), panels=1, landed=1)
                self.assertEqual(landed["href"], stays)

    def test_a_page_that_the_launcher_led_to_goes_back(self):
        # The launcher page carries a sign-in parameter, so it stays, and then goes on.
        for launcher in ("/?auth=1", "/home?login=1"):
            with self.subTest(launcher=launcher):
                start = self.start(go=launcher + "&then=%2Fapp%2Fother")
                (_, back), (landed,) = self.run_window(start, panels=2, landed=1)
                self.assertEqual(landed["href"], O + launcher + "&then=%2Fapp%2Fother")
                self.assertEqual(back["href"], start)


if __name__ == "__main__":
    run_suite(__name__)
