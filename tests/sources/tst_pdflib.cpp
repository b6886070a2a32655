// The PDF library on real PDFs drawn by Ghostscript: password test, page count, link areas and
// targets against what was drawn, and the search file.

#include "sources/PdfFixtures.h"
#include "uGlobal.h"
#include "uPdfLib.h"
#include "uXmlHelper.h"

#include <QTemporaryDir>
#include <QtTest>

using fixtures::Link;

// Draws four small PDFs once and then compares what the library reports with what was put into
// them. The slots only read these shared files and write requests, answers and damaged copies
// under other names, so they do not depend on each other's order. Links and search text are
// exchanged as XML files: a test writes a request with one element per page, calls the library,
// and reads the answer back through TXmlHelper. Link areas arrive as fractions of the page and are
// turned back into points before they are compared.
class TestPdfLib : public QObject
{
    Q_OBJECT

private:
    // Deleted with its content when the test object goes. File names inside it are fixed, so data
    // rows can name a file and leave the full path to path().
    QTemporaryDir FtempDir;
    QString Fplain; // 3 pages
    QString Fprotected; // 4 pages, user password "user pw", owner "owner"
    QString Flinked; // 3 pages with links
    QString Fother; // 2 pages with a link of its own

    QString path(const QString& name) const { return FtempDir.filePath(name); }

    // One page asked for. pageIndex is the caller's own number, handed back in the answer;
    // pdfIndex is the page within pdfFile, counted from 0, whereas the drawn links count pages
    // from 1.
    struct Request {
        int pageIndex;
        QString pdfFile;
        int pdfIndex;
    };
    void writeLinkRequest(const QString& file, const QList<Request>& requests)
    {
        TXmlHelper xml(file, TXmlOpenMode::xhm_write_file);
        xml.CreateRoot("pages");
        // An empty list leaves just the root element, which still counts as a valid request.
        for (const Request& r : requests) {
            QDomElement e = xml.AddEmptyNodeToRoot("page");
            xml.AddAttribute(e, "pageIndex", r.pageIndex);
            xml.AddAttribute(e, "pdfFile", r.pdfFile);
            xml.AddAttribute(e, "pdfIndex", r.pdfIndex);
        }
        xml.Save();
    }

private slots:
    // Qt Test calls this once before the first test. If a PDF cannot be drawn, the tests are not
    // run.
    void initTestCase()
    {
        QVERIFY(FtempDir.isValid());
        Fplain = path("plain.pdf");
        QVERIFY(fixtures::MakePdf(Fplain, fixtures::NumberedPages(3)));
        Fprotected = path("protected.pdf");
        // Each string reaches Ghostscript as one argument without a shell in between, so the blank
        // in the user password needs no quotes.
        QVERIFY(fixtures::MakePdf(
            Fprotected, fixtures::NumberedPages(4), {},
            {"-sOwnerPassword=owner", "-sUserPassword=user pw", "-dEncryptionR=3", "-dKeyLength=128"}));
        Flinked = path("linked.pdf");
        // One link of each kind: to a page directly, to a web address whose "&" has to survive
        // XML, to a page through a named destination, and one reaching beyond the page edge.
        QVERIFY(fixtures::MakePdf(Flinked, {"Contents", "Chapter two", "Chapter three"},
                                  {Link{1, QRectF(60, 100, 240, 50), 3, {}},
                                   Link{1, QRectF(300, 400, 150, 30), 0, "https://example.com/a?b=1&c=2"},
                                   Link{2, QRectF(0, 0, 600, 80), 3, {}, true},
                                   Link{3, QRectF(550, 750, 100, 100), 1, {}}})); // hangs over the corner
        Fother = path("other.pdf");
        // Its link sits on the second page, so a mix-up of files or page numbers shows when both
        // PDFs are in one request.
        QVERIFY(fixtures::MakePdf(Fother, {"Other one", "Other two"}, {Link{2, QRectF(10, 20, 30, 40), 1, {}}}));
    }

    void pageCountAndOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isPdf");
        QTest::addColumn<bool>("opensWithoutPassword");
        QTest::addColumn<int>("pages");
        QTest::newRow("plain") << "plain.pdf" << true << true << 3;
        // Recognized as a PDF without its password, yet the page count is 0 because the pages
        // cannot be read.
        QTest::newRow("protected") << "protected.pdf" << true << false << 0;
        QTest::newRow("missing") << "missing.pdf" << false << false << 0;
        QTest::newRow("empty") << "empty.pdf" << false << false << 0;
        QTest::newRow("not a pdf") << "text.pdf" << false << false << 0;
        QTest::newRow("header only") << "header.pdf" << false << false << 0;
        QTest::newRow("a folder") << "folder.pdf" << false << false << 0;
    }
    void pageCountAndOpening()
    {
        // Runs again for each data row and writes the same bytes each time, so the rows stay
        // independent of each other.
        fixtures::WriteFile(path("empty.pdf"), {});
        fixtures::WriteFile(path("text.pdf"), "This is a letter, not a PDF.\n");
        // Starts like a real PDF but breaks off inside the first object. The header alone must not
        // be enough to pass as a PDF.
        fixtures::WriteFile(path("header.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<");
        QDir(FtempDir.path()).mkpath("folder.pdf");
        QFETCH(QString, file);
        QFETCH(bool, isPdf);
        QFETCH(bool, opensWithoutPassword);
        QFETCH(int, pages);
        QCOMPARE(PDF_IsPdfFile(path(file)), isPdf);
        // A null pointer means that no password is given, which is not the same as a pointer to an
        // empty one.
        QCOMPARE(PDF_CheckPassword(path(file), nullptr), opensWithoutPassword);
        QCOMPARE(PDF_GetPageCount(path(file), QString()), pages);
        // No password opens what is not a PDF.
        const QString guess = "user pw";
        // Keeps a caller from taking a broken file for a protected one and accepting some password
        // for it.
        if (!isPdf)
            QVERIFY(!PDF_CheckPassword(path(file), &guess));
    }

    void damagedPdfStillCountsWhatItCan()
    {
        // The cross-reference table cut off: the reader rebuilds it from the objects.
        QFile in(Fplain);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The search runs from the end, where a PDF closes with "startxref" and an offset. The cut
        // falls inside that word and takes away the offset and the end mark, so the reader has no
        // pointer to the table.
        bytes.truncate(bytes.lastIndexOf("xref"));
        // Written under a new name, because other tests still need the plain PDF intact.
        QVERIFY(fixtures::WriteFile(path("damaged.pdf"), bytes));
        QVERIFY(PDF_IsPdfFile(path("damaged.pdf")));
        QCOMPARE(PDF_GetPageCount(path("damaged.pdf"), QString()), 3);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::newRow("user") << "user pw" << true;
        // Either of the two passwords opens the document.
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("wrong") << "nope" << false;
        // An empty password is tried like any other and fails, since the file has a user password.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("user, other case") << "USER PW" << false;
    }
    void password()
    {
        QFETCH(QString, password);
        QFETCH(bool, opens);
        // Whether the file is a PDF must not depend on the password of the row.
        QVERIFY(PDF_IsPdfFile(Fprotected));
        QCOMPARE(PDF_CheckPassword(Fprotected, &password), opens);
        // A wrong password gives a count of 0, the same answer as for a file that cannot be read.
        QCOMPARE(PDF_GetPageCount(Fprotected, password), opens ? 4 : 0);
        // A password given for an open document changes nothing.
        QVERIFY(PDF_CheckPassword(Fplain, &password));
    }

    void linkAreasAndTargets()
    {
        const QString request = path("request.xml");
        const QString response = path("response.xml");
        // The gaps in the first column show that page numbers are copied from the request and not
        // counted anew. The last three entries, a missing file, page index 17 of a 3-page PDF and
        // a protected file without its password, add no links but must not make the call fail.
        writeLinkRequest(request, {{0, Flinked, 0},
                                   {4, Flinked, 1},
                                   {5, Flinked, 2},
                                   {7, Fother, 1},
                                   {8, path("missing.pdf"), 0},
                                   {9, Flinked, 17},
                                   {10, Fprotected, 0}});
        QVERIFY(PDF_ParsePageLinks(request, response));

        TXmlHelper xml(response, TXmlOpenMode::xhm_read_file);
        // linkType is 0 for a page link, with the target page counted from 1 as value, and 1 for a
        // web link, with the address as value.
        struct Expected {
            int pageIndex;
            int linkType;
            QRectF area; // points
            QString value;
        };
        // The link drawn at 550,750 with 100 x 100 points leaves the 600 x 800 page, so 600 - 550
        // = 50 points of width and 800 - 750 = 50 of height remain.
        const QList<Expected> expected{
            {0, 0, QRectF(60, 100, 240, 50), "3"}, {0, 1, QRectF(300, 400, 150, 30), "https://example.com/a?b=1&c=2"},
            {4, 0, QRectF(0, 0, 600, 80), "3"},    {5, 0, QRectF(550, 750, 50, 50), "1"}, // cut to the page
            {7, 0, QRectF(10, 20, 30, 40), "1"},
        };
        // Together with the one-to-one matching below, the equal count rules out both missing and
        // additional links.
        QCOMPARE(xml.ChildCountOfRoot("page"), expected.size());
        // Links of one page may come in any order; match them by value and position.
        QList<bool> matched(expected.size(), false);
        for (int i = 0; i < expected.size(); ++i) {
            const QDomElement e = xml.getChildOfRoot("page", i);
            // The default "x" is no decimal number, so a missing attribute fails as well. Refusing
            // commas catches numbers written in the style of the system's locale.
            for (const QString attr : {"left", "top", "width", "height"}) {
                const QString text = xml.getAttribute(e, attr, "x");
                QVERIFY2(IsDecimalText(text) && !text.contains(','), qPrintable(text));
            }
            // A left of 0.1 becomes 0.1 * 600 = 60 points and a top of 0.125 becomes 0.125 * 800 =
            // 100, the corner of the first drawn link.
            const QRectF area(ParseDecimal(xml.getAttribute(e, "left", "")) * fixtures::kPageWidth,
                              ParseDecimal(xml.getAttribute(e, "top", "")) * fixtures::kPageHeight,
                              ParseDecimal(xml.getAttribute(e, "width", "")) * fixtures::kPageWidth,
                              ParseDecimal(xml.getAttribute(e, "height", "")) * fixtures::kPageHeight);
            // The default -1 fits no expected entry, so a missing attribute ends as an unexpected
            // link.
            const int pageIndex = xml.getAttribute(e, "pageIndex", "-1").toInt();
            const int linkType = xml.getAttribute(e, "linkType", "-1").toInt();
            const QString value = xml.getValue(e);
            bool found = false;
            for (int k = 0; k < expected.size() && !found; ++k) {
                const Expected& x = expected[k];
                // An entry already matched is skipped, so a link reported twice cannot use the
                // same expectation again.
                if (matched[k] || x.pageIndex != pageIndex || x.linkType != linkType || x.value != value)
                    continue;
                // Half a point leaves room for rounding in the PDF and in the decimal text, far
                // less than the distance between the drawn links.
                const double tol = 0.5;
                if (qAbs(area.left() - x.area.left()) < tol && qAbs(area.top() - x.area.top()) < tol
                    && qAbs(area.width() - x.area.width()) < tol && qAbs(area.height() - x.area.height()) < tol)
                    matched[k] = found = true;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("unexpected link %1 %2 %3 at %4,%5 %6x%7")
                                           .arg(pageIndex)
                                           .arg(linkType)
                                           .arg(value)
                                           .arg(area.left())
                                           .arg(area.top())
                                           .arg(area.width())
                                           .arg(area.height())));
        }
    }

    void responseRewrittenEvenWhenRequestIsBad()
    {
        const QString request = path("bad-request.xml");
        const QString response = path("stale-response.xml");
        writeLinkRequest(request, {{0, Flinked, 0}});
        QVERIFY(PDF_ParsePageLinks(request, response));
        // Makes sure the answer really holds links first; otherwise the zero expected later would
        // prove nothing.
        QVERIFY(TXmlHelper(response, TXmlOpenMode::xhm_read_file).ChildCountOfRoot("page") > 0);

        // A request that does not parse must not leave the old answer standing.
        QVERIFY(fixtures::WriteFile(request, "<pages><page pageIndex="));
        // The call reports failure, but the answer is still replaced by a readable one without
        // pages.
        QVERIFY(!PDF_ParsePageLinks(request, response));
        QCOMPARE(TXmlHelper(response, TXmlOpenMode::xhm_read_file).ChildCountOfRoot("page"), 0);

        // An empty request is a valid one: no PDF pages, no links.
        writeLinkRequest(request, {});
        QVERIFY(PDF_ParsePageLinks(request, response));
        QCOMPARE(TXmlHelper(response, TXmlOpenMode::xhm_read_file).ChildCountOfRoot("page"), 0);
    }

    void searchFile()
    {
        const QString request = path("search-request.xml");
        const QString output = path("search.xml");
        {
            // Lives in an inner block so that this helper is gone before the library reads the
            // file, and the name xml is free for the answer.
            TXmlHelper xml(request, TXmlOpenMode::xhm_write_file);
            xml.CreateRoot("pages");
            // The element's value is the page's own text. An empty pdfFile stands for a page with
            // no PDF behind it.
            auto add = [&](const QString& text, const QString& pdf, int index) {
                QDomElement e = xml.AddEmptyNodeToRoot("page");
                xml.AddValue(e, text);
                xml.AddAttribute(e, "pdfFile", pdf);
                xml.AddAttribute(e, "pdfIndex", index);
            };
            // "]]>" would end a CDATA section early, so this text only comes through whole if
            // writer and reader handle it.
            add("cover words ]]> kept", "", 0);
            add("", Fplain, 2);
            add("my note", Flinked, 1);
            // The missing PDF must neither fail the call nor drop the page, or the later indexes
            // would shift.
            add("gone", path("missing.pdf"), 0);
            xml.Save();
        }
        QVERIFY(PDF_ParseSearchText(request, output));
        TXmlHelper xml(output, TXmlOpenMode::xhm_read_file);
        QCOMPARE(xml.RootNode().tagName(), QString("search"));
        QCOMPARE(xml.ChildCountOfRoot("page"), 4);
        QStringList texts;
        for (int i = 0; i < 4; ++i) {
            const QDomElement e = xml.getChildOfRoot("page", i);
            // Indexes count from 0 in the order of the request.
            QCOMPARE(xml.getAttribute(e, "index", ""), QString::number(i));
            texts << xml.getValue(e);
        }
        QCOMPARE(texts[0], QString("cover words ]]> kept"));
        // The page's own text comes first, then a line break, then the text of the PDF page. Here
        // the own text is empty, so the result begins with the break. Only the start is compared
        // because extracted text may carry more at its end.
        QVERIFY2(texts[1].startsWith("\nPage 3"), qPrintable(texts[1]));
        QVERIFY2(texts[2].startsWith("my note\nChapter two"), qPrintable(texts[2]));
        // For an unreadable PDF the line break is still added, with nothing after it.
        QCOMPARE(texts[3], QString("gone\n"));
        QVERIFY(QFile(output).open(QIODevice::ReadOnly));
        QVERIFY(QFile(output).size() > 0);
    }

    void searchTextJoinsWordsBrokenAtLineEnds()
    {
        // Words hyphenated across lines are whole in the search text; a hyphen before a capital
        // or inside a line stays.
        const QString pdf = path("hyphens.pdf");
        // Each '\n' starts a new drawn line, so the PDF really holds "manip-" at the end of one
        // line and "ulation" at the start of the next.
        QVERIFY(fixtures::MakePdf(pdf, {"The manip-\nulation of files\nby Anglo-\nSaxon well-known tools"}));
        const QString request = path("hyphen-request.xml");
        {
            TXmlHelper xml(request, TXmlOpenMode::xhm_write_file);
            xml.CreateRoot("pages");
            QDomElement e = xml.AddEmptyNodeToRoot("page");
            // A lower-case letter follows the hyphen here, exactly the case that is joined in PDF
            // text, so the last check can tell whether typed text is left alone.
            xml.AddValue(e, "own note-\nbook");
            xml.AddAttribute(e, "pdfFile", pdf);
            xml.AddAttribute(e, "pdfIndex", 0);
            xml.Save();
        }
        const QString output = path("hyphen-search.xml");
        QVERIFY(PDF_ParseSearchText(request, output));
        TXmlHelper xml(output, TXmlOpenMode::xhm_read_file);
        const QString text = xml.getValue(xml.getChildOfRoot("page", 0));
        // Hyphen and line break are both gone, so a search for the whole word finds it.
        QVERIFY2(text.contains("The manipulation of files"), qPrintable(text));
        // The capital S keeps the hyphen and the line break, as "Anglo-Saxon" is spelled with a
        // hyphen anyway.
        QVERIFY2(text.contains("Anglo-\nSaxon well-known"), qPrintable(text));
        QVERIFY2(text.startsWith("own note-\nbook\n"), qPrintable(text)); // the user's own text is as typed
    }

    void searchWithoutRequestAnswersFalse()
    {
        const QString output = path("search-none.xml");
        QVERIFY(!PDF_ParseSearchText(path("no-such-request.xml"), output));
        // No other test uses this file name, so the file could only come from the call above.
        // Without a request not even an empty answer is created.
        QVERIFY(!QFile::exists(output));
    }
};

// Needs no display, only a QCoreApplication. Ghostscript has to be on the PATH as gs, because the
// PDFs are drawn when the tests start.
QTEST_GUILESS_MAIN(TestPdfLib)
#include "tst_pdflib.moc"
