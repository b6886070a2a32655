#include "uApkZip.h"

#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

namespace {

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

// Adds the folder's entry and everything below it.
bool addFolder(zip_t *za, const QString &path, const QString &name, bool store, QString *reason)
{
    if (zip_dir_add(za, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
        *reason = QStringLiteral("%1: %2").arg(path, zipError(za));
        return false;
    }
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        const QString child = name + QLatin1Char('/') + fi.fileName();
        const bool ok = fi.isDir() ? addFolder(za, fi.filePath(), child, store, reason)
                                   : addFile(za, fi.filePath(), child, store, reason);
        if (!ok)
            return false;
    }
    return true;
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
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        *reason = QStringLiteral("%1: %2").arg(zipPath, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    zip_register_cancel_callback_with_state(zc.za, cancelWriting, nullptr, nullptr);
    const QString self = QFileInfo(zipPath).absoluteFilePath();
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.absoluteFilePath() == self)
            continue;
        const bool ok = fi.isDir()
            ? addFolder(zc.za, fi.filePath(), fi.fileName(), fi.fileName() == QLatin1String("assets"), reason)
            : addFile(zc.za, fi.filePath(), fi.fileName(), false, reason);
        if (!ok)
            return false;
    }
    if (zip_close(zc.za) != 0) {
        *reason = QStringLiteral("%1: %2").arg(zipPath, zipError(zc.za));
        return false;
    }
    zc.za = nullptr;
    return true;
}
