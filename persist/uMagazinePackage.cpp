#include "uMagazinePackage.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QUuid>

#include <zip.h>

#include <algorithm>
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
struct TZipCloser {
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
struct TEntry {
    zip_uint64_t index = 0;
    QString name; // as stored
    QString fileName; // the file it is unpacked to; empty for a folder entry
    qint64 size = 0; // unpacked bytes, as the archive states them
};

QString SizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

[[noreturn]] void Refuse(const QString &packagePath, const QString &entryName, const QString &reason)
{
    throw QbError(QStringLiteral("The magazine package \"%1\" was not imported: its entry \"%2\" %3.")
                      .arg(packagePath, entryName, reason));
}

// Every entry, checked: nothing in the list may point outside the package folder, and the
// files together stay within the limits.
std::vector<TEntry> SafeEntries(zip_t *za, const QString &packagePath, const TUnpackLimits &limits, qint64 *total)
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
        if (zip_file_get_external_attributes(za, entry.index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX
            && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            Refuse(packagePath, entry.name, QStringLiteral("is a symbolic link"));
        if (!name.endsWith(QLatin1Char('/'))) {
            entry.fileName = FileNamePart(name);
            if (entry.fileName == QLatin1String("."))
                Refuse(packagePath, entry.name, QStringLiteral("has no file name"));
            if (entry.fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                hasProject = true;
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
                || !(st.valid & ZIP_STAT_COMP_SIZE) || st.size > quint64(limits.maxTotalBytes))
                Refuse(packagePath, entry.name, QStringLiteral("has no usable size"));
            entry.size = qint64(st.size);
            if (entry.size > limits.ratioFloor
                && quint64(entry.size) / std::max<quint64>(st.comp_size, 1) > quint64(limits.maxRatio))
                Refuse(packagePath, entry.name,
                       QStringLiteral("would inflate from %1 to %2, which no picture or sound does")
                           .arg(SizeText(qint64(st.comp_size)), SizeText(entry.size)));
        }
        entries.push_back(entry);
    }
    if (!hasProject)
        throw QbError(
            QStringLiteral("The file \"%1\" is not a magazine package: it holds no project file.").arg(packagePath));
    // Only the first entry of a file name is unpacked (see ExtractPackage).
    QSet<QString> names;
    qint64 sum = 0;
    for (TEntry &entry : entries) {
        if (entry.fileName.isEmpty() || names.contains(entry.fileName)) {
            entry.fileName.clear();
            continue;
        }
        names.insert(entry.fileName);
        sum += entry.size;
        if (sum > limits.maxTotalBytes)
            throw QbError(
                QStringLiteral("The magazine package \"%1\" was not imported: it would unpack to more than %2.")
                    .arg(packagePath, SizeText(limits.maxTotalBytes)));
    }
    *total = sum;
    return entries;
}

// Appends target to written once it has been created, so a failure removes only our own files.
// False when the control's cancel flag stopped the copy.
bool CopyEntry(zip_t *za, const TEntry &entry, const QString &target, const QString &packagePath, QStringList &written,
               const TUnpackControl &control, qint64 &done, qint64 total)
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
    qint64 copied = 0;
    for (;;) {
        if (control.cancel && control.cancel->load())
            return false;
        const zip_int64_t n = zip_fread(source, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw damaged(QString::fromLocal8Bit(zip_file_strerror(source)));
        if (n == 0)
            break;
        // The stated size was checked against the limits; an entry that inflates past it lies.
        copied += n;
        if (copied > entry.size)
            throw damaged(QStringLiteral("it holds more than the %1 it states").arg(SizeText(entry.size)));
        if (file.write(buffer.constData(), n) != n)
            throw damaged(QStringLiteral("%1: %2").arg(target, file.errorString()));
        done += n;
        if (control.progress)
            control.progress(done, total);
    }
    if (!file.flush())
        throw damaged(QStringLiteral("%1: %2").arg(target, file.errorString()));
    return true;
}

} // namespace

QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages, const QString &coverPath)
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
                    // Frames are extracted when a page shows the GIF; a page never shown has none yet.
                    gif->extractFramesOnce();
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

qint64 CheckPackage(const QString &packagePath)
{
    const TZipHandle za = OpenForReading(packagePath);
    qint64 total = 0;
    SafeEntries(za.get(), packagePath, TUnpackLimits(), &total);
    return total;
}

TUnpackResult ExtractPackage(const QString &packagePath, const QString &folder, const TUnpackControl &control)
{
    const TZipHandle za = OpenForReading(packagePath);
    qint64 total = 0;
    const std::vector<TEntry> entries = SafeEntries(za.get(), packagePath, control.limits, &total);
    const QString target = IncludeSlash(folder);
    if (total > control.limits.askAboveBytes && !(control.confirmLarge && control.confirmLarge(total)))
        throw QbError(QStringLiteral("The magazine package \"%1\" was not imported: it would unpack to %2.")
                          .arg(packagePath, SizeText(total)));
    const QStorageInfo disk(target);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < total)
        throw QbError(
            QStringLiteral(
                "The magazine package \"%1\" was not imported: it unpacks to %2, but only %3 are free in \"%4\".")
                .arg(packagePath, SizeText(total), SizeText(disk.bytesAvailable()), ExcludeSlash(target)));
    QStringList written;
    qint64 done = 0;
    bool finished = true;
    try {
        // Folder entries make no folders: the package is flat. Of two entries with the same
        // file name the first is kept (SafeEntries cleared the others' names).
        for (const TEntry &entry : entries) {
            if (entry.fileName.isEmpty())
                continue;
            if (!CopyEntry(za.get(), entry, target + entry.fileName, packagePath, written, control, done, total)) {
                finished = false;
                break;
            }
        }
    } catch (...) {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
    if (!finished) {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        return TUnpackResult::Cancelled;
    }
    return TUnpackResult::Done;
}

QString FindProjectFileInFolder(const QString &folder)
{
    const QString path = IncludeSlash(folder);
    const QStringList names =
        QDir(path).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    return names.isEmpty() ? QString() : path + names.last();
}

QString PackageFolderFor(const QString &packagePath)
{
    // The name becomes a folder of Magazines/ whose old content the import deletes: "..qbx" or
    // "...qbx" would name Magazines/ itself or the work folder above it.
    const QString name = FileNameWithoutExt(packagePath);
    const bool onlyDots = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char('.'); });
    const bool badCharacter = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
    if (name.isEmpty() || onlyDots || badCharacter)
        throw QbError(QStringLiteral("The magazine package \"%1\" has no usable name.").arg(packagePath));
    const QString magazines = GetWorkFolder() + QStringLiteral("Magazines/");
    const QString folder = magazines + name + QLatin1Char('/');
    // Whatever the name, the folder must be a direct child of Magazines/.
    if (QFileInfo(QDir::cleanPath(folder)).absolutePath() != QDir::cleanPath(magazines))
        throw QbError(QStringLiteral("The magazine package \"%1\" has no usable name.").arg(packagePath));
    return folder;
}

QString UnpackPackage(const QString &packagePath, const TUnpackControl &control)
{
    const QString folder = PackageFolderFor(packagePath);
    const QString magazines = IncludeSlash(QFileInfo(ExcludeSlash(folder)).absolutePath());
    if (!QDir().mkpath(magazines))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(ExcludeSlash(magazines)));
    // A fresh side folder (mkdir fails on an existing name, so nothing planted is reused).
    const QString staging = magazines + QLatin1Char('.') + FileNamePart(ExcludeSlash(folder)) + QStringLiteral(".part-")
                            + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkdir(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(staging));
    try {
        if (ExtractPackage(packagePath, staging, control) == TUnpackResult::Cancelled) {
            DeleteFolder(staging);
            return QString();
        }
        QFile::setPermissions(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString target = ExcludeSlash(folder);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
            if (!DeleteFolder(target) && !QFile::remove(target))
                throw QbError(QStringLiteral("The folder \"%1\" cannot be deleted.").arg(target));
        }
        if (!QDir().rename(staging, target))
            throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(target));
    } catch (...) {
        DeleteFolder(staging);
        throw;
    }
    return folder;
}
