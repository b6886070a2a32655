// What the main window may not leave behind, driven offscreen: a cancelled PDF import adds no
// page; New magazine, a load and Clear leave nothing of the previous pages in the page fields;
// and an address that no browser or file manager can open is shown to the user to open by hand.

#include "MainWindowFixture.h"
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
#include <QTest>
#include <QUrl>

#include <memory>

using namespace MagazineFixture;

class TestNothingLeftBehind : public QObject, TMainWindowFixture
{
    Q_OBJECT

private:
    // Two picture pages, saved: the window is bound to the project and has nothing to save.
    QString SavedTwoPages()
    {
        AddPictures({QStringLiteral("a.png"), QStringLiteral("b.png")});
        const QString project = path(QStringLiteral("Two.xml"));
        if (!Fform->projectCommands()->SaveProjectFile(project))
            return QString();
        act("actSaveProject")->setEnabled(false); // what the Save command does after writing
        return project;
    }

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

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
        // The answering outlives this test when it fails, so what it records is shared.
        struct TSteps {
            bool confirmed = false;
            bool cancelled = false;
        };
        const auto steps = std::make_shared<TSteps>();
        AnswerModalsUntil([steps, cache](QWidget *modal) {
            if (!steps->confirmed && modal->objectName() == QLatin1String("frmSelectPDF")) {
                steps->confirmed = true;
                modal->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            } else if (modal->objectName() == QLatin1String("frmTranslating")
                       && CountFilesWithExt(cache, QStringLiteral("jpg")) >= 3) {
                steps->cancelled = true;
                modal->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            }
            return steps->cancelled;
        });
        TBoxAnswer boxes;
        boxes.arm(QMessageBox::Ok);
        act("actAddPDF")->trigger();
        boxes.poll.stop();

        QVERIFY(steps->confirmed && steps->cancelled);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(Fform->pageList()->count(), 2);
        QVERIFY(!saveEnabled());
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
        QTest::addColumn<QString>("address");
        QTest::newRow("help") << "actHelp" << QDir::toNativeSeparators(GetExeFolder() + Msg(75));
        QTest::newRow("magazine root path")
            << "actOpenRoot" << QDir::toNativeSeparators(QDir::cleanPath(GetWorkFolder() + QStringLiteral("Magazines")));
        QTest::newRow("contact") << "actContact" << ContactWebAddress;
    }

    void failedOpenShowsTheAddress()
    {
        QFETCH(QString, command);
        QFETCH(QString, address);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("a desktop platform may open the address");

        // Shared with the answering, which outlives this test when no window opens.
        struct TShown {
            QString message;
            QString address;
            bool readOnly = false;
            QString copied;
        };
        const auto shown = std::make_shared<TShown>();
        WhenModal([shown](QWidget *modal) {
            auto *window = qobject_cast<TfrmOpenFailed *>(modal);
            if (!window) {
                modal->close();
                return;
            }
            shown->message = window->lblMessage()->text();
            shown->address = window->edtAddress()->text();
            shown->readOnly = window->edtAddress()->isReadOnly();
            QGuiApplication::clipboard()->clear();
            window->btnCopy()->click();
            shown->copied = QGuiApplication::clipboard()->text();
            window->accept();
        });
        act(command.toLatin1().constData())->trigger();

        QCOMPARE(shown->message, Msg(249));
        QCOMPARE(QDir::cleanPath(shown->address), QDir::cleanPath(address));
        QVERIFY(shown->readOnly);
        QCOMPARE(shown->copied, shown->address);
    }
};

QTEST_MAIN(TestNothingLeftBehind)
#include "tst_nothingleftbehind.moc"
