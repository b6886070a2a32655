// The page rules without widgets: the order the four move commands produce, which pages
// offer their search text, zoom steps and labels, the rounding of object coordinates and
// transparency, and thumbnail decoding at thumbnail size off the calling thread.

#include "uImageInfoPool.h"
#include "uPageRules.h"
#include "uThumbnailLoader.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum with Qt's meta-type system, so that addColumn and QFETCH can carry a
// TPageMove through the test table as a QVariant.
Q_DECLARE_METATYPE(TPageMove)

namespace {

// Applies the planned steps to a list of page names, as the strip does.
QString Apply(const std::vector<TMoveStep> &steps, QString order)
{
    // Steps run strictly in order, each on the list the previous one left, and "to" counts
    // positions after the page has been taken out. A step from 1 to 0 turns 12345 into 21345, and
    // a following step from 3 to 2 gives 21435.
    for (const TMoveStep &step : steps) {
        const QChar page = order.at(step.from);
        order.remove(step.from, 1);
        order.insert(step.to, page);
    }
    return order;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per table row. The
// class holds no fields, so no row depends on another.
class TestPageRules : public QObject
{
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void searchTab_data();
    void searchTab();
    void zoomSteps_data();
    void zoomSteps();
    void zoomLabel_data();
    void zoomLabel();
    void rounding_data();
    void rounding();
    void thumbnailsAreDecodedSmall();
};

void TestPageRules::moves_data()
{
    QTest::addColumn<TPageMove>("move");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("selectedAfter");

    // Pages 1..5 with pages 2 and 4 selected (rows 1 and 3).
    QTest::newRow("up") << TPageMove::Up << QList<int>{1, 3} << "21435" << QList<int>{0, 2};
    // Page 2 goes from row 1 to row 2 and page 4 from row 3 to row 4, each passing its unselected
    // neighbour.
    QTest::newRow("down") << TPageMove::Down << QList<int>{1, 3} << "13254" << QList<int>{2, 4};
    // Last stops as soon as the last selected page is last.
    QTest::newRow("last") << TPageMove::Last << QList<int>{1, 3} << "13254" << QList<int>{2, 4};
    // Page 2 reaches row 0 after one place, so page 4 also moves by just one, to row 2, and the
    // gap between them stays.
    QTest::newRow("first") << TPageMove::First << QList<int>{1, 3} << "21435" << QList<int>{0, 2};
    // Adjacent pages travel together.
    QTest::newRow("first adjacent") << TPageMove::First << QList<int>{2, 3} << "34125" << QList<int>{0, 1};
    QTest::newRow("last adjacent") << TPageMove::Last << QList<int>{1, 2} << "14523" << QList<int>{3, 4};
    // Never past either end.
    QTest::newRow("up at top") << TPageMove::Up << QList<int>{0, 3} << "12345" << QList<int>{0, 3};
    // Page 5 is already last, so page 2 stays put as well, although it has room to move: one
    // blocked page holds the whole selection.
    QTest::newRow("down at bottom") << TPageMove::Down << QList<int>{1, 4} << "12345" << QList<int>{1, 4};
    QTest::newRow("first at top") << TPageMove::First << QList<int>{0} << "12345" << QList<int>{0};
    QTest::newRow("nothing selected") << TPageMove::Last << QList<int>{} << "12345" << QList<int>{};
    // The selection comes back sorted and without the repeated row, and page 4 moves up once, not
    // twice.
    QTest::newRow("unsorted, duplicates") << TPageMove::Up << QList<int>{3, 1, 3} << "21435" << QList<int>{0, 2};
}

void TestPageRules::moves()
{
    QFETCH(TPageMove, move);
    QFETCH(QList<int>, selected);
    QFETCH(QString, order);
    QFETCH(QList<int>, selectedAfter);
    // The planner also rewrites the selection in place to the rows the pages end up on, which is
    // why it is compared again below. The 5 must match the length of the string given to Apply.
    const std::vector<TMoveStep> steps = PlanPageMoves(move, selected, 5);
    QCOMPARE(Apply(steps, QStringLiteral("12345")), order);
    QCOMPARE(selected, selectedAfter);
}

void TestPageRules::searchTab_data()
{
    QTest::addColumn<int>("resourceType");
    QTest::addColumn<QString>("resourceFile");
    QTest::addColumn<bool>("offered");
    QTest::newRow("image file") << 0 << "/m/page1.jpg" << true;
    QTest::newRow("PDF shipped whole") << 1 << "/m/book.pdf" << false;
    // The type alone would let this page through; the file's suffix rules it out.
    QTest::newRow("rendered from a PDF") << 0 << "/m/book.pdf" << false;
    QTest::newRow("PDF in capitals") << 0 << "/m/BOOK.PDF" << false;
    QTest::newRow("Windows path to a PDF") << 0 << "C:\\m\\Book.Pdf" << false;
    QTest::newRow("pdf only in the folder name") << 0 << "/m/x.pdf/page.png" << true;
}

void TestPageRules::searchTab()
{
    QFETCH(int, resourceType);
    QFETCH(QString, resourceFile);
    QFETCH(bool, offered);
    TImageInfo page;
    page.setResourceType(resourceType);
    page.setResourceFile(resourceFile);
    QCOMPARE(OffersSearchText(&page), offered);
    // A missing page is answered with false instead of being dereferenced.
    QVERIFY(!OffersSearchText(nullptr));
}

// A step multiplies or divides by 1.25 but does not jump over 100%, the common stops or the
// view's fit zooms, and stays between 1% and 3200%.
void TestPageRules::zoomSteps_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<double>>("stops");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("from 100") << 100.0 << QList<double>() << 125.0 << 80.0;
    QTest::newRow("lands on 150") << 125.0 << QList<double>() << 150.0 << 100.0;
    // 90 * 1.25 is 112.5, which would pass 100, and 90 / 1.25 is 72, which would pass 75, so both
    // directions halt at the stop.
    QTest::newRow("lands on 100 from below") << 90.0 << QList<double>() << 100.0 << 75.0;
    QTest::newRow("small page") << 9.0 << QList<double>() << 10.0 << 7.2;
    // Zooming in would give 50, so the stop at 46.5 catches it. Zooming out gives 32, which does
    // not get as far as 31.25.
    QTest::newRow("fit zoom on the way") << 40.0 << QList<double>{46.5, 31.25} << 46.5 << 32.0;
    QTest::newRow("fit zoom on the way out") << 40.0 << QList<double>{33.0} << 50.0 << 33.0;
    // 100 lies only 0.05 below the start and counts as already reached; otherwise this step out
    // would barely change the view.
    QTest::newRow("just above a stop") << 100.05 << QList<double>() << 125.0625 << 80.04;
    // 1.1 / 1.25 is 0.88, which is raised to the lower limit of 1.
    QTest::newRow("lower end") << 1.1 << QList<double>() << 1.375 << 1.0;
    QTest::newRow("upper end") << 3000.0 << QList<double>() << 3200.0 << 2400.0;
}

void TestPageRules::zoomSteps()
{
    QFETCH(double, zoom);
    QFETCH(QList<double>, stops);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(ZoomedIn(zoom, stops), in);
    QCOMPARE(ZoomedOut(zoom, stops), out);
    QCOMPARE(FitZoom(800, 400), 50.0);
    // A page without width yields 100% rather than a division by zero.
    QCOMPARE(FitZoom(0, 400), 100.0);
}

void TestPageRules::zoomLabel_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("label");
    QTest::newRow("100") << 100.0 << "100%";
    QTest::newRow("160") << 160.0 << "160%";
    // The label drops the fraction, so 100% appears only once the zoom has really reached it.
    QTest::newRow("66.7 is not rounded up") << 66.7 << "66%";
    QTest::newRow("99.99") << 99.99 << "99%";
    QTest::newRow("small") << 0.5 << "0%";
}

void TestPageRules::zoomLabel()
{
    QFETCH(double, zoom);
    QFETCH(QString, label);
    QCOMPARE(ZoomLabel(zoom), label);
}

void TestPageRules::rounding_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("alpha");
    QTest::newRow("100") << 100 << 255;
    QTest::newRow("50") << 50 << 128;
    // 30% of 255 is 76.5, and the tie goes to the even 76; rounding halves up would give 77. The
    // row for 50 has the tie 127.5, which goes to 128.
    QTest::newRow("30") << 30 << 76;
    QTest::newRow("25") << 25 << 64;
    QTest::newRow("10") << 10 << 26;
    QTest::newRow("0") << 0 << 0;
}

void TestPageRules::rounding()
{
    QFETCH(int, transparency);
    QFETCH(int, alpha);
    QCOMPARE(TransparencyToAlpha(transparency), alpha);
    QCOMPARE(RoundHalfEven(10.5), 10);
    QCOMPARE(RoundHalfEven(11.5), 12);
    QCOMPARE(RoundHalfEven(-2.5), -2);
    QCOMPARE(RoundHalfEven(7.49), 7);
}

void TestPageRules::thumbnailsAreDecodedSmall()
{
    QTemporaryDir dir;
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(QColor(40, 90, 160));
    const QString jpeg = dir.filePath(QStringLiteral("page.jpg"));
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QVERIFY(page.save(jpeg, "JPG", 80));
    QVERIFY(QImage(600, 100, QImage::Format_RGB32).save(wide));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    TThumbnailLoader loader;
    // Both spies are attached before the first request, so no result can be missed.
    QSignalSpy ready(&loader, &TThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&loader, &TThumbnailLoader::failed);
    QVERIFY(loader.thumbnail(jpeg).isNull()); // queued, not decoded on this thread
    loader.request(wide);
    loader.request(broken);
    loader.request(jpeg); // already queued: no second decoding
    // The wait runs the event loop, through which the loader's results arrive. Three files make
    // three results, although the JPEG was asked for twice.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count() + failed.count(), 3, 30000);
    QCOMPARE(ready.count(), 2);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), broken);

    const QImage thumb = loader.thumbnail(jpeg);
    QVERIFY(!thumb.isNull());
    QVERIFY2(thumb.width() <= 150 && thumb.height() <= 180,
             qPrintable(QStringLiteral("%1x%2").arg(thumb.width()).arg(thumb.height())));
    // The 150 x 180 box limits this page by height: 180 / 3508 is the smaller scale and leaves a
    // width of about 127, so the pixel read at (70, 90) lies near the middle.
    QVERIFY(thumb.height() >= 170); // fills its box as far as its shape allows
    QVERIFY(qAbs(thumb.pixelColor(70, 90).blue() - 160) <= 3); // JPEG is lossy
    // Here the width is the limit: 600 shrinks to 150, a quarter, and 100 to 25.
    QCOMPARE(loader.thumbnail(wide).size(), QSize(150, 25));
    QVERIFY(loader.hasFailed(broken));

    // A cleared loader forgets everything, and a result still on its way is dropped.
    loader.clear();
    QVERIFY(!loader.isCached(jpeg));
}

// QImage needs no GUI application, so the tests run on a plain QCoreApplication and need no
// display.
QTEST_GUILESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
