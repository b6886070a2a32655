// "Publish for the web...": the web edition written from the dialog, with its steps; then the
// folder and the site offered to open (the folder alone for a zip); a refusal shown in the
// dialog; Cancel while writing stops it, leaves nothing and closes the dialog.
#include "MagazineFixture.h"
#include "uFrmWebPublish.h"
#include "uLanguage.h"
#include "uWebEdition.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

using namespace MagazineFixture;

// The folder and the magazine are made once and shared, so each test writes to its own place below
// fTmp (site, zips, mine, cancelled) and none depends on what another has left there.
class TestFrmWebPublish : public QObject
{
    Q_OBJECT

    QTemporaryDir fTmp;
    Magazine fMag;

    // Writes to out from a new dialog; answers once writing has ended.
    void publish(TfrmWebPublish &dialog, const QString &out)
    {
        // The spy listens before the click, so an end signalled early is still counted.
        QSignalSpy finished(&dialog, &TfrmWebPublish::publishFinished);
        dialog.edtOut()->setText(out);
        dialog.btnPublish()->click();
        // The button is disabled as soon as click() returns, which keeps a second run from
        // starting over the first. A check that fails here leaves publish() but not the calling
        // test, which goes on with its own checks.
        QVERIFY(!dialog.btnPublish()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QVERIFY(dialog.btnPublish()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        QVERIFY(fMag.make(fTmp.filePath("mag")));
    }

    void folderThenOpenFolderAndSite()
    {
        TfrmWebPublish dialog(fMag.pages, fMag.cover, *fMag.settings);
        const QString out = fTmp.filePath("site");
        publish(dialog, out);
        QCOMPARE(dialog.lblResult()->text(), Msg(345, QDir::toNativeSeparators(out)));
        QVERIFY(webedition::IsWebEditionFolder(out));
        QVERIFY(!dialog.btnOpenFolder()->isHidden());
        QVERIFY(!dialog.btnOpenSite()->isHidden());
        QCOMPARE(dialog.outFolder(), out);
        QCOMPARE(dialog.sitePage(), out + "/index.html");
        QCOMPARE(dialog.btnCancel()->text(), Msg(349));
        QCOMPARE(dialog.findChild<QProgressBar *>("pbSteps")->value(), webedition::StepCount(false));
    }

    void zipOffersItsFolder()
    {
        TfrmWebPublish dialog(fMag.pages, fMag.cover, *fMag.settings);
        const QString out = fTmp.filePath("zips/site.zip");
        QVERIFY(QDir().mkpath(fTmp.filePath("zips")));
        publish(dialog, out);
        // The result is one file, so the folder offered is the one that holds it: zips, not
        // zips/site.zip.
        QVERIFY(QFileInfo(out).isFile());
        QVERIFY(!dialog.btnOpenFolder()->isHidden());
        QVERIFY(dialog.btnOpenSite()->isHidden());
        QCOMPARE(dialog.outFolder(), fTmp.filePath("zips"));
    }

    void refusalIsShown()
    {
        TfrmWebPublish dialog(fMag.pages, fMag.cover, *fMag.settings);
        const QString out = fTmp.filePath("mine");
        // A folder that already holds someone's file is refused. publish() still waits for
        // publishFinished, so a refusal has to send that signal too.
        MakeFile(out + "/letter.txt", "mine");
        publish(dialog, out);
        QCOMPARE(dialog.lblResult()->text(), Msg(342, out));
        QVERIFY(dialog.btnOpenFolder()->isHidden());
        QVERIFY(dialog.btnOpenSite()->isHidden());
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"letter.txt"});
        // Nothing entered: said so, nothing started.
        dialog.edtOut()->clear();
        dialog.btnPublish()->click();
        QCOMPARE(dialog.lblResult()->text(), Msg(353));
        QVERIFY(!dialog.running());
    }

    void cancelStopsAndCloses()
    {
        TfrmWebPublish dialog(fMag.pages, fMag.cover, *fMag.settings);
        dialog.show();
        const QString out = fTmp.filePath("cancelled/site");
        QVERIFY(QDir().mkpath(fTmp.filePath("cancelled")));
        // The worker waits at its first step until Cancel has been clicked.
        QSemaphore clicked;
        // The direct connection runs the inner lambda in the thread that emits stepStarted, so
        // acquire() holds the writer and leaves the window free. The semaphore starts at zero, so
        // step 1 stays held until release().
        connect(&dialog, &TfrmWebPublish::writingStarts, this, [&](TWebEditionRun *run) {
            connect(
                run, &TWebEditionRun::stepStarted, run,
                [&](int number) {
                    if (number == 1)
                        clicked.acquire();
                },
                Qt::DirectConnection);
        });
        QSignalSpy finished(&dialog, &TfrmWebPublish::publishFinished);
        dialog.edtOut()->setText(out);
        dialog.btnPublish()->click();
        // A step text shows that writing is under way, so the click below cancels a run in
        // progress and not one still to begin.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.findChild<QLabel *>("lblStep")->text().isEmpty(), 60000);
        dialog.btnCancel()->click();
        QCOMPARE(dialog.findChild<QLabel *>("lblStep")->text(), Msg(315));
        // The click alone does not close the dialog: it stays open with message 315 while the
        // writer is held, and closes once the writer has ended.
        QVERIFY(dialog.isVisible());
        clicked.release();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 120000);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Hidden entries are listed as well, so a leftover work folder whose name begins with a
        // dot would be noticed.
        QCOMPARE(QDir(fTmp.filePath("cancelled")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

QTEST_MAIN(TestFrmWebPublish)
#include "tst_frmwebpublish.moc"
