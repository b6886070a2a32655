// Pages, the page pool and the ordered page list that the strip, saving and building share.

#include "uImageInfoPool.h"
#include "uPageList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Pages are built through TPageList or straight in a pool, and the checks then compare two things:
// the order the list hands out and the records the pool still holds. A list made without a pool
// argument uses the one behind ImagePool(), so that pool is shared state between the tests. Qt
// Test runs the private slots in turn and calls cleanup() after each, which is why a test can
// expect exact pool counts.
class TestImageInfoPool : public QObject
{
    Q_OBJECT

private:
    // Reduces pages to their picture paths, so an order can be compared as plain strings. It
    // serves both gathered lists and the pool's own list.
    static QStringList names(const TImageInfoList &pages)
    {
        QStringList result;
        for (const TImageInfo *page : pages)
            result.append(page->resourceImage());
        return result;
    }

private slots:
    // Qt Test calls this after every test function and after each data row. Without it the second
    // row of pageRecordRule would find 10 pages in the shared pool instead of 5.
    void cleanup() { FreeImagePool(); }

    // The source decides the outcome: with an empty source the given type is dropped and 0 is
    // stored, while with a source the type is kept as passed and the pages are indexed.
    void pageRecordRule_data()
    {
        QTest::addColumn<qint32>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint32>("expectedType");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("image files") << 0 << QString() << 0 << false;
        QTest::newRow("image files, type ignored") << 1 << QString() << 0 << false;
        QTest::newRow("PDF kept whole") << 1 << QStringLiteral("/docs/book.pdf") << 1 << true;
        QTest::newRow("PDF as images") << 0 << QStringLiteral("/docs/book.pdf") << 0 << true;
    }
    void pageRecordRule()
    {
        QFETCH(qint32, type);
        QFETCH(QString, source);
        QFETCH(qint32, expectedType);
        QFETCH(bool, indexed);
        QStringList paths;
        for (int i = 0; i < 5; ++i)
            paths.append(QStringLiteral("/cache/p%1.jpg").arg(i));

        TPageList list;
        QList<int> reported;
        // The callback gets the zero-based page index and the total, once per page in order.
        // Packed as i * 10 + n, five pages give 0 * 10 + 5 = 5 up to 4 * 10 + 5 = 45.
        QCOMPARE(list.AddPages(paths, type, source, [&](int i, int n) { reported.append(i * 10 + n); }), 5);
        QCOMPARE(reported, QList<int>({5, 15, 25, 35, 45}));
        QCOMPARE(list.count(), 5);
        QCOMPARE(ImagePool().count(), 5);
        for (int i = 0; i < 5; ++i) {
            const TImageInfo *page = list.page(i);
            QCOMPARE(page->resourceImage(), paths.at(i));
            QCOMPARE(page->resourceType(), expectedType);
            // Pages from one source share its path and are told apart by index 0 to 4. Without a
            // source each picture is its own source, so its index stays 0.
            QCOMPARE(page->resourceFile(), indexed ? source : paths.at(i));
            QCOMPARE(page->resourceIndex(), indexed ? i : 0);
            QCOMPARE(page->embeddedInfos().Count(), 0);
            // The caption is the file name without folder and extension: "/cache/p3.jpg" becomes
            // "p3".
            QCOMPARE(list.caption(i), QStringLiteral("p%1").arg(i));
            QCOMPARE(list.data(list.index(i), TPageList::FileNameRole).toString(), paths.at(i));
            QCOMPARE(list.data(list.index(i), TPageList::PageRole).value<TImageInfo *>(), page);
        }
    }

    void pageCopyAppendsObjectsAndSkipsViewFields()
    {
        TImageInfo source;
        source.setResourceType(1);
        source.setResourceImage(QStringLiteral("/img.png"));
        source.setResourceFile(QStringLiteral("/a.pdf"));
        source.setResourceIndex(4);
        source.setAudioFile(QStringLiteral("/s.mp3"));
        source.setSearchText(QStringLiteral("words"));
        source.setFileInApk(QStringLiteral("0.jpg"));
        source.embeddedInfos().Add(std::make_unique<TLinkEmbeddedInfo>());
        source.embeddedInfos().Add(std::make_unique<TTextEmbeddedInfo>());

        TImageInfo target;
        // The target starts with one object of its own, so the copy has to end with 1 + 2 = 3, the
        // copied ones at positions 1 and 2.
        target.embeddedInfos().Add(std::make_unique<TAudioEmbeddedInfo>());
        target.Copy(source);
        QCOMPARE(target.embeddedInfos().Count(), 3);
        QCOMPARE(target.embeddedInfos().getEmbeddedType(1), 0);
        QCOMPARE(target.embeddedInfos().getEmbeddedType(2), 1);
        // Different addresses show that the objects are duplicated, so the two pages never own the
        // same one.
        QVERIFY(target.embeddedInfos().getEmbeddedInfo(1) != source.embeddedInfos().getEmbeddedInfo(0));
        QCOMPARE(target.resourceType(), 1);
        QCOMPARE(target.resourceFile(), QStringLiteral("/a.pdf"));
        QCOMPARE(target.resourceIndex(), 4);
        QCOMPARE(target.searchText(), QStringLiteral("words"));
        // Copy() leaves these three fields alone; they are empty here because the target never had
        // them set.
        QVERIFY(target.resourceImage().isEmpty());
        QVERIFY(target.audioFile().isEmpty());
        QVERIFY(target.fileInApk().isEmpty());
    }

    void listOrderIsWhatIsGathered()
    {
        TPageList list;
        // The tester watches the model's signals from here on and fails the test if a move or
        // removal announces rows wrongly, so it must exist before the first change.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&list);
        list.AddPages({"/1.png", "/2.png", "/3.png", "/4.png", "/5.png"}, 0, QString());
        TImageInfo *second = list.page(1);
        selection.select(list.index(1), QItemSelectionModel::Select);
        selection.setCurrentIndex(list.index(3), QItemSelectionModel::Select);

        // The second argument is the row the page ends up in, counted after it has been taken out:
        // movePage(0, 2) turns 2 1 3 5 4 into 1 3 2 5 4.
        QVERIFY(list.movePage(1, 0)); // 2 1 3 4 5
        QVERIFY(list.movePage(3, 4)); // 2 1 3 5 4
        QVERIFY(list.movePage(0, 2)); // 1 3 2 5 4
        // With five pages the last valid row is 4, so 5 is refused, as is -1, and the order stays
        // as it was.
        QVERIFY(!list.movePage(0, 5));
        QVERIFY(!list.movePage(-1, 0));
        QCOMPARE(names(list.GatherPagePool()), QStringList({"/1.png", "/3.png", "/2.png", "/5.png", "/4.png"}));
        // Selection and current item follow the moved pages.
        QCOMPARE(list.page(selection.selectedIndexes().value(0).row()), second);
        QCOMPARE(list.fileName(selection.currentIndex().row()), QStringLiteral("/4.png"));

        // Removing items leaves the pages in the pool; the gathered list has only the rest.
        list.removePages({3, 0, 3});
        QCOMPARE(names(list.GatherPagePool()), QStringList({"/3.png", "/2.png", "/4.png"}));
        QCOMPARE(ImagePool().count(), 5);
        // The pool keeps the order in which pages were added, whatever the list does.
        QCOMPARE(names(ImagePool().list()), QStringList({"/1.png", "/2.png", "/3.png", "/4.png", "/5.png"}));
        QCOMPARE(list.rowOfPage(second), 1);

        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(ImagePool().count(), 5);
    }

    void listNeverKeepsDestroyedPages()
    {
        TPageList list;
        list.AddPages({"/a.png", "/b.png"}, 0, QString());
        list.page(0)->embeddedInfos().Add(std::make_unique<TGifEmbeddedInfo>());
        list.page(0)->embeddedInfos().startGifs();
        auto *gif = embedded_cast<TGifEmbeddedInfo>(list.page(0)->embeddedInfos().getEmbeddedInfo(0));
        QVERIFY(gif->isAnimating());
        list.StopAllGifs();
        QVERIFY(!gif->isAnimating());
        gif->startTimer(); // the pool destroys it running
        // Created after the pages are added, so it counts only the reset caused by clearing the
        // pool. From that Clear() on, gif points to a destroyed object and must not be used.
        QSignalSpy reset(&list, &TPageList::modelReset);
        ImagePool().Clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(list.count(), 0);
        QVERIFY(list.GatherPagePool().empty());

        list.AddPages({"/c.png"}, 0, QString());
        FreeImagePool();
        QCOMPARE(list.count(), 0);
        // Once its pool is freed the list holds a null pool, and adding pages then returns 0
        // instead of failing.
        QVERIFY(!list.pool());
        QCOMPARE(list.AddPages({"/d.png"}, 0, QString()), 0);
    }

    void listTakesOnlyPagesItsPoolOwns()
    {
        // Declared before the list so that it is destroyed after it.
        TImageInfoPool pool;
        TPageList list(&pool);
        TImageInfo stranger;
        QCOMPARE(list.append(QStringLiteral("/x.png"), &stranger), -1);
        QCOMPARE(list.append(QStringLiteral("/x.png"), nullptr), -1);
        // put() takes ownership and returns a plain pointer, which append() accepts and answers
        // with the new row. Refused pages give -1.
        TImageInfo *owned = pool.put(std::make_unique<TImageInfo>());
        QCOMPARE(list.append(QStringLiteral("/x.png"), owned), 0);
        // The same page may appear twice (two items, one record).
        QCOMPARE(list.append(QStringLiteral("/x.png"), owned), 1);
        QCOMPARE(pool.count(), 1);
        QCOMPARE(ImagePool().count(), 0);
    }

    // Pictures that moved are found again by file name below a chosen folder: without regard to
    // case, from Windows paths too, preferring the copy whose folders match the stored path's;
    // a page made from a picture takes the new path as its source, a PDF page keeps its PDF.
    void missingPicturesAreFoundByName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + QStringLiteral("/");
        // Creates the parent folders and a one-byte file, and reports success as a bool so the
        // caller can name the file that failed.
        const auto touch = [&root](const QString &name) {
            QDir().mkpath(QFileInfo(root + name).absolutePath());
            QFile file(root + name);
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        for (const char *name : {"found/Autumn/p1.png", "found/Spring/p1.png", "found/deep/er/P2.JPG",
                                 "found/Spring/cache9.jpg", "here.png"})
            QVERIFY2(touch(QString::fromLatin1(name)), name);

        TPageList list;
        // Row 0 has a Windows path whose folder and file name differ in case from the disk, row 2
        // has no counterpart anywhere, and row 3 already exists.
        list.AddPages({QStringLiteral("D:\\Mags\\spring\\P1.png"), QStringLiteral("/old/pics/p2.jpg"),
                       QStringLiteral("/old/p3.png"), root + QStringLiteral("here.png")},
                      kPageFromImage, QString());
        list.AddPages({QStringLiteral("/old/cache/cache9.jpg")}, kPageFromPdf, QStringLiteral("/old/book.pdf"));
        // Row 3 is left out because its picture is on disk. Row 4 is listed for its cached
        // picture, not for its PDF.
        QCOMPARE(list.missingPictureRows(), QList<int>({0, 1, 2, 4}));
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        // Rows 0, 1 and 4 are found, with one dataChanged for each; row 2 has no match and row 3
        // was not missing.
        QCOMPARE(list.RelocateMissingPictures(root + QStringLiteral("found")), 3);
        QCOMPARE(changed.count(), 3);
        const QString found = root + QStringLiteral("found/");
        // Both Autumn and Spring hold a p1.png; the stored folder "spring" settles it. The new
        // path takes its spelling from the disk, not from the stored "P1.png".
        QCOMPARE(list.fileName(0), found + QStringLiteral("Spring/p1.png"));
        QCOMPARE(list.page(0)->resourceImage(), found + QStringLiteral("Spring/p1.png"));
        QCOMPARE(list.page(0)->resourceFile(), found + QStringLiteral("Spring/p1.png"));
        QCOMPARE(list.page(1)->resourceImage(), found + QStringLiteral("deep/er/P2.JPG"));
        QCOMPARE(list.page(2)->resourceImage(), QStringLiteral("/old/p3.png"));
        QCOMPARE(list.page(3)->resourceImage(), root + QStringLiteral("here.png"));
        QCOMPARE(list.page(4)->resourceImage(), found + QStringLiteral("Spring/cache9.jpg"));
        QCOMPARE(list.page(4)->resourceFile(), QStringLiteral("/old/book.pdf"));
        QCOMPARE(list.missingPictureRows(), QList<int>({2}));
        QVERIFY(list.data(list.index(2), TPageList::PictureMissingRole).toBool());
        QVERIFY(!list.data(list.index(0), TPageList::PictureMissingRole).toBool());
    }
};

// Supplies main() and runs the slots. The moc include below is needed because a Q_OBJECT class is
// declared in this .cpp rather than in a header.
QTEST_MAIN(TestImageInfoPool)
#include "tst_imageinfopool.moc"
