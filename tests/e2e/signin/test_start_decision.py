"""The start decision of the real program: which page the main window opens first, what the
keyring holds afterwards, and its one log line."""

import json
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import (HANDOFF_PATH, PANEL_URL, PLATFORM_ORIGIN, E2ETestCase,  # noqa: E402
                     clear_shared_record, lock_keyring, run_suite, shared_dir,
                     store_shared_record, stored_shared_record, unlock_keyring)

REFRESH, TICKET = "/api/auth/refresh", "/api/sso/ticket"
OLD_TOKEN = "old-refresh-token-0123456789"
NEW_TOKEN = "new-refresh-token-abcdefghij"
ACCESS = "access-token-xyz"
TICKET_TEXT = "ticket-0123456789abcdef"
RECORD = json.dumps({"v": 1, "user_id": "user-42", "refresh_token": OLD_TOKEN, "updated_at": 5},
                    separators=(",", ":"))
SECRETS = (OLD_TOKEN, NEW_TOKEN, ACCESS, TICKET_TEXT)


def handoff(ticket, start):
    parts = urllib.parse.urlsplit(start)
    next_page = parts.path + ("?" + parts.query if parts.query else "") + (
        "#" + parts.fragment if parts.fragment else "")
    quote = lambda text: urllib.parse.quote(text, safe="-._~")  # noqa: E731
    return PLATFORM_ORIGIN + HANDOFF_PATH + "?ticket=" + quote(ticket) + "&next=" + quote(next_page)


class StartDecision(E2ETestCase):
    def setUp(self):
        super().setUp()
        clear_shared_record()
        self.home = self.new_home()

    def start(self, args=(), env=None):
        """Launches the program and gives (the first page's report, its sign-in log lines)."""
        program = self.launch(args=args, env=env, home=self.home)
        self.program = program
        report = self.wait_first_page()
        lines = [line for line in program.output().splitlines() if line.startswith("[vumak-signin] ")]
        for secret in SECRETS:
            self.assertNotIn(secret, program.output())
        return report, lines

    def wait_first_page(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for kind in ("panel", "handoff"):
                found = self.platform.reports(kind)
                if found:
                    return found[0]
            time.sleep(0.05)
        raise AssertionError("no first page; program output:\n" + self.program.output())

    def answer_refresh(self, status=200, body=None):
        self.platform.signin.answer(REFRESH, status,
                                    {"token": ACCESS, "refreshToken": NEW_TOKEN} if body is None else body)

    def answer_ticket(self, status=200, body=None):
        self.platform.signin.answer(TICKET, status, {"ticket": TICKET_TEXT} if body is None else body)

    def assert_refreshed_record(self, started_ms):
        record = json.loads(stored_shared_record())
        self.assertEqual(list(record), ["v", "user_id", "refresh_token", "updated_at"])
        self.assertEqual(record["user_id"], "user-42")
        self.assertEqual(record["refresh_token"], NEW_TOKEN)
        self.assertGreaterEqual(record["updated_at"], started_ms)


class SharedSigninOff(StartDecision):
    def test_logs_off_and_touches_nothing(self):
        store_shared_record(RECORD)
        self.answer_refresh()
        for value in ("0", " 0 ", "0\n"):
            with self.subTest(value=value):
                self.platform.clear_reports()
                report, lines = self.start(env={"VUMAK_SHARED_SIGNIN": value})
                self.assertEqual(report["kind"], "panel")
                self.assertEqual(report["href"], PANEL_URL)
                self.assertEqual(lines, ["[vumak-signin] start: off"])
                self.program.stop()
        self.assertFalse(os.path.exists(shared_dir(self.home)))
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(stored_shared_record(), RECORD)


class OwnSignin(StartDecision):
    def test_without_a_valid_record_opens_the_start_address(self):
        for stored in (None, '{"v":1,"user_id":"user.42","refresh_token":"%s"}' % OLD_TOKEN):
            with self.subTest(stored=stored):
                self.platform.clear_reports()
                clear_shared_record()
                if stored:
                    store_shared_record(stored)
                # Values that leave shared sign-in on.
                report, lines = self.start(env={"VUMAK_SHARED_SIGNIN": "00"})
                self.assertEqual(report["href"], PANEL_URL)
                self.assertEqual(lines, ["[vumak-signin] start: own sign-in (no-record)"])
                self.program.stop()
        self.assertEqual(self.platform.signin.requests(), [])
        # The lock was taken, in the directory that every application computes, and given back.
        self.assertTrue(os.path.isdir(shared_dir(self.home)))
        self.assertFalse(os.path.exists(os.path.join(shared_dir(self.home), "device.lock")))

    def test_failed_calls_keep_or_delete_the_record_by_their_answer(self):
        malformed = {"token": ACCESS}
        short = {"token": ACCESS, "refreshToken": "fifteen-chars-x"}
        cases = [
            # (refresh answer, ticket answer or None when it must not be asked, reason,
            #  the record afterwards: "old", "new" or None)
            ((403, None), None, "refused", None),
            ((401, None), None, "refused", None),
            ((500, "oops"), None, "offline", "old"),
            ((200, malformed), None, "offline", "old"),
            ((200, "not json"), None, "offline", "old"),
            ((200, short), None, "no-vault", "old"),
            ((200, None), (401, {}), "refused", None),
            ((200, None), (403, {}), "refused", None),
            ((200, None), (502, "bad gateway"), "offline", "new"),
            ((200, None), (200, {"ticket": "short"}), "offline", "new"),
        ]
        for refresh, ticket, reason, after in cases:
            with self.subTest(refresh=refresh, ticket=ticket):
                self.platform.clear_reports()
                self.platform.signin.reset()
                clear_shared_record()
                store_shared_record(RECORD)
                self.answer_refresh(*refresh)
                if ticket:
                    self.answer_ticket(*ticket)
                started = int(time.time() * 1000)
                report, lines = self.start()
                self.assertEqual(report["kind"], "panel")
                self.assertEqual(report["href"], PANEL_URL)
                self.assertEqual(lines, ["[vumak-signin] start: own sign-in (%s)" % reason])
                refreshes = self.platform.signin.requests(REFRESH)
                self.assertEqual([r["body"] for r in refreshes], [{"refreshToken": OLD_TOKEN}])
                self.assertEqual(len(self.platform.signin.requests(TICKET)), 1 if ticket else 0)
                if after == "old":
                    self.assertEqual(stored_shared_record(), RECORD)
                elif after == "new":
                    self.assert_refreshed_record(started)
                else:
                    self.assertIsNone(stored_shared_record())
                self.program.stop()

    def test_a_fresh_foreign_lock_gives_busy_without_touching_the_keyring(self):
        store_shared_record(RECORD)
        self.answer_refresh()
        self.answer_ticket()
        os.makedirs(shared_dir(self.home), mode=0o700)
        lock = os.path.join(shared_dir(self.home), "device.lock")
        with open(lock, "w") as f:
            f.write("999999\nforeign\n")
        started = time.monotonic()
        report, lines = self.start()
        self.assertGreaterEqual(time.monotonic() - started, 3.0)
        self.assertEqual(report["href"], PANEL_URL)
        self.assertEqual(lines, ["[vumak-signin] start: own sign-in (busy)"])
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(stored_shared_record(), RECORD)
        with open(lock) as f:
            self.assertEqual(f.read(), "999999\nforeign\n")


class LockedKeyring(StartDecision):
    def test_a_keyring_that_stays_locked_is_no_vault_and_keeps_the_record(self):
        store_shared_record(RECORD)
        self.answer_refresh()
        self.answer_ticket()
        # No prompter answers the unlock: the record is there, but cannot be read.
        lock_keyring()
        try:
            report, lines = self.start()
        finally:
            unlock_keyring()
        self.assertEqual(report["href"], PANEL_URL)
        self.assertEqual(lines, ["[vumak-signin] start: own sign-in (no-vault)"])
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(stored_shared_record(), RECORD)


class SharedSession(StartDecision):
    def test_turns_the_record_into_a_ticket_hand_off(self):
        cases = [
            # (command line, start address)
            ([], PANEL_URL),
            (["https://app.vumak.example/app/ostrel?from=arg&x=a%20b#top"],
             "https://app.vumak.example/app/ostrel?from=arg&x=a%20b#top"),
            (["https://app.vumak.example:443/other/page"], "https://app.vumak.example:443/other/page"),
        ]
        for args, start in cases:
            with self.subTest(args=args):
                self.platform.clear_reports()
                self.platform.signin.reset()
                clear_shared_record()
                store_shared_record(RECORD)
                self.answer_refresh()
                self.answer_ticket()
                started = int(time.time() * 1000)
                report, lines = self.start(args=args)
                self.assertEqual(report["kind"], "handoff")
                self.assertEqual(report["href"], handoff(TICKET_TEXT, start))
                # The page's own start address stays the start address, not the hand-off.
                self.assertEqual(report["panel_url"], start)
                self.assertEqual(lines, ["[vumak-signin] start: shared session \u2192 ticket hand-off"])
                self.assert_refreshed_record(started)
                ticket, = self.platform.signin.requests(TICKET)
                self.assertEqual(ticket["headers"]["authorization"], "Bearer " + ACCESS)
                self.assertFalse(os.path.exists(os.path.join(shared_dir(self.home), "device.lock")))
                self.program.stop()


if __name__ == "__main__":
    run_suite(__name__)
