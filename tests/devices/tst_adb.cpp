// The debug bridge tool: parsing of the bridge's output, device listing and installation
// through a scripted stand-in, the server's start and stop, and the real bridge with no device.

#include "devices/AdbStandIn.h"
#include "uADB.h"
#include "uAndroidSdk.h"
#include "uGlobal.h"
#include "uLanguage.h"

#include <QtTest>

#include <unistd.h>

// Checks TAdbTool from its parsers up to a live server, and also the lookup of SDK tools and
// device names. The parser tests feed text straight to static functions, while the scripted tests
// put a TAdbStandIn folder behind the tool, prepare its answer files and then read calls.log to
// see which commands were run. Creating a TAdbTool starts the server, so the answer files that
// steer the server must exist first, and leaving its scope stops it. One test runs the installed
// bridge on a port of its own, and another starts this same program a second time to kill it.
Q_DECLARE_METATYPE(TSdkTool)

class TestAdb : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all the tests. Expected texts are built with Msg(), so a table that failed to
    // load could make both sides of a comparison equally empty.
    void initTestCase()
    {
        QVERIFY(LoadMessageTable());
        QVERIFY(!Msg(135).isEmpty());
    }

    void deviceSerials_data();
    void deviceSerials();
    void properties_data();
    void properties();
    void listingScriptedAdbStandIn_data();
    void listingScriptedAdbStandIn();
    void installScriptedAdbStandIn();
    void installErrorsReachTheOutputScriptedAdbStandIn();
    void installGoesToAQuotedSerialScriptedAdbStandIn();
    void serverStopsOnlyWhenOursScriptedAdbStandIn_data();
    void serverStopsOnlyWhenOursScriptedAdbStandIn();
    void realAdbWithoutDevice();
    void serverEndsWithAKilledProgramScriptedAdbStandIn();
    void sdkTools_data();
    void sdkTools();
    void avdNamesFromTheList();
};

// The state column does not matter: unauthorized and offline devices are listed as well. Only
// lines in the form of a device entry give a serial, so notes, the heading and empty lines drop
// out.
void TestAdb::deviceSerials_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("two devices, one unauthorized, empty last line")
        << "List of devices attached\nemulator-5554\tdevice\n0123ABC\tunauthorized\n\n"
        << QStringList{"emulator-5554", "0123ABC"};
    QTest::newRow("CR LF line ends") << "List of devices attached\r\nemulator-5554\tdevice\r\n0123ABC\toffline\r\n\r\n"
                                     << QStringList{"emulator-5554", "0123ABC"};
    QTest::newRow("server start notes around the heading")
        << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
           "List of devices attached\nR58M\tdevice\n"
        << QStringList{"R58M"};
    QTest::newRow("no device") << "List of devices attached\n\n" << QStringList();
    QTest::newRow("nothing at all") << "" << QStringList();
    // The line has blanks but no TAB and no device state after its first word, so it is not taken
    // for a device.
    QTest::newRow("a line without TAB gives nothing") << "List of devices attached\nerror: something\nA1\tdevice\n"
                                                      << QStringList{"A1"};
    // The bridge writes serials as they are: a quote or backslash does not start quoting.
    QTest::newRow("quote and backslash in serials")
        << "List of devices attached\nR58M\"X1\tdevice\nemulator-5554\tdevice\n"
           "Q\\d2\"\toffline\n0123ABC\tunauthorized\n\n"
        << QStringList{"R58M\"X1", "emulator-5554", "Q\\d2\"", "0123ABC"};
    // The long form pads the serial with blanks instead of a TAB, so the serial ends at the first
    // blank.
    QTest::newRow("long listing")
        << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\nList of devices attached\n"
           "R58M\"X1               device usb:1-1 product:a51 model:SM_A515F device:a51 transport_id:3\n"
           "emulator-5554          offline transport_id:1\n\n"
        << QStringList{"R58M\"X1", "emulator-5554"};
}

void TestAdb::deviceSerials()
{
    QFETCH(QString, output);
    QFETCH(QStringList, serials);
    QCOMPARE(TAdbTool::ParseDeviceSerials(output), serials);
}

// The expected list alternates key and value, in the order in which the lines appear in the
// output.
void TestAdb::properties_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("keysAndValues");
    QTest::newRow("brackets removed, CR LF")
        << "[ro.product.model]: [Nexus 5]\r\n[ro.build.version.release]: [6.0.1]\r\n"
        << QStringList{"ro.product.model", "Nexus 5", "ro.build.version.release", "6.0.1"};
    QTest::newRow("LF line ends of newer device shells")
        << "[ro.product.brand]: [google]\n[ro.product.model]: [Pixel 7]\n"
        << QStringList{"ro.product.brand", "google", "ro.product.model", "Pixel 7"};
    // Only the outer pair of brackets is removed: "[a: b [c]]" becomes "a: b [c]".
    QTest::newRow("a value holding ': ' and brackets is kept whole")
        << "[ro.product.model]: [Nexus 5]\n[ro.build.description]: [a: b [c]]\n"
        << QStringList{"ro.product.model", "Nexus 5", "ro.build.description", "a: b [c]"};
    QTest::newRow("quotes and backslashes are plain characters")
        << "[ro.product.brand]: [\"Acme]\n[ro.product.model]: [X\\1 \"Pro\"]\n[ro.build.version.release]: [14]\n"
        << QStringList{"ro.product.brand", "\"Acme", "ro.product.model", "X\\1 \"Pro\"",
                       "ro.build.version.release", "14"};
    // Neither half of the broken value forms a complete line, so both are skipped and parsing
    // picks up again at the next property.
    QTest::newRow("a value spanning lines is left out")
        << "[persist.note]: [one\ntwo]\n[ro.product.brand]: [LGE]\n" << QStringList{"ro.product.brand", "LGE"};
    QTest::newRow("empty value and stray lines ignored")
        << "[ro.boot.serialno]: []\nno colon here\n\n[ro.product.brand]: [LGE]\n"
        << QStringList{"ro.product.brand", "LGE"};
}

void TestAdb::properties()
{
    QFETCH(QString, output);
    QFETCH(QStringList, keysAndValues);
    TStringMap map;
    TAdbTool::ParseProperties(output, map);
    QStringList flat;
    // Flattening the map also checks its order: the first row expects the model before the build
    // release, which sorted keys would reverse.
    for (const QString& key : map.Keys())
        flat << key << map.Get(key);
    QCOMPARE(flat, keysAndValues);
}

void TestAdb::listingScriptedAdbStandIn_data()
{
    // Devices as "serial state brand model release"; brand "-" leaves the brand out.
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("serials");
    // An unauthorized device is still asked for its properties and described. The fields are split
    // at blanks, so values inside a row use underscores.
    QTest::newRow("two devices, one unauthorized")
        << QStringList{"emulator-5554 device Google sdk_phone 11", "0123ABC unauthorized LGE Nexus_5 6.0.1"}
        << QStringList{"Google sdk_phone (Android 11)", "LGE Nexus_5 (Android 6.0.1)"}
        << QStringList{"emulator-5554", "0123ABC"};
    // The description joins brand and model with a blank, which remains when the brand is missing.
    QTest::newRow("missing brand begins with a blank")
        << QStringList{"X1 device - Nexus_5 6.0"} << QStringList{" Nexus_5 (Android 6.0)"} << QStringList{"X1"};
    // Descriptions are the keys for finding a serial, so two equal ones merge into a single entry,
    // and the later serial, B2, replaces A1.
    QTest::newRow("same description: the last device listed")
        << QStringList{"A1 device LGE Nexus_5 6.0", "B2 device LGE Nexus_5 6.0"}
        << QStringList{"LGE Nexus_5 (Android 6.0)"} << QStringList{"B2"};
    QTest::newRow("quotes and backslashes in serials and properties")
        << QStringList{"R58M\"X1 device samsung \"Tab\\S8\" 13", "emulator-5554 device Google sdk 14"}
        << QStringList{"samsung \"Tab\\S8\" (Android 13)", "Google sdk (Android 14)"}
        << QStringList{"R58M\"X1", "emulator-5554"};
    // The marker "*135" is replaced with the text of message 135 in the test itself. No serials
    // are expected, since that entry stands for no device.
    QTest::newRow("no device: message 135") << QStringList() << QStringList{QStringLiteral("*135")} << QStringList();
}

void TestAdb::listingScriptedAdbStandIn()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, serials);
    TAdbStandIn adb;
    QList<QPair<QString, QString>> listing;
    for (const QString& device : devices) {
        // Each row must have exactly five words: serial, state, brand, model and release.
        const QStringList f = device.split(QLatin1Char(' '));
        listing.append({f[0], f[1]});
        adb.setProperties(f[0], f[2] == QLatin1String("-") ? QString() : f[2], f[3], f[4]);
    }
    adb.setDevices(listing);
    if (descriptions == QStringList{QStringLiteral("*135")})
        descriptions = QStringList{Msg(135)};

    TAdbTool tool(adb.folder());
    QCOMPARE(tool.listVirtualDevices(), descriptions);
    // The loop runs over the serials, not the descriptions, so the message shown for no device is
    // never looked up.
    for (int i = 0; i < serials.size(); ++i)
        QCOMPARE(tool.serialOf(descriptions.at(i)), serials.at(i));
    // One devices command, then one getprop per device listed, each aimed at its serial.
    QStringList expected{QStringLiteral("devices")};
    for (const auto& device : std::as_const(listing))
        expected << QStringLiteral("-s %1 shell getprop").arg(device.first);
    QStringList calls = adb.calls();
    // The tool starts the server on its own, and its log line can fall anywhere among the others.
    // It is taken out so that the order of the remaining commands can be compared.
    calls.removeAll(QStringLiteral("nodaemon server"));
    QCOMPARE(calls, expected);
}

// Follows an installation from start to finish: refused for an unknown device, accepted, busy
// while the script waits, then one callback with the complete output. The hold file keeps the
// script waiting, so the busy state can be observed without a race.
void TestAdb::installScriptedAdbStandIn()
{
    TAdbStandIn adb;
    adb.setDevices({{"emulator-5554", "device"}});
    adb.setProperties("emulator-5554", "Google", "sdk", "11");
    adb.write("install.txt", "Performing Streamed Install\nSuccess\n");
    QTemporaryDir apkDir;
    // Quotes, a blank and $(x) would each change a command line built for a shell, so this name
    // shows that the path is handled as plain text.
    const QString apk = apkDir.filePath("My \"mag\" $(x).apk");
    {
        // The block closes the file, so its bytes are on disk before the tool copies it.
        QFile file(apk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("APK bytes");
    }

    TAdbTool tool(adb.folder());
    const QString device = tool.listVirtualDevices().constFirst();
    QVERIFY(!tool.isBusy());
    QVERIFY(!tool.installToDevices("Nobody (Android 1)", apk, nullptr));

    // The second round shows that the tool is ready again after an installation has finished and
    // delivered its output.
    for (int round = 0; round < 2; ++round) {
        // Created before the installation starts, or the script could finish before the busy
        // checks. Being declared after the tool, it is also destroyed first, which lets a waiting
        // script end before the tool goes away.
        const TAdbStandIn::THold hold(&adb);
        QStringList received;
        QVERIFY(tool.installToDevices(device, apk, [&received](const QString& text) { received << text; }));
        QVERIFY(tool.isBusy());
        // One installation at a time.
        QVERIFY(!tool.installToDevices(device, apk, nullptr));
        // qWait keeps the event loop running, so output delivered too early would have its chance
        // to arrive and be noticed.
        QTest::qWait(300);
        QVERIFY(tool.isBusy());
        QVERIFY(received.isEmpty());
        hold.release();
        // Exactly one callback is expected for each round, holding both lines of output together.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
        QCOMPARE(received.constFirst(), QStringLiteral("Performing Streamed Install\nSuccess\n"));
        QVERIFY(!tool.isBusy());
    }
    // Both rounds installed the private copy with the replace option, never the user's path.
    const QString copy = GetTempWorkFolder() + "install.apk";
    const QStringList installs = adb.calls().filter(" install ");
    // Two identical entries, one for each round. The path is that of the copy in the work folder,
    // so the difficult file name never reaches the bridge.
    QCOMPARE(installs, QStringList(2, "-s emulator-5554 install -r " + copy));
    QCOMPARE(adb.read("installed.apk"), QStringLiteral("APK bytes"));
}

// A serial with a quote is the device's own: the installation goes to it, not to a serial
// with the quote taken out.
void TestAdb::installGoesToAQuotedSerialScriptedAdbStandIn()
{
    TAdbStandIn adb;
    // The second serial is the first without its quote. Had the quote been lost on the way, the
    // installation would go to a device that exists and the mistake would not show as an error.
    adb.setDevices({{"R58M\"X1", "device"}, {"R58MX1", "device"}});
    adb.setProperties("R58M\"X1", "samsung", "SM-A515F", "13");
    adb.setProperties("R58MX1", "samsung", "SM-G991B", "14");
    adb.write("install.txt", "Success\n");
    QTemporaryDir apkDir;
    QFile apk(apkDir.filePath("a.apk"));
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.close();

    TAdbTool tool(adb.folder());
    QCOMPARE(tool.listVirtualDevices(),
             QStringList({"samsung SM-A515F (Android 13)", "samsung SM-G991B (Android 14)"}));
    QString received;
    QVERIFY(tool.installToDevices("samsung SM-A515F (Android 13)", apk.fileName(),
                                  [&](const QString& t) { received = t; }));
    QTRY_COMPARE_WITH_TIMEOUT(received, QStringLiteral("Success\n"), 5000);
    // The log records the arguments as the script received them, so the quote must have arrived
    // unchanged.
    QCOMPARE(adb.calls().filter(" install "),
             QStringList("-s R58M\"X1 install -r " + GetTempWorkFolder() + "install.apk"));
}

// Failures after the start are reported through the callback as text, not through the return
// value: installToDevices returns true in both cases here.
void TestAdb::installErrorsReachTheOutputScriptedAdbStandIn()
{
    TAdbStandIn adb;
    adb.setDevices({{"A1", "device"}});
    adb.setProperties("A1", "LGE", "Nexus", "6");
    TAdbTool tool(adb.folder());
    const QString device = tool.listVirtualDevices().constFirst();

    // A missing APK: the copy fails and says so instead of installing a stale copy.
    QString received = "none";
    QVERIFY(tool.installToDevices(device, "/no/such/file.apk", [&](const QString& t) { received = t; }));
    QTRY_VERIFY_WITH_TIMEOUT(received != "none", 30000);
    QCOMPARE(received, Msg(127, "/no/such/file.apk", GetTempWorkFolder() + "install.apk", ENOENT));
    // No install command was logged, so the failed copy stopped the run before the bridge was
    // called.
    QVERIFY(adb.calls().filter(" install ").isEmpty());

    // The bridge gone between listing and installing: its start error is the output.
    QFile::remove(adb.path("adb"));
    QTemporaryDir apkDir;
    QFile apk(apkDir.filePath("a.apk"));
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.close();
    received = "none";
    QVERIFY(tool.installToDevices(device, apk.fileName(), [&](const QString& t) { received = t; }));
    QTRY_VERIFY_WITH_TIMEOUT(received != "none", 30000);
    QVERIFY2(received.startsWith(adb.path("adb")), qPrintable(received));
    // Listing has no callback to report through, so the same missing program raises an exception
    // there.
    QVERIFY_THROWS_EXCEPTION(QbError, tool.listVirtualDevices());
}

// The last column is what calls.log must hold at the end, apart from the server start and the
// listing. An empty text means the tool left the server alone.
void TestAdb::serverStopsOnlyWhenOursScriptedAdbStandIn_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("listingNote");
    QTest::addColumn<QString>("atExit");
    QTest::newRow("our server child is ended") << false << ""
                                               << "server stopped";
    QTest::newRow("another server listens: left alone") << true << ""
                                                        << "";
    // The server child could not get the port, but the listing printed the daemon's start note.
    // The daemon is then the tool's own doing and is ended with kill-server.
    QTest::newRow("a command of ours started the daemon: asked to stop") << true << "* daemon started successfully\n"
                                                                         << "kill-server";
}

void TestAdb::serverStopsOnlyWhenOursScriptedAdbStandIn()
{
    QFETCH(bool, portTaken);
    QFETCH(QString, listingNote);
    QFETCH(QString, atExit);
    TAdbStandIn adb;
    // Has to be written before the tool is created, because the constructor starts the server and
    // the script looks for this file at once.
    if (portTaken)
        adb.write("port-taken", "");
    adb.write("devices.txt", listingNote + "List of devices attached\n\n");
    {
        QElapsedTimer clock;
        clock.start();
        TAdbTool tool(adb.folder());
        // Starting the server does not wait for it.
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(tool.initFlag());
        QTRY_COMPARE_WITH_TIMEOUT(adb.calls().value(0), QStringLiteral("nodaemon server"), 30000);
        // With the port taken the script exits immediately, so the tool must notice that its child
        // has ended. Otherwise the script loops until it is terminated.
        QTRY_COMPARE_WITH_TIMEOUT(tool.serverRunning(), !portTaken, 30000);
        tool.initADB(); // started once only
        // The listing is also what carries the daemon note to the tool, so the third row depends
        // on this call.
        QCOMPARE(tool.listVirtualDevices(), QStringList{Msg(135)});
    }
    // Read straight after the tool's scope ends, so its destructor must have finished stopping the
    // server before returning.
    QStringList calls = adb.calls();
    // The constructor and the explicit initADB call together start the server only once.
    QCOMPARE(calls.count("nodaemon server"), 1);
    calls.removeAll("nodaemon server");
    calls.removeAll("devices");
    QCOMPARE(calls, atExit.isEmpty() ? QStringList() : QStringList{atExit});
}

void TestAdb::realAdbWithoutDevice()
{
    const QString tools = GetExeFolder() + "Tools/";
    if (!QFileInfo(tools + "adb").isExecutable())
        QSKIP("the build found no adb to link into Tools/");
    // A port of our own keeps this server apart from any other on the machine.
    const int port = 20000 + getpid() % 20000;
    QVERIFY(!ListeningOn(port));
    // Set before the tool is created, because a child process takes over the environment as it is
    // when started.
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(port));
    qint64 pid = 0;
    {
        TAdbTool tool;
        QCOMPARE(tool.adbPath(), tools + "adb");
        // The server child comes up on its own, without any command of ours.
        QTRY_VERIFY_WITH_TIMEOUT(ListeningOn(port), 30000);
        QVERIFY(tool.serverRunning());
        pid = tool.serverPid();
        QCOMPARE(tool.listVirtualDevices(), QStringList{Msg(135)});
        // The same process id after listing shows that the command used the running server and did
        // not cause a new one to be started.
        QCOMPARE(tool.serverPid(), pid);
    }
    // The server we started is gone with the tool.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    QVERIFY(!ListeningOn(port));
    qunsetenv("ANDROID_ADB_SERVER_PORT");
}

void TestAdb::serverEndsWithAKilledProgramScriptedAdbStandIn()
{
    TAdbStandIn adb;
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {"--hold-adb", adb.folder()});
    QVERIFY(program.waitForStarted());
    // The kill has to wait for this log line, or there might be no server yet to outlive the
    // program.
    QTRY_VERIFY_WITH_TIMEOUT(adb.calls().contains("nodaemon server"), 30000);
    // Killed outright: no destructor runs, yet its server does not outlive it.
    program.kill();
    QVERIFY(program.waitForFinished());
    // The script writes this line from its TERM handler, so the server received a termination
    // signal although its parent had no chance to send one.
    QTRY_VERIFY_WITH_TIMEOUT(adb.calls().contains("server stopped"), 30000);
}

// Covers the older tools folder and the newer command-line tools. An empty command column means
// that no tool is to be found. Text mode is expected only for the command-line programs, whose
// output is a list to read.
void TestAdb::sdkTools_data()
{
    QTest::addColumn<QStringList>("files"); // executable files below the temporary root
    QTest::addColumn<QString>("sdk"); // the SDK folder, below the root
    QTest::addColumn<TSdkTool>("tool");
    QTest::addColumn<QStringList>("command"); // program below the root, then arguments
    QTest::addColumn<bool>("textMode");
    const QStringList oldTools{"sdk/tools/android", "sdk/tools/monitor"};
    const QStringList cmdline{"sdk/cmdline-tools/latest/bin/sdkmanager", "sdk/cmdline-tools/latest/bin/avdmanager"};
    QTest::newRow("old manager") << oldTools << "sdk/" << TSdkTool::stSdkManager
                                 << QStringList{"sdk/tools/android", "sdk"} << false;
    QTest::newRow("old device manager") << oldTools << "sdk/" << TSdkTool::stAvdManager
                                        << QStringList{"sdk/tools/android", "avd"} << false;
    QTest::newRow("monitor") << oldTools << "sdk/" << TSdkTool::stDebugMonitor << QStringList{"sdk/tools/monitor"}
                             << false;
    QTest::newRow("command-line manager") << cmdline << "sdk/" << TSdkTool::stSdkManager
                                          << QStringList{"sdk/cmdline-tools/latest/bin/sdkmanager", "--list"} << true;
    QTest::newRow("command-line device manager")
        << cmdline << "sdk/" << TSdkTool::stAvdManager
        << QStringList{"sdk/cmdline-tools/latest/bin/avdmanager", "list", "avd"} << true;
    QTest::newRow("no monitor in command-line tools")
        << cmdline << "sdk/" << TSdkTool::stDebugMonitor << QStringList() << false;
    // The manager is also looked for beside the SDK folder: for bundle/sdk/ that is
    // bundle/tools/android. The next row shows that the device manager is not.
    QTest::newRow("manager of the bundle above the SDK")
        << QStringList{"bundle/tools/android"} << "bundle/sdk/" << TSdkTool::stSdkManager
        << QStringList{"bundle/tools/android", "sdk"} << false;
    QTest::newRow("device manager is not looked for above")
        << QStringList{"bundle/tools/android"} << "bundle/sdk/" << TSdkTool::stAvdManager << QStringList() << false;
    QTest::newRow("empty setting") << oldTools << "" << TSdkTool::stSdkManager << QStringList() << false;
}

void TestAdb::sdkTools()
{
    QFETCH(QStringList, files);
    QFETCH(QString, sdk);
    QFETCH(TSdkTool, tool);
    QFETCH(QStringList, command);
    QFETCH(bool, textMode);
    QTemporaryDir root;
    const QString base = root.path() + '/';
    // This folder is created for every row, as the bundle rows place files only beside it and the
    // SDK folder itself must still exist.
    QDir().mkpath(base + "bundle/sdk");
    for (const QString& name : files) {
        QDir().mkpath(QFileInfo(base + name).absolutePath());
        QFile file(base + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The files are empty but executable, so they can be found as programs without ever being
        // run.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An empty setting is passed on as empty. Putting the base path in front would turn it into a
    // real folder.
    const TSdkCommand found = SdkToolCommand(tool, sdk.isEmpty() ? QString() : base + sdk);
    if (command.isEmpty()) {
        QVERIFY(found.isEmpty());
        return;
    }
    // Program and arguments are compared as one list. Only the first entry gets the base path,
    // since the rest are plain arguments such as "list" and "avd".
    QCOMPARE(QStringList{found.program} + found.arguments, QStringList{base + command.first()} + command.mid(1));
    QCOMPARE(found.textMode, textMode);
}

// Names are taken only from the part before the "could not be loaded" heading, so "Broken" is left
// out although its line looks the same as the others. A name keeps its inner blank, as in "Tablet
// one".
void TestAdb::avdNamesFromTheList()
{
    // As avdmanager prints them, with a device it could not load at the end.
    const QString output = "Available Android Virtual Devices:\n"
                           "    Name: Pixel_7_API_34\n"
                           "  Device: pixel_7 (Google)\n"
                           "    Path: /root/.android/avd/Pixel_7_API_34.avd\n"
                           "  Target: Google APIs (Google Inc.)\n"
                           "---------\n"
                           "    Name: Tablet one\n"
                           "    Path: /root/.android/avd/Tablet_one.avd\n"
                           "\n"
                           "The following Android Virtual Devices could not be loaded:\n"
                           "    Name: Broken\n"
                           "    Path: /root/.android/avd/Broken.avd\n"
                           "   Error: Missing system image\n";
    QCOMPARE(AvdNamesFromList(output), (QStringList{"Pixel_7_API_34", "Tablet one"}));
    QCOMPARE(AvdNamesFromList("Available Android Virtual Devices:\n"), QStringList());
    QCOMPARE(AvdNamesFromList(QString()), QStringList());
}

// Written out instead of using QTEST_MAIN because the program has a second mode. That mode is
// checked before the arguments reach QTest, which would reject the unknown option.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A program holding a bridge tool until it is killed (serverEndsWithAKilledProgram).
    if (argc == 3 && qstrcmp(argv[1], "--hold-adb") == 0) {
        // Creating the tool already starts the server. The event loop then keeps the program alive
        // until the test kills it.
        TAdbTool tool(QString::fromLocal8Bit(argv[2]));
        return app.exec();
    }
    TestAdb test;
    // Records where this source file lives, as QTEST_MAIN does, so that QTest can resolve test
    // data paths.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_adb.moc"
