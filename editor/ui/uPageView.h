#pragma once
// TPageView: the page view. It shows the current page image at a zoom in percent and, over
// it, one view object per entry of the page's object list: link areas as filled boxes, every
// other kind as a picture. Object rectangles are in pixels of the page image, whatever the
// zoom. Handles are positions in the view's object store: a new object gets the position after
// the highest one in use or kept; removing the last object frees its position, removing any
// other leaves its position empty for as long as the page is shown. The page's object list
// follows the same rule, so handle h always stands for entry h.

#include <QColor>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>

#include <vector>

class QGraphicsPixmapItem;
class QRubberBand;
class TEmbeddedInfos;
class TGifEmbeddedInfo;

enum class TViewObjectKind { Box, Picture };

class TPageView;

class TPageViewObject : public QGraphicsRectItem
{
public:
    TPageViewObject(TPageView *view, int handle, TViewObjectKind kind);
    ~TPageViewObject() override;

    int handle() const { return Fhandle; }
    TViewObjectKind objectKind() const { return Fkind; }
    int alpha() const { return Falpha; }
    void setAlpha(int alpha);
    QImage picture() const { return Fpicture; }
    void setPicture(const QImage &picture);
    QColor fillColor() const { return FfillColor; }
    bool solidFill() const { return FsolidFill; }
    bool highlight() const { return Fhighlight; }
    void setFill(const QColor &color, bool solid, bool highlight);
    // Rectangle in page pixels.
    QRect pageRect() const { return rect().toRect(); }
    void setPageRect(const QRect &r) { setRect(QRectF(r)); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    friend class TPageView;
    TPageView *Fview;
    int Fhandle;
    TViewObjectKind Fkind;
    int Falpha = 255;
    QImage Fpicture;
    QColor FfillColor = Qt::white;
    bool FsolidFill = false;
    bool Fhighlight = false;
};

class TPageView : public QGraphicsView
{
    Q_OBJECT
public:
    // The image modes of the view: drag the page by hand, or drag a frame to zoom to.
    enum class TMouseMode { Hand, CropZoom };

    explicit TPageView(QWidget *parent = nullptr);
    ~TPageView() override;

    // Loads the page image; false (and the view unchanged) when the file cannot be read.
    bool LoadImage(const QString &file);
    QSize imageSize() const { return FimageSize; }
    QString imageFile() const { return FimageFile; }
    bool hasImage() const { return !FimageSize.isEmpty(); }
    // Removes the image and every object.
    void Clear();

    // Objects.
    void RemoveAllObjects();
    int AddObject(TViewObjectKind kind);
    // The object with the handle; null for a free or empty position.
    TPageViewObject *object(int handle) const;
    // Positions in the store, empty ones included.
    int objectStoreSize() const { return int(Fobjects.size()); }
    // Objects that exist (not the empty positions).
    int objectCount() const;
    void RemoveObject(int handle);
    void SetObjectPictureFile(int handle, const QString &file);

    // Draws the object list of a page: every entry becomes the view object of the same
    // handle (deleted entries keep their handle but stay hidden), the entries' objectId take
    // the handles, and GIF entries animate into their objects. Placeholder pictures come from
    // programFolder + "Resources/".
    void DrawPageObjects(TEmbeddedInfos &infos, const QString &programFolder);
    // Renders a text entry into its view object at the object's size.
    void RedrawTextObject(TEmbeddedInfos &infos, int handle);

    // Zoom in percent; values of 0 or less are ignored.
    double zoom() const { return Fzoom; }
    void setZoom(double percent);
    void FitWidth();
    void FitHeight();

    TMouseMode mouseMode() const { return FmouseMode; }
    void setMouseMode(TMouseMode mode);

    // Called by the view's own items when something else destroys them (a cleared scene), so
    // the view never keeps a dangling item.
    void ObjectDestroyed(TPageViewObject *item);
    void ImageDestroyed(QGraphicsPixmapItem *item);

public slots:
    // Frame handler of the GIF objects drawn on this view.
    void OnGifFrameChanged(qint32 handle, const QString &frameFile);

signals:
    // The view changed its zoom by itself (mouse wheel with Ctrl, or a dragged frame).
    void zoomIn();
    void zoomOut();
    // A GIF frame could not be shown.
    void gifFrameFailed();
    // A GIF shown on the page could not be split into frames (too many, too large, damaged):
    // it keeps the placeholder; text names the file and the reason.
    void gifRefused(const QString &text);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ApplyZoom();
    // Fits the page's width (Horizontal) or height (Vertical) into the view.
    void Fit(Qt::Orientation along);
    void DisconnectGifs();
    // Splits the GIF into frames on a worker thread; the object drawn with handle takes them
    // when it is still on the page.
    void ExtractGifFrames(TGifEmbeddedInfo *gif, int handle);
    QString ResourcePath(const QString &name) const;

    QGraphicsScene *Fscene;
    QGraphicsPixmapItem *Fimage = nullptr;
    QSize FimageSize;
    QString FimageFile;
    std::vector<TPageViewObject *> Fobjects;
    std::vector<QPointer<TGifEmbeddedInfo>> Fgifs;
    QString FprogramFolder;
    double Fzoom = 100;
    TMouseMode FmouseMode = TMouseMode::Hand;
    QRubberBand *Fband = nullptr;
    QPoint FbandOrigin;
};
