#pragma once
// The main window as the window tests open it: a fresh work folder and settings, the window
// shown, a private folder for the test's files, and the small steps most tests take.

#include "MagazineFixture.h"

#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uMain.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uUserConfig.h"

#include <QAction>
#include <QObject>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Takes the place of the desktop's browser and file manager: records the addresses the program
// opens (QDesktopServices::setUrlHandler). A test that uses it includes "moc_MainWindowFixture.cpp".
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

struct TMainWindowFixture {
    std::unique_ptr<TfrmMain> Fform;
    std::unique_ptr<QTemporaryDir> Fdir;
    QString Fwork;

    // Call from init(): an empty work folder, new settings and a new window.
    void OpenWindow()
    {
        Fwork = GetWorkFolder();
        DeleteFolder(Fwork);
        Fdir = std::make_unique<QTemporaryDir>();
        UserSettings = std::make_unique<TUser>(Fwork + QStringLiteral("UserConfig"));
        NewWindow();
    }
    // Call from cleanup().
    void CloseWindow()
    {
        Fform.reset();
        UserSettings.reset();
        Fdir.reset();
    }
    // Another window on the same settings, as after a restart.
    void NewWindow()
    {
        Fform = std::make_unique<TfrmMain>();
        Fform->show();
        QVERIFY(QTest::qWaitForWindowExposed(Fform.get()));
    }

    QAction *act(const char *name) const { return Fform->findChild<QAction *>(QString::fromLatin1(name)); }
    template <typename T> T *child(const char *name) const
    {
        T *w = Fform->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QString path(const QString &name) const { return Fdir->filePath(name); }
    bool saveEnabled() const { return act("actSaveProject")->isEnabled(); }

    // A page as the page strip adds it (its picture made at `picture`), without the Add command
    // and its questions.
    void AddPage(const QString &picture)
    {
        auto page = std::make_unique<TImageInfo>();
        page->setResourceImage(MagazineFixture::MakePicture(picture));
        page->setResourceFile(picture);
        Fform->pageList()->appendNew(picture, std::move(page));
        Fform->UpdateCommands();
    }

    // Pictures of distinct sizes in the test's folder, added through the page commands.
    QStringList AddPictures(const QStringList &names)
    {
        QStringList paths;
        int width = 40;
        for (const QString &name : names)
            paths << MagazineFixture::MakePicture(path(name), Qt::darkCyan, QSize(width += 10, 60));
        Fform->pageCommands()->AddPages(paths, 0, QString());
        return paths;
    }
};
