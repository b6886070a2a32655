/*
 * Turns gestures on the page view, tool clicks and edits in the property panel into undo steps on
 * the objects of one page. FcurrentInfos is the list of the page on the view; it follows the
 * view's drawn and cleared signals and is null when there is no page. A handle is both the index
 * in that list and the number of the item on the view, so the two must stay in step. User actions
 * push a command on FundoStack, and QUndoStack runs redo() inside push(), so a command either
 * makes the change there or skips its first run. Undo and redo first bring the right page back
 * through ShowObjectsOf, then change the entry, the view item and the panel together.
 */
#include "uPageEditor.h"

#include "uEditPageStrip.h"
#include "uEmbeddedInfo.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uObjectProperties.h"
#include "uPageRules.h"
#include "uPageView.h"

#include <QAction>
#include <QFileInfo>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Position and size are rounded separately, not the edges, so the drawn size does not flicker as
// an object moves. Left 10.4 and width 20.4 give x 10 and width 20; rounding the right edge (30.8)
// instead would give a width of 21.
QRect RoundedRect(const QRectF &r)
{
    return QRect(RoundHalfEven(r.left()), RoundHalfEven(r.top()), RoundHalfEven(r.width()), RoundHalfEven(r.height()));
}

QRectF EntryRect(const TEmbeddedInfo &info)
{
    return QRectF(info.left(), info.top(), info.width(), info.height());
}

// Puts the fields of `from` into `to`, an object of the same kind that keeps its identity
// (view connections, timer).
void CopyInto(TEmbeddedInfo &to, const TEmbeddedInfo &from)
{
    // Only the kind of `to` is looked at, and the casts are unchecked: the caller must make sure
    // that both objects are of the same kind, as TChangeCommand::Apply does.
    switch (to.kind()) {
    case TEmbeddedKind::Link:
        static_cast<TLinkEmbeddedInfo &>(to).Copy(static_cast<const TLinkEmbeddedInfo &>(from));
        break;
    case TEmbeddedKind::Text:
        static_cast<TTextEmbeddedInfo &>(to).Copy(static_cast<const TTextEmbeddedInfo &>(from));
        break;
    case TEmbeddedKind::Image:
        static_cast<TImageEmbeddedInfo &>(to).Copy(static_cast<const TImageEmbeddedInfo &>(from));
        break;
    case TEmbeddedKind::Audio:
        static_cast<TAudioEmbeddedInfo &>(to).Copy(static_cast<const TAudioEmbeddedInfo &>(from));
        break;
    case TEmbeddedKind::Video:
        static_cast<TVideoEmbeddedInfo &>(to).Copy(static_cast<const TVideoEmbeddedInfo &>(from));
        break;
    case TEmbeddedKind::Gif: {
        auto &gif = static_cast<TGifEmbeddedInfo &>(to);
        // The animation is stopped before its frames are replaced and is not started again here;
        // the caller decides whether it may run.
        gif.stopTimer();
        // Copy appends frames: the list is emptied first so it becomes the other one's.
        gif.clearFrame();
        gif.Copy(static_cast<const TGifEmbeddedInfo &>(from));
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Undo steps. Each works on the entry with its handle in the object list of its page, which is
// shown first when another page is on the view. Every change of a list goes through these
// steps, so the handles stay valid; the history is emptied when the pages go.

// Placing and deleting are one step run in opposite directions: taking the object out of the
// page and bringing it back. Taking keeps the handle rule (the last entry goes, any other is
// only marked deleted). Both directions are unsaved changes: a delete that is not saved comes
// back on the next load.
class TPresenceCommand : public QUndoCommand
{
public:
    enum class TKind {
        Place, // the view already holds the object when the step is pushed
        Delete
    };
    // The list is taken from the page shown at this moment, so the step must be created while the
    // object's page is on the view.
    TPresenceCommand(TPageEditor *editor, int handle, TKind kind)
        : QUndoCommand(kind == TKind::Place ? QStringLiteral("Place object") : QStringLiteral("Delete object")),
          Feditor(editor), Finfos(editor->currentInfos()), Fhandle(handle), Fplace(kind == TKind::Place)
    {
    }
    // Pushing a Delete step runs Take and so does the actual deleting. Pushing a Place step runs
    // BringBack, which finds nothing taken yet and returns.
    void redo() override { Fplace ? BringBack() : Take(); }
    void undo() override { Fplace ? Take() : BringBack(); }

private:
    void Take()
    {
        if (!Feditor->ShowObjectsOf(Finfos))
            return;
        // Each taking stores a fresh record, so an undo brings the object back as it was when it
        // last went, not as it was when the step was made.
        Ftaken = Feditor->TakeObject(Fhandle);
        Feditor->EmitModified();
    }
    void BringBack()
    {
        if (Ftaken.kind < 0)
            return; // first run of a place: the object is in place already
        if (!Feditor->ShowObjectsOf(Finfos))
            return;
        Feditor->BringBackObject(Fhandle, Ftaken);
        Feditor->EmitModified();
    }
    TPageEditor *Feditor;
    const TEmbeddedInfos *Finfos;
    int Fhandle;
    bool Fplace;
    TPageEditor::TTakenObject Ftaken;
};

// A move or resize by mouse, or a position field.
class TGeometryCommand : public QUndoCommand
{
public:
    // Both rectangles are kept whole, so undo and redo set absolute positions and do not add up
    // offsets or rounding.
    TGeometryCommand(TPageEditor *editor, int handle, const QRectF &before, const QRectF &after, bool renderText,
                     bool byMouse)
        : QUndoCommand(byMouse ? QStringLiteral("Move object") : QStringLiteral("Change position")), Feditor(editor),
          Finfos(editor->currentInfos()), Fhandle(handle), Fbefore(before), Fafter(after), FrenderText(renderText)
    {
    }
    // The run inside push() is what writes the new rectangle into the entry; the callers only
    // compute it.
    void redo() override { Apply(Fafter); }
    void undo() override { Apply(Fbefore); }

private:
    void Apply(const QRectF &rect)
    {
        // The page may have to be shown again first, and only then can the handle be looked up,
        // since CurrentObjectInfo searches the list on the view.
        if (!Feditor->ShowObjectsOf(Finfos) || !Feditor->CurrentObjectInfo(Fhandle))
            return;
        Feditor->ApplyGeometry(Fhandle, rect, FrenderText);
        // On the run inside push() the user is already working on this object, so selection and
        // panel are left alone. A later undo or redo may find another object selected or the page
        // just redrawn, so it selects the object and shows its values.
        if (Ffirst)
            Ffirst = false;
        else
            Feditor->Reveal(Fhandle);
        Feditor->EmitModified();
    }
    TPageEditor *Feditor;
    const TEmbeddedInfos *Finfos;
    int Fhandle;
    QRectF Fbefore;
    QRectF Fafter;
    bool FrenderText;
    bool Ffirst = true;
};

// A property change: the object's fields before and after.
class TChangeCommand : public QUndoCommand
{
public:
    // The step owns both copies. They are clones, independent of the entry in the list, which goes
    // on changing after the step is made.
    TChangeCommand(TPageEditor *editor, int handle, TObjectField field, std::unique_ptr<TEmbeddedInfo> before,
                   std::unique_ptr<TEmbeddedInfo> after, TObjectLook look)
        : QUndoCommand(QStringLiteral("Change object")), Feditor(editor), Finfos(editor->currentInfos()),
          Fhandle(handle), Ffield(field),
          Fbefore(std::move(before)), Fafter(std::move(after)), Flook(look)
    {
    }
    // QUndoStack offers two neighbouring steps for merging only when their ids are equal and not
    // -1. Each mergeable field has its own id, so typing in one field cannot join a change of
    // another.
    int id() const override { return Merges(Ffield) ? 1000 + int(Ffield) : -1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // The cast is sound because the stack calls this only for equal ids, and the other
        // commands here keep the default id of -1.
        const auto *next = static_cast<const TChangeCommand *>(other);
        if (Fsealed || next->Finfos != Finfos || next->Fhandle != Fhandle || next->Ffield != Ffield)
            return false;
        // Only the end state moves on; Fbefore stays. Typing "a", "ab", "abc" leaves one step, and
        // one undo returns to the text before "a". The state is cloned because the stack deletes
        // the merged command.
        Fafter = next->Fafter->clone();
        return true;
    }
    void redo() override { Apply(*Fafter); }
    void undo() override { Apply(*Fbefore); }
    // Typing somewhere else starts a new step.
    void seal() { Fsealed = true; }

private:
    // The fields listed change in many small edits, such as one per key, and collapse into one
    // step. A change of any other field is undone on its own.
    static bool Merges(TObjectField field)
    {
        switch (field) {
        case TObjectField::LinkDest:
        case TObjectField::Text:
        case TObjectField::FontSize:
        case TObjectField::Transparency:
        case TObjectField::ImagePath:
        case TObjectField::ClickDesc:
        case TObjectField::AudioPath:
        case TObjectField::PreviewImage:
        case TObjectField::VideoPath:
        case TObjectField::GifPath:
            return true;
        default:
            return false;
        }
    }
    void Apply(const TEmbeddedInfo &state)
    {
        // ChangeSelectedObject edits the entry before it pushes, so it also refreshes the view and
        // emits modified itself.
        if (Ffirst) {
            // The change is made and drawn already.
            Ffirst = false;
            return;
        }
        if (!Feditor->ShowObjectsOf(Finfos))
            return;
        TEmbeddedInfo *info = Feditor->CurrentObjectInfo(Fhandle);
        // The kind is compared because CopyInto casts without checking.
        if (!info || info->kind() != state.kind())
            return;
        // The entry is filled in place, not replaced, so pointers to it stay valid across undo and
        // redo.
        CopyInto(*info, state);
        if (auto *gif = embedded_cast<TGifEmbeddedInfo>(info)) {
            gif->setInterval(gif->interval());
            // CopyInto left the timer stopped. A state without frames, or one whose file is gone,
            // stays still.
            if (gif->frameCount() > 0 && QFileInfo::exists(gif->resourceFile()))
                gif->startTimer();
        }
        Feditor->RefreshObject(Fhandle, Flook);
        Feditor->Reveal(Fhandle);
        Feditor->EmitModified();
    }
    TPageEditor *Feditor;
    const TEmbeddedInfos *Finfos;
    int Fhandle;
    TObjectField Ffield;
    std::unique_ptr<TEmbeddedInfo> Fbefore;
    std::unique_ptr<TEmbeddedInfo> Fafter;
    TObjectLook Flook;
    bool Ffirst = true;
    bool Fsealed = false;
};

void SealTopCommand(QUndoStack *stack)
{
    // index() - 1 is the step executed last, not the newest one on the stack: after an undo there
    // are undone steps above it. With index 0 nothing has been executed and there is nothing to
    // seal. Other kinds of step do not merge, so a failed cast needs no action.
    if (stack->index() > 0)
        if (auto *change =
                dynamic_cast<TChangeCommand *>(const_cast<QUndoCommand *>(stack->command(stack->index() - 1))))
            change->seal();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPageEditor::TPageEditor(TPageView *view, QWidget *window)
    : QObject(window), ievPreview(view), Fwindow(window), FpnlEditPage(new TEditPageStrip(window)),
      FundoStack(new QUndoStack(this))
{
    setObjectName(QStringLiteral("PageEditor"));
    FpnlProperty = new TObjectPropertyPanel(this, window);
    FprogramFolder = GetExeFolder();

    // Actions made by the stack follow it by themselves: they are enabled only when there is
    // something to undo or redo, and their text names the step.
    FactUndo = FundoStack->createUndoAction(this, QStringLiteral("Undo"));
    FactUndo->setObjectName(QStringLiteral("actUndo"));
    FactUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    FactRedo = FundoStack->createRedoAction(this, QStringLiteral("Redo"));
    FactRedo->setObjectName(QStringLiteral("actRedo"));
    FactRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    FactEditObjects = new QAction(QStringLiteral("Edit objects"), this);
    FactEditObjects->setObjectName(QStringLiteral("actEditObjects"));
    FactEditObjects->setToolTip(QStringLiteral("Show the object tools and place, move and edit objects on the page"));
    FactEditObjects->setCheckable(true);
    FactEditObjects->setIcon(FpnlEditPage->btnDefault()->icon());
    // The window's actions reach the shortcuts wherever the focus is.
    window->addAction(FactUndo);
    window->addAction(FactRedo);

    connect(FactEditObjects, &QAction::toggled, this, &TPageEditor::actEditObjectsExecute);
    connect(FpnlEditPage, &TEditPageStrip::toolClicked, this,
            [this](TEditPageStrip::TTool tool) { btnToolClick(tool); });
    connect(FpnlEditPage, &TEditPageStrip::deleteClicked, this, &TPageEditor::btnDeleteLinesClick);
    connect(ievPreview, &TPageView::newObject, this, &TPageEditor::ievPreviewNewObject);
    connect(ievPreview, &TPageView::selectionChanged, this, &TPageEditor::ievPreviewSelectObject);
    connect(ievPreview, &TPageView::objectMoveResize, this, &TPageEditor::ievPreviewObjectMoveResize);
    connect(ievPreview, &TPageView::objectDblClick, this, &TPageEditor::ievPreviewObjectDblClick);
    connect(ievPreview, &TPageView::keyUp, this, &TPageEditor::ievPreviewKeyUp);
    connect(ievPreview, &TPageView::objectsCleared, this, &TPageEditor::ievPreviewObjectsCleared);
    // The editor learns of page changes from these two signals, so a page drawn by other code than
    // DrawPageObjects is followed as well.
    connect(ievPreview, &TPageView::objectsDrawn, this, &TPageEditor::ievPreviewObjectsDrawn);

    // There is no page yet; the tools wake up in ievPreviewObjectsDrawn.
    EnableObjectTools(false);
    EnablePositionFields(false);
}

// Nothing is deleted by hand: the undo stack and the actions are children of the editor, and Qt
// deletes them with it.
TPageEditor::~TPageEditor() = default;

void TPageEditor::setProgramFolder(const QString &folder)
{
    // Paths are built by appending "Resources/" directly, so the folder must end with a slash. The
    // view's own folder, if it has one, replaces this value at the next drawing.
    FprogramFolder = IncludeSlash(folder);
}

void TPageEditor::actEditObjectsExecute(bool on)
{
    FpnlEditPage->setVisible(on);
    FpnlProperty->setVisible(on);
    if (on) {
        // Editing starts with the select tool, whichever tool was checked when the tools were last
        // hidden.
        FpnlEditPage->setCheckedTool(TEditPageStrip::ToolSelect);
        ievPreview->setMouseMode(TPageView::TMouseMode::Select);
    } else {
        ievPreview->setMouseMode(TPageView::TMouseMode::Hand);
    }
}

void TPageEditor::DrawPageObjects(TEmbeddedInfos *infos)
{
    // FcurrentInfos is not set here; it changes only in the handlers of the view's drawn and
    // cleared signals.
    if (infos)
        ievPreview->DrawPageObjects(*infos, FprogramFolder);
    else
        ievPreview->RemoveAllObjects();
}

void TPageEditor::ievPreviewObjectsDrawn(TEmbeddedInfos *infos)
{
    // Whoever draws a page on the view makes it the page edited.
    ievPreviewObjectsCleared();
    // Set after the clearing above, which resets it to null. Without a page finder that clearing
    // also empties the undo history on every drawing.
    FcurrentInfos = infos;
    if (!ievPreview->programFolder().isEmpty())
        FprogramFolder = ievPreview->programFolder();
    EnableObjectTools(infos != nullptr);
    // EnableObjectTools has just enabled the delete button along with the others, but nothing is
    // selected on a freshly drawn page.
    FpnlEditPage->btnDeleteLines()->setEnabled(false);
    EnablePositionFields(false);
}

bool TPageEditor::ShowObjectsOf(const TEmbeddedInfos *infos)
{
    // The finder is expected to draw the page, which sets FcurrentInfos through
    // ievPreviewObjectsDrawn. Its own answer is ignored; the comparison below decides.
    if (infos && FcurrentInfos != infos && FshowPage)
        FshowPage(infos);
    // The pointer serves here only as the key of a page and is not dereferenced. When the page
    // cannot be shown the result is false, and the undo steps then leave everything alone.
    return infos && FcurrentInfos == infos;
}

void TPageEditor::setPageFinder(std::function<bool(const TEmbeddedInfos *)> showPage)
{
    // Setting a finder also changes how long the history lives: drawing another page no longer
    // empties it. The steps hold plain pointers to the lists, so whoever destroys the pages has to
    // empty the stack.
    FshowPage = std::move(showPage);
}

void TPageEditor::ievPreviewObjectsCleared()
{
    FcurrentInfos = nullptr;
    // Alone, the editor knows only the page shown; with the pages behind it, the history
    // outlives the page on the view.
    if (!FshowPage)
        FundoStack->clear();
    EnableObjectTools(false);
    EnablePositionFields(false);
}

TEmbeddedInfo *TPageEditor::CurrentObjectInfo(int handle) const
{
    // Callers such as SetSelectedCoordinate pass the result of SelectedHandle() without testing
    // for -1 and rely on getting null back.
    return FcurrentInfos ? FcurrentInfos->getEmbeddedInfo(handle) : nullptr;
}

int TPageEditor::CurrentObjectKind(int handle) const
{
    return FcurrentInfos ? FcurrentInfos->getEmbeddedType(handle) : -1;
}

int TPageEditor::SelectedHandle() const
{
    const QList<int> selected = ievPreview->selectedObjects();
    // With several objects selected the first one counts, the same one ievPreviewSelectObject
    // keeps.
    return selected.isEmpty() ? -1 : selected.first();
}

void TPageEditor::EnableObjectTools(bool enabled)
{
    for (QToolButton *button : FpnlEditPage->addButtons())
        button->setEnabled(enabled);
    FpnlEditPage->btnDeleteLines()->setEnabled(enabled);
}

void TPageEditor::EnablePositionFields(bool enabled)
{
    FpnlProperty->EnablePositionFields(enabled);
}

void TPageEditor::ShowObjectProperties(int handle)
{
    if (TEmbeddedInfo *info = CurrentObjectInfo(handle))
        FpnlProperty->ShowObjectProperties(*info);
}

// ---------------------------------------------------------------------------------------------
// Tools and placing

void TPageEditor::ApplyTemplate(int tool)
{
    TObjectTemplate objectTemplate;
    const QString resources = FprogramFolder + QStringLiteral("Resources/");
    switch (tool) {
    case TEditPageStrip::ToolLink:
        objectTemplate.fillColor = QColor(255, 255, 0);
        // A link has no picture: it is placed as a box with a yellow highlight.
        objectTemplate.solidFill = true;
        objectTemplate.highlight = true;
        break;
    case TEditPageStrip::ToolImage:
        objectTemplate.picture = QImage(resources + QStringLiteral("image.bmp"));
        break;
    case TEditPageStrip::ToolAudio:
        objectTemplate.picture = QImage(resources + QStringLiteral("audioPlayer.png"));
        break;
    case TEditPageStrip::ToolVideo:
        objectTemplate.picture = QImage(resources + QStringLiteral("videoPlayer.bmp"));
        break;
    case TEditPageStrip::ToolGif:
        objectTemplate.picture = QImage(resources + QStringLiteral("gif.png"));
        break;
    default:
        // Text: filled with its rendered text as soon as it exists.
        break;
    }
    ievPreview->setObjectTemplate(objectTemplate);
}

void TPageEditor::btnToolClick(int tool)
{
    FpnlEditPage->setCheckedTool(TEditPageStrip::TTool(tool));
    if (tool == TEditPageStrip::ToolSelect) {
        FplacingKind = -1;
        ievPreview->setMouseMode(TPageView::TMouseMode::Select);
        return;
    }
    // This ties the two enums together: the tools must stand in the order of TEmbeddedKind, each
    // one higher than its kind. A new kind needs its tool at the matching place.
    FplacingKind = tool - 1;
    ApplyTemplate(tool);
    // A link is drawn as a box; the other kinds are placed as pictures from the template set
    // above.
    ievPreview->setMouseMode(tool == TEditPageStrip::ToolLink ? TPageView::TMouseMode::PlaceBox
                                                              : TPageView::TMouseMode::PlacePicture);
}

int TPageEditor::CreateObjectInfo(int handle, int kind)
{
    if (!FcurrentInfos)
        return -1;
    std::unique_ptr<TEmbeddedInfo> info = CreateEmbeddedInfo(kind);
    const TPageViewObject *item = ievPreview->object(handle);
    // Checked before anything is added, so a failure leaves the list as it was.
    if (!info || !item)
        return -1;
    // The view has already placed the item, so its rectangle is the source for the entry. The size
    // of the page image is stored with it as the measure these coordinates belong to.
    const QRect r = item->pageRect();
    info->setObjectId(handle);
    info->setLeft(r.left());
    info->setTop(r.top());
    info->setWidth(r.width());
    info->setHeight(r.height());
    info->setParent_width(ievPreview->imageSize().width());
    info->setParent_height(ievPreview->imageSize().height());
    const int index = FcurrentInfos->Add(std::move(info));
    // This has to follow Add, since DrawObjectLook finds the object by list and index.
    if (kind == int(TEmbeddedKind::Text) || kind == int(TEmbeddedKind::Gif))
        // The text gets its picture; the GIF its frame handler.
        ievPreview->DrawObjectLook(*FcurrentInfos, index);
    return index;
}

void TPageEditor::ievPreviewNewObject(int handle)
{
    // The kind is used up at once, so one click on a tool places one object.
    const int kind = FplacingKind;
    FplacingKind = -1;
    // The new entry is appended, so its index will be the present count. With three entries (0 to
    // 2) the view must have given handle 3; any other handle would link the item to the wrong
    // entry.
    if (!FcurrentInfos || kind < 0 || handle != FcurrentInfos->Count()) {
        // Without a page (or out of step with the list) the object cannot stay.
        ievPreview->RemoveObject(handle);
    } else if (CreateObjectInfo(handle, kind) >= 0) {
        FundoStack->push(new TPresenceCommand(this, handle, TPresenceCommand::TKind::Place));
        ievPreview->SelectObject(handle);
        ShowObjectProperties(handle);
        // Emitted here because the first run of a Place step returns before it reports a change.
        emit modified();
    }
    // Done after a refused placing too, so the user always ends up back in select mode.
    FpnlEditPage->setCheckedTool(TEditPageStrip::ToolSelect);
    ievPreview->setMouseMode(TPageView::TMouseMode::Select);
}

// ---------------------------------------------------------------------------------------------
// Selection, moving and resizing

void TPageEditor::ievPreviewSelectObject()
{
    // Deselecting below changes the selection again; the flag keeps that from re-entering this
    // method.
    if (FinSelection)
        return;
    FinSelection = true;
    // After any change of selection, typing starts a new step, even in the same field of the same
    // object.
    SealTopCommand(FundoStack);
    QList<int> selected = ievPreview->selectedObjects();
    const bool any = !selected.isEmpty();
    FpnlEditPage->btnDeleteLines()->setEnabled(any && FcurrentInfos);
    EnablePositionFields(any);
    if (any) {
        // One object at a time: the first selected.
        for (int i = 1; i < selected.size(); ++i)
            ievPreview->Deselect(selected.at(i));
        ShowObjectProperties(selected.first());
    }
    FinSelection = false;
}

void TPageEditor::ievPreviewObjectMoveResize(int handle)
{
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    const TPageViewObject *item = ievPreview->object(handle);
    if (!info || !item)
        return;
    // The view has moved only its own item. The entry still holds the old rectangle, and this is
    // the last chance to read it for undo.
    const QRectF before = EntryRect(*info);
    const QRect r = item->pageRect();
    // A text is rendered for its size, so a plain move can keep the picture it has.
    const bool resized = r.width() != info->width() || r.height() != info->height();
    FundoStack->push(new TGeometryCommand(this, handle, before, QRectF(r), resized, true));
    ShowObjectProperties(handle);
}

// Writes the entry and the view item together so that they cannot drift apart. New geometry, undo
// and redo, and objects brought back all pass through here.
void TPageEditor::ApplyGeometry(int handle, const QRectF &rect, bool renderText)
{
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    TPageViewObject *item = ievPreview->object(handle);
    if (!info || !item)
        return;
    info->setLeft(rect.left());
    info->setTop(rect.top());
    info->setWidth(rect.width());
    info->setHeight(rect.height());
    // The entry keeps the exact values and only the item gets whole pixels, so fractions survive
    // repeated undo and redo.
    item->setPageRect(RoundedRect(rect));
    if (renderText)
        RedrawTextObject(handle);
    ievPreview->viewport()->update();
}

void TPageEditor::SetSelectedCoordinate(int which, double value)
{
    const int handle = SelectedHandle();
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    if (!info)
        return;
    const QRectF before = EntryRect(*info);
    QRectF after = before;
    // 0 is left, 1 is top, 2 is width and any other number is height.
    switch (which) {
    case 0:
        // moveLeft keeps the width. With left 10, width 50 and value 30 it gives 30 and 50, while
        // setLeft would hold the right edge and shrink the width to 30.
        after.moveLeft(value);
        break;
    case 1:
        after.moveTop(value);
        break;
    case 2:
        after.setWidth(value);
        break;
    default:
        after.setHeight(value);
        break;
    }
    // Entering the value already there makes no step and does not mark the page as changed.
    if (after == before)
        return;
    FundoStack->push(new TGeometryCommand(this, handle, before, after, false, false));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TPageEditor::RedrawTextObject(int handle)
{
    // Callers need not know the kind: for anything but a text this does nothing.
    if (!FcurrentInfos || CurrentObjectKind(handle) != int(TEmbeddedKind::Text))
        return;
    ievPreview->RedrawTextObject(*FcurrentInfos, handle);
    ievPreview->viewport()->update();
}

void TPageEditor::RefreshObject(int handle, TObjectLook look)
{
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    TPageViewObject *item = ievPreview->object(handle);
    if (!info || !item)
        return;
    // A new transparency is set directly on the item, without building the picture again. A look
    // that is neither Alpha nor Picture only repaints the view.
    if (look == TObjectLook::Alpha)
        item->setAlpha(TransparencyToAlpha(info->transparency()));
    else if (look == TObjectLook::Picture)
        ievPreview->DrawObjectLook(*FcurrentInfos, handle);
    ievPreview->viewport()->update();
}

void TPageEditor::Reveal(int handle)
{
    if (!ievPreview->object(handle))
        return;
    ievPreview->SelectObject(handle);
    ShowObjectProperties(handle);
}

bool TPageEditor::ChangeSelectedObject(TObjectField field, const std::function<void(TEmbeddedInfo &)> &change,
                                       TObjectLook look)
{
    const int handle = SelectedHandle();
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    if (!info)
        return false;
    // Copied before the change runs, as the entry is edited in place.
    std::unique_ptr<TEmbeddedInfo> before = info->clone();
    // A change that fails half-way (a picture that cannot be read) keeps what it stored, as
    // the field shows it; it is undone like any other.
    std::exception_ptr failure;
    // The exception is held back until the step is pushed, so that even a half-made change can be
    // undone.
    try {
        change(*info);
    } catch (...) {
        failure = std::current_exception();
    }
    FundoStack->push(new TChangeCommand(this, handle, field, std::move(before), info->clone(), look));
    // The first run of the step skips drawing and reporting, so both are done here, also when the
    // change failed.
    RefreshObject(handle, look);
    emit modified();
    // Thrown on only now, when entry, view and history agree again. The caller still has to handle
    // the error.
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deleting, keys and double clicks

TPageEditor::TTakenObject TPageEditor::TakeObject(int handle)
{
    TTakenObject taken;
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    if (!info)
        return taken;
    // The kind has to be read before Delete, which may destroy the entry. A kind below 0 in the
    // result means that nothing was taken.
    taken.kind = FcurrentInfos->getEmbeddedType(handle);
    // The last entry is destroyed: a copy brings it back.
    if (handle == FcurrentInfos->Count() - 1)
        taken.removed = info->clone();
    // A deleted GIF that kept animating would send frames to a handle without an object.
    if (auto *gif = embedded_cast<TGifEmbeddedInfo>(info))
        gif->stopTimer();
    ievPreview->RemoveObject(handle);
    // With entries 0 to 2, deleting 2 shortens the list, while deleting 0 only marks it, so 1 and
    // 2 keep their handles.
    FcurrentInfos->Delete(handle);
    return taken;
}

void TPageEditor::BringBackObject(int handle, const TTakenObject &taken)
{
    if (!FcurrentInfos || taken.kind < 0)
        return;
    if (taken.removed) {
        // A removed entry can return only to the end of the list. If handle 2 was taken, the count
        // must be 2 again, or the object would come back under another handle.
        if (FcurrentInfos->Count() != handle)
            return;
        // A clone goes in, so the step's record stays whole and the list owns its own object.
        FcurrentInfos->Add(taken.removed->clone());
    } else if (TEmbeddedInfo *marked = FcurrentInfos->getEmbeddedInfo(handle)) {
        marked->setIsDelete(false);
    } else {
        return;
    }
    TEmbeddedInfo *info = FcurrentInfos->getEmbeddedInfo(handle);
    info->setObjectId(handle);
    const bool box = taken.kind == int(TEmbeddedKind::Link);
    // The item was removed when the object was taken, so a new one is made under the old handle.
    // It must exist before ApplyGeometry and RefreshObject, which give up when they find no item.
    ievPreview->InsertObjectAt(handle, box ? TViewObjectKind::Box : TViewObjectKind::Picture);
    ApplyGeometry(handle, EntryRect(*info), false);
    // A new item has no look of its own yet, so the picture is drawn for every kind.
    RefreshObject(handle, TObjectLook::Picture);
    Reveal(handle);
}

void TPageEditor::btnDeleteLinesClick()
{
    const int handle = SelectedHandle();
    if (handle < 0 || !CurrentObjectInfo(handle))
        return;
    // The object goes during push(), and the step itself reports the change.
    FundoStack->push(new TPresenceCommand(this, handle, TPresenceCommand::TKind::Delete));
    // If the view still has a selection after the removal, the panel moves on to that object
    // instead of showing the deleted one.
    if (SelectedHandle() >= 0)
        ShowObjectProperties(SelectedHandle());
}

void TPageEditor::ievPreviewKeyUp(int key)
{
    if (key == Qt::Key_Delete)
        btnDeleteLinesClick();
}

void TPageEditor::ievPreviewObjectDblClick(int handle)
{
    TEmbeddedInfo *info = CurrentObjectInfo(handle);
    if (!info)
        return;
    switch (info->kind()) {
    case TEmbeddedKind::Image:
        FpnlProperty->btnSelImagePathClick();
        break;
    case TEmbeddedKind::Audio:
        // A file dialog makes sense only for a sound taken from a file; other sources ignore the
        // double click. Video below follows the same rule.
        if (static_cast<TAudioEmbeddedInfo *>(info)->resourceType() == ert_FromFile)
            FpnlProperty->btnSelAudioFileClick();
        break;
    case TEmbeddedKind::Video:
        if (static_cast<TVideoEmbeddedInfo *>(info)->resourceType() == ert_FromFile)
            FpnlProperty->btnSelVideoFileClick();
        break;
    case TEmbeddedKind::Gif:
        FpnlProperty->btnSelGifPathClick();
        break;
    case TEmbeddedKind::Text:
        actEditTextExecute();
        break;
    case TEmbeddedKind::Link:
        break;
    }
}

void TPageEditor::actEditTextExecute()
{
    auto *text = embedded_cast<TTextEmbeddedInfo>(SelectedInfo());
    if (!text)
        return;
    const QString value = InputText(text->text());
    // An empty answer counts as no change, so this dialog cannot blank a text.
    if (value.isEmpty() || value == text->text())
        return;
    // Capturing `value` by reference is fine because the change runs before ChangeSelectedObject
    // returns.
    ChangeSelectedObject(
        TObjectField::Text, [&value](TEmbeddedInfo &info) { static_cast<TTextEmbeddedInfo &>(info).setText(value); },
        TObjectLook::Picture);
    // The dialog's step is not merged with typing in the memo.
    SealTopCommand(FundoStack);
    // ChangeSelectedObject does not refill the panel. `text` is still valid because the entry was
    // changed in place.
    FpnlProperty->ShowObjectProperties(*text);
}
