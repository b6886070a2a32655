#!/usr/bin/env python3
"""Reader benchmark: the shipped reader page in headless Chromium with the processor throttled 4x.

Makes a 100-page manual-like PDF with Ghostscript (text columns, drawings, a picture, internal
links, an outline), a magazine of two picture pages and 98 PDF pages shipped whole (the second
picture page a dense list of 21 contents links), and prints:
- time from Start to the first page, to the first PDF page (portrait 412x915) and to a PDF spread
  (landscape 1280x800), and from a cold start of a magazine without a cover that opens on a PDF
  page: to the first page shown (the builder's picture of it; target < 1 s) and to pdf.js's drawing
  of it; and the same for data of older builds, which have no picture;
- main-thread tasks while turning 20 PDF pages by swipe: the longest, how many took over 50 ms
  (target: none), and the total blocking time (the time past 50 ms of each);
- memory after turning through all 100 pages, and its peak on the way, of the renderer process
  that shows the reader (low-end device mode: targets < 220 MB at rest, < 250 MB at the peak);
- the tap areas of the dense contents links (every point a tap there goes to a link, per link);
- an axe-core pass over the cover, a page with its bars and each panel (target: no serious or
  critical violations); axe-core comes from npm into bench/axe (scripts/install-deps.sh --test).

Memory is the proportional set size of the page's renderer process (and, beside it, its private
memory, which other Chromiums running on the machine do not share out). That is the one process that
shows the reader, found from the page's frame in a trace: Chromium runs other renderers beside it
(its first blank tab, its own pages), which an app's WebView does not have. Their sum with the
page's is printed too, as "every renderer process", to compare with figures taken before the
benchmark told the processes apart (they summed them all). Chromium keeps the decoded pictures of
pages left behind in a purgeable cache ("discardable" memory) up to a budget of its own: 512 MB on a
desktop, 128 MB on Android, 1/8 of that on low-end devices. It gives the cache back when the system
runs short of memory. So the figures are printed three ways: at rest (a second after a garbage
collection in the page and its workers) with the cache's share; after Chromium is sent the critical
memory-pressure signal that a phone sends when memory runs short (what the reader itself holds); and
Chromium's own private-footprint figure for the renderer. The walk is made in desktop Chromium and
again in a browser started with --enable-low-end-device-mode, Chromium's stand-in for a phone's
budgets. Where the memory at rest goes is printed in parts: by kind of mapping (anonymous; shared
memory, which holds the decoded-picture cache, the compositor's tiles and canvases; mapped files,
mostly Chromium's own code) and by Chromium's allocators (malloc, PartitionAlloc, the JS heaps of
the page and of its workers, Blink's garbage-collected heap, canvases, tiles); the peak is printed
with its page and its parts by kind of mapping.

Chromium's throttling slows the page's own thread only (DevTools cannot throttle a worker): the
workers that parse and draw the PDF run at the host's speed. The main-thread task figures are the
page's own; the times until a page is drawn are those of a phone whose other cores are as fast as
this host's, and are shorter than a phone's.

    bench/template_reader.py [--rate 4 | --speed MS] [--rounds 3] [--keep DIR] [--reader FILE]
                             [--only NAME ...]

The first lines give the machine's speed: how long a fixed loop of script takes with the
processor throttled and without. The same rate on a faster machine is a faster phone, so figures
from two machines compare only at throttled loops of about the same length. --speed MS picks the
rate that makes the loop take MS milliseconds, so that two machines play the same phone (by the
cold starts both measured, the two-core machine of the first figures took about 600 ms at 4x).
The loop is timed again after each turning round: on a shared host the speed changes during a run,
and a round's figures go with the loop time printed for it.

--reader: another built reader.html to measure (an earlier one, say), instead of the template's.
--rounds: how many openings (and turning runs) each median is taken over.

NAME: openings, cold (only the cold starts of the openings), turning, memory, links, axe.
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
AXE = os.path.join(HERE, "axe", "node_modules", "axe-core", "axe.min.js")
# A contents page: 7 chapters of a bold line and two section lines, as fractions of an A4 page.
CONTENTS_LINKS = []
for _ch in range(7):
    _top = (110 + _ch * 96) / 842
    CONTENTS_LINKS.append((0.10, _top, 0.80, 14 / 842, 10 * _ch + 2))
    for _sec in range(2):
        CONTENTS_LINKS.append((0.14, _top + (30 + _sec * 22) / 842, 0.76, 11 / 842, 10 * _ch + 4 + 3 * _sec))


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


def magazine(folder, reader):
    os.makedirs(folder, exist_ok=True)
    manual_pdf(os.path.join(folder, "pdffile1.pdf"))
    links = "".join('<embedded embeddedType="0" left="%.6f" top="%.6f" width="%.6f" height="%.6f" '
                    'transparency="100" linkType="0">%s</embedded>' % (left, top, width, height, fixtures.cdata(str(page)))
                    for left, top, width, height, page in CONTENTS_LINKS)
    for n in (1, 2):
        fixtures.page_picture(os.path.join(folder, "image%d.png" % n), str(n), fixtures.COLOURS[n], 620, 877)
    # Every page has its thumbnail in the page's shape, as the builder makes them.
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r26",
                    "-sOutputFile=" + os.path.join(folder, "thumbnail%d.png"), os.path.join(folder, "pdffile1.pdf")],
                   check=True)
    pages = [(0, 0, "image%d.png" % (n + 1)) if n < 2 else (1, n, "pdffile1.pdf") for n in range(PAGES)]
    xml = fixtures.plain_images_xml("Bench", [p + ("thumbnail%d.png" % (n + 1),) for n, p in enumerate(pages)])
    # The second picture page carries the contents links.
    parts = xml.split("<embeddeds/>")
    with open(os.path.join(folder, "images.xml"), "w") as f:
        f.write("<embeddeds/>".join(parts[:2]) + "<embeddeds>%s</embeddeds>" % links + "<embeddeds/>".join(parts[2:]))
    with open(os.path.join(folder, "cover.xml"), "w") as f:
        f.write(fixtures.cover_xml(add_cover=True, lock=False))
    with open(os.path.join(folder, "contents.xml"), "w") as f:
        f.write(fixtures.contents_xml([(2 + 10 * ch + 4 * sub, sub, "Details" if sub else "Chapter %d" % (ch + 1))
                                       for ch in range(PAGES // 10) for sub in range(2)]))
    fixtures.page_picture(os.path.join(folder, "cover.png"), "C", (250, 250, 250))
    shutil.copy(reader, os.path.join(folder, "reader.html"))
    # The same pages without a cover, opening on the first PDF page; a blank page of the same
    # address lets the processor be throttled before the reader starts.
    plain = os.path.join(os.path.dirname(folder), "nocover")
    os.makedirs(plain, exist_ok=True)
    for name in os.listdir(folder):
        if name not in ("cover.xml", "images.xml", "contents.xml"):
            os.link(os.path.join(folder, name), os.path.join(plain, name))
    # As the builder makes it: the first page, a PDF page, with its picture. The same pages in data
    # of older builds, without the picture, in a folder of their own.
    fixtures.page_jpeg(os.path.join(folder, "pdffile1.pdf"), os.path.join(plain, "pdfpage1.jpg"))
    old = os.path.join(os.path.dirname(folder), "nocover-old")
    os.makedirs(old, exist_ok=True)
    for name in os.listdir(plain):
        os.link(os.path.join(plain, name), os.path.join(old, name))
    for where, picture in ((plain, ("pdfpage1.jpg",)), (old, ())):
        with open(os.path.join(where, "images.xml"), "w") as f:
            f.write(fixtures.plain_images_xml("Bench", [(1, n, "pdffile1.pdf", "thumbnail%d.png" % (n + 1)) +
                                                        (picture if n == 0 else ()) for n in range(PAGES)]))
        with open(os.path.join(where, "cover.xml"), "w") as f:
            f.write(fixtures.cover_xml(add_cover=False, lock=False))
        with open(os.path.join(where, "blank.html"), "w") as f:
            f.write("<!DOCTYPE html><title>blank</title>")


LONG_TASKS = r"""
window.__tasks = [];
try {
  new PerformanceObserver(function (l) { l.getEntries().forEach(function (e) { __tasks.push(e.duration); }); })
    .observe({ entryTypes: ["longtask"] });
} catch (e) {}
"""


LONGEST_TASK = "Math.max.apply(null, [0].concat(__tasks))"
TASKS = "[__tasks.length, Math.max.apply(null, [0].concat(__tasks)), __tasks.reduce(function(s, d){return s + d - 50}, 0)]"
# The moment the first drawn PDF page is in the page, from the start of the page's loading.
FIRST_PDF = r"""
new MutationObserver(function (l, o) {
  if (document.querySelector('#stage .page[data-rendered]')) { window.__firstPdf = performance.now(); o.disconnect(); }
}).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-rendered"] });
"""
# The moment the first page is shown: the first page picture in the page (the builder's picture of a
# PDF page, or pdf.js's drawing), decoded, in the frame that paints it.
FIRST_SHOWN = r"""
new MutationObserver(function (l, o) {
  var img = document.querySelector('#stage .page img.pageImage');
  if (!img) return;
  o.disconnect();
  function shown() { requestAnimationFrame(function () { window.__firstShown = performance.now(); }); }
  function decoded() { img.decode().then(shown, shown); }
  if (img.complete && img.naturalWidth) decoded(); else img.addEventListener('load', decoded);
}).observe(document, { subtree: true, childList: true });
"""


def rollup_mb(pid):
    """One process's smaps_rollup, field ("Pss:", "Pss_Anon:", ...) to MB; empty once it is gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            return {parts[0]: int(parts[1]) / 1024 for parts in map(str.split, f) if parts[0].endswith(":")}
    except OSError:
        return {}


def process_memory_mb(pid, fields=("Pss:",)):
    """One process's proportional set size (or the sum of other smaps_rollup fields), in MB."""
    rollup = rollup_mb(pid)
    return sum(rollup.get(field, 0) for field in fields)


def tree_memory_mb(pid, only=None, fields=("Pss:",)):
    """Proportional set size of Chromium and its child processes (those whose command line
    holds `only`, when given); with fields ("Private_Clean:", "Private_Dirty:"), their private
    memory, which other Chromiums on the machine do not share out."""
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
        except OSError:
            continue
        total += process_memory_mb(p, fields)
    return total


def serve_magazine(root, reader):
    """Serves root with the benchmark's magazine in it, made on the first run; later runs with the
    same root only take the reader given. Returns the server and its address."""
    if not os.path.exists(os.path.join(root, "mag", "images.xml")):
        magazine(os.path.join(root, "mag"), reader)
    else:
        shutil.copy(reader, os.path.join(root, "mag", "reader.html"))  # nocover/ shares the file
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(test_reader.Handler,
                                                                                 directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def traced(browser, config):
    """The events of a moment's trace with the given configuration."""
    browser.events.clear()
    browser.call("Tracing.start", traceConfig=config, transferMode="ReportEvents")
    if config.get("memoryDumpConfig"):
        browser.call("Tracing.requestMemoryDump", session=False)
    return trace_events(browser)


def trace_events(browser, timeout=60):
    """Ends the running trace and gathers its events (those that came while it ran too)."""
    browser.call("Tracing.end")
    events, done, deadline = [], False, time.time() + timeout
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
    return events


def page_renderer(browser):
    """The process id of the renderer that shows the tab's page. Chromium runs other renderers
    beside it (its first blank tab, its own pages), which a phone's app does not have."""
    for e in traced(browser, {"includedCategories": ["devtools.timeline", "disabled-by-default-devtools.timeline"]}):
        if e.get("name") == "TracingStartedInBrowser":
            for frame in e["args"]["data"].get("frames", []):
                if frame.get("isOutermostMainFrame", not frame.get("parent")) and frame.get("processId"):
                    return frame["processId"]
    raise RuntimeError("the page's renderer process was not found in the trace")


# Allocators of a memory-infra dump printed as the renderer's parts, with their labels.
PARTS = (("malloc", "malloc"), ("partition_alloc", "PartitionAlloc"), ("v8/main", "page's JS heap"),
         ("v8/workers", "workers' JS heaps"), ("blink_gc", "Blink heap"), ("canvas", "canvases"),
         ("cc/tile_memory", "tiles"), ("cc/image_memory", "decoded pictures"), ("web_cache", "resource cache"))


def collect_garbage(browser):
    """A full garbage collection in the page and in each of its workers (pdf.js's among them), so
    that memory at rest does not depend on when a worker last collected: at 1 s after the walk its
    heap held 10-23 MB from one run to the next."""
    browser.call("HeapProfiler.collectGarbage")
    browser.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)
    workers = [e["params"]["sessionId"] for e in browser.events if e.get("method") == "Target.attachedToTarget"
               and e["params"]["targetInfo"].get("type") == "worker"]
    page = browser.session
    try:
        for worker in workers:
            browser.session = worker
            try:
                browser.call("HeapProfiler.collectGarbage")
            except RuntimeError:
                pass  # a worker that ended meanwhile
    finally:
        browser.session = page
    browser.call("Target.setAutoAttach", autoAttach=False, waitForDebuggerOnStart=False)


def renderer_dump(browser, pid):
    """From a memory-infra dump of the renderer process pid: the size of its decoded-picture cache
    (discardable memory), Chromium's private-footprint figure for it and its parts (PARTS), in MB."""
    events = traced(browser, {"includedCategories": ["disabled-by-default-memory-infra"],
                              "memoryDumpConfig": {"triggers": []}})
    cache = footprint = 0
    parts = dict.fromkeys((name for name, _ in PARTS), 0)
    for e in events:
        if e.get("pid") != pid or e.get("ph") != "v":
            continue
        dumps = e.get("args", {}).get("dumps", {})
        allocators = dumps.get("allocators", {})
        size = allocators.get("cc/image_memory", {}).get("attrs", {}).get("size", {}).get("value")
        if size:
            cache = max(cache, int(size, 16) / 1048576)
            for name, _ in PARTS:
                attrs = allocators.get(name, {}).get("attrs", {})
                value = attrs.get("effective_size", attrs.get("size", {})).get("value")
                parts[name] = int(value, 16) / 1048576 if value else 0
        private = dumps.get("process_totals", {}).get("private_footprint_bytes")
        if private:
            footprint = int(private, 16) / 1048576
    return cache, footprint, parts


class Bench:
    def __init__(self, base, rate, flags=()):
        self.b = cdp.Browser(extra_flags=flags)
        self.base, self.rate = base, rate

    def open(self, width, height, magazine="mag", before=""):
        b = self.b
        b.new_page()
        b.call("Page.addScriptToEvaluateOnNewDocument", source=test_reader.BRIDGE_DOUBLE + LONG_TASKS + before +
               "localStorage.clear();")
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2.625,
               mobile=True)
        b.call("Page.navigate", url=self.base + magazine + "/reader.html")
        b.wait_for("document.body && document.body.getAttribute('data-ready') === '1'", timeout=60)
        # Throttling belongs to the renderer process, which the navigation may have replaced:
        # it is set on the loaded page (the cover's own loading runs unthrottled).
        b.call("Emulation.setCPUThrottlingRate", rate=self.rate)

    def cold_start(self, width, height, magazine="nocover"):
        """Seconds from the start of the reader page to its first page shown and to its first drawn
        PDF page, for a magazine without a cover, throttled from the start. A navigation may get a
        new renderer process,
        which would start unthrottled: so a blank page of the same address is loaded and
        throttled, and the reader is written into its document (parsed and run as if loaded)."""
        b = self.b
        b.new_page()
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2.625,
               mobile=True)
        b.call("Page.navigate", url=self.base + magazine + "/blank.html")
        b.wait_for("document.title === 'blank'")
        b.call("Emulation.setCPUThrottlingRate", rate=self.rate)
        b.eval(test_reader.BRIDGE_DOUBLE + LONG_TASKS + FIRST_PDF + FIRST_SHOWN + "localStorage.clear(); 0")
        b.eval("(function(){var x = new XMLHttpRequest(); x.open('GET', 'reader.html', false); x.send();"
               "window.__t0 = performance.now(); document.open(); document.write(x.responseText); document.close()})()")
        b.wait_for("window.__firstPdf > 0 && window.__firstShown > 0", timeout=120)
        return b.eval("__firstShown - __t0") / 1000, b.eval("__firstPdf - __t0") / 1000

    # Long enough to span the throttler's time slices.
    LOOP = ("(function(){var t=performance.now(),x=0;for(var i=0;i<4e7;i++)x+=i%7;"
            "return performance.now()-t})()")

    def loop_ms(self, runs=1):
        """The loop's milliseconds at the rate in effect: run once first, as its first run in a
        page goes slower, then the best of the runs, as a busy machine only ever makes it slower."""
        self.b.eval(self.LOOP)
        return min(self.b.eval(self.LOOP) for _ in range(runs))

    def throttled(self):
        """A busy loop's milliseconds at the rate in effect and unthrottled."""
        slow = self.loop_ms(2)
        self.b.call("Emulation.setCPUThrottlingRate", rate=1)
        fast = self.loop_ms(3)
        self.b.call("Emulation.setCPUThrottlingRate", rate=self.rate)
        return slow, fast

    def play_speed(self, ms):
        """Sets the rate at which the loop takes about ms milliseconds, and returns it."""
        self.b.call("Emulation.setCPUThrottlingRate", rate=1)
        self.rate = max(1, ms / max(self.throttled()[1], 0.01))
        self.b.call("Emulation.setCPUThrottlingRate", rate=self.rate)
        return self.rate

    def timed(self, action, condition, timeout=120):
        t0 = time.time()
        self.b.eval(action)
        self.b.wait_for(condition, timeout=timeout)
        return time.time() - t0

    def rendered(self, pages):
        return " && ".join("!!document.querySelector('#stage .page[data-index=\"%d\"][data-rendered]')" % i
                           for i in pages)

    def swipe(self, width, height):
        """A finger swiping from right to left across the page: the next page."""
        y = height / 2
        self.b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": width * 0.85, "y": y}])
        for k in range(1, 6):
            self.b.call("Input.dispatchTouchEvent", type="touchMove",
                        touchPoints=[{"x": width * (0.85 - 0.7 * k / 5), "y": y}])
        self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


PRIVATE = ("Private_Clean:", "Private_Dirty:")
KINDS = ("Pss_Anon:", "Pss_Shmem:", "Pss_File:")


def memory(bench, first, empty, label, targets=""):
    """Turns on through the last page and prints the memory figures of the renderer process that
    shows the reader, with the peak on the way."""
    pid = page_renderer(bench.b)
    peak = peak_private = peak_all = 0
    peak_at = (0, [0, 0, 0])
    for k in range(first, PAGES):
        bench.timed("QB.goTo(%d)" % k, bench.rendered([k]) if k >= 2 else "true")
        peak_all = max(peak_all, tree_memory_mb(bench.b.proc.pid, "--type=renderer"))
        now = rollup_mb(pid)
        if now.get("Pss:", 0) > peak:
            # Where the peak lies tells its kind: memory the page's code holds, or the picture cache.
            peak, peak_at = now["Pss:"], (k, [now.get(field, 0) for field in KINDS])
        peak_private = max(peak_private, sum(now.get(field, 0) for field in PRIVATE))
    collect_garbage(bench.b)
    time.sleep(1)
    bench.b.call("Performance.enable")
    metrics = {m["name"]: m["value"] for m in bench.b.call("Performance.getMetrics").get("metrics", [])}
    rest = rollup_mb(pid)
    renderer, kinds = rest.get("Pss:", 0), [rest.get(field, 0) for field in KINDS]
    cache, footprint, parts = renderer_dump(bench.b, pid)
    print("  after all %d pages, %s: page's renderer process %.0f MB at rest, peak on the way %.0f MB%s "
          "(an empty tab's renderer takes %.0f MB); of it decoded-picture cache %.0f MB (purgeable); private "
          "memory %.0f MB at rest, %.0f MB at the peak; JS heap %.0f MB; whole browser %.0f MB"
          % (PAGES, label, renderer, peak, targets, empty, cache, sum(rest.get(field, 0) for field in PRIVATE),
             peak_private, metrics.get("JSHeapUsedSize", 0) / 1048576, tree_memory_mb(bench.b.proc.pid)))
    print("    every renderer process, the first blank tab's and Chromium's own pages' too (no app has them): "
          "%.0f MB at rest, %.0f MB at the peak" % (tree_memory_mb(bench.b.proc.pid, "--type=renderer"), peak_all))
    print("    at rest by kind: anonymous %.0f MB, shared memory %.0f MB, mapped files %.0f MB; by allocator: %s"
          % tuple(kinds + [", ".join("%s %.1f MB" % (label, parts[name]) for name, label in PARTS)]))
    print("    the peak came on page %d: anonymous %.0f MB, shared memory %.0f MB, mapped files %.0f MB"
          % tuple([peak_at[0] + 1] + peak_at[1]))
    bench.b.call("Memory.simulatePressureNotification", level="critical")
    time.sleep(2)
    print("    after the memory-pressure signal: renderer %.0f MB; Chromium's private footprint of the renderer "
          "%.0f MB" % (process_memory_mb(pid), footprint))


def openings(bench, cold_only=False):
    print("  %d openings each; median (lowest-highest):" % ROUNDS)
    covers, firsts, pdfs, after, spreads, colds, olds = [], [], [], [], [], [], []
    for r in range(ROUNDS):
        colds.append(bench.cold_start(412, 915))
        olds.append(bench.cold_start(412, 915, "nocover-old"))
        if r == 0:
            slow, fast = bench.throttled()
            print("  throttling in effect from the start: %.1fx (measured)" % (slow / max(fast, 0.01)))
        if cold_only:
            continue
        bench.open(412, 915)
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
    print("  cold start, no cover, opening on a PDF page with the builder's picture of it:")
    print("    first page shown (the picture):     %s s   (target < 1 s)" % spread_of([c[0] for c in colds]))
    print("    first PDF page drawn by pdf.js:     %s s" % spread_of([c[1] for c in colds]))
    print("  the same from data of older builds, without the picture:")
    print("    first page shown (pdf.js's drawing): %s s" % spread_of([c[0] for c in olds]))
    print("    first PDF page drawn by pdf.js:      %s s" % spread_of([c[1] for c in olds]))
    if cold_only:
        return
    print("  longest main-thread task on the cover (pdf.js loading): %s ms" % spread_of(covers, "%.0f"))
    print("  Start to first page (picture), portrait:  %s s" % spread_of(firsts))
    print("  first PDF page (page 3) right after:      %s s   (target < 1 s)" % spread_of(pdfs))
    print("  longest main-thread task after Start:     %s ms" % spread_of(after, "%.0f"))
    print("  PDF spread 4-5, landscape, after Start:   %s s" % spread_of(spreads))


def turning(bench):
    """Turns 20 PDF pages by swipe, as a reader does, looking at each page a moment."""
    width, height = 412, 915
    longest, counts, blocking, ready, loops = [], [], [], [], []
    for r in range(ROUNDS):
        bench.open(width, height)
        time.sleep(COVER_SECONDS)
        bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
        bench.timed("QB.goTo(10)", bench.rendered([10]))
        time.sleep(1)
        bench.b.eval("__tasks = []")
        for k in range(11, 31):
            t0 = time.time()
            bench.swipe(width, height)
            bench.b.wait_for(bench.rendered([k]), timeout=120)
            ready.append(time.time() - t0)
            time.sleep(0.3)  # a reader looks at the page before turning on
        count, top, total = bench.b.eval(TASKS)
        # The host's speed right after the round: a round on a host slowed meanwhile shows here.
        loops.append(bench.loop_ms())
        longest.append(top)
        counts.append(count)
        blocking.append(total)
    print("  turning 20 PDF pages by swipe, %d times: longest main-thread task %s ms (target < 50 ms), tasks "
          "over 50 ms %s, total blocking %s ms; page ready after a swipe: median %.2f s, max %.2f s"
          % (ROUNDS, spread_of(longest, "%.0f"), spread_of(counts, "%d"), spread_of(blocking, "%.0f"),
             sorted(ready)[len(ready) // 2], max(ready)))
    print("    the throttled loop right after each round: %s ms (a round whose loop is far off the machine "
          "speed above ran on a host of another speed)" % ", ".join("%.0f" % t for t in loops))


def links(bench):
    """Where taps on the contents page go: for each link, the height of the band of points on a
    vertical line through it that a tap hits it from."""
    bench.open(412, 915)
    bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
    bench.timed("QB.goTo(1)", "!!document.querySelector('#stage .page[data-index=\"1\"] .obj.link')")
    bench.b.wait_for("document.getAnimations().length === 0")
    heights = bench.b.eval(r"""(function(){
      var boxes = [].slice.call(document.querySelectorAll('#stage .obj.link')), out = [];
      boxes.forEach(function(box){
        var r = box.getBoundingClientRect(), x = r.left + r.width / 2, n = 0;
        for (var y = r.top - 40; y <= r.bottom + 40; y += 0.25) if (QB.linkAt(x, y) === box) n++;
        out.push([r.height, n * 0.25]);
      });
      return out})()""")
    drawn = sorted(h[0] for h in heights)
    hit = sorted(h[1] for h in heights)
    print("  %d contents links on a 412 px wide phone: drawn %.1f-%.1f px high; a tap hits each from a band "
          "%.1f-%.1f px high (median %.1f; %d of them under 24 px, %d under 48 px)"
          % (len(heights), drawn[0], drawn[-1], hit[0], hit[-1], hit[len(hit) // 2],
             sum(h < 24 for h in hit), sum(h < 48 for h in hit)))


def axe_pass(base):
    """Runs axe-core on the cover, a page with its bars, each panel and a dialog."""
    if not os.path.exists(AXE):
        print("  axe-core pass skipped: %s is missing (scripts/install-deps.sh --test)" % AXE)
        return
    bench = Bench(base, 1)
    try:
        b = bench.b
        bench.open(412, 915)
        with open(AXE, encoding="utf-8") as f:
            source = f.read()
        version = None
        screens = [("cover", "", "")]
        steps = [("page with its bars", "document.getElementById('btnStart').click(); "
                                         "document.getElementById('toolbar').classList.remove('hidden');"
                                         "document.getElementById('bottom').classList.remove('hidden')"),
                 ("page of 21 contents links", "QB.goTo(1)"),
                 ("PDF page with its text layer", "QB.goTo(2)", "!!document.querySelector('#stage .textLayer .textPart')"),
                 ("contents panel", "document.getElementById('btnContents').click()"),
                 ("search panel with results", "document.getElementById('btnSearch').click();"
                                               "document.getElementById('searchInput').value = 'Section';"
                                               "document.querySelector('#searchBox button').click()"),
                 ("bookmarks panel", "document.getElementById('btnBookmarks').click()"),
                 ("author panel", "document.getElementById('btnAuthor').click()"),
                 ("blog panel", "document.getElementById('btnBlog').click()"),
                 ("contact panel", "document.getElementById('btnContact').click()"),
                 ("go-to-page dialog", "document.getElementById('btnGoto').click()")]
        total = {}
        for step in screens + steps:
            name, action, ready = (tuple(step) + ("",))[:3]
            if action:
                # Panels open over the reader; each is closed again before the next.
                b.eval("if (!document.getElementById('panel').classList.contains('hidden')) "
                       "document.getElementById('btnReturn').click();"
                       "document.getElementById('dialog').classList.add('hidden')")
                b.wait_for("document.getElementById('panel').classList.contains('hidden')")
                b.eval(action)
                b.wait_for(ready or "true", timeout=60)
                time.sleep(0.5)
            if version is None:
                b.eval(source + ";0")
                version = b.eval("axe.version")
            found = b.eval("axe.run(document, {resultTypes: ['violations']}).then(function(r){"
                           "return r.violations.map(function(v){return [v.id, v.impact, v.nodes.length,"
                           "v.nodes.slice(0, 3).map(function(n){return n.target.join(' ')}).join(', ')]})})")
            serious = [v for v in found if v[1] in ("serious", "critical")]
            for v in found:
                total[v[1]] = total.get(v[1], 0) + 1
            print("  axe-core %s, %s: %d serious or critical, %d other violations%s"
                  % (version, name, len(serious), len(found) - len(serious),
                     "".join("\n    %s (%s, %d): %s" % tuple(v) for v in found)))
        print("  axe-core over all screens: %s" % (", ".join("%s %d" % kv for kv in sorted(total.items())) or
                                                    "no violations"))
    finally:
        bench.b.close()


def main():
    global ROUNDS
    ap = argparse.ArgumentParser()
    ap.add_argument("--rate", type=float, default=4)
    ap.add_argument("--speed", type=float, help="throttled loop's milliseconds; sets the rate")
    ap.add_argument("--rounds", type=int, default=ROUNDS)
    ap.add_argument("--keep")
    ap.add_argument("--reader", default=os.path.join(ROOT, "dist", "Resources", "ZodeZevizera", "res", "raw",
                                                      "reader.html"))
    ap.add_argument("--only", nargs="*", default=["openings", "turning", "memory", "links", "axe"],
                    choices=["openings", "cold", "turning", "memory", "links", "axe"])
    args = ap.parse_args()
    ROUNDS = max(1, args.rounds)
    root = args.keep or tempfile.mkdtemp(prefix="qb-bench-reader-")
    server, base = serve_magazine(root, args.reader)
    try:
        bench = Bench(base, args.rate)
        try:
            if args.speed:
                args.rate = bench.play_speed(args.speed)
            print("reader benchmark: %d pages, CPU throttled %.3gx, device scale 2.625; the cover is looked at for "
                  "%g s before Start; load average %.1f" % (PAGES, args.rate, COVER_SECONDS, os.getloadavg()[0]))
            bench.b.call("Emulation.setCPUThrottlingRate", rate=args.rate)
            slow, fast = bench.throttled()
            print("  machine speed: a fixed loop of script takes %.0f ms throttled, %.0f ms unthrottled" % (slow, fast))
            print("  (Chromium throttles the page's thread only: the page's workers, which parse and draw the PDF,"
                  " run at the host's speed, so times until a page is drawn are a phone's with cores as fast as"
                  " this host's; the main-thread task figures are the page's own)")
            empty = process_memory_mb(page_renderer(bench.b))
            if "openings" in args.only or "cold" in args.only:
                openings(bench, "openings" not in args.only)
            if "turning" in args.only:
                turning(bench)
            if "links" in args.only:
                links(bench)
            if "memory" in args.only:
                bench.open(412, 915)
                time.sleep(COVER_SECONDS)
                bench.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
                bench.timed("QB.goTo(10)", bench.rendered([10]))
                memory(bench, 11, empty, "desktop Chromium")
        finally:
            bench.b.close()
        if "memory" in args.only:
            phone = Bench(base, args.rate, ["--enable-low-end-device-mode"])
            try:
                empty = process_memory_mb(page_renderer(phone.b))
                phone.open(412, 915)
                phone.timed("document.getElementById('btnStart').click()", "QB.current().length > 0")
                memory(phone, 2, empty, "low-end device mode",
                       " (targets < 220 MB at rest, < 250 MB at the peak)")
            finally:
                phone.b.close()
        if "axe" in args.only:
            axe_pass(base)
    finally:
        server.shutdown()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    print("load average at the end %.1f (the machine is shared: figures vary with it)" % os.getloadavg()[0])


if __name__ == "__main__":
    main()
