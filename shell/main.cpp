// The quillbox program: start-up, single instance per logon, the main window, shut-down.

#include "uADB.h"
#include "uApplication.h"
#include "uCoverConfig.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uUserConfig.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

// The lock that keeps one copy per logon: the user's runtime folder lives as long as the login.
QString InstanceLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/quillbox.lock");
}

} // namespace

int main(int argc, char *argv[])
{
    TQuillboxApplication app(argc, argv);

    // A second copy ends here, silently, before it touches any file or shows any window.
    QLockFile instanceLock(InstanceLockPath());
    instanceLock.setStaleLockTime(0); // only a dead owner frees the lock, never its age
    if (!instanceLock.tryLock(0)) {
        if (instanceLock.error() == QLockFile::LockFailedError)
            return 0;
        // The lock cannot be made at all (no runtime folder): run without the guard.
        qWarning("quillbox: cannot create the single-instance lock %s", qPrintable(InstanceLockPath()));
    }

    InstallFonts();
    SetCustomFilePath(GetWorkFolder() + QStringLiteral("custom.xml"));
    UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
    UserSettings->LoadConfigs();
    // Starts the bridge server without waiting for it.
    AdbTool = std::make_unique<TAdbTool>();
    LoadMessageTable();

    int exitCode = 0;
    {
        TfrmMain frmMain;
        frmMain.show();
        // A settings file that could not be read was set aside; say so once, over the window.
        const QString warning = UserSettings->loadWarning();
        if (!warning.isEmpty()) {
            QTimer::singleShot(0, &frmMain, [&frmMain, warning] {
                UserSettings->clearLoadWarning();
                ShowWarning(&frmMain, warning);
            });
        }
        exitCode = app.exec();
    }

    UserSettings.reset();
    AdbTool.reset(); // stops the bridge server when this program started it
    RemoveFonts();
    return exitCode;
}
