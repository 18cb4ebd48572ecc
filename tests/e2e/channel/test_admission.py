"""Admission of page calls in the real program: the grant table decides by the calling page's
origin (from real pages on every kind of address, the shell's local page included) and the
window's label; a call without this run's invoke key gets no answer at all."""

import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import E2ETestCase, Inspector, run_suite  # noqa: E402

INSPECTOR_PORT = 9226
DROPPED_LINE = "invoke channel: dropped a call that lacks this run's invoke key"

CLOSE_REFUSED = {"err": "Command plugin:window|close not allowed by ACL"}
GRANTED_ELSEWHERE = [{"err": "ready: not the application's own page"}, {"ok": "1.0.0"},
                     CLOSE_REFUSED]
REFUSED = [{"err": "Command vumak_app_ready not allowed by ACL"},
           {"err": "Command plugin:app|version not allowed by ACL"}, CLOSE_REFUSED]

# (page address without the chain's query, the answers to the probe's three calls)
MATRIX = [
    # The own host at any path, with a query and a fragment: the own-page check passes too.
    ("https://app.vumak.example/deep/any/path", [{"ok": None}, {"ok": "1.0.0"}, CLOSE_REFUSED]),
    ("https://play.vumak.example/probe", GRANTED_ELSEWHERE),       # the second site
    ("https://deep.sub.vumak.example/probe", GRANTED_ELSEWHERE),   # any subdomain
    ("https://vumak.example/probe", REFUSED),                      # the bare domain
    ("http://app.vumak.example/probe", REFUSED),                   # plain http
    ("https://foreign.example/probe", REFUSED),
    ("https://app.vumak.example:8443/probe", REFUSED),             # another port
]
LOCAL_PAGE = "app://localhost/"


def chain(pages, last):
    """The address of the first page, each page's ?next= leading to the one after it."""
    address = last
    for page in reversed(pages):
        address = page + "?" + urllib.parse.urlencode({"next": address, "q": "1"}) + "#frag"
    return address


class Matrix(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        for path in ("/deep/any/path", "/probe"):
            self.platform.routes[path] = self.platform.fixture("probe.html")
        self.platform.routes["/channel/probe.js"] = self.platform.fixture("probe.js")

    def test_each_origin_gets_the_answers_its_grants_allow(self):
        start = chain([page for page, _ in MATRIX], LOCAL_PAGE)
        program = self.launch(args=[start], env=Inspector.env(INSPECTOR_PORT))
        reports = self.platform.wait_reports("probe", len(MATRIX), timeout=60)
        for (page, answers), report in zip(MATRIX, reports):
            with self.subTest(page=page):
                self.assertTrue(report["href"].startswith(page + "?"), report["href"])
                self.assertEqual(report["answers"], answers)

        # The local stub page runs no script of its own: run the probe in it.
        self.platform.clear_reports()
        with open(os.path.join(HERE, "probe.js")) as f:
            Inspector(INSPECTOR_PORT).evaluate(f.read(), LOCAL_PAGE)
        local, = self.platform.wait_reports("probe")
        self.assertEqual(local["href"], LOCAL_PAGE)
        # Granted through the local entry; not the own page, which is https only.
        self.assertEqual(local["answers"], GRANTED_ELSEWHERE)
        self.assertNotIn(DROPPED_LINE, program.output())


class InvokeKey(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.platform.routes["/app/ostrel"] = self.platform.fixture("keys.html")

    def test_a_call_with_a_wrong_key_is_dropped_with_one_line_and_no_answer(self):
        program = self.launch()
        report, = self.platform.wait_reports("keys", timeout=30)
        self.assertEqual(report["wrong"], "pending")  # still, after 2 s
        self.assertEqual(report["control"], "1.0.0")
        # Nothing of the channel is left on the page, and frames have no part of it.
        self.assertFalse(report["ipc_left"])
        self.assertIn("__VK_SHELL__", report["globals"])
        self.assertNotIn("__VK_IPC__", report["globals"])
        self.assertEqual(report["frame"], {"frame": True, "shell": "undefined",
                                           "ipc": "undefined", "handler": "object"})
        output = program.output()
        self.assertEqual([line for line in output.splitlines() if "invoke" in line],
                         [DROPPED_LINE])
        self.assertNotIn("WRONG-KEY", output)


if __name__ == "__main__":
    run_suite(__name__, http_ports=(80,), https_ports=(8443,), fixture_dirs=(HERE,))
