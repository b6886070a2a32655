/*
 * Paints the page thumbnails and turns mouse, key and drag input into page moves or signals.
 * Scrolling, resizing, inserted rows and a model reset lead to RequestVisible(), which queues file
 * names at the loader; the loader's signals come back to thumbnailReady(), which repaints the rows
 * of that file, and the delegate then fetches the image from the same loader. A drag keeps its
 * target in FdropRow: dragMoveEvent() sets it, paintEvent() draws it as a line and dropEvent()
 * passes it to MoveSelectedTo(). Select all, removal and dropped files are only signalled; the
 * receiver has to act on them.
 */
#include "uThumbnailStrip.h"

#include "uLanguage.h"
#include "uPageList.h"
#include "uThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>

#include <algorithm>

namespace {

const QColor kSelectionColor(0xd0, 0x20, 0x20);
// Marks a drag as the strip's own. dragEnterEvent() tests only that the format is present; the
// drop works from the selection, not from the row numbers in the data.
const char *const kInternalMime = "application/x-quillbox-page-rows";

// A page whose picture is not there: what is missing and where the page expects it.
void PaintMissingPicture(QPainter *painter, const QRect &box, const QString &path)
{
    painter->fillRect(box.adjusted(1, 1, -1, -1), QColor(0xf2, 0xf2, 0xf2));
    const QRect inner = box.adjusted(8, 10, -8, -10);
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(0xa0, 0x20, 0x20));
    // Two text lines are reserved for the bold message, so it can wrap once without running into
    // the path below.
    const QRect title(inner.left(), inner.top(), inner.width(), painter->fontMetrics().height() * 2);
    painter->drawText(title, Qt::AlignCenter | Qt::TextWordWrap, Msg(252));
    font.setBold(false);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter->setFont(font);
    painter->setPen(Qt::darkGray);
    // A path may have no spaces to break at, so breaks inside a word are allowed; otherwise a long
    // path would run out of the box.
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter->drawText(QRectF(inner.left(), title.bottom() + 6, inner.width(), inner.bottom() - title.bottom() - 6),
                      QDir::toNativeSeparators(path), option);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TThumbnailDelegate

TThumbnailDelegate::TThumbnailDelegate(TThumbnailLoader *loader, QObject *parent)
    : QStyledItemDelegate(parent), Floader(loader)
{
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // 166 x 218 pixels for every row. The arguments must stay unused: the view is told that all
    // items are the same size, and RequestVisible() asks with an invalid index.
    return QSize(kThumbWidth + 2 * kMargin, kThumbHeight + kCaptionHeight + 2 * kMargin);
}

void TThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Pen and font change below and in PaintMissingPicture(); the restore at the end keeps them
    // from leaking into the next item.
    painter->save();
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(cell.adjusted(2, 2, -2, -2), kSelectionColor);

    // The thumbnail box, centred in the cell, with a soft shadow behind it.
    const QRect box(cell.left() + (cell.width() - kThumbWidth) / 2, cell.top() + kMargin, kThumbWidth, kThumbHeight);
    // Four offset copies, the farthest and faintest first: alpha is 18 at offset 4 and 72 at
    // offset 1. The white box then covers all but their right and bottom edges.
    for (int i = 4; i >= 1; --i) {
        QColor shadow(0, 0, 0, 18 * (5 - i));
        painter->fillRect(box.translated(i, i), shadow);
    }
    painter->fillRect(box, Qt::white);

    const QString path = index.data(TPageList::FileNameRole).toString();
    const bool missing = index.data(TPageList::PictureMissingRole).toBool();
    // A missing picture is not looked up at the loader. For the others a null image means still
    // pending or failed; a pending one leaves the box white until thumbnailReady() repaints the
    // row.
    const QImage image = missing ? QImage() : Floader->thumbnail(path);
    if (missing) {
        PaintMissingPicture(painter, box, path);
    } else if (!image.isNull()) {
        // The loader decodes to fit the box, so the picture is drawn at its own size, centred:
        // no scaling while painting.
        const QPoint at(box.left() + (box.width() - image.width()) / 2, box.top() + (box.height() - image.height()) / 2);
        painter->drawImage(at, image);
        // Recorded only here, so neither the missing-picture panel nor the question mark counts as
        // shown. The set is mutable because paint() is const.
        Fshown.insert(path);
    } else if (Floader->hasFailed(path)) {
        painter->setPen(Qt::darkGray);
        painter->drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    }
    // Outer black border and the inner border just inside it.
    painter->setPen(QPen(Qt::black, 1));
    // A one pixel pen draws the right and bottom edges one pixel outside the rectangle it is
    // given, hence the extra -1 here and in the inner border.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    painter->drawRect(box.adjusted(2, 2, -3, -3));

    const QRect captionRect(cell.left() + kMargin / 2, box.bottom() + 3, cell.width() - kMargin, kCaptionHeight);
    painter->setPen(selected ? Qt::white : Qt::black);
    const QString caption = index.data(TPageList::CaptionRole).toString();
    painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(caption, Qt::ElideMiddle, captionRect.width()));
    // The focus frame shows which item is current even when it is not selected; its colour
    // switches so that it stands out on red as well as on white.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(selected ? Qt::white : kSelectionColor, 1, Qt::DotLine));
        painter->drawRect(cell.adjusted(3, 3, -4, -4));
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// TThumbnailStrip

TThumbnailStrip::TThumbnailStrip(QWidget *parent)
    : QListView(parent),
      Floader(new TThumbnailLoader(QSize(TThumbnailDelegate::kThumbWidth, TThumbnailDelegate::kThumbHeight), this))
{
    setObjectName(QStringLiteral("iemFiles"));
    Fdelegate = new TThumbnailDelegate(Floader, this);
    setItemDelegate(Fdelegate);
    ApplyStyle();
    // Success and failure both end in a repaint: without the second connection a failed file would
    // keep its blank box instead of getting the question mark.
    connect(Floader, &TThumbnailLoader::thumbnailReady, this, &TThumbnailStrip::thumbnailReady);
    connect(Floader, &TThumbnailLoader::failed, this, &TThumbnailStrip::thumbnailReady);
}

// The loader and the delegate are children of the strip, so QObject deletes them.
TThumbnailStrip::~TThumbnailStrip() = default;

void TThumbnailStrip::ApplyStyle()
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setResizeMode(QListView::Adjust);
    // Spares the view from measuring each item; valid only while sizeHint() is the same for all
    // rows.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there: the column keeps its width, and the bar's first (slow) paint happens when
    // the window opens, not while pages are being added.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // RequestVisible() divides the scroll bar value by the item height, so the value has to be in
    // pixels, not in items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // Drags are started and dropped here (see startDrag/dropEvent), so the model's own
    // drag and drop support is not needed.
    setDragEnabled(true);
    setAcceptDrops(true);
    // paintEvent() draws its own drop line, and Qt's indicator would appear beside it.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // There is no horizontal scroll bar, so the width must hold a whole cell, the vertical bar and
    // the frame.
    setMinimumWidth(TThumbnailDelegate::kThumbWidth + 2 * TThumbnailDelegate::kMargin
                    + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * frameWidth() + 4);
    setFrameShape(QFrame::StyledPanel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Highlight, kSelectionColor);
    p.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(p);
}

void TThumbnailStrip::setPageList(TPageList *pages)
{
    Fpages = pages;
    // The model is set before the connections are made, so the view's own handlers see each change
    // before RequestVisible() runs.
    setModel(pages);
    connect(pages, &QAbstractItemModel::rowsInserted, this, [this] { RequestVisible(); });
    connect(pages, &QAbstractItemModel::modelReset, this, [this] {
        // Requests still waiting belong to the old list and would delay the new pages.
        Floader->cancelPending();
        RequestVisible();
    });
}

int TThumbnailStrip::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TThumbnailStrip::setCurrentRow(int row)
{
    if (!model())
        return;
    // NoUpdate moves the current item and leaves the selection alone, unlike selectOnly().
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

QList<int> TThumbnailStrip::selectedRows() const
{
    QList<int> rows;
    // There is no selection model until setPageList() has set a model.
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows << index.row();
    // The selection lists its indexes by range, not by row: clicking row 5 and then adding row 2
    // can give 5, 2. MoveSelectedTo() and the first and last lookups need ascending rows without
    // repeats.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TThumbnailStrip::FirstSelectedIndex() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

int TThumbnailStrip::LastSelectedIndex() const
{
    // 0 stands for an empty selection as well as for row 0; FirstSelectedIndex() tells the two
    // apart.
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? 0 : rows.last();
}

void TThumbnailStrip::selectOnly(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

bool TThumbnailStrip::thumbnailShown(int row) const
{
    // Decided by file, not by row: once one row has painted a file, every row with that file
    // counts as shown.
    return Fpages && Fdelegate->shownPaths().contains(Fpages->fileName(row));
}

int TThumbnailStrip::shownThumbnailCount() const
{
    // Counts distinct files, so two pages with the same picture add one.
    return int(Fdelegate->shownPaths().size());
}

void TThumbnailStrip::keyPressEvent(QKeyEvent *event)
{
    // Delete on the numeric keypad carries the keypad modifier; masking it out lets that key
    // remove pages too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        emit selectAllRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        emit removeRequested();
        event->accept();
        return;
    }
    // Ctrl+Shift+A must not select all either: leave it to nobody.
    if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier)) {
        // Passed on, the key could reach the base class or a parent and still select everything.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TThumbnailStrip::mousePressEvent(QMouseEvent *event)
{
    // Sent before the base class handles the click, so receivers still see the old selection.
    // Clicks on empty space count too.
    emit stripClicked();
    QListView::mousePressEvent(event);
}

void TThumbnailStrip::startDrag(Qt::DropActions)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    auto *mime = new QMimeData;
    // Rows 3 and 5 are written as "3 5 ".
    QByteArray data;
    for (int row : rows)
        data += QByteArray::number(row) + ' ';
    mime->setData(QString::fromLatin1(kInternalMime), data);
    // The drag takes ownership of the mime data, and Qt deletes the drag itself when it is over.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QImage image = Floader->thumbnail(Fpages->fileName(rows.first()));
    if (!image.isNull())
        drag->setPixmap(QPixmap::fromImage(image.scaled(60, 72, Qt::KeepAspectRatio)));
    // Blocks until the drop or a cancel. The result is ignored on purpose: dropEvent() has already
    // moved the pages, and the base class version would remove the source rows after a move.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    FdropRow = -1;
    viewport()->update();
}

void TThumbnailStrip::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kInternalMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TThumbnailStrip::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        // Kept so that the line drawn and the row used by the drop are the same.
        FdropRow = DropRow(event->position().toPoint());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Scroll when the pointer nears either end.
        const int y = event->position().toPoint().y();
        // Each move event within 30 pixels of an edge scrolls by 20; the scroll bar stops at its
        // ends by itself, and the scrolling also requests the thumbnails coming into view.
        if (y < 30)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 20);
        else if (y > viewport()->height() - 30)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 20);
        viewport()->update();
    } else if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TThumbnailStrip::dragLeaveEvent(QDragLeaveEvent *event)
{
    FdropRow = -1;
    viewport()->update();
    QListView::dragLeaveEvent(event);
}

int TThumbnailStrip::DropRow(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return pos.y() < 0 ? 0 : model()->rowCount();
    // The upper half of an item means before it, the lower half after it: over row 2 the result is
    // 2 or 3.
    const QRect r = visualRect(index);
    return pos.y() < r.center().y() ? index.row() : index.row() + 1;
}

void TThumbnailStrip::dropEvent(QDropEvent *event)
{
    // The row marked by the last move event wins; the pointer position serves only when none was
    // marked.
    const int dropRow = FdropRow >= 0 ? FdropRow : DropRow(event->position().toPoint());
    FdropRow = -1;
    viewport()->update();
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        if (MoveSelectedTo(dropRow))
            emit pagesDragged();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        // Addresses that are not local files are skipped, so the list can be empty and is still
        // sent. The drop position is not passed on.
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        event->acceptProposedAction();
        emit filesDropped(paths);
        return;
    }
    event->ignore();
}

bool TThumbnailStrip::MoveSelectedTo(int dropRow)
{
    if (!Fpages)
        return false;
    // The selected items keep their order and land together before dropRow; each is moved
    // on its own, so the selection and the current item follow them.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    // A block dropped onto or right after itself stays where it is.
    if (rows.last() - rows.first() + 1 == rows.size() && dropRow >= rows.first() && dropRow <= rows.last() + 1)
        return false;
    // Each move shifts other rows, so plain row numbers would go stale; persistent indexes follow
    // their pages.
    QList<QPersistentModelIndex> moving;
    for (int row : rows)
        moving << QPersistentModelIndex(model()->index(row, 0));
    const TImageInfoList before = Fpages->GatherPagePool();
    int target = qBound(0, dropRow, Fpages->count());
    for (const QPersistentModelIndex &index : moving) {
        // Taking out a page above the target shifts the target up by one, hence target - 1. With A
        // B C D E, A and D selected and dropRow 2: A goes from 0 to 1 (B A C D E), target becomes
        // 2, then D goes from 3 to 2, giving B A D C E.
        const int from = index.row();
        const int to = from < target ? target - 1 : target;
        if (from != to)
            Fpages->movePage(from, to);
        target = index.row() + 1;
    }
    // A block dropped onto itself may shuffle and come back: only a new order counts.
    return Fpages->GatherPagePool() != before;
}

void TThumbnailStrip::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (FdropRow < 0 || !model())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 3));
    // The line runs along the top of the target row, along the bottom of the last item for a drop
    // at the end, or near the top edge when the list is empty.
    int y;
    if (FdropRow < model()->rowCount())
        y = visualRect(model()->index(FdropRow, 0)).top();
    else if (model()->rowCount() > 0)
        y = visualRect(model()->index(model()->rowCount() - 1, 0)).bottom();
    else
        y = 2;
    painter.drawLine(4, y, viewport()->width() - 4, y);
}

void TThumbnailStrip::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    RequestVisible();
}

void TThumbnailStrip::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    RequestVisible();
}

void TThumbnailStrip::RequestVisible()
{
    if (!Fpages || Fpages->count() == 0)
        return;
    // Rows of the screen above and below are queued first, the visible ones last, so the
    // visible ones are decoded first.
    const int itemHeight = itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    // With a scroll value of 500 and items 218 high, row 2 is the first visible. The 2 added to
    // the screen's row count covers items cut off at the top and bottom.
    const int firstVisible = qMax(0, verticalScrollBar()->value() / qMax(1, itemHeight));
    const int perScreen = viewport()->height() / qMax(1, itemHeight) + 2;
    const int last = qMin(Fpages->count() - 1, firstVisible + perScreen);
    // The most recent request is served first. With 20 pages, first visible row 2 and 4 rows per
    // screen, the queue gets 10 to 7, then 0 and 1, then 6 to 2, so row 2 is decoded first and far
    // rows last.
    for (int row = qMin(Fpages->count() - 1, last + perScreen); row > last; --row)
        Floader->request(Fpages->fileName(row));
    for (int row = qMax(0, firstVisible - perScreen); row < firstVisible; ++row)
        Floader->request(Fpages->fileName(row));
    for (int row = last; row >= firstVisible; --row)
        Floader->request(Fpages->fileName(row));
}

void TThumbnailStrip::thumbnailReady(const QString &path)
{
    if (!Fpages)
        return;
    // Several items may show the same file.
    for (int row = 0; row < Fpages->count(); ++row)
        if (Fpages->fileName(row) == path)
            update(model()->index(row, 0));
}
