// Stopping a build in the middle of packing: the zip writer gives up at the cancel and leaves
// no archive behind.
#include "BuilderFixtures.h"
#include "uApkZip.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace fixtures;

class TestPublishRun : public QObject
{
    Q_OBJECT
private slots:
    void packingStopsAtCancel()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("build");
        QVERIFY(WriteAll(folder + "/assets/page1.jpg", QByteArray(200000, 'p')));
        QVERIFY(WriteAll(folder + "/classes.dex", QByteArray(1000, 'd')));
        const QString apk = dir.filePath("out.apk");
        std::atomic_bool cancel{true};
        {
            TCancelScope scope(&cancel);
            QString reason;
            QVERIFY(!ZipFolderToApk(folder, apk, &reason));
            QVERIFY(!reason.isEmpty());
        }
        QVERIFY(!QFileInfo::exists(apk));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Without the cancel the same folder packs.
        QString reason;
        QVERIFY2(ZipFolderToApk(folder, apk, &reason), qPrintable(reason));
        QVERIFY(QFileInfo(apk).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestPublishRun)
#include "tst_publishrun.moc"
