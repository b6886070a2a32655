"""The web edition in headless Chromium: written by quillbox-build --web from a project made here,
opened straight from its folder (a file: address) and from a local static web server, at a phone's
and a desktop's size. Nothing stands in for anything: the site is the one a user would publish.
Set QB_SCREENSHOT_DIR to keep screenshots.
"""
import base64
import functools
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
import cdp  # noqa: E402
import fixtures  # noqa: E402

BUILD_TOOL = os.environ.get("QB_BUILD_TOOL") or os.path.join(ROOT, "build", "bin", "quillbox-build")
AXE = os.path.join(ROOT, "bench", "axe", "node_modules", "axe-core", "axe.min.js")
NAME = "Harvest Monthly"
PAGES = 5
SIZES = {"phone": (412, 860, True), "desktop": (1280, 800, False)}
# Links open through window.open; the tests keep what was opened instead of opening tabs.
RECORD_OPENED = ("window.__opened = []; window.open = function (u, t, f) {"
                 " __opened.push([String(u), String(t), String(f)]); return null; };")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".js": "text/javascript", ".webmanifest": "application/manifest+json"})

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def build_site(project, out):
    run = subprocess.run([BUILD_TOOL, project, "--web", out], capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        raise RuntimeError("quillbox-build --web failed:\n%s%s" % (run.stdout, run.stderr))
    return run.stdout


class WebEditionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(BUILD_TOOL):
            raise unittest.SkipTest("build quillbox-build first (%s)" % BUILD_TOOL)
        cls.root = tempfile.mkdtemp(prefix="qb-web-")
        project = fixtures.write_project(os.path.join(cls.root, "project"), page_count=PAGES)
        cls.site = os.path.join(cls.root, "site")
        cls.build_output = build_site(project, cls.site)
        cls.server, cls.base = serve(cls.site)
        cls.shots = os.environ.get("QB_SCREENSHOT_DIR") or os.path.join(cls.root, "shots")
        os.makedirs(cls.shots, exist_ok=True)
        cls.b = cdp.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.b.close()
        cls.server.shutdown()
        shutil.rmtree(cls.root, ignore_errors=True)

    # ------------------------------------------------------------ helpers
    def address(self, how, fragment=""):
        if how == "file":
            return pathlib.Path(self.site, "index.html").as_uri() + fragment
        return self.base + "index.html" + fragment

    def open(self, how, size="phone", fragment="", fresh=True):
        """Opens the site in a new tab; fresh forgets what an earlier test kept in the browser's storage."""
        width, height, mobile = SIZES[size]
        self.b.new_page()
        self.b.call("Page.addScriptToEvaluateOnNewDocument", source=RECORD_OPENED)
        self.b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                    mobile=mobile)
        self.b.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5)
        if fresh:
            self.b.call("Page.navigate", url=self.address(how))
            self.wait_ready()
            self.js("localStorage.clear()")
        self.b.call("Page.navigate", url=self.address(how, fragment))
        self.wait_ready()

    def wait_ready(self):
        self.b.wait_for("document.body && document.body.getAttribute('data-ready') === '1'")

    def reload(self):
        self.b.call("Page.reload")
        self.b.wait_for("document.readyState !== 'loading'")
        self.wait_ready()

    def js(self, expression):
        return self.b.eval(expression)

    def start(self):
        self.b.click("#btnStart")
        self.wait_page_shown()

    def wait_page_shown(self):
        """Until the shown pages' pictures (or drawn PDF pages) have loaded."""
        self.b.wait_for("QB.current().length > 0 && QB.current().every(function (i) {"
                        " var p = document.querySelector('#stage .page[data-index=\"' + i + '\"]');"
                        " var img = p && p.querySelector('img.pageImage, img.pdfImage');"
                        " return !!img && img.complete && img.naturalWidth > 0; })")

    def tap_link(self, value):
        """Taps the middle of the page's link area whose value is value."""
        rect = self.js("(function (e) { if (!e) return null; var r = e.getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })(document.querySelector("
                       "'#stage .obj.kind0[data-link=\"%s\"]'))" % value)
        self.assertIsNotNone(rect, "no link " + value)
        for kind in ("mousePressed", "mouseReleased"):
            self.b.call("Input.dispatchMouseEvent", type=kind, x=rect[0], y=rect[1], button="left", clickCount=1)
        self.b.wait_for("!QB.tapPending()")

    def shot(self, name):
        """A screenshot of the view at rest: the turn's slide-in has ended."""
        self.b.wait_for("document.getAnimations().every(function (a) { return a.playState !== 'running'; })")
        self.b.screenshot(os.path.join(self.shots, name + ".png"))

    # ------------------------------------------------------------ the written site
    def test_site_files(self):
        self.assertIn("Written", self.build_output)
        with open(os.path.join(self.site, "index.html"), encoding="utf-8") as f:
            page = f.read()
        head = page[:page.index("<script>")]
        for tag in ['<title>Harvest Monthly</title>',
                    '<meta property="og:title" content="Harvest Monthly">',
                    '<meta property="og:description" content="Gardens, orchards and the people who tend them">',
                    '<meta property="og:image" content="cover.png">',
                    '<meta name="twitter:card" content="summary_large_image">',
                    '<meta name="twitter:image" content="cover.png">',
                    '<link rel="manifest" href="manifest.webmanifest">']:
            self.assertIn(tag, head)
        with open(os.path.join(self.site, "manifest.webmanifest"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertEqual(manifest["name"], NAME)
        self.assertEqual(sorted(i["sizes"] for i in manifest["icons"]), ["192x192", "512x512"])
        for icon in manifest["icons"]:
            with open(os.path.join(self.site, icon["src"]), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # Every file the reader reads has a script twin with the same bytes, for file: addresses.
        for name in ["images.xml", "cover.xml", "search.xml", "pdffile1.pdf", "res/raw/pdfjs.js",
                     "res/raw/pdfjs_worker.js"]:
            with open(os.path.join(self.site, name), "rb") as f:
                data = f.read()
            with open(os.path.join(self.site, name + ".js"), encoding="ascii") as f:
                twin = f.read()
            m = re.fullmatch(r'QuillboxData\("([^"]+)","([A-Za-z0-9+/=]*)"\);\n', twin)
            self.assertTrue(m, name)
            self.assertEqual(m.group(1), name)
            self.assertEqual(base64.b64decode(m.group(2)), data, name)
        self.assertFalse(os.path.exists(os.path.join(self.site, "res", "raw", "reader.html")))

    # ------------------------------------------------------------ reading, from file: and http:
    def test_reading(self):
        for how in ("file", "http"):
            for size in SIZES:
                with self.subTest(how=how, size=size):
                    self.read_the_magazine(how, size)

    def read_the_magazine(self, how, size):
        self.open(how, size)
        self.assertEqual(self.js("location.protocol"), how + ":")
        self.assertEqual(self.js("document.title"), NAME)
        self.assertTrue(self.b.visible("#coverImage"))
        self.b.wait_for("document.getElementById('coverImage').naturalWidth > 0")
        self.shot("web-%s-%s-cover" % (how, size))
        self.start()
        self.assertEqual(self.js("QB.current()")[0], 0)
        self.assertEqual(self.js("location.hash"), "#page=1")
        # No wallpaper in a browser.
        self.js("document.getElementById('toolbar').classList.remove('hidden')")
        for button in ("#btnWallpaper", "#btnWallpaperLeft", "#btnWallpaperRight"):
            self.assertFalse(self.b.visible(button), button)
        self.js("document.getElementById('toolbar').classList.add('hidden')")
        self.shot("web-%s-%s-page1" % (how, size))

        # The web link opens in a new tab; the page link turns to page 3.
        self.tap_link("example.org/harvest")
        self.assertEqual(self.js("__opened"), [["http://example.org/harvest", "_blank", "noopener"]])
        # Nothing but web and mail addresses opens: a script address is refused.
        self.assertFalse(self.js("QuillboxApp.openUrl('javascript:alert(1)')"))
        self.assertEqual(len(self.js("__opened")), 1)
        self.tap_link("2")
        self.b.wait_for("QB.current().indexOf(2) >= 0")
        self.assertEqual(self.js("location.hash"), "#page=%d" % (self.js("QB.current()")[0] + 1))

        # The PDF page is drawn by pdf.js (its worker started from the data script under file:).
        self.js("QB.goTo(1)")
        self.b.wait_for("QB.pdfDrawn(1) > 0", timeout=120)
        self.wait_page_shown()
        self.shot("web-%s-%s-pdf" % (how, size))

        # Search finds the words of picture pages and of the PDF page.
        self.b.click("#btnSearch")
        self.b.wait_for("!!document.getElementById('searchInput')")
        for word, page in (("quinces", 3), ("quarterly", 2)):
            self.js("document.getElementById('searchInput').value = %r;"
                    "document.querySelector('#searchBox button').click()" % word)
            self.b.wait_for("document.querySelectorAll('#searchResults mark').length > 0")
            self.assertEqual(self.js("[].map.call(document.querySelectorAll('#searchResults .result'),"
                                     " function (r) { return r.getAttribute('data-page'); })"), [str(page - 1)])
            self.assertEqual(self.js("document.querySelector('#searchResults mark').textContent.toLowerCase()"), word)
        self.js("document.getElementById('btnReturn').click()")
        self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")

    def test_bookmark_night_mode_and_last_page_survive_a_reload(self):
        for how in ("file", "http"):
            with self.subTest(how=how):
                self.open(how)
                self.start()
                self.js("QB.goTo(3)")
                self.wait_page_shown()
                self.b.click("#btnNight")
                self.b.click("#btnBookmarks")
                self.b.wait_for("!document.getElementById('panel').classList.contains('hidden')")
                # The panel's add button, then the title dialog.
                self.b.click("#btnAddBookmark")
                self.b.wait_for("!document.getElementById('dialog').classList.contains('hidden')")
                self.js("document.getElementById('dialogInput').value = 'Roses';"
                        "document.getElementById('dialogOk').click()")
                self.b.wait_for("/Roses/.test(document.getElementById('panelBody').textContent)")
                # A reload of the page's bare address: reading goes on where it stopped.
                self.b.call("Page.navigate", url=self.address(how))
                self.wait_ready()
                self.assertTrue(self.js("document.body.classList.contains('night')"))
                self.start()
                self.assertEqual(self.js("QB.current()")[0], 3)
                self.b.click("#btnBookmarks")
                self.b.wait_for("/Roses/.test(document.getElementById('panelBody').textContent)")

    def test_deep_link_and_back(self):
        for how in ("file", "http"):
            with self.subTest(how=how):
                self.open(how, fragment="#page=3")
                self.wait_page_shown()
                # The address opens its page, over the cover.
                self.assertEqual(self.js("QB.current()")[0], 2)
                self.assertFalse(self.b.visible("#cover"))
                self.assertEqual(self.js("location.hash"), "#page=3")
                # Turning pages gives each its address, and Back walks them back.
                self.js("QB.goTo(3)")
                self.b.wait_for("location.hash === '#page=4'")
                self.js("QB.goTo(4)")
                self.b.wait_for("location.hash === '#page=5'")
                self.js("history.back()")
                self.b.wait_for("QB.current()[0] === 3 && location.hash === '#page=4'")
                self.js("history.back()")
                self.b.wait_for("QB.current()[0] === 2 && location.hash === '#page=3'")
                # A panel goes with Back and leaves the page as it was.
                self.b.click("#btnAuthor")
                self.b.wait_for("!document.getElementById('panel').classList.contains('hidden')")
                self.js("history.back()")
                self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
                self.assertEqual(self.js("QB.current()")[0], 2)
                # Then Back leads to the cover.
                self.js("history.back()")
                self.b.wait_for("!document.getElementById('cover').classList.contains('hidden')")
                # An address typed into the open page opens its page too.
                self.js("location.hash = '#page=2'")
                self.b.wait_for("QB.current().indexOf(1) >= 0 && "
                                "document.getElementById('cover').classList.contains('hidden')")

    # ------------------------------------------------------------ offline, over http
    def test_reload_offline_shows_the_pages_read(self):
        site = os.path.join(self.root, "offline-site")
        shutil.copytree(self.site, site)
        server, base = serve(site)
        try:
            self.b.new_page()
            self.b.call("Emulation.setDeviceMetricsOverride", width=412, height=860, deviceScaleFactor=1,
                        mobile=True)
            self.b.call("Page.navigate", url=base + "index.html")
            self.wait_ready()
            self.start()
            for page in (2, 3):
                self.js("QB.goTo(%d)" % page)
                self.wait_page_shown()
            # The worker keeps what was read, also what came before it took over.
            self.b.wait_for("!!navigator.serviceWorker.controller", timeout=60)
            self.b.wait_for("caches.keys().then(function (k) { return Promise.all(k.map(function (n) {"
                            " return caches.open(n).then(function (c) { return c.keys(); }); })); })"
                            ".then(function (all) { var urls = [].concat.apply([], all).map(function (r) {"
                            " return r.url; }); return ['index.html', 'images.xml', 'image1.png', 'image3.png',"
                            " 'image4.png', 'cover.png'].every(function (f) { return urls.some(function (u) {"
                            " return u.slice(-f.length - 1) === '/' + f; }); }); })", timeout=60)
            # The network goes: the browser's, and the server itself.
            self.b.call("Network.enable")
            self.b.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                        uploadThroughput=-1)
            server.shutdown()
            server.server_close()
            self.b.call("Page.navigate", url=base + "index.html#page=4")
            self.wait_ready()
            self.wait_page_shown()
            self.assertEqual(self.js("QB.current()")[0], 3)
            self.js("QB.goTo(2)")
            self.wait_page_shown()
            self.shot("web-offline-page3")
        finally:
            try:
                self.b.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                            uploadThroughput=-1)
            except RuntimeError:
                pass
            server.server_close()

    # ------------------------------------------------------------ what is loaded
    def test_opens_without_loading_the_pages_ahead(self):
        """A long magazine's cover and first page come without the pages further on."""
        project = fixtures.write_project(os.path.join(self.root, "long-project"), page_count=40, pdf_at=None)
        site = os.path.join(self.root, "long-site")
        build_site(project, site)
        server, base = serve(site)
        try:
            self.b.new_page()
            self.b.call("Emulation.setDeviceMetricsOverride", width=412, height=860, deviceScaleFactor=1, mobile=True)
            self.b.call("Page.navigate", url=base + "index.html")
            self.wait_ready()
            self.js("localStorage.clear()")
            self.b.call("Page.navigate", url=base + "index.html?fresh")
            self.wait_ready()
            self.start()
            # The page ahead is fetched as soon as the first shows.
            files = "performance.getEntriesByType('resource').map(function (e) { return e.name.split('/').pop(); })"
            self.b.wait_for(files + ".indexOf('image2.png') >= 0")
            fetched = self.js(files)
            pictures = sorted(f for f in fetched if re.match(r"(image|thumbnail)\d+\.", f))
            # Page 1 and the page ahead of it; no thumbnail before the strip shows.
            self.assertEqual(pictures, ["image1.png", "image2.png"])
            self.assertNotIn("pdfjs.js", " ".join(fetched))
        finally:
            server.shutdown()
            server.server_close()

    # ------------------------------------------------------------ accessibility
    def test_axe_finds_no_serious_violations(self):
        if not os.path.exists(AXE):
            self.skipTest("axe-core is missing: scripts/install-deps.sh --test")
        with open(AXE, encoding="utf-8") as f:
            source = f.read()
        self.open("http", "desktop")
        screens = [("cover", ""),
                   ("page with its bars", "document.getElementById('btnStart').click();"
                                          "document.getElementById('toolbar').classList.remove('hidden');"
                                          "document.getElementById('bottom').classList.remove('hidden')"),
                   ("PDF page", "QB.goTo(1)"),
                   ("author panel", "document.getElementById('btnAuthor').click()")]
        self.js(source + ";0")
        found = {}
        for name, action in screens:
            if action:
                self.js(action)
                self.b.wait_for("QB.current().length > 0 || !document.getElementById('cover').classList"
                                ".contains('hidden')")
            violations = self.js("axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
                                 " return r.violations.map(function (v) { return [v.id, v.impact,"
                                 " v.nodes.slice(0, 3).map(function (n) { return n.target.join(' '); }).join(', ')];"
                                 " }); })")
            found[name] = [v for v in violations if v[1] in ("serious", "critical")]
        print("axe-core %s: %s" % (self.js("axe.version"),
                                   "; ".join("%s: %d serious or critical" % (k, len(v)) for k, v in found.items())))
        self.assertEqual({k: v for k, v in found.items() if v}, {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
