"""Channel round trips: 10,000 sequential calls of an admitted main-thread command that answers
at once, then the same with a 1 MiB string argument, from a page through the program's page API
and channel, beside the same loops posted to a bare WebKitGTK script-message handler with reply
(bare_handler.cpp) in the same run. The page is served over HTTPS with COOP and COEP, so that
performance.now() is not coarsened.

Run from the checkout after a build (root, for the harness's network sandbox):

  bench/channel/run [build-dir]

or by hand:

  VUMAK_PROGRAM=build/vumak-ostrel VUMAK_BARE_HANDLER=build/bench/channel/channel_bare_handler \\
  tests/harness/sandbox tests/harness/desktop python3 bench/channel/channel_bench.py
"""

import os
import statistics
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e"))
import harness  # noqa: E402

MIB = 1 << 20
ISOLATION = (("Cross-Origin-Opener-Policy", "same-origin"),
             ("Cross-Origin-Embedder-Policy", "require-corp"))
ROUNDS = int(os.environ.get("VUMAK_BENCH_ROUNDS", "5"))


def run_page(platform, args):
    """The page's report from one fresh run of `args`, in a fresh home."""
    platform.clear_reports()
    home = harness.Home()
    env = home.env()
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
    process = harness.start_group(args, env)
    try:
        report, = platform.wait_reports("bench", timeout=600)
    finally:
        # The webview's helpers too, before the next run starts its own.
        harness.stop_group(process)
        home.remove()
    if "error" in report:
        raise SystemExit("bench page failed: %s" % report["error"])
    if not report["isolated"]:
        raise SystemExit("the page is not cross-origin isolated; timings would be coarse")
    return report


LOOPS = [
    # (name, program arguments after the address is known)
    ("channel plugin:app|version", lambda program, bare, address:
        [program, address + "&cmd=" + urllib.parse.quote("plugin:app|version")]),
    ("channel vumak_app_ready", lambda program, bare, address:
        [program, address + "&cmd=vumak_app_ready"]),
    ("bare handler", lambda program, bare, address: [bare, address]),
    ("bare handler, reading the argument", lambda program, bare, address:
        [bare, "--read-args", address]),
]


def figures(report):
    small, big = report["small"], report["big"]
    return {
        "calls/s": small["calls"] / (small["total_ms"] / 1000),
        "p50 us": small["p50_ms"] * 1000,
        "p99 us": small["p99_ms"] * 1000,
        "MiB/s": big["calls"] / (big["total_ms"] / 1000),
        "1MiB p50 us": big["p50_ms"] * 1000,
        "1MiB p99 us": big["p99_ms"] * 1000,
    }


def main():
    harness.require_environment()
    bare = harness.require_program("VUMAK_BARE_HANDLER")
    platform = harness.Platform()
    with open(os.path.join(HERE, "bench.html"), "rb") as f:
        page = ("text/html; charset=utf-8", f.read(), ISOLATION)
    platform.routes.update({harness.PANEL_PATH: page, "/bench/channel": page})
    query = os.environ.get("VUMAK_BENCH_QUERY", "calls=10000&big_calls=10000")
    address = harness.PLATFORM_ORIGIN + "/bench/channel?" + query
    results = {name: [] for name, _ in LOOPS}
    step = None
    try:
        # Rounds of all four loops, so that a slow moment of the machine hits each of them.
        for _ in range(ROUNDS):
            for name, args in LOOPS:
                report = run_page(platform, args(os.environ["VUMAK_PROGRAM"], bare, address))
                step = report["step_ms"] * 1000
                results[name].append(figures(report))
    finally:
        platform.close()

    columns = ["calls/s", "p50 us", "p99 us", "MiB/s", "1MiB p50 us", "1MiB p99 us"]
    print("Medians of %d rounds; %s; the page's clock steps %.0f us (quantiles are read "
          "within the step)." % (ROUNDS, query, step))
    print("".join("%13s" % c for c in columns) + "  loop")
    medians = {}
    for name, _ in LOOPS:
        medians[name] = {c: statistics.median(r[c] for r in results[name]) for c in columns}
        print("".join("%13.1f" % medians[name][c] for c in columns) + "  " + name)
    base = medians["bare handler"]
    print()
    print("against the bare handler: calls/s ratio, p50 ratio, MiB/s ratio (goal >= 0.9, <= 1.1, >= 0.9)")
    for name, _ in LOOPS[:2]:
        m = medians[name]
        print("  %-28s %6.3f %6.3f %6.3f" % (name, m["calls/s"] / base["calls/s"],
                                            m["p50 us"] / base["p50 us"], m["MiB/s"] / base["MiB/s"]))


if __name__ == "__main__":
    main()
