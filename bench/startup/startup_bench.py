"""Start-up time and memory: the program from exec to its page's load event, then, 1.5 s after
that event, the resident memory (RSS) of its UI process and the proportional memory (PSS) of
its whole process tree (the UI process and the webview's helper processes), beside a bare
WebKitGTK window of the same size (bare_window.cpp) showing the same page. Rounds of the two
are taken in turns in one run, after a warm-up pair, so that a busy spell of the machine falls
on both; each run has a fresh home.

Run from the checkout after a build (root, for the harness's network sandbox):

  bench/startup/run [build-dir]
"""

import collections
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e"))
import harness  # noqa: E402

MIB = 1 << 20
SETTLE = 1.5  # seconds after the load event
ROUNDS = int(os.environ.get("VUMAK_BENCH_ROUNDS", "10"))
ISOLATION = (("Cross-Origin-Opener-Policy", "same-origin"),
             ("Cross-Origin-Embedder-Policy", "require-corp"))


def children_by_parent():
    found = collections.defaultdict(list)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            found[int(fields[1])].append(int(entry))
    return found


def tree(pid):
    """`pid` and every live process below it."""
    below = children_by_parent()
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        todo.extend(below.get(p, ()))
    return pids


def smaps_kib(pid, field):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def rss_by_mapping(pid):
    """The process's resident KiB by what is mapped: a file's name, [heap], [stack], or
    "anonymous" (thread stacks, allocator arenas, JIT code)."""
    kinds = collections.Counter()
    kind = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if not head[0].endswith(":"):
                name = line.split(None, 5)[5].strip() if len(head) > 5 else ""
                kind = os.path.basename(name) if name.startswith("/") else (name or "anonymous")
                kind = kind.split(".so")[0] if ".so" in kind else kind
            elif head[0] == "Rss:":
                kinds[kind] += int(head[1])
    return kinds


def name_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def measure(platform, args, env):
    """One run of `args`: load time, UI RSS, tree PSS (by process name) and the UI process's
    RSS by mapping."""
    platform.clear_reports()
    started = time.time()
    process = harness.start_group(args, env)
    try:
        report, = platform.wait_reports("startup", timeout=120)
        load_at = report["load_at_ms"] / 1000
        time.sleep(max(0.0, load_at + SETTLE - time.time()))
        if process.poll() is not None:
            raise SystemExit("%s ended early with %s" % (args[0], process.returncode))
        pss = collections.Counter()
        for pid in tree(process.pid):
            try:
                pss[name_of(pid)] += smaps_kib(pid, "Pss")
            except OSError:
                pass  # ended meanwhile
        mappings = rss_by_mapping(process.pid)
        rss = smaps_kib(process.pid, "Rss") / 1024
        # The window's surfaces: X shared memory, one segment per frame in flight. Whether a
        # second one is held at the moment of measuring is a matter of GTK's timing, in either
        # program, so the figures are also given without them.
        surfaces = sum(v for k, v in mappings.items() if k.startswith("SYSV")) / 1024
        return {
            "load ms": (load_at - started) * 1000,
            "UI RSS MiB": rss,
            "less surfaces": rss - surfaces,
            "tree PSS MiB": sum(pss.values()) / 1024,
            "pss": pss,
            "mappings": mappings,
            "size": (report["width"], report["height"]),
        }
    finally:
        harness.stop_group(process)


def run_once(platform, args):
    home = harness.Home()
    env = home.env()
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
    try:
        return measure(platform, args, env)
    finally:
        home.remove()


def median_counter(counters):
    keys = set().union(*counters)
    return {k: statistics.median(c.get(k, 0) for c in counters) for k in keys}


def main():
    harness.require_environment()
    bare = harness.require_program("VUMAK_BARE_WINDOW")
    programs = {
        "program": [os.environ["VUMAK_PROGRAM"]],
        "bare window": [bare, harness.PANEL_URL],
    }
    platform = harness.Platform()
    with open(os.path.join(HERE, "page.html"), "rb") as f:
        platform.routes[harness.PANEL_PATH] = ("text/html; charset=utf-8", f.read(), ISOLATION)
    results = {name: [] for name in programs}
    try:
        for name in programs:  # warm-up: file caches, fonts, the keyring
            run_once(platform, programs[name])
        for round_ in range(ROUNDS):
            # In turns, and each first every other round.
            order = list(programs) if round_ % 2 == 0 else list(reversed(programs))
            for name in order:
                results[name].append(run_once(platform, programs[name]))
    finally:
        platform.close()

    sizes = {name: {r["size"] for r in runs} for name, runs in results.items()}
    columns = ["load ms", "UI RSS MiB", "less surfaces", "tree PSS MiB"]
    medians = {name: {c: statistics.median(r[c] for r in runs) for c in columns}
               for name, runs in results.items()}
    print("Medians of %d runs each, taken in turns after a warm-up pair; page sizes %s" % (
        ROUNDS, ", ".join("%s %s" % (n, sorted(s)) for n, s in sizes.items())))
    print("%-14s" % "" + "".join("%15s" % c for c in columns))
    for name in programs:
        print("%-14s" % name + "".join("%15.1f" % medians[name][c] for c in columns) +
              "   (load ms %s)" % ", ".join("%.0f" % r["load ms"] for r in results[name]))
    p, b = medians["program"], medians["bare window"]
    print()
    print("program / bare: start-up %.3f (goal <= 1.05); UI RSS %+.1f MiB, %.3f, without the "
          "window surfaces %+.1f MiB (goal <= +10 MiB); tree PSS %+.1f MiB, %.3f" % (
              p["load ms"] / b["load ms"], p["UI RSS MiB"] - b["UI RSS MiB"],
              p["UI RSS MiB"] / b["UI RSS MiB"], p["less surfaces"] - b["less surfaces"],
              p["tree PSS MiB"] - b["tree PSS MiB"], p["tree PSS MiB"] / b["tree PSS MiB"]))
    for name in programs:
        # One surface holds the page's pixels, 4 bytes each.
        doubled = sum(1 for r in results[name] if r["UI RSS MiB"] - r["less surfaces"] >
                      1.5 * r["size"][0] * r["size"][1] * 4 / MIB)
        if doubled:
            print("  %s held a second window surface in %d of %d runs" % (
                name, doubled, len(results[name])))
    if any(len(s) != 1 for s in sizes.values()) or sizes["program"] != sizes["bare window"]:
        print("note: the page sizes differ, so the memory figures are not of the same window")

    print()
    print("where they differ, medians in MiB (program, bare, difference):")
    for what, key in (("tree PSS by process", "pss"), ("UI RSS by mapping", "mappings")):
        mp = median_counter([r[key] for r in results["program"]])
        mb = median_counter([r[key] for r in results["bare window"]])
        diffs = sorted(set(mp) | set(mb), key=lambda k: -abs(mp.get(k, 0) - mb.get(k, 0)))
        print("  " + what)
        for k in diffs[:10]:
            d = mp.get(k, 0) - mb.get(k, 0)
            if abs(d) >= 128:  # KiB
                print("    %-36s %8.1f %8.1f %+8.1f" % (k[:36], mp.get(k, 0) / 1024,
                                                       mb.get(k, 0) / 1024, d / 1024))


if __name__ == "__main__":
    main()
