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
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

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
    const QString page = QString::fromUtf8(readerPage);
    const QRegularExpressionMatch m = head.match(page);
    const int at = m.hasMatch() ? int(m.capturedEnd()) : 0;
    return (page.left(at) + QLatin1Char('\n') + QString::fromUtf8(kBridge) + page.mid(at)).toUtf8();
}

QByteArray WriteReaderFiles(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                            const TUser &settings, const QString &resourceRoot,
                            const std::function<void(TPublishStep)> &onStep)
{
    // The same pages a build would refuse: nothing is written for a magazine with missing files.
    const TBuildProblems missing = PageProblems(pages);
    if (!missing.isEmpty())
        throw QbError(missing.constFirst().text);

    const QString a = IncludeSlash(folder);
    if (!QDir().mkpath(a))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(ExcludeSlash(a)));

    // The same template and ad choice as a build of this magazine.
    const bool withAds = settings.magazineType == TPublish::kBookWithAdMob;
    TPublish publish(pages, cover, &settings);
    publish.setResourceRoot(resourceRoot);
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
        const QString source = templateFolder + QLatin1String(sub);
        if (!CopyFolder(source, a + QLatin1String(sub)))
            throw QbError(QStringLiteral("The folder \"%1\" cannot be copied to \"%2\".")
                              .arg(ExcludeSlash(source), ExcludeSlash(a + QLatin1String(sub))));
    }
    // The reader's loading sign and page thumbnails are the magazine's, as in its app.
    publish.CopyIcons(a);
    return ReadFile(templateFolder + QStringLiteral("res/raw/reader.html"));
}

void WritePreviewFolder(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                        const TUser &settings, const QString &resourceRoot)
{
    const QByteArray reader = WriteReaderFiles(folder, pages, cover, settings, resourceRoot);
    const QString a = IncludeSlash(folder);
    WriteFile(a + QStringLiteral("reader.html"), reader);
    WriteFile(a + QLatin1String(kEntryPage), WithPreviewBridge(reader));
}

} // namespace apppreview

// ---------------------------------------------------------------------------------------------
// Server

namespace {

constexpr int kMaxRequestHead = 16 * 1024;
constexpr qint64 kChunk = 256 * 1024;
// A browser sends its request at once; a few seconds cover a busy machine.
constexpr int kHeaderTimeout = 5000;
// Far above what a browser opens to one host (six or so, plus media ranges).
constexpr int kMaxConnections = 64;
// How soon accepting is tried again after the process ran out of file descriptors.
constexpr int kAcceptRetry = 500;
// Addresses of this form carry a one-time token: /open/<token>/<file>.
constexpr char kOpeningPrefix[] = "/open/";

QByteArray RandomHex(int words)
{
    QByteArray bytes(words * int(sizeof(quint32)), Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    return bytes.toHex();
}

// Compares without ending at the first difference, so answer times tell nothing about a secret.
bool SameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A path of this server as a Location value: another host ("//host/...") or a byte that could
// end the header line leads to the root instead.
QByteArray SafeLocation(const QByteArray &path)
{
    if (!path.startsWith('/') || path.startsWith("//"))
        return "/";
    for (const char ch : path)
        if (static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7f)
            return "/";
    return path;
}

// Where the request head ends: the empty line after it. Lines may end in CR LF or a bare LF.
// -1 while it has not come yet.
qsizetype HeadEnd(const QByteArray &data)
{
    qsizetype lineStart = 0;
    for (qsizetype nl = data.indexOf('\n'); nl >= 0; nl = data.indexOf('\n', lineStart)) {
        const qsizetype length = nl - lineStart;
        if (length == 0 || (length == 1 && data[lineStart] == '\r'))
            return lineStart;
        lineStart = nl + 1;
    }
    return -1;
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
    return types.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

} // namespace

// One request and its answer; lives as long as its socket.
struct TPreviewServer::TConnection : QObject {
    explicit TConnection(QTcpSocket *s) : QObject(s), socket(s) { }
    QTcpSocket *socket = nullptr;
    QTimer headerTimer;
    QByteArray head;
    std::unique_ptr<QFile> file;
    qint64 remaining = 0;
    bool responded = false;
};

TPreviewServer::TPreviewServer(const QString &folder, QObject *parent)
    : QObject(parent), Froot(IncludeSlash(folder)), Fsession(RandomHex(8)), Fserver(new QTcpServer(this)),
      FretryAccept(new QTimer(this)), FheaderTimeout(kHeaderTimeout), FmaxConnections(kMaxConnections)
{
    FcanonicalRoot = IncludeSlash(QFileInfo(Froot).canonicalFilePath());
    FretryAccept->setSingleShot(true);
    FretryAccept->setInterval(kAcceptRetry);
    connect(FretryAccept, &QTimer::timeout, this, &TPreviewServer::ResumeAccepting);
}

TPreviewServer::~TPreviewServer()
{
    // The sockets still open go first, while the list they are closed from still exists.
    for (TConnection *c : std::as_const(Fconnections)) {
        QObject::disconnect(c->socket, nullptr, c, nullptr);
        delete c->socket;
    }
}

bool TPreviewServer::start(QString *reason)
{
    if (Fserver->isListening())
        return true;
    if (!Fserver->listen(QHostAddress::LocalHost, 0)) {
        if (reason)
            *reason = Fserver->errorString();
        return false;
    }
    // Connections are taken here rather than by QTcpServer, which takes a full descriptor
    // table (EMFILE) for a passing condition and tries again at once, for ever: the program's
    // event loop would spin and never answer again.
    Fserver->pauseAccepting();
    Flistener = new QSocketNotifier(Fserver->socketDescriptor(), QSocketNotifier::Read, this);
    connect(Flistener, &QSocketNotifier::activated, this, &TPreviewServer::Accept);
    return true;
}

bool TPreviewServer::isListening() const
{
    return Fserver->isListening();
}

QUrl TPreviewServer::url(const QString &file) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(Fserver->serverPort());
    url.setPath(QLatin1Char('/') + file);
    return url;
}

QUrl TPreviewServer::openingUrl(const QString &file)
{
    const QByteArray token = RandomHex(4);
    FopeningTokens.insert(token);
    QUrl address = url(file);
    address.setPath(QLatin1String(kOpeningPrefix) + QString::fromLatin1(token) + QLatin1Char('/') + file);
    return address;
}

QByteArray TPreviewServer::CookieName() const
{
    // Cookies are kept per host, not per port: the port tells previews apart.
    return "quillbox-preview-" + QByteArray::number(Fserver->serverPort());
}

bool TPreviewServer::HasSessionCookie(const QByteArray &cookieHeader) const
{
    const QByteArray name = CookieName();
    for (const QByteArray &pair : cookieHeader.split(';')) {
        const QByteArray item = pair.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq > 0 && item.left(eq).trimmed() == name && SameSecret(item.mid(eq + 1).trimmed(), Fsession))
            return true;
    }
    return false;
}

void TPreviewServer::Accept()
{
    const int listening = int(Fserver->socketDescriptor());
    for (;;) {
        // Room for a newcomer goes first to the oldest client that has not even sent its
        // request; when every one is being answered, newcomers wait in the system's queue.
        const auto idle = std::find_if(Fconnections.cbegin(), Fconnections.cend(),
                                       [](const TConnection *c) { return !c->responded; });
        const bool full = Fconnections.size() >= FmaxConnections;
        if (full && idle == Fconnections.cend()) {
            Flistener->setEnabled(false);
            FpausedAtCap = true;
            return;
        }
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued; it is taken when a descriptor may be free again.
                Flistener->setEnabled(false);
                FretryAccept->start();
                emit acceptingPaused();
            }
            return; // EAGAIN: no one else is waiting
        }
        if (full) {
            TConnection *oldest = *idle;
            oldest->socket->abort();
            Close(oldest);
        }
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        auto *c = new TConnection(socket);
        Fconnections.append(c);
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { Read(c); });
        connect(socket, &QTcpSocket::bytesWritten, c, [this, c] { SendMore(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] { Close(c); });
        c->headerTimer.setSingleShot(true);
        connect(&c->headerTimer, &QTimer::timeout, c, [this, c] { SendError(c, 408, "Request Timeout"); });
        c->headerTimer.start(FheaderTimeout);
    }
}

void TPreviewServer::ResumeAccepting()
{
    if (!Flistener)
        return;
    FpausedAtCap = false;
    Flistener->setEnabled(true);
    // Whoever queued meanwhile.
    Accept();
}

void TPreviewServer::Close(TConnection *c)
{
    if (!Fconnections.removeOne(c))
        return;
    QObject::disconnect(c->socket, nullptr, c, nullptr);
    c->headerTimer.stop();
    c->file.reset();
    c->socket->deleteLater();
    if (FpausedAtCap)
        ResumeAccepting();
}

void TPreviewServer::Read(TConnection *c)
{
    if (c->responded) {
        c->socket->readAll();
        return;
    }
    c->head += c->socket->readAll();
    const qsizetype end = HeadEnd(c->head);
    if (end < 0) {
        if (c->head.size() > kMaxRequestHead)
            SendError(c, 431, "Request Header Fields Too Large");
        return;
    }
    c->responded = true;
    c->headerTimer.stop();
    Respond(c, c->head.left(end));
}

QString TPreviewServer::FileOf(const QByteArray &path) const
{
    if (!path.startsWith('/'))
        return QString();
    const QString relative = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(1)));
    if (relative.isEmpty() || relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)))
        return QString();
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    // Whatever links the folder holds, nothing outside it is served.
    const QFileInfo info(Froot + relative);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(FcanonicalRoot) || !QFileInfo(canonical).isFile())
        return QString();
    return canonical;
}

void TPreviewServer::Respond(TConnection *c, const QByteArray &request)
{
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/"))
        return SendError(c, 400, "Bad Request");
    const QByteArray method = first[0];
    if (method != "GET" && method != "HEAD")
        return SendError(c, 405, "Method Not Allowed");

    QByteArray host;
    QByteArray range;
    QByteArray cookies;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "host")
            host = value;
        else if (name == "range")
            range = value;
        else if (name == "cookie")
            cookies += (cookies.isEmpty() ? "" : "; ") + value;
    }
    // A page of another site that a DNS name leads to this port is not answered.
    const QByteArray ownHost = "127.0.0.1:" + QByteArray::number(Fserver->serverPort());
    if (host != ownHost)
        return SendError(c, 403, "Forbidden");

    QByteArray target = first[1];
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    const bool hasCookie = HasSessionCookie(cookies);
    if (target.startsWith(kOpeningPrefix)) {
        // /open/<token>/<file>: a token still unused buys the cookie; either way the browser
        // goes on to the file's address without the token, which no one can use again.
        const QByteArray rest = target.mid(qsizetype(qstrlen(kOpeningPrefix)));
        const qsizetype slash = rest.indexOf('/');
        const QByteArray token = slash < 0 ? rest : rest.left(slash);
        const QByteArray location = slash < 0 ? QByteArray("/") : SafeLocation(rest.mid(slash));
        if (FopeningTokens.remove(token))
            return Redirect(c, location, true);
        if (hasCookie)
            return Redirect(c, location, false);
        return SendError(c, 403, "Forbidden");
    }
    if (!hasCookie)
        return SendError(c, 403, "Forbidden");

    const QString path = FileOf(target);
    if (path.isEmpty())
        return SendError(c, 404, "Not Found");
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return SendError(c, 404, "Not Found");

    const qint64 size = file->size();
    qint64 from = 0;
    qint64 to = size - 1;
    QByteArray status = "200 OK";
    // One byte range, as media players ask for when they seek.
    static const QRegularExpression rangeForm(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = rangeForm.match(QString::fromLatin1(range));
    if (!range.isEmpty() && m.hasMatch() && !(m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
        if (m.captured(1).isEmpty()) {
            from = qMax<qint64>(0, size - m.captured(2).toLongLong());
        } else {
            from = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                to = qMin(to, m.captured(2).toLongLong());
        }
        if (from >= size || from > to) {
            c->socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            c->socket->disconnectFromHost();
            return;
        }
        status = "206 Partial Content";
    }
    const qint64 length = size == 0 ? 0 : to - from + 1;
    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: " + ContentType(path)
                      + "\r\nContent-Length: " + QByteArray::number(length)
                      + "\r\nAccept-Ranges: bytes\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
                        "\r\nConnection: close\r\n";
    if (status.startsWith("206"))
        head += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                + QByteArray::number(size) + "\r\n";
    head += "\r\n";
    c->socket->write(head);
    if (method == "HEAD" || length == 0) {
        c->socket->disconnectFromHost();
        return;
    }
    file->seek(from);
    c->file = std::move(file);
    c->remaining = length;
    SendMore(c);
}

void TPreviewServer::SendMore(TConnection *c)
{
    if (!c->socket || !c->file)
        return;
    // Large media go out a piece at a time, as the socket takes them.
    while (c->remaining > 0 && c->socket->bytesToWrite() < kChunk) {
        const QByteArray data = c->file->read(qMin(kChunk, c->remaining));
        if (data.isEmpty()) {
            c->remaining = 0;
            break;
        }
        c->remaining -= data.size();
        c->socket->write(data);
    }
    if (c->remaining <= 0) {
        c->file.reset();
        c->socket->disconnectFromHost();
    }
}

void TPreviewServer::Redirect(TConnection *c, const QByteArray &location, bool setCookie)
{
    QByteArray head = "HTTP/1.1 303 See Other\r\nLocation: " + location
                      + "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n";
    if (setCookie)
        head += "Set-Cookie: " + CookieName() + '=' + Fsession + "; Path=/; HttpOnly; SameSite=Strict\r\n";
    c->socket->write(head + "Connection: close\r\n\r\n");
    c->socket->disconnectFromHost();
}

void TPreviewServer::SendError(TConnection *c, int status, const char *reason)
{
    c->responded = true;
    c->headerTimer.stop();
    const QByteArray body = QByteArray::number(status) + ' ' + reason + '\n';
    c->socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                     + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    c->socket->disconnectFromHost();
}
