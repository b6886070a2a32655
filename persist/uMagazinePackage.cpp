#include "uMagazinePackage.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <zip.h>

#include <memory>
#include <sys/stat.h>

namespace {

bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString LibzipText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// An archive open for reading; closed (or, for writing, discarded) unless released.
struct TZipCloser
{
    void operator()(zip_t *za) const
    {
        if (za)
            zip_discard(za);
    }
};
using TZipHandle = std::unique_ptr<zip_t, TZipCloser>;

TZipHandle OpenForReading(const QString &packagePath)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(packagePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        throw QbError(QStringLiteral("The file \"%1\" cannot be opened as a magazine package: %2")
                          .arg(packagePath, LibzipText(code)));
    return TZipHandle(za);
}

// What one archive entry becomes on disk.
struct TEntry
{
    zip_uint64_t index = 0;
    QString name;      // as stored
    QString fileName;  // the file it is unpacked to; empty for a folder entry
};

[[noreturn]] void Refuse(const QString &packagePath, const QString &entryName, const QString &reason)
{
    throw QbError(QStringLiteral("The magazine package \"%1\" was not imported: its entry \"%2\" %3.")
                      .arg(packagePath, entryName, reason));
}

// Every entry, checked: nothing in the list may point outside the package folder.
std::vector<TEntry> SafeEntries(zip_t *za, const QString &packagePath)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const zip_int64_t count = zip_get_num_entries(za, 0);
    std::vector<TEntry> entries;
    bool hasProject = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            throw QbError(QStringLiteral("The magazine package \"%1\" is damaged: %2")
                              .arg(packagePath, QString::fromLocal8Bit(zip_strerror(za))));
        TEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = QString::fromUtf8(raw);
        const QString name = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
            Refuse(packagePath, entry.name, QStringLiteral("is an absolute path"));
        if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            Refuse(packagePath, entry.name, QStringLiteral("leads out of the package folder"));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, entry.index, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            Refuse(packagePath, entry.name, QStringLiteral("is a symbolic link"));
        if (!name.endsWith(QLatin1Char('/'))) {
            entry.fileName = FileNamePart(name);
            if (entry.fileName == QLatin1String("."))
                Refuse(packagePath, entry.name, QStringLiteral("has no file name"));
            if (entry.fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                hasProject = true;
        }
        entries.push_back(entry);
    }
    if (!hasProject)
        throw QbError(QStringLiteral("The file \"%1\" is not a magazine package: it holds no project file.")
                          .arg(packagePath));
    return entries;
}

// Appends target to written once it has been created, so a failure removes only our own files.
void CopyEntry(zip_t *za, const TEntry &entry, const QString &target, const QString &packagePath,
               QStringList &written)
{
    const auto damaged = [&](const QString &reason) {
        return QbError(QStringLiteral("The entry \"%1\" of the magazine package \"%2\" cannot be unpacked: %3")
                           .arg(entry.name, packagePath, reason));
    };
    zip_file_t *source = zip_fopen_index(za, entry.index, 0);
    if (!source)
        throw damaged(QString::fromLocal8Bit(zip_strerror(za)));
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(source, zip_fclose);
    QFile file(target);
    // NewOnly never opens through a link or over a file that is already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw damaged(QStringLiteral("%1: %2").arg(target, file.errorString()));
    written.append(target);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(source, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw damaged(QString::fromLocal8Bit(zip_file_strerror(source)));
        if (n == 0)
            break;
        if (file.write(buffer.constData(), n) != n)
            throw damaged(QStringLiteral("%1: %2").arg(target, file.errorString()));
    }
    if (!file.flush())
        throw damaged(QStringLiteral("%1: %2").arg(target, file.errorString()));
}

}  // namespace

QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages,
                                const QString &coverPath)
{
    QStringList files{projectFile};
    QSet<QString> seen{projectFile};
    const auto add = [&](const QString &path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    };
    const auto addExisting = [&](const QString &path) {
        if (IsExistingFile(path))
            add(path);
    };

    for (TImageInfo *page : pages) {
        if (!page)
            continue;
        add(page->resourceImage());
        if (page->resourceType() == kPageFromPdf)
            addExisting(page->resourceFile());
        addExisting(page->audioFile());
        const TEmbeddedInfos &infos = page->embeddedInfos();
        // Objects marked deleted are packed too: the page view may still show them.
        for (int k = 0; k < infos.Count(); ++k) {
            TEmbeddedInfo *info = infos.getEmbeddedInfo(k);
            switch (info->kind()) {
            case TEmbeddedKind::Image:
                addExisting(static_cast<TImageEmbeddedInfo *>(info)->resourceFile());
                break;
            case TEmbeddedKind::Audio: {
                auto *audio = static_cast<TAudioEmbeddedInfo *>(info);
                if (audio->resourceType() == ert_FromFile)
                    addExisting(audio->resourceFile());
                break;
            }
            case TEmbeddedKind::Video: {
                auto *video = static_cast<TVideoEmbeddedInfo *>(info);
                if (video->resourceType() == ert_FromFile) {
                    addExisting(video->resourceFile());
                    addExisting(video->previewImage());
                    addExisting(video->mergedImage());
                }
                break;
            }
            case TEmbeddedKind::Gif: {
                auto *gif = static_cast<TGifEmbeddedInfo *>(info);
                if (IsExistingFile(gif->resourceFile())) {
                    add(gif->resourceFile());
                    for (int f = 0; f < gif->frameCount(); ++f)
                        add(gif->getFrame(f));
                }
                break;
            }
            case TEmbeddedKind::Link:
            case TEmbeddedKind::Text:
                break;
            }
        }
    }
    addExisting(coverPath);
    return files;
}

void WritePackage(const QString &packagePath, const QStringList &files)
{
    const auto failed = [&](const QString &reason) {
        return QbError(QStringLiteral("The magazine package \"%1\" cannot be written: %2").arg(packagePath, reason));
    };
    int code = 0;
    // libzip writes into a temporary file beside the package and renames it on close, so an
    // existing package is replaced only by a complete one.
    TZipHandle za(zip_open(QFile::encodeName(packagePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        throw failed(LibzipText(code));
    QSet<QString> names;
    for (const QString &path : files) {
        const QString name = FileNamePart(path);
        if (name.isEmpty() || names.contains(name))
            continue;
        if (!QFileInfo(path).isFile())
            throw failed(QStringLiteral("the file \"%1\" does not exist.").arg(path));
        zip_source_t *source = zip_source_file(za.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!source)
            throw failed(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za.get()))));
        const zip_int64_t index = zip_file_add(za.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw failed(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za.get()))));
        }
        // Pictures, sounds and videos are compressed already; only the project file shrinks.
        const bool deflate = name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            throw failed(QString::fromLocal8Bit(zip_strerror(za.get())));
        names.insert(name);
    }
    if (zip_close(za.get()) != 0)
        throw failed(QString::fromLocal8Bit(zip_strerror(za.get())));
    za.release();
}

void CheckPackage(const QString &packagePath)
{
    const TZipHandle za = OpenForReading(packagePath);
    SafeEntries(za.get(), packagePath);
}

void ExtractPackage(const QString &packagePath, const QString &folder)
{
    const TZipHandle za = OpenForReading(packagePath);
    const std::vector<TEntry> entries = SafeEntries(za.get(), packagePath);
    const QString target = IncludeSlash(folder);
    QStringList written;
    QSet<QString> names;
    try {
        for (const TEntry &entry : entries) {
            // Folder entries make no folders: the package is flat. Of two entries with the same
            // file name the first is kept.
            if (entry.fileName.isEmpty() || names.contains(entry.fileName))
                continue;
            names.insert(entry.fileName);
            CopyEntry(za.get(), entry, target + entry.fileName, packagePath, written);
        }
    } catch (...) {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
}

QString FindProjectFileInFolder(const QString &folder)
{
    const QString path = IncludeSlash(folder);
    const QStringList names = QDir(path).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden,
                                                   QDir::Name | QDir::IgnoreCase);
    return names.isEmpty() ? QString() : path + names.last();
}

QString PackageFolderFor(const QString &packagePath)
{
    // A package called ".qbx" would otherwise name Magazines/ itself, which the import empties.
    if (FileNameWithoutExt(packagePath).isEmpty())
        throw QbError(QStringLiteral("The magazine package \"%1\" has no name.").arg(packagePath));
    return GetWorkFolder() + QStringLiteral("Magazines/") + FileNameWithoutExt(packagePath) + QLatin1Char('/');
}
