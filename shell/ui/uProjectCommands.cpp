// The main window's commands on the magazine as a whole: rename, load, save, save as, and the
// package export and import. The file formats live in persist/; this file decides the dialogs,
// the questions and what the window shows afterwards.

#include "uMain.h"

#include "uCustomList.h"
#include "uExtendDialogs.h"
#include "uFrmPublish.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMagazinePackage.h"
#include "uPageList.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>

namespace {

const QString kProjectFilter = QStringLiteral("XML Documents(*.xml)|*.xml");
const QString kPackageFilter = QStringLiteral("Android magazine files(*.qbx)|*.qbx");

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

void TfrmMain::ConnectProjectCommands()
{
    const std::pair<QAction *, void (TfrmMain::*)()> commands[] = {
        {actRenameProject, &TfrmMain::actRenameProjectExecute},
        {actLoadProject, &TfrmMain::actLoadProjectExecute},
        {actSaveProject, &TfrmMain::actSaveProjectExecute},
        {actSaveProjectAs, &TfrmMain::actSaveProjectAsExecute},
        {actExportProject, &TfrmMain::actExportProjectExecute},
        {actImportProject, &TfrmMain::actImportProjectExecute},
        {actBuild, &TfrmMain::actBuildExecute},
    };
    for (const auto &[action, handler] : commands) {
        FnotBuilt.remove(action);
        connect(action, &QAction::triggered, this, handler);
    }
    // Design state: nothing to save or export yet.
    for (QAction *action : {actRenameProject, actLoadProject, actSaveProjectAs, actImportProject})
        action->setEnabled(true);
    actSaveProject->setEnabled(false);
    actExportProject->setEnabled(false);
}

TCustomList *TfrmMain::customList()
{
    // The author page shows this list; it belongs to the window so that saving and loading
    // work whether or not that page was ever opened.
    auto *list = findChild<TCustomList *>(QStringLiteral("customList"), Qt::FindDirectChildrenOnly);
    if (!list) {
        list = new TCustomList(this);
        list->setObjectName(QStringLiteral("customList"));
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Project file

bool TfrmMain::SaveProjectFile(const QString &path)
{
    bool written = false;
    try {
        written = WriteProjectFile(path, *UserSettings, customList()->GatherCustomContent(),
                                   FpageList->GatherPagePool());
    } catch (...) {
        UpdateCommands();
        throw;
    }
    // Bound only to a file that is really on disk.
    if (written) {
        fProjectPath = path;
        ShowMagazineCaption(UserSettings->ApplicationName);
    }
    UpdateCommands();
    return written;
}

bool TfrmMain::LoadProjectFile(const QString &path)
{
    // A file that fails to load changes nothing: neither the pages, nor the settings, nor the
    // unsaved-changes state of the magazine still shown.
    const bool hadChanges = actSaveProject->isEnabled();
    SetBusy(true);
    std::unique_ptr<TProjectData> data;
    try {
        data = ReadProjectFile(path, *UserSettings, [this](int i, int n) {
            SetStatusText(Msg(105, i, n));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (...) {
        SetBusy(false);
        actSaveProject->setEnabled(hadChanges);
        throw;
    }

    ApplyProjectSettings(*data, *UserSettings);
    if (data->hasCover) {
        customList()->clear();
        customList()->ShowCustomContent(&data->custom);
    }
    StopAllGifs();
    FpageList->clear();
    ievPreview->Clear();
    ImagePool().Clear();
    iemFiles->setUpdatesEnabled(false);
    for (std::unique_ptr<TImageInfo> &page : data->pages) {
        const QString picture = page->resourceImage();
        FpageList->appendNew(picture, std::move(page));
    }
    iemFiles->setUpdatesEnabled(true);
    fProjectPath = path;
    ShowMagazineCaption(UserSettings->ApplicationName);
    if (FpageList->count() > 0)
        iemFiles->setCurrentIndex(FpageList->index(0));
    SetBusy(false);
    return true;
}

void TfrmMain::RenameInProjectFile()
{
    WriteNameInProjectFile(fProjectPath, UserSettings->ApplicationName);
}

bool TfrmMain::SaveProjectFileAs()
{
    const QString proposed = FileNameWithoutExt(fProjectPath.isEmpty()
                                                    ? StripFileNameChars(UserSettings->ApplicationName)
                                                    : fProjectPath);
    const QString path = AskFileName(this, QFileDialog::AcceptSave, kProjectFilter, QStringLiteral("xml"),
                                     StartFolder(UserSettings->saveProjectFile, ProjectsFolder()), proposed);
    if (path.isEmpty())
        return false;
    UserSettings->saveProjectFile = path;
    if (QFileInfo::exists(path) && AskQuestion(this, Msg(100, path)) != QMessageBox::Yes)
        return false;
    return SaveProjectFile(path);
}

void TfrmMain::actSaveProjectExecute()
{
    bool saved = false;
    try {
        saved = fProjectPath.isEmpty() ? SaveProjectFileAs() : SaveProjectFile(fProjectPath);
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
    if (saved) {
        actSaveProject->setEnabled(false);
        EnableCommand(actExportProject, true);
    }
}

void TfrmMain::actSaveProjectAsExecute()
{
    try {
        SaveProjectFileAs();
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
}

void TfrmMain::actLoadProjectExecute()
{
    if (!SaveQuestion(95))
        return;
    const QString path = AskFileName(this, QFileDialog::AcceptOpen, kProjectFilter, QString(),
                                     StartFolder(UserSettings->loadProjectFile, ProjectsFolder()), QString());
    if (!path.isEmpty()) {
        StopAllGifs();
        UserSettings->loadProjectFile = path;
        try {
            LoadProjectFile(path);
        } catch (const QbError &error) {
            ShowError(this, error.text());
            return;
        }
    }
    actSaveProject->setEnabled(false);
    EnableCommand(actExportProject, true);
    ShowCurrentPage();
    UpdateCommands();
}

void TfrmMain::actRenameProjectExecute()
{
    const QString name = InputString(Msg(106), UserSettings->ApplicationName, TStringType::stString, false);
    if (name.isEmpty())
        return;
    UserSettings->ApplicationName = name;
    if (!fProjectPath.isEmpty()) {
        try {
            RenameInProjectFile();
        } catch (const QbError &error) {
            ShowError(this, error.text());
            return;
        }
    }
    ShowMagazineCaption(name);
}

// ---------------------------------------------------------------------------------------------
// Package

bool TfrmMain::ExportPackage(const QString &packagePath)
{
    const QString folder = IncludeSlash(QFileInfo(packagePath).absolutePath());
    const QString projectFile =
        folder + (fProjectPath.isEmpty() ? StripFileNameChars(UserSettings->ApplicationName) + QStringLiteral(".xml")
                                         : FileNamePart(fProjectPath));
    if (QFileInfo::exists(packagePath) && AskQuestion(this, Msg(99, projectFile)) != QMessageBox::Yes)
        return false;
    // The old package stays until the new one is complete.
    if (!SaveProjectFile(projectFile))
        return false;
    WritePackage(packagePath,
                 CollectPackageFiles(projectFile, FpageList->GatherPagePool(), UserSettings->coverPath));
    ShowInformation(this, Msg(98, packagePath));
    return true;
}

bool TfrmMain::ImportPackage(const QString &packagePath)
{
    const QString folder = PackageFolderFor(packagePath);
    // A package that cannot be unpacked safely is refused before anything on disk changes.
    CheckPackage(packagePath);
    if (QFileInfo::exists(ExcludeSlash(folder))) {
        if (AskQuestion(this, Msg(116, ExcludeSlash(folder))) != QMessageBox::Yes)
            return false;
        if (!DeleteFolder(folder))
            throw QbError(QStringLiteral("The folder \"%1\" cannot be deleted.").arg(ExcludeSlash(folder)));
    }
    if (!QDir().mkpath(folder))
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(ExcludeSlash(folder)));
    try {
        ExtractPackage(packagePath, folder);
    } catch (...) {
        DeleteFolder(folder);
        throw;
    }
    ShowInformation(this, Msg(117, ExcludeSlash(folder)));
    return LoadProjectFile(FindProjectFileInFolder(folder));
}

void TfrmMain::actBuildExecute()
{
    TfrmPublish wizard(this);
    wizard.setImages(FpageList->GatherPagePool());
    wizard.setCover(GatherCoverConfig(*UserSettings, customList()->GatherCustomContent()));
    wizard.exec();
    // The wizard stored the magazine's identity and version in the settings: a bound magazine
    // keeps them in its file at once, a new one counts as changed.
    if (!fProjectPath.isEmpty()) {
        if (SaveProjectFile(fProjectPath))
            actSaveProject->setEnabled(false);
    } else {
        actSaveProject->setEnabled(true);
    }
    ShowMagazineCaption(UserSettings->ApplicationName);
}

void TfrmMain::actExportProjectExecute()
{
    const QString proposed = FileNameWithoutExt(fProjectPath.isEmpty()
                                                    ? StripFileNameChars(UserSettings->ApplicationName)
                                                    : fProjectPath);
    const QString path = AskFileName(this, QFileDialog::AcceptSave, kPackageFilter, QStringLiteral("qbx"),
                                     StartFolder(UserSettings->savePackageFile, QString()), proposed);
    if (path.isEmpty())
        return;
    UserSettings->savePackageFile = path;
    try {
        ExportPackage(path);
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
}

void TfrmMain::actImportProjectExecute()
{
    if (!SaveQuestion(95))
        return;
    const QString path = AskFileName(this, QFileDialog::AcceptOpen, kPackageFilter, QStringLiteral("qbx"),
                                     StartFolder(UserSettings->loadPackageFile, QString()), QString());
    if (path.isEmpty())
        return;
    UserSettings->loadPackageFile = path;
    try {
        ImportPackage(path);
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
}
