#pragma once
// TPageEditor: the object editor of the page view. It keeps the view objects in step with the
// object list of the page shown (view handle h stands for list entry h), places objects with the
// tool strip, selects one object at a time, follows moves and resizes, deletes, opens the right
// editor on a double click, and feeds the property panel. Every change of an object goes
// through its undo stack; changes that count as unsaved emit `modified`.

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>

class QAction;
class QUndoStack;
class QWidget;
class TEditPageStrip;
class TEmbeddedInfo;
class TEmbeddedInfos;
class TObjectPropertyPanel;
class TPageView;

// The object properties a change touches. Successive changes of a typed field of one object
// merge into one undo step.
enum class TObjectField {
    Geometry,
    LinkType,
    LinkDest,
    Text,
    FontType,
    FontSize,
    FontColor,
    Bold,
    Italic,
    Underline,
    FillBackground,
    BackgroundColor,
    Transparency,
    ImagePath,
    ClickType,
    ClickDesc,
    AudioFromNet,
    AudioPath,
    PreviewImage,
    VideoFromNet,
    VideoPath,
    GifPath,
    GifInterval,
};

// What of the view object a property change redraws.
enum class TObjectLook {
    None,
    Alpha,
    Picture
};

class TPageEditor : public QObject
{
    Q_OBJECT
public:
    // The tool strip and the property panel are made here; `window` owns them and the dialogs.
    TPageEditor(TPageView *view, QWidget *window);
    ~TPageEditor() override;

    TPageView *view() const { return ievPreview; }
    TEditPageStrip *pnlEditPage() const { return FpnlEditPage; }
    TObjectPropertyPanel *pnlProperty() const { return FpnlProperty; }
    QUndoStack *undoStack() const { return FundoStack; }
    QAction *actUndo() const { return FactUndo; }
    QAction *actRedo() const { return FactRedo; }
    // Checkable: shows the tool strip and the property panel and puts the view in the select
    // mode; unchecked, hides them and returns the view to moving the page by hand.
    QAction *actEditObjects() const { return FactEditObjects; }

    // Program folder with the placeholder pictures under Resources/.
    void setProgramFolder(const QString &folder);
    QString programFolder() const { return FprogramFolder; }

    // Draws the page's objects; null when no page is shown. Any list drawn on the view (here or
    // by the page strip) becomes the one edited. Without a page finder the undo history then
    // starts afresh.
    void DrawPageObjects(TEmbeddedInfos *infos);
    // The page strip behind the view: shows the page of an object list (true when it is shown
    // afterwards). With it the undo history spans pages, and a step of another page shows that
    // page first.
    void setPageFinder(std::function<bool(const TEmbeddedInfos *)> showPage);
    // Makes the object list the one on the view, through the page finder; false when it cannot.
    bool ShowObjectsOf(const TEmbeddedInfos *infos);
    TEmbeddedInfos *currentInfos() const { return FcurrentInfos; }

    // The handle rule: entry h of the current list, none without a page or outside the list.
    TEmbeddedInfo *CurrentObjectInfo(int handle) const;
    // Its kind code, -1 when none.
    int CurrentObjectKind(int handle) const;
    // The first selected handle, -1 when nothing is selected.
    int SelectedHandle() const;
    TEmbeddedInfo *SelectedInfo() const { return CurrentObjectInfo(SelectedHandle()); }

    // Appends the entry for a view object just placed; returns its index (-1 without a page).
    int CreateObjectInfo(int handle, int kind);
    void RedrawTextObject(int handle);
    void EnableObjectTools(bool enabled);
    void EnablePositionFields(bool enabled);
    void ShowObjectProperties(int handle);

    // Changes the selected object through `change` as one undoable step, then redraws what
    // `look` names. Does nothing (false) when no object with an entry is selected. A failure
    // of `change` (QbError) is rethrown after the step is recorded with what was stored.
    bool ChangeSelectedObject(TObjectField field, const std::function<void(TEmbeddedInfo &)> &change, TObjectLook look);
    // A position field: 0 left, 1 top, 2 width, 3 height. The entry takes the value, the view
    // object the rounded value; a text is not rendered again.
    void SetSelectedCoordinate(int which, double value);

    // Opens the multi-line text dialog for the selected text object.
    void actEditTextExecute();
    void btnDeleteLinesClick();

    // Used by the undo steps. An object taken away: its kind (-1 when there was none) and,
    // when its entry was the last and so destroyed, a copy of it.
    struct TTakenObject {
        int kind = -1;
        std::shared_ptr<TEmbeddedInfo> removed;
    };
    // Removes the view object and deletes the entry by the list's rule.
    TTakenObject TakeObject(int handle);
    // Puts a taken object back at its handle.
    void BringBackObject(int handle, const TTakenObject &taken);
    void ApplyGeometry(int handle, const QRectF &rect, bool renderText);
    void RefreshObject(int handle, TObjectLook look);
    // Selects the object and shows it in the panel, so an undone step is seen where it happens.
    void Reveal(int handle);
    void EmitModified() { emit modified(); }

signals:
    // A change that the magazine must be saved for.
    void modified();

private:
    void btnToolClick(int tool);
    void actEditObjectsExecute(bool on);
    void ievPreviewNewObject(int handle);
    void ievPreviewSelectObject();
    void ievPreviewObjectMoveResize(int handle);
    void ievPreviewObjectDblClick(int handle);
    void ievPreviewKeyUp(int key);
    void ievPreviewObjectsCleared();
    void ievPreviewObjectsDrawn(TEmbeddedInfos *infos);
    void ApplyTemplate(int tool);

    TPageView *ievPreview;
    QWidget *Fwindow;
    TEditPageStrip *FpnlEditPage;
    TObjectPropertyPanel *FpnlProperty;
    QUndoStack *FundoStack;
    QAction *FactUndo;
    QAction *FactRedo;
    QAction *FactEditObjects;
    QString FprogramFolder;
    TEmbeddedInfos *FcurrentInfos = nullptr;
    std::function<bool(const TEmbeddedInfos *)> FshowPage;
    // Kind of the add button that placed the object being created.
    int FplacingKind = -1;
    bool FinSelection = false;
};
