// The magazine reader. It reads images.xml, cover.xml and search.xml from the app's assets (the
// page's base address) and shows the magazine. Written in plain ES5 so old WebViews run it.
// Resource ids are filled in by template/build.sh; each entry is [id, file inside res/].
var QB_RES = {
  pdfjs: [@RAW_PDFJS@, "raw/pdfjs.js"],
  pdfjsWorker: [@RAW_PDFJS_WORKER@, "raw/pdfjs_worker.js"],
  flip: [@RAW_FLIP@, "raw/flip.wav"],
  load: [@DRAWABLE_LOAD@, "drawable/load.png"],
  thumbnail: [@DRAWABLE_THUMBNAIL@, "drawable/thumbnail.png"]
};

var QB = (function () {
  "use strict";

  var TEXT_KEYS = ["start", "ok", "cancel", "return", "cover", "author", "blog", "contact", "website",
    "description", "bookmark", "addbookmark", "firstpage", "lastpage", "bitmapoom", "nextnotready",
    "error", "inputnumber", "nosdcard", "nonumber", "delbookmark", "needtitle", "flipSound",
    "pageMusic", "leftWallpaper", "rightWallpaper", "setWallpaper", "bookmarks", "contents", "search", "night",
    "gotopage", "wallpaper", "delete", "page", "notfound", "document", "language"];
  var FONTS = ['"Droid Serif", "Noto Serif", serif', '"Droid Sans", "Noto Sans", sans-serif',
    '"Droid Sans Mono", "Noto Sans Mono", monospace'];
  // The app's natives (ReaderBridge); absent when the page runs outside the app. The web
  // edition's bridge ("web") reads the files itself and sets no wallpaper; there each page has an
  // address (#page=N) and turning a page is a step in the browser's history.
  var app = window.QuillboxApp || null;
  var web = !!(app && app.web);

  var book = { pages: [], publishId: "", name: "", adPosition: 0, showThumbnail: false, rtl: false };
  var cover = { texts: {}, custom: [] };
  var searchTexts = [];
  var cur = 0;            // first page of the shown view
  var layers = [];        // open layers, newest last; Back closes the newest
  var zoom = { s: 1, x: 0, y: 0 };
  var settings = { flip: false, music: true };
  var pageMusic = null, flipAudio = null;
  var pdfDocs = {}, pdfOpened = {}, pdfLib = null;  // PDF name -> its document's promise; the document once open
  var toastTimer = null, dialogDone = null;
  var hitWord = "";       // the searched word, marked on the pages opened from the results
  var pendingHit = "";

  function $(id) { return document.getElementById(id); }
  function show(el, on) { el.classList[on === false ? "add" : "remove"]("hidden"); }
  function hide(el) { show(el, false); }
  function T(key) { return cover.texts[key] || ""; }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = text;
    return e;
  }
  function attr(node, name, def) {
    var v = node.getAttribute(name);
    return v === null ? def : v;
  }
  function num(v, def) {
    var n = parseFloat(v);
    return isNaN(n) ? def : n;
  }

  // ------------------------------------------------------------------ files
  function load(name, binary, done) {
    if (app && app.load) { app.load(name, binary, done); return; }
    var x = new XMLHttpRequest();
    x.open("GET", name, true);
    if (binary) x.responseType = "arraybuffer";
    x.onload = function () {
      // Asset reads through file: URLs answer status 0.
      var ok = (x.status === 200 || x.status === 0) && (binary ? x.response && x.response.byteLength : x.responseText);
      done(ok ? (binary ? x.response : x.responseText) : null);
    };
    x.onerror = function () { done(null); };
    x.send();
  }
  function parseXml(text) {
    if (!text) return null;
    var doc = new DOMParser().parseFromString(text, "text/xml");
    return doc.getElementsByTagName("parsererror").length ? null : doc.documentElement;
  }
  function children(node, name) {
    var out = [];
    if (!node) return out;
    for (var c = node.firstChild; c; c = c.nextSibling) {
      if (c.nodeType === 1 && (!name || c.nodeName === name)) out.push(c);
    }
    return out;
  }
  function childText(node, name) {
    var c = children(node, name)[0];
    return c ? c.textContent : "";
  }
  function resourceUrl(key, mime) {
    if (!app) return "";
    if (app.resource) return app.resource(QB_RES[key][1]);
    try { return "data:" + mime + ";base64," + app.base64(QB_RES[key][0]); } catch (e) { return ""; }
  }

  function readImages(root) {
    book.publishId = attr(root, "publishId", "");
    book.name = attr(root, "ApplicationName", "");
    book.adPosition = parseInt(attr(root, "adPosition", "0"), 10) || 0;
    book.showThumbnail = attr(root, "showThumbnail", "true") === "true";
    book.rtl = attr(root, "textDirection", "0") === "1";
    book.pages = children(root, "image").map(function (img) {
      var objects = [];
      children(children(img, "embeddeds")[0], "embedded").forEach(function (e) {
        objects.push({
          kind: parseInt(attr(e, "embeddedType", "-1"), 10),
          left: num(attr(e, "left"), 0), top: num(attr(e, "top"), 0),
          width: num(attr(e, "width"), 0), height: num(attr(e, "height"), 0),
          opacity: Math.max(0, Math.min(100, num(attr(e, "transparency"), 100))) / 100,
          node: e, value: e.textContent
        });
      });
      return {
        type: parseInt(attr(img, "imageType", "0"), 10) || 0,
        index: parseInt(attr(img, "imageIndex", "0"), 10) || 0,
        src: attr(img, "imageSource", ""), thumb: attr(img, "thumbnailSource", ""),
        picture: attr(img, "pictureSource", ""),
        audio: attr(img, "imageAudio", ""), objects: objects
      };
    });
  }

  function readCover(root) {
    var t = {};
    var intl = children(root, "international")[0];
    TEXT_KEYS.forEach(function (k) { t[k] = childText(intl, k); });
    cover.texts = t;
    function flag(name) { return childText(root, name) === "true"; }
    cover.addCover = flag("addCover");
    cover.showAuthor = flag("showAuthor");
    cover.showBlog = flag("showBlog");
    cover.showContact = flag("showContact");
    cover.image = childText(root, "coverImage") || "cover.png";
    cover.lock = flag("lockOrientation");
    cover.orientation = parseInt(childText(root, "orientationType"), 10) || 0;
    cover.needAudio = flag("needAudio");
    cover.author = childText(root, "author");
    cover.website = childText(root, "website");
    cover.description = childText(root, "description");
    cover.blog = childText(root, "blogurl");
    cover.email = childText(root, "contactemail");
    cover.custom = children(children(root, "custom")[0], "property").map(function (p) {
      return { key: attr(p, "key", ""), value: attr(p, "value", "") };
    });
  }

  // contents.xml: the magazine's table of contents (from the PDFs' outlines), when it has one.
  var contents = [];
  function readContents(root) {
    contents = children(root, "entry").map(function (e) {
      return { page: parseInt(attr(e, "page", "-1"), 10), level: parseInt(attr(e, "level", "0"), 10) || 0,
        title: e.textContent };
    }).filter(function (c) { return c.page >= 0 && c.page < book.pages.length && c.title; });
  }
  // The outlines of several PDFs each come under a heading of their own document (the
  // builder writes them document by document; a page tells which document it shows).
  function showContents() {
    var body = panel(T("contents"), "contents"), docs = [], group = body;
    contents.forEach(function (c) {
      var src = book.pages[c.page].src;
      if (docs.indexOf(src) < 0) docs.push(src);
    });
    contents.forEach(function (c) {
      var doc = docs.indexOf(book.pages[c.page].src);
      if (docs.length > 1 && group.doc !== doc) {
        var pages = book.pages.map(function (p, i) { return p.src === docs[doc] ? i + 1 : 0; })
          .filter(function (n) { return n; });
        var title = el("h2", "document", T("document") + " " + (doc + 1));
        title.id = "document" + doc;
        title.appendChild(el("span", "sub", pages[0] + "\u2013" + pages[pages.length - 1]));
        body.appendChild(title);
        group = el("div", "group");
        group.doc = doc;
        group.setAttribute("role", "group");
        group.setAttribute("aria-labelledby", title.id);
        body.appendChild(group);
      }
      var row = el("div", "row entry"), main = el("div", "main", c.title);
      row.style.paddingLeft = Math.min(c.level, 6) * 18 + "px";
      row.setAttribute("data-page", c.page);
      main.appendChild(el("div", "sub", String(c.page + 1)));
      clickable(main, function () { closeLayer(); goTo(c.page); });
      row.appendChild(main);
      group.appendChild(row);
    });
  }

  function readSearch(root) {
    searchTexts = children(root, "page").map(function (p) {
      return { index: parseInt(attr(p, "index", "-1"), 10), text: p.textContent };
    });
  }

  // ------------------------------------------------------------------ layers and Back
  // Every screen over the reader is one history entry, so the Android Back key closes it.
  function openLayer(name, close) {
    layers.push({ name: name, close: close });
    history.pushState({ layer: layers.length }, "");
  }
  function closeLayer() { if (layers.length) history.back(); }
  window.addEventListener("popstate", function () {
    var state = history.state || {}, depth = state.layer || 0, linked = -1;
    // An address typed or followed within the page (no state of ours) opens its page.
    if (web && history.state === null) {
      linked = pageFromAddress();
      if (linked >= 0) depth = Math.min(layers.length, readerDepth());
    }
    closeDialog();
    var closed = layers.length > depth;
    while (layers.length > depth) layers.pop().close();
    if (!web) return;
    if (linked >= 0) { openLinkedPage(linked); return; }
    if ($("reader").classList.contains("hidden")) return;
    // Back from a panel that went to a page keeps that page (its own step); Back from a page
    // returns to the page before.
    if (closed) notePage();
    else if (typeof state.page === "number" && shownPages().indexOf(state.page) < 0) {
      turningBack = true;
      goTo(state.page);
      turningBack = false;
    }
  });
  // ------------------------------------------------------------------ page addresses (web)
  var turningBack = false;
  function pageFromAddress() {
    var m = /^#page=(\d+)$/.exec(location.hash);
    var n = m ? parseInt(m[1], 10) - 1 : -1;
    return n >= 0 && n < book.pages.length ? n : -1;
  }
  // The layer of the reader: over the cover when there is one.
  function readerDepth() { return cover.addCover ? 1 : 0; }
  function openLinkedPage(i) {
    if (!cover.addCover && $("reader").classList.contains("hidden")) { showReader(i); return; }
    if (!$("reader").classList.contains("hidden")) {
      history.replaceState({ layer: layers.length, page: -1 }, "");
      goTo(i);
      return;
    }
    // From the cover: its entry keeps no page address, so Back from the reader returns to it.
    history.replaceState({ layer: 0 }, "", location.pathname + location.search);
    startReading(i);
  }
  // The page shown becomes the address: a new step of the history when a page was turned, the
  // same step when the reader opened or a step was walked back to.
  function notePage() {
    if (!web) return;
    var state = history.state || {}, depth = layers.length, page = shownPages()[0];
    if ((state.layer || 0) !== depth || state.page === page) return;
    var entry = { layer: depth, page: page }, address = "#page=" + (page + 1);
    if (typeof state.page === "number" && state.page >= 0 && !turningBack) history.pushState(entry, "", address);
    else history.replaceState(entry, "", address);
  }
  function topLayer() { return layers.length ? layers[layers.length - 1].name : ""; }

  // ------------------------------------------------------------------ messages
  // Above the bottom bar while it shows, so it never covers the page number or the strip.
  function toast(text) {
    var t = $("toast"), bar = $("bottom"), rect = bar.getBoundingClientRect();
    t.style.bottom = (bar.classList.contains("hidden") || $("reader").classList.contains("hidden") ? 80 :
      window.innerHeight - rect.top + 12) + "px";
    t.textContent = text;
    show(t);
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { hide(t); }, 2200);
  }
  // Dialogs are modal and stay out of the history; Back closes them with the layer below.
  function dialog(text, input, done, numeric) {
    $("dialogText").textContent = text;
    var inp = $("dialogInput");
    show(inp, input !== null);
    inp.type = numeric ? "tel" : "text";  // "tel" brings up the digit keyboard
    inp.value = input || "";
    dialogDone = done;
    show($("dialog"));
    if (input !== null) inp.focus();
  }
  function closeDialog() { hide($("dialog")); dialogDone = null; }
  function dialogAnswer(ok) {
    var done = dialogDone, value = $("dialogInput").value;
    closeDialog();
    if (ok && done) done(value);
  }

  // ------------------------------------------------------------------ views
  // The viewport's size, read once per resize: reading it after changes to the page would
  // force the browser to lay the page out on the spot.
  var sizeCache = null;
  function viewSize() {
    if (sizeCache) return sizeCache;
    var v = $("viewport"), size = { w: v.clientWidth, h: v.clientHeight };
    if (size.w && size.h) sizeCache = size;
    // While the reader is hidden (the cover shows), as it will be: the window less the ad slot.
    else size = { w: window.innerWidth, h: window.innerHeight - ($("ad").classList.contains("hidden") ? 0 : 50) };
    return size;
  }
  function isSpread() {
    var size = viewSize();
    return book.pages.length > 1 && size.w > size.h;
  }
  // Spreads pair pages as print does: the first page stands alone as a right-hand page
  // (left-hand in right-to-left magazines), then 2-3, 4-5, ...; a last even page stands alone.
  function viewStart(i) {
    if (!isSpread() || i <= 0) return Math.max(0, i);
    return i % 2 ? i : i - 1;
  }
  function viewPages(start) {
    var list = [start];
    if (isSpread() && start > 0 && start + 1 < book.pages.length) list.push(start + 1);
    return book.rtl ? list.reverse() : list;
  }
  function nextViewStart(start, delta) {
    if (!isSpread()) return start + delta;
    if (delta > 0) return start === 0 ? 1 : start + 2;
    return start <= 1 ? start - 1 : start - 2;
  }
  // Odd-numbered pages (index 0, 2, ...) are right-hand pages in print, even-numbered ones left-hand.
  function isRightHand(i) { return (i % 2 === 0) !== book.rtl; }

  function linkTarget(value) {
    var v = (value || "").trim();
    if (!v) return "";
    if (/^[a-z][a-z0-9+.\-]*:/i.test(v)) return v;
    if (/^[^\s\/@]+@[^\s\/@]+$/.test(v)) return "mailto:" + v;
    return "http://" + v;
  }
  function openOutside(value) {
    var url = linkTarget(value);
    if (!url) return;
    if (!(app && app.openUrl(url))) toast(T("error") + ": " + url);
  }
  function goPageText(value) {
    var n = parseInt(value, 10);
    if (isNaN(n) || n < 0 || n >= book.pages.length) toast(T("nonumber"));
    else goTo(n);
  }

  function argb(n) {
    n = parseInt(n, 10) | 0;
    return "rgba(" + ((n >> 16) & 255) + "," + ((n >> 8) & 255) + "," + (n & 255) + "," +
      (((n >>> 24) & 255) / 255).toFixed(3) + ")";
  }

  function buildObject(o) {
    var e = o.node, box = el("div", "obj");
    box.style.left = o.left * 100 + "%";
    box.style.top = o.top * 100 + "%";
    box.style.width = o.width * 100 + "%";
    box.style.height = o.height * 100 + "%";
    switch (o.kind) {
      case 0:
        box.className = "obj link kind0";
        box.setAttribute("data-link", o.value);
        makeLink(box, attr(e, "linkType", "1") === "0", o.value);
        return box;
      case 1:
        box.className = "obj text";
        box.textContent = o.value;
        box.style.fontFamily = FONTS[parseInt(attr(e, "fontType", "0"), 10)] || FONTS[0];
        box.style.color = argb(attr(e, "fontColor", "-16777216"));
        if (attr(e, "bold") === "True") box.style.fontWeight = "bold";
        if (attr(e, "italic") === "True") box.style.fontStyle = "italic";
        if (attr(e, "underline") === "True") box.style.textDecoration = "underline";
        if (attr(e, "fillBackground") === "True") box.style.backgroundColor = argb(attr(e, "backgroundColor", "-1"));
        box.setAttribute("data-points", num(attr(e, "fontSize"), 12));
        break;
      case 2:
        var img = el("img", "fill");
        img.src = attr(e, "imageSource", "");
        box.appendChild(img);
        img.alt = "";
        var click = attr(e, "clickType", "-1");
        if (click === "0" || click === "1") {
          box.className = "obj link";
          makeLink(box, click === "0", o.value);
        }
        break;
      case 3:
        var au = el("audio");
        au.controls = true;
        au.preload = "none";
        au.src = o.value;
        box.appendChild(au);
        box.onclick = function (ev) { ev.stopPropagation(); };
        break;
      case 4:
        var vi = el("video");
        vi.controls = true;
        vi.preload = "none";
        vi.setAttribute("playsinline", "");
        if (attr(e, "previewImage", "")) vi.poster = attr(e, "previewImage", "");
        vi.src = o.value;
        box.appendChild(vi);
        box.onclick = function (ev) { ev.stopPropagation(); };
        break;
      case 5:
        var gif = el("img", "fill");
        gif.src = o.value;
        box.appendChild(gif);
        break;
      default:
        return null;
    }
    box.className += " kind" + o.kind;
    box.style.opacity = o.opacity;
    return box;
  }

  // The web edition reads the search texts once the reader's first pages show: on a slow link
  // they would hold up the opening. A search asked for meanwhile runs when they have come.
  var searchable = true, searchAsked = false, searchWaiting = [];
  function whenSearchable(f) { if (searchable) f(); else searchWaiting.push(f); }
  function loadSearchLater() {
    if (searchable || searchAsked) return;
    searchAsked = true;
    afterShown(function () {
      load("search.xml", false, function (text) {
        var root = parseXml(text);
        if (root) readSearch(root);
        searchable = true;
        shownPages().forEach(function (i) {
          var page = shownPage(i), said = pageText(i);
          if (page && said && book.pages[i].type === 0 && !page.querySelector(".srText"))
            page.insertBefore(el("div", "srText", said), page.querySelector(".objects"));
        });
        searchWaiting.splice(0).forEach(function (f) { f(); });
      });
    }, true);
  }
  function pageText(i) {
    for (var k = 0; k < searchTexts.length; k++) if (searchTexts[k].index === i) return searchTexts[k].text.trim();
    return "";
  }
  // A link on a page: taps reach it through linkAt (its own box takes no pointer events), while
  // screen readers and keys activate the element itself.
  function makeLink(box, toPage, value) {
    var n = parseInt(value, 10);
    box.action = function () { if (toPage) goPageText(value); else openOutside(value); };
    clickable(box, function () { activateLink(box); }, "link");
    box.setAttribute("aria-label", !toPage ? linkTarget(value) :
      isNaN(n) || n < 0 || n >= book.pages.length ? T("nonumber") : T("page") + " " + (n + 1));
  }
  // A tapped link lights up briefly, so the reader sees what the tap hit.
  function activateLink(box) {
    box.classList.add("tapped");
    setTimeout(function () { box.classList.remove("tapped"); }, 400);
    box.action();
  }
  // Gives an element a click that works for taps, keys and screen readers alike.
  function clickable(node, action, role) {
    node.setAttribute("role", role || "button");
    node.tabIndex = 0;
    node.onclick = function (ev) { ev.stopPropagation(); action(); };
    node.onkeydown = function (ev) {
      if (ev.keyCode !== 13 && ev.keyCode !== 32) return;
      ev.preventDefault();
      action();
    };
  }

  // Link areas of PDFs are often a few pixels, smaller than a finger, and dense in lists of
  // contents. A tap goes to the nearest link within LINK_REACH CSS pixels of it (on screen, so
  // zooming in does not shrink the reach); inside two links, to the smaller one.
  var LINK_REACH = 24;
  function linkAt(x, y) {
    var best = null, bestDistance = 0, bestArea = 0;
    Array.prototype.forEach.call($("stage").querySelectorAll(".obj.link"), function (box) {
      var r = box.getBoundingClientRect();
      var dx = Math.max(r.left - x, 0, x - r.right), dy = Math.max(r.top - y, 0, y - r.bottom);
      var d = Math.sqrt(dx * dx + dy * dy), area = r.width * r.height;
      if (d > LINK_REACH) return;
      if (!best || d < bestDistance || (d === bestDistance && area < bestArea)) {
        best = box;
        bestDistance = d;
        bestArea = area;
      }
    });
    return best;
  }

  function buildPage(i) {
    var p = book.pages[i], page = el("div", "page");
    page.setAttribute("data-index", i);
    page.aspect = 0.75;
    page.naturalWidth = 0;
    if (p.type === 1) {
      buildPdfPage(i, page);
    } else {
      var img = el("img", "pageImage");
      img.alt = T("page") + " " + (i + 1);
      img.decoding = "async";
      img.onload = function () {
        page.naturalWidth = img.naturalWidth;
        page.aspect = img.naturalWidth / Math.max(1, img.naturalHeight);
        layout();
      };
      img.onerror = function () { page.appendChild(el("div", "pageNote", T("error"))); };
      img.src = p.src;
      page.appendChild(img);
      // A picture page offers its search text to screen readers.
      var said = pageText(i);
      if (said) page.appendChild(el("div", "srText", said));
    }
    var objects = el("div", "objects");
    p.objects.forEach(function (o) {
      var b = buildObject(o);
      if (b) objects.appendChild(b);
    });
    page.appendChild(objects);
    return page;
  }

  // ------------------------------------------------------------------ PDF pages (pdf.js)
  // Pages are drawn one at a time through a queue: the shown pages first, then the pages of the
  // next and previous views, so a turn usually finds its page drawn. Renders of pages that are
  // no longer wanted are cancelled. Drawn pages are kept as pictures while in view or next to it.
  var PDF_MAX_PIXELS = 8 * 1024 * 1024;  // one drawing: bounds the memory of a zoomed page
  var PDF_PICTURE_TYPE = "image/png";
  var pdfCache = {};    // page index -> { img, url, width, zoomed, aspect, baseWidth, pg, text }
  var pdfUsed = [];     // cached page indexes, most recently used last
  var pdfQueue = [];    // waiting renders { i, zoom }
  var pdfJob = null;    // the running render
  var pdfDropped = 0;   // pages dropped since pdf.js last freed what it keeps of them
  var pdfCleaning = false;
  var pdfCancelled = 0;
  var textShowing = 0;  // text layers being put into shown pages, a part per frame
  var drawingPaused = null;  // how pdf.js goes on with a drawing held back meanwhile

  // pdf.js is loaded once, in steps that each leave the page's thread free in between: its
  // script compiles from a blob address off the thread, and the PDF is parsed and its pages
  // drawn off the thread too. Where the browser can, the reader's own drawing worker runs all of
  // pdf.js (below); the page keeps pdf.js's script only to lay out text layers. Elsewhere pdf.js
  // draws in the page, with its parser in a worker of its own. Either worker starts first, so
  // that it compiles its script while the page fetches and runs pdf.js's. It gets its scripts'
  // text by message and makes its own blobs of them: turning a megabyte of text into a blob
  // holds the thread that does it. pdf.js in the page is handed its worker once it has said it
  // is up; should it fail instead, pdf.js is given the script's address to try on its own, and
  // runs it in the page when that fails too.
  var WORKER_START = "onmessage = function (e) { onmessage = null;" +
    " importScripts(URL.createObjectURL(new Blob([e.data], { type: 'text/javascript' }))); };";
  var pdfLibReady = null;
  // Set while the first page shows its picture drawn by the builder: pdf.js (a megabyte of script
  // to fetch and run) waits until that picture is on the screen.
  var pdfjsHeld = null;
  // A blob address of a script's text, in the page and in the drawing worker.
  function scriptUrl(text) { return URL.createObjectURL(new Blob([text], { type: "text/javascript" })); }
  function pdfjs() {
    if (pdfLibReady) return pdfLibReady;
    pdfLibReady = (pdfjsHeld || Promise.resolve()).then(loadPdfjs);
    return pdfLibReady;
  }
  function loadPdfjs() {
    return new Promise(function (resolve, reject) {
      if (!app) { reject(new Error("pdf.js")); return; }
      // The app hands the scripts over at once; the web bridge reads them as files.
      function scriptText(r, done) {
        if (!app.load) { done(app.text(r[0])); return; }
        load("res/" + r[1], false, done);
      }
      // After the drawing worker failed, the page's pdf.js is there already.
      var s = document.createElement("script"), worker = null, workerUp = false, workerFailed = false,
        workerText = null, loaded = !!window.pdfjsLib, drawing = startDrawer() ? null : false, settled = false;
      function ready() {
        if (settled || !loaded || workerText === null || drawing === null) return;
        if (!drawing && !(workerUp || workerFailed)) return;
        // The worker gave out meanwhile, or the page's pdf.js cannot lay out its pages: pdf.js sets
        // itself up here, in the page.
        if (drawing && window.pdfjsLib && !(drawer && (PageViewport = viewportClass(window.pdfjsLib)))) {
          drawerFailed();
          drawing = false;
          startParser();
          return;
        }
        settled = true;
        pdfLib = window.pdfjsLib || null;
        if (!pdfLib) { stopDrawer(); reject(new Error("pdf.js")); return; }
        drawerReady = drawing;
        if (!drawing) {
          if (worker && !workerFailed) pdfLib.GlobalWorkerOptions.workerPort = worker;
          else pdfLib.GlobalWorkerOptions.workerSrc = workerText ? scriptUrl(workerText) : "";
        }
        workerText = "";
        resolve(pdfLib);
      }
      function startParser() {
        try {
          if (!workerText) throw new Error("pdf.js worker");
          worker = new Worker(scriptUrl(WORKER_START));
          worker.addEventListener("error", function () { workerFailed = true; ready(); });
          worker.addEventListener("message", function up() {
            worker.removeEventListener("message", up);
            workerUp = true;
            ready();
          });
          worker.postMessage(workerText);
        } catch (err) {
          workerFailed = true;
        }
      }
      if (drawing === null) {
        drawerUp.then(function (up) {
          drawing = up;
          if (!up && workerText !== null) startParser();
          ready();
        });
      }
      s.onload = function () { setTimeout(function () { loaded = true; ready(); }, 0); };
      s.onerror = function () { reject(new Error("pdf.js")); };
      scriptText(QB_RES.pdfjsWorker, function (text) {
        workerText = text || "";
        if (drawing === null) tell({ do: "core", text: workerText });
        else if (drawing === false) startParser();
        ready();
      });
      scriptText(QB_RES.pdfjs, function (text) {
        if (!text) { stopDrawer(); reject(new Error("pdf.js")); return; }
        if (drawing === null) tell({ do: "lib", text: text });
        if (loaded) { ready(); return; }
        // The hint has the browser compile every function of pdf.js with the script, off the
        // page's thread, instead of each on the thread at its first call while pdf.js sets
        // itself up (browsers without the hint read a comment).
        s.src = scriptUrl("//# allFunctionsCalledOnLoad\n" + text);
        document.head.appendChild(s);
      });
    });
  }
  // Resolves once the picture has been painted (or cannot be), and at the latest after a while.
  function whenPainted(img) {
    return new Promise(function (resolve) {
      function frames() { requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(resolve, 0); }); }); }
      img.decode().then(frames, resolve);
      setTimeout(resolve, 2000);
    });
  }
  // Called once the cover or the first page shows: a magazine with PDF pages gets pdf.js and
  // its first PDF ready meanwhile, and on the cover the page that Start opens is drawn ahead.
  var prepared = false;
  function preparePdfjs() {
    var any = book.pages.some(function (p) { return p.type === 1; });
    if (prepared || !any || !app) return;
    prepared = true;
    setTimeout(function () {
      var opens = startPage(), first = book.pages[opens].type === 1 ? book.pages[opens] :
        book.pages.filter(function (p) { return p.type === 1; })[0];
      pdfDocument(first.src).then(function () {
        if (!$("reader").classList.contains("hidden")) return;
        var ahead = viewPages(viewStart(opens)).filter(function (i) { return book.pages[i].type === 1; });
        ahead.forEach(function (i) { requestPdf(i, 1, false); });
        if (!ahead.length) warmScratch(book.pages.indexOf(first));
      }, function () {});
    }, 300);
  }
  // The file is read while pdf.js loads.
  function pdfDocument(file) {
    if (!pdfDocs[file]) {
      var bytes = new Promise(function (resolve, reject) {
        load(file, true, function (data) { if (data) resolve(data); else reject(new Error(file)); });
      });
      pdfDocs[file] = Promise.all([pdfjs(), bytes]).then(function (got) {
        if (drawer) {
          var data = new Uint8Array(got[1]);  // handed over, not copied
          return ask({ do: "open", file: file, data: data }, [data.buffer]).then(function () { return new DrawnDoc(file); });
        }
        return got[0].getDocument({ data: new Uint8Array(got[1]), isEvalSupported: false,
          pdfBug: true }).promise.then(function (doc) {  // for its step hook: pages drawn ahead go in short steps
          keepSystemFonts(doc, document.fonts);
          return doc;
        });
      }).then(function (doc) {
        pdfOpened[file] = doc;
        return doc;
      }, function (err) {
        // Opened again, by pdf.js in the page, when the drawing worker gave out meanwhile.
        if (err && err.drawer) { delete pdfDocs[file]; return pdfDocument(file); }
        throw err;
      });
    }
    return pdfDocs[file];
  }
  // A font the PDF does not carry is looked up among the system's fonts by name, which holds the
  // page's thread for long on a slow phone. pdf.js does it again each time it lets go of its
  // fonts (every few pages) and sends them under new names; such a face costs no memory to speak
  // of, so each is looked up once, found or not, and kept for the reader's life. It runs in the
  // page or in the drawing worker, with the fonts of either.
  var systemFaces = {};
  function keepSystemFonts(doc, fonts) {
    var loader = doc._transport && doc._transport.fontLoader;
    if (!loader || typeof loader.loadSystemFont !== "function" || typeof FontFace === "undefined" ||
        !fonts) return;
    loader.loadSystemFont = function (info) {
      if (!info || typeof info.loadedName !== "string") return Promise.resolve();
      var key = info.src + "|" + JSON.stringify(info.style || {}), known = systemFaces[key];
      if (!known) {
        var face = new FontFace(info.loadedName, info.src, info.style);
        fonts.add(face);
        known = systemFaces[key] = { name: info.loadedName, loaded: face.load().then(function () {}, function () {
          fonts.delete(face);  // the canvas falls back to the generic family named after it
        }) };
      }
      // The canvas takes the font by the name at the head of the info's css.
      if (typeof info.css === "string" && info.css.indexOf(info.loadedName) === 0) {
        info.css = known.name + info.css.slice(info.loadedName.length);
      }
      info.loadedName = known.name;
      return known.loaded;
    };
  }
  // ------------------------------------------------------------------ the drawing worker
  // pdf.js parses the PDF and draws its pages on an OffscreenCanvas in a worker of the reader's
  // own, where the browser has what that takes (checked in the worker itself). The drawing, the
  // fonts it loads and the garbage of its drawing instructions then stay off the page's thread,
  // which gets finished pictures only. The worker's own code is the function below, run there
  // with the font keeper and scriptUrl, which it shares with the page.
  // drawerReady: pdf.js was set up to go through the worker.
  var drawer = null, drawerUp = null, drawerReady = false, drawerAsks = {}, drawerId = 0, drawerBroken = false;
  function startDrawer() {
    if (drawerBroken || typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return false;
    var code = "var systemFaces = {};\n" + keepSystemFonts + "\n" + scriptUrl + "\n(" + drawerMain + ")();";
    try {
      drawer = new Worker(scriptUrl(code));
    } catch (err) {
      drawer = null;
      drawerBroken = true;
      return false;
    }
    drawerUp = new Promise(function (resolve) {
      drawer.onmessage = function (e) {
        var m = e.data;
        if (!m || !m.qb) return;  // pdf.js's parser greets the worker's owner too
        if ("up" in m) {
          if (!m.up) drawerFailed();
          resolve(m.up);
          return;
        }
        var asked = drawerAsks[m.id];
        delete drawerAsks[m.id];
        if (!asked) return;
        if (m.error) asked.reject(new Error(m.error)); else asked.resolve(m.value);
      };
      drawer.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        drawerFailed();
        resolve(false);
      };
    });
    return true;
  }
  // A worker that cannot start or dies leaves the drawing to pdf.js in the page: what it was
  // asked fails as the worker's, which the drawing queue draws again.
  function drawerFailed() {
    var asks = drawerAsks;
    drawerAsks = {};
    drawerBroken = true;
    stopDrawer();
    // Once pdf.js went through it, pdf.js is set up again, in the page, and the PDFs opened again there.
    if (drawerReady) {
      drawerReady = false;
      pdfDocs = {};
      pdfOpened = {};
      pdfLibReady = null;
    }
    Object.keys(asks).forEach(function (id) { asks[id].reject(drawerGone()); });
  }
  // The error of what was asked of a worker that is gone: the asker does it again without it.
  function drawerGone() {
    var err = new Error("drawer");
    err.drawer = true;
    return err;
  }
  function stopDrawer() {
    if (drawer) drawer.terminate();
    drawer = null;
  }
  function tell(m, transfer) {
    if (!drawer) return;
    m.qb = 1;
    drawer.postMessage(m, transfer || []);
  }
  function ask(m, transfer) {
    if (!drawer) return Promise.reject(drawerGone());
    var id = m.id = ++drawerId;
    return new Promise(function (resolve, reject) {
      drawerAsks[id] = { resolve: resolve, reject: reject };
      tell(m, transfer);
    });
  }
  // The document and its pages as the reader uses them, with the worker holding pdf.js's.
  function DrawnDoc(file) {
    this.file = file;
    this.pages = {};
  }
  DrawnDoc.prototype.getPage = function (n) {
    var file = this.file;
    if (!this.pages[n]) {
      this.pages[n] = ask({ do: "page", file: file, index: n - 1 }).then(function (got) {
        return new DrawnPage(file, n - 1, got);
      });
    }
    return this.pages[n];
  };
  DrawnDoc.prototype.cleanup = function () { return ask({ do: "cleanup", file: this.file }); };
  function DrawnPage(file, index, got) {
    this.file = file;
    this.index = index;
    this.view = got.view;
    this.rotate = got.rotate;
  }
  DrawnPage.prototype.drawn = true;
  DrawnPage.prototype.getViewport = function (o) {
    return new PageViewport({ viewBox: this.view, scale: o.scale, rotation: this.rotate });
  };
  DrawnPage.prototype.getTextContent = function () { return ask({ do: "text", file: this.file, index: this.index }); };
  DrawnPage.prototype.cleanup = function () { tell({ do: "forget", file: this.file, index: this.index }); };
  // pdf.js's class of a page's view in the page, for pages held in the worker (text layers are laid
  // out by it). pdf.js does not name it, but its views of forms are made by it.
  var PageViewport = null;
  function viewportClass(lib) {
    try {
      var v = lib.getXfaPageViewport({ attributes: { style: { width: "1px", height: "1px" } } }, { scale: 1 });
      return v.rawDims && typeof v.constructor === "function" ? v.constructor : null;
    } catch (err) {
      return null;
    }
  }
  function drawInWorker(job, pg, width, height, viewport, transform) {
    var m = { do: "draw", file: pg.file, index: pg.index, scale: viewport.scale, transform: transform || null,
      width: width, height: height, type: PDF_PICTURE_TYPE };
    var asked = ask(m);
    job.task = { cancel: function () { tell({ do: "cancel", id: m.id }); } };
    return asked.then(function (blob) {
      if (job.cancelled) throw new Error("cancelled");
      return pictureOf(blob);
    });
  }

  // Runs in the drawing worker. Messages carry qb and what to do; an asking one an id, answered
  // with the value or an error. pdf.js's parser runs in the same worker, as pdf.js's stand-in for
  // a worker.
  function drawerMain() {
    var lib = null, core = false, docs = {}, canvas = null, job = null;
    function Canvases() {}
    Canvases.prototype.create = function (w, h) {
      var c = new OffscreenCanvas(w, h);
      return { canvas: c, context: c.getContext("2d") };
    };
    Canvases.prototype.reset = function (cc, w, h) { cc.canvas.width = w; cc.canvas.height = h; };
    Canvases.prototype.destroy = function (cc) {
      cc.canvas.width = cc.canvas.height = 0;
      cc.canvas = cc.context = null;
    };
    // Without a document, pdf.js's filters for transfer functions are left out, as in browsers
    // without SVG filters.
    var filters = { addFilter: none, addHCMFilter: none, addHighlightHCMFilter: none, destroy: function () {} };
    function none() { return "none"; }
    var noDocument = { fonts: self.fonts, createElement: function () { throw new Error("no document"); } };
    function page(m) {
      var doc = docs[m.file];
      if (!doc) return Promise.reject(new Error("not open"));
      return doc.getPage(m.index + 1);
    }
    var does = {
      open: function (m) {
        return lib.getDocument({ data: m.data, isEvalSupported: false, canvasFactory: new Canvases(),
          filterFactory: filters, ownerDocument: noDocument }).promise.then(function (doc) {
          keepSystemFonts(doc, self.fonts);
          docs[m.file] = doc;
        });
      },
      page: function (m) {
        return page(m).then(function (pg) { return { view: pg.view, rotate: pg.rotate }; });
      },
      text: function (m) {
        return page(m).then(function (pg) { return pg.getTextContent(); }).then(function (tc) {
          return { items: tc.items, styles: tc.styles, lang: tc.lang };
        });
      },
      cleanup: function (m) { return docs[m.file] ? docs[m.file].cleanup(false) : Promise.resolve(); },
      draw: function (m) { return draw(m); }
    };
    // One canvas draws every page: a cleared one costs nothing, a new one a pause for its memory.
    function draw(m) {
      return page(m).then(function (pg) {
        if (!canvas) canvas = new OffscreenCanvas(m.width, m.height);
        if (canvas.width !== m.width || canvas.height !== m.height) {
          canvas.width = m.width;
          canvas.height = m.height;
        }
        var task = pg.render({ canvasContext: canvas.getContext("2d"), viewport: pg.getViewport({ scale: m.scale }),
          transform: m.transform || undefined, background: "#ffffff" });
        job = { id: m.id, task: task };
        // pdf.js draws in parts of about 15 ms; in between the worker reads its messages, a
        // cancel among them.
        task.onContinue = function (go) { setTimeout(go, 0); };
        return task.promise.then(function () {
          job = null;
          pg.cleanup();
          return canvas.convertToBlob({ type: m.type });
        }, function (err) {
          job = null;
          throw err;
        });
      });
    }
    function answer(id, value, err) {
      postMessage(err ? { qb: 1, id: id, error: String(err && err.message || err) } : { qb: 1, id: id, value: value });
    }
    self.addEventListener("message", function (e) {
      var m = e.data;
      if (!m || !m.qb) return;  // pdf.js's own
      try {
        if (m.do === "core") {
          importScripts(scriptUrl(m.text));
          core = !!(self.pdfjsWorker && self.pdfjsWorker.WorkerMessageHandler);
        } else if (m.do === "lib") {
          importScripts(scriptUrl(m.text));
          lib = self.pdfjsLib || null;
          var c = new OffscreenCanvas(1, 1);
          postMessage({ qb: 1, up: !!(core && lib && self.fonts && typeof FontFace !== "undefined" && c.getContext("2d") &&
            typeof c.convertToBlob === "function") });
        } else if (m.do === "cancel") {
          if (job && job.id === m.id) job.task.cancel();
        } else if (m.do === "forget") {
          page(m).then(function (pg) { pg.cleanup(); }, function () {});
        } else {
          does[m.do](m).then(function (value) { answer(m.id, value); }, function (err) { answer(m.id, null, err); });
        }
      } catch (err) {
        if (m.do === "core" || m.do === "lib") postMessage({ qb: 1, up: false });
        else if (m.id) answer(m.id, null, err);
      }
    });
  }

  function pdfPage(i) {
    var p = book.pages[i];
    return pdfDocument(p.src).then(function (doc) { return doc.getPage(p.index + 1); });
  }
  function shownPage(i) { return $("stage").querySelector('.page[data-index="' + i + '"]'); }

  // The page's width in CSS pixels: as laid out when shown, otherwise as it will be.
  function pageCssWidth(i, aspect) {
    var page = shownPage(i);
    if (page && page.cssWidth) return page.cssWidth;
    var sum = isSpread() ? 2 * aspect : aspect;
    var size = viewSize();
    return Math.min(size.h - 16, (size.w - 16) / sum) * aspect;
  }
  // Device pixels, so a page at rest is drawn pixel for pixel; zoom draws it finer.
  function pdfTargetWidth(i, aspect, zoomFactor) {
    var w = pageCssWidth(i, aspect) * (window.devicePixelRatio || 1) * zoomFactor;
    return Math.max(1, Math.round(Math.min(w, Math.sqrt(PDF_MAX_PIXELS * aspect))));
  }
  function pdfFresh(e, i, zoomFactor) {
    return e && e.img && e.width >= pdfTargetWidth(i, e.aspect, zoomFactor) * 0.95;
  }

  function requestPdf(i, zoomFactor, urgent) {
    var e = pdfCache[i];
    if (pdfFresh(e, i, zoomFactor)) { touchPdf(i); return; }
    if (e && e.failed) return;
    if (pdfJob && pdfJob.i === i && pdfJob.zoom >= zoomFactor && !pdfJob.cancelled) return;
    for (var k = 0; k < pdfQueue.length; k++) {
      if (pdfQueue[k].i !== i) continue;
      var queued = pdfQueue.splice(k, 1)[0];
      queued.zoom = Math.max(queued.zoom, zoomFactor);
      if (urgent) pdfQueue.unshift(queued); else pdfQueue.splice(k, 0, queued);
      return;
    }
    var job = { i: i, zoom: zoomFactor };
    if (urgent) pdfQueue.unshift(job); else pdfQueue.push(job);
    // A page drawn ahead gives way to a page being shown; it is drawn again afterwards.
    if (urgent && pdfJob && !pdfJob.cancelled && shownPages().indexOf(pdfJob.i) < 0) {
      pdfQueue.push({ i: pdfJob.i, zoom: pdfJob.zoom });
      pdfJob.cancelled = true;
      if (pdfJob.task) pdfJob.task.cancel();
    }
    runPdfQueue();
  }
  // A page drawn ahead holds still while a finger is on the page too: the page's frames then
  // have the finger's moves to follow. The drawing worker draws on another core and never waits:
  // the page it draws is then ready the sooner.
  function drawingWaits(i) { return !drawer && (textShowing > 0 || touching) && shownPages().indexOf(i) < 0; }
  function textShown() {
    if (--textShowing > 0) return;
    drawingGoesOn();
  }
  function drawingGoesOn() {
    if (textShowing > 0 || touching) return;
    var go = drawingPaused;
    drawingPaused = null;
    if (go) go();
    runPdfQueue();
  }
  function touchPdf(i) {
    var k = pdfUsed.indexOf(i);
    if (k >= 0) pdfUsed.splice(k, 1);
    pdfUsed.push(i);
  }
  function dropPdf(i) {
    var e = pdfCache[i];
    if (!e) return;
    forgetPicture(e);
    if (e.text && e.text.parentNode) e.text.parentNode.removeChild(e.text);
    if (e.pg) e.pg.cleanup();
    delete pdfCache[i];
    pdfDropped++;
    var k = pdfUsed.indexOf(i);
    if (k >= 0) pdfUsed.splice(k, 1);
  }
  // Keeps what the shown and neighbouring views need; cancels and forgets the rest.
  function keepPdf(wanted) {
    pdfQueue = pdfQueue.filter(function (j) { return wanted.indexOf(j.i) >= 0; });
    if (pdfJob && wanted.indexOf(pdfJob.i) < 0 && !pdfJob.cancelled) {
      pdfJob.cancelled = true;
      pdfCancelled++;
      if (pdfJob.task) pdfJob.task.cancel();
    }
    var shown = shownPages();
    Object.keys(pdfCache).forEach(function (key) {
      var i = +key, e = pdfCache[i];
      // A page drawn finer for zooming goes when it is left: it holds many pixels.
      if (e.zoomed && shown.indexOf(i) < 0) dropPdf(i);
    });
    // A small window: pages further away are drawn again if the reader turns back to them.
    pdfUsed.filter(function (i) { return wanted.indexOf(i) < 0; }).forEach(dropPdf);
  }

  function runPdfQueue() {
    if (pdfJob || pdfCleaning) return;
    // Every few pages dropped, between two drawings (never during one) and before a page drawn
    // ahead, pdf.js lets go of the parsed pages it keeps in its worker and in the page, so memory
    // stays flat however many pages are read, also by a reader who never stops turning. The fonts
    // the PDF carries, which it has loaded into the page, go too: its worker forgets them as well
    // and sends them again under new names, so kept ones would only pile up.
    if (pdfDropped >= 3 && !(pdfQueue.length && shownPages().indexOf(pdfQueue[0].i) >= 0)) {
      pdfDropped = 0;
      pdfCleaning = true;
      Promise.all(Object.keys(pdfOpened).map(function (f) {
        return pdfOpened[f].cleanup(false).then(null, function () {});
      })).then(function () {
        pdfCleaning = false;
        runPdfQueue();
      });
      return;
    }
    if (!pdfQueue.length && detailQueue.length) {
      runDetail(detailQueue.shift());
      return;
    }
    if (!pdfQueue.length) {
      // The picture encoder is not kept while the reader looks at drawn pages: its memory goes.
      if (encoder) {
        encoder.terminate();
        encoder = null;
      }
      return;
    }
    // Drawing ahead waits while a shown page's text is put in: pdf.js draws in animation frames
    // too, and both in one frame make it a long one.
    if (drawingWaits(pdfQueue[0].i)) return;
    var job = pdfJob = pdfQueue.shift(), i = job.i;
    pdfPage(i).then(function (pg) {
      if (job.cancelled) throw new Error("cancelled");
      var base = pg.getViewport({ scale: 1 }), aspect = base.width / base.height;
      var vp = drawingViewport(pg, i, job.zoom), width = Math.round(vp.width);
      return drawPicture(job, pg, width, Math.round(vp.height), vp).then(function (picture) {
        var old = pdfCache[i];
        pdfCache[i] = { img: picture.img, url: picture.url, width: width, zoomed: job.zoom > 1,
          aspect: aspect, baseWidth: base.width, pg: pg, text: old ? old.text : null };
        touchPdf(i);
        var page = shownPage(i);
        if (page) attachPdf(page, i);
        if (old && old.img !== picture.img) forgetPicture(old);
        if (!pdfCache[i].text) buildTextLayer(i, pdfCache[i]);
      });
    }).then(null, function (err) {
      if (job.cancelled) return;
      // The drawing worker gave out: pdf.js in the page draws it again.
      if (err && err.drawer) { pdfQueue.unshift({ i: i, zoom: job.zoom }); return; }
      pdfCache[i] = { failed: true };
      var page = shownPage(i), note = page && page.querySelector(".pageNote");
      if (note) note.textContent = job.task ? T("bitmapoom") : T("error");
    }).then(function () {
      pdfJob = null;
      runPdfQueue();
    });
  }

  // Draws the job's page (or, with a transform, a part of it) in a picture of the size given, in
  // the drawing worker or else on a canvas in the page, in steps. In the page it is drawn in the
  // processor's memory, op by op, so the drawing work stays in the short steps; on opaque white
  // either way, so the picture needs no transparency.
  function drawPicture(job, pg, width, height, viewport, transform) {
    if (pg.drawn) return drawInWorker(job, pg, width, height, viewport, transform);
    startEncoder();
    // A part has a canvas of its own, let go of once its picture is made.
    var canvas = transform ? el("canvas") : scratchCanvas(width, height);
    if (transform) {
      canvas.width = width;
      canvas.height = height;
    }
    function done() { if (transform) canvas.width = canvas.height = 0; }
    job.context = canvas.getContext("2d", { willReadFrequently: true });
    job.task = pg.render({ canvasContext: job.context, viewport: viewport, transform: transform,
      background: "#ffffff" });
    // pdf.js asks before each step of a drawing; a page drawn ahead holds still while it must wait.
    job.task.onContinue = function (go) {
      if (!job.breaking && job.steps) job.steps.from = -1;  // pdf.js ended the step on its own clock
      if (drawingWaits(job.i)) drawingPaused = function () { nextStep(job, go); }; else nextStep(job, go);
    };
    return job.task.promise.then(function () {
      // The drawing's instructions are not needed once it is drawn (a zoom asks for them again).
      pg.cleanup();
      return pagePicture(canvas, job);
    }).then(function (picture) { done(); return picture; }, function (err) { done(); throw err; });
  }

  // PDF pages are drawn in short steps, so that turning stays smooth however much a page holds.
  // pdf.js ends a step after 15 ms of its script, but the canvas work that script records is done
  // at the end of the same task, and on a dense page both make a long task. pdf.js's step hook (a
  // "stepper", made for its debugger, asked for when the document is opened with pdfBug) stops a
  // drawing at the operation it names; the number of operations a step takes follows how fast the
  // last steps went. A page drawn ahead takes the shortest steps; a shown page, which the reader
  // waits for, takes longer ones that still leave the frame room for its other work (a page the
  // reader turned to before it was drawn ahead, on a slow phone, made the longest tasks).
  // The rate is carried from one drawing to the next, and grows by at most half again at a time:
  // a page's operations differ in cost (a line of text against a stroke), and a rate learned on
  // cheap ones overshoots on the next costly ones.
  var AHEAD_STEP_MS = 6, SHOWN_STEP_MS = 20, stepRate = 4;
  window.StepperManager = { enabled: true, create: function () { return drawingSteps(pdfJob); } };
  function drawingAhead(job) { return !!job && shownPages().indexOf(job.i) < 0; }
  function drawingSteps(job) {
    var steps = {
      from: 0, nextBreakPoint: -1,
      size: function () {
        return Math.max(2, Math.min(1600, Math.round(stepRate * (drawingAhead(job) ? AHEAD_STEP_MS : SHOWN_STEP_MS))));
      },
      init: function () {},
      updateOperatorList: function () {},
      getNextBreakPoint: function () { return steps.size(); },
      breakIt: function (at, go) {
        // The canvas draws what the step recorded when it is read, so the step's length takes in
        // that work too; left to the end of the frame, it would make the frame a long task.
        job.context.getImageData(0, 0, 1, 1);
        var took = performance.now() - job.stepStart;
        if (steps.from >= 0 && at > steps.from && took > 0) {
          stepRate = Math.max(0.05, Math.min(stepRate * 1.5, (at - steps.from) / took));  // operations a millisecond
        }
        steps.from = at;
        steps.nextBreakPoint = at + steps.size();
        job.breaking = true;
        go();
        job.breaking = false;
      }
    };
    if (job) job.steps = steps;
    return steps;
  }
  // The step's start is noted by a frame callback asked for just before pdf.js asks for its own.
  function nextStep(job, go) {
    requestAnimationFrame(function () { job.stepStart = performance.now(); });
    go();
  }

  // One canvas draws every page: a new canvas of a page's size costs a long pause for its
  // memory, a cleared one nothing.
  var pdfScratch = null;
  // Gets the canvas's memory while the cover is looked at, in the first PDF page's size.
  function warmScratch(i) {
    pdfPage(i).then(function (pg) {
      if (pdfScratch) return;
      var vp = drawingViewport(pg, i, 1);
      var canvas = scratchCanvas(Math.round(vp.width), Math.round(vp.height));
      var ctx = canvas.getContext("2d", { willReadFrequently: true });
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    }, function () {});
  }
  // The page drawn at its target width for the zoom.
  function drawingViewport(pg, i, zoomFactor) {
    var base = pg.getViewport({ scale: 1 });
    return pg.getViewport({ scale: pdfTargetWidth(i, base.width / base.height, zoomFactor) / base.width });
  }
  function scratchCanvas(width, height) {
    if (!pdfScratch) pdfScratch = el("canvas");
    if (pdfScratch.width !== width || pdfScratch.height !== height) {
      pdfScratch.width = width;
      pdfScratch.height = height;
    }
    return pdfScratch;
  }
  // The drawing is shown as a picture, not as the canvas itself: a canvas in the page has all its
  // pixels copied on the page's thread when shown, while a picture decodes off the thread. The
  // picture is encoded by a worker of its own where the browser has one, so the page's thread
  // stays free; otherwise by the canvas, in the page's idle time.
  function pagePicture(canvas, job) {
    return encodePicture(canvas).then(function (blob) {
      if (job.cancelled) throw new Error("cancelled");
      return pictureOf(blob);
    });
  }
  function pictureOf(blob) {
    if (!blob) throw new Error("bitmap");
    var img = el("img", "pageImage pdfImage"), url = URL.createObjectURL(blob);
    img.alt = "";
    img.decoding = "async";
    img.src = url;
    return img.decode().then(function () { return { img: img, url: url }; }, function () {
      URL.revokeObjectURL(url);
      throw new Error("bitmap");
    });
  }
  function encodeOnCanvas(canvas) {
    return new Promise(function (resolve) { canvas.toBlob(resolve, PDF_PICTURE_TYPE); });
  }
  // The worker lets go of the pixels before it answers: while it holds them, the next drawing on
  // the canvas would first have to copy them all. Its one canvas serves every picture and is made
  // 0x0 after each: letting go of the pixels leaves a blank of the canvas's size, which a canvas
  // per picture kept until the worker's next garbage collection.
  var ENCODER = "var c = new OffscreenCanvas(0, 0), r = c.getContext('bitmaprenderer');" +
    "onmessage = function (e) {" +
    "  c.width = e.data.bitmap.width; c.height = e.data.bitmap.height;" +
    "  r.transferFromImageBitmap(e.data.bitmap);" +
    "  function answer(blob) {" +
    "    r.transferFromImageBitmap(null); c.width = 0; c.height = 0;" +
    "    postMessage({ id: e.data.id, blob: blob });" +
    "  }" +
    "  c.convertToBlob({ type: e.data.type }).then(answer, function () { answer(null); });" +
    "};";
  var encoder = null, encoderBroken = false, encodings = {}, encodingId = 0;
  // Started when a drawing starts, so that it is ready when the drawing is; false where the
  // canvas must encode the pictures itself.
  function startEncoder() {
    if (encoderBroken || typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined" ||
        typeof createImageBitmap === "undefined") return false;
    if (encoder) return true;
    try {
      encoder = new Worker(scriptUrl(ENCODER));
    } catch (err) {
      encoderBroken = true;
      return false;
    }
    encoder.onmessage = function (e) {
      var pending = encodings[e.data.id];
      delete encodings[e.data.id];
      if (pending) pending(e.data.blob);
    };
    // A worker that cannot start (or dies) hands its waiting pictures back to the canvas.
    encoder.onerror = stopEncoder;
    return true;
  }
  function encodePicture(canvas) {
    if (!startEncoder()) return encodeOnCanvas(canvas);
    // The worker gets a copy of the pixels; the canvas is not drawn on before the picture is made,
    // so a worker that fails leaves the canvas to encode it.
    return createImageBitmap(canvas).then(function (bitmap) {
      return new Promise(function (resolve) {
        var id = ++encodingId;
        var timer = setTimeout(stopEncoder, 20000);
        // Answered with the worker's picture, or with none when the canvas must encode it.
        encodings[id] = function (blob) { clearTimeout(timer); resolve(blob || encodeOnCanvas(canvas)); };
        encoder.postMessage({ id: id, bitmap: bitmap, type: PDF_PICTURE_TYPE }, [bitmap]);
      });
    }, function () { return encodeOnCanvas(canvas); });
  }
  function stopEncoder() {
    encoderBroken = true;
    if (encoder) encoder.terminate();
    var waiting = encodings;
    encodings = {};
    Object.keys(waiting).forEach(function (id) { waiting[id](null); });
  }

  function forgetPicture(e) {
    if (!e.img) return;
    if (e.img.parentNode) e.img.parentNode.removeChild(e.img);
    e.img.removeAttribute("src");
    URL.revokeObjectURL(e.url);
    e.img = null;
  }

  // The page's text as transparent, selectable text over the picture: it can be copied, read
  // aloud by screen readers and marked by search. Laid out once, out of the page (pdf.js adds it
  // in one piece at the end); --scale-factor sizes it.
  function buildTextLayer(i, e) {
    var div = el("div", "textLayer");
    e.text = div;
    var task = pdfLib.renderTextLayer({ textContentSource: textInSteps(e.pg), container: div,
      viewport: e.pg.getViewport({ scale: 1 }) });
    task.promise.then(function () {
      groupText(div);
      div.setAttribute("data-ready", "1");
      var page = shownPage(i);
      if (page && pdfCache[i] && pdfCache[i].text === div) attachPdf(page, i);
    }, function () {});
  }
  // A finished text layer is kept in parts of a few lines. Shown again on a page, it gets one
  // part per frame, and none while a finger is on the page or the page slides in: shaping and
  // laying out a whole page of text at once holds the page's thread for long on a slow phone,
  // and nobody selects text in the first moments.
  var TEXT_PART = 8;
  function groupText(layer) {
    var nodes = Array.prototype.slice.call(layer.childNodes), parts = [];
    for (var k = 0; k < nodes.length; k += TEXT_PART) {
      var part = el("div", "textPart");
      nodes.slice(k, k + TEXT_PART).forEach(function (n) { part.appendChild(n); });
      parts.push(part);
    }
    layer.parts = parts;
    parts.forEach(function (part) { layer.appendChild(part); });
  }
  function showText(page, layer, after) {
    layer.parts.forEach(function (part) { if (part.parentNode) layer.removeChild(part); });
    page.insertBefore(layer, after);
    var k = 0, run = layer.showing = {};
    textShowing++;
    function next() {
      if (layer.showing !== run || layer.parentNode !== page || k >= layer.parts.length) {
        textShown();
        return;
      }
      if (!pageBusy()) layer.appendChild(layer.parts[k++]);
      requestAnimationFrame(next);
    }
    // The first part waits a frame: a step of pdf.js's drawing may be set for the next one.
    requestAnimationFrame(function () { requestAnimationFrame(next); });
  }

  // Marks every occurrence of the word in a text layer (or a text object), dropping old marks.
  // A text layer's parts are marked whether shown yet or not.
  function markHits(root, word) {
    var spans = [];
    (root.parts || [root]).forEach(function (box) {
      Array.prototype.forEach.call(box.querySelectorAll("mark.hit"), function (m) {
        var parent = m.parentNode;
        parent.replaceChild(document.createTextNode(m.textContent), m);
        parent.normalize();
      });
      spans = spans.concat(Array.prototype.slice.call(box.querySelectorAll("span:not(.markedContent), .obj.text")));
    });
    var w = (word || "").toLowerCase();
    if (!w) return 0;
    var count = 0;
    spans.forEach(function (span) {
      var text = span.textContent, low = text.toLowerCase(), at = low.indexOf(w);
      if (at < 0 || span.children.length) return;
      span.textContent = "";
      var from = 0;
      while (at >= 0) {
        span.appendChild(document.createTextNode(text.slice(from, at)));
        span.appendChild(el("mark", "hit", text.slice(at, at + w.length)));
        count++;
        from = at + w.length;
        at = low.indexOf(w, from);
      }
      span.appendChild(document.createTextNode(text.slice(from)));
    });
    if (root.classList.contains("textLayer")) count += markHyphenated(spans, w);
    return count;
  }
  // A word hyphenated at a line's end (found because the search text joins it): its head and
  // hyphen end one line of the text layer, its tail starts the next.
  function markHyphenated(spans, w) {
    var count = 0;
    for (var k = 0; k + 1 < spans.length; k++) {
      var a = spans[k], b = spans[k + 1];
      if (a.children.length || b.children.length) continue;
      var head = a.textContent.replace(/\s+$/, ""), tail = b.textContent;
      if (!/[-\u00ad\u2010]$/.test(head)) continue;
      head = head.slice(0, -1).toLowerCase();
      var lead = tail.length - tail.replace(/^\s+/, "").length;
      for (var n = Math.min(w.length - 1, head.length); n >= 1; n--) {
        if (head.slice(-n) !== w.slice(0, n) || tail.toLowerCase().indexOf(w.slice(n), lead) !== lead) continue;
        markRange(a, head.length - n, head.length + 1);
        markRange(b, lead, lead + w.length - n);
        count++;
        break;
      }
    }
    return count;
  }
  function markRange(span, from, to) {
    var text = span.textContent;
    span.textContent = "";
    span.appendChild(document.createTextNode(text.slice(0, from)));
    span.appendChild(el("mark", "hit", text.slice(from, to)));
    span.appendChild(document.createTextNode(text.slice(to)));
  }

  // The page's text handed to the text layer a few pieces per task: each piece is measured
  // with the canvas's text metrics, and a whole page of text at once would hold the page's
  // thread for long.
  var TEXT_PIECES = 10;
  function textInSteps(pg) {
    return new ReadableStream({
      start: function (out) {
        pg.getTextContent().then(function (tc) {
          var k = 0;
          (function next() {
            if (k >= tc.items.length) { out.close(); return; }
            out.enqueue({ items: tc.items.slice(k, k + TEXT_PIECES), styles: k ? {} : tc.styles, lang: tc.lang });
            k += TEXT_PIECES;
            setTimeout(next, 0);
          })();
        }, function (err) { out.error(err); });
      }
    });
  }

  // Puts the drawn page (and its text layer) into the shown page element.
  function attachPdf(page, i) {
    var e = pdfCache[i];
    if (!e || !e.img) return;
    var before = page.querySelector(".pageImage, .pageNote");
    if (before !== e.img) {
      if (before) page.replaceChild(e.img, before); else page.insertBefore(e.img, page.firstChild);
      // The builder's picture it replaces lets go of its pixels at once.
      if (before && before.classList.contains("pagePicture")) before.removeAttribute("src");
    }
    page.setAttribute("data-rendered", "1");
    if (e.text && e.text.parts) {
      if (e.text.parentNode !== page) showText(page, e.text, e.img.nextSibling);
      markHits(e.text, hitWord);
    }
    var changed = Math.abs(page.aspect - e.aspect) > 1e-6 || !page.pdfBaseWidth;
    page.aspect = e.aspect;
    page.pdfBaseWidth = e.baseWidth;
    page.naturalWidth = e.baseWidth * 96 / 72;  // the editor shows PDF pages rendered at 96 dpi
    if (changed) layout();
  }

  function buildPdfPage(i, page) {
    var e = pdfCache[i];
    if (e && e.failed) {
      page.appendChild(el("div", "pageNote", T("error")));
      return;
    }
    var picture = book.pages[i].picture;
    if (e && e.img) {
      page.appendChild(el("div", "pageNote", T("nextnotready")));
      page.aspect = e.aspect;
      attachPdf(page, i);
    } else if (picture) {
      // The builder's picture of the page stands in until pdf.js has drawn it; the drawing then
      // takes its place (attachPdf), in the same box.
      var img = el("img", "pageImage pagePicture");
      img.alt = T("page") + " " + (i + 1);
      img.decoding = "async";
      img.onload = function () {
        if (page.pdfBaseWidth) return;
        page.aspect = img.naturalWidth / Math.max(1, img.naturalHeight);
        layout();
      };
      img.onerror = function () {
        if (img.parentNode) page.replaceChild(el("div", "pageNote", T("nextnotready")), img);
      };
      img.src = picture;
      page.appendChild(img);
      if (!pdfLibReady && !pdfjsHeld) pdfjsHeld = whenPainted(img);
    } else {
      page.appendChild(el("div", "pageNote", T("nextnotready")));
    }
    requestPdf(i, 1, true);
  }

  // ------------------------------------------------------------------ layout and zoom
  function layout() {
    var stage = $("stage");
    var pages = Array.prototype.slice.call(stage.querySelectorAll(".page"));
    if (!pages.length) return;
    var size = viewSize(), W = size.w, H = size.h, gap = 0, sum = 0, margin = 8;
    pages.forEach(function (p) { sum += p.aspect; });
    // A page alone in a spread keeps its side: sized as half a spread, on its own half.
    var alone = pages.length === 1 && isSpread();
    if (alone) sum *= 2;
    var h = Math.min(H - 2 * margin, (W - 2 * margin - gap) / sum);
    var x = (W - h * sum) / 2;
    if (alone && isRightHand(+pages[0].getAttribute("data-index"))) x += h * pages[0].aspect;
    pages.forEach(function (p) {
      var w = h * p.aspect;
      p.style.left = x + "px";
      p.style.top = (H - h) / 2 + "px";
      p.style.width = w + "px";
      p.style.height = h + "px";
      p.cssWidth = w;
      x += w;
      if (p.pdfBaseWidth) p.style.setProperty("--scale-factor", w / p.pdfBaseWidth);
      // Text sizes are points on the page picture as the editor showed it (96 dpi).
      var factor = p.naturalWidth ? w / p.naturalWidth : w / 600;
      Array.prototype.forEach.call(p.querySelectorAll(".obj.text"), function (t) {
        t.style.fontSize = (parseFloat(t.getAttribute("data-points")) * 96 / 72 * factor).toFixed(2) + "px";
      });
    });
    applyZoom();
  }
  function applyZoom() {
    var size = viewSize(), maxX = size.w * (zoom.s - 1) / 2, maxY = size.h * (zoom.s - 1) / 2;
    zoom.x = Math.max(-maxX, Math.min(maxX, zoom.x));
    zoom.y = Math.max(-maxY, Math.min(maxY, zoom.y));
    $("stage").style.transform = zoom.s === 1 ? "" :
      "translate(" + zoom.x + "px," + zoom.y + "px) scale(" + zoom.s + ")";
  }
  function resetZoom() {
    zoom = { s: 1, x: 0, y: 0 };
    applyZoom();
    dropDetails();
  }
  // Double tap: 2.5x with the tapped point kept under the finger, or back to the whole view.
  var DOUBLE_TAP_MS = 280;
  function zoomAt(x, y) {
    if (zoom.s > 1) { resetZoom(); return; }
    var r = $("viewport").getBoundingClientRect(), s = 2.5;
    zoom = { s: s, x: (x - r.left - r.width / 2) * (1 - s), y: (y - r.top - r.height / 2) * (1 - s) };
    applyZoom();
    redrawZoomed();
  }
  // After a pinch, PDF pages are drawn again at the zoomed size, so they stay sharp.
  function redrawZoomed() {
    if (zoom.s <= 1) return;
    shownPages().forEach(function (i) { if (book.pages[i].type === 1) requestPdf(i, zoom.s, true); });
    wantDetails();
  }

  // A whole page is drawn at most PDF_MAX_PIXELS, fewer than a view zoomed 3-4x shows, so there it
  // would blur. The part of the page on the screen, with a margin for panning, is then drawn again
  // at the zoomed size over the page's drawing, once the pages waiting are drawn. It lies in the
  // page's own coordinates, so it stays in place while the view is pinched or panned until the
  // next one comes, and goes with the zoom.
  var DETAIL_MARGIN = 0.15;  // of the view's width and height, on each side
  var detailQueue = [];
  function wantDetails() {
    detailQueue = [];
    if (zoom.s <= 1) return;
    shownPages().forEach(function (i) {
      var region = detailRegion(i);
      if (region) detailQueue.push({ i: i, detail: region, view: views });
    });
    runPdfQueue();
  }
  // The page's part to draw finer, in device pixels of the whole page drawn at the zoomed size;
  // null when the page's own drawing is fine enough or its part on the screen is drawn already.
  function detailRegion(i) {
    var page = shownPage(i);
    if (book.pages[i].type !== 1 || !page || !page.pdfBaseWidth || !page.cssWidth) return null;
    // Where the zoom puts the page in the view, from the layout and the zoom rather than from the
    // screen, where a slide-in still running would show it elsewhere.
    var view = viewSize(), s = zoom.s, dpr = window.devicePixelRatio || 1, k = s * dpr;
    var fullWidth = page.cssWidth * k, cssHeight = page.cssWidth / page.aspect;
    if (pdfTargetWidth(i, page.aspect, s) >= fullWidth * 0.95) return null;
    var left = view.w / 2 + (parseFloat(page.style.left) - view.w / 2) * s + zoom.x;
    var top = view.h / 2 + (parseFloat(page.style.top) - view.h / 2) * s + zoom.y;
    // On the screen, in the page's CSS pixels.
    var seen = { x0: Math.max(0, -left / s), y0: Math.max(0, -top / s),
      x1: Math.min(page.cssWidth, (view.w - left) / s), y1: Math.min(cssHeight, (view.h - top) / s) };
    if (seen.x1 <= seen.x0 || seen.y1 <= seen.y0) return null;
    var old = page.detail;
    if (old && Math.abs(old.k - k) < 1e-3 && old.x0 <= seen.x0 && old.y0 <= seen.y0 && old.x1 >= seen.x1 &&
        old.y1 >= seen.y1) return null;
    var mx = view.w / s * DETAIL_MARGIN, my = view.h / s * DETAIL_MARGIN;
    var area = (seen.x1 - seen.x0 + 2 * mx) * (seen.y1 - seen.y0 + 2 * my) * k * k;
    if (area > PDF_MAX_PIXELS) {
      // A big screen: the margin shrinks, then the part itself, so one drawing stays bounded.
      var fit = Math.sqrt(PDF_MAX_PIXELS / area);
      mx *= fit; my *= fit;
      if ((seen.x1 - seen.x0) * (seen.y1 - seen.y0) * k * k > PDF_MAX_PIXELS) {
        var cx = (seen.x0 + seen.x1) / 2, cy = (seen.y0 + seen.y1) / 2;
        var half = Math.sqrt(PDF_MAX_PIXELS * (seen.x1 - seen.x0) / (seen.y1 - seen.y0)) / k / 2;
        var halfY = half * (seen.y1 - seen.y0) / (seen.x1 - seen.x0);
        seen = { x0: cx - half, x1: cx + half, y0: cy - halfY, y1: cy + halfY };
        mx = my = 0;
      }
    }
    var x = Math.floor(Math.max(0, seen.x0 - mx) * k), y = Math.floor(Math.max(0, seen.y0 - my) * k);
    var right = Math.ceil(Math.min(page.cssWidth, seen.x1 + mx) * k);
    var bottom = Math.ceil(Math.min(cssHeight, seen.y1 + my) * k);
    return { x: x, y: y, width: Math.max(1, right - x), height: Math.max(1, bottom - y), k: k,
      scale: fullWidth / page.pdfBaseWidth };
  }
  function runDetail(job) {
    pdfJob = job;
    var r = job.detail;
    pdfPage(job.i).then(function (pg) {
      if (job.cancelled) throw new Error("cancelled");
      return drawPicture(job, pg, r.width, r.height, pg.getViewport({ scale: r.scale }), [1, 0, 0, 1, -r.x, -r.y]);
    }).then(function (picture) {
      var page = shownPage(job.i);
      if (job.cancelled || job.view !== views || zoom.s <= 1 || !page) {
        URL.revokeObjectURL(picture.url);
        return;
      }
      showDetail(page, picture, r);
    }).then(null, function () {}).then(function () {
      pdfJob = null;
      runPdfQueue();
    });
  }
  function showDetail(page, picture, r) {
    var img = picture.img;
    img.className = "pdfDetail";
    img.style.left = r.x / r.k + "px";
    img.style.top = r.y / r.k + "px";
    img.style.width = r.width / r.k + "px";
    img.style.height = r.height / r.k + "px";
    var base = page.querySelector("img.pdfImage, img.pagePicture");
    if (page.detail) forgetPicture(page.detail);
    page.insertBefore(img, base ? base.nextSibling : page.firstChild);
    page.detail = { img: img, url: picture.url, k: r.k, x0: r.x / r.k, y0: r.y / r.k,
      x1: (r.x + r.width) / r.k, y1: (r.y + r.height) / r.k };
  }
  function dropDetails() {
    detailQueue = [];
    if (pdfJob && pdfJob.detail && !pdfJob.cancelled) {
      pdfJob.cancelled = true;
      if (pdfJob.task) pdfJob.task.cancel();
    }
    Array.prototype.forEach.call($("stage").querySelectorAll(".page"), function (page) {
      if (page.detail) forgetPicture(page.detail);
      page.detail = null;
    });
  }

  // ------------------------------------------------------------------ showing pages
  function shownPages() { return viewPages(cur).slice().sort(function (a, b) { return a - b; }); }
  function render(direction) {
    var stage = $("stage");
    cur = viewStart(cur);
    stage.style.transition = "";
    resetZoom();
    stage.innerHTML = "";
    views++;
    hitWord = pendingHit;
    pendingHit = "";
    viewPages(cur).forEach(function (i) {
      var page = buildPage(i);
      stage.appendChild(page);
      if (hitWord) markHits(page.querySelector(".objects"), hitWord);
    });
    stage.className = direction > 0 ? "enterNext" : direction < 0 ? "enterPrev" : "";
    if (direction) slideEnds = performance.now() + SLIDE_IN_MS;
    layout();
    var shown = shownPages();
    $("pageNumber").textContent = shown.map(function (i) { return i + 1; }).join("-") + " / " + book.pages.length;
    var spread = shown.length > 1;
    show($("btnWallpaper"), !spread && !web);
    show($("btnWallpaperLeft"), spread && !web);
    show($("btnWallpaperRight"), spread && !web);
    Array.prototype.forEach.call($("thumbs").children, function (t, i) {
      t.classList[shown.indexOf(i) >= 0 ? "add" : "remove"]("current");
    });
    if (!$("bottom").classList.contains("hidden")) showCurrentThumb();
    // The pages around are seen to in a task of their own, so a turn's own task stays short.
    var view = views;
    setTimeout(function () {
      store("page", shown[0]);
      if (view === views) prepareNeighbours();
    }, 0);
    notePage();
    playPageMusic();
  }
  // Calls f once the shown pages' pictures have come (at once when they have), so that what is
  // fetched ahead never shares a slow link with what is shown; not at all once another view shows,
  // unless always.
  var views = 0;
  function afterShown(f, always) {
    var view = views, waiting = 0;
    function one() { if (--waiting === 0 && (always || view === views)) f(); }
    Array.prototype.forEach.call($("stage").querySelectorAll("img.pageImage"), function (img) {
      if (img.complete) return;
      waiting++;
      img.addEventListener("load", one);
      img.addEventListener("error", one);
    });
    if (!waiting) f();
  }
  // Draws the pages of the next and previous views ahead, and loads their pictures.
  var preloaded = [];
  function prepareNeighbours() {
    var wanted = shownPages().slice(), ahead = [];
    [1, -1].forEach(function (d) {
      var s = nextViewStart(cur, d);
      if (s >= 0 && s < book.pages.length) ahead = ahead.concat(viewPages(s));
    });
    wanted = wanted.concat(ahead);
    keepPdf(wanted);
    preloaded = [];
    ahead.forEach(function (i) { if (book.pages[i].type === 1) requestPdf(i, 1, false); });
    afterShown(function () {
      ahead.forEach(function (i) {
        var p = book.pages[i];
        if (p.type === 1) return;
        var img = new Image();
        img.src = p.src;
        preloaded.push(img);
      });
    });
  }
  function goTo(i) {
    i = Math.max(0, Math.min(book.pages.length - 1, i));
    var dir = viewStart(i) - viewStart(cur);
    cur = viewStart(i);
    // The sound starts in a task of its own: starting it costs a slow phone several
    // milliseconds, which the turn's own task would otherwise carry.
    if (dir !== 0) setTimeout(playFlip, 0);
    render(dir);
  }
  function step(delta) {
    var next = nextViewStart(viewStart(cur), delta);
    if (next < 0) { toast(T("firstpage")); return; }
    if (next >= book.pages.length) { toast(T("lastpage")); return; }
    goTo(next);
  }
  // Forward is leftwards for right-to-left magazines.
  function stepScreen(towardsRight) { step(towardsRight !== book.rtl ? 1 : -1); }

  // ------------------------------------------------------------------ sound
  function playFlip() {
    if (!settings.flip) return;
    if (!flipAudio) {
      var src = resourceUrl("flip", "audio/wav");
      if (!src) return;
      flipAudio = new Audio(src);
      flipAudio.id = "flipSound";
      document.body.appendChild(flipAudio);
    }
    try { flipAudio.currentTime = 0; var r = flipAudio.play(); if (r && r.catch) r.catch(function () {}); } catch (e) { }
  }
  function stopPageMusic() {
    if (pageMusic) {
      pageMusic.pause();
      if (pageMusic.parentNode) pageMusic.parentNode.removeChild(pageMusic);
      pageMusic = null;
    }
  }
  function playPageMusic() {
    var src = "";
    shownPages().forEach(function (i) { if (!src && book.pages[i].audio) src = book.pages[i].audio; });
    if (pageMusic && pageMusic.getAttribute("src") === src && settings.music) return;
    stopPageMusic();
    if (!src || !settings.music || $("reader").classList.contains("hidden")) return;
    pageMusic = new Audio();
    pageMusic.id = "pageMusic";
    pageMusic.setAttribute("src", src);
    document.body.appendChild(pageMusic);
    pageMusic.loop = true;
    var r = pageMusic.play();
    if (r && r.catch) r.catch(function () {});
  }

  // ------------------------------------------------------------------ stored settings and bookmarks
  function storeKey(name) { return "quillbox." + (book.name || "magazine") + "." + name; }
  function stored(name, def) {
    try {
      var v = window.localStorage.getItem(storeKey(name));
      return v === null ? def : JSON.parse(v);
    } catch (e) { return def; }
  }
  function store(name, value) {
    try { window.localStorage.setItem(storeKey(name), JSON.stringify(value)); return true; } catch (e) { return false; }
  }
  function bookmarks() { return stored("bookmarks", []); }
  function addBookmark() {
    var page = shownPages()[0];
    dialog(T("needtitle"), T("bookmark") + " " + (page + 1), function (title) {
      title = title.trim();
      if (!title) { toast(T("needtitle")); return; }
      var list = bookmarks();
      list.push({ page: page, title: title });
      if (!store("bookmarks", list)) toast(T("nosdcard"));
      else showBookmarks(true);
    });
  }
  function showBookmarks(refresh) {
    var body = panel(T("bookmarks"), "bookmarks", refresh);
    var add = el("button", "", T("addbookmark"));
    add.id = "btnAddBookmark";
    add.onclick = addBookmark;
    body.appendChild(add);
    bookmarks().forEach(function (b, k) {
      var row = el("div", "row bookmark");
      var main = el("div", "main", b.title);
      main.appendChild(el("div", "sub", String(b.page + 1)));
      clickable(main, function () { closeLayer(); goTo(b.page); });
      var del = el("button", "", "\u00d7");
      named(del, "delete");
      del.onclick = function () {
        dialog(T("delbookmark"), null, function () {
          var list = bookmarks();
          list.splice(k, 1);
          if (!store("bookmarks", list)) toast(T("nosdcard"));
          showBookmarks(true);
        });
      };
      row.appendChild(main);
      row.appendChild(del);
      body.appendChild(row);
    });
  }

  // ------------------------------------------------------------------ panels
  function panel(title, name, refresh) {
    $("panelTitle").textContent = title;
    var body = $("panelBody");
    body.innerHTML = "";
    $("panel").setAttribute("data-panel", name);
    if (!(refresh && topLayer() === "panel")) {
      show($("panel"));
      openLayer("panel", function () { hide($("panel")); });
    }
    return body;
  }
  function linkLine(text, url) {
    var a = el("a", "", text);
    a.href = "javascript:void(0)";
    a.onclick = function () { openOutside(url); };
    return a;
  }
  function showAuthor() {
    var body = panel(T("author"), "author");
    body.appendChild(el("h2", "", cover.author));
    if (cover.website) {
      body.appendChild(el("h3", "", T("website")));
      body.appendChild(linkLine(cover.website, cover.website));
    }
    if (cover.description) {
      body.appendChild(el("h3", "", T("description")));
      var d = el("div", "description");
      // Line breaks arrive as <br>; everything else is text, never markup.
      cover.description.split(/<br\s*\/?>/i).forEach(function (line, k) {
        if (k) d.appendChild(el("br"));
        d.appendChild(document.createTextNode(line));
      });
      body.appendChild(d);
    }
    if (cover.custom.length) {
      var table = el("table", "custom");
      cover.custom.forEach(function (c) {
        var tr = el("tr");
        tr.appendChild(el("td", "key", c.key));
        tr.appendChild(el("td", "value", c.value));
        table.appendChild(tr);
      });
      body.appendChild(table);
    }
  }
  function showBlog() {
    var body = panel(T("blog"), "blog");
    body.appendChild(el("p", "", cover.blog));
    var b = el("button", "big", T("blog"));
    b.onclick = function () { openOutside(cover.blog); };
    body.appendChild(b);
  }
  function showContact() {
    var body = panel(T("contact"), "contact");
    body.appendChild(el("p", "", cover.email));
    body.appendChild(linkLine(cover.email, "mailto:" + cover.email));
  }

  function snippet(text, at, len) {
    var from = Math.max(0, at - 30), to = Math.min(text.length, at + len + 50);
    var s = el("div", "sub");
    s.appendChild(document.createTextNode((from ? "\u2026" : "") + text.slice(from, at)));
    s.appendChild(el("mark", "", text.slice(at, at + len)));
    s.appendChild(document.createTextNode(text.slice(at + len, to) + (to < text.length ? "\u2026" : "")));
    return s;
  }
  function search(word, results) {
    results.innerHTML = "";
    var w = word.trim().toLowerCase();
    if (!w) return;
    searchTexts.forEach(function (p) {
      var text = p.text.replace(/\s+/g, " "), at = text.toLowerCase().indexOf(w);
      if (at < 0 || p.index < 0 || p.index >= book.pages.length) return;
      var row = el("div", "row result");
      var main = el("div", "main", String(p.index + 1));
      main.appendChild(snippet(text, at, w.length));
      clickable(main, function () { closeLayer(); pendingHit = w; goTo(p.index); });
      row.setAttribute("data-page", p.index);
      row.appendChild(main);
      results.appendChild(row);
    });
    if (!results.children.length) results.appendChild(el("p", "none", T("notfound")));
  }
  function showSearch() {
    var body = panel(T("search"), "search");
    var box = el("div"), input = el("input"), go = el("button", "", T("ok")), results = el("div");
    box.id = "searchBox";
    box.setAttribute("role", "search");
    input.id = "searchInput";
    input.type = "search";
    input.setAttribute("aria-label", T("search"));
    results.id = "searchResults";
    results.setAttribute("aria-live", "polite");
    function find() { whenSearchable(function () { search(input.value, results); }); }
    go.onclick = find;
    input.onkeydown = function (ev) { if (ev.keyCode === 13) find(); };
    box.appendChild(input);
    box.appendChild(go);
    body.appendChild(box);
    body.appendChild(results);
    input.focus();
  }

  // A drawn PDF page is handed out as its picture (drawn on white paper).
  function pictureData(img) {
    var out = el("canvas");
    out.width = img.naturalWidth;
    out.height = img.naturalHeight;
    out.getContext("2d").drawImage(img, 0, 0);
    return out.toDataURL("image/png");
  }
  function setWallpaper(index) {
    dialog(T("setWallpaper"), null, function () {
      var page = $("stage").querySelector('.page[data-index="' + index + '"]');
      var drawn = page && page.querySelector("img.pdfImage"), p = book.pages[index];
      // A PDF page not drawn yet gives its builder's picture; the PDF itself is no picture.
      var source = drawn ? pictureData(drawn) : p.type === 1 ? p.picture : p.src;
      if (!source) toast(T("nextnotready"));
      else if (!(app && app.setWallpaper(source))) toast(T("error"));
    });
  }

  // ------------------------------------------------------------------ screens
  // Reading goes on where it stopped, also after a restart.
  function startPage() {
    var last = parseInt(stored("page", 0), 10);
    return last >= 0 && last < book.pages.length ? last : 0;
  }
  function showReader(page) {
    hide($("cover"));
    show($("reader"));
    cur = page === undefined ? startPage() : page;
    render(0);
    loadSearchLater();
    preparePdfjs();
  }
  function startReading(page) {
    openLayer("reader", function () {
      stopPageMusic();
      hide($("reader"));
      if (!$("coverImage").getAttribute("src")) $("coverImage").src = cover.image;
      show($("cover"));
    });
    showReader(page);
  }
  // On a phone held sideways the bars take one row each and hide themselves after a while,
  // unless they are being used (a finger on them, or the focus of a key or screen reader).
  var PHONE_LANDSCAPE = "(orientation: landscape) and (max-height: 500px)", BARS_HIDE_MS = 4000, barsTimer = null;
  function toggleBars() {
    var on = $("toolbar").classList.contains("hidden");
    show($("toolbar"), on);
    show($("bottom"), on);
    if (on) showCurrentThumb();
    barsUsed();
  }
  function barsUsed() {
    clearTimeout(barsTimer);
    barsTimer = null;
    if ($("toolbar").classList.contains("hidden") || !window.matchMedia(PHONE_LANDSCAPE).matches) return;
    barsTimer = setTimeout(function () {
      barsTimer = null;
      var focus = document.activeElement;
      if (focus && ($("toolbar").contains(focus) || $("bottom").contains(focus))) { barsUsed(); return; }
      if (!$("toolbar").classList.contains("hidden")) toggleBars();
    }, BARS_HIDE_MS);
  }
  // The strip opens where the reader is, not at page 1.
  function showCurrentThumb() {
    var box = $("thumbs");
    Array.prototype.forEach.call(box.querySelectorAll("img"), function (img) {
      if (img.thumbSrc) { img.src = img.thumbSrc; img.thumbSrc = ""; }
    });
    var t = box.querySelector(".thumb.current");
    if (!t || !box.clientWidth) return;
    var a = t.getBoundingClientRect(), b = box.getBoundingClientRect();
    box.scrollLeft += (a.left + a.width / 2) - (b.left + box.clientLeft + box.clientWidth / 2);
  }

  // ------------------------------------------------------------------ touch: swipe, tap, pinch
  var pendingTap = null;  // a tap that may yet become a double tap
  var touching = false;   // a finger is on the page
  // When the page's slide (in after a turn, or back under the finger) is over. Asking the stage
  // for its animations would work out the page's style there and then, at a cost of its own.
  var slideEnds = 0, SLIDE_IN_MS = 250, SLIDE_BACK_MS = 200;
  function pageBusy() { return touching || performance.now() < slideEnds; }
  function bindGestures() {
    var v = $("viewport"), stage = $("stage"), t0 = null;
    stage.style.setProperty("--slide-in", SLIDE_IN_MS + "ms");  // the style sheet's slide-in lasts as long
    function dist(a, b) { return Math.sqrt(Math.pow(a.clientX - b.clientX, 2) + Math.pow(a.clientY - b.clientY, 2)); }
    v.addEventListener("touchstart", function (ev) {
      var t = ev.touches;
      touching = true;
      if (t.length === 2) {
        t0 = { pinch: dist(t[0], t[1]), s: zoom.s };
      } else if (t.length === 1) {
        t0 = { x: t[0].clientX, y: t[0].clientY, zx: zoom.x, zy: zoom.y, time: Date.now(), moved: false };
      }
    }, { passive: true });
    // The slide-in ends with its class, so the next turn slides in again.
    stage.addEventListener("animationend", function () { stage.className = ""; });
    v.addEventListener("touchcancel", function () {
      touching = false;
      stage.style.willChange = "";
      drawingGoesOn();
    });
    v.addEventListener("touchmove", function (ev) {
      var t = ev.touches;
      if (!t0) return;
      if (t.length === 2 && t0.pinch) {
        zoom.s = Math.max(1, Math.min(4, t0.s * dist(t[0], t[1]) / Math.max(1, t0.pinch)));
        applyZoom();
      } else if (t.length === 1 && t0.x !== undefined) {
        var dx = t[0].clientX - t0.x, dy = t[0].clientY - t0.y;
        if (Math.abs(dx) > 10 || Math.abs(dy) > 10) t0.moved = true;
        if (zoom.s > 1) { zoom.x = t0.zx + dx; zoom.y = t0.zy + dy; applyZoom(); }
        // The page follows the finger while it swipes.
        else if (t0.moved) {
          // Its own layer while it follows the finger: moving it then paints nothing again.
          stage.className = "";
          stage.style.willChange = "transform";
          stage.style.transition = "none";
          stage.style.transform = "translateX(" + dx + "px)";
        }
        t0.dx = dx; t0.dy = dy;
      }
      if (ev.cancelable) ev.preventDefault();
    }, { passive: false });
    v.addEventListener("touchend", function (ev) {
      if (ev.touches.length) return;
      touching = false;
      stage.style.willChange = "";
      drawingGoesOn();
      if (!t0) return;
      var g = t0;
      t0 = null;
      if (g.pinch) redrawZoomed();
      else if (zoom.s > 1 && g.moved) wantDetails();
      if (g.pinch || zoom.s > 1 || !g.moved) return;
      if (Math.abs(g.dx) > 50 && Math.abs(g.dx) > Math.abs(g.dy) * 1.5) {
        stage.style.transition = "";
        stage.style.transform = "";
        stepScreen(g.dx < 0);
      } else {
        // Not far enough: the page slides back.
        stage.style.transition = "transform " + SLIDE_BACK_MS + "ms ease-out";
        stage.style.transform = "";
        slideEnds = performance.now() + SLIDE_BACK_MS;
      }
    });
    // A tap on the outer thirds turns the page at once, and a tap on a link follows it at once;
    // a tap in the middle shows or hides the bars. Only the middle (and the whole of a zoomed
    // view, where taps turn no pages) takes double taps, so only there does a tap wait briefly
    // for a second one: a double tap zooms in at that point, or back out. On a zoomed view a
    // tapped link waits too, so that zooming out never follows a link by the way.
    v.addEventListener("click", function (ev) {
      var x = ev.clientX, y = ev.clientY, first = pendingTap;
      if (first) {
        clearTimeout(first.timer);
        pendingTap = null;
        if (Math.abs(x - first.x) < 40 && Math.abs(y - first.y) < 40) { zoomAt(x, y); return; }
        first.act();  // a tap elsewhere: the first one was a single tap
      }
      var link = linkAt(x, y), zoomed = zoom.s > 1;
      var r = v.getBoundingClientRect(), third = (x - r.left) / r.width;
      var act = link ? function () { activateLink(link); } : zoomed || (third > 0.3 && third < 0.7) ? toggleBars :
        function () { stepScreen(third >= 0.7); };
      if (!zoomed && (link || third <= 0.3 || third >= 0.7)) { act(); return; }
      var tap = pendingTap = { x: x, y: y, act: act };
      tap.timer = setTimeout(function () {
        if (pendingTap !== tap) return;
        pendingTap = null;
        act();
      }, DOUBLE_TAP_MS);
    });
    ["toolbar", "bottom"].forEach(function (id) {
      ["touchstart", "pointerdown", "wheel"].forEach(function (type) {
        $(id).addEventListener(type, barsUsed, { passive: true });
      });
    });
    $("thumbs").addEventListener("scroll", barsUsed, { passive: true });
    window.addEventListener("resize", function () {
      sizeCache = null;
      if (!$("reader").classList.contains("hidden")) render(0);
      barsUsed();
    });
  }

  function bindButtons() {
    function on(id, f) { $(id).onclick = function (ev) { ev.stopPropagation(); f(); }; }
    on("btnStart", startReading);
    on("btnCoverAuthor", showAuthor);
    on("btnCoverBlog", showBlog);
    on("btnCoverContact", showContact);
    on("btnHome", function () { if (topLayer() === "reader") closeLayer(); });
    on("btnBookmarks", function () { showBookmarks(false); });
    on("btnGoto", function () {
      dialog(T("inputnumber"), "", function (v) {
        var n = parseInt(v, 10);
        if (!/^\s*\d+\s*$/.test(v) || n < 1 || n > book.pages.length) toast(T("nonumber"));
        else goTo(n - 1);
      }, true);
    });
    on("btnSearch", showSearch);
    on("btnContents", showContents);
    on("btnAuthor", showAuthor);
    on("btnBlog", showBlog);
    on("btnContact", showContact);
    on("btnFlipSound", function () {
      settings.flip = !settings.flip;
      store("flip", settings.flip);
      toggled($("btnFlipSound"), settings.flip);
    });
    on("btnPageMusic", function () {
      settings.music = !settings.music;
      store("music", settings.music);
      toggled($("btnPageMusic"), settings.music);
      playPageMusic();
    });
    on("btnWallpaper", function () { setWallpaper(cur); });
    on("btnWallpaperLeft", function () { setWallpaper(viewPages(cur)[0]); });
    on("btnWallpaperRight", function () { var v = viewPages(cur); setWallpaper(v[v.length - 1]); });
    on("btnNight", function () { setNight(!settings.night); store("night", settings.night); });
    on("btnReturn", closeLayer);
    on("dialogOk", function () { dialogAnswer(true); });
    on("dialogCancel", function () { dialogAnswer(false); });
    $("dialogInput").onkeydown = function (ev) { if (ev.keyCode === 13) dialogAnswer(true); };
  }

  function named(node, key) {
    node.setAttribute("aria-label", T(key));
    node.title = T(key);
  }
  function applyTexts() {
    var labels = { btnStart: "start", btnCoverAuthor: "author", btnCoverBlog: "blog", btnCoverContact: "contact",
      btnHome: "cover", btnBookmarks: "bookmark", btnAuthor: "author", btnBlog: "blog", btnContact: "contact",
      btnFlipSound: "flipSound", btnPageMusic: "pageMusic", btnWallpaper: "setWallpaper",
      btnWallpaperLeft: "leftWallpaper", btnWallpaperRight: "rightWallpaper", btnReturn: "return",
      dialogOk: "ok", dialogCancel: "cancel" };
    Object.keys(labels).forEach(function (id) { $(id).textContent = T(labels[id]); });
    // Buttons that show a sign are named by a text, for screen readers and as a tooltip.
    $("btnWallpaper").textContent = "\uD83D\uDDBC";
    var signs = { btnWallpaper: "wallpaper", btnGoto: "gotopage", btnContents: "contents", btnSearch: "search",
      btnNight: "night" };
    Object.keys(signs).forEach(function (id) { named($(id), signs[id]); });
    // The texts' language, for screen readers' voices; a text that is no language tag names none.
    var lang = T("language").trim();
    if (/^[a-z]{2,3}(-[a-z0-9]{1,8})*$/i.test(lang)) document.documentElement.lang = lang;
    else document.documentElement.removeAttribute("lang");
    $("coverTitle").textContent = book.name;
    document.title = book.name;
    $("coverImage").alt = book.name;
    ["Author", "Blog", "Contact"].forEach(function (n) {
      var flag = cover["show" + n];
      show($("btn" + n), flag);
      show($("btnCover" + n), flag);
    });
  }

  function toggled(button, on) {
    button.classList[on ? "add" : "remove"]("on");
    button.setAttribute("aria-pressed", on ? "true" : "false");
  }
  // Night mode: dark surroundings, every page (picture or PDF) shown light on dark, pictures on
  // the pages dimmed.
  function setNight(on) {
    settings.night = on;
    document.body.classList[on ? "add" : "remove"]("night");
    toggled($("btnNight"), on);
  }

  function buildThumbs() {
    var box = $("thumbs");
    box.innerHTML = "";
    // Right-to-left magazines run their strip right to left, as their pages turn.
    box.classList[book.rtl ? "add" : "remove"]("rtl");
    if (!book.showThumbnail) return;
    show(box);
    var fallback = resourceUrl("thumbnail", "image/png");
    book.pages.forEach(function (p, i) {
      var t = el("button", "thumb"), img = el("img");
      img.alt = "";
      t.setAttribute("aria-label", T("page") + " " + (i + 1));
      // Only the thumbnails the strip shows are loaded: a long magazine's would all sit in memory.
      // Their addresses are given when the strip first shows: until then the browser would
      // look at every waiting picture in each frame, to see whether it had come into view.
      img.loading = "lazy";
      img.decoding = "async";
      img.thumbSrc = p.thumb || fallback;
      t.appendChild(img);
      t.appendChild(el("div", "", String(i + 1)));
      t.onclick = function (ev) { ev.stopPropagation(); goTo(i); };
      box.appendChild(t);
    });
  }

  function buildAd() {
    if (!QB_ADS || !book.publishId) return;
    var ad = $("ad"), reader = $("reader");
    ad.setAttribute("data-publisher", book.publishId);
    $("adName").textContent = book.name;
    show(ad);
    reader.classList.add(book.adPosition === 1 ? "adBottom" : "adTop");
    if (book.adPosition === 1) reader.appendChild(ad);
  }

  function start() {
    var icon = resourceUrl("load", "image/png");
    if (icon) $("loadingIcon").src = icon;
    bindButtons();
    bindGestures();
    // The data files are read at once; a magazine whose first page to show is a PDF page starts
    // pdf.js and the PDF as soon as images.xml tells so.
    var files = {}, names = ["cover.xml", "images.xml", "contents.xml"];
    if (!web) names.splice(2, 0, "search.xml");
    names.forEach(function (name) {
      load(name, false, function (text) {
        files[name] = parseXml(text);
        if (name === "images.xml" && files[name]) earlyPdf(files[name]);
        if (names.every(function (n) { return n in files; })) opened(files);
      });
    });
  }
  function earlyPdf(root) {
    readImages(root);
    var linked = web ? pageFromAddress() : -1;
    var first = book.pages[linked >= 0 ? linked : startPage()];
    // A page with a picture of its own shows that first; pdf.js comes after it.
    if (first && first.type === 1 && !first.picture && app) pdfDocument(first.src).then(null, function () {});
  }
  function opened(files) {
    var coverRoot = files["cover.xml"], root = files["images.xml"];
    if (coverRoot) readCover(coverRoot);
    if (!root) { $("loading").textContent = T("error") || "images.xml"; return; }
    readImages(root);
    if (!book.pages.length) { $("loading").textContent = T("error") || "images.xml"; return; }
    if (files["search.xml"]) readSearch(files["search.xml"]);
    if (files["contents.xml"]) readContents(files["contents.xml"]);
    show($("btnContents"), contents.length > 0);
    settings.flip = stored("flip", !!cover.needAudio);
    settings.music = stored("music", true);
    setNight(!!stored("night", false));
    toggled($("btnFlipSound"), settings.flip);
    toggled($("btnPageMusic"), settings.music);
    // Orientation values of ActivityInfo: 1 portrait, 0 landscape.
    if (cover.lock && app) app.setOrientation(cover.orientation === 1 ? 0 : 1);
    applyTexts();
    buildThumbs();
    buildAd();
    hide($("loading"));
    document.body.setAttribute("data-ready", "1");
    var linked = web ? pageFromAddress() : -1;
    searchable = !web;
    if (!cover.addCover) hide($("btnHome"));
    if (linked >= 0) {
      // A page's address opens that page; with a cover, Back leads to it (its picture loads then).
      openLinkedPage(linked);
    } else if (cover.addCover) {
      $("coverImage").src = cover.image;
      show($("cover"));
      preparePdfjs();
    } else {
      showReader();
    }
  }

  document.addEventListener("DOMContentLoaded", start);
  // For a look from outside (the browser tests): what is shown, without reaching into closures.
  return {
    current: shownPages,
    goTo: goTo,
    tapPending: function () { return pendingTap !== null; },
    linkAt: linkAt,
    pdfCancelled: function () { return pdfCancelled; },
    pdfDrawn: function (i) { var e = pdfCache[i]; return e && e.img ? e.width : 0; },
    pdfDetail: function (i) {
      var page = shownPage(i), d = page && page.detail;
      return d ? { k: d.k, x0: d.x0, y0: d.y0, x1: d.x1, y1: d.y1, naturalWidth: d.img.naturalWidth } : null;
    },
    pdfFailed: function (i) { var e = pdfCache[i]; return !!(e && e.failed); },
    book: book,
    cover: cover
  };
})();
