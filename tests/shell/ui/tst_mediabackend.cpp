// The main window on a computer whose media back end cannot play (the GStreamer plugins hidden,
// as on a machine without them): it opens, loads a project with page audio, and the audio bar
// says why it cannot play instead of taking the program down.

#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageListCommands.h"
#include "uProjectCommands.h"
#include "uPageAudio.h"
#include "uPageList.h"
#include "uUserConfig.h"

#include "common/FileFixtures.h"
#include "common/SoundFixtures.h"
#include "common/ui/ModalHelpers.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestMediaBackend : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FnoPlugins;

private slots:
    void initTestCase()
    {
        // GStreamer scans these folders (and keeps what it found in the registry file) when it
        // first starts; the probe child inherits them.
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", FnoPlugins.path().toUtf8());
        qputenv("GST_PLUGIN_PATH", FnoPlugins.path().toUtf8());
        qputenv("GST_REGISTRY_1_0", FnoPlugins.filePath(QStringLiteral("registry.bin")).toUtf8());
        QVERIFY(LoadMessageTable());
    }

    void windowOpensLoadsAndExplainsWhyAudioCannotPlay()
    {
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("page1.png"));
        const QString sound = dir.filePath(QStringLiteral("page1.mp3"));
        const QString project = dir.filePath(QStringLiteral("spring.xml"));
        QImage image(60, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        QVERIFY(WriteAll(sound, SilentMp3()));

        {
            TfrmMain form;
            form.show();
            form.pageCommands()->AddPages({picture}, 0, QString());
            QCOMPARE(form.pageList()->count(), 1);
            form.pageList()->page(0)->setAudioFile(sound);
            QVERIFY(form.projectCommands()->SaveProjectFile(project));
        }

        auto form = std::make_unique<TfrmMain>();
        form->show();
        QVERIFY(form->projectCommands()->LoadProjectFile(project));
        QCOMPARE(form->pageList()->count(), 1);
        auto *edtAudio = form->findChild<QLineEdit *>(QStringLiteral("edtAudio"));
        auto *actRunAudio = form->findChild<QAction *>(QStringLiteral("actRunAudio"));
        QVERIFY(edtAudio && actRunAudio);
        QCOMPARE(edtAudio->text(), sound);
        QVERIFY(actRunAudio->isEnabled());

        TBoxAnswer boxes;
        boxes.arm(QMessageBox::Ok);
        actRunAudio->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.shown, 1, 30000);
        QCOMPARE(TPageAudioPlayer::backendState(), TPageAudioPlayer::TBackend::Broken);
        QVERIFY2(boxes.text.contains(QStringLiteral("gstreamer1.0-plugins-base")), qPrintable(boxes.text));
        // The bar stays ready to play; nothing else changed.
        QVERIFY(actRunAudio->isVisible());
        QCOMPARE(form->pageList()->count(), 1);

        // Asking again tells the same without trying the back end once more.
        actRunAudio->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.shown, 2, 30000);
        form.reset();
        UserSettings.reset();
    }
};

QTEST_MAIN(TestMediaBackend)
#include "tst_mediabackend.moc"
