#include "uGhostscript.h"
#include "uNaturalSort.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\')))
        path.chop(1);
    return path;
}

} // namespace

QString FindGhostscriptExe(const QString& folder)
{
    const QString bin = WithoutTrailingSlash(folder) + QStringLiteral("/bin/");
    for (const char* name : {"gswin32c.exe", "gswin64c.exe", "gs"}) {
        if (QFileInfo(bin + QLatin1String(name)).isFile())
            return QLatin1String(name);
    }
    return {};
}

QString FindGhostscriptUnder(const QString& baseFolder)
{
    const QString gsFolder = WithoutTrailingSlash(baseFolder) + QStringLiteral("/gs");
    QDir dir(gsFolder);
    if (!dir.exists())
        return {};
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    SortNaturally(entries);
    QString best;
    double bestVersion = 0;
    for (const QString& entry : entries) {
        const QString lower = entry.toLower();
        if (!lower.contains(QLatin1String("gs")))
            continue;
        // The version follows the two letters of "gs9.05"; it is read with a point whatever
        // the user's locale.
        bool ok = false;
        const double version = lower.mid(2).toDouble(&ok);
        if (ok && version > bestVersion) {
            bestVersion = version;
            best = entry;
        }
    }
    // The entry keeps its own spelling: on a case-sensitive file system a lower-cased name
    // would point nowhere.
    return best.isEmpty() ? QString() : gsFolder + '/' + best;
}

QString FindGhostscriptFolderIn(const QString& searchPath, const QStringList& baseFolders)
{
    // The installation that the system runs: the folder above the bin/ of the first gs on
    // the search path (/usr for /usr/bin/gs).
    const QStringList pathFolders = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (!pathFolders.isEmpty()) {
        const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"), pathFolders);
        if (!gs.isEmpty()) {
            const QFileInfo binFolder(QFileInfo(gs).absolutePath());
            if (binFolder.fileName() == QLatin1String("bin"))
                return WithoutTrailingSlash(binFolder.absolutePath());
        }
    }
    for (const QString& base : baseFolders) {
        const QString found = FindGhostscriptUnder(base);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString FindGhostscriptFolder()
{
    return FindGhostscriptFolderIn(qEnvironmentVariable("PATH"),
                                   {QStringLiteral("/opt"), QStringLiteral("/usr/local")});
}
