#pragma once
// TSingleInstance: one copy of the program per logon, and the way a later start hands the files
// it was given to that copy. The first copy holds a lock file and listens on a local socket,
// both in the user's runtime folder, which only the user can enter; a later copy finds the lock
// taken, sends its files to the socket, waits until the first copy has them and ends.
//
// On the socket a message is the files' absolute paths in UTF-8, each ended by a NUL byte, and
// one more NUL at the end (a path cannot hold a NUL); the first copy answers with one byte, 'Y'.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class TRole {
        First,     // this copy holds the lock and receives files
        Second,    // another copy holds the lock
        Unguarded, // no lock can be made at all (no usable folder): run without the guard
    };

    // folder: where the lock and the socket are made; empty: the user's runtime folder.
    explicit TSingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock, without waiting; the first copy starts listening for files.
    TRole Start();
    // In a second copy: sends the files to the first copy and waits for its answer. The first
    // copy may still be starting (its lock comes before its socket), so connecting is retried
    // until timeoutMs have passed. Returns whether the first copy confirmed the files.
    bool HandOver(const QStringList &files, int timeoutMs = 30000) const;

    QString lockPath() const;
    QString socketPath() const;

    // The largest message a first copy reads; a longer one is dropped unread.
    static constexpr int kMaxMessageBytes = 256 * 1024;

signals:
    // In the first copy: the files a later start was given, in the order given.
    void filesReceived(const QStringList &files);

private:
    void Receive(QLocalSocket *socket, QByteArray *buffer);

    QString Ffolder;
    std::unique_ptr<QLockFile> Flock;
    QLocalServer *Fserver = nullptr;
};
