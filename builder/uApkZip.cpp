/*
 * Packs files into zip archives with libzip: a folder becomes an APK, and a proto-format APK is
 * rearranged into a bundle; a separate check looks for manifest and code in a finished APK. Both
 * writers open their output, queue one source per entry, set its compression and leave the actual
 * writing to zip_close. Queued files, the input archive and any buffer must therefore stay
 * available until that call returns. Failures answer false, with the text read from the archive
 * before ZipCloser discards it.
 */
#include "uApkZip.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

// Covers the early returns: zip_discard frees the handle without writing what was queued. A
// successful zip_close has already freed it, so za must then be set to null or the destructor
// would free it again.
struct ZipCloser {
    zip_t *za = nullptr;
    ~ZipCloser()
    {
        if (za)
            zip_discard(za);
    }
};

// Writing a large magazine takes a while; a cancelled build stops it between blocks.
int cancelWriting(zip_t *, void *)
{
    // libzip asks this while zip_close runs; a nonzero answer makes the close fail, which the
    // caller reports like any write error.
    return CancelRequested() ? 1 : 0;
}

QString zipError(zip_t *za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

bool addFile(zip_t *za, const QString &path, const QString &name, bool store, QString *reason)
{
    zip_source_t *src = zip_source_file(za, QFile::encodeName(path).constData(), 0, -1);
    if (!src) {
        *reason = QStringLiteral("%1: %2").arg(path, zipError(za));
        return false;
    }
    const zip_int64_t index = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over a source only when zip_file_add succeeds, so a refused one must
        // be freed here. A name already present is refused, as ZIP_FL_OVERWRITE is not given.
        zip_source_free(src);
        *reason = QStringLiteral("%1: %2").arg(path, zipError(za));
        return false;
    }
    const int rc = store ? zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0)
                         : zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    if (rc != 0) {
        *reason = QStringLiteral("%1: %2").arg(path, zipError(za));
        return false;
    }
    return true;
}

// Searches depth first and stops at the first entry that is not a folder. Nested folders with
// nothing in them give false at each level.
bool holdsFiles(const QString &path)
{
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (!fi.isDir() || holdsFiles(fi.filePath()))
            return true;
    return false;
}

// Adds the folder's entry and everything below it. A folder without files gets no entry: it
// carries nothing for Android, and an empty lib/ reads to the stores as native code of no ABI.
bool addFolder(zip_t *za, const QString &path, const QString &name, bool store, QString *reason)
{
    if (!holdsFiles(path))
        return true;
    if (zip_dir_add(za, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
        *reason = QStringLiteral("%1: %2").arg(path, zipError(za));
        return false;
    }
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        // Names are joined with '/' whatever the platform: "res" and "raw" give "res/raw". The
        // store flag passes down unchanged, so the top-level folder decides for its whole tree.
        const QString child = name + QLatin1Char('/') + fi.fileName();
        const bool ok = fi.isDir() ? addFolder(za, fi.filePath(), child, store, reason)
                                   : addFile(za, fi.filePath(), child, store, reason);
        if (!ok)
            return false;
    }
    return true;
}

// What the generated APKs keep uncompressed: the magazine's media are read in place.
const char *const kUncompressedGlobs[] = {"assets/**"};
// The bundle format version the layout follows (the tool of that version reads it).
const char kBundletoolVersion[] = "1.17.2";

// Writes a base-128 varint, lowest seven bits first, with the high bit set while more bytes
// follow. 300 becomes 0xAC 0x02: its low seven bits are 44, plus 128 is 172, and 300 >> 7 leaves
// 2.
void appendVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(value & 0x7f | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void appendField(QByteArray &out, int field, const QByteArray &bytes)
{
    appendVarint(out, quint64(field) << 3 | 2); // length-delimited
    appendVarint(out, quint64(bytes.size()));
    out += bytes;
}

// BundleConfig { bundletool { version }, compression { uncompressed_glob... } }
QByteArray bundleConfig()
{
    // Inner messages are finished first because their length is written before them. The
    // bundletool part takes 8 bytes (tag, length 6, six characters), compression takes 11, and the
    // whole config 23.
    QByteArray bundletool, compression, config;
    appendField(bundletool, 2, kBundletoolVersion);
    for (const char *glob : kUncompressedGlobs)
        appendField(compression, 1, glob);
    appendField(config, 1, bundletool);
    appendField(config, 3, compression);
    return config;
}

} // namespace

bool ZipFolderToApk(const QString &folder, const QString &zipPath, QString *reason)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        *reason = QStringLiteral("%1 does not exist").arg(folder);
        return false;
    }
    int err = 0;
    ZipCloser zc;
    zc.za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!zc.za) {
        // A failed zip_open leaves no archive to ask for a message, so the text is made from the
        // error code.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        *reason = QStringLiteral("%1: %2").arg(zipPath, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    zip_register_cancel_callback_with_state(zc.za, cancelWriting, nullptr, nullptr);
    const QString self = QFileInfo(zipPath).absoluteFilePath();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.absoluteFilePath() == self)
            continue;
        // Only the top-level name decides: assets/a.mp3 is stored, while res/assets/a.mp3 is
        // deflated.
        const bool ok =
            fi.isDir()
                ? addFolder(zc.za, fi.filePath(), fi.fileName(), fi.fileName() == QLatin1String("assets"), reason)
                // Android (target API 30 and later) maps the resource table straight from the
                // APK, so it must be stored; the aligner then puts it on a 4-byte boundary.
                : addFile(zc.za, fi.filePath(), fi.fileName(), fi.fileName() == QLatin1String("resources.arsc"), reason);
        if (!ok)
            return false;
    }
    // File contents are read and compressed here, so a file that vanished after being queued fails
    // at this point. A failed close keeps the handle open, which lets zipError read the message
    // and leaves the freeing to zc.
    if (zip_close(zc.za) != 0) {
        *reason = QStringLiteral("%1: %2").arg(zipPath, zipError(zc.za));
        return false;
    }
    zc.za = nullptr;
    return true;
}

QString BundleEntryName(const QString &apkEntry)
{
    if (apkEntry.startsWith(QLatin1String("META-INF/")) || apkEntry.endsWith(QLatin1Char('/')))
        return QString();
    if (apkEntry == QLatin1String("AndroidManifest.xml"))
        return QStringLiteral("base/manifest/AndroidManifest.xml");
    if (apkEntry == QLatin1String("resources.pb"))
        return QStringLiteral("base/resources.pb");
    if (!apkEntry.contains(QLatin1Char('/')) && apkEntry.endsWith(QLatin1String(".dex")))
        return QStringLiteral("base/dex/") + apkEntry;
    for (const char *folder : {"res/", "assets/", "lib/"})
        if (apkEntry.startsWith(QLatin1String(folder)))
            return QStringLiteral("base/") + apkEntry;
    return QStringLiteral("base/root/") + apkEntry;
}

bool ProtoApkToBundle(const QString &protoApk, const QString &bundlePath, QString *reason)
{
    int err = 0;
    // Destructors run in reverse order, so out is dropped before in, from which its queued sources
    // read.
    ZipCloser in, out;
    in.za = zip_open(QFile::encodeName(protoApk).constData(), ZIP_RDONLY, &err);
    if (!in.za) {
        *reason = QStringLiteral("%1: cannot be read as a zip archive (libzip error %2)").arg(protoApk).arg(err);
        return false;
    }
    out.za = zip_open(QFile::encodeName(bundlePath).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!out.za) {
        *reason = QStringLiteral("%1: cannot be created (libzip error %2)").arg(bundlePath).arg(err);
        return false;
    }
    zip_register_cancel_callback_with_state(out.za, cancelWriting, nullptr, nullptr);
    bool haveManifest = false, haveTable = false;
    const zip_int64_t count = zip_get_num_entries(in.za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(in.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString target = BundleEntryName(name);
        if (target.isEmpty())
            continue;
        haveManifest |= name == QLatin1String("AndroidManifest.xml");
        haveTable |= name == QLatin1String("resources.pb");
        zip_source_t *src = zip_source_zip(out.za, in.za, zip_uint64_t(i), 0, 0, -1);
        const zip_int64_t index = src ? zip_file_add(out.za, target.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            *reason = QStringLiteral("%1: %2").arg(name, zipError(out.za));
            return false;
        }
        const bool store = target.startsWith(QLatin1String("base/assets/"));
        if (zip_set_file_compression(out.za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9)
            != 0) {
            *reason = QStringLiteral("%1: %2").arg(name, zipError(out.za));
            return false;
        }
    }
    // One missing entry is enough to fail, though the message names both. Since out is not closed,
    // no bundle is written.
    if (!haveManifest || !haveTable) {
        *reason = QStringLiteral("%1 holds no AndroidManifest.xml and resources.pb").arg(protoApk);
        return false;
    }
    // With 0 as its last argument zip_source_buffer neither copies nor frees the bytes, so they
    // must outlive zip_close; a static does.
    static const QByteArray config = bundleConfig();
    zip_source_t *src = zip_source_buffer(out.za, config.constData(), zip_uint64_t(config.size()), 0);
    if (!src || zip_file_add(out.za, "BundleConfig.pb", src, ZIP_FL_ENC_UTF_8) < 0) {
        if (src)
            zip_source_free(src);
        *reason = QStringLiteral("BundleConfig.pb: %1").arg(zipError(out.za));
        return false;
    }
    if (zip_close(out.za) != 0) {
        *reason = QStringLiteral("%1: %2").arg(bundlePath, zipError(out.za));
        return false;
    }
    out.za = nullptr;
    return true;
}

bool ApkHoldsAppCode(const QString &apkPath, QString *reason)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(apkPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(apkPath, QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return false;
    }
    QStringList missing;
    for (const char *name : {"AndroidManifest.xml", "classes.dex"}) {
        zip_stat_t st;
        // The match is on the full name, so a classes.dex in a subfolder does not count. The size
        // is meaningful only when st.valid flags it, and an empty entry counts as missing.
        if (zip_stat(za, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size == 0)
            missing << QString::fromLatin1(name);
    }
    zip_discard(za);
    if (!missing.isEmpty() && reason)
        *reason = QStringLiteral("%1 lacks %2").arg(apkPath, missing.join(QStringLiteral(" and ")));
    return missing.isEmpty();
}
