#pragma once
// The custom properties list of the author panel as data: two columns, key and value, one row
// per property in list order. The panel shows it; saving, closing and building read it.

#include "uCoverConfig.h"

#include <QAbstractTableModel>

class TCustomList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Columns {
        KeyColumn = 0,
        ValueColumn = 1
    };
    // The author panel offers no more rows than this.
    static constexpr int MaxRows = 20;

    explicit TCustomList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    int count() const { return int(Frows.size()); }
    TCustomInfo item(int row) const;
    // Appends a row; returns its position.
    int append(const TCustomInfo &info);
    void clear();

    // A new content with one entry per row.
    TCustomContent GatherCustomContent() const;
    // Appends one row per entry, without clearing; nothing happens for nullptr.
    void ShowCustomContent(const TCustomContent *content);

private:
    TCustomInfoList Frows;
};
