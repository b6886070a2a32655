#pragma once
// TfrmMain: the main window. It owns the menus, the tool bar, the page tabs, the status bar, the
// busy switch, the caption and the close rules, and it holds the project path. Each area's
// commands live in a class of that area's folder, made and wired here: the page strip and the
// audio, search and zoom bars in editor/ui, the project and package commands in
// uProjectCommands.

#include "uPageListCommands.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfrmAppPreview;
class TAudioSearchZoom;
class TCoverPanel;
class TCustomList;
class TDeviceTools;
class TInstallPanel;
class TPageEditor;
class TPageList;
class TPageView;
class TProjectCommands;
class TThumbnailStrip;

class TfrmMain : public QMainWindow, public TPageHost
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uMain")

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Empties the window to a new magazine with a fresh identity.
    void NewMagazine();
    // Puts the new-magazine identity into the settings and saves the settings file.
    void ResetMagazineSettings();
    // Runs the Java runtime discovery; asks the program to end when the runtime is too old.
    void CheckJava();
    // true: locks the page and project commands; false: unlocks them, gives Save back the state
    // it had before, and runs UpdateCommands.
    void SetBusy(bool busy) override;
    // Refreshes the enabled state of the commands and the status bar from the page strip.
    void UpdateCommands() override;
    // The magazine has unsaved changes: Save becomes enabled.
    void MarkChanged() override;
    // Stops the frame timers of the GIF objects of every page in the strip.
    void StopAllGifs();
    // Gives the thumbnail strip its look.
    void StyleThumbnailStrip();
    // Makes the Tool menu visible.
    void ShowOrHideRunMenu();

    // Asks to save unsaved changes with message messageNo (97 on closing and New magazine, 95
    // before Load and Import), naming the magazine as the caption does. Returns false when the
    // user cancelled, or answered Yes and the save did not happen.
    bool SaveQuestion(int messageNo);

    QString projectPath() const { return fProjectPath; }
    // Binds the window to a project file (empty: a new magazine) and shows it in the caption.
    void SetProjectPath(const QString &path);
    QString applicationPath() const override { return fApplicationPath; }
    int imageWidth() const { return FpageCommands->imageWidth(); }
    int imageHeight() const { return FpageCommands->imageHeight(); }
    // The name the window and its questions give the magazine: the project file's name when the
    // window is bound to one, otherwise the magazine name.
    QString MagazineDisplayName() const;
    // The caption "name[*] - Quillbox"; the marker shows while there are unsaved changes.
    void ShowMagazineCaption();
    // First panel of the status bar.
    void SetStatusText(const QString &text) override;
    QString statusText() const;

    TPageList *pageList() const { return FpageList; }
    TPageListCommands *pageCommands() const { return FpageCommands; }
    TAudioSearchZoom *audioSearchZoom() const { return FaudioSearchZoom; }
    // The Cover setting tab.
    TCoverPanel *coverPanel() const { return FcoverPanel; }
    TProjectCommands *projectCommands() const { return FprojectCommands; }
    TPageEditor *pageEditor() const { return Feditor; }
    // The custom properties of the author page.
    TCustomList *customList();
    // Reads the custom properties file into the author page's list (start-up).
    void LoadCustomProperties();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Window events, in the order the window lives through them.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void FormResize();

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateCentralArea();
    QWidget *CreatePagePreviewTab();
    QWidget *CreateSearchTab();
    QWidget *CreateAudioPanel();
    void CreateStatusBar();
    // Hands each area its controls and commands.
    void ConnectAreas();
    // The object editor of the page view: Save, Edit text, the Edit and View menus.
    void ConnectObjectEditor();

    // Where each area's own class is made and wired to the window's commands.
    // The build wizard (builder/ui, TfrmPublish): actBuild.
    void ConnectBuildWizard();
    void actBuildExecute();
    // The cover, author, blog, contact and international panels (editor/ui, TCoverPanel): the
    // Cover setting tab, actConfig and actCloseConfig; actPreviewApp shows the app in a browser.
    QWidget *CreateCoverTab();
    void actConfigExecute();
    void actCloseConfigExecute();
    void actPreviewAppExecute();
    // The preview window, while open, follows the magazine and the strip's selection.
    void FollowInAppPreview();
    // Build > Publish for the web (builder/ui, TfrmWebPublish).
    void actPublishWebExecute();
    // The device tools (devices/ui): the Tool menu and the install panel.
    void CreateToolMenu();
    TInstallPanel *CreateInstallPanel();

    QAction *NewAction(const char *name, const QString &caption, const QString &shortcut = QString(),
                       const QString &hint = QString());

    void actCloseProjectExecute();
    void actSetGsPathExecute();
    void actExitExecute();
    void actHelpExecute();
    void actContactExecute();
    void actAboutExecute();
    void actOpenRootExecute();
    void btnSelAddWayClick();
    void iemFilesContextMenu(const QPoint &pos);

    // Main-window state shared with the other parts of the window.
    QString fProjectPath;
    QString fApplicationPath;
    // The unsaved-changes state when the busy switch went on; nested switches count.
    bool FsaveBeforeBusy = false;
    int FbusyDepth = 0;

    TPageList *FpageList = nullptr;
    TPageListCommands *FpageCommands = nullptr;
    TAudioSearchZoom *FaudioSearchZoom = nullptr;
    TPageEditor *Feditor = nullptr;
    TCoverPanel *FcoverPanel = nullptr;
    QPointer<TfrmAppPreview> FappPreview;
    TProjectCommands *FprojectCommands = nullptr;

    // Commands.
    QAction *actAddImageFiles = nullptr;
    QAction *actAddImageFolder = nullptr;
    QAction *actAddPDF = nullptr;
    QAction *actCloseProject = nullptr;
    QAction *actRenameProject = nullptr;
    QAction *actLoadProject = nullptr;
    QAction *actSaveProject = nullptr;
    QAction *actSaveProjectAs = nullptr;
    QAction *actImportProject = nullptr;
    QAction *actExportProject = nullptr;
    QAction *actSetGsPath = nullptr;
    QAction *actOpenRoot = nullptr;
    QAction *actExit = nullptr;
    QAction *actBuild = nullptr;
    QAction *actConfig = nullptr;
    QAction *actCloseConfig = nullptr;
    QAction *actPreviewApp = nullptr;
    QAction *actPublishWeb = nullptr;
    QAction *actHelp = nullptr;
    QAction *actAbout = nullptr;
    QAction *actContact = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actRemove = nullptr;
    QAction *actClear = nullptr;
    QAction *actMovefirst = nullptr;
    QAction *actMoveup = nullptr;
    QAction *actMovedown = nullptr;
    QAction *actMovelast = nullptr;
    QAction *actEditText = nullptr;
    QAction *actRunAudio = nullptr;
    QAction *actStopAudio = nullptr;
    QAction *actSelectAudio = nullptr;
    QAction *actClearAudio = nullptr;
    QAction *actFitWidth = nullptr;
    QAction *actFitHeight = nullptr;
    QAction *actReduction = nullptr;
    QAction *actZoomout = nullptr;
    QAction *actZoomin = nullptr;

    // Menus and bars.
    QMenu *miRun = nullptr;
    // The Tool menu's entries and the installation panel.
    TDeviceTools *FdeviceTools = nullptr;
    QMenu *pmAddImages = nullptr;
    QMenu *pmImageList = nullptr;
    QToolBar *tbMain = nullptr;
    QToolButton *btnAddImages = nullptr;
    QToolButton *btnSelAddWay = nullptr;
    QLabel *FstatusPanel = nullptr;

    // Main area.
    QWidget *pnlMain = nullptr;
    TThumbnailStrip *iemFiles = nullptr;
    QTabWidget *pgcPages = nullptr;
    QWidget *tsPreview = nullptr;
    QWidget *tsSearch = nullptr;
    QWidget *tsCover = nullptr;
    TPageView *ievPreview = nullptr;
    QWidget *pnlEditPage = nullptr;
    QWidget *pnlProperty = nullptr;
    QStackedWidget *nbProperty = nullptr;
    QWidget *bvlZoomMode = nullptr;
    QToolButton *btnCropZoom = nullptr;
    QToolButton *btnHand = nullptr;
    QLabel *lblZoom = nullptr;
    QLineEdit *edtAudio = nullptr;
    QPlainTextEdit *mmoSearchText = nullptr;
    QTabWidget *pgcSetting = nullptr;
    TInstallPanel *pnlInstallApk = nullptr;
    QToolButton *btnCloseInstall = nullptr;
};
