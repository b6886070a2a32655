/*
 * Turns the strip's actions, drops and signals into changes of the page list, and keeps the page
 * view, the status text and the undo history in step with them. A command that reorders, adds or
 * removes pages takes an OrderState first, changes the list while FchangingStrip holds back the
 * strip's own signals, and records both states as one step. Undo and redo come back through
 * RestoreOrder. FshownPage remembers what ShowPage last put on the view, so that merely selecting
 * the same page again does not reload it. Replacing or clearing all pages forgets the history
 * before the pool is emptied, because the recorded orders name pages kept there.
 */
#include "uPageListCommands.h"

#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uImageSource.h"
#include "uLanguage.h"
#include "uPageList.h"
#include "uPageRules.h"
#include "uPageView.h"
#include "uThumbnailStrip.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include <algorithm>

namespace {

// Pages added, removed or moved as one undo step: the order and selection before and after.
// The pages stay in the pool meanwhile; the history is forgotten before the pool lets them go.
class TPageOrderCommand : public QUndoCommand
{
public:
    // Both states are complete snapshots, not differences, so a step can be restored without
    // working out which pages moved.
    TPageOrderCommand(TPageListCommands *commands, const QString &text, TPageListCommands::TOrderState before,
                      TPageListCommands::TOrderState after)
        : QUndoCommand(text), Fcommands(commands), Fbefore(std::move(before)), Fafter(std::move(after))
    {
    }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, when the strip already shows Fafter; restoring
        // there would reload the page for nothing.
        if (Ffirst)
            Ffirst = false; // the change is made already
        else
            Fcommands->RestoreOrder(Fafter);
    }
    void undo() override { Fcommands->RestoreOrder(Fbefore); }

private:
    // Not owned: steps may run only while this object lives.
    TPageListCommands *Fcommands;
    TPageListCommands::TOrderState Fbefore;
    TPageListCommands::TOrderState Fafter;
    bool Ffirst = true;
};

} // namespace

// Of the controls only undoStack is tested for null before use; the others must be set. The host
// is kept by reference and has to outlive this object.
TPageListCommands::TPageListCommands(QWidget *window, TPageHost &host, TPageList *pageList, const TControls &controls)
    : QObject(window), Fwindow(window), Fhost(host), FpageList(pageList), Fui(controls)
{
    setObjectName(QStringLiteral("pageListCommands"));
    const std::pair<QAction *, void (TPageListCommands::*)()> commands[] = {
        {Fui.actAddImageFiles, &TPageListCommands::actAddImageFilesExecute},
        {Fui.actAddImageFolder, &TPageListCommands::actAddImageFolderExecute},
        {Fui.actAddPDF, &TPageListCommands::actAddPDFExecute},
        {Fui.actSelectAll, &TPageListCommands::actSelectAllExecute},
        {Fui.actRemove, &TPageListCommands::actRemoveExecute},
        {Fui.actClear, &TPageListCommands::actClearExecute},
        {Fui.actMovefirst, &TPageListCommands::actMovefirstExecute},
        {Fui.actMoveup, &TPageListCommands::actMoveupExecute},
        {Fui.actMovedown, &TPageListCommands::actMovedownExecute},
        {Fui.actMovelast, &TPageListCommands::actMovelastExecute},
    };
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    for (QAction *action : {Fui.actAddImageFiles, Fui.actAddImageFolder, Fui.actAddPDF})
        action->setEnabled(true);

    TThumbnailStrip *strip = Fui.iemFiles;
    connect(strip, &TThumbnailStrip::filesDropped, this, &TPageListCommands::WMDropFiles);
    // The strip's requests go through the actions, and a disabled QAction ignores trigger(), so
    // they obey the same enabled state as the menu commands.
    connect(strip, &TThumbnailStrip::selectAllRequested, Fui.actSelectAll, &QAction::trigger);
    connect(strip, &TThumbnailStrip::removeRequested, Fui.actRemove, &QAction::trigger);
    connect(strip, &TThumbnailStrip::stripClicked, this, &TPageListCommands::iemFilesClick);
    // Rows are about to move but have not yet, so the old order can still be read. Only the first
    // move of a drag is kept, as a drag of several pages may move rows more than once.
    // FchangingStrip shuts out the moves that MovePages makes itself.
    connect(FpageList, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] {
        if (!FchangingStrip && !FbeforeDrag)
            FbeforeDrag = std::make_unique<TOrderState>(OrderState());
    });
    connect(strip, &TThumbnailStrip::pagesDragged, this, [this] {
        if (FbeforeDrag) {
            // Copied and released before the step is pushed, so that the next drag starts with a
            // state of its own. A drop before which no rows moved has no state and records no
            // step.
            const TOrderState before = *FbeforeDrag;
            FbeforeDrag.reset();
            PushOrderChange(QStringLiteral("Move pages"), before);
        }
        Fhost.MarkChanged();
        Fhost.UpdateCommands();
    });
    // Commands that set the current row while they work show the page themselves at the end;
    // reacting here as well would load pages halfway through.
    connect(strip->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FchangingStrip)
            iemFilesImageSelect();
    });
    // The view must never compare against a page that no longer exists.
    connect(FpageList, &QAbstractItemModel::modelReset, this, &TPageListCommands::ForgetShownPage);
    connect(&ImagePool(), &TImageInfoPool::aboutToClear, this, &TPageListCommands::ForgetShownPage);
    // Recorded steps name pages of the pool, so they have to go while those pages still exist.
    connect(&ImagePool(), &TImageInfoPool::aboutToClear, this, &TPageListCommands::ForgetHistory);
    connect(Fui.ievPreview, &TPageView::gifFrameFailed, this, &TPageListCommands::StopAllGifs);
    // A GIF past the frame or pixel limits says why it stays still (queued: never from inside
    // the page drawing).
    connect(
        Fui.ievPreview, &TPageView::gifRefused, this, [this](const QString &text) { ShowError(Fwindow, text); },
        Qt::QueuedConnection);
}

// A new page can be allocated at the address of a deleted one. With a stale pointer left here, the
// comparison in iemFilesImageSelect would take it for the page already shown and skip loading it.
void TPageListCommands::ForgetShownPage()
{
    FshownPage = nullptr;
}

// Callers such as ShowCurrentPage and RestoreOrder test only the result, so page() has to answer
// null when no row is current.
TImageInfo *TPageListCommands::CurrentPage() const
{
    return FpageList->page(Fui.iemFiles->currentRow());
}

int TPageListCommands::FirstSelectedIndex() const
{
    return Fui.iemFiles->FirstSelectedIndex();
}

int TPageListCommands::LastSelectedIndex() const
{
    return Fui.iemFiles->LastSelectedIndex();
}

bool TPageListCommands::HasSelection() const
{
    return !Fui.iemFiles->selectedRows().isEmpty();
}

// Reaches only pages that are in the list now, which is why ReplacePages, RestoreOrder and
// actClearExecute call it before they change the entries.
void TPageListCommands::StopAllGifs()
{
    for (int row = 0; row < FpageList->count(); ++row) {
        if (TImageInfo *page = FpageList->page(row))
            page->embeddedInfos().stopGifs();
    }
}

// ---------------------------------------------------------------------------------------------
// Adding pages

void TPageListCommands::AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile)
{
    // A file that is no picture, whatever its name says, would become a blank page: it is
    // named and left out. The others keep their position in the list, which is the page
    // number of a PDF's pages.
    QList<int> readable;
    QStringList refused;
    for (int i = 0; i < paths.size(); ++i) {
        if (IsReadablePicture(paths.at(i)))
            readable << i;
        else
            refused << paths.at(i);
    }
    if (!refused.isEmpty())
        ShowWarning(Fwindow, Msg(244, FileListText(refused)));
    // Nothing to add changes nothing, not even the unsaved-changes state.
    if (readable.isEmpty())
        return;

    const TOrderState before = OrderState();
    StopAllGifs();
    Fhost.SetBusy(true);
    // Selecting each new row would otherwise load its picture through currentChanged.
    // ShowCurrentPage loads once after the loop, and since the last row added was selected last,
    // that is the page shown.
    FchangingStrip = true;
    Fui.ievPreview->RemoveAllObjects();
    const int n = int(readable.size());
    for (int k = 0; k < n; ++k) {
        Fhost.SetStatusText(Msg(105, k + 1, n));
        // The strip and the status bar repaint while pages are added; the commands are
        // locked, and user input waits until the pages are in.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The record gets the position in paths, the progress text the count of readable files.
        // With four paths and the second refused, the second round has k = 1 and i = 2: the status
        // counts 2 of 3, while the page keeps position 2.
        const int i = readable.at(k);
        const QString &path = paths.at(i);
        const int row = FpageList->appendNew(path, MakePageRecord(path, i, resourceType, sourceFile));
        Fui.iemFiles->selectOnly(row);
    }
    FchangingStrip = false;
    Fhost.SetBusy(false);
    Fhost.MarkChanged();
    ShowCurrentPage();
    PushOrderChange(QStringLiteral("Add pages"), before);
}

void TPageListCommands::actAddImageFilesExecute()
{
    TImageFromFile source;
    const QStringList files = source.LoadImages(Fwindow);
    // An empty list passes through AddPages without a trace: no warning, no change mark, no undo
    // step.
    AddPages(files, source.resourceType(), source.sourceFile());
}

void TPageListCommands::actAddImageFolderExecute()
{
    TImageFromFolder source;
    const QStringList files = source.LoadImages(Fwindow);
    AddPages(files, source.resourceType(), source.sourceFile());
}

void TPageListCommands::actAddPDFExecute()
{
    TImageFromPDF source;
    const QStringList files = source.LoadImages(Fwindow);
    if (!files.isEmpty())
        AddPages(files, source.resourceType(), source.sourceFile());
}

// Paths are sifted twice: those that fail IsWebImageFile are dropped silently here, while those
// that then fail IsReadablePicture are named in AddPages' warning.
void TPageListCommands::WMDropFiles(const QStringList &paths)
{
    QStringList images;
    for (const QString &path : paths)
        if (IsWebImageFile(path))
            images << path;
    AddPages(images, kPageFromImage, QString());
}

void TPageListCommands::ReplacePages(std::vector<std::unique_ptr<TImageInfo>> pages)
{
    ForgetHistory();
    StopAllGifs();
    FpageList->clear();
    ShowNoPage();
    // Emptied before the first new page is appended, so that only the old pages go.
    ImagePool().Clear();
    Fui.iemFiles->setUpdatesEnabled(false);
    for (std::unique_ptr<TImageInfo> &page : pages) {
        // Read in a statement of its own, because the order in which arguments are initialised is
        // unspecified and page may already be moved from when the path is evaluated.
        const QString picture = page->resourceImage();
        FpageList->appendNew(picture, std::move(page));
    }
    Fui.iemFiles->setUpdatesEnabled(true);
    // FchangingStrip is not set here, so the change of current row itself shows the page;
    // ShowNoPage has reset FshownPage, so the page cannot be mistaken for one already shown.
    if (FpageList->count() > 0)
        Fui.iemFiles->setCurrentIndex(FpageList->index(0));
}

// Unlike actClearExecute this asks nothing, leaves the pool as it is and marks no change.
void TPageListCommands::Clear()
{
    ForgetHistory();
    FpageList->clear();
    ShowNoPage();
}

void TPageListCommands::ShowNoPage()
{
    Fui.ievPreview->Clear();
    FshownPage = nullptr;
    fImageWidth = 0;
    fImageHeight = 0;
    // Sent last, so that receivers find the view empty and the sizes already 0.
    emit pageShown(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Selecting and showing

void TPageListCommands::actSelectAllExecute()
{
    Fui.iemFiles->selectAll();
    // Selecting all need not move the current row, and it is currentChanged that refreshes the
    // commands otherwise.
    Fhost.UpdateCommands();
}

void TPageListCommands::iemFilesClick()
{
    Fui.actCloseConfig->trigger();
}

void TPageListCommands::iemFilesImageSelect()
{
    TImageInfo *page = CurrentPage();
    if (page && page != FshownPage)
        ShowPage(page);
    Fhost.UpdateCommands();
}

// Loads even when the page is already shown. Callers rely on that after RemoveAllObjects or after
// a picture was found again, when the page is the same but the view is out of date.
void TPageListCommands::ShowCurrentPage()
{
    if (TImageInfo *page = CurrentPage())
        ShowPage(page);
}

void TPageListCommands::ShowPage(TImageInfo *page)
{
    StopAllGifs();
    // Set before the picture is tried, so a page whose picture cannot be loaded still counts as
    // the one shown and is not tried again when its row is selected once more.
    FshownPage = page;
    TPageView *view = Fui.ievPreview;
    if (view->LoadImage(page->resourceImage())) {
        fImageWidth = view->imageSize().width();
        fImageHeight = view->imageSize().height();
        // Receivers find the new sizes set, but the page's objects are not drawn yet.
        emit pageShown(page);
        DrawPageObjects(page->embeddedInfos());
    } else {
        // Without its picture the page shows nothing: no other page's image or objects may
        // stay on the view as if they were this page's.
        // The view says why instead of staying grey.
        const QString reason = page->pictureMissing() ? Msg(253) : view->loadError();
        view->Clear();
        view->ShowMessage(Msg(247, page->resourceImage(), reason));
        fImageWidth = 0;
        fImageHeight = 0;
        emit pageShown(page);
    }
}

void TPageListCommands::DrawPageObjects(TEmbeddedInfos &infos)
{
    const QString programFolder = Fhost.applicationPath();
    Fui.ievPreview->DrawPageObjects(infos, programFolder.isEmpty() ? GetExeFolder() : programFolder);
}

// ---------------------------------------------------------------------------------------------
// Moving and removing

void TPageListCommands::MovePages(TPageMove move)
{
    const TOrderState before = OrderState();
    QList<int> selected = Fui.iemFiles->selectedRows();
    const std::vector<TMoveStep> steps = PlanPageMoves(move, selected, FpageList->count());
    FchangingStrip = true;
    // Each step works on the list as the steps before it left it, so the plan has to count its
    // rows that way and the steps must run in the given order.
    for (const TMoveStep &step : steps)
        FpageList->movePage(step.from, step.to);
    FchangingStrip = false;
    if (!steps.empty())
        PushOrderChange(QStringLiteral("Move pages"), before);
    Fhost.MarkChanged();
    Fhost.UpdateCommands();
}

void TPageListCommands::actMovefirstExecute()
{
    MovePages(TPageMove::First);
}

void TPageListCommands::actMoveupExecute()
{
    MovePages(TPageMove::Up);
}

void TPageListCommands::actMovedownExecute()
{
    MovePages(TPageMove::Down);
}

void TPageListCommands::actMovelastExecute()
{
    MovePages(TPageMove::Last);
}

void TPageListCommands::actRemoveExecute()
{
    TThumbnailStrip *strip = Fui.iemFiles;
    const QList<int> rows = strip->selectedRows();
    if (rows.isEmpty())
        return;
    if (AskQuestion(Fwindow, Msg(123)) == QMessageBox::No)
        return;
    const int current = strip->currentRow();
    // Without a current row there is no page to return to, so that case is treated as if the
    // current page were removed.
    const bool currentRemoved = current < 0 || rows.contains(current);
    TImageInfo *currentPage = CurrentPage();
    // Where the first page after the current one will be once the selected ones are gone.
    const int following = current < 0 ? 0 : current + 1 - int(std::count_if(rows.begin(), rows.end(), [current](int r) {
                                                return r <= current;
                                            }));

    // Taken before rows and selection change, so that an undo also selects the removed pages
    // again.
    const TOrderState before = OrderState();
    Fui.ievPreview->RemoveAllObjects();
    FchangingStrip = true;
    FpageList->removePages(rows);
    FchangingStrip = false;
    // The pages removed stay in the pool, where an undo finds them again.
    if (FpageList->count() == 0) {
        ShowNoPage();
    } else {
        // With six pages, rows 1 and 3 removed and 3 current, following is 3 + 1 - 2 = 2, where
        // old row 4 now stands. If the last of four pages goes, following is 3 and qMin brings it
        // back to 2, the new last row. A current page that stays is looked up by pointer, since
        // its row may have shifted.
        const int row = currentRemoved ? qMin(following, FpageList->count() - 1) : FpageList->rowOfPage(currentPage);
        FchangingStrip = true;
        strip->selectOnly(row);
        FchangingStrip = false;
        // Needed even when the current page did not change, because RemoveAllObjects above took
        // its objects off the view.
        ShowCurrentPage();
    }
    PushOrderChange(QStringLiteral("Remove pages"), before);
    Fhost.MarkChanged();
    Fhost.UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Undo history

TPageListCommands::TOrderState TPageListCommands::OrderState() const
{
    // The state holds its own list of entries, so later changes to the strip do not alter a
    // recorded step.
    return {FpageList->entries(), Fui.iemFiles->selectedRows(), Fui.iemFiles->currentRow()};
}

// The state after the change is read from the strip at this moment, so callers must have finished
// with both order and selection. Pushing also discards any undone steps that could still have been
// redone.
void TPageListCommands::PushOrderChange(const QString &text, const TOrderState &before)
{
    if (Fui.undoStack)
        Fui.undoStack->push(new TPageOrderCommand(this, text, before, OrderState()));
}

void TPageListCommands::RestoreOrder(const TOrderState &state)
{
    // Has to come before setEntries: pages that leave the list with this step are out of reach
    // afterwards.
    StopAllGifs();
    Fui.ievPreview->RemoveAllObjects();
    FchangingStrip = true;
    FpageList->setEntries(state.entries);
    QItemSelectionModel *selection = Fui.iemFiles->selectionModel();
    // Clears the current index along with the selection, so both are built up again from nothing.
    selection->clear();
    // NoUpdate moves the current row without selecting it. Current and selected rows are recorded
    // separately: current 2 with rows 0 and 1 selected comes back exactly so.
    if (state.current >= 0 && state.current < FpageList->count())
        selection->setCurrentIndex(FpageList->index(state.current), QItemSelectionModel::NoUpdate);
    for (int row : state.selected)
        if (row < FpageList->count())
            selection->select(FpageList->index(row), QItemSelectionModel::Select);
    FchangingStrip = false;
    if (CurrentPage())
        ShowCurrentPage();
    else
        ShowNoPage();
    // Going back is itself a change to save, so an undo marks the magazine as changed too.
    Fhost.MarkChanged();
    Fhost.UpdateCommands();
}

// The stack is shared with the object editor, so its steps go as well. An order noted for a drag
// still under way names the same pages and is dropped with them.
void TPageListCommands::ForgetHistory()
{
    FbeforeDrag.reset();
    if (Fui.undoStack)
        Fui.undoStack->clear();
}

// The page is found by the address of its object list, not by its contents. If it is shown already
// nothing is reloaded, and the objects on the view stay as they are.
bool TPageListCommands::ShowPageOfObjects(const TEmbeddedInfos *infos)
{
    for (int row = 0; row < FpageList->count(); ++row)
        if (&FpageList->page(row)->embeddedInfos() == infos) {
            if (FshownPage != FpageList->page(row)) {
                FchangingStrip = true;
                Fui.iemFiles->selectOnly(row);
                FchangingStrip = false;
                ShowPage(FpageList->page(row));
                Fhost.UpdateCommands();
            }
            return FshownPage == FpageList->page(row);
        }
    return false;
}

void TPageListCommands::actClearExecute()
{
    if (FpageList->count() == 0)
        return;
    if (AskQuestion(Fwindow, Msg(124)) == QMessageBox::No)
        return;
    ForgetHistory();
    StopAllGifs();
    FpageList->clear();
    ShowNoPage();
    // The pages are let go only after GIFs, strip and view have finished with them. Clearing the
    // pool emits aboutToClear, which runs ForgetShownPage and ForgetHistory once more without
    // further effect.
    ImagePool().Clear();
    Fhost.SetStatusText(QString());
    Fhost.MarkChanged();
    Fhost.UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Command states

void TPageListCommands::UpdateCommands()
{
    const int count = FpageList->count();
    const QList<int> selected = Fui.iemFiles->selectedRows();
    if (count == 0) {
        for (QAction *action : {Fui.actClear, Fui.actSelectAll, Fui.actRemove, Fui.actMoveup, Fui.actMovefirst,
                                Fui.actMovedown, Fui.actMovelast})
            action->setEnabled(false);
        Fhost.SetStatusText(Msg(102, 0));
        return;
    }
    Fui.actClear->setEnabled(true);
    Fui.actSelectAll->setEnabled(true);
    const bool any = !selected.isEmpty();
    Fui.actRemove->setEnabled(any);
    // The outermost selected row decides for the whole selection. With five pages, rows 0 and 2
    // selected cannot be raised, although row 2 alone could; rows 1 and 4 cannot be lowered,
    // because 4 is the last row.
    const bool canRaise = any && FirstSelectedIndex() > 0;
    const bool canLower = any && LastSelectedIndex() < count - 1;
    Fui.actMoveup->setEnabled(canRaise);
    Fui.actMovefirst->setEnabled(canRaise);
    Fui.actMovedown->setEnabled(canLower);
    Fui.actMovelast->setEnabled(canLower);
    const int current = Fui.iemFiles->currentRow();
    // A single selection is named by the current row, and by the selected row only when none is
    // current.
    if (selected.size() == 1)
        Fhost.SetStatusText(Msg(104, FpageList->fileName(current >= 0 ? current : selected.first())));
    else if (any)
        Fhost.SetStatusText(Msg(103, int(selected.size())));
    else
        Fhost.SetStatusText(Msg(102, count));
}

// ---------------------------------------------------------------------------------------------
// Pages whose picture is missing

void TPageListCommands::OfferToFindMissingPictures()
{
    QString found; // what the last search found
    // Every round reads the missing rows afresh. The loop ends when none is left, when the box is
    // closed or when no folder is chosen; if nothing was missing from the start, found is empty
    // and no message appears.
    for (;;) {
        const QList<int> rows = FpageList->missingPictureRows();
        if (rows.isEmpty()) {
            if (!found.isEmpty())
                ShowInformation(Fwindow, found);
            return;
        }
        QStringList paths;
        for (int row : rows)
            paths << FpageList->page(row)->resourceImage();
        const QString missing = Msg(250, int(rows.size()), FileListText(paths));
        QMessageBox box(QMessageBox::Warning, ApplicationTitle,
                        found.isEmpty() ? missing : found + QStringLiteral("\n\n") + missing, QMessageBox::NoButton,
                        Fwindow->window());
        box.setObjectName(QStringLiteral("dlgMissingPictures"));
        QPushButton *look = box.addButton(QStringLiteral("Look for them in a folder..."), QMessageBox::AcceptRole);
        look->setObjectName(QStringLiteral("btnLookForPictures"));
        box.addButton(QMessageBox::Close);
        box.setDefaultButton(look);
        box.exec();
        if (box.clickedButton() != look)
            return;
        QString folder;
        if (!BrowseForFolder(QStringLiteral("Look for them in a folder..."), QString(), folder))
            return;
        // rows still holds the count from before the search. If 3 of 5 pictures turn up, the
        // message gets 3 and 5, and the next box puts it above the list of the 2 still missing.
        found = Msg(251, FindMissingPictures(folder), int(rows.size()), folder);
    }
}

int TPageListCommands::FindMissingPictures(const QString &folder)
{
    // Qt stacks override cursors, so each one set needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int relocated = FpageList->RelocateMissingPictures(folder);
    QApplication::restoreOverrideCursor();
    // A search that finds nothing neither reloads the page nor marks a change.
    if (relocated == 0)
        return 0;
    // The current page may be one of them: it is shown with its picture and objects now.
    ShowCurrentPage();
    Fhost.MarkChanged();
    Fhost.UpdateCommands();
    return relocated;
}
