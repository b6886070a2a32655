// The quillbox program: command line, start-up, single instance per logon, the main window,
// shut-down.

#include "uADB.h"
#include "uApplication.h"
#include "uCoverConfig.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uLeftovers.h"
#include "uMain.h"
#include "uProjectCommands.h"
#include "uSingleInstance.h"
#include "uUserConfig.h"
#include "uWebEngine.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <iostream>
#include <memory>

namespace {

const char kUsage[] =
    "Usage: quillbox [FILE]\n"
    "\n"
    "Opens the Quillbox window. FILE is a project file (.xml) to open or a magazine package (.qbx)\n"
    "to import; when Quillbox runs already, the file is handed to the running window, which asks\n"
    "to save unsaved changes first.\n"
    "  -h, --help     show this help\n"
    "  -v, --version  show the version\n"
    "Exit codes: 0 done, 1 the running window did not take the file, 2 wrong usage.\n";

// --help and --version are answered before the application object exists, so they work
// without a display.
bool AnswersOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--"))
            break;
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::cout << kUsage;
            return true;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::cout << "quillbox " << GetVersionText().trimmed().toStdString() << '\n';
            return true;
        }
    }
    return false;
}

// The file to open from the arguments Qt left (its own options taken out), as an absolute path:
// a running copy has another current folder. Empty list: none given; false: wrong usage.
bool FilesFromArguments(const QStringList &arguments, QStringList *files)
{
    bool optionsEnd = false;
    for (const QString &argument : arguments) {
        if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            std::cerr << "quillbox: unknown option " << argument.toStdString() << "\n\n" << kUsage;
            return false;
        } else {
            const QUrl url(argument);
            const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
            files->append(QFileInfo(path).absoluteFilePath());
        }
    }
    if (files->size() > 1) {
        std::cerr << "quillbox: only one FILE\n\n" << kUsage;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (AnswersOnly(argc, argv))
        return 0;
    PrepareWebEngine();
    TQuillboxApplication app(argc, argv);
    QStringList files;
    if (!FilesFromArguments(app.arguments().mid(1), &files))
        return 2;

    // A second copy ends here, before it touches any file or shows any window: silently, or
    // once the running copy has taken the file it was given.
    TSingleInstance instance;
    if (instance.Start() == TSingleInstance::TRole::Second) {
        if (files.isEmpty() || instance.HandOver(files))
            return 0;
        std::cerr << "quillbox: the running Quillbox did not answer; " << files.join(' ').toStdString()
                  << " was not opened\n";
        return 1;
    }

    // What killed builds, imports and exports left behind goes before any new work starts; a
    // command-line build running beside keeps its own.
    RemoveStaleLeftovers();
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
        // Files open once the window is free (after the warning above, for one).
        TProjectCommands *commands = frmMain.projectCommands();
        if (!files.isEmpty())
            commands->OpenFiles(files);
        QObject::connect(&instance, &TSingleInstance::filesReceived, commands, [&frmMain, commands](const QStringList &received) {
            frmMain.setWindowState(frmMain.windowState() & ~Qt::WindowMinimized);
            frmMain.raise();
            frmMain.activateWindow();
            commands->OpenFiles(received);
        });
        exitCode = app.exec();
    }

    UserSettings.reset();
    AdbTool.reset(); // stops the bridge server when this program started it
    RemoveFonts();
    return exitCode;
}
