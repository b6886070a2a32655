/*
 * Drives TXmlHelper over real files in a temporary folder and compares either the bytes on disk or
 * the values a second helper reads back. Tests of writing create a root, add nodes and call Save;
 * tests of reading mostly plant a file first and open it in read mode. The folder is shared by all
 * slots and is not cleared between them: round.xml and bad.xml are overwritten at each use, and
 * missing.xml must never be created, since two slots rely on its absence.
 */
#include "uGlobal.h"
#include "uXmlHelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/FileFixtures.h"

class TstXmlHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir fDir;

    QString PathOf(const QString& name) const { return fDir.filePath(name); }


    // Writes one element per text through the given writer and reads the values back.
    QStringList RoundTrip(const QStringList& texts, bool throughAddValue)
    {
        const QString path = PathOf("round.xml");
        {
            // The writer lives in a block of its own, so it is gone before the same path is opened
            // again and the values can only come from disk.
            TXmlHelper xml(path, TXmlOpenMode::xhm_write_file);
            xml.CreateRoot("root");
            for (const QString& t : texts) {
                // The two ways differ on CDATA markers: AddValue keeps them as text,
                // AddNodeWithValueToRoot removes them.
                if (throughAddValue)
                    xml.AddValue(xml.AddEmptyNodeToRoot("v"), t);
                else
                    xml.AddNodeWithValueToRoot("v", t);
            }
            xml.Save();
        }
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        QStringList back;
        // Reading by index up to the count makes a lost, doubled or reordered element show in the
        // list. An empty text still gives one entry.
        for (int i = 0; i < xml.ChildCountOfRoot("v"); ++i)
            back << xml.getValueOfChild(xml.RootNode(), "v", i);
        return back;
    }

private slots:
    void writtenForm()
    {
        TXmlHelper xml(PathOf("form.xml"), TXmlOpenMode::xhm_write_file);
        // In write mode there is no root until CreateRoot is called.
        QVERIFY(xml.RootNode().isNull());
        xml.CreateRoot("Configs");
        xml.AddNodeWithValueToRoot("x", "a]]>b");
        // An empty value still gets a CDATA section, so the expected form is not a self-closed
        // element.
        xml.AddNodeWithValueToRoot("e", "");
        xml.AddAttributeToRoot("name", "a\"<&>");
        xml.Save();
        QCOMPARE(ReadAll(PathOf("form.xml")), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                         "<Configs name=\"a&quot;&lt;&amp;&gt;\"><x><![CDATA[ab]]></x>"
                                                         "<e><![CDATA[]]></e></Configs>"));
    }

    // Attributes come out in the order they were added, the same on every run.
    void attributeOrderIsInsertionOrder()
    {
        TXmlHelper xml(PathOf("order.xml"), TXmlOpenMode::xhm_write_file);
        QDomElement root = xml.CreateRoot("r");
        const QStringList names{"zeta", "alpha", "mid", "beta", "omega", "a1", "k", "c"};
        for (const QString& name : names)
            xml.AddAttribute(root, name, name.toUpper());
        // Setting an existing name replaces its value but keeps its place: alpha stays second and
        // now reads "again" instead of "ALPHA".
        xml.AddAttribute(root, "alpha", "again");
        QByteArray expected = "<r";
        for (const QString& name : names)
            expected +=
                " " + name.toUtf8() + "=\"" + (name == "alpha" ? QByteArray("again") : name.toUpper().toUtf8()) + "\"";
        expected += "/>";
        QVERIFY2(xml.ToBytes().endsWith(expected), xml.ToBytes().constData());
        QCOMPARE(xml.getAttribute(root, "mid", ""), QStringLiteral("MID"));
    }

    // A file read and written back keeps its attribute order; only the changed text differs.
    void rewrittenFileKeepsAttributeOrder()
    {
        // This text already has the form the writer produces, with CDATA values and no blanks
        // between elements. Blanks there would be lost on reading and the byte comparison would
        // fail.
        const QByteArray original =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<project z=\"1\" a=\"2\" m=\"3\"><config><name><![CDATA[old]]></name></config>"
            "<images><image q=\"x\" b=\"y\" k=\"z\" c=\"w\"/><image y=\"1\" e=\"2\"/></images></project>";
        const QString path = PathOf("reread.xml");
        QVERIFY(WriteAll(path, original));
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        QDomElement config = xml.getChildOfRoot("config", 0);
        xml.ChangeValue(xml.getChild(config, "name", 0), "new");
        // In read mode Save writes back to the path the helper was opened with.
        xml.Save();
        QByteArray expected = original;
        // The brackets confine the replacement to the CDATA content: "[old]" occurs once, in the
        // name element.
        expected.replace("[old]", "[new]");
        QCOMPARE(ReadAll(path), expected);
    }

    void integerAttribute()
    {
        TXmlHelper xml(PathOf("int.xml"), TXmlOpenMode::xhm_write_file);
        xml.AddAttribute(xml.CreateRoot("r"), "n", -12);
        QCOMPARE(xml.getAttribute(xml.RootNode(), "n", ""), QStringLiteral("-12"));
    }

    void valuesComeBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << "<b>&amp; \"q\" 'a' </b>";
        QTest::newRow("line breaks") << "one\ntwo\n\nthree\n";
        QTest::newRow("br") << "a<br>b<br>";
        // Blanks between elements are dropped on reading, but a value made only of blanks has to
        // survive.
        QTest::newRow("blanks only") << "   ";
        QTest::newRow("empty") << "";
        QTest::newRow("unicode") << "\u00e9\u4e2d\U0001F600";
        QTest::newRow("marker start") << "x<![CDATA[y";
    }
    void valuesComeBackExactly()
    {
        QFETCH(QString, text);
        QCOMPARE(RoundTrip({text}, true), QStringList{text});
        // Only the "marker start" row contains "CDATA". It is left out here because this way of
        // writing would strip the marker and return "xy".
        if (!text.contains("CDATA"))
            QCOMPARE(RoundTrip({text}, false), QStringList{text});
    }

    void markersAreRemovedByAddNodeWithValue()
    {
        // Markers are matched without regard to case, and an opening and a closing one can both go
        // from the same text: "<![CDATA[z]]>" leaves "z".
        QCOMPARE(RoundTrip({"a]]>b", "x<![cdata[y", "<![CDATA[z]]>"}, false), (QStringList{"ab", "xy", "z"}));
    }

    // XML ends a CDATA section at the first "]]>", so such text cannot be stored in one section as
    // it stands. The rows put the sequence at the edges, twice in a row, and with an extra bracket
    // and angle around it.
    void addValueKeepsCdataEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("middle") << "a]]>b";
        QTest::newRow("start") << "]]>b";
        QTest::newRow("end") << "a]]>";
        QTest::newRow("twice") << "]]>]]>";
        QTest::newRow("overlapping") << "]]]>>";
        QTest::newRow("with break") << "a]]>\nb";
    }
    void addValueKeepsCdataEnd()
    {
        QFETCH(QString, text);
        // The second element shows that the first text did not spill out of its own element and
        // disturb what follows.
        QCOMPARE(RoundTrip({text, "next"}, true), (QStringList{text, "next"}));
    }

    void changeValueReplacesChildren()
    {
        const QString path = PathOf("change.xml");
        {
            TXmlHelper xml(path, TXmlOpenMode::xhm_write_file);
            xml.CreateRoot("r");
            const QDomElement e = xml.AddNodeWithValueToRoot("t", "old");
            xml.AddEmptyNode(e, "child");
            // ChangeValue clears the old text and the child element alike, and keeps "]]>" in the
            // new text as AddValue does.
            xml.ChangeValue(e, "new]]>text");
            xml.Save();
        }
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        const QDomElement t = xml.getChildOfRoot("t", 0);
        QCOMPARE(xml.getValue(t), QStringLiteral("new]]>text"));
        QCOMPARE(xml.ChildCount(t, "child"), 0);
    }

    void childLookup()
    {
        const QString path = PathOf("children.xml");
        // The index counts only children of the asked name: "other" stands between the two images,
        // yet the second image is index 1.
        QVERIFY(WriteAll(path, "<?xml version=\"1.0\"?>\n<r a=\"\" b=\"5\">\n  <image>1</image>\n  <other/>\n"
                               "  <image><![CDATA[3]]></image>\n</r>\n"));
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        const QDomElement r = xml.RootNode();
        QCOMPARE(r.tagName(), QStringLiteral("r"));
        QCOMPARE(xml.ChildCount(r, "image"), 2);
        QCOMPARE(xml.ChildCount(r, "Image"), 0);
        QCOMPARE(xml.getValue(xml.getChild(r, "image", 1)), QStringLiteral("3"));
        QCOMPARE(xml.getValueOfChild(r, "image"), QStringLiteral("1"));
        QCOMPARE(xml.getValueOfChild(r, "image", 1), QStringLiteral("3"));
        QVERIFY(xml.getChild(r, "image", 2).isNull());
        QVERIFY(xml.getChild(r, "image", 99).isNull());
        QCOMPARE(xml.getValueOfChild(r, "missing"), QString());
        // An element without text and a missing element both read as an empty string, so the value
        // alone cannot tell them apart.
        QCOMPARE(xml.getValue(xml.getChild(r, "other", 0)), QString());
        QCOMPARE(xml.getAttribute(r, "missing", "100"), QStringLiteral("100"));
        // The default applies only when the attribute is absent; one that is present but empty
        // gives the empty string.
        QCOMPARE(xml.getAttribute(r, "a", "100"), QString());
        QCOMPARE(xml.getAttribute(r, "b", "100"), QStringLiteral("5"));
        QCOMPARE(r.childNodes().count(), 3); // whitespace between elements is dropped
    }

    void readModeLeavesFileAlone()
    {
        const QString path = PathOf("keep.xml");
        const QByteArray original = "<r>\n <a>1</a>\n</r>\n";
        QVERIFY(WriteAll(path, original));
        {
            TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
            // This change stays in memory and is lost with the helper, because nothing calls Save.
            xml.AddNodeWithValueToRoot("b", "2");
        }
        QCOMPARE(ReadAll(path), original);
    }

    void saveToFileAfterChange()
    {
        const QString path = PathOf("edit.xml");
        QVERIFY(WriteAll(path, "<r><a>1</a></r>"));
        {
            TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
            xml.ChangeValue(xml.getChildOfRoot("a", 0), "2");
            xml.SaveToFile(path);
        }
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        QCOMPARE(xml.getValueOfChild(xml.RootNode(), "a"), QStringLiteral("2"));
    }

    void writeModeWritesOnlyOnSave()
    {
        const QString path = PathOf("nosave.xml");
        // Opening for writing must not truncate the file, nor may the destructor write: the old
        // content stays until Save, so an abandoned document cannot replace a good one.
        QVERIFY(WriteAll(path, "<good/>"));
        {
            TXmlHelper xml(path, TXmlOpenMode::xhm_write_file);
            xml.CreateRoot("half");
        }
        QCOMPARE(ReadAll(path), QByteArray("<good/>"));
    }

    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not well-formed") << QByteArray("<r><a></r>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("external entity") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
        // Here b expands to just 12 characters, three times "aaaa", and is still refused, so the
        // refusal does not depend on the expanded size.
        QTest::newRow("internal entities") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>");
    }
    void readFailures()
    {
        QFETCH(QByteArray, content);
        const QString path = PathOf("bad.xml");
        QVERIFY(WriteAll(path, content));
        QVERIFY_THROWS_EXCEPTION(QbError, TXmlHelper(path, TXmlOpenMode::xhm_read_file));
        QVERIFY_THROWS_EXCEPTION(QbError, TXmlHelper(PathOf("missing.xml"), TXmlOpenMode::xhm_read_file));
    }

    // A file nested 200,000 levels deep fits in a tiny package; it is refused before the DOM
    // would build it (freeing it recursively overflowed the stack), while our own depth still reads.
    void deepNestingRefusedQuickly()
    {
        // Each level takes 7 bytes, so 200,000 levels make a file of 1,400,000 bytes.
        const auto nested = [](int depth) {
            return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
        };
        const QString path = PathOf("deep.xml");
        QVERIFY(WriteAll(path, nested(200000)));
        try {
            TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
            QFAIL("a document 200,000 levels deep was accepted");
        } catch (const QbError& error) {
            // The message is checked too, so that a QbError raised for another reason does not
            // pass as the depth check.
            QVERIFY2(error.text().contains("nested"), qPrintable(error.text()));
        }
        // The limit is exact and the root counts as level one: 65 levels are refused, 64 are read.
        QVERIFY(WriteAll(path, nested(65)));
        QVERIFY_THROWS_EXCEPTION(QbError, TXmlHelper(path, TXmlOpenMode::xhm_read_file));
        QVERIFY(WriteAll(path, nested(64)));
        TXmlHelper xml(path, TXmlOpenMode::xhm_read_file);
        QCOMPARE(xml.RootNode().tagName(), QString("a"));
    }

    void saveFailureRaises()
    {
        // Constructing the helper succeeds although the folder does not exist; the error comes
        // only from Save.
        TXmlHelper xml(PathOf("no/such/folder/x.xml"), TXmlOpenMode::xhm_write_file);
        xml.CreateRoot("r");
        QVERIFY_THROWS_EXCEPTION(QbError, xml.Save());
    }

    void currentXmlFollowsScope()
    {
        QVERIFY(CurrentXml == nullptr);
        const QString path = PathOf("scope.xml");
        {
            TXmlScope scope(path, TXmlOpenMode::xhm_write_file);
            QCOMPARE(CurrentXml, &scope.xml());
            CurrentXml->CreateRoot("r");
            // The file must be saved here, because the block below opens it. Were it missing, that
            // open would raise a QbError itself and the catch would hide that the scope was never
            // entered.
            CurrentXml->Save();
        }
        QVERIFY(CurrentXml == nullptr);
        try {
            TXmlScope scope(path, TXmlOpenMode::xhm_read_file);
            // Thrown while the scope is alive, so unwinding has to reset CurrentXml.
            throw QbError("stop");
        } catch (const QbError&) {
        }
        QVERIFY(CurrentXml == nullptr);
        // When a constructor throws, the object's own destructor does not run, so a failed open
        // must not leave CurrentXml set.
        QVERIFY_THROWS_EXCEPTION(QbError, TXmlScope(PathOf("missing.xml"), TXmlOpenMode::xhm_read_file));
        QVERIFY(CurrentXml == nullptr);
    }
};

// The tests run without a GUI application. The moc output is included below because the Q_OBJECT
// class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TstXmlHelper)
#include "tst_xmlhelper.moc"
