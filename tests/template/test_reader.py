"""Browser tests of the app templates' reader page in headless Chromium.

No Android device runs here, so the page's native bridge (ReaderBridge in the app) is replaced by
a recording test double; everything else is the shipped res/raw/reader.html of each template,
running against an assets folder that the tests write. Set QB_SCREENSHOT_DIR to keep screenshots.
"""
import functools
import http.server
import json
import os
import pathlib
import shutil
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
import cdp  # noqa: E402
import fixtures  # noqa: E402

TEMPLATES = os.path.join(ROOT, "dist", "Resources")

# Stands in for the app's ReaderBridge: serves res/ files by resource id and records native calls.
BRIDGE_DOUBLE = r"""
window.__qb = { opened: [], wallpapers: [], orientation: [] };
function __qbFile(id, binary) {
  var path = null;
  for (var k in QB_RES) if (QB_RES[k][0] === id) path = QB_RES[k][1];
  var x = new XMLHttpRequest();
  x.open("GET", "/__res/" + path, false);
  if (binary) x.overrideMimeType("text/plain; charset=x-user-defined");
  x.send();
  if (x.status !== 200) throw new Error("no resource " + id);
  return x.responseText;
}
window.QuillboxApp = {
  text: function (id) { return __qbFile(id, false); },
  base64: function (id) {
    var s = __qbFile(id, true), b = "";
    for (var i = 0; i < s.length; i++) b += String.fromCharCode(s.charCodeAt(i) & 255);
    return btoa(b);
  },
  openUrl: function (u) { __qb.opened.push(u); return true; },
  setWallpaper: function (s) { __qb.wallpapers.push(s.slice(0, 30)); __qb.wallpaper = s; return true; },
  setOrientation: function (v) { __qb.orientation.push(v); }
};
"""

# The reader's drawing worker fails on its first message, as one would that cannot start: pdf.js
# then draws in the page.
NO_DRAWER = ("(function(W){window.Worker = function(url, options){var w = new W(url, options),"
             "post = w.postMessage; w.postMessage = function(m, t){if (m && m.qb && m.do === 'core') {"
             "setTimeout(function(){w.dispatchEvent(new Event('error'))}, 0); return;} return post.call(w, m, t)};"
             "return w}})(window.Worker);")
# Counts what is drawn on canvases that are not in the page, which only pdf.js drawing in the page does.
PAGE_DRAWS = ("window.__draws = 0; (function(P){['fillText', 'fill', 'stroke', 'drawImage'].forEach(function(m){"
              "var f = P[m]; P[m] = function(){if (!this.canvas.isConnected) __draws++;"
              " return f.apply(this, arguments)}})})(CanvasRenderingContext2D.prototype);")


def in_workers(js):
    """A script that has every worker the page starts run js first."""
    return ("(function(W){window.Worker = function(url, options){return new W(URL.createObjectURL(new Blob(["
            "%s + 'importScripts(' + JSON.stringify(String(url)) + ');'], {type: 'text/javascript'})), options)}})"
            "(window.Worker);" % json.dumps(js + ";\n"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def translate_path(self, path):
        if path.startswith("/__res/"):
            return os.path.join(TEMPLATES, "ZodeZevizera", "res", path[len("/__res/"):].split("?")[0])
        return super().translate_path(path)

    def log_message(self, *args):
        pass


class ReaderWithBridgeDoubleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qb-reader-")
        variants = {
            "ltr": ("ZodeZevizera", {"contents": True}),
            "rtl": ("ZodeZevizera", {"rtl": True, "add_cover": False, "lock": False}),
            "ad": ("ZodeZevizeraAdMob", {"publish_id": "pub-1234567890", "ad_position": 1}),
            "even": ("ZodeZevizera", {"page_count": 4, "add_cover": False}),
        }
        media = os.path.join(cls.root, "media")
        fixtures.write_media(media)
        for name, (template, options) in variants.items():
            folder = os.path.join(cls.root, name)
            shutil.copytree(media, folder)
            fixtures.write_data_files(folder, **options)
            shutil.copy(os.path.join(TEMPLATES, template, "res", "raw", "reader.html"), folder)
        cls.long_magazine(os.path.join(cls.root, "long"), media)
        cls.text_magazine(os.path.join(cls.root, "text"), media)
        cls.pictured_magazines(os.path.join(cls.root, "text"))
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=cls.root))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        cls.shots = os.environ.get("QB_SCREENSHOT_DIR") or os.path.join(cls.root, "shots")
        os.makedirs(cls.shots, exist_ok=True)
        cls.b = cdp.Browser()

    LONG_PAGES = 60

    @classmethod
    def long_magazine(cls, folder, media):
        """A picture magazine of many pages, each with a thumbnail of its own."""
        os.makedirs(folder)
        shutil.copy(os.path.join(media, "image1.png"), folder)
        for n in range(cls.LONG_PAGES):
            fixtures.page_picture(os.path.join(folder, "thumbnail%d.png" % n), str(n + 1), fixtures.COLOURS[n % 4],
                                  60, 80)
        cls.plain_magazine(folder, [(0, 0, "image1.png", "thumbnail%d.png" % n) for n in range(cls.LONG_PAGES)])

    TEXT_PAGES = 6

    @classmethod
    def text_magazine(cls, folder, media):
        """A magazine of PDF pages full of text."""
        os.makedirs(folder)
        fixtures.text_pdf(os.path.join(folder, "pdffile1.pdf"), cls.TEXT_PAGES)
        shutil.copy(os.path.join(media, "thumbnail1.png"), folder)
        cls.plain_magazine(folder, [(1, n, "pdffile1.pdf", "thumbnail1.png") for n in range(cls.TEXT_PAGES)])

    @classmethod
    def pictured_magazines(cls, text):
        """The text magazine as built now: its first page, a PDF page, comes with the builder's picture
        of it; and the same with a PDF that does not open."""
        for name, pdf in (("pictured", os.path.join(text, "pdffile1.pdf")), ("pictured-broken", None)):
            folder = os.path.join(cls.root, name)
            os.makedirs(folder)
            if pdf:
                shutil.copy(pdf, folder)
                fixtures.page_jpeg(pdf, os.path.join(folder, "pdfpage1.jpg"))
            else:
                shutil.copy(os.path.join(cls.root, "pictured", "pdfpage1.jpg"), folder)
                with open(os.path.join(folder, "pdffile1.pdf"), "wb") as f:
                    f.write(b"%PDF-1.4 cut short")
            shutil.copy(os.path.join(text, "thumbnail1.png"), folder)
            cls.plain_magazine(folder, [(1, n, "pdffile1.pdf", "thumbnail1.png") + (("pdfpage1.jpg",) if n == 0 else ())
                                        for n in range(cls.TEXT_PAGES)])

    @staticmethod
    def plain_magazine(folder, pages):
        """The data files and the reader of a magazine without cover, objects or audio."""
        with open(os.path.join(folder, "images.xml"), "w") as f:
            f.write(fixtures.plain_images_xml("Harvest Monthly", pages))
        with open(os.path.join(folder, "cover.xml"), "w") as f:
            f.write(fixtures.cover_xml(add_cover=False, lock=False))
        shutil.copy(os.path.join(TEMPLATES, "ZodeZevizera", "res", "raw", "reader.html"), folder)

    @classmethod
    def tearDownClass(cls):
        cls.b.close()
        cls.server.shutdown()
        shutil.rmtree(cls.root, ignore_errors=True)

    # ------------------------------------------------------------ helpers
    def open(self, variant="ltr", width=400, height=700, keep_place=False, before="", scale=1):
        self.w, self.h = width, height
        # A fresh tab for every page load: Back must only walk the page's own layers, and an
        # earlier pinch must not leave touch input behind. Local storage stays (one profile);
        # the place reached by an earlier test is forgotten unless the test is about it.
        self.b.new_page()
        self.b.call("Page.addScriptToEvaluateOnNewDocument", source=BRIDGE_DOUBLE + (
            "" if keep_place else "localStorage.removeItem('quillbox.Harvest Monthly.page');") + before)
        self.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                    mobile=True)
        self.b.call("Page.navigate", url=self.base + variant + "/reader.html")
        self.b.wait_for("document.body && document.body.getAttribute('data-ready') === '1'")

    def js(self, expression):
        return self.b.eval(expression)

    def in_worker(self, expression):
        """The expression's value in the page's worker where it is not null (the drawing worker,
        for what only it has)."""
        b, page = self.b, self.b.session
        b.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)
        workers = [e["params"]["sessionId"] for e in b.events if e.get("method") == "Target.attachedToTarget"
                   and e["params"]["targetInfo"].get("type") == "worker"]
        try:
            for worker in reversed(workers):
                b.session = worker
                try:
                    value = b.eval(expression)
                except (RuntimeError, TimeoutError):
                    continue  # a worker of an earlier page, or one that ended
                if value is not None:
                    return value
        finally:
            b.session = page
        return None

    def tap(self, x, y, settle=True):
        for kind in ("mousePressed", "mouseReleased"):
            self.b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        if settle:  # a single tap acts once no second tap can follow
            self.b.wait_for("!QB.tapPending()")

    def pinch(self, x, y, factor):
        """Two fingers 80 px apart around (x, y) moving apart to factor times that."""
        for kind, half in (("touchStart", 40), ("touchMove", 40 * factor)):
            self.b.call("Input.dispatchTouchEvent", type=kind,
                        touchPoints=[{"x": x - half, "y": y, "id": 1}, {"x": x + half, "y": y, "id": 2}])
        self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def double_tap(self, x, y):
        """Two taps sent back to back, as a finger taps twice."""
        press = [("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
                 for kind in ("mousePressed", "mouseReleased")]
        self.b.call_all(press + press)
        self.b.wait_for("!QB.tapPending()")

    def swipe(self, x0, x1, y=None):
        y = y or self.h // 2
        self.b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x0, "y": y}])
        for k in range(1, 6):
            self.b.call("Input.dispatchTouchEvent", type="touchMove",
                        touchPoints=[{"x": x0 + (x1 - x0) * k / 5, "y": y}])
        self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def current(self):
        return self.js("QB.current()")

    def shot(self, name):
        self.b.screenshot(os.path.join(self.shots, name + ".png"))

    def settle(self):
        """Waits until the turn's slide-in has ended and the shown pages' pictures have loaded, so a
        screenshot shows the view as the reader sees it at rest."""
        self.b.wait_for("document.getAnimations().every(function(a){return a.playState !== 'running'}) && "
                        "[].every.call(document.querySelectorAll('#stage .page img.pageImage'), "
                        "function(i){return i.complete && i.naturalWidth > 0})")

    def start(self):
        self.b.click("#btnStart")
        self.b.wait_for("QB.current().length > 0 && !!document.querySelector('#stage .page')")

    def toast(self):
        return self.js("(function(t){return t.classList.contains('hidden') ? '' : t.textContent})"
                       "(document.getElementById('toast'))")

    # ------------------------------------------------------------ tests
    def test_cover_texts_and_orientation_lock(self):
        self.open()
        self.assertTrue(self.b.visible("#coverImage"))
        self.assertEqual(self.js("document.getElementById('btnStart').textContent"), "Begin reading")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#coverLinks button'),"
                                 "function(b){return b.textContent})"),
                         ["About the author", "Our blog", "Write to us"])
        self.b.wait_for("document.getElementById('coverImage').naturalWidth > 0")
        # Kept vertical: the app asks for ActivityInfo's portrait orientation.
        self.assertEqual(self.js("__qb.orientation"), [1])
        self.shot("01-cover")
        self.start()
        self.assertEqual(self.current(), [0])
        toolbar = self.js("[].map.call(document.querySelectorAll('#toolbar button:not(.hidden)'),"
                          "function(b){return b.textContent})")
        for text in ("Home", "Bookmark", "About the author", "Our blog", "Write to us", "Flip sound", "Page music"):
            self.assertIn(text, toolbar)

    def test_paging_by_swipe_tap_and_thumbnails(self):
        self.open()
        self.start()
        self.b.wait_for("document.querySelector('#stage .page img.pageImage').naturalWidth === 300")
        self.swipe(350, 50)
        self.assertEqual(self.current(), [1])
        self.tap(self.w - 30, self.h // 2)
        self.assertEqual(self.current(), [2])
        self.tap(30, self.h // 2)
        self.assertEqual(self.current(), [1])
        self.swipe(50, 350)
        self.assertEqual(self.current(), [0])
        self.swipe(50, 350)
        self.assertEqual(self.current(), [0])
        self.assertEqual(self.toast(), "This is the first page.")
        # A tap in the middle shows the bars: page number and the thumbnails strip.
        self.tap(self.w // 2, self.h // 2)
        self.assertTrue(self.b.visible("#toolbar"))
        self.assertEqual(self.js("document.getElementById('pageNumber').textContent"), "1 / 5")
        self.assertEqual(self.js("document.querySelectorAll('#thumbs .thumb').length"), 5)
        # Page 3 and 4 have no thumbnail of their own: the template's default picture stands in.
        self.assertTrue(self.js("document.querySelectorAll('#thumbs img')[2].src.indexOf('data:image/png') === 0"))
        self.shot("02-page1-bars")
        self.js("document.querySelectorAll('#thumbs .thumb')[4].click()")
        self.assertEqual(self.current(), [4])
        self.tap(self.w - 30, self.h // 2)
        self.assertEqual(self.current(), [4])
        self.assertEqual(self.toast(), "This is the last page.")

    def test_page_objects(self):
        self.open()
        self.start()
        # Text sizes follow the page picture's own width, known only once it has loaded.
        self.b.wait_for("document.querySelector('#stage .page img.pageImage').naturalWidth === 300")
        text = "document.querySelector('#stage .obj.text')"
        self.assertEqual(self.js(text + ".textContent"), "Red bold words\nsecond line")
        style = self.js("(function(s){return [s.color, s.fontWeight, s.textDecorationLine, s.backgroundColor,"
                        " s.fontFamily]})(getComputedStyle(%s))" % text)
        self.assertEqual(style[:4], ["rgb(255, 0, 0)", "700", "underline", "rgb(255, 255, 255)"])
        self.assertIn("Sans", style[4])
        # 10 pt on a 300-pixel-wide picture, scaled to the page's shown width.
        width = self.js("document.querySelector('#stage .page').clientWidth")
        self.assertAlmostEqual(self.js("parseFloat(getComputedStyle(%s).fontSize)" % text),
                               10 * 96 / 72 * width / 300, delta=0.1)
        self.shot("03-page1-objects")
        # Web link: opened outside the app, with a scheme added.
        self.b.click("#stage .obj.link[data-link^='www']")
        self.assertEqual(self.js("__qb.opened"), ["http://www.example.org/news"])
        # Page link to the third page (index 2).
        self.b.click("#stage .obj.link[data-link='2']")
        self.assertEqual(self.current(), [2])
        # The PDF page is drawn by pdf.js; its link points at a PDF page left out of the magazine.
        self.b.wait_for("!!document.querySelector('#stage .page[data-rendered]')")
        self.assertTrue(self.js("(function(i){var c = document.createElement('canvas'); c.width = i.naturalWidth;"
                                "c.height = i.naturalHeight; var x = c.getContext('2d'); x.drawImage(i, 0, 0);"
                                "var d = x.getImageData(c.width/2, c.height/10, 1, 1).data;"
                                "return d[2] > 200 && d[0] < 240})"
                                "(document.querySelector('#stage img.pdfImage'))"))
        self.shot("04-pdf-page")
        self.b.click("#stage .obj.link")
        self.assertEqual(self.toast(), "Page numbering does not exist.")
        self.assertEqual(self.current(), [2])
        # Page 2: image object going to page 1, an audio player and an animated GIF.
        self.js("QB.current() && document.querySelectorAll('#thumbs .thumb')[1].click()")
        self.assertEqual(self.js("document.querySelector('#stage .kind3 audio').getAttribute('src')"),
                         "embedded_audio2_2.wav")
        self.b.wait_for("document.querySelector('#stage .kind5 img').naturalWidth === 16")
        self.shot("05-page2-media")
        self.b.click("#stage .kind2")
        self.assertEqual(self.current(), [0])
        # Page 4: a web video with its preview picture.
        self.js("document.querySelectorAll('#thumbs .thumb')[3].click()")
        self.assertEqual(self.js("document.querySelector('#stage video').getAttribute('poster')"),
                         "embedded_preview4_1.png")

    def test_pdf_pages_drawn_ahead_in_the_worker(self):
        self.open(before=PAGE_DRAWS)
        self.start()
        self.js("QB.goTo(1)")
        # The PDF page after the shown one is drawn before anyone turns to it, by pdf.js in the
        # reader's drawing worker: nothing is drawn in the page, and the in-page fallback would
        # have put pdf.js's parser on the page.
        self.b.wait_for("QB.pdfDrawn(2) > 0")
        self.assertEqual(self.js("__draws"), 0)
        self.assertFalse(self.js("!!window.pdfjsWorker"))
        self.tap(self.w - 30, self.h // 2)
        self.assertEqual(self.current(), [2])
        # Shown as a picture, not as a canvas: a canvas in the page is copied on the page's thread.
        self.assertTrue(self.js("!!document.querySelector('#stage .page[data-rendered] img.pdfImage')"))
        self.assertFalse(self.js("!!document.querySelector('#stage canvas')"))
        # Drawn pixel for pixel: the picture is as wide as the page's device pixels.
        self.assertAlmostEqual(self.js("QB.pdfDrawn(2)"), self.js("document.querySelector('#stage .page').clientWidth"),
                               delta=2)
        # As wallpaper, the PDF page comes with its white paper, not transparent.
        self.tap(self.w // 2, self.h // 2)
        self.b.click("#btnWallpaper")
        self.b.click("#dialogOk")
        corner = self.js("new Promise(function(done){var i = new Image(); i.onload = function(){"
                         "var c = document.createElement('canvas'); c.width = i.width; c.height = i.height;"
                         "var x = c.getContext('2d'); x.drawImage(i, 0, 0);"
                         "done([].slice.call(x.getImageData(2, 2, 1, 1).data))};"
                         "i.src = __qb.wallpaper})")
        self.assertEqual(corner, [255, 255, 255, 255])

    def test_pdf_pages_shown_when_the_picture_worker_fails(self):
        # pdf.js draws in the page, and every worker dies on the first picture handed to it, or the
        # browser cannot copy the canvas for it: the canvas encodes the picture itself and the page
        # is shown all the same.
        dies = ("(function(W){window.Worker = function(url, options){var w = new W(url, options),"
                "post = w.postMessage; w.postMessage = function(m, t){if (m && m.bitmap) {"
                "setTimeout(function(){w.onerror(new Event('error'))}, 0); return;} return post.call(w, m, t)};"
                "return w}})(window.Worker);")
        no_copy = "window.createImageBitmap = function(){return Promise.reject(new Error('no copy'))};"
        for before in (dies, no_copy):
            self.open(before=NO_DRAWER + before)
            self.start()
            self.js("QB.goTo(2)")
            self.b.wait_for("!!document.querySelector('#stage .page[data-rendered] img.pdfImage')")
            self.assertEqual(self.js("document.querySelector('#stage img.pdfImage').naturalWidth"),
                             self.js("QB.pdfDrawn(2)"))
            self.assertGreater(self.js("QB.pdfDrawn(2)"), 100)

    def test_pdf_pages_shown_when_the_pdfjs_worker_cannot_start(self):
        # No worker can be made at all: pdf.js runs its worker's script in the page. With no drawing
        # worker, pdf.js's worker handed the script's text fails before it is up, after pdf.js's own
        # script has loaded and the reader has seen it (the error comes two tasks after the script's
        # load event): pdf.js starts a worker from the script's address itself.
        none = "window.Worker = function(){throw new Error('no workers')};"
        fails = ("(function(W){window.Worker = function(url, options){var w = new W(url, options),"
                 "post = w.postMessage; w.postMessage = function(m, t){if (typeof m === 'string') {"
                 "document.addEventListener('load', function(e){if (e.target.tagName !== 'SCRIPT') return;"
                 "setTimeout(function(){setTimeout(function(){w.dispatchEvent(new Event('error'))}, 0)}, 0)}, true);"
                 "return;} return post.call(w, m, t)}; return w}})(window.Worker);")
        for before, in_page in ((none, True), (NO_DRAWER + fails, False)):
            self.open(before=before)
            self.start()
            self.js("QB.goTo(2)")
            self.b.wait_for("!!document.querySelector('#stage .page[data-rendered] img.pdfImage')")
            self.assertGreater(self.js("QB.pdfDrawn(2)"), 100)
            self.assertEqual(self.js("!!window.pdfjsWorker"), in_page)

    def test_pdf_pages_drawn_in_the_page_once_the_drawing_worker_fails(self):
        # The drawing worker fails while it draws the second page, ahead, having drawn the first:
        # that page is drawn by pdf.js in the page, which opens the PDF again, and its text comes
        # all the same.
        fails = ("(function(W){window.Worker = function(u, o){var w = new W(u, o), post = w.postMessage, n = 0;"
                 "w.postMessage = function(m, t){if (m && m.qb && m.do === 'draw' && ++n === 2) {"
                 "setTimeout(function(){w.dispatchEvent(new Event('error'))}, 0); return;} return post.call(w, m, t)};"
                 "return w}})(window.Worker);")
        self.open("text", before=PAGE_DRAWS + fails)
        self.b.wait_for("QB.pdfDrawn(0) > 0", timeout=120)
        self.assertEqual(self.js("__draws"), 0)
        self.b.wait_for("QB.pdfDrawn(1) > 0", timeout=120)
        self.assertGreater(self.js("__draws"), 0)
        self.assertFalse(self.js("QB.pdfFailed(1)"))
        self.js("QB.goTo(1)")
        self.b.wait_for("!!document.querySelector('#stage .page[data-index=\"1\"] .textLayer .textPart')")

    def test_first_pdf_page_shows_the_builders_picture_until_pdfjs_has_drawn_it(self):
        # The bridge double notes what the page shows when pdf.js's scripts are first asked for.
        note = ("(function(text){QuillboxApp.text = function(id){"
                "if (!window.__atPdfjs && (id === QB_RES.pdfjs[0] || id === QB_RES.pdfjsWorker[0])) {"
                "var p = document.querySelector('#stage img.pagePicture'), page = document.querySelector('#stage .page');"
                "window.__atPdfjs = {picture: !!p && p.complete && p.naturalWidth > 0,"
                "box: page ? [].slice.call(Object.values(page.getBoundingClientRect().toJSON())) : []}}"
                "return text(id)}})(QuillboxApp.text);")
        for variant, pictured in (("pictured", True), ("text", False)):
            with self.subTest(variant=variant):
                self.open(variant, before=note)
                self.b.wait_for("!!document.querySelector('#stage .page[data-rendered] img.pdfImage')")
                seen = self.js("window.__atPdfjs")
                # With a picture, pdf.js is fetched only once the picture shows; old data without one
                # opens on pdf.js's drawing as before.
                self.assertEqual(seen["picture"], pictured)
                self.assertFalse(self.js("!!document.querySelector('#stage .pagePicture')"))
                if pictured:
                    # The drawing took the picture's place in the same box.
                    box = self.js("[].slice.call(Object.values(document.querySelector('#stage .page')"
                                  ".getBoundingClientRect().toJSON()))")
                    for was, now in zip(seen["box"], box):
                        self.assertAlmostEqual(was, now, delta=1)
                    self.b.wait_for("!!document.querySelector('#stage .textLayer .textPart')")

    def test_builders_picture_stays_when_the_pdf_cannot_be_drawn(self):
        self.open("pictured-broken")
        self.b.wait_for("!!document.querySelector('#stage img.pagePicture') && "
                        "document.querySelector('#stage img.pagePicture').naturalWidth > 1000")
        self.b.wait_for("QB.pdfFailed(0)")
        self.assertTrue(self.js("!!document.querySelector('#stage img.pagePicture')"))
        # As wallpaper the page gives its picture, never the PDF file.
        self.tap(self.w // 2, self.h // 2)
        self.b.click("#btnWallpaper")
        self.b.click("#dialogOk")
        self.assertEqual(self.js("__qb.wallpaper"), "pdfpage1.jpg")

    def test_fonts_do_not_pile_up_while_turning(self):
        # pdf.js is asked every few pages to let go of what it parsed and then sends its fonts
        # again under new names. The PDF's one font is not in the file (Times-Roman, unembedded):
        # it is looked up among the system's fonts once, however often pdf.js lets go of it, in the
        # drawing worker and in the page alike.
        lookups = ("self.__lookups = 0; (function (F) { self.FontFace = function (name, src, how) {"
                   " if (typeof src === 'string' && src.indexOf('local(') >= 0) __lookups++;"
                   " return new F(name, src, how); }; self.FontFace.prototype = F.prototype; })(self.FontFace)")
        counted = "typeof __lookups === 'number' ? [__lookups, (self.document || self).fonts.size] : null"
        for where, before, read in (("worker", in_workers(lookups), self.in_worker),
                                    ("page", NO_DRAWER + lookups + ";", self.js)):
            with self.subTest(where=where):
                self.open("text", before=before)
                # Each jump leaves two or three drawn pages behind.
                for k in [4, 0] * 4:
                    self.js("QB.goTo(%d)" % k)
                    self.b.wait_for("QB.pdfDrawn(%d) > 0" % k, timeout=120)
                found, fonts = read(counted)
                self.assertLessEqual(fonts, 2)
                self.assertEqual(found, 1)

    def test_render_of_a_page_left_behind_is_cancelled(self):
        self.open()
        self.start()
        # Through the PDF page and on before it is drawn: its render is cancelled, not finished.
        self.js("QB.goTo(2); QB.goTo(4)")
        self.b.wait_for("QB.pdfCancelled() === 1")
        self.js("QB.goTo(0)")
        self.b.wait_for("!!document.querySelector('#stage .page img.pageImage').complete")
        self.assertEqual(self.js("QB.pdfDrawn(2)"), 0)
        # Coming back draws it.
        self.js("QB.goTo(2)")
        self.b.wait_for("QB.pdfDrawn(2) > 0")

    def test_drawing_ahead_holds_still_while_text_is_put_in(self):
        # pdf.js draws in the page. Each animation frame notes whether it drew on the (unshown)
        # drawing canvas in it and whether a part of a text layer went into a page in it.
        frames = ("window.__frame = 0; window.__drew = {}; window.__text = {};"
                  "(function(raf){window.requestAnimationFrame = function(cb){return raf.call(window, function(t){"
                  "__frame = t; cb(t)})}})(window.requestAnimationFrame);"
                  "(function(P){['fillText', 'fill', 'stroke', 'drawImage'].forEach(function(m){var f = P[m];"
                  "P[m] = function(){if (!this.canvas.isConnected) __drew[__frame] = 1; return f.apply(this, arguments)}})})"
                  "(CanvasRenderingContext2D.prototype);"
                  "new MutationObserver(function(l){l.forEach(function(r){[].forEach.call(r.addedNodes, function(n){"
                  "if (n.classList && n.classList.contains('textPart') && n.closest('#stage')) __text[__frame] = 1})})})"
                  ".observe(document, {childList: true, subtree: true});")
        self.open("text", before=NO_DRAWER + frames)
        self.b.wait_for("QB.current().length > 0")
        for k in range(1, self.TEXT_PAGES):
            # Turned to as soon as it is drawn, while the page after it is being drawn ahead.
            self.b.wait_for("QB.pdfDrawn(%d) > 0" % k)
            self.js("QB.goTo(%d)" % k)
            self.b.wait_for("!!document.querySelector('#stage .page[data-index=\"%d\"] .textLayer')" % k)
        # The last page's text is all put in, in parts, and the drawing ahead went on afterwards.
        self.b.wait_for("document.querySelectorAll('#stage .textLayer .textPart').length === "
                        "document.querySelector('#stage .textLayer').parts.length")
        self.b.wait_for("QB.pdfDrawn(%d) > 0" % (self.TEXT_PAGES - 2))
        # Text went in part by part (a page's layer may also go in whole, when it was laid out
        # before the page was shown) and drawing went on ahead, and no frame held both. How many
        # frames that took depends on the machine, so it is not counted here.
        text, drew = self.js("Object.keys(__text)"), self.js("Object.keys(__drew)")
        self.assertTrue(text and drew)
        self.assertEqual(sorted(set(text) & set(drew)), [])

    def test_drawing_ahead_holds_still_while_a_finger_is_on_the_page(self):
        # pdf.js draws in the page: the shown page is drawn all the same, and the page after it
        # waits for the finger. The drawing worker draws on another core and does not wait.
        for where, before in (("page", NO_DRAWER), ("worker", "")):
            with self.subTest(where=where):
                self.open("text", before=PAGE_DRAWS + before)
                self.b.call("Input.dispatchTouchEvent", type="touchStart",
                            touchPoints=[{"x": self.w / 2, "y": self.h / 2}])
                self.b.wait_for("QB.pdfDrawn(0) > 0", timeout=120)
                if where == "worker":
                    self.b.wait_for("QB.pdfDrawn(1) > 0", timeout=120)
                else:
                    drawn = self.js("__draws")
                    time.sleep(1)
                    self.assertEqual(self.js("__draws"), drawn)
                    self.assertEqual(self.js("QB.pdfDrawn(1)"), 0)
                self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
                self.b.wait_for("QB.pdfDrawn(1) > 0", timeout=120)

    def test_pdf_page_drawn_again_when_zoomed(self):
        self.open()
        self.start()
        self.js("QB.goTo(2)")
        self.b.wait_for("!!document.querySelector('#stage .page[data-rendered]')")
        width = self.js("QB.pdfDrawn(2)")
        cx, cy = self.w // 2, self.h // 2
        self.pinch(cx, cy, 3)
        # Three times the size after the pinch: the page is drawn three times finer.
        self.b.wait_for("QB.pdfDrawn(2) >= %d" % (3 * width - 3))
        self.assertTrue(self.js("document.querySelector('#stage .page img.pdfImage').naturalWidth === QB.pdfDrawn(2)"))
        self.shot("14-pdf-zoomed")
        # The fine drawing goes once the page is left.
        self.js("QB.goTo(0)")
        self.assertEqual(self.js("QB.pdfDrawn(2) === 0 || QB.pdfDrawn(2) < %d" % (2 * width)), True)

    def test_zoomed_part_of_a_pdf_page_drawn_finer_than_the_whole_page_can_be(self):
        # Three device pixels per CSS pixel and 4x: the whole page would take 12 times its CSS
        # width, past what one drawing may hold, so the part on the screen is drawn finer.
        self.open(scale=3)
        self.start()
        self.js("QB.goTo(2)")
        self.b.wait_for("!!document.querySelector('#stage .page[data-rendered]')")
        self.assertIsNone(self.js("QB.pdfDetail(2)"))
        cx, cy = self.w // 2, self.h // 2
        self.pinch(cx, cy, 4)
        self.b.wait_for("!!QB.pdfDetail(2)", timeout=60)
        # The part on the screen, in the page's CSS pixels: the view's 400x700 at 4x, around its middle.
        seen = self.js("(function(){var p = document.querySelector('#stage .page'), r = p.getBoundingClientRect(),"
                       "v = document.getElementById('viewport').getBoundingClientRect(), s = r.width / p.cssWidth;"
                       "return [(Math.max(r.left, v.left) - r.left) / s, (Math.max(r.top, v.top) - r.top) / s,"
                       "(Math.min(r.right, v.right) - r.left) / s, (Math.min(r.bottom, v.bottom) - r.top) / s]})()")
        d = self.js("QB.pdfDetail(2)")
        self.assertAlmostEqual(d["k"], 12, places=2)
        self.assertLessEqual((d["x0"], d["y0"]), (seen[0] + 0.01, seen[1] + 0.01))
        self.assertGreaterEqual((d["x1"], d["y1"]), (seen[2] - 0.01, seen[3] - 0.01))
        # Drawn pixel for pixel: twelve device pixels a CSS pixel of the page, finer than the whole
        # page's drawing, which stays under it.
        self.assertAlmostEqual(d["naturalWidth"], (d["x1"] - d["x0"]) * 12, delta=1)
        self.assertLess(self.js("QB.pdfDrawn(2)") / self.js("document.querySelector('#stage .page').cssWidth"), 12)
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#stage .page > img'), function(i){"
                                 "return i.className})"), ["pageImage pdfImage", "pdfDetail"])
        self.shot("14b-pdf-zoomed-detail")
        # Panned past its margin: the part now on the screen is drawn, and replaces the old one.
        x0 = d["x0"]
        for _ in range(2):
            self.swipe(50, 350)
        self.b.wait_for("QB.pdfDetail(2) && QB.pdfDetail(2).x0 < %r" % (x0 - 100), timeout=60)
        self.assertEqual(self.js("document.querySelectorAll('#stage .pdfDetail').length"), 1)
        # Zoomed out, it goes.
        self.double_tap(cx, cy)
        self.b.wait_for("document.getElementById('stage').style.transform === ''")
        self.assertIsNone(self.js("QB.pdfDetail(2)"))
        self.assertEqual(self.js("document.querySelectorAll('#stage .pdfDetail').length"), 0)

    def test_text_of_pages_for_selection_and_screen_readers(self):
        self.open()
        self.start()
        # A picture page carries its search text for screen readers, out of sight.
        self.assertEqual(self.js("document.querySelector('#stage .srText').textContent"),
                         "Spring planting starts early this year.")
        self.assertLessEqual(self.js("document.querySelector('#stage .srText').getBoundingClientRect().width"), 1)
        # A PDF page has pdf.js's text layer: transparent text over the words of the picture.
        self.js("QB.goTo(2)")
        # It comes in parts, a part per frame, until the whole page's text is there.
        self.b.wait_for("!!document.querySelector('#stage .textLayer[data-ready]')")
        self.b.wait_for("(function(l){return l.parts.length > 0 && l.parts.every(function(p){"
                        "return p.parentNode === l})})(document.querySelector('#stage .textLayer'))")
        self.assertIn("Quarterly harvest report", self.js("document.querySelector('#stage .textLayer').textContent"))
        span = self.js("(function(){var s = [].filter.call(document.querySelectorAll('#stage .textLayer span'),"
                       "function(e){return e.textContent === 'PDF page one'})[0], r = s.getBoundingClientRect(),"
                       "p = s.closest('.page').getBoundingClientRect();"
                       "return [(r.left - p.left) / p.width, (r.top - p.top) / p.height, r.width / p.width,"
                       "getComputedStyle(s).color]})()")
        # Drawn at x 60 and baseline 400 of a 420 x 595 point page, 36 points high.
        self.assertAlmostEqual(span[0], 60 / 420, delta=0.02)
        self.assertAlmostEqual(span[1], (595 - 400 - 36 * 0.9) / 595, delta=0.03)
        self.assertGreater(span[2], 0.4)
        self.assertEqual(span[3], "rgba(0, 0, 0, 0)")
        # Selectable and copyable: a selection over the layer reads its words.
        self.js("getSelection().selectAllChildren(document.querySelector('#stage .textLayer'))")
        self.assertIn("PDF page one", self.js("getSelection().toString()"))
        self.shot("15-text-layer-selected")
        self.js("getSelection().removeAllRanges()")

    # Records the links that light up, whatever becomes of their page afterwards.
    LIT = ("window.__lit = []; new MutationObserver(function(l){l.forEach(function(r){"
           "if (r.target.classList.contains('tapped')) __lit.push(r.target.getAttribute('data-link'))})})"
           ".observe(document, {attributes: true, attributeFilter: ['class'], subtree: true});")

    def link_rect(self, value):
        return self.js("(function(r){return {l: r.left, t: r.top, r: r.right, b: r.bottom}})(document.querySelector("
                       "'#stage .obj.kind0[data-link=\"%s\"]').getBoundingClientRect())" % value)

    def test_a_tap_goes_to_the_nearest_link_within_reach(self):
        # Page 1 has two tiny page links side by side, 11 pixels apart, as PDFs make them.
        self.open(before=self.LIT)
        self.start()
        three, four = self.link_rect("3"), self.link_rect("4")
        page_width = self.js("document.querySelector('#stage .page').getBoundingClientRect().width")
        # A link's box is its own area, which lights up when hit: no grown box covers a neighbour.
        self.assertAlmostEqual(three["r"] - three["l"], 0.02 * page_width, delta=0.5)
        mid3, mid4 = (three["l"] + three["r"]) / 2, (four["l"] + four["r"]) / 2
        middle_y = (three["t"] + three["b"]) / 2
        gap = (three["r"] + four["l"]) / 2
        cases = [("8 px above the first", mid3, three["t"] - 8, "3"),
                 ("20 px below the second", mid4, four["b"] + 20, "4"),
                 ("between them, nearer the second", gap + 2, middle_y, "4"),
                 ("between them, nearer the first", gap - 2, middle_y, "3"),
                 ("23 px beside the second", four["r"] + 23, middle_y, "4"),
                 ("26 px above the first: out of reach", mid3, three["t"] - 26, None)]
        for name, x, y, link in cases:
            with self.subTest(name):
                self.js("QB.goTo(0); __lit = []")
                self.b.wait_for("document.getAnimations().length === 0")  # the slide-in moves the links
                self.tap(x, y)
                self.assertEqual(self.js("__lit"), [link] if link else [])
                self.assertEqual(self.current(), [int(link)] if link else [0])
        # The tap out of reach was a tap in the page's middle: it showed the bars.
        self.assertTrue(self.b.visible("#toolbar"))
        self.js("QB.goTo(0)")
        self.b.wait_for("document.getAnimations().length === 0")
        self.js("document.querySelector('#stage .obj.kind0[data-link=\"3\"]').classList.add('tapped')")
        self.shot("16-link-tap-area")

    def test_taps_on_the_turn_zones_turn_at_once(self):
        self.open()
        self.start()
        # The page has turned when the tap has been handled: no wait for a second tap.
        self.tap(self.w - 30, self.h // 2, settle=False)
        self.assertEqual(self.current(), [1])
        self.assertFalse(self.js("QB.tapPending()"))
        # Two quick taps on a turn zone turn two pages and zoom nothing.
        self.double_tap(self.w - 30, self.h // 2)
        self.assertEqual(self.current(), [3])
        self.assertEqual(self.js("document.getElementById('stage').style.transform"), "")
        self.double_tap(30, self.h // 2)
        self.assertEqual(self.current(), [1])
        # A link on a page that is not zoomed is followed at once too.
        self.js("QB.goTo(0)")
        link = self.link_rect("2")
        self.tap((link["l"] + link["r"]) / 2, (link["t"] + link["b"]) / 2, settle=False)
        self.assertEqual(self.current(), [2])

    def test_no_link_followed_while_a_double_tap_may_come_on_a_zoomed_page(self):
        self.open(before=self.LIT)
        self.start()
        link = self.link_rect("2")  # a page link across page 1
        # Zoomed in just above the link, which stays in sight.
        x, y = self.w // 2, link["t"] - 40
        self.double_tap(x, y)
        self.assertIn("scale(2.5)", self.js("document.getElementById('stage').style.transform"))
        self.assertEqual((self.current(), self.js("__lit")), ([0], []))
        # Zoomed in, a double tap on the link zooms out and follows nothing.
        link = self.link_rect("2")
        self.double_tap(x, (link["t"] + link["b"]) / 2)
        self.assertEqual(self.js("document.getElementById('stage').style.transform"), "")
        self.assertEqual((self.current(), self.js("__lit")), ([0], []))
        # Zoomed in, a single tap on the link follows it once no second tap has come.
        self.double_tap(x, y)
        link = self.link_rect("2")
        self.tap(x, (link["t"] + link["b"]) / 2)
        self.assertEqual((self.current(), self.js("__lit")), ([2], ["2"]))

    def test_resume_at_the_last_page_after_a_restart(self):
        self.open()
        self.start()
        self.js("QB.goTo(3)")
        self.open(keep_place=True)
        self.start()
        self.assertEqual(self.current(), [3])
        self.open("rtl", keep_place=True)  # no cover: the reader opens on the page directly
        self.assertEqual(self.current(), [3])
        self.shot("18-resumed")

    def test_double_tap_zooms_at_the_point_and_back(self):
        self.open()
        self.start()
        x, y = 180, 200  # the middle third of the view
        self.double_tap(x, y)
        self.assertEqual(self.current(), [0])
        transform = self.js("document.getElementById('stage').style.transform")
        self.assertIn("scale(2.5)", transform)
        # The tapped point stays under the finger.
        point = self.js("(function(){var r = document.getElementById('stage').getBoundingClientRect();"
                        "var v = document.getElementById('viewport').getBoundingClientRect();"
                        "return [r.left + (%d - v.left) / v.width * r.width, r.top + (%d - v.top) / v.height * r.height]})()"
                        % (x, y))
        self.assertAlmostEqual(point[0], x, delta=1)
        self.assertAlmostEqual(point[1], y, delta=1)
        self.shot("19-double-tap-zoom")
        self.double_tap(x, y)
        self.assertEqual(self.js("document.getElementById('stage').style.transform"), "")

    def test_page_follows_the_finger(self):
        self.open()
        self.start()
        y = self.h // 2
        self.b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": 300, "y": y}])
        self.b.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": 260, "y": y}])
        self.b.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": 220, "y": y}])
        self.assertEqual(self.js("document.getElementById('stage').style.transform"), "translateX(-80px)")
        self.shot("20-swipe-follows")
        # Let go short of a turn: the page slides back.
        self.b.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": 270, "y": y}])
        self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.assertEqual(self.current(), [0])
        self.assertEqual(self.js("document.getElementById('stage').style.transform"), "")
        self.swipe(350, 50)
        self.assertEqual(self.current(), [1])

    def test_long_strip_loads_what_it_shows_and_opens_at_the_current_page(self):
        self.open("long")
        self.js("QB.goTo(45)")
        self.b.wait_for("QB.current()[0] === 45")
        loaded = ("[].filter.call(document.querySelectorAll('#thumbs img'), function(i){"
                  "return i.complete && i.naturalWidth > 0}).length")
        # The strip is hidden: none of its pictures are loaded, even once the page itself is.
        self.b.wait_for("(function(i){return !!i && i.complete && i.naturalWidth > 0})"
                        "(document.querySelector('#stage .page[data-index=\"45\"] img'))", timeout=60)
        self.assertEqual(self.js(loaded), 0)
        self.tap(self.w // 2, self.h // 2)
        self.assertTrue(self.b.visible("#thumbs"))
        inside = ("(function(){var t=document.querySelectorAll('#thumbs .thumb')[%d].getBoundingClientRect(),"
                  "b=document.getElementById('thumbs').getBoundingClientRect();"
                  "return t.left >= b.left && t.right <= b.right})()")
        self.assertTrue(self.js(inside % 45))
        self.b.wait_for("[44, 45, 46].every(function(k){"
                        "return document.querySelectorAll('#thumbs img')[k].naturalWidth > 0})")
        self.assertTrue(self.js(inside % 45))  # still there once its neighbours have loaded
        count = self.js(loaded)
        self.assertGreater(count, 0)
        self.assertLess(count, self.LONG_PAGES // 2)
        self.shot("23-long-strip-at-page-46")
        # Turning pages with the strip open keeps the current page in it.
        self.js("QB.goTo(5)")
        self.b.wait_for("QB.current()[0] === 5")
        self.assertTrue(self.js(inside % 5))

    def test_night_mode_and_right_to_left_strip(self):
        self.open("rtl")
        self.js("QB.goTo(2)")
        self.b.wait_for("!!document.querySelector('#stage .page[data-rendered]')")
        self.tap(self.w // 2, self.h // 2)
        self.b.click("#btnNight")
        self.assertTrue(self.js("document.body.classList.contains('night')"))
        self.assertIn("invert", self.js("getComputedStyle(document.querySelector('#stage img.pdfImage')).filter"))
        # The strip runs right to left: page 1 at the right end.
        xs = self.js("[].map.call(document.querySelectorAll('#thumbs .thumb'), function(t){"
                     "return t.getBoundingClientRect().left})")
        self.assertEqual(xs, sorted(xs, reverse=True))
        self.shot("21-night-rtl-strip")
        self.open("rtl")  # kept after a restart
        self.assertTrue(self.js("document.body.classList.contains('night')"))
        self.b.click("#btnNight")
        self.assertFalse(self.js("document.body.classList.contains('night')"))

    def test_table_of_contents(self):
        self.open()
        self.start()
        self.tap(self.w // 2, self.h // 2)
        self.assertTrue(self.b.visible("#btnContents"))
        self.b.click("#btnContents")
        rows = self.js("[].map.call(document.querySelectorAll('#panelBody .entry'), function(r){"
                       "return [r.querySelector('.main').firstChild.textContent, +r.getAttribute('data-page'),"
                       "parseFloat(r.style.paddingLeft)]})")
        self.assertEqual(rows, [["Spring", 0, 0], ["Harvest report", 2, 18], ["Index", 4, 0]])
        self.shot("22-contents")
        self.b.click("#panelBody .entry[data-page='2'] .main")
        self.assertEqual(self.current(), [2])
        # A magazine without contents.xml shows no contents button.
        self.open("rtl")
        self.tap(self.w // 2, self.h // 2)
        self.assertFalse(self.b.visible("#btnContents"))

    def test_contents_grouped_by_document(self):
        # Two PDFs, each with an outline, and a picture page between them.
        folder = os.path.join(self.root, "twodocs")
        if not os.path.isdir(folder):
            os.makedirs(folder)
            for name in ("pdffile1.pdf", "pdffile2.pdf"):
                fixtures.pdf(os.path.join(folder, name))
            fixtures.page_picture(os.path.join(folder, "image3.png"), "3", fixtures.COLOURS[2])
            self.plain_magazine(folder, [(1, 0, "pdffile1.pdf", ""), (1, 1, "pdffile1.pdf", ""),
                                         (0, 0, "image3.png", ""), (1, 0, "pdffile2.pdf", ""),
                                         (1, 1, "pdffile2.pdf", "")])
            entries = [(0, 0, "Harvest"), (1, 1, "Pruning"), (3, 0, "Orchard"), (4, 1, "Cider")]
            with open(os.path.join(folder, "contents.xml"), "w") as f:
                f.write(fixtures.contents_xml(entries))
        self.open("twodocs")
        self.tap(self.w // 2, self.h // 2)
        self.b.click("#btnContents")
        groups = self.js("[].map.call(document.querySelectorAll('#panelBody .group'), function(g){"
                         "return [document.getElementById(g.getAttribute('aria-labelledby')).textContent,"
                         "[].map.call(g.querySelectorAll('.entry'), function(r){"
                         "return [r.querySelector('.main').firstChild.textContent, +r.getAttribute('data-page')]})]})")
        # Each document under its heading, with the pages it has in the magazine.
        self.assertEqual(groups, [["Part 11\u20132", [["Harvest", 0], ["Pruning", 1]]],
                                  ["Part 24\u20135", [["Orchard", 3], ["Cider", 4]]]])
        self.shot("24-contents-two-documents")
        self.b.click("#panelBody .entry[data-page='3'] .main")
        self.assertEqual(self.current(), [3])

    def test_night_mode_treats_picture_and_pdf_pages_alike(self):
        self.open()
        self.start()
        self.tap(self.w // 2, self.h // 2)
        self.b.click("#btnNight")
        self.assertEqual(self.js("document.getElementById('btnNight').getAttribute('aria-pressed')"), "true")
        filters = []
        for page in (0, 2):
            self.js("QB.goTo(%d)" % page)
            self.b.wait_for("!!document.querySelector('#stage .page img.pageImage')")
            filters.append(self.js("getComputedStyle(document.querySelector('#stage .page img.pageImage')).filter"))
        self.assertIn("invert", filters[0])
        self.assertEqual(filters[0], filters[1])
        self.js("QB.goTo(0)")
        self.settle()
        self.shot("25-night-picture-page")
        self.b.click("#btnNight")  # leave the stored switch as the other tests expect it

    def unnamed_controls(self):
        """Controls in the accessibility tree that a screen reader could not name."""
        self.b.call("Accessibility.enable")
        nodes = self.b.call("Accessibility.getFullAXTree")["nodes"]
        roles = {"button", "link", "textbox", "searchbox", "toggleButton", "checkbox", "combobox"}
        return [n["role"]["value"] + " " + str(n.get("backendDOMNodeId")) for n in nodes
                if not n.get("ignored") and n.get("role", {}).get("value") in roles
                and not n.get("name", {}).get("value", "").strip()]

    def test_every_control_has_a_name_from_the_in_app_texts(self):
        self.open()
        self.assertEqual(self.js("document.documentElement.lang"), "en-GB")
        self.assertEqual(self.unnamed_controls(), [])
        self.start()
        self.tap(self.w // 2, self.h // 2)
        self.assertEqual(self.unnamed_controls(), [])
        names = self.js("[].map.call(['btnContents', 'btnSearch', 'btnNight', 'btnGoto', 'btnWallpaper'], function(id){"
                        "return document.getElementById(id).getAttribute('aria-label')})")
        self.assertEqual(names, ["Table of contents", "Find", "Night reading", "Go to a page", "Make it the wallpaper"])
        self.assertEqual(self.js("document.querySelectorAll('#thumbs .thumb')[1].getAttribute('aria-label')"), "Page 2")
        self.assertEqual(self.js("document.querySelector('#stage .obj.kind0[data-link=\"2\"]').getAttribute('aria-label')"),
                         "Page 3")
        # Panels are titled with texts; their controls are named too.
        for button, title in (("#btnContents", "Table of contents"), ("#btnSearch", "Find"),
                              ("#btnBookmarks", "Bookmarks")):
            with self.subTest(title):
                self.b.click(button)
                self.assertEqual(self.js("document.getElementById('panelTitle').textContent"), title)
                if title == "Find":
                    self.js("document.getElementById('searchInput').value = 'zzz'")
                    self.b.click("#searchBox button")
                    self.assertEqual(self.js("document.querySelector('#searchResults').textContent"), "No page has it.")
                if title == "Bookmarks":
                    self.b.click("#btnAddBookmark")
                    self.b.click("#dialogOk")
                    self.assertEqual(self.js("document.querySelector('.bookmark button').getAttribute('aria-label')"),
                                     "Remove")
                self.assertEqual(self.unnamed_controls(), [])
                self.b.click("#btnReturn")
                self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
        self.js("localStorage.removeItem('quillbox.Harvest Monthly.bookmarks')")

    def test_toast_above_the_bars(self):
        self.open()
        self.start()
        self.tap(self.w // 2, self.h // 2)
        self.tap(30, self.h // 2)
        self.assertEqual(self.toast(), "This is the first page.")
        toast, bar = self.js("[document.getElementById('toast').getBoundingClientRect().bottom,"
                             "document.getElementById('bottom').getBoundingClientRect().top]")
        self.assertLessEqual(toast, bar)

    def test_bars_of_a_phone_held_sideways_take_one_row_and_hide(self):
        self.open(width=915, height=412)
        self.start()
        self.tap(self.w // 2, self.h // 2)
        self.assertTrue(self.b.visible("#toolbar"))
        rows = self.js("(function(){var tops = {}; [].forEach.call(document.querySelectorAll("
                       "'#toolbar button:not(.hidden)'), function(b){tops[Math.round(b.getBoundingClientRect().top)] = 1});"
                       "return Object.keys(tops).length})()")
        self.assertEqual(rows, 1)
        covered = self.js("(document.getElementById('toolbar').offsetHeight + document.getElementById('bottom')"
                          ".offsetHeight) / document.getElementById('viewport').clientHeight")
        self.assertLess(covered, 0.4)
        self.shot("26-phone-landscape-bars")
        self.b.wait_for("document.getElementById('toolbar').classList.contains('hidden') && "
                        "document.getElementById('bottom').classList.contains('hidden')")

    def test_page_music_and_flip_sound(self):
        self.open()
        self.js("localStorage.clear()")
        self.open()
        music = "(function(a){return a ? a.getAttribute('src') : ''})(document.getElementById('pageMusic'))"
        self.assertEqual(self.js(music), "")  # nothing plays on the cover
        self.start()
        self.assertEqual(self.js(music), "audio1.wav")
        self.tap(self.w - 30, self.h // 2)
        self.assertEqual(self.js(music), "")
        self.tap(30, self.h // 2)
        self.assertEqual(self.js(music), "audio1.wav")
        # Switched off, it stays off after a restart.
        self.b.click("#btnPageMusic")
        self.assertEqual(self.js(music), "")
        self.open()
        self.start()
        self.assertEqual(self.js(music), "")
        self.assertFalse(self.js("document.getElementById('btnPageMusic').classList.contains('on')"))
        # needAudio is true: the flip sound (the template's raw flip.wav) is on.
        self.assertTrue(self.js("document.getElementById('btnFlipSound').classList.contains('on')"))
        self.tap(self.w - 30, self.h // 2)
        self.b.wait_for("!!document.getElementById('flipSound')")  # started in a task after the turn's
        self.assertTrue(self.js("document.getElementById('flipSound').src.indexOf('data:audio/wav;base64,UklGR') === 0"))
        self.b.click("#btnPageMusic")  # leave the stored switch as the other tests expect it

    def test_search_and_go_to_page(self):
        self.open()
        self.start()
        self.b.click("#btnSearch")
        self.js("document.getElementById('searchInput').value = 'HARVEST'")
        self.b.click("#searchBox button")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#searchResults .result'),"
                                 "function(r){return +r.getAttribute('data-page')})"), [2])
        self.assertEqual(self.js("document.querySelector('#searchResults mark').textContent"), "harvest")
        self.shot("06-search")
        self.b.click("#searchResults .result .main")
        self.assertEqual(self.current(), [2])
        self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
        # The word is marked on the opened PDF page, through its text layer, over the drawn word.
        self.b.wait_for("document.querySelectorAll('#stage .textLayer mark.hit').length > 0")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#stage mark.hit'),"
                                 "function(m){return m.textContent})"), ["harvest"])
        mark = self.js("(function(r, p){return [(r.left - p.left) / p.width, (r.top - p.top) / p.height]})"
                       "(document.querySelector('#stage mark.hit').getBoundingClientRect(),"
                       "document.querySelector('#stage .page').getBoundingClientRect())")
        self.assertAlmostEqual(mark[0], (60 + 18 * 4.3) / 420, delta=0.04)  # after "Quarterly "
        self.assertAlmostEqual(mark[1], (595 - 340 - 18) / 595, delta=0.03)
        self.b.wait_for("document.getAnimations().length === 0")
        self.shot("17-search-mark")
        # Turning away and back shows the page unmarked.
        self.tap(self.w - 30, self.h // 2)
        self.tap(30, self.h // 2)
        self.b.wait_for("!!document.querySelector('#stage .textLayer[data-ready]')")
        self.assertEqual(self.js("document.querySelectorAll('#stage mark.hit').length"), 0)
        self.b.click("#btnGoto")
        self.assertEqual(self.js("document.getElementById('dialogText').textContent"), "Input page number")
        self.js("document.getElementById('dialogInput').value = '4'")
        self.b.click("#dialogOk")
        self.assertEqual(self.current(), [3])
        self.b.click("#btnGoto")
        self.js("document.getElementById('dialogInput').value = '9'")
        self.b.click("#dialogOk")
        self.assertEqual(self.current(), [3])
        self.assertEqual(self.toast(), "Page numbering does not exist.")

    def test_search_marks_a_word_hyphenated_across_lines(self):
        self.open()
        self.start()
        self.b.click("#btnSearch")
        self.js("document.getElementById('searchInput').value = 'planting'")
        self.b.click("#searchBox button")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#searchResults .result'),"
                                 "function(r){return +r.getAttribute('data-page')})"), [0, 2])
        self.b.click("#searchResults .result[data-page='2'] .main")
        self.assertEqual(self.current(), [2])
        # "plant-" ends one line and "ing" starts the next: both pieces are marked, on their lines.
        self.b.wait_for("document.querySelectorAll('#stage .textLayer mark.hit').length > 1")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('#stage mark.hit'),"
                                 "function(m){return m.textContent})"), ["plant-", "ing"])
        tops = self.js("[].map.call(document.querySelectorAll('#stage mark.hit'), function(m){"
                       "var p = m.closest('.page').getBoundingClientRect();"
                       "return (m.getBoundingClientRect().top - p.top) / p.height})")
        self.assertAlmostEqual(tops[0], (595 - 260 - 18) / 595, delta=0.03)
        self.assertAlmostEqual(tops[1], (595 - 236 - 18) / 595, delta=0.03)
        self.b.wait_for("document.getAnimations().length === 0")
        self.shot("18-search-mark-hyphenated")

    def test_author_blog_contact_pages_and_back(self):
        self.open()
        self.b.click("#btnCoverAuthor")
        self.assertEqual(self.js("document.getElementById('panelTitle').textContent"), "About the author")
        body = "document.getElementById('panelBody')"
        self.assertEqual(self.js(body + ".querySelector('h2').textContent"), "Mara Quill")
        self.assertEqual(self.js("[].map.call(%s.querySelectorAll('h3'), function(h){return h.textContent})" % body),
                         ["Web site", "About"])
        # <br> is a line break, any other markup stays text.
        self.assertEqual(self.js(body + ".querySelector('.description').innerText"), "First line\nSecond <i>line</i>")
        self.assertEqual(self.js("[].map.call(%s.querySelectorAll('td'), function(d){return d.textContent})" % body),
                         ["Editor", "Ana Lind", "Issue", "<b>7</b>"])
        self.shot("07-author")
        self.js("history.back()")
        self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
        self.assertTrue(self.b.visible("#coverImage"))
        self.b.click("#btnCoverBlog")
        self.assertEqual(self.js("document.getElementById('panelTitle').textContent"), "Our blog")
        self.b.click("#panelBody button")
        self.b.click("#btnReturn")
        self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
        self.b.click("#btnCoverContact")
        self.b.click("#panelBody a")
        self.assertEqual(self.js("__qb.opened"), ["http://blog.example.org", "mailto:editor@example.org"])
        # Back from the reader returns to the cover.
        self.js("history.back()")
        self.b.wait_for("document.getElementById('panel').classList.contains('hidden')")
        self.start()
        self.js("history.back()")
        self.b.wait_for("!document.getElementById('cover').classList.contains('hidden')")

    def test_bookmarks_persist(self):
        self.open()
        self.js("localStorage.clear()")
        self.start()
        self.tap(self.w - 30, self.h // 2)
        self.b.click("#btnBookmarks")
        self.b.click("#btnAddBookmark")
        self.assertEqual(self.js("document.getElementById('dialogInput').value"), "Bookmark 2")
        self.js("document.getElementById('dialogInput').value = 'Orchard tools'")
        self.b.click("#dialogOk")
        self.assertEqual(self.js("[].map.call(document.querySelectorAll('.bookmark .main'),"
                                 "function(r){return r.firstChild.textContent})"), ["Orchard tools"])
        self.shot("08-bookmarks")
        self.open()
        self.start()
        self.b.click("#btnBookmarks")
        self.b.click(".bookmark .main")
        self.assertEqual(self.current(), [1])
        self.b.click("#btnBookmarks")
        self.b.click(".bookmark button")
        self.assertEqual(self.js("document.getElementById('dialogText').textContent"),
                         "Do you want to delete this bookmark?")
        self.b.click("#dialogOk")
        self.assertEqual(self.js("document.querySelectorAll('.bookmark').length"), 0)

    def spread(self):
        """The shown pages left to right, each with the half of the viewport it lies in."""
        return self.js("[].map.call(document.querySelectorAll('#stage .page'), function(p){"
                       "var v = document.getElementById('viewport').clientWidth;"  # untransformed: no slide-in
                       "return [+p.getAttribute('data-index'), p.offsetLeft + p.offsetWidth / 2 < v / 2 ? 'L' : 'R']})")

    def test_spreads_pair_pages_as_in_print(self):
        # Page 1 alone on the right (left in right-to-left), then 2-3, 4-5; a last even page alone.
        cases = [("ltr", [[[0, "R"]], [[1, "L"], [2, "R"]], [[3, "L"], [4, "R"]]]),
                 ("rtl", [[[0, "L"]], [[2, "L"], [1, "R"]], [[4, "L"], [3, "R"]]]),
                 ("even", [[[0, "R"]], [[1, "L"], [2, "R"]], [[3, "L"]]])]
        for variant, views in cases:
            with self.subTest(variant=variant):
                self.open(variant, width=900, height=500)
                if self.b.visible("#btnStart"):
                    self.start()
                self.js("QB.goTo(0)")
                for k, view in enumerate(views):
                    if k:
                        self.swipe(300, 800) if variant == "rtl" else self.swipe(800, 300)
                    self.assertEqual(self.spread(), view)
                    self.settle()
                    self.shot("13-spread-%s-%d" % (variant, k))
                self.swipe(300, 800) if variant == "rtl" else self.swipe(800, 300)
                self.assertEqual(self.toast(), "This is the last page.")

    def test_landscape_spread_zoom_and_wallpaper(self):
        self.open(width=900, height=500)
        self.start()
        self.js("QB.goTo(0)")
        self.assertEqual(self.current(), [0])
        self.shot("09-spread")
        self.swipe(800, 300)
        self.assertEqual(self.current(), [1, 2])
        self.swipe(800, 300)
        self.assertEqual(self.current(), [3, 4])
        self.tap(450, 250)
        self.assertTrue(self.b.visible("#btnWallpaperRight"))
        self.assertFalse(self.b.visible("#btnWallpaper"))
        self.b.click("#btnWallpaperRight")
        self.assertEqual(self.js("document.getElementById('dialogText').textContent"),
                         "Do you want to set this page as wallpaper?")
        self.b.click("#dialogOk")
        self.assertEqual(self.js("__qb.wallpapers"), ["image5.png"])
        # Pinch: two fingers moving apart zoom the spread in; a swipe then pans instead of paging.
        cx, cy = 450, 250
        self.pinch(cx, cy, 2.5)
        self.assertIn("scale(2.5)", self.js("document.getElementById('stage').style.transform"))
        self.swipe(600, 300)
        self.assertEqual(self.current(), [3, 4])
        self.shot("10-zoomed")

    def test_right_to_left_without_cover(self):
        self.open("rtl", width=900, height=500)
        # No cover page: the reader opens on the first page; orientation is free.
        self.assertTrue(self.b.visible("#stage .page"))
        self.assertEqual(self.js("__qb.orientation"), [])
        self.js("QB.goTo(0)")
        self.assertEqual(self.current(), [0])
        self.swipe(300, 800)
        self.assertEqual(self.current(), [1, 2])
        self.tap(30, 250)
        self.assertEqual(self.current(), [3, 4])
        self.shot("11-rtl")

    def test_ad_banner_variant(self):
        self.open("ad")
        self.start()
        self.assertTrue(self.b.visible("#ad"))
        self.assertEqual(self.js("document.getElementById('ad').getAttribute('data-publisher')"), "pub-1234567890")
        ad = self.js("document.getElementById('ad').getBoundingClientRect().top")
        view = self.js("document.getElementById('viewport').getBoundingClientRect().bottom")
        self.assertGreaterEqual(ad, view)  # adPosition 1: below the pages
        self.shot("12-ad-bottom")
        # The template without ads has no slot.
        self.open("ltr")
        self.start()
        self.assertFalse(self.b.visible("#ad"))


class ReaderFromFileUrlsTest(unittest.TestCase):
    """The app loads the reader with a file: base address and lets file pages read files (and
    nothing else); the page's workers start from blob addresses of that origin."""

    def test_workers_start_and_pdf_pages_draw_under_file_urls(self):
        root = tempfile.mkdtemp(prefix="qb-reader-file-")
        browser = None
        try:
            fixtures.write_media(root)
            fixtures.write_data_files(root)
            shutil.copy(os.path.join(TEMPLATES, "ZodeZevizera", "res", "raw", "reader.html"), root)
            res = pathlib.Path(TEMPLATES, "ZodeZevizera", "res").as_uri() + "/"
            browser = cdp.Browser(extra_flags=["--allow-file-access-from-files"])
            browser.new_page()
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=BRIDGE_DOUBLE.replace(
                '"/__res/" + path', json.dumps(res) + " + path") + (
                "window.__workers = []; (function(W){window.Worker = function(u, o){"
                "var w = new W(u, o), seen = {scheme: String(u).split(':')[0], answers: 0, errors: 0};"
                "__workers.push(seen); w.addEventListener('message', function(){seen.answers++});"
                "w.addEventListener('error', function(){seen.errors++}); return w}})(window.Worker);"))
            browser.call("Page.navigate", url=pathlib.Path(root, "reader.html").as_uri())
            browser.wait_for("document.body && document.body.getAttribute('data-ready') === '1'")
            self.assertEqual(browser.eval("location.protocol"), "file:")
            browser.eval("document.getElementById('btnStart').click()")
            browser.wait_for("QB.current().length > 0")
            browser.eval("QB.goTo(2)")
            browser.wait_for("!!document.querySelector('#stage .page[data-rendered] img.pdfImage')")
            # The drawing worker started from a blob address and answered: it did not fail over to
            # pdf.js in the page, which would have started pdf.js's parser and the picture encoder.
            workers = browser.eval("__workers")
            self.assertEqual([w["scheme"] for w in workers], ["blob"])
            self.assertTrue(all(w["answers"] > 0 and w["errors"] == 0 for w in workers), workers)
            self.assertFalse(browser.eval("!!window.pdfjsWorker"))
            self.assertEqual(browser.eval("document.querySelector('#stage img.pdfImage').naturalWidth"),
                             browser.eval("QB.pdfDrawn(2)"))
        finally:
            if browser:
                browser.close()
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
