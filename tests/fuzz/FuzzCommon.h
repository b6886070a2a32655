// Shared set-up of the fuzz programs: a core application (poppler, QImage and the folder helpers
// expect one) and a private folder for the files a run writes.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline void StartApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A folder private to this process, removed at exit.
inline QString Folder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

// Writes the input to the file (replacing it); the readers under test take paths.
inline QString WriteInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = Folder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace fuzz
