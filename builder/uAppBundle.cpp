/*
 * Turns a proto-format APK into an app bundle by copying its entries under new names into a fresh
 * zip. BundleEntryName decides each entry's place or drops it, and ProtoApkToBundle queues the
 * copies, checks that manifest and resource table were among them, and adds a hand-encoded
 * BundleConfig.pb. Data moves only in the final zip_close, so the input archive has to stay open
 * until then. An earlier return discards the output unwritten.
 */
#include "uAppBundle.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

// What the generated APKs keep uncompressed: the magazine's media are read in place.
const char *const kUncompressedGlobs[] = {"assets/**"};
// The bundle format version the layout follows (the tool of that version reads it).
const char kBundletoolVersion[] = "1.17.2";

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
    // The key combines field number and wire type: field 1 gives 10, field 2 gives 18 and field 3
    // gives 26.
    appendVarint(out, quint64(field) << 3 | 2); // length-delimited
    appendVarint(out, quint64(bytes.size()));
    out += bytes;
}

// BundleConfig { bundletool { version }, compression { uncompressed_glob... } }
QByteArray bundleConfig()
{
    QByteArray bundletool, compression, config;
    appendField(bundletool, 2, kBundletoolVersion);
    for (const char *glob : kUncompressedGlobs)
        appendField(compression, 1, glob);
    appendField(config, 1, bundletool);
    appendField(config, 3, compression);
    return config;
}

// Releases an archive on each early return without writing it. The handle must be cleared after a
// successful zip_close, which frees it itself.
struct Archive {
    zip_t *za = nullptr;
    ~Archive()
    {
        if (za)
            zip_discard(za);
    }
};

QString errorOf(zip_t *za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

} // namespace

// An empty result means the entry is skipped. lib/arm64-v8a/a.so keeps its path under base/, while
// an unlisted top-level file such as a.txt goes to base/root/a.txt.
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
    Archive in, out;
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
    bool haveManifest = false, haveTable = false;
    const zip_int64_t count = zip_get_num_entries(in.za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(in.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString target = BundleEntryName(name);
        if (target.isEmpty())
            continue;
        haveManifest |= name == QLatin1String("AndroidManifest.xml");
        haveTable |= name == QLatin1String("resources.pb");
        // This only refers to the whole entry (start 0, length -1) of the input. If zip_file_add
        // then refuses it, ownership stays here and the source has to be freed.
        zip_source_t *src = zip_source_zip(out.za, in.za, zip_uint64_t(i), 0, 0, -1);
        const zip_int64_t index = src ? zip_file_add(out.za, target.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            *reason = QStringLiteral("%1: %2").arg(name, errorOf(out.za));
            return false;
        }
        const bool store = target.startsWith(QLatin1String("base/assets/"));
        if (zip_set_file_compression(out.za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) != 0) {
            *reason = QStringLiteral("%1: %2").arg(name, errorOf(out.za));
            return false;
        }
    }
    if (!haveManifest || !haveTable) {
        *reason = QStringLiteral("%1 holds no AndroidManifest.xml and resources.pb").arg(protoApk);
        return false;
    }
    static const QByteArray config = bundleConfig();
    // The archive keeps a pointer to these bytes rather than a copy, which is why config is
    // static. The name cannot clash with a copied entry, as those start with base/.
    zip_source_t *src = zip_source_buffer(out.za, config.constData(), zip_uint64_t(config.size()), 0);
    if (!src || zip_file_add(out.za, "BundleConfig.pb", src, ZIP_FL_ENC_UTF_8) < 0) {
        if (src)
            zip_source_free(src);
        *reason = QStringLiteral("BundleConfig.pb: %1").arg(errorOf(out.za));
        return false;
    }
    // On failure the handle stays valid, so errorOf can still read the message.
    if (zip_close(out.za) != 0) {
        *reason = QStringLiteral("%1: %2").arg(bundlePath, errorOf(out.za));
        return false;
    }
    out.za = nullptr;
    return true;
}
