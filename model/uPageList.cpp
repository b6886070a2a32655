#include "uPageList.h"

#include "uGlobal.h"

#include <algorithm>

TPageList::TPageList(TImageInfoPool *pool, QObject *parent)
    : QAbstractListModel(parent), Fpool(pool ? pool : &ImagePool())
{
    // The pool is about to destroy its pages: forget them first. When the pool object itself
    // goes, QPointer turns null and its aboutToClear has already emptied the list.
    connect(Fpool, &TImageInfoPool::aboutToClear, this, &TPageList::clear);
}

int TPageList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Fitems.size());
}

QVariant TPageList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= Fitems.size())
        return QVariant();
    const Item &item = Fitems.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case CaptionRole:
        return FileNameWithoutExt(item.fileName);
    case Qt::ToolTipRole:
    case FileNameRole:
        return item.fileName;
    case PageRole:
        return QVariant::fromValue(item.page);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> TPageList::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(FileNameRole, "fileName");
    names.insert(CaptionRole, "caption");
    names.insert(PageRole, "page");
    return names;
}

Qt::ItemFlags TPageList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

bool TPageList::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                         const QModelIndex &destinationParent, int destinationChild)
{
    const int n = int(Fitems.size());
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 || sourceRow + count > n
        || destinationChild < 0 || destinationChild > n
        || (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    if (!beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(), destinationChild))
        return false;
    const QList<Item> moved = Fitems.mid(sourceRow, count);
    Fitems.remove(sourceRow, count);
    const int insertAt = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        Fitems.insert(insertAt + i, moved.at(i));
    endMoveRows();
    return true;
}

bool TPageList::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > Fitems.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    Fitems.remove(row, count);
    endRemoveRows();
    return true;
}

TImageInfo *TPageList::page(int row) const
{
    return row >= 0 && row < Fitems.size() ? Fitems.at(row).page : nullptr;
}

QString TPageList::fileName(int row) const
{
    return row >= 0 && row < Fitems.size() ? Fitems.at(row).fileName : QString();
}

QString TPageList::caption(int row) const
{
    return row >= 0 && row < Fitems.size() ? FileNameWithoutExt(Fitems.at(row).fileName) : QString();
}

int TPageList::rowOfPage(const TImageInfo *page) const
{
    for (int i = 0; i < Fitems.size(); ++i)
        if (Fitems.at(i).page == page)
            return i;
    return -1;
}

int TPageList::append(const QString &fileName, TImageInfo *page)
{
    if (!page || !Fpool || !Fpool->contains(page))
        return -1;
    const int row = int(Fitems.size());
    beginInsertRows(QModelIndex(), row, row);
    Fitems.append(Item{fileName, page});
    endInsertRows();
    return row;
}

int TPageList::appendNew(const QString &fileName, std::unique_ptr<TImageInfo> page)
{
    if (!page || !Fpool)
        return -1;
    return append(fileName, Fpool->put(std::move(page)));
}

int TPageList::AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile,
                        const std::function<void(int, int)> &progress)
{
    int added = 0;
    for (int i = 0; i < paths.size(); ++i) {
        if (progress)
            progress(i, int(paths.size()));
        if (appendNew(paths.at(i), MakePageRecord(paths.at(i), i, resourceType, sourceFile)) >= 0)
            ++added;
    }
    return added;
}

bool TPageList::movePage(int from, int to)
{
    if (from == to)
        return from >= 0 && from < Fitems.size();
    // moveRows names the row the item goes before, counted before the move.
    return moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
}

void TPageList::removePages(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        removeRows(*it, 1);
}

void TPageList::clear()
{
    if (Fitems.isEmpty())
        return;
    beginResetModel();
    Fitems.clear();
    endResetModel();
}

TImageInfoList TPageList::GatherPagePool() const
{
    TImageInfoList pages;
    pages.reserve(size_t(Fitems.size()));
    for (const Item &item : Fitems)
        pages.push_back(item.page);
    return pages;
}

void TPageList::StopAllGifs()
{
    for (const Item &item : std::as_const(Fitems))
        item.page->embeddedInfos().stopGifs();
}
