// uADB: the Android debug bridge, from the program's own Tools/adb.
//
// TAdbTool lists the attached devices under readable descriptions ("brand model (Android n)")
// and installs an APK on one of them on a worker thread (TInstallThread), handing the bridge's
// output to a callback on the user-interface thread when the installation is over.
//
// The bridge server is started once, without waiting, as a child this object holds
// ("adb nodaemon server"); at destruction only that child is ended. When another server already
// listens, our child ends at once and the other server is left alone. When one of our own
// bridge commands had to start a server (it reports "daemon started successfully"), that
// server is ours as well and is asked to stop ("adb kill-server") at destruction.
#pragma once

#include "uStringMap.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

// One installation: copies the APK to the temporary work folder as "install.apk" and runs
// "adb -s <serial> install -r <copy>". Starts at once and does not free itself.
class TInstallThread : public QThread
{
    Q_OBJECT
public:
    TInstallThread(const QString& toolsFolder, const QString& deviceName, const QString& apkFile);
    ~TInstallThread() override;

    // The work is over; written last by the worker.
    bool finished() const { return Ffinished.load(); }
    // The bridge's output, or the reason the bridge could not run. Read only after finished().
    QString messages() const { return Fmessages; }

protected:
    void run() override;

private:
    void Execute();

    QString FtoolsFolder;
    QString FdeviceName;
    QString FapkFile;
    QString Fmessages;
    std::atomic_bool Ffinished{false};
};

class TAdbTool : public QObject
{
    Q_OBJECT
public:
    using TInstallFinished = std::function<void(const QString& output)>;

    // toolsFolder (with trailing '/') holds "adb"; empty: the program folder's Tools/.
    // Starts the bridge server.
    explicit TAdbTool(const QString& toolsFolder = QString(), QObject* parent = nullptr);
    // Waits for a running installation, then stops the bridge server if this object started it.
    ~TAdbTool() override;

    // Starts the bridge server unless this was done before.
    void initADB();
    bool initFlag() const { return FinitFlag; }

    // Lists the attached devices (offline and unauthorized ones included) and returns their
    // descriptions in listing order; the single entry message 135 when there is none.
    // Blocks while the bridge runs; throws QbError when it cannot start.
    QStringList listVirtualDevices();
    // The serial number behind a description of the last listing; empty when unknown.
    QString serialOf(const QString& description) const { return FdeviceInfos.Get(description); }

    // Starts installing apkFile on the device listed as description; onFinished receives the
    // bridge's output on this object's thread. False (nothing started) while another
    // installation runs or when the description is not in the last listing.
    bool installToDevices(const QString& description, const QString& apkFile, TInstallFinished onFinished);
    // True while an installation has not finished.
    bool isBusy() const;

    QString toolsFolder() const { return FtoolsFolder; }
    QString adbPath() const { return FtoolsFolder + QStringLiteral("adb"); }
    // True while the server child started by this object runs.
    bool serverRunning() const;
    // The process id of that child; 0 when none runs.
    qint64 serverPid() const;

    // Output of "adb devices" (or "adb devices -l"): the serials, in listing order, each the
    // text before the TAB (before the blanks in the long form); the heading and other lines
    // give none. Quotes and backslashes are part of a serial.
    static QStringList ParseDeviceSerials(const QString& output);
    // Output of "adb shell getprop": lines "[key]: [value]" into a map, the value taken as it
    // stands between its brackets (brackets, ": ", quotes and backslashes included). Other
    // lines, such as the continuation of a value that spans lines, are ignored.
    static void ParseProperties(const QString& output, TStringMap& properties);
    // "brand model (Android release)", each part empty when its property is missing.
    static QString DeviceDescription(const TStringMap& properties);

private:
    void StartServer();
    void StopServer();
    void CheckInstall();
    // Runs a bridge command captured in the tools folder and notes a server it had to start.
    QString RunAdb(const QStringList& arguments);
    void NoteServerStart(const QString& output);

    QString FtoolsFolder;
    TStringMap FdeviceInfos;
    bool FinitFlag = false;
    // A server that a captured command of ours started in the background.
    bool FdaemonStartedByUs = false;
    QProcess* Fserver = nullptr;
    std::unique_ptr<TInstallThread> Fthread;
    QTimer* Ftimer = nullptr;
    TInstallFinished FOnInstallFinished;
};

// The program's bridge tool: created at start-up before the main window, freed at exit.
extern std::unique_ptr<TAdbTool> AdbTool;
