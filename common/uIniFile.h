// TIniFile: the program's one reader of INI files (the legacy settings file and the message
// table). Sections and keys match without regard to case, the first occurrence of a key wins,
// values are trimmed of blanks and of one pair of surrounding double quotes, and lines starting
// with ';' or '#' are comments. The file may be UTF-8, or UTF-16 with a byte-order mark; a file
// that is not valid UTF-8 is read as Windows-1252, as older Windows programs wrote it.
// Backslashes and commas are plain characters.
#pragma once

#include <QHash>
#include <QString>

class TIniFile
{
public:
    TIniFile() = default;
    explicit TIniFile(const QString& path) { Load(path); }

    // Reads the file; false (and nothing loaded) when it cannot be read.
    bool Load(const QString& path);
    void LoadFromText(const QString& text);

    bool HasKey(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultText) const;
    // A decimal integer (an optional sign, blanks around it); defaultValue for anything else.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // Decodes a text file as described above.
    static QString DecodeText(const QByteArray& bytes);

private:
    QHash<QString, QHash<QString, QString>> fSections; // lower-cased names
};
