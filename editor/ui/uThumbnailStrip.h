#pragma once
// TThumbnailStrip: the page strip. One column of 150 x 180 thumbnails with their captions over
// a TPageList; several pages can be selected. Thumbnails are decoded in the background for the
// items on screen (and a screen ahead) only. Dragging selected thumbnails reorders the pages
// through the page list's moves; files dragged in from the desktop are handed on, unread, as
// filesDropped.

#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

class TPageList;
class TThumbnailLoader;

class TThumbnailDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TThumbnailDelegate(TThumbnailLoader *loader, QObject *parent);

    static constexpr int kThumbWidth = 150;
    static constexpr int kThumbHeight = 180;
    static constexpr int kMargin = 8;
    static constexpr int kCaptionHeight = 22;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Files whose decoded picture has been painted at least once.
    const QSet<QString> &shownPaths() const { return Fshown; }

private:
    TThumbnailLoader *Floader;
    mutable QSet<QString> Fshown;
};

class TThumbnailStrip : public QListView
{
    Q_OBJECT
public:
    explicit TThumbnailStrip(QWidget *parent = nullptr);
    ~TThumbnailStrip() override;

    void setPageList(TPageList *pages);
    TPageList *pageList() const { return Fpages; }
    TThumbnailLoader *loader() const { return Floader; }

    // The look of the strip: one column, white background, red selection.
    void ApplyStyle();

    int currentRow() const;
    void setCurrentRow(int row);
    // Selected rows, sorted.
    QList<int> selectedRows() const;
    // The lowest selected row, -1 when nothing is selected.
    int FirstSelectedIndex() const;
    // The highest selected row, 0 when nothing is selected.
    int LastSelectedIndex() const;
    // Makes the row current and the only selected one.
    void selectOnly(int row);
    // Moves the selected items, in their order, to just before dropRow (the row count for
    // after the last), as a drag of them does; true when something moved.
    bool MoveSelectedTo(int dropRow);
    // Rows whose thumbnails have been painted from their decoded picture.
    int shownThumbnailCount() const;
    bool thumbnailShown(int row) const;

signals:
    // Files dropped from outside, in drop order (local paths).
    void filesDropped(const QStringList &paths);
    // The user reordered pages by dragging.
    void pagesDragged();
    // Ctrl+A (Ctrl alone) and Delete (no modifier).
    void selectAllRequested();
    void removeRequested();
    // Any click in the strip.
    void stripClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The row a drop at the position goes before (count for after the last).
    int DropRow(const QPoint &pos) const;
    // Asks for the thumbnails of the rows on screen and of one screen below and above.
    void RequestVisible();
    void thumbnailReady(const QString &path);

    TPageList *Fpages = nullptr;
    TThumbnailLoader *Floader;
    TThumbnailDelegate *Fdelegate = nullptr;
    int FdropRow = -1;
};
