// The main window's page commands: adding pages (image files, a folder, a PDF, dropped files),
// selecting, moving, removing and clearing them, showing the current page, and the command
// states and status text that follow the strip. Also the page audio bar, the "Text for search"
// tab and the zoom bar of the page view.

#include "uMain.h"

#include "uCommonEvents.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uImageSource.h"
#include "uLanguage.h"
#include "uPageAudio.h"
#include "uPageList.h"
#include "uPageRules.h"
#include "uPageView.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Label and pattern pairs separated by bars. Qt's file dialog expects another format, so the
// string goes through ToQtFilter before use.
const QString kAudioFilter = QStringLiteral(
    "Android Audio files(*.mp3,*.wav,*.wma)|*.mp3;*.wav;*.wma|MP3 files(*.mp3)|*.mp3|"
    "WAV files(*.wav)|*.wav|WMA files(*.wma)|*.wma");

} // namespace

// Wires the page commands, the strip, the page view, the audio bar and the search text tab. The
// actions and controls it uses must already exist, and it must run only once: a second run would
// connect the handlers again and carry out each command twice.
void TfrmMain::ConnectPageCommands()
{
    const std::pair<QAction *, void (TfrmMain::*)()> commands[] = {
        {actAddImageFiles, &TfrmMain::actAddImageFilesExecute},
        {actAddImageFolder, &TfrmMain::actAddImageFolderExecute},
        {actAddPDF, &TfrmMain::actAddPDFExecute},
        {actSelectAll, &TfrmMain::actSelectAllExecute},
        {actRemove, &TfrmMain::actRemoveExecute},
        {actClear, &TfrmMain::actClearExecute},
        {actMovefirst, &TfrmMain::actMovefirstExecute},
        {actMoveup, &TfrmMain::actMoveupExecute},
        {actMovedown, &TfrmMain::actMovedownExecute},
        {actMovelast, &TfrmMain::actMovelastExecute},
        {actRunAudio, &TfrmMain::actRunAudioExecute},
        {actStopAudio, &TfrmMain::actStopAudioExecute},
        {actSelectAudio, &TfrmMain::actSelectAudioExecute},
        {actClearAudio, &TfrmMain::actClearAudioExecute},
        {actFitWidth, &TfrmMain::actFitWidthExecute},
        {actFitHeight, &TfrmMain::actFitHeightExecute},
        {actReduction, &TfrmMain::actReductionExecute},
        {actZoomout, &TfrmMain::actZoomoutExecute},
        {actZoomin, &TfrmMain::actZoominExecute},
    };
    for (const auto &[action, handler] : commands) {
        FnotBuilt.remove(action);
        connect(action, &QAction::triggered, this, handler);
    }
    for (QWidget *control : {static_cast<QWidget *>(btnAddImages), static_cast<QWidget *>(btnSelAddWay),
                             static_cast<QWidget *>(btnCropZoom)})
        FnotBuilt.remove(control);
    // Adding pages does not depend on what the strip holds, and UpdateCommands leaves these three
    // alone, so they are enabled here.
    for (QAction *action : {actAddImageFiles, actAddImageFolder, actAddPDF})
        action->setEnabled(true);
    btnAddImages->setEnabled(true);
    btnSelAddWay->setEnabled(true);
    // Stop is only ever visible while a sound plays.
    actStopAudio->setEnabled(true);

    // The strip.
    connect(iemFiles, &TThumbnailStrip::filesDropped, this, &TfrmMain::WMDropFiles);
    // The strip's requests go through the actions instead of straight to the handlers, because a
    // disabled action ignores trigger and so the command's lock also covers the keyboard and mouse
    // routes.
    connect(iemFiles, &TThumbnailStrip::selectAllRequested, actSelectAll, &QAction::trigger);
    connect(iemFiles, &TThumbnailStrip::removeRequested, actRemove, &QAction::trigger);
    connect(iemFiles, &TThumbnailStrip::stripClicked, this, &TfrmMain::iemFilesClick);
    // A drag reorders pages without passing through MovePages, so it needs the same two closing
    // steps as that method.
    connect(iemFiles, &TThumbnailStrip::pagesDragged, this, [this] {
        actSaveProject->setEnabled(true);
        UpdateCommands();
    });
    // Code that adds, moves or removes pages sets FchangingStrip, so the passing changes of the
    // current row do not each load a picture. The connection is to the selection model in place
    // now; giving the strip another model later would leave this handler on the old one.
    connect(iemFiles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FchangingStrip)
            iemFilesImageSelect();
    });
    // The view must never compare against a page that no longer exists.
    connect(FpageList, &QAbstractItemModel::modelReset, this, [this] { FshownPage = nullptr; });
    // FshownPage is compared by address in iemFilesImageSelect. A new page allocated where a
    // deleted one stood would otherwise count as already shown and would not be drawn.
    connect(&ImagePool(), &TImageInfoPool::aboutToClear, this, [this] { FshownPage = nullptr; });

    // The page view and the zoom bar.
    tmrGetZoom = new QTimer(this);
    tmrGetZoom->setObjectName(QStringLiteral("tmrGetZoom"));
    tmrGetZoom->setSingleShot(true);
    // Each zoom signal restarts this timer, so a quick run of them updates the zoom label once, 50
    // ms after the last.
    tmrGetZoom->setInterval(50);
    connect(tmrGetZoom, &QTimer::timeout, this, &TfrmMain::tmrGetZoomTimer);
    connect(ievPreview, &TPageView::zoomIn, this, &TfrmMain::ievPreviewZoomChanged);
    connect(ievPreview, &TPageView::zoomOut, this, &TfrmMain::ievPreviewZoomChanged);
    connect(ievPreview, &TPageView::gifFrameFailed, this, &TfrmMain::StopAllGifs);
    connect(btnCropZoom, &QToolButton::clicked, this, &TfrmMain::btnCropZoomClick);
    connect(btnHand, &QToolButton::clicked, this, &TfrmMain::btnHandClick);

    // The page audio bar: the run and stop buttons share one place.
    mpAudio = new TPageAudioPlayer(this);
    connect(mpAudio, &TPageAudioPlayer::errorText, this, [this](const QString &text) { ShowError(this, text); });
    // The buttons are found by their default action below the audio field's parent, so they must
    // stay in that panel. A QToolButton does not hide itself when its default action is hidden,
    // hence the visibility is copied now and on each change.
    for (QToolButton *button : edtAudio->parentWidget()->findChildren<QToolButton *>()) {
        QAction *action = button->defaultAction();
        if (action == actRunAudio || action == actStopAudio) {
            button->setVisible(action->isVisible());
            connect(action, &QAction::visibleChanged, button,
                    [button, action] { button->setVisible(action->isVisible()); });
        }
    }
    InstallKeyFilter(edtAudio, TKeyFilter::kfDirectory);
    // textEdited comes only from the user's typing, while textChanged also comes from setText.
    // Showing another page therefore refreshes the commands without writing the field's text back
    // into a page.
    connect(edtAudio, &QLineEdit::textEdited, this, &TfrmMain::edtAudioKeyUp);
    connect(edtAudio, &QLineEdit::textChanged, this, &TfrmMain::UpdateCommands);

    // The search text tab.
    connect(pgcPages, &QTabWidget::currentChanged, this, &TfrmMain::pgcPagesChange);
    connect(mmoSearchText, &QPlainTextEdit::textChanged, this, &TfrmMain::mmoSearchTextKeyUp);
}

// ---------------------------------------------------------------------------------------------
// The strip

TImageInfo *TfrmMain::CurrentPage() const
{
    // Yields null when there is no page to work on; the handlers below test for that before using
    // the result.
    return FpageList->page(iemFiles->currentRow());
}

int TfrmMain::FirstSelectedIndex() const
{
    return iemFiles->FirstSelectedIndex();
}

int TfrmMain::LastSelectedIndex() const
{
    return iemFiles->LastSelectedIndex();
}

// Appends one page per path and selects each as it arrives, but shows only the last one, after the
// loop. With three paths the status counts 1 to 3 and ShowPage runs once. An empty list passes
// through the busy switch and leaves the view and Save as they were.
void TfrmMain::AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile)
{
    StopAllGifs();
    // The busy switch must be on before the loop processes events, or a command could change the
    // strip in the middle of adding.
    SetBusy(true);
    FchangingStrip = true;
    if (!paths.isEmpty()) {
        ievPreview->RemoveAllObjects();
        const int n = int(paths.size());
        for (int i = 0; i < n; ++i) {
            SetStatusText(Msg(105, i + 1, n));
            // The strip and the status bar repaint while pages are added; the commands are
            // locked, and user input waits until the pages are in.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const QString &path = paths.at(i);
            // The number passed to MakePageRecord is the position within this batch, starting at
            // 0, not the row in the strip.
            const int row = FpageList->appendNew(path, MakePageRecord(path, i, resourceType, sourceFile));
            iemFiles->selectOnly(row);
        }
    }
    FchangingStrip = false;
    // Leaving the busy state gives Save the state it had before, so Save can be enabled only after
    // this call.
    SetBusy(false);
    if (!paths.isEmpty()) {
        actSaveProject->setEnabled(true);
        ShowCurrentPage();
    }
}

void TfrmMain::actAddImageFilesExecute()
{
    // The source object is kept for the whole call because the resource type and source file are
    // read from it after LoadImages has run. An empty result adds no pages.
    TImageFromFile source;
    const QStringList files = source.LoadImages(this);
    AddPages(files, source.resourceType(), source.sourceFile());
}

void TfrmMain::actAddImageFolderExecute()
{
    TImageFromFolder source;
    const QStringList files = source.LoadImages(this);
    AddPages(files, source.resourceType(), source.sourceFile());
}

void TfrmMain::actAddPDFExecute()
{
    TImageFromPDF source;
    const QStringList files = source.LoadImages(this);
    // Testing here means an empty result does not even stop the GIFs or enter the busy state,
    // which AddPages does before it looks at the list.
    if (!files.isEmpty())
        AddPages(files, source.resourceType(), source.sourceFile());
}

// Shared by drops on the strip and drops on the window. Files that are not web images are left out
// without a message, so a mixed drop adds only its pictures.
void TfrmMain::WMDropFiles(const QStringList &paths)
{
    QStringList images;
    for (const QString &path : paths)
        if (IsWebImageFile(path))
            images << path;
    AddPages(images, kPageFromImage, QString());
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // A drag from a browser can carry web addresses as well; only URLs that name a local file can
    // become pages.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    WMDropFiles(paths);
}

void TfrmMain::actSelectAllExecute()
{
    iemFiles->selectAll();
    UpdateCommands();
}

// Runs for a click even on the page that is already current, which the current-row signal would
// not report.
void TfrmMain::iemFilesClick()
{
    actCloseConfig->trigger();
}

void TfrmMain::iemFilesImageSelect()
{
    TImageInfo *page = CurrentPage();
    // Moving the selection around the same page does not reload its picture, but the commands
    // still depend on the selection and are refreshed in either case.
    if (page && page != FshownPage)
        ShowPage(page);
    UpdateCommands();
}

// Unlike iemFilesImageSelect, this reloads the page even when it is already the one shown.
void TfrmMain::ShowCurrentPage()
{
    if (TImageInfo *page = CurrentPage())
        ShowPage(page);
}

void TfrmMain::ShowPage(TImageInfo *page)
{
    StopAllGifs();
    // Set before the picture is loaded, so a page whose picture fails to load also counts as shown
    // and is not tried again on each selection change.
    FshownPage = page;
    if (QFileInfo::exists(page->resourceImage()) && ievPreview->LoadImage(page->resourceImage())) {
        fImageWidth = ievPreview->imageSize().width();
        fImageHeight = ievPreview->imageSize().height();
        ShowPageAudioAndSearchText(page);
        DrawPageObjects(page->embeddedInfos());
    } else {
        // Without its picture the page shows nothing: no other page's image or objects may
        // stay on the view as if they were this page's.
        ievPreview->Clear();
        fImageWidth = 0;
        fImageHeight = 0;
        ShowPageAudioAndSearchText(page);
    }
}

void TfrmMain::ShowPageAudioAndSearchText(TImageInfo *page)
{
    // The new text goes in before the sound is stopped, so that when something was playing, the
    // UpdateCommands run by actStopAudioExecute judges this page's file and not the previous one.
    edtAudio->setText(page->audioFile());
    actStopAudioExecute();
    // The search text is fetched only while its tab is in front; otherwise pgcPagesChange loads it
    // when the user switches there.
    if (pgcPages->currentWidget() == tsSearch)
        LoadSearchText(page);
}

void TfrmMain::DrawPageObjects(TEmbeddedInfos &infos)
{
    ievPreview->DrawPageObjects(infos, fApplicationPath.isEmpty() ? GetExeFolder() : fApplicationPath);
}

void TfrmMain::MovePages(TPageMove move)
{
    QList<int> selected = iemFiles->selectedRows();
    // The whole plan is made from the selection and count read before the first move, because each
    // movePage changes the row numbers. The steps must then be carried out in the planned order.
    const std::vector<TMoveStep> steps = PlanPageMoves(move, selected, FpageList->count());
    FchangingStrip = true;
    for (const TMoveStep &step : steps)
        FpageList->movePage(step.from, step.to);
    FchangingStrip = false;
    actSaveProject->setEnabled(true);
    UpdateCommands();
}

void TfrmMain::actMovefirstExecute()
{
    MovePages(TPageMove::First);
}

void TfrmMain::actMoveupExecute()
{
    MovePages(TPageMove::Up);
}

void TfrmMain::actMovedownExecute()
{
    MovePages(TPageMove::Down);
}

void TfrmMain::actMovelastExecute()
{
    MovePages(TPageMove::Last);
}

// Removes the selected pages after a question and picks the page to show next: the current page if
// it survives, otherwise the first remaining one after it, or the last one when none follows.
void TfrmMain::actRemoveExecute()
{
    const QList<int> rows = iemFiles->selectedRows();
    if (rows.isEmpty())
        return;
    if (AskQuestion(this, Msg(123)) == QMessageBox::No)
        return;
    const int current = iemFiles->currentRow();
    const bool currentRemoved = current < 0 || rows.contains(current);
    // Taken before the removal because row numbers shift afterwards. It is used again only when
    // the current page was not among those removed, since otherwise the page no longer exists.
    TImageInfo *currentPage = CurrentPage();
    // Where the first page after the current one will be once the selected ones are gone.
    const int following = current < 0 ? 0
                                       : current + 1 - int(std::count_if(rows.begin(), rows.end(),
                                                                         [current](int r) { return r <= current; }));

    // The view's objects were drawn from the pages' own object lists, so they are taken off the
    // view before those pages go.
    ievPreview->RemoveAllObjects();
    FchangingStrip = true;
    FpageList->removePages(rows);
    FchangingStrip = false;
    if (FpageList->count() == 0) {
        ievPreview->Clear();
        FshownPage = nullptr;
        fImageWidth = 0;
        fImageHeight = 0;
        // The image pool is emptied only once no page is left in the strip.
        ImagePool().Clear();
    } else {
        // With six pages, rows 1, 2 and 4 selected and row 2 current, following is 3 - 2 = 1,
        // where old row 3 now stands. Removing only row 5 while it is current gives 5, which qMin
        // limits to 4, the new last row.
        const int row = currentRemoved ? qMin(following, FpageList->count() - 1)
                                       : FpageList->rowOfPage(currentPage);
        // The row is selected silently and the page then shown explicitly, so it is drawn exactly
        // once whether or not the current row changed.
        FchangingStrip = true;
        iemFiles->selectOnly(row);
        FchangingStrip = false;
        ShowCurrentPage();
    }
    actSaveProject->setEnabled(true);
    UpdateCommands();
}

void TfrmMain::actClearExecute()
{
    if (FpageList->count() == 0)
        return;
    if (AskQuestion(this, Msg(124)) == QMessageBox::No)
        return;
    // The GIF timers belong to objects of the pages, so they are stopped while those pages still
    // exist.
    StopAllGifs();
    FpageList->clear();
    ievPreview->Clear();
    FshownPage = nullptr;
    fImageWidth = 0;
    fImageHeight = 0;
    ImagePool().Clear();
    SetStatusText(QString());
    actSaveProject->setEnabled(true);
    UpdateCommands();
}

// Works everything out afresh from the strip, the audio field and the zoom, so callers change the
// state first and call this last. The strip and the page list may still be null, which counts as
// no pages; the view and the audio field must exist.
void TfrmMain::UpdateCommands()
{
    const int count = FpageList ? FpageList->count() : 0;
    const QList<int> selected = iemFiles ? iemFiles->selectedRows() : QList<int>();

    if (count > 0) {
        for (QAction *action : {actExportProject, actBuild, actClear, actSelectAll})
            EnableCommand(action, true);
        const bool any = !selected.isEmpty();
        EnableCommand(actRemove, any);
        // Only the outermost selected rows count. With five pages and rows 0 and 2 selected, Up
        // and First are off because row 0 is already at the top, while Down and Last are on
        // because row 2 is above row 4.
        const bool canRaise = any && FirstSelectedIndex() > 0;
        const bool canLower = any && LastSelectedIndex() < count - 1;
        EnableCommand(actMoveup, canRaise);
        EnableCommand(actMovefirst, canRaise);
        EnableCommand(actMovedown, canLower);
        EnableCommand(actMovelast, canLower);
        // One selected page shows its file name, several show how many are selected, and none
        // shows the total. If no row is current, the name comes from the selected row instead.
        if (selected.size() == 1)
            SetStatusText(Msg(104, FpageList->fileName(iemFiles->currentRow() >= 0 ? iemFiles->currentRow()
                                                                                      : selected.first())));
        else if (any)
            SetStatusText(Msg(103, int(selected.size())));
        else
            SetStatusText(Msg(102, count));
        edtAudio->setReadOnly(false);
        EnableCommand(actSelectAudio, true);
        EnableCommand(actClearAudio, true);
    } else {
        for (QAction *action : {actSaveProject, actExportProject, actBuild, actClear, actSelectAll,
                                actRemove, actMoveup, actMovefirst, actMovedown, actMovelast,
                                actSelectAudio, actClearAudio})
            action->setEnabled(false);
        edtAudio->setReadOnly(true);
        SetStatusText(Msg(102, 0));
    }

    for (QAction *action : {actFitWidth, actFitHeight, actReduction, actZoomin})
        EnableCommand(action, true);
    // Zoom out needs a zoom above 0, so it is off while the view reports none.
    EnableCommand(actZoomout, ievPreview->zoom() > 0);
    EnableCommand(btnCropZoom, true);
    EnableCommand(btnHand, true);
    EnableCommand(actCloseProject, !fProjectPath.isEmpty());
    // Trimming only decides whether the field is blank; the file check uses the text exactly as
    // typed. This runs on each change of the field, so Run follows the typing.
    const QString audio = edtAudio->text().trimmed();
    EnableCommand(actRunAudio, !audio.isEmpty() && QFileInfo::exists(edtAudio->text()));
    UpdateSearchTab();
}

// ---------------------------------------------------------------------------------------------
// Page audio

void TfrmMain::actSelectAudioExecute()
{
    TImageInfo *page = CurrentPage();
    if (!page)
        return;
    // The dialog opens in the folder of the last audio file used, on whichever page that was; with
    // none remembered, the choice of folder is left to Qt.
    const QString start = UserSettings->imageAudioFile.isEmpty()
                              ? QString()
                              : QFileInfo(UserSettings->imageAudioFile).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QString(), start, ToQtFilter(kAudioFilter));
    // Cancelling returns an empty string, and the page then keeps the audio file it had.
    if (!file.isEmpty()) {
        UserSettings->imageAudioFile = file;
        // setText does not emit textEdited, so edtAudioKeyUp will not run and the page has to be
        // given the file here.
        page->setAudioFile(file);
        edtAudio->setText(file);
    }
    UpdateCommands();
}

void TfrmMain::actClearAudioExecute()
{
    TImageInfo *page = CurrentPage();
    if (!page)
        return;
    page->setAudioFile(QString());
    edtAudio->clear();
    UpdateCommands();
}

// Stores the path as typed, including unfinished ones; whether the file exists is tested only when
// it is to be played.
void TfrmMain::edtAudioKeyUp()
{
    TImageInfo *page = CurrentPage();
    if (!page)
        return;
    UserSettings->imageAudioFile = edtAudio->text();
    page->setAudioFile(edtAudio->text());
}

void TfrmMain::actRunAudioExecute()
{
    const QString file = edtAudio->text();
    // Tested again although UpdateCommands did so, because the file may have gone since the
    // commands were last refreshed.
    if (file.trimmed().isEmpty() || !QFileInfo::exists(file))
        return;
    // When playing does not start, the bar stays as it is, with Run visible and the field
    // editable.
    if (!mpAudio->Play(file))
        return;
    actRunAudio->setVisible(false);
    actStopAudio->setVisible(true);
    // The file must not be changed while it plays. Stopping runs UpdateCommands, which unlocks the
    // field and its two commands again.
    edtAudio->setReadOnly(true);
    actSelectAudio->setEnabled(false);
    actClearAudio->setEnabled(false);
}

void TfrmMain::actStopAudioExecute()
{
    // The visible Stop action is the sign that a sound is playing. This test lets
    // ShowPageAudioAndSearchText call the method for each page without caring whether anything
    // plays.
    if (!actStopAudio->isVisible())
        return;
    actRunAudio->setVisible(true);
    actStopAudio->setVisible(false);
    mpAudio->Stop();
    UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Search text

void TfrmMain::LoadSearchText(TImageInfo *page)
{
    // Both edits below emit textChanged. Without the flag, clear() would make mmoSearchTextKeyUp
    // store an empty text in the current page, and that page's search text would be lost before it
    // is read on the next line but one.
    FloadingSearchText = true;
    mmoSearchText->clear();
    mmoSearchText->setPlainText(page->searchText());
    FloadingSearchText = false;
}

void TfrmMain::pgcPagesChange()
{
    TImageInfo *page = CurrentPage();
    if (page && pgcPages->currentWidget() == tsSearch)
        LoadSearchText(page);
}

void TfrmMain::mmoSearchTextKeyUp()
{
    if (FloadingSearchText)
        return;
    // Each edit goes straight into the page, so switching pages or tabs needs no separate step to
    // keep the text.
    if (TImageInfo *page = CurrentPage())
        page->setSearchText(mmoSearchText->toPlainText());
}

void TfrmMain::UpdateSearchTab()
{
    // Leaves the Cover tab in front: going on could reach the last line of this method, which
    // switches to the preview.
    if (!pgcPages || pgcPages->currentWidget() == tsCover)
        return;
    // A hidden tab keeps its index, so the lookup works whether the tab is visible or not.
    const int searchTab = pgcPages->indexOf(tsSearch);
    // The page rule is consulted only when the strip has pages and at least one is selected, and
    // it judges the current page, not the whole selection.
    const bool offered = FpageList->count() > 0 && !iemFiles->selectedRows().isEmpty()
                         && OffersSearchText(CurrentPage());
    if (offered) {
        pgcPages->setTabVisible(searchTab, true);
        return;
    }
    pgcPages->setTabVisible(searchTab, false);
    // Runs whenever the tab is not offered, so the user is not left on a tab that has just been
    // hidden.
    pgcPages->setCurrentWidget(tsPreview);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TfrmMain::ShowZoom()
{
    lblZoom->setText(ZoomLabel(ievPreview->zoom()));
}

// The label is updated at once here; zoom changes signalled by the view itself reach it through
// the timer instead.
void TfrmMain::actFitWidthExecute()
{
    ievPreview->FitWidth();
    ShowZoom();
}

void TfrmMain::actFitHeightExecute()
{
    ievPreview->FitHeight();
    ShowZoom();
}

void TfrmMain::actReductionExecute()
{
    ievPreview->setZoom(100);
    lblZoom->setText(QStringLiteral("100%"));
}

void TfrmMain::actZoominExecute()
{
    ievPreview->setZoom(ZoomedIn(ievPreview->zoom()));
    ShowZoom();
}

void TfrmMain::actZoomoutExecute()
{
    // setZoom ignores a zoom of 0 or less, so the zoom then stays.
    ievPreview->setZoom(ZoomedOut(ievPreview->zoom()));
    ShowZoom();
}

// The commands follow immediately, so Zoom out is right straight away, while the label waits for
// the zooming to pause.
void TfrmMain::ievPreviewZoomChanged()
{
    tmrGetZoom->start();
    UpdateCommands();
}

void TfrmMain::tmrGetZoomTimer()
{
    tmrGetZoom->stop();
    ShowZoom();
}

// The view has one mouse mode at a time, so this button and the hand button replace each other's
// choice.
void TfrmMain::btnCropZoomClick()
{
    ievPreview->setMouseMode(TPageView::TMouseMode::CropZoom);
}

void TfrmMain::btnHandClick()
{
    ievPreview->setMouseMode(TPageView::TMouseMode::Hand);
}
