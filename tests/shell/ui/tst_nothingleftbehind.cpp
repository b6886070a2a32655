// What the main window may not leave behind, driven offscreen: a cancelled PDF import adds no
// page; New magazine, a load and Clear leave nothing of the previous pages in the page fields;
// and an address that no browser or file manager can open is shown to the user to open by hand.

#include "MagazineFixture.h"
#include "common/ui/ModalHelpers.h"

#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uProjectCommands.h"
#include "uProjectFile.h"
#include "uTranslatePdf.h"
#include "uUserConfig.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace MagazineFixture;

class TestNothingLeftBehind : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TfrmMain> Fform;
    std::unique_ptr<QTemporaryDir> Fdir;

    QString path(const QString &name) const { return Fdir->filePath(name); }
    QAction *act(const char *name) const { return Fform->findChild<QAction *>(QString::fromLatin1(name)); }
    template <typename T> T *child(const char *name) const
    {
        return Fform->findChild<T *>(QString::fromLatin1(name));
    }

    // Two picture pages, saved: the window is bound to the project and has nothing to save.
    QString SavedTwoPages()
    {
        Fform->pageCommands()->AddPages({MakePicture(path(QStringLiteral("a.png"))),
                                         MakePicture(path(QStringLiteral("b.png")), Qt::darkRed)},
                                        kPageFromImage, QString());
        const QString project = path(QStringLiteral("Two.xml"));
        if (!Fform->projectCommands()->SaveProjectFile(project))
            return QString();
        act("actSaveProject")->setEnabled(false); // what the Save command does after writing
        return project;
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

    // Cancel during the rendering adds no page and changes nothing to save; the pages rendered
    // so far stay in the cache folder.
    void cancelledPdfImportAddsNoPage()
    {
        QVERIFY(!SavedTwoPages().isEmpty());
        const QString pdf = path(QStringLiteral("Long.pdf"));
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(60)));
        UserSettings->loadPDFPath = pdf;
        UserSettings->qualityType = 3;
        UserSettings->qualityValue = 150;
        UserSettings->pdfStorage = 1;
        const QString cache = PdfCacheFolder(pdf, 150);

        // The options window is confirmed as it shows; once three pages are rendered, the
        // progress window's Cancel is pressed. Any message box would be recorded.
        bool confirmed = false;
        bool cancelled = false;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (!confirmed && modal->objectName() == QLatin1String("frmSelectPDF")) {
                confirmed = true;
                modal->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            } else if (!cancelled && modal->objectName() == QLatin1String("frmTranslating")
                       && CountFilesWithExt(cache, QStringLiteral("jpg")) >= 3) {
                cancelled = true;
                modal->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            }
        });
        driver.start();
        TBoxAnswer boxes;
        boxes.arm(QMessageBox::Ok);
        act("actAddPDF")->trigger();
        driver.stop();
        boxes.poll.stop();

        QVERIFY(confirmed && cancelled);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(Fform->pageList()->count(), 2);
        QVERIFY(!act("actSaveProject")->isEnabled());
        QVERIFY(CountFilesWithExt(cache, QStringLiteral("jpg")) >= 3);
    }

    // New magazine, loading a project without pages and Clear leave no earlier page's sound in
    // the audio bar (where Run would still play it) and no search text.
    void pageFieldsAreEmptied_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("new magazine") << "new";
        QTest::newRow("load of a project without pages") << "load";
        QTest::newRow("clear") << "clear";
    }

    void pageFieldsAreEmptied()
    {
        QFETCH(QString, how);
        QVERIFY(!SavedTwoPages().isEmpty());
        auto *audio = child<QLineEdit>("edtAudio");
        const QString sound = MakeFile(path(QStringLiteral("page.wav")), "RIFF");
        QTest::keyClicks(audio, sound);
        QVERIFY(act("actRunAudio")->isEnabled());
        child<QTabWidget>("pgcPages")->setCurrentWidget(child<QWidget>("tsSearch"));
        auto *search = child<QPlainTextEdit>("mmoSearchText");
        QTest::keyClicks(search, QStringLiteral("harbour"));

        TBoxAnswer answers; // No to saving the changes, Yes to removing the pages
        if (how == QLatin1String("new")) {
            answers.arm(QMessageBox::No);
            act("actCloseProject")->trigger();
        } else if (how == QLatin1String("load")) {
            const QString empty = path(QStringLiteral("Empty.xml"));
            QVERIFY(WriteProjectFile(empty, *UserSettings, {}, {}));
            QVERIFY(Fform->projectCommands()->LoadProjectFile(empty));
        } else {
            answers.arm(QMessageBox::Yes);
            act("actClear")->trigger();
        }
        answers.poll.stop();
        QCOMPARE(Fform->pageList()->count(), 0);
        QCOMPARE(audio->text(), QString());
        QVERIFY(!act("actRunAudio")->isEnabled());
        QCOMPARE(search->toPlainText(), QString());
    }

    // The offscreen platform has no desktop services at all: no browser or file manager can be
    // started, as on a desktop without one. Each command then shows its address, selectable and
    // with a Copy button.
    void failedOpenShowsTheAddress_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("address"); // empty: the preview's own address
        QTest::newRow("help") << "actHelp" << QDir::toNativeSeparators(GetExeFolder() + Msg(75));
        QTest::newRow("magazine root path")
            << "actOpenRoot" << QDir::toNativeSeparators(QDir::cleanPath(GetWorkFolder() + QStringLiteral("Magazines")));
        QTest::newRow("contact") << "actContact" << ContactWebAddress;
#ifndef QB_HAVE_WEBENGINE
        QTest::newRow("preview app") << "actPreviewApp" << QString();
#endif
    }

    void failedOpenShowsTheAddress()
    {
        QFETCH(QString, command);
        QFETCH(QString, address);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("a desktop platform may open the address");
        if (command == QLatin1String("actPreviewApp"))
            Fform->pageCommands()->AddPages({MakePicture(path(QStringLiteral("a.png")))}, kPageFromImage, QString());

        QString message;
        QString shown;
        bool readOnly = false;
        QString copied;
        WhenModal([&](QWidget *modal) {
            auto *window = qobject_cast<TfrmOpenFailed *>(modal);
            QVERIFY(window);
            message = window->lblMessage()->text();
            shown = window->edtAddress()->text();
            readOnly = window->edtAddress()->isReadOnly();
            QGuiApplication::clipboard()->clear();
            window->btnCopy()->click();
            copied = QGuiApplication::clipboard()->text();
            window->accept();
        });
        act(command.toLatin1().constData())->trigger();

        QCOMPARE(message, Msg(249));
        if (address.isEmpty()) {
            const QUrl preview(shown);
            QCOMPARE(preview.scheme(), QStringLiteral("http"));
            QCOMPARE(preview.host(), QStringLiteral("127.0.0.1"));
        } else {
            QCOMPARE(QDir::cleanPath(shown), QDir::cleanPath(address));
        }
        QVERIFY(readOnly);
        QCOMPARE(copied, shown);
    }
};

QTEST_MAIN(TestNothingLeftBehind)
#include "tst_nothingleftbehind.moc"
