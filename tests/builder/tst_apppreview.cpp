// The app preview: its folder holds what a build puts into the APK's assets, byte for byte,
// beside the template's reader; the preview server answers only for that folder.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uAppPreview.h"
#include "uLanguage.h"
#include "uPublish.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

struct TAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// One request as a browser would send it, written byte for byte (no path clean-up on the way).
TAnswer Ask(quint16 port, const QByteArray &path, const QByteArray &extraHeaders = QByteArray(),
            const QByteArray &method = "GET", const QByteArray &host = QByteArray())
{
    TAnswer answer;
    QTcpSocket socket;
    QByteArray all;
    // The server runs on this thread: its events are processed while the answer comes.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { all += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < 5000)
        QTest::qWait(5);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return answer;
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: "
                 + (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) + "\r\n" + extraHeaders + "\r\n");
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 15000)
        QTest::qWait(5);
    all += socket.readAll();
    const int end = all.indexOf("\r\n\r\n");
    answer.head = all.left(end);
    answer.body = all.mid(end + 4);
    answer.status = answer.head.split(' ').value(1).toInt();
    return answer;
}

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
            QVERIFY2(readAll(preview + name) == readAll(unpacked + "assets/" + name), qPrintable(name));

        // The reader as the template ships it, and the entry page with the bridge stand-in
        // before the reader's own script.
        const QString templateRaw = GetExeFolder() + "Resources/ZodeZevizera/res/raw/";
        QCOMPARE(readAll(preview + "reader.html"), readAll(templateRaw + "reader.html"));
        for (const char *name : {"res/raw/pdfjs.js", "res/raw/pdfjs_worker.js", "res/raw/flip.wav",
                                 "res/drawable/load.png", "res/drawable/thumbnail.png"})
            QVERIFY2(reader.contains(name), name);
        const QByteArray entry = readAll(preview + apppreview::kEntryPage);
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
        QVERIFY(readAll(preview + "images.xml").contains("publishId=\"ca-pub-42\""));
        QCOMPARE(readAll(preview + "reader.html"),
                 readAll(GetExeFolder() + "Resources/ZodeZevizeraAdMob/res/raw/reader.html"));
    }

    void bridgeGoesIntoTheHead()
    {
        QCOMPARE(apppreview::WithPreviewBridge("<html><HEAD lang=x><title>t</title>").indexOf("<script>"),
                 QByteArray("<html><HEAD lang=x>\n").size());
        // A page without a head still gets the bridge first.
        QVERIFY(apppreview::WithPreviewBridge("<p>x</p><script>var QB_RES</script>").startsWith("\n<script>"));
    }

    void serverAnswersForItsFolderOnly()
    {
        const QString root = fTmp.filePath("served/");
        QVERIFY(writeAll(root + "index.html", "<html>reader</html>"));
        QVERIFY(writeAll(root + "res/raw/pdfjs.js", "var pdf;"));
        QByteArray media(700 * 1024, 'm');
        for (int i = 0; i < media.size(); i += 997)
            media[i] = char(i % 251);
        QVERIFY(writeAll(root + "image 1.jpg", media));
        QVERIFY(writeAll(fTmp.filePath("secret.txt"), "outside"));
        QVERIFY(QFile::link(fTmp.filePath("secret.txt"), root + "link.txt"));

        TPreviewServer server(root);
        QVERIFY(server.start());
        const QUrl url = server.url();
        QCOMPARE(url.host(), QString("127.0.0.1"));
        const quint16 port = quint16(url.port());
        const QByteArray base = url.path().toLatin1().left(url.path().lastIndexOf('/') + 1);
        QCOMPARE(url.path().mid(base.size()), QString("index.html"));
        QVERIFY(base.size() > 30); // a long random token

        TAnswer a = Ask(port, base + "index.html");
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("<html>reader</html>"));
        QVERIFY(a.head.contains("Content-Type: text/html"));
        a = Ask(port, base + "res/raw/pdfjs.js?v=1");
        QCOMPARE(a.status, 200);
        QVERIFY(a.head.contains("Content-Type: application/javascript"));
        a = Ask(port, base + "image%201.jpg");
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, media);
        a = Ask(port, base + "image%201.jpg", "Range: bytes=100-199\r\n");
        QCOMPARE(a.status, 206);
        QCOMPARE(a.body, media.mid(100, 100));
        QVERIFY(a.head.contains(QByteArray("Content-Range: bytes 100-199/") + QByteArray::number(media.size())));
        a = Ask(port, base + "image%201.jpg", "Range: bytes=-10\r\n");
        QCOMPARE(a.body, media.right(10));
        QCOMPARE(Ask(port, base + "image%201.jpg", "Range: bytes=999999999-\r\n").status, 416);
        a = Ask(port, base + "index.html", QByteArray(), "HEAD");
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.isEmpty());

        const QList<QPair<QByteArray, int>> refused = {
            {"/index.html", 404}, // no token
            {"/0123456789abcdef/index.html", 404}, // another token
            {base + "../secret.txt", 404},
            {base + "%2e%2e/secret.txt", 404},
            {base + "res/../../secret.txt", 404},
            {base + "link.txt", 404}, // a link leading out of the folder
            {base + "res/raw", 404}, // a folder
            {base + "missing.png", 404},
            {base + "res//raw/pdfjs.js", 404},
        };
        for (const auto &[path, status] : refused)
            QVERIFY2(Ask(port, path).status == status, path.constData());
        QCOMPARE(Ask(port, base + "index.html", QByteArray(), "POST").status, 405);
        // A page of another site whose name leads here is not answered.
        QCOMPARE(Ask(port, base + "index.html", QByteArray(), "GET", "evil.example:80").status, 403);
    }
};

QTEST_MAIN(TestAppPreview)
#include "tst_apppreview.moc"
