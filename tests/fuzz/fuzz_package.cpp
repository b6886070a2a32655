// The package importer's checks on arbitrary names and archives: the folder a package name
// gives lies strictly inside Magazines/, and an archive is refused or unpacked as plain files
// directly inside its folder, never anywhere else.
#include "uMagazinePackage.h"

#include "FuzzCommon.h"
#include "uGlobal.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("HOME", fuzz::Folder().toUtf8());
    fuzz::StartApplication();
    return 0;
}

namespace {

void CheckFolderName(const QString &packageName)
{
    const QString magazines = QDir::cleanPath(GetWorkFolder() + QStringLiteral("Magazines"));
    try {
        const QString folder = QDir::cleanPath(PackageFolderFor(packageName));
        if (!folder.startsWith(magazines + QLatin1Char('/'))
            || folder.mid(magazines.size() + 1).contains(QLatin1Char('/')))
            qFatal("package name \"%s\" gives the folder %s", qPrintable(packageName), qPrintable(folder));
    } catch (const QbError &) {
    }
}

void CheckArchive(const QString &archive)
{
    const QString out = fuzz::Folder() + QStringLiteral("out/");
    const QString into = out + QStringLiteral("package/");
    QDir(out).removeRecursively();
    QDir().mkpath(into);
    try {
        ExtractPackage(archive, into);
    } catch (const QbError &) {
    }
    // Everything written is a plain file directly inside the package folder.
    QDirIterator it(out, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.filePath() == ExcludeSlash(into))
            continue;
        if (info.isSymLink() || !info.isFile() || IncludeSlash(info.path()) != into)
            qFatal("unpacking wrote %s", qPrintable(info.filePath()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(64);
    CheckFolderName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    CheckArchive(fuzz::WriteInput(QStringLiteral("input.qbx"), rest.data(), rest.size()));
    return 0;
}
