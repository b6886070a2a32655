// The page audio player with the media back end this machine has: the install script brings the
// GStreamer plugins, so mp3 and wav files must play to their end without an error. The sound plays
// in a child process; what matters here is that the child is started, stopped and reported on.

#include "uGlobal.h"
#include "uLanguage.h"
#include "uPageAudio.h"

#include "common/FileFixtures.h"
#include "common/SoundFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPageAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void nothingIsKnownBeforeTheFirstPlay()
    {
        TPageAudioPlayer audio;
        QCOMPARE(TPageAudioPlayer::backendState(), TPageAudioPlayer::TBackend::Unknown);
        audio.Stop(); // harmless without a player
        QVERIFY(!audio.isOpen());
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("mp3") << QStringLiteral("page.mp3") << SilentMp3();
        QTest::newRow("wav") << QStringLiteral("page.wav") << SilentWav();
    }

    void playsToTheEnd()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(WriteAll(file, bytes));

        TPageAudioPlayer audio;
        QSignalSpy errors(&audio, &TPageAudioPlayer::errorText);
        // QVERIFY2 evaluates its message even when the check passes.
        auto firstError = [&errors] { return errors.isEmpty() ? QString() : errors.first().first().toString(); };
        QVERIFY2(audio.Play(file), qPrintable(firstError()));
        QVERIFY(audio.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(audio.hasEnded() || !errors.isEmpty(), 30000);
        QVERIFY2(errors.isEmpty(), qPrintable(firstError()));
        QCOMPARE(TPageAudioPlayer::backendState(), TPageAudioPlayer::TBackend::Usable);
        // A sound that ended keeps the bar's "open" state until Stop.
        QVERIFY(audio.isOpen());
        audio.Stop();
        QVERIFY(!audio.isOpen());
    }

    void aFileThatIsNotSoundIsReported()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("notes.mp3"));
        QVERIFY(WriteAll(file, "these are words, not sound"));
        TPageAudioPlayer audio;
        QSignalSpy errors(&audio, &TPageAudioPlayer::errorText);
        QSignalSpy closed(&audio, &TPageAudioPlayer::closed);
        QVERIFY(audio.Play(file));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 30000);
        // The bar goes back to Run, and a file that is not sound says nothing about the back end.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!audio.isOpen());
        QVERIFY(TPageAudioPlayer::backendState() != TPageAudioPlayer::TBackend::Broken);
    }

    // Run and Stop pressed in quick turns while the sound is still loading: the program used to
    // make the player itself, and setting a new source there could deadlock inside the back end.
    // Every Stop must end its child at once, and the last sound still plays to its end.
    void quickRunAndStopLeaveNoPlayerBehind()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("page.wav"));
        QVERIFY(WriteAll(file, SilentWav()));
        TPageAudioPlayer audio;
        QSignalSpy errors(&audio, &TPageAudioPlayer::errorText);
        for (int i = 0; i < 6; ++i) {
            QVERIFY(audio.Play(file));
            if (i % 2)
                QTest::qWait(0); // let the child's first events arrive on some turns
            audio.Stop();
            QVERIFY(!audio.isOpen());
        }
        QCOMPARE(ChildPlayers(), 0);
        QVERIFY(audio.Play(file));
        QVERIFY(audio.Play(file)); // Run again while playing starts over
        QCOMPARE(ChildPlayers(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(audio.hasEnded() || !errors.isEmpty(), 30000);
        QVERIFY(errors.isEmpty());
        QVERIFY(audio.isOpen());
        audio.Stop();
        QTRY_COMPARE(ChildPlayers(), 0);
    }

private:
    // Children of this test program that are the player, zombies included.
    static int ChildPlayers()
    {
        int count = 0;
        for (const QString &pid : ChildProcesses())
            count += ReadAll(QStringLiteral("/proc/%1/comm").arg(pid)).startsWith("quillbox-mediap");
        return count;
    }
};

QTEST_MAIN(TestPageAudio)
#include "tst_pageaudio.moc"
