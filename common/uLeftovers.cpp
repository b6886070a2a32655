#include "uLeftovers.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace {

QString NotesFolder()
{
    return GetWorkFolder() + QStringLiteral(".running/");
}

// What a guard reserves: stem + ".part-" + 32 hex digits. A note naming anything else (damaged,
// or not ours) removes nothing.
bool IsReservedName(const QString &path)
{
    static const QRegularExpression form(QStringLiteral("^.+\\.part-[0-9a-f]{32}$"));
    return QDir::isAbsolutePath(path) && form.match(QFileInfo(path).fileName()).hasMatch();
}

// The entries of the reserved name's folder that belong to it.
QFileInfoList ReservedEntries(const QString &path)
{
    const QFileInfo reserved(path);
    const QString name = reserved.fileName();
    QFileInfoList found;
    const QFileInfoList entries =
        QDir(reserved.absolutePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(name))
            found.append(entry);
    }
    return found;
}

// Every file and folder of the reserved name; false when one of them stays.
bool RemoveReserved(const QString &path)
{
    bool removed = true;
    for (const QFileInfo &entry : ReservedEntries(path)) {
        const bool gone =
            entry.isDir() && !entry.isSymLink() ? DeleteFolder(entry.filePath()) : QFile::remove(entry.filePath());
        removed = gone && removed;
    }
    return removed;
}

} // namespace

TLeftoverGuard::TLeftoverGuard(const QString &folder, const QString &stem)
{
    const QString notes = NotesFolder();
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    Fpath = IncludeSlash(folder) + stem + QStringLiteral(".part-") + id;
    Fnote = notes + id + QStringLiteral(".note");
    const auto failed = [&](const QString &reason) {
        return QbError(QStringLiteral("The note \"%1\" cannot be written: %2").arg(Fnote, reason));
    };
    if (!QDir().mkpath(notes))
        throw failed(QStringLiteral("no folder"));
    // The lock comes first: a note without a held lock is the clean-up's to take.
    Flock = std::make_unique<QLockFile>(notes + id + QStringLiteral(".lock"));
    Flock->setStaleLockTime(0); // only a dead owner frees it, however long the work takes
    if (!Flock->tryLock(0))
        throw failed(QStringLiteral("its lock cannot be taken"));
    QSaveFile note(Fnote);
    const QByteArray text = Fpath.toUtf8();
    if (!note.open(QIODevice::WriteOnly) || note.write(text) != text.size() || !note.commit()) {
        const QString reason = note.errorString();
        Flock->unlock();
        throw failed(reason);
    }
}

TLeftoverGuard::~TLeftoverGuard()
{
    if (RemoveReserved(Fpath))
        QFile::remove(Fnote);
    Flock->unlock();
}

int RemoveStaleLeftovers()
{
    const QString notes = NotesFolder();
    QSet<QString> ids;
    const QFileInfoList entries = QDir(notes).entryInfoList({QStringLiteral("*.note"), QStringLiteral("*.lock")},
                                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries)
        ids.insert(entry.completeBaseName());
    int cleared = 0;
    for (const QString &id : std::as_const(ids)) {
        QLockFile lock(notes + id + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // a running copy is at work
        QFile note(notes + id + QStringLiteral(".note"));
        bool removed = true;
        if (note.open(QIODevice::ReadOnly)) {
            const QString path = QString::fromUtf8(note.readAll());
            note.close();
            if (IsReservedName(path))
                removed = RemoveReserved(path);
        }
        // A file that still cannot be removed is tried again at the next start.
        if (removed && QFile::remove(note.fileName()))
            ++cleared;
        lock.unlock();
    }
    return cleared;
}
