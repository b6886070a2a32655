// The page-source windows: Ghostscript location, PDF options, the progress window with its
// password prompt and Cancel, and the file and PDF sources.

#include "common/ui/ModalHelpers.h"
#include "sources/PdfFixtures.h"
#include "uFrmGsPath.h"
#include "uFrmSelectPDF.h"
#include "uFrmTranslating.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uImageSource.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>


// Drives the page-source windows and the two image sources through their real widgets, then checks
// the visible state, the returned values and what ended up in the global UserSettings. Qt Test
// runs the private slots in the order they are declared, and they share UserSettings and one
// temporary folder, so each test sets the settings it depends on before it opens a window. Windows
// that block in exec() are operated from inside their event loop, either by a timer or by a
// handler passed to AnswerModalsUntil beforehand. PDF fixtures are made on the spot, and the
// rendered pages are checked by count, name and order.
class TestSourceWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir FtempDir;
    // Only builds a name inside the temporary folder. Nothing is created, so a test can also use
    // it for files that must not exist.
    QString path(const QString& name) const { return FtempDir.filePath(name); }

private slots:
    // Qt Test calls this once before the other slots, and a failure here keeps them from running.
    void initTestCase()
    {
        QVERIFY(FtempDir.isValid());
        QVERIFY(LoadMessageTable());
        // Expected texts are built with Msg() from this same table. If it were empty, comparisons
        // could pass with blank text on both sides.
        QVERIFY(!Messages[87].isEmpty());
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + "UserConfig");
        // Pages kept from an earlier run must go, because the cancel test counts image files on
        // disk and leftovers would count as progress.
        DeleteFolder(GetWorkFolder() + "Pdf2Image/");
    }

    void gsPathWindow()
    {
        QDir().mkpath(path("gs64/bin"));
        // An empty file with this name is enough for indicator 0 below, so the window judges the
        // folder by the file's presence and not by running it.
        QFile exe(path("gs64/bin/gswin64c.exe"));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.close();
        QDir().mkpath(path("nogs"));
        UserSettings->gsPathType = 1;
        UserSettings->gsPath = path("gs64");

        TfrmGsPath window;
        window.show();
        QVERIFY(window.rbSetByHand()->isChecked());
        QCOMPARE(window.edtGsPath()->text(), path("gs64"));
        QVERIFY(window.edtGsPath()->isEnabled());
        QCOMPARE(window.indicatorIndex(), 0);
        QVERIFY(window.btnOK()->isEnabled());
        // This machine's own installation is shown for the automatic search.
        QCOMPARE(window.lblPathValue()->text(), QString("/usr"));

        // A folder that does not exist blocks OK, as does an empty field. An existing folder
        // without Ghostscript only changes the indicator to 1.
        window.edtGsPath()->setText(path("missing"));
        QVERIFY(!window.btnOK()->isEnabled());
        QCOMPARE(window.indicatorIndex(), 1);
        window.edtGsPath()->clear();
        QVERIFY(!window.btnOK()->isEnabled());
        // A folder without Ghostscript can be confirmed; typed with a trailing slash, it is
        // kept without.
        window.edtGsPath()->setText(path("nogs") + '/');
        QVERIFY(window.btnOK()->isEnabled());
        QCOMPARE(window.indicatorIndex(), 1);

        // With the automatic search the typed folder no longer matters: its field is disabled and
        // OK is available. Switching back must bring the typed text into use again, which the
        // saved path proves.
        window.rbUseDefault()->click();
        QVERIFY(!window.edtGsPath()->isEnabled());
        QVERIFY(window.btnOK()->isEnabled());
        window.rbSetByHand()->click();
        window.btnOK()->click();
        QCOMPARE(UserSettings->gsPath, path("nogs"));
        QCOMPARE(UserSettings->gsPathType, 1);

        // Cancel changes nothing.
        TfrmGsPath again;
        again.show();
        again.rbUseDefault()->click();
        again.reject();
        QCOMPARE(UserSettings->gsPathType, 1);
        // Back to the automatic search with no folder. Otherwise the tests after this one would
        // inherit the folder that holds no Ghostscript.
        UserSettings->gsPathType = 0;
        UserSettings->gsPath.clear();
    }

    // A remembered resolution is the one chosen when the window opens, and what it makes of a
    // page of the PDF (or of an A4 page while no PDF is named) is shown beside it.
    void selectPdfWindowShowsWhatTheResolutionMakes()
    {
        const QString pdf = path("Sized.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(1))); // 600 x 800 points
        UserSettings->loadPDFPath = pdf;
        UserSettings->qualityType = 3;
        UserSettings->qualityValue = 600;
        // Four bytes per pixel, formatted for the current locale as the window does. Widening w
        // first keeps the whole product in 64 bits.
        auto memory = [](int w, int h) { return QLocale().formattedDataSize(qint64(w) * h * 4); };

        TfrmSelectPDF window;
        window.show();
        QVERIFY(window.qualityButton(3)->isChecked());
        QCOMPARE(window.udQualityDPI()->value(), 600);
        // Points become pixels by dpi / 72: 600 x 600 / 72 = 5000 and 800 x 600 / 72 = 6666.67,
        // rounded to 6667.
        QCOMPARE(window.lblEstimate()->text(), Msg(361, 600, 5000, 6667, memory(5000, 6667)));
        window.qualityButton(0)->click();
        QCOMPARE(window.lblEstimate()->text(), Msg(361, 48, 400, 533, memory(400, 533)));
        window.edtPDFFile()->setText(path("nowhere.pdf"));
        // The file does not exist, so an A4 page of about 595 x 842 points stands in: at 48 dpi
        // that is 396.7 x 561.3, rounded to 397 x 561. Message 362 replaces 361 to tell the two
        // cases apart.
        QCOMPARE(window.lblEstimate()->text(), Msg(362, 48, 397, 561, memory(397, 561)));
        window.btnCancel()->click();
    }

    void selectPdfWindow()
    {
        const QString pdf = path("Options.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(1)));
        UserSettings->loadPDFPath = pdf;
        UserSettings->qualityType = 0;
        UserSettings->qualityValue = 48;
        UserSettings->clearCache = 1;
        UserSettings->pdfStorage = 1;

        TfrmSelectPDF window;
        window.show();
        QCOMPARE(window.edtPDFFile()->text(), pdf);
        QVERIFY(window.qualityButton(0)->isChecked());
        QVERIFY(!window.udQualityDPI()->isEnabled());
        QVERIFY(window.chkClearCache()->isChecked());
        QVERIFY(window.storageButton(1)->isChecked());

        // A preset writes its own resolution into the spin box and leaves it locked. Only choice 3
        // unlocks it.
        window.qualityButton(2)->click();
        QCOMPARE(window.udQualityDPI()->value(), 144);
        QVERIFY(!window.udQualityDPI()->isEnabled());
        window.qualityButton(3)->click();
        QVERIFY(window.udQualityDPI()->isEnabled());
        QCOMPARE(window.udQualityDPI()->value(), 144); // Custom keeps the value
        window.udQualityDPI()->setValue(5000); // beyond the range
        QCOMPARE(window.udQualityDPI()->value(), 1000);
        window.udQualityDPI()->setValue(200);
        window.chkClearCache()->setChecked(false);
        window.storageButton(0)->click();
        window.btnOK()->click();

        // The values are read from the closed window as well as from UserSettings, because OK has
        // to deliver both.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(window.PDFFile(), pdf);
        QCOMPARE(window.DPI(), 200);
        QVERIFY(!window.ClearCache());
        QCOMPARE(window.Storage(), 0);
        QCOMPARE(UserSettings->qualityType, 3);
        QCOMPARE(UserSettings->qualityValue, 200);
        QCOMPARE(UserSettings->clearCache, 0);
        QCOMPARE(UserSettings->pdfStorage, 0);

        // A missing file: warned about, confirmed all the same, settings untouched.
        TfrmSelectPDF missing;
        missing.show();
        missing.edtPDFFile()->setText(path("nowhere.pdf"));
        QString warning;
        // The handler has to be in place before the click, since the warning box blocks inside it.
        // Returning false passes over other widgets, and true ends the watch.
        AnswerModalsUntil([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            warning = box->text();
            box->accept();
            return true;
        });
        missing.btnOK()->click();
        QVERIFY2(warning.contains("nowhere.pdf"), qPrintable(warning));
        QCOMPARE(missing.result(), int(QDialog::Accepted));
        QCOMPARE(missing.PDFFile(), path("nowhere.pdf"));
        QCOMPARE(UserSettings->loadPDFPath, pdf);

        TfrmSelectPDF cancelled;
        cancelled.show();
        cancelled.btnCancel()->click();
        // The settings still name a PDF, yet a cancelled window must report none, so callers can
        // take an empty name as "nothing chosen".
        QCOMPARE(cancelled.PDFFile(), QString());
    }

    void progressWindowRendersWithProgress()
    {
        const QString pdf = path("Progress.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(12)));
        TfrmTranslating window;
        window.SetOptions(pdf, 72, false, 1);
        // The progress text never shows a page beyond the count.
        QStringList labels;
        QTimer sampler;
        // The lambda refers to window and labels. The timer is declared after both and so is
        // destroyed before them.
        connect(&sampler, &QTimer::timeout, [&] { labels << window.lblLoad()->text(); });
        sampler.start(10);
        window.exec();
        sampler.stop();
        QCOMPARE(int(window.result()), int(TTranslateResult::ttr_complete));
        QCOMPARE(window.imageList().size(), 12);
        QCOMPARE(window.storage(), 1);
        QCOMPARE(window.pdfFile(), pdf);
        QVERIFY(!labels.isEmpty());
        // Takes the first two numbers in the text whatever the words between them, so "3 / 12"
        // gives 3 and 12. The starting text with 0 and 0 passes too.
        const QRegularExpression pageOf("(\\d+)\\D+(\\d+)");
        for (const QString& label : labels) {
            const auto m = pageOf.match(label);
            QVERIFY2(m.hasMatch(), qPrintable(label));
            QVERIFY2(m.captured(1).toInt() <= m.captured(2).toInt(), qPrintable(label));
        }
        // The first sample is taken before the page count is known, hence zero for both numbers.
        QCOMPARE(labels.first(), Msg(87, 0, 0));
    }

    void progressWindowCancel()
    {
        const QString pdf = path("Cancelled.pdf");
        // The document must be long enough that rendering is still going on when Cancel is
        // clicked. If it finished first, the result would not be ttr_cancelled.
        const int pages = fixtures::PagesOutlastingEveryRun();
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(pages)));
        TfrmTranslating window;
        window.SetOptions(pdf, 150, false, 0);
        const QString cache = PdfCacheFolder(pdf, 150);
        QTimer clicker;
        connect(&clicker, &QTimer::timeout, [&] {
            // Cancelling is tied to files on disk and not to elapsed time, so the speed of the
            // machine does not matter. The timer stops after one click.
            if (CountFilesWithExt(cache, "jpg") >= 3) {
                window.btnCancel()->click();
                clicker.stop();
            }
        });
        clicker.start(10);
        window.exec();
        QCOMPARE(int(window.result()), int(TTranslateResult::ttr_cancelled));
        const QStringList images = window.imageList();
        // A cancelled run still hands over its pages, but fewer than the document has. The lower
        // bound is 2 although the click waits for 3 files, so a file already on disk need not be
        // in the list.
        QVERIFY(images.size() >= 2 && images.size() < pages);
        // File numbers start at 1 while the list starts at 0. Comparing every entry shows that the
        // pages kept are a run from page 1 without gaps.
        for (int k = 0; k < images.size(); ++k)
            QCOMPARE(images[k], cache + "Cancelled-150dpi-" + QString::number(k + 1) + ".jpg");
    }

    void passwordAskedOnTheInterfaceThread()
    {
        const QString pdf = path("Secret.pdf");
        QVERIFY(
            fixtures::MakePdf(pdf, fixtures::NumberedPages(2), {},
                              {"-sOwnerPassword=o", "-sUserPassword=letmein", "-dEncryptionR=3", "-dKeyLength=128"}));
        // The first answer is wrong and the second right, so the prompt must come back once. Each
        // prompt takes one answer, and the handler is done when the list is empty.
        QStringList answers{"guess", "letmein"};
        QStringList captions;
        TfrmTranslating window;
        window.SetOptions(pdf, 24, false, 0);
        AnswerModalsUntil(
            [&](QWidget* w) {
                auto* input = qobject_cast<QInputDialog*>(w);
                if (!input)
                    return false;
                captions << input->windowTitle();
                // A visible password adds an extra entry, which makes the comparison of captions
                // below fail.
                if (input->textEchoMode() != QLineEdit::Password)
                    captions << "echo shown";
                input->setTextValue(answers.takeFirst());
                input->accept();
                return answers.isEmpty();
            },
            &window);
        window.exec();
        QCOMPARE(captions, QStringList({Msg(85), Msg(85)}));
        QCOMPARE(int(window.result()), int(TTranslateResult::ttr_complete));
        QCOMPARE(window.imageList().size(), 2);

        // Cancelled prompt: no pages.
        TfrmTranslating refused;
        // File names carry the resolution, so the pages rendered at 24 dpi above do not match this
        // run and the password is needed again.
        refused.SetOptions(pdf, 12, false, 0);
        AnswerModalsUntil(
            [&](QWidget* w) {
                auto* input = qobject_cast<QInputDialog*>(w);
                if (!input)
                    return false;
                input->reject();
                return true;
            },
            &refused);
        refused.exec();
        QCOMPARE(int(refused.result()), int(TTranslateResult::ttr_passwordCancelled));
        QVERIFY(refused.imageList().isEmpty());
    }

    void optionsCancelledGivesNothing()
    {
        // SetOptions is not called here, so the progress window opens the options window itself
        // once exec() starts.
        TfrmTranslating window;
        AnswerModalsUntil(
            [&](QWidget* w) {
                auto* options = qobject_cast<TfrmSelectPDF*>(w);
                if (!options)
                    return false;
                options->btnCancel()->click();
                return true;
            },
            &window);
        window.exec();
        QCOMPARE(window.pdfFile(), QString());
        QVERIFY(window.imageList().isEmpty());
        QCOMPARE(int(window.result()), int(TTranslateResult::ttr_noFile));
    }

    void fileSourceKeepsDialogOrder()
    {
        // None of these paths is opened: the choice goes by extension, ignoring case, so "2.PNG"
        // stays and "notes.txt" is dropped. The order is kept unsorted, and the last image is
        // remembered.
        const QStringList chosen{"/p/3.png", "/p/1.png", "/p/notes.txt", "/p/2.PNG", "/p/x.tif"};
        QCOMPARE(TImageFromFile::AcceptChosenFiles(chosen),
                 QStringList({"/p/3.png", "/p/1.png", "/p/2.PNG", "/p/x.tif"}));
        QCOMPARE(UserSettings->loadImagePath, QString("/p/x.tif"));
    }

    void pdfSourceWithoutGhostscriptOffersDownload()
    {
        const QByteArray savedPath = qgetenv("PATH");
        // PATH is reduced to one folder without Ghostscript, so an installation found there
        // normally cannot answer the search.
        qputenv("PATH", path("nogs").toUtf8());
        UserSettings->gsPath.clear();
        // Only when no Ghostscript exists in the standard places either.
        if (!FindGhostscriptFolder().isEmpty()) {
            // QSKIP leaves the function at once, so PATH has to be restored before it.
            qputenv("PATH", savedPath);
            QSKIP("Ghostscript is installed under /opt or /usr/local here");
        }
        QString question;
        AnswerModalsUntil([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            question = box->text();
            box->button(QMessageBox::Cancel)->click();
            return true;
        });
        TImageFromPDF source;
        QVERIFY(source.LoadImages(nullptr).isEmpty());
        QCOMPARE(question, Msg(88));
        // A folder set by hand lets the import start.
        UserSettings->gsPath = "/leftover";
        QVERIFY(TImageFromPDF::CheckGhostscript(nullptr));
        UserSettings->gsPath.clear();
        qputenv("PATH", savedPath);
    }

    void pdfSourceHandsOverPages()
    {
        const QString pdf = path("Source.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(3)));
        UserSettings->loadPDFPath = pdf;
        UserSettings->qualityType = 0;
        UserSettings->qualityValue = 48;
        UserSettings->pdfStorage = 1;
        // LoadImages opens the options window from within its own call. Pressing OK unchanged
        // accepts the settings above, which is where 48 dpi and storage 1 in the checks come from.
        AnswerModalsUntil([&](QWidget* w) {
            auto* options = qobject_cast<TfrmSelectPDF*>(w);
            if (!options)
                return false;
            options->btnOK()->click();
            return true;
        });
        TImageFromPDF source;
        const QStringList images = source.LoadImages(nullptr);
        QCOMPARE(images.size(), 3);
        QCOMPARE(images.first(), PdfCacheFolder(pdf, 48) + "Source-48dpi-1.jpg");
        QCOMPARE(source.pdfFile(), pdf);
        QCOMPARE(source.sourceFile(), pdf);
        QCOMPARE(source.storage(), 1);
        QCOMPARE(source.resourceType(), 0);
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSourceWindows)
#include "tst_sourcewindows.moc"
