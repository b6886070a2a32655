// The Tool menu and the installation panel, driven as the user would: the device submenu with
// the real bridge (no device can be attached here) and with a scripted stand-in, installation
// messages in the panel, device entries locked while an installation runs; the SDK entries and
// the SDK window.

#include "common/FileFixtures.h"
#include "common/ui/ModalHelpers.h"
#include "devices/AdbStandIn.h"
#include "uADB.h"
#include "uDeviceTools.h"
#include "uFrmSdkTools.h"
#include "uFrmSetAndroidSDK.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <unistd.h>

namespace {

// A window with an empty Tool menu and the installation panel, as the main window has them.
struct TToolWindow {
    QMainWindow window;
    QMenu* miRun = nullptr;
    TInstallPanel* panel = nullptr;
    TDeviceTools* tools = nullptr;

    explicit TToolWindow(TAdbTool* adb)
    {
        miRun = window.menuBar()->addMenu("&Tool");
        panel = new TInstallPanel(&window);
        tools = new TDeviceTools(miRun, panel, &window, adb);
        window.resize(700, 500);
        window.show();
    }
    // What the user sees in the device submenu after opening the Tool menu.
    QList<QAction*> openMenu()
    {
        emit miRun->aboutToShow();
        return tools->miRunAppIn()->actions();
    }
    QString memo() const { return panel->mmoInstallMessage()->toPlainText(); }
};

void WriteFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    WriteAll(path, bytes);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestDeviceTools : public QObject
{
    Q_OBJECT

    QTemporaryDir FtempDir;

private slots:
    void initTestCase()
    {
        QVERIFY(FtempDir.isValid());
        QVERIFY(LoadMessageTable());
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + "UserConfig");
    }
    void init()
    {
        UserSettings->androidSdk.clear();
        UserSettings->runAppPath.clear();
        UserSettings->apkPath.clear();
    }

    void realAdbWithoutDeviceShowsOneDisabledEntry();
    void installFromTheMenuScriptedAdbStandIn();
    void bridgeMissingKeepsTheEntriesScriptedAdbStandIn();
    void sdkEntries_data();
    void sdkEntries();
    void sdkWindow();
    void sdkToolsWindowListsStandInTools();
};

void TestDeviceTools::realAdbWithoutDeviceShowsOneDisabledEntry()
{
    if (!QFileInfo(GetExeFolder() + "Tools/adb").isExecutable())
        QSKIP("the build found no adb to link into Tools/");
    const int port = 20000 + (getpid() + 7) % 20000;
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
    {
        TAdbTool adb;
        TToolWindow w(&adb);
        QTRY_VERIFY_WITH_TIMEOUT(ListeningOn(port), 30000);
        const QList<QAction*> entries = w.openMenu();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first()->text(), Msg(135));
        QVERIFY(!entries.first()->isEnabled());
        // Choosing it anyway does nothing: no dialog, no panel.
        w.tools->miRunAppInClick(entries.first());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.panel->isHidden());
    }
    QVERIFY(!ListeningOn(port));
    qunsetenv("ANDROID_ADB_SERVER_PORT");
}

void TestDeviceTools::installFromTheMenuScriptedAdbStandIn()
{
    TAdbStandIn stand;
    stand.setDevices({{"emulator-5554", "device"}, {"0123ABC", "unauthorized"}});
    stand.setProperties("emulator-5554", "Google", "sdk_phone", "11");
    stand.setProperties("0123ABC", "Tom & Co", "Tab", "9");
    stand.write("install.txt", "Performing Streamed Install\r\nSuccess\r\n");
    const QString apk = FtempDir.filePath("builds/Mag.apk");
    WriteFile(apk, "apk");
    UserSettings->apkPath = FtempDir.filePath("builds/Old.apk");

    TAdbTool adb(stand.folder());
    TToolWindow w(&adb);
    QList<QAction*> entries = w.openMenu();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("Google sdk_phone (Android 11)"));
    // An ampersand in a device name is shown, not taken for an accelerator.
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Tom && Co Tab (Android 9)"));
    QVERIFY(entries.at(0)->isEnabled() && entries.at(1)->isEnabled());

    const TAdbStandIn::THold hold(&stand);
    // The script's file step retries until the dialog has listed the folder: a file dialog
    // ignores accept() for a file it has not listed yet, which a loaded machine shows.
    TModalScript choose;
    choose.file(apk).start();
    entries.at(1)->trigger();
    QVERIFY2(choose.done(), qPrintable(choose.unexpected()));
    QCOMPARE(choose.folders.value(0), FtempDir.filePath("builds"));
    QCOMPARE(UserSettings->runAppPath, apk);
    QVERIFY(w.panel->isVisible());
    QCOMPARE(w.memo(), Msg(137, apk, "Tom & Co Tab (Android 9)"));
    QVERIFY(adb.isBusy());

    // While it runs, every device entry is disabled at the next opening.
    entries = w.openMenu();
    QCOMPARE(entries.size(), 2);
    QVERIFY(!entries.at(0)->isEnabled() && !entries.at(1)->isEnabled());

    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(!adb.isBusy() && w.memo().endsWith("Success"), 30000);
    QCOMPARE(w.memo(), Msg(137, apk, "Tom & Co Tab (Android 9)") + "\nPerforming Streamed Install\nSuccess");
    QVERIFY(stand.calls().contains("-s 0123ABC install -r " + GetTempWorkFolder() + "install.apk"));
    entries = w.openMenu();
    QVERIFY(entries.at(0)->isEnabled() && entries.at(1)->isEnabled());

    // The next dialog starts where the last APK was chosen; cancelling it starts nothing.
    UserSettings->runAppPath = FtempDir.filePath("elsewhere/x.apk");
    QDir().mkpath(FtempDir.filePath("elsewhere"));
    QString startFolder;
    WhenModal([&](QWidget* modal) {
        startFolder = static_cast<QFileDialog*>(modal)->directory().absolutePath();
        static_cast<QFileDialog*>(modal)->reject();
    });
    entries.at(0)->trigger();
    QCOMPARE(startFolder, FtempDir.filePath("elsewhere"));
    QVERIFY(!adb.isBusy());

    // The close button hides the panel; the memo keeps its lines.
    w.panel->btnCloseInstall()->click();
    QVERIFY(w.panel->isHidden());
    QVERIFY(w.memo().endsWith("Success"));
}

void TestDeviceTools::bridgeMissingKeepsTheEntriesScriptedAdbStandIn()
{
    TAdbStandIn stand;
    stand.setDevices({{"A1", "device"}});
    stand.setProperties("A1", "LGE", "Nexus", "6");
    TAdbTool adb(stand.folder());
    TToolWindow w(&adb);
    QCOMPARE(w.openMenu().size(), 1);

    QFile::remove(stand.path("adb"));
    QString shown;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    const QList<QAction*> entries = w.openMenu();
    QVERIFY2(shown.startsWith(stand.path("adb")), qPrintable(shown));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->text(), QStringLiteral("LGE Nexus (Android 6)"));
}

void TestDeviceTools::sdkEntries_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QList<bool>>("visible"); // manager, device manager, monitor
    QTest::newRow("no SDK set") << QStringList{"sdk/tools/android", "sdk/tools/monitor"} << ""
                                << QList<bool>{false, false, false};
    QTest::newRow("old SDK tools") << QStringList{"sdk/tools/android", "sdk/tools/monitor"} << "sdk/"
                                   << QList<bool>{true, true, true};
    QTest::newRow("command-line tools") << QStringList{"sdk/cmdline-tools/latest/bin/sdkmanager",
                                                       "sdk/cmdline-tools/latest/bin/avdmanager"}
                                        << "sdk/" << QList<bool>{true, true, false};
    QTest::newRow("manager in the bundle above")
        << QStringList{"bundle/tools/android"} << "bundle/sdk/" << QList<bool>{true, false, false};
    QTest::newRow("not an SDK") << QStringList{} << "sdk/" << QList<bool>{false, false, false};
}

void TestDeviceTools::sdkEntries()
{
    QFETCH(QStringList, files);
    QFETCH(QString, sdk);
    QFETCH(QList<bool>, visible);
    QTemporaryDir root;
    const QString base = root.path() + '/';
    QDir().mkpath(base + "sdk");
    QDir().mkpath(base + "bundle/sdk");
    TAdbStandIn stand;
    TAdbTool adb(stand.folder());
    TToolWindow w(&adb);
    for (const QString& file : files)
        WriteFile(base + file);
    UserSettings->androidSdk = sdk.isEmpty() ? QString() : base + sdk;
    w.openMenu();
    QCOMPARE((QList<bool>{w.tools->actManageSDK()->isVisible(), w.tools->actManageAVD()->isVisible(),
                          w.tools->actOpenDebugTool()->isVisible()}),
             visible);
    // The menu always holds the SDK path command, a separator and the device submenu, in order.
    QList<QAction*> all = w.miRun->actions();
    QCOMPARE(all.size(), 6);
    QCOMPARE(all.at(0), w.tools->actSetAndroidSdk());
    QVERIFY(all.at(1)->isSeparator());
    QCOMPARE(all.at(5), w.tools->miRunAppIn()->menuAction());
    QCOMPARE(all.at(5)->text(), QStringLiteral("Install application package file to"));
    QVERIFY(all.at(0)->isVisible() && all.at(5)->isVisible());

    // A tool that disappears is noticed at the next opening.
    QFile::remove(base + "sdk/tools/monitor");
    w.openMenu();
    QVERIFY(!w.tools->actOpenDebugTool()->isVisible());
}

void TestDeviceTools::sdkWindow()
{
    const QString sdk = FtempDir.filePath("android-sdk");
    WriteFile(sdk + "/build-tools/34.0.0/zipalign");
    QDir().mkpath(FtempDir.filePath("empty"));

    // Empty setting: the not-valid image; a typed SDK folder without '/' is stored with one.
    {
        TfrmSetAndroidSDK window;
        window.show();
        QCOMPARE(window.edtAsPath()->text(), QString());
        QCOMPARE(window.indicatorIndex(), 1);
        QCOMPARE(window.lblDownloadSDK()->text(), QStringLiteral("https://developer.android.com/studio"));
        window.edtAsPath()->setText(sdk);
        QCOMPARE(window.indicatorIndex(), 0);
        window.edtAsPath()->setText(FtempDir.filePath("empty"));
        QCOMPARE(window.indicatorIndex(), 1);
        window.edtAsPath()->setText(sdk);
        window.btnOK()->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }
    QCOMPARE(UserSettings->androidSdk, sdk + "/");

    // Shown again: the stored folder and its image; Cancel changes nothing.
    {
        TfrmSetAndroidSDK window;
        window.show();
        QCOMPARE(window.edtAsPath()->text(), sdk + "/");
        QCOMPARE(window.indicatorIndex(), 0);
        window.edtAsPath()->setText(FtempDir.filePath("empty"));
        window.btnCancel()->click();
    }
    QCOMPARE(UserSettings->androidSdk, sdk + "/");

    // A folder that is not an SDK can be confirmed; an empty edit empties the setting.
    {
        TfrmSetAndroidSDK window;
        window.show();
        window.edtAsPath()->setText(FtempDir.filePath("empty"));
        window.btnOK()->click();
    }
    QCOMPARE(UserSettings->androidSdk, FtempDir.filePath("empty") + "/");
    {
        TfrmSetAndroidSDK window;
        window.show();
        window.edtAsPath()->clear();
        window.btnOK()->click();
    }
    QCOMPARE(UserSettings->androidSdk, QString());

    // From the menu: the window, then the bridge is started if it was not, and the window
    // is told so it can show its Tool menu.
    TAdbStandIn stand;
    TAdbTool adb(stand.folder());
    TToolWindow w(&adb);
    int told = 0;
    QObject::connect(w.tools, &TDeviceTools::sdkPathSet, [&told] { ++told; });
    WhenModal([](QWidget* modal) {
        auto* window = qobject_cast<TfrmSetAndroidSDK*>(modal);
        QVERIFY(window);
        window->edtAsPath()->setText("/opt/android");
        window->btnOK()->click();
    });
    w.tools->actSetAndroidSdk()->trigger();
    QCOMPARE(told, 1);
    QCOMPARE(UserSettings->androidSdk, QStringLiteral("/opt/android/"));
    QVERIFY(adb.initFlag());
}

// The command-line tools of a current SDK, as stand-in scripts: their output shows in the
// program's window (no terminal), the virtual devices as a list, and the selected one starts
// with the SDK's emulator.
void TestDeviceTools::sdkToolsWindowListsStandInTools()
{
    QTemporaryDir root;
    const QString sdk = root.filePath("sdk") + "/";
    const QString bin = sdk + "cmdline-tools/latest/bin/";
    const QString started = root.filePath("started");
    WriteFile(bin + "sdkmanager", "#!/bin/sh\necho \"args: $*\"\necho 'Installed packages:'\n"
                                  "echo '  platform-tools | 35.0.2 | Android SDK Platform-Tools'\n");
    WriteFile(bin + "avdmanager", "#!/bin/sh\necho 'Available Android Virtual Devices:'\n"
                                  "echo '    Name: Pixel_7_API_34'\necho '---------'\n"
                                  "echo '    Name: Tablet one'\n"
                                  "echo 'The following Android Virtual Devices could not be loaded:'\n"
                                  "echo '    Name: Broken'\n");
    WriteFile(sdk + "emulator/emulator", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + started.toUtf8() + "'\n");
    UserSettings->androidSdk = sdk;
    TToolWindow w(nullptr);
    w.openMenu();
    QVERIFY(w.tools->actManageSDK()->isVisible() && w.tools->actManageAVD()->isVisible());

    w.tools->actManageSDK()->trigger();
    TfrmSdkTools* window = w.tools->sdkWindow();
    QVERIFY(window && window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window->mmoPackages()->toPlainText().contains("platform-tools | 35.0.2"), 30000);
    QVERIFY(window->mmoPackages()->toPlainText().startsWith("args: --list\n"));

    // The device manager comes to the same window.
    w.tools->actManageAVD()->trigger();
    QCOMPARE(w.tools->sdkWindow(), window);
    QTRY_COMPARE_WITH_TIMEOUT(window->lvVirtualDevices()->count(), 2, 30000);
    QCOMPARE(window->lvVirtualDevices()->item(0)->text(), QStringLiteral("Pixel_7_API_34"));
    QCOMPARE(window->lvVirtualDevices()->item(1)->text(), QStringLiteral("Tablet one"));
    QVERIFY(window->mmoVirtualDevices()->toPlainText().contains("Name: Broken"));
    window->lvVirtualDevices()->setCurrentRow(1);
    QVERIFY(window->btnStartDevice()->isEnabled());
    window->btnStartDevice()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(started), QByteArray("-avd|Tablet one|"), 30000);

    // A tool that fails says so under its output; without an emulator nothing can be started.
    WriteFile(bin + "avdmanager", "#!/bin/sh\necho 'Error: JAVA_HOME is not set.'\nexit 3\n");
    QFile::remove(sdk + "emulator/emulator");
    window->findChild<QPushButton*>("btnRefreshDevices")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->mmoVirtualDevices()->toPlainText().contains(Msg(370, 3)), 30000);
    QVERIFY(window->mmoVirtualDevices()->toPlainText().startsWith("Error: JAVA_HOME is not set."));
    QCOMPARE(window->lvVirtualDevices()->count(), 0);
    QVERIFY(!window->btnStartDevice()->isEnabled());
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w.tools->sdkWindow(), 30000);
}

QTEST_MAIN(TestDeviceTools)
#include "tst_devicetools.moc"
