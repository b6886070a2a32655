// Small file helpers for tests: write a fixture file (folders made as needed), read one back.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The processes this test program started that are still there (zombies included).
inline QStringList ChildProcesses()
{
    QStringList children;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString list = QString::fromLatin1(ReadAll("/proc/self/task/" + task + "/children")).trimmed();
        if (!list.isEmpty())
            children += list.split(' ');
    }
    return children;
}

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a file that cannot be deleted (undeletable = true) or gives it back. As root, whom
// permissions do not stop, the file is marked immutable; otherwise its folder is made
// read-only. False when neither works here (the caller skips then).
inline bool SetUndeletable(const QString& path, bool undeletable)
{
    if (::geteuid() != 0) {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        return ::chmod(folder.constData(), undeletable ? 0555 : 0755) == 0;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = undeletable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}
#endif
