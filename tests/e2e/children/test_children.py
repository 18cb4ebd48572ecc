"""The real program's children (the speech client, the opener of a .deb and an AppImage
installer) start with every signal at its default action and none blocked, although GLib
ignores SIGPIPE in the program. Each child records the status of its own process."""

import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import PANEL_PATH, E2ETestCase, run_suite, wait_until  # noqa: E402

# A child that records its own status: the script's shell keeps what it was given (a signal
# ignored on entry stays ignored) and hands it to cat, which reads its own.
RECORDER = (b'#!/bin/sh\n'
            b'exec cat /proc/self/status > "$VUMAK_RECORD_DIR/$(basename "$0").$$.status"\n')

# Runs ?speak=1 (tts_speak) and ?install=NAME (the three update steps for RECORDER under that
# name), then reports the answers.
PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>children</title>
<script>
(async () => {
  const invoke = window.__VK_SHELL__.core.invoke;
  const params = new URLSearchParams(location.search);
  const answers = [];
  const run = async (command, args) => {
    try {
      answers.push({ok: await invoke(command, args)});
    } catch (error) {
      answers.push({err: String(error)});
    }
  };
  if (params.get('speak')) await run('tts_speak', {text: 'hello'});
  const name = params.get('install');
  if (name) {
    const body = await (await fetch('/children/installer')).text();
    await run('vumak_update_begin', {filename: name, total: body.length});
    await run('vumak_update_chunk', {data: btoa(body)});
    await run('vumak_update_install', {});
  }
  fetch('/__report', {method: 'POST', body: JSON.stringify({kind: 'children', answers})});
})();
</script>
"""

PIPE = 1 << (13 - 1)  # SIGPIPE's bit in SigIgn
STANDARD = (1 << 31) - 1  # signals 1-31; glibc keeps its own two real-time ones to itself


class Children(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.platform.routes[PANEL_PATH] = ("text/html; charset=utf-8", PAGE)
        self.platform.routes["/children/installer"] = ("text/plain", RECORDER)
        self.home = self.new_home()
        for name in ("spd-say", "xdg-open"):
            path = os.path.join(self.home.bin, name)
            with open(path, "wb") as f:
                f.write(RECORDER)
            os.chmod(path, 0o755)

    def statuses(self, name, count):
        """The `count` status files of the children named `name`: (file name, {field: value})."""
        def found():
            files = sorted(f for f in os.listdir(self.home.records)
                           if f.startswith(name + ".") and f.endswith(".status"))
            return files if len(files) >= count else None
        def read(path):
            with open(path) as f:
                return f.read()
        statuses = []
        for file in wait_until(found, 30, what="%d status file(s) of %s" % (count, name)):
            path = os.path.join(self.home.records, file)
            text = wait_until(lambda: "SigBlk:" in read(path) and read(path), 10, what=file)
            statuses.append((file, dict(line.split(":\t", 1) for line in text.splitlines()
                                        if ":\t" in line)))
        return statuses

    def assert_clean_signals(self, status):
        ignored = int(status["SigIgn"], 16)
        self.assertEqual(ignored & PIPE, 0, "SIGPIPE ignored")
        self.assertEqual(ignored & STANDARD, 0, "ignored: %#x" % ignored)
        self.assertEqual(int(status["SigBlk"], 16), 0, "blocked")

    def run_page(self, query):
        program = self.launch(args=["https://app.vumak.example" + PANEL_PATH + "?" + query],
                              home=self.home)
        report, = self.platform.wait_reports("children", 1, timeout=40)
        return program, report["answers"]

    def test_the_speech_client_and_the_opener_of_a_package(self):
        program, answers = self.run_page(urllib.parse.urlencode({"speak": 1, "install": "a.deb"}))
        self.assertEqual(answers[0], {"ok": None})
        self.assertEqual(answers[-1]["ok"], os.path.join(self.home.tmp, "vumak-update", "a.deb"))
        # The cancel and the speech itself; then xdg-open with the package.
        for file, status in self.statuses("spd-say", 2) + self.statuses("xdg-open", 1):
            with self.subTest(child=file):
                self.assert_clean_signals(status)
        self.assertEqual(program.wait(20), 0)  # ended 900 ms after the launch

    def test_an_installer_run_as_it_is(self):
        program, answers = self.run_page(urllib.parse.urlencode({"install": "b.AppImage"}))
        self.assertEqual(answers[-1]["ok"],
                         os.path.join(self.home.tmp, "vumak-update", "b.AppImage"))
        (_, status), = self.statuses("b.AppImage", 1)
        self.assert_clean_signals(status)
        self.assertEqual(program.wait(20), 0)


if __name__ == "__main__":
    run_suite(__name__)
