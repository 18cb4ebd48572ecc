"""Self-update end to end: a 64 MiB installer sent from a page in chunks of 1 MiB of
installer bytes (Base64 made before the clock starts) through the program's channel, beside
the same chunk texts, in the channel's message shape, posted to the bare WebKitGTK
script-message handler of bench/channel (taking the text out, --read-args) in the same run,
and the C++ figures of decoding and appending alone.

Run from the checkout after a build (root, for the harness's network sandbox):

  bench/update/run [build-dir]
"""

import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e"))
import harness  # noqa: E402

MIB = 1 << 20
TOTAL = 64 * MIB
CHUNK = MIB
ROUNDS = 3  # per program run; the first one warms the webview up
RUNS = int(os.environ.get("VUMAK_BENCH_RUNS", "3"))


def run_page(platform, args, env):
    platform.clear_reports()
    process = harness.start_group(args, env)
    try:
        report, = platform.wait_reports("bench", timeout=900)
    finally:
        harness.stop_group(process)
    if "error" in report:
        raise SystemExit("bench page failed: %s" % report["error"])
    return report


def merge(total, report):
    """Adds a run's rounds but its first, which warms the webview up."""
    report = {**report, "rounds": report["rounds"][1:]}
    if total is None:
        return report
    return {**total, "rounds": total["rounds"] + report["rounds"]}


def mib_per_s(report):
    best = min(report["rounds"])
    median = statistics.median(report["rounds"])
    return TOTAL / MIB / (best / 1000), TOTAL / MIB / (median / 1000)


def main():
    harness.require_environment()
    bare = harness.require_program("VUMAK_BARE_HANDLER")
    installer = os.urandom(TOTAL)
    platform = harness.Platform()
    with open(os.path.join(HERE, "bench.html"), "rb") as f:
        page = f.read()
    platform.routes.update({
        harness.PANEL_PATH: ("text/html; charset=utf-8", page),
        "/bench/page": ("text/html; charset=utf-8", page),
        "/bench/installer": ("application/octet-stream", installer),
        "/bench/config": ("application/json",
                          json.dumps({"chunk_bytes": CHUNK, "rounds": ROUNDS}).encode()),
    })
    home = harness.Home()
    channel, bare_report = None, None
    try:
        env = home.env()
        env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
        # Taken in turns, so that a busy spell of the machine falls on both.
        for _ in range(RUNS):
            report = run_page(platform, [os.environ["VUMAK_PROGRAM"]], env)
            with open(os.path.join(home.tmp, "vumak-update", "bench.AppImage"), "rb") as f:
                if f.read() != installer:
                    raise SystemExit("the download differs from the installer")
            if report["events"] != ROUNDS * (TOTAL // CHUNK):
                print("note: %d progress events arrived of %d"
                      % (report["events"], ROUNDS * TOTAL // CHUNK))
            channel = merge(channel, report)
            bare_report = merge(bare_report, run_page(
                platform, [bare, "--read-args", harness.PLATFORM_ORIGIN + "/bench/page"], env))
    finally:
        platform.close()
        home.remove()

    update_best, update_median = mib_per_s(channel)
    bare_best, bare_median = mib_per_s(bare_report)
    print("64 MiB in %d chunks of 1 MiB (%d bytes of Base64 text), %d runs of %d rounds after a "
          "warm-up" % (TOTAL // CHUNK, channel["text"], RUNS, ROUNDS - 1))
    print("  update through the channel:  %7.1f MiB/s best, %7.1f median  (rounds %s ms)" % (
        update_best, update_median, ", ".join("%.0f" % r for r in channel["rounds"])))
    print("  bare handler, reading it:    %7.1f MiB/s best, %7.1f median  (rounds %s ms)" % (
        bare_best, bare_median, ", ".join("%.0f" % r for r in bare_report["rounds"])))
    print("  ratio update / bare: %.2f best, %.2f median" % (
        update_best / bare_best, update_median / bare_median))

    micro = os.environ.get("VUMAK_UPDATE_BENCH")
    if micro and os.access(micro, os.X_OK):
        out = subprocess.run([micro, "--benchmark_format=json"], capture_output=True, text=True,
                             check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            print("  %-28s %6.2f GiB/s" % (b["name"], b["bytes_per_second"] / (1 << 30)))


if __name__ == "__main__":
    main()
