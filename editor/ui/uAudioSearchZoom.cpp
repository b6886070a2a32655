/*
 * Ties an audio bar, a search-text editor and a zoom bar to the page that Fpages reports as shown.
 * Each pageShown signal stops a playing sound and loads the fields from the page. Edits travel the
 * other way into the TImageInfo, and Fhost.MarkChanged is called only when a value really differs.
 * Loading must not count as editing: the audio field relies on a signal that fires for user edits
 * alone, the search text on FloadingSearchText. Zoom changes go through the view, and ShowZoom
 * reads the result back from it.
 */
#include "uAudioSearchZoom.h"

#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uPageAudio.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uPageRules.h"
#include "uPageView.h"
#include "uUserConfig.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kMsgNoAudioOutput = 365;

} // namespace

// The control pointers are copied and used without null checks, so the caller has to fill in the
// whole struct first. The timer and the player are children of this object and are destroyed with
// it.
TAudioSearchZoom::TAudioSearchZoom(QWidget *window, TPageHost &host, TPageListCommands &pages, const TControls &controls)
    : QObject(window), Fwindow(window), Fhost(host), Fpages(pages), Fui(controls)
{
    setObjectName(QStringLiteral("audioSearchZoom"));
    const std::pair<QAction *, void (TAudioSearchZoom::*)()> commands[] = {
        {Fui.actRunAudio, &TAudioSearchZoom::actRunAudioExecute},
        {Fui.actStopAudio, &TAudioSearchZoom::actStopAudioExecute},
        {Fui.actSelectAudio, &TAudioSearchZoom::actSelectAudioExecute},
        {Fui.actClearAudio, &TAudioSearchZoom::actClearAudioExecute},
        {Fui.actFitWidth, &TAudioSearchZoom::actFitWidthExecute},
        {Fui.actFitHeight, &TAudioSearchZoom::actFitHeightExecute},
        {Fui.actReduction, &TAudioSearchZoom::actReductionExecute},
        {Fui.actZoomout, &TAudioSearchZoom::actZoomoutExecute},
        {Fui.actZoomin, &TAudioSearchZoom::actZoominExecute},
    };
    for (const auto &[action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    connect(&Fpages, &TPageListCommands::pageShown, this, &TAudioSearchZoom::ShowPageAudioAndSearchText);

    // The page view and the zoom bar.
    tmrGetZoom = new QTimer(this);
    tmrGetZoom->setObjectName(QStringLiteral("tmrGetZoom"));
    // Starting a running timer restarts it, so a burst of zoom signals leads to one ShowZoom, 50
    // ms after the last of them.
    tmrGetZoom->setSingleShot(true);
    tmrGetZoom->setInterval(50);
    connect(tmrGetZoom, &QTimer::timeout, this, &TAudioSearchZoom::tmrGetZoomTimer);
    connect(Fui.ievPreview, &TPageView::zoomIn, this, &TAudioSearchZoom::ievPreviewZoomChanged);
    connect(Fui.ievPreview, &TPageView::zoomOut, this, &TAudioSearchZoom::ievPreviewZoomChanged);
    connect(Fui.ievPreview, &TPageView::refitted, this, &TAudioSearchZoom::ShowZoom);
    connect(Fui.btnCropZoom, &QToolButton::clicked, this, &TAudioSearchZoom::btnCropZoomClick);
    connect(Fui.btnHand, &QToolButton::clicked, this, &TAudioSearchZoom::btnHandClick);

    // The page audio bar: the run and stop buttons share one place.
    mpAudio = new TPageAudioPlayer(this);
    connect(mpAudio, &TPageAudioPlayer::errorText, this, [this](const QString &text) { ShowError(Fwindow, text); });
    // A sound closed by a fault puts the bar back to Run before the error is shown.
    connect(mpAudio, &TPageAudioPlayer::closed, this, &TAudioSearchZoom::actStopAudioExecute);
    // Stop is only ever visible while a sound plays.
    Fui.actStopAudio->setEnabled(true);
    // A tool button does not hide itself when its default action becomes invisible. The two
    // buttons are therefore found by their action, set to its present state once, and then follow
    // visibleChanged.
    for (QToolButton *button : Fui.edtAudio->parentWidget()->findChildren<QToolButton *>()) {
        QAction *action = button->defaultAction();
        if (action == Fui.actRunAudio || action == Fui.actStopAudio) {
            button->setVisible(action->isVisible());
            connect(action, &QAction::visibleChanged, button,
                    [button, action] { button->setVisible(action->isVisible()); });
        }
    }
    // Any path may be typed or pasted: a drive letter's colon, or characters this system
    // allows in file names. "Run" stays disabled until the text names an existing file.
    connect(Fui.edtAudio, &QLineEdit::textEdited, this, &TAudioSearchZoom::edtAudioKeyUp);
    // Unlike textEdited, textChanged also fires when a page's file is loaded or chosen in code, so
    // the Run command is reconsidered in those cases too.
    connect(Fui.edtAudio, &QLineEdit::textChanged, this, [this] { Fhost.UpdateCommands(); });

    // The search text tab.
    connect(Fui.pgcPages, &QTabWidget::currentChanged, this, &TAudioSearchZoom::pgcPagesChange);
    connect(Fui.mmoSearchText, &QPlainTextEdit::textChanged, this, &TAudioSearchZoom::mmoSearchTextKeyUp);
}

void TAudioSearchZoom::UpdateCommands(bool hasPages)
{
    Fui.edtAudio->setReadOnly(!hasPages);
    Fui.actSelectAudio->setEnabled(hasPages);
    Fui.actClearAudio->setEnabled(hasPages);
    for (QAction *action : {Fui.actFitWidth, Fui.actFitHeight, Fui.actReduction})
        action->setEnabled(true);
    ShowZoom();
    Fui.btnCropZoom->setEnabled(true);
    Fui.btnHand->setEnabled(true);
    const QString audio = Fui.edtAudio->text().trimmed();
    // Blank text counts as no file, but the existence check takes the text untrimmed, the same
    // string that actRunAudioExecute hands to the player.
    Fui.actRunAudio->setEnabled(!audio.isEmpty() && QFileInfo::exists(Fui.edtAudio->text()));
    UpdateSearchTab();
}

void TAudioSearchZoom::ShowPageAudioAndSearchText(TImageInfo *page)
{
    // Without a page (a new magazine, or one loaded without pages) no earlier page's sound may
    // stay in the bar, where Run would still play it.
    actStopAudioExecute();
    Fui.edtAudio->setText(page ? page->audioFile() : QString());
    // With another tab in front the search text is left alone; pgcPagesChange loads it when the
    // tab is opened. Without a page the editor is emptied whichever tab is shown.
    if (!page || Fui.pgcPages->currentWidget() == Fui.tsSearch)
        LoadSearchText(page);
}

// ---------------------------------------------------------------------------------------------
// Page audio

void TAudioSearchZoom::actSelectAudioExecute()
{
    TImageInfo *page = Fpages.CurrentPage();
    if (!page)
        return;
    const QString start =
        UserSettings->imageAudioFile.isEmpty() ? QString() : QFileInfo(UserSettings->imageAudioFile).absolutePath();
    const QString file = AskFileName(Fwindow, QFileDialog::AcceptOpen, TFileKind::Audio, start);
    if (!file.isEmpty()) {
        UserSettings->imageAudioFile = file;
        SetPageAudio(page, file);
        // setText does not emit textEdited, so edtAudioKeyUp stays out of this and the page has to
        // be given its file by the call before.
        Fui.edtAudio->setText(file);
    }
    Fhost.UpdateCommands();
}

void TAudioSearchZoom::actClearAudioExecute()
{
    TImageInfo *page = Fpages.CurrentPage();
    if (!page)
        return;
    SetPageAudio(page, QString());
    Fui.edtAudio->clear();
    Fhost.UpdateCommands();
}

void TAudioSearchZoom::edtAudioKeyUp()
{
    TImageInfo *page = Fpages.CurrentPage();
    if (!page)
        return;
    // Half-typed paths are stored as well. The last one also decides the folder in which the next
    // file dialog starts.
    UserSettings->imageAudioFile = Fui.edtAudio->text();
    SetPageAudio(page, Fui.edtAudio->text());
}

void TAudioSearchZoom::SetPageAudio(TImageInfo *page, const QString &file)
{
    // The page's sound is part of the magazine: a change must be saved like any other.
    if (page->audioFile() == file)
        return;
    page->setAudioFile(file);
    Fhost.MarkChanged();
}

void TAudioSearchZoom::actRunAudioExecute()
{
    const QString file = Fui.edtAudio->text();
    if (file.trimmed().isEmpty() || !QFileInfo::exists(file))
        return;
    // When playing cannot start, the bar keeps showing Run and its fields stay editable.
    if (!mpAudio->Play(file))
        return;
    // Without a sound device the sound plays unheard and the bar would wait for Stop in silence.
    if (!TPageAudioPlayer::HasAudioOutput())
        Fhost.SetStatusText(Msg(kMsgNoAudioOutput));
    Fui.actRunAudio->setVisible(false);
    Fui.actStopAudio->setVisible(true);
    // The file must not change under a playing sound, so the field and both file commands are
    // locked until Stop.
    Fui.edtAudio->setReadOnly(true);
    Fui.actSelectAudio->setEnabled(false);
    Fui.actClearAudio->setEnabled(false);
}

void TAudioSearchZoom::actStopAudioExecute()
{
    // Stop being visible is the mark that a sound plays, so calls without one end here. The
    // visibility is switched before mpAudio->Stop(), so a closed signal raised during that call
    // would also end here instead of stopping twice.
    if (!Fui.actStopAudio->isVisible())
        return;
    Fui.actRunAudio->setVisible(true);
    Fui.actStopAudio->setVisible(false);
    mpAudio->Stop();
    // Nothing above unlocks the field and the file commands that Run locked; that is the work of
    // UpdateCommands.
    Fhost.UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Search text

void TAudioSearchZoom::LoadSearchText(TImageInfo *page)
{
    // Both clear() and setPlainText() emit textChanged at once. Without the flag, clearing would
    // reach mmoSearchTextKeyUp and store an empty text in the page.
    FloadingSearchText = true;
    Fui.mmoSearchText->clear();
    if (page)
        Fui.mmoSearchText->setPlainText(page->searchText());
    FloadingSearchText = false;
}

void TAudioSearchZoom::pgcPagesChange()
{
    TImageInfo *page = Fpages.CurrentPage();
    if (page && Fui.pgcPages->currentWidget() == Fui.tsSearch)
        LoadSearchText(page);
}

void TAudioSearchZoom::mmoSearchTextKeyUp()
{
    if (FloadingSearchText)
        return;
    TImageInfo *page = Fpages.CurrentPage();
    const QString text = Fui.mmoSearchText->toPlainText();
    // Equal text is not an edit, so the magazine is not marked as changed for it.
    if (!page || page->searchText() == text)
        return;
    page->setSearchText(text);
    Fhost.MarkChanged();
}

void TAudioSearchZoom::UpdateSearchTab()
{
    QTabWidget *tabs = Fui.pgcPages;
    // While the cover tab is in front nothing is switched, because the last step of this method
    // would pull the user over to the preview.
    if (tabs->currentWidget() == Fui.tsCover)
        return;
    const int searchTab = tabs->indexOf(Fui.tsSearch);
    const bool offered =
        Fpages.pageList()->count() > 0 && Fpages.HasSelection() && OffersSearchText(Fpages.CurrentPage());
    if (offered) {
        tabs->setTabVisible(searchTab, true);
        return;
    }
    tabs->setTabVisible(searchTab, false);
    // Hiding the current tab makes QTabWidget pick another one by itself, so the preview is chosen
    // explicitly afterwards.
    tabs->setCurrentWidget(Fui.tsPreview);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TAudioSearchZoom::ShowZoom()
{
    const double zoom = Fui.ievPreview->zoom();
    Fui.lblZoom->setText(ZoomLabel(zoom));
    // The limits themselves disable a command: at 3200 only zooming out is left, at 1 only zooming
    // in.
    Fui.actZoomin->setEnabled(zoom < kMaxZoom);
    Fui.actZoomout->setEnabled(zoom > kMinZoom);
}

void TAudioSearchZoom::actFitWidthExecute()
{
    Fui.ievPreview->FitWidth();
    ShowZoom();
}

void TAudioSearchZoom::actFitHeightExecute()
{
    Fui.ievPreview->FitHeight();
    ShowZoom();
}

void TAudioSearchZoom::actReductionExecute()
{
    Fui.ievPreview->setZoom(100);
    ShowZoom();
}

void TAudioSearchZoom::actZoominExecute()
{
    Fui.ievPreview->StepZoom(true);
    ShowZoom();
}

void TAudioSearchZoom::actZoomoutExecute()
{
    Fui.ievPreview->StepZoom(false);
    ShowZoom();
}

void TAudioSearchZoom::ievPreviewZoomChanged()
{
    // The label waits for the timer, while the commands are updated at once.
    tmrGetZoom->start();
    Fhost.UpdateCommands();
}

void TAudioSearchZoom::tmrGetZoomTimer()
{
    tmrGetZoom->stop();
    ShowZoom();
}

void TAudioSearchZoom::btnCropZoomClick()
{
    Fui.ievPreview->setMouseMode(TPageView::TMouseMode::CropZoom);
}

void TAudioSearchZoom::btnHandClick()
{
    Fui.ievPreview->setMouseMode(TPageView::TMouseMode::Hand);
}
