/*
 * Checks how language texts reach the program: numbered messages read from an ini-like table, the
 * placeholders filled into them, and translations assigned to the components of a form. The file
 * tests write small inputs into a shared temporary folder, load them and compare the result, while
 * the shipped table is loaded through the overload that takes no path. The form tests follow a
 * line from its split into target, property and value to the conversion of that value into text,
 * list or integer.
 */
#include "uGlobal.h"
#include "uIniFile.h"
#include "uLanguage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "common/FileFixtures.h"

// The tests share fDir, so each one that writes uses its own file name, and none.ini and
// missing.lng must stay uncreated because tests rely on their absence.
class TstLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir fDir;

    // The encoder adds no byte order mark by default, so the mark is put in front by hand; this
    // lets formFile write the same text with and without it.
    static QByteArray Utf16Le(const QString& text, bool bom)
    {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return (bom ? QByteArray("\xFF\xFE") : QByteArray()) + QByteArray(enc(text));
    }

private slots:
    void messageTable()
    {
        const QString path = fDir.filePath("m.lng");
        // The array ends at index 255, so storing entry 256 would write past it. Key 1 also stands
        // under another section to show that only the requested section counts.
        QVERIFY(WriteAll(path, "[Other]\n1=wrong\n[Strings]\n0=zero\n1=A||B\n2=  padded  \n3=\n256=never\n"
                               "4=C:\\Tools, a;b\n"));
        QString table[256];
        // Two ways for an entry to survive the load: 3 is in the file with an empty value, 7 is
        // not in the file at all.
        table[3] = "kept";
        table[7] = "seven";
        QVERIFY(LoadMessageTable(table, 255, path, "Strings"));
        QCOMPARE(table[0], QStringLiteral("zero"));
        QCOMPARE(table[1], QStringLiteral("A\nB"));
        QCOMPARE(table[2], QStringLiteral("padded"));
        QCOMPARE(table[3], QStringLiteral("kept")); // empty value leaves the entry
        QCOMPARE(table[4], QStringLiteral("C:\\Tools, a;b"));
        QCOMPARE(table[7], QStringLiteral("seven"));
        // An empty path is answered with false, but a path to a missing file with true, and the
        // entries loaded earlier stay as they were.
        QVERIFY(!LoadMessageTable(table, 255, QString(), "Strings"));
        QVERIFY(LoadMessageTable(table, 255, fDir.filePath("missing.lng"), "Strings"));
        QCOMPARE(table[0], QStringLiteral("zero"));
    }

    void messageTableUtf16()
    {
        const QString path = fDir.filePath("u.lng");
        QVERIFY(WriteAll(path, Utf16Le(QStringLiteral("[Strings]\r\n5=\u00e9t\u00e9||\u4e2d\r\n"), true)));
        QString table[256];
        LoadMessageTable(table, 255, path, "Strings");
        QCOMPARE(table[5], QStringLiteral("\u00e9t\u00e9\n\u4e2d"));
    }

    void iniReaderAnsiFallback()
    {
        TIniFile ini;
        QVERIFY(!ini.Load(fDir.filePath("none.ini")));
        const QString path = fDir.filePath("ansi.ini");
        // The byte E9 followed by a line break is not valid UTF-8, so the reader has to fall back
        // to an 8-bit encoding to get the accented letter.
        QVERIFY(WriteAll(path, "[S]\nk=caf\xe9\nn= 12 \nx=1.5\n"));
        QVERIFY(ini.Load(path));
        // Section and key are asked for in the other case than the file has them, so the lookup
        // must ignore case.
        QCOMPARE(ini.ReadString("s", "K", ""), QStringLiteral("caf\u00e9"));
        QCOMPARE(ini.ReadInteger("S", "n", 0), 12);
        // 1.5 is not cut to 1: text that is no whole number gives the default, as a missing key
        // does.
        QCOMPARE(ini.ReadInteger("S", "x", 3), 3);
        QCOMPARE(ini.ReadInteger("S", "missing", 4), 4);
    }

    // The shipped table: every message the program uses has a text, and the numbers that the
    // program fills take the arguments it passes.
    void shippedTable()
    {
        // Messages is global, so it is emptied first; otherwise texts already there could hide
        // gaps in the table.
        for (QString& m : Messages)
            m.clear();
        QVERIFY(LoadMessageTable());
        const QList<int> used{36,  37,  38,  39,  40,  41,  42,  44,  45,  46,  47,  48,  49,  53,  55,  62,  64,  65,
                              66,  67,  68,  69,  71,  72,  73,  75,  76,  78,  81,  82,  85,  86,  87,  88,  89,  90,
                              91,  92,  93,  94,  95,  97,  98,  99,  100, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                              111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 127, 128, 129,
                              130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 240, 241, 242, 243, 255};
        for (int n : used)
            QVERIFY2(!Messages[n].isEmpty(), qPrintable(QString::number(n)));
        // The build's rules, fields, steps and the package import's texts follow the table's
        // first 256 entries without a gap.
        for (int n = 256; n <= 320; ++n)
            QVERIFY2(!Messages[n].isEmpty(), qPrintable(QString::number(n)));
        // Matches an optional index, minus sign and width before the type letter, as in %s, %3d or
        // %1:s. Occurrences are counted, so an index used twice counts twice.
        const QRegularExpression placeholder(QStringLiteral("%(\\d+:)?-?\\d*[sdu]"));
        auto count = [&](int n) { return int(Messages[n].count(placeholder)); };
        for (int n : {93, 45, 53, 64, 66, 67, 95, 97, 98, 99, 100, 104, 116, 117, 131, 240, 241, 243, 261, 265, 268,
                      271, 274, 275, 276, 277, 319})
            QCOMPARE(count(n), 1);
        for (int n : {87, 105, 128, 137, 255, 260, 262, 263, 264, 266, 267, 270, 318})
            QCOMPARE(count(n), 2);
        for (int n : {94, 119, 120, 121, 122, 125, 127, 132, 136, 139, 242, 269})
            QCOMPARE(count(n), 3);
        QVERIFY(Messages[73].startsWith("https://"));
        QVERIFY(Messages[89].startsWith("https://"));
        QCOMPARE(Msg(87, 3, 10), QStringLiteral("Translating page 3 of 10..."));
        QVERIFY(Msg(94, "/a.jpg", "/b.jpg", 13).contains("(system error 13)"));
    }

    void formatText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in order") << "%s of %d" << QStringList{"a", "2"} << "a of 2";
        QTest::newRow("percent") << "100%% %s" << QStringList{"x"} << "100% x";
        // An explicit index also moves the running position: %1:s gives b, %0:s gives a and sets
        // the next position to 1, so the plain %s gives b again and c stays unused.
        QTest::newRow("index") << "%1:s %0:s %s" << QStringList{"a", "b", "c"} << "b a b";
        QTest::newRow("width") << "[%3d][%-3s]" << QStringList{"7", "x"} << "[  7][x  ]";
        QTest::newRow("missing argument") << "%s-%s" << QStringList{"a"} << "a-";
        QTest::newRow("not a placeholder") << "50% off %" << QStringList{} << "50% off %";
        QTest::newRow("argument not rescanned") << "%s!" << QStringList{"%d"} << "%d!";
    }
    void formatText()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(FormatText(format, args), expected);
    }

    void formLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("component") << "btnOK.Caption=&Save"
                                   << "btnOK"
                                   << "Caption"
                                   << "&Save";
        // The form's own name in front of the point means the window itself, which is reported as
        // an empty target.
        QTest::newRow("window by name") << "frmGsPath.Caption=Path"
                                        << ""
                                        << "Caption"
                                        << "Path";
        QTest::newRow("window name case") << "FRMGSPATH.Caption=Path"
                                          << ""
                                          << "Caption"
                                          << "Path";
        QTest::newRow("window property") << "Caption=Path"
                                         << ""
                                         << "Caption"
                                         << "Path";
        QTest::newRow("empty component") << ".Caption=Path"
                                         << ""
                                         << "Caption"
                                         << "Path";
        QTest::newRow("equals in value") << "lblTips.Caption=a=b"
                                         << "lblTips"
                                         << "Caption"
                                         << "a=b";
        QTest::newRow("double backslash") << "lblTips.Caption=C:\\\\Tools"
                                          << "lblTips"
                                          << "Caption"
                                          << "C:\\Tools";
        // After C++ escaping the line holds one backslash, which is dropped while the character
        // after it is kept; a literal backslash must be doubled, as in the row above.
        QTest::newRow("single backslash") << "lblTips.Caption=C:\\Tools"
                                          << "lblTips"
                                          << "Caption"
                                          << "C:Tools";
        QTest::newRow("escaped equals in name") << "a\\=b.Hint=x"
                                                << "a=b"
                                                << "Hint"
                                                << "x";
        QTest::newRow("quoted point") << "\"a.b\".Hint=x"
                                      << "a.b"
                                      << "Hint"
                                      << "x";
        // Blanks are trimmed around the component and property names, but those after the equals
        // sign belong to the value.
        QTest::newRow("blanks trimmed in name") << " btn . Caption =  v "
                                                << "btn"
                                                << "Caption"
                                                << "  v ";
        QTest::newRow("value kept raw") << "rgDirection.Items=Left||Right"
                                        << "rgDirection"
                                        << "Items"
                                        << "Left||Right";
    }
    void formLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, target);
        QFETCH(QString, property);
        QFETCH(QString, value);
        const QList<TFormAssignment> list = ParseFormTranslation(line, QStringLiteral("frmGsPath"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].target, target);
        QCOMPARE(list[0].property, property);
        QCOMPARE(list[0].value, value);
    }

    void formLinesIgnored()
    {
        // Skipped are a line without an equals sign, a property path with a second point, an empty
        // property name and a blank line.
        const QString text = QStringLiteral("no equals sign\r\nbtn.Font.Size=12\r\nbtn.=x\r\n\r\n");
        QVERIFY(ParseFormTranslation(text, "frm").isEmpty());
    }

    void formFile()
    {
        const QString path = fDir.filePath("uFrmGsPath.lng");
        const QString text = QStringLiteral("frmGsPath.Caption=Ghostscript \u00e9\r\n"
                                            "rgDirection.Items=Left||\"Right||Up\"||a\\|b\r\n"
                                            "btnOK.Caption=OK\n");
        QVERIFY(WriteAll(path, Utf16Le(text, true)));
        QList<TFormAssignment> list = ReadFormTranslation(path, "frmGsPath");
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].value, QStringLiteral("Ghostscript \u00e9"));
        QCOMPARE(list[2].target, QStringLiteral("btnOK"));
        // Quotes protect the separator, so the value splits into three items and not four; the
        // backslash before the single bar disappears.
        QCOMPARE(FormListValue(list[1].value), (QStringList{"Left", "Right||Up", "a|b"}));
        QVERIFY(WriteAll(path, Utf16Le(text, false))); // the mark is optional
        QCOMPARE(ReadFormTranslation(path, "frmGsPath").size(), 3);
        QVERIFY(ReadFormTranslation(fDir.filePath("missing.lng"), "x").isEmpty());
        QCOMPARE(FormTranslationPath("uMain"), GetExeFolder() + "Language/uMain.lng");
    }

    void formValues()
    {
        // The double bar becomes a line break in a text value but separates the items of a list
        // value.
        QCOMPARE(FormTextValue("a||b"), QStringLiteral("a\nb"));
        QCOMPARE(FormListValue("Left||Right"), (QStringList{"Left", "Right"}));
        QCOMPARE(FormIntegerValue(" 12"), 12);
        // Leading blanks are accepted, but trailing letters raise QbError rather than yielding 12.
        QVERIFY_THROWS_EXCEPTION(QbError, FormIntegerValue("12px"));
    }
};

QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
