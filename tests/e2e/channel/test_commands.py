"""The program's own commands and the shell's stock areas as real pages call them: names the
dispatcher does not handle, the gate and app-ready checks, further instances, argument errors,
the application queries and events."""

import os
import sys
import json
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import E2ETestCase, run_suite, wait_until, _x  # noqa: E402

NOT_OWN = [{"err": "gate: not the application's own page"},
           {"err": "gate: not the application's own page"},
           {"err": "ready: not the application's own page"}]
GATE_CALLS = [["vumak_gate_open", {}], ["vumak_gate_show", {}], ["vumak_app_ready", {}]]


def invalid_url(cause):
    return {"err": "invalid args `url` for command `vumak_open_app_window`: " + cause}


# (call, answer) on the application's own page.
OWN_PAGE_CALLS = [
    (["xelo_devtools", {}], {"err": "Command xelo_devtools not found"}),
    (["xelo_private_window", {}], {"err": "Command xelo_private_window not found"}),
    (["xelo_set_options", {}], {"err": "Command xelo_set_options not found"}),
    # A name that is no key of the grant table is refused before any dispatcher sees it.
    (["tts_Stop", {}], {"err": "Command tts_Stop not allowed by ACL"}),
    (["vumak_gate_open", {}], {"ok": None}),
    (["vumak_gate_show", {}], {"ok": None}),
    (["vumak_app_ready", {}], {"ok": None}),
    (["vumak_open_app_window", {"url": "http://app.vumak.example/x"}],
     {"err": "foreign host refused"}),
    (["vumak_open_app_window", {"url": "https://foreign.example/x"}],
     {"err": "foreign host refused"}),
    (["vumak_open_app_window", {"url": "junk"}], {"err": "bad address"}),
    (["vumak_open_app_window", {}],
     invalid_url("command vumak_open_app_window missing required key url")),
    (["vumak_open_app_window", {"url": 5}],
     invalid_url("invalid type: expected a string, found a number")),
    (["vumak_open_app_window", {"$bytes": [104, 116]}],
     invalid_url("command vumak_open_app_window expected a value for key url but the IPC "
                 "call used a bytes payload")),
    (["plugin:app|name", {}], {"ok": "Vumak-ostrel"}),
    (["$app.getName", None], {"ok": "Vumak-ostrel"}),
    (["$app.getVersion", None], {"ok": "1.0.0"}),
    (["$app.getIdentifier", None], {"ok": "example.vumak.app.desktop.ostrel"}),
    (["plugin:app|bundle_type", {}], {"ok": None}),
    (["plugin:app|supports_multiple_windows", {}], {"ok": True}),
    (["plugin:app|register_listener", {"event": "x", "handler": 1}], {"ok": None}),
    # The menu and tray areas answer too; no tray host runs under the test's session bus.
    (["plugin:menu|new", {}], {"err": "invalid args `kind` for command `plugin:menu|new`: "
                                      "command plugin:menu|new missing required key kind"}),
    (["plugin:tray|new", {}], {"err": "no tray host"}),
    # A granted area's command reached with its arguments wrong.
    (["plugin:path|join", {}], {"err": "invalid args `paths` for command `plugin:path|join`: "
                                       "command plugin:path|join missing required key paths"}),
]


def probe_address(base, calls, kind="probe", **more):
    query = {"calls": json.dumps(calls), "kind": kind}
    query.update(more)
    return base + "?" + urllib.parse.urlencode(query)


class ChannelCase(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        for path in ("/probe", "/second page"):
            self.platform.routes[urllib.parse.quote(path)] = self.platform.fixture("probe.html")
        self.platform.routes["/channel/probe.js"] = self.platform.fixture("probe.js")
        self.platform.routes["/channel/events"] = self.platform.fixture("events.html")


class OwnCommands(ChannelCase):
    def test_answers_on_the_own_page_and_on_the_second_site(self):
        second = probe_address("https://play.vumak.example/probe", GATE_CALLS, "second-site")
        first = probe_address("https://app.vumak.example/probe",
                              [call for call, _ in OWN_PAGE_CALLS], next=second)
        self.launch(args=[first])
        own, = self.platform.wait_reports("probe")
        for (call, answer), got in zip(OWN_PAGE_CALLS, own["answers"]):
            with self.subTest(call=call):
                self.assertEqual(got, answer)
        other, = self.platform.wait_reports("second-site")
        self.assertEqual(other["answers"], NOT_OWN)


class FurtherInstance(ChannelCase):
    def test_starts_the_program_on_the_normalised_address(self):
        page = probe_address("https://app.vumak.example/probe", [
            ["vumak_open_app_window", {"url": "HTTPS://APP.VUMAK.EXAMPLE/second page?x=1"}]])
        program = self.launch(args=[page])
        opener, = self.platform.wait_reports("probe")
        self.assertEqual(opener["answers"], [{"ok": None}])

        # The second instance's page, started with the parser's form of the address.
        self.platform.routes["/second%20page"] = self.platform.fixture("probe.html")
        second, = self.platform.wait_reports("probe", 2, timeout=60)[1:]
        normalised = "https://app.vumak.example/second%20page?x=1"
        self.assertEqual(second["href"], normalised)
        self.assertEqual(second["panel_url"], normalised)  # its start address, as given

        child = wait_until(lambda: next((pid for pid in program.children()
                                         if self.cmdline(pid)[1:] == [normalised]), None),
                           20, what="the second instance among the program's children")
        self.assertEqual(os.path.realpath("/proc/%d/exe" % child),
                         os.path.realpath(os.environ["VUMAK_PROGRAM"]))
        # The child ends when its window closes, and is reaped: no zombie stays behind.
        window = wait_until(lambda: next((line.split()[0] for line in
                                          _x(["wmctrl", "-lp"]).stdout.splitlines()
                                          if line.split()[2:3] == [str(child)]), None),
                            20, what="the second instance's window")
        _x(["wmctrl", "-ic", window])
        wait_until(lambda: not os.path.exists("/proc/%d" % child), 20,
                   what="the second instance to end and be reaped")
        self.assertIsNone(program.process.poll())

    @staticmethod
    def cmdline(pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                return [a.decode("utf-8", "replace") for a in f.read().split(b"\0")[:-1]]
        except OSError:
            return []


class Events(ChannelCase):
    def test_listen_emit_and_unlisten_round_trip(self):
        self.launch(args=["https://app.vumak.example/channel/events"])
        report, = self.platform.wait_reports("events")
        self.assertEqual(report["seen"], [
            {"event": "probe-event", "payload": {"n": 1, "list": [True, None, "x"]}},
            {"event": "probe-event", "payload": 2},
            {"event": "probe-event", "payload": "three"},
            {"event": "other-event", "payload": None},
        ])
        self.assertEqual(report["before"], report["after"])  # nothing after unlisten
        self.assertEqual(report["bad"], "invalid args `event` for command `plugin:event|emit`: "
                         "event names hold only letters, digits and \"-\", \"/\", \":\", \"_\"")


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(HERE,))
