#include "uCommonEvents.h"

#include "uExtendDialogs.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

const QString FileNameCharsMessage =
    QStringLiteral("A file name cannot contain any of the following characters \\,/,:,*,?,\",<,>,|!");
const QString DirectoryCharsMessage =
    QStringLiteral("A Directory cannot contain any of the following characters :,*,?,\",<,>,|!");

namespace {

const QChar kBackspace(8);

struct TCaret {
    int position = 0;
    bool selected = false;
};

// Caret and selection of whatever kind of edit received the key.
TCaret CaretOf(QWidget* edit)
{
    TCaret caret;
    if (!edit)
        return caret;
    QLineEdit* line = qobject_cast<QLineEdit*>(edit);
    if (!line && qobject_cast<QAbstractSpinBox*>(edit))
        line = edit->findChild<QLineEdit*>();
    if (line) {
        caret.selected = line->hasSelectedText();
        caret.position = caret.selected ? line->selectionStart() : line->cursorPosition();
        return caret;
    }
    QTextCursor cursor;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        cursor = plain->textCursor();
    else if (auto* rich = qobject_cast<QTextEdit*>(edit))
        cursor = rich->textCursor();
    else
        return caret;
    caret.selected = cursor.hasSelection();
    caret.position = caret.selected ? cursor.selectionStart() : cursor.position();
    return caret;
}

// The name filters test only the printable ASCII range; control characters and everything
// above it pass.
QChar FilterNameKey(QWidget* edit, QChar key, const QString& refused, const QString& message)
{
    const ushort code = key.unicode();
    if (code < 32 || code > 127 || !refused.contains(key))
        return key;
    ShowError(edit ? edit->window() : nullptr, message);
    return QChar();
}

QChar FilterNumberKey(QWidget* edit, QChar key, const QString& allowed)
{
    if (key != kBackspace && !allowed.contains(key))
        return QChar();
    if (key == QLatin1Char('0')) {
        const TCaret caret = CaretOf(edit);
        if (caret.position == 0 && !caret.selected)
            return QChar();
    }
    return key;
}

// Keys that move, delete or confirm rather than type: they never reach a character filter.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

QChar FilterFileNameKey(QWidget* edit, QChar key)
{
    return FilterNameKey(edit, key, QStringLiteral("\"*/:<>?\\|"), FileNameCharsMessage);
}

QChar FilterDirectoryKey(QWidget* edit, QChar key)
{
    return FilterNameKey(edit, key, QStringLiteral("\"*:<>?|"), DirectoryCharsMessage);
}

QChar FilterSignedKey(QWidget* edit, QChar key)
{
    return FilterNumberKey(edit, key, QStringLiteral("-.0123456789"));
}

QChar FilterUnsignedKey(QWidget* edit, QChar key)
{
    return FilterNumberKey(edit, key, QStringLiteral(".0123456789"));
}

QChar FilterDecimalKey(QWidget* edit, QChar key)
{
    return FilterNumberKey(edit, key, QStringLiteral(",-.0123456789"));
}

QChar FilterKey(TKeyFilter kind, QWidget* edit, QChar key)
{
    switch (kind) {
    case TKeyFilter::kfFileName:
        return FilterFileNameKey(edit, key);
    case TKeyFilter::kfDirectory:
        return FilterDirectoryKey(edit, key);
    case TKeyFilter::kfSigned:
        return FilterSignedKey(edit, key);
    case TKeyFilter::kfUnsigned:
        return FilterUnsignedKey(edit, key);
    case TKeyFilter::kfDecimal:
        return FilterDecimalKey(edit, key);
    }
    return key;
}

TKeyFilterObject::TKeyFilterObject(TKeyFilter kind, QObject* parent) : QObject(parent), Fkind(kind)
{
}

bool TKeyFilterObject::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() || IsNavigationKey(key->key()))
        return false;
    QWidget* edit = qobject_cast<QWidget*>(watched);
    // A key that types several characters at once (an input method) is dropped whole when any
    // of them is refused, as typing them one by one would have dropped that one.
    for (const QChar ch : key->text()) {
        if (FilterKey(Fkind, edit, ch).isNull())
            return true;
    }
    return false;
}

void InstallKeyFilter(QWidget* edit, TKeyFilter kind)
{
    if (!edit)
        return;
    // One filter per edit: a new kind replaces the old one (a deleted filter unhooks itself).
    qDeleteAll(edit->findChildren<TKeyFilterObject*>(QString(), Qt::FindDirectChildrenOnly));
    QWidget* target = edit;
    // A spin box hands its keys to its inner line edit, where they must be caught.
    if (qobject_cast<QAbstractSpinBox*>(edit)) {
        if (auto* line = edit->findChild<QLineEdit*>())
            target = line;
    }
    auto* filter = new TKeyFilterObject(kind, edit);
    target->installEventFilter(filter);
}
