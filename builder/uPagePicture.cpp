#include "uPagePicture.h"

#include "uError.h"
#include "uPageFit.h"
#include "uPdfLib.h"
#include "uPublish.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <sys/time.h>

namespace {

bool DrawPicture(const QString &pdfPath, int pdfIndex, const QString &target)
{
    const QImage page = PDF_RenderPage(pdfPath, pdfIndex, kPagePictureLongSide);
    if (page.isNull())
        return false;
    QSaveFile out(target);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kPagePictureQuality);
    return out.open(QIODevice::WriteOnly) && writer.write(OnWhite(page)) && out.commit();
}

} // namespace

bool WritePdfPagePicture(const QString &pdfPath, int pdfIndex, const QString &target, const QString &cacheFolder)
{
    const QFileInfo info(pdfPath);
    if (!info.isFile())
        return false;
    if (cacheFolder.isEmpty())
        return DrawPicture(pdfPath, pdfIndex, target);
    // A PDF changed in place gets a new size or time, and so a new entry.
    const QByteArray key = "first page\n" + info.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(info.size())
                           + '\n' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n'
                           + QByteArray::number(pdfIndex) + '\n' + QByteArray::number(kPagePictureLongSide) + '-'
                           + QByteArray::number(kPagePictureQuality);
    const QString cached =
        cacheFolder + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) + ".jpg";
    const bool fresh = !QFileInfo::exists(cached);
    try {
        if ((!fresh || DrawPicture(pdfPath, pdfIndex, cached)) && TPublish::CopyAssetFile(cached, target) == 0) {
            if (!fresh)
                ::utimes(QFile::encodeName(cached).constData(), nullptr); // in use: kept
            return true;
        }
    } catch (const QbError &) {
        // the entry went between the test and the copy: draw the picture itself
    }
    return DrawPicture(pdfPath, pdfIndex, target);
}
