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
    setPen(Qt::NoPen);
    setZValue(1 + handle);
}

TPageViewObject::~TPageViewObject()
{
    if (Fview)
        Fview->ObjectDestroyed(this);
}

namespace {

// The page image; tells its view when something else (a cleared scene) destroys it.
class TPageImageItem : public QGraphicsPixmapItem
{
public:
    explicit TPageImageItem(TPageView *view) : Fview(view) {}
    ~TPageImageItem() override
    {
        if (Fview)
            Fview->ImageDestroyed(this);
    }
    QPointer<TPageView> Fview;
};

} // namespace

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

void TPageViewObject::setFill(const QColor &color, bool solid, bool highlight)
{
    FfillColor = color;
    FsolidFill = solid;
    Fhighlight = highlight;
    update();
}

void TPageViewObject::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    painter->save();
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
    setMouseMode(TMouseMode::Hand);
}

TPageView::~TPageView()
{
    DisconnectGifs();
    // The scene goes with the view: its items must not call back into a half-destroyed view.
    for (TPageViewObject *item : Fobjects)
        if (item)
            item->Fview = nullptr;
    if (Fimage)
        static_cast<TPageImageItem *>(Fimage)->Fview = nullptr;
}

void TPageView::ObjectDestroyed(TPageViewObject *item)
{
    for (TPageViewObject *&slot : Fobjects)
        if (slot == item)
            slot = nullptr;
    // Everything gone (the scene was cleared): the next page starts again at handle 0.
    if (std::all_of(Fobjects.begin(), Fobjects.end(), [](auto *p) { return p == nullptr; })) {
        Fobjects.clear();
        DisconnectGifs();
    }
}

void TPageView::ImageDestroyed(QGraphicsPixmapItem *item)
{
    if (item != Fimage)
        return;
    Fimage = nullptr;
    FimageSize = QSize();
    FimageFile.clear();
}

bool TPageView::LoadImage(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    if (!Fimage) {
        Fimage = new TPageImageItem(this);
        Fscene->addItem(Fimage);
        Fimage->setZValue(0);
        Fimage->setTransformationMode(Qt::SmoothTransformation);
    }
    Fimage->setPixmap(QPixmap::fromImage(image));
    FimageSize = image.size();
    FimageFile = file;
    Fscene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(FimageSize)));
    return true;
}

void TPageView::Clear()
{
    RemoveAllObjects();
    delete Fimage; // ImageDestroyed forgets it
    Fscene->setSceneRect(QRectF());
}

void TPageView::DisconnectGifs()
{
    for (const QPointer<TGifEmbeddedInfo> &gif : Fgifs)
        if (gif)
            disconnect(gif, &TGifEmbeddedInfo::OnFrameChanged, this, &TPageView::OnGifFrameChanged);
    Fgifs.clear();
}

void TPageView::RemoveAllObjects()
{
    DisconnectGifs();
    std::vector<TPageViewObject *> objects;
    objects.swap(Fobjects);
    for (TPageViewObject *item : objects) {
        if (item) {
            item->Fview = nullptr;
            delete item;
        }
    }
}

int TPageView::AddObject(TViewObjectKind kind)
{
    const int handle = int(Fobjects.size());
    auto *item = new TPageViewObject(this, handle, kind);
    Fscene->addItem(item);
    Fobjects.push_back(item);
    return handle;
}

TPageViewObject *TPageView::object(int handle) const
{
    return handle >= 0 && handle < int(Fobjects.size()) ? Fobjects[size_t(handle)] : nullptr;
}

int TPageView::objectCount() const
{
    return int(std::count_if(Fobjects.begin(), Fobjects.end(), [](auto *item) { return item != nullptr; }));
}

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
}

void TPageView::SetObjectPictureFile(int handle, const QString &file)
{
    if (TPageViewObject *item = object(handle))
        item->setPicture(QImage(file));
}

QString TPageView::ResourcePath(const QString &name) const
{
    return FprogramFolder + QStringLiteral("Resources/") + name;
}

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
            item->setVisible(false);
            continue;
        }
        info->setObjectId(handle);
        item->setPageRect(QRect(RoundHalfEven(info->left()), RoundHalfEven(info->top()),
                                RoundHalfEven(info->width()), RoundHalfEven(info->height())));
        item->setAlpha(TransparencyToAlpha(info->transparency()));
        if (info->isDelete()) {
            // Keeps its handle so that later entries keep theirs, but is neither shown nor
            // selectable.
            item->setVisible(false);
            item->setEnabled(false);
            continue;
        }
        switch (info->kind()) {
        case TEmbeddedKind::Link:
            item->setFill(QColor(255, 255, 0), true, true);
            break;
        case TEmbeddedKind::Text:
            RedrawTextObject(infos, handle);
            break;
        case TEmbeddedKind::Image: {
            const QString file = embedded_cast<TImageEmbeddedInfo>(info)->resourceFile();
            item->setPicture(QImage(!file.isEmpty() && QFileInfo::exists(file) ? file : ResourcePath(QStringLiteral("image.bmp"))));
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
            if (merged.isEmpty() || !QFileInfo::exists(merged))
                merged = ResourcePath(QStringLiteral("videoPlayer.bmp"));
            item->setPicture(QImage(merged));
            break;
        }
        case TEmbeddedKind::Gif: {
            auto *gif = embedded_cast<TGifEmbeddedInfo>(info);
            connect(gif, &TGifEmbeddedInfo::OnFrameChanged, this, &TPageView::OnGifFrameChanged,
                    Qt::UniqueConnection);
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
}

void TPageView::ExtractGifFrames(TGifEmbeddedInfo *gif, int handle)
{
    struct TFrames {
        QStringList files;
        QString error;
    };
    const QString file = gif->resourceFile();
    auto *watcher = new QFutureWatcher<TFrames>(this);
    connect(watcher, &QFutureWatcher<TFrames>::finished, this, [this, watcher, file, handle, target = QPointer(gif)] {
        watcher->deleteLater();
        const TFrames made = watcher->result();
        // The page may have changed, or the object may name another file by now.
        const bool shown = target && std::find(Fgifs.begin(), Fgifs.end(), target) != Fgifs.end();
        if (!shown || target->resourceFile() != file || target->framesExtracted())
            return;
        if (!made.error.isEmpty()) {
            emit gifRefused(made.error);
            return;
        }
        target->setExtractedFrames(made.files);
        if (TPageViewObject *item = object(handle); item && target->frameCount() > 0) {
            item->setPicture(QImage(target->getFrameBitmap()));
            target->startTimer();
        }
    });
    watcher->setFuture(QtConcurrent::run([file]() -> TFrames {
        try {
            return {TGifEmbeddedInfo::ExtractFrameFiles(file), QString()};
        } catch (const QbError &error) {
            return {QStringList(), error.text()};
        }
    }));
}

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
    setTransform(QTransform::fromScale(Fzoom / 100.0, Fzoom / 100.0));
}

void TPageView::setZoom(double percent)
{
    if (percent <= 0)
        return;
    Fzoom = percent;
    ApplyZoom();
}

void TPageView::Fit(Qt::Orientation along)
{
    if (!hasImage())
        return;
    const bool width = along == Qt::Horizontal;
    const int size = width ? FimageSize.width() : FimageSize.height();
    const int across = width ? FimageSize.height() : FimageSize.width();
    int room = width ? viewport()->width() : viewport()->height();
    const int roomAcross = width ? viewport()->height() : viewport()->width();
    QScrollBar *acrossBar = width ? verticalScrollBar() : horizontalScrollBar();
    const Qt::ScrollBarPolicy policy = width ? verticalScrollBarPolicy() : horizontalScrollBarPolicy();
    // The page will overflow the other way at this zoom: leave room for that scroll bar.
    if (FitZoom(size, room) * across / 100.0 > roomAcross && policy != Qt::ScrollBarAlwaysOff
        && !acrossBar->isVisible())
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setZoom(FitZoom(size, room));
}

void TPageView::FitWidth()
{
    Fit(Qt::Horizontal);
}

void TPageView::FitHeight()
{
    Fit(Qt::Vertical);
}

void TPageView::setMouseMode(TMouseMode mode)
{
    FmouseMode = mode;
    // Hand mode drags the page; the frame mode draws its own band, so no drag mode then.
    setDragMode(mode == TMouseMode::Hand ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
    viewport()->setCursor(mode == TMouseMode::Hand ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void TPageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const bool in = event->angleDelta().y() > 0;
    setZoom(Fzoom * (in ? 1.25 : 0.8));
    event->accept();
    emit in ? zoomIn() : zoomOut();
}

void TPageView::mousePressEvent(QMouseEvent *event)
{
    if (FmouseMode == TMouseMode::CropZoom && event->button() == Qt::LeftButton) {
        FbandOrigin = event->position().toPoint();
        if (!Fband)
            Fband = new QRubberBand(QRubberBand::Rectangle, viewport());
        Fband->setGeometry(QRect(FbandOrigin, QSize()));
        Fband->show();
        event->accept();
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
    QGraphicsView::mouseMoveEvent(event);
}

void TPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (Fband && Fband->isVisible()) {
        Fband->hide();
        const QRect frame = Fband->geometry();
        event->accept();
        if (frame.width() < 4 || frame.height() < 4 || !hasImage())
            return;
        // Zoom so that the dragged frame fills the view, centred on it.
        const QRectF target = mapToScene(frame).boundingRect();
        const double z = qMin(FitZoom(int(target.width()), viewport()->width()),
                              FitZoom(int(target.height()), viewport()->height()));
        const double before = Fzoom;
        setZoom(z);
        centerOn(target.center());
        if (Fzoom != before)
            emit Fzoom > before ? zoomIn() : zoomOut();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}
