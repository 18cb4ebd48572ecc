"""Self-update from the panel page: an installer in Base64 chunks through the command
channel, progress events, the launch by kind and the program's exit."""

import json
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import PANEL_PATH, E2ETestCase, run_suite, wait_until  # noqa: E402

MIB = 1 << 20


def installer_script(size):
    """An AppImage that is a shell script recording that it ran, padded with random bytes
    (the shell stops reading at `exit`) to `size` bytes."""
    script = (b'#!/bin/sh\n'
              b'printf "%s\\n" "$0" "$#" > "$VUMAK_RECORD_DIR/installer.tmp"\n'
              b'mv "$VUMAK_RECORD_DIR/installer.tmp" "$VUMAK_RECORD_DIR/installer.ran"\n'
              b'exit 0\n')
    return script + random.Random(size).randbytes(size - len(script))


def percent(received, total):
    if total == 0:
        return -1
    # Halves away from zero, as the shell rounds; exact in integers.
    return min(100, (200 * received + total) // (2 * total))


class UpdateCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        with open(os.path.join(HERE, "update.html"), "rb") as f:
            self.platform.routes[PANEL_PATH] = ("text/html; charset=utf-8", f.read())

    def serve(self, name, body):
        self.platform.routes["/update/files/" + name] = ("application/octet-stream", body)
        return "/update/files/" + name

    def run_plan(self, plan, home=None):
        """Starts the program on a page that runs `plan`; gives the program and the step
        outcomes (waiting for all of them)."""
        self.platform.routes["/update/plan"] = ("application/json", json.dumps(plan).encode())
        program = self.launch(home=home)
        steps = self.platform.wait_reports("step", count=len(plan), timeout=120)
        for step in steps:
            self.assertNotEqual(step["index"], -1, step)
        return program, steps

    @staticmethod
    def download(program, name):
        with open(os.path.join(program.home.tmp, "vumak-update", name), "rb") as f:
            return f.read()


class Install(UpdateCase):
    def test_an_appimage_in_chunks_reports_progress_runs_and_the_program_exits_0(self):
        size = 16 * MIB
        body = installer_script(size)
        sizes = [MIB + 3, 4099]  # neither divisible by 4, nor by 3: every chunk is padded
        program, steps = self.run_plan([
            {"invoke": "vumak_update_begin",
             "args": {"filename": "Ostrel Setup 2.0 (x64).AppImage", "total": size}},
            {"send": {"url": self.serve("big", body), "sizes": sizes}},
            {"progress": True},
            {"invoke": "vumak_update_install"},
        ])
        path = os.path.join(program.home.tmp, "vumak-update", "OstrelSetup2.0x64.AppImage")
        self.assertEqual(steps[0], {"kind": "step", "index": 0, "ok": path})

        # Answers and events: the bytes received so far, chunk by chunk.
        expected, received, k = [], 0, 0
        while received < size:
            received = min(size, received + sizes[k % 2])
            expected.append(received)
            k += 1
        self.assertEqual(steps[1]["answers"], expected)
        self.assertEqual(steps[2]["events"],
                         [{"received": r, "total": size, "percent": percent(r, size)}
                          for r in expected])
        self.assertEqual(steps[2]["events"][-1]["percent"], 100)
        # The payload's members arrive in their format's order.
        self.assertEqual(list(steps[2]["events"][0]), ["received", "total", "percent"])

        self.assertEqual(steps[3], {"kind": "step", "index": 3, "ok": path})
        ran = os.path.join(program.home.records, "installer.ran")
        wait_until(lambda: os.path.exists(ran), 20, what="the installer to run")
        with open(ran) as f:
            self.assertEqual(f.read(), path + "\n0\n")  # the file itself, no arguments
        self.assertEqual(program.wait(20), 0, program.output())
        self.assertEqual(self.download(program, "OstrelSetup2.0x64.AppImage"), body)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o755)

    def test_a_deb_goes_to_xdg_open_without_a_total(self):
        program, steps = self.run_plan([
            {"invoke": "vumak_update_begin", "args": {"filename": "ostrel_2.0_amd64.deb"}},
            {"send": {"url": self.serve("deb", b"!<arch>\n"), "sizes": [5]}},
            {"progress": True},
            {"invoke": "vumak_update_install"},
        ])
        path = os.path.join(program.home.tmp, "vumak-update", "ostrel_2.0_amd64.deb")
        self.assertEqual(steps[1]["answers"], [5, 8])
        self.assertEqual(steps[2]["events"], [{"received": 5, "total": 0, "percent": -1},
                                              {"received": 8, "total": 0, "percent": -1}])
        self.assertEqual(steps[3]["ok"], path)
        self.assertEqual(program.home.wait_calls("xdg-open", 1), [[path]])
        self.assertEqual(program.wait(20), 0, program.output())


class Bytes(UpdateCase):
    def test_the_file_is_byte_identical_to_what_the_page_sent(self):
        rng = random.Random(6)
        cases = [  # (size, chunk sizes, without "=" padding)
            (1, [1], False),
            (3, [1, 2], True),
            (MIB + 1, [65537, 7], False),
            (MIB + 1, [MIB - 1], True),
        ]
        plan, bodies = [], []
        for n, (size, sizes, unpadded) in enumerate(cases):
            body = rng.randbytes(size)
            bodies.append(("case%d.deb" % n, body))
            plan.append({"invoke": "vumak_update_begin",
                         "args": {"filename": "case%d.deb" % n, "total": size}})
            plan.append({"send": {"url": self.serve("case%d" % n, body), "sizes": sizes,
                                  "unpadded": unpadded}})
        # Size 0: begin alone leaves an empty file, which install refuses.
        plan.append({"invoke": "vumak_update_begin", "args": {"filename": "empty.deb", "total": 0}})
        plan.append({"invoke": "vumak_update_install"})
        program, steps = self.run_plan(plan)
        for step in steps[:-2]:
            self.assertNotIn("error", step)
        self.assertEqual(steps[-1]["error"], "incomplete download")
        for name, body in bodies:
            self.assertEqual(self.download(program, name), body, name)
        self.assertEqual(self.download(program, "empty.deb"), b"")
        self.assertIsNone(program.process.poll())


class Failures(UpdateCase):
    def test_the_failure_texts_reach_the_page(self):
        program, steps = self.run_plan([
            {"invoke": "vumak_update_chunk", "args": {"data": "QUJD"}},
            {"invoke": "vumak_update_install"},
            {"invoke": "vumak_update_begin", "args": {"filename": "../../etc/passwd"}},
            {"invoke": "vumak_update_begin", "args": {"filename": "..."}},
            {"invoke": "vumak_update_begin", "args": {"filename": "app.AppImage", "total": 10}},
            {"invoke": "vumak_update_chunk", "args": {"data": "QUJD"}},
            {"invoke": "vumak_update_chunk", "args": {"data": "QUJD-"}},
            {"invoke": "vumak_update_install"},
            {"invoke": "vumak_update_begin", "args": {"filename": "app.AppImage", "total": 10.5}},
            {"invoke": "vumak_update_begin", "args": {"filename": "app.AppImage", "total": None}},
            {"invoke": "vumak_update_install"},
            {"invoke": "vumak_update_chunk", "args": {"data": 5}},
            {"invoke": "vumak_update_chunk", "args": {}},
            {"invoke": "vumak_update_begin", "args": {"total": 3}},
            {"progress": True},
        ])
        outcomes = [step.get("ok", step.get("error")) for step in steps[:-1]]
        path = os.path.join(program.home.tmp, "vumak-update", "app.AppImage")
        self.assertEqual(outcomes[:8], [
            "no download in progress",
            "no download in progress",
            "unsupported installer kind",
            "bad installer name",
            path,
            3,
            "bad base64",
            "size mismatch",
        ])
        self.assertTrue(outcomes[8].startswith(
            "invalid args `total` for command `vumak_update_begin`: "), outcomes[8])
        self.assertEqual(outcomes[9], path)
        self.assertEqual(outcomes[10], "incomplete download")
        self.assertTrue(outcomes[11].startswith(
            "invalid args `data` for command `vumak_update_chunk`: "), outcomes[11])
        self.assertEqual(outcomes[12], "invalid args `data` for command `vumak_update_chunk`: "
                                       "command vumak_update_chunk missing required key data")
        self.assertEqual(outcomes[13], "invalid args `filename` for command `vumak_update_begin`: "
                                       "command vumak_update_begin missing required key filename")
        self.assertEqual(steps[-1]["events"], [{"received": 3, "total": 10, "percent": 30}])
        self.assertEqual(self.download(program, "app.AppImage"), b"")
        time.sleep(1.5)  # no launch, so no exit
        self.assertIsNone(program.process.poll())


class NotTheOwnPage(UpdateCase):
    def test_a_granted_page_of_another_host_can_neither_send_nor_start_an_installer(self):
        # The start address sends the window on to the second site, which runs the plan.
        update_page = self.platform.routes[PANEL_PATH]
        self.platform.routes["/update/page"] = update_page
        self.platform.routes[PANEL_PATH] = (
            "text/html; charset=utf-8",
            b"<script>location.href = 'https://play.vumak.example/update/page';</script>")
        installer = self.serve("app.AppImage", installer_script(4096))
        program, steps = self.run_plan([
            {"invoke": "vumak_update_begin", "args": {"filename": "app.AppImage"}},
            {"send": {"url": installer, "sizes": [1024]}},
            {"invoke": "vumak_update_install"},
            {"invoke": "vumak_update_begin", "args": {}},  # refused before its arguments
        ])
        refused = "update: not the application's own page"
        self.assertEqual([step.get("ok", step.get("error")) for step in steps],
                         [refused, refused, refused, refused])
        self.assertFalse(os.path.exists(os.path.join(program.home.tmp, "vumak-update")))
        time.sleep(1.5)  # nothing launched, so no exit
        self.assertIsNone(program.process.poll())
        self.assertFalse(os.path.exists(os.path.join(program.home.records, "installer.ran")))


if __name__ == "__main__":
    run_suite(__name__)
