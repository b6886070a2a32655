// The real quillbox program, started as a user starts it (offscreen, with its own home folder):
// a first copy opens on a new magazine with a fresh package name, a second copy started
// meanwhile ends at once without touching anything, a file given to either start is opened by
// the running copy, and a broken settings file is set aside. The command line's answers.

#include "uGlobal.h"
#include "uMagazinePackage.h"
#include "uProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One copy of the program with the environment of a user whose home is `home`, given arguments.
std::unique_ptr<QProcess> StartProgram(const QString &home, const QStringList &arguments = {},
                                       const QString &workingFolder = QString())
{
    auto process = std::make_unique<QProcess>();
    process->setArguments(arguments);
    process->setWorkingDirectory(workingFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quillbox"));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    process->waitForStarted();
    return process;
}

void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString SettingsPath(const QString &home)
{
    return home + QStringLiteral("/Documents/zorvo/Quillbox/UserConfig.xml");
}

// A setting from the settings file; empty when the file or the setting is missing.
QString Setting(const QString &home, const QString &name)
{
    QFile file(SettingsPath(home));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return QString();
    return doc.documentElement().firstChildElement(name).text();
}

// Waits until the running program has written its new-magazine identity.
QString WaitForPackageName(const QString &home, QProcess &process, const QString &other = QString())
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && process.state() == QProcess::Running) {
        const QString name = Setting(home, QStringLiteral("packageName"));
        if (!name.isEmpty() && name != other)
            return name;
        QTest::qWait(50);
    }
    return QString();
}

// A package as the program exports it: a project file without pages, named `name`.
QString MakePackage(const QString &folder, const QString &name)
{
    TUser settings(folder + QStringLiteral("/UserConfig"));
    settings.ApplicationName = name;
    const QString project = folder + QLatin1Char('/') + name + QStringLiteral(".xml");
    if (!WriteProjectFile(project, settings, TCustomContent(), TImageInfoList()))
        return QString();
    const QString package = folder + QLatin1Char('/') + name + QStringLiteral(".qbx");
    WritePackage(package, QStringList{project});
    return package;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstCopyOpensOnANewMagazine();
    void secondCopyEndsSilently();
    void brokenSettingsFileIsSetAside();
    void filesGivenToEitherStartAreOpenedByTheRunningCopy();
    void commandLine_data();
    void commandLine();

private:
    std::unique_ptr<QTemporaryDir> Fhome;
};

void TestStartup::init()
{
    QVERIFY2(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/quillbox")),
             "the quillbox program is built beside the tests");
    Fhome = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Fhome->path() + QStringLiteral("/run")));
    QFile::setPermissions(Fhome->path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestStartup::firstCopyOpensOnANewMagazine()
{
    const QString home = Fhome->path();
    auto first = StartProgram(home);
    QVERIFY(first->waitForStarted());
    const QString package = WaitForPackageName(home, *first);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]+$")).match(package).hasMatch(),
             qPrintable(package + QString::fromUtf8(first->readAll())));
    QCOMPARE(Setting(home, QStringLiteral("ApplicationName")), QStringLiteral("New magazine"));
    QCOMPARE(Setting(home, QStringLiteral("VersionCode")), QStringLiteral("1"));
    QCOMPARE(Setting(home, QStringLiteral("VersionName")), QStringLiteral("1.0"));
    QCOMPARE(Setting(home, QStringLiteral("PackagePrefix")), QStringLiteral("com.zorvo.magazine"));
    QVERIFY(QDir(home + QStringLiteral("/Documents/zorvo/Quillbox/Magazines")).exists());
    QVERIFY(QDir(home + QStringLiteral("/Documents/zorvo/Quillbox/Projects")).exists());
    Stop(*first);

    // The next start begins on a new magazine again, with another package name.
    auto again = StartProgram(home);
    const QString next = WaitForPackageName(home, *again, package);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]+$")).match(next).hasMatch(), qPrintable(next));
    QVERIFY(next != package);
    Stop(*again);
}

void TestStartup::secondCopyEndsSilently()
{
    const QString home = Fhome->path();
    auto first = StartProgram(home);
    const QString package = WaitForPackageName(home, *first);
    QVERIFY(!package.isEmpty());
    const QDateTime written = QFileInfo(SettingsPath(home)).lastModified();

    // The second copy ends by itself; one that opened a window would run until closed.
    auto second = StartProgram(home);
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // It opened no window: a window would have started a new magazine and saved its identity.
    QTest::qWait(200);
    QCOMPARE(Setting(home, QStringLiteral("packageName")), package);
    QCOMPARE(QFileInfo(SettingsPath(home)).lastModified(), written);
    QCOMPARE(QString::fromUtf8(second->readAll()).trimmed(), QString());

    // The first copy runs on.
    QCOMPARE(first->state(), QProcess::Running);
    Stop(*first);

    // Once the first copy has ended (even without cleaning up), a new copy starts normally.
    auto third = StartProgram(home);
    QVERIFY(!WaitForPackageName(home, *third, package).isEmpty());
    Stop(*third);
}

void TestStartup::brokenSettingsFileIsSetAside()
{
    const QString home = Fhome->path();
    QVERIFY(QDir().mkpath(QFileInfo(SettingsPath(home)).path()));
    {
        QFile broken(SettingsPath(home));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<Configs><author>half a file");
    }
    auto program = StartProgram(home);
    const QString package = WaitForPackageName(home, *program);
    // The warning box is up, but the program started on its defaults and kept the old file.
    QVERIFY(!package.isEmpty());
    QVERIFY(QFileInfo::exists(SettingsPath(home) + QStringLiteral(".bad")));
    QCOMPARE(program->state(), QProcess::Running);
    Stop(*program);
}

void TestStartup::filesGivenToEitherStartAreOpenedByTheRunningCopy()
{
    const QString home = Fhome->path();
    QTemporaryDir files;
    const QString spring = MakePackage(files.path(), QStringLiteral("spring"));
    const QString autumn = MakePackage(files.path(), QStringLiteral("autumn"));
    QVERIFY(!spring.isEmpty() && !autumn.isEmpty());
    const QString magazines = home + QStringLiteral("/Documents/zorvo/Quillbox/Magazines/");

    // The first start imports the package it was given (and then shows the import's message).
    auto first = StartProgram(home, {spring});
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(magazines + QStringLiteral("spring/spring.xml")),
                              qPrintable(QString::fromUtf8(first->readAll())), 60000);

    // A later start, given a name relative to its own folder, hands the file over and ends.
    auto second = StartProgram(home, {QStringLiteral("autumn.qbx")}, files.path());
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, second->readAll().constData());
    // The first copy is still in the message box of the first import: the file waits for it.
    QVERIFY(!QFileInfo::exists(magazines + QStringLiteral("autumn")));
    QCOMPARE(first->state(), QProcess::Running);
    Stop(*first);

    // Handed to a copy that is free, the file is imported at once.
    const QString before = Setting(home, QStringLiteral("packageName"));
    auto free = StartProgram(home);
    QVERIFY(!WaitForPackageName(home, *free, before).isEmpty());
    auto third = StartProgram(home, {autumn});
    QVERIFY(third->waitForFinished(60000));
    QCOMPARE(third->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(magazines + QStringLiteral("autumn/autumn.xml")), 60000);
    Stop(*free);
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("quillbox %1\n").arg(GetVersionText().trimmed());
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringLiteral("quillbox %1\n").arg(GetVersionText().trimmed());
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QStringLiteral("Usage: quillbox [FILE]");
    QTest::newRow("help after a file") << QStringList{"a.qbx", "-h"} << 0 << QStringLiteral("Usage: quillbox [FILE]");
    QTest::newRow("unknown option") << QStringList{"--open", "a.qbx"} << 2
                                    << QStringLiteral("quillbox: unknown option --open");
    QTest::newRow("two files") << QStringList{"a.qbx", "b.qbx"} << 2 << QStringLiteral("quillbox: only one FILE");
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // No display at all: the answers come before the program needs one.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Fhome->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Fhome->path() + QStringLiteral("/run"));
    if (exitCode == 0) {
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillbox"), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString out = QString::fromUtf8(exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError());
    QVERIFY2(output.endsWith('\n') ? out == output : out.startsWith(output), qPrintable(out));
    // Nothing was started: no settings were written.
    QVERIFY(!QFileInfo::exists(SettingsPath(Fhome->path())));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
