#!/usr/bin/env python3
"""Web edition benchmark: a 100-page magazine's web edition served over a slow mobile link.

Makes a 100-page manual-like PDF with Ghostscript, renders its pages into JPEG pictures at 110 dpi
with the PDF import's settings (its words become the pages' search texts), saves a project of them with a cover, writes its web edition with
quillbox-build --web and serves it from a local static server. Headless Chromium opens it with the
network throttled by the DevTools protocol (1.6 Mbit/s down, 750 kbit/s up, 150 ms latency), the
processor slowed 4x, no browser cache and no service worker yet (a first visit), at a phone's
size, and prints for each opening:
- the time from the start of the navigation until the first page's picture is shown (target
  < 3 s), and the bytes the browser received until then (target < 1.5 MB);
- which files came until then, and how many of the 100 page pictures.

Openings: a shared page address (#page=1, straight to the first page), and the bare address
(the cover; then Start to the first page, timed from the click and from the navigation).

    bench/web_edition.py [--rounds 3] [--rate 4] [--keep DIR] [--tool PATH]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "template"))
sys.path.insert(0, HERE)
import cdp  # noqa: E402
import fixtures  # noqa: E402
import template_reader  # noqa: E402  (the manual-like PDF)
import test_web  # noqa: E402  (the static server and the build)

PAGES = 100
TARGET_SECONDS = 3.0
TARGET_BYTES = 1.5e6
# 1.6 Mbit/s and 750 kbit/s in bytes per second.
NETWORK = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 750e3 / 8}

# Notes the moment the first page picture is shown (its load, then the next frame) and what came
# until then, in the page's own clock (milliseconds from the start of the navigation).
WATCH = r"""
window.__shown = null;
document.addEventListener("load", function (e) {
  var t = e.target;
  if (window.__shown || !t.classList || !t.classList.contains("pageImage")) return;
  requestAnimationFrame(function () {
    if (window.__shown) return;
    var at = performance.now(), nav = performance.getEntriesByType("navigation")[0];
    var came = performance.getEntriesByType("resource").filter(function (r) { return r.responseEnd <= at; });
    window.__shown = { at: at, src: t.getAttribute("src"),
      bytes: (nav ? nav.transferSize : 0) + came.reduce(function (s, r) { return s + r.transferSize; }, 0),
      files: came.map(function (r) { return r.name.split("/").pop() + " " + r.transferSize; }) };
  });
}, true);
"""


def make_magazine(folder):
    os.makedirs(folder, exist_ok=True)
    pdf = os.path.join(folder, "manual.pdf")
    template_reader.manual_pdf(pdf, PAGES)
    # As the PDF import renders pages.
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dUseCropBox", "-dTextAlphaBits=4",
                    "-dGraphicsAlphaBits=4", "-dDOINTERPOLATE", "-sDEVICE=jpeg", "-dJPEGQ=80", "-r110",
                    "-sOutputFile=" + os.path.join(folder, "page%03d.jpg"), pdf], check=True)
    pictures = [os.path.join(folder, "page%03d.jpg" % (n + 1)) for n in range(PAGES)]
    # Each page's words as its search text, as a PDF import keeps them.
    texts = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                           text=True).stdout.split("\f")
    return fixtures.write_project(os.path.join(folder, "project"), name="Field Manual", page_count=PAGES,
                                  pdf_at=None, pictures=pictures, search_texts=[" ".join(t.split()) for t in texts])


def opening(base, fragment, rate, start):
    b = cdp.Browser()
    try:
        b.call("Network.enable")
        b.call("Network.setCacheDisabled", cacheDisabled=True)
        # What the service worker fetches is not the page's to count: on a first visit every
        # request goes to the network from the page.
        b.call("Network.setBypassServiceWorker", bypass=True)
        b.call("Network.emulateNetworkConditions", **NETWORK)
        b.call("Emulation.setCPUThrottlingRate", rate=rate)
        b.call("Emulation.setDeviceMetricsOverride", width=412, height=915, deviceScaleFactor=2.625, mobile=True)
        b.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)
        b.call("Page.navigate", url=base + "index.html" + fragment)
        clicked = None
        if start:
            b.wait_for("document.body && document.body.getAttribute('data-ready') === '1' && "
                       "document.getElementById('coverImage').complete && "
                       "document.getElementById('coverImage').naturalWidth > 0", timeout=120)
            clicked = b.eval("performance.now()")
            b.eval("document.getElementById('btnStart').click()")
        b.wait_for("!!window.__shown", timeout=120)
        shown = b.eval("window.__shown")
        pictures = sum(1 for f in shown["files"] if re.match(r"image\d+\.", f))
        return shown, clicked, pictures
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--rate", type=float, default=4)
    ap.add_argument("--keep")
    ap.add_argument("--tool", default=test_web.BUILD_TOOL)
    args = ap.parse_args()
    test_web.BUILD_TOOL = args.tool
    root = args.keep or tempfile.mkdtemp(prefix="qb-web-bench-")
    try:
        began = time.time()
        project = make_magazine(os.path.join(root, "magazine"))
        site = os.path.join(root, "site")
        shutil.rmtree(site, ignore_errors=True)
        test_web.build_site(project, site)
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(site) for f in fs)
        print("Web edition of %d pages: %.1f MB in %d files (made in %.0f s)"
              % (PAGES, size / 1e6, sum(len(fs) for _, _, fs in os.walk(site)), time.time() - began))
        server, base = test_web.serve(site)
        print("Network %.1f Mbit/s down, %d ms latency; CPU %gx slower; phone 412x915; first visit"
              % (NETWORK["downloadThroughput"] * 8 / 1e6, NETWORK["latency"], args.rate))
        try:
            for name, fragment, start in (("shared page address #page=1", "#page=1", False),
                                          ("bare address: cover, then Start", "", True)):
                times, sizes = [], []
                for _ in range(args.rounds):
                    shown, clicked, pictures = opening(base, fragment, args.rate, start)
                    times.append(shown["at"] / 1000)
                    sizes.append(shown["bytes"])
                    extra = " (%.2f s after Start)" % ((shown["at"] - clicked) / 1000) if clicked is not None else ""
                    print("  %s: first page shown after %.2f s%s, %.2f MB received, %d of %d page pictures"
                          % (name, shown["at"] / 1000, extra, shown["bytes"] / 1e6, pictures, PAGES))
                print("  -> %s: median %.2f s (target < %.0f s), %.2f MB (target < %.1f MB); files: %s"
                      % (name, sorted(times)[len(times) // 2], TARGET_SECONDS, sorted(sizes)[len(sizes) // 2] / 1e6,
                         TARGET_BYTES / 1e6, ", ".join(shown["files"])))
        finally:
            server.shutdown()
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
