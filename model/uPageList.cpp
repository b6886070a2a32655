/*
 * Presents the magazine's pages as a flat Qt list model whose order is the reading order, separate
 * from the pool's insertion order. Entries pair a file name with a pointer the pool owns, so
 * removing a row leaves the page alive in the pool. Pages enter through append or setEntries,
 * which accept only pages the pool holds, and leave by row removal or when the pool announces that
 * it will clear. Missing pictures are found by checking the disk and can be matched again to files
 * under a chosen folder.
 */
#include "uPageList.h"

#include "uGlobal.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The folder names of a path, last first; stored paths may come from Windows.
QStringList FoldersUpward(const QString &path)
{
    // Backslashes become slashes first so both path styles split alike. "C:\Mag\May\p1.png" yields
    // May, Mag, C: once the file name is dropped and the rest reversed.
    QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast();
    std::reverse(parts.begin(), parts.end());
    return parts;
}

// How many folder names, counted upward from the file, two paths share (without regard to case).
int SharedFolders(const QStringList &a, const QStringList &b)
{
    // Counting stops at the first difference: May, Mag, C: against may, Mag, Backup gives 2.
    int n = 0;
    while (n < a.size() && n < b.size() && a.at(n).compare(b.at(n), Qt::CaseInsensitive) == 0)
        ++n;
    return n;
}

} // namespace

// A null pool selects the program-wide one, creating it if needed.
TPageList::TPageList(TImageInfoPool *pool, QObject *parent)
    : QAbstractListModel(parent), Fpool(pool ? pool : &ImagePool())
{
    // The pool is about to destroy its pages: forget them first. When the pool object itself
    // goes, QPointer turns null and its aboutToClear has already emptied the list.
    connect(Fpool, &TImageInfoPool::aboutToClear, this, &TPageList::clear);
}

int TPageList::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(Fitems.size());
}

QVariant TPageList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= Fitems.size())
        return QVariant();
    const TPageEntry &item = Fitems.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case CaptionRole:
        return FileNameWithoutExt(item.fileName);
    case Qt::ToolTipRole:
    case FileNameRole:
        return item.fileName;
    case PageRole:
        return QVariant::fromValue(item.page);
    case PictureMissingRole:
        // Looks at the disk on each request, so the answer can change without a dataChanged
        // signal.
        return item.page && item.page->pictureMissing();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> TPageList::roleNames() const
{
    // Starts from the inherited names so that views using the standard roles keep working.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(FileNameRole, "fileName");
    names.insert(CaptionRole, "caption");
    names.insert(PageRole, "page");
    names.insert(PictureMissingRole, "pictureMissing");
    return names;
}

Qt::ItemFlags TPageList::flags(const QModelIndex &index) const
{
    // Only the empty root index takes drops, so a dragged page lands between rows and never on top
    // of another page.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

bool TPageList::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                         const QModelIndex &destinationParent, int destinationChild)
{
    const int n = int(Fitems.size());
    // Destinations from sourceRow to sourceRow + count would leave the order unchanged, and Qt
    // does not allow beginMoveRows for them.
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 || sourceRow + count > n
        || destinationChild < 0 || destinationChild > n
        || (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    if (!beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(), destinationChild))
        return false;
    const QList<TPageEntry> moved = Fitems.mid(sourceRow, count);
    Fitems.remove(sourceRow, count);
    // destinationChild counts rows before the removal, so a downward move shifts by count. Moving
    // rows 0 and 1 of A B C D E to 4 leaves C D E, inserts at 2 and gives C D A B E.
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
    // A page appended twice is found at its first row, since append does not reject duplicates.
    for (int i = 0; i < Fitems.size(); ++i)
        if (Fitems.at(i).page == page)
            return i;
    return -1;
}

int TPageList::append(const QString &fileName, TImageInfo *page)
{
    // Refusing null and foreign pages here lets other methods use the entry's pointer directly,
    // and ensures aboutToClear covers each stored page.
    if (!page || !Fpool || !Fpool->contains(page))
        return -1;
    const int row = int(Fitems.size());
    beginInsertRows(QModelIndex(), row, row);
    Fitems.append(TPageEntry{fileName, page});
    endInsertRows();
    return row;
}

int TPageList::appendNew(const QString &fileName, std::unique_ptr<TImageInfo> page)
{
    if (!page || !Fpool)
        return -1;
    // The page has to be in the pool before append is called, because append checks for it there.
    return append(fileName, Fpool->put(std::move(page)));
}

int TPageList::AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile,
                        const std::function<void(int, int)> &progress)
{
    int added = 0;
    for (int i = 0; i < paths.size(); ++i) {
        // Reported before each page is added, so the first value runs from 0 to size - 1 and the
        // total itself is never reported.
        if (progress)
            progress(i, int(paths.size()));
        if (appendNew(paths.at(i), MakePageRecord(paths.at(i), i, resourceType, sourceFile)) >= 0)
            ++added;
    }
    return added;
}

// Here to is the row the page ends up in. With four rows, moving 1 to 3 passes destination 4 to
// moveRows, which inserts at 3 after the removal.
bool TPageList::movePage(int from, int to)
{
    // Staying in place counts as success for an existing row, whereas moveRows would refuse it.
    if (from == to)
        return from >= 0 && from < Fitems.size();
    // moveRows names the row the item goes before, counted before the move.
    return moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
}

void TPageList::removePages(QList<int> rows)
{
    // Rows go from the highest down so that the remaining numbers stay valid, and duplicates are
    // dropped first because a repeated number would remove the next page as well. For 3, 1, 3 the
    // removals are 3, then 1. Numbers outside the list are ignored by removeRows.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        removeRows(*it, 1);
}

void TPageList::setEntries(const QList<TPageEntry> &entries)
{
    beginResetModel();
    Fitems.clear();
    // Entries without a page in this pool are skipped silently, so the resulting list may be
    // shorter than the one passed in.
    for (const TPageEntry &entry : entries)
        if (entry.page && Fpool && Fpool->contains(entry.page))
            Fitems.append(entry);
    endResetModel();
}

void TPageList::clear()
{
    // Avoids a needless model reset, which would cost attached views their selection and scroll
    // position.
    if (Fitems.isEmpty())
        return;
    beginResetModel();
    Fitems.clear();
    endResetModel();
}

TImageInfoList TPageList::GatherPagePool() const
{
    // Follows the list's current order and leaves out pages that are in the pool but no longer
    // listed.
    TImageInfoList pages;
    pages.reserve(size_t(Fitems.size()));
    for (const TPageEntry &item : Fitems)
        pages.push_back(item.page);
    return pages;
}

void TPageList::StopAllGifs()
{
    for (const TPageEntry &item : std::as_const(Fitems))
        item.page->embeddedInfos().stopGifs();
}

QList<int> TPageList::missingPictureRows() const
{
    QList<int> rows;
    for (int row = 0; row < Fitems.size(); ++row)
        if (Fitems.at(row).page && Fitems.at(row).page->pictureMissing())
            rows << row;
    return rows;
}

void TPageList::relocatePicture(int row, const QString &path)
{
    if (row < 0 || row >= Fitems.size())
        return;
    TPageEntry &item = Fitems[row];
    if (item.page) {
        // An image page is its own resource, so both paths move together; a PDF page keeps naming
        // its PDF. The comparison has to come before setResourceImage overwrites the old path.
        if (item.page->resourceFile() == item.page->resourceImage())
            item.page->setResourceFile(path);
        item.page->setResourceImage(path);
    }
    item.fileName = path;
    // No roles are named, which tells views that all of them may have changed, including caption
    // and missing state.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int TPageList::RelocateMissingPictures(const QString &folder)
{
    const QList<int> rows = missingPictureRows();
    if (rows.isEmpty() || folder.isEmpty())
        return 0;
    // Names are lowered here, on the found files and at lookup, so matching ignores case.
    // Collecting them first means only relevant files from the folder tree are kept.
    QSet<QString> wanted;
    for (int row : rows)
        wanted.insert(FileNamePart(Fitems.at(row).page->resourceImage()).toLower());
    QStringList files;
    ListFilesRecursive(folder, &files);
    // One name may occur in several folders, so each path is kept as a candidate.
    QMultiHash<QString, QString> found;
    for (const QString &file : std::as_const(files)) {
        const QString name = FileNamePart(file).toLower();
        if (wanted.contains(name))
            found.insert(name, file);
    }
    int relocated = 0;
    for (int row : rows) {
        const QString stored = Fitems.at(row).page->resourceImage();
        const QStringList candidates = found.values(FileNamePart(stored).toLower());
        if (candidates.isEmpty())
            continue;
        const QStringList storedFolders = FoldersUpward(stored);
        // Equal matches fall to the first path in name order, so the choice never depends on
        // the order the folder was listed in.
        QString best;
        // Starts below zero so that a candidate sharing no folder is still accepted. For a stored
        // D:/Mag/May/p1.png, E:/New/May/p1.png scores 1 and beats E:/New/June/p1.png with 0.
        int bestShared = -1;
        for (const QString &candidate : candidates) {
            const int shared = SharedFolders(storedFolders, FoldersUpward(candidate));
            if (shared > bestShared || (shared == bestShared && candidate < best)) {
                best = candidate;
                bestShared = shared;
            }
        }
        relocatePicture(row, best);
        ++relocated;
    }
    return relocated;
}
