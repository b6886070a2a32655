// Pages whose picture has gone (a moved disk, a renamed folder) driven through the main window
// offscreen: they load in their place with everything stored with them, the strip and the page
// view show them as missing, the window says how many there are and looks for them in a folder,
// and a save writes them back as they were.

#include "MainWindowFixture.h"
#include "common/ui/ModalHelpers.h"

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

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <memory>

using namespace MagazineFixture;

namespace {

// The <images> part of a project file, as written.
QByteArray ImagesPart(const QString &projectFile)
{
    const QByteArray text = ReadAll(projectFile);
    const int from = text.indexOf("<images>");
    const int to = text.indexOf("</images>");
    return from >= 0 && to > from ? text.mid(from, to - from) : QByteArray();
}

} // namespace

class TestMissingPictures : public QObject, TMainWindowFixture
{
    Q_OBJECT

private:
    TPageList *pages() const { return Fform->pageList(); }
    TPageView *view() const { return child<TPageView>("ievPreview"); }
    TThumbnailStrip *strip() const { return child<TThumbnailStrip>("iemFiles"); }

    // A saved magazine of three pages from pictures in "pictures/": the middle page has a sound,
    // a search text, a link and a text object; the first has a link. Returns the project file.
    QString SaveThreePageMagazine()
    {
        AddPictures({QStringLiteral("pictures/p1.png"), QStringLiteral("pictures/p2.png"),
                     QStringLiteral("pictures/p3.png")});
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

    // Starts on a new magazine and loads the project through the Load command, whose file
    // dialog is the first step of `script`.
    void LoadThroughTheCommand(TModalScript &script)
    {
        Fform->NewMagazine();
        script.start();
        act("actLoadProject")->trigger();
        QVERIFY2(script.done(), qPrintable(script.unexpected()));
    }

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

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

        TModalScript load;
        load.file(project).box(QMessageBox::Close);
        LoadThroughTheCommand(load);
        QCOMPARE(load.texts.value(1), Msg(250, 1, gone));
        QCOMPARE(pages()->count(), 3);
        QCOMPARE(pages()->missingPictureRows(), QList<int>({1}));
        const TImageInfo *middle = pages()->page(1);
        QCOMPARE(middle->resourceImage(), gone);
        QCOMPARE(middle->resourceFile(), gone);
        QCOMPARE(middle->audioFile(), path(QStringLiteral("pictures/p2.wav")));
        QCOMPARE(middle->searchText(), QStringLiteral("spring\nissue"));
        QCOMPARE(middle->embeddedInfos().Count(), 2);
        QCOMPARE(pages()->page(0)->embeddedInfos().Count(), 1);
        QVERIFY(!saveEnabled());

        // The strip and the page view show the page as missing, with its path.
        QVERIFY(strip()->model()->index(1, 0).data(TPageList::PictureMissingRole).toBool());
        strip()->selectOnly(1);
        QVERIFY(!view()->hasImage());
        QCOMPARE(view()->message(), Msg(247, gone, Msg(253)));
        QCOMPARE(child<QLineEdit>("edtAudio")->text(), middle->audioFile());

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

        TModalScript load;
        load.file(project).boxButton(QStringLiteral("btnLookForPictures")).folder(moved).box(QMessageBox::Close);
        LoadThroughTheCommand(load);
        const QString stillGone = path(QStringLiteral("pictures/p3.png"));
        QCOMPARE(load.texts.value(1), Msg(250, 2, path(QStringLiteral("pictures/p1.png")) + QLatin1Char('\n') + stillGone));
        QCOMPARE(load.texts.value(2), QStringLiteral("Look for them in a folder..."));
        const QString found = load.texts.value(3);
        QVERIFY2(found.startsWith(Msg(251, 1, 2, QDir(moved).absolutePath())), qPrintable(found));
        QVERIFY2(found.endsWith(Msg(250, 1, stillGone)), qPrintable(found));

        QCOMPARE(pages()->fileName(0), moved + QStringLiteral("deep/P1.PNG"));
        QCOMPARE(pages()->page(0)->resourceFile(), moved + QStringLiteral("deep/P1.PNG"));
        QCOMPARE(pages()->missingPictureRows(), QList<int>({2}));
        QVERIFY(saveEnabled());
        // The first page is current: it is shown with its picture now, and so is its thumbnail.
        QCOMPARE(strip()->currentRow(), 0);
        QVERIFY(view()->hasImage());
        QCOMPARE(view()->imageSize(), QSize(50, 60));
        QTRY_VERIFY_WITH_TIMEOUT(strip()->thumbnailShown(0), 30000);
    }
};

QTEST_MAIN(TestMissingPictures)
#include "tst_missingpictures.moc"
