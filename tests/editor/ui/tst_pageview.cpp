// The page view on its own: handles follow the positions of its object store, a scene
// cleared from outside leaves no dangling objects, and a GIF frame that cannot be shown is
// reported.

#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uPageView.h"

#include "model/GifFixture.h"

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
    void gifFramesArriveFromAWorker();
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
    view.setZoom(100);
    view.setZoom(0);
    QCOMPARE(view.zoom(), 100.0);
    view.setZoom(-5);
    QCOMPARE(view.zoom(), 100.0);
}

// A page that shows a GIF draws the placeholder at once and takes the frames when a worker
// thread has made them; a GIF past the limits stays still and says why.
void TestPageView::gifFramesArriveFromAWorker()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("spin.gif");
    QVERIFY(GifFixture::Write(good, GifFixture::SolidFrames(3)));
    QByteArray bombBytes = GifFixture::SolidFrames(TGifEmbeddedInfo::kMaxFrames + 1, 1, 1);
    const QString bomb = dir.filePath("bomb.gif");
    QVERIFY(GifFixture::Write(bomb, bombBytes));

    TEmbeddedInfos infos;
    for (const QString &file : {good, bomb}) {
        auto gif = std::make_unique<TGifEmbeddedInfo>();
        gif->setResourceFileDeferred(file);
        gif->setWidth(20);
        gif->setHeight(20);
        infos.Add(std::move(gif));
    }
    TPageView view;
    QSignalSpy refused(&view, &TPageView::gifRefused);
    view.DrawPageObjects(infos, GetExeFolder());
    auto *spin = embedded_cast<TGifEmbeddedInfo>(infos.getEmbeddedInfo(0));
    QCOMPARE(spin->frameCount(), 0); // nothing decoded while drawing
    QTRY_COMPARE_WITH_TIMEOUT(spin->frameCount(), 3, 30000);
    QVERIFY(spin->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 30000);
    QVERIFY(refused.at(0).at(0).toString().contains(bomb));
    QCOMPARE(embedded_cast<TGifEmbeddedInfo>(infos.getEmbeddedInfo(1))->frameCount(), 0);
    infos.stopGifs();
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
