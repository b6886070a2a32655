/*
 * Writes a magazine as a folder that a browser can show, and helps serve files from it.
 * WritePreviewFolder has WriteReaderFiles check the pages, create the folder and fill it with
 * magazine data and template resources. It then writes the returned reader page twice, once
 * unchanged and once with a script that replaces the app's native bridge. FileInFolder maps a
 * requested path to a file and ContentType names its media type. Writing errors are thrown as
 * QbError, while a refused path gives an empty string.
 */
#include "uAppPreview.h"

#include "uBuildCheck.h"
#include "uGlobal.h"
#include "uMagazineResource.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>


namespace apppreview {

namespace {

// Stands in for the app's native bridge (ReaderBridge): the reader asks it for the files of the
// template's res/ folder by resource id, which here lie beside the page under res/. Addresses
// open in a new browser tab; wallpapers and the orientation lock have no meaning in a browser.
const char kBridge[] = R"(<script>
(function () {
  "use strict";
  function resource(id, binary) {
    var path = null;
    for (var k in QB_RES) if (QB_RES[k][0] === id) path = QB_RES[k][1];
    if (!path) throw new Error("no resource " + id);
    var x = new XMLHttpRequest();
    x.open("GET", "res/" + path, false);
    if (binary) x.overrideMimeType("text/plain; charset=x-user-defined");
    x.send();
    if (x.status !== 200) throw new Error("no resource " + id);
    return x.responseText;
  }
  window.QuillboxApp = {
    text: function (id) { return resource(id, false); },
    base64: function (id) {
      var s = resource(id, true), b = "";
      for (var i = 0; i < s.length; i++) b += String.fromCharCode(s.charCodeAt(i) & 255);
      return btoa(b);
    },
    openUrl: function (url) { window.open(url, "_blank", "noopener"); return true; },
    setWallpaper: function () { return false; },
    setOrientation: function () {}
  };
})();
</script>
)";

} // namespace

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write counts as a failure. The flush pushes out Qt's buffer while errors can still
    // be reported; otherwise a full disk might show up only in the destructor, which cannot throw
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        throw QbError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QbError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray WithPreviewBridge(const QByteArray &readerPage)
{
    // Before any script of the page: the reader looks for the bridge once, when it starts.
    static const QRegularExpression head(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Decoded first because capturedEnd counts characters of the QString, not UTF-8 bytes. For a
    // page starting <html><head lang="en"> the bridge goes in at 22; without a head tag it goes at
    // the very start.
    const QString page = QString::fromUtf8(readerPage);
    const QRegularExpressionMatch m = head.match(page);
    const int at = m.hasMatch() ? int(m.capturedEnd()) : 0;
    // The bridge reads QB_RES only when a resource is requested, so the script defining it may
    // come later. Its binary reads mask each character with 255, since x-user-defined delivers
    // byte 0xE9 as U+F7E9.
    return (page.left(at) + QLatin1Char('\n') + QString::fromUtf8(kBridge) + page.mid(at)).toUtf8();
}

QByteArray WriteReaderFiles(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                            const TUser &settings, const QString &resourceRoot,
                            const std::function<void(TPublishStep)> &onStep)
{
    // The same pages a build would refuse: nothing is written for a magazine with missing files.
    const TBuildProblems missing = PageProblems(pages);
    // Only the first problem is reported, and it is thrown before the folder is created.
    if (!missing.isEmpty())
        throw QbError(missing.constFirst().text);

    const QString a = IncludeSlash(folder);
    if (!QDir().mkpath(a))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(ExcludeSlash(a)));

    // The same template and ad choice as a build of this magazine.
    const bool withAds = settings.magazineType == TPublish::kBookWithAdMob;
    TPublish publish(pages, cover, &settings);
    publish.setResourceRoot(resourceRoot);
    // Called before the work it names, so a cancellation is noticed before that work starts. An
    // empty onStep is allowed and must be tested, as calling it would throw. contents.xml has no
    // step of its own and runs under WriteSearch.
    auto step = [&](TPublishStep s) {
        if (onStep)
            onStep(s);
        CheckCancelled();
    };
    step(TPublishStep::SelectTemplate);
    publish.SelectTemplate(withAds ? TPublish::kBookWithAdMob : TPublish::kBookWithoutAds);
    const QString templateFolder = IncludeSlash(publish.bookResource()->getRootPath());

    step(TPublishStep::WriteImages);
    publish.WriteImages(a, withAds ? settings.admobPublishId : QString());
    step(TPublishStep::WriteSearch);
    publish.WriteSearch(a + QStringLiteral("search.xml"));
    publish.WriteContents(a + QStringLiteral("contents.xml"));
    step(TPublishStep::WriteCover);
    publish.WriteCover(a + QStringLiteral("cover.xml"));

    step(TPublishStep::CopyIcons);
    for (const char *sub : {"res/raw/", "res/drawable/"}) {
        // The relative path is kept, because the bridge requests its files from res/ beside the
        // page.
        const QString source = templateFolder + QLatin1String(sub);
        if (!CopyFolder(source, a + QLatin1String(sub)))
            throw QbError(QStringLiteral("The folder \"%1\" cannot be copied to \"%2\".")
                              .arg(ExcludeSlash(source), ExcludeSlash(a + QLatin1String(sub))));
    }
    // The reader's loading sign and page thumbnails are the magazine's, as in its app.
    publish.CopyIcons(a);
    // Returned unmodified rather than written, so the caller chooses the file name and whether to
    // add the bridge.
    return ReadFile(templateFolder + QStringLiteral("res/raw/reader.html"));
}

void WritePreviewFolder(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                        const TUser &settings, const QString &resourceRoot)
{
    // Must come first: it creates the folder that both pages are written to, and if it throws,
    // neither page is written.
    const QByteArray reader = WriteReaderFiles(folder, pages, cover, settings, resourceRoot);
    const QString a = IncludeSlash(folder);
    WriteFile(a + QStringLiteral("reader.html"), reader);
    WriteFile(a + QLatin1String(kEntryPage), WithPreviewBridge(reader));
}

QByteArray ContentType(const QString &path)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("js"), "application/javascript; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("xml"), "application/xml; charset=utf-8"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("3gp"), "video/3gpp"},
        {QStringLiteral("webm"), "video/webm"},
    };
    // Only the part after the last dot counts, in any case: cover.PNG gives image/png. A name
    // without a suffix or with an unlisted one gets the generic binary type.
    return types.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

QString FileInFolder(const QString &folder, const QString &relative)
{
    if (relative.isEmpty() || relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)))
        return QString();
    // An empty part means a leading, trailing or doubled slash, so "/a.png" and "a//b.png" are
    // refused along with "." and "..".
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    // Whatever links the folder holds, nothing outside it is served.
    const QString root = IncludeSlash(QFileInfo(folder).canonicalFilePath());
    const QString canonical = QFileInfo(IncludeSlash(folder) + relative).canonicalFilePath();
    // The trailing slash on root keeps /data/mag from matching /data/magazine/a.png. A missing
    // file has an empty canonical path, and a folder that does not resolve leaves root too short;
    // both are refused, as are directories.
    if (root.size() <= 1 || canonical.isEmpty() || !canonical.startsWith(root) || !QFileInfo(canonical).isFile())
        return QString();
    return canonical;
}

} // namespace apppreview


