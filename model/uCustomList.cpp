/*
 * Presents a vector of key/value properties as an editable two-column table for Qt views. Edits,
 * appends, removals and clearing change Frows and announce the change with the matching Qt
 * signals, so attached views stay in step. Loading goes through append one entry at a time, and
 * gathering copies the rows back out into a separate content object.
 */
#include "uCustomList.h"

TCustomList::TCustomList(QObject *parent) : QAbstractTableModel(parent)
{
}

int TCustomList::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : count();
}

int TCustomList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TCustomList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const TCustomInfo &info = Frows[size_t(index.row())];
    return index.column() == KeyColumn ? info.key : info.value;
}

bool TCustomList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= count() || role != Qt::EditRole)
        return false;
    TCustomInfo &info = Frows[size_t(index.row())];
    (index.column() == KeyColumn ? info.key : info.value) = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TCustomList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == KeyColumn ? QStringLiteral("Key") : QStringLiteral("Value");
}

Qt::ItemFlags TCustomList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TCustomList::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count())
        return false;
    // Qt expects the last row inclusively, so removing 2 rows from row 3 announces 3 to 4. The
    // announcement has to come before the erase.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    Frows.erase(Frows.begin() + row, Frows.begin() + row + count);
    endRemoveRows();
    return true;
}

TCustomInfo TCustomList::item(int row) const
{
    return row >= 0 && row < count() ? Frows[size_t(row)] : TCustomInfo();
}

int TCustomList::append(const TCustomInfo &info)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    Frows.push_back(info);
    endInsertRows();
    return row;
}

void TCustomList::clear()
{
    // An empty list skips the reset, which would make views drop their selection for nothing.
    if (Frows.empty())
        return;
    beginResetModel();
    Frows.clear();
    endResetModel();
}

TCustomContent TCustomList::GatherCustomContent() const
{
    TCustomContent content;
    for (const TCustomInfo &info : Frows)
        content.Add(info);
    return content;
}

void TCustomList::ShowCustomContent(const TCustomContent *content)
{
    if (!content)
        return;
    // Rows already present stay in front: 3 rows and a content of 2 entries give 5 rows.
    for (const TCustomInfo &info : content->list())
        append(info);
}
