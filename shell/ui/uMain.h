#pragma once
// TfrmMain: the main window. It holds the magazine being edited (the page strip, the page view,
// the cover panels), the current project path and the size of the page shown, and it owns the
// commands that act on the magazine as a whole.

#include "uPageView.h"
#include "uThumbnailStrip.h"

#include <QMainWindow>
#include <QSet>

class QAction;
class QActionGroup;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TCustomList;
class TEmbeddedInfos;
class TImageInfo;
class TPageAudioPlayer;
class TPageList;
enum class TPageMove;

class TfrmMain : public QMainWindow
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
    // true: locks the page and project commands; false: unlocks them and runs UpdateCommands.
    void SetBusy(bool busy);
    // Refreshes the enabled state of the commands and the status bar from the page strip.
    void UpdateCommands();
    // Stops the frame timers of the GIF objects of every page in the strip.
    void StopAllGifs();
    // Gives the thumbnail strip its look.
    void StyleThumbnailStrip();
    // Makes the Tool menu visible.
    void ShowOrHideRunMenu();

    // Asks to save unsaved changes with message messageNo (97 on closing and New magazine, 95
    // before Load and Import). Returns false when the user cancelled; Yes runs the Save command
    // first, whatever its outcome.
    bool SaveQuestion(int messageNo);

    QString projectPath() const { return fProjectPath; }
    QString applicationPath() const { return fApplicationPath; }
    int imageWidth() const { return fImageWidth; }
    int imageHeight() const { return fImageHeight; }
    // The magazine's caption rule: "Quillbox-New magazine" or "Quillbox-" + the magazine name.
    void ShowMagazineCaption(const QString &magazineName);
    // First panel of the status bar.
    void SetStatusText(const QString &text);
    QString statusText() const;
    TPageList *pageList() const { return FpageList; }

    // Project file and package (uProjectCommands.cpp). Each throws QbError when a file cannot be
    // read or written; SaveProjectFile binds the window only after the file is on disk.
    bool SaveProjectFile(const QString &path);
    bool LoadProjectFile(const QString &path);
    void RenameInProjectFile();
    bool SaveProjectFileAs();
    bool ExportPackage(const QString &packagePath);
    bool ImportPackage(const QString &packagePath);
    // The custom properties of the author page.
    TCustomList *customList();
    // Reads the custom properties file into the author page's list (start-up).
    void LoadCustomProperties();

    // Page strip and page view (uPageCommands.cpp).
    // Appends one page per path: resource type 0 and the path as its own source when
    // sourceFile is empty, else the given type, sourceFile and the path's position.
    void AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile);
    // Loads the current page into the page view with its sound, search text and objects.
    void ShowCurrentPage();
    // Draws a page's objects on the page view (read-only here).
    void DrawPageObjects(TEmbeddedInfos &infos);
    int FirstSelectedIndex() const;
    int LastSelectedIndex() const;
    void UpdateSearchTab();
    void ShowZoom();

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
    QWidget *CreateCoverTab();
    QWidget *CreateEditPagePanel();
    QWidget *CreatePropertyPanel();
    QWidget *CreateAudioPanel();
    QWidget *CreateInstallPanel();
    void CreateStatusBar();

    QAction *NewAction(const char *name, const QString &caption, const QString &shortcut = QString(),
                       const QString &hint = QString());
    // Enables a command or control unless its handler is not built yet.
    void EnableCommand(QAction *action, bool enabled);
    void EnableCommand(QWidget *control, bool enabled);
    void MarkNotBuilt(QAction *action);
    void MarkNotBuilt(QWidget *control);

    void actCloseProjectExecute();
    void actExitExecute();
    void actHelpExecute();
    void actContactExecute();
    void actAboutExecute();
    void actOpenRootExecute();
    void btnSelAddWayClick();
    void iemFilesContextMenu(const QPoint &pos);

    void ConnectProjectCommands();
    void actRenameProjectExecute();
    void actLoadProjectExecute();
    void actSaveProjectExecute();
    void actSaveProjectAsExecute();
    void actExportProjectExecute();
    void actImportProjectExecute();
    void actBuildExecute();

    void ConnectPageCommands();
    TImageInfo *CurrentPage() const;
    void actAddImageFilesExecute();
    void actAddImageFolderExecute();
    void actAddPDFExecute();
    void WMDropFiles(const QStringList &paths);
    void actSelectAllExecute();
    void actRemoveExecute();
    void actClearExecute();
    void MovePages(TPageMove move);
    void actMovefirstExecute();
    void actMoveupExecute();
    void actMovedownExecute();
    void actMovelastExecute();
    void iemFilesClick();
    void iemFilesImageSelect();
    void ShowPage(TImageInfo *page);
    void ShowPageAudioAndSearchText(TImageInfo *page);
    void actRunAudioExecute();
    void actStopAudioExecute();
    void actSelectAudioExecute();
    void actClearAudioExecute();
    void edtAudioKeyUp();
    void LoadSearchText(TImageInfo *page);
    void pgcPagesChange();
    void mmoSearchTextKeyUp();
    void actFitWidthExecute();
    void actFitHeightExecute();
    void actReductionExecute();
    void actZoominExecute();
    void actZoomoutExecute();
    void ievPreviewZoomChanged();
    void tmrGetZoomTimer();
    void btnCropZoomClick();
    void btnHandClick();

    // Main-window state shared with the other parts of the window.
    QString fProjectPath;
    QString fApplicationPath;
    int fImageWidth = 0;
    int fImageHeight = 0;

    QSet<QObject *> FnotBuilt;
    TPageList *FpageList = nullptr;
    // The page whose image and objects the page view shows.
    TImageInfo *FshownPage = nullptr;
    bool FchangingStrip = false;
    bool FloadingSearchText = false;
    TPageAudioPlayer *mpAudio = nullptr;
    QTimer *tmrGetZoom = nullptr;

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
    QAction *actSetAndroidSdk = nullptr;
    QAction *actManageSDK = nullptr;
    QAction *actManageAVD = nullptr;
    QAction *actOpenDebugTool = nullptr;

    // Menus and bars.
    QMenu *miRun = nullptr;
    QMenu *miRunAppIn = nullptr;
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
    QGraphicsScene *FpreviewScene = nullptr;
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
    QWidget *pnlInstallApk = nullptr;
    QToolButton *btnCloseInstall = nullptr;
};
