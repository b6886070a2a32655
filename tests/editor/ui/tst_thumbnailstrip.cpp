// The page strip on its own: thumbnails are decoded only for the pages on screen and a screen
// around them, scrolling brings the others, and the strip keys and drag moves keep the
// selection and the current page with the pages.

#include "uImageInfoPool.h"
#include "uPageList.h"
#include "uThumbnailLoader.h"
#include "uThumbnailStrip.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestThumbnailStrip : public QObject
{
    Q_OBJECT

private slots:
    void onlyPagesOnScreenAreDecoded();
    void draggedPagesKeepSelectionAndCurrent();
    void stripKeys();
};

namespace {

QStringList Pictures(const QTemporaryDir &dir, int n)
{
    QStringList paths;
    QImage image(300, 400, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i) {
        image.fill(QColor::fromHsv(i * 7 % 360, 200, 200));
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (image.save(path))
            paths << path;
    }
    return paths;
}

int CachedCount(TThumbnailStrip &strip, const QStringList &paths)
{
    int cached = 0;
    for (const QString &path : paths)
        cached += strip.loader()->isCached(path) ? 1 : 0;
    return cached;
}

} // namespace

void TestThumbnailStrip::onlyPagesOnScreenAreDecoded()
{
    QTemporaryDir dir;
    const QStringList paths = Pictures(dir, 40);
    QCOMPARE(paths.size(), 40);
    TImageInfoPool pool;
    TPageList pages(&pool);
    TThumbnailStrip strip;
    strip.setPageList(&pages);
    strip.resize(220, 450); // two thumbnails on screen
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    pages.AddPages(paths, 0, QString());

    QTRY_VERIFY_WITH_TIMEOUT(strip.thumbnailShown(0) && strip.thumbnailShown(1), 30000);
    strip.loader()->waitForDone();
    QCoreApplication::processEvents();
    const int early = CachedCount(strip, paths);
    QVERIFY2(early < 12, qPrintable(QString::number(early)));
    QVERIFY(!strip.loader()->isCached(paths.last()));

    // Scrolled to the end, the last pages are decoded and painted.
    strip.verticalScrollBar()->setValue(strip.verticalScrollBar()->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(strip.thumbnailShown(39), 30000);
    QVERIFY(CachedCount(strip, paths) < 40);
}

void TestThumbnailStrip::draggedPagesKeepSelectionAndCurrent()
{
    QTemporaryDir dir;
    const QStringList paths = Pictures(dir, 5);
    TImageInfoPool pool;
    TPageList pages(&pool);
    TThumbnailStrip strip;
    strip.setPageList(&pages);
    pages.AddPages(paths, 0, QString());
    TImageInfo *third = pages.page(2);
    strip.selectOnly(2);
    strip.selectionModel()->select(pages.index(0), QItemSelectionModel::Select);
    // Dropped just before the last page: both keep their order and land together.
    QVERIFY(strip.MoveSelectedTo(4));
    QCOMPARE(strip.selectedRows(), (QList<int>{2, 3}));
    QCOMPARE(pages.page(3), third);
    QCOMPARE(strip.currentRow(), 3);
    QCOMPARE(pages.caption(2), QStringLiteral("p00"));
    // A drop where the pages already are moves nothing.
    QVERIFY(!strip.MoveSelectedTo(2));
    QVERIFY(!strip.MoveSelectedTo(4));
}

void TestThumbnailStrip::stripKeys()
{
    TImageInfoPool pool;
    TPageList pages(&pool);
    TThumbnailStrip strip;
    strip.setPageList(&pages);
    QSignalSpy selectAll(&strip, &TThumbnailStrip::selectAllRequested);
    QSignalSpy remove(&strip, &TThumbnailStrip::removeRequested);
    QTest::keyClick(&strip, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&strip, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&strip, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&strip, Qt::Key_Delete);
    QTest::keyClick(&strip, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(&strip, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(selectAll.count(), 1);
    QCOMPARE(remove.count(), 1);
}

QTEST_MAIN(TestThumbnailStrip)
#include "tst_thumbnailstrip.moc"
