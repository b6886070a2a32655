// The main window keeps the user's work: an add that adds nothing, page sounds and search
// texts, a save that did not happen on closing, same-named files in a package, pictures too
// large for a plain decode, files that are no pictures, and the help pages it opens.

#include "MainWindowFixture.h"
#include "common/ui/ModalHelpers.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uPageView.h"
#include "uProjectCommands.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace MagazineFixture;

class TestKeepWork : public QObject, TMainWindowFixture
{
    Q_OBJECT

private:
    TPageView *view() const { return child<TPageView>("ievPreview"); }

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    // Adding nothing leaves the magazine's unsaved changes as they were, so closing still asks.
    void addThatAddsNothingKeepsSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("image file dialog cancelled") << "files";
        QTest::newRow("PDF window cancelled") << "pdf";
        QTest::newRow("drop of a non-picture name") << "drop";
        QTest::newRow("only a non-picture under a picture name") << "fake";
    }

    void addThatAddsNothingKeepsSave()
    {
        QFETCH(QString, how);
        AddPictures({QStringLiteral("one.png"), QStringLiteral("two.png")});
        QVERIFY(saveEnabled());

        TBoxAnswer answers; // cancels every file dialog, answers messages with OK
        answers.arm(QMessageBox::Ok);
        if (how == QLatin1String("files")) {
            act("actAddImageFiles")->trigger();
            QCOMPARE(answers.fileDialogs, 1);
        } else if (how == QLatin1String("pdf")) {
            WhenModal([](QWidget *modal) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            });
            act("actAddPDF")->trigger();
        } else if (how == QLatin1String("drop")) {
            Fform->pageCommands()->WMDropFiles({MakeFile(path(QStringLiteral("notes.txt")), "notes")});
        } else {
            Fform->pageCommands()->AddPages({MakeFile(path(QStringLiteral("x.jpg")), "not a picture")}, 0, QString());
        }
        answers.poll.stop();
        QCOMPARE(Fform->pageList()->count(), 2);
        QVERIFY(saveEnabled());
        QVERIFY(act("actAddImageFiles")->isEnabled());

        TBoxAnswer cancel;
        cancel.arm(QMessageBox::Cancel);
        QVERIFY(!Fform->close());
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(cancel.text, Msg(97, QStringLiteral("New magazine")));
    }

    // A page's sound and search text are changes like any other: Save comes on, and they are in
    // the file after a save and a reload.
    void audioAndSearchTextAreSaved()
    {
        AddPictures({QStringLiteral("a.png"), QStringLiteral("b.png")});
        const QString project = path(QStringLiteral("Sounds.xml"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));
        act("actSaveProject")->setEnabled(false); // what the Save command does after writing

        // Typed by hand, with characters a folder filter used to refuse (a drive letter's colon).
        auto *audio = Fform->findChild<QLineEdit *>(QStringLiteral("edtAudio"));
        const QString sound = MakeFile(path(QStringLiteral("take: one.wav")), "RIFF");
        audio->clear();
        QTest::keyClicks(audio, sound);
        QCOMPARE(audio->text(), sound);
        QVERIFY(saveEnabled());
        act("actSaveProject")->trigger();
        QVERIFY(!saveEnabled());

        auto *tabs = Fform->findChild<QTabWidget *>(QStringLiteral("pgcPages"));
        tabs->setCurrentWidget(Fform->findChild<QWidget *>(QStringLiteral("tsSearch")));
        auto *search = Fform->findChild<QPlainTextEdit *>(QStringLiteral("mmoSearchText"));
        QTest::keyClicks(search, QStringLiteral("harbour lights"));
        QVERIFY(saveEnabled());
        act("actSaveProject")->trigger();
        QVERIFY(!saveEnabled());

        Fform->NewMagazine();
        QVERIFY(Fform->projectCommands()->LoadProjectFile(project));
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(Fform->pageList()->page(1)->audioFile(), sound);
        QCOMPARE(Fform->pageList()->page(1)->searchText(), QStringLiteral("harbour lights"));
        QVERIFY(!saveEnabled());

        Fform->findChild<TThumbnailStrip *>(QStringLiteral("iemFiles"))->selectOnly(1);
        act("actClearAudio")->trigger();
        QVERIFY(Fform->pageList()->page(1)->audioFile().isEmpty());
        QVERIFY(saveEnabled());
    }

    // Yes on the closing question saves first; when no file was written (the save dialog of a
    // first save cancelled) the window stays open with its pages. Exit asks the same.
    void yesWithoutASaveKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("close the window") << "close";
        QTest::newRow("File > Exit") << "actExit";
        QTest::newRow("New magazine") << "actCloseProject";
    }

    void yesWithoutASaveKeepsTheWindow()
    {
        QFETCH(QString, command);
        AddPictures({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
        if (command == QLatin1String("actCloseProject")) {
            // New magazine is offered for a bound magazine whose file has since gone.
            const QString project = path(QStringLiteral("Gone/Spring.xml"));
            QVERIFY(QDir().mkpath(path(QStringLiteral("Gone"))));
            QVERIFY(Fform->projectCommands()->SaveProjectFile(project));
            act("actSaveProject")->setEnabled(true);
            QVERIFY(DeleteFolder(path(QStringLiteral("Gone"))));
        }
        TBoxAnswer yes; // Yes, then the file dialog is cancelled (or the save fails)
        yes.arm(QMessageBox::Yes);
        if (command == QLatin1String("close"))
            QVERIFY(!Fform->close());
        else
            act(command.toLatin1().constData())->trigger();
        yes.poll.stop();
        QVERIFY(yes.shown >= 1);
        QCOMPARE(yes.text, Msg(97, command == QLatin1String("actCloseProject") ? QStringLiteral("Spring.xml")
                                                                               : QStringLiteral("New magazine")));
        QVERIFY(Fform->isVisible());
        QCOMPARE(Fform->pageList()->count(), 3);
        QVERIFY(saveEnabled());
    }

    // Two pictures of one name from two folders (one PDF rendered at two resolutions): the
    // package keeps both, and after an import each page shows its own.
    void packageKeepsSameNamedPictures()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("low"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("high"))));
        const QString low = MakePicture(path(QStringLiteral("low/manual1.jpg")), Qt::gray, QSize(62, 88));
        const QString high = MakePicture(path(QStringLiteral("high/manual1.jpg")), Qt::gray, QSize(186, 264));
        Fform->pageCommands()->AddPages({low, high}, 0, QString());
        UserSettings->ApplicationName = QStringLiteral("Manual");
        const QString package = path(QStringLiteral("out/manual.qbx"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        TBoxAnswer ok;
        ok.arm(QMessageBox::Ok);
        QVERIFY(Fform->projectCommands()->ExportPackage(package));
        Fform->NewMagazine();
        QVERIFY(DeleteFolder(path(QStringLiteral("low"))));
        QVERIFY(DeleteFolder(path(QStringLiteral("high"))));

        QVERIFY(Fform->projectCommands()->ImportPackage(package));
        ok.poll.stop();
        QCOMPARE(Fform->pageList()->count(), 2);
        const QString first = Fform->pageList()->page(0)->resourceImage();
        const QString second = Fform->pageList()->page(1)->resourceImage();
        QVERIFY(first != second);
        QCOMPARE(QImage(first).size(), QSize(62, 88));
        QCOMPARE(QImage(second).size(), QSize(186, 264));
        QVERIFY(!saveEnabled());
    }

    // Large scans show in the page view (decoded at the size the view needs), and a picture
    // that cannot be shown says so on the view.
    void largePicturesShow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::newRow("A4 at 600 dpi, colour") << QSize(4960, 7016) << int(QImage::Format_RGB888);
        QTest::newRow("12000 x 12000, grey") << QSize(12000, 12000) << int(QImage::Format_Grayscale8);
    }

    void largePicturesShow()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        const QString scan = path(QStringLiteral("scan.jpg"));
        {
            QImage image(size, QImage::Format(format));
            image.fill(QColor(200, 200, 200));
            QVERIFY(image.save(scan, "JPEG", 60));
        }
        Fform->pageCommands()->AddPages({scan}, 0, QString());
        QCOMPARE(Fform->pageList()->count(), 1);
        QVERIFY(view()->hasImage());
        QCOMPARE(view()->imageSize(), size);
        QCOMPARE(Fform->imageWidth(), size.width());
        const QImage shown = view()->shownPicture();
        QVERIFY(!shown.isNull());
        QVERIFY(qint64(shown.width()) * shown.height() <= qint64(40) << 20);
        QVERIFY(view()->message().isEmpty());
        // The page fits the view and is drawn.
        act("actFitHeight")->trigger();
        const QImage grab = view()->viewport()->grab().toImage();
        const QPoint middle(grab.width() / 2, grab.height() / 2);
        QVERIFY2(qGray(grab.pixel(middle)) > 180, qPrintable(QString::number(qGray(grab.pixel(middle)))));
    }

    void damagedPictureSaysWhy()
    {
        const QString good = MakePicture(path(QStringLiteral("good.png")));
        QFile source(good);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray head = source.read(60); // a valid header, then nothing
        const QString damaged = MakeFile(path(QStringLiteral("damaged.png")), head);
        Fform->pageCommands()->AddPages({damaged}, 0, QString());
        QCOMPARE(Fform->pageList()->count(), 1);
        QVERIFY(!view()->hasImage());
        QVERIFY2(view()->message().startsWith(Msg(247, damaged, QString())), qPrintable(view()->message()));
        QVERIFY(view()->message().length() > Msg(247, damaged, QString()).length());
        // A page whose picture went missing after it was added says so too.
        AddPictures({QStringLiteral("later.png")});
        QFile::remove(path(QStringLiteral("later.png")));
        Fform->pageCommands()->ShowCurrentPage();
        QVERIFY(!view()->hasImage());
        QVERIFY(view()->message().contains(path(QStringLiteral("later.png"))));
        AddPictures({QStringLiteral("next.png")});
        QVERIFY(view()->message().isEmpty());
    }

    // Downscaling averages: one bright line in eight pixels becomes an even grey, not stripes
    // or black (sampling one pixel in eight).
    void pageViewScalesSmoothly()
    {
        QImage lines(800, 800, QImage::Format_RGB32);
        lines.fill(Qt::black);
        for (int x = 0; x < lines.width(); x += 8)
            for (int y = 0; y < lines.height(); ++y)
                lines.setPixel(x, y, qRgb(255, 255, 255));
        const QString file = path(QStringLiteral("lines.png"));
        QVERIFY(lines.save(file));
        Fform->pageCommands()->AddPages({file}, 0, QString());
        view()->setZoom(12.5);
        QCoreApplication::processEvents();
        const QImage grab = view()->viewport()->grab().toImage();
        const QPoint centre(grab.width() / 2, grab.height() / 2);
        int low = 255;
        int high = 0;
        for (int dx = -30; dx <= 30; ++dx) {
            const int g = qGray(grab.pixel(centre + QPoint(dx, 0)));
            low = qMin(low, g);
            high = qMax(high, g);
        }
        QVERIFY2(low > 10 && high < 70, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));
    }

    // Files that are no pictures, whatever their name, are named and left out.
    void nonPicturesAreRefused()
    {
        const QString text = MakeFile(path(QStringLiteral("x.jpg")), "just some text\n");
        const QString empty = MakeFile(path(QStringLiteral("empty.png")), QByteArray());
        const QString picture = MakePicture(path(QStringLiteral("real.png")));
        TBoxAnswer warning;
        warning.arm(QMessageBox::Ok);
        Fform->pageCommands()->AddPages({text, picture, empty}, 0, QString());
        warning.poll.stop();
        QCOMPARE(warning.shown, 1);
        QCOMPARE(warning.text, Msg(244, text + QLatin1Char('\n') + empty));
        QCOMPARE(Fform->pageList()->count(), 1);
        QCOMPARE(Fform->pageList()->page(0)->resourceImage(), picture);
        QVERIFY(view()->hasImage());
    }

    // A PDF page keeps its page number when a page before it is refused.
    void refusedPdfPageKeepsTheOthersNumbers()
    {
        const QStringList pages = {MakePicture(path(QStringLiteral("m1.jpg"))),
                                   MakeFile(path(QStringLiteral("m2.jpg")), "broken"),
                                   MakePicture(path(QStringLiteral("m3.jpg")))};
        TBoxAnswer warning;
        warning.arm(QMessageBox::Ok);
        Fform->pageCommands()->AddPages(pages, 1, QStringLiteral("/docs/manual.pdf"));
        warning.poll.stop();
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(Fform->pageList()->page(0)->resourceIndex(), 0);
        QCOMPARE(Fform->pageList()->page(1)->resourceIndex(), 2);
    }

    void unreadableProjectFileIsNamed()
    {
        const QString garbage = MakeFile(path(QStringLiteral("notes.xml")), "this is not a project\n");
        try {
            Fform->projectCommands()->LoadProjectFile(garbage);
            QFAIL("a garbage file loaded");
        } catch (const QbError &error) {
            QVERIFY2(error.text().startsWith(Msg(246, garbage, QString())), qPrintable(error.text()));
            QVERIFY2(error.text().length() > Msg(246, garbage, QString()).length() + 5, qPrintable(error.text()));
        }
    }

    // The help pages the program and the build wizard open are shipped, and their links lead
    // to shipped pages.
    void helpPagesAreShipped()
    {
        for (int message : {68, 69, 75, 76}) {
            const QString page = GetExeFolder() + Msg(message);
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
            for (auto m = link.globalMatch(html); m.hasNext();) {
                const QString target = QFileInfo(page).absolutePath() + QLatin1Char('/') + m.next().captured(1);
                QVERIFY2(QFileInfo(target).isFile(), qPrintable(target));
            }
        }
    }

    // The first Add image files starts in the documents folder, the next ones where the last
    // picture was chosen.
    void addImagesStartsInTheDocumentsFolder()
    {
        TModalScript first;
        first.file(QString()).start();
        act("actAddImageFiles")->trigger();
        QVERIFY2(first.done(), qPrintable(first.unexpected()));
        QCOMPARE(first.folders.value(0), QDir(GetSpecialFolder(5)).absolutePath());

        const QString picture = MakePicture(path(QStringLiteral("pics/a.png")));
        TModalScript pick;
        pick.file(picture).start();
        act("actAddImageFiles")->trigger();
        QVERIFY2(pick.done(), qPrintable(pick.unexpected()));
        QCOMPARE(Fform->pageList()->count(), 1);
        TModalScript next;
        next.file(QString()).start();
        act("actAddImageFiles")->trigger();
        QVERIFY2(next.done(), qPrintable(next.unexpected()));
        QCOMPARE(next.folders.value(0), QFileInfo(picture).absolutePath());
    }
};

QTEST_MAIN(TestKeepWork)
#include "tst_keepwork.moc"
