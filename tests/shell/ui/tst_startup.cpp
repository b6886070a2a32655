// The real quillbox program, started as a user starts it (offscreen, with its own home folder):
// a first copy opens on a new magazine with a fresh package name, a second copy started
// meanwhile ends at once without touching anything, and a broken settings file is set aside.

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

// One copy of the program with the environment of a user whose home is `home`.
std::unique_ptr<QProcess> StartProgram(const QString &home)
{
    auto process = std::make_unique<QProcess>();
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

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstCopyOpensOnANewMagazine();
    void secondCopyEndsSilently();
    void brokenSettingsFileIsSetAside();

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

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
