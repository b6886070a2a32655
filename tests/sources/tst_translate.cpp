// The translation worker with the real Ghostscript: rendering into the cache, reuse of a
// complete cache, the discarded incomplete one, passwords, Cancel in the middle, and bad input.

#include "sources/PdfFixtures.h"
#include "uGlobal.h"
#include "uTranslatePdf.h"
#include "uUserConfig.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/stat.h>

// While it lives (and pin is true), this thread and the threads it starts run on one core only,
// so QThread::idealThreadCount() is 1 for them.
class TOneCore
{
public:
    explicit TOneCore(bool pin)
    {
        if (!pin || ::sched_getaffinity(0, sizeof Fsaved, &Fsaved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &Fsaved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        Fpinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~TOneCore()
    {
        if (Fpinned)
            ::sched_setaffinity(0, sizeof Fsaved, &Fsaved);
    }
    TOneCore(const TOneCore&) = delete;
    TOneCore& operator=(const TOneCore&) = delete;

private:
    cpu_set_t Fsaved{};
    bool Fpinned = false;
};

class TestTranslate : public QObject
{
    Q_OBJECT

    QTemporaryDir FtempDir;

    QString path(const QString& name) const { return FtempDir.filePath(name); }

    struct Outcome {
        TTranslateResult result;
        QStringList images;
        bool ranGhostscript;
        int pagesTotal;
        int pagesDone;
        int prompts;
        // Per prompt: whether it was told that the answer before was wrong.
        QList<bool> wrongFlags;
    };

    Outcome translate(const QString& pdf, int dpi, bool clear = false, QStringList answers = {})
    {
        QStringList images;
        int prompts = 0;
        QList<bool> wrongFlags;
        TTranslateThread thread(pdf, dpi, clear, &images, [&](const QString&, QString& password, bool wrongBefore) {
            wrongFlags << wrongBefore;
            ++prompts;
            if (answers.isEmpty())
                return false;
            password = answers.takeFirst();
            return true;
        });
        thread.wait();
        return {thread.Result(), images, thread.RanGhostscript(), thread.PagesTotal(), thread.PagesDone(), prompts,
                wrongFlags};
    }

    static QStringList expectedPages(const QString& pdf, int dpi, int count)
    {
        QStringList pages;
        const QString folder = PdfCacheFolder(pdf, dpi);
        const QString name = QFileInfo(pdf).completeBaseName() + "-" + QString::number(dpi) + "dpi-";
        for (int k = 1; k <= count; ++k)
            pages << folder + name + QString::number(k) + ".jpg";
        return pages;
    }

    // Makes folder/bin/gs: a wrapper around the real Ghostscript that records its arguments,
    // the mode of the argument file and PATH (one log per run). The run that is given
    // failingPage renders only its pages before that one and fails; the other runs render all
    // of theirs. It stands in for a Ghostscript that fails halfway, which the real one cannot
    // be made to do on demand.
    QString makeFailingGhostscriptWrapper(const QString& folder, int failingPage)
    {
        QDir().mkpath(folder + "/bin");
        QDir().mkpath(folder + "/lib");
        QFile script(folder + "/bin/gs");
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "log=\"%1/run-$$.log\"\n"
                                    "for a in \"$@\"; do\n"
                                    "  echo \"arg:$a\" >> \"$log\"\n"
                                    "  case \"$a\" in @*) /usr/bin/stat -c 'mode:%a' \"${a#@}\" >> \"$log\";;"
                                    " esac\n"
                                    "done\n"
                                    "echo \"path:$PATH\" >> \"$log\"\n"
                                    "first=; last=\n"
                                    "for a in \"$@\"; do\n"
                                    "  case \"$a\" in -dFirstPage=*) first=${a#*=};; -dLastPage=*) last=${a#*=};; esac\n"
                                    "done\n"
                                    "failing=\n"
                                    "if [ -n \"$first\" ] && [ \"$first\" -le %2 ] && [ \"$last\" -ge %2 ]; then\n"
                                    "  failing=1\n"
                                    "  [ \"$first\" -eq %2 ] && exit 1\n"
                                    "  n=$#\n"
                                    "  for a in \"$@\"; do\n"
                                    "    case \"$a\" in -dLastPage=*) a=-dLastPage=$((%2 - 1));; esac\n"
                                    "    set -- \"$@\" \"$a\"\n"
                                    "  done\n"
                                    "  shift $n\n"
                                    "fi\n"
                                    "/usr/bin/gs \"$@\"\n"
                                    "code=$?\n"
                                    "[ -n \"$failing\" ] && exit 1\n"
                                    "exit $code\n")
                         .arg(folder)
                         .arg(failingPage)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FtempDir.isValid());
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + "UserConfig");
        // Caches of an earlier run of this test would hide the renders it looks for.
        DeleteFolder(GetWorkFolder() + "Pdf2Image/");
    }

    void init()
    {
        UserSettings->gsPathType = 0;
        UserSettings->gsPath.clear();
    }

    void rendersIntoCacheAndReusesIt_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Report.pdf";
        QTest::newRow("blank in name") << "My Report.pdf";
        QTest::newRow("percent in name") << "50%off.pdf";
        QTest::newRow("non-ASCII name") << "Bericht-ünï.pdf";
    }
    void rendersIntoCacheAndReusesIt()
    {
        QFETCH(QString, fileName);
        const QString pdf = path(fileName);
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(5)));

        const Outcome first = translate(pdf, 24);
        QCOMPARE(int(first.result), int(TTranslateResult::ttr_complete));
        QVERIFY(first.ranGhostscript);
        QCOMPARE(first.pagesTotal, 5);
        QCOMPARE(first.pagesDone, 5);
        QCOMPARE(first.images, expectedPages(pdf, 24, 5));
        for (const QString& image : first.images) {
            QImage picture(image);
            QCOMPARE(picture.size(), QSize(200, 267)); // 600 x 800 points at 24 dpi
        }

        // The same file again renders nothing.
        const Outcome again = translate(pdf, 24);
        QCOMPARE(int(again.result), int(TTranslateResult::ttr_complete));
        QVERIFY(!again.ranGhostscript);
        QCOMPARE(again.pagesDone, 5); // the progress is full at once
        QCOMPARE(again.images, first.images);

        // Another resolution has its own cache.
        const Outcome other = translate(pdf, 12);
        QVERIFY(other.ranGhostscript);
        QCOMPARE(other.images, expectedPages(pdf, 12, 5));
        QVERIFY(QFile::exists(first.images.last()));
    }

    void pagesKeepTheirNumbers()
    {
        // Each page a different width, so every picture tells which page it shows; an odd
        // count leaves the runs with unequal shares.
        const QString pdf = path("Widths.pdf");
        QString ps = "%!PS\n";
        const int pages = 7;
        for (int k = 1; k <= pages; ++k)
            ps += QStringLiteral("<< /PageSize [%1 144] >> setpagedevice "
                                 "0 0 1 setrgbcolor 0 0 10 10 rectfill showpage\n")
                      .arg(72 + 36 * k);
        const QString psPath = path("widths.ps");
        QVERIFY(fixtures::WriteFile(psPath, ps.toLatin1()));
        QVERIFY(fixtures::RunGs({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o", pdf, psPath}));

        const Outcome o = translate(pdf, 24);
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_complete));
        QCOMPARE(o.images, expectedPages(pdf, 24, pages));
        for (int k = 1; k <= pages; ++k)
            QCOMPARE(QImage(o.images[k - 1]).width(), (72 + 36 * k) / 3); // at 24 dpi
        // Only the pages are left in the cache folder.
        QCOMPARE(QDir(PdfCacheFolder(pdf, 24)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 pages);
    }

    // Ghostscript refuses a page list longer than about 2,000 characters; a long document is
    // shared out in stretches of pages, so every page comes, in order, on any number of cores.
    void longDocumentsImportEveryPage_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("oneCore");
        QTest::newRow("1,100 pages") << 1100 << false;
        QTest::newRow("600 pages on one core") << 600 << true;
    }
    void longDocumentsImportEveryPage()
    {
        QFETCH(int, pages);
        QFETCH(bool, oneCore);
        // Tiny pages, each as wide as its number tells (2 to 26 pixels at 18 dpi).
        const QString pdf = path(QStringLiteral("Long%1.pdf").arg(pages));
        const QString psPath = path("long.ps");
        QVERIFY(fixtures::WriteFile(psPath, QStringLiteral("%!PS\n1 1 %1 { 25 mod 4 mul 8 add /w exch def "
                                                           "<< /PageSize [w 12] >> setpagedevice showpage } for\n")
                                                .arg(pages)
                                                .toLatin1()));
        QVERIFY(fixtures::RunGs({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o", pdf, psPath}));

        TOneCore pinned(oneCore);
        if (oneCore)
            QCOMPARE(QThread::idealThreadCount(), 1);
        const Outcome o = translate(pdf, 18);
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_complete));
        QCOMPARE(o.pagesTotal, pages);
        QCOMPARE(o.pagesDone, pages);
        QCOMPARE(o.images, expectedPages(pdf, 18, pages));
        for (int k = 1; k <= pages; ++k)
            QCOMPARE(QImageReader(o.images[k - 1]).size(), QSize(k % 25 + 2, 3));
    }

    void incompleteCacheIsRenderedAgain()
    {
        const QString pdf = path("Ten.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(10)));
        QCOMPARE(translate(pdf, 12).images.size(), 10);

        // 9 of 10 images: discarded, all 10 rendered again.
        const QStringList pages = expectedPages(pdf, 12, 10);
        QVERIFY(QFile::remove(pages[6]));
        QFile stray(PdfCacheFolder(pdf, 12) + "stray.txt"); // only images are counted
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        Outcome redo = translate(pdf, 12);
        QVERIFY(redo.ranGhostscript);
        QCOMPARE(redo.images, pages);
        QVERIFY(!stray.exists());

        // A page cut short by an interrupted run is no page: it is dropped, and the next
        // import renders the cache again.
        QFile last(pages[9]);
        QVERIFY(last.open(QIODevice::ReadWrite));
        QVERIFY(last.resize(last.size() / 2));
        last.close();
        const Outcome cut = translate(pdf, 12);
        QVERIFY(!cut.ranGhostscript);
        QCOMPARE(int(cut.result), int(TTranslateResult::ttr_incomplete));
        QCOMPARE(cut.images, pages.mid(0, 9));
        redo = translate(pdf, 12);
        QVERIFY(redo.ranGhostscript);
        QCOMPARE(redo.images, pages);
    }

    void sameNameInAnotherFolderGetsItsOwnCache()
    {
        QDir().mkpath(path("one"));
        QDir().mkpath(path("two"));
        const QString first = path("one/Issue.pdf");
        const QString second = path("two/Issue.pdf");
        QVERIFY(fixtures::MakePdf(first, {"First A", "First B"}));
        QVERIFY(fixtures::MakePdf(second, {"Second A wide dark text", "Second B"}));
        const Outcome a = translate(first, 12);
        QVERIFY(a.ranGhostscript);
        // The second file is rendered into its own folder: it shows its own pages.
        const Outcome b = translate(second, 12);
        QVERIFY(b.ranGhostscript);
        QCOMPARE(b.images.size(), 2);
        QVERIFY(b.images.first() != a.images.first());
        QFile one(a.images.first());
        QFile two(b.images.first());
        QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
        QVERIFY(one.readAll() != two.readAll());
        // The same file at another resolution keeps distinct page names too.
        const Outcome c = translate(first, 24);
        QVERIFY(QFileInfo(c.images.first()).fileName() != QFileInfo(a.images.first()).fileName());
        QVERIFY(QFileInfo::exists(a.images.first()));
    }

    void password()
    {
        const QString pdf = path("Locked.pdf");
        QVERIFY(fixtures::MakePdf(
            pdf, fixtures::NumberedPages(3), {},
            {"-sOwnerPassword=owner", "-sUserPassword=open sesame", "-dEncryptionR=3", "-dKeyLength=128"}));
        // Five wrong answers, then Cancel: no pages, nothing rendered.
        Outcome o = translate(pdf, 12, false, {"a", "b", "c", "open", "sesame"});
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_passwordCancelled));
        QCOMPARE(o.prompts, 6);
        QVERIFY(o.images.isEmpty());
        QVERIFY(!o.ranGhostscript);

        // The right answer (with a blank in it) reaches Ghostscript.
        o = translate(pdf, 12, false, {"wrong", "open sesame"});
        QCOMPARE(o.prompts, 2);
        // The second prompt says that the first answer was wrong.
        QCOMPARE(o.wrongFlags, (QList<bool>{false, true}));
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_complete));
        QCOMPARE(o.images, expectedPages(pdf, 12, 3));
        // The argument file is gone after the run.
        QCOMPARE(QDir(GetTempWorkFolder()).entryList({"gsargs-*"}, QDir::Files), QStringList());
    }

    // Every password the PDF library accepts renders: quotes and a closing backslash, which
    // Ghostscript's argument files cannot carry as text, included.
    void passwordsWithQuoteAndBackslash_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("quote") << "say \"hi\"";
        QTest::newRow("ends with a backslash") << "C:\\";
        QTest::newRow("both") << "a\"b c\\";
    }
    void passwordsWithQuoteAndBackslash()
    {
        QFETCH(QString, password);
        const QString pdf = path(QStringLiteral("Quoted%1.pdf").arg(QTest::currentDataTag()).remove(' '));
        QVERIFY(fixtures::MakePdf(
            pdf, fixtures::NumberedPages(2), {},
            {"-sOwnerPassword=owner", "-sUserPassword=" + password, "-dEncryptionR=3", "-dKeyLength=128"}));
        const Outcome o = translate(pdf, 12, false, {password});
        QCOMPARE(o.prompts, 1);
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_complete));
        QCOMPARE(o.images, expectedPages(pdf, 12, 2));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::newRow("no file chosen") << "" << QByteArray() << int(TTranslateResult::ttr_noFile);
        QTest::newRow("missing") << "gone.pdf" << QByteArray() << int(TTranslateResult::ttr_noFile);
        QTest::newRow("empty") << "empty.pdf" << QByteArray("") << int(TTranslateResult::ttr_notPdf);
        QTest::newRow("not a pdf") << "letter.pdf" << QByteArray("Dear reader,\n") << int(TTranslateResult::ttr_notPdf);
        QTest::newRow("header only") << "stub.pdf" << QByteArray("%PDF-1.7\n1 0 obj\n<<")
                                     << int(TTranslateResult::ttr_notPdf);
    }
    void badInput()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QString pdf = file.isEmpty() ? QString() : path(file);
        if (!content.isNull())
            QVERIFY(fixtures::WriteFile(pdf, content));
        const Outcome o = translate(pdf, 12);
        QCOMPARE(int(o.result), result);
        QCOMPARE(o.prompts, 0); // no password is asked for what is no PDF
        QVERIFY(o.images.isEmpty());
        QVERIFY(!o.ranGhostscript);
    }

    void ghostscriptMissing()
    {
        const QString pdf = path("NoGs.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(2)));
        // Set by hand to a folder without Ghostscript.
        QDir().mkpath(path("nogs/bin"));
        UserSettings->gsPathType = 1;
        UserSettings->gsPath = path("nogs") + '/';
        Outcome o = translate(pdf, 12);
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_noGhostscript));
        QVERIFY(o.images.isEmpty());
        QCOMPARE(o.pagesTotal, 2);

        // A leftover folder set by hand is ignored while the search is automatic.
        UserSettings->gsPathType = 0;
        o = translate(pdf, 12);
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_complete));
        QCOMPARE(o.images.size(), 2);
    }

    void ghostscriptFailingHalfway()
    {
        const QString pdf = path("Halfway.pdf");
        QVERIFY(fixtures::MakePdf(
            pdf, fixtures::NumberedPages(6), {},
            {"-sOwnerPassword=o", "-sUserPassword=secret word", "-dEncryptionR=3", "-dKeyLength=128"}));
        // The run given page 4 fails there; the others go on to their last pages, which
        // are dropped after the gap.
        const QString gs = makeFailingGhostscriptWrapper(path("fakegs"), 4);
        UserSettings->gsPathType = 1;
        UserSettings->gsPath = gs;
        const Outcome o = translate(pdf, 12, false, {"secret word"});
        QCOMPARE(int(o.result), int(TTranslateResult::ttr_incomplete));
        QCOMPARE(o.images, expectedPages(pdf, 12, 3));
        // Nothing else stays in the cache: no page past the gap, no folder of a run.
        QCOMPARE(QDir(PdfCacheFolder(pdf, 12)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 3);

        const QStringList logs = QDir(gs).entryList({"run-*.log"}, QDir::Files);
        QVERIFY(!logs.isEmpty());
        for (const QString& name : logs) {
            QFile log(gs + '/' + name);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QString run = QString::fromUtf8(log.readAll());
            // The password is nowhere on the command line; it sat in a file only we could read.
            QVERIFY2(!run.contains("secret"), qPrintable(run));
            QVERIFY2(run.contains("\nmode:600\n"), qPrintable(run));
            // Every run writes inside the cache folder, and only there.
            const QStringList lines = run.split('\n');
            const qsizetype output = lines.indexOf("arg:-o") + 1;
            QVERIFY2(output > 0 && output < lines.size(), qPrintable(run));
            QVERIFY2(lines[output].startsWith("arg:" + PdfCacheFolder(pdf, 12))
                         && lines[output].endsWith("Halfway-12dpi-%d.jpg"),
                     qPrintable(run));
            // PATH names the Ghostscript folders, for that child only.
            QVERIFY2(run.contains("path:" + gs + "/lib:" + gs + "/bin\n"), qPrintable(run));
        }
        QVERIFY(qEnvironmentVariable("PATH") != gs + "/lib:" + gs + "/bin");
        QCOMPARE(QDir(GetTempWorkFolder()).entryList({"gsargs-*"}, QDir::Files), QStringList());

        // The next import renders the incomplete cache again.
        UserSettings->gsPathType = 0;
        const Outcome redo = translate(pdf, 12, false, {"secret word"});
        QVERIFY(redo.ranGhostscript);
        QCOMPARE(redo.images, expectedPages(pdf, 12, 6));
    }

    void cancelInTheMiddle()
    {
        const QString pdf = path("Long.pdf");
        const int pages = fixtures::PagesOutlastingEveryRun();
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(pages)));
        QStringList images;
        TTranslateThread thread(pdf, 150, false, &images);
        const QString folder = PdfCacheFolder(pdf, 150);
        QElapsedTimer clock;
        clock.start();
        while (CountFilesWithExt(folder, "jpg") < 4 && !thread.Finished() && clock.elapsed() < 60000)
            QThread::msleep(5);
        QVERIFY(!thread.Finished());
        thread.Cancel();
        QVERIFY(thread.wait(120000));
        QCOMPARE(int(thread.Result()), int(TTranslateResult::ttr_cancelled));
        QVERIFY(images.size() >= 3);
        QVERIFY(images.size() < pages);
        // The pages so far, in page order, each a whole picture.
        QCOMPARE(images, expectedPages(pdf, 150, images.size()));
        for (const QString& image : images)
            QVERIFY2(IsCompleteJpeg(image) && !QImage(image).isNull(), qPrintable(image));
        // Ghostscript is gone: nothing writes into the cache any more.
        const int count = CountFilesWithExt(folder, "jpg");
        QThread::msleep(500);
        QCOMPARE(CountFilesWithExt(folder, "jpg"), count);
        QVERIFY(count <= images.size() + 1);
    }

    void cancelBeforeRenderingStarts()
    {
        const QString pdf = path("Early.pdf");
        QVERIFY(fixtures::MakePdf(pdf, fixtures::NumberedPages(2), {},
                                  {"-sOwnerPassword=o", "-sUserPassword=pw", "-dEncryptionR=3", "-dKeyLength=128"}));
        QStringList images;
        std::atomic<TTranslateThread*> self{nullptr};
        TTranslateThread thread(pdf, 12, false, &images, [&](const QString&, QString& pw, bool) {
            while (!self.load())
                QThread::msleep(1);
            self.load()->Cancel(); // pressed while the password is being asked for
            pw = "pw";
            return true;
        });
        self = &thread;
        thread.wait();
        QCOMPARE(int(thread.Result()), int(TTranslateResult::ttr_cancelled));
        QVERIFY(!thread.RanGhostscript());
        QVERIFY(images.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
