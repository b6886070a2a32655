#include "uAppPreviewWindow.h"

#include "uAppPreview.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"
#include "uWebEdition.h"
#include "uWebEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

namespace {

constexpr int kMsgPreviewBehind = 366;
constexpr int kMsgDeviceSize = 367;

// The host of every preview address; the files lie under it as in the folder.
constexpr const char *kHost = "magazine";
// Edits come in runs (typing, dragging): one refresh once they pause.
constexpr int kRefreshPause = 250;
// How often a loaded reader is asked whether it is ready, 50 ms apart.
constexpr int kReadyChecks = 1200;
// The bezel around the screen, in the window's pixels.
constexpr int kBezel = 14;

QUrl PreviewUrl(const QString &file)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kPreviewScheme));
    url.setHost(QString::fromLatin1(kHost));
    url.setPath(QLatin1Char('/') + file);
    return url;
}

// The reader's links to web sites and mail go to the desktop's programs: web and mail addresses
// only, since the magazine's data says where they lead.
void OpenOutside(QWidget *owner, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        ShellOpenOrShow(owner, url.toString());
}

// A page the reader opens with window.open: its address goes out, and the page is never shown.
class TOutsidePage : public QWebEnginePage
{
public:
    TOutsidePage(QWebEngineProfile *profile, QWidget *owner) : QWebEnginePage(profile, owner), Fowner(owner) { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        OpenOutside(Fowner, url);
        deleteLater();
        return false;
    }

private:
    QWidget *Fowner;
};

// The reader's own page: addresses outside the preview leave it for the desktop's programs.
class TReaderPage : public QWebEnginePage
{
public:
    TReaderPage(QWebEngineProfile *profile, QWidget *owner) : QWebEnginePage(profile, owner), Fowner(owner) { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme() == QLatin1String(kPreviewScheme) || !isMainFrame || url.scheme() == QLatin1String("data")
            || url.scheme() == QLatin1String("blob") || url.scheme() == QLatin1String("about"))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        OpenOutside(Fowner, url);
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return new TOutsidePage(profile(), Fowner); }

private:
    QWidget *Fowner;
};

} // namespace

// The dark case of a device around the view, with rounded corners.
class TDeviceFrame : public QWidget
{
public:
    explicit TDeviceFrame(QWidget *parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kBezel * 2, kBezel * 2);
        p.fillPath(body, QColor(0x20, 0x22, 0x26));
        p.setPen(QPen(QColor(0x55, 0x58, 0x5e), 2));
        p.drawPath(body);
    }
};

const std::vector<TPreviewDevice> &PreviewDevices()
{
    // Screens in CSS pixels and pixel ratios as the devices report them to their browsers.
    static const std::vector<TPreviewDevice> devices = {
        {QStringLiteral("Pixel 7"), QSize(412, 915), 2.625, false},
        {QStringLiteral("Galaxy S8"), QSize(360, 740), 4.0, false},
        {QStringLiteral("Galaxy A51"), QSize(412, 914), 2.625, false},
        {QStringLiteral("Nexus 5"), QSize(360, 640), 3.0, false},
        {QStringLiteral("Nexus 7"), QSize(600, 960), 2.0, true},
        {QStringLiteral("Galaxy Tab S4"), QSize(712, 1138), 2.25, true},
        {QStringLiteral("Pixel Tablet"), QSize(800, 1280), 2.0, true},
    };
    return devices;
}

void TPreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kHost) || Ffolder.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString path = apppreview::FileInFolder(Ffolder, url.path(QUrl::FullyDecoded).mid(1));
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray type = apppreview::ContentType(path);
    type.truncate(type.indexOf(';') < 0 ? type.size() : type.indexOf(';'));
    job->reply(type, file);
}

TfrmAppPreview::TfrmAppPreview(TSource source, QWidget *parent) : QWidget(parent, Qt::Window), Fsource(std::move(source))
{
    setObjectName(QStringLiteral("frmAppPreview"));
    setWindowTitle(QStringLiteral("Preview app"));
    setAttribute(Qt::WA_DeleteOnClose);
    EnsureWebEngineEnvironment();

    // A profile of its own that keeps nothing on disk: the scheme's handler belongs to it alone.
    Fprofile = new QWebEngineProfile(this);
    Fhandler = new TPreviewSchemeHandler(this);
    Fprofile->installUrlSchemeHandler(kPreviewScheme, Fhandler);

    auto *bar = new QHBoxLayout;
    cbDevice = new QComboBox(this);
    cbDevice->setObjectName(QStringLiteral("cbDevice"));
    for (const TPreviewDevice &d : PreviewDevices())
        cbDevice->addItem((d.tablet ? QStringLiteral("Tablet: ") : QStringLiteral("Phone: ")) + d.name);
    cbOrientation = new QComboBox(this);
    cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
    cbOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    lblSize = new QLabel(this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    auto *btnReload = new QPushButton(QStringLiteral("&Reload"), this);
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnOpenInBrowser = new QPushButton(QStringLiteral("Open in &browser"), this);
    btnOpenInBrowser->setObjectName(QStringLiteral("btnOpenInBrowser"));
    bar->addWidget(cbDevice);
    bar->addWidget(cbOrientation);
    bar->addWidget(lblSize, 1);
    bar->addWidget(btnReload);
    bar->addWidget(btnOpenInBrowser);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblProblem->hide();

    Fframe = new TDeviceFrame(this);
    Fview = new QWebEngineView(Fframe);
    Fview->setObjectName(QStringLiteral("wvReader"));
    Fview->setPage(new TReaderPage(Fprofile, Fview));
    Fview->move(kBezel, kBezel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(lblProblem);
    layout->addWidget(Fframe, 1, Qt::AlignCenter);

    tmrRefresh = new QTimer(this);
    tmrRefresh->setSingleShot(true);
    tmrRefresh->setInterval(kRefreshPause);
    connect(tmrRefresh, &QTimer::timeout, this, [this] {
        try {
            Refresh();
        } catch (const QbError &error) {
            ShowProblem(error.text());
        }
    });
    connect(cbDevice, &QComboBox::currentIndexChanged, this, [this] { ApplyDevice(); });
    connect(cbOrientation, &QComboBox::currentIndexChanged, this, [this] { ApplyDevice(); });
    connect(btnReload, &QPushButton::clicked, this, [this] { ScheduleRefresh(); });
    connect(btnOpenInBrowser, &QPushButton::clicked, this, &TfrmAppPreview::OpenInBrowser);
    connect(Fview, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok || Fview->url().scheme() != QLatin1String(kPreviewScheme))
            return;
        Floaded = true;
        GoToSelectedPage();
    });
    ApplyDevice();
}

TfrmAppPreview::~TfrmAppPreview()
{
    // The view goes before the profile and the files it reads.
    delete Fview;
    Fview = nullptr;
    if (!Ffolder.isEmpty())
        DeleteFolder(Ffolder);
    if (!FbrowserFolder.isEmpty())
        DeleteFolder(FbrowserFolder);
}

QString TfrmAppPreview::folder() const
{
    return Ffolder;
}

int TfrmAppPreview::device() const
{
    return cbDevice->currentIndex();
}

bool TfrmAppPreview::landscape() const
{
    return cbOrientation->currentIndex() == 1;
}

void TfrmAppPreview::setDevice(int index)
{
    cbDevice->setCurrentIndex(index);
}

void TfrmAppPreview::setLandscape(bool on)
{
    cbOrientation->setCurrentIndex(on ? 1 : 0);
}

QSize TfrmAppPreview::cssSize() const
{
    const TPreviewDevice &d = PreviewDevices()[size_t(qMax(0, device()))];
    return landscape() ? d.portrait.transposed() : d.portrait;
}

void TfrmAppPreview::ApplyDevice()
{
    const TPreviewDevice &d = PreviewDevices()[size_t(qMax(0, device()))];
    const QSize css = cssSize();
    // The device's CSS size, scaled down to fit this screen: the view's zoom keeps the page's
    // layout at the device's size whatever room the window has.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = s ? s->availableGeometry().size() - QSize(80, 160) : QSize(800, 600);
    const double scale = qBound(0.25, qMin(1.0, qMin(double(room.width()) / css.width(), double(room.height()) / css.height())), 1.0);
    const QSize shown(qRound(css.width() * scale), qRound(css.height() * scale));
    Fview->setZoomFactor(scale);
    Fview->setFixedSize(shown);
    Fframe->setFixedSize(shown + QSize(2 * kBezel, 2 * kBezel));
    lblSize->setText(Msg(kMsgDeviceSize, css.width(), css.height(),
                         QString::number(d.pixelRatio)));

    // The reader draws its pictures for the device's pixels, as on the device.
    QWebEngineScriptCollection &scripts = Fview->page()->scripts();
    for (const QWebEngineScript &old : scripts.find(QStringLiteral("devicePixelRatio")))
        scripts.remove(old);
    QWebEngineScript ratio;
    ratio.setName(QStringLiteral("devicePixelRatio"));
    ratio.setInjectionPoint(QWebEngineScript::DocumentCreation);
    ratio.setWorldId(QWebEngineScript::MainWorld);
    ratio.setRunsOnSubFrames(false);
    ratio.setSourceCode(QStringLiteral("Object.defineProperty(window, 'devicePixelRatio', "
                                       "{ get: function () { return %1; }, configurable: true });")
                            .arg(d.pixelRatio));
    scripts.insert(ratio);
    if (!Ffolder.isEmpty())
        LoadReader();
}

void TfrmAppPreview::ShowProblem(const QString &text)
{
    lblProblem->setText(Msg(kMsgPreviewBehind, text));
    lblProblem->setVisible(!text.isEmpty());
}

void TfrmAppPreview::Refresh()
{
    tmrRefresh->stop();
    const QString parent = GetTempWorkFolder() + QStringLiteral("Preview/");
    QDir().mkpath(parent);
    QTemporaryDir dir(parent + QStringLiteral("app-XXXXXX"));
    if (!dir.isValid())
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created: %2").arg(parent, dir.errorString()));
    const QString written = IncludeSlash(dir.path());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        apppreview::WritePreviewFolder(written, Fsource.pages(), Fsource.cover(), *UserSettings);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw; // dir removes what was written
    }
    QApplication::restoreOverrideCursor();
    dir.setAutoRemove(false);
    // The reader is loaded again from the new folder; what it still reads of the old one at this
    // moment it does not need any more.
    const QString old = Ffolder;
    Ffolder = written;
    Fhandler->setFolder(written);
    if (!old.isEmpty())
        DeleteFolder(old);
    ShowProblem(QString());
    LoadReader();
}

void TfrmAppPreview::ScheduleRefresh()
{
    tmrRefresh->start();
}

void TfrmAppPreview::LoadReader()
{
    Floaded = false;
    ++FloadNumber;
    Fview->setUrl(PreviewUrl(QString::fromLatin1(apppreview::kEntryPage)));
}

void TfrmAppPreview::ShowSelectedPage()
{
    if (Floaded)
        GoToSelectedPage();
}

void TfrmAppPreview::GoToSelectedPage(int attempt)
{
    const int page = Fsource.selectedPage ? Fsource.selectedPage() : -1;
    // Once the reader has read its data files: past the cover, when there is one, to the page.
    const QString script = QStringLiteral(R"((function (page) {
  if (!document.body || document.body.getAttribute("data-ready") !== "1") return false;
  if (page >= 0) {
    var reader = document.getElementById("reader");
    if (reader && reader.classList.contains("hidden")) document.getElementById("btnStart").click();
    QB.goTo(page);
  }
  return true;
})(%1))")
                               .arg(page);
    const int load = FloadNumber;
    Fview->page()->runJavaScript(script, [this, load, page, attempt](const QVariant &done) {
        if (load != FloadNumber)
            return; // the reader was loaded again meanwhile
        if (done.toBool()) {
            emit pageShown(page);
            return;
        }
        // A reader that never gets ready (it says why on its page) is not asked for ever.
        if (attempt >= kReadyChecks)
            return;
        QTimer::singleShot(50, this, [this, load, attempt] {
            if (load == FloadNumber)
                GoToSelectedPage(attempt + 1);
        });
    });
}

void TfrmAppPreview::OpenInBrowser()
{
    const QString parent = GetTempWorkFolder() + QStringLiteral("Preview/");
    QDir().mkpath(parent);
    QTemporaryDir dir(parent + QStringLiteral("web-XXXXXX"));
    if (!dir.isValid()) {
        ShowError(this, QStringLiteral("The folder \"%1\" cannot be created: %2").arg(parent, dir.errorString()));
        return;
    }
    const QString site = IncludeSlash(dir.path()) + QStringLiteral("site");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        webedition::WriteWebEdition(site, Fsource.pages(), Fsource.cover(), *UserSettings);
    } catch (const QbError &error) {
        QApplication::restoreOverrideCursor();
        ShowError(this, error.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    dir.setAutoRemove(false);
    // One site at a time: the browser may still read the one before until it is replaced here.
    if (!FbrowserFolder.isEmpty())
        DeleteFolder(FbrowserFolder);
    FbrowserFolder = dir.path();
    FbrowserSite = site + QStringLiteral("/index.html");
    ShellOpenOrShow(this, FbrowserSite);
}
