#pragma once
// The "Preview app" window: the template's reader runs on the magazine in an embedded web view
// inside a device frame, at the CSS size of a chosen phone or tablet. Its files come through the
// program's own address scheme, never a socket. The window follows the magazine: every change it
// is told of writes the preview again (after a short pause, so a run of edits writes once) and
// reloads the reader on the page selected in the strip.

#include "uCoverConfig.h"
#include "uImageInfoPool.h"

#include <QSize>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class TDeviceFrame;

// A device the preview can take the size of: its screen in CSS pixels, held upright, and how many
// of the device's pixels make one CSS pixel.
struct TPreviewDevice {
    QString name;
    QSize portrait;
    double pixelRatio = 1;
    bool tablet = false;
};

// Common phones and tablets, phones first.
const std::vector<TPreviewDevice> &PreviewDevices();

// Answers the preview's addresses (quillbox-preview://magazine/<file>) with the files of one
// folder; anything outside it, or any method but GET, is refused.
class TPreviewSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void setFolder(const QString &folder) { Ffolder = folder; }
    QString folder() const { return Ffolder; }
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString Ffolder;
};

class TfrmAppPreview : public QWidget
{
    Q_OBJECT
public:
    // What the preview shows, asked for again at each refresh.
    struct TSource {
        std::function<TImageInfoList()> pages;
        std::function<TCoverConfig()> cover;
        // Index of the page selected in the strip; -1: none.
        std::function<int()> selectedPage;
    };

    explicit TfrmAppPreview(TSource source, QWidget *parent = nullptr);
    ~TfrmAppPreview() override;

    // Writes the preview and loads it. Throws QbError with the text for the user.
    void Refresh();
    // The magazine changed: refreshes after a short pause, once for a run of changes. A failed
    // refresh keeps the last preview and shows why in the window.
    void ScheduleRefresh();
    // The strip's selection changed: the reader goes to that page, without writing anything.
    void ShowSelectedPage();

    void setDevice(int index);
    void setLandscape(bool landscape);
    int device() const;
    bool landscape() const;
    // The device's screen in CSS pixels as currently turned.
    QSize cssSize() const;

    QWebEngineView *view() const { return Fview; }
    QString folder() const;
    // The web edition "Open in browser" wrote last; empty before.
    QString browserSite() const { return FbrowserSite; }

    // Writes a web edition into the program's private temporary folder and opens its page in the
    // desktop's browser.
    void OpenInBrowser();

signals:
    // The reader, loaded, shows the page of this index (-1: where it starts by itself).
    void pageShown(int page);

private:
    void ApplyDevice();
    void LoadReader();
    void GoToSelectedPage(int attempt = 0);
    void ShowProblem(const QString &text);

    TSource Fsource;
    QWebEngineProfile *Fprofile;
    TPreviewSchemeHandler *Fhandler;
    QWebEngineView *Fview;
    TDeviceFrame *Fframe;
    QComboBox *cbDevice;
    QComboBox *cbOrientation;
    QLabel *lblSize;
    QLabel *lblProblem;
    QPushButton *btnOpenInBrowser;
    QTimer *tmrRefresh;
    // The folder written last (the handler serves it) and the one before, which goes once the
    // reader has left it.
    QString Ffolder;
    QString FbrowserSite;
    QString FbrowserFolder;
    // Counts the reader's loads, so that what was asked of an earlier one is dropped.
    int FloadNumber = 0;
    bool Floaded = false;
};
