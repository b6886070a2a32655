// Cancelling the outside programs of a worker thread through its cancel scope: the child is
// ended through its own process, RunCaptured reports the cancel, and the scope ends with its
// block.
#include "uGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <csignal>

class TstCancel : public QObject
{
    Q_OBJECT

private slots:
    void scopeEndsTheChild_data()
    {
        // The two runners tell of a cancel differently: RunCaptured throws QbCancelled, RunAndWait
        // returns -1. The column also serves as the expected value of threw.
        QTest::addColumn<bool>("captured");
        QTest::newRow("RunCaptured") << true;
        QTest::newRow("RunAndWait") << false;
    }

    void scopeEndsTheChild()
    {
        QFETCH(bool, captured);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        // The word after the script becomes $0 and pidFile becomes $1. exec puts sleep in the
        // shell's place under the same process number, so the number written is that of the
        // sleeping program.
        const QStringList command = {"sh", "-c", "echo $$ > \"$1\"; exec sleep 60", "sh", pidFile};
        std::atomic_bool cancel{false};
        int result = 0;
        bool threw = false;
        std::thread worker([&] {
            // The scope is made inside the worker because it counts for its own thread only.
            // Neither runner is handed the flag.
            TCancelScope scope(&cancel);
            try {
                if (captured) {
                    QString output;
                    RunCaptured(command, dir.path(), result, output);
                } else {
                    result = RunAndWait(command);
                }
            } catch (const QbCancelled &) {
                threw = true;
            }
        });
        // The shell creates the file before echo fills it, so the size is awaited and not mere
        // existence.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 30000);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(f.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing; it only asks whether the process is there.
        QCOMPARE(::kill(pid, 0), 0);
        cancel = true;
        // After join() the plain variables result and threw can be read without a lock.
        worker.join();
        QCOMPARE(threw, captured);
        if (!captured)
            QCOMPARE(result, -1);
        QCOMPARE(::kill(pid, 0), -1); // ended and reaped by the runner
    }

    void scopeBelongsToItsThreadAndBlock()
    {
        std::atomic_bool cancelled{true};
        // Starts as true, so the check below fails unless the other thread has really stored
        // false.
        std::atomic_bool otherThreadSaw{true};
        {
            TCancelScope scope(&cancelled);
            QVERIFY(CancelRequested());
            QVERIFY_THROWS_EXCEPTION(QbCancelled, CheckCancelled());
            std::thread other([&] { otherThreadSaw = CancelRequested(); });
            other.join();
            QVERIFY(!otherThreadSaw);
            {
                std::atomic_bool inner{false};
                // The inner scope hides the outer one while it lasts, even though the outer flag
                // is set.
                TCancelScope nested(&inner);
                QVERIFY(!CancelRequested());
            }
            QVERIFY(CancelRequested());
        }
        QVERIFY(!CancelRequested());
        int code = -1;
        QString output;
        // The flag is still true here, but with its scope gone it no longer stops a run.
        RunCaptured({"sh", "-c", "echo done"}, QString(), code, output);
        QCOMPARE(code, 0);
        QCOMPARE(output.trimmed(), QStringLiteral("done"));
    }
};

QTEST_GUILESS_MAIN(TstCancel)
#include "tst_cancel.moc"
