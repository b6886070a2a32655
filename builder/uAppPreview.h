// The app preview: the magazine's data files, media and the template's reader page in a folder,
// served to a browser on this computer, so an author sees the magazine as the app shows it
// without building an APK.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;
class TUser;

namespace apppreview {

// The page a browser opens: the reader with a stand-in for the app's native bridge.
constexpr const char *kEntryPage = "index.html";

// Writes into folder (created when missing) what a build puts into the app's assets:
// images.xml, cover.xml, search.xml, cover.png and the media, all through the builder's own
// writers, plus the template's reader (reader.html as shipped, index.html with the bridge
// stand-in) and its res/ files. The template is the one the magazine type selects.
// resourceRoot: the folder holding the templates (the program folder's Resources/ by default).
// Throws QbError with the text for the user.
void WritePreviewFolder(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                        const TUser &settings, const QString &resourceRoot = QString());

// The reader page with the bridge stand-in put before its own scripts.
QByteArray WithPreviewBridge(const QByteArray &readerPage);

} // namespace apppreview

// Serves the files of one folder to browsers on this computer over HTTP. It listens on the
// loopback address only, and every address carries a random token, so other users of the
// machine cannot read the magazine through it. Only plain files inside the folder are served.
class TPreviewServer : public QObject
{
    Q_OBJECT
public:
    explicit TPreviewServer(const QString &folder, QObject *parent = nullptr);
    ~TPreviewServer() override;

    // Starts listening on a free port; false with the reason when that fails.
    bool start(QString *reason = nullptr);
    bool isListening() const;
    // The address of a file in the folder, for instance the entry page.
    QUrl url(const QString &file = QString::fromLatin1(apppreview::kEntryPage)) const;
    QString folder() const { return Froot; }

private:
    struct TConnection;
    void Accept();
    void Read(TConnection *c);
    void Respond(TConnection *c, const QByteArray &request);
    void SendError(TConnection *c, int status, const char *reason);
    void SendMore(TConnection *c);
    void Close(TConnection *c);
    // The file a request path names, or empty when it names none that may be served.
    QString FileOf(const QByteArray &path) const;

    QString Froot;
    QString FcanonicalRoot;
    QByteArray Ftoken;
    QTcpServer *Fserver;
};
