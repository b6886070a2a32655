// The APK build: number forms, PDF link files, the app template, the data files, and whole
// builds checked with the real Android and Java tools.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uCipher.h"
#include "uHermite.h"
#include "uLanguage.h"
#include "uManifestPatch.h"
#include "uMagazineResource.h"
#include "uPageFit.h"
#include "uPdfLinks.h"
#include "uPublish.h"
#include "uTemplateNumbers.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <clocale>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

// A parse error is not reported here: the document stays empty, its root element is null, and the
// comparisons in the calling test fail.
QDomDocument parseXml(const QByteArray &data)
{
    QDomDocument doc;
    doc.setContent(data);
    return doc;
}

// Collects direct children only, in document order, so elements of the same name deeper down are
// not counted.
QList<QDomElement> childElements(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        list.append(e);
    return list;
}

// Joins the chosen attributes into one string so that a single comparison covers them. An absent
// attribute shows as <missing>, while an empty one shows as nothing after the equals sign, as in
// "imageAudio=".
QString attrs(const QDomElement &e, const QStringList &names)
{
    QStringList values;
    for (const QString &n : names)
        values << n + "=" + e.attribute(n, "<missing>");
    return values.join(' ');
}

// One entry of a zip, byte for byte.
QByteArray ReadApkEntry(const QString &zip, const QString &entry)
{
    // Reads the process output as raw bytes, because the other tool calls return text, and
    // decoding would alter pictures. The wait has no time limit, where the default would give up
    // after 30 seconds on a large entry.
    QProcess unzip;
    unzip.start("unzip", {"-p", zip, entry});
    unzip.waitForFinished(-1);
    return unzip.readAllStandardOutput();
}

// Lists the build folders now in the temporary work folder. Tests take the list before and after a
// build, so folders left by something else do not disturb the comparison.
QStringList buildFolders()
{
    return QDir(GetTempWorkFolder()).entryList({"ZodeZevizera*"}, QDir::Dirs);
}

// CRC-32 of PNG chunks, for pictures whose header is edited.
quint32 crc32(const QByteArray &data)
{
    // Bitwise form of the reflected CRC-32 that PNG uses: start with all ones and invert at the
    // end. For each bit, 0 - (crc & 1) is a mask of all ones when the low bit is set and zero
    // otherwise, so the polynomial is applied only in the first case.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header states width x height: a bomb to any reader that trusts it.
QByteArray pngClaiming(int width, int height)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Signature (8), length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from position 12, and not
    // the length field. It has to be right, or a reader would reject the picture for its checksum
    // before it considers the dimensions.
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// Method column of `unzip -v` for every entry.
QMap<QString, QString> zipMethods(const QString &zip)
{
    QMap<QString, QString> methods;
    // A line for an entry has eight columns: length, method, size, ratio, date, time, checksum and
    // name. The test on the second column drops headings, rules and totals. An entry name
    // containing a space would give more columns and be left out.
    for (const QString &line : run({"unzip", "-v", zip}).split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() == 8 && (f[1] == "Stored" || f[1].startsWith("Defl")))
            methods.insert(f[7], f[1]);
    }
    return methods;
}

// How a JPEG is coded: "progressive", or "baseline" with "standard tables" (the example
// Huffman tables every encoder knows) or "own tables" (made for the picture, a few percent
// smaller); "" when no frame header comes before the picture data.
QString jpegCoding(const QByteArray &jpeg)
{
    // The example tables' code counts for luminance, DC (class 0) and AC (class 1).
    static const QByteArray standardDc("\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16);
    // The explicit length of 16 is needed because the data begins with a zero byte, which would
    // end an ordinary C string at once.
    static const QByteArray standardAc("\x00\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d", 16);
    QString frame;
    bool standard = false;
    // Walks the segments from behind the two-byte start marker. A segment is FF, a marker byte and
    // a big-endian length that counts its own two bytes but not the marker, so the next one is at
    // + 2 + length. The walk ends at the scan data, at a byte other than FF, or when fewer than
    // four bytes remain.
    for (int at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF;) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        if (marker == 0xC0 || marker == 0xC1)
            frame = "baseline";
        else if (marker == 0xC2)
            frame = "progressive";
        else if (marker == 0xDA)
            break;
        // One C4 segment can hold several Huffman tables. Each has one byte for class and number,
        // 16 counts of codes by length, and then the symbols, so 17 bytes must still fit inside
        // the segment before a table is read.
        for (int t = at + 4; marker == 0xC4 && t + 17 <= at + 2 + length;) {
            const QByteArray counts = jpeg.mid(t + 1, 16);
            // Only table number 0 of each class is compared, 0x00 for DC and 0x10 for AC. One
            // match is enough to call the tables standard.
            if (jpeg[t] == 0x00 || jpeg[t] == 0x10)
                standard = standard || counts == (jpeg[t] == 0x00 ? standardDc : standardAc);
            int symbols = 0;
            for (char c : counts)
                symbols += quint8(c);
            // The counts add up to the number of symbol bytes. The standard AC table has 162 of
            // them, so it takes 17 + 162 = 179 bytes.
            t += 17 + symbols;
        }
        at += 2 + length;
    }
    // Progressive pictures, and data without a known frame header, are returned without a word
    // about tables.
    if (frame != "baseline")
        return frame;
    return frame + (standard ? ", standard tables" : ", own tables");
}

// A test template beside its own key file: res/drawable, res/raw, res/layout, lib and the
// three files, the code file enciphered with the key.
class TTestResource : public TAppResource
{
public:
    TTestResource(const QString &root, const QString &md5) : TAppResource("TestTemplate", root)
    {
        // The digest passed in has to be that of the enciphered code file, as makeTestTemplate
        // returns it, since ValidateClasses compares against it.
        SetTemplate(md5.toLatin1().constData(), 1, 2, 3, 4, 8);
    }
};

} // namespace

// The tests share a temporary folder and one signing keystore, and each works in its own files or
// subfolder there. The small tests check single data files and helpers; the later ones run whole
// builds and read the result back with external tools.
class TestPublish : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fStore;

    // Writes a minimal template and returns the digest of its enciphered code file, ready for
    // TTestResource. The two switches leave out res/raw, without which copying must fail, or add
    // the descriptor, which is optional.
    QString makeTestTemplate(const QString &root, bool withRaw = true, bool withDescriptor = false)
    {
        const QString t = root + "/TestTemplate/";
        // The key file ends in a line break, but the code below is enciphered with the bare word.
        // The copy in testTemplate therefore comes out readable only if the reader of the key
        // drops the line break.
        WriteAll(root + "/template.key", "ElevenChars\n");
        WriteAll(t + "res/drawable/icon.png", "icon");
        if (withRaw)
            WriteAll(t + "res/raw/flip.wav", "wav");
        WriteAll(t + "res/layout/main.xml", "layout");
        WriteAll(t + "res/xml/network_security_config.xml", "config");
        WriteAll(t + "res/drawable-anydpi-v26/app_icon.xml", "adaptive");
        WriteAll(t + "lib/armeabi/libx.so", "so");
        WriteAll(t + "resources.arsc", "arsc");
        WriteAll(t + "AndroidManifest.xml", "manifest");
        if (withDescriptor)
            WriteAll(t + "assembly-descriptor.xml", "<d/>");
        // The digest is taken from the enciphered bytes as they lie on disk, so a template can be
        // checked without deciphering it.
        WriteAll(t + "classes_reg.dex", cipher::Rc4("dex\n035 plain code", "ElevenChars"));
        return cipher::FileMd5Hex(t + "classes_reg.dex");
    }

    // A copy of the program's templates that a test may damage.
    QString copyOfResources(const QString &name)
    {
        // Tests that cut, change or delete template files work on this copy, because other builds
        // in the same run read the shared folder.
        const QString root = fTmp.filePath(name);
        CopyFolder(GetExeFolder() + "Resources/", root);
        return IncludeSlash(root);
    }

    // Badging, manifest, data files and network configuration of a built app, as the APK at
    // reference (the same build) has them.
    void checkApp(const QString &apk, const QString &reference)
    {
        // Called twice by publishBook, first for the finished APK and then for an APK rebuilt from
        // the app bundle. A failed check returns only from this helper, so a caller that goes on
        // must ask whether the test has failed.
        int code = -1;
        QString out = run({"aapt", "dump", "badging", apk}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The builds pass "com.my company.mag"; the package in the app has lost the space and
        // gained a last part.
        QVERIFY2(out.contains("package: name='com.mycompany.mag.weekly' versionCode='300' versionName='3.0'"),
                 qPrintable(out));
        QVERIFY2(out.contains("application-label:'Quillbox Test Mag'"), qPrintable(out));
        QVERIFY2(
            out.contains("launchable-activity: name='org.quillbox.reader.ReaderActivity'  label='Quillbox Test Mag'"),
            qPrintable(out));
        QVERIFY2(out.contains("sdkVersion:'21'") && out.contains("targetSdkVersion:'36'"), qPrintable(out));
        // aapt prints a native-code line when the APK has library folders, and a phone could take
        // that as a limit on processor types.
        QVERIFY2(!out.contains("native-code"), qPrintable(out));
        out = run({"aapt", "dump", "xmltree", apk, "AndroidManifest.xml"}, QString(), &code);
        // Type 0x12 is a boolean in binary XML, and true is stored as 0xffffffff.
        QVERIFY2(out.contains(QRegularExpression("android:exported\\(0x01010010\\)=\\(type 0x12\\)0xffffffff")),
                 qPrintable(out));
        out = run({"aapt", "dump", "xmltree", apk, "res/xml/network_security_config.xml"}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The dot does not match a line break here, so the attribute must stand on the line
        // directly below domain-config. A permission given in the base configuration would not
        // satisfy this.
        QVERIFY2(out.contains(
                     QRegularExpression("E: domain-config.*\n.*cleartextTrafficPermitted=\\(type 0x12\\)0xffffffff")),
                 qPrintable(out));
        QVERIFY2(out.contains("\"media.example.org\""), qPrintable(out));
        // The space after "domain" keeps domain-config out of the count, so exactly one host may
        // use cleartext.
        QCOMPARE(out.count("E: domain "), 1);

        // On the first call both paths name the same file and these comparisons hold trivially.
        // They matter for the APK rebuilt from the bundle, whose files must equal those of the
        // original.
        for (const char *asset :
             {"assets/images.xml", "assets/cover.xml", "assets/search.xml", "assets/cover.png", "assets/image2.png"})
            QVERIFY2(run({"unzip", "-p", apk, asset}) == run({"unzip", "-p", reference, asset}), asset);
        const QDomElement images = parseXml(run({"unzip", "-p", apk, "assets/images.xml"}).toUtf8()).documentElement();
        const auto e2 = childElements(childElements(images, "image")[1].firstChildElement("embeddeds"), "embedded");
        // -65536 is 0xFFFF0000 as a signed number, opaque red.
        QCOMPARE(e2[1].attribute("fontColor"), QString("-65536"));
        QCOMPARE(e2[0].attribute("left"), QString("0.500000"));
        // The fourth page's first object is a link to a PDF page that the magazine does not
        // contain, which is written as position -1.
        QCOMPARE(childElements(childElements(images, "image")[3].firstChildElement("embeddeds"), "embedded")[0].text(),
                 QString("-1"));
        const QDomElement configs = parseXml(run({"unzip", "-p", apk, "assets/cover.xml"}).toUtf8()).documentElement();
        QCOMPARE(configs.firstChildElement("author").text(), QString("Ann  Author"));
        const QString search = run({"unzip", "-p", apk, "assets/search.xml"});
        // Text taken from a PDF may or may not have a space between the letter and the digit, so
        // both forms are accepted.
        QVERIFY2(search.contains("first page words") && search.contains(QRegularExpression("A ?1")), qPrintable(search));
    }

private slots:
    // Runs once before the other tests. The keystore made here signs the APKs of the build tests,
    // and the message table supplies the texts that errors are compared with.
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        fStore = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(fStore, "release", "secret1", "secret1"));
    }

    void formatCoordinate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.000000";
        QTest::newRow("half") << 0.5 << "0.500000";
        QTest::newRow("one") << 1.0 << "1.000000";
        QTest::newRow("1e-4") << 0.0001 << "0.000100";
        // Plain rounding to six places would give 0.000050. The expected text is zero, while
        // 0.0001 in the row above keeps its digits. The next row adds that a tiny negative value
        // loses its minus sign too.
        QTest::newRow("5e-5 (exponent form)") << 0.00005 << "0.000000";
        QTest::newRow("negative tiny") << -0.00004 << "0.000000";
        QTest::newRow("third") << 1.0 / 3 << "0.333333";
        QTest::newRow("rounds up") << 0.6666666 << "0.666667";
        QTest::newRow("negative") << -0.25 << "-0.250000";
        // The sum is 0.30000000000000004 in binary floating point, and the extra digits must not
        // reach the file.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.300000";
    }

    void formatCoordinate()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatCoordinate(value), text);
    }

    // The input has red in the lowest byte and blue in the third; the output is ARGB with full
    // opacity, read as a signed number. Red 255 thus becomes 0xFFFF0000 = -65536, and blue
    // 0xFF0000 becomes 0xFF0000FF = -16776961.
    void toArgb_data()
    {
        QTest::addColumn<qint32>("color");
        QTest::addColumn<qint32>("argb");
        QTest::newRow("white") << 0xFFFFFF << -1;
        QTest::newRow("black") << 0 << -16777216;
        QTest::newRow("red") << 255 << -65536;
        QTest::newRow("blue") << 0xFF0000 << -16776961;
        // The 0x12 in the top byte is not taken over as opacity: the result is 0xFFFFFFFF, the
        // same as for plain white.
        QTest::newRow("high byte ignored") << qint32(0x12FFFFFF) << -1;
        // Red is 0x10 and green 0xFF here, so exchanging the outer bytes and adding full opacity
        // gives 0xFF10FF00.
        QTest::newRow("green-ish") << 0x00FF10 << qint32(0xFF10FF00);
    }

    void toArgb()
    {
        QFETCH(qint32, color);
        QFETCH(qint32, argb);
        QCOMPARE(TPublish::ToArgb(color), argb);
    }

    void readLinkResponse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<links>";
        QTest::newRow("two links") << head
                                          + "<page pageIndex=\"2\" linkType=\"0\" left=\"0.1\" top=\"0.25\" "
                                            "width=\"0.5\" height=\"0.125\"><![CDATA[3]]></page>"
                                            "<other/><page pageIndex=\"0\" linkType=\"1\" left=\"0\" top=\"-0.5\" "
                                            "width=\"1\" height=\"1\">https://x.org/?a=1&amp;b=2</page></links>"
                                   << 2;
        QTest::newRow("no links") << head + "</links>" << 0;
        QTest::newRow("not xml") << QByteArray("<links><page") << 0;
        // The first link is valid, yet the expected count is 0: one unreadable number discards the
        // whole response, not just its own entry.
        QTest::newRow("left abc") << head
                                         + "<page pageIndex=\"2\" linkType=\"0\" left=\"0.1\" top=\"0.25\" "
                                           "width=\"0.5\" height=\"0.125\">3</page>"
                                           "<page pageIndex=\"2\" linkType=\"0\" left=\"abc\" top=\"0.25\" "
                                           "width=\"0.5\" height=\"0.125\">3</page></links>"
                                  << 0;
        QTest::newRow("decimal comma")
            << head + "<page pageIndex=\"2\" linkType=\"0\" left=\"0,1\" top=\"0.25\" width=\"0.5\" height=\"0.125\">3</page></links>"
            << 0;
        QTest::newRow("missing height")
            << head + "<page pageIndex=\"2\" linkType=\"0\" left=\"0.1\" top=\"0.25\" width=\"0.5\">3</page></links>"
            << 0;
        QTest::newRow("index not a number")
            << head + "<page pageIndex=\"x\" linkType=\"0\" left=\"0.1\" top=\"0.25\" width=\"0.5\" height=\"0.1\">3</page></links>"
            << 0;
    }

    // Numbers are read with a point even where the user's locale writes a comma.
    void readLinkResponse()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        // Remembers the default locale, which is process-wide, so that it can be restored after
        // the call.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Changes the C library's decimal separator as well, which functions such as strtod obey.
        // Where this locale is not installed the call changes nothing, and only Qt's default
        // locale is tested.
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const QString path = fTmp.filePath("response.xml");
        QVERIFY(WriteAll(path, content));
        // The list starts with an old entry, so the rows that expect 0 also show that a rejected
        // response clears what was there.
        TLinkResponseList links{{9, 0, 0, 0, 0, 0, "stale"}};
        ReadLinkResponse(path, links);
        // Both locales are restored before the first comparison, because a failed comparison
        // leaves the function at once and would let the later tests run with German number forms.
        QLocale::setDefault(before);
        std::setlocale(LC_NUMERIC, "C");
        QCOMPARE(int(links.size()), count);
        // Only the "two links" row gets here. It covers a value in CDATA, a value with an escaped
        // ampersand, a negative position, and an unknown element between the pages that is passed
        // over.
        if (count == 2) {
            QCOMPARE(links[0].pageIndex, 2);
            QCOMPARE(links[0].left, 0.1);
            QCOMPARE(links[0].top, 0.25);
            QCOMPARE(links[0].width, 0.5);
            QCOMPARE(links[0].height, 0.125);
            QCOMPARE(links[0].linkValue, QString("3"));
            QCOMPARE(links[1].linkType, 1);
            QCOMPARE(links[1].top, -0.5);
            QCOMPARE(links[1].linkValue, QString("https://x.org/?a=1&b=2"));
        }
        // With the file gone the list must be emptied again, even though in the first row it still
        // holds two links.
        QFile::remove(path);
        ReadLinkResponse(path, links);
        QVERIFY(links.empty());
    }

    void requestFiles()
    {
        const QString path = fTmp.filePath("request.xml");
        WriteLinkRequest({{0, "/m/a.pdf", 0}, {3, "/m/b & c.pdf", 4}}, path);
        // The raw text is checked too, since a parser would hide both the order of the attributes
        // and the way the ampersand is escaped.
        QVERIFY(ReadAll(path).contains("<page pageIndex=\"3\" pdfFile=\"/m/b &amp; c.pdf\" pdfIndex=\"4\"/>"));
        QDomElement root = parseXml(ReadAll(path)).documentElement();
        QCOMPARE(root.tagName(), QString("pages"));
        const auto pages = childElements(root, "page");
        QCOMPARE(pages.size(), 2);
        QCOMPARE(attrs(pages[1], {"pageIndex", "pdfFile", "pdfIndex"}),
                 QString("pageIndex=3 pdfFile=/m/b & c.pdf pdfIndex=4"));
        QVERIFY(pages[1].text().isEmpty());

        // An empty link request still produces a file with an empty root element. The search
        // request at the end of this test differs: without entries it leaves no file.
        WriteLinkRequest({}, path);
        root = parseXml(ReadAll(path)).documentElement();
        QCOMPARE(root.tagName(), QString("pages"));
        QVERIFY(root.firstChild().isNull());

        // The characters ]]> would end a CDATA section early, so the writer has to handle them for
        // the text to read back unchanged. The entirely empty second entry still gets its own
        // element.
        WriteSearchRequest({{"words ]]> more", "/m/a.pdf", 2}, {"", "", 0}}, path);
        root = parseXml(ReadAll(path)).documentElement();
        const auto search = childElements(root, "page");
        QCOMPARE(search.size(), 2);
        QCOMPARE(search[0].text(), QString("words ]]> more"));
        QCOMPARE(attrs(search[0], {"pdfFile", "pdfIndex"}), QString("pdfFile=/m/a.pdf pdfIndex=2"));
        // The previous call left a file at this path, so its absence afterwards shows that it was
        // deleted and not merely left unwritten.
        WriteSearchRequest({}, path);
        QVERIFY(!QFileInfo::exists(path));
    }

    void testTemplate()
    {
        const QString root = fTmp.filePath("tpl");
        const QString md5 = makeTestTemplate(root, true, true);
        TTestResource res(root, md5);
        QCOMPARE(res.getRootPath(), root + "/TestTemplate/");
        // A folder name is the template name followed by ten digits from 1 to 8, which gives 8^10,
        // about 1.07 billion names. Among 200 draws a repeat is very unlikely, and the limit of
        // 190 below leaves room for a few.
        const QRegularExpression name("^TestTemplate[1-8]{10}$");
        QSet<QString> names;
        for (int i = 0; i < 200; ++i) {
            const QString n = res.BookFolder();
            QVERIFY2(name.match(n).hasMatch(), qPrintable(n));
            names.insert(n);
        }
        QVERIFY(names.size() > 190);
        QVERIFY(res.ValidateClasses(1));
        QVERIFY(!res.ValidateClasses(2));
        // A request for classes version 2, which this template does not have, must leave the
        // caller's record alone, so the 7 set here has to survive.
        TClassesInfo info{7, "x", "y"};
        res.GetClassesInfo(2, info);
        QCOMPARE(info.INFO_INDEX, 7);

        const QString dest = fTmp.filePath("tplcopy/");
        QVERIFY(res.CopyResources(dest, 1));
        for (const char *f : {"res/drawable/icon.png", "res/raw/flip.wav", "res/layout/main.xml", "lib/armeabi/libx.so",
                              "res/xml/network_security_config.xml", "res/drawable-anydpi-v26/app_icon.xml",
                              "resources.arsc", "AndroidManifest.xml", "assembly-descriptor.xml"})
            QVERIFY2(QFileInfo::exists(dest + f), f);
        // The code file is the one that is changed on the way: it arrives deciphered and under
        // another name, and the enciphered original must not end up in the build folder.
        QCOMPARE(ReadAll(dest + "classes.dex"), QByteArray("dex\n035 plain code"));
        QVERIFY(!QFileInfo::exists(dest + "classes_reg.dex"));

        // Deciphering twice gives back the stored bytes.
        QVERIFY(res.DecryptFile(dest + "classes.dex", dest + "again.dex"));
        QCOMPARE(ReadAll(dest + "again.dex"), ReadAll(root + "/TestTemplate/classes_reg.dex"));
        QVERIFY(!res.DecryptFile(dest + "missing.dex", dest + "x.dex"));

        // One changed byte: the digest no longer matches.
        QByteArray code = ReadAll(root + "/TestTemplate/classes_reg.dex");
        // Flips a single bit of the fourth byte; the file keeps its length, so only the digest can
        // reveal the change.
        code[3] = char(code[3] ^ 1);
        WriteAll(root + "/TestTemplate/classes_reg.dex", code);
        QVERIFY(!res.ValidateClasses(1));
    }

    void testTemplateMissingParts()
    {
        const QString root = fTmp.filePath("tpl-noraw");
        // The template is written while the arguments are evaluated, so the folder and its digest
        // exist before the resource object is constructed.
        TTestResource res(root, makeTestTemplate(root, false, false));
        const QString dest = fTmp.filePath("noraw/");
        // Copying stops at the missing res/raw. The drawables came before it and are present,
        // while the layouts, which come later, are not, so a failed copy can leave part of a build
        // folder behind.
        QVERIFY(!res.CopyResources(dest, 1));
        QVERIFY(QFileInfo::exists(dest + "res/drawable/icon.png"));
        QVERIFY(!QFileInfo::exists(dest + "res/layout"));

        const QString root2 = fTmp.filePath("tpl-nodesc");
        TTestResource res2(root2, makeTestTemplate(root2, true, false));
        QVERIFY(res2.CopyResources(fTmp.filePath("nodesc/"), 1));
        QVERIFY(!QFileInfo::exists(fTmp.filePath("nodesc/assembly-descriptor.xml")));
        // The same object has just copied successfully, so this failure shows that the key file is
        // read again for each copy and not kept in memory.
        QFile::remove(root2 + "/template.key");
        QVERIFY(!res2.CopyResources(fTmp.filePath("nokey/"), 1));
    }

    // The shipped templates pass their digest check and decipher into real Dalvik code.
    void shippedTemplates()
    {
        std::unique_ptr<TAppResource> kinds[] = {std::make_unique<TZodeZevizeraResource>(),
                                                 std::make_unique<TZodeZevizeraAdMobResource>()};
        for (const auto &res : kinds) {
            QVERIFY(res->ValidateClasses(1));
            const QString dest = fTmp.filePath("shipped-" + res->BookFolder() + "/");
            QVERIFY(res->CopyResources(dest, 1));
            int code = -1;
            // dexdump must be able to parse the deciphered file. A wrong key would give bytes
            // without the dex header, and the tool would report an error.
            const QString out = run({"dexdump", "-f", dest + "classes.dex"}, QString(), &code);
            QVERIFY2(code == 0 && out.contains("magic"), qPrintable(out.left(500)));
            QStringList strings;
            QString reason;
            QVERIFY2(manifest::ReadPoolStrings(ReadAll(dest + "AndroidManifest.xml"), &strings, &reason),
                     qPrintable(reason));
            // PackageIndex must point to the placeholder package name in the template's string
            // pool, because patching replaces strings by index. An index outside the list gives an
            // empty string here and so fails without a crash.
            QVERIFY(strings.value(res->PackageIndex()).contains("placeholder"));
        }
    }

    // images.xml, cover.xml and the asset names for a magazine with every kind of page and object.
    void dataFiles()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-data")));
        // The settings are passed as a plain pointer and stay owned by mag, which is declared
        // first and so outlives the publisher.
        TPublish publish(mag.pages, mag.cover, mag.settings.get());
        const QString b = fTmp.filePath("data-build/");
        const QString a = b + "assets/";
        QVERIFY(QDir().mkpath(a));
        // Stands in for the native library of the template, so the test can see whether writing
        // the pages keeps or removes the lib folder. The test of the options checks the opposite
        // case.
        QVERIFY(WriteAll(b + "lib/armeabi/libx.so", "so"));
        publish.WriteImages(a, "pub-123");
        publish.WriteCover(a + "cover.xml");

        // File names carry the page's position and, for objects, the object's number within the
        // page. Numbers are not closed up: images.xml goes from embedded_image2_3 to
        // embedded_image2_5, so the deleted object keeps number 4 and its file is still copied.
        for (const char *f : {"pdffile1.pdf", "image2.png", "audio2.mp3", "thumbnail1.jpg", "thumbnail2.jpg",
                              "thumbnail4.jpg", "image4.jpg", "embedded_image2_3.bmp", "embedded_image2_4.jpg",
                              "embedded_image2_5.jpg", "embedded_audio2_6.ogg", "embedded_video2_8.mp4",
                              "embedded_preview2_8.png", "embedded_gif2_9.gif", "cover.png"})
            QVERIFY2(QFileInfo::exists(a + f), f);
        // b.pdf is rendered into pictures: it is not shipped, and no third PDF appears.
        QVERIFY(!QFileInfo::exists(a + "pdffile2.pdf"));
        QVERIFY(!QFileInfo::exists(a + "image1.jpg"));
        QCOMPARE(QImage(a + "thumbnail2.jpg").size(), TPublish::PageThumbnailSize(QImage(a + "image2.png").size()));
        QCOMPARE(QImageReader(a + "thumbnail2.jpg").format(), QByteArray("jpeg"));
        // A JPEG cover keeps its bytes under the name the app looks for.
        QCOMPARE(ReadAll(a + "cover.png"), ReadAll(mag.dir + "cover.jpg"));
        // A PDF page is shipped whole: the native library folder stays.
        QVERIFY(QFileInfo::exists(b + "lib/armeabi/libx.so"));

        // Attributes in the app's order, numbers in their fixed forms.
        const QByteArray raw = ReadAll(a + "images.xml");
        // These checks look at the raw bytes because the parsed document used further down shows
        // neither the order of attributes nor a difference in spacing.
        QVERIFY2(raw.contains("<images publishId=\"pub-123\" ApplicationName=\"Quillbox Test Mag\" adPosition=\"1\" "
                              "showThumbnail=\"true\" textDirection=\"1\">"),
                 raw.constData());
        QVERIFY(raw.contains("<image imageType=\"0\" imageIndex=\"0\" imageSource=\"image2.png\" "
                             "thumbnailSource=\"thumbnail2.jpg\" imageAudio=\"audio2.mp3\">"));
        QVERIFY(raw.contains("<embedded embeddedType=\"1\" left=\"0.000100\" top=\"0.500000\" width=\"0.500000\" "
                             "height=\"0.100000\" transparency=\"80\" fontType=\"0\" fontSize=\"12.00\" "
                             "fontColor=\"-65536\" bold=\"True\" italic=\"False\" underline=\"False\" "
                             "fillBackground=\"True\" backgroundColor=\"-1\">"));
        QVERIFY(raw.contains("<embedded embeddedType=\"4\" left=\"0.125000\" top=\"0.100000\" width=\"0.400000\" "
                             "height=\"0.240000\" transparency=\"100\" resourceType=\"0\" "
                             "previewImage=\"embedded_preview2_8.png\">"));
        const QDomElement images = parseXml(raw).documentElement();
        QCOMPARE(images.tagName(), QString("images"));
        QCOMPARE(
            attrs(images, {"publishId", "ApplicationName", "adPosition", "showThumbnail", "textDirection"}),
            QString(
                "publishId=pub-123 ApplicationName=Quillbox Test Mag adPosition=1 showThumbnail=true textDirection=1"));
        const auto pages = childElements(images, "image");
        QCOMPARE(pages.size(), 4);
        const QStringList pageAttrs{"imageType", "imageIndex", "imageSource", "thumbnailSource", "imageAudio"};
        QCOMPARE(
            attrs(pages[0], pageAttrs),
            QString("imageType=1 imageIndex=0 imageSource=pdffile1.pdf thumbnailSource=thumbnail1.jpg imageAudio="));
        QCOMPARE(attrs(pages[1], pageAttrs), QString("imageType=0 imageIndex=0 imageSource=image2.png "
                                                     "thumbnailSource=thumbnail2.jpg imageAudio=audio2.mp3"));
        // Pages 1 and 3 come from the same PDF, so they share pdffile1.pdf and differ in
        // imageIndex, the page within that PDF counted from 0. Picture pages have index 0.
        QCOMPARE(
            attrs(pages[2], pageAttrs),
            QString("imageType=1 imageIndex=2 imageSource=pdffile1.pdf thumbnailSource=thumbnail3.jpg imageAudio="));
        QCOMPARE(attrs(pages[3], pageAttrs),
                 QString("imageType=0 imageIndex=0 imageSource=image4.jpg thumbnailSource=thumbnail4.jpg imageAudio="));

        const QStringList common{"embeddedType", "left", "top", "width", "height", "transparency"};
        // Page 1: its PDF links; the page link to page 3 of a.pdf is the magazine's position 2.
        auto e1 = childElements(pages[0].firstChildElement("embeddeds"), "embedded");
        QCOMPARE(e1.size(), 2);
        QCOMPARE(attrs(e1[0], common + QStringList{"linkType"}),
                 QString("embeddedType=0 left=0.100000 top=0.125000 width=0.400000 height=0.125000 transparency=100 "
                         "linkType=0"));
        // The link's target was a page of the PDF; what is written is the position of that page in
        // the magazine, counted from 0. The third magazine page is therefore 2.
        QCOMPARE(e1[0].text(), QString("2"));
        QCOMPARE(e1[1].attribute("linkType"), QString("1"));
        QCOMPARE(e1[1].text(), QString("https://example.org/a"));
        // Page 4 (b.pdf rendered): its link goes to a PDF page that is not in the magazine.
        auto e4 = childElements(pages[3].firstChildElement("embeddeds"), "embedded");
        QCOMPARE(e4.size(), 1);
        QCOMPARE(e4[0].text(), QString("-1"));
        QCOMPARE(childElements(pages[2].firstChildElement("embeddeds"), "embedded").size(), 0);

        // Page 2: every object but the deleted one, in list order.
        auto e2 = childElements(pages[1].firstChildElement("embeddeds"), "embedded");
        QCOMPARE(e2.size(), 8);
        QCOMPARE(attrs(e2[0], common + QStringList{"linkType"}),
                 QString("embeddedType=0 left=0.500000 top=0.000000 width=0.100000 height=0.100000 transparency=100 "
                         "linkType=0"));
        QCOMPARE(e2[0].text(), QString("2"));
        QCOMPARE(attrs(e2[1], common
                                  + QStringList{"fontType", "fontSize", "fontColor", "bold", "italic", "underline",
                                                "fillBackground", "backgroundColor"}),
                 QString("embeddedType=1 left=0.000100 top=0.500000 width=0.500000 height=0.100000 transparency=80 "
                         "fontType=0 fontSize=12.00 fontColor=-65536 bold=True italic=False underline=False "
                         "fillBackground=True backgroundColor=-1"));
        QCOMPARE(e2[1].text(), QString("Hello ]]> world"));
        QCOMPARE(attrs(e2[2], {"embeddedType", "left", "imageSource", "clickType"}),
                 QString("embeddedType=2 left=0.000000 imageSource=embedded_image2_3.bmp clickType=-1"));
        QCOMPARE(attrs(e2[3], {"imageSource", "clickType"}), QString("imageSource=embedded_image2_5.jpg clickType=1"));
        QCOMPARE(e2[3].text(), QString("https://example.org/img"));
        QCOMPARE(attrs(e2[4], {"embeddedType", "resourceType"}), QString("embeddedType=3 resourceType=0"));
        QCOMPARE(e2[4].text(), QString("embedded_audio2_6.ogg"));
        QCOMPARE(e2[5].attribute("resourceType"), QString("1"));
        QCOMPARE(e2[5].text(), QString("https://example.org/sound.mp3"));
        QCOMPARE(attrs(e2[6], {"embeddedType", "resourceType", "previewImage"}),
                 QString("embeddedType=4 resourceType=0 previewImage=embedded_preview2_8.png"));
        QCOMPARE(e2[6].text(), QString("embedded_video2_8.mp4"));
        QCOMPARE(e2[7].attribute("embeddedType"), QString("5"));
        QCOMPARE(e2[7].text(), QString("embedded_gif2_9.gif"));

        // The user's pages are untouched.
        QCOMPARE(mag.pages[1]->fileInApk(), QString());
        const auto *userImage =
            static_cast<const TImageEmbeddedInfo *>(mag.pages[1]->embeddedInfos().getEmbeddedInfo(4));
        QCOMPARE(userImage->resourceFile(), mag.dir + "object.jpg");

        const QDomElement configs = parseXml(ReadAll(a + "cover.xml")).documentElement();
        QCOMPARE(configs.tagName(), QString("configs"));
        QStringList order;
        // Collects the tag names in sequence, because reading the elements by name would not
        // notice a changed order.
        for (QDomElement e = configs.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.tagName();
        QCOMPARE(
            order,
            QString("addCover showAuthor showBlog showContact coverImage lockOrientation orientationType needAudio "
                    "international author website description custom blogurl contactemail")
                .split(' '));
        QCOMPARE(configs.firstChildElement("addCover").text(), QString("true"));
        QCOMPARE(configs.firstChildElement("showBlog").text(), QString("false"));
        QCOMPARE(configs.firstChildElement("coverImage").text(), QString("cover.png"));
        QCOMPARE(configs.firstChildElement("orientationType").text(), QString("1"));
        QCOMPARE(configs.firstChildElement("author").text(), QString("Ann  Author"));
        QCOMPARE(configs.firstChildElement("description").text(), QString("About <the> magazine"));
        const QDomElement intl = configs.firstChildElement("international");
        QStringList texts;
        for (QDomElement e = intl.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            texts << e.tagName();
        // The 28 texts at positions 0 to 27 end with "bookmarks", and the ten names checked below
        // follow from position 28, which makes 38.
        QCOMPARE(texts.size(), 38);
        QCOMPARE(texts.first(), QString("start"));
        QCOMPARE(texts[27], QString("bookmarks"));
        QCOMPARE(texts.mid(28), QString("contents search night gotopage wallpaper delete page document language "
                                        "notfound")
                                    .split(' '));
        QCOMPARE(intl.firstChildElement("start").text(), QString("Start reading"));
        const auto props = childElements(configs.firstChildElement("custom"), "property");
        QCOMPARE(props.size(), 2);
        QCOMPARE(attrs(props[1], {"key", "value"}), QString("key=Editor value=Bob"));
        // Even plain values such as true are written as CDATA, which the parsed document does not
        // show.
        QVERIFY(ReadAll(a + "cover.xml").contains("<![CDATA[true]]>"));
    }

    void contentsFromPdfOutlines()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-contents")));
        const QString path = fTmp.filePath("contents.xml");
        // The magazine holds pages 1 and 3 of a.pdf at positions 0 and 2, and the page of b.pdf at
        // position 3. Those are the page numbers expected in the entries, in place of the page
        // numbers inside the PDFs.
        TPublish publish(mag.pages, mag.cover, mag.settings.get());
        QVERIFY(publish.WriteContents(path));
        // Entries of both PDFs, in order, each with the magazine position of its page; a.pdf's
        // page 2 is not in the magazine, so its entry is left out.
        const QDomElement root = parseXml(ReadAll(path)).documentElement();
        QCOMPARE(root.tagName(), QString("contents"));
        QStringList entries;
        for (const QDomElement &e : childElements(root, "entry"))
            entries << attrs(e, {"page", "level"}) + " " + e.text();
        QCOMPARE(entries, QStringList({"page=0 level=0 Part A", "page=2 level=1 A three", "page=3 level=0 Part B"}));
        QVERIFY(ReadAll(path).contains("<![CDATA[Part A]]>"));

        // Pictures only: no contents, and an old file does not stay behind.
        TPublish pictures({mag.pages[1]}, mag.cover, mag.settings.get());
        // Writes to the same path as before, where the earlier contents file still lies, and must
        // delete it as well as return false.
        QVERIFY(!pictures.WriteContents(path));
        QVERIFY(!QFileInfo::exists(path));
    }

    void dataFileOptions()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-options")));
        // With the value 2 no thumbnails are made and the app is told not to show any. With 1,
        // used in the test of the advertising build, no thumbnail file is made either, but
        // showThumbnail stays true.
        mag.settings->createThumbnail = 2;
        mag.cover.setAddCover(false);
        TImageInfoList pictures = {mag.pages[1], mag.pages[3]};
        TPublish publish(pictures, mag.cover, mag.settings.get());
        const QString b = fTmp.filePath("options-build/");
        QVERIFY(WriteAll(b + "lib/armeabi/libx.so", "so"));
        QVERIFY(QDir().mkpath(b + "assets"));
        // The folder is given without a closing slash here and with one in dataFiles; both forms
        // must lead to the same place.
        publish.WriteImages(b + "assets", QString());
        publish.WriteCover(b + "assets/cover.xml");
        QVERIFY(!QFileInfo::exists(b + "lib")); // no PDF shipped whole
        QVERIFY(!QFileInfo::exists(b + "assets/cover.png"));
        QVERIFY(!QFileInfo::exists(b + "assets/thumbnail1.jpg"));
        const QDomElement images = parseXml(ReadAll(b + "assets/images.xml")).documentElement();
        QCOMPARE(images.attribute("showThumbnail"), QString("false"));
        QCOMPARE(images.attribute("publishId"), QString(""));
        QCOMPARE(childElements(images, "image")[0].attribute("thumbnailSource"), QString(""));
        // File numbers follow the position in the list that is published. The fourth page of the
        // magazine is second here, so its picture is image2.jpg.
        QCOMPARE(childElements(images, "image")[1].attribute("imageSource"), QString("image2.jpg"));
        const QDomElement configs = parseXml(ReadAll(b + "assets/cover.xml")).documentElement();
        // The configuration names cover.png even when the cover is switched off and no such file
        // is written; addCover tells the app whether to use it.
        QCOMPARE(configs.firstChildElement("coverImage").text(), QString("cover.png"));
        QCOMPARE(configs.firstChildElement("addCover").text(), QString("false"));

        // A cover in any other format becomes a PNG.
        MakePicture(mag.dir + "cover.bmp", Qt::darkGreen, QSize(120, 160));
        mag.cover.setAddCover(true);
        mag.cover.setCoverPath(mag.dir + "cover.bmp");
        TPublish withCover(pictures, mag.cover, mag.settings.get());
        withCover.WriteCover(b + "assets/cover.xml");
        QCOMPARE(QImageReader(b + "assets/cover.png").format(), QByteArray("png"));
        QCOMPARE(QImage(b + "assets/cover.png").size(), QSize(120, 160));
    }

    // Cleartext is allowed only to the hosts the app itself loads media from over http:, in a
    // compiled configuration that reads exactly as aapt's compilation of the same source.
    void networkSecurityConfig()
    {
        TImageInfo page1, page2;
        // Builds one object of the given kind and hands it over to the page. The address is stored
        // through a different setter for each kind, and the casts rely on kind() naming the real
        // class.
        auto add = [](TImageInfo &page, std::unique_ptr<TEmbeddedInfo> o, const QString &address, bool web = true,
                      bool deleted = false) {
            o->setIsDelete(deleted);
            switch (o->kind()) {
            case TEmbeddedKind::Audio:
                static_cast<TAudioEmbeddedInfo *>(o.get())->setResourceType(web ? ert_FromWeb : ert_FromFile);
                static_cast<TAudioEmbeddedInfo *>(o.get())->setResourceFile(address);
                break;
            case TEmbeddedKind::Video:
                static_cast<TVideoEmbeddedInfo *>(o.get())->setResourceType(ert_FromWeb);
                static_cast<TVideoEmbeddedInfo *>(o.get())->setResourceFile(address);
                break;
            case TEmbeddedKind::Link:
                static_cast<TLinkEmbeddedInfo *>(o.get())->setLinkDest(address);
                break;
            default:
                break;
            }
            page.embeddedInfos().Add(std::move(o));
        };
        // Of these six objects two hosts remain. The https address needs no exception, the link
        // opens in the browser, and the deleted video does not count. Radio.Example.com is written
        // in lower case and merged with the later radio.example.com, and the port 8080 is dropped
        // from the numeric address.
        add(page1, std::make_unique<TAudioEmbeddedInfo>(), "http://Radio.Example.com/live.mp3");
        add(page1, std::make_unique<TAudioEmbeddedInfo>(), "https://secure.example.com/a.mp3");
        add(page1, std::make_unique<TLinkEmbeddedInfo>(), "http://opens-in-browser.example.com/");
        add(page1, std::make_unique<TVideoEmbeddedInfo>(), "http://gone.example.com/v.mp4", true, true);
        add(page2, std::make_unique<TVideoEmbeddedInfo>(), "http://192.168.1.20:8080/v.mp4");
        add(page2, std::make_unique<TAudioEmbeddedInfo>(), "http://radio.example.com/other.mp3");
        const QStringList hosts = TPublish::CleartextHosts({&page1, &page2});
        QCOMPARE(hosts, QStringList({"radio.example.com", "192.168.1.20"}));
        QVERIFY(TPublish::CleartextHosts({}).isEmpty());

        // aapt's own compilation of the same source is the reference.
        for (const QStringList &list : {hosts, QStringList()}) {
            // Both an ordinary list and an empty one are compared. The list length in the folder
            // name, 2 or 0, keeps the files of the two rounds apart.
            const QString dir = fTmp.filePath(QStringLiteral("nsc%1/").arg(list.size()));
            QString source = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<network-security-config>\n"
                             "<base-config cleartextTrafficPermitted=\"false\"/>\n";
            // Without hosts the source has no domain-config at all, so the compiled form must
            // leave the element out as well and not write an empty one.
            if (!list.isEmpty()) {
                source += "<domain-config cleartextTrafficPermitted=\"true\">\n";
                for (const QString &host : list)
                    source += "<domain includeSubdomains=\"false\">" + host + "</domain>\n";
                source += "</domain-config>\n";
            }
            source += "</network-security-config>\n";
            QVERIFY(WriteAll(dir + "res/xml/nsc.xml", source.toUtf8()));
            // Compiling the folder leaves res.apk in it, from which the reference dump is read
            // further down.
            QVERIFY(!compileManifest(dir).isEmpty());
            QVERIFY(WriteAll(dir + "ours/res/xml/nsc.xml", manifest::CompileNetworkSecurityConfig(list)));
            // zip runs inside the "ours" folder so that the entry is called res/xml/nsc.xml, the
            // same path as in the reference, and one dump command serves for both.
            run({"zip", "-q", "-r", dir + "ours.apk", "res"}, dir + "ours");
            int code = -1;
            const QString reference =
                run({"aapt", "dump", "xmltree", dir + "res.apk", "res/xml/nsc.xml"}, QString(), &code);
            QCOMPARE(code, 0);
            QString ours = run({"aapt", "dump", "xmltree", dir + "ours.apk", "res/xml/nsc.xml"}, QString(), &code);
            QCOMPARE(code, 0);
            // aapt prints the source line of each element. These depend on the layout of the text
            // file and carry no meaning, so they are removed on both sides.
            const QRegularExpression lines(" \\(line=\\d+\\)");
            QCOMPARE(QString(ours).remove(lines), QString(reference).remove(lines));
        }
    }

    void pictureHelpers()
    {
        const QString dir = fTmp.filePath("pictures/");
        MakePicture(dir + "photo.jpg", Qt::red, QSize(120, 90));
        QVERIFY(WriteAll(dir + "notes.txt", "not a picture"));
        QVERIFY(TPublish::ConvertToPng(dir + "photo.jpg", dir + "photo-out.png"));
        QCOMPARE(QImageReader(dir + "photo-out.png").format(), QByteArray("png"));
        // A file that is not a picture is copied unchanged and counts as success, although its
        // name ends in .png. A missing file throws instead, as checked below.
        QVERIFY(TPublish::ConvertToPng(dir + "notes.txt", dir + "notes.png"));
        QCOMPARE(ReadAll(dir + "notes.png"), QByteArray("not a picture"));
        // Source and target differ only in case, which names the same file on some systems. The
        // call reports success without writing, so the source cannot be overwritten while it is
        // being read.
        QVERIFY(TPublish::ConvertToPng(dir + "photo.jpg", dir + "PHOTO.JPG")); // same path ignoring case
        QVERIFY(!QFileInfo::exists(dir + "PHOTO.JPG"));
        QVERIFY_THROWS_EXCEPTION(QbError, TPublish::ConvertToPng(dir + "none.jpg", dir + "x.png"));
        // Unlike the conversion, making a thumbnail reports a missing or unreadable picture by
        // returning false, and it leaves no file.
        QVERIFY(!TPublish::MakePageThumbnail(dir + "none.jpg", dir + "t.jpg"));
        QVERIFY(!TPublish::MakePageThumbnail(dir + "notes.txt", dir + "t.jpg"));
        QVERIFY(!QFileInfo::exists(dir + "t.jpg"));
        QVERIFY(TPublish::MakePageThumbnail(dir + "photo.jpg", dir + "t.jpg"));
        // Large enough to read in the app's strip, in the page's own shape (120 x 90 here).
        QCOMPARE(QImage(dir + "t.jpg").size(), QSize(240, 180));
        QCOMPARE(QImageReader(dir + "t.jpg").format(), QByteArray("jpeg"));
        // Baseline, which phones decode quickest, with Huffman tables made for it (the reading
        // is checked on a writer's default and on a progressive picture first).
        QCOMPARE(jpegCoding(ReadAll(dir + "photo.jpg")), QString("baseline, standard tables"));
        {
            // The block ends the writer's life, and with it closes the file, before the bytes are
            // read.
            QImageWriter progressive(dir + "progressive.jpg", "jpeg");
            progressive.setProgressiveScanWrite(true);
            QVERIFY(progressive.write(QImage(dir + "photo.jpg")));
        }
        QCOMPARE(jpegCoding(ReadAll(dir + "progressive.jpg")), QString("progressive"));
        QCOMPARE(jpegCoding(ReadAll(dir + "t.jpg")), QString("baseline, own tables"));
        // The expected sizes are the largest that fit into 240 x 300 with the shape kept. For 1240
        // x 1754 the height decides: 300 / 1754 x 1240 = 212. The 120 x 90 photo above is enlarged
        // until its width reaches 240.
        QCOMPARE(TPublish::PageThumbnailSize(QSize(1240, 1754)), QSize(212, 300));
        QCOMPARE(TPublish::PageThumbnailSize(QSize(10, 1000)), QSize(3, 300));
        // A large JPEG is decoded at a reduced scale first: the thumbnail stays close to the
        // Hermite result from the full picture.
        QImage page(1240, 1754, QImage::Format_RGB32);
        // Red and green rise smoothly across the page, while blue jumps between 40 and 200 in
        // squares of 100 pixels, so the comparison covers both soft slopes and hard edges.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.setPixel(
                    x, y, qRgb(x * 255 / page.width(), y * 255 / page.height(), (x / 100 + y / 100) % 2 ? 200 : 40));
        QVERIFY(page.save(dir + "page.jpg", "JPEG", 95));
        // (Compared before the JPEG encoding, whose own error is not the decoder's.)
        const QSize thumbSize = TPublish::PageThumbnailSize(page.size());
        // The decoded picture must be at least twice the thumbnail, here 424 x 600. Half size, 620
        // x 877, is enough, and a quarter, about 310 x 438, would be too small.
        QCOMPARE(DecodeReduced(dir + "page.jpg", thumbSize, 2).size(), QSize(620, 877));
        const QImage fast = HermiteResize(DecodeReduced(dir + "page.jpg", thumbSize, 2), thumbSize.width(),
                                          thumbSize.height());
        const QImage exact = HermiteResize(QImage(dir + "page.jpg"), fast.width(), fast.height());
        // Holds the largest difference found in any colour channel of any pixel. The shifts 0, 8
        // and 16 pick blue, green and red, and 12 out of 255 is the tolerance.
        int worst = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                for (int shift : {0, 8, 16})
                    worst = qMax(
                        worst, qAbs(int((fast.pixel(x, y) >> shift) & 255) - int((exact.pixel(x, y) >> shift) & 255)));
        QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));

        QCOMPARE(TPublish::CopyAssetFile(dir + "notes.txt", dir + "copy.txt"), 0);
        QCOMPARE(ReadAll(dir + "copy.txt"), QByteArray("not a picture"));
        try {
            TPublish::CopyAssetFile(dir + "none.jpg", dir + "copy.txt");
            QFAIL("no error");
        } catch (const QbError &e) {
            // The error must be message 93 with the path of the source, so that the user learns
            // which file is missing.
            QCOMPARE(e.text(), Msg(93, dir + "none.jpg"));
        }
    }

    // What a page picture becomes in the app, by its size, its kind and the fitting chosen.
    void pagePictureFitting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("longSide");
        QTest::addColumn<QString>("written");
        // An invalid size tells pagePictureFitting to compare bytes and then stop, because nothing
        // was encoded anew.
        QTest::addColumn<QSize>("fitted"); // invalid: the source's bytes are kept
        // The long side goes from 3000 to 1000, and 2000 / 3 = 666.67 is cut to 666, not rounded
        // up.
        QTest::newRow("large JPEG is fitted") << "wide.jpg" << QSize(3000, 2000) << 1000 << "page.jpg"
                                              << QSize(1000, 666);
        QTest::newRow("large PNG becomes JPEG") << "tall.png" << QSize(1200, 1600) << 1000 << "page.jpg"
                                                << QSize(750, 1000);
        QTest::newRow("JPEG within the limit keeps its bytes") << "small.jpg" << QSize(800, 600) << 1000
                                                               << "page.jpg" << QSize();
        // The long side is exactly at the limit, so the PNG is neither scaled nor turned into a
        // JPEG.
        QTest::newRow("PNG within the limit keeps its bytes") << "small.png" << QSize(1000, 700) << 1000
                                                              << "page.png" << QSize();
        // A long side of 0 switches fitting off, whatever the size of the picture.
        QTest::newRow("keep originals") << "huge.jpg" << QSize(3000, 2000) << 0 << "page.jpg" << QSize();
    }

    void pagePictureFitting()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(int, longSide);
        QFETCH(QString, written);
        QFETCH(QSize, fitted);
        // The row's name is part of the path, so no row can find files written by another.
        const QString dir = fTmp.filePath("fitting/") + QTest::currentDataTag() + "/";
        QVERIFY(QDir().mkpath(dir + "assets"));
        // Transparent above, a dark band in the middle third: JPEG pages lie on white.
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(file.endsWith(".png") ? Qt::transparent : Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the picture is saved.
        QPainter(&picture).fillRect(0, size.height() / 3, size.width(), size.height() / 3, Qt::darkBlue);
        QVERIFY(picture.save(dir + file, nullptr, 95));
        TPageFit fit;
        fit.longSide = longSide;
        // The target is given without an ending. WritePagePicture chooses .jpg or .png itself and
        // returns the file name, which images.xml then needs.
        QCOMPARE(WritePagePicture(dir + file, dir + "assets/page", fit), written);
        const QString out = dir + "assets/" + written;
        if (!fitted.isValid()) {
            QCOMPARE(ReadAll(out), ReadAll(dir + file));
            return;
        }
        QImageReader reader(out);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(jpegCoding(ReadAll(out)), QString("baseline, own tables"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), fitted);
        // The point in the upper tenth is transparent in the PNG, and JPEG has no transparency, so
        // it must have been laid on white and not on black. The second point lies in the dark
        // middle band.
        QVERIFY(qGray(image.pixel(fitted.width() / 2, fitted.height() / 10)) > 240);
        QVERIFY(qGray(image.pixel(fitted.width() / 2, fitted.height() / 2)) < 80);
        // A missing page picture is the build's error 93, not an empty page.
        try {
            // Only the rows with a fitted size come this far; the others have returned above.
            WritePagePicture(dir + "gone.jpg", dir + "assets/gone", fit);
            QFAIL("no error");
        } catch (const QbError &e) {
            QCOMPARE(e.text(), Msg(93, dir + "gone.jpg"));
        }
    }

    // A 6000 x 8000 scan and a small page in one APK: the scan is fitted to 2560 pixels, the
    // small page keeps its bytes, and a link drawn over a mark on the scan still covers the
    // mark in the fitted picture.
    void fittedPagesInTheApk()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-fit")));
        const QString dir = mag.dir;
        {
            // Grey keeps the fixture at a quarter of a colour picture's memory.
            QImage scan(6000, 8000, QImage::Format_Grayscale8);
            scan.fill(255);
            // The mark covers the same rectangle as the link created below: a quarter of the way
            // across and down, and a tenth of the page in each direction.
            QPainter(&scan).fillRect(1500, 2000, 600, 800, Qt::black);
            QVERIFY(scan.save(dir + "scan.jpg", "JPEG", 90));
        }
        MakePicture(dir + "small.jpg", Qt::darkGreen, {600, 800});
        // The pool owns the page records and is declared before the publisher, so the plain
        // pointers passed on stay valid for the whole build.
        TImageInfoPool pool;
        TImageInfo *big = pool.put(MakePageRecord(dir + "scan.jpg", 0, kPageFromImage, QString()));
        auto link = std::make_unique<TLinkEmbeddedInfo>();
        // The object's position is stored in pixels together with the size of the page it was
        // drawn on. The app gets fractions, 1500 / 6000 = 0.25 and 600 / 6000 = 0.1, which do not
        // change when the picture is scaled.
        link->setParent_width(6000);
        link->setParent_height(8000);
        link->setLeft(1500);
        link->setTop(2000);
        link->setWidth(600);
        link->setHeight(800);
        link->setLinkType(elk_page);
        link->setLinkDest("2");
        big->embeddedInfos().Add(std::move(link));
        TImageInfo *small = pool.put(MakePageRecord(dir + "small.jpg", 0, kPageFromImage, QString()));
        // The sizes expected below depend on these two settings, so a change to them shows up here
        // first.
        QCOMPARE(mag.settings->pageLongSide, 2560);
        QCOMPARE(mag.settings->pageJpegQuality, 85);
        TPublish publish({big, small}, mag.cover, mag.settings.get());
        const QString dest = fTmp.filePath("fitted.apk");
        publish.PublishBook(fStore, "secret1", "release", "secret1", dest, "com.my company.mag", 0, QString());

        QImage fitted;
        QVERIFY(fitted.loadFromData(ReadApkEntry(dest, "assets/image1.jpg"), "JPEG"));
        // 2560 / 8000 = 0.32, and 6000 x 0.32 = 1920.
        QCOMPARE(fitted.size(), QSize(1920, 2560));
        QCOMPARE(ReadApkEntry(dest, "assets/image2.jpg"), ReadAll(dir + "small.jpg"));
        QVERIFY(ReadApkEntry(dest, "assets/image1.jpg").size() < QFileInfo(dir + "scan.jpg").size());

        const QDomElement images = parseXml(ReadApkEntry(dest, "assets/images.xml")).documentElement();
        const auto pages = childElements(images, "image");
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].attribute("imageSource"), QString("image1.jpg"));
        QCOMPARE(pages[0].attribute("thumbnailSource"), QString("thumbnail1.jpg"));
        const auto links = childElements(pages[0].firstChildElement("embeddeds"), "embedded");
        QCOMPARE(links.size(), 1);
        QCOMPARE(attrs(links[0], {"left", "top", "width", "height"}),
                 QString("left=0.250000 top=0.250000 width=0.100000 height=0.100000"));
        // Inside the link's rectangle of the fitted picture the mark; just outside it, paper.
        auto at = [&](double x, double y) { return qGray(fitted.pixel(int(x * 1920), int(y * 2560))); };
        QVERIFY(at(0.26, 0.26) < 40 && at(0.34, 0.34) < 40 && at(0.30, 0.30) < 40);
        QVERIFY(at(0.24, 0.30) > 215 && at(0.36, 0.30) > 215 && at(0.30, 0.24) > 215 && at(0.30, 0.36) > 215);
        QImage thumbnail;
        QVERIFY(thumbnail.loadFromData(ReadApkEntry(dest, "assets/thumbnail1.jpg"), "JPEG"));
        QCOMPARE(thumbnail.size(), QSize(225, 300));
    }

    // Thumbnails come from the work folder's cache while the picture is unchanged, and are made
    // anew when it changes.
    void thumbnailsComeFromTheCache()
    {
        const QString dir = fTmp.filePath("thumb-cache/");
        MakePicture(dir + "page.jpg", Qt::red, {400, 500});
        // The call returns the folder and also clears out entries that have not been used for
        // long, which the second call further down relies on.
        const QString cache = TPublish::ThumbnailCacheFolder();
        QVERIFY(!cache.isEmpty());
        QVERIFY(cache.startsWith(GetWorkFolder()));
        // The cache lies in the work folder and may already hold thumbnails from other tests, so
        // the checks compare with this list and do not expect an empty folder.
        const QStringList before = QDir(cache).entryList(QDir::Files);
        QVERIFY(TPublish::MakeCachedThumbnail(dir + "page.jpg", dir + "t1.jpg", cache));
        const QStringList after = QDir(cache).entryList(QDir::Files);
        QCOMPARE(after.size(), before.size() + 1);
        QString entry;
        for (const QString &name : after)
            if (!before.contains(name))
                entry = cache + name;
        QCOMPARE(ReadAll(dir + "t1.jpg"), ReadAll(entry));

        // A cached thumbnail is taken as it is: mark it to see it come back.
        QImage marked(240, 300, QImage::Format_RGB32);
        marked.fill(Qt::blue);
        QVERIFY(marked.save(entry, "JPEG"));
        // Moves a file's modification time back by a number of days. The file has to be open for
        // Qt to change its time.
        auto age = [](const QString &path, int days) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite)
                   && file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
        };
        QVERIFY(age(entry, 100));
        // Besides delivering the picture, this call must renew the entry's time. The entry was
        // just made 100 days old, the same age as the stale file, which is deleted below while
        // this one stays.
        QVERIFY(TPublish::MakeCachedThumbnail(dir + "page.jpg", dir + "t2.jpg", cache));
        QCOMPARE(ReadAll(dir + "t2.jpg"), ReadAll(entry));
        // Taking an entry keeps it; one that no build took for long goes.
        QVERIFY(WriteAll(cache + "stale.jpg", "old") && age(cache + "stale.jpg", 100));
        QCOMPARE(TPublish::ThumbnailCacheFolder(), cache);
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(!QFileInfo::exists(cache + "stale.jpg"));

        // The same path with new content and time: a new thumbnail, red again.
        MakePicture(dir + "page.jpg", Qt::red, {400, 600});
        QFile touched(dir + "page.jpg");
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // The time is moved a minute ahead so that it differs from the old one even where file
        // times are coarse or the test runs within one tick.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(TPublish::MakeCachedThumbnail(dir + "page.jpg", dir + "t3.jpg", cache));
        const QImage fresh(dir + "t3.jpg");
        // 400 x 600 is taller than the 240 x 300 box, so the height decides and the factor is 0.5.
        // The earlier page of 400 x 500 gave 240 x 300.
        QCOMPARE(fresh.size(), QSize(200, 300));
        QVERIFY(qRed(fresh.pixel(10, 10)) > 200 && qBlue(fresh.pixel(10, 10)) < 60);
        // The changed page gets an entry of its own, and the outdated one stays until its age
        // removes it, hence two more than at the start.
        QCOMPARE(QDir(cache).entryList(QDir::Files).size(), before.size() + 2);
        QVERIFY(!TPublish::MakeCachedThumbnail(dir + "gone.jpg", dir + "t4.jpg", cache));
    }

    // A magazine that opens on a PDF page ships a picture of that page drawn from the PDF, which
    // the app shows until pdf.js has drawn the page; one that opens on a picture page does not.
    void firstPagePicture()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-first-page")));
        // Publishes the given pages into a folder of their own and returns its assets path. The
        // folder is not created beforehand, so WriteImages has to do that.
        auto write = [&](const TImageInfoList &pages, const QString &name) {
            const QString a = fTmp.filePath(name + "/assets/");
            TPublish publish(pages, mag.cover, mag.settings.get());
            publish.WriteImages(a, QString());
            return a;
        };
        // Counts dark pixels on a grid of every second column and row, as a rough measure of how
        // much text is drawn.
        auto darkPixels = [](const QImage &image) {
            int dark = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    dark += qGray(image.pixel(x, y)) < 100;
            return dark;
        };
        const QString a = write({mag.pages[0], mag.pages[1]}, "first-pdf");
        const auto pages = childElements(parseXml(ReadAll(a + "images.xml")).documentElement(), "image");
        QCOMPARE(pages[0].attribute("pictureSource"), QString("pdfpage1.jpg"));
        QVERIFY(!pages[1].hasAttribute("pictureSource"));
        QCOMPARE(QImageReader(a + "pdfpage1.jpg").format(), QByteArray("jpeg"));
        // Drawn from the PDF (white paper, its black text), not from the imported red picture,
        // at the size of a large phone in the page's shape.
        const QImage picture(a + "pdfpage1.jpg");
        QCOMPARE(picture.size(), QSize(1536, 2048));
        QVERIFY(qGray(picture.pixel(5, 5)) > 240);
        QVERIFY(darkPixels(picture) > 100);

        // The PDF changed in place: a new picture, not the one kept from the last build.
        QVERIFY(fixtures::MakePdf(mag.pdfA, {"Replaced page one\nwith more lines of text\nand more", "2", "3"}));
        QFile touched(mag.pdfA);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        const QString again = write({mag.pages[0]}, "first-pdf-again");
        QVERIFY(darkPixels(QImage(again + "pdfpage1.jpg")) > darkPixels(picture));

        // Opening on a picture page: no picture, and no page names one.
        const QString b = write({mag.pages[1], mag.pages[0]}, "first-picture");
        QVERIFY(!QFileInfo::exists(b + "pdfpage1.jpg"));
        // The PDF page is still in the magazine, in second place, but only the opening page can
        // have this attribute.
        QVERIFY(!ReadAll(b + "images.xml").contains("pictureSource"));
    }

    // The whole build of an APK and an app bundle, checked with the real Android and Java tools
    // as a store and a phone would check them.
    void publishBook()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-full")));
        // A video played from an http: address needs cleartext to its host, and to nothing else.
        auto video = std::make_unique<TVideoEmbeddedInfo>();
        video->setParent_width(800);
        video->setParent_height(1000);
        video->setResourceType(ert_FromWeb);
        // The capitals and the port are deliberate input: checkApp expects the host as
        // media.example.org and exactly one host in the configuration.
        video->setResourceFile("http://Media.Example.org:8080/clip.mp4");
        mag.pages[3]->embeddedInfos().Add(std::move(video));
        QStringList steps;
        TPublish publish(mag.pages, mag.cover, mag.settings.get());
        publish.onStep = [&](TPublishStep s) { steps << QString::number(int(s)); };
        // Neither of the two target folders exists yet, so the build has to create them.
        const QString dest = fTmp.filePath("new folder/Quillbox Test Mag.apk");
        const QString bundle = fTmp.filePath("bundles/Quillbox Test Mag.aab");
        // With a bundle path set, the same call to PublishBook writes the app bundle beside the
        // APK.
        publish.setBundlePath(bundle);
        const QStringList before = buildFolders();
        publish.PublishBook(fStore, "secret1", "release", "secret1", dest, "com.my company.mag", 0, QString());
        QCOMPARE(steps.size(), 11);
        QCOMPARE(buildFolders(), before); // removed after success
        QVERIFY(!QFileInfo::exists(dest + ".part") && !QFileInfo::exists(bundle + ".part"));

        int code = -1;
        QString out = run({"apksigner", "verify", "-v", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        // The three signature schemes are checked one by one, because the tool can report success
        // for an APK that carries only some of them.
        for (const char *scheme : {"v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                   "v3 scheme (APK Signature Scheme v3): true"})
            QVERIFY2(out.contains(scheme), qPrintable(out));
        // With -c the tool only checks: uncompressed entries must begin at a multiple of four
        // bytes, which lets Android map them straight from the APK.
        out = run({"zipalign", "-c", "-v", "4", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QMap<QString, QString> methods = zipMethods(dest);
        QCOMPARE(methods.value("resources.arsc"), QString("Stored"));
        for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
            QVERIFY2(!it.key().startsWith("lib/"), qPrintable(it.key())); // lib/ holds nothing
            // Assets, folder entries and resources.arsc must be uncompressed and the rest
            // deflated. The files under META-INF come from signing and are left out of the rule.
            if (it.key().startsWith("assets/") || it.key().endsWith('/') || it.key() == "resources.arsc")
                QVERIFY2(it.value() == "Stored", qPrintable(it.key()));
            else if (!it.key().startsWith("META-INF/"))
                QVERIFY2(it.value().startsWith("Defl"), qPrintable(it.key()));
        }
        checkApp(dest, dest);
        // A failed check inside checkApp leaves only that function, so without this question the
        // test would go on with an app already known to be wrong.
        if (QTest::currentTestFailed())
            return;
        // The first page is a PDF page: its picture is in the app, named by the page.
        QCOMPARE(methods.value("assets/pdfpage1.jpg"), QString("Stored"));
        const QDomElement firstPage = parseXml(run({"unzip", "-p", dest, "assets/images.xml"}).toUtf8())
                                          .documentElement()
                                          .firstChildElement("image");
        QCOMPARE(firstPage.attribute("pictureSource"), QString("pdfpage1.jpg"));

        // The bundle: the base module of the same app, jar-signed, with its configuration.
        out = run({"jarsigner", "-verify", bundle}, QString(), &code);
        // The text is needed besides the exit code, because jarsigner also ends with 0 for an
        // archive that has no signature.
        QVERIFY2(code == 0 && out.contains("jar verified."), qPrintable(out));
        const QMap<QString, QString> entries = zipMethods(bundle);
        for (const char *entry :
             {"BundleConfig.pb", "base/manifest/AndroidManifest.xml", "base/resources.pb", "base/dex/classes.dex",
              "base/assets/images.xml", "base/assets/cover.png", "base/res/xml/network_security_config.xml",
              "base/res/raw/reader.html", "META-INF/MANIFEST.MF", "META-INF/RELEASE.SF", "META-INF/RELEASE.RSA"})
            QVERIFY2(entries.contains(entry), entry);
        // The list above shows that nothing is absent; this loop shows that nothing else is
        // present, since a bundle may hold only the base module, the signature and the
        // configuration here.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            QVERIFY2(it.key().startsWith("base/") || it.key().startsWith("META-INF/") || it.key() == "BundleConfig.pb",
                     qPrintable(it.key()));
        QCOMPARE(entries.value("base/assets/image2.png"), QString("Stored"));
        // The base module turned back into an APK by aapt2 reads as the same app.
        const QString module = fTmp.filePath("module/");
        QDir(module).removeRecursively();
        run({"unzip", "-q", bundle, "base/*", "-d", module}, QString(), &code);
        QCOMPARE(code, 0);
        const QString base = module + "base/";
        // A bundle keeps the manifest and the code in folders of their own, while an APK has them
        // at the top level, so both are moved up before packing.
        QVERIFY(QFile::rename(base + "manifest/AndroidManifest.xml", base + "AndroidManifest.xml"));
        QVERIFY(QFile::rename(base + "dex/classes.dex", base + "classes.dex"));
        // The emptied folders are deleted because the recursive zip would otherwise add them as
        // entries.
        QVERIFY(QDir(base + "manifest").removeRecursively() && QDir(base + "dex").removeRecursively());
        run({"zip", "-q", "-r", "-0", module + "proto.apk", "."}, base, &code);
        QCOMPARE(code, 0);
        // The module holds the manifest and resources as protocol buffers. aapt2 turns them into
        // the binary form of an APK, which aapt can then dump.
        out = run({"aapt2", "convert", "--output-format", "binary", "-o", module + "base.apk", module + "proto.apk"},
                  QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        // Here the reference differs from the file under test, so the assets in the bundle are
        // really compared with those in the APK.
        checkApp(module + "base.apk", dest);
    }

    // Book type 1, a second build over an existing APK, no PDF shipped whole.
    void publishWithAdsOverExistingApk()
    {
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-ads")));
        mag.settings->createThumbnail = 1;
        TImageInfoList pictures = {mag.pages[1], mag.pages[3]};
        const QString dest = fTmp.filePath("ads.apk");
        // A file already lies at the destination and must be replaced by a successful build,
        // whereas ZipFolderToApk by itself refuses an existing file.
        QVERIFY(WriteAll(dest, "previous build"));
        TPublish publish(pictures, mag.cover, mag.settings.get());
        publish.PublishBook(fStore, "secret1", "release", "secret1", dest, "com.my company.mag", 1, "ca-pub-42");
        int code = -1;
        const QString out = run({"apksigner", "verify", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QMap<QString, QString> methods = zipMethods(dest);
        // Neither page is shipped as a PDF, so not even an entry for the lib folder may remain.
        QVERIFY(!methods.contains("lib/"));
        QVERIFY(!methods.contains("assets/thumbnail1.jpg"));
        QVERIFY(!methods.contains("assets/pdfpage1.jpg")); // the first page is a picture
        const QDomElement images = parseXml(run({"unzip", "-p", dest, "assets/images.xml"}).toUtf8()).documentElement();
        QCOMPARE(images.attribute("publishId"), QString("ca-pub-42"));
        QCOMPARE(images.attribute("showThumbnail"), QString("true"));
    }

    // A failed step stops the build with its message, removes the build folder (links to the
    // media, the unsigned APK) and keeps the APK that was at the destination.
    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("message");
        // 0 means that the text does not come from the message table. The signing tool's own
        // complaint about the password is looked for instead.
        QTest::newRow("wrong store password") << "password" << 0;
        QTest::newRow("missing page picture") << "picture" << 93;
        QTest::newRow("changed code file") << "code" << 55;
        QTest::newRow("template without res/raw") << "raw" << 71;
        QTest::newRow("damaged manifest") << "manifest" << 81;
        QTest::newRow("missing icon") << "icon" << 93;
    }

    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(int, message);
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("mag-fail-" + failure)));
        TPublish publish(mag.pages, mag.cover, mag.settings.get());
        QString storePass = "secret1";
        if (failure == "password") {
            storePass = "wrong12";
        } else if (failure == "picture") {
            QFile::remove(mag.dir + "page2.png");
        } else if (failure == "icon") {
            mag.settings->applicationIcon = mag.dir + "no-icon.png";
        } else {
            // The remaining cases damage the template, so they build from a copy; the three cases
            // above it use the shared one.
            const QString root = copyOfResources("res-" + failure);
            publish.setResourceRoot(root);
            if (failure == "code") {
                QByteArray code = ReadAll(root + "ZodeZevizera/classes_reg.dex");
                // Changes one bit at position 100. Length and name stay as they were, so only the
                // digest check can stop the build.
                code[100] = char(code[100] ^ 0x20);
                QVERIFY(WriteAll(root + "ZodeZevizera/classes_reg.dex", code));
            } else if (failure == "raw") {
                QVERIFY(QDir(root + "ZodeZevizera/res/raw").removeRecursively());
            } else if (failure == "manifest") {
                // The first 1000 bytes still look like a manifest, but the size stated in the
                // header no longer matches, so patching has to refuse it.
                QVERIFY(WriteAll(root + "ZodeZevizera/AndroidManifest.xml",
                                 ReadAll(root + "ZodeZevizera/AndroidManifest.xml").left(1000)));
            }
        }
        const QString dest = fTmp.filePath("kept-" + failure + ".apk");
        // Known content at the destination shows afterwards whether the failed build touched the
        // earlier APK.
        QVERIFY(WriteAll(dest, "the previous build"));
        const QStringList before = buildFolders();
        try {
            publish.PublishBook(fStore, storePass, "release", "secret1", dest, "com.my company.mag", 0, QString());
            QFAIL("the build did not fail");
        } catch (const QbError &e) {
            // Message 93 contains the path, so it is compared together with the file that belongs
            // to the case. The other messages may be followed by details, hence only the beginning
            // is compared.
            if (message == 93)
                QVERIFY2(
                    e.text().startsWith(Msg(93, failure == "icon" ? mag.dir + "no-icon.png" : mag.dir + "page2.png")),
                    qPrintable(e.text()));
            else if (message)
                QVERIFY2(e.text().startsWith(Msg(message)), qPrintable(e.text()));
            else
                QVERIFY2(e.text().contains("password was incorrect"), qPrintable(e.text()));
            // The message has to be longer than its fixed text, so the reason given by the
            // manifest patcher was added to it.
            if (message == 81)
                QVERIFY2(e.text().size() > Msg(81).size() + 5, qPrintable(e.text())); // with the reason
        }
        QCOMPARE(ReadAll(dest), QByteArray("the previous build"));
        QCOMPARE(buildFolders(), before);
        QCOMPARE(QDir(GetTempWorkFolder()).entryList({"*.unsigned"}, QDir::Dirs), QStringList());
    }

    // Icons and the cover come from the user or from a package: a file that is no picture, is cut
    // off, or states absurd dimensions is refused by name instead of being copied into the app.
    void coverAndIconsThatAreNoPicturesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("no picture here");
        // The checksum of this header is correct and only the dimensions are absurd: at four bytes
        // per pixel they would need about 14.4 GB. The refusal must therefore come before the
        // pixels are allocated.
        QTest::newRow("60000 x 60000") << pngClaiming(60000, 60000);
        QImage image(300, 200, QImage::Format_RGB32);
        // The uneven pattern compresses badly, so the file is large and the cut at half its length
        // falls within the picture data, with the header still intact.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                image.setPixel(x, y, qRgb(x * y % 256, (x + y) % 256, x % 256));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QTest::newRow("truncated") << png.left(png.size() / 2);
    }
    void coverAndIconsThatAreNoPicturesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath(QStringLiteral("mag-icon-%1").arg(QTest::currentDataTag()).remove(' '))));
        const QString bad = mag.dir + "bad.png";
        QVERIFY(WriteAll(bad, bytes));
        const QString b = mag.dir + "build/";
        // Both target folders exist, so a missing folder cannot be the cause of the error.
        QVERIFY(QDir().mkpath(b + "res/drawable"));
        QVERIFY(QDir().mkpath(b + "assets"));
        // Each round has exactly one bad file: first the icon with the good cover, then the cover
        // with the icon setting cleared. The cover is changed on a copy, so the magazine keeps its
        // own.
        for (const bool icon : {true, false}) {
            TCoverConfig cover = mag.cover;
            if (icon) {
                mag.settings->applicationIcon = bad;
            } else {
                mag.settings->applicationIcon.clear();
                cover.setCoverPath(bad);
            }
            TPublish publish(mag.pages, cover, mag.settings.get());
            try {
                if (icon)
                    publish.CopyIcons(b);
                else
                    publish.WriteCover(b + "assets/cover.xml");
                QFAIL(icon ? "the icon was accepted" : "the cover was accepted");
            } catch (const QbError &e) {
                // The path must appear in the message, since the user has to know which of several
                // pictures to replace.
                QVERIFY2(e.text().contains(bad), qPrintable(e.text()));
            }
        }
        // A refusal must not leave the bad file, or a part of it, under the name that the app
        // would load.
        QVERIFY(!QFileInfo::exists(b + "res/drawable/icon.png"));
        QVERIFY(!QFileInfo::exists(b + "assets/cover.png"));
    }
};

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
