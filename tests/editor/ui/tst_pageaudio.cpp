// The page audio player with the media back end this machine has: the install script brings the
// GStreamer plugins, so mp3 and wav files must play to their end without an error.

#include "uGlobal.h"
#include "uLanguage.h"
#include "uPageAudio.h"

#include "common/FileFixtures.h"
#include "common/SoundFixtures.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPageAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void noPlayerBeforeTheFirstPlay()
    {
        TPageAudioPlayer audio;
        QVERIFY(!audio.player());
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
        QCOMPARE(TPageAudioPlayer::backendState(), TPageAudioPlayer::TBackend::Usable);
        QVERIFY(audio.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(audio.player()->mediaStatus() == QMediaPlayer::EndOfMedia || !errors.isEmpty(), 30000);
        QVERIFY2(errors.isEmpty(), qPrintable(firstError()));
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
        audio.Play(file);
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 30000);
    }
};

QTEST_MAIN(TestPageAudio)
#include "tst_pageaudio.moc"
