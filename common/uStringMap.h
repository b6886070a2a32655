// An ordered map of text to text: keys keep their insertion order, and no stored value is
// ever empty (putting an empty value changes nothing).
#pragma once

#include <QString>
#include <QStringList>

class TStringMap
{
public:
    void Clear();
    // Replaces the value of an existing key in place, otherwise appends; an empty value is ignored.
    void Put(const QString& key, const QString& value);
    // The value of the first entry with exactly this key (case-sensitive); empty when absent.
    QString Get(const QString& key) const;
    bool Exists(const QString& key) const { return !Get(key).isEmpty(); }
    const QStringList& Keys() const { return FkeyList; }
    int Count() const { return int(FkeyList.size()); }

private:
    QStringList FkeyList;
    QStringList FvalueList;
};
