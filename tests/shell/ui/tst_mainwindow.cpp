// The main window offscreen: the new-magazine state it opens on, its commands, the closing
// question, Exit, the busy switch, the status bar, and the application-wide error handler.

#include "uApplication.h"
#include "uFormTranslation.h"
#include "uFrmGsPath.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uCoverConfig.h"
#include "uCustomList.h"
#include "uMain.h"
#include "uPageList.h"
#include "uUserConfig.h"

#include "common/ui/ModalHelpers.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QAbstractItemView>
#include <QGraphicsView>
#include <QDesktopServices>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QButtonGroup>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <memory>

namespace {

// Reads the file from disk and not the values in UserSettings, so a test can tell a setting that
// was written from one that was only assigned. A file that can't be opened gives an empty string:
// a check that some text is present then fails, while a check that it is absent passes.
QString SettingsFileText()
{
    QFile file(UserSettings->UserConfigFilePathXml());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Searches all descendants of the window and returns null when none has the name. Most callers use
// the result at once, so renaming an action in the window means renaming it here too, or the test
// program crashes instead of failing a check.
QAction *Action(QWidget *window, const char *name)
{
    return window->findChild<QAction *>(QString::fromLatin1(name));
}

// The number of connections to a signal of `object`, through QObject's protected count.
struct TSignalPeek : QObject {
    using QObject::receivers;
};
int Receivers(const QObject *object, const char *signal)
{
    // The using declaration makes the protected member nameable, but the pointer formed from it
    // still has the type of a QObject member, so it can be applied to an object that is no
    // TSignalPeek. The signal has to be written with SIGNAL(), since receivers() expects the
    // prefix that macro adds.
    return (object->*(&TSignalPeek::receivers))(signal);
}

// How many handlers a command's triggered signal reaches. Menus and tool buttons listen to their
// actions' signal themselves, so the same count for a fresh action put into the same menus and
// widgets is taken off. A tool bar makes its own button for the fresh action.
int Handlers(QAction *action)
{
    QAction probe;
    QList<QWidget *> holders;
    for (QObject *holder : action->associatedObjects()) {
        auto *widget = qobject_cast<QWidget *>(holder);
        // The button a tool bar made for the action is left out because the tool bar itself is in
        // the list and will make another one for the probe. Adding the probe to the old button as
        // well would count that listener twice and take too much off the result.
        if (widget && !(qobject_cast<QToolButton *>(widget) && qobject_cast<QToolBar *>(widget->parentWidget())))
            holders << widget;
    }
    for (QWidget *widget : holders)
        widget->addAction(&probe);
    // Has to be counted while the probe still sits in the holders, because removing it also
    // removes the connections being measured.
    const int own = Receivers(&probe, SIGNAL(triggered(bool)));
    for (QWidget *widget : holders)
        widget->removeAction(&probe);
    // A checkable command may act on toggled instead.
    const int toggled = action->isCheckable() ? Receivers(action, SIGNAL(toggled(bool))) : 0;
    // If an action in one menu has two receivers and the probe in the same menu has one, the
    // result is 2 - 1 = 1 handler. Zero means that only the menus and buttons listen.
    return Receivers(action, SIGNAL(triggered(bool))) - own + toggled;
}

// Throws out of an event handler, which is where an error raised by a command surfaces. Only a
// QEvent::User triggers it, so the other events an object gets, such as those around its
// destruction, go to QObject as usual.
class TThrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw QbError(QStringLiteral("The disk is full."));
        return QObject::event(e);
    }
};

} // namespace

// QObject has to stay the first base class, as moc requires. The fixture supplies the window in
// Fform and the helpers that open and close it, so each test function, and each row of a
// data-driven one, starts with a window of its own. Slots ending in _data only fill the table for
// the test of the same name and don't run as tests.
class TestMainWindow : public QObject, TMainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnANewMagazine();
    void everyStartHasAFreshPackageName();
    void commandsAsDesigned_data();
    void commandsAsDesigned();
    void everyCommandHasAHandler();
    void everyCommandDoesSomething();
    void ghostscriptPathOpensItsWindow();
    void closeQuestion_data();
    void closeQuestion();
    void closingWritesTheSettings();
    void customPropertiesFileIsReadAndWritten();
    void exitAsksLikeClosing();
    void busySwitch();
    void statusBarFollowsTheStrip();
    void installPanelDocksAtTheBottom();
    void errorsReachTheUser();

};

void TestMainWindow::initTestCase()
{
    // The expected texts are built from this table through Msg(), and entry 97 is the closing
    // question. When a check fails here, Qt Test runs none of the test functions, so a missing
    // table shows as one failure instead of many misleading ones.
    QVERIFY(LoadMessageTable());
    QVERIFY(!Messages[97].isEmpty());
}

void TestMainWindow::init()
{
    OpenWindow();
}

void TestMainWindow::cleanup()
{
    // Qt Test calls this after a failed test too, so a window left open by an early return doesn't
    // reach the next test.
    CloseWindow();
}

void TestMainWindow::opensOnANewMagazine()
{
    TfrmMain &form = *Fform;
    QCOMPARE(form.windowTitle(), QStringLiteral("New magazine[*] - Quillbox"));
    QCOMPARE(FormUnitName(&form), QStringLiteral("uMain")); // its texts come from uMain.lng
    QCOMPARE(form.projectPath(), QString());
    QCOMPARE(form.applicationPath(), GetExeFolder());
    QCOMPARE(form.pageList()->count(), 0);

    const TUser &settings = *UserSettings;
    QCOMPARE(settings.ApplicationName, QStringLiteral("New magazine"));
    QCOMPARE(settings.PackagePrefix, QStringLiteral("com.zorvo.magazine"));
    QCOMPARE(settings.VersionCode, 1);
    QCOMPARE(settings.VersionName, QStringLiteral("1.0"));
    // The name is appended without a separator, so GetExeFolder() has to end in one.
    QCOMPARE(settings.coverPath, GetExeFolder() + QStringLiteral("default_cover.png"));
    // The plus sign makes an empty name fail as well. The name changes from run to run, so the
    // message prints the one that didn't match.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]+$")).match(settings.packageName).hasMatch(),
             qPrintable(settings.packageName));
    // The identity is saved at once.
    QVERIFY(SettingsFileText().contains(settings.packageName));

    // The empty entry checks the work folder itself, the other two its subfolders.
    for (const char *folder : {"", "Magazines", "Projects"})
        QVERIFY(QDir(GetWorkFolder() + QLatin1String(folder)).exists());

    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("pgcPages"));
    QVERIFY(tabs);
    // Hidden tabs are included in this count, so their visibility is checked one by one below.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPreview"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Page view"));
    QVERIFY(tabs->isTabVisible(0));
    QVERIFY(!tabs->isTabVisible(1));
    QVERIFY(!tabs->isTabVisible(2));
    // isHidden() asks about the widget's own state. isVisible() would also be false when merely a
    // parent is hidden, and so would prove less.
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("pnlEditPage"))->isHidden());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("pnlProperty"))->isHidden());
    QVERIFY(form.findChild<QToolButton *>(QStringLiteral("btnHand"))->isChecked());
    QVERIFY(form.findChild<QMenu *>(QStringLiteral("miRun"))->menuAction()->isVisible());
    QVERIFY(form.findChild<QListView *>(QStringLiteral("iemFiles")));
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("ievPreview")));
    // The enabled state of Save doubles as the mark for unsaved changes, so it has to be off in a
    // magazine nobody has touched.
    QVERIFY(!Action(&form, "actSaveProject")->isEnabled());
    QVERIFY(!Action(&form, "actExportProject")->isEnabled());
    QVERIFY(!Action(&form, "actCloseProject")->isEnabled());
    for (const char *always : {"actExit", "actAbout", "actHelp", "actContact", "actOpenRoot"})
        QVERIFY2(Action(&form, always)->isEnabled(), always);
}

void TestMainWindow::everyStartHasAFreshPackageName()
{
    const QString first = UserSettings->packageName;
    QTest::qWait(5); // the name is made of the date, the time and the tick count
    // A second magazine in the same window stands in for a second start. The title must come out
    // the same while the name differs.
    Fform->NewMagazine();
    QVERIFY(UserSettings->packageName != first);
    QCOMPARE(Fform->windowTitle(), QStringLiteral("New magazine[*] - Quillbox"));
}

void TestMainWindow::commandsAsDesigned_data()
{
    // An empty shortcut means that the action must have none, whereas an empty hint means that the
    // tool tip is not checked.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("hint");

    QTest::newRow("new") << "actCloseProject"
                         << "New magazine"
                         << "Ctrl+N"
                         << "Close the current magazine and start a new one";
    QTest::newRow("rename") << "actRenameProject"
                            << "Rename magazine"
                            << "Ctrl+R"
                            << "Rename the current magazine";
    QTest::newRow("load") << "actLoadProject"
                          << "Load magazine"
                          << "Ctrl+L"
                          << "Load the magazine info and images from a config file";
    QTest::newRow("save") << "actSaveProject"
                          << "Save magazine"
                          << "Ctrl+S"
                          << "Save the magazine info and image paths into the config file";
    QTest::newRow("save as") << "actSaveProjectAs"
                             << "Save magazine as..."
                             << "Ctrl+Shift+S"
                             << "Save the config file of the magazine as...";
    QTest::newRow("build") << "actBuild"
                           << "Build magazine"
                           << "Ctrl+B"
                           << "Build as an Android application";
    QTest::newRow("export") << "actExportProject"
                            << "Export magazine"
                            << "Ctrl+E"
                            << "Export the config and image files to a magazine file";
    QTest::newRow("import") << "actImportProject"
                            << "Import magazine"
                            << "Ctrl+I"
                            << "Load the config and image files from a magazine file";
    QTest::newRow("help") << "actHelp"
                          << "Help"
                          << "F1"
                          << "Help";
    QTest::newRow("root") << "actOpenRoot"
                          << "Open magazine root folder"
                          << ""
                          << "";
    QTest::newRow("exit") << "actExit"
                          << "Exit"
                          << ""
                          << "";
    QTest::newRow("contact") << "actContact"
                             << "Contact us..."
                             << ""
                             << "";
    QTest::newRow("about") << "actAbout"
                           << "About"
                           << ""
                           << "";
    QTest::newRow("move up") << "actMoveup"
                             << "Move up"
                             << "Ctrl+Up"
                             << "";
    QTest::newRow("move down") << "actMovedown"
                               << "Move down"
                               << "Ctrl+Down"
                               << "";
}

void TestMainWindow::commandsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, hint);

    auto *action = Fform->findChild<QAction *>(name);
    // Ends the test for this row when the action is missing, before the pointer is used.
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    // Qt derives a tool tip from the caption when none was set, so a command without a hint can't
    // be compared with an empty string.
    if (!hint.isEmpty())
        QCOMPARE(action->toolTip(), hint);
}

// A command the user can reach either does something or is visibly disabled: every command in
// the menus, the tool bar and the filled submenus has a handler.
void TestMainWindow::everyCommandHasAHandler()
{
    TfrmMain &form = *Fform;

    // Every state a command's enabled state follows: pages in the strip, one selected, busy
    // and back.
    const QString picture = GetWorkFolder() + QStringLiteral("page.png");
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QVERIFY(image.save(picture));
    form.pageCommands()->AddPages({picture, picture}, kPageFromImage, QString());
    form.SetBusy(true);
    form.SetBusy(false);
    form.UpdateCommands();
    // The device submenu is filled each time the Tool menu opens.
    emit form.findChild<QMenu *>(QStringLiteral("miRun"))->aboutToShow();

    // The three sources overlap. Menus and the tool bar may show actions that are not children of
    // the window, and the set of seen names keeps a command found twice from being checked twice.
    QList<QAction *> commands = form.findChildren<QAction *>();
    for (QMenu *menu : form.findChildren<QMenu *>())
        commands += menu->actions();
    commands += form.findChild<QToolBar *>(QStringLiteral("tbMain"))->actions();
    QSet<QString> seen;
    for (QAction *action : commands) {
        if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
            continue;
        // The action that opens a submenu is known by the name of its menu, which is how
        // miRunAppIn can be looked up below.
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        // Actions without a name are passed over, so a new command needs an object name to be
        // covered here. The tool bar's toggle action is made by Qt and is no command of the
        // window.
        if (name.isEmpty() || seen.contains(name) || action == form.findChild<QToolBar *>()->toggleViewAction())
            continue;
        seen.insert(name);
        // A submenu is a command when it is not in the menu bar itself; it works when it is
        // filled.
        const bool works = action->menu() ? !action->menu()->isEmpty() : Handlers(action) > 0;
        // The name was put into the set before this test, so a menu of the menu bar counts as seen
        // though nothing is demanded of it.
        if (!form.menuBar()->actions().contains(action))
            QVERIFY2(works, qPrintable(name + QStringLiteral(" has no handler")));
    }
    // Guards the loop above: if the search stopped finding commands, it would have nothing to
    // check and would pass.
    for (const char *name : {"actBuild", "actSetAndroidSdk", "actManageSDK", "actOpenDebugTool", "miRunAppIn"})
        QVERIFY2(seen.contains(QLatin1String(name)), name);
    QVERIFY(seen.contains(QStringLiteral("actSetGsPath")));
    QVERIFY(seen.contains(QStringLiteral("actZoomin")));

    // Buttons that stand for no command.
    for (const char *name : {"btnAddImages", "btnSelAddWay", "btnCropZoom", "btnHand", "btnCloseInstall"}) {
        auto *button = form.findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button && Receivers(button, SIGNAL(clicked(bool))) > 0, name);
    }
    // The page editor's tool strip: each button acts itself or through its exclusive group.
    for (QToolButton *button : form.findChild<QWidget *>(QStringLiteral("pnlEditPage"))->findChildren<QToolButton *>()) {
        // A button with no receivers of its own, own being 0, still passes when it belongs to a
        // group or carries a default action, because its click is then handled there.
        const int own = Receivers(button, SIGNAL(clicked(bool))) + Receivers(button, SIGNAL(toggled(bool)));
        QVERIFY2(own > 0 || button->group() || button->defaultAction(), qPrintable(button->objectName()));
    }
}

// What a user can see of the window: pages and selection, tabs, which widgets are shown, what
// their commands allow, zoom, caption and clipboard.
QString WindowState(TfrmMain &form, const QAction *except)
{
    QStringList state{form.windowTitle(), QString::number(form.isVisible())};
    for (int row = 0; row < form.pageList()->count(); ++row)
        state << form.pageList()->page(row)->resourceFile();
    auto *strip = form.findChild<QAbstractItemView *>(QStringLiteral("iemFiles"));
    // The current row and the selected rows are recorded separately, since either can change
    // without the other. With nothing current the row is -1.
    state << QString::number(strip->currentIndex().row());
    for (const QModelIndex &index : strip->selectionModel()->selectedIndexes())
        state << QStringLiteral("sel%1").arg(index.row());
    for (QTabWidget *tabs : form.findChildren<QTabWidget *>())
        state << tabs->objectName() + QString::number(tabs->currentIndex());
    // A named widget adds its name and two marks: a hidden but enabled pnlEditPage gives
    // "pnlEditPage-e". Widgets without a name are left out, so a change in them alone is not
    // noticed.
    for (QWidget *widget : form.findChildren<QWidget *>())
        if (!widget->objectName().isEmpty())
            state << widget->objectName() + (widget->isVisible() ? QLatin1Char('+') : QLatin1Char('-'))
                         + (widget->isEnabled() ? QLatin1Char('e') : QLatin1Char('d'));
    for (QAction *action : form.findChildren<QAction *>())
        if (action != except)
            state << action->objectName() + QString::number(action->isEnabled()) + QString::number(action->isChecked());
    // m11 is the horizontal scale of the view, so zooming shows up even when no widget changes.
    if (auto *view = form.findChild<QGraphicsView *>(QStringLiteral("ievPreview")))
        state << QString::number(view->transform().m11());
    state << QApplication::clipboard()->text();
    return state.join(QLatin1Char('|'));
}

// Beyond being wired: each command, triggered where it is enabled, shows a window, opens an
// address, or changes what the user sees. An empty handler fails here.
void TestMainWindow::everyCommandDoesSomething()
{
    TUrlRecorder urls;
    const char *schemes[] = {"file", "http", "https"};
    // Sends addresses opened through QDesktopServices to the recorder instead of to the desktop's
    // own programs. The slot is named by a string, so renaming it in the recorder is not caught by
    // the compiler.
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
    // Runs on an early return from a failed check too. Because it is declared after urls it is
    // destroyed first, so the handlers are gone before the recorder they point to.
    const auto unset = qScopeGuard([&schemes] {
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    });
    // The window's own folders are made anew for each command, so the pictures live apart.
    QTemporaryDir folder;
    QStringList pictures;
    // The widths are 40, 41 and 42, so no two pictures are alike.
    for (int i = 0; i < 3; ++i)
        pictures << MagazineFixture::MakePicture(folder.filePath(QStringLiteral("page%1.png").arg(i)), Qt::gray,
                                                 QSize(40 + i, 60));
    // Names are collected and not pointers, because the window and its actions are destroyed and
    // made again for each command.
    QStringList names;
    for (QAction *action : Fform->findChildren<QAction *>())
        if (!action->objectName().isEmpty() && !action->isSeparator() && !action->menu()
            && !Fform->menuBar()->actions().contains(action))
            names << action->objectName();
    // Without a lower bound, a search that found nothing would leave the loop empty and the test
    // passing.
    QVERIFY(names.size() > 30);
    // Edit text acts on the text object chosen in the page editor; its dialog is driven in the
    // page editor's own tests.
    names.removeOne(QStringLiteral("actEditText"));
    const QString sound = MagazineFixture::MakeFile(folder.filePath(QStringLiteral("page.mp3")), "ID3");
    QStringList idle;
    for (const QString &name : names) {
        // A fresh window for each command: three pages, the middle one chosen.
        CloseWindow();
        OpenWindow();
        Fform->pageCommands()->AddPages(pictures, kPageFromImage, QString());
        Fform->pageList()->page(1)->setAudioFile(sound);
        auto *strip = Fform->findChild<QAbstractItemView *>(QStringLiteral("iemFiles"));
        // Going to row 0 first makes the step to row 1 a real change. Qt reports a new current
        // item only when it differs from the old one, so the window is certain to be told.
        strip->setCurrentIndex(Fform->pageList()->index(0, 0));
        strip->setCurrentIndex(Fform->pageList()->index(1, 0));
        Fform->UpdateCommands();
        // Commands that act on what an earlier command opened or changed.
        if (name == QLatin1String("actCloseConfig"))
            act("actConfig")->trigger();
        if (name == QLatin1String("actReduction"))
            act("actZoomin")->trigger();
        // A new page is fitted whole already: a fit shows from the original size.
        if (name == QLatin1String("actFitHeight") || name == QLatin1String("actFitWidth"))
            act("actReduction")->trigger();
        QAction *action = act(qPrintable(name));
        // A disabled action ignores trigger(), so it would look idle. Such a command is skipped
        // and not judged.
        if (!action->isEnabled())
            continue;
        // Taken after the preparing commands above, so that their effect is not credited to the
        // command under test.
        const QString before = WindowState(*Fform, action);
        urls.opened.clear();
        // Has to exist before the trigger: a modal dialog can keep trigger() from returning until
        // something closes it.
        TModalCloser modals;
        action->trigger();
        // Lets pending events run, so that an effect the command has queued is in place before the
        // states are compared.
        QTest::qWait(0);
        // Idle commands are gathered instead of failing at once, so one run names them all.
        if (modals.shown == 0 && urls.opened.isEmpty() && WindowState(*Fform, action) == before)
            idle << name;
        // The next round destroys the window, so a modal window that is still open has to be gone
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
    }
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(QLatin1Char(' '))));
}

void TestMainWindow::ghostscriptPathOpensItsWindow()
{
    QString opened;
    // Registered before the trigger, since the window blocks while it is open. Whatever modal
    // window appears gets closed, but only the expected type leaves its name, so a wrong window
    // fails the comparison instead of hanging the test.
    WhenModal([&opened](QWidget *modal) {
        if (qobject_cast<TfrmGsPath *>(modal))
            opened = modal->objectName();
        modal->close();
    });
    Action(Fform.get(), "actSetGsPath")->trigger();
    QCOMPARE(opened, QStringLiteral("frmGsPath"));
    // The window is freed when it closes.
    QVERIFY(!Fform->findChild<TfrmGsPath *>());
}

void TestMainWindow::closeQuestion_data()
{
    // The column saved means that the Save command was triggered, not that a file was written. In
    // the row for Yes it is true although the save is cancelled and the window stays open.
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("closed");

    QTest::newRow("no changes: no question") << false << int(QMessageBox::NoButton) << false << false << true;
    // A never-saved magazine: Yes asks for a file name; cancelling that keeps the window open,
    // since nothing was saved.
    QTest::newRow("yes, save cancelled: stays open") << true << int(QMessageBox::Yes) << true << true << false;
    QTest::newRow("no: closes unsaved") << true << int(QMessageBox::No) << true << false << true;
    QTest::newRow("cancel: stays open") << true << int(QMessageBox::Cancel) << true << false << false;
}

void TestMainWindow::closeQuestion()
{
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, saved);
    QFETCH(bool, closed);

    QAction *save = Action(Fform.get(), "actSaveProject");
    save->setEnabled(unsaved); // what an edit of the magazine does
    QSignalSpy saves(save, &QAction::triggered);
    TBoxAnswer box;
    // Armed before close(), which doesn't return until the question is answered.
    if (asked)
        box.arm(QMessageBox::StandardButton(answer));

    // In the row for Yes, close() returns false, one question and one file dialog are shown, Save
    // is triggered once and the window is still visible. In the row for No, close() returns true
    // and both save counts stay 0.
    QCOMPARE(Fform->close(), closed);
    QCOMPARE(box.shown, asked ? 1 : 0);
    QCOMPARE(saves.count(), saved ? 1 : 0);
    QCOMPARE(box.fileDialogs, saved ? 1 : 0);
    QCOMPARE(Fform->isVisible(), !closed);
    if (asked) {
        QCOMPARE(box.text, Msg(97, QStringLiteral("New magazine")));
        // The comparison above takes both texts from the same message, so it would hold even if
        // the name were never filled in. This check shows that it was.
        QVERIFY(box.text.contains(QStringLiteral("New magazine")));
        QCOMPARE(box.caption, QStringLiteral("Quillbox"));
        QCOMPARE(box.icon, QMessageBox::Question);
    }
}

void TestMainWindow::closingWritesTheSettings()
{
    UserSettings->author = QStringLiteral("Ada Writer");
    // Shows that assigning the value writes nothing, so that its presence after close() can only
    // come from the closing.
    QVERIFY(!SettingsFileText().contains(QStringLiteral("Ada Writer")));
    QVERIFY(Fform->close());
    QVERIFY(SettingsFileText().contains(QStringLiteral("Ada Writer")));
}

// The author page's custom properties come from their file when the window opens and go back
// to it when the window closes.
void TestMainWindow::customPropertiesFileIsReadAndWritten()
{
    // The window that init() opened has to go first: the path and the file must be in place before
    // a window is constructed, or it wouldn't start with the stored entry.
    Fform.reset();
    const QString file = GetWorkFolder() + QStringLiteral("custom.xml");
    SetCustomFilePath(file);
    TCustomContent stored;
    // The ampersand and angle brackets have a meaning in XML, so the value survives only if it is
    // escaped on writing and restored on reading.
    stored.Add({QStringLiteral("Editor"), QStringLiteral("Ada & <Grace>")});
    TCustomManager::SaveToSingleFile(stored, file);
    Fform = std::make_unique<TfrmMain>();
    Fform->show();
    QCOMPARE(Fform->customList()->count(), 1);
    QCOMPARE(Fform->customList()->item(0), stored.list().front());
    Fform->customList()->append({QStringLiteral("Issue"), QStringLiteral("7")});
    QVERIFY(Fform->close());
    const TCustomContent written = TCustomManager::LoadFromSingleFile(file);
    // One entry came from the file and one was appended in the window, so closing has to write the
    // whole list. The cast is there because QCOMPARE wants both sides to have the same type.
    QCOMPARE(int(written.list().size()), 2);
    QCOMPARE(written.list().at(1).value, QStringLiteral("7"));
    QFile::remove(file);
}

void TestMainWindow::exitAsksLikeClosing()
{
    // Exit takes the way out of closing the window: the same question, the same writing.
    Action(Fform.get(), "actSaveProject")->setEnabled(true);
    UserSettings->author = QStringLiteral("Kept on exit");
    TBoxAnswer cancel;
    cancel.arm(QMessageBox::Cancel);
    Action(Fform.get(), "actExit")->trigger();
    QCOMPARE(cancel.shown, 1);
    QCOMPARE(cancel.text, Msg(97, QStringLiteral("New magazine")));
    QVERIFY(Fform->isVisible());
    // A cancelled exit must leave the file as it was, which also shows that the next check sees
    // what the second exit wrote.
    QVERIFY(!SettingsFileText().contains(QStringLiteral("Kept on exit")));
    // The first helper lives until the end of the function. Its timer is stopped so that it can't
    // answer the second question with Cancel.
    cancel.poll.stop();

    TBoxAnswer no;
    no.arm(QMessageBox::No);
    Action(Fform.get(), "actExit")->trigger();
    QCOMPARE(no.shown, 1);
    QVERIFY(!Fform->isVisible());
    // Answering No discards the changes to the magazine but not the settings, which are still
    // written on the way out.
    QVERIFY(SettingsFileText().contains(QStringLiteral("Kept on exit")));
}

void TestMainWindow::busySwitch()
{
    const char *locked[] = {
        "actAddImageFiles", "actAddImageFolder", "actAddPDF",   "actLoadProject", "actConfig",  "actSaveProject",
        "actImportProject", "actExportProject",  "actBuild",    "actPreviewApp",  "actPublishWeb", "actClear",
        "actSelectAll",     "actRemove",         "actMoveup",   "actMovedown",    "actMovefirst",  "actMovelast"};
    // Some of these commands, such as Save and Export, are off in an empty magazine. Unless they
    // are switched on first, the check after SetBusy(true) would pass for them without SetBusy
    // doing anything.
    for (const char *name : locked)
        Action(Fform.get(), name)->setEnabled(true);
    Fform->SetBusy(true);
    for (const char *name : locked)
        QVERIFY2(!Action(Fform.get(), name)->isEnabled(), name);
    QVERIFY(!Fform->findChild<QToolButton *>(QStringLiteral("btnAddImages"))->isEnabled());
    QVERIFY(!Fform->findChild<QToolButton *>(QStringLiteral("btnSelAddWay"))->isEnabled());
    // Commands outside the list keep their state.
    QVERIFY(Action(Fform.get(), "actAbout")->isEnabled());
    Fform->SetBusy(false);
    // Leaving the busy state works the commands out anew and does not restore what they were: Save
    // was switched on above, but with no pages it ends up disabled.
    QVERIFY(!Action(Fform.get(), "actSaveProject")->isEnabled());
}

void TestMainWindow::statusBarFollowsTheStrip()
{
    QCOMPARE(Fform->statusText(), Msg(102, 0));
    TPageList *pages = Fform->pageList();
    const QStringList paths = {QStringLiteral("/pics/one.png"), QStringLiteral("/pics/two.png"),
                               QStringLiteral("/pics/three.png")};
    // The pages go straight into the list and not through the window's commands, so the test calls
    // UpdateCommands() itself before it reads the text.
    for (int i = 0; i < paths.size(); ++i)
        pages->appendNew(paths[i], MakePageRecord(paths[i], i, kPageFromImage, QString()));
    Fform->UpdateCommands();
    QCOMPARE(Fform->statusText(), Msg(102, 3));

    auto *strip = Fform->findChild<QListView *>(QStringLiteral("iemFiles"));
    // The text depends on how many pages are selected: none gives message 102 with the page count,
    // one gives 104 with its path, and more give 103 with their number. ClearAndSelect leaves one
    // selected here, and the plain Select below adds a second.
    strip->selectionModel()->select(pages->index(1), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(Fform->statusText(), Msg(104, paths[1]));
    strip->selectionModel()->select(pages->index(2), QItemSelectionModel::Select);
    QCOMPARE(Fform->statusText(), Msg(103, 2));

    // An emptied strip takes the unsaved state away: a magazine without pages offers no Save.
    Action(Fform.get(), "actSaveProject")->setEnabled(true);
    Fform->NewMagazine();
    // The pointer was taken before NewMagazine(), so this relies on the list being emptied in
    // place and not replaced by a new one.
    QCOMPARE(pages->count(), 0);
    QVERIFY(!Action(Fform.get(), "actSaveProject")->isEnabled());
    QCOMPARE(Fform->statusText(), Msg(102, 0));
}

void TestMainWindow::installPanelDocksAtTheBottom()
{
    auto *panel = Fform->findChild<QWidget *>(QStringLiteral("pnlInstallApk"));
    QVERIFY(panel);
    QVERIFY(panel->isHidden());
    Fform->resize(900, 700);
    // Layout follows the resize through events, so these have to run before any geometry is read.
    QTest::qWait(10);
    const QRect main = Fform->centralWidget()->geometry();
    QCOMPARE(panel->x(), 0);
    // Both rectangles have to be in the window's coordinates for this to hold, so the panel must
    // not be moved into another parent. It is placed while still hidden.
    QCOMPARE(panel->geometry().bottom(), main.bottom());
    // With a tool bar 900 wide the panel is 899 wide, and a close button 24 wide then starts at
    // 899 - 24 - 5 = 870.
    QCOMPARE(panel->width(), Fform->findChild<QWidget *>(QStringLiteral("tbMain"))->width() - 1);
    auto *close = panel->findChild<QToolButton *>(QStringLiteral("btnCloseInstall"));
    QCOMPARE(close->x(), panel->width() - close->width() - 5);
}

void TestMainWindow::errorsReachTheUser()
{
    TThrower thrower;
    TBoxAnswer box;
    // Has to be ready before the event is sent, as the error box opens inside sendEvent() and
    // blocks until it is answered.
    box.arm(QMessageBox::Ok);
    QEvent event(QEvent::User);
    // The exception has to be caught between sendEvent() and the receiver's event(). The call then
    // returns normally and reports the event as not handled; an exception that got past it would
    // leave the test function.
    QCOMPARE(QApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("The disk is full."));
    QCOMPARE(box.caption, QStringLiteral("Quillbox"));
    QCOMPARE(box.icon, QMessageBox::Critical);
}

int main(int argc, char *argv[])
{
    // Widgets need an application object, so it comes before the tests. It has to be this class
    // and not a plain QApplication, because errorsReachTheUser depends on its handling of
    // exceptions.
    TQuillboxApplication app(argc, argv);
    TestMainWindow test;
    // The result is 0 only when no test failed, so it serves directly as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
#include "moc_MainWindowFixture.cpp"
