#pragma once
// TAudioSearchZoom: the three small pieces of the page tabs that work on the current page: the
// page audio bar below the page view (with a local listening test), the "Text for search" tab,
// and the zoom bar above the page view with the view's two mouse modes.

#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TImageInfo;
class TPageAudioPlayer;
class TPageHost;
class TPageListCommands;
class TPageView;

class TAudioSearchZoom : public QObject
{
    Q_OBJECT
public:
    struct TControls {
        QTabWidget *pgcPages = nullptr;
        QWidget *tsPreview = nullptr;
        QWidget *tsSearch = nullptr;
        QWidget *tsCover = nullptr;
        TPageView *ievPreview = nullptr;
        QLabel *lblZoom = nullptr;
        QToolButton *btnCropZoom = nullptr;
        QToolButton *btnHand = nullptr;
        QLineEdit *edtAudio = nullptr;
        QPlainTextEdit *mmoSearchText = nullptr;
        QAction *actRunAudio = nullptr;
        QAction *actStopAudio = nullptr;
        QAction *actSelectAudio = nullptr;
        QAction *actClearAudio = nullptr;
        QAction *actFitWidth = nullptr;
        QAction *actFitHeight = nullptr;
        QAction *actReduction = nullptr;
        QAction *actZoomout = nullptr;
        QAction *actZoomin = nullptr;
    };

    // `window` is the parent of the dialogs; the pieces follow the current page of `pages`.
    TAudioSearchZoom(QWidget *window, TPageHost &host, TPageListCommands &pages, const TControls &controls);

    // The enabled state of the audio and zoom commands, and whether the search tab is offered.
    void UpdateCommands(bool hasPages);
    void UpdateSearchTab();
    void ShowZoom();

    void actRunAudioExecute();
    void actStopAudioExecute();
    void actSelectAudioExecute();
    void actClearAudioExecute();
    void actFitWidthExecute();
    void actFitHeightExecute();
    void actReductionExecute();
    void actZoominExecute();
    void actZoomoutExecute();

private:
    void ShowPageAudioAndSearchText(TImageInfo *page);
    void edtAudioKeyUp();
    void LoadSearchText(TImageInfo *page);
    void pgcPagesChange();
    void mmoSearchTextKeyUp();
    void ievPreviewZoomChanged();
    void tmrGetZoomTimer();
    void btnCropZoomClick();
    void btnHandClick();

    QWidget *Fwindow;
    TPageHost &Fhost;
    TPageListCommands &Fpages;
    TControls Fui;
    bool FloadingSearchText = false;
    TPageAudioPlayer *mpAudio = nullptr;
    QTimer *tmrGetZoom = nullptr;
};
