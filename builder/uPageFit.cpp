#include "uPageFit.h"

#include "uGlobal.h"
#include "uHermite.h"
#include "uLanguage.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// A picture that is not a JPEG is decoded whole before it is scaled; QImageReader's default
// limit (128 MB) refuses an A4 scan at 600 dpi. The pictures a build takes are checked
// against kMaxPicturePixels already, so the limit is raised to what those need, once.
void AllowLargePictures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kNeededMB = int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1;
        if (QImageReader::allocationLimit() < kNeededMB)
            QImageReader::setAllocationLimit(kNeededMB);
    });
}

constexpr qint64 kWholeDecodeAlonePixels = qint64(16) << 20;

int reduced(int n, int by)
{
    return (n + by - 1) / by;
}

} // namespace

TPageFit TPageFit::FromSettings(const TUser &settings)
{
    TPageFit fit;
    fit.longSide = settings.pageLongSide;
    fit.jpegQuality = std::clamp(int(settings.pageJpegQuality), 1, 100);
    return fit;
}

TPictureHeader ReadPictureHeader(const QString &path)
{
    TPictureHeader header;
    const QFileInfo info(path);
    header.bytes = info.size();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return header;
    header.size = reader.size();
    header.jpeg = reader.format() == "jpeg";
    return header;
}

QSize FittedPictureSize(const QSize &size, const TPageFit &fit)
{
    if (fit.keepsOriginals() || !size.isValid() || std::max(size.width(), size.height()) <= fit.longSide)
        return size;
    return size.scaled(fit.longSide, fit.longSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool KeepsPictureBytes(const TPictureHeader &header, const TPageFit &fit)
{
    return FittedPictureSize(header.size, fit) == header.size;
}

QImage DecodeReduced(const QString &path, const QSize &atLeast, int perPixel)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The editor shows a picture turned as its EXIF orientation says; the app must too.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (reader.format() == "jpeg" && full.isValid() && atLeast.isValid()) {
        // The decoder's own 1/2, 1/4 and 1/8 scales cost a fraction of a full decode; the
        // sides are compared long with long, since the stored picture may be turned.
        const int needLong = perPixel * std::max(atLeast.width(), atLeast.height());
        const int needShort = perPixel * std::min(atLeast.width(), atLeast.height());
        int d = 8;
        auto enough = [&](int by) {
            const int w = reduced(full.width(), by), h = reduced(full.height(), by);
            return std::max(w, h) >= needLong && std::min(w, h) >= needShort;
        };
        while (d > 1 && !enough(d))
            d /= 2;
        if (d > 1)
            reader.setScaledSize(QSize(reduced(full.width(), d), reduced(full.height(), d)));
    } else {
        AllowLargePictures();
    }
    return reader.read();
}

QString WritePagePicture(const QString &source, const QString &targetStem, const TPageFit &fit)
{
    if (!QFileInfo::exists(source))
        throw QbError(Msg(93, source));
    const TPictureHeader header = ReadPictureHeader(source);
    auto copyAsIs = [&] {
        const QString target = targetStem + AssetExtension(source);
        const int error = TPublish::CopyAssetFile(source, target);
        if (error != 0)
            throw QbError(Msg(94, source, target, error));
        return FileNamePart(target);
    };
    if (KeepsPictureBytes(header, fit))
        return copyAsIs();

    const QString target = targetStem + QStringLiteral(".jpg");
    // A picture that only decodes whole (not a JPEG) can take a gigabyte on its way through
    // the filter: such pictures are fitted one at a time, while the other jobs go on.
    static std::mutex wholeDecodes;
    std::unique_lock<std::mutex> oneAtATime(wholeDecodes, std::defer_lock);
    if (!header.jpeg && qint64(header.size.width()) * header.size.height() > kWholeDecodeAlonePixels)
        oneAtATime.lock();
    const QImage decoded = DecodeReduced(source, FittedPictureSize(header.size, fit));
    if (decoded.isNull())
        return copyAsIs(); // the app shows what it can of a damaged picture, as before fitting
    // A picture turned by its EXIF orientation has its sides swapped.
    const bool turned = (decoded.width() > decoded.height()) != (header.size.width() > header.size.height());
    const QSize size = FittedPictureSize(turned ? header.size.transposed() : header.size, fit);
    const QImage fitted = OnWhite(HermiteResize(decoded, size.width(), size.height()));
    QFile::remove(target);
    QSaveFile out(target);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(fit.jpegQuality);
    // Huffman tables made for the picture: a few percent fewer bytes, the same pixels. Baseline:
    // a progressive page would be 6-9% smaller but take a phone two to three times as long to
    // decode, and more memory, at every page turn.
    writer.setOptimizedWrite(true);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly) || !writer.write(fitted) || !out.commit())
        throw QbError(Msg(94, source, target, errno ? errno : EIO));
    return FileNamePart(target);
}

QImage OnWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QString AssetExtension(const QString &path)
{
    const QString name = FileNamePart(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}
