#pragma once
// Key filters for edit fields. Each filter looks at one typed character and either keeps it or
// drops it; the two name filters tell the user why a character was refused. Attach one to an
// edit with InstallKeyFilter; the Filter*Key functions are the rules themselves.

#include <QChar>
#include <QObject>

class QWidget;

enum class TKeyFilter {
    kfFileName, // no " * / : < > ? \ |, with a message
    kfDirectory, // no " * : < > ? |, with a message
    kfSigned, // digits, minus, point, backspace; no leading zero
    kfUnsigned, // digits, point, backspace; no leading zero
    kfDecimal, // digits, comma, minus, point, backspace; no leading zero
};

// The texts the name filters show for a refused character.
extern const QString FileNameCharsMessage;
extern const QString DirectoryCharsMessage;

// Each returns the character to keep, or the null character when it is dropped. `edit` is the
// field that received the key (a line edit, a spin box or a text edit); the number filters read
// its caret and selection, the name filters parent their message box on it.
QChar FilterFileNameKey(QWidget* edit, QChar key);
QChar FilterDirectoryKey(QWidget* edit, QChar key);
QChar FilterSignedKey(QWidget* edit, QChar key);
QChar FilterUnsignedKey(QWidget* edit, QChar key);
QChar FilterDecimalKey(QWidget* edit, QChar key);
QChar FilterKey(TKeyFilter kind, QWidget* edit, QChar key);

// Drops the key presses of `edit` that the filter refuses. The filter object is a child of the
// edit. Keys that type no character (arrows, Delete, Tab, Return, Escape) always pass, so
// navigation and a dialog's default button keep working; pasting through the context menu is
// not a key press and is not filtered.
void InstallKeyFilter(QWidget* edit, TKeyFilter kind);

class TKeyFilterObject : public QObject
{
    Q_OBJECT
public:
    TKeyFilterObject(TKeyFilter kind, QObject* parent);
    TKeyFilter kind() const { return Fkind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKeyFilter Fkind;
};
