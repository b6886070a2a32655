/*
 * Draws one PDF page as a JPEG, either straight to the target or through the cache that
 * TPublish::MakeThroughCache keeps.
 */
#include "uPagePicture.h"

#include "uPageFit.h"
#include "uPdfLib.h"
#include "uPublish.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace {

bool DrawPicture(const QString &pdfPath, int pdfIndex, const QString &target)
{
    const QImage page = PDF_RenderPage(pdfPath, pdfIndex, kPagePictureLongSide);
    if (page.isNull())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // encoding leaves an existing target as it was.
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
    // For page 0 the key ends in "0\n2048-80": a new size or quality makes a new entry instead of
    // taking an old picture.
    return TPublish::MakeThroughCache(
        pdfPath, "first page\n",
        QByteArray::number(pdfIndex) + '\n' + QByteArray::number(kPagePictureLongSide) + '-'
            + QByteArray::number(kPagePictureQuality),
        target, cacheFolder, [&](const QString &to) { return DrawPicture(pdfPath, pdfIndex, to); });
}
