"""Page values in the real program: arguments that are too large, too many or too deep fail at
once with the argument error; every call settles (proxies, symbols, throwing getters, deep
nesting); strings arrive whole, each lone surrogate as U+FFFD; calls without this run's key cost
a bounded part of standard error and memory, and real calls are answered after them."""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import E2ETestCase, run_suite, wait_until  # noqa: E402

MIB = 1 << 20
DROPPED_LINE = "invoke channel: dropped a call that lacks this run's invoke key"
TOO_MANY_VALUES = "the arguments hold more than 65536 values"
TOO_MANY_BYTES = "the arguments hold more than 67108864 bytes of text and bytes"
TOO_DEEP = "the arguments nest deeper than 128 levels"


def invalid(key, command, cause):
    return {"err": "invalid args `%s` for command `%s`: %s" % (key, command, cause)}


def speak_invalid(cause, key="text"):
    return invalid(key, "tts_speak", cause)


def speak(text_expression, more=""):
    return "shell.core.invoke('tts_speak', {text: %s%s})" % (text_expression, more)


class Prefix(str):
    """An expected error of which only the start is fixed (the rest is the engine's text)."""


# (name, JavaScript expression of `shell` giving the call's promise, expected outcome)
BOUNDS = [
    ("sparse array of length 2^24",
     speak("(() => { const a = []; a.length = 2 ** 24; return a; })()"),
     speak_invalid(TOO_MANY_VALUES)),
    ("sparse array of length 2^32-1",
     speak("(() => { const a = []; a.length = 2 ** 32 - 1; return a; })()"),
     speak_invalid(TOO_MANY_VALUES)),
    ("sparse array in a member no command reads",
     "shell.core.invoke('tts_speak', {text: 'x', junk: "
     "(() => { const a = []; a.length = 2 ** 24; return a; })()})",
     speak_invalid(TOO_MANY_VALUES, key="junk")),
    ("sparse array in a task command's arguments",
     "shell.core.invoke('vumak_window_ctl', {op: 'focus', junk: "
     "(() => { const a = []; a.length = 2 ** 24; return a; })()})",
     invalid("junk", "vumak_window_ctl", TOO_MANY_VALUES)),
    ("array that holds itself twice, 22 levels deep",
     speak("(() => { let v = []; for (let i = 0; i < 22; i++) v = [v, v]; return v; })()"),
     speak_invalid(TOO_MANY_VALUES)),
    ("array that holds itself twice",
     speak("(() => { const a = []; a.push(a, a); return a; })()"),
     speak_invalid(TOO_DEEP)),
    ("object that holds itself",
     speak("(() => { const o = {}; o.o = o; return o; })()"),
     speak_invalid(TOO_DEEP)),
    ("object of a million keys",
     speak("(() => { const o = {}; for (let i = 0; i < 1e6; i++) o['k' + i] = i; return o; })()"),
     speak_invalid(TOO_MANY_VALUES)),
    ("arguments of a million keys",
     "shell.core.invoke('tts_speak', "
     "(() => { const o = {}; for (let i = 0; i < 1e6; i++) o['k' + i] = i; return o; })())",
     speak_invalid(TOO_MANY_VALUES, key="payload")),
    ("128 MiB string", speak("'x'.repeat(128 * 2 ** 20)"), speak_invalid(TOO_MANY_BYTES)),
    ("4 MiB Uint8Array as text", speak("new Uint8Array(4 * 2 ** 20)"),
     speak_invalid("invalid type: expected a string, found bytes")),
    ("ArrayBuffer as text", speak("new ArrayBuffer(8)"),
     speak_invalid("invalid type: expected a string, found bytes")),
    ("DataView in an event payload",
     "shell.event.emit('x', {d: new DataView(new ArrayBuffer(8))})",
     invalid("payload", "plugin:event|emit", "invalid type: expected a JSON value, found bytes")),
    ("65 MiB of bytes as the whole payload",
     "shell.core.invoke('tts_speak', new Uint8Array(65 * 2 ** 20))",
     speak_invalid(TOO_MANY_BYTES, key="payload")),
    ("4 MiB of bytes as the whole payload",
     "shell.core.invoke('tts_speak', new Uint8Array(4 * 2 ** 20))",
     speak_invalid("command tts_speak expected a value for key text but the IPC call used a "
                   "bytes payload")),
]

SETTLING = [
    ("a Proxy as the arguments", "shell.core.invoke('plugin:app|version', new Proxy({}, {}))",
     {"ok": "1.0.0"}),
    ("a Proxy as a member", speak("new Proxy({a: 1}, {})"),
     speak_invalid("invalid type: expected a string, found an object")),
    ("a Proxy of a string's holder",
     "shell.core.invoke('tts_speak', new Proxy({}, {ownKeys: () => ['text'], "
     "getOwnPropertyDescriptor: () => ({value: 5, enumerable: true, configurable: true}), "
     "get: () => 5}))",
     speak_invalid("invalid type: expected a string, found a number")),
    ("a revoked Proxy", "(() => { const r = Proxy.revocable({}, {}); r.revoke(); "
     "return shell.core.invoke('tts_speak', {text: r.proxy}); })()",
     Prefix(speak_invalid("reading the arguments threw: ")["err"])),
    ("a Symbol member", speak("Symbol('s')"),
     speak_invalid("command tts_speak missing required key text")),
    ("a Symbol item", "shell.core.invoke('tts_speak', {text: [Symbol('s')]})",
     speak_invalid("invalid type: expected a string, found an array")),
    ("a getter that throws",
     "shell.core.invoke('tts_speak', {get text() { throw new Error('boom'); }})",
     speak_invalid("reading the arguments threw: boom")),
    ("a trap that throws a string",
     "shell.core.invoke('tts_speak', new Proxy({}, {ownKeys() { throw 'no keys'; }}))",
     speak_invalid("reading the arguments threw: no keys", key="payload")),
    ("a BigInt", speak("10n"), speak_invalid("a BigInt has no JSON form")),
    ("a name that cannot be made text",
     "shell.core.invoke({toString() { throw new Error('no name'); }})",
     {"err": "the command channel could not post the call: no name"}),
    ("nested 100,000 levels",
     speak("(() => { let v = 1; for (let i = 0; i < 1e5; i++) v = [v]; return v; })()"),
     speak_invalid(TOO_DEEP)),
    ("nested 128 levels within the arguments",
     "shell.core.invoke('plugin:event|emit', {event: 'x', payload: "
     "(() => { let v = 1; for (let i = 0; i < 126; i++) v = [v]; return v; })()})",
     {"ok": None}),
    ("a function member is left out", speak("'hi'", ", f() {}"), {"ok": None}),
]

ECHO = ("(async () => { const got = new Promise((resolve) => "
        "shell.event.listen('echo', (e) => resolve(e.payload))); "
        "await shell.event.emit('echo', %s); return await got; })()")

WHOLE_STRINGS = [
    ("lone surrogates in an event's payload, names included",
     ECHO % "{'k\\ud800': ['a\\udc00b', 'pair \\ud83d\\ude00', '\\udc00\\ud800'], "
            "n: 'a\\u0000b'}",
     {"ok": {"k\ufffd": ["a\ufffdb", "pair \U0001F600", "\ufffd\ufffd"], "n": "a\u0000b"}}),
    ("a lone surrogate in a command's text", speak("'ab\\ud800cd\\udc00 \\ud83d\\ude00'"),
     {"ok": None}),
    ("a lone surrogate in a command name", "shell.core.invoke('tts_\\ud800x')",
     {"err": "Command tts_\ufffdx not allowed by ACL"}),
]


def cases_script(cases, wait_ms=20000):
    lines = ["window.CASE_WAIT_MS = %d;" % wait_ms, "window.CASES = ["]
    for name, expression, _ in cases:
        lines.append("  [%s, (shell) => %s]," % (json.dumps(name), expression))
    lines.append("];")
    return ("text/javascript", "\n".join(lines).encode("utf-8"))


class ValuesCase(E2ETestCase):
    maxDiff = None

    def run_cases(self, cases, wait_ms=20000):
        self.platform.routes["/channel/values-cases.js"] = cases_script(cases, wait_ms)
        self.platform.routes["/values"] = self.platform.fixture("values.html")
        program = self.launch(args=["https://app.vumak.example/values"])
        report, = self.platform.wait_reports("values", timeout=120 + len(cases) * wait_ms / 1000)
        for result in report["results"]:
            print("%8.1f ms %8.1f ms  %s" % (result["ms"], result["control_ms"], result["name"]),
                  file=sys.stderr)
        return program, report["results"]

    def check(self, cases, results):
        self.assertEqual(len(results), len(cases))
        for (name, _, expected), result in zip(cases, results):
            with self.subTest(case=name):
                self.assertEqual(result["name"], name)
                if isinstance(expected, Prefix):
                    self.assertTrue(result["outcome"]["err"].startswith(expected), result)
                else:
                    self.assertEqual(result["outcome"], expected)
                # The channel answers again at once.
                self.assertEqual(result["control"], "1.0.0")


class Bounds(ValuesCase):
    def test_arguments_beyond_the_bounds_fail_at_once(self):
        program, results = self.run_cases(BOUNDS)
        self.check(BOUNDS, results)
        self.assertEqual(program.home.calls("spd-say"), [])  # nothing was spoken


class Settling(ValuesCase):
    def test_every_call_settles(self):
        program, results = self.run_cases(SETTLING)
        self.check(SETTLING, results)
        # The one call that passed spoke its text.
        self.assertEqual(program.home.wait_calls("spd-say", 2)[1][-1], "hi")


class WholeStrings(ValuesCase):
    def test_strings_arrive_whole_with_lone_surrogates_replaced(self):
        program, results = self.run_cases(WHOLE_STRINGS)
        self.check(WHOLE_STRINGS, results)
        self.assertEqual(program.home.wait_calls("spd-say", 2)[1][-1], "ab\ufffdcd\ufffd \U0001F600")


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class KeylessCalls(E2ETestCase):
    FLOOD = 100000

    def test_calls_without_the_key_cost_bounded_output_and_memory(self):
        self.platform.routes["/keyless"] = self.platform.fixture("keyless.html")
        self.platform.routes["/__go"] = ("application/json", b'{"go": false}')
        program = self.launch(args=["https://app.vumak.example/keyless?depth=30&count=%d"
                                    % self.FLOOD])
        first, = self.platform.wait_reports("keyless-first", timeout=60)
        # A call field that is no string is no call: never made into text, so the aliased one
        # costs nothing, and neither is answered.
        self.assertEqual(first["first"]["answer"], "1.0.0")
        self.assertLess(first["first"]["ms"], 20000)
        self.assertEqual(first["settled"], [])
        # One line for the document's first such call; the second came within the second.
        self.assertEqual(program.output().count(DROPPED_LINE), 1)

        output_before = len(program.output().encode("utf-8"))
        memory_before = resident_kib(program.pid)
        self.platform.routes["/__go"] = ("application/json", b'{"go": true}')
        flood, = self.platform.wait_reports("keyless-flood", timeout=600)
        self.assertEqual(flood["after"]["answer"], "1.0.0")
        grown_output = len(program.output().encode("utf-8")) - output_before
        self.assertLess(grown_output, 64 * 1024)
        # The engine's own transient share of 100,000 messages alone is 35-50 MiB before it
        # collects them; what the calls cost is what stays after that.
        peak = resident_kib(program.pid) - memory_before

        def kept_if_small():
            grown = resident_kib(program.pid) - memory_before
            return [grown] if grown < 8 * 1024 else None
        kept, = wait_until(kept_if_small, 60, interval=1,
                           what="the forged calls' memory to be released")
        print("%d forged calls in %.0f ms: standard error +%d bytes, resident memory +%d KiB "
              "at once, +%d KiB kept" % (self.FLOOD, flood["flood_ms"], grown_output, peak, kept),
              file=sys.stderr)
        # At most a line a second.
        lines = program.output().count(DROPPED_LINE) - 1
        self.assertLessEqual(lines, flood["flood_ms"] / 1000 + 2)


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(HERE,))
