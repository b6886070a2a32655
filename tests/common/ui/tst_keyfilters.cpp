// The five key filters on real edits: what each lets through, the leading-zero rule, the
// messages of the name filters, and keys that type nothing.

#include "uCommonEvents.h"
#include "uExtendDialogs.h"

#include "common/ui/ModalHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

// Sends key presses to edits that carry a key filter and compares the text left in them. The
// table-driven tests take filter kind, start text, caret and typed keys from their _data
// functions, while the others cover editing keys, pasting, message boxes and the other widget
// types. A filter acts only on key events, so text set by code or pasted by a direct call gets
// past it, and the tests use this to prepare their fields. The declaration below lets TKeyFilter
// travel through the test tables as a column type.
Q_DECLARE_METATYPE(TKeyFilter)

namespace {

// Types each character as one key press, as a keyboard or an input method delivers it;
// QTest's own typing knows Latin-1 only.
void TypeText(QWidget *edit, const QString &text)
{
    // Goes one UTF-16 unit at a time, so each unit is judged by the filter separately.
    for (const QChar ch : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' is sent as 0x41 with
        // the text "a". Characters such as the euro sign have no code here and are known only by
        // their text.
        const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the edit is up to date when the call returns.
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
}

} // namespace

class TestKeyFilters : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void nameFilterMessages_data();
    void nameFilterMessages();
    void keysThatTypeNothingPass();
    void pasteShortcut();
    void textEditCaret();
    void spinBox();
    void replacingTheFilter();
};

// Most numeric rows turn on the leading-zero rule, which depends on both the content and the
// caret. The start text is set by code and need not be something the filter would let through.
void TestKeyFilters::typing_data()
{
    QTest::addColumn<TKeyFilter>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret"); // -1: select all
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    const auto S = TKeyFilter::kfSigned;
    const auto U = TKeyFilter::kfUnsigned;
    const auto D = TKeyFilter::kfDecimal;
    const auto F = TKeyFilter::kfFileName;
    const auto P = TKeyFilter::kfDirectory;

    QTest::newRow("signed: 0 into an empty field") << S << "" << 0 << "0"
                                                   << "";
    // The zero passes here because the 1 is already in the field when it arrives.
    QTest::newRow("signed: 10") << S << "" << 0 << "10"
                                << "10";
    // With everything selected a zero is accepted, although the same key is refused in an empty
    // field.
    QTest::newRow("signed: 0 over a whole selection") << S << "123" << -1 << "0"
                                                      << "0";
    // A zero typed in front of 5 would give "05", so it is swallowed. In the next row the caret is
    // behind the 5 and the result is "50".
    QTest::newRow("signed: 0 in front of a number") << S << "5" << 0 << "0"
                                                    << "5";
    QTest::newRow("signed: 0 after a digit") << S << "5" << 1 << "0"
                                             << "50";
    QTest::newRow("signed: letters") << S << "" << 0 << "a1b"
                                     << "1";
    QTest::newRow("signed: minus and point") << S << "" << 0 << "-1.5"
                                             << "-1.5";
    // The comma is dropped and typing goes on, so "1,5" ends as "15". Only the decimal filter
    // keeps the comma.
    QTest::newRow("signed: comma") << S << "" << 0 << "1,5"
                                   << "15";
    QTest::newRow("unsigned: minus") << U << "" << 0 << "-12"
                                     << "12";
    QTest::newRow("unsigned: point") << U << "" << 0 << "1.5"
                                     << "1.5";
    QTest::newRow("unsigned: 0 into an empty field") << U << "" << 0 << "0"
                                                     << "";
    // The decimal filter checks single characters, not the number as a whole: "-1,5.2" passes
    // although it is no valid number.
    QTest::newRow("decimal: comma minus point") << D << "" << 0 << "-1,5.2"
                                                << "-1,5.2";
    QTest::newRow("decimal: blank") << D << "" << 0 << "1 2"
                                    << "12";
    QTest::newRow("decimal: 0 into an empty field") << D << "" << 0 << "0"
                                                    << "";
    QTest::newRow("file name: plain text") << F << "" << 0 << "My file_1.txt"
                                           << "My file_1.txt";
    QTest::newRow("file name: beyond ASCII") << F << "" << 0 << QString::fromUtf8("Zoë–€") << QString::fromUtf8("Zoë–€");
    QTest::newRow("folder: slash passes") << P << "" << 0 << "a/b"
                                          << "a/b";
    QTest::newRow("folder: backslash passes") << P << "" << 0 << "a\\b"
                                              << "a\\b";
}

void TestKeyFilters::typing()
{
    QFETCH(TKeyFilter, kind);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QLineEdit edit;
    InstallKeyFilter(&edit, kind);
    // The text is set after the filter is installed, which shows that setText is not filtered. It
    // also moves the caret to the end, so the caret has to be placed afterwards.
    edit.setText(start);
    if (caret < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(caret);
    TypeText(&edit, typed);
    QCOMPARE(edit.text(), expected);
}

void TestKeyFilters::nameFilterMessages_data()
{
    QTest::addColumn<TKeyFilter>("kind");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");

    // The folder row lacks the slash and the backslash, which separate folders in a path and pass
    // that filter.
    QTest::newRow("file name") << TKeyFilter::kfFileName << "\\/:*?\"<>|" << FileNameCharsMessage;
    QTest::newRow("folder") << TKeyFilter::kfDirectory << ":*?\"<>|" << DirectoryCharsMessage;
}

void TestKeyFilters::nameFilterMessages()
{
    QFETCH(TKeyFilter, kind);
    QFETCH(QString, refused);
    QFETCH(QString, message);

    QLineEdit edit;
    edit.show();
    InstallKeyFilter(&edit, kind);
    for (const QChar ch : refused) {
        // A new TBoxAnswer for each character makes "shown" count the boxes of that one key. It is
        // armed before the key is sent, because the box opens while the key is being handled.
        TBoxAnswer box;
        box.arm(QMessageBox::Ok);
        QTest::keyClicks(&edit, QString(ch));
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.caption, QStringLiteral("Quillbox"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, message);
    }
    // The field is still empty after all the refused characters, so the message did not come along
    // with an insertion.
    QCOMPARE(edit.text(), QString());
    QVERIFY(FileNameCharsMessage.startsWith(
        QStringLiteral("A file name cannot contain any of the following characters \\,/,:,*,?,\",<,>,|!")));
}

// Follows one text through the editing keys: "123" loses its 3 to Backspace, Home moves to the
// front, and Delete takes the 1. End and Left then step across the remaining "2" back to position
// 0.
void TestKeyFilters::keysThatTypeNothingPass()
{
    QLineEdit edit;
    InstallKeyFilter(&edit, TKeyFilter::kfSigned);
    edit.setText(QStringLiteral("123"));
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QCOMPARE(edit.cursorPosition(), 0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.text(), QStringLiteral("2"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Left);
    QCOMPARE(edit.cursorPosition(), 0);

    // Return still reaches the edit (and so a dialog's default button).
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(returned.count(), 1);
}

void TestKeyFilters::pasteShortcut()
{
    QApplication::clipboard()->setText(QStringLiteral("77"));
    QLineEdit number;
    InstallKeyFilter(&number, TKeyFilter::kfUnsigned);
    number.setText(QStringLiteral("1"));
    number.setCursorPosition(1);
    // The numeric filter treats the shortcut as a key it does not allow, so the clipboard's "77"
    // is not inserted.
    QTest::keyClick(&number, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(number.text(), QStringLiteral("1"));
    // Pasting through the context menu is no key press: it is not filtered.
    number.paste();
    // The caret is still behind the 1, so the direct paste gives "1" followed by "77".
    QCOMPARE(number.text(), QStringLiteral("177"));

    // The name filters let control characters through, so the shortcut pastes there.
    QLineEdit name;
    InstallKeyFilter(&name, TKeyFilter::kfFileName);
    QTest::keyClick(&name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name.text(), QStringLiteral("77"));
}

void TestKeyFilters::textEditCaret()
{
    QPlainTextEdit memo;
    InstallKeyFilter(&memo, TKeyFilter::kfSigned);
    // An empty memo refuses the zero just as a line edit does. In "70" the zero comes after a
    // digit and stays.
    QTest::keyClicks(&memo, QStringLiteral("0"));
    QCOMPARE(memo.toPlainText(), QString());
    QTest::keyClicks(&memo, QStringLiteral("70"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("70"));
}

void TestKeyFilters::spinBox()
{
    QSpinBox spin;
    spin.setRange(0, 1000);
    spin.setValue(5);
    InstallKeyFilter(&spin, TKeyFilter::kfUnsigned);
    // Typing in a spin box goes to the line edit inside it. The filter is installed on the spin
    // box, so the keys are sent to that inner edit to show that it is covered too.
    auto *line = spin.findChild<QLineEdit *>();
    QVERIFY(line);
    line->setCursorPosition(0);
    QTest::keyClicks(line, QStringLiteral("0"));
    QCOMPARE(line->text(), QStringLiteral("5"));
    line->setCursorPosition(1);
    // The x is dropped and the zero lands behind the 5, giving 50, which is inside the range and
    // so becomes the value.
    QTest::keyClicks(line, QStringLiteral("x0"));
    QCOMPARE(spin.value(), 50);
}

void TestKeyFilters::replacingTheFilter()
{
    QLineEdit edit;
    InstallKeyFilter(&edit, TKeyFilter::kfSigned);
    InstallKeyFilter(&edit, TKeyFilter::kfFileName);
    // The signed filter would have dropped "a" and "b", so the full text shows that it no longer
    // acts.
    QTest::keyClicks(&edit, QStringLiteral("ab-1"));
    QCOMPARE(edit.text(), QStringLiteral("ab-1"));
    // The second installation leaves one filter object on the edit, not a chain of two.
    QCOMPARE(edit.findChildren<TKeyFilterObject *>().size(), 1);
}

QTEST_MAIN(TestKeyFilters)
#include "tst_keyfilters.moc"
