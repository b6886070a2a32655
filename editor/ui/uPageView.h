#pragma once
// TPageView: the page view. It shows the current page image at a zoom in percent and, over
// it, one view object per entry of the page's object list: link areas as filled boxes, every
// other kind as a picture. Object rectangles are in pixels of the page image, whatever the
// zoom. Handles are positions in the view's object store: a new object gets the position after
// the highest one in use or kept; removing the last object frees its position, removing any
// other leaves its position empty for as long as the page is shown. The page's object list
// follows the same rule, so handle h always stands for entry h.
// Besides its two image modes the view has three object modes: select (click to select, drag
// to move, drag a grip to resize), and place a box or a picture by dragging a rectangle.

#include <QColor>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointer>

#include <vector>

class QGraphicsItem;
class TPageImageItem;
class QRubberBand;
class TEmbeddedInfos;
class TGifEmbeddedInfo;

enum class TViewObjectKind {
    Box,
    Picture
};

class TPageView;

// What an object placed by the user starts as.
struct TObjectTemplate {
    QColor fillColor = Qt::white;
    bool solidFill = false;
    bool highlight = false;
    QImage picture;
};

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
    // The image modes of the view (drag the page by hand, or drag a frame to zoom to) and the
    // object modes (select, move and resize; place a box; place a picture).
    enum class TMouseMode {
        Hand,
        CropZoom,
        Select,
        PlaceBox,
        PlacePicture
    };

    explicit TPageView(QWidget *parent = nullptr);
    ~TPageView() override;

    // Loads the page image; false (and the view unchanged) when the file cannot be read, with
    // the reason in loadError(). imageSize() is the picture's own size; a picture too large to
    // hold whole is decoded at a reduced resolution and drawn over that size.
    bool LoadImage(const QString &file);
    QString loadError() const { return FloadError; }
    // The picture as decoded (at most about 36 megapixels).
    QImage shownPicture() const;
    // A text shown in the middle of the view while it has no picture (empty: none). Loading a
    // picture removes it.
    void ShowMessage(const QString &text);
    QString message() const { return Fmessage; }
    QSize imageSize() const { return FimageSize; }
    QString imageFile() const { return FimageFile; }
    // The program folder whose Resources/ gave the placeholder pictures of the last drawing.
    QString programFolder() const { return FprogramFolder; }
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
    // Puts a new object of the kind at the handle, which must be an empty position, a hidden
    // one or the position after the last (as when a removed object comes back).
    int InsertObjectAt(int handle, TViewObjectKind kind);
    void SetObjectPictureFile(int handle, const QString &file);

    // The picture and fill of the next object the user places.
    void setObjectTemplate(const TObjectTemplate &objectTemplate) { Ftemplate = objectTemplate; }
    TObjectTemplate objectTemplate() const { return Ftemplate; }

    // Selected handles, in the order they were selected.
    QList<int> selectedObjects() const { return Fselected; }
    // Selects the object (adding it to the selection when `add`); hidden objects cannot be
    // selected. Emits selectionChanged when the selection changes.
    void SelectObject(int handle, bool add = false);
    void Deselect(int handle);
    void DeselectAll();

    // Draws the object list of a page: every entry becomes the view object of the same
    // handle (deleted entries keep their handle but stay hidden), the entries' objectId take
    // the handles, and GIF entries animate into their objects. Placeholder pictures come from
    // programFolder + "Resources/".
    void DrawPageObjects(TEmbeddedInfos &infos, const QString &programFolder);
    // Gives the view object of the handle the look of its entry: picture (or box fill) by
    // kind, and alpha; the rectangle stays. Text objects are rendered at the object's size.
    void DrawObjectLook(TEmbeddedInfos &infos, int handle);
    // Renders a text entry into its view object at the object's size.
    void RedrawTextObject(TEmbeddedInfos &infos, int handle);

    // Zoom in percent; values of 0 or less are ignored. A zoom set from outside ends the fit
    // mode.
    double zoom() const { return Fzoom; }
    void setZoom(double percent);
    // One zoom step in or out (the zoom bar's buttons, the mouse wheel with Ctrl); the steps
    // stop at the fit zooms of the page.
    void StepZoom(bool in);
    // How the view keeps the page fitted: a new view fits the whole page, and the mode chosen
    // stays for the next page and when the view changes size, until a zoom is set.
    enum class TFitMode {
        None,
        Page,
        Width,
        Height,
    };
    TFitMode fitMode() const { return FfitMode; }
    void setFitMode(TFitMode mode);
    void FitWidth();
    void FitHeight();
    void FitPage();

    TMouseMode mouseMode() const { return FmouseMode; }
    void setMouseMode(TMouseMode mode);

    // Called by the view's own items when something else destroys them (a cleared scene), so
    // the view never keeps a dangling item.
    void ObjectDestroyed(TPageViewObject *item);
    void ImageDestroyed(QGraphicsItem *item);

public slots:
    // Frame handler of the GIF objects drawn on this view.
    void OnGifFrameChanged(qint32 handle, const QString &frameFile);

signals:
    // The view changed its zoom by itself (mouse wheel with Ctrl, or a dragged frame).
    void zoomIn();
    void zoomOut();
    // The fit mode fitted the page again (another page, another view size).
    void refitted();
    // A GIF frame could not be shown.
    void gifFrameFailed();
    // A GIF shown on the page could not be split into frames (too many, too large, damaged):
    // it keeps the placeholder; text names the file and the reason.
    void gifRefused(const QString &text);
    // Object modes: the user placed an object; the selection changed; the user moved or
    // resized an object; the user double-clicked an object.
    void newObject(int handle);
    void selectionChanged();
    void objectMoveResize(int handle);
    void objectDblClick(int handle);
    void mouseModeChanged();
    void keyUp(int key);
    // Every object was removed (another page is about to be drawn, or none).
    void objectsCleared();
    // A page's object list was drawn: its entries stand at the view's handles now.
    void objectsDrawn(TEmbeddedInfos *infos);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    // Grips of the selected object: 0..7 clockwise from the top-left corner, -1 for none.
    int GripAt(const QPoint &viewportPos) const;
    QRectF GripRect(const QRect &pageRect, int grip) const;
    // The topmost object that can be selected under a viewport point; -1 for none.
    int ObjectAt(const QPoint &viewportPos) const;
    QPoint PagePoint(const QPoint &viewportPos) const;
    bool ObjectMode() const;
    void UpdateCursor(const QPoint &viewportPos);

    void ApplyZoom();
    // The zoom at which the page's width (Horizontal) or height (Vertical) fills the view.
    double FitZoomAlong(Qt::Orientation along) const;
    // Applies the fit mode's zoom; false when there is nothing to fit.
    bool Refit();
    void DisconnectGifs();
    // Splits the GIF into frames on a worker thread; the object drawn with handle takes them
    // when it is still on the page.
    void ExtractGifFrames(TGifEmbeddedInfo *gif, int handle);
    QString ResourcePath(const QString &name) const;

    QGraphicsScene *Fscene;
    TPageImageItem *Fimage = nullptr;
    // Why the last LoadImage failed; the text shown on a view without a picture.
    QString FloadError;
    QString Fmessage;
    QSize FimageSize;
    QString FimageFile;
    std::vector<TPageViewObject *> Fobjects;
    std::vector<QPointer<TGifEmbeddedInfo>> Fgifs;
    QString FprogramFolder;
    double Fzoom = 100;
    TFitMode FfitMode = TFitMode::Page;
    bool Frefitting = false;
    TMouseMode FmouseMode = TMouseMode::Hand;
    QRubberBand *Fband = nullptr;
    QPoint FbandOrigin;

    TObjectTemplate Ftemplate;
    QList<int> Fselected;
    // Mouse drag in the object modes.
    enum class TDrag {
        None,
        Move,
        Resize,
        Place
    };
    TDrag Fdrag = TDrag::None;
    int FdragHandle = -1;
    int FdragGrip = -1;
    QPoint FdragOrigin; // page pixels
    QRect FdragStartRect; // page pixels
    QRect FplaceRect; // page pixels, while placing
};
