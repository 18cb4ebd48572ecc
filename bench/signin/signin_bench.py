"""Window commands while sign-ins wait: the round trip of vumak_window_ctl from the panel page,
first with nothing pending (the baseline, in the same program run), then while VUMAK_BENCH_MINTS
vumak_signin_mint calls wait for a ticket endpoint that answers after 6 s. The page is served
with COOP and COEP, so that performance.now() is not coarsened.

Run from the checkout after a build (root, for the harness's network sandbox):

  bench/signin/run [build-dir]
"""

import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e"))
import harness  # noqa: E402

ROUNDS = int(os.environ.get("VUMAK_BENCH_ROUNDS", "3"))
MINTS = int(os.environ.get("VUMAK_BENCH_MINTS", "40"))
CALLS = int(os.environ.get("VUMAK_BENCH_CALLS", "20"))
TICKET_DELAY = 6.0
ISOLATION = (("Cross-Origin-Opener-Policy", "same-origin"),
             ("Cross-Origin-Embedder-Policy", "require-corp"))

PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>pending sign-ins</title>
<script>
(async () => {
  const invoke = window.__VK_SHELL__.core.invoke;
  const report = (data) => fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  const params = new URLSearchParams(location.search);
  const calls = Number(params.get('calls'));
  const mints = Number(params.get('mints'));
  const timed = async () => {
    const times = [];
    for (let i = 0; i < calls; i++) {
      const started = performance.now();
      await invoke('vumak_window_ctl', {op: 'front'});
      times.push(performance.now() - started);
    }
    return times;
  };
  try {
    const idle = await timed();
    let answered = 0;
    for (let i = 0; i < mints; i++) {
      invoke('vumak_signin_mint', {access: 'access-' + i}).finally(() => answered++);
    }
    while (!(await fetch('/__go', {cache: 'no-store'})).ok) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const pending = await timed();
    report({kind: 'bench', idle, pending, answered_meanwhile: answered,
            isolated: self.crossOriginIsolated === true});
  } catch (error) {
    report({kind: 'bench', error: String(error)});
  }
})();
</script>
"""


def one_round(platform):
    platform.clear_reports()
    platform.routes.pop("/__go", None)
    platform.signin.reset()
    platform.signin.answer("/api/sso/ticket", 200, {"ticket": "ticket-0123456789abcdef"},
                           delay=TICKET_DELAY)
    home = harness.Home()
    address = "%s/app/ostrel/bench?calls=%d&mints=%d" % (harness.PLATFORM_ORIGIN, CALLS, MINTS)
    program = harness.Program(home, [address])
    try:
        harness.wait_until(lambda: platform.signin.requests("/api/sso/ticket"), 60,
                           what="the first ticket request")
        platform.routes["/__go"] = ("text/plain", b"go")
        report, = platform.wait_reports("bench", timeout=120)
    finally:
        program.stop()
        home.remove()
    if "error" in report or not report["isolated"]:
        raise SystemExit("no figures: %s" % report.get("error", "the page is not cross-origin "
                                                      "isolated; timings would be coarse"))
    return report


def main():
    harness.require_environment()
    platform = harness.Platform()
    page = ("text/html; charset=utf-8", PAGE, ISOLATION)
    platform.routes["/app/ostrel/bench"] = page
    rounds = []
    try:
        for _ in range(ROUNDS):
            rounds.append(one_round(platform))
    finally:
        platform.close()
    # The first call after the mints began is the one that a held worker would delay most.
    figures = {}
    for name in ("idle", "pending"):
        times = [t for r in rounds for t in r[name]]
        firsts = [r[name][0] for r in rounds]
        figures[name] = (statistics.median(firsts), statistics.median(times), max(times))
    print("vumak_window_ctl round trips, %d rounds of %d calls; the ticket endpoint answers after "
          "%.0f s" % (ROUNDS, CALLS, TICKET_DELAY))
    print("%20s %12s %10s %10s" % ("", "first ms", "p50 ms", "max ms"))
    for name, label in (("idle", "nothing pending"), ("pending", "%d mints pending" % MINTS)):
        print("%20s %12.2f %10.2f %10.2f" % ((label,) + figures[name]))
    idle, pending = figures["idle"], figures["pending"]
    print("pending / nothing pending: first call %.2f, p50 %.2f, max %.2f; mints answered "
          "meanwhile: %s" % (pending[0] / idle[1], pending[1] / idle[1], pending[2] / idle[2],
                             [r["answered_meanwhile"] for r in rounds]))


if __name__ == "__main__":
    main()
