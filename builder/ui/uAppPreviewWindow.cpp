#include "uAppPreviewWindow.h"

#include "uAppPreview.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uUserConfig.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#ifdef QB_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

TAppPreviewLauncher::TAppPreviewLauncher(QObject *parent) : QObject(parent)
{
}

TAppPreviewLauncher::~TAppPreviewLauncher()
{
#ifdef QB_HAVE_WEBENGINE
    // Its pages come from the server that goes now.
    if (Fwindow)
        Fwindow->close();
#endif
    Discard();
}

QString TAppPreviewLauncher::folder() const
{
    return Ffolder;
}

QUrl TAppPreviewLauncher::url() const
{
    return Fserver ? Fserver->url() : QUrl();
}

void TAppPreviewLauncher::Discard()
{
    Fserver.reset();
    if (!Ffolder.isEmpty())
        DeleteFolder(Ffolder);
    Ffolder.clear();
}

QUrl TAppPreviewLauncher::Prepare(const TImageInfoList &pages, const TCoverConfig &cover)
{
    Discard();
    const QString parent = GetTempWorkFolder() + QStringLiteral("Preview/");
    QDir().mkpath(parent);
    QTemporaryDir dir(parent + QStringLiteral("app-XXXXXX"));
    if (!dir.isValid())
        throw QbError(QStringLiteral("The folder \"%1\" cannot be created: %2").arg(parent, dir.errorString()));
    dir.setAutoRemove(false);
    Ffolder = IncludeSlash(dir.path());
    try {
        apppreview::WritePreviewFolder(Ffolder, pages, cover, *UserSettings);
    } catch (...) {
        Discard();
        throw;
    }
    Fserver = std::make_unique<TPreviewServer>(Ffolder);
    QString reason;
    if (!Fserver->start(&reason)) {
        Discard();
        throw QbError(QStringLiteral("The preview cannot be served: %1").arg(reason));
    }
    return Fserver->openingUrl();
}

void TAppPreviewLauncher::Show(QWidget *parent, const TImageInfoList &pages, const TCoverConfig &cover)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QUrl address;
    try {
        address = Prepare(pages, cover);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (open) {
        open(address);
        return;
    }
#ifdef QB_HAVE_WEBENGINE
    if (!Fwindow) {
        auto *view = new QWebEngineView;
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setObjectName(QStringLiteral("frmAppPreview"));
        view->setWindowTitle(QStringLiteral("Preview app"));
        // About a phone's screen in portrait.
        view->resize(420, 760);
        Fwindow = view;
    }
    Q_UNUSED(parent)
    static_cast<QWebEngineView *>(Fwindow.data())->setUrl(address);
    Fwindow->show();
    Fwindow->raise();
    Fwindow->activateWindow();
#else
    // The server keeps running: without a browser the user can still open the address by hand.
    ShellOpenOrShow(parent, address.toString());
#endif
}
