#!/usr/bin/env python3
"""Where the reader's long tasks come from: traces one run of turning PDF pages by swipe, as the
reader benchmark turns them, and prints each main-thread task over 50 ms of the page's renderer as
a tree of what ran in it (script calls by function and line, style, layout, paint, garbage
collections, worker messages), longest first.

    bench/reader_tasks.py [--rate 4 | --speed MS] [--pages 20] [--top 10] [--min 2] [--keep DIR]
                          [--reader FILE]

--speed MS picks the rate at which the benchmark's fixed loop takes MS milliseconds, as in
bench/template_reader.py. Tracing slows the page somewhat, so the tasks here run longer and come
more often than in the benchmark: this says what a long task is made of, the benchmark how many
there are. --min: the shortest event (ms) shown inside a task.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import template_reader as bench_reader  # noqa: E402  (the magazine, the page and the swipe)

CATEGORIES = ["toplevel", "devtools.timeline", "blink", "disabled-by-default-v8.gc"]
TASK = "ThreadControllerImpl::RunTask"


def label(e):
    d = (e.get("args") or {}).get("data") or {}
    what = d.get("functionName") or d.get("type") or ""
    if e["name"] == "FunctionCall":
        url = d.get("url", "")
        where = "pdf.js" if url.startswith("blob:") else os.path.basename(url.split("?")[0]) or "?"
        what = "%s %s:%s" % (what or "(anonymous)", where, d.get("lineNumber", "?"))
    return ("%s %s" % (e["name"], what)).strip()


def print_tasks(events, pid, top, shortest_ms):
    threads = [(e["pid"], e["tid"]) for e in events
               if e.get("ph") == "M" and e.get("name") == "thread_name" and e["pid"] == pid
               and e["args"]["name"] == "CrRendererMain"]
    if not threads:
        print("  the page's main thread is not in the trace")
        return
    evs = sorted((e for e in events if (e.get("pid"), e.get("tid")) == threads[0] and e.get("ph") == "X"),
                 key=lambda e: (e["ts"], -e.get("dur", 0)))
    tasks = [e for e in evs if e["name"] == TASK and e.get("dur", 0) > 50000]
    print("  tasks over 50 ms in the trace: %d" % len(tasks))
    for t in sorted(tasks, key=lambda e: -e["dur"])[:top]:
        print("  task of %.1f ms" % (t["dur"] / 1000))
        ends = []  # the ends of the events the current one lies in
        for e in evs:
            if e is t or e["ts"] < t["ts"] or e["ts"] + e.get("dur", 0) > t["ts"] + t["dur"]:
                continue
            while ends and ends[-1] <= e["ts"]:
                ends.pop()
            if e.get("dur", 0) >= shortest_ms * 1000 and len(ends) < 8:
                print("    %s%.1f %s" % ("  " * len(ends), e["dur"] / 1000, label(e)[:100]))
            ends.append(e["ts"] + e.get("dur", 0))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rate", type=float, default=4)
    ap.add_argument("--speed", type=float, help="throttled loop's milliseconds; sets the rate")
    ap.add_argument("--pages", type=int, default=20)
    ap.add_argument("--top", type=int, default=10)
    ap.add_argument("--min", type=float, default=2)
    ap.add_argument("--keep")
    ap.add_argument("--reader", default=os.path.join(os.path.dirname(HERE), "dist", "Resources", "ZodeZevizera",
                                                      "res", "raw", "reader.html"))
    args = ap.parse_args()
    root = args.keep or tempfile.mkdtemp(prefix="qb-bench-tasks-")
    server, base = bench_reader.serve_magazine(root, args.reader)
    try:
        bench = bench_reader.Bench(base, args.rate)
        try:
            if args.speed:
                bench.play_speed(args.speed)
            width, height = 412, 915
            bench.open(width, height)
            time.sleep(bench_reader.COVER_SECONDS)
            bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
            bench.timed("QB.goTo(10)", bench.rendered([10]))
            slow, fast = bench.throttled()
            print("reader tasks: CPU throttled %.3gx; the fixed loop takes %.0f ms throttled, %.0f ms unthrottled; "
                  "load average %.1f" % (bench.rate, slow, fast, os.getloadavg()[0]))
            time.sleep(1)
            pid = bench_reader.page_renderer(bench.b)
            bench.b.events.clear()
            bench.b.call("Tracing.start", traceConfig={"includedCategories": CATEGORIES}, transferMode="ReportEvents")
            bench.b.eval("__tasks = []")
            for k in range(11, 11 + args.pages):
                bench.swipe(width, height)
                bench.b.wait_for(bench.rendered([k]), timeout=120)
                time.sleep(0.3)
            count, longest, _ = bench.b.eval(bench_reader.TASKS)
            events = bench_reader.trace_events(bench.b, timeout=120)
            print("  turning %d PDF pages by swipe, traced: %d tasks over 50 ms seen by the page, the longest %.0f ms"
                  % (args.pages, count, longest))
            print_tasks(events, pid, args.top, args.min)
        finally:
            bench.b.close()
    finally:
        server.shutdown()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
