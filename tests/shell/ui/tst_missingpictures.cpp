// Pages whose picture has gone (a moved disk, a renamed folder) driven through the main window
// offscreen: they load in their place with everything stored with them, the strip and the page
// view show them as missing, the window says how many there are and looks for them in a folder,
// and a save writes them back as they were.

#include "MagazineFixture.h"

#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uPageView.h"
#include "uProjectCommands.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

using namespace MagazineFixture;

namespace {

// Answers the modal windows as they come up, one step per window, in order.
class TModalSteps
{
public:
    using TStep = std::function<void(QWidget *)>;

    explicit TModalSteps(std::deque<TStep> steps) : Fsteps(std::move(steps))
    {
        Fpoll.setInterval(10);
        QObject::connect(&Fpoll, &QTimer::timeout, &Fpoll, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == Fanswered || Fsteps.empty())
                return;
            Fanswered = modal;
            TStep step = std::move(Fsteps.front());
            Fsteps.pop_front();
            step(modal);
        });
        Fpoll.start();
    }
    bool done() const { return Fsteps.empty(); }

    // A file or folder dialog: goes to path's folder and accepts path (a folder dialog accepts
    // the folder it shows). A file that the dialog has not listed yet is tried again.
    static TStep Choose(const QString &path, bool folder = false)
    {
        return [path, folder](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY2(dialog, modal->metaObject()->className());
            dialog->setDirectory(folder ? path : QFileInfo(path).absolutePath());
            if (folder) {
                QMetaObject::invokeMethod(dialog, "accept");
                return;
            }
            AcceptWhenListed(dialog, QFileInfo(path).fileName(), 500);
        };
    }

private:
    static void AcceptWhenListed(QPointer<QFileDialog> dialog, const QString &name, int triesLeft)
    {
        if (!dialog || !dialog->isVisible() || triesLeft == 0)
            return;
        dialog->selectFile(name);
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); edit && edit->text() != name)
            edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
        QTimer::singleShot(10, [dialog, name, triesLeft] { AcceptWhenListed(dialog, name, triesLeft - 1); });
    }

    std::deque<TStep> Fsteps;
    QPointer<QWidget> Fanswered;
    QTimer Fpoll;
};

// The <images> part of a project file, as written.
QByteArray ImagesPart(const QString &projectFile)
{
    const QByteArray text = ReadAll(projectFile);
    const int from = text.indexOf("<images>");
    const int to = text.indexOf("</images>");
    return from >= 0 && to > from ? text.mid(from, to - from) : QByteArray();
}

} // namespace

class TestMissingPictures : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TfrmMain> Fform;
    std::unique_ptr<QTemporaryDir> Fdir;

    QString path(const QString &name) const { return Fdir->filePath(name); }
    QAction *act(const char *name) const { return Fform->findChild<QAction *>(QString::fromLatin1(name)); }
    TPageList *pages() const { return Fform->pageList(); }
    TPageView *view() const { return Fform->findChild<TPageView *>(QStringLiteral("ievPreview")); }
    TThumbnailStrip *strip() const { return Fform->findChild<TThumbnailStrip *>(QStringLiteral("iemFiles")); }

    // A saved magazine of three pages from pictures in "pictures/": the middle page has a sound,
    // a search text, a link and a text object; the first has a link. Returns the project file.
    QString SaveThreePageMagazine()
    {
        QStringList pictures;
        int width = 40;
        for (const char *name : {"p1.png", "p2.png", "p3.png"})
            pictures << MakePicture(path(QStringLiteral("pictures/") + QLatin1String(name)), Qt::darkCyan,
                                    QSize(width += 10, 60));
        Fform->pageCommands()->AddPages(pictures, kPageFromImage, QString());
        TImageInfo *middle = pages()->page(1);
        middle->setAudioFile(MakeFile(path(QStringLiteral("pictures/p2.wav")), "RIFF"));
        middle->setSearchText(QStringLiteral("spring\nissue"));
        auto link = std::make_unique<TLinkEmbeddedInfo>();
        link->setLinkType(elk_web);
        link->setLinkDest(QStringLiteral("https://example.org/"));
        link->setParent_width(50);
        link->setParent_height(60);
        link->setLeft(1.25);
        link->setWidth(20);
        link->setHeight(10);
        middle->embeddedInfos().Add(std::move(link));
        auto text = std::make_unique<TTextEmbeddedInfo>();
        text->setText(QStringLiteral("Hello"));
        text->setTop(7.5);
        text->setWidth(30);
        text->setHeight(12);
        middle->embeddedInfos().Add(std::move(text));
        auto first = std::make_unique<TLinkEmbeddedInfo>();
        first->setLinkDest(QStringLiteral("2"));
        pages()->page(0)->embeddedInfos().Add(std::move(first));
        const QString project = path(QStringLiteral("projects/Spring.xml"));
        QDir().mkpath(QFileInfo(project).absolutePath());
        if (!Fform->projectCommands()->SaveProjectFile(project))
            return QString();
        return project;
    }

    // Starts on a new magazine and loads the project through the Load command, answering its
    // file dialog; the modal windows after it are answered by `after`.
    void LoadThroughTheCommand(const QString &project, std::deque<TModalSteps::TStep> after)
    {
        Fform->NewMagazine();
        after.push_front(TModalSteps::Choose(project));
        TModalSteps steps(std::move(after));
        act("actLoadProject")->trigger();
        QVERIFY2(steps.done(), "a window that was expected did not open");
    }

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void init()
    {
        DeleteFolder(GetWorkFolder());
        Fdir = std::make_unique<QTemporaryDir>();
        QVERIFY(Fdir->isValid());
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
        Fform = std::make_unique<TfrmMain>();
        Fform->show();
    }

    void cleanup()
    {
        Fform.reset();
        UserSettings.reset();
        Fdir.reset();
    }

    // The middle page's picture and sound are gone: the load keeps the page in its place with
    // its objects, sound and search text, says so once, shows the page as missing, and a save
    // writes every page back as the file had it.
    void missingPictureRoundTrips()
    {
        const QString project = SaveThreePageMagazine();
        QVERIFY(!project.isEmpty());
        const QByteArray before = ImagesPart(project);
        QVERIFY(before.contains("p2.png"));
        const QString gone = path(QStringLiteral("pictures/p2.png"));
        QVERIFY(QFile::remove(gone));
        QVERIFY(QFile::remove(path(QStringLiteral("pictures/p2.wav"))));

        QString told;
        LoadThroughTheCommand(project, {[&told](QWidget *modal) {
                                  auto *box = qobject_cast<QMessageBox *>(modal);
                                  QVERIFY(box);
                                  told = box->text();
                                  box->button(QMessageBox::Close)->click();
                              }});
        QCOMPARE(told, Msg(250, 1, gone));
        QCOMPARE(pages()->count(), 3);
        QCOMPARE(pages()->missingPictureRows(), QList<int>({1}));
        const TImageInfo *middle = pages()->page(1);
        QCOMPARE(middle->resourceImage(), gone);
        QCOMPARE(middle->resourceFile(), gone);
        QCOMPARE(middle->audioFile(), path(QStringLiteral("pictures/p2.wav")));
        QCOMPARE(middle->searchText(), QStringLiteral("spring\nissue"));
        QCOMPARE(middle->embeddedInfos().Count(), 2);
        QCOMPARE(pages()->page(0)->embeddedInfos().Count(), 1);
        QVERIFY(!act("actSaveProject")->isEnabled());

        // The strip and the page view show the page as missing, with its path.
        QVERIFY(strip()->model()->index(1, 0).data(TPageList::PictureMissingRole).toBool());
        strip()->selectOnly(1);
        QVERIFY(!view()->hasImage());
        QCOMPARE(view()->message(), Msg(247, gone, Msg(253)));
        auto *audio = Fform->findChild<QLineEdit *>(QStringLiteral("edtAudio"));
        QCOMPARE(audio->text(), middle->audioFile());

        const QString again = path(QStringLiteral("projects/Again.xml"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(again));
        QCOMPARE(ImagesPart(again), before);
    }

    // "Look for them in a folder..." finds a moved picture by its name in any letter case below
    // the chosen folder; the page shows it, Save is enabled, and what is still missing is
    // offered again.
    void lookingInAFolderRelocates()
    {
        const QString project = SaveThreePageMagazine();
        QVERIFY(!project.isEmpty());
        const QString moved = path(QStringLiteral("moved/"));
        QVERIFY(QDir().mkpath(moved + QStringLiteral("deep")));
        QVERIFY(QFile::rename(path(QStringLiteral("pictures/p1.png")), moved + QStringLiteral("deep/P1.PNG")));
        QVERIFY(QFile::remove(path(QStringLiteral("pictures/p3.png"))));

        QStringList told;
        const auto look = [&told](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            told << box->text();
            auto *button = box->findChild<QPushButton *>(QStringLiteral("btnLookForPictures"));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Look for them in a folder..."));
            button->click();
        };
        const auto close = [&told](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            told << box->text();
            box->button(QMessageBox::Close)->click();
        };
        LoadThroughTheCommand(project, {look, TModalSteps::Choose(moved, true), close});
        QCOMPARE(told.size(), 2);
        const QString stillGone = path(QStringLiteral("pictures/p3.png"));
        QCOMPARE(told[0], Msg(250, 2, path(QStringLiteral("pictures/p1.png")) + QLatin1Char('\n') + stillGone));
        QVERIFY2(told[1].startsWith(Msg(251, 1, 2, QDir(moved).absolutePath())), qPrintable(told[1]));
        QVERIFY2(told[1].endsWith(Msg(250, 1, stillGone)), qPrintable(told[1]));

        QCOMPARE(pages()->fileName(0), moved + QStringLiteral("deep/P1.PNG"));
        QCOMPARE(pages()->page(0)->resourceFile(), moved + QStringLiteral("deep/P1.PNG"));
        QCOMPARE(pages()->missingPictureRows(), QList<int>({2}));
        QVERIFY(act("actSaveProject")->isEnabled());
        // The first page is current: it is shown with its picture now, and so is its thumbnail.
        QCOMPARE(strip()->currentRow(), 0);
        QVERIFY(view()->hasImage());
        QCOMPARE(view()->imageSize(), QSize(50, 60));
        QTRY_VERIFY_WITH_TIMEOUT(strip()->thumbnailShown(0), 30000);
    }
};

QTEST_MAIN(TestMissingPictures)
#include "tst_missingpictures.moc"
