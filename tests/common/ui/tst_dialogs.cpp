// The small dialogs driven as a user would: the one-line and multi-line inputs, the folder
// browser's remembered folder, the about box, the message boxes and the window shown when the
// desktop cannot open an address.

#include "uDesktopOpener.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"

#include "common/ui/ModalHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>


// Two ways of testing are used. Forms whose state is enough are created and shown directly,
// without exec(). Functions that block until the user answers get their answer from a WhenModal
// step, which must be set up before the call because its timer runs inside the dialog's own event
// loop.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void inputStringTexts_data();
    void inputStringTexts();
    void inputStringOkFollowsChanges();
    void inputStringFiltersByKind();
    void inputStringCancelGivesEmpty();
    void inputTextOk();
    void inputTextCtrlEnterAndEscape();
    void browseRemembersOnlyPickedFolders();
    void aboutBox();
    void messageBoxes();
    void fileDialogSize_data();
    void fileDialogSize();
    void fileDialogsOpenLargeEnough();
    void openerVerdict_data();
    void openerVerdict();
};

void TestDialogs::inputStringTexts_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");

    // The word keeps its case in the label but is lowered inside a sentence: Name gives "Name:"
    // and "Input name".
    QTest::newRow("plain") << "Name" << false << "Input name"
                           << "Name:"
                           << "Please enter the name.";
    // With exists set, the hint starts with the word as given and repeats it in lower case further
    // on.
    QTest::newRow("exists") << "Key Alias" << true << "Input key alias"
                            << "Key Alias:"
                            << "Key Alias exists. Please enter another key alias.";
}

void TestDialogs::inputStringTexts()
{
    QFETCH(QString, word);
    QFETCH(bool, exists);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, hint);

    // The fields are filled before show(), and the texts are read only after it.
    TfrmInputString form;
    form.showcaption = word;
    form.value = QStringLiteral("start");
    form.Exists = exists;
    form.show();
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(form.tabs()->tabText(0), caption);
    QCOMPARE(form.lblHint()->text(), label);
    QCOMPARE(form.lblHint2()->text(), hint);
    QCOMPARE(form.edtString()->text(), QStringLiteral("start"));
    // Right after opening, OK is enabled although nothing has changed. It is disabled only when an
    // edit leads back to the first value, as the next test shows.
    QVERIFY(form.btnOK()->isEnabled());
}

void TestDialogs::inputStringOkFollowsChanges()
{
    QString answer;
    WhenModal([](QWidget *modal) {
        auto *form = qobject_cast<TfrmInputString *>(modal);
        QVERIFY(form);
        QLineEdit *edit = form->edtString();
        // Drops a selection and moves to the end, so that the x is appended to Spring instead of
        // replacing it.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QVERIFY(form->btnOK()->isEnabled());
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!form->btnOK()->isEnabled()); // back to the first value
        // Typed after the x was removed, so Spring becomes "Spring 2" and OK is enabled again.
        QTest::keyClicks(edit, QStringLiteral(" 2"));
        form->btnOK()->click();
    });
    answer = InputString(QStringLiteral("Magazine name"), QStringLiteral("Spring"), TStringType::stString, false);
    QCOMPARE(answer, QStringLiteral("Spring 2"));
}

void TestDialogs::inputStringFiltersByKind()
{
    WhenModal([](QWidget *modal) {
        auto *form = qobject_cast<TfrmInputString *>(modal);
        QVERIFY(form);
        // Removes the starting 9, so the result holds nothing but what passed the filter.
        form->edtString()->clear();
        // Of these five keys the leading 0 and the letter are dropped, while the minus sign and
        // the digits 1 and 2 stay, which gives -12.
        QTest::keyClicks(form->edtString(), QStringLiteral("0a-12"));
        form->btnOK()->click();
    });
    QCOMPARE(InputString(QStringLiteral("Count"), QStringLiteral("9"), TStringType::stInteger, false),
             QStringLiteral("-12"));
}

void TestDialogs::inputStringCancelGivesEmpty()
{
    WhenModal([](QWidget *modal) {
        // The text is changed first, so that Escape has to discard both the new text and the old
        // one.
        QTest::keyClicks(modal->findChild<QLineEdit *>(), QStringLiteral("changed"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // QString treats null and empty as equal, so either would pass as the answer to a cancel.
    QCOMPARE(InputString(QStringLiteral("Name"), QStringLiteral("old"), TStringType::stString, false), QString());
}

void TestDialogs::inputTextOk()
{
    TfrmInputText form;
    form.Value = QStringLiteral("Hello");
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillbox"));
    QCOMPARE(form.mmoMain()->toPlainText(), QStringLiteral("Hello"));
    QVERIFY(!form.btnOK()->isEnabled()); // unchanged

    form.mmoMain()->setPlainText(QStringLiteral("   \n  "));
    QVERIFY(!form.btnOK()->isEnabled()); // blanks only
    form.mmoMain()->setPlainText(QStringLiteral("Hello\nworld"));
    QVERIFY(form.btnOK()->isEnabled());
    // Setting the first text again disables OK, so the button follows a comparison with Value and
    // not a flag that some edit took place.
    form.mmoMain()->setPlainText(QStringLiteral("Hello"));
    QVERIFY(!form.btnOK()->isEnabled());
}

void TestDialogs::inputTextCtrlEnterAndEscape()
{
    WhenModal([](QWidget *modal) {
        auto *form = qobject_cast<TfrmInputText *>(modal);
        QVERIFY(form);
        QPlainTextEdit *memo = form->mmoMain();
        // Ctrl+Return does nothing while OK is disabled; plain Return is a line break.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(form->isVisible());
        // Goes to the end of the whole text, so that the line break lands after "first" and not
        // before it.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("more"));
        // Ctrl+Shift+Return is not Ctrl alone.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        // The text has changed by now and OK is enabled, so the form stays open because of the
        // extra Shift and not because of a disabled button.
        QVERIFY(form->isVisible());
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    });
    const QString typed = InputText(QStringLiteral("first"));
    // Only the start and the typed word are checked, which leaves open whether Ctrl+Shift+Return
    // added anything in between.
    QVERIFY2(typed.startsWith(QStringLiteral("first\n")) && typed.contains(QStringLiteral("more")), qPrintable(typed));

    WhenModal([](QWidget *modal) {
        auto *form = qobject_cast<TfrmInputText *>(modal);
        form->mmoMain()->setPlainText(QStringLiteral("changed"));
        QTest::keyClick(form->mmoMain(), Qt::Key_Escape);
    });
    QCOMPARE(InputText(QStringLiteral("first")), QString());
}

void TestDialogs::browseRemembersOnlyPickedFolders()
{
    QTemporaryDir root;
    const QString picked = root.path() + QStringLiteral("/picked");
    QVERIFY(QDir().mkpath(picked));
    // A value that isn't a folder, so the pick has to overwrite it for the comparison below to
    // hold.
    QString folder = QStringLiteral("junk");

    WhenModal([picked](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add images from folder"));
        dialog->setDirectory(picked);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QVERIFY(BrowseForFolder(QStringLiteral("Add images from folder"), QString(), folder));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, and then the plain texts could differ for the same folder.
    QCOMPARE(QDir(folder).canonicalPath(), QDir(picked).canonicalPath());

    // The next browse starts at that folder; cancelling it forgets the folder.
    QString startedAt;
    WhenModal([&startedAt](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        startedAt = dialog->directory().absolutePath();
        dialog->reject();
    });
    // A cancel returns false and empties both the caller's variable and the remembered folder,
    // which the checks below confirm.
    QVERIFY(!BrowseForFolder(QStringLiteral("Again"), QString(), folder));
    QCOMPARE(QDir(startedAt).canonicalPath(), QDir(picked).canonicalPath());
    QCOMPARE(folder, QString());
    QCOMPARE(LastBrowsedFolder(), QString());

    WhenModal([&startedAt](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        startedAt = dialog->directory().absolutePath();
        dialog->reject();
    });
    // The result doesn't matter here. Only the folder in which the dialog opened tells whether the
    // cancelled one was really forgotten.
    BrowseForFolder(QStringLiteral("Third"), QString(), folder);
    QVERIFY(QDir(startedAt).canonicalPath() != QDir(picked).canonicalPath());
}

void TestDialogs::aboutBox()
{
    // Set inside the step after its main checks. Without it the test would also pass if
    // ShowAbout() returned without opening a box.
    bool seen = false;
    WhenModal([&seen](QWidget *modal) {
        auto *about = qobject_cast<TfrmAbout *>(modal);
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), GetVersionText());
        QCOMPARE(about->findChild<QLabel *>(QStringLiteral("mmoTitle"))->text(), QStringLiteral("Quillbox"));
        QVERIFY(!about->findChild<QLabel *>(QStringLiteral("imgAbout"))->pixmap().isNull());
        QVERIFY(about->findChild<QLabel *>(QStringLiteral("lblURL"))->text().contains(ProductWebAddress));
        seen = true;
        // Its one button closes the box, not the program.
        QCOMPARE(about->findChild<QPushButton *>(QStringLiteral("btnQuit"))->text(), QStringLiteral("Close"));
        about->findChild<QPushButton *>(QStringLiteral("btnQuit"))->click();
    });
    ShowAbout();
    QVERIFY(seen);
}

void TestDialogs::messageBoxes()
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    // The icon and caption are copied out while the box is open, since it may no longer exist when
    // they are compared.
    WhenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        icon = box->icon();
        caption = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(AskQuestion(nullptr, QStringLiteral("Really?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
             QMessageBox::No);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(caption, QStringLiteral("Quillbox"));
}

void TestDialogs::fileDialogSize_data()
{
    // The expected size is 900 x 560, limited to nine tenths of the available screen, but never
    // below the current size. Width and height are worked out separately.
    QTest::addColumn<QSize>("current");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("small dialog, large screen") << QSize(520, 360) << QSize(1920, 1040) << QSize(900, 560);
    // Nine tenths of 800 x 600 is 720 x 540, which is below 900 x 560 in both directions and so
    // sets the size.
    QTest::newRow("small screen") << QSize(520, 360) << QSize(800, 600) << QSize(720, 540);
    QTest::newRow("already large") << QSize(1200, 800) << QSize(1920, 1040) << QSize(1200, 800);
    // Nine tenths of 640 x 480 would be 576 x 432, but the dialog is already larger and keeps its
    // 700 x 500.
    QTest::newRow("never shrinks") << QSize(700, 500) << QSize(640, 480) << QSize(700, 500);
}

void TestDialogs::fileDialogSize()
{
    QFETCH(QSize, current);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(FileDialogSize(current, available), expected);
}

void TestDialogs::fileDialogsOpenLargeEnough()
{
    // Has to come before the dialog opens, because the size is read as soon as the dialog is
    // visible.
    InstallFileDialogSizing(qApp);
    QSize shown;
    QSize screen;
    WhenModal([&](QWidget *modal) {
        shown = modal->size();
        screen = modal->screen()->availableSize();
        static_cast<QDialog *>(modal)->reject();
    });
    AskFileName(nullptr, QFileDialog::AcceptOpen, TFileKind::Project, QDir::tempPath());
    QVERIFY(shown.isValid());
    // The same rule as in fileDialogSize, applied to the real screen: one 800 wide asks for at
    // least 720. It is a lower limit, since a dialog that opens larger keeps its size.
    QVERIFY(shown.width() >= qMin(900, screen.width() * 9 / 10));
    QVERIFY(shown.height() >= qMin(560, screen.height() * 9 / 10));
}

// No desktop runs here, so a stand-in script takes the opener's place: it records what it was
// given and ends with the code xdg-open gives in that case (3: no program found, 4: it failed).
void TestDialogs::openerVerdict_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("openerMissing");
    QTest::newRow("address, no browser found") << true << 3 << false;
    QTest::newRow("folder, file manager failed") << false << 4 << false;
    // The script never runs in this row, so its exit code of 0 has no effect and the failure must
    // come from the missing program.
    QTest::newRow("opener could not start") << true << 0 << true;
    QTest::newRow("address opened") << true << 0 << false;
    QTest::newRow("folder opened") << false << 0 << false;
}

void TestDialogs::openerVerdict()
{
    QFETCH(bool, web);
    QFETCH(int, exitCode);
    QFETCH(bool, openerMissing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString given = dir.filePath(QStringLiteral("given"));
    const QString standIn = dir.filePath(QStringLiteral("opener-stand-in"));
    QFile script(standIn);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The first argument is written without a line break at the end, so the file can be compared
    // with the target exactly. The path of that file replaces %1 and the exit code %2.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(given).arg(exitCode).toUtf8());
    // Closing writes out buffered data, and Linux refuses to run a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SetDesktopOpener({openerMissing ? dir.filePath(QStringLiteral("no-such-opener")) : standIn});
    const auto restore = qScopeGuard([] { SetDesktopOpener({}); });

    // The query and the fragment have to reach the opener unchanged.
    const QString target = web ? QStringLiteral("https://example.org/guide?page=2#top") : dir.path();
    QStringList shown;
    // WhenModal would not fit here: when the opener succeeds no window comes up, and its timer
    // would go on waiting into the next row and answer a window there. This timer ends with the
    // function.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&shown] {
        auto *window = qobject_cast<TfrmOpenFailed *>(QApplication::activeModalWidget());
        if (window && window->isVisible()) {
            shown << window->edtAddress()->text();
            window->accept();
        }
    });
    poll.start();
    ShellOpenOrShow(nullptr, target);
    // The opener's verdict has been heard once its process is gone.
    QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<QProcess *>().isEmpty(), 30000);

    // An opener that never started has recorded nothing, so there is no file to read.
    if (!openerMissing) {
        QFile received(given);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(received.readAll()), target);
    }
    // A folder is shown with the separators of the platform, while a web address stays as it was
    // given.
    const QString address = web ? target : QDir::toNativeSeparators(dir.path());
    // Comparing the whole list also catches a window that came up twice. Success needs both an
    // exit code of 0 and an opener that exists.
    QCOMPARE(shown, exitCode == 0 && !openerMissing ? QStringList() : QStringList{address});
}

// Creates a QApplication before the tests run, which the widgets and the timers attached to qApp
// depend on.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
