"""The sign-in page commands of the real program, called by panel pages through the page API,
against a private keyring and the platform's sign-in API."""

import json
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import (PANEL_PATH, PANEL_URL, E2ETestCase, clear_shared_record,  # noqa: E402
                     run_suite, shared_dir, store_shared_record, stored_shared_record, wait_until)

REFRESH, TICKET, SESSION, LOGOUT = ("/api/auth/refresh", "/api/sso/ticket",
                                    "/api/sso/client-session", "/api/auth/logout")
STORED_TOKEN = "stored-refresh-token-0123"
RECORD = json.dumps({"v": 1, "user_id": "user-42", "refresh_token": STORED_TOKEN, "updated_at": 5},
                    separators=(",", ":"))
SESSION_TOKEN = "session-refresh-token-4567"
TICKET_TEXT = "ticket-0123456789abcdef"
REACTION = ("[vumak-signin] signed out elsewhere: clearing this app's cookies and showing the "
            "sign-in wall")

# Runs the calls of ?calls=[[command, args], ...] in order, reporting each answer at once (a
# beacon outlives a page that a command navigates away), then all of them with the website data
# that the page found: a cookie, a local storage item and an IndexedDB database, which it stores
# for the next page to find. With ?go=ADDRESS it only moves on.
PANEL = b"""<!doctype html>
<meta charset="utf-8">
<title>panel</title>
<script>
(async () => {
  const params = new URLSearchParams(location.search);
  if (params.get('go')) {
    location.href = params.get('go');
    return;
  }
  const cookie = document.cookie;
  const storage = localStorage.getItem('vk_probe');
  const dbs = (await indexedDB.databases()).map((db) => db.name);
  document.cookie = 'vk_probe=kept; max-age=86400; path=/; Secure';
  localStorage.setItem('vk_probe', 'kept');
  await new Promise((resolve) => {
    const open = indexedDB.open('vk_probe');
    open.onsuccess = () => { open.result.close(); resolve(); };
    open.onerror = resolve;
  });
  const calls = JSON.parse(params.get('calls') || '[]');
  const answers = [];
  for (const [command, args] of calls) {
    let answer;
    try {
      answer = {ok: await window.__VK_SHELL__.core.invoke(command, args)};
    } catch (error) {
      answer = {err: error};
    }
    answers.push(answer);
    navigator.sendBeacon('/__report', JSON.stringify({kind: 'answer', command, answer}));
  }
  fetch('/__report', {method: 'POST', body: JSON.stringify({
    kind: 'calls', href: location.href, cookie, storage, dbs, answers})});
})();
</script>
"""

OWN = "https://app.vumak.example"
FOREIGN = "https://play.vumak.example"


def page(origin, calls, path=PANEL_PATH):
    return origin + path + "?calls=" + urllib.parse.quote(json.dumps(calls), safe="")


class SigninCommands(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        clear_shared_record()
        self.platform.routes[PANEL_PATH] = ("text/html; charset=utf-8", PANEL)
        self.platform.routes["/foreign/panel"] = ("text/html; charset=utf-8", PANEL)
        self.home = self.new_home()
        self.dir = shared_dir(self.home)
        # A stored record must not turn into a hand-off at start: the refresh fails, the
        # record stays.
        self.platform.signin.answer(REFRESH, 500, "down")

    def run_calls(self, calls, env=None, start=None, count=1):
        """Starts the program on a panel page that makes `calls`; gives the first `count`
        reports of its pages and the program."""
        program = self.launch(args=[start or page(OWN, calls)], env=env, home=self.home)
        self.program = program
        reports = self.platform.wait_reports("calls", count, timeout=40)
        return reports, program

    def landing(self, timeout=40):
        """The report of the page at the built-in start address (where forget-here goes)."""
        return wait_until(lambda: next((r for r in self.platform.reports("calls")
                                        if r["href"] == PANEL_URL), None),
                          timeout, what="a page at the start address")

    def assert_no_website_data(self, report):
        self.assertEqual((report["cookie"], report["storage"], report["dbs"]), ("", None, []))

    def lines(self):
        return [line for line in self.program.output().splitlines()
                if line.startswith("[vumak-signin] ") and not line.startswith("[vumak-signin] start:")]

    def answer_session(self, user_id="user-7", refresh=SESSION_TOKEN):
        self.platform.signin.answer(SESSION, 200, {"user": {"id": user_id}, "token": "session-access",
                                                   "refreshToken": refresh})

    def assert_session_record(self, user_id="user-7"):
        record = json.loads(stored_shared_record())
        self.assertEqual((record["v"], record["user_id"], record["refresh_token"]),
                         (1, user_id, SESSION_TOKEN))
        self.assertGreater(record["updated_at"], 5)

    def tearDown(self):
        super().tearDown()
        clear_shared_record()


class State(SigninCommands):
    def test_tells_whether_a_record_is_stored_while_shared_signin_is_on(self):
        cases = [
            (None, {}, {"signed_in": False}),
            (RECORD, {}, {"signed_in": True}),
            (RECORD, {"VUMAK_SHARED_SIGNIN": "0"}, {"signed_in": False}),
        ]
        for stored, env, answer in cases:
            with self.subTest(stored=stored, env=env):
                self.platform.clear_reports()
                clear_shared_record()
                if stored:
                    store_shared_record(stored)
                (report,), program = self.run_calls([["vumak_signin_state", {}]], env=env)
                self.assertEqual(report["answers"], [{"ok": answer}])
                self.assertEqual(self.lines(), [])
                program.stop()


class Mint(SigninCommands):
    def test_turns_the_pages_access_token_into_the_shared_record(self):
        self.platform.signin.answer(TICKET, 200, {"ticket": TICKET_TEXT})
        self.answer_session()
        (report,), _ = self.run_calls([["vumak_signin_mint", {"access": " access-1\t"}]])
        self.assertEqual(report["answers"], [{"ok": True}])
        ticket, = self.platform.signin.requests(TICKET)
        # Sent as the page gave it, blanks included.
        self.assertEqual(ticket["headers"]["authorization"], "Bearer  access-1\t")
        session, = self.platform.signin.requests(SESSION)
        self.assertEqual(session["body"], {"ticket": TICKET_TEXT})
        self.assert_session_record()
        self.assertEqual(self.lines(), ["[vumak-signin] mint: shared record written"])
        self.assertNotIn(SESSION_TOKEN, self.program.output())
        self.assertFalse(os.path.exists(os.path.join(self.dir, "device.lock")))

    def test_failures_answer_their_code_word_and_leave_the_record(self):
        store_shared_record(RECORD)
        self.platform.signin.answer(TICKET, 403, {})
        calls = [
            ["vumak_signin_mint", {"access": " \t "}],
            ["vumak_signin_mint", {"access": "access-1"}],
        ]
        (report,), _ = self.run_calls(calls)
        self.assertEqual(report["answers"], [{"err": "bad-token"}, {"err": "refused"}])
        self.assertEqual(len(self.platform.signin.requests(TICKET)), 1)  # none for the blank one
        self.assertEqual(self.platform.signin.requests(SESSION), [])
        self.assertEqual(stored_shared_record(), RECORD)
        self.assertEqual(self.lines(), ["[vumak-signin] mint: bad-token", "[vumak-signin] mint: refused"])

    def test_a_session_reply_that_makes_no_record(self):
        store_shared_record(RECORD)
        self.platform.signin.answer(TICKET, 200, {"ticket": TICKET_TEXT})
        cases = [
            ({"user": {"id": "user-7"}, "token": "session-access"}, "bad-reply"),
            ({"user": {"id": "user.7"}, "token": "session-access", "refreshToken": SESSION_TOKEN},
             "no-vault"),
            ("not json", "bad-reply"),
        ]
        for body, word in cases:
            with self.subTest(word=word, body=body):
                self.platform.clear_reports()
                self.platform.signin.answer(SESSION, 200, body)
                (report,), program = self.run_calls([["vumak_signin_mint", {"access": "access-1"}]])
                self.assertEqual(report["answers"], [{"err": word}])
                self.assertEqual(stored_shared_record(), RECORD)
                program.stop()


class Share(SigninCommands):
    def test_adopts_a_ticket_or_answers_bad_ticket(self):
        self.answer_session(user_id="user-9")
        calls = [
            ["vumak_signin_share", {"ticket": ""}],
            ["vumak_signin_share", {"ticket": TICKET_TEXT}],
        ]
        (report,), _ = self.run_calls(calls)
        self.assertEqual(report["answers"], [{"err": "bad-ticket"}, {"ok": True}])
        session, = self.platform.signin.requests(SESSION)
        self.assertEqual(session["body"], {"ticket": TICKET_TEXT})
        self.assertEqual(self.platform.signin.requests(TICKET), [])
        self.assert_session_record(user_id="user-9")
        self.assertEqual(self.lines(), ["[vumak-signin] adopt: bad-ticket",
                                        "[vumak-signin] adopt: shared record written"])


class Busy(SigninCommands):
    def test_a_fresh_foreign_lock_makes_the_record_writers_and_the_forget_busy(self):
        os.makedirs(self.dir, mode=0o700)
        with open(os.path.join(self.dir, "device.lock"), "w") as f:
            f.write("999999\nforeign\n")
        self.platform.signin.answer(TICKET, 200, {"ticket": TICKET_TEXT})
        self.answer_session()
        calls = [["vumak_signin_mint", {"access": "access-1"}],
                 ["vumak_signin_forget", {}]]
        (report,), _ = self.run_calls(calls)
        self.assertEqual(report["answers"], [{"err": "busy"}, {"err": "busy"}])
        self.assertEqual(self.platform.signin.requests(TICKET), [])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "signed-out-at")))
        self.assertEqual(self.lines(), ["[vumak-signin] mint: busy", "[vumak-signin] forget: busy"])


class Forget(SigninCommands):
    def test_ends_the_shared_signin_and_the_own_watcher_follows_later(self):
        store_shared_record(RECORD)
        self.platform.signin.answer(LOGOUT, 200, {})
        calls = [["vumak_signin_forget", {}], ["vumak_signin_forget", {}]]
        start = page(OWN, calls)
        reports, program = self.run_calls(calls, start=start, count=1)
        self.assertEqual(reports[0]["answers"], [{"ok": True}, {"ok": False}])
        logout, = self.platform.signin.requests(LOGOUT)
        self.assertEqual(logout["body"], {"everywhere": True, "refreshToken": STORED_TOKEN})
        self.assertIsNone(stored_shared_record())
        self.assertTrue(os.path.exists(os.path.join(self.dir, "signed-out-at")))

        # Not recorded as seen: the watcher treats it as a sign-out elsewhere, and the window
        # goes back to its start address with its session cleared.
        wait_until(lambda: REACTION in self.lines(), 5, what="the watcher's reaction")
        back = self.platform.wait_reports("calls", 2)[1]
        self.assertEqual(back["href"], start)
        self.assert_no_website_data(back)
        self.assertEqual(self.lines()[:3], ["[vumak-signin] forget: record removed",
                                            "[vumak-signin] forget: no record", REACTION])


class ForgetHere(SigninCommands):
    def test_signs_out_clears_and_goes_to_the_built_in_start_address_at_once(self):
        store_shared_record(RECORD)
        self.platform.signin.answer(LOGOUT, 200, {})
        # Started as a further instance on another page of the own host.
        start = page(OWN, [["vumak_signin_forget_here", {}]], path="/app/ostrel/other")
        self.platform.routes["/app/ostrel/other"] = ("text/html; charset=utf-8", PANEL)
        program = self.launch(args=[start], home=self.home)
        self.program = program
        # The start address loads once the website data is cleared: none of it is left.
        back = self.landing()
        self.assertEqual(back["answers"], [])
        self.assert_no_website_data(back)
        # The page is answered before it is sent away; when its report outlives the
        # navigation, it says that a record was there.
        for beacon in self.platform.reports("answer"):
            self.assertEqual(beacon["answer"], {"ok": True})
        self.assertIsNone(stored_shared_record())
        self.assertEqual(len(self.platform.signin.requests(LOGOUT)), 1)
        # The command reacts itself; the watcher and the focus hook do not react again.
        time.sleep(3.5)
        self.assertEqual(self.lines(), ["[vumak-signin] forget: record removed",
                                        "[vumak-signin] forget: this app clears its cookies now"])
        self.assertEqual([r["href"] for r in self.platform.reports("calls")].count(PANEL_URL), 1)


# Starts `count` mints at once, waits until the test opens /__go (the platform then holds them),
# and times one vumak_window_ctl call; reports it, then every mint's answer.
PENDING_MINTS = b"""<!doctype html>
<meta charset="utf-8">
<title>panel</title>
<script>
(async () => {
  const invoke = window.__VK_SHELL__.core.invoke;
  const report = (data) => fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  const settle = (promise) => promise.then((ok) => ({ok}), (err) => ({err}));
  const count = Number(new URLSearchParams(location.search).get('count'));
  let answered = 0;
  const mints = [];
  for (let i = 0; i < count; i++) {
    mints.push(settle(invoke('vumak_signin_mint', {access: 'access-' + i})).then((answer) => {
      answered++;
      return answer;
    }));
  }
  while (!(await fetch('/__go', {cache: 'no-store'})).ok) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const started = performance.now();
  const ctl = await settle(invoke('vumak_window_ctl', {op: 'front'}));
  report({kind: 'ctl', ctl, ms: performance.now() - started, mints_answered: answered});
  report({kind: 'mints', answers: await Promise.all(mints)});
})();
</script>
"""


class PendingMints(SigninCommands):
    def test_window_commands_answer_while_mints_wait_for_a_slow_ticket_endpoint(self):
        count = 40
        self.platform.routes["/app/ostrel/pending"] = ("text/html; charset=utf-8", PENDING_MINTS)
        # The first mint holds the device lock until the ticket comes; the others wait for it
        # up to 3 s on blocking threads and give up: no answer comes before 3 s.
        self.platform.signin.answer(TICKET, 200, {"ticket": TICKET_TEXT}, delay=6)
        self.answer_session()
        program = self.launch(args=[OWN + "/app/ostrel/pending?count=%d" % count], home=self.home)
        self.program = program
        wait_until(lambda: self.platform.signin.requests(TICKET), 40, what="the first ticket request")
        self.platform.routes["/__go"] = ("text/plain", b"go")
        ctl, = self.platform.wait_reports("ctl", 1, timeout=40)
        self.assertEqual(ctl["ctl"], {"ok": None})
        # Answered while every mint was still waiting.
        self.assertEqual(ctl["mints_answered"], 0, "window_ctl took %.0f ms" % ctl["ms"])
        print("window_ctl with %d mints pending: %.1f ms" % (count, ctl["ms"]), file=sys.stderr)

        mints, = self.platform.wait_reports("mints", 1, timeout=120)
        answers = mints["answers"]
        self.assertEqual(len(answers), count)
        self.assertIn({"ok": True}, answers)
        self.assertEqual([a for a in answers if a not in ({"ok": True}, {"err": "busy"})], [])
        self.assert_session_record()


class NotTheOwnPage(SigninCommands):
    def test_a_page_of_another_host_gets_no_except_for_forget(self):
        store_shared_record(RECORD)
        calls = [
            ["vumak_signin_state", {}],
            ["vumak_signin_mint", {"access": "access-1"}],
            ["vumak_signin_share", {"ticket": TICKET_TEXT}],
            ["vumak_signin_forget_here", {}],
            # The arguments are read before the own-page check.
            ["vumak_signin_mint", {}],
            ["vumak_signin_share", {"ticket": 5}],
            # No own-page check at all.
            ["vumak_signin_forget", {}],
        ]
        # The own page moves on to a page of the second site in the same window.
        foreign = page(FOREIGN, calls, path="/foreign/panel")
        start = OWN + PANEL_PATH + "?go=" + urllib.parse.quote(foreign, safe="")
        (report,), _ = self.run_calls(calls, start=start)
        self.assertEqual(report["href"], foreign)
        answers = report["answers"]
        self.assertEqual(answers[:4], [{"err": "no"}] * 4)
        self.assertTrue(answers[4]["err"].startswith(
            "invalid args `access` for command `vumak_signin_mint`: "), answers[4])
        self.assertTrue(answers[5]["err"].startswith(
            "invalid args `ticket` for command `vumak_signin_share`: "), answers[5])
        self.assertEqual(answers[6], {"ok": True})
        self.assertEqual(self.platform.signin.requests(TICKET), [])
        self.assertEqual(self.platform.signin.requests(SESSION), [])
        self.assertIsNone(stored_shared_record())
        self.assertEqual(self.lines()[:1], ["[vumak-signin] forget: record removed"])


class SharedSigninOff(SigninCommands):
    def test_answers_false_and_touches_nothing_but_forget_here_still_clears(self):
        store_shared_record(RECORD)
        calls = [
            ["vumak_signin_state", {}],
            ["vumak_signin_mint", {"access": "access-1"}],
            ["vumak_signin_share", {"ticket": TICKET_TEXT}],
            ["vumak_signin_forget", {}],
            ["vumak_signin_forget_here", {}],
        ]
        start = page(OWN, calls)
        program = self.launch(args=[start], env={"VUMAK_SHARED_SIGNIN": "0"}, home=self.home)
        self.program = program
        self.assert_no_website_data(self.landing())
        # Beacons may arrive in any order; forget-here's may be lost with its page.
        first_four = [call[0] for call in calls[:4]]

        def answered():
            got = {b["command"]: b["answer"] for b in self.platform.reports("answer")}
            return got if all(c in got for c in first_four) else None

        answers = wait_until(answered, 40, what="the answers of the first four calls")
        self.assertEqual({c: answers[c] for c in first_four},
                         {"vumak_signin_state": {"ok": {"signed_in": False}},
                          "vumak_signin_mint": {"ok": False},
                          "vumak_signin_share": {"ok": False},
                          "vumak_signin_forget": {"ok": False}})
        self.assertEqual(self.lines(), ["[vumak-signin] forget: this app clears its cookies now"])
        self.assertEqual(self.platform.signin.requests(), [])
        self.assertEqual(stored_shared_record(), RECORD)
        self.assertFalse(os.path.exists(self.dir))


if __name__ == "__main__":
    run_suite(__name__)
