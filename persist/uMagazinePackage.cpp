#include "uMagazinePackage.h"

#include "uGlobal.h"
#include "uLeftovers.h"
#include "uProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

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

// The bytes one entry takes in the archive: its local header and its compressed data.
struct TByteRange {
    quint64 begin = 0;
    quint64 end = 0;
};

quint16 Le16(const char *p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}
quint32 Le32(const char *p)
{
    return quint32(Le16(p)) | quint32(Le16(p + 2)) << 16;
}
quint64 Le64(const char *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

// n bytes at offset, or nothing when the file is shorter.
QByteArray ReadAt(QFile &file, quint64 offset, quint64 n)
{
    const quint64 size = quint64(file.size());
    if (offset > size || n > size - offset || !file.seek(qint64(offset)))
        return {};
    QByteArray bytes = file.read(qint64(n));
    return quint64(bytes.size()) == n ? bytes : QByteArray();
}

bool HasSignature(const QByteArray &bytes, qsizetype at, const char *signature)
{
    return at >= 0 && at + 4 <= bytes.size() && std::memcmp(bytes.constData() + at, signature, 4) == 0;
}

// The range of every entry, from the central directory and the local headers, as a zip reader
// finds the data. False when the directory cannot be read so.
bool ReadEntryRanges(const QString &packagePath, std::vector<TByteRange> &ranges)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const quint64 size = quint64(file.size());
    // The end record (22 bytes and a comment of up to 64 KiB) closes the archive.
    const quint64 tailSize = std::min<quint64>(size, 22 + 0xFFFF);
    const QByteArray tail = ReadAt(file, size - tailSize, tailSize);
    qsizetype at = tail.size() - 22;
    while (at >= 0
           && !(HasSignature(tail, at, "PK\x05\x06") && at + 22 + Le16(tail.constData() + at + 20) <= tail.size()))
        --at;
    if (at < 0)
        return false;
    const char *end = tail.constData() + at;
    quint64 count = Le16(end + 10);
    quint64 directorySize = Le32(end + 12);
    quint64 directoryOffset = Le32(end + 16);
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // ZIP64: a locator just before the end record points at the 64-bit end record.
        const quint64 endAt = size - tailSize + quint64(at);
        const QByteArray locator = endAt >= 20 ? ReadAt(file, endAt - 20, 20) : QByteArray();
        if (!HasSignature(locator, 0, "PK\x06\x07"))
            return false;
        const QByteArray end64 = ReadAt(file, Le64(locator.constData() + 8), 56);
        if (!HasSignature(end64, 0, "PK\x06\x06"))
            return false;
        count = Le64(end64.constData() + 32);
        directorySize = Le64(end64.constData() + 40);
        directoryOffset = Le64(end64.constData() + 48);
    }
    const QByteArray directory = ReadAt(file, directoryOffset, directorySize);
    if (quint64(directory.size()) != directorySize || count > directorySize / 46)
        return false;
    qsizetype pos = 0;
    for (quint64 i = 0; i < count; ++i) {
        if (!HasSignature(directory, pos, "PK\x01\x02") || pos + 46 > directory.size())
            return false;
        const char *header = directory.constData() + pos;
        const qsizetype nameLength = Le16(header + 28);
        const qsizetype extraLength = Le16(header + 30);
        const qsizetype length = 46 + nameLength + extraLength + Le16(header + 32);
        if (pos + length > directory.size())
            return false;
        quint64 uncompressed = Le32(header + 24);
        quint64 compressed = Le32(header + 20);
        quint64 offset = Le32(header + 42);
        // ZIP64 extra field (id 1): the values whose 32-bit fields are full, in this order.
        for (const char *extra = header + 46 + nameLength, *extraEnd = extra + extraLength; extra + 4 <= extraEnd;) {
            const quint16 id = Le16(extra);
            const char *value = extra + 4;
            const char *valueEnd = value + Le16(extra + 2);
            if (valueEnd > extraEnd)
                break;
            if (id == 1) {
                for (quint64 *field : {&uncompressed, &compressed, &offset}) {
                    if (*field != 0xFFFFFFFF)
                        continue;
                    if (value + 8 > valueEnd)
                        return false;
                    *field = Le64(value);
                    value += 8;
                }
            }
            extra = valueEnd;
        }
        const QByteArray local = ReadAt(file, offset, 30);
        if (!HasSignature(local, 0, "PK\x03\x04"))
            return false;
        const quint64 dataStart = offset + 30 + Le16(local.constData() + 26) + Le16(local.constData() + 28);
        if (dataStart > size || compressed > size - dataStart)
            return false;
        ranges.push_back({offset, dataStart + compressed});
        pos += length;
    }
    return true;
}

// Every entry, checked: nothing in the list may point outside the package folder, and the
// files together stay within the limits.
std::vector<TEntry> SafeEntries(zip_t *za, const QString &packagePath, const TUnpackLimits &limits, qint64 *total)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // Entries that share their data multiply one stream into many files, each within the ratio
    // below: a bomb.
    std::vector<TByteRange> ranges;
    if (!ReadEntryRanges(packagePath, ranges) || ranges.size() != size_t(std::max<zip_int64_t>(count, 0)))
        throw QbError(QStringLiteral("The magazine package \"%1\" is damaged: its table of contents cannot be read.")
                          .arg(packagePath));
    std::sort(ranges.begin(), ranges.end(), [](const TByteRange &a, const TByteRange &b) { return a.begin < b.begin; });
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].begin < ranges[i - 1].end)
            throw QbError(QStringLiteral("The magazine package \"%1\" was not imported: its entries share their data, "
                                         "which no magazine package does.")
                              .arg(packagePath));
    }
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
    // Small entries escape the ratio one by one; together they must not.
    const qint64 archiveBytes = std::max<qint64>(QFileInfo(packagePath).size(), 1);
    if (sum > limits.ratioFloor && sum / archiveBytes > limits.maxRatio)
        throw QbError(QStringLiteral("The magazine package \"%1\" was not imported: it would unpack from %2 to %3, "
                                     "which no magazine does.")
                          .arg(packagePath, SizeText(archiveBytes), SizeText(sum)));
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

QStringList MagazineFiles(const TUser &settings)
{
    return {settings.coverPath, settings.loadingIcon, settings.applicationIcon, settings.thumbnailIcon};
}

QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages,
                                const QStringList &magazineFiles)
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
    for (const QString &file : magazineFiles)
        addExisting(file);
    return files;
}

QList<TPackageEntry> PlanPackageEntries(const QStringList &files)
{
    QList<TPackageEntry> entries;
    QSet<QString> paths;
    QSet<QString> taken; // lower case
    for (const QString &path : files) {
        const QString name = FileNamePart(path);
        if (name.isEmpty() || paths.contains(path))
            continue;
        paths.insert(path);
        QString entry = name;
        if (taken.contains(entry.toLower())) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot) : QString();
            for (int n = 2; taken.contains(entry.toLower()); ++n)
                entry = stem + QLatin1Char('-') + QString::number(n) + extension;
        }
        taken.insert(entry.toLower());
        entries.append({path, entry});
    }
    return entries;
}

void WritePackage(const QString &packagePath, const QStringList &files)
{
    WritePackage(packagePath, PlanPackageEntries(files));
}

void WritePackage(const QString &packagePath, const QList<TPackageEntry> &entries)
{
    const auto failed = [&](const QString &reason) {
        return QbError(QStringLiteral("The magazine package \"%1\" cannot be written: %2").arg(packagePath, reason));
    };
    // libzip writes a temporary file beside the archive and renames it on close; both carry the
    // reserved name, which a killed export leaves for the next start to remove.
    const QFileInfo target(packagePath);
    const TLeftoverGuard guard(target.absolutePath(), QLatin1Char('.') + target.fileName());
    int code = 0;
    TZipHandle za(zip_open(QFile::encodeName(guard.path()).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!za)
        throw failed(LibzipText(code));
    QSet<QString> names;
    for (const TPackageEntry &entry : entries) {
        const QString &path = entry.source;
        const QString &name = entry.name;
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
    if (!RenameOver(guard.path(), packagePath))
        throw failed(QString::fromLocal8Bit(std::strerror(errno)));
}

void WriteMagazinePackage(const QString &packagePath, const QString &projectName, const TUser &settings,
                          const TCustomContent &custom, const TImageInfoList &pages)
{
    const auto failed = [&](const QString &reason) {
        return QbError(QStringLiteral("The magazine package \"%1\" cannot be written: %2").arg(packagePath, reason));
    };
    const QString temporary = GetTempWorkFolder();
    QDir().mkpath(temporary);
    const TLeftoverGuard guard(temporary, QStringLiteral("package"));
    const QString folder = guard.path() + QLatin1Char('/');
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw failed(QStringLiteral("the folder \"%1\" cannot be created.").arg(guard.path()));
    const QString projectFile = folder + projectName;
    const QList<TPackageEntry> entries =
        PlanPackageEntries(CollectPackageFiles(projectFile, pages, MagazineFiles(settings)));
    // Files renamed in the package are named as packed (the loader finds them by name).
    QHash<QString, QString> renamed;
    for (const TPackageEntry &entry : entries) {
        if (entry.name != FileNamePart(entry.source))
            renamed.insert(entry.source, IncludeSlash(QFileInfo(entry.source).absolutePath()) + entry.name);
    }
    if (!WriteProjectFile(projectFile, settings, custom, pages,
                          [&renamed](const QString &path) { return renamed.value(path, path); }))
        throw failed(QStringLiteral("the project file could not be made."));
    WritePackage(packagePath, entries);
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

namespace {

// Puts the side folder where the import folder is. An earlier import there is exchanged with
// it in one step, so the side folder's name then holds the earlier import, for its owner to
// delete; where the file system cannot exchange, the earlier import goes aside under a name
// that starts like the side folder's first, and comes back when the new one cannot take its
// place.
void MoveIntoPlace(const QString &side, const QString &target)
{
    const auto failed = [&] { return QbError(QStringLiteral("The folder \"%1\" cannot be replaced.").arg(target)); };
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
#ifdef Q_OS_LINUX
        if (::renameat2(AT_FDCWD, QFile::encodeName(side).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                        RENAME_EXCHANGE)
            == 0)
            return;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            throw failed();
#endif
        const QString aside = side + QStringLiteral(".old");
        if (!QDir().rename(target, aside))
            throw failed();
        if (!QDir().rename(side, target)) {
            QDir().rename(aside, target);
            throw failed();
        }
        return;
    }
    if (!QDir().rename(side, target))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(target));
}

} // namespace

TStagedPackage::TStagedPackage(const QString &packagePath) : Ftarget(PackageFolderFor(packagePath))
{
    const QString magazines = IncludeSlash(QFileInfo(ExcludeSlash(Ftarget)).absolutePath());
    if (!QDir().mkpath(magazines))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(ExcludeSlash(magazines)));
    Fguard = std::make_unique<TLeftoverGuard>(magazines, QLatin1Char('.') + FileNamePart(ExcludeSlash(Ftarget)));
    Ffolder = Fguard->path() + QLatin1Char('/');
    // A fresh folder (mkdir fails on an existing name, so nothing planted is reused).
    if (!QDir().mkdir(Ffolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(Fguard->path()));
}

// The guard removes the side folder, or the earlier import that was exchanged with it.
TStagedPackage::~TStagedPackage() = default;

std::unique_ptr<TStagedPackage> StagePackage(const QString &packagePath, const TUnpackControl &control)
{
    auto staged = std::make_unique<TStagedPackage>(packagePath);
    if (ExtractPackage(packagePath, staged->folder(), control) == TUnpackResult::Cancelled)
        return nullptr;
    return staged;
}

QString InstallStagedPackage(TStagedPackage &staged, const std::function<void(int, int)> &progress)
{
    const QString side = staged.folder();
    const QString target = staged.target();
    // The project file as the package brings it may name any file of this computer. The one
    // left in the import folder is read from the package alone (not mixed with this user's
    // settings) and names only the package's files, under the folder they move to; so a later
    // load, build or export of it reaches nothing else.
    const QString project = FindProjectFileInFolder(side);
    const TUser packageOnly(side + QStringLiteral("UserConfig")); // never read or written
    const auto data = ReadProjectFile(project, packageOnly, progress, TProjectPaths::InsideFolder);
    TImageInfoList pages;
    for (const std::unique_ptr<TImageInfo> &page : data->pages)
        pages.push_back(page.get());
    const auto moved = [&](const QString &path) {
        return path.startsWith(side) ? target + path.mid(side.size()) : path;
    };
    if (!WriteProjectFile(project, data->settings, data->custom, pages, moved))
        throw QbError(QStringLiteral("The project file \"%1\" cannot be written.").arg(project));
    QFile::setPermissions(side, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    MoveIntoPlace(ExcludeSlash(side), ExcludeSlash(target));
    return target + FileNamePart(project);
}

QString UnpackPackage(const QString &packagePath, const TUnpackControl &control)
{
    const std::unique_ptr<TStagedPackage> staged = StagePackage(packagePath, control);
    if (!staged)
        return QString();
    InstallStagedPackage(*staged);
    return staged->target();
}
