// The message table and the file side of window translation.
//
// Messages holds the numbered user texts of Language/English.lng (section [Strings], key =
// number 0 to kMessageCount - 1). "||" in a text is a line break. Texts may hold Format-style placeholders that
// Msg() fills: %s (text), %d (integer), %% (a percent sign), optionally with an argument
// index ("%1:s" is the second argument) and a width ("%5d"); each placeholder without index
// takes the argument after the previous one.
//
// A window translation file (Language/<unit>.lng, UTF-16LE) holds lines "name=value", where name
// is "Property" or "Component.Property". ReadFormTranslation turns such a file into a list of
// assignments; the widget side decides what each property means for its widget, using
// FormTextValue / FormListValue for the value.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

constexpr int kMessageCount = 512;
extern QString Messages[kMessageCount];

// Fills table[0..lastIndex] from the INI file's section; an entry whose key is missing or empty
// keeps its text. A relative file name that does not exist is looked for in the program folder.
// False only when fileName is empty.
bool LoadMessageTable(QString* table, int lastIndex, const QString& fileName, const QString& section);
// The program's call: Messages from "Language/English.lng", section "Strings".
bool LoadMessageTable();

// Fills Delphi-style placeholders (see above) with the arguments in order.
QString FormatText(const QString& format, const QStringList& arguments);

inline QString MsgArg(const QString& s)
{
    return s;
}
inline QString MsgArg(const char* s)
{
    return QString::fromUtf8(s);
}
template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> QString MsgArg(N n)
{
    return QString::number(n);
}

// Message n with its placeholders filled; the empty text for a number outside the table.
template <typename... A> QString Msg(int n, const A&... args)
{
    const QString text = (n >= 0 && n < kMessageCount) ? Messages[n] : QString();
    return FormatText(text, QStringList{MsgArg(args)...});
}

// One assignment of a window translation file. An empty target means the window itself.
struct TFormAssignment {
    QString target;
    QString property;
    QString value; // as written, after escapes; use FormTextValue / FormListValue
};

// Reads a translation file for the window named windowName (a line naming the window as its
// component addresses the window). A missing file gives an empty list.
QList<TFormAssignment> ReadFormTranslation(const QString& filePath, const QString& windowName);
QList<TFormAssignment> ParseFormTranslation(const QString& text, const QString& windowName);
// The path of a window's translation file: program folder + "Language/" + unit name + ".lng".
QString FormTranslationPath(const QString& unitName);
// A text property's value: "||" becomes a line break.
QString FormTextValue(const QString& value);
// A list property's value: items separated by "||" (backslash escapes, double quotes group).
QStringList FormListValue(const QString& value);
// An integer property's value; throws QbError when it is not a decimal integer.
int FormIntegerValue(const QString& value);
