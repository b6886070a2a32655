/*
 * Keeps keys and values in two parallel lists, where an index found in one addresses the other, so
 * both must grow and be cleared together.
 */
#include "uStringMap.h"

void TStringMap::Clear()
{
    FkeyList.clear();
    FvalueList.clear();
}

void TStringMap::Put(const QString& key, const QString& value)
{
    if (value.isEmpty())
        return;
    const qsizetype i = FkeyList.indexOf(key);
    if (i >= 0) {
        FvalueList[i] = value;
    } else {
        FkeyList.append(key);
        FvalueList.append(value);
    }
}

QString TStringMap::Get(const QString& key) const
{
    const qsizetype i = FkeyList.indexOf(key);
    return i >= 0 ? FvalueList.at(i) : QString();
}
