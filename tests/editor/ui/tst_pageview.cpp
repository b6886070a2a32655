// The page view on its own: handles follow the positions of its object store, a scene
// cleared from outside leaves no dangling objects, and a GIF frame that cannot be shown is
// reported.

#include "uPageView.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString SavedPicture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    const QString file = dir.filePath(name);
    return QImage(size, QImage::Format_RGB32).save(file) ? file : QString();
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT

private slots:
    void handlesFollowTheStore();
    void clearedSceneLeavesNothingBehind();
    void imageLoading();
    void gifFrameFailure();
};

void TestPageView::handlesFollowTheStore()
{
    TPageView view;
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 0);
    QCOMPARE(view.AddObject(TViewObjectKind::Picture), 1);
    QCOMPARE(view.AddObject(TViewObjectKind::Picture), 2);
    // Removing one in the middle keeps its position empty: the next one gets 3.
    view.RemoveObject(1);
    QVERIFY(!view.object(1));
    QCOMPARE(view.objectCount(), 2);
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 3);
    // Removing the last frees its position only.
    view.RemoveObject(3);
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 3);
    view.RemoveObject(3);
    view.RemoveObject(2);
    QCOMPARE(view.objectStoreSize(), 2);
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 2);
    // Out of range is ignored.
    view.RemoveObject(7);
    view.RemoveObject(-1);
    view.RemoveAllObjects();
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 0);
}

void TestPageView::clearedSceneLeavesNothingBehind()
{
    QTemporaryDir dir;
    const QString file = SavedPicture(dir, QStringLiteral("p.png"), QSize(40, 60));
    QVERIFY(!file.isEmpty());
    TPageView view;
    QVERIFY(view.LoadImage(file));
    view.AddObject(TViewObjectKind::Box);
    view.AddObject(TViewObjectKind::Picture);
    view.scene()->clear();
    QVERIFY(!view.hasImage());
    QCOMPARE(view.objectCount(), 0);
    QCOMPARE(view.AddObject(TViewObjectKind::Box), 0);
    view.Clear();
    QVERIFY(view.LoadImage(file));
    QCOMPARE(view.imageSize(), QSize(40, 60));
}

void TestPageView::imageLoading()
{
    QTemporaryDir dir;
    const QString good = SavedPicture(dir, QStringLiteral("good.png"), QSize(30, 20));
    QVERIFY(!good.isEmpty());
    TPageView view;
    QVERIFY(view.LoadImage(good));
    // A file that is no picture leaves the view as it was.
    QVERIFY(!view.LoadImage(dir.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(view.imageFile(), good);
    QCOMPARE(view.imageSize(), QSize(30, 20));
    // Zooms of 0 or less are not applied.
    view.setZoom(0);
    QCOMPARE(view.zoom(), 100.0);
    view.setZoom(-5);
    QCOMPARE(view.zoom(), 100.0);
}

void TestPageView::gifFrameFailure()
{
    TPageView view;
    view.AddObject(TViewObjectKind::Picture);
    QSignalSpy failed(&view, &TPageView::gifFrameFailed);
    view.OnGifFrameChanged(0, QStringLiteral("/no/such/frame.png"));
    view.OnGifFrameChanged(5, QStringLiteral("/no/such/frame.png"));
    QCOMPARE(failed.count(), 2);
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
