/*
 * Parses INI text into a hash of sections, each a hash of keys, and answers lookups from it. Load
 * decodes a file's bytes and hands the text to LoadFromText, which replaces whatever was held
 * before. Section and key names are lower-cased both when stored and when looked up, so case never
 * matters.
 */
#include "uIniFile.h"

#include <QFile>
#include <QStringDecoder>

QString TIniFile::DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // UTF-8 goes before windows-1252 because it can fail: a lone byte E9 is an error here and then
    // becomes "é" below.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi(bytes);
    return QString::fromLatin1(bytes);
}

bool TIniFile::Load(const QString& path)
{
    // Cleared before opening, so a failed load leaves no old values behind.
    fSections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadFromText(DecodeText(file.readAll()));
    return true;
}

void TIniFile::LoadFromText(const QString& text)
{
    fSections.clear();
    QHash<QString, QString>* section = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also removes the '\r' that a Windows line end leaves after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // "[Main] x" gives "main"; without a ']' the rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            // A repeated header reopens the same section.
            section = &fSections[name];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips keys before the first header, lines without '=' and lines starting with it.
        if (!section || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The first of duplicate keys wins.
        if (!section->contains(key))
            section->insert(key, value);
    }
}

bool TIniFile::HasKey(const QString& section, const QString& key) const
{
    const auto s = fSections.constFind(section.toLower());
    return s != fSections.constEnd() && s->contains(key.toLower());
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultText) const
{
    const auto s = fSections.constFind(section.toLower());
    if (s == fSections.constEnd())
        return defaultText;
    const auto v = s->constFind(key.toLower());
    return v == s->constEnd() ? defaultText : *v;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    if (!HasKey(section, key))
        return defaultValue;
    bool ok = false;
    // Text such as "12x" or a number too large for int yields the default.
    const int v = ReadString(section, key, QString()).trimmed().toInt(&ok, 10);
    return ok ? v : defaultValue;
}
