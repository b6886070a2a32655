#include "uSingleInstance.h"

#include "uGlobal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user's runtime folder lives as long as the login and is private to the user.
QString DefaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        try {
            folder = GetTempFolder(); // private to the user as well
        } catch (const QbError &) {
            return QString();
        }
    }
    return IncludeSlash(folder);
}

constexpr char kConfirmed = 'Y';

// A local socket's address holds a path of at most this many bytes.
constexpr qsizetype kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;
// A socket closed to others is first bound inside a temporary folder beside it
// ("qt_temp-XXXXXX/s") and then renamed, so that path must fit as well.
constexpr qsizetype kListenDetourBytes = 16;

// A short folder only this user may enter, for sockets whose own folder lies too deep for a
// socket address.
QString ShortSocketFolder()
{
    const QString folder = QStringLiteral("/tmp/quillbox-") + QString::number(getuid());
    return MakePrivateFolder(folder) ? folder + QLatin1Char('/') : QString();
}

} // namespace

TSingleInstance::TSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), Ffolder(folder.isEmpty() ? DefaultFolder() : IncludeSlash(folder))
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::lockPath() const
{
    return Ffolder + QStringLiteral("quillbox.lock");
}

QString TSingleInstance::socketPath() const
{
    const QString inFolder = Ffolder + QStringLiteral("quillbox.socket");
    const qsizetype folderBytes = QFile::encodeName(Ffolder).size();
    if (QFile::encodeName(inFolder).size() <= kMaxSocketPathBytes && folderBytes + kListenDetourBytes <= kMaxSocketPathBytes)
        return inFolder;
    // Too deep to listen on: a name derived from the folder, so every copy finds the same one.
    const QString shortFolder = ShortSocketFolder();
    if (shortFolder.isEmpty())
        return inFolder; // listening fails and says so; the program still runs
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(Ffolder), QCryptographicHash::Sha256).toHex().left(32);
    return shortFolder + QString::fromLatin1(key) + QStringLiteral(".socket");
}

TSingleInstance::TRole TSingleInstance::Start()
{
    if (Ffolder.isEmpty())
        return TRole::Unguarded;
    Flock = std::make_unique<QLockFile>(lockPath());
    Flock->setStaleLockTime(0); // only a dead owner frees the lock, never its age
    if (!Flock->tryLock(0)) {
        if (Flock->error() == QLockFile::LockFailedError)
            return TRole::Second;
        qWarning("quillbox: cannot create the single-instance lock %s", qPrintable(lockPath()));
        return TRole::Unguarded;
    }
    // Only the lock's holder gets here, so a socket file left by a copy that crashed is stale.
    QLocalServer::removeServer(socketPath());
    Fserver = new QLocalServer(this);
    Fserver->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Fserver->listen(socketPath())) {
        qWarning("quillbox: files from later starts cannot reach this copy: %s",
                 qPrintable(Fserver->errorString()));
        return TRole::First;
    }
    connect(Fserver, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = Fserver->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { Receive(socket, buffer.get()); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return TRole::First;
}

void TSingleInstance::Receive(QLocalSocket *socket, QByteArray *buffer)
{
    buffer->append(socket->readAll());
    if (buffer->size() > kMaxMessageBytes) {
        buffer->clear();
        socket->abort();
        return;
    }
    // Complete when it ends with the empty path: "\0" alone, or "...\0\0".
    const bool empty = buffer->startsWith('\0');
    const qsizetype end = empty ? 0 : buffer->indexOf(QByteArray(2, '\0'));
    if (end < 0)
        return;
    QStringList files;
    if (!empty) {
        for (const QByteArray &path : buffer->left(end).split('\0'))
            files.append(QString::fromUtf8(path));
    }
    buffer->clear();
    socket->write(&kConfirmed, 1);
    socket->flush();
    socket->disconnectFromServer();
    if (!files.isEmpty())
        emit filesReceived(files);
}

bool TSingleInstance::HandOver(const QStringList &files, int timeoutMs) const
{
    QByteArray message;
    for (const QString &file : files)
        message += file.toUtf8() + '\0';
    message += '\0';

    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return int(std::max<qint64>(1, timeoutMs - clock.elapsed())); };
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(left())) {
            socket.write(message);
            while (socket.bytesToWrite() > 0) {
                if (!socket.waitForBytesWritten(left()))
                    return false;
            }
            while (socket.bytesAvailable() < 1) {
                if (!socket.waitForReadyRead(left()))
                    return false;
            }
            char answer = 0;
            return socket.read(&answer, 1) == 1 && answer == kConfirmed;
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(100); // the first copy has its lock but no socket yet
    }
}
