"""The speech bridge of the init script: the panel's speech messages, as the page sees them
answered and as they reach the page API."""

import json
import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import PANEL_PATH, PLATFORM_ORIGIN, E2ETestCase, run_suite  # noqa: E402

AVAILABLE = ["tts_available", {}]
LONG = "".join(chr(0x41 + i % 26) for i in range(1000))


def speak(text=None, **fields):
    message = {"type": "vumak.tts.speak", **fields}
    if text is not None:
        message["text"] = text
    return message


PING = {"type": "vumak.tts.ping"}
STOP = {"type": "vumak.tts.stop"}


def spoken(text, lang="fa-IR", rate=1):
    return ["tts_speak", {"text": text, "lang": lang, "rate": rate}]


class SpeechPage(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        for name, kind in (("panel.html", "text/html; charset=utf-8"),
                           ("frame.html", "text/html; charset=utf-8"),
                           ("frame.js", "text/javascript")):
            with open(os.path.join(HERE, name), "rb") as f:
                body = f.read()
            path = PANEL_PATH if name == "panel.html" else "/speech/" + name
            self.platform.routes[path] = (kind, body)

    def run_plan(self, plan, reports=1, home=None, **query):
        """Starts the program on the speech panel with `query` and runs `plan` there."""
        self.platform.routes["/speech/plan.json"] = ("application/json",
                                                     json.dumps(plan).encode())
        address = PLATFORM_ORIGIN + PANEL_PATH + "?" + urllib.parse.urlencode(query)
        program = self.launch(args=[address], home=home)
        found = self.platform.wait_reports("speech", reports)
        return (found[0] if reports == 1 else found), program


class MessagesToCommands(SpeechPage):
    # (message, the tts_speak call it gives, or None for none)
    SPEAK_CASES = [
        (speak("salam"), spoken("salam")),
        (speak("  padded\n\t", lang="en-US", rate=0.25), spoken("padded", "en-US", 0.25)),
        (speak(LONG), spoken(LONG[:400])),
        (speak(" " * 400 + "word"), None),
        (speak(" \n\u00a0\u2028 "), None),
        (speak(""), None),
        (speak(), None),
        (speak(42), None),
        # 400 UTF-16 code units: 200 characters outside the BMP, then more.
        (speak("\U0001F600" * 250), spoken("\U0001F600" * 200)),
        # A cut inside a surrogate pair keeps 399 units, never half a character.
        (speak("a" + "\U0001F600" * 250), spoken("a" + "\U0001F600" * 199)),
        (speak("a" * 399 + "\U0001F600"), spoken("a" * 399)),
        (speak("a" * 398 + "\U0001F600b"), spoken("a" * 398 + "\U0001F600")),
        (speak("x", lang=""), spoken("x", "")),
        (speak("x", lang=7), spoken("x")),
        (speak("x", rate=2), spoken("x", rate=2)),
        (speak("x", rate=0), spoken("x")),
        (speak("x", rate=-1), spoken("x")),
        (speak("x", rate=2.5), spoken("x")),
        (speak("x", rate="1.5"), spoken("x")),
    ]

    def test_speak_stop_and_ping_become_commands_once_speech_is_available(self):
        plan = [
            {"post": [STOP]},  # before any probe: nothing
            {"post": [PING]},
            *({"post": [message]} for message, _ in self.SPEAK_CASES),
            {"post": [STOP]},
            # Not speech messages, or not ours: ignored.
            {"post": ["vumak.tts.ping", {"type": 5}, {"type": "vumak.tts.other"},
                      {"type": "vumak.ttsx.ping"}, {"type": "VUMAK.tts.ping"}, None]},
        ]
        report, _ = self.run_plan(plan, api="mock", available="1")
        expected = [AVAILABLE] + [call for _, call in self.SPEAK_CASES if call] + [["tts_stop", {}]]
        self.assertEqual(report["calls"], expected)
        self.assertEqual(report["calls_before_first_message"], 0)
        self.assertEqual([p["step"] for p in report["pongs"]], [1])
        self.assertEqual(report["pongs"][0]["origin"], PLATFORM_ORIGIN)
        self.assertIs(report["desktop"], True)
        self.assertIs(report["installed"], True)

    def test_each_document_probes_once_at_its_first_speak_or_ping(self):
        plan = [{"post": [speak("one")]}, {"post": [PING, speak("two")]}, {"post": [PING]}]
        reports, _ = self.run_plan(plan, reports=2, api="mock", available="1", again="1")
        for report in reports:  # the page, then the same page reloaded
            self.assertEqual(report["calls_before_first_message"], 0)
            self.assertEqual(report["calls"], [AVAILABLE, spoken("one"), spoken("two")])
            self.assertEqual([p["step"] for p in report["pongs"]], [1, 2])

    def test_a_ping_during_the_probe_goes_unanswered(self):
        plan = [{"post": [PING, PING, speak("early")], "wait": 800}, {"post": [PING]}]
        report, _ = self.run_plan(plan, api="mock", available="1", delay="300")
        self.assertEqual(report["calls"], [AVAILABLE])
        self.assertEqual([p["step"] for p in report["pongs"]], [0, 1])


class SilentBridge(SpeechPage):
    # (page API, what its tts_available gives): the bridge never speaks, stops or pongs, and
    # asks only once.
    CASES = [
        ({"api": "mock", "available": "0"}, [AVAILABLE]),
        ({"api": "mock", "available": "reject"}, [AVAILABLE]),
        ({"api": "throw"}, [["tts_available"]]),
        ({"api": "none"}, []),
    ]

    def test_without_speech_the_panel_keeps_its_own(self):
        plan = [{"post": [PING]}, {"post": [speak("hello"), STOP]}, {"post": [PING]}]
        for query, calls in self.CASES:
            with self.subTest(**query):
                self.platform.clear_reports()
                report, program = self.run_plan(plan, **query)
                self.assertEqual(report["calls"], calls)
                self.assertEqual(report["pongs"], [])
                program.stop()


class QuietFailures(SpeechPage):
    """A failed tts_speak or tts_stop is the bridge's own: the page hears no rejection."""

    CONTROL = {"unhandled": "the page's own"}

    def test_rejected_speak_and_stop_reach_the_page_as_nothing(self):
        plan = [{"post": [PING]}, {"post": [speak("hello")]}, {"post": [STOP]},
                {"post": [speak("again"), STOP], "wait": 600}, self.CONTROL]
        report, _ = self.run_plan(plan, api="mock", available="1", speak="reject")
        self.assertEqual(report["calls"], [AVAILABLE, spoken("hello"), ["tts_stop", {}],
                                           spoken("again"), ["tts_stop", {}]])
        self.assertEqual(report["unhandled"], ["the page's own"])

    def test_a_speech_client_that_cannot_start_is_not_heard_by_the_page(self):
        # The only spd-say on PATH: `which` finds it, so speech is offered, but it cannot be
        # started.
        home = self.new_home(speech_client=False)
        client = os.path.join(home.bin, "spd-say")
        with open(client, "w") as f:
            f.write("#!/nonexistent/interpreter\n")
        os.chmod(client, 0o755)
        plan = [{"post": [speak("hello")], "wait": 800},
                {"invoke": [["tts_speak", {"text": "own call"}]]}, self.CONTROL]
        report, _ = self.run_plan(plan, home=home)
        self.assertEqual(len(report["answers"]), 1)
        self.assertIn("No such file or directory", report["answers"][0].get("err", ""))
        self.assertEqual(report["unhandled"], ["the page's own"])


class TrustedOrigins(SpeechPage):
    # Synthetic message events carry any origin text; (origin, trusted).
    ORIGINS = [
        (PLATFORM_ORIGIN, True),
        ("https://vumak.example", True),
        ("https://deep.sub.vumak.example:8443", True),
        ("http://VUMAK.Example", True),
        ("http://localhost:8080", True),
        ("ws://localhost", True),
        ("https://127.0.0.1:9", True),
        ("https://xvumak.example", False),
        ("https://vumak.example.evil", False),
        ("https://vumak.examplex", False),
        ("https://foreign.example", False),
        ("https://127.0.0.2", False),
        ("null", False),
        ("", False),
        ("vumak.example", False),
    ]

    def test_only_the_platform_and_local_hosts_are_heard(self):
        plan = [
            {"post": [PING]},
            {"dispatch": [{"origin": origin, "data": speak(origin)} for origin, _ in self.ORIGINS]},
            # Real frames: another origin, a platform subdomain, and an opaque origin.
            {"frame": "https://foreign.example/speech/frame.html",
             "frame_posts": [PING, speak("foreign")]},
            {"frame": "https://deep.sub.vumak.example/speech/frame.html",
             "frame_posts": [PING, speak("sub")]},
            {"sandboxed": True, "frame_posts": [PING, speak("opaque")]},
        ]
        report, _ = self.run_plan(plan, api="mock", available="1")
        heard = [origin for origin, trusted in self.ORIGINS if trusted] + ["sub"]
        self.assertEqual(report["calls"], [AVAILABLE] + [spoken(text) for text in heard])
        self.assertEqual(report["frames"], [
            {"origin": "https://foreign.example", "pongs": 0},
            {"origin": "https://deep.sub.vumak.example", "pongs": 1},
            {"origin": "null", "pongs": 0},
        ])


def invalid(key, cause):
    return {"err": "invalid args `%s` for command `tts_speak`: %s" % (key, cause)}


class ThroughTheShell(SpeechPage):
    """The shell's own page API and commands, with the recorder spd-say on PATH."""

    # (step, the calls of spd-say that it makes)
    STEPS = [
        ({"post": [PING]}, []),
        ({"post": [speak("salam")]}, [["-C"], ["-r", "0", "-l", "fa", "salam"]]),
        ({"post": [speak(" two words ", lang="en_US", rate=0.5)]},
         [["-C"], ["-r", "-50", "-l", "en", "two words"]]),
        ({"post": [speak("x", lang="", rate=1.255)]}, [["-C"], ["-r", "26", "-l", "", "x"]]),
        ({"post": [speak("y", lang="-IR", rate=0.125)]}, [["-C"], ["-r", "-88", "-l", "", "y"]]),
        ({"post": [speak("\u0633" * 450, lang="fa-IR", rate=2)]},
         [["-C"], ["-r", "100", "-l", "fa", "\u0633" * 400]]),
        ({"post": [STOP]}, [["-C"]]),
        ({"post": [speak(" \n ")]}, []),
        # The page's own calls: the text goes untrimmed, `lang` only when given.
        ({"invoke": [["tts_speak", {"text": " padded ", "rate": None}]]},
         [["-C"], ["-r", "0", " padded "]]),
        ({"invoke": [["tts_speak", {"text": "z" * 401, "lang": None, "rate": 3}]]},
         [["-C"], ["-r", "100", "z" * 400]]),
        ({"invoke": [["tts_speak", {"text": " " * 400 + "late"}]]}, []),
        ({"invoke": [["tts_speak", {}], ["tts_speak", {"text": 5}],
                     ["tts_speak", {"text": "a", "lang": 1}],
                     ["tts_speak", {"text": "a", "rate": "fast"}]]}, []),
        ({"invoke": [["tts_stop", {}], ["tts_available", {}]]}, [["-C"]]),
        # Texts that the client would read as options come after "--"; NULs are dropped.
        ({"post": [speak("- first item")]}, [["-C"], ["-r", "0", "-l", "fa", "--", "- first item"]]),
        ({"post": [speak("-v", lang="en")]}, [["-C"], ["-r", "0", "-l", "en", "--", "-v"]]),
        ({"invoke": [["tts_speak", {"text": "-e"}]]}, [["-C"], ["-r", "0", "--", "-e"]]),
        ({"invoke": [["tts_speak", {"text": "-C", "rate": 2}]]}, [["-C"], ["-r", "100", "--", "-C"]]),
        ({"post": [speak("cut\u0000here")]}, [["-C"], ["-r", "0", "-l", "fa", "cuthere"]]),
        ({"invoke": [["tts_speak", {"text": "\u0000-x"}]]}, [["-C"], ["-r", "0", "--", "-x"]]),
    ]

    def test_speech_messages_run_spd_say_with_the_exact_arguments(self):
        home = self.new_home()
        # Spaced out, so that each speaking child has written its line before the next cancel.
        plan = [dict(step, wait=600) for step, _ in self.STEPS]
        report, _ = self.run_plan(plan, home=home)
        expected = [call for _, calls in self.STEPS for call in calls]
        self.assertEqual(home.wait_calls("spd-say", len(expected)), expected)
        self.assertEqual(home.calls("spd-say"), expected)
        self.assertEqual([p["step"] for p in report["pongs"]], [0])
        self.assertEqual(report["answers"], [
            {"ok": None}, {"ok": None}, {"ok": None},
            invalid("text", "command tts_speak missing required key text"),
            invalid("text", "invalid type: expected a string, found a number"),
            invalid("lang", "invalid type: expected a string, found a number"),
            invalid("rate", "invalid type: expected a number, found a string"),
            {"ok": None}, {"ok": True},
            {"ok": None}, {"ok": None}, {"ok": None},
        ])

    def test_without_spd_say_there_is_no_speech_and_no_pong(self):
        home = self.new_home(speech_client=False)
        plan = [
            {"post": [PING]},
            {"post": [speak("hello"), STOP]},
            {"invoke": [["tts_available", {}], ["tts_speak", {"text": "hello"}],
                        ["tts_stop", {}]]},
        ]
        report, _ = self.run_plan(plan, home=home)
        self.assertEqual(report["pongs"], [])
        self.assertEqual(report["answers"],
                         [{"ok": False}, {"err": "no tts backend"}, {"ok": None}])


if __name__ == "__main__":
    run_suite(__name__)
