// Page pictures fitted to phone and tablet screens: a picture longer than the reader can show
// sharply at its largest zoom on a large tablet is scaled down and written as JPEG; a picture
// within that size keeps its bytes. Pages, objects and links are placed in fractions of the
// page, so a fitted picture needs no change to any of them.
#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

class QImage;
class TUser;

constexpr int kDefaultPageLongSide = 2560;
constexpr int kDefaultPageJpegQuality = 85;

struct TPageFit {
    int longSide = kDefaultPageLongSide; // pixels; 0 or less keeps every picture as it is
    int jpegQuality = kDefaultPageJpegQuality; // 1 to 100

    bool keepsOriginals() const { return longSide <= 0; }
    static TPageFit FromSettings(const TUser &settings);
};

// What the picture's header says; size is invalid when no reader knows the file.
struct TPictureHeader {
    QSize size;
    bool jpeg = false;
    qint64 bytes = 0;
};
TPictureHeader ReadPictureHeader(const QString &path);

// The size a picture of this size has in the app (its own when it is within the limit).
QSize FittedPictureSize(const QSize &size, const TPageFit &fit);
// True when the picture goes into the app byte for byte: fitting is off, it is within the
// limit, or no reader knows it.
bool KeepsPictureBytes(const TPictureHeader &header, const TPageFit &fit);

// Writes the page picture source as targetStem plus an extension: the source's own when its
// bytes are kept, ".jpg" when it was fitted. Answers the file name written (without folder).
// Throws message 93 when the source is missing, message 94 when the target cannot be written.
QString WritePagePicture(const QString &source, const QString &targetStem, const TPageFit &fit);

// The extension of a stored path, point included, as written ("" when there is none): asset
// names keep the source's extension.
QString AssetExtension(const QString &path);

// The picture laid on white, for JPEG, which has no transparency (the app's pages and its
// strip lie on white); a picture without transparency as it is.
QImage OnWhite(const QImage &image);

// The picture decoded at no more than what a size of `atLeast` needs, honouring its stored
// orientation: a JPEG is decoded at the smallest of its own 1/2, 1/4 and 1/8 scales that
// keeps `perPixel` source pixels per pixel of atLeast. A null image when it cannot be read.
QImage DecodeReduced(const QString &path, const QSize &atLeast, int perPixel = 1);
