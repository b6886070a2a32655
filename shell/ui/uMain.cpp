#include "uMain.h"

#include "uObjectProperties.h"
#include "uPageEditor.h"

#include "uCoverConfig.h"
#include "uCustomList.h"
#include "uEditPageStrip.h"
#include "uExtendDialogs.h"
#include "uFindJre.h"
#include "uFormTranslation.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMainIcons.h"
#include "uEditPageStrip.h"
#include "uObjectProperties.h"
#include "uPageEditor.h"
#include "uPageList.h"
#include "uPageView.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNewMagazineName = QStringLiteral("New magazine");
const QString kDefaultPackagePrefix = QStringLiteral("com.zorvo.magazine");

QFrame *Bevel(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QToolButton *ToolButtonFor(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(20, 20));
    // A lone tool button does not follow its action's visibility as a tool bar would.
    button->setVisible(action->isVisible());
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(MainIcon(TMainIcon::AppIcon));
    CreateActions();
    ConnectProjectCommands();
    CreateMenus();
    CreateToolBar();
    CreateCentralArea();
    CreateStatusBar();
    ConnectPageCommands();
    resize(1180, 780);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

// ---------------------------------------------------------------------------------------------
// Building the window

QAction *TfrmMain::NewAction(const char *name, const QString &caption, const QString &shortcut,
                             const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    // Every command is a window command, so its shortcut works wherever the focus is.
    addAction(action);
    return action;
}

void TfrmMain::CreateActions()
{
    actAddImageFiles = NewAction("actAddImageFiles", QStringLiteral("Add image files"));
    actAddImageFiles->setIcon(MainIcon(TMainIcon::AddImages));
    actAddImageFolder = NewAction("actAddImageFolder", QStringLiteral("Add images from folder"));
    actAddImageFolder->setIcon(MainIcon(TMainIcon::AddFolder));
    actAddPDF = NewAction("actAddPDF", QStringLiteral("Add PDF file"));
    actAddPDF->setIcon(MainIcon(TMainIcon::AddPdf));
    actAddPDF->setIconText(QStringLiteral("Add &PDF file"));

    actCloseProject = NewAction("actCloseProject", QStringLiteral("New magazine"),
                                QStringLiteral("Ctrl+N"),
                                QStringLiteral("Close current magazine and create a new magazine"));
    actCloseProject->setIcon(MainIcon(TMainIcon::NewMagazine));
    actRenameProject = NewAction("actRenameProject", QStringLiteral("Rename magazine"),
                                 QStringLiteral("Ctrl+R"), QStringLiteral("Rename current magazine"));
    actLoadProject = NewAction("actLoadProject", QStringLiteral("Load magazine"),
                               QStringLiteral("Ctrl+L"),
                               QStringLiteral("Load magazine info and images from config file"));
    actLoadProject->setIcon(MainIcon(TMainIcon::Load));
    actLoadProject->setIconText(QStringLiteral("Load"));
    actSaveProject = NewAction("actSaveProject", QStringLiteral("Save mgazine"),
                               QStringLiteral("Ctrl+S"),
                               QStringLiteral("Save the info of magazine and image path into config file"));
    actSaveProject->setIcon(MainIcon(TMainIcon::Save));
    actSaveProject->setIconText(QStringLiteral("Save"));
    actSaveProjectAs = NewAction("actSaveProjectAs", QStringLiteral("Save magazine  as..."),
                                 QStringLiteral("Ctrl+Shift+S"),
                                 QStringLiteral("Save the config file of magazine as..."));
    actImportProject = NewAction("actImportProject", QStringLiteral("Import magazine"),
                                 QStringLiteral("Ctrl+I"),
                                 QStringLiteral("Load config and image files from  a magazine file"));
    actExportProject = NewAction("actExportProject", QStringLiteral("Export magzine"),
                                 QStringLiteral("Ctrl+E"),
                                 QStringLiteral("Export the config and image files to a magazine file"));
    actSetGsPath = NewAction("actSetGsPath", QStringLiteral("Ghostscript path"));
    actOpenRoot = NewAction("actOpenRoot", QStringLiteral("Open magazine root path"));
    actExit = NewAction("actExit", QStringLiteral("Exit"));
    actBuild = NewAction("actBuild", QStringLiteral("Build magazine"), QStringLiteral("Ctrl+B"),
                         QStringLiteral("Build as android application"));
    actBuild->setIcon(MainIcon(TMainIcon::Build));
    actConfig = NewAction("actConfig", QStringLiteral("Config"));
    actConfig->setIcon(MainIcon(TMainIcon::Config));
    actCloseConfig = NewAction("actCloseConfig", QStringLiteral("Close"));
    actCloseConfig->setIcon(MainIcon(TMainIcon::Close));
    actHelp = NewAction("actHelp", QStringLiteral("Help"), QStringLiteral("F1"), QStringLiteral("Help"));
    actHelp->setIcon(MainIcon(TMainIcon::Help));
    actAbout = NewAction("actAbout", QStringLiteral("About"));
    actContact = NewAction("actContact", QStringLiteral("Contact us.."));

    actSelectAll = NewAction("actSelectAll", QStringLiteral("Select all"));
    actRemove = NewAction("actRemove", QStringLiteral("Remove"));
    actRemove->setIcon(MainIcon(TMainIcon::Remove));
    actClear = NewAction("actClear", QStringLiteral("Clear"));
    actMovefirst = NewAction("actMovefirst", QStringLiteral("Move first"));
    actMovefirst->setIcon(MainIcon(TMainIcon::MoveFirst));
    actMoveup = NewAction("actMoveup", QStringLiteral("Move up"), QStringLiteral("Ctrl+Up"));
    actMoveup->setIcon(MainIcon(TMainIcon::MoveUp));
    actMovedown = NewAction("actMovedown", QStringLiteral("Move down"), QStringLiteral("Ctrl+Down"));
    actMovedown->setIcon(MainIcon(TMainIcon::MoveDown));
    actMovelast = NewAction("actMovelast", QStringLiteral("Move last"));
    actMovelast->setIcon(MainIcon(TMainIcon::MoveLast));
    actEditText = NewAction("actEditText", QStringLiteral("Edit text"));

    actRunAudio = NewAction("actRunAudio", QStringLiteral("Run"));
    actRunAudio->setIcon(MainIcon(TMainIcon::Play));
    actStopAudio = NewAction("actStopAudio", QStringLiteral("Stop"));
    actStopAudio->setIcon(MainIcon(TMainIcon::Stop));
    actStopAudio->setVisible(false);
    actSelectAudio = NewAction("actSelectAudio", QStringLiteral("Select audio"));
    actSelectAudio->setIconText(QStringLiteral("Select"));
    actClearAudio = NewAction("actClearAudio", QStringLiteral("Clear audio"));
    actClearAudio->setIconText(QStringLiteral("Clear"));

    actFitWidth = NewAction("actFitWidth", QStringLiteral("Fit width"));
    actFitWidth->setIcon(MainIcon(TMainIcon::FitWidth));
    actFitHeight = NewAction("actFitHeight", QStringLiteral("Fit height"));
    actFitHeight->setIcon(MainIcon(TMainIcon::FitHeight));
    actReduction = NewAction("actReduction", QStringLiteral("Original size"));
    actReduction->setIcon(MainIcon(TMainIcon::OriginalSize));
    actZoomout = NewAction("actZoomout", QStringLiteral("Zoom out"));
    actZoomout->setIcon(MainIcon(TMainIcon::ZoomOut));
    actZoomin = NewAction("actZoomin", QStringLiteral("Zoom in"));
    actZoomin->setIcon(MainIcon(TMainIcon::ZoomIn));

    actSetAndroidSdk = NewAction("actSetAndroidSdk", QStringLiteral("Set android sdk path"));
    actManageSDK = NewAction("actManageSDK", QStringLiteral("Manage android SDK"));
    actManageAVD = NewAction("actManageAVD", QStringLiteral("Manage android virtual device"));
    actOpenDebugTool = NewAction("actOpenDebugTool", QStringLiteral("Android debug monitor"));

    connect(actCloseProject, &QAction::triggered, this, &TfrmMain::actCloseProjectExecute);
    connect(actExit, &QAction::triggered, this, &TfrmMain::actExitExecute);
    connect(actHelp, &QAction::triggered, this, &TfrmMain::actHelpExecute);
    connect(actContact, &QAction::triggered, this, &TfrmMain::actContactExecute);
    connect(actAbout, &QAction::triggered, this, &TfrmMain::actAboutExecute);
    connect(actOpenRoot, &QAction::triggered, this, &TfrmMain::actOpenRootExecute);

    // Commands whose handlers are not built yet stay disabled whatever the window state says;
    // each handler takes its command off this list when it is connected.
    for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF, actRenameProject,
                            actLoadProject, actSaveProject, actSaveProjectAs, actImportProject,
                            actExportProject, actSetGsPath, actBuild, actConfig, actCloseConfig,
                            actSelectAll, actRemove, actClear, actMovefirst, actMoveup,
                            actMovedown, actMovelast, actEditText, actRunAudio, actStopAudio,
                            actSelectAudio, actClearAudio, actFitWidth, actFitHeight,
                            actReduction, actZoomout, actZoomin, actSetAndroidSdk, actManageSDK,
                            actManageAVD, actOpenDebugTool})
        MarkNotBuilt(action);
}

void TfrmMain::CreateMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    file->addActions({actAddImageFiles, actAddImageFolder, actAddPDF});
    file->addSeparator();
    file->addActions({actCloseProject, actRenameProject});
    file->addSeparator();
    file->addActions({actLoadProject, actSaveProject, actSaveProjectAs});
    file->addSeparator();
    file->addActions({actImportProject, actExportProject});
    file->addSeparator();
    file->addActions({actSetGsPath, actOpenRoot});
    file->addSeparator();
    file->addAction(actExit);

    QMenu *build = menuBar()->addMenu(QStringLiteral("&Build"));
    build->setObjectName(QStringLiteral("miBuild"));
    build->addAction(actBuild);

    // The Tool menu is hidden until the window is shown (ShowOrHideRunMenu).
    miRun = menuBar()->addMenu(QStringLiteral("&Tool"));
    miRun->setObjectName(QStringLiteral("miRun"));
    miRun->addAction(actSetAndroidSdk);
    miRun->addSeparator();
    miRun->addActions({actManageSDK, actManageAVD, actOpenDebugTool});
    miRunAppIn = miRun->addMenu(QStringLiteral("Install application package file to"));
    miRunAppIn->setObjectName(QStringLiteral("miRunAppIn"));
    MarkNotBuilt(miRunAppIn->menuAction());
    miRun->menuAction()->setVisible(false);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    help->addActions({actHelp, actAbout, actContact});

    pmAddImages = new QMenu(this);
    pmAddImages->setObjectName(QStringLiteral("pmAddImages"));
    pmAddImages->addActions({actAddImageFiles, actAddImageFolder});

    pmImageList = new QMenu(this);
    pmImageList->setObjectName(QStringLiteral("pmImageList"));
    pmImageList->addActions({actAddImageFiles, actAddImageFolder, actAddPDF});
    pmImageList->addSeparator();
    pmImageList->addAction(actSelectAll);
    pmImageList->addSeparator();
    pmImageList->addActions({actMovefirst, actMoveup, actMovedown, actMovelast});
    pmImageList->addSeparator();
    pmImageList->addActions({actRemove, actClear});
}

void TfrmMain::CreateToolBar()
{
    tbMain = addToolBar(QStringLiteral("Main"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setIconSize(QSize(32, 32));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMain->toggleViewAction()->setEnabled(false);

    // "Add images" with its own narrow arrow that offers the other way of adding images.
    btnAddImages = new QToolButton(tbMain);
    btnAddImages->setObjectName(QStringLiteral("btnAddImages"));
    btnAddImages->setText(QStringLiteral("Add images"));
    btnAddImages->setToolTip(actAddImageFiles->text());
    btnAddImages->setIcon(MainIcon(TMainIcon::AddImages));
    btnAddImages->setIconSize(tbMain->iconSize());
    btnAddImages->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnAddImages->setAutoRaise(true);
    connect(btnAddImages, &QToolButton::clicked, actAddImageFiles, &QAction::trigger);
    tbMain->addWidget(btnAddImages);

    btnSelAddWay = new QToolButton(tbMain);
    btnSelAddWay->setObjectName(QStringLiteral("btnSelAddWay"));
    btnSelAddWay->setArrowType(Qt::DownArrow);
    btnSelAddWay->setAutoRaise(true);
    btnSelAddWay->setFixedWidth(16);
    btnSelAddWay->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(btnSelAddWay, &QToolButton::clicked, this, &TfrmMain::btnSelAddWayClick);
    tbMain->addWidget(btnSelAddWay);
    MarkNotBuilt(btnAddImages);
    MarkNotBuilt(btnSelAddWay);

    tbMain->addAction(actAddPDF);
    tbMain->addSeparator();
    tbMain->addAction(actLoadProject);
    tbMain->addAction(actSaveProject);
    tbMain->addSeparator();
    tbMain->addAction(actConfig);
    if (auto *btnSetting = tbMain->widgetForAction(actConfig))
        btnSetting->setObjectName(QStringLiteral("btnSetting"));
    tbMain->addAction(actBuild);
    tbMain->addSeparator();
    tbMain->addAction(actHelp);
}

void TfrmMain::CreateCentralArea()
{
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(4, 4, 4, 4);

    auto *splitter = new QSplitter(Qt::Horizontal, pnlMain);
    splitter->setObjectName(QStringLiteral("splFiles"));
    splitter->setChildrenCollapsible(false);
    mainLayout->addWidget(splitter);

    iemFiles = new TThumbnailStrip(splitter);
    connect(iemFiles, &QListView::customContextMenuRequested, this, &TfrmMain::iemFilesContextMenu);
    FpageList = new TPageList(&ImagePool(), this);
    FpageList->setObjectName(QStringLiteral("pageList"));
    iemFiles->setPageList(FpageList);
    connect(iemFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmMain::UpdateCommands);
    splitter->addWidget(iemFiles);

    pgcPages = new QTabWidget(splitter);
    pgcPages->setObjectName(QStringLiteral("pgcPages"));
    pgcPages->setDocumentMode(true);
    tsPreview = CreatePagePreviewTab();
    tsSearch = CreateSearchTab();
    tsCover = CreateCoverTab();
    pgcPages->addTab(tsPreview, QStringLiteral("Page view"));
    pgcPages->addTab(tsSearch, QStringLiteral("Text for search"));
    pgcPages->addTab(tsCover, QStringLiteral("Cover setting"));
    splitter->addWidget(pgcPages);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 960});

    setCentralWidget(pnlMain);
    pnlInstallApk = CreateInstallPanel();
}

QWidget *TfrmMain::CreatePagePreviewTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsPreview"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Zoom bar.
    auto *clbrPreview = new QWidget(page);
    clbrPreview->setObjectName(QStringLiteral("clbrPreview"));
    auto *zoom = new QHBoxLayout(clbrPreview);
    zoom->setContentsMargins(6, 3, 6, 3);
    zoom->setSpacing(2);
    auto *magnifier = new QLabel(clbrPreview);
    magnifier->setObjectName(QStringLiteral("imgZoom"));
    magnifier->setPixmap(MainIcon(TMainIcon::Magnifier).pixmap(20, 20));
    zoom->addWidget(magnifier);
    lblZoom = new QLabel(QStringLiteral("100%"), clbrPreview);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setMinimumWidth(44);
    lblZoom->setAlignment(Qt::AlignCenter);
    zoom->addWidget(lblZoom);
    for (QAction *action : {actFitWidth, actFitHeight, actReduction, actZoomout, actZoomin})
        zoom->addWidget(ToolButtonFor(action, clbrPreview));
    bvlZoomMode = Bevel(clbrPreview, "bvlZoomMode");
    zoom->addWidget(bvlZoomMode);

    btnCropZoom = new QToolButton(clbrPreview);
    btnCropZoom->setObjectName(QStringLiteral("btnCropZoom"));
    btnCropZoom->setToolTip(QStringLiteral("Zoom by frame"));
    btnCropZoom->setIcon(MainIcon(TMainIcon::CropZoom));
    btnHand = new QToolButton(clbrPreview);
    btnHand->setObjectName(QStringLiteral("btnHand"));
    btnHand->setToolTip(QStringLiteral("Move the page by hand"));
    btnHand->setIcon(MainIcon(TMainIcon::Hand));
    for (QToolButton *button : {btnCropZoom, btnHand}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setAutoExclusive(true);
        button->setIconSize(QSize(20, 20));
        zoom->addWidget(button);
    }
    btnHand->setChecked(true);
    zoom->addStretch(1);
    layout->addWidget(clbrPreview);

    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    // Tool strip, page view and property panel side by side.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    ievPreview = new TPageView(page);
    FpreviewScene = ievPreview->scene();
    // The object editor brings the tool strip and the property panel of the view.
    Feditor = new TPageEditor(ievPreview, this);
    pnlEditPage = Feditor->pnlEditPage();
    pnlProperty = Feditor->pnlProperty();
    nbProperty = Feditor->pnlProperty()->nbProperty();
    middle->addWidget(pnlEditPage);
    middle->addWidget(ievPreview, 1);
    middle->addWidget(pnlProperty);
    layout->addLayout(middle, 1);

    layout->addWidget(CreateAudioPanel());
    return page;
}

QWidget *TfrmMain::CreateAudioPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlAudio"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 4, 6, 4);
    auto *label = new QLabel(QStringLiteral("Audio file for page:"), panel);
    label->setObjectName(QStringLiteral("lblAudio"));
    layout->addWidget(label);
    edtAudio = new QLineEdit(panel);
    edtAudio->setObjectName(QStringLiteral("edtAudio"));
    edtAudio->setReadOnly(true);
    layout->addWidget(edtAudio, 1);
    layout->addWidget(ToolButtonFor(actRunAudio, panel));
    layout->addWidget(ToolButtonFor(actStopAudio, panel));
    for (QAction *action : {actSelectAudio, actClearAudio}) {
        auto *button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(button);
    }
    return panel;
}

QWidget *TfrmMain::CreateSearchTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsSearch"));
    auto *layout = new QVBoxLayout(page);
    mmoSearchText = new QPlainTextEdit(page);
    mmoSearchText->setObjectName(QStringLiteral("mmoSearchText"));
    layout->addWidget(mmoSearchText);
    return page;
}

QWidget *TfrmMain::CreateCoverTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCover"));
    auto *layout = new QHBoxLayout(page);

    // Phone mock-up with the preview pages and its button bar.
    auto *phone = new QFrame(page);
    phone->setObjectName(QStringLiteral("pnlPhone"));
    phone->setFixedWidth(300);
    phone->setStyleSheet(QStringLiteral("#pnlPhone { background: #24272c; border-radius: 18px; }"));
    auto *phoneLayout = new QVBoxLayout(phone);
    phoneLayout->setContentsMargins(14, 28, 14, 28);
    phoneLayout->setSpacing(0);
    auto *nbPagePreview = new QStackedWidget(phone);
    nbPagePreview->setObjectName(QStringLiteral("nbPagePreview"));
    nbPagePreview->setStyleSheet(QStringLiteral("background: white;"));
    for (const char *name : {"Background", "Author", "Blog", "Contact"}) {
        auto *preview = new QWidget(nbPagePreview);
        preview->setObjectName(QString::fromLatin1(name));
        nbPagePreview->addWidget(preview);
    }
    phoneLayout->addWidget(nbPagePreview, 1);
    auto *pnlBtnPreview = new QWidget(phone);
    pnlBtnPreview->setObjectName(QStringLiteral("pnlBtnPreview"));
    pnlBtnPreview->setFixedHeight(48);
    pnlBtnPreview->setStyleSheet(QStringLiteral("background: black;"));
    phoneLayout->addWidget(pnlBtnPreview);
    layout->addWidget(phone);

    auto *right = new QVBoxLayout;
    auto *switches = new QHBoxLayout;
    switches->addStretch(1);
    auto *btnCloseConfig = new QToolButton(page);
    btnCloseConfig->setObjectName(QStringLiteral("btnCloseConfig"));
    btnCloseConfig->setDefaultAction(actCloseConfig);
    btnCloseConfig->setAutoRaise(true);
    switches->addWidget(btnCloseConfig);
    right->addLayout(switches);

    pgcSetting = new QTabWidget(page);
    pgcSetting->setObjectName(QStringLiteral("pgcSetting"));
    const std::pair<const char *, const char *> tabs[] = {
        {"tsBasic", "Basic"}, {"tsInternational", "International"}, {"tsAuthor", "Author"},
        {"tsBlog", "Blog"},   {"tsContact", "Contact"},
    };
    for (const auto &[name, caption] : tabs) {
        auto *tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(name));
        pgcSetting->addTab(tab, QString::fromLatin1(caption));
    }
    right->addWidget(pgcSetting, 1);
    layout->addLayout(right, 1);
    return page;
}

QWidget *TfrmMain::CreateInstallPanel()
{
    // Docked over the bottom of the main area by FormResize; shown while an APK installs.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlInstallApk"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->resize(600, 150);
    auto *mmoInstallMessage = new QPlainTextEdit(panel);
    mmoInstallMessage->setObjectName(QStringLiteral("mmoInstallMessage"));
    mmoInstallMessage->setReadOnly(true);
    mmoInstallMessage->setGeometry(4, 4, 560, 140);
    btnCloseInstall = new QToolButton(panel);
    btnCloseInstall->setObjectName(QStringLiteral("btnCloseInstall"));
    btnCloseInstall->setIcon(MainIcon(TMainIcon::Close));
    btnCloseInstall->setAutoRaise(true);
    btnCloseInstall->resize(22, 22);
    btnCloseInstall->move(4, 4);
    connect(btnCloseInstall, &QToolButton::clicked, panel, &QWidget::hide);
    panel->hide();
    return panel;
}

void TfrmMain::CreateStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("stbMain"));
    FstatusPanel = new QLabel(statusBar());
    FstatusPanel->setObjectName(QStringLiteral("stbPanel0"));
    FstatusPanel->setMinimumWidth(300);
    statusBar()->addWidget(FstatusPanel, 1);
}

// ---------------------------------------------------------------------------------------------
// Command state

void TfrmMain::MarkNotBuilt(QAction *action)
{
    FnotBuilt.insert(action);
    action->setEnabled(false);
}

void TfrmMain::MarkNotBuilt(QWidget *control)
{
    FnotBuilt.insert(control);
    control->setEnabled(false);
}

void TfrmMain::EnableCommand(QAction *action, bool enabled)
{
    action->setEnabled(enabled && !FnotBuilt.contains(action));
}

void TfrmMain::EnableCommand(QWidget *control, bool enabled)
{
    control->setEnabled(enabled && !FnotBuilt.contains(control));
}

void TfrmMain::SetBusy(bool busy)
{
    if (busy) {
        for (QWidget *control : {static_cast<QWidget *>(btnAddImages), static_cast<QWidget *>(btnSelAddWay)})
            control->setEnabled(false);
        for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF, actLoadProject,
                                actConfig, actSaveProject, actImportProject, actExportProject,
                                actBuild, actClear, actSelectAll, actRemove, actMoveup,
                                actMovedown, actMovefirst, actMovelast})
            action->setEnabled(false);
        return;
    }
    EnableCommand(btnAddImages, true);
    EnableCommand(btnSelAddWay, true);
    for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF, actLoadProject,
                            actImportProject, actConfig})
        EnableCommand(action, true);
    UpdateCommands();
}

void TfrmMain::SetStatusText(const QString &text)
{
    FstatusPanel->setText(text);
}

QString TfrmMain::statusText() const
{
    return FstatusPanel->text();
}

void TfrmMain::ShowMagazineCaption(const QString &magazineName)
{
    setWindowTitle(ApplicationTitle + QLatin1Char('-') + magazineName);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TfrmMain::CheckJava()
{
    if (FindJavaRuntime() != QLatin1String(kNeedJre6Up))
        return;
    ShowInformation(this, Msg(72));
    ShellOpen(Msg(73));
    // The rest of the start-up still runs; the message loop ends as soon as it starts.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void TfrmMain::FormCreate()
{
    CheckJava();
    const QString work = GetWorkFolder();
    for (const QString &folder : {work, work + QStringLiteral("Magazines/"), work + QStringLiteral("Projects/")})
        QDir().mkpath(folder);
    setAcceptDrops(true);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    QMainWindow::showEvent(event);
}

void TfrmMain::FormShow()
{
    TranslateForm(this);
    StyleThumbnailStrip();
    NewMagazine();
    QCoreApplication::setApplicationName(ApplicationTitle);
    pgcPages->setTabVisible(pgcPages->indexOf(tsSearch), false);
    pgcPages->setCurrentWidget(tsPreview);
    nbProperty->setCurrentIndex(0);
    pgcPages->setTabVisible(pgcPages->indexOf(tsCover), false);
    LoadCustomProperties();
    UpdateCommands();
    ShowOrHideRunMenu();
    pnlProperty->hide();
    pnlEditPage->hide();
    bvlZoomMode->show();
    btnCropZoom->show();
    btnHand->show();
    btnHand->setChecked(true);
    ievPreview->setMouseMode(TPageView::TMouseMode::Hand);
    fApplicationPath = GetExeFolder();
}

void TfrmMain::StyleThumbnailStrip()
{
    iemFiles->ApplyStyle();
}

void TfrmMain::ShowOrHideRunMenu()
{
    miRun->menuAction()->setVisible(true);
}

void TfrmMain::NewMagazine()
{
    if (FpageList)
        FpageList->clear();
    ievPreview->Clear();
    fImageWidth = 0;
    fImageHeight = 0;
    SetStatusText(QString());
    ResetMagazineSettings();
    fProjectPath.clear();
    ShowMagazineCaption(kNewMagazineName);
    actSaveProject->setEnabled(false);
    actExportProject->setEnabled(false);
    UpdateCommands();
}

void TfrmMain::ResetMagazineSettings()
{
    TUser &settings = *UserSettings;
    settings.ApplicationName = kNewMagazineName;
    settings.PackagePrefix = kDefaultPackagePrefix;
    settings.packageName = MakeUniqueName();
    settings.VersionCode = 1;
    settings.VersionName = QStringLiteral("1.0");
    settings.coverPath = GetExeFolder() + QStringLiteral("default_cover.png");
    settings.SaveConfigs();
}

void TfrmMain::StopAllGifs()
{
    if (!FpageList)
        return;
    for (int row = 0; row < FpageList->count(); ++row) {
        if (TImageInfo *page = FpageList->page(row))
            page->embeddedInfos().stopGifs();
    }
}

bool TfrmMain::SaveQuestion(int messageNo)
{
    if (!actSaveProject->isEnabled())
        return true;
    const QString name = fProjectPath.trimmed().isEmpty() ? kNewMagazineName : FileNamePart(fProjectPath);
    switch (AskQuestion(this, Msg(messageNo, name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // The outcome of the save does not matter: the user has been asked.
        actSaveProject->trigger();
        return true;
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TfrmMain::FormCloseQuery()
{
    return SaveQuestion(97);
}

void TfrmMain::FormClose()
{
    // A settings file that cannot be written is reported, but does not keep the window open.
    try {
        UserSettings->SaveConfigs();
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
    // The author page's custom properties live in their own file; an empty list leaves it alone.
    try {
        TCustomManager::SaveToSingleFile(customList()->GatherCustomContent(), CustomFilePath());
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
    StopAllGifs();
}

void TfrmMain::LoadCustomProperties()
{
    customList()->clear();
    try {
        const TCustomContent content = TCustomManager::LoadFromSingleFile(CustomFilePath());
        customList()->ShowCustomContent(&content);
    } catch (const QbError &error) {
        ShowError(this, error.text());
    }
}

void TfrmMain::FormDestroy()
{
    StopAllGifs();
    FreeImagePool();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize()
{
    if (!pnlInstallApk || !centralWidget())
        return;
    const QRect main = centralWidget()->geometry();
    pnlInstallApk->setGeometry(0, main.top() + main.height() - pnlInstallApk->height(),
                               tbMain->width() - 1, pnlInstallApk->height());
    btnCloseInstall->move(pnlInstallApk->width() - btnCloseInstall->width() - 5, btnCloseInstall->y());
    if (auto *memo = pnlInstallApk->findChild<QPlainTextEdit *>())
        memo->setGeometry(4, 4, pnlInstallApk->width() - btnCloseInstall->width() - 14,
                          pnlInstallApk->height() - 8);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmMain::actCloseProjectExecute()
{
    if (!SaveQuestion(97))
        return;
    NewMagazine();
}

void TfrmMain::actExitExecute()
{
    // Ends the run without the closing question and without writing the settings.
    QCoreApplication::exit(0);
}

void TfrmMain::actHelpExecute()
{
    ShellOpen(GetExeFolder() + Msg(75));
}

void TfrmMain::actContactExecute()
{
    ShellOpen(ContactWebAddress);
}

void TfrmMain::actAboutExecute()
{
    ShowAbout();
}

void TfrmMain::actOpenRootExecute()
{
    ShellOpen(GetWorkFolder() + QStringLiteral("Magazines/"));
}

void TfrmMain::btnSelAddWayClick()
{
    pmAddImages->popup(btnAddImages->mapToGlobal(QPoint(0, btnAddImages->height())));
}

void TfrmMain::iemFilesContextMenu(const QPoint &pos)
{
    pmImageList->popup(iemFiles->viewport()->mapToGlobal(pos));
}
