#pragma once
// TPageListCommands: the commands of the page strip. Adding pages (image files, a folder, a PDF,
// dropped files), selecting, moving, removing and clearing them, showing the current page on the
// page view, and the strip's share of the command states and the status text.
//
// The window that holds the strip builds the controls and the commands and hands them over; what
// the commands need back from it goes through TPageHost.

#include "uPageList.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QUndoStack;
class QWidget;
class TEmbeddedInfos;
class TImageInfo;
class TPageView;
class TThumbnailStrip;
enum class TPageMove;

// What the page commands ask of the window around them.
class TPageHost
{
public:
    virtual ~TPageHost() = default;
    // Locks (true) or unlocks the page and project commands while pages are added.
    virtual void SetBusy(bool busy) = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // Refreshes the enabled state of every command of the window.
    virtual void UpdateCommands() = 0;
    // The magazine has unsaved changes (the Save command becomes enabled).
    virtual void MarkChanged() = 0;
    // The program folder, against which the page objects' media files are found.
    virtual QString applicationPath() const = 0;
};

class TPageListCommands : public QObject
{
    Q_OBJECT
public:
    struct TControls {
        TThumbnailStrip *iemFiles = nullptr;
        TPageView *ievPreview = nullptr;
        QAction *actAddImageFiles = nullptr;
        QAction *actAddImageFolder = nullptr;
        QAction *actAddPDF = nullptr;
        QAction *actSelectAll = nullptr;
        QAction *actRemove = nullptr;
        QAction *actClear = nullptr;
        QAction *actMovefirst = nullptr;
        QAction *actMoveup = nullptr;
        QAction *actMovedown = nullptr;
        QAction *actMovelast = nullptr;
        // Triggered by any click in the strip: it leaves the cover settings.
        QAction *actCloseConfig = nullptr;
        // The window's undo history, shared with the object editor: adding, removing and
        // moving pages are steps in it. None: those commands cannot be undone.
        QUndoStack *undoStack = nullptr;
    };

    // The page order and selection an undo step goes back or forth to.
    struct TOrderState {
        QList<TPageEntry> entries;
        QList<int> selected;
        int current = -1;
    };

    // `window` is the parent of the dialogs; the strip shows `pageList`.
    TPageListCommands(QWidget *window, TPageHost &host, TPageList *pageList, const TControls &controls);

    TPageList *pageList() const { return FpageList; }
    // The strip's current page, or nullptr.
    TImageInfo *CurrentPage() const;
    int FirstSelectedIndex() const;
    int LastSelectedIndex() const;
    bool HasSelection() const;
    // Pixel size of the page image shown on the page view; 0 when none is shown.
    int imageWidth() const { return fImageWidth; }
    int imageHeight() const { return fImageHeight; }

    // Appends one page per path: resource type 0 and the path as its own source when
    // sourceFile is empty, else the given type, sourceFile and the path's position. Files
    // that are not readable pictures are named in a warning and left out; when nothing is left
    // the magazine stays as it was.
    void AddPages(const QStringList &paths, qint32 resourceType, const QString &sourceFile);
    // Appends the picture files among `paths`; the others are passed over.
    void WMDropFiles(const QStringList &paths);
    // Loads the current page into the page view with its sound, search text and objects.
    void ShowCurrentPage();
    // Draws a page's objects on the page view (read-only here).
    void DrawPageObjects(TEmbeddedInfos &infos);
    // Stops the frame timers of the GIF objects of every page in the strip.
    void StopAllGifs();
    // Empties the strip and the page view.
    void Clear();
    // Empties the strip and shows `pages` instead, the first one current.
    void ReplacePages(std::vector<std::unique_ptr<TImageInfo>> pages);
    // The enabled state of the strip commands and the status text.
    void UpdateCommands();
    // After a load: says how many pages' pictures are missing (nothing when none is) and offers
    // to look for them in a folder, as often as the user likes.
    void OfferToFindMissingPictures();
    // Looks for the missing pictures below folder and shows every page found again; a page
    // relocated is a change to save. Returns the number of pages relocated.
    int FindMissingPictures(const QString &folder);

    // Shows the page whose object list is `infos`, when it is in the strip; true when it is
    // the page shown afterwards.
    bool ShowPageOfObjects(const TEmbeddedInfos *infos);
    TOrderState OrderState() const;
    // Makes the strip show that order and selection again (an undo or redo step).
    void RestoreOrder(const TOrderState &state);

    void actAddImageFilesExecute();
    void actAddImageFolderExecute();
    void actAddPDFExecute();
    void actSelectAllExecute();
    void actRemoveExecute();
    void actClearExecute();
    void actMovefirstExecute();
    void actMoveupExecute();
    void actMovedownExecute();
    void actMovelastExecute();

signals:
    // A page was put on the page view; its sound and search text follow it. nullptr: no page
    // is shown any more (the strip was emptied), so nothing bound to a page may stay.
    void pageShown(TImageInfo *page);

private:
    void iemFilesClick();
    void iemFilesImageSelect();
    void ShowPage(TImageInfo *page);
    void MovePages(TPageMove move);
    // Records a change of the page order made since `before` as one undo step.
    void PushOrderChange(const QString &text, const TOrderState &before);
    // The undo history ends where the pages it names are gone or belong to another magazine.
    void ForgetHistory();
    void ForgetShownPage();
    // Empties the page view and every field bound to the page shown.
    void ShowNoPage();

    QWidget *Fwindow;
    TPageHost &Fhost;
    TPageList *FpageList;
    TControls Fui;
    // The page whose image and objects the page view shows.
    TImageInfo *FshownPage = nullptr;
    bool FchangingStrip = false;
    // The order before pages are dragged in the strip, until the drop is recorded.
    std::unique_ptr<TOrderState> FbeforeDrag;
    int fImageWidth = 0;
    int fImageHeight = 0;
};
