/*
 * Shows one page picture in a graphics scene, with numbered objects on top that the mouse can
 * select, place, move and resize. An object's handle is its index in Fobjects and also its
 * stacking order; DrawPageObjects empties the list first, so there the handle equals the entry's
 * index in TEmbeddedInfos. Scene coordinates are page pixels, and the zoom is just the view's
 * transform. A mouse press stores a drag state and start rectangle, moves work from those, and the
 * release emits the result. Items report their own destruction through Fview, so code that deletes
 * them deliberately clears that pointer first.
 */
#include "uPageView.h"

#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uPageRules.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TPageViewObject

TPageViewObject::TPageViewObject(TPageView *view, int handle, TViewObjectKind kind)
    : Fview(view), Fhandle(handle), Fkind(kind)
{
    // paint draws the outline itself, so the base item needs no pen.
    setPen(Qt::NoPen);
    // The page image lies at Z value 0, so handle 0 starts at 1 and higher handles cover lower
    // ones. ObjectAt relies on this same order.
    setZValue(1 + handle);
}

// Reports to the view unless the view has cleared Fview, which it does before deleting an item
// itself and in its own destructor.
TPageViewObject::~TPageViewObject()
{
    if (Fview)
        Fview->ObjectDestroyed(this);
}

// The page image. It keeps the page's size in page pixels, whatever resolution the picture
// was decoded at, and draws a copy scaled smoothly to the size it takes on the screen:
// scaling a large scan down in one painter step drops most of its pixels and makes small print
// unreadable. It tells its view when something else (a cleared scene) destroys it.
class TPageImageItem : public QGraphicsItem
{
public:
    explicit TPageImageItem(TPageView *view) : Fview(view) { }
    ~TPageImageItem() override
    {
        if (Fview)
            Fview->ImageDestroyed(this);
    }

    // Takes the page size apart from the picture, because a large scan may have been decoded at a
    // fraction of it. The item's bounds follow the page size, so object coordinates don't depend
    // on the decoding resolution.
    void setPicture(const QImage &picture, const QSize &pageSize)
    {
        // Has to come before FpageSize changes, since the scene still needs the old bounds to keep
        // its index right.
        prepareGeometryChange();
        // Kept in the format the painter draws without converting on every paint.
        Fpicture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
        FpageSize = pageSize;
        // paint compares just the size of the reduced copy, so without this reset a new picture
        // shown at the same size would appear as the old one.
        Fscaled = QPixmap();
        update();
    }
    QImage picture() const { return Fpicture; }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), QSizeF(FpageSize)); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (Fpicture.isNull())
            return;
        const QRectF target = boundingRect();
        // The size in device pixels the page takes at the view's zoom.
        const QTransform toDevice = painter->deviceTransform();
        // Includes the screen's device pixel ratio as well as the zoom, so the reduced copy
        // matches physical pixels.
        const QSize onScreen = toDevice.mapRect(target).size().toSize();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // A painter's smooth transform only blends neighbouring pixels, which is fine down to
        // half size; below that a reduced copy (at most a quarter of the picture) is drawn.
        if (onScreen.isEmpty() || onScreen.width() * 2 > Fpicture.width() || toDevice.isRotating()) {
            // Nothing reduced is needed here, so the copy is dropped to free its memory. With a
            // picture 5000 pixels wide, a page 3000 wide on screen takes this path (6000 > 5000),
            // while one 1000 wide gets the reduced copy.
            Fscaled = QPixmap();
            painter->drawImage(target, Fpicture);
            return;
        }
        // Reduced once per zoom, averaging every pixel of the picture.
        if (Fscaled.size() != onScreen)
            Fscaled = QPixmap::fromImage(Fpicture.scaled(onScreen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter->drawPixmap(target, Fscaled, QRectF(Fscaled.rect()));
    }

    // Public so that the view's destructor can clear it before the scene deletes the item.
    QPointer<TPageView> Fview;

private:
    QImage Fpicture;
    QSize FpageSize;
    QPixmap Fscaled;
};

// Values outside 0 to 255 are clamped: 300 becomes 255 and -5 becomes 0.
void TPageViewObject::setAlpha(int alpha)
{
    Falpha = qBound(0, alpha, 255);
    update();
}

void TPageViewObject::setPicture(const QImage &picture)
{
    Fpicture = picture;
    update();
}

// A box also uses this color, darkened, for its outline, even when solid is false.
void TPageViewObject::setFill(const QColor &color, bool solid, bool highlight)
{
    FfillColor = color;
    FsolidFill = solid;
    Fhighlight = highlight;
    update();
}

// A picture object whose picture is null falls through to the solid fill, if it has one, and
// otherwise paints nothing. The painter state is saved and restored because the opacity, pen and
// brush set here would otherwise leak into later drawing.
void TPageViewObject::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    painter->save();
    // Multiplies with the fill's own alpha: a highlighted box at alpha 128 covers the page with
    // about 0.5 * 110 / 255, or 22 percent.
    painter->setOpacity(Falpha / 255.0);
    if (Fkind == TViewObjectKind::Picture && !Fpicture.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(r, Fpicture);
    } else if (FsolidFill) {
        QColor fill = FfillColor;
        // A highlighted box lets the page show through, as a marker pen would.
        if (Fhighlight)
            fill.setAlpha(110);
        painter->fillRect(r, fill);
    }
    if (Fkind == TViewObjectKind::Box) {
        // The outline is drawn at full opacity, so a fully transparent box can still be seen. Pen
        // width 0 is a cosmetic pen, one pixel wide at any zoom.
        painter->setOpacity(1);
        painter->setPen(QPen(FfillColor.darker(160), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// TPageView

TPageView::TPageView(QWidget *parent) : QGraphicsView(parent), Fscene(new QGraphicsScene(this))
{
    setScene(Fscene);
    setObjectName(QStringLiteral("ievPreview"));
    setBackgroundBrush(QColor(0x80, 0x84, 0x8a));
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // Brings the drag mode, mouse tracking and cursor in line with the starting mode.
    setMouseMode(TMouseMode::Hand);
}

// The scene is a child object, so it is deleted in the base class destructor, when the members of
// this class are already gone. Clearing each Fview here keeps the item destructors from reaching
// them.
TPageView::~TPageView()
{
    DisconnectGifs();
    // The scene goes with the view: its items must not call back into a half-destroyed view.
    for (TPageViewObject *item : Fobjects)
        if (item)
            item->Fview = nullptr;
    if (Fimage)
        Fimage->Fview = nullptr;
}

// Called from an item's destructor when the view did not delete it itself. The slot is set to null
// rather than erased, so the other handles stay valid: with objects 0, 1 and 2, losing 1 leaves 2
// at handle 2.
void TPageView::ObjectDestroyed(TPageViewObject *item)
{
    for (TPageViewObject *&slot : Fobjects)
        if (slot == item)
            slot = nullptr;
    if (Fselected.removeAll(item->handle()) > 0)
        emit selectionChanged();
    // Everything gone (the scene was cleared): the next page starts again at handle 0.
    if (std::all_of(Fobjects.begin(), Fobjects.end(), [](auto *p) { return p == nullptr; })) {
        Fobjects.clear();
        DisconnectGifs();
        emit objectsCleared();
    }
}

// Forgets the picture together with its size and file name, so the fit code and later loads don't
// work with a page that is gone.
void TPageView::ImageDestroyed(QGraphicsItem *item)
{
    if (item != Fimage)
        return;
    Fimage = nullptr;
    FimageSize = QSize();
    FimageFile.clear();
}

namespace {

// Pixels a page picture is decoded at, at most: a 600-dpi A4 scan fits whole, a larger picture
// is decoded at a half, a quarter... of its size (the view shows pages at screen sizes), so a
// picture of 20000 x 20000 pixels shows without taking gigabytes.
constexpr qint64 kMaxDecodedPixels = qint64(36) << 20;
// Memory a decoder may take on its way there (some decode at full size first).
constexpr int kDecodeAllocationMB = 2048;

} // namespace

// Decodes the file and makes it the page, reusing the existing image item. On failure it returns
// false with the reason in FloadError and leaves the former picture, size and file name as they
// were. A zoom set by hand is kept; a fit mode is applied again to the new page.
bool TPageView::LoadImage(const QString &file)
{
    FloadError.clear();
    QImageReader reader(file);
    // Applies the orientation stored in the file while reading. The scaled size set below still
    // refers to the picture before that turn.
    reader.setAutoTransform(true);
    // This is a static setting of QImageReader, so it also holds for other images the program
    // reads through Qt.
    reader.setAllocationLimit(kDecodeAllocationMB);
    // Size as stored; a quarter turn of the picture's orientation swaps the page's sides.
    const QSize stored = reader.size();
    // Some formats give no size before decoding; such a picture is read whole and its own size
    // becomes the page size.
    if (stored.isValid()) {
        // Halving steps: a JPEG decoder then reads the picture at that size directly, without
        // a full-size copy in between.
        int divisor = 1;
        // The limit is 37,748,736 pixels. A 20000 x 20000 picture has 400 million, halved it still
        // has 100 million, and at divisor 4 it is 5000 x 5000, or 25 million, which fits. The
        // 64-bit product keeps large sizes from overflowing.
        while (qint64(stored.width() / divisor) * (stored.height() / divisor) > kMaxDecodedPixels)
            divisor *= 2;
        if (divisor > 1)
            reader.setScaledSize(QSize(qMax(1, stored.width() / divisor), qMax(1, stored.height() / divisor)));
    }
    // The Rotate90 bit is also part of the 270-degree turn and of the mirrored quarter turns, so
    // this one test covers each case where width and height swap.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QImage image = reader.read();
    if (image.isNull()) {
        FloadError = reader.errorString();
        return false;
    }
    // The page keeps the size stored in the file, not the reduced decoded size. A 4000 x 3000
    // picture stored with a quarter turn gives a page of 3000 x 4000.
    QSize pageSize = stored.isValid() ? (turned ? stored.transposed() : stored) : image.size();
    // The picture itself decides when its header and content disagree.
    if (!stored.isValid() || image.size().width() > pageSize.width())
        pageSize = image.size();
    if (!Fimage) {
        Fimage = new TPageImageItem(this);
        Fscene->addItem(Fimage);
        Fimage->setZValue(0);
    }
    Fimage->setPicture(image, pageSize);
    FimageSize = pageSize;
    FimageFile = file;
    Fmessage.clear();
    Fscene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(FimageSize)));
    // Refit reads FimageSize, so this must follow its assignment above.
    if (Refit())
        emit refitted();
    viewport()->update();
    return true;
}

// Returns the picture at its decoded resolution, which can be smaller than the page size; null
// without a page.
QImage TPageView::shownPicture() const
{
    return Fimage ? Fimage->picture() : QImage();
}

// The text is painted by drawBackground while no page image is there. Loading a picture or calling
// Clear discards it.
void TPageView::ShowMessage(const QString &text)
{
    Fmessage = text;
    viewport()->update();
}

void TPageView::drawBackground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawBackground(painter, rect);
    if (Fmessage.isEmpty() || hasImage())
        return;
    // A page without a picture says why, in the middle of the view.
    painter->save();
    // Drops the zoom and scroll offset so the text is placed in viewport pixels and keeps its size
    // at any zoom.
    painter->resetTransform();
    painter->setPen(Qt::white);
    const QRect area = viewport()->rect().adjusted(24, 24, -24, -24);
    painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, Fmessage);
    painter->restore();
}

// Leaves the zoom, fit mode and mouse mode as they are, so the next page opens with them.
void TPageView::Clear()
{
    RemoveAllObjects();
    delete Fimage; // ImageDestroyed forgets it
    Fscene->setSceneRect(QRectF());
    Fmessage.clear();
    viewport()->update();
}

// Besides stopping frame updates, emptying Fgifs marks these GIFs as no longer shown: a frame
// extraction still running checks that list before it touches the page.
void TPageView::DisconnectGifs()
{
    for (const QPointer<TGifEmbeddedInfo> &gif : Fgifs)
        if (gif)
            disconnect(gif, &TGifEmbeddedInfo::OnFrameChanged, this, &TPageView::OnGifFrameChanged);
    Fgifs.clear();
}

// Emits objectsCleared even if there were no objects. Both signals come after the deletion, so a
// handler sees an empty list and an empty selection and may add objects.
void TPageView::RemoveAllObjects()
{
    DisconnectGifs();
    Fdrag = TDrag::None;
    const bool hadSelection = !Fselected.isEmpty();
    Fselected.clear();
    std::vector<TPageViewObject *> objects;
    // The list is emptied before the first delete, so no handle can lead to an object being
    // destroyed.
    objects.swap(Fobjects);
    for (TPageViewObject *item : objects) {
        if (item) {
            // Without this, ObjectDestroyed would run for each item.
            item->Fview = nullptr;
            delete item;
        }
    }
    if (hadSelection)
        emit selectionChanged();
    emit objectsCleared();
}

// Appends an object and returns its index as handle. The scene owns the item; Fobjects just points
// to it.
int TPageView::AddObject(TViewObjectKind kind)
{
    const int handle = int(Fobjects.size());
    auto *item = new TPageViewObject(this, handle, kind);
    Fscene->addItem(item);
    Fobjects.push_back(item);
    return handle;
}

// Returns null for a handle out of range and for a slot whose object was removed, so callers test
// the result instead of the handle.
TPageViewObject *TPageView::object(int handle) const
{
    return handle >= 0 && handle < int(Fobjects.size()) ? Fobjects[size_t(handle)] : nullptr;
}

int TPageView::objectCount() const
{
    return int(std::count_if(Fobjects.begin(), Fobjects.end(), [](auto *item) { return item != nullptr; }));
}

// Removing the last slot shortens the list, while a slot in the middle becomes null so that later
// handles stay valid. With objects 0, 1 and 2, removing 1 leaves three slots; removing 2 then
// leaves two, and the next AddObject returns 2.
void TPageView::RemoveObject(int handle)
{
    TPageViewObject *item = object(handle);
    if (!item)
        return;
    item->Fview = nullptr;
    delete item;
    if (handle == int(Fobjects.size()) - 1)
        Fobjects.pop_back();
    else
        Fobjects[size_t(handle)] = nullptr;
    // A drag of the removed object ends here, or the next mouse move would work with a handle that
    // is empty or reused.
    if (FdragHandle == handle)
        Fdrag = TDrag::None;
    if (Fselected.removeAll(handle) > 0)
        emit selectionChanged();
}

// Puts a new object at a given handle, for an entry whose slot is empty or hidden. A handle equal
// to the slot count appends; a negative or larger one, or a slot with a visible object, gives -1
// and changes nothing. With three slots, 3 appends and 4 is refused.
int TPageView::InsertObjectAt(int handle, TViewObjectKind kind)
{
    if (handle < 0 || handle > int(Fobjects.size()))
        return -1;
    if (handle == int(Fobjects.size()))
        return AddObject(kind);
    if (TPageViewObject *old = Fobjects[size_t(handle)]) {
        if (old->isVisible())
            return -1;
        old->Fview = nullptr;
        delete old;
    }
    auto *item = new TPageViewObject(this, handle, kind);
    Fscene->addItem(item);
    Fobjects[size_t(handle)] = item;
    return handle;
}

void TPageView::SetObjectPictureFile(int handle, const QString &file)
{
    if (TPageViewObject *item = object(handle))
        item->setPicture(QImage(file));
}

// Adds no separator itself, so FprogramFolder must end in one; DrawPageObjects passes the folder
// through IncludeSlash for this.
QString TPageView::ResourcePath(const QString &name) const
{
    return FprogramFolder + QStringLiteral("Resources/") + name;
}

// Rebuilds the objects from the entries, one object for each entry, including null and deleted
// ones. This keeps handle and entry index equal, which DrawObjectLook and RedrawTextObject depend
// on when they use one number for both.
void TPageView::DrawPageObjects(TEmbeddedInfos &infos, const QString &programFolder)
{
    FprogramFolder = IncludeSlash(programFolder);
    RemoveAllObjects();
    for (int i = 0; i < infos.Count(); ++i) {
        TEmbeddedInfo *info = infos.getEmbeddedInfo(i);
        const bool isLink = info && info->kind() == TEmbeddedKind::Link;
        const int handle = AddObject(isLink ? TViewObjectKind::Box : TViewObjectKind::Picture);
        TPageViewObject *item = object(handle);
        if (!info) {
            // The hidden object merely occupies the slot, so the entries after it keep their index
            // as handle.
            item->setVisible(false);
            continue;
        }
        info->setObjectId(handle);
        // Must be set before DrawObjectLook, because a text object is rendered at the size of this
        // rectangle.
        item->setPageRect(QRect(RoundHalfEven(info->left()), RoundHalfEven(info->top()), RoundHalfEven(info->width()),
                                RoundHalfEven(info->height())));
        item->setAlpha(TransparencyToAlpha(info->transparency()));
        if (info->isDelete()) {
            // Keeps its handle so that later entries keep theirs, but is neither shown nor
            // selectable.
            item->setVisible(false);
            item->setEnabled(false);
            continue;
        }
        DrawObjectLook(infos, handle);
    }
    emit objectsDrawn(&infos);
}

// Refreshes how one object looks from its entry without moving it, so it can be called again after
// the entry changes. Missing picture, video and GIF files fall back to pictures from the resource
// folder.
void TPageView::DrawObjectLook(TEmbeddedInfos &infos, int handle)
{
    TPageViewObject *item = object(handle);
    TEmbeddedInfo *info = infos.getEmbeddedInfo(handle);
    if (!item || !info)
        return;
    item->setAlpha(TransparencyToAlpha(info->transparency()));
    switch (info->kind()) {
    case TEmbeddedKind::Link:
        item->setFill(QColor(255, 255, 0), true, true);
        break;
    case TEmbeddedKind::Text:
        RedrawTextObject(infos, handle);
        break;
    case TEmbeddedKind::Image: {
        const QString file = embedded_cast<TImageEmbeddedInfo>(info)->resourceFile();
        item->setPicture(
            QImage(!file.isEmpty() && QFileInfo::exists(file) ? file : ResourcePath(QStringLiteral("image.bmp"))));
        break;
    }
    case TEmbeddedKind::Audio:
        item->setPicture(QImage(ResourcePath(QStringLiteral("audioPlayer.png"))));
        break;
    case TEmbeddedKind::Video: {
        QString merged;
        try {
            merged = embedded_cast<TVideoEmbeddedInfo>(info)->mergedImage();
        } catch (const QbError &) {
            // A preview that cannot be composed shows the plain video picture.
        }
        // Covers both the exception above, which leaves the name empty, and a composed file that
        // does not exist.
        if (merged.isEmpty() || !QFileInfo::exists(merged))
            merged = ResourcePath(QStringLiteral("videoPlayer.bmp"));
        item->setPicture(QImage(merged));
        break;
    }
    case TEmbeddedKind::Gif: {
        auto *gif = embedded_cast<TGifEmbeddedInfo>(info);
        // An object can be redrawn many times; the unique connection and the search in Fgifs keep
        // it from being connected or listed twice.
        connect(gif, &TGifEmbeddedInfo::OnFrameChanged, this, &TPageView::OnGifFrameChanged, Qt::UniqueConnection);
        if (std::find(Fgifs.begin(), Fgifs.end(), gif) == Fgifs.end())
            Fgifs.emplace_back(gif);
        const QString file = gif->resourceFile();
        // The load leaves the frames to the first page that shows the GIF; they are made off
        // this thread and the placeholder shows until they are there.
        if (!gif->framesExtracted() && !file.isEmpty() && QFileInfo(file).isFile()) {
            item->setPicture(QImage(ResourcePath(QStringLiteral("gif.png"))));
            ExtractGifFrames(gif, handle);
        } else if (!file.isEmpty() && QFileInfo::exists(file) && gif->frameCount() > 0) {
            item->setPicture(QImage(gif->getFrameBitmap()));
            gif->startTimer();
        } else {
            item->setPicture(QImage(ResourcePath(QStringLiteral("gif.png"))));
        }
        break;
    }
    }
}

// Makes the frames of a GIF on a worker thread and hands them over on this view's thread. The
// worker gets just a copy of the file name and never touches the GIF object, which may be deleted
// meanwhile.
void TPageView::ExtractGifFrames(TGifEmbeddedInfo *gif, int handle)
{
    struct TFrames {
        QStringList files;
        QString error;
    };
    const QString file = gif->resourceFile();
    // Being a child of the view, the watcher goes with it, so the handler cannot run on a
    // destroyed view.
    auto *watcher = new QFutureWatcher<TFrames>(this);
    // Connected before setFuture so that a task finishing at once is still noticed.
    connect(watcher, &QFutureWatcher<TFrames>::finished, this, [this, watcher, file, handle, target = QPointer(gif)] {
        watcher->deleteLater();
        const TFrames made = watcher->result();
        // The page may have changed, or the object may name another file by now.
        const bool shown = target && std::find(Fgifs.begin(), Fgifs.end(), target) != Fgifs.end();
        // The frames may also have arrived through another run, since redrawing the object while
        // its extraction is still going starts a second one.
        if (!shown || target->resourceFile() != file || target->framesExtracted())
            return;
        if (!made.error.isEmpty()) {
            emit gifRefused(made.error);
            return;
        }
        target->setExtractedFrames(made.files);
        // The object itself may have been removed while the GIF entry remained. The frames are
        // kept in either case, but there is then nothing to draw.
        if (TPageViewObject *item = object(handle); item && target->frameCount() > 0) {
            item->setPicture(QImage(target->getFrameBitmap()));
            target->startTimer();
        }
    });
    watcher->setFuture(QtConcurrent::run([file]() -> TFrames {
        // The exception becomes plain text here, so the handler can first check whether the GIF is
        // still shown and report the error just in that case.
        try {
            return {TGifEmbeddedInfo::ExtractFrameFiles(file), QString()};
        } catch (const QbError &error) {
            return {QStringList(), error.text()};
        }
    }));
}

// Renders at the object's current rectangle, not the one stored in the entry, so the text can be
// redrawn to fit right after a resize. An empty rectangle clears the picture instead of asking for
// an image without pixels.
void TPageView::RedrawTextObject(TEmbeddedInfos &infos, int handle)
{
    TPageViewObject *item = object(handle);
    auto *text = embedded_cast<TTextEmbeddedInfo>(infos.getEmbeddedInfo(handle));
    if (!item || !text)
        return;
    const QRect r = item->pageRect();
    if (r.width() <= 0 || r.height() <= 0) {
        item->setPicture(QImage());
        return;
    }
    item->setPicture(QImage::fromData(text->drawText(r.width(), r.height()), "PNG"));
}

// If the object is gone or the frame file cannot be read, gifFrameFailed is emitted and the last
// good picture stays.
void TPageView::OnGifFrameChanged(qint32 handle, const QString &frameFile)
{
    TPageViewObject *item = object(handle);
    const QImage frame(frameFile);
    if (!item || frame.isNull()) {
        emit gifFrameFailed();
        return;
    }
    item->setPicture(frame);
}

// ---------------------------------------------------------------------------------------------
// Zoom and mouse modes

void TPageView::ApplyZoom()
{
    // Sets the whole transform instead of multiplying the current one, so repeated zooming gathers
    // no rounding error. Fzoom is a percentage: 150 scales by 1.5.
    setTransform(QTransform::fromScale(Fzoom / 100.0, Fzoom / 100.0));
}

// Setting a zoom ends the fit mode, so later resizes keep this value. Zero and negative
// percentages are ignored, and the fit mode then stays too.
void TPageView::setZoom(double percent)
{
    if (percent <= 0)
        return;
    FfitMode = TFitMode::None;
    Fzoom = percent;
    ApplyZoom();
}

// With a page loaded, its fit zooms are offered as stops beside the usual steps. The step goes
// through setZoom and so ends the fit mode.
void TPageView::StepZoom(bool in)
{
    QList<double> stops;
    if (hasImage())
        stops = {FitZoomAlong(Qt::Horizontal), FitZoomAlong(Qt::Vertical),
                 qMin(FitZoomAlong(Qt::Horizontal), FitZoomAlong(Qt::Vertical))};
    setZoom(in ? ZoomedIn(Fzoom, stops) : ZoomedOut(Fzoom, stops));
}

// Gives the percentage at which the page fills the view in one direction, leaving room for the
// scroll bar the other direction may need. For a 1000 x 2000 page in an 800 x 600 view, a width
// zoom of 80 makes the page 1600 high; that exceeds 600, so a 16-pixel bar would leave 784 for the
// width. Callers check for a page first.
double TPageView::FitZoomAlong(Qt::Orientation along) const
{
    const bool width = along == Qt::Horizontal;
    const int size = width ? FimageSize.width() : FimageSize.height();
    const int across = width ? FimageSize.height() : FimageSize.width();
    // The room without scroll bars: a fitted page that still overflows the other way gets
    // the bar of that way.
    int room = width ? maximumViewportSize().width() : maximumViewportSize().height();
    const int roomAcross = width ? maximumViewportSize().height() : maximumViewportSize().width();
    // Fitting the width concerns the vertical bar, as that is the one that takes width away, and
    // the other way round.
    const Qt::ScrollBarPolicy policy = width ? verticalScrollBarPolicy() : horizontalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOn
        || (FitZoom(size, room) * across / 100.0 > roomAcross && policy != Qt::ScrollBarAlwaysOff))
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return FitZoom(size, room);
}

// Recomputes the zoom for the current fit mode and tells whether it did. It emits nothing itself:
// LoadImage and resizeEvent emit refitted, while setFitMode ignores the result.
bool TPageView::Refit()
{
    if (FfitMode == TFitMode::None || !hasImage() || Frefitting)
        return false;
    // Applying the zoom shows or hides scroll bars, which resizes the viewport again.
    Frefitting = true;
    switch (FfitMode) {
    case TFitMode::Width:
        Fzoom = FitZoomAlong(Qt::Horizontal);
        break;
    case TFitMode::Height:
        Fzoom = FitZoomAlong(Qt::Vertical);
        break;
    // The smaller of the two zooms shows the whole page.
    default:
        Fzoom = qMin(FitZoomAlong(Qt::Horizontal), FitZoomAlong(Qt::Vertical));
        break;
    }
    ApplyZoom();
    Frefitting = false;
    return true;
}

// The mode is remembered even without a page and takes effect when one is loaded.
void TPageView::setFitMode(TFitMode mode)
{
    FfitMode = mode;
    Refit();
}

void TPageView::FitWidth()
{
    setFitMode(TFitMode::Width);
}

void TPageView::FitHeight()
{
    setFitMode(TFitMode::Height);
}

void TPageView::FitPage()
{
    setFitMode(TFitMode::Page);
}

void TPageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (Refit())
        emit refitted();
}

// Switching drops a drag in progress. The setup runs even when the mode is the same, but
// mouseModeChanged is emitted on a real change alone.
void TPageView::setMouseMode(TMouseMode mode)
{
    const bool changed = mode != FmouseMode;
    FmouseMode = mode;
    Fdrag = TDrag::None;
    // Hand mode drags the page; every other mode handles the mouse itself.
    setDragMode(mode == TMouseMode::Hand ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
    // In Select mode moves must arrive without a button held, so the cursor can follow what lies
    // under it.
    viewport()->setMouseTracking(mode == TMouseMode::Select);
    // The cursor is set after the drag mode, because QGraphicsView changes the viewport's cursor
    // itself when its hand drag is switched.
    switch (mode) {
    case TMouseMode::Hand:
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    case TMouseMode::Select:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    default:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    }
    // Leaving the object modes leaves nothing selected that the mouse could not reach.
    if (!ObjectMode())
        DeselectAll();
    viewport()->update();
    if (changed)
        emit mouseModeChanged();
}

// The modes in which the mouse handlers work on objects and drawForeground shows frames. Hand and
// CropZoom are not among them.
bool TPageView::ObjectMode() const
{
    return FmouseMode == TMouseMode::Select || FmouseMode == TMouseMode::PlaceBox
           || FmouseMode == TMouseMode::PlacePicture;
}

// ---------------------------------------------------------------------------------------------
// Selection

void TPageView::SelectObject(int handle, bool add)
{
    // Hidden or disabled objects, such as deleted entries, cannot be selected.
    TPageViewObject *item = object(handle);
    if (!item || !item->isVisible() || !item->isEnabled())
        return;
    // Order matters: the first handle in Fselected is the one with grips, so an added object goes
    // to the end. A call that changes nothing emits no signal.
    if (add) {
        if (Fselected.contains(handle))
            return;
        Fselected.append(handle);
    } else {
        if (Fselected == QList<int>{handle})
            return;
        Fselected = {handle};
    }
    viewport()->update();
    emit selectionChanged();
}

void TPageView::Deselect(int handle)
{
    if (Fselected.removeAll(handle) == 0)
        return;
    viewport()->update();
    emit selectionChanged();
}

void TPageView::DeselectAll()
{
    if (Fselected.isEmpty())
        return;
    Fselected.clear();
    viewport()->update();
    emit selectionChanged();
}

// ---------------------------------------------------------------------------------------------
// Mouse in the object modes

namespace {

// Grip size in screen pixels, whatever the zoom.
constexpr int kGripSize = 8;

} // namespace

// Rounds to whole page pixels, since object rectangles are kept in integers. At high zoom several
// screen pixels therefore give the same point.
QPoint TPageView::PagePoint(const QPoint &viewportPos) const
{
    const QPointF p = mapToScene(viewportPos);
    return QPoint(qRound(p.x()), qRound(p.y()));
}

// The position follows the zoom but the size does not. For a rectangle from (100, 50) to (200, 90)
// on screen, grip 3 has column 2 and row 1, so it is centred on (200, 70) and starts at (196, 66).
QRectF TPageView::GripRect(const QRect &pageRect, int grip) const
{
    const QRectF r = mapFromScene(QRectF(pageRect)).boundingRect();
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    // Clockwise from the top-left corner.
    static const int col[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    static const int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    const double h = kGripSize / 2.0;
    return QRectF(xs[col[grip]] - h, ys[row[grip]] - h, kGripSize, kGripSize);
}

// Tests the first selected object alone, the one drawn with grips. Two extra pixels on each side
// make the 8-pixel grips easier to hit; where grips of a small object overlap, the lowest number
// wins.
int TPageView::GripAt(const QPoint &viewportPos) const
{
    if (Fselected.isEmpty())
        return -1;
    const TPageViewObject *item = object(Fselected.first());
    if (!item)
        return -1;
    for (int grip = 0; grip < 8; ++grip)
        if (GripRect(item->pageRect(), grip).adjusted(-2, -2, 2, 2).contains(viewportPos))
            return grip;
    return -1;
}

// Compares scene coordinates directly with each item's rect, so the items must stay at position
// (0, 0) and carry their place in the rectangle.
int TPageView::ObjectAt(const QPoint &viewportPos) const
{
    const QPointF p = mapToScene(viewportPos);
    int best = -1;
    for (const TPageViewObject *item : Fobjects) {
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // Later handles lie on top.
        if (item->rect().contains(p))
            best = item->handle();
    }
    return best;
}

void TPageView::UpdateCursor(const QPoint &viewportPos)
{
    // Indexed by grip number, clockwise from the top-left corner. Opposite grips share a shape,
    // for example 0 and 4.
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int grip = GripAt(viewportPos);
    if (grip >= 0)
        viewport()->setCursor(shapes[grip]);
    else if (ObjectAt(viewportPos) >= 0)
        viewport()->setCursor(Qt::SizeAllCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void TPageView::drawForeground(QPainter *painter, const QRectF &)
{
    if (!ObjectMode())
        return;
    painter->save();
    // Work in screen pixels so frames and grips keep their size at any zoom.
    painter->resetTransform();
    if (Fdrag == TDrag::Place && !FplaceRect.isNull()) {
        painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(mapFromScene(QRectF(FplaceRect)).boundingRect());
    }
    for (int i = 0; i < Fselected.size(); ++i) {
        const TPageViewObject *item = object(Fselected.at(i));
        if (!item)
            continue;
        const QRectF frame = mapFromScene(QRectF(item->pageRect())).boundingRect();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        painter->drawRect(frame);
        // Only the object the editor works on can be resized.
        if (i > 0)
            continue;
        painter->setPen(QPen(QColor(0, 60, 160), 1));
        painter->setBrush(Qt::white);
        for (int grip = 0; grip < 8; ++grip)
            painter->drawRect(GripRect(item->pageRect(), grip));
    }
    painter->restore();
}

void TPageView::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl the wheel scrolls as usual, and so does a purely horizontal movement with Ctrl
    // held.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const bool in = event->angleDelta().y() > 0;
    StepZoom(in);
    event->accept();
    emit in ? zoomIn() : zoomOut();
}

void TPageView::mousePressEvent(QMouseEvent *event)
{
    if (FmouseMode == TMouseMode::CropZoom && event->button() == Qt::LeftButton) {
        FbandOrigin = event->position().toPoint();
        // A child of the viewport, so its geometry is in the same coordinates as the mouse events.
        if (!Fband)
            Fband = new QRubberBand(QRubberBand::Rectangle, viewport());
        // Starts empty, so the frame of the previous zoom does not flash up.
        Fband->setGeometry(QRect(FbandOrigin, QSize()));
        Fband->show();
        event->accept();
        return;
    }
    if (ObjectMode()) {
        event->accept();
        setFocus(Qt::MouseFocusReason);
        // Other buttons are swallowed in the object modes and start no drag.
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        // Kept in page pixels, so the drag stays right if the view scrolls or zooms before the
        // release.
        FdragOrigin = PagePoint(pos);
        if (FmouseMode != TMouseMode::Select) {
            if (hasImage()) {
                Fdrag = TDrag::Place;
                FplaceRect = QRect();
            }
            return;
        }
        // Grips come before objects: they stick out over the edge and may lie on top of a
        // neighbour, which would otherwise be picked.
        const int grip = GripAt(pos);
        if (grip >= 0) {
            Fdrag = TDrag::Resize;
            FdragHandle = Fselected.first();
            FdragGrip = grip;
            // Each move is computed from this rectangle and the total distance, so rounding does
            // not add up. The release compares with it to see whether anything changed.
            FdragStartRect = object(FdragHandle)->pageRect();
            return;
        }
        const int handle = ObjectAt(pos);
        if (handle < 0) {
            DeselectAll();
            return;
        }
        // Ctrl or Shift extends the selection. Pressing an object that is already selected leaves
        // the selection alone, so a drag can start without losing it.
        const bool add = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (!Fselected.contains(handle))
            SelectObject(handle, add);
        // The selection handler may have changed what is selected.
        if (!object(handle) || !Fselected.contains(handle))
            return;
        Fdrag = TDrag::Move;
        FdragHandle = handle;
        FdragStartRect = object(handle)->pageRect();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void TPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (Fband && Fband->isVisible()) {
        Fband->setGeometry(QRect(FbandOrigin, event->position().toPoint()).normalized());
        event->accept();
        return;
    }
    if (ObjectMode()) {
        event->accept();
        const QPoint pos = event->position().toPoint();
        const QPoint page = PagePoint(pos);
        const QPoint delta = page - FdragOrigin;
        TPageViewObject *item = object(FdragHandle);
        switch (Fdrag) {
        case TDrag::None:
            if (FmouseMode == TMouseMode::Select)
                UpdateCursor(pos);
            break;
        case TDrag::Place:
            // Works in whichever direction the mouse is dragged: from (100, 80) to (40, 120) gives
            // x 40, y 80, width 60 and height 40.
            FplaceRect = QRect(qMin(FdragOrigin.x(), page.x()), qMin(FdragOrigin.y(), page.y()), qAbs(delta.x()),
                               qAbs(delta.y()));
            viewport()->update();
            break;
        case TDrag::Move:
            // The object may have been removed while the button was held.
            if (item)
                item->setPageRect(FdragStartRect.translated(delta));
            viewport()->update();
            break;
        case TDrag::Resize: {
            if (!item)
                break;
            int left = FdragStartRect.left(), top = FdragStartRect.top();
            // Computed from the width because QRect::right() is one less than left plus width.
            // With left 10 and width 100, right is 110; dragging grip 3 by -130 moves it to -20,
            // and the result starts at -20 with width 30.
            int right = left + FdragStartRect.width(), bottom = top + FdragStartRect.height();
            // Grips 0..7 clockwise from the top-left corner.
            if (FdragGrip == 0 || FdragGrip == 6 || FdragGrip == 7)
                left += delta.x();
            if (FdragGrip >= 2 && FdragGrip <= 4)
                right += delta.x();
            if (FdragGrip <= 2)
                top += delta.y();
            if (FdragGrip >= 4 && FdragGrip <= 6)
                bottom += delta.y();
            // An edge dragged past the other one flips the rectangle; it never gets empty.
            const QRect r(qMin(left, right), qMin(top, bottom), qMax(1, qAbs(right - left)),
                          qMax(1, qAbs(bottom - top)));
            item->setPageRect(r);
            viewport()->update();
            break;
        }
        }
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void TPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (Fband && Fband->isVisible()) {
        // Mouse moves and releases go to the band as long as it is visible, so hiding it also ends
        // the band drag. Its geometry stays readable afterwards.
        Fband->hide();
        const QRect frame = Fband->geometry();
        event->accept();
        // A frame under 4 pixels either way counts as a click and leaves the zoom alone.
        if (frame.width() < 4 || frame.height() < 4 || !hasImage())
            return;
        // Zoom so that the dragged frame fills the view, centred on it.
        const QRectF target = mapToScene(frame).boundingRect();
        // The smaller zoom keeps the whole frame visible; the other direction shows some of the
        // page around it.
        const double z = qMin(FitZoom(int(target.width()), viewport()->width()),
                              FitZoom(int(target.height()), viewport()->height()));
        const double before = Fzoom;
        setZoom(z);
        centerOn(target.center());
        // setZoom may have refused the value, and then neither signal is sent.
        if (Fzoom != before)
            emit Fzoom > before ? zoomIn() : zoomOut();
        return;
    }
    if (ObjectMode()) {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        const TDrag drag = Fdrag;
        // The drag ends before signals go out, so a handler that opens a dialog or moves the mouse
        // does not continue it.
        Fdrag = TDrag::None;
        if (drag == TDrag::Place) {
            const QRect r = FplaceRect;
            FplaceRect = QRect();
            viewport()->update();
            // A plain click places nothing: an object needs a dragged rectangle.
            const QRectF onScreen = mapFromScene(QRectF(r)).boundingRect();
            if (r.width() < 1 || r.height() < 1 || onScreen.width() < 4 || onScreen.height() < 4)
                return;
            const bool box = FmouseMode == TMouseMode::PlaceBox;
            const int handle = AddObject(box ? TViewObjectKind::Box : TViewObjectKind::Picture);
            TPageViewObject *item = object(handle);
            item->setPageRect(r);
            item->setFill(Ftemplate.fillColor, Ftemplate.solidFill, Ftemplate.highlight);
            if (!box)
                item->setPicture(Ftemplate.picture);
            // Sent last, when the rectangle, fill and picture are in place for the handler to
            // read.
            emit newObject(handle);
            return;
        }
        // A click, or an object dragged back to where it began, emits nothing, and neither does
        // one removed during the drag.
        if ((drag == TDrag::Move || drag == TDrag::Resize) && object(FdragHandle)
            && object(FdragHandle)->pageRect() != FdragStartRect)
            emit objectMoveResize(FdragHandle);
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void TPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (FmouseMode == TMouseMode::Select) {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        const int handle = ObjectAt(event->position().toPoint());
        if (handle < 0)
            return;
        // The object double-clicked is the one worked on, whatever the press before did.
        if (!Fselected.contains(handle))
            SelectObject(handle);
        // Handlers of selectionChanged may have emptied the selection; the default of -1 matches
        // no handle.
        if (Fselected.value(0, -1) == handle)
            emit objectDblClick(handle);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void TPageView::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    // A held key also produces repeated release events; those are left out so keyUp means the key
    // was really let go.
    if (!event->isAutoRepeat())
        emit keyUp(event->key());
}
