// The app preview: its folder holds what a build puts into the APK's assets, byte for byte,
// beside the template's reader; the preview server answers only for that folder, only the
// browser that opened it, and no client can hold it up.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uAppPreview.h"
#include "uLanguage.h"
#include "uPublish.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

struct TAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Sends raw bytes as a request and collects the answer until the server closes the connection.
TAnswer Exchange(quint16 port, const QByteArray &request)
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
    socket.write(request);
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 15000)
        QTest::qWait(5);
    all += socket.readAll();
    const int end = all.indexOf("\r\n\r\n");
    answer.head = all.left(end);
    answer.body = all.mid(end + 4);
    answer.status = answer.head.split(' ').value(1).toInt();
    return answer;
}

// One request as a browser would send it, written byte for byte (no path clean-up on the way).
TAnswer Ask(quint16 port, const QByteArray &path, const QByteArray &extraHeaders = QByteArray(),
            const QByteArray &method = "GET", const QByteArray &host = QByteArray())
{
    return Exchange(port, method + ' ' + path + " HTTP/1.1\r\nHost: "
                              + (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) + "\r\n"
                              + extraHeaders + "\r\n");
}

// The value of one header of an answer ("" when it has none).
QByteArray Header(const TAnswer &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return QByteArray();
}

// Opens the preview as a browser does: the one-time address, whose answer sets the cookie.
// Returns the "Cookie:" header line for later requests, or "" when no cookie came.
QByteArray OpenPreview(TPreviewServer &server, TAnswer *answer = nullptr)
{
    const QUrl opening = server.openingUrl();
    const TAnswer a = Ask(quint16(opening.port()), opening.path(QUrl::FullyEncoded).toLatin1());
    if (answer)
        *answer = a;
    const QByteArray cookie = Header(a, "Set-Cookie");
    return cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie.left(cookie.indexOf(';')) + "\r\n";
}

// Takes every free file descriptor of this process but one, under a lowered limit, and gives
// them back (and the limit) when it goes.
class TDescriptorsUsedUp
{
public:
    TDescriptorsUsedUp()
    {
        if (::getrlimit(RLIMIT_NOFILE, &Fsaved) != 0)
            return;
        int highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = qMax(highest, name.toInt());
        // A limit just above the descriptors in use keeps the number to take small.
        rlimit low = Fsaved;
        low.rlim_cur = rlim_t(highest + 16);
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return;
        for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO))
            Ftaken.push_back(fd);
        if (!Ftaken.empty()) {
            ::close(Ftaken.back());
            Ftaken.pop_back();
        }
    }
    ~TDescriptorsUsedUp()
    {
        for (int fd : Ftaken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &Fsaved);
    }
    int taken() const { return int(Ftaken.size()); }

private:
    rlimit Fsaved{};
    std::vector<int> Ftaken;
};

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

    void serverAnswersForItsFolderOnly()
    {
        const QString root = readerFolder("served");
        QVERIFY(!root.isEmpty());
        QByteArray media(700 * 1024, 'm');
        for (int i = 0; i < media.size(); i += 997)
            media[i] = char(i % 251);
        QVERIFY(WriteAll(root + "image 1.jpg", media));
        QVERIFY(WriteAll(fTmp.filePath("secret.txt"), "outside"));
        QVERIFY(QFile::link(fTmp.filePath("secret.txt"), root + "link.txt"));

        TPreviewServer server(root);
        QVERIFY(server.start());
        const QUrl url = server.url();
        QCOMPARE(url.host(), QString("127.0.0.1"));
        QCOMPARE(url.path(), QString("/index.html"));
        const quint16 port = quint16(url.port());
        const QByteArray cookie = OpenPreview(server);
        QVERIFY(!cookie.isEmpty());

        TAnswer a = Ask(port, "/index.html", cookie);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("<html>reader</html>"));
        QVERIFY(a.head.contains("Content-Type: text/html"));
        a = Ask(port, "/res/raw/pdfjs.js?v=1", cookie);
        QCOMPARE(a.status, 200);
        QVERIFY(a.head.contains("Content-Type: application/javascript"));
        a = Ask(port, "/image%201.jpg", cookie);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, media);
        a = Ask(port, "/image%201.jpg", cookie + "Range: bytes=100-199\r\n");
        QCOMPARE(a.status, 206);
        QCOMPARE(a.body, media.mid(100, 100));
        QVERIFY(a.head.contains(QByteArray("Content-Range: bytes 100-199/") + QByteArray::number(media.size())));
        a = Ask(port, "/image%201.jpg", cookie + "Range: bytes=-10\r\n");
        QCOMPARE(a.body, media.right(10));
        QCOMPARE(Ask(port, "/image%201.jpg", cookie + "Range: bytes=999999999-\r\n").status, 416);
        a = Ask(port, "/index.html", cookie, "HEAD");
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.isEmpty());
        // Among other cookies of the same host.
        QCOMPARE(Ask(port, "/index.html", "Cookie: a=1; " + cookie.mid(8, cookie.size() - 10) + "; b=2\r\n").status,
                 200);

        const QByteArray cookieName = cookie.mid(8, cookie.indexOf('=') - 8);
        const QList<QPair<QByteArray, QByteArray>> forbidden = {
            {"/index.html", QByteArray()}, // no cookie
            {"/index.html", "Cookie: " + cookieName + "=0123456789abcdef0123456789abcdef\r\n"},
            {"/index.html", "Cookie: other=" + cookie.mid(cookie.indexOf('=') + 1)}, // the value under another name
            {"/missing.png", QByteArray()}, // tells nothing about the folder
        };
        for (const auto &[path, headers] : forbidden)
            QVERIFY2(Ask(port, path, headers).status == 403, headers.constData());
        const QList<QByteArray> notFound = {
            "/../secret.txt", "/%2e%2e/secret.txt", "/res/../../secret.txt",
            "/link.txt", // a link leading out of the folder
            "/res/raw", // a folder
            "/missing.png",   "/res//raw/pdfjs.js", "/",
        };
        for (const QByteArray &path : notFound)
            QVERIFY2(Ask(port, path, cookie).status == 404, path.constData());
        QCOMPARE(Ask(port, "/index.html", cookie, "POST").status, 405);
        // A page of another site whose name leads here is not answered.
        QCOMPARE(Ask(port, "/index.html", cookie, "GET", "evil.example:80").status, 403);
    }

    // The address a browser is given carries a token that works once, for the cookie; the
    // token is worth nothing afterwards to whoever read it on the browser's command line.
    void openingTokenWorksOnceForTheCookie()
    {
        const QString root = readerFolder("opened");
        QVERIFY(!root.isEmpty());
        TPreviewServer server(root);
        QVERIFY(server.start());
        const quint16 port = quint16(server.url().port());

        const QUrl opening = server.openingUrl(QStringLiteral("res/raw/pdfjs.js"));
        const QByteArray openingPath = opening.path(QUrl::FullyEncoded).toLatin1();
        QVERIFY(openingPath.endsWith("/res/raw/pdfjs.js"));
        TAnswer first = Ask(port, openingPath + "?x=1");
        QCOMPARE(first.status, 303);
        QCOMPARE(Header(first, "Location"), QByteArray("/res/raw/pdfjs.js"));
        const QByteArray setCookie = Header(first, "Set-Cookie");
        for (const char *attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/"})
            QVERIFY2(setCookie.contains(attribute), setCookie.constData());
        QVERIFY(!setCookie.contains("Expires") && !setCookie.contains("Max-Age")); // gone with the browser session
        const QByteArray cookie = "Cookie: " + setCookie.left(setCookie.indexOf(';')) + "\r\n";
        QCOMPARE(Ask(port, "/res/raw/pdfjs.js", cookie).body, QByteArray("var pdf;"));

        // Used: refused without the cookie; its holder is only led on, with no new cookie.
        QCOMPARE(Ask(port, openingPath).status, 403);
        TAnswer again = Ask(port, openingPath, cookie);
        QCOMPARE(again.status, 303);
        QVERIFY(Header(again, "Set-Cookie").isEmpty());

        TPreviewServer other(root);
        QVERIFY(other.start());
        const QByteArray otherToken = other.openingUrl().path(QUrl::FullyEncoded).toLatin1();
        const QList<QByteArray> refused = {
            otherToken, // another server's token
            "/open/0123456789abcdef/index.html",
            "/open//index.html",
            "/open/",
        };
        for (const QByteArray &path : refused)
            QVERIFY2(Ask(port, path).status == 403, path.constData());
        // Nor does this server's cookie open the other one.
        QCOMPARE(Ask(quint16(other.url().port()), "/index.html", cookie).status, 403);

        // Each address made has its own token; the redirect never leaves this server.
        const QByteArray second = server.openingUrl().path(QUrl::FullyEncoded).toLatin1();
        const QByteArray third = server.openingUrl().path(QUrl::FullyEncoded).toLatin1();
        QVERIFY(second != third);
        const QByteArray token = third.left(third.lastIndexOf('/'));
        QCOMPARE(Header(Ask(port, token + "//evil.example/x"), "Location"), QByteArray("/"));
        QCOMPARE(Ask(port, second).status, 303);

        // A real client: it follows the redirect with the cookie, and keeps the cookie for the
        // reader's later requests; a client without it is refused.
        QNetworkAccessManager browser;
        QNetworkAccessManager stranger;
        std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(server.openingUrl())));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->readAll(), QByteArray("<html>reader</html>"));
        QCOMPARE(reply->url(), server.url());
        reply.reset(browser.get(QNetworkRequest(server.url(QStringLiteral("res/raw/pdfjs.js")))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->readAll(), QByteArray("var pdf;"));
        reply.reset(stranger.get(QNetworkRequest(server.url())));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    }

    void requestHeadsWithAnyLineEnd_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("bare LF") << QByteArray("\n");
    }
    void requestHeadsWithAnyLineEnd()
    {
        QFETCH(QByteArray, lineEnd);
        TPreviewServer server(readerFolder("lineends"));
        QVERIFY(server.start());
        const quint16 port = quint16(server.url().port());
        const QByteArray cookie = OpenPreview(server).trimmed();
        QVERIFY(!cookie.isEmpty());
        const QByteArray request = "GET /index.html HTTP/1.1" + lineEnd + "Host: 127.0.0.1:" + QByteArray::number(port)
                                   + lineEnd + cookie + lineEnd + lineEnd;
        const TAnswer a = Exchange(port, request);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("<html>reader</html>"));
        // Mixed, as hand-made clients send.
        QCOMPARE(Exchange(port, "GET /index.html HTTP/1.1\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
                                    + cookie + "\n\r\n")
                     .status,
                 200);
    }

    // A client that sends part of a request, or nothing, is closed; it cannot hold the server.
    void halfSentRequestsAreClosed()
    {
        TPreviewServer server(readerFolder("slow"));
        server.setHeaderTimeout(200);
        QVERIFY(server.start());
        const quint16 port = quint16(server.url().port());

        QTcpSocket half;
        QTcpSocket silent;
        QByteArray answer;
        QObject::connect(&half, &QTcpSocket::readyRead, [&] { answer += half.readAll(); });
        half.connectToHost(QHostAddress::LocalHost, port);
        silent.connectToHost(QHostAddress::LocalHost, port);
        QByteArray silentAnswer;
        QObject::connect(&silent, &QTcpSocket::readyRead, [&] { silentAnswer += silent.readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(half.state() == QAbstractSocket::ConnectedState, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::ConnectedState, 5000);
        half.write("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(half.state() == QAbstractSocket::UnconnectedState, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::UnconnectedState, 15000);
        QVERIFY2(answer.startsWith("HTTP/1.1 408 "), answer.constData());
        QVERIFY2(silentAnswer.startsWith("HTTP/1.1 408 "), silentAnswer.constData());
        QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, 5000);
    }

    // Idle connections beyond the cap give way to new ones, so a browser still gets its answer
    // while another local user holds connections open.
    void connectionsAreCapped()
    {
        TPreviewServer server(readerFolder("capped"));
        server.setMaxConnections(4);
        QVERIFY(server.start());
        const quint16 port = quint16(server.url().port());
        const QByteArray cookie = OpenPreview(server);

        int most = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { most = qMax(most, server.connectionCount()); });
        watch.start(0);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 12; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        const auto closedByServer = [&] {
            return int(std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            }));
        };
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer() >= 8, 15000);
        const TAnswer a = Ask(port, "/index.html", cookie);
        QCOMPARE(a.status, 200);
        QVERIFY2(most <= 4, QByteArray::number(most).constData());
        QVERIFY(server.connectionCount() <= 4);
    }

    // Without a free file descriptor the server pauses accepting rather than spinning on the
    // connection it cannot take, and answers again once descriptors are free.
    void acceptingResumesWhenDescriptorsAreFree()
    {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
        // The sanitizers' object-type check probes memory through a pipe: with every descriptor
        // taken it fails on sound objects (seen in QSignalSpy and in the server alike).
        QSKIP("the sanitizers need a free descriptor, which this test takes away");
#endif
#endif
        TPreviewServer server(readerFolder("nofiles"));
        QVERIFY(server.start());
        const quint16 port = quint16(server.url().port());
        const QByteArray cookie = OpenPreview(server);
        QSignalSpy paused(&server, &TPreviewServer::acceptingPaused);

        QTcpSocket client;
        QByteArray answer;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
        {
            TDescriptorsUsedUp used; // all but one, which the client takes
            QVERIFY(used.taken() > 0);
            client.connectToHost(QHostAddress::LocalHost, port);
            QTRY_VERIFY_WITH_TIMEOUT(client.state() == QAbstractSocket::ConnectedState, 5000);
            client.write("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + cookie
                         + "\r\n");
            QTRY_VERIFY_WITH_TIMEOUT(paused.count() > 0, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QAbstractSocket::UnconnectedState, 15000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
        QVERIFY(answer.endsWith("<html>reader</html>"));
    }
};

QTEST_MAIN(TestAppPreview)
#include "tst_apppreview.moc"
