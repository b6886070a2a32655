// One copy per logon and the hand-over of files from a later start, in one process: each
// TSingleInstance plays one copy of the program, and the later copy's blocking hand-over runs on
// a thread of its own while the first copy's event loop serves it.

#include "uSingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Runs a second copy's HandOver on its own thread; the result is read once finished() is true.
class THandOver
{
public:
    THandOver(const QString &folder, const QStringList &files, int timeoutMs)
    {
        Fthread.reset(QThread::create([this, folder, files, timeoutMs] {
            Fresult = TSingleInstance(folder).HandOver(files, timeoutMs);
            Fdone = true;
        }));
        Fthread->start();
    }
    ~THandOver() { Fthread->wait(); }
    bool finished() const { return Fdone; }
    bool result() const { return Fresult; }

private:
    std::unique_ptr<QThread> Fthread;
    std::atomic_bool Fdone{false};
    std::atomic_bool Fresult{false};
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Ffolder = std::make_unique<QTemporaryDir>();
        QVERIFY(Ffolder->isValid());
    }

    void laterStartHandsItsFilesToTheFirst()
    {
        TSingleInstance first(Ffolder->path());
        QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        QSignalSpy received(&first, &TSingleInstance::filesReceived);
        // The socket is the user's alone.
        const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFileInfo::exists(first.socketPath()));
        QCOMPARE(QFileInfo(first.socketPath()).permissions() & others, QFile::Permissions());

        TSingleInstance second(Ffolder->path());
        QCOMPARE(second.Start(), TSingleInstance::TRole::Second);
        const QStringList files{QStringLiteral("/home/ann/Magazines/spring issue/ünïcode.qbx"),
                                QStringLiteral("/tmp/a\nb.xml")};
        THandOver handOver(Ffolder->path(), files, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(handOver.finished(), 30000);
        QVERIFY(handOver.result());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), files);

        // A later start without files is answered and reports nothing.
        THandOver none(Ffolder->path(), {}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(none.finished(), 30000);
        QVERIFY(none.result());
        QCOMPARE(received.size(), 1);
    }

    void handOverWaitsForAFirstCopyStillStarting()
    {
        // The later start tries before the first copy listens (as when both start at once).
        THandOver handOver(Ffolder->path(), {QStringLiteral("/x.qbx")}, 60000);
        TSingleInstance first(Ffolder->path());
        QSignalSpy received(&first, &TSingleInstance::filesReceived);
        QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        QTRY_VERIFY_WITH_TIMEOUT(handOver.finished(), 60000);
        QVERIFY(handOver.result());
        QCOMPARE(received.value(0).value(0).toStringList(), QStringList{QStringLiteral("/x.qbx")});
    }

    void deepFolderStillHandsOver_data()
    {
        QTest::addColumn<int>("folderBytes");
        // Past the address itself, and short enough for the socket's name but not for the
        // temporary folder a socket closed to others is bound in first.
        QTest::newRow("deeper than an address") << 160;
        QTest::newRow("room for the name only") << 92;
    }

    void deepFolderStillHandsOver()
    {
        // A socket address holds about a hundred bytes; a runtime folder deeper than that
        // (a long TMPDIR does it) must still give one socket every copy finds.
        QFETCH(int, folderBytes); // with the closing slash
        QString deep = Ffolder->path();
        if (deep.toUtf8().size() + 2 > folderBytes)
            QSKIP("the temporary folder is deeper than this row");
        while (deep.size() < folderBytes - 1)
            deep += QLatin1Char('/') + QString(qMin(40, int(folderBytes - 2 - deep.size())), QLatin1Char('d'));
        deep.replace(QStringLiteral("//"), QStringLiteral("/d"));
        if (deep.endsWith(QLatin1Char('/')))
            deep.back() = QLatin1Char('d');
        QCOMPARE(deep.toUtf8().size() + 1, folderBytes);
        QVERIFY(QDir().mkpath(deep));
        TSingleInstance first(deep);
        QSignalSpy received(&first, &TSingleInstance::filesReceived);
        QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        QVERIFY(QFileInfo::exists(first.socketPath()));
        QCOMPARE(first.socketPath(), TSingleInstance(deep).socketPath());
        QVERIFY(first.socketPath() != TSingleInstance(Ffolder->path() + QStringLiteral("/other")).socketPath());
        THandOver handOver(deep, {QStringLiteral("/deep.qbx")}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(handOver.finished(), 30000);
        QVERIFY(handOver.result());
        QCOMPARE(received.size(), 1);
    }

    void nobodyAnswersWithoutAListeningCopy()
    {
        // A copy that holds the lock but never listens: the later start gives up and says so.
        QLockFile lock(TSingleInstance(Ffolder->path()).lockPath());
        QVERIFY(lock.tryLock(0));
        TSingleInstance second(Ffolder->path());
        QCOMPARE(second.Start(), TSingleInstance::TRole::Second);
        QVERIFY(!second.HandOver({QStringLiteral("/x.qbx")}, 300));
    }

    void endedOrCrashedCopyFreesTheWay()
    {
        {
            TSingleInstance first(Ffolder->path());
            QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        }
        TSingleInstance next(Ffolder->path());
        QCOMPARE(next.Start(), TSingleInstance::TRole::First);
    }

    void staleSocketFileIsReplaced()
    {
        // What a crashed copy leaves: a socket file nobody listens on.
        const QString path = TSingleInstance(Ffolder->path()).socketPath();
        {
            QLocalServer dead;
            QVERIFY(dead.listen(path));
        }
        QFile leftover(path);
        if (!leftover.exists())
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        TSingleInstance first(Ffolder->path());
        QSignalSpy received(&first, &TSingleInstance::filesReceived);
        QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        THandOver handOver(Ffolder->path(), {QStringLiteral("/y.xml")}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(handOver.finished(), 30000);
        QVERIFY(handOver.result());
        QCOMPARE(received.size(), 1);
    }

    void brokenMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unfinished, then gone") << QByteArray("/half/a/path");
        QTest::newRow("longer than a message may be")
            << QByteArray(TSingleInstance::kMaxMessageBytes + 4096, 'a');
    }

    void brokenMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        TSingleInstance first(Ffolder->path());
        QCOMPARE(first.Start(), TSingleInstance::TRole::First);
        QSignalSpy received(&first, &TSingleInstance::filesReceived);

        QLocalSocket raw;
        raw.connectToServer(first.socketPath());
        QVERIFY(raw.waitForConnected(10000));
        raw.write(message);
        // The first copy reads what it was sent, until the end or until it cuts the sender off.
        QTRY_VERIFY_WITH_TIMEOUT(raw.bytesToWrite() == 0 || raw.state() != QLocalSocket::ConnectedState, 30000);
        raw.abort();

        // Nothing came of it, and the next start is served as usual.
        THandOver handOver(Ffolder->path(), {QStringLiteral("/z.qbx")}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(handOver.finished(), 30000);
        QVERIFY(handOver.result());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/z.qbx")});
    }

private:
    std::unique_ptr<QTemporaryDir> Ffolder;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
