#!/usr/bin/env python3
"""Reader benchmark: the shipped reader page in headless Chromium with the processor throttled 4x.

Makes a 100-page manual-like PDF with Ghostscript (text columns, drawings, a picture, internal
links, an outline), a magazine of two picture pages and 98 PDF pages shipped whole, and prints:
time from Start to the first page, to the first PDF page (portrait 412x915) and to a PDF spread
(landscape 1280x800); the longest main-thread task while turning 20 pages; memory after turning
through all 100 pages. Targets: first PDF page < 1 s, no task > 100 ms, memory < 250 MB.

Memory is the proportional set size of the page's renderer process. Chromium keeps the decoded
pictures of pages left behind in a purgeable cache ("discardable" memory) up to a budget of its
own: 512 MB on a desktop, 128 MB on Android, 1/8 of that on low-end devices. It gives the cache
back when the system runs short of memory. So the figures are printed three ways: at rest with
the cache's share; after Chromium is sent the critical memory-pressure signal that a phone sends
when memory runs short (what the reader itself holds); and Chromium's own private-footprint
figure for the renderer. The walk is made in desktop Chromium and again in a browser started with
--enable-low-end-device-mode, Chromium's stand-in for a phone's budgets.

    bench/template_reader.py [--rate 4] [--keep DIR]
"""
import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "template"))
import cdp  # noqa: E402
import fixtures  # noqa: E402
import test_reader  # noqa: E402  (the bridge double and the file server)

PAGES = 100
COVER_SECONDS = 3
ROUNDS = 3


def spread_of(values, form="%.2f"):
    """The median of the values and their range."""
    ordered = sorted(values)
    return (form + " (" + form + "-" + form + ")") % (ordered[len(ordered) // 2], ordered[0], ordered[-1])


def manual_pdf(path, pages=PAGES):
    """A manual-like PDF: two text columns per page, a drawing, a picture, links and an outline."""
    ps = ["/Times-Roman findfont 9.5 scalefont setfont"]
    words = ("the handling of configuration files and their manipulation by the program follows "
             "rules set out in the previous chapters while every option keeps its default value").split()
    for p in range(1, pages + 1):
        ps.append("/Helvetica-Bold findfont 18 scalefont setfont 50 800 moveto (Chapter %d: Section %d) show" % (
            (p - 1) // 10 + 1, p))
        ps.append("/Times-Roman findfont 9.5 scalefont setfont")
        for col, x in enumerate((50, 305)):
            for line in range(62):
                k = (p * 7 + line * 3 + col) % len(words)
                text = " ".join((words[k:] + words)[:9])
                ps.append("%d %d moveto (%s) show" % (x, 770 - line * 11.5, text))
        # A drawing: a small chart of many strokes.
        ps.append("0.2 0.3 0.7 setrgbcolor 0.6 setlinewidth")
        for k in range(120):
            ps.append("%d 40 moveto 0 %d rlineto stroke" % (50 + k * 4, 10 + (k * 37 + p * 11) % 50))
        ps.append("0 setgray")
        # A picture: 96x64 RGB gradient.
        ps.append("gsave 430 30 translate 110 70 scale 96 64 8 [96 0 0 -64 0 64] "
                  "{<%s>} false 3 colorimage grestore" % "".join(
                      "%02x%02x%02x" % ((x * 2 + p) % 256, (y * 4) % 256, 180) for y in range(64) for x in range(96)))
        # Internal links, as a manual's references: small areas on words.
        for k in range(3):
            target = (p + 10 * (k + 1) - 1) % pages + 1
            y = 700 - k * 120
            ps.append("[/Rect [300 %d 308 %d] /Page %d /View [/XYZ null null null] /Border [0 0 0] "
                      "/Subtype /Link /ANN pdfmark" % (y, y + 7, target))
        ps.append("showpage")
    for ch in range(pages // 10):
        ps.append("[/Title (Chapter %d) /Page %d /Count -2 /OUT pdfmark" % (ch + 1, ch * 10 + 1))
        ps.append("[/Title (Start of chapter %d) /Page %d /OUT pdfmark" % (ch + 1, ch * 10 + 1))
        ps.append("[/Title (Details %d) /Page %d /OUT pdfmark" % (ch + 1, ch * 10 + 5))
    fixtures.a4_pdf(path, ps)


def magazine(folder):
    os.makedirs(folder, exist_ok=True)
    manual_pdf(os.path.join(folder, "pdffile1.pdf"))
    for n in (1, 2):
        fixtures.page_picture(os.path.join(folder, "image%d.png" % n), str(n), fixtures.COLOURS[n], 620, 877)
    # Every page has its thumbnail in the page's shape, as the builder makes them.
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r26",
                    "-sOutputFile=" + os.path.join(folder, "thumbnail%d.png"), os.path.join(folder, "pdffile1.pdf")],
                   check=True)
    pages = [(0, 0, "image%d.png" % (n + 1)) if n < 2 else (1, n, "pdffile1.pdf") for n in range(PAGES)]
    with open(os.path.join(folder, "images.xml"), "w") as f:
        f.write(fixtures.plain_images_xml("Bench", [p + ("thumbnail%d.png" % (n + 1),) for n, p in enumerate(pages)]))
    with open(os.path.join(folder, "cover.xml"), "w") as f:
        f.write(fixtures.cover_xml(add_cover=True, lock=False))
    fixtures.page_picture(os.path.join(folder, "cover.png"), "C", (250, 250, 250))
    shutil.copy(os.path.join(ROOT, "dist", "Resources", "ZodeZevizera", "res", "raw", "reader.html"), folder)


LONG_TASKS = r"""
window.__tasks = [];
try {
  new PerformanceObserver(function (l) { l.getEntries().forEach(function (e) { __tasks.push(e.duration); }); })
    .observe({ entryTypes: ["longtask"] });
} catch (e) {}
"""


LONGEST_TASK = "Math.max.apply(null, [0].concat(__tasks))"


def tree_memory_mb(pid, only=None):
    """Proportional set size of Chromium and its child processes (those whose command line
    holds `only`, when given)."""
    def children(p):
        out = []
        try:
            for tid in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, tid)) as f:
                    out += [int(c) for c in f.read().split()]
        except OSError:
            pass
        return out
    todo, total = [pid], 0
    while todo:
        p = todo.pop()
        todo += children(p)
        try:
            if only:
                with open("/proc/%d/cmdline" % p, "rb") as f:
                    if only.encode() not in f.read():
                        continue
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def renderer_dump(browser):
    """From a memory-infra dump of the renderer that draws pages: the size of its decoded-picture
    cache (discardable memory) and Chromium's private-footprint figure for it, in MB."""
    browser.events.clear()
    browser.call("Tracing.start", traceConfig={"includedCategories": ["disabled-by-default-memory-infra"],
                                               "memoryDumpConfig": {"triggers": []}}, transferMode="ReportEvents")
    browser.call("Tracing.requestMemoryDump", session=False)
    browser.call("Tracing.end")
    events, done, deadline = [], False, time.time() + 60
    while not done and time.time() < deadline:
        for e in browser.events:
            if e.get("method") == "Tracing.dataCollected":
                events += e["params"]["value"]
            done = done or e.get("method") == "Tracing.tracingComplete"
        browser.events.clear()
        if not done:
            try:
                browser.events.append(browser._read_message(5))
            except TimeoutError:
                pass
    cache, footprint = {}, {}
    for e in events:
        dumps = e.get("args", {}).get("dumps", {}) if e.get("ph") == "v" else {}
        size = dumps.get("allocators", {}).get("cc/image_memory", {}).get("attrs", {}).get("size", {}).get("value")
        if size:
            cache[e["pid"]] = max(cache.get(e["pid"], 0), int(size, 16) / 1048576)
        private = dumps.get("process_totals", {}).get("private_footprint_bytes")
        if private:
            footprint[e["pid"]] = int(private, 16) / 1048576
    return sum(cache.values()), sum(footprint.get(pid, 0) for pid in cache)


class Bench:
    def __init__(self, base, rate, flags=()):
        self.b = cdp.Browser(extra_flags=flags)
        self.base, self.rate = base, rate

    def open(self, width, height):
        b = self.b
        b.new_page()
        b.call("Page.addScriptToEvaluateOnNewDocument", source=test_reader.BRIDGE_DOUBLE + LONG_TASKS)
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2.625,
               mobile=True)
        b.call("Page.navigate", url=self.base + "mag/reader.html")
        b.wait_for("document.body && document.body.getAttribute('data-ready') === '1'", timeout=60)
        b.eval("localStorage.clear()")
        # Throttling belongs to the renderer process, which the navigation may have replaced:
        # it is set on the loaded page (the cover's own loading runs unthrottled).
        b.call("Emulation.setCPUThrottlingRate", rate=self.rate)

    def throttled(self):
        """Measures the rate in effect: a busy loop against the same loop unthrottled."""
        # Long enough to span the throttler's time slices.
        loop = ("(function(){var t=performance.now(),x=0;for(var i=0;i<4e7;i++)x+=i%7;"
                "return performance.now()-t})()")
        slow = self.b.eval(loop)
        self.b.call("Emulation.setCPUThrottlingRate", rate=1)
        fast = self.b.eval(loop)
        self.b.call("Emulation.setCPUThrottlingRate", rate=self.rate)
        return slow / max(fast, 0.01)

    def timed(self, action, condition, timeout=120):
        t0 = time.time()
        self.b.eval(action)
        self.b.wait_for(condition, timeout=timeout)
        return time.time() - t0

    def rendered(self, pages):
        return " && ".join("!!document.querySelector('#stage .page[data-index=\"%d\"][data-rendered]')" % i
                           for i in pages)


def memory(bench, first, empty, label):
    """Turns on through the last page and prints the memory figures."""
    for k in range(first, PAGES):
        bench.timed("QB.goTo(%d)" % k, bench.rendered([k]) if k >= 2 else "true")
    bench.b.call("HeapProfiler.collectGarbage")
    time.sleep(1)
    bench.b.call("Performance.enable")
    metrics = {m["name"]: m["value"] for m in bench.b.call("Performance.getMetrics").get("metrics", [])}
    renderer = tree_memory_mb(bench.b.proc.pid, "--type=renderer")
    cache, footprint = renderer_dump(bench.b)
    print("  after all %d pages, %s: page's renderer process %.0f MB at rest (an empty tab's renderer takes "
          "%.0f MB), of which decoded-picture cache %.0f MB (purgeable); JS heap %.0f MB; whole browser %.0f MB"
          % (PAGES, label, renderer, empty, cache, metrics.get("JSHeapUsedSize", 0) / 1048576,
             tree_memory_mb(bench.b.proc.pid)))
    bench.b.call("Memory.simulatePressureNotification", level="critical")
    time.sleep(2)
    print("    after the memory-pressure signal: renderer %.0f MB (target < 250 MB); Chromium's private "
          "footprint of the renderer %.0f MB" % (tree_memory_mb(bench.b.proc.pid, "--type=renderer"), footprint))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rate", type=float, default=4)
    ap.add_argument("--keep")
    args = ap.parse_args()
    root = args.keep or tempfile.mkdtemp(prefix="qb-bench-reader-")
    magazine(os.path.join(root, "mag"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(test_reader.Handler,
                                                                                 directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    bench = Bench(base, args.rate)
    try:
        empty = tree_memory_mb(bench.b.proc.pid, "--type=renderer")
        print("reader benchmark: %d pages, CPU throttled %gx, device scale 2.625; the cover is looked at for "
              "%g s before Start" % (PAGES, args.rate, COVER_SECONDS))
        # Each opening is timed in a fresh tab, ROUNDS times, since one figure on a shared machine
        # says little; the median and the range are printed.
        covers, firsts, pdfs, after, spreads = [], [], [], [], []
        for r in range(ROUNDS):
            bench.open(412, 915)
            if r == 0:
                print("  throttling in effect: %.1fx (measured)" % bench.throttled())
            time.sleep(COVER_SECONDS)
            covers.append(bench.b.eval(LONGEST_TASK))
            bench.b.eval("__tasks = []")
            firsts.append(bench.timed("document.getElementById('btnStart').click()",
                                      "(function(i){return i && i.complete && i.naturalWidth > 0})"
                                      "(document.querySelector('#stage .page img.pageImage'))"))
            pdfs.append(bench.timed("QB.goTo(2)", bench.rendered([2])))
            after.append(bench.b.eval(LONGEST_TASK))

            bench.open(1280, 800)
            time.sleep(COVER_SECONDS)
            bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
            spreads.append(bench.timed("QB.goTo(3)", bench.rendered([3, 4])))
        print("  %d openings each; median (lowest-highest):" % ROUNDS)
        print("  longest main-thread task on the cover (pdf.js loading): %s ms" % spread_of(covers, "%.0f"))
        print("  Start to first page (picture), portrait:  %s s" % spread_of(firsts))
        print("  first PDF page (page 3) right after:      %s s   (target < 1 s)" % spread_of(pdfs))
        print("  longest main-thread task after Start:     %s ms" % spread_of(after, "%.0f"))
        print("  PDF spread 4-5, landscape, after Start:   %s s" % spread_of(spreads))

        bench.open(412, 915)
        time.sleep(COVER_SECONDS)
        bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
        bench.timed("QB.goTo(10)", bench.rendered([10]))
        bench.b.eval("__tasks = []")
        turns, t0 = [], time.time()
        for k in range(11, 31):
            turns.append(bench.timed("QB.goTo(%d)" % k, bench.rendered([k])))
            time.sleep(0.3)  # a reader looks at the page before turning on
        longest = bench.b.eval(LONGEST_TASK)
        print("  turning 20 PDF pages: longest main-thread task %4.0f ms (target < 100 ms), "
              "%d long tasks; page ready after a turn: median %.2f s, max %.2f s"
              % (longest, bench.b.eval("__tasks.length"), sorted(turns)[len(turns) // 2], max(turns)))
        memory(bench, 31, empty, "desktop Chromium")
    finally:
        bench.b.close()
    phone = Bench(base, args.rate, ["--enable-low-end-device-mode"])
    try:
        empty = tree_memory_mb(phone.b.proc.pid, "--type=renderer")
        phone.open(412, 915)
        phone.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
        memory(phone, 2, empty, "low-end device mode")
    finally:
        phone.b.close()
        server.shutdown()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
