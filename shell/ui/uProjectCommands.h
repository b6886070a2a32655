#pragma once
// TProjectCommands: the main window's commands on the magazine as a whole: rename, load, save,
// save as, and the package export and import. The file formats live in persist/; this class
// decides the dialogs, the questions and what the window shows afterwards. It binds the window to
// its project file, so it works on the window itself.

#include "uProjectFile.h"

#include <QObject>
#include <QString>

class QAction;
class QTimer;
class TfrmMain;

class TProjectCommands : public QObject
{
    Q_OBJECT
public:
    struct TControls {
        QAction *actRenameProject = nullptr;
        QAction *actLoadProject = nullptr;
        QAction *actSaveProject = nullptr;
        QAction *actSaveProjectAs = nullptr;
        QAction *actExportProject = nullptr;
        QAction *actImportProject = nullptr;
    };

    TProjectCommands(TfrmMain &window, const TControls &controls);

    // Each throws QbError when a file cannot be read or written; SaveProjectFile binds the
    // window only after the file is on disk.
    bool SaveProjectFile(const QString &path);
    bool LoadProjectFile(const QString &path, TProjectPaths paths = TProjectPaths::AsStored);
    void RenameInProjectFile();
    bool SaveProjectFileAs();
    bool ExportPackage(const QString &packagePath);
    bool ImportPackage(const QString &packagePath);

    // Files from outside (the command line, a later start of the program), opened one after
    // the other once the window is free (no modal window open, not busy): each after the usual
    // save question, a magazine package imported, any other file loaded as a project file.
    void OpenFiles(const QStringList &files);

    void actRenameProjectExecute();
    void actLoadProjectExecute();
    void actSaveProjectExecute();
    void actSaveProjectAsExecute();
    void actExportProjectExecute();
    void actImportProjectExecute();

private:
    // After the save question: loads a project file and shows its first page; false (the error
    // shown) when it could not be loaded.
    bool OpenProject(const QString &path);
    // The window shows what the project file holds: nothing to save, ready to export.
    void ShowLoadedProject();
    // After the save question: imports a package, showing the error when it fails.
    void OpenPackage(const QString &path);
    void OpenPendingFile();

    TfrmMain &Fwindow;
    TControls Fui;
    QStringList FpendingFiles;
    QTimer *FpendingTimer = nullptr;
    bool FopeningFile = false;
};
