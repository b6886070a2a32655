/*
 * Supplies the program's texts from two sources: numbered messages that go into the global
 * Messages array, and name=value lines that become assignments for a window. Messages must be
 * loaded before Msg() can pass an entry on to FormatText, since entries not yet loaded are empty.
 * For a window, FormTranslationPath gives the path, ReadFormTranslation decodes the bytes and
 * ParseFormTranslation turns the text into assignments. Their values keep "||" and digits as plain
 * text until the caller picks the conversion function that suits the property.
 */
#include "uLanguage.h"

#include "uGlobal.h"
#include "uIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString Messages[kMessageCount];

bool LoadMessageTable(QString* table, int lastIndex, const QString& fileName, const QString& section)
{
    if (fileName.isEmpty())
        return false;
    QString path = fileName;
    if (!QFileInfo::exists(path) && QFileInfo(path).isRelative())
        path = GetExeFolder() + fileName;
    // The load result is not checked here: with an unreadable file each lookup yields the empty
    // default, so the table keeps its texts and the function still returns true.
    const TIniFile ini(path);
    for (int i = 0; i <= lastIndex; ++i) {
        const QString value = ini.ReadString(section, QString::number(i), QString());
        if (!value.isEmpty())
            table[i] = QString(value).replace(QStringLiteral("||"), QStringLiteral("\n"));
    }
    return true;
}

bool LoadMessageTable()
{
    return LoadMessageTable(Messages, kMessageCount - 1, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
}

QString FormatText(const QString& format, const QStringList& arguments)
{
    QString out;
    out.reserve(format.size() + 32);
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[index:][-][width]type
        qsizetype j = i + 1;
        int index = -1;
        qsizetype k = j;
        while (k < n && format.at(k).isDigit())
            ++k;
        // Digits count as an index only when a colon follows; otherwise j stays put and they are
        // read again as the width, so "%5d" gives index -1 and width 5.
        if (k > j && k < n && format.at(k) == QLatin1Char(':')) {
            index = QStringView(format).mid(j, k - j).toInt();
            j = k + 1;
        }
        const bool left = j < n && format.at(j) == QLatin1Char('-');
        if (left)
            ++j;
        qsizetype w = j;
        while (w < n && format.at(w).isDigit())
            ++w;
        const int width = w > j ? QStringView(format).mid(j, w - j).toInt() : 0;
        if (w >= n || !QStringLiteral("sdu").contains(format.at(w).toLower())) {
            out += c; // not a placeholder: keep the text as it stands
            continue;
        }
        const int argument = index >= 0 ? index : next;
        // An explicit index also moves the running position: with arguments a, b, c, the format
        // "%1:s %s" gives "b c".
        next = argument + 1;
        QString value = argument < arguments.size() ? arguments.at(argument) : QString();
        // The width only pads and never cuts; a missing argument counts as an empty text and is
        // padded too.
        if (value.size() < width) {
            const QString pad(width - value.size(), QLatin1Char(' '));
            value = left ? value + pad : pad + value;
        }
        out += value;
        // Resumes after the type letter, so a percent sign inside an argument is not expanded.
        i = w;
    }
    return out;
}

QString FormTranslationPath(const QString& unitName)
{
    return GetExeFolder() + QStringLiteral("Language/") + unitName + QStringLiteral(".lng");
}

QList<TFormAssignment> ReadFormTranslation(const QString& filePath, const QString& windowName)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString text;
    // A UTF-8 mark selects UTF-8; everything else is decoded as UTF-16LE, whose own mark is
    // optional and cut off first.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    return ParseFormTranslation(text, windowName);
}

QList<TFormAssignment> ParseFormTranslation(const QString& text, const QString& windowName)
{
    QList<TFormAssignment> result;
    QStringList pieces;
    QStringList nameParts;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        SplitText(line, QStringLiteral("="), pieces, QLatin1Char('\\'), QString());
        if (pieces.size() < 2)
            continue;
        const QString name = pieces.at(0).trimmed();
        // A value may itself contain '=': the pieces after the first are joined again, so
        // "Caption=a=b" keeps "a=b".
        const QString value = pieces.mid(1).join(QLatin1Char('='));
        SplitText(name, QStringLiteral("."), nameParts, QLatin1Char('\\'), QStringLiteral("\""));
        TFormAssignment a;
        a.value = value;
        if (nameParts.size() == 2) {
            const QString component = nameParts.at(0).trimmed();
            a.property = nameParts.at(1).trimmed();
            if (!component.isEmpty() && component.compare(windowName, Qt::CaseInsensitive) != 0)
                a.target = component;
            if (a.property.isEmpty())
                continue;
        } else {
            // A property of the window itself; a name with more points names no property.
            if (nameParts.size() > 2)
                continue;
            a.property = name;
        }
        result.append(a);
    }
    return result;
}

QString FormTextValue(const QString& value)
{
    return QString(value).replace(QStringLiteral("||"), QStringLiteral("\n"));
}

QStringList FormListValue(const QString& value)
{
    QStringList items;
    SplitText(value, QStringLiteral("||"), items, QLatin1Char('\\'), QStringLiteral("\""));
    return items;
}

int FormIntegerValue(const QString& value)
{
    bool ok = false;
    // The conversion also fails for empty text and for numbers outside the int range.
    const int v = value.trimmed().toInt(&ok, 10);
    if (!ok)
        throw QbError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return v;
}
