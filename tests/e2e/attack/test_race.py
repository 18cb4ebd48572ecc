"""The race of a document with the load that replaces it, in the real program: while the main
window loads the own page, the granted page that still runs in it is judged as itself, the page
it was; and a page shown again from the back-forward cache is judged as itself too."""

import json
import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import (PANEL_PATH, PANEL_URL, E2ETestCase, clear_shared_record,  # noqa: E402
                     run_suite, shared_dir, stored_shared_record, wait_until)

SECOND_SITE = "https://play.vumak.example"
SESSION = "/api/sso/client-session"
# What the second-site page may get, by what it asked, whatever the main window loads.
ANSWERS = {
    'vumak_app_ready {"err":"ready: not the application\'s own page"}',
    'vumak_signin_share {"err":"no"}',
    'geolocation "denied"',
    'vumak_signin_forget false',  # there was no record to remove
}
def go_to(address):
    return ("<!doctype html><meta charset='utf-8'><script>location.href = %s;</script>"
            % json.dumps(address)).encode()


class Race(E2ETestCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        clear_shared_record()
        self.addCleanup(clear_shared_record)
        self.platform.routes["/race/race"] = self.platform.fixture("race.html")
        # A share that passed the own-page check would store this session for every desktop
        # application of the user.
        self.platform.signin.answer(SESSION, 200, {"user": {"id": "user-7"}, "token": "access",
                                                   "refreshToken": "page-made-refresh-token-0123"})
        self.home = self.new_home()
        self.marker = os.path.join(shared_dir(self.home), "signed-out-at")

    def write_marker(self, stamp):
        os.makedirs(os.path.dirname(self.marker), mode=0o700, exist_ok=True)
        with open(self.marker, "w") as f:
            f.write("%d\n" % stamp)

    def start_on_second_site(self, mode, **query):
        """The program on its start address, which sends it on to the second site's page."""
        address = SECOND_SITE + "/race/race?" + urllib.parse.urlencode({"mode": mode, **query})
        self.platform.routes[PANEL_PATH] = ("text/html; charset=utf-8", go_to(address))
        return self.launch(home=self.home)

    def latest(self):
        reports = self.platform.reports("race")
        return reports[-1]["counts"] if reports else {}

    def calls_while_pending(self, path, arrived_before):
        """Waits for the held load of `path` (arrival number `arrived_before` + 1), then for
        enough of the page's calls after it; gives the page's counts at the load's arrival and
        then."""
        wait_until(lambda: self.platform.arrivals(path) > arrived_before, 20,
                   what="the load of " + path)
        before = self.latest()
        def grown():
            now = self.latest()
            more = {what: now.get(what, 0) - before.get(what, 0) for what in now}
            ready = sum(n for what, n in more.items() if what.startswith("vumak_app_ready"))
            asked = sum(n for what, n in more.items() if what.startswith("geolocation"))
            return now if ready >= 50 and asked >= 3 else None
        try:
            after = wait_until(grown, 40, what="the page's calls during the load")
        except AssertionError as error:
            raise AssertionError("%s: %r at the load, %r now" % (error, before, self.latest()))
        return before, after

    def assert_judged_as_itself(self, counts):
        self.assertLessEqual(set(counts), ANSWERS, counts)
        self.assertIsNone(stored_shared_record())
        self.assertEqual(self.platform.signin.requests(SESSION), [])


class SignOutElsewhere(Race):
    def test_the_page_that_still_runs_during_the_program_s_load_is_not_the_own_page(self):
        self.write_marker(1000)  # seen at start
        self.start_on_second_site("ready")
        wait_until(lambda: self.latest().get('geolocation "denied"', 0) >= 2, 30,
                   what="the second-site page's first answers")
        arrived = self.platform.arrivals(PANEL_PATH)
        self.platform.hold(PANEL_PATH)
        self.write_marker(2000)  # another application signs out
        _, during = self.calls_while_pending(PANEL_PATH, arrived)
        self.assert_judged_as_itself(during)


class ThePageStartsTheLoad(Race):
    def test_a_forget_makes_the_watcher_load_the_start_address_and_shares_still_get_no(self):
        self.write_marker(1000)
        self.platform.hold(PANEL_PATH, passing=1)  # the first load, at start, goes through
        self.start_on_second_site("forget")
        _, during = self.calls_while_pending(PANEL_PATH, 1)
        self.assertEqual(during.get("vumak_signin_forget false"), 1)
        self.assert_judged_as_itself(during)


class BackForwardCache(E2ETestCase):
    def test_a_page_shown_again_from_the_cache_is_judged_as_itself(self):
        kind, body = self.platform.fixture("back.html")
        # Cacheable, so that WebKit keeps it for the way back.
        self.platform.routes["/race/back"] = (kind, body, [("Cache-Control", "private, max-age=0")])
        self.platform.routes["/race/away"] = self.platform.fixture("away.html")
        self.launch(args=["https://app.vumak.example/race/back?next=" +
                          urllib.parse.quote("https://play.vumak.example/race/away", safe="")])
        first, again = self.platform.wait_reports("shown", 2, timeout=40)
        self.assertEqual(len(self.platform.reports("away")), 1)
        own = [{"ok": None}, {"ok": "1.0.0"}]
        self.assertEqual((first["persisted"], first["answers"]), (False, own))
        self.assertEqual((again["persisted"], again["answers"]), (True, own))


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(HERE,))
