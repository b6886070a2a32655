// The app preview: the magazine's data files, media and the template's reader page in a folder,
// served to a browser on this computer, so an author sees the magazine as the app shows it
// without building an APK.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uPublish.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class TUser;

namespace apppreview {

// The page a browser opens: the reader with a stand-in for the app's native bridge.
constexpr const char *kEntryPage = "index.html";

// Writes into folder (created when missing) what a build puts into the app's assets:
// images.xml, cover.xml, search.xml, contents.xml, cover.png and the media, all through the
// builder's own writers, plus the template's res/ files with the magazine's icons. The template
// is the one the magazine type selects. onStep is told each step as it starts. Answers the
// template's reader page. Throws QbError with the text for the user.
QByteArray WriteReaderFiles(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                            const TUser &settings, const QString &resourceRoot = QString(),
                            const std::function<void(TPublishStep)> &onStep = {});

// Writes into folder (created when missing) what a build puts into the app's assets:
// images.xml, cover.xml, search.xml, cover.png and the media, all through the builder's own
// writers, plus the template's reader (reader.html as shipped, index.html with the bridge
// stand-in) and its res/ files. The template is the one the magazine type selects.
// resourceRoot: the folder holding the templates (the program folder's Resources/ by default).
// Throws QbError with the text for the user.
void WritePreviewFolder(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                        const TUser &settings, const QString &resourceRoot = QString());

// Writes or reads a whole file; throws QbError naming it.
void WriteFile(const QString &path, const QByteArray &data);
QByteArray ReadFile(const QString &path);

// The reader page with the bridge stand-in put before its own scripts.
QByteArray WithPreviewBridge(const QByteArray &readerPage);

} // namespace apppreview

// Serves the files of one folder to browsers on this computer over HTTP. It listens on the
// loopback address only. A browser is handed an address with a one-time token (openingUrl),
// which its first request exchanges for a session cookie (HttpOnly, SameSite=Strict) before
// it is led to the same file without the token; every later request is authorised by the
// cookie alone. So no secret that still works shows on the browser's command line, where
// every user of the machine can read it. Only plain files inside the folder are served.
//
// The server runs in the window's process, so no client may hold it up: a request whose head
// is not complete in time is closed, the connections are capped (at the cap a new one
// replaces the oldest that has not sent its request yet), and accepting pauses while the
// process has no file descriptor left and resumes when one may be free again.
class TPreviewServer : public QObject
{
    Q_OBJECT
public:
    explicit TPreviewServer(const QString &folder, QObject *parent = nullptr);
    ~TPreviewServer() override;

    // Starts listening on a free port; false with the reason when that fails.
    bool start(QString *reason = nullptr);
    bool isListening() const;
    // The address to hand a browser for a file in the folder (the entry page by default). Its
    // token works once; each call makes a new one.
    QUrl openingUrl(const QString &file = QString::fromLatin1(apppreview::kEntryPage));
    // The address of a file without any token: it answers only a browser holding the cookie.
    QUrl url(const QString &file = QString::fromLatin1(apppreview::kEntryPage)) const;
    QString folder() const { return Froot; }

    // The limits; the defaults suit a browser.
    void setHeaderTimeout(int milliseconds) { FheaderTimeout = milliseconds; }
    void setMaxConnections(int count) { FmaxConnections = qMax(1, count); }
    int connectionCount() const { return int(Fconnections.size()); }

signals:
    // The process ran out of file descriptors: accepting waits a little before it tries again.
    void acceptingPaused();

private:
    struct TConnection;
    void Accept();
    void ResumeAccepting();
    void Read(TConnection *c);
    void Respond(TConnection *c, const QByteArray &request);
    void Redirect(TConnection *c, const QByteArray &location, bool setCookie);
    void SendError(TConnection *c, int status, const char *reason);
    void SendMore(TConnection *c);
    void Close(TConnection *c);
    bool HasSessionCookie(const QByteArray &cookieHeader) const;
    QByteArray CookieName() const;
    // The file a request path names, or empty when it names none that may be served.
    QString FileOf(const QByteArray &path) const;

    QString Froot;
    QString FcanonicalRoot;
    QByteArray Fsession;
    QSet<QByteArray> FopeningTokens;
    QTcpServer *Fserver;
    QSocketNotifier *Flistener = nullptr;
    QTimer *FretryAccept;
    // In the order they came.
    QList<TConnection *> Fconnections;
    int FheaderTimeout;
    int FmaxConnections;
    bool FpausedAtCap = false;
};
