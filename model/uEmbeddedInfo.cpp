/*
 * Implements the link, text, image, audio, video and GIF objects, the picture files some of them
 * produce, and the list that owns them. Cloning makes a new object of the same class and runs that
 * class's Copy, which starts with the shared base fields. Text is drawn to PNG bytes in memory, a
 * video preview is merged with a play button into a PNG file, and a GIF is unpacked into one PNG
 * per frame, which a timer then steps through. The list keeps indexes stable by marking a removed
 * entry unless it is the last one. Picture and folder failures are reported as QbError.
 */
#include "uEmbeddedInfo.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMetaMethod>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

namespace {

// Stored colours keep red in the low byte.
QColor ColorOf(qint32 value)
{
    // 0x0000FF gives pure red and 0xFF0000 pure blue. The top byte is ignored, so the colour is
    // opaque.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QImage ReadImage(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the picture, as cameras do with EXIF, so width and height
    // are those the user sees.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw QbError(QStringLiteral("Cannot read the image \"%1\": %2").arg(path, reader.errorString()));
    return image;
}

// Written next to the target and renamed over it, so a failed write never leaves a broken file.
void WritePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QbError(QStringLiteral("Cannot write the image \"%1\": %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        throw QbError(QStringLiteral("Cannot write the image \"%1\": %2").arg(path, writer.errorString()));
    }
    // Write errors held back by buffering, such as a full disk, show up here, and the old file
    // then stays as it was.
    if (!file.commit())
        throw QbError(QStringLiteral("Cannot write the image \"%1\": %2").arg(path, file.errorString()));
}

// A new object of the same class, filled by that class's Copy.
template <typename T> std::unique_ptr<TEmbeddedInfo> CloneOf(const T &source)
{
    // The object is first built with its defaults and then overwritten, so the initial text of a
    // text object, for example, does not survive in its copy.
    auto copy = std::make_unique<T>();
    copy->Copy(source);
    return copy;
}

void MakeFolder(const QString &folder)
{
    // Missing parent folders are created too, and a folder that already exists counts as success.
    if (!QDir().mkpath(folder))
        throw QbError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
}

} // namespace

// ------------------------------------------------------------------ TEmbeddedInfo

void TEmbeddedInfo::Copy(const TEmbeddedInfo &other)
{
    // A field added to the class has to be added here as well, or clones silently lose its value.
    Fleft = other.Fleft;
    Ftop = other.Ftop;
    Fwidth = other.Fwidth;
    Fheight = other.Fheight;
    Fparent_width = other.Fparent_width;
    Fparent_height = other.Fparent_height;
    Ftransparency = other.Ftransparency;
    FisDelete = other.FisDelete;
}

// ------------------------------------------------------------------ text

TTextEmbeddedInfo::TTextEmbeddedInfo() : Ftext(Messages[134])
{
}

std::unique_ptr<TEmbeddedInfo> TTextEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

void TTextEmbeddedInfo::Copy(const TTextEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    Ftext = other.Ftext;
    FfontType = other.FfontType;
    FfontFile = other.FfontFile;
    FfillBackground = other.FfillBackground;
    FfontSize = other.FfontSize;
    FItalic = other.FItalic;
    FbackgroundColor = other.FbackgroundColor;
    FfontColor = other.FfontColor;
    FBold = other.FBold;
    FUnderline = other.FUnderline;
}

// A number outside 0 to 2 gives an empty name, which drawText takes as keeping the painter's own
// font family.
QString TTextEmbeddedInfo::FontFamilyOf(qint32 fontType)
{
    switch (fontType) {
    case 0:
        return QStringLiteral("Droid Serif");
    case 1:
        return QStringLiteral("Droid Sans");
    case 2:
        return QStringLiteral("Droid Sans Mono");
    default:
        return QString();
    }
}

QByteArray TTextEmbeddedInfo::drawText(int width, int height) const
{
    // An image with a zero or negative side is null and cannot be painted on, so each side is at
    // least 1 pixel.
    const int w = qMax(1, width);
    const int h = qMax(1, height);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Points turn into pixels at 96 dpi, the page editor's resolution, on every machine.
    const int dotsPerMeter = qRound(96 / 0.0254);
    // The value rounds to 3780 dots per metre, so a 12 point font gets a size of 16 pixels.
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // Without a background everything but the glyphs is transparent; using alpha rather than a
    // colour key keeps text of any colour, white included, visible and its edges smooth.
    image.fill(FfillBackground ? ColorOf(FbackgroundColor) : QColor(Qt::transparent));

    QPainter painter(&image);
    QFont font = painter.font();
    const QString family = FontFamilyOf(FfontType);
    if (!family.isEmpty())
        font.setFamily(family);
    // Qt refuses point sizes of zero or less, so the painter's default size stays in that case.
    if (FfontSize > 0)
        font.setPointSize(FfontSize);
    font.setBold(FBold);
    font.setItalic(FItalic);
    font.setUnderline(FUnderline);
    painter.setFont(font);
    painter.setPen(ColorOf(FfontColor));
    QString text = Ftext;
    // The pair has to be replaced first: the other way round, one "\r\n" would turn into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Words wrap at the image's width, and lines that fall below its bottom edge are cut off.
    painter.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw QbError(QStringLiteral("Cannot draw the text object: %1").arg(writer.errorString()));
    return png;
}

// ------------------------------------------------------------------ link, image, audio

std::unique_ptr<TEmbeddedInfo> TLinkEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

void TLinkEmbeddedInfo::Copy(const TLinkEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    FlinkType = other.FlinkType;
    FlinkDest = other.FlinkDest;
}

std::unique_ptr<TEmbeddedInfo> TImageEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

void TImageEmbeddedInfo::Copy(const TImageEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    FresourceType = other.FresourceType;
    FresourceFile = other.FresourceFile;
    FclickType = other.FclickType;
    FclickDesc = other.FclickDesc;
}

std::unique_ptr<TEmbeddedInfo> TAudioEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

void TAudioEmbeddedInfo::Copy(const TAudioEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    FresourceType = other.FresourceType;
    FresourceFile = other.FresourceFile;
}

// ------------------------------------------------------------------ video

std::unique_ptr<TEmbeddedInfo> TVideoEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

void TVideoEmbeddedInfo::Copy(const TVideoEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    FresourceType = other.FresourceType;
    FresourceFile = other.FresourceFile;
    FpreviewImage = other.FpreviewImage;
    FmergedImage = other.FmergedImage;
}

// The new path is stored before the merge runs, so it stays set even if the picture cannot be read
// and QbError is thrown. Setting the same path again does not repeat the merge.
void TVideoEmbeddedInfo::setPreviewImage(const QString &v)
{
    const bool changed = v != FpreviewImage;
    FpreviewImage = v;
    // A folder is no picture: a path typed letter by letter passes through folders.
    if (changed && !v.isEmpty() && QFileInfo(v).isFile())
        buildMergedImage();
}

// Gives the default player picture until a merge has succeeded. A merged file that has since
// vanished is built again from the preview under the same path, so this getter can write to disk
// and throw QbError.
QString TVideoEmbeddedInfo::mergedImage()
{
    if (FmergedImage.isEmpty())
        return VideoPlayerImagePath();
    if (!QFileInfo::exists(FmergedImage)) {
        if (!FpreviewImage.isEmpty() && QFileInfo(FpreviewImage).isFile()) {
            buildMergedImage();
            return FmergedImage;
        }
        return VideoPlayerImagePath();
    }
    return FmergedImage;
}

// Centres a square button whose side is a third of the preview's height: a 640 x 360 preview gets
// a 120 pixel button at (260, 120). A preview less than 3 pixels high gets none.
QImage ComposeVideoPreview(const QImage &preview, const QImage &playButton)
{
    const int w = preview.width();
    const int h = preview.height();
    const int side = h / 3;
    // QPainter cannot draw on palette images, so the preview is first brought into a format it
    // supports.
    QImage merged = preview.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (side > 0 && !playButton.isNull()) {
        QPainter painter(&merged);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect((w - side) / 2, (h - side) / 2, side, side), playButton);
    }
    return merged;
}

// The first merge picks a new file name in the temporary work folder. Later merges overwrite that
// same file, so changing the preview does not pile up pictures.
void TVideoEmbeddedInfo::buildMergedImage()
{
    // A new path is kept only once its file is written, so a preview that cannot be read
    // leaves the default picture in place rather than a path to nothing.
    const QString target =
        FmergedImage.isEmpty() ? GetTempWorkFolder() + NewGuidText() + QStringLiteral(".png") : FmergedImage;
    const QImage preview = ReadImage(FpreviewImage);
    const QImage button = ReadImage(PlayButtonImagePath());
    MakeFolder(QFileInfo(target).absolutePath());
    WritePng(ComposeVideoPreview(preview, button), target);
    FmergedImage = target;
}

// ------------------------------------------------------------------ GIF

TGifEmbeddedInfo::TGifEmbeddedInfo(QObject *parent) : QObject(parent)
{
}

TGifEmbeddedInfo::~TGifEmbeddedInfo()
{
    stopTimer();
}

std::unique_ptr<TEmbeddedInfo> TGifEmbeddedInfo::clone() const
{
    return CloneOf(*this);
}

// Frame paths are copied, not the files, so both objects show the same PNGs. The timer is not
// copied: a clone stands still until startTimer is called.
void TGifEmbeddedInfo::Copy(const TGifEmbeddedInfo &other)
{
    TEmbeddedInfo::Copy(other);
    FresourceFile = other.FresourceFile;
    Finterval = other.Finterval;
    Fframes.append(other.Fframes);
    FframesExtracted = other.FframesExtracted;
}

// Extracts the frames at once and starts the animation. If extraction fails, the timer is stopped
// and the exception passed on, while the new path stays set.
void TGifEmbeddedInfo::setResourceFile(const QString &v)
{
    FresourceFile = v;
    if (!v.isEmpty() && QFileInfo(v).isFile()) {
        try {
            extractFrames(v);
        } catch (...) {
            stopTimer();
            throw;
        }
        startTimer();
    } else {
        stopTimer();
    }
}

// Stores the path without reading the file, leaving the costly extraction to a later
// extractFramesOnce or setExtractedFrames. Setting the same path again keeps frames that were
// already extracted.
void TGifEmbeddedInfo::setResourceFileDeferred(const QString &v)
{
    stopTimer();
    if (v != FresourceFile) {
        Fframes.clear();
        FframeIndex = 0;
        FframesExtracted = false;
    }
    FresourceFile = v;
}

// A running timer is restarted with the new interval. Without a timer, the value waits until
// startTimer uses it.
void TGifEmbeddedInfo::setInterval(qint32 v)
{
    Finterval = v;
    if (Ftimer) {
        Ftimer->stop();
        Ftimer->setInterval(Finterval);
        Ftimer->start();
    }
}

void TGifEmbeddedInfo::startTimer()
{
    // A running timer is left alone, so repeated calls neither restart the animation nor connect
    // nextFrame twice.
    if (Ftimer)
        return;
    Ftimer = std::make_unique<QTimer>();
    Ftimer->setInterval(Finterval);
    connect(Ftimer.get(), &QTimer::timeout, this, &TGifEmbeddedInfo::nextFrame);
    Ftimer->start();
}

void TGifEmbeddedInfo::stopTimer()
{
    if (!Ftimer)
        return;
    Ftimer->stop();
    // Cut before a deferred deletion, so the timer cannot reach nextFrame while it waits for the
    // event loop.
    Ftimer->disconnect(this);
    // A frame handler may stop the timer that is calling it: the timer then goes once its
    // signal has returned.
    if (FinTick)
        Ftimer.release()->deleteLater();
    else
        Ftimer.reset();
}

// An index outside the list, negative ones included, gives an empty string.
QString TGifEmbeddedInfo::getFrame(int index) const
{
    return Fframes.value(index);
}

QString TGifEmbeddedInfo::getFrameBitmap() const
{
    if (Fframes.isEmpty())
        return QString();
    return Fframes.value(FframeIndex, Fframes.first());
}

namespace {
// The frames' folder and file names. A name of dots only (from "..gif") would name the folder
// above, whose deletion would take other GIFs' frames with it.
QString FrameBaseName(const QString &file)
{
    const QString base = FileNameWithoutExt(file);
    for (QChar c : base)
        if (c != QLatin1Char('.'))
            return base;
    // One underscore per dot keeps such names apart: "." becomes "gif_" and ".." becomes "gif__".
    return QStringLiteral("gif") + QString(base.size(), QLatin1Char('_'));
}
} // namespace

QString TGifEmbeddedInfo::ExtractFolderFor(const QString &file)
{
    // The trailing slash lets callers append a file name directly: "cat.gif" gets the folder
    // "gifExtract/cat/" under the temporary work folder.
    return GetTempWorkFolder() + QStringLiteral("gifExtract/") + FrameBaseName(file) + QLatin1Char('/');
}

// The old state is cleared before anything can throw, so a failure leaves no frames and an unset
// FframesExtracted, and extractFramesOnce may try again.
void TGifEmbeddedInfo::extractFrames(const QString &file)
{
    Fframes.clear();
    FframeIndex = 0;
    FframesExtracted = false;
    setExtractedFrames(ExtractFrameFiles(file));
}

void TGifEmbeddedInfo::extractFramesOnce()
{
    if (!FframesExtracted && !FresourceFile.isEmpty() && QFileInfo(FresourceFile).isFile())
        extractFrames(FresourceFile);
}

// Accepts frames that are already on disk and marks them as extracted, so extractFramesOnce will
// not read the GIF again.
void TGifEmbeddedInfo::setExtractedFrames(const QStringList &frames)
{
    Fframes = frames;
    FframeIndex = 0;
    FframesExtracted = true;
}

// Works in three stages: it checks the announced size and frame count, decodes the frames into PNG
// files in a side folder, and then swaps that folder in. The result lists full paths in frame
// order.
QStringList TGifEmbeddedInfo::ExtractFrameFiles(const QString &file)
{
    const QString folder = ExtractFolderFor(file);
    const QString base = FrameBaseName(file);
    const auto refused = [&](const QString &why) {
        return QbError(QStringLiteral("Cannot read the frames of the GIF file \"%1\": %2").arg(file, why));
    };

    QImageReader reader(file);
    // The contents decide, so a GIF with a wrong file extension is still read.
    reader.setDecideFormatFromContent(true);
    // A tiny file can announce thousands of huge frames; the header tells before any decoding.
    // Every frame is drawn onto the GIF's whole screen, whose size only the file's header
    // gives (the reader states the size of the first frame's own rectangle).
    const int announced = reader.imageCount();
    QSize size = reader.size();
    if (!reader.canRead())
        throw refused(reader.errorString());
    QFile header(file);
    if (header.open(QIODevice::ReadOnly)) {
        // Bytes 6 to 9 hold the screen's width and height, low byte first: 0x40 0x01 means 320.
        // Taking the larger value per side keeps a small first frame from understating the size.
        const QByteArray head = header.read(10);
        if (head.size() == 10 && head.startsWith("GIF8"))
            size = size.expandedTo(
                QSize(quint8(head[6]) | (quint8(head[7]) << 8), quint8(head[8]) | (quint8(head[9]) << 8)));
    }
    // The product needs 64 bits, since 65535 x 65535 overflows an int. An unknown size counts as 0
    // here and is left to the check made while decoding.
    const qint64 framePixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (announced > kMaxFrames)
        throw refused(
            QStringLiteral("it has %1 frames, more than the %2 an animation may have.").arg(announced).arg(kMaxFrames));
    // An unknown count is taken as one frame. A count of 100 frames of 1000 x 1000 is measured as
    // 100 million pixels.
    if (framePixels > kMaxPicturePixels || qint64(std::max(announced, 1)) * framePixels > kMaxTotalPixels)
        throw refused(QStringLiteral("its %1 frames of %2 x %3 pixels are too large.")
                          .arg(std::max(announced, 1))
                          .arg(size.width())
                          .arg(size.height()));

    // Frames are written into a fresh side folder that replaces the real one only once every
    // frame is on disk: a GIF that fails half-way leaves no folder that looks complete.
    const QString staging = ExcludeSlash(folder) + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    // The side folder lies next to the target, so the later rename stays on one file system, and
    // its random suffix keeps two extractions of the same file apart. Creating it also creates the
    // parent the target needs.
    MakeFolder(staging);

    QStringList names;
    QString failure;
    qint64 pixels = 0;
    for (int k = 0; failure.isEmpty(); ++k) {
        if (announced > 0 && k >= announced)
            break;
        QImage frame;
        if (!reader.read(&frame)) {
            // Without an announced count the end of the file is the end of the frames.
            if (announced <= 0 && k > 0)
                break;
            failure = reader.errorString();
            break;
        }
        // The count may be unknown and frames may differ in size: the limits hold as decoded.
        pixels += qint64(frame.width()) * frame.height();
        // The index counts from 0, so k equal to kMaxFrames is already one frame too many.
        if (k >= kMaxFrames || pixels > kMaxTotalPixels) {
            failure = QStringLiteral("its frames are too many or too large.");
            break;
        }
        // The frames of "cat.gif" become cat0.png, cat1.png and so on.
        const QString name = base + QString::number(k) + QStringLiteral(".png");
        try {
            WritePng(frame, staging + QLatin1Char('/') + name);
        } catch (const QbError &e) {
            // The error is kept rather than thrown, so the side folder is removed in one place
            // after the loop.
            failure = e.text();
            break;
        }
        names.append(name);
    }
    if (!failure.isEmpty()) {
        DeleteFolder(staging);
        throw refused(failure);
    }

    const QString target = ExcludeSlash(folder);
    // A folder cannot be renamed over an existing one that holds files, so the old frames go
    // first, and only now that the new set is complete.
    if (QFileInfo::exists(target) && !DeleteFolder(target)) {
        DeleteFolder(staging);
        throw QbError(QStringLiteral("Cannot delete the folder \"%1\".").arg(folder));
    }
    if (!QDir().rename(staging, target)) {
        DeleteFolder(staging);
        throw QbError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    }
    // Paths are built from the final folder, as the side folder's name is gone after the rename.
    QStringList frames;
    for (const QString &name : std::as_const(names))
        frames.append(folder + name);
    return frames;
}

void TGifEmbeddedInfo::nextFrame()
{
    // With nobody connected to the signal the animation stays on its current frame.
    if (Fframes.isEmpty() || !isSignalConnected(QMetaMethod::fromSignal(&TGifEmbeddedInfo::OnFrameChanged)))
        return;
    // Three frames run 0, 1, 2 and then 0 again.
    FframeIndex = (FframeIndex + 1) % Fframes.size();
    // A handler that runs its own event loop can cause a nested call. Only the outermost one
    // clears FinTick, so stopTimer keeps deferring the deletion while a timer signal is still
    // under way.
    const bool outer = !FinTick;
    FinTick = true;
    emit OnFrameChanged(objectId(), Fframes.at(FframeIndex));
    if (outer)
        FinTick = false;
}

// ------------------------------------------------------------------ list

QStringList MediaSources(const TEmbeddedInfo &object)
{
    // The casts are unchecked, so kind() has to match the object's real class. Paths are returned
    // as stored and may be empty; a video gives two, its file and its preview.
    switch (object.kind()) {
    case TEmbeddedKind::Image:
        return {static_cast<const TImageEmbeddedInfo &>(object).resourceFile()};
    case TEmbeddedKind::Audio:
        return {static_cast<const TAudioEmbeddedInfo &>(object).resourceFile()};
    case TEmbeddedKind::Video:
        return {static_cast<const TVideoEmbeddedInfo &>(object).resourceFile(),
                static_cast<const TVideoEmbeddedInfo &>(object).previewImage()};
    case TEmbeddedKind::Gif:
        return {static_cast<const TGifEmbeddedInfo &>(object).resourceFile()};
    case TEmbeddedKind::Link:
    case TEmbeddedKind::Text:
        break;
    }
    return {};
}

// Makes an object with its default values. An unknown number gives nullptr, which Add answers with
// -1.
std::unique_ptr<TEmbeddedInfo> CreateEmbeddedInfo(int kind)
{
    switch (kind) {
    case int(TEmbeddedKind::Link):
        return std::make_unique<TLinkEmbeddedInfo>();
    case int(TEmbeddedKind::Text):
        return std::make_unique<TTextEmbeddedInfo>();
    case int(TEmbeddedKind::Image):
        return std::make_unique<TImageEmbeddedInfo>();
    case int(TEmbeddedKind::Audio):
        return std::make_unique<TAudioEmbeddedInfo>();
    case int(TEmbeddedKind::Video):
        return std::make_unique<TVideoEmbeddedInfo>();
    case int(TEmbeddedKind::Gif):
        return std::make_unique<TGifEmbeddedInfo>();
    default:
        return nullptr;
    }
}

TEmbeddedInfos::~TEmbeddedInfos()
{
    stopGifs();
}

// Takes ownership and returns the new entry's index.
int TEmbeddedInfos::Add(std::unique_ptr<TEmbeddedInfo> info)
{
    if (!info)
        return -1;
    Finfos.push_back(std::move(info));
    return Count() - 1;
}

// The list keeps ownership, so the pointer is valid until the entry is removed or replaced.
// Entries marked as deleted are returned too; Exists tells them apart.
TEmbeddedInfo *TEmbeddedInfos::getEmbeddedInfo(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Finfos[size_t(index)].get();
}

int TEmbeddedInfos::getEmbeddedType(int index) const
{
    const TEmbeddedInfo *info = getEmbeddedInfo(index);
    return info ? int(info->kind()) : -1;
}

bool TEmbeddedInfos::Exists(int index) const
{
    const TEmbeddedInfo *info = getEmbeddedInfo(index);
    return info && !info->isDelete();
}

// Marking keeps the indexes of later entries unchanged. Of three entries, deleting 1 leaves Count
// at 3; deleting 2 then brings it to 2, with entry 1 still there and marked.
void TEmbeddedInfos::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (index == Count() - 1)
        Finfos.pop_back();
    else
        Finfos[size_t(index)]->setIsDelete(true);
}

// On refusal the old entry stays and the object passed in is destroyed. On success the old object
// is destroyed, so pointers to it become invalid.
bool TEmbeddedInfos::Replace(int index, std::unique_ptr<TEmbeddedInfo> info)
{
    TEmbeddedInfo *old = getEmbeddedInfo(index);
    if (!old || !info || info->kind() != old->kind())
        return false;
    Finfos[size_t(index)] = std::move(info);
    return true;
}

void TEmbeddedInfos::Clear()
{
    Finfos.clear();
}

// Appends clones behind the present entries. Deletion marks are copied as well, so the copied
// entries keep their order and spacing.
void TEmbeddedInfos::Copy(const TEmbeddedInfos &other)
{
    if (&other == this) {
        // Copying a list onto itself doubles it; take the snapshot first.
        const int n = Count();
        // Access by index survives the reallocation push_back may cause, where the iterators of a
        // range loop would not, and the fixed n keeps the loop from chasing its own additions.
        for (int i = 0; i < n; ++i)
            Finfos.push_back(Finfos[size_t(i)]->clone());
        return;
    }
    for (const auto &info : other.Finfos)
        Finfos.push_back(info->clone());
}

// Needed for copied lists, whose cloned GIFs come without a timer. The cast skips the other kinds.
void TEmbeddedInfos::startGifs()
{
    for (const auto &info : Finfos)
        if (auto *gif = dynamic_cast<TGifEmbeddedInfo *>(info.get()))
            gif->startTimer();
}

void TEmbeddedInfos::stopGifs()
{
    for (const auto &info : Finfos)
        if (auto *gif = dynamic_cast<TGifEmbeddedInfo *>(info.get()))
            gif->stopTimer();
}
