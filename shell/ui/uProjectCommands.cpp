#include "uProjectCommands.h"

#include "uCoverPanel.h"
#include "uCustomList.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMagazinePackage.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <limits>

namespace {

// The texts of unpacking a package.
constexpr int kMsgUnpackLarge = 318;
constexpr int kMsgUnpacking = 319;
constexpr int kMsgUnpackCancel = 320;

// The folder of a remembered file, or the fallback when none is remembered.
QString StartFolder(const QString &rememberedFile, const QString &fallback)
{
    return rememberedFile.isEmpty() ? fallback : QFileInfo(rememberedFile).absolutePath();
}

QString ProjectsFolder()
{
    return GetWorkFolder() + QStringLiteral("Projects/");
}

} // namespace

TProjectCommands::TProjectCommands(TfrmMain &window, const TControls &controls)
    : QObject(&window), Fwindow(window), Fui(controls)
{
    setObjectName(QStringLiteral("projectCommands"));
    const std::pair<QAction *, void (TProjectCommands::*)()> commands[] = {
        {Fui.actRenameProject, &TProjectCommands::actRenameProjectExecute},
        {Fui.actLoadProject, &TProjectCommands::actLoadProjectExecute},
        {Fui.actSaveProject, &TProjectCommands::actSaveProjectExecute},
        {Fui.actSaveProjectAs, &TProjectCommands::actSaveProjectAsExecute},
        {Fui.actExportProject, &TProjectCommands::actExportProjectExecute},
        {Fui.actImportProject, &TProjectCommands::actImportProjectExecute},
    };
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    // Design state: nothing to save or export yet.
    for (QAction *action : {Fui.actRenameProject, Fui.actLoadProject, Fui.actSaveProjectAs, Fui.actImportProject})
        action->setEnabled(true);
    Fui.actSaveProject->setEnabled(false);
    Fui.actExportProject->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Project file

bool TProjectCommands::SaveProjectFile(const QString &path)
{
    bool written = false;
    try {
        written = WriteProjectFile(path, *UserSettings, Fwindow.customList()->GatherCustomContent(),
                                   Fwindow.pageList()->GatherPagePool());
    } catch (...) {
        Fwindow.UpdateCommands();
        throw;
    }
    // Bound only to a file that is really on disk.
    if (written) {
        Fwindow.SetProjectPath(path);
    }
    Fwindow.UpdateCommands();
    return written;
}

bool TProjectCommands::LoadProjectFile(const QString &path, TProjectPaths paths)
{
    // A file that fails to load changes nothing: neither the pages, nor the settings, nor the
    // unsaved-changes state of the magazine still shown.
    const bool hadChanges = Fui.actSaveProject->isEnabled();
    Fwindow.SetBusy(true);
    std::unique_ptr<TProjectData> data;
    try {
        data = ReadProjectFile(
            path, *UserSettings,
            [this](int i, int n) {
                Fwindow.SetStatusText(Msg(105, i, n));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            paths);
    } catch (...) {
        Fwindow.SetBusy(false);
        Fui.actSaveProject->setEnabled(hadChanges);
        Fwindow.UpdateCommands();
        throw;
    }

    ApplyProjectSettings(*data, *UserSettings);
    if (data->hasCover) {
        Fwindow.customList()->clear();
        Fwindow.customList()->ShowCustomContent(&data->custom);
        Fwindow.coverPanel()->ShowCoverSettings(false);
    }
    Fwindow.pageCommands()->ReplacePages(std::move(data->pages));
    Fwindow.SetProjectPath(path);
    Fwindow.SetBusy(false);
    // The window shows what the file holds: nothing left to save.
    Fui.actSaveProject->setEnabled(false);
    return true;
}

void TProjectCommands::RenameInProjectFile()
{
    WriteNameInProjectFile(Fwindow.projectPath(), UserSettings->ApplicationName);
}

bool TProjectCommands::SaveProjectFileAs()
{
    const QString proposed = FileNameWithoutExt(
        Fwindow.projectPath().isEmpty() ? StripFileNameChars(UserSettings->ApplicationName) : Fwindow.projectPath());
    const QString path = AskFileName(&Fwindow, QFileDialog::AcceptSave, TFileKind::Project,
                                     StartFolder(UserSettings->saveProjectFile, ProjectsFolder()), proposed);
    if (path.isEmpty())
        return false;
    UserSettings->saveProjectFile = path;
    if (QFileInfo::exists(path) && AskQuestion(&Fwindow, Msg(100, path)) != QMessageBox::Yes)
        return false;
    return SaveProjectFile(path);
}

void TProjectCommands::actSaveProjectExecute()
{
    bool saved = false;
    try {
        saved = Fwindow.projectPath().isEmpty() ? SaveProjectFileAs() : SaveProjectFile(Fwindow.projectPath());
    } catch (const QbError &error) {
        ShowError(&Fwindow, error.text());
    }
    if (saved) {
        Fui.actSaveProject->setEnabled(false);
        Fui.actExportProject->setEnabled(true);
    }
}

void TProjectCommands::actSaveProjectAsExecute()
{
    try {
        SaveProjectFileAs();
    } catch (const QbError &error) {
        ShowError(&Fwindow, error.text());
    }
}

void TProjectCommands::actLoadProjectExecute()
{
    if (!Fwindow.SaveQuestion(95))
        return;
    const QString path = AskFileName(&Fwindow, QFileDialog::AcceptOpen, TFileKind::Project,
                                     StartFolder(UserSettings->loadProjectFile, ProjectsFolder()));
    if (path.isEmpty())
        ShowLoadedProject(); // answering the question was enough to drop the changes
    else
        OpenProject(path);
}

bool TProjectCommands::OpenProject(const QString &path)
{
    Fwindow.StopAllGifs();
    UserSettings->loadProjectFile = path;
    try {
        LoadProjectFile(path);
    } catch (const QbError &error) {
        ShowError(&Fwindow, error.text());
        return false;
    }
    ShowLoadedProject();
    Fwindow.pageCommands()->OfferToFindMissingPictures();
    return true;
}

void TProjectCommands::ShowLoadedProject()
{
    Fui.actSaveProject->setEnabled(false);
    Fui.actExportProject->setEnabled(true);
    Fwindow.pageCommands()->ShowCurrentPage();
    Fwindow.UpdateCommands();
}

void TProjectCommands::actRenameProjectExecute()
{
    const QString name = InputString(Msg(106), UserSettings->ApplicationName, TStringType::stString, false);
    if (name.isEmpty())
        return;
    UserSettings->ApplicationName = name;
    if (!Fwindow.projectPath().isEmpty()) {
        try {
            RenameInProjectFile();
        } catch (const QbError &error) {
            ShowError(&Fwindow, error.text());
            return;
        }
    }
    Fwindow.ShowMagazineCaption();
}

// ---------------------------------------------------------------------------------------------
// Package

bool TProjectCommands::ExportPackage(const QString &packagePath)
{
    // The package carries its own copy of the project file; nothing is written beside the
    // package, where a file of the user's could have that name.
    const QString projectName = Fwindow.projectPath().isEmpty()
                                    ? StripFileNameChars(UserSettings->ApplicationName) + QStringLiteral(".xml")
                                    : FileNamePart(Fwindow.projectPath());
    if (QFileInfo::exists(packagePath) && AskQuestion(&Fwindow, Msg(99, packagePath)) != QMessageBox::Yes)
        return false;
    // The old package stays until the new one is complete.
    WriteMagazinePackage(packagePath, projectName, *UserSettings, Fwindow.customList()->GatherCustomContent(),
                         Fwindow.pageList()->GatherPagePool());
    ShowInformation(&Fwindow, Msg(98, packagePath));
    return true;
}

bool TProjectCommands::ImportPackage(const QString &packagePath)
{
    const QString folder = PackageFolderFor(packagePath);
    // A package that cannot be unpacked safely is refused before anything on disk changes.
    const qint64 total = CheckPackage(packagePath);
    if (QFileInfo::exists(ExcludeSlash(folder))
        && AskQuestion(&Fwindow, Msg(116, ExcludeSlash(folder))) != QMessageBox::Yes)
        return false;
    TUnpackControl control;
    if (total > control.limits.askAboveBytes
        && AskQuestion(&Fwindow, Msg(kMsgUnpackLarge, packagePath, QLocale().formattedDataSize(total)))
               != QMessageBox::Yes)
        return false;
    control.confirmLarge = [](qint64) { return true; }; // asked above, on this thread

    // The unpacking runs on a worker thread, so the window stays responsive and Cancel works;
    // an existing folder is replaced only once the new one is complete.
    std::atomic_bool cancel{false};
    std::atomic<qint64> done{0};
    control.cancel = &cancel;
    control.progress = [&done](qint64 written, qint64) { done = written; };
    // Written by the worker, read here once it has finished.
    std::unique_ptr<TStagedPackage> staged;
    QString error;
    QProgressDialog progress(Msg(kMsgUnpacking, FileNamePart(packagePath)), Msg(kMsgUnpackCancel), 0, 1000, &Fwindow);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(std::numeric_limits<int>::max()); // shown below, when needed
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        if (total > 0 && !progress.wasCanceled())
            progress.setValue(int(std::min<qint64>(999, done.load() * 1000 / total)));
    });
    watcher.setFuture(QtConcurrent::run([packagePath, &control, &staged, &error] {
        try {
            staged = StagePackage(packagePath, control);
        } catch (const QbError &failure) {
            error = failure.text();
        }
    }));
    // A small package is done at once: the first half second takes no input, so nothing else
    // starts meanwhile; a longer unpacking then shows the window-modal progress with Cancel.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!watcher.isFinished()) {
        progress.show();
        tick.start();
        loop.exec();
    }
    tick.stop();
    progress.close();
    if (!error.isEmpty())
        throw QbError(error);
    if (!staged)
        return false; // cancelled: the partial folder is gone, an earlier import kept
    // The package's project file is checked and made to name only the package's own files
    // before it replaces an earlier import; a package refused here changes nothing.
    Fwindow.SetBusy(true);
    QString project;
    try {
        project = InstallStagedPackage(*staged, [this](int i, int n) {
            Fwindow.SetStatusText(Msg(105, i, n));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (...) {
        Fwindow.SetBusy(false);
        throw;
    }
    Fwindow.SetBusy(false);
    staged.reset(); // deletes the earlier import
    ShowInformation(&Fwindow, Msg(117, ExcludeSlash(folder)));
    return LoadProjectFile(project, TProjectPaths::InsideFolder);
}

void TProjectCommands::actExportProjectExecute()
{
    const QString proposed = FileNameWithoutExt(
        Fwindow.projectPath().isEmpty() ? StripFileNameChars(UserSettings->ApplicationName) : Fwindow.projectPath());
    const QString path = AskFileName(&Fwindow, QFileDialog::AcceptSave, TFileKind::Package,
                                     StartFolder(UserSettings->savePackageFile, QString()), proposed);
    if (path.isEmpty())
        return;
    UserSettings->savePackageFile = path;
    try {
        ExportPackage(path);
    } catch (const QbError &error) {
        ShowError(&Fwindow, error.text());
    }
}

void TProjectCommands::actImportProjectExecute()
{
    if (!Fwindow.SaveQuestion(95))
        return;
    const QString path = AskFileName(&Fwindow, QFileDialog::AcceptOpen, TFileKind::Package,
                                     StartFolder(UserSettings->loadPackageFile, QString()));
    if (!path.isEmpty())
        OpenPackage(path);
}

void TProjectCommands::OpenPackage(const QString &path)
{
    UserSettings->loadPackageFile = path;
    try {
        if (!ImportPackage(path))
            return;
    } catch (const QbError &error) {
        ShowError(&Fwindow, error.text());
        return;
    }
    Fwindow.pageCommands()->OfferToFindMissingPictures();
}

// ---------------------------------------------------------------------------------------------
// Files from outside

void TProjectCommands::OpenFiles(const QStringList &files)
{
    FpendingFiles += files;
    if (!FpendingTimer) {
        FpendingTimer = new QTimer(this);
        FpendingTimer->setSingleShot(true);
        connect(FpendingTimer, &QTimer::timeout, this, &TProjectCommands::OpenPendingFile);
    }
    FpendingTimer->start(0);
}

void TProjectCommands::OpenPendingFile()
{
    if (FpendingFiles.isEmpty() || FopeningFile)
        return;
    // A dialog, a menu or a long operation of the window comes first: a file must not replace
    // the pages under the build wizard or a page import.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || !Fui.actLoadProject->isEnabled()) {
        FpendingTimer->start(200);
        return;
    }
    const QString path = FpendingFiles.takeFirst();
    FopeningFile = true;
    if (Fwindow.SaveQuestion(95)) {
        // A package is a zip archive; its own extension also counts, so a damaged one is
        // reported as a package, not as a project file that is not XML.
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
        if (path.endsWith(QStringLiteral(".qbx"), Qt::CaseInsensitive) || head == QByteArrayLiteral("PK\x03\x04"))
            OpenPackage(path);
        else
            OpenProject(path);
    }
    FopeningFile = false;
    if (!FpendingFiles.isEmpty())
        FpendingTimer->start(0);
}
