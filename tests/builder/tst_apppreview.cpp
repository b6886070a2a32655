// The app preview: its folder holds what a build puts into the APK's assets, byte for byte,
// beside the template's reader; only files inside that folder are served from it.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uAppPreview.h"
#include "uLanguage.h"
#include "uPublish.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

QStringList FilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestAppPreview : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;

    // A folder to serve with a stand-in reader page and one script; "" when it cannot be written.
    QString readerFolder(const QString &name)
    {
        const QString root = fTmp.filePath(name + '/');
        const bool ok =
            WriteAll(root + "index.html", "<html>reader</html>") && WriteAll(root + "res/raw/pdfjs.js", "var pdf;");
        return ok ? root : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
    }

    // What the preview shows is what the app would read: every asset of a real build.
    void previewFolderHoldsWhatABuildWrites()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag")));
        const QString store = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(store, "release", "secret1", "secret1"));
        const QString apk = fTmp.filePath("out/mag.apk");
        try {
            TPublish publish(mag.pages, mag.cover, mag.settings.get());
            publish.PublishBook(store, "secret1", "release", "secret1", apk, mag.settings->PackagePrefix,
                                TPublish::kBookWithoutAds, QString());
        } catch (const QbError &error) {
            QFAIL(qPrintable(error.text()));
        }
        const QString unpacked = fTmp.filePath("unpacked/");
        int code = -1;
        const QString out = run({"unzip", "-q", apk, "assets/*", "-d", unpacked}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));

        const QString preview = fTmp.filePath("preview/");
        try {
            apppreview::WritePreviewFolder(preview, mag.pages, mag.cover, *mag.settings);
        } catch (const QbError &error) {
            QFAIL(qPrintable(error.text()));
        }

        const QStringList assets = FilesUnder(unpacked + "assets");
        QStringList previewData = FilesUnder(preview);
        const QStringList reader = previewData.filter(QRegularExpression("^(res/|index\\.html$|reader\\.html$)"));
        for (const QString &f : reader)
            previewData.removeAll(f);
        QCOMPARE(previewData, assets);
        for (const char *name : {"images.xml", "cover.xml", "search.xml"})
            QVERIFY(assets.contains(name));
        for (const QString &name : assets)
            QVERIFY2(ReadAll(preview + name) == ReadAll(unpacked + "assets/" + name), qPrintable(name));

        // The reader as the template ships it, and the entry page with the bridge stand-in
        // before the reader's own script.
        const QString templateRaw = GetExeFolder() + "Resources/ZodeZevizera/res/raw/";
        QCOMPARE(ReadAll(preview + "reader.html"), ReadAll(templateRaw + "reader.html"));
        for (const char *name : {"res/raw/pdfjs.js", "res/raw/pdfjs_worker.js", "res/raw/flip.wav",
                                 "res/drawable/load.png", "res/drawable/thumbnail.png"})
            QVERIFY2(reader.contains(name), name);
        const QByteArray entry = ReadAll(preview + apppreview::kEntryPage);
        QVERIFY(entry.indexOf("window.QuillboxApp") > 0);
        QVERIFY(entry.indexOf("window.QuillboxApp") < entry.indexOf("var QB_RES"));
        QVERIFY(entry.contains("QB_ADS = false"));
    }

    void adMagazinePreviewsTheAdTemplate()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-ads")));
        mag.settings->magazineType = TPublish::kBookWithAdMob;
        mag.settings->admobPublishId = "ca-pub-42";
        const QString preview = fTmp.filePath("preview-ads/");
        apppreview::WritePreviewFolder(preview, mag.pages, mag.cover, *mag.settings);
        QVERIFY(ReadAll(preview + "images.xml").contains("publishId=\"ca-pub-42\""));
        QCOMPARE(ReadAll(preview + "reader.html"),
                 ReadAll(GetExeFolder() + "Resources/ZodeZevizeraAdMob/res/raw/reader.html"));
    }

    void bridgeGoesIntoTheHead()
    {
        QCOMPARE(apppreview::WithPreviewBridge("<html><HEAD lang=x><title>t</title>").indexOf("<script>"),
                 QByteArray("<html><HEAD lang=x>\n").size());
        // A page without a head still gets the bridge first.
        QVERIFY(apppreview::WithPreviewBridge("<p>x</p><script>var QB_RES</script>").startsWith("\n<script>"));
    }

    // The preview window serves files by the paths the reader asks for: only plain files inside
    // the folder.
    void onlyFilesInsideTheFolderAreServed()
    {
        const QString root = readerFolder("served");
        QVERIFY(!root.isEmpty());
        QVERIFY(WriteAll(root + "image 1.jpg", "jpg"));
        QVERIFY(WriteAll(fTmp.filePath("secret.txt"), "outside"));
        QVERIFY(QFile::link(fTmp.filePath("secret.txt"), root + "link.txt"));
        QVERIFY(QFile::link(root + "image 1.jpg", root + "inside.jpg"));
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath() + '/';

        const QList<QPair<QString, QString>> cases = {
            {"index.html", "index.html"},
            {"res/raw/pdfjs.js", "res/raw/pdfjs.js"},
            {"image 1.jpg", "image 1.jpg"},
            {"inside.jpg", "image 1.jpg"}, // a link that stays inside
            {"../secret.txt", ""},
            {"res/../../secret.txt", ""},
            {"res/./raw/pdfjs.js", ""},
            {"link.txt", ""}, // a link leading out of the folder
            {"res/raw", ""},  // a folder
            {"missing.png", ""},
            {"res//raw/pdfjs.js", ""},
            {"res\\raw\\pdfjs.js", ""},
            {"/etc/passwd", ""},
            {"", ""},
        };
        for (const auto &[relative, expected] : cases)
            QVERIFY2(apppreview::FileInFolder(root, relative) == (expected.isEmpty() ? QString() : canonicalRoot + expected),
                     qPrintable(relative));
        QCOMPARE(apppreview::ContentType("a/b.HTML"), QByteArray("text/html; charset=utf-8"));
        QCOMPARE(apppreview::ContentType("page.jpg"), QByteArray("image/jpeg"));
        QCOMPARE(apppreview::ContentType("noextension"), QByteArray("application/octet-stream"));
    }
};

QTEST_MAIN(TestAppPreview)
#include "tst_apppreview.moc"
