#include "uADB.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

std::unique_ptr<TAdbTool> AdbTool;

namespace {

const QString kInstallCopyName = QStringLiteral("install.apk");
// What the bridge client prints when it had to start a background server itself.
const QString kDaemonStarted = QStringLiteral("daemon started successfully");

// Splits tool output into lines. The bridge ends its lines with LF on Linux and with CR LF
// elsewhere (and older device shells add a CR of their own), so every CR is dropped. The tools
// write serials and property values as they are: a quote or a backslash is a character like
// any other, never quoting or escaping.
QStringList OutputLines(const QString& output)
{
    QString text = output;
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TInstallThread

TInstallThread::TInstallThread(const QString& toolsFolder, const QString& deviceName, const QString& apkFile)
    : FtoolsFolder(toolsFolder), FdeviceName(deviceName), FapkFile(apkFile)
{
    start();
}

TInstallThread::~TInstallThread()
{
    wait();
}

void TInstallThread::run()
{
    Ffinished = false;
    try {
        Execute();
    } catch (const QbError& error) {
        Fmessages = error.text();
    } catch (const std::exception& error) {
        Fmessages = QString::fromLocal8Bit(error.what());
    }
    Ffinished = true;
}

void TInstallThread::Execute()
{
    // The copy lives in the user's private temporary folder, so no other user can swap it
    // between the copy and the install.
    const QString folder = GetTempWorkFolder();
    QDir().mkpath(folder);
    const QString copy = folder + kInstallCopyName;
    QFile::remove(copy);
    errno = 0;
    if (!QFile::copy(FapkFile, copy))
        throw QbError(Msg(127, FapkFile, copy, errno ? errno : EIO));

    int exitCode = 0;
    QString output;
    RunCaptured({FtoolsFolder + QStringLiteral("adb"), QStringLiteral("-s"), FdeviceName, QStringLiteral("install"),
                 QStringLiteral("-r"), copy},
                FtoolsFolder, exitCode, output);
    Fmessages = output;
}

// ---------------------------------------------------------------------------------------------
// TAdbTool

TAdbTool::TAdbTool(const QString& toolsFolder, QObject* parent)
    : QObject(parent),
      FtoolsFolder(toolsFolder.isEmpty() ? GetExeFolder() + QStringLiteral("Tools/") : IncludeSlash(toolsFolder))
{
    StartServer();
}

TAdbTool::~TAdbTool()
{
    Fthread.reset(); // waits for a running installation
    StopServer();
}

void TAdbTool::initADB()
{
    if (!FinitFlag)
        StartServer();
}

void TAdbTool::StartServer()
{
    // The server runs in the foreground of a child we hold, outside any output pipe of ours,
    // so later captured commands end as soon as their own work is done and the server can be
    // ended through this handle. Starting does not wait for the child.
    Fserver = new QProcess(this);
    Fserver->setProgram(adbPath());
    Fserver->setArguments({QStringLiteral("nodaemon"), QStringLiteral("server")});
    Fserver->setWorkingDirectory(FtoolsFolder);
    Fserver->setStandardInputFile(QProcess::nullDevice());
    Fserver->setStandardOutputFile(QProcess::nullDevice());
    Fserver->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // Should this program die without running its destructors, the server goes with it.
    Fserver->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    Fserver->start();
    FinitFlag = true;
}

bool TAdbTool::serverRunning() const
{
    return Fserver && Fserver->state() != QProcess::NotRunning;
}

qint64 TAdbTool::serverPid() const
{
    return serverRunning() ? Fserver->processId() : 0;
}

void TAdbTool::StopServer()
{
    if (serverRunning()) {
        Fserver->terminate();
        if (!Fserver->waitForFinished(3000)) {
            Fserver->kill();
            Fserver->waitForFinished(1000);
        }
    } else if (FdaemonStartedByUs) {
        int exitCode = 0;
        QString output;
        try {
            RunCaptured({adbPath(), QStringLiteral("kill-server")}, FtoolsFolder, exitCode, output);
        } catch (const QbError&) {
            // The bridge is gone; so is its server.
        }
    }
    delete Fserver;
    Fserver = nullptr;
}

void TAdbTool::NoteServerStart(const QString& output)
{
    // Our own server child may have lost the race for the port to a command of ours; the
    // server that command started is then ours to stop.
    if (output.contains(kDaemonStarted))
        FdaemonStartedByUs = true;
}

QString TAdbTool::RunAdb(const QStringList& arguments)
{
    int exitCode = 0;
    QString output;
    RunCaptured(QStringList{adbPath()} + arguments, FtoolsFolder, exitCode, output);
    NoteServerStart(output);
    return output;
}

QStringList TAdbTool::ParseDeviceSerials(const QString& output)
{
    QStringList serials;
    const QStringList lines = OutputLines(output);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        QString serial = tab < 0 ? QString() : line.left(tab);
        // The long listing ("devices -l") pads the serial with blanks instead of a TAB and
        // ends every device line with its transport id.
        if (tab < 0 && line.contains(QLatin1String(" transport_id:")))
            serial = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!serial.isEmpty())
            serials.append(serial);
    }
    return serials;
}

void TAdbTool::ParseProperties(const QString& output, TStringMap& properties)
{
    // getprop writes "[key]: [value]" with the value as it is, brackets and ": " included.
    static const QLatin1String between("]: [");
    for (const QString& line : OutputLines(output)) {
        const qsizetype at = line.indexOf(between);
        if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')) || at < 0)
            continue;
        const qsizetype valueStart = at + between.size();
        properties.Put(line.mid(1, at - 1), line.mid(valueStart, line.size() - 1 - valueStart));
    }
}

QString TAdbTool::DeviceDescription(const TStringMap& properties)
{
    return QStringLiteral("%1 %2 (Android %3)")
        .arg(properties.Get(QStringLiteral("ro.product.brand")), properties.Get(QStringLiteral("ro.product.model")),
             properties.Get(QStringLiteral("ro.build.version.release")));
}

QStringList TAdbTool::listVirtualDevices()
{
    const QStringList serials = ParseDeviceSerials(RunAdb({QStringLiteral("devices")}));
    FdeviceInfos.Clear();
    for (const QString& serial : serials) {
        TStringMap properties;
        ParseProperties(RunAdb({QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("getprop")}),
                        properties);
        // Devices alike in brand, model and release share one entry: the last one listed.
        FdeviceInfos.Put(DeviceDescription(properties), serial);
    }
    if (FdeviceInfos.Count() == 0)
        return {Msg(135)};
    return FdeviceInfos.Keys();
}

bool TAdbTool::isBusy() const
{
    return Fthread && !Fthread->finished();
}

bool TAdbTool::installToDevices(const QString& description, const QString& apkFile, TInstallFinished onFinished)
{
    if (isBusy())
        return false;
    // A finished installation whose output has not been collected yet is collected first.
    if (Fthread)
        CheckInstall();
    const QString serial = FdeviceInfos.Get(description);
    // Without a serial the bridge would pick a device on its own.
    if (serial.isEmpty())
        return false;
    FOnInstallFinished = std::move(onFinished);
    Fthread = std::make_unique<TInstallThread>(FtoolsFolder, serial, apkFile);
    Ftimer = new QTimer(this);
    Ftimer->setInterval(1000);
    connect(Ftimer, &QTimer::timeout, this, &TAdbTool::CheckInstall);
    Ftimer->start();
    return true;
}

void TAdbTool::CheckInstall()
{
    if (!Fthread || !Fthread->finished())
        return;
    Fthread->wait();
    const QString output = Fthread->messages();
    Fthread.reset();
    if (Ftimer) {
        Ftimer->stop();
        Ftimer->deleteLater(); // this may run inside its timeout
        Ftimer = nullptr;
    }
    NoteServerStart(output);
    // The callback may start the next installation, so it runs after the fields are cleared.
    const TInstallFinished callback = std::move(FOnInstallFinished);
    FOnInstallFinished = nullptr;
    if (callback)
        callback(output);
}
