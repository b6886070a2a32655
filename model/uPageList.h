#pragma once
// The magazine's pages in magazine order: the list the thumbnail strip shows and that saving,
// exporting and building walk. It refers to pages that a TImageInfoPool owns.

#include "uImageInfoPool.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

Q_DECLARE_METATYPE(TImageInfo *)

// One row of the list: the picture shown for the page, and the page.
struct TPageEntry {
    QString fileName;
    TImageInfo *page = nullptr;
};

class TPageList : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        FileNameRole = Qt::UserRole + 1, // full path of the picture shown for the page
        CaptionRole, // file name without folder and extension
        PageRole, // TImageInfo*, not owned
        PictureMissingRole, // bool: the page's picture is not there
        ThumbnailPathRole = FileNameRole,
    };

    // Pages come from the given pool (the program-wide one by default); when that pool is
    // cleared or destroyed the list empties itself first, so it never keeps a dead page.
    explicit TPageList(TImageInfoPool *pool = nullptr, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;
    // Removes items only; their pages stay in the pool.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    int count() const { return int(Fitems.size()); }
    TImageInfo *page(int row) const;
    QString fileName(int row) const;
    QString caption(int row) const;
    int rowOfPage(const TImageInfo *page) const;
    TImageInfoPool *pool() const { return Fpool; }

    // Appends an item for a page the pool already owns; returns its row (-1 when refused:
    // null page or a page the pool does not own).
    int append(const QString &fileName, TImageInfo *page);
    // Puts a new page into the pool and appends it; returns its row.
    int appendNew(const QString &fileName, std::unique_ptr<TImageInfo> page);
    // One new page per path, filled by MakePageRecord; progress(i, n) is called before each.
    // Returns the number of pages added.
    int AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile,
                 const std::function<void(int, int)> &progress = {});
    // Moves one item; "to" is the row the item has afterwards.
    bool movePage(int from, int to);
    // Removes the items at the given rows (any order, duplicates ignored).
    void removePages(QList<int> rows);
    // Empties the list; the pages stay in the pool.
    void clear();
    // The rows in order; setEntries makes the list exactly these rows again (an undo), leaving
    // out pages the pool does not own.
    QList<TPageEntry> entries() const { return Fitems; }
    void setEntries(const QList<TPageEntry> &entries);

    // Rows of the pages whose picture is missing (TImageInfo::pictureMissing), in order.
    QList<int> missingPictureRows() const;
    // The page at row is shown by the picture at path from now on. Its source file follows
    // when it named the same file (a page made from a picture is its own source).
    void relocatePicture(int row, const QString &path);
    // Looks through folder and all folders below it for the missing pictures, by file name
    // without regard to case, and relocates every page whose picture is found there. Where
    // several files have the name, the one whose folders match the stored path's the furthest
    // up wins. Returns the number of pages relocated.
    int RelocateMissingPictures(const QString &folder);

    // The pages in list order, not owned.
    TImageInfoList GatherPagePool() const;
    // Stops the frame timers of the GIF objects on every page of the list.
    void StopAllGifs();

private:
    QPointer<TImageInfoPool> Fpool;
    QList<TPageEntry> Fitems;
};
