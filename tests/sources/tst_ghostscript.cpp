// Finding Ghostscript in a made-up folder tree, the Ghostscript command line, and the image
// folder source's filter and order.

#include "uFolderImages.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uNaturalSort.h"
#include "uTranslatePdf.h"

#include <QTemporaryDir>
#include <QtTest>

class TestGhostscript : public QObject
{
    Q_OBJECT

    QTemporaryDir FtempDir;

    // The path has no trailing slash, so users of it add their own.
    QString root() const { return FtempDir.path(); }
    // Creates the files (and their folders) below the temporary folder.
    void touch(const QStringList& relativePaths)
    {
        for (const QString& rel : relativePaths) {
            const QString path = root() + '/' + rel;
            // Opening a file for writing does not create missing folders, so they are made first;
            // mkpath also succeeds when the folder is already there.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            // QVERIFY leaves only this helper when it fails. The calling test is marked as failed
            // but runs on.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            // With the execute bit set, the file can pass for a program where a lookup checks
            // permissions, as a search along PATH does on Unix.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
    }
    void mkdirs(const QStringList& relativePaths)
    {
        for (const QString& rel : relativePaths)
            QVERIFY(QDir().mkpath(root() + '/' + rel));
    }

private slots:
    void executableInBin_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("exe");
        QTest::newRow("only 64-bit console") << QStringList{"bin/gswin64c.exe"} << "gswin64c.exe";
        // The preferred name is listed neither first nor last in the row's files, which shows that
        // a fixed preference decides and not the order of creation.
        QTest::newRow("32-bit first") << QStringList{"bin/gswin64c.exe", "bin/gswin32c.exe", "bin/gs"} << "gswin32c.exe";
        QTest::newRow("unix name") << QStringList{"bin/gs"} << "gs";
        QTest::newRow("window program only") << QStringList{"bin/gswin32.exe"} << "";
        QTest::newRow("gs beside bin") << QStringList{"gs"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void executableInBin()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, exe);
        const QString tag = QTest::currentDataTag();
        // The row's tag becomes its folder name. In a shared folder the gswin32c.exe of the second
        // row would still be there for the later rows and change their result.
        QStringList rel;
        for (const QString& f : files)
            rel << "exe/" + tag + '/' + f;
        // Made separately because the row without files creates nothing through touch, and the
        // lookup should still meet an existing, empty folder.
        mkdirs({"exe/" + tag});
        touch(rel);
        const QString folder = root() + "/exe/" + tag;
        // A null and an empty QString compare equal, so an empty cell accepts either as "not
        // found".
        QCOMPARE(FindGhostscriptExe(folder), exe);
        QCOMPARE(FindGhostscriptExe(folder + '/'), exe); // typed with a trailing slash
    }

    void folderRule_data()
    {
        QTest::addColumn<QStringList>("entries"); // below base/gs/; a trailing '/' is a folder
        QTest::addColumn<QString>("found"); // entry name, empty for none
        QTest::newRow("highest") << QStringList{"gs8.64/", "gs9.10/"} << "gs9.10";
        // As text gs9.05 would sort after gs10.0; by value 10.0 is the higher one.
        QTest::newRow("numbers, not text") << QStringList{"gs10.0/", "gs9.05/"} << "gs10.0";
        QTest::newRow("no version") << QStringList{"gsview/", "fonts/"} << "";
        // A version has to be above zero to count.
        QTest::newRow("version 0") << QStringList{"gs0/"} << "";
        QTest::newRow("three-part version is no number") << QStringList{"gs10.00.0/"} << "";
        // Without the trailing slash the test creates a plain file, and its name is accepted just
        // like a folder's.
        QTest::newRow("file entries count") << QStringList{"gs9.5"} << "gs9.5";
        QTest::newRow("case kept") << QStringList{"GS9.50/", "gs9.20/"} << "GS9.50";
        // Read as decimals, 9.10 and 9.1 are the same number. The tie goes to gs9.1, which comes
        // first by name although the row lists it second.
        QTest::newRow("equal versions: first") << QStringList{"gs9.10/", "gs9.1/"} << "gs9.1";
        QTest::newRow("empty gs") << QStringList{} << "";
    }
    void folderRule()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, found);
        const QString base = root() + "/rule/" + QTest::currentDataTag();
        // Created before the loop so that the row without entries still has a gs folder to look
        // into.
        QVERIFY(QDir().mkpath(base + "/gs"));
        for (const QString& e : entries) {
            if (e.endsWith('/'))
                QVERIFY(QDir().mkpath(base + "/gs/" + e));
            else
                touch({"rule/" + QString(QTest::currentDataTag()) + "/gs/" + e});
        }
        QCOMPARE(FindGhostscriptUnder(base), found.isEmpty() ? QString() : base + "/gs/" + found);
        // A base folder that does not exist gives an empty result, so callers may pass candidates
        // without checking them.
        QCOMPARE(FindGhostscriptUnder(root() + "/no-such-base"), QString());
    }

    void searchOrder()
    {
        // A fake system: gs installed under usr/bin, a second under opt, one under local.
        touch({"sys/usr/bin/gs", "sys/tools/gs", "sys/other/bin/gs"});
        // The version under local is higher than the one under opt. Expecting gs9.05 further down
        // therefore shows that the first base folder with a match wins, and versions are compared
        // only within one base.
        mkdirs({"sys/opt/gs/gs9.05", "sys/local/gs/gs9.50", "sys/empty"});
        const QString s = root() + "/sys";
        const QStringList bases{s + "/opt", s + "/local"};
        // A colon on Unix, a semicolon on Windows, as in the PATH variable.
        const QChar sep = QDir::listSeparator();

        // The first gs on the search path decides; its folder above bin/ is the installation.
        QCOMPARE(FindGhostscriptFolderIn(s + "/empty" + sep + s + "/usr/bin" + sep + s + "/other/bin", bases),
                 s + "/usr");
        // The same two folders as before in reverse order, so the result has to change with them.
        QCOMPARE(FindGhostscriptFolderIn(s + "/other/bin" + sep + s + "/usr/bin", bases), s + "/other");
        // A gs outside a bin/ folder is no installation root: the folder rule takes over, in
        // the order of the base folders.
        QCOMPARE(FindGhostscriptFolderIn(s + "/tools", bases), s + "/opt/gs/gs9.05");
        // With an empty search path only the base folders are left. The first one holds no gs
        // folder and is passed over, not taken as the end of the search.
        QCOMPARE(FindGhostscriptFolderIn(QString(), {s + "/empty", s + "/local"}), s + "/local/gs/gs9.50");
        QCOMPARE(FindGhostscriptFolderIn(QString(), {s + "/empty"}), QString());
        // A PATH entry holding a folder named gs is not an executable.
        QCOMPARE(FindGhostscriptFolderIn(s + "/opt", {}), QString());
    }

    // Fails on a machine without Ghostscript. The expected name gs also ties this test to a
    // Unix-like installation.
    void thisSystemFindsItsGhostscript()
    {
        // The real installation of this machine, as the program finds it.
        const QString folder = FindGhostscriptFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(!folder.endsWith('/'));
        QCOMPARE(FindGhostscriptExe(folder), QString("gs"));
    }

    void commandLine()
    {
        const QStringList args =
            GhostscriptArguments("/tmp/q/args", 96, "/w/Pdf2Image/Report96/", "Report", "/x/Report.pdf");
        // The whole list is compared, so an argument added, dropped or moved fails here. "@" makes
        // Ghostscript read further arguments from the named file. Position 13, counted from 0, is
        // the output pattern that the next check picks out: there a doubled percent sign stands
        // for a plain one, while the single %d remains the page number.
        QCOMPARE(args,
                 (QStringList{"-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseCropBox", "-dTextAlphaBits=4",
                              "-dGraphicsAlphaBits=4", "-dDOINTERPOLATE", "-sDEVICE=jpeg", "-dJPEGQ=80", "@/tmp/q/args",
                              "-dDOINTERPOLATE", "-r96", "-o", "/w/Pdf2Image/Report96/Report%d.jpg", "/x/Report.pdf"}));
        // A percent sign of a name must not become a Ghostscript format.
        QCOMPARE(GhostscriptArguments("a", 48, "/w/50%/", "50%off", "/x/50%off.pdf")[13],
                 QString("/w/50%%/50%%off%d.jpg"));
        // A stretch of the pages: the same command with its first and last page before the output.
        QStringList shared = args;
        // Position 12 holds "-o". After this insertion it stands at 13, so the next one lands
        // between the first page and "-o".
        shared.insert(12, "-dFirstPage=551");
        shared.insert(13, "-dLastPage=1100");
        // Earlier calls leave the range out and get no page options. Both ends of a range are
        // included and count from 1.
        QCOMPARE(GhostscriptArguments("/tmp/q/args", 96, "/w/Pdf2Image/Report96/", "Report", "/x/Report.pdf",
                                      TPageRange{551, 1100}),
                 shared);
    }

    void pageRanges_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("ranges");
        // 5 pages in 2 runs leave one over, which goes to the first run: 3 and 2 pages.
        QTest::newRow("halves, first run gets the odd page") << 5 << 2 << "1-3 4-5";
        QTest::newRow("three runs") << 7 << 3 << "1-3 4-5 6-7";
        QTest::newRow("one run") << 3 << 1 << "1-3";
        QTest::newRow("a long document on one core") << 1100 << 1 << "1-1100";
        QTest::newRow("a long document on two cores") << 1101 << 2 << "1-551 552-1101";
        // 8 runs are cut down to 2, since a run without a page would have an empty range.
        QTest::newRow("no more runs than pages") << 2 << 8 << "1-1 2-2";
        QTest::newRow("a core count of 0 still renders") << 2 << 0 << "1-2";
        QTest::newRow("no pages, no run") << 0 << 2 << "";
    }
    void pageRanges()
    {
        QFETCH(int, pageCount);
        QFETCH(int, runs);
        QFETCH(QString, ranges);
        QStringList got;
        // Joining the ranges into one text checks their number, order and limits in a single
        // comparison.
        for (const TPageRange& range : GhostscriptPageRanges(pageCount, runs))
            got << QStringLiteral("%1-%2").arg(range.first).arg(range.last);
        QCOMPARE(got.join(' '), ranges);
    }

    void passwordArgument_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("line");
        // An empty password still produces the line, with an empty hex string.
        QTest::newRow("none") << "" << QByteArray("-dPDFPassword=<>\n");
        QTest::newRow("blanks stay inside") << "a b" << QByteArray("-dPDFPassword=<612062>\n");
        // In hex, quotes, blanks and dashes become plain digits, so whatever reads the line finds
        // no place to split it and start a second option.
        QTest::newRow("quotes cannot split it")
            << "x\" -dNOSAFER \"y" << QByteArray("-dPDFPassword=<7822202d644e4f5341464552202279>\n");
        QTest::newRow("ends with a backslash") << "pw\\" << QByteArray("-dPDFPassword=<70775c>\n");
        // The digits come from the UTF-8 bytes: ü is c3 bc, n is 6e, ï is c3 af.
        QTest::newRow("utf-8") << "ünï" << QByteArray("-dPDFPassword=<c3bc6ec3af>\n");
    }
    void passwordArgument()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, line);
        QCOMPARE(GhostscriptPasswordArgument(password), line);
    }

    void cacheFolder()
    {
        QCOMPARE(PdfPageNamePrefix("/d/x/Report.pdf", 96), QString("Report-96dpi-"));
        // Only the last extension goes, in upper or lower case, so the ".v2" stays part of the
        // name.
        QCOMPARE(PdfPageNamePrefix("/d/x/Report.v2.PDF", 144), QString("Report.v2-144dpi-"));
        const QString folder = PdfCacheFolder("/d/x/Report.pdf", 96);
        QVERIFY2(folder.startsWith(GetWorkFolder() + "Pdf2Image/Report-96dpi-") && folder.endsWith('/'),
                 qPrintable(folder));
        // One folder per file and resolution: no two of these share one.
        const QStringList folders = {folder, PdfCacheFolder("/d/x/Report.pdf", 144),
                                     PdfCacheFolder("/d/y/Report.pdf", 96), PdfCacheFolder("/d/x/Report1.pdf", 44),
                                     PdfCacheFolder("/d/x/Report11.pdf", 4)};
        // A set drops duplicates, so equal sizes mean distinct folders. Report1 at 44 and Report11
        // at 4 would both give "Report144" if name and resolution were merely joined, and the two
        // Report.pdf files differ only in their folder.
        QCOMPARE(QSet<QString>(folders.begin(), folders.end()).size(), folders.size());
        QCOMPARE(PdfCacheFolder("/d/x/Report.pdf", 96), folder); // stable between runs
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers by value") << QStringList{"p10.jpg", "p9.jpg", "p100.jpg", "p1.jpg"}
                                          << QStringList{"p1.jpg", "p9.jpg", "p10.jpg", "p100.jpg"};
        QTest::newRow("several runs") << QStringList{"a2b10", "a10b1", "a2b9"} << QStringList{"a2b9", "a2b10", "a10b1"};
        QTest::newRow("leading zeros") << QStringList{"p010", "p9", "p01"} << QStringList{"p01", "p9", "p010"};
        // Case only breaks ties between otherwise equal names, with the capital first. Plain
        // character order would give A, B, a, b.
        QTest::newRow("case ignored, then fixed") << QStringList{"b", "B", "a", "A"} << QStringList{"A", "a", "B", "b"};
        QTest::newRow("prefix first") << QStringList{"page1x", "page1", "page"}
                                      << QStringList{"page", "page1", "page1x"};
        // The 21-digit number does not fit into 64 bits, so digit runs have to be compared without
        // converting them to a machine integer.
        QTest::newRow("huge numbers") << QStringList{"x123456789012345678901", "x99"}
                                      << QStringList{"x99", "x123456789012345678901"};
    }
    void naturalOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        SortNaturally(names);
        QCOMPARE(names, sorted);
    }

    void folderSourceFilter()
    {
        const QString folder = root() + "/images";
        QVERIFY(QDir().mkpath(folder + "/c.png")); // a folder, not an image
        QVERIFY(QDir().mkpath(folder + "/sub"));
        for (const QString name : {"page10.png", "a.JPG", "b.bmp", "page2.png", "d.jpeg", "e.Gif", "notes.txt", "noext",
                                   "page1.PNG", "x.tif", "sub/inner.jpg"}) {
            // Opening for writing is enough to create the file. It stays empty, so the filter can
            // only go by name, not by content.
            QFile f(folder + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Listed in natural order with case ignored, so page2 comes before page10. The bmp and tif
        // images are left out along with the text file, the subfolder's image and the folder named
        // c.png.
        QStringList expected;
        for (const QString name : {"a.JPG", "d.jpeg", "e.Gif", "page1.PNG", "page2.png", "page10.png"})
            expected << QDir(folder).filePath(name);
        QCOMPARE(WebImagesOfFolder(folder), expected);
        // The trailing slash of the argument must not show up doubled in the results.
        QCOMPARE(WebImagesOfFolder(folder + "/sub/"), QStringList{folder + "/sub/inner.jpg"});
        QCOMPARE(WebImagesOfFolder(folder + "/c.png"), QStringList());
        QCOMPARE(WebImagesOfFolder(root() + "/missing"), QStringList());
        // Qt takes an empty path for the current directory, so this guards against listing
        // whatever folder the test was started in.
        QCOMPARE(WebImagesOfFolder(QString()), QStringList());
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGhostscript)
#include "tst_ghostscript.moc"
