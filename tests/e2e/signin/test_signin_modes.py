"""The command-line sign-in modes of the real program against a private keyring and the
platform's sign-in API: one line, an exit code, no window."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import (E2ETestCase, clear_shared_record, lock_keyring, run_program,  # noqa: E402
                     run_suite, shared_dir, store_shared_record, stored_shared_record,
                     unlock_keyring)

RECORD = '{"v":1,"user_id":"user-42","refresh_token":"refresh-token-0123456789","updated_at":5}'
LOGOUT = "/api/auth/logout"
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/vumak-no-bus"}


class SigninModes(E2ETestCase):
    def setUp(self):
        super().setUp()
        clear_shared_record()
        self.home = self.new_home()
        self.dir = shared_dir(self.home)

    def marker(self):
        try:
            with open(os.path.join(self.dir, "signed-out-at")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write_marker(self, text):
        os.makedirs(self.dir, mode=0o700, exist_ok=True)
        with open(os.path.join(self.dir, "signed-out-at"), "w") as f:
            f.write(text)


class StateMode(SigninModes):
    def test_reports_whether_a_valid_record_is_stored(self):
        cases = [
            # (stored text, environment, output)
            (None, {}, "shared sign-in: signed out\n"),
            (RECORD, {}, "shared sign-in: signed in\n"),
            # The mode ignores the switch of the windowed application.
            (RECORD, {"VUMAK_SHARED_SIGNIN": "0"}, "shared sign-in: signed in\n"),
            (None, {"VUMAK_SHARED_SIGNIN": "0"}, "shared sign-in: signed out\n"),
            ('{"v":1,"user_id":"a.b","refresh_token":"refresh-token-0123456789"}', {},
             "shared sign-in: signed out\n"),
            ("not a record", {}, "shared sign-in: signed out\n"),
            # A keyring that cannot be reached reads as no record.
            (RECORD, NO_BUS, "shared sign-in: signed out\n"),
        ]
        for stored, env, line in cases:
            with self.subTest(stored=stored, env=env):
                clear_shared_record()
                if stored is not None:
                    store_shared_record(stored)
                code, out, err = run_program(self.home, ["--vumak-signin-state"], env=env)
                self.assertEqual((code, out, err), (0, line, ""))
                self.assertEqual(stored_shared_record(), stored)
        # No lock, no request, no directory: the state is only read.
        self.assertFalse(os.path.exists(self.dir))
        self.assertEqual(self.platform.signin.requests(), [])

    def test_wins_over_sign_out_wherever_the_switches_stand(self):
        store_shared_record(RECORD)
        cases = [
            # (argument 0 or None for the program's path, further arguments)
            (None, ["--vumak-signout", "--vumak-signin-state"]),
            (None, ["--vumak-signin-state", "--vumak-signout"]),
            (None, ["https://app.vumak.example/app/ostrel?x=1", "--vumak-signout", "extra",
                    "--vumak-signin-state"]),
            ("--vumak-signin-state", ["--vumak-signout"]),
        ]
        for argv0, args in cases:
            with self.subTest(argv0=argv0, args=args):
                code, out, err = run_program(self.home, args, argv0=argv0)
                self.assertEqual((code, out, err), (0, "shared sign-in: signed in\n", ""))
        self.assertEqual(stored_shared_record(), RECORD)
        self.assertIsNone(self.marker())
        self.assertEqual(self.platform.signin.requests(), [])


class SignOutMode(SigninModes):
    def test_with_a_record_logs_out_everywhere_removes_it_and_writes_the_marker(self):
        self.platform.signin.answer(LOGOUT, 200, {})
        store_shared_record(RECORD)
        before = int(time.time() * 1000)
        code, out, err = run_program(self.home, ["--vumak-signout"],
                                     env={"VUMAK_SHARED_SIGNIN": "0"})
        after = int(time.time() * 1000)
        self.assertEqual((code, out, err), (0, "shared sign-in: signed out (record removed)\n", ""))
        logout, = self.platform.signin.requests()
        self.assertEqual(logout["path"], LOGOUT)
        self.assertEqual(logout["body"], {"everywhere": True, "refreshToken": "refresh-token-0123456789"})
        self.assertIsNone(stored_shared_record())
        stamp = int(self.marker())
        self.assertTrue(before <= stamp <= after, (before, stamp, after))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "device.lock")))

    def test_a_failed_logout_request_changes_nothing(self):
        self.platform.signin.answer(LOGOUT, 503, "down")
        store_shared_record(RECORD)
        code, out, _ = run_program(self.home, ["--vumak-signout"])
        self.assertEqual((code, out), (0, "shared sign-in: signed out (record removed)\n"))
        self.assertEqual(len(self.platform.signin.requests(LOGOUT)), 1)
        self.assertIsNone(stored_shared_record())
        self.assertIsNotNone(self.marker())

    def test_without_a_record_sends_nothing_and_still_writes_a_greater_marker(self):
        far = 4102444800000  # a stamp ahead of the clock: the new one is one more
        self.write_marker("%d\n" % far)
        code, out, err = run_program(self.home, ["extra", "--vumak-signout"])
        self.assertEqual((code, out, err), (0, "shared sign-in: signed out (no record)\n", ""))
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(int(self.marker()), far + 1)

    def test_an_unreachable_keyring_fails_with_no_vault_and_tells_no_one(self):
        self.write_marker("1234")
        code, out, err = run_program(self.home, ["--vumak-signout"], env=NO_BUS)
        self.assertEqual((code, out, err), (2, "", "shared sign-in: sign-out failed (no-vault)\n"))
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(self.marker(), "1234")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "device.lock")))

    def test_a_keyring_that_stays_locked_fails_with_no_vault_and_keeps_the_record(self):
        self.platform.signin.answer(LOGOUT, 200, {})
        store_shared_record(RECORD)
        self.write_marker("1234")
        # No prompter answers the unlock. The state mode counts the record as absent.
        lock_keyring()
        try:
            signout = run_program(self.home, ["--vumak-signout"])
            state = run_program(self.home, ["--vumak-signin-state"])
        finally:
            unlock_keyring()
        self.assertEqual(signout, (2, "", "shared sign-in: sign-out failed (no-vault)\n"))
        self.assertEqual(state, (0, "shared sign-in: signed out\n", ""))
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(stored_shared_record(), RECORD)
        self.assertEqual(self.marker(), "1234")

    def test_a_fresh_foreign_lock_fails_with_busy_after_three_seconds(self):
        store_shared_record(RECORD)
        self.write_marker("1234")
        lock = os.path.join(self.dir, "device.lock")
        with open(lock, "w") as f:
            f.write("999999\nforeign\n")
        started = time.monotonic()
        code, out, err = run_program(self.home, ["--vumak-signout"])
        took = time.monotonic() - started
        self.assertEqual((code, out, err), (2, "", "shared sign-in: sign-out failed (busy)\n"))
        self.assertGreaterEqual(took, 3.0)
        self.assertLess(took, 10.0)
        self.assertEqual(stored_shared_record(), RECORD)
        self.assertEqual(self.marker(), "1234")
        self.assertEqual(self.platform.signin.requests(), [])
        with open(lock) as f:
            self.assertEqual(f.read(), "999999\nforeign\n")


class NoMode(SigninModes):
    def test_a_switch_that_only_looks_alike_lets_the_program_go_on(self):
        # Without a display, going on means the fatal start-up failure instead of a mode line.
        for arg in ("--vumak-signout=1", "--VUMAK-SIGNIN-STATE", "--vumak-signin-state="):
            with self.subTest(arg=arg):
                code, out, err = run_program(self.home, [arg], unset=("DISPLAY",))
                self.assertNotEqual(code, 0)
                self.assertNotIn("shared sign-in:", out + err)
                self.assertIn("error while running vumak desktop shell", err)


if __name__ == "__main__":
    run_suite(__name__, display=False)
