#pragma once
// TProjectCommands: the main window's commands on the magazine as a whole: rename, load, save,
// save as, and the package export and import. The file formats live in persist/; this class
// decides the dialogs, the questions and what the window shows afterwards. It binds the window to
// its project file, so it works on the window itself.

#include "uProjectFile.h"

#include <QObject>
#include <QString>

class QAction;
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

    void actRenameProjectExecute();
    void actLoadProjectExecute();
    void actSaveProjectExecute();
    void actSaveProjectAsExecute();
    void actExportProjectExecute();
    void actImportProjectExecute();

private:
    TfrmMain &Fwindow;
    TControls Fui;
};
