/*
 * Builds the magazine as a static website, in a folder or a zip file. WriteWebEdition checks the
 * destination, has WriteSite fill a folder beside it, and at the end packs or renames the result
 * into place. WriteSite starts from what apppreview::WriteReaderFiles yields, puts the bridge
 * script into the reader page and adds icons, manifest, script twins and, last, the service
 * worker, whose stamp is a hash of files written before it. Failures travel up as exceptions, and
 * a cancel is looked for at every step. TWebEditionRun does all this on a worker thread and passes
 * the steps on as a signal.
 */
#include "uWebEdition.h"

#include "uAppPreview.h"
#include "uApkZip.h"
#include "uGlobal.h"
#include "uHermite.h"
#include "uLanguage.h"
#include "uLeftovers.h"
#include "uPagePicture.h"
#include "uPublishRun.h"
#include "uUserConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace webedition {

namespace {

using apppreview::ReadFile;
using apppreview::WriteFile;

constexpr int kMsgWritePages = 340;
constexpr int kMsgZipSite = 341;
constexpr int kMsgNotAWebEdition = 342;
constexpr int kMsgCannotReplace = 343;

// The app's native bridge, for a browser. The reader asks it for its files: from a web host
// they are read as they are; from a file: address, where browsers refuse to read files, each
// data file's script twin (NAME.js) is run and hands its bytes over. Bookmarks, the last page
// and night mode stay in the browser's storage, where the reader keeps them anyway; links open
// in a new tab; a wallpaper and the orientation lock mean nothing here, and "web" tells the
// reader so (and gives each page an address). Over http(s) the service worker keeps what was
// read; what the page read before the worker took over is handed to it once it is ready.
const char kBridge[] = R"(<script>
(function () {
  "use strict";
  var fromFile = location.protocol === "file:", handed = {};
  window.QuillboxData = function (name, base64) { handed[name] = base64; };
  function bytes(base64) {
    var s = atob(base64), a = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) a[i] = s.charCodeAt(i);
    return a.buffer;
  }
  function viaScript(name, binary, done) {
    var s = document.createElement("script");
    function end() {
      var got = handed.hasOwnProperty(name) ? handed[name] : null;
      delete handed[name];
      if (s.parentNode) s.parentNode.removeChild(s);
      if (got === null) { done(null); return; }
      var data = bytes(got);
      done(binary ? data : new TextDecoder("utf-8").decode(data));
    }
    s.onload = end;
    s.onerror = end;
    s.src = encodeURI(name) + ".js";
    document.head.appendChild(s);
  }
  function viaRequest(name, binary, done) {
    var x = new XMLHttpRequest();
    x.open("GET", encodeURI(name), true);
    if (binary) x.responseType = "arraybuffer";
    x.onload = function () { done(x.status === 200 ? (binary ? x.response : x.responseText) : null); };
    x.onerror = function () { done(null); };
    x.send();
  }
  window.QuillboxApp = {
    web: true,
    load: function (name, binary, done) { (fromFile ? viaScript : viaRequest)(name, binary, done); },
    resource: function (path) { return "res/" + path; },
    // Only web and mail addresses: a link from a PDF could name a script ("javascript:"), which a
    // new tab would run with this site's rights.
    openUrl: function (url) {
      if (!/^(https?|mailto|tel):/i.test(url)) return false;
      window.open(url, "_blank", "noopener");
      return true;
    },
    setWallpaper: function () { return false; },
    setOrientation: function () {}
  };
  if (fromFile || !("serviceWorker" in navigator)) return;
  window.addEventListener("load", function () {
    var workers = navigator.serviceWorker;
    // What the page fetched before a worker controlled it never passed through one: the worker
    // is told once it controls the page (not when it is merely ready, which comes earlier, so
    // that pages read in between were neither seen nor named).
    function keepRead() {
      var read = performance.getEntriesByType("resource").map(function (e) { return e.name; })
        .filter(function (u) { return u.indexOf(location.origin + "/") === 0; });
      read.push(location.href.split("#")[0]);
      if (workers.controller) workers.controller.postMessage({ keep: read });
    }
    if (workers.controller) keepRead();
    else workers.addEventListener("controllerchange", keepRead, { once: true });
    workers.register("sw.js").catch(function () {});
  });
})();
</script>
)";

// Network first, so a republished magazine shows at once; what came is kept, and without a
// network the kept copy answers. The site's own files are kept at installation.
const char kServiceWorker[] = R"(// Keeps the magazine's files as they are read, so the pages read open again offline.
"use strict";
var CACHE = "quillbox:" + self.registration.scope + ":@STAMP@";
var SITE = @SITE@;
function keep(urls) {
  return caches.open(CACHE).then(function (cache) {
    return Promise.all(urls.map(function (u) {
      return cache.match(u).then(function (had) {
        return had || cache.add(u).catch(function () {});
      });
    }));
  });
}
self.addEventListener("install", function (e) {
  e.waitUntil(keep(SITE).then(function () { return self.skipWaiting(); }));
});
self.addEventListener("activate", function (e) {
  var mine = "quillbox:" + self.registration.scope + ":";
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf(mine) === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});
self.addEventListener("message", function (e) {
  var urls = e.data && e.data.keep;
  if (!Array.isArray(urls)) return;
  urls = urls.filter(function (u) { return typeof u === "string" && u.indexOf(self.registration.scope) === 0; });
  e.waitUntil(keep(urls));
});
self.addEventListener("fetch", function (e) {
  var req = e.request;
  if (req.method !== "GET" || req.url.indexOf(self.registration.scope) !== 0 || req.headers.has("range")) return;
  e.respondWith(fetch(req).then(function (res) {
    if (res.status === 200) {
      var copy = res.clone();
      caches.open(CACHE).then(function (cache) { return cache.put(req, copy); });
    }
    return res;
  }, function (err) {
    return caches.match(req, { ignoreSearch: true }).then(function (kept) {
      if (kept) return kept;
      throw err;
    });
  }));
});
)";

// These two names also identify an edition in IsWebEditionFolder. With another name here, folders
// written under the present one would no longer be recognised and could not be replaced.
const QString kManifest = QStringLiteral("manifest.webmanifest");
const QString kServiceWorkerFile = QStringLiteral("sw.js");
// WriteSite and WithWebBridge name the sizes 192 and 512 directly, so a size changed here must be
// changed there too.
const int kIconSizes[] = {192, 512};

QString IconName(int size)
{
    return QStringLiteral("icon-%1.png").arg(size);
}

// toHtmlEscaped leaves the apostrophe alone, so it is replaced here as well. That comes second:
// done first, the & of &#39; would itself be escaped.
QString HtmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// The project's description as one line of plain text: its line breaks are <br> marks.
QString PlainDescription(const QString &description)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    // Each break becomes a space so that the words around it stay apart, and simplified() then
    // folds runs of spaces: "One<br>Two<br /> Three" gives "One Two Three". Other tags stay in the
    // text and are escaped later, where it goes into the page.
    return QString(description).replace(br, QStringLiteral(" ")).simplified();
}

// The files the reader reads through the bridge: the data files, the PDFs and pdf.js.
QStringList DataFiles(const QString &site)
{
    QStringList names;
    const QDir dir(site);
    // The second pattern would also match a script twin such as pdffile1.js, and a twin must not
    // get a twin of its own; hence the test on the ending. Only the site's top folder is searched.
    for (const QString &name :
         dir.entryList({QStringLiteral("*.xml"), QStringLiteral("pdffile*")}, QDir::Files, QDir::Name))
        if (!name.endsWith(QLatin1String(".js")))
            names << name;
    // These are scripts already, but the reader may ask for them as data, so they get twins too.
    // The bridge adds ".js" to whatever name it is given, which makes the twin of res/raw/pdfjs.js
    // the file res/raw/pdfjs.js.js.
    for (const char *raw : {"res/raw/pdfjs.js", "res/raw/pdfjs_worker.js"})
        if (QFileInfo::exists(site + QLatin1String(raw)))
            names << QLatin1String(raw);
    return names;
}

// Needs res/drawable/icon.png in the site already, so it runs after WriteReaderFiles.
void WriteIcons(const QString &site)
{
    const QImage icon(site + QStringLiteral("res/drawable/icon.png"));
    // The image is null both when the file is missing and when it cannot be decoded; either one
    // ends the build.
    if (icon.isNull())
        throw QbError(Msg(93, site + QStringLiteral("res/drawable/icon.png")));
    const QImage square = icon.convertToFormat(QImage::Format_ARGB32);
    for (int size : kIconSizes) {
        const QString target = site + IconName(size);
        // Each size is made from the full icon, not from the size before it, so no loss adds up.
        if (!HermiteResize(square, size, size).save(target, "PNG"))
            throw QbError(QStringLiteral("The file \"%1\" cannot be written.").arg(target));
    }
}

// The addresses are relative, and a browser resolves them against the manifest's own address, so
// the site works from any folder of a host. An icon's "%1x%1" takes the one number twice: 192
// gives "192x192".
QByteArray Manifest(const QString &name, const QString &description)
{
    QJsonArray icons;
    for (int size : kIconSizes)
        icons.append(QJsonObject{{QStringLiteral("src"), IconName(size)},
                                 {QStringLiteral("sizes"), QStringLiteral("%1x%1").arg(size)},
                                 {QStringLiteral("type"), QStringLiteral("image/png")},
                                 {QStringLiteral("purpose"), QStringLiteral("any")}});
    const QJsonObject manifest{{QStringLiteral("name"), name},
                               {QStringLiteral("short_name"), name},
                               {QStringLiteral("description"), description},
                               {QStringLiteral("start_url"), QStringLiteral("./index.html")},
                               {QStringLiteral("scope"), QStringLiteral("./")},
                               {QStringLiteral("display"), QStringLiteral("standalone")},
                               {QStringLiteral("background_color"), QStringLiteral("#202020")},
                               {QStringLiteral("theme_color"), QStringLiteral("#202020")},
                               {QStringLiteral("icons"), icons}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

// The worker with the site's own files (kept at installation) and a stamp of this edition's
// data, so that a republished magazine drops what the last one kept.
QByteArray ServiceWorker(const QString &site, const QStringList &own)
{
    // The stamp covers the contents of the files in own, in the order of that list. It is part of
    // the cache's name, and the worker deletes caches of the same scope with another name when it
    // becomes active.
    QCryptographicHash stamp(QCryptographicHash::Sha256);
    // The folder's own address is listed beside the entry page because a cache is looked up by
    // address: a reader who opened the bare folder would not find index.html under it offline.
    QJsonArray files{QStringLiteral("./")};
    for (const QString &name : own) {
        // A file that this edition does not have goes into neither the list nor the stamp.
        if (!QFileInfo::exists(site + name))
            continue;
        files.append(name);
        stamp.addData(ReadFile(site + name));
    }
    QByteArray text = kServiceWorker;
    // Of the 64 hexadecimal digits of the SHA-256 hash the first 16 are used, which are its first
    // 8 bytes.
    text.replace("@STAMP@", stamp.result().toHex().left(16));
    // Compact JSON is also a valid JavaScript array, so the list stands in the script as it is,
    // for example ["./","sw.js"] for a single name.
    text.replace("@SITE@", QJsonDocument(files).toJson(QJsonDocument::Compact));
    return text;
}

// Fills site, whose path must end in a slash because names are appended straight to it. The order
// matters: the reader files come first, since the icons, the cover test and the twins read them,
// and the worker comes last, since it hashes the rest. A failure leaves a partly filled folder for
// the caller to clear.
void WriteSite(const QString &site, const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
               const QString &resourceRoot, const std::function<void(const QString &)> &step)
{
    // The reader page comes back as bytes and gets its place in the site only below, with the
    // bridge added. The build's own steps are turned into text and reported through step, which
    // can also throw a cancel into the middle of that work.
    const QByteArray reader = apppreview::WriteReaderFiles(site, pages, cover, settings, resourceRoot,
                                                           [&](TPublishStep s) { step(PublishStepText(s)); });

    step(Msg(kMsgWritePages));
    // The app's page as a file of its own is no part of the site (index.html is that page), nor
    // are the app's icon drawables.
    QFile::remove(site + QStringLiteral("res/raw/reader.html"));
    // Only the XML drawables go; the PNG pictures beside them stay, and WriteIcons reads one of
    // them next.
    for (const QString &drawable :
         QDir(site + QStringLiteral("res/drawable")).entryList({QStringLiteral("*.xml")}, QDir::Files))
        QFile::remove(site + QStringLiteral("res/drawable/") + drawable);
    WriteIcons(site);
    // Both conditions are needed for the cover to serve as the link card's picture; otherwise the
    // large icon takes its place.
    const bool hasCover = cover.addCover() && QFileInfo::exists(site + QStringLiteral("cover.png"));
    const QString name = settings.ApplicationName;
    const QString description = PlainDescription(cover.description());
    WriteFile(site + QLatin1String(apppreview::kEntryPage),
              WithWebBridge(reader, name, description, hasCover ? QStringLiteral("cover.png") : IconName(512)));
    WriteFile(site + kManifest, Manifest(name, description));
    for (const QString &file : DataFiles(site)) {
        // Checked for each file, because no step is reported inside this loop and a PDF can take a
        // while to read and encode.
        CheckCancelled();
        // The name given to DataScript must be exactly the one the reader asks the bridge for,
        // since the bridge files the bytes under it. Base64 turns 3 bytes into 4 characters, so a
        // twin is about a third larger than its file.
        WriteFile(site + file + QStringLiteral(".js"), DataScript(file, ReadFile(site + file)));
    }
    // What the worker fetches when it is installed, before anything has been read. The script
    // twins are left out because only pages opened from file: use them, and those register no
    // worker. The PDFs are left out too and are kept once they are read.
    QStringList own{QLatin1String(apppreview::kEntryPage),
                    kManifest,
                    IconName(192),
                    IconName(512),
                    QStringLiteral("images.xml"),
                    QStringLiteral("cover.xml"),
                    QStringLiteral("search.xml"),
                    QStringLiteral("contents.xml"),
                    QStringLiteral("cover.png"),
                    QLatin1String(kFirstPagePicture),
                    QStringLiteral("res/drawable/load.png"),
                    QStringLiteral("res/drawable/thumbnail.png")};
    WriteFile(site + kServiceWorkerFile, ServiceWorker(site, own));
}

// The slash at the end is dropped from both paths because a caller may pass a folder with one, as
// site has. Returns false on failure and leaves the error to the caller.
bool RenameFolder(const QString &from, const QString &to)
{
    return QDir().rename(ExcludeSlash(from), ExcludeSlash(to));
}

} // namespace

// A folder takes 6 steps and a zip file 7. WriteWebEdition passes this on as the total but counts
// the calls of step itself, so a step added or removed there or in WriteSite must be matched here.
int StepCount(bool zip)
{
    // Template, pages, search, cover, icons and res/, web pages; and the zip.
    return 6 + (zip ? 1 : 0);
}

// Judged by the text alone, without a look at the disk: "mag.ZIP" is a zip file, while "mag.zip/"
// with its slash is a folder.
bool IsZipOutput(const QString &out)
{
    return out.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// All four must be there as plain files; other files beside them do not change the answer.
// WriteWebEdition relies on this before it replaces a folder that has files in it.
bool IsWebEditionFolder(const QString &folder)
{
    const QString f = IncludeSlash(folder);
    for (const QString &name :
         {QString::fromLatin1(apppreview::kEntryPage), kServiceWorkerFile, kManifest, QStringLiteral("images.xml")})
        if (!QFileInfo(f + name).isFile())
            return false;
    return true;
}

QByteArray DataScript(const QString &name, const QByteArray &bytes)
{
    // The name travels as a JSON string: a quote or a line end in it cannot end the script's text.
    const QByteArray quoted = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
    // The name is wrapped in an array to be quoted, and mid() takes the two brackets off again:
    // ["a.xml"] has 9 characters, and the 7 from position 1 on are "a.xml" with its quotes. The
    // bytes of "Hi" then give QuillboxData("a.xml","SGk="); and a line end. Base64 has no quote or
    // backslash, so the second text needs no escaping.
    return "QuillboxData(" + quoted.mid(1, quoted.size() - 2) + ",\"" + bytes.toBase64() + "\");\n";
}

QByteArray WithWebBridge(const QByteArray &readerPage, const QString &title, const QString &description,
                         const QString &cardImage)
{
    // Escaped once here for all uses below, both as the text of the title and inside quoted
    // attributes.
    const QString t = HtmlEscaped(title), d = HtmlEscaped(description), image = HtmlEscaped(cardImage);
    // Each piece is filled in by itself before it is appended. Were the whole head built first and
    // then filled, a title holding "%1" would be taken for a place to fill.
    QString head = QStringLiteral("\n<title>%1</title>\n").arg(t);
    // An empty description drops its tag here and in both link-card groups below, rather than
    // leaving tags with empty content.
    if (!d.isEmpty())
        head += QStringLiteral("<meta name=\"description\" content=\"%1\">\n").arg(d);
    head += QStringLiteral("<meta property=\"og:type\" content=\"website\">\n"
                           "<meta property=\"og:title\" content=\"%1\">\n")
                .arg(t);
    if (!d.isEmpty())
        head += QStringLiteral("<meta property=\"og:description\" content=\"%1\">\n").arg(d);
    // Both values go into one arg() call, which fills the places in a single pass. With two calls
    // in a row, a "%2" inside the first value would be replaced by the second.
    head += QStringLiteral("<meta property=\"og:image\" content=\"%1\">\n"
                           "<meta name=\"twitter:card\" content=\"summary_large_image\">\n"
                           "<meta name=\"twitter:title\" content=\"%2\">\n")
                .arg(image, t);
    if (!d.isEmpty())
        head += QStringLiteral("<meta name=\"twitter:description\" content=\"%1\">\n").arg(d);
    head += QStringLiteral("<meta name=\"twitter:image\" content=\"%1\">\n"
                           "<meta name=\"theme-color\" content=\"#202020\">\n"
                           "<link rel=\"manifest\" href=\"%2\">\n"
                           "<link rel=\"icon\" type=\"image/png\" href=\"%3\">\n"
                           "<link rel=\"apple-touch-icon\" href=\"%3\">")
                .arg(image, kManifest, IconName(192));
    // After the character set and the viewport, before any script of the page.
    static const QRegularExpression viewport(QStringLiteral("<meta name=\"viewport\"[^>]*>"));
    static const QRegularExpression headTag(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Decoded before the search, because the match positions count characters of the QString and
    // not bytes of the UTF-8 text.
    const QString page = QString::fromUtf8(readerPage);
    QRegularExpressionMatch m = viewport.match(page);
    if (!m.hasMatch())
        m = headTag.match(page);
    // The position just behind the tag found: in a page without a viewport tag that begins with
    // <head>, this is 6. With neither tag the additions go to the very start of the page.
    const int at = m.hasMatch() ? int(m.capturedEnd()) : 0;
    // Joined with + rather than arg(), so that a percent sign in the page or in the bridge means
    // nothing. The bridge has to come before the reader's scripts because it defines the
    // window.QuillboxApp they call.
    return (page.left(at) + head + QLatin1Char('\n') + QString::fromUtf8(kBridge) + page.mid(at)).toUtf8();
}

// Runs in three stages: refuse a destination that must not be replaced, make the site aside, then
// move it into place. The checks come before the long work, so a refusal comes at once and changes
// nothing.
void WriteWebEdition(const QString &out, const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                     const QString &resourceRoot, const TStepReport &onStep)
{
    const bool zip = IsZipOutput(out);
    // The slash is dropped first because QFileInfo gives an empty fileName() for a path that ends
    // in one. For /srv/mag/ the parent is then /srv and the name is mag.
    const QFileInfo target(QFileInfo(ExcludeSlash(out)).absoluteFilePath());
    const int count = StepCount(zip);
    int number = 0;
    // The cancel is checked before the count, so a cancelled build does not report the step it
    // never starts. The first step reported is number 1.
    auto step = [&](const QString &text) {
        CheckCancelled();
        if (onStep)
            onStep(++number, count, text);
    };

    // Nothing of the user's is replaced but a web edition written before.
    if (zip ? target.isDir() : (target.exists() && !target.isDir()))
        throw QbError(Msg(kMsgCannotReplace, target.filePath()));
    // An existing folder passes when it has no files or is an edition written before; anything
    // else in it is taken to be the user's.
    if (!zip && target.isDir() && !FolderHasNoFiles(target.filePath()) && !IsWebEditionFolder(target.filePath()))
        throw QbError(Msg(kMsgNotAWebEdition, target.filePath()));
    // Only the parent folder is created. The target itself must not be, since the finished site is
    // renamed to that name.
    if (!QDir().mkpath(target.absolutePath()))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(target.absolutePath()));

    // Made aside under a reserved name, which goes whatever happens, unless renamed into place.
    TLeftoverGuard aside(IncludeSlash(target.absolutePath()), target.fileName());
    // Lies in the same parent folder as the target, so putting it in place is a rename and not a
    // copy.
    const QString site = IncludeSlash(aside.path() + QStringLiteral("-site"));
    WriteSite(site, pages, cover, settings, resourceRoot, step);

    if (zip) {
        step(Msg(kMsgZipSite));
        const QString packed = aside.path() + QStringLiteral(".zip");
        QString reason;
        if (!ZipFolderToApk(site, packed, &reason)) {
            // Packing may have stopped because of a cancel, so that is asked first; otherwise a
            // cancel would reach the user as a failure.
            CheckCancelled();
            throw QbError(reason);
        }
        // The last point at which a cancel keeps the old zip file; the rename after it is not
        // interrupted.
        CheckCancelled();
        if (!RenameOver(packed, target.filePath()))
            throw QbError(Msg(kMsgCannotReplace, target.filePath()));
        return;
    }
    // The last check for a cancel. The two renames below belong together, and stopping between
    // them would leave no edition under the target's name.
    CheckCancelled();
    if (target.exists()) {
        // A folder cannot be renamed onto one that has files, so the old edition steps aside
        // first. If that fails, nothing has moved yet and the old edition is still in place.
        if (!RenameFolder(target.filePath(), aside.path() + QStringLiteral("-old")))
            throw QbError(Msg(kMsgCannotReplace, target.filePath()));
    }
    if (!RenameFolder(site, target.filePath())) {
        // Puts the old edition back under its name. When there was none, this rename finds nothing
        // to move and its result does not matter.
        RenameFolder(aside.path() + QStringLiteral("-old"), target.filePath());
        throw QbError(Msg(kMsgCannotReplace, target.filePath()));
    }
}

} // namespace webedition

TWebEditionRun::TWebEditionRun(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                               QObject *parent)
    : TWorkerRun(parent), fPages(pages), fCover(cover), fSettings(settings)
{
}

// Stops the work here and not only in the base class: by the time ~TWorkerRun runs, the pages,
// cover and settings that the worker reads would already be destroyed.
TWebEditionRun::~TWebEditionRun()
{
    stopWork();
}

void TWebEditionRun::start(const QString &out, const QString &resourceRoot)
{
    // The two strings are captured by value because the caller's may be gone while the worker
    // still runs; this stays valid because the destructor waits for the worker. What
    // WriteWebEdition throws becomes the run's outcome. stepStarted is emitted on the worker
    // thread, so with Qt's default connection a receiver living in the window's thread gets it
    // through its event loop.
    startWork([this, out, resourceRoot] {
        webedition::WriteWebEdition(
            out, fPages, fCover, fSettings, resourceRoot,
            [this](int number, int count, const QString &text) { emit stepStarted(number, count, text); });
    });
}
