// A build on a worker thread: its steps reach the window in order while the window's thread goes
// on, and its end says how it went. A cancel or a failure leaves no new APK and no build folder,
// and an APK from an earlier build stays as it was.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uPublishRun.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace fixtures;

Q_DECLARE_METATYPE(TPublishRun::TOutcome)

class TestPublishRun : public QObject
{
    Q_OBJECT
    QTemporaryDir fTmp;
    QString fStore;
    MagazineFixture::Magazine fMag;

    QString dest() const { return fTmp.filePath("out/weekly.apk"); }
    QStringList besideDest() const { return QDir(fTmp.filePath("out")).entryList(QDir::Files | QDir::Hidden); }
    QStringList tempEntries() const
    {
        return QDir(GetTempWorkFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TPublishJob job(const QString &storePassword = QStringLiteral("secret1")) const
    {
        TPublishJob j;
        j.storeFile = fStore;
        j.storePassword = storePassword;
        j.keyName = QStringLiteral("release");
        j.keyPassword = QStringLiteral("secret1");
        j.destPath = dest();
        j.packagePrefix = QStringLiteral("com.example.mag");
        return j;
    }

    // Runs a build to its end; `onStep` is called on the worker at each step.
    void runToEnd(TPublishRun &run, const TPublishJob &j, QList<int> *numbers = nullptr,
                  std::function<void(int)> onStep = {})
    {
        QSignalSpy finished(&run, &TPublishRun::finished);
        connect(
            &run, &TPublishRun::stepStarted, &run,
            [numbers, onStep](int number, const QString &) {
                if (onStep)
                    onStep(number);
                if (numbers)
                    numbers->append(number);
            },
            Qt::DirectConnection);
        run.start(j);
        QVERIFY(run.isRunning() || finished.count() == 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 300000);
        QVERIFY(!run.isRunning());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        fStore = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(fStore, "release", "secret1", "secret1"));
        QVERIFY(fMag.make(fTmp.filePath("mag")));
    }

    void init()
    {
        // An APK from an earlier build waits at the destination.
        QVERIFY(QDir().mkpath(fTmp.filePath("out")));
        QVERIFY(!MagazineFixture::MakeFile(dest(), "earlier build").isEmpty());
    }

    void stepsInOrderFromTheWorkerThenSuccess()
    {
        TPublishRun run(fMag.pages, fMag.cover, *fMag.settings);
        QCOMPARE(run.outcome(), TPublishRun::TOutcome::NotStarted);
        QList<int> numbers;
        bool onWorker = true;
        QThread *window = QThread::currentThread();
        runToEnd(run, job(), &numbers, [&onWorker, window](int) { onWorker = onWorker && QThread::currentThread() != window; });
        QCOMPARE(run.outcome(), TPublishRun::TOutcome::Succeeded);
        QVERIFY(run.errorText().isEmpty());
        QVERIFY(onWorker);
        QList<int> expected;
        for (int n = 1; n <= PublishStepCount(true, false); ++n)
            expected << n;
        QCOMPARE(numbers, expected);
        // The new APK replaced the earlier one, and nothing else is left beside it.
        QFile apk(dest());
        QVERIFY(apk.open(QIODevice::ReadOnly));
        QCOMPARE(apk.read(2), QByteArray("PK"));
        QCOMPARE(besideDest(), QStringList({"weekly.apk"}));
    }

    // A cancel at any step up to signing, and a build that fails, end the same way: no new APK,
    // the earlier one unchanged, no build folder left in the temporary folder. A cancel once the
    // signed APK is in place is too late: the build has succeeded.
    void cancelOrFailureKeepsTheEarlierApk_data()
    {
        using O = TPublishRun::TOutcome;
        const int steps = PublishStepCount(true, false);
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("storePassword");
        QTest::addColumn<O>("outcome");
        QTest::newRow("cancel while the template is copied") << 2 << "secret1" << O::Cancelled;
        QTest::newRow("cancel while the pages are written") << 4 << "secret1" << O::Cancelled;
        QTest::newRow("cancel while packing") << steps - 2 << "secret1" << O::Cancelled;
        QTest::newRow("cancel while signing") << steps - 1 << "secret1" << O::Cancelled;
        QTest::newRow("cancel at clean-up") << steps << "secret1" << O::Succeeded;
        QTest::newRow("wrong store password") << 0 << "not the password" << O::Failed;
    }

    void cancelOrFailureKeepsTheEarlierApk()
    {
        QFETCH(int, cancelAt);
        QFETCH(QString, storePassword);
        QFETCH(TPublishRun::TOutcome, outcome);
        const QStringList tempBefore = tempEntries();
        TPublishRun run(fMag.pages, fMag.cover, *fMag.settings);
        QList<int> numbers;
        runToEnd(run, job(storePassword), &numbers, [&run, cancelAt](int number) {
            if (number == cancelAt)
                run.cancel();
        });
        QCOMPARE(run.outcome(), outcome);
        QCOMPARE(run.errorText().isEmpty(), outcome != TPublishRun::TOutcome::Failed);
        // No step starts after the cancel.
        if (outcome == TPublishRun::TOutcome::Cancelled)
            QCOMPARE(numbers.last(), cancelAt);
        QFile apk(dest());
        QVERIFY(apk.open(QIODevice::ReadOnly));
        if (outcome == TPublishRun::TOutcome::Succeeded)
            QCOMPARE(apk.read(2), QByteArray("PK"));
        else
            QCOMPARE(apk.readAll(), QByteArray("earlier build"));
        QCOMPARE(besideDest(), QStringList({"weekly.apk"}));
        QCOMPARE(tempEntries(), tempBefore);
    }
};

QTEST_GUILESS_MAIN(TestPublishRun)
#include "tst_publishrun.moc"
