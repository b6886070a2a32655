/*
 * Builds the main window in code, switches its commands on and off to fit the open magazine, and
 * runs start-up, closing and the preview, web and build dialogs. The constructor makes the
 * actions, menus, tool bar, tabs and status bar, then hands the finished controls to helper
 * objects for projects, pages, audio, zoom and object editing. Changes come back as signals to
 * MarkChanged; the enabled state of the Save command is itself the record of unsaved changes, on
 * which the caption marker and the save question rest. Showing the window starts an empty
 * magazine, so files must be opened after that.
 */
#include "uMain.h"

#include "uADB.h"
#include "uAppPreviewWindow.h"
#include "uCoverPanel.h"

#include "uAudioSearchZoom.h"
#include "uBuildCheck.h"
#include "uCoverConfig.h"
#include "uDeviceTools.h"
#include "uCustomList.h"
#include "uEditPageStrip.h"
#include "uExtendDialogs.h"
#include "uFindJre.h"
#include "uFormTranslation.h"
#include "uFrmGsPath.h"
#include "uFrmPublish.h"
#include "uFrmWebPublish.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMainIcons.h"
#include "uObjectProperties.h"
#include "uPageEditor.h"
#include "uPageList.h"
#include "uPageView.h"
#include "uProjectCommands.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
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
#include <QMimeData>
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

// The button takes its icon and enabled state from the action, but its visibility has to be copied
// by hand, once here and again at each change. So the Stop button of the audio panel starts out
// hidden, because CreateActions hides its action.
QToolButton *ToolButtonFor(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(20, 20));
    // A lone tool button does not follow its action's visibility as a tool bar would.
    button->setVisible(action->isVisible());
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

} // namespace

// The order matters: the menus and tool bar use the action pointers, the installation panel made
// in CreateCentralArea needs the Tools menu from CreateMenus, and ConnectAreas passes the finished
// controls to the command helpers. Signals may already arrive while this runs, so UpdateCommands
// and FormResize first test whether their parts exist.
TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(MainIcon(TMainIcon::AppIcon));
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateCentralArea();
    CreateStatusBar();
    ConnectAreas();
    resize(1180, 780);
    FormCreate();
}

// FormDestroy runs in the destructor's body, while the child objects still exist; Qt deletes them
// afterwards in the base class destructor.
TfrmMain::~TfrmMain()
{
    FormDestroy();
}

// ---------------------------------------------------------------------------------------------
// Building the window

QAction *TfrmMain::NewAction(const char *name, const QString &caption, const QString &shortcut, const QString &hint)
{
    // The window owns the action, and the name becomes its object name. An empty shortcut or hint
    // sets none; without a hint Qt derives the tool tip from the caption.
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

    actCloseProject = NewAction("actCloseProject", QStringLiteral("New magazine"), QStringLiteral("Ctrl+N"),
                                QStringLiteral("Close the current magazine and start a new one"));
    actCloseProject->setIcon(MainIcon(TMainIcon::NewMagazine));
    actRenameProject = NewAction("actRenameProject", QStringLiteral("Rename magazine"), QStringLiteral("Ctrl+R"),
                                 QStringLiteral("Rename the current magazine"));
    actLoadProject = NewAction("actLoadProject", QStringLiteral("Load magazine"), QStringLiteral("Ctrl+L"),
                               QStringLiteral("Load the magazine info and images from a config file"));
    actLoadProject->setIcon(MainIcon(TMainIcon::Load));
    // Tool buttons show the icon text and menus the full text, so the tool bar gets the short word
    // while the menu keeps the whole caption.
    actLoadProject->setIconText(QStringLiteral("Load"));
    actSaveProject = NewAction("actSaveProject", QStringLiteral("Save magazine"), QStringLiteral("Ctrl+S"),
                               QStringLiteral("Save the magazine info and image paths into the config file"));
    actSaveProject->setIcon(MainIcon(TMainIcon::Save));
    actSaveProject->setIconText(QStringLiteral("Save"));
    actSaveProjectAs =
        NewAction("actSaveProjectAs", QStringLiteral("Save magazine as..."), QStringLiteral("Ctrl+Shift+S"),
                  QStringLiteral("Save the config file of the magazine as..."));
    actImportProject = NewAction("actImportProject", QStringLiteral("Import magazine"), QStringLiteral("Ctrl+I"),
                                 QStringLiteral("Load the config and image files from a magazine file"));
    actExportProject = NewAction("actExportProject", QStringLiteral("Export magazine"), QStringLiteral("Ctrl+E"),
                                 QStringLiteral("Export the config and image files to a magazine file"));
    actSetGsPath = NewAction("actSetGsPath", QStringLiteral("Ghostscript path"));
    actOpenRoot = NewAction("actOpenRoot", QStringLiteral("Open magazine root folder"));
    actExit = NewAction("actExit", QStringLiteral("Exit"));
    actBuild = NewAction("actBuild", QStringLiteral("Build magazine"), QStringLiteral("Ctrl+B"),
                         QStringLiteral("Build as an Android application"));
    actBuild->setIcon(MainIcon(TMainIcon::Build));
    actConfig = NewAction("actConfig", QStringLiteral("Config"));
    actConfig->setIcon(MainIcon(TMainIcon::Config));
    actCloseConfig = NewAction("actCloseConfig", QStringLiteral("Close"));
    actCloseConfig->setIcon(MainIcon(TMainIcon::Close));
    actPreviewApp = NewAction("actPreviewApp", QStringLiteral("Preview app"), QString(),
                              QStringLiteral("Show the magazine in a browser as the app will show it"));
    actPublishWeb = NewAction("actPublishWeb", QStringLiteral("Publish for the web..."), QString(),
                              QStringLiteral("Write the magazine as a website that opens in any browser"));
    actHelp = NewAction("actHelp", QStringLiteral("Help"), QStringLiteral("F1"), QStringLiteral("Help"));
    actHelp->setIcon(MainIcon(TMainIcon::Help));
    actAbout = NewAction("actAbout", QStringLiteral("About"));
    actContact = NewAction("actContact", QStringLiteral("Contact us..."));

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
    // ConnectObjectEditor looks this menu up by this object name to put Edit and View in front of
    // it, so the name must be changed in both places.
    build->setObjectName(QStringLiteral("miBuild"));
    build->addAction(actBuild);
    build->addAction(actPreviewApp);
    build->addAction(actPublishWeb);

    // Called here so that Tools stands between Build and Help; the menu bar keeps the order of
    // creation.
    CreateToolMenu();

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
    // The main window's own context menu offers this action for hiding the tool bar; disabled, it
    // leaves the bar in place.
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
    // This connection must follow the setting of the model: a Qt view gets a new selection model
    // along with a new model, and a connection made to the earlier one would no longer fire.
    connect(iemFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
    splitter->addWidget(iemFiles);

    pgcPages = new QTabWidget(splitter);
    pgcPages->setObjectName(QStringLiteral("pgcPages"));
    pgcPages->setDocumentMode(true);
    tsPreview = CreatePagePreviewTab();
    tsSearch = CreateSearchTab();
    tsCover = CreateCoverTab();
    pgcPages->addTab(tsPreview, QStringLiteral("Page view"));
    pgcPages->addTab(tsSearch, QStringLiteral("Text for search"));
    pgcPages->addTab(tsCover, QStringLiteral("Cover settings"));
    splitter->addWidget(pgcPages);
    // Extra width goes to the tabs when the window grows, while the page strip keeps the width it
    // has.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 960});

    setCentralWidget(pnlMain);
    // The panel is a child of the window but belongs to no layout, so it lies over the central
    // area, and FormResize has to place it.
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
        // Buttons with the same parent then act as one group: pressing one releases the other, and
        // a click on the pressed one leaves it down. The mode handler in ConnectObjectEditor has
        // to lift this rule for a moment.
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
    // The object editor brings the tool strip and the property panel of the view.
    Feditor = new TPageEditor(ievPreview, this);
    // The panels come from the editor; this tab places them left and right of the view and keeps
    // pointers to them, so that FormShow can hide them at the start.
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
    auto *hint = new QLabel(QStringLiteral("The words the app's search finds on this page:"), page);
    hint->setObjectName(QStringLiteral("lblSearchText"));
    layout->addWidget(hint);
    mmoSearchText = new QPlainTextEdit(page);
    mmoSearchText->setObjectName(QStringLiteral("mmoSearchText"));
    mmoSearchText->setPlaceholderText(
        QStringLiteral("Type or paste the text of the page picture here, so that readers can find this page."));
    hint->setBuddy(mmoSearchText);
    layout->addWidget(mmoSearchText);
    return page;
}

QWidget *TfrmMain::CreateCoverTab()
{
    // The first call of customList() creates the list, which the window owns; the panel itself is
    // made without a parent and gets one when addTab takes it.
    FcoverPanel = new TCoverPanel(customList());
    FcoverPanel->setCloseAction(actCloseConfig);
    FcoverPanel->setPreviewAppAction(actPreviewApp);
    pgcSetting = FcoverPanel->settingTabs();
    // The cover and text values are the magazine's: a change is an unsaved change.
    connect(FcoverPanel, &TCoverPanel::changed, this, &TfrmMain::MarkChanged);
    return FcoverPanel;
}

// The settings replace the other tabs instead of standing beside them. The return at the top keeps
// a second call from doing anything while they are open, and the cover tab is made visible before
// it becomes the current one.
void TfrmMain::actConfigExecute()
{
    if (pgcPages->currentWidget() == tsCover)
        return;
    pgcPages->setTabVisible(pgcPages->indexOf(tsPreview), false);
    pgcPages->setTabVisible(pgcPages->indexOf(tsSearch), false);
    pgcPages->setTabVisible(pgcPages->indexOf(tsCover), true);
    pgcPages->setCurrentWidget(tsCover);
}

// Undoes actConfigExecute, and does nothing when the settings are not open, so others may call it
// without asking first. The page view is shown and selected before the cover tab is hidden, which
// spares the tab widget choosing a new current tab by itself.
void TfrmMain::actCloseConfigExecute()
{
    if (pgcPages->currentWidget() != tsCover)
        return;
    pgcPages->setTabVisible(pgcPages->indexOf(tsPreview), true);
    pgcPages->setCurrentWidget(tsPreview);
    pgcPages->setTabVisible(pgcPages->indexOf(tsCover), false);
    // The search tab is offered for the selected page only.
    FaudioSearchZoom->UpdateSearchTab();
}

// Pages and cover settings are gathered at the moment of the call, so the dialog works on the
// present state of the magazine, saved or not.
void TfrmMain::actPublishWebExecute()
{
    TfrmWebPublish dialog(FpageList->GatherPagePool(), GatherCoverConfig(*UserSettings, customList()->GatherCustomContent()),
                          *UserSettings, this);
    dialog.exec();
}

// An existing preview is brought back to the front instead of making a second one. A new one gets
// callbacks, not copies, so a refresh can read the pages, cover and selection as they are at that
// time. FappPreview is set after the first refresh has succeeded; a preview that failed is
// deleted, and FollowInAppPreview does not get to see it.
void TfrmMain::actPreviewAppExecute()
{
    if (FappPreview) {
        FappPreview->show();
        FappPreview->raise();
        FappPreview->activateWindow();
        return;
    }
    TfrmAppPreview::TSource source;
    source.pages = [this] { return FpageList->GatherPagePool(); };
    source.cover = [this] { return GatherCoverConfig(*UserSettings, customList()->GatherCustomContent()); };
    // The row of the current page, counted from 0, or -1 when there is none.
    source.selectedPage = [this] { return iemFiles->currentIndex().isValid() ? iemFiles->currentIndex().row() : -1; };
    auto *preview = new TfrmAppPreview(std::move(source), this);
    SetStatusText(QStringLiteral("Preparing the app preview..."));
    // Lets the status text be painted before the refresh holds up the window. User input stays
    // queued, so no click can start another command in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        preview->Refresh();
    } catch (const QbError &error) {
        delete preview;
        SetStatusText(QString());
        ShowError(this, error.text());
        UpdateCommands();
        return;
    }
    SetStatusText(QString());
    FappPreview = preview;
    preview->show();
    UpdateCommands();
}

// These connections are made once, when the window is built, and look at FappPreview each time
// they fire; so they also serve a preview opened at a later time and do nothing while there is
// none.
void TfrmMain::FollowInAppPreview()
{
    // Whatever the app shows: the pages, their objects and the cover settings.
    auto refresh = [this] {
        if (FappPreview)
            FappPreview->ScheduleRefresh();
    };
    QAbstractItemModel *pages = iemFiles->model();
    connect(pages, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(pages, &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(pages, &QAbstractItemModel::rowsMoved, this, refresh);
    connect(pages, &QAbstractItemModel::modelReset, this, refresh);
    connect(pages, &QAbstractItemModel::layoutChanged, this, refresh);
    connect(pages, &QAbstractItemModel::dataChanged, this, refresh);
    connect(Feditor, &TPageEditor::modified, this, refresh);
    connect(FcoverPanel, &TCoverPanel::changed, this, refresh);
    // Moving to another page changes nothing in the magazine, so the preview is told to show that
    // page instead of being refreshed.
    connect(iemFiles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FappPreview)
            FappPreview->ShowSelectedPage();
    });
}

TInstallPanel *TfrmMain::CreateInstallPanel()
{
    // Docked over the bottom of the main area by FormResize; shown while an APK installs.
    auto *panel = new TInstallPanel(this);
    btnCloseInstall = panel->btnCloseInstall();
    // Needs the Tools menu made by CreateMenus, and AdbTool, which main creates before the window.
    FdeviceTools = new TDeviceTools(miRun, panel, this, AdbTool.get());
    connect(FdeviceTools, &TDeviceTools::sdkPathSet, this, &TfrmMain::ShowOrHideRunMenu);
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

// The helpers build on each other: the page commands share the editor's undo stack, and the audio
// and zoom helper takes the page commands. Setting FaudioSearchZoom also opens the gate for
// UpdateCommands, which returns at once until then and afterwards relies on the page commands
// being there.
void TfrmMain::ConnectAreas()
{
    // Commands the window carries out itself. Those for pages, projects, audio and zoom are passed
    // to the helpers below, while Edit text and Build are connected in ConnectObjectEditor and
    // ConnectBuildWizard.
    const std::pair<QAction *, void (TfrmMain::*)()> commands[] = {
        {actCloseProject, &TfrmMain::actCloseProjectExecute},
        {actSetGsPath, &TfrmMain::actSetGsPathExecute},
        {actExit, &TfrmMain::actExitExecute},
        {actHelp, &TfrmMain::actHelpExecute},
        {actContact, &TfrmMain::actContactExecute},
        {actAbout, &TfrmMain::actAboutExecute},
        {actOpenRoot, &TfrmMain::actOpenRootExecute},
        {actConfig, &TfrmMain::actConfigExecute},
        {actCloseConfig, &TfrmMain::actCloseConfigExecute},
        {actPreviewApp, &TfrmMain::actPreviewAppExecute},
        {actPublishWeb, &TfrmMain::actPublishWebExecute},
    };
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);

    // Save stands for the unsaved changes, so the caption's marker follows it; while busy Save
    // is only locked, the changes are still there.
    connect(actSaveProject, &QAction::enabledChanged, this, [this](bool enabled) {
        // SetBusy counts down to zero before it gives Save its state back, so that change does
        // pass this test.
        if (FbusyDepth > 0)
            return;
        // Shows or clears the marker at the "[*]" that ShowMagazineCaption puts into the title.
        setWindowModified(enabled);
        if (enabled)
            actCloseProject->setEnabled(true); // changes can always be left for a new magazine
    });

    FprojectCommands = new TProjectCommands(*this, {actRenameProject, actLoadProject, actSaveProject, actSaveProjectAs,
                                                    actExportProject, actImportProject});

    TPageListCommands::TControls strip;
    strip.iemFiles = iemFiles;
    strip.ievPreview = ievPreview;
    strip.actAddImageFiles = actAddImageFiles;
    strip.actAddImageFolder = actAddImageFolder;
    strip.actAddPDF = actAddPDF;
    strip.actSelectAll = actSelectAll;
    strip.actRemove = actRemove;
    strip.actClear = actClear;
    strip.actMovefirst = actMovefirst;
    strip.actMoveup = actMoveup;
    strip.actMovedown = actMovedown;
    strip.actMovelast = actMovelast;
    strip.actCloseConfig = actCloseConfig;
    strip.undoStack = Feditor->undoStack();
    FpageCommands = new TPageListCommands(this, *this, FpageList, strip);
    // One undo history for the pages and their objects.
    Feditor->setPageFinder([this](const TEmbeddedInfos *infos) { return FpageCommands->ShowPageOfObjects(infos); });

    TAudioSearchZoom::TControls bars;
    bars.pgcPages = pgcPages;
    bars.tsPreview = tsPreview;
    bars.tsSearch = tsSearch;
    bars.tsCover = tsCover;
    bars.ievPreview = ievPreview;
    bars.lblZoom = lblZoom;
    bars.btnCropZoom = btnCropZoom;
    bars.btnHand = btnHand;
    bars.edtAudio = edtAudio;
    bars.mmoSearchText = mmoSearchText;
    bars.actRunAudio = actRunAudio;
    bars.actStopAudio = actStopAudio;
    bars.actSelectAudio = actSelectAudio;
    bars.actClearAudio = actClearAudio;
    bars.actFitWidth = actFitWidth;
    bars.actFitHeight = actFitHeight;
    bars.actReduction = actReduction;
    bars.actZoomout = actZoomout;
    bars.actZoomin = actZoomin;
    FaudioSearchZoom = new TAudioSearchZoom(this, *this, *FpageCommands, bars);

    ConnectObjectEditor();

    ConnectBuildWizard();
    FollowInAppPreview();
}

void TfrmMain::ConnectObjectEditor()
{
    connect(Feditor, &TPageEditor::modified, this, &TfrmMain::MarkChanged);
    connect(actEditText, &QAction::triggered, Feditor, &TPageEditor::actEditTextExecute);

    // Edit (undo, redo) and View (the object editor) menus before the Build menu.
    QAction *buildMenu = findChild<QMenu *>(QStringLiteral("miBuild"))->menuAction();
    auto *edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("miEdit"));
    edit->addActions({Feditor->actUndo(), Feditor->actRedo()});
    auto *view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("miView"));
    view->addAction(Feditor->actEditObjects());
    // Both go directly before Build, so the second lands after the first: File, Edit, View, Build,
    // Tools, Help.
    menuBar()->insertMenu(buildMenu, edit);
    menuBar()->insertMenu(buildMenu, view);
    tbMain->insertAction(actConfig, Feditor->actEditObjects());
    // The objects are edited on the page view: it comes to the front from the settings or the
    // search text.
    connect(Feditor->actEditObjects(), &QAction::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Closing the settings does nothing when the search text is in front, so the page view is
        // also selected explicitly.
        actCloseConfigExecute();
        pgcPages->setCurrentWidget(tsPreview);
    });

    // The zoom bar's mode buttons show the image mode, and none while an object mode is on.
    connect(ievPreview, &TPageView::mouseModeChanged, this, [this] {
        const TPageView::TMouseMode mode = ievPreview->mouseMode();
        for (QToolButton *button : {btnHand, btnCropZoom}) {
            // An exclusive group does not let its checked button be released by code, yet an
            // object mode has to show both buttons up. So each button leaves the group, takes its
            // state and joins again: for Hand the results are down and up, for an object mode up
            // and up.
            button->setAutoExclusive(false);
            button->setChecked((button == btnHand && mode == TPageView::TMouseMode::Hand)
                               || (button == btnCropZoom && mode == TPageView::TMouseMode::CropZoom));
            button->setAutoExclusive(true);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Areas still to come

void TfrmMain::ConnectBuildWizard()
{
    connect(actBuild, &QAction::triggered, this, &TfrmMain::actBuildExecute);
    actBuild->setEnabled(false);
}

void TfrmMain::actBuildExecute()
{
    // Pages whose files are gone cannot be built: say so before the wizard asks for anything.
    const TImageInfoList pages = FpageList->GatherPagePool();
    const TBuildProblems missing = PageProblems(pages);
    if (!missing.isEmpty()) {
        ShowError(this, missing.constFirst().text);
        return;
    }
    TfrmPublish wizard(this);
    wizard.setImages(pages);
    wizard.setCover(GatherCoverConfig(*UserSettings, customList()->GatherCustomContent()));
    wizard.exec();
    // The wizard stored the magazine's identity and version in the settings: a bound magazine
    // keeps them in its file at once, a new one counts as changed.
    if (!fProjectPath.isEmpty()) {
        // After a successful save, Save goes off and the caption marker with it; after a failed
        // one it stays as it was.
        if (FprojectCommands->SaveProjectFile(fProjectPath))
            actSaveProject->setEnabled(false);
    } else {
        actSaveProject->setEnabled(true);
    }
    // A magazine without a file is captioned by its application name, which may have changed in
    // the settings meanwhile.
    ShowMagazineCaption();
}

void TfrmMain::CreateToolMenu()
{
    // The Tool menu is hidden until the window is shown (ShowOrHideRunMenu); the device tools
    // fill it when the installation panel exists (CreateInstallPanel).
    miRun = menuBar()->addMenu(QStringLiteral("&Tools"));
    miRun->setObjectName(QStringLiteral("miRun"));
    miRun->menuAction()->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Command state

void TfrmMain::SetBusy(bool busy)
{
    // Calls nest, and the count makes the outermost pair decide: true, true takes it from 0 to 2,
    // the first false to 1 and returns, the second to 0 and unlocks. Save's state is recorded at
    // the step from 0 to 1, as an inner call would find it already locked.
    if (busy) {
        // Save is locked while busy like every other command, but the unsaved changes it stands
        // for are still there: it gets its state back when the work ends. Whatever ran in
        // between (a load) sets it itself afterwards.
        if (FbusyDepth++ == 0)
            FsaveBeforeBusy = actSaveProject->isEnabled();
        for (QWidget *control : {static_cast<QWidget *>(btnAddImages), static_cast<QWidget *>(btnSelAddWay)})
            control->setEnabled(false);
        for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF, actLoadProject, actConfig,
                                actSaveProject, actImportProject, actExportProject, actBuild, actPreviewApp,
                                actPublishWeb, actClear,
                                actSelectAll, actRemove, actMoveup, actMovedown, actMovefirst, actMovelast})
            action->setEnabled(false);
        return;
    }
    if (FbusyDepth > 0 && --FbusyDepth > 0)
        return;
    btnAddImages->setEnabled(true);
    btnSelAddWay->setEnabled(true);
    // These work without pages. Build, export, preview and web publishing depend on the page count
    // and get their state from UpdateCommands.
    for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF, actLoadProject, actImportProject, actConfig})
        action->setEnabled(true);
    // Comes before UpdateCommands, which reads Save to decide on the New magazine command and may
    // switch it off again when no pages are left.
    actSaveProject->setEnabled(FsaveBeforeBusy);
    UpdateCommands();
}

// Works out the state of the commands afresh from the page count, the project path and Save, so it
// can be called after any change. The method itself does not switch Save on: an enabled Save means
// unsaved changes, and the number of pages cannot tell that.
void TfrmMain::UpdateCommands()
{
    // Selection signals reach here while the window is still being built.
    if (!FaudioSearchZoom)
        return;
    const bool hasPages = FpageList->count() > 0;
    if (hasPages) {
        actExportProject->setEnabled(true);
    } else {
        // A magazine without pages is treated as having nothing to save, so the save question and
        // the caption marker go quiet too.
        actSaveProject->setEnabled(false);
        actExportProject->setEnabled(false);
    }
    actPreviewApp->setEnabled(hasPages);
    actPublishWeb->setEnabled(hasPages);
    actBuild->setEnabled(hasPages);
    FpageCommands->UpdateCommands();
    // Starting over is offered whenever there is something to leave: a file, pages or changes.
    actCloseProject->setEnabled(!fProjectPath.isEmpty() || hasPages || actSaveProject->isEnabled());
    FaudioSearchZoom->UpdateCommands(hasPages);
    FcoverPanel->UpdateCustomButtons();
}

// Enabling Save is the whole record of a change; the enabledChanged handler in ConnectAreas then
// marks the caption and allows New magazine.
void TfrmMain::MarkChanged()
{
    actSaveProject->setEnabled(true);
}

void TfrmMain::SetStatusText(const QString &text)
{
    FstatusPanel->setText(text);
}

QString TfrmMain::statusText() const
{
    return FstatusPanel->text();
}

// An empty path means the magazine is not bound to a file: the caption falls back to the
// application name, and a build does not save the project by itself.
void TfrmMain::SetProjectPath(const QString &path)
{
    fProjectPath = path;
    ShowMagazineCaption();
}

// A bound magazine goes by its file name, an unbound one by its application name, and a blank name
// becomes "New magazine". The result serves the caption and the save question.
QString TfrmMain::MagazineDisplayName() const
{
    if (!fProjectPath.trimmed().isEmpty())
        return FileNamePart(fProjectPath);
    return UserSettings->ApplicationName.trimmed().isEmpty() ? kNewMagazineName : UserSettings->ApplicationName;
}

void TfrmMain::ShowMagazineCaption()
{
    // "[*]" is the title's marker placeholder; a literal one in the name is doubled.
    QString name = MagazineDisplayName();
    // A magazine called "A[*]B" gives the title text "A[*][*]B[*] - " plus the program title,
    // which Qt shows as "A[*]B", then the marker when there are changes, then the rest.
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral("[*] - ") + ApplicationTitle);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TfrmMain::CheckJava()
{
    // One particular result ends the program after a message; any other lets the start go on. The
    // exit is posted through a timer because QCoreApplication::exit does nothing before the event
    // loop runs, and this is called from the window's constructor.
    if (FindJavaRuntime() != QLatin1String(kNeedJre6Up))
        return;
    ShowInformation(this, Msg(72));
    ShellOpenOrShow(this, Msg(73));
    // The rest of the start-up still runs; the message loop ends as soon as it starts.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void TfrmMain::FormCreate()
{
    CheckJava();
    const QString work = GetWorkFolder();
    // mkpath creates missing parents and accepts folders that already exist, so this can be
    // repeated at each start.
    for (const QString &folder : {work, work + QStringLiteral("Magazines/"), work + QStringLiteral("Projects/")})
        QDir().mkpath(folder);
    setAcceptDrops(true);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // FormShow must not run for those: it starts a new magazine and would drop the open one.
    if (!event->spontaneous())
        FormShow();
    QMainWindow::showEvent(event);
}

// Brings the window to its starting state: an empty magazine, the page view in front, the settings
// and editing panels hidden. main shows the window before it opens files, so the reset in
// NewMagazine cannot wipe a loaded project; keep that order.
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

// Throws away the pages without asking, so a caller must have been through SaveQuestion when there
// may be changes. The settings are reset before the project path is emptied, because the caption
// of an unbound magazine shows the application name.
void TfrmMain::NewMagazine()
{
    FpageCommands->Clear();
    SetStatusText(QString());
    ResetMagazineSettings();
    FcoverPanel->ShowCoverSettings(false);
    SetProjectPath(QString());
    // Stands after the steps above, since a change signal raised by them would switch Save on
    // again through MarkChanged.
    actSaveProject->setEnabled(false);
    actExportProject->setEnabled(false);
    UpdateCommands();
}

// Gives a new magazine its starting identity and writes it to the settings at once. The package
// name is made anew on each call, while the prefix, version code 1 and version name "1.0" are the
// same each time. A QbError raised while saving is not caught here but passed on to the caller.
void TfrmMain::ResetMagazineSettings()
{
    TUser &settings = *UserSettings;
    settings.ApplicationName = kNewMagazineName;
    settings.PackagePrefix = kDefaultPackagePrefix;
    settings.packageName = MakeUniqueName();
    settings.VersionCode = 1;
    settings.VersionName = QStringLiteral("1.0");
    settings.coverPath = DefaultCoverPath();
    settings.SaveConfigs();
}

void TfrmMain::StopAllGifs()
{
    FpageCommands->StopAllGifs();
}

// Returns whether the calling command may go on: true when nothing is unsaved, after a save that
// worked, or after No; false after Cancel or a save that did not happen. A caller that gets false
// must leave the magazine as it is.
bool TfrmMain::SaveQuestion(int messageNo)
{
    if (!actSaveProject->isEnabled())
        return true;
    switch (AskQuestion(this, Msg(messageNo, MagazineDisplayName()), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // A save that did not happen (its file dialog cancelled, the file not written) leaves
        // Save enabled: the command is abandoned rather than the changes lost.
        actSaveProject->trigger();
        // trigger() runs the save before it returns, so the state of Save read here is already the
        // result.
        return !actSaveProject->isEnabled();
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

// The two files are written in separate try blocks, so settings that cannot be written do not keep
// the custom properties from being saved.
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
    // The program ends with this window: a window of its own (the app preview) would keep it
    // running unseen.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !window->parentWidget())
            window->close();
}

// Finds the list by its object name among the window's direct children and creates it on the first
// call. The name given below is therefore part of the lookup: with another name, each call would
// make a new list. The window owns the result.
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

// The list is emptied first, so a file that cannot be read leaves it empty. Since saving an empty
// list leaves the file alone, closing the program then does not overwrite the unread file, unless
// entries were added meanwhile.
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
    // The preview goes first, because its callbacks read this window's page list and settings;
    // when there is none, deleting the null pointer does nothing.
    delete FappPreview;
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
    // Lines the panel's lower edge up with that of the central area: with top 90, height 600 and a
    // panel 80 high, it starts at 90 + 600 - 80 = 610 and ends at 690.
    pnlInstallApk->setGeometry(0, main.top() + main.height() - pnlInstallApk->height(), tbMain->width() - 1,
                               pnlInstallApk->height());
    pnlInstallApk->ArrangeControls();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmMain::actCloseProjectExecute()
{
    // Cancel, or a save that did not happen, leaves the magazine open.
    if (!SaveQuestion(97))
        return;
    NewMagazine();
}

void TfrmMain::actSetGsPathExecute()
{
    TfrmGsPath window(this);
    window.exec();
}

void TfrmMain::actExitExecute()
{
    // The same way out as closing the window: unsaved changes are asked about, and the
    // settings and custom properties are written.
    close();
}

void TfrmMain::actHelpExecute()
{
    ShellOpenOrShow(this, GetExeFolder() + Msg(75));
}

void TfrmMain::actContactExecute()
{
    ShellOpenOrShow(this, ContactWebAddress);
}

void TfrmMain::actAboutExecute()
{
    ShowAbout();
}

void TfrmMain::actOpenRootExecute()
{
    ShellOpenOrShow(this, GetWorkFolder() + QStringLiteral("Magazines/"));
}

void TfrmMain::btnSelAddWayClick()
{
    // Opens below the large "Add images" button instead of the narrow arrow that was clicked, so
    // the menu lines up with the button it belongs to.
    pmAddImages->popup(btnAddImages->mapToGlobal(QPoint(0, btnAddImages->height())));
}

void TfrmMain::iemFilesContextMenu(const QPoint &pos)
{
    // For a scrolling view Qt reports the position in viewport coordinates, so it has to be mapped
    // through the viewport; mapping from the widget itself would shift the menu by the frame's
    // width.
    pmImageList->popup(iemFiles->viewport()->mapToGlobal(pos));
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts any list of URLs, web links included; dropEvent picks out the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    // Called even when no local file was among the URLs, with an empty list then.
    FpageCommands->WMDropFiles(paths);
}
