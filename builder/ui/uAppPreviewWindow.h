#pragma once
// The "Preview app" command's window side: writes the preview folder for the magazine, serves
// it and shows it, in a browser window of the program where it has a browser component and in
// the desktop's browser otherwise. One preview at a time: a new one replaces the last, and the
// folder goes when the next preview starts or the launcher is destroyed.

#include "uCoverConfig.h"
#include "uImageInfoPool.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;
class TPreviewServer;

class TAppPreviewLauncher : public QObject
{
    Q_OBJECT
public:
    explicit TAppPreviewLauncher(QObject *parent = nullptr);
    ~TAppPreviewLauncher() override;

    // Writes and serves the preview and opens it. Throws QbError with the text for the user.
    void Show(QWidget *parent, const TImageInfoList &pages, const TCoverConfig &cover);
    // Writes and serves the preview without opening it; answers the address to open it with,
    // whose token works once.
    QUrl Prepare(const TImageInfoList &pages, const TCoverConfig &cover);

    QString folder() const;
    // The entry page's address without a token: it answers the browser that opened the preview.
    QUrl url() const;

    // Opens the address; by default in the program's browser window or the desktop's browser.
    std::function<void(const QUrl &)> open;

private:
    void Discard();

    std::unique_ptr<TPreviewServer> Fserver;
    QString Ffolder;
#ifdef QB_HAVE_WEBENGINE
    QPointer<QWidget> Fwindow;
#endif
};
