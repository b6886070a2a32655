// Binary manifest patching, the template cipher and digest, the Hermite resize and the APK zip.
#include "BuilderFixtures.h"
#include "uApkZip.h"
#include "uCipher.h"
#include "uHermite.h"
#include "uManifestPatch.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>

using namespace fixtures;

namespace {

// Re-encodes a UTF-16 string pool as UTF-8 (what newer tools write), so both encodings of the
// patcher meet a pool that aapt can still read.
QByteArray toUtf8Pool(const QByteArray &axml)
{
    // The converter keeps everything around the string pool as it is. It reads the strings, writes
    // them again as UTF-8, builds a new offset table, and joins the new pool to the bytes before
    // and after the old one. Three stored sizes and one flag then have to be corrected.
    QStringList strings;
    QString reason;
    // An unreadable pool gives an empty array, which patchManifest reports through its own isEmpty
    // check before it looks at any string.
    if (!manifest::ReadPoolStrings(axml, &strings, &reason))
        return QByteArray();
    // Bytes 2 and 3 of the file hold the size of the file's own header, and the pool chunk begins
    // right behind it, so this header size is also the pool's position. The pool's header size and
    // chunk size are then read relative to that position.
    const int start = qFromLittleEndian<quint16>(axml.constData() + 2);
    const quint32 headerSize = qFromLittleEndian<quint16>(axml.constData() + start + 2);
    const quint32 poolSize = qFromLittleEndian<quint32>(axml.constData() + start + 4);
    QByteArray data;
    QVector<quint32> offsets;
    for (const QString &s : strings) {
        offsets.append(quint32(data.size()));
        const QByteArray u = s.toUtf8();
        // Below 128 each of the two lengths, first UTF-16 units and then UTF-8 bytes, fits in a
        // single byte. A longer string would need the two-byte form with the high bit set, which
        // this helper does not write.
        Q_ASSERT(s.size() < 128 && u.size() < 128);
        data.append(char(s.size()));
        data.append(char(u.size()));
        data.append(u);
        data.append('\0');
    }
    // Chunks must have a size divisible by four, or the XML chunks that follow the pool would
    // start off alignment.
    while (data.size() % 4)
        data.append('\0');
    QByteArray head = axml.mid(start, headerSize);
    for (quint32 o : offsets) {
        char b[4];
        qToLittleEndian(o, b);
        head.append(b, 4);
    }
    // Offset 20 of the pool header is the start of the string data, counted from the pool's start.
    // The head already contains the offset table here, so its length is that start: a 28-byte
    // header and 10 strings give 28 + 40 = 68.
    qToLittleEndian<quint32>(quint32(head.size()), head.data() + 20);
    // Bit 0x100 of the flags marks the pool as UTF-8. Without it a reader would take the one-byte
    // lengths and the text for UTF-16 units.
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(head.constData() + 16) | 0x100, head.data() + 16);
    qToLittleEndian<quint32>(quint32(head.size() + data.size()), head.data() + 4);
    QByteArray out = axml.left(start) + head + data + axml.mid(start + poolSize);
    // The file's own header also states the total size, which changes along with the pool, so it
    // is written last, when the final length is known.
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 4);
    return out;
}

// Finds the version code by searching for the placeholder number's four little-endian bytes. The
// first match counts, so the number has to be one that does not turn up earlier in the file;
// without a match the result is -1.
int versionCodeOffset(const QByteArray &axml)
{
    char needle[4];
    qToLittleEndian(kPlaceholderVersionCode, needle);
    return axml.indexOf(QByteArray(needle, 4));
}

QString unzipListing(const QString &zip)
{
    return run({"unzip", "-v", zip});
}

} // namespace

// The tests share one temporary folder and one compiled manifest. Tests that damage or patch the
// manifest work on copies of the byte array, so their order does not matter.
class TestPackaging : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QByteArray fUtf16Manifest;

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        fUtf16Manifest = compileManifest(fTmp.filePath("aapt"));
        QVERIFY2(!fUtf16Manifest.isEmpty(), "aapt did not compile the test manifest");
    }

    void patchManifest_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("versionName");
        // The new texts here are shorter than the placeholders (12 characters against 19 for the
        // package), so the pool shrinks. The long rows make it grow.
        QTest::newRow("utf16 short") << false << "com.acme.mag"
                                     << "My Mag"
                                     << "1.0";
        QTest::newRow("utf16 long, non-ASCII")
            << false << "com.acme.magazine" << QString::fromUtf8("Zeitschrift für Öl und Ästhetik ") + QString(200, 'x')
            << QString::fromUtf8("2.0 β");
        QTest::newRow("utf8 short") << true << "com.acme.mag"
                                    << "My Mag"
                                    << "1.0";
        // Needs the two-byte lengths of a UTF-8 pool: the name has 6 + 300 = 306 UTF-16 units but
        // 16 + 300 = 316 bytes, because each of the five Japanese characters takes three bytes.
        // The two counts must not be confused.
        QTest::newRow("utf8 long, non-ASCII")
            << true << "org.sample.quarterly" << QString::fromUtf8("日本の雑誌 ") + QString(300, 'y')
            << QString::fromUtf8("3.1-ünïcode");
    }

    // The patched manifest parses with aapt and carries the new texts and version code, and
    // every string that was not replaced keeps its value.
    void patchManifest()
    {
        QFETCH(bool, utf8);
        QFETCH(QString, package);
        QFETCH(QString, appName);
        QFETCH(QString, versionName);
        QByteArray axml = utf8 ? toUtf8Pool(fUtf16Manifest) : fUtf16Manifest;
        QVERIFY(!axml.isEmpty());
        QStringList before;
        QString reason;
        QVERIFY2(manifest::ReadPoolStrings(axml, &before, &reason), qPrintable(reason));
        const int pkg = before.indexOf("org.placeholder.pkg");
        const int app = before.indexOf("PlaceholderAppName");
        const int shown = before.indexOf("PlaceholderShownName");
        const int ver = before.indexOf("PlaceholderVersionName");
        QVERIFY(pkg >= 0 && app >= 0 && shown >= 0 && ver >= 0);
        const int codeAt = versionCodeOffset(axml);
        QVERIFY(codeAt > 0);

        // The number is written before the strings are replaced, because the pool lies in front of
        // the XML nodes: once its size changes, codeAt would point to the wrong bytes.
        QVERIFY2(manifest::WriteUInt32At(axml, codeAt, 300, &reason), qPrintable(reason));
        // 300 is 0x012c, so the low byte 2c comes first.
        QCOMPARE(axml.mid(codeAt, 4), QByteArray("\x2c\x01\x00\x00", 4));
        QVERIFY2(manifest::ReplacePoolStrings(
                     axml, {{pkg, package}, {app, appName}, {shown, appName}, {ver, versionName}}, &reason),
                 qPrintable(reason));
        // After the patch the file must still be a multiple of four bytes long, and the size
        // stated in its header must match its real length.
        QCOMPARE(axml.size() % 4, 0);
        QCOMPARE(qFromLittleEndian<quint32>(axml.constData() + 4), quint32(axml.size()));

        QStringList after;
        QVERIFY2(manifest::ReadPoolStrings(axml, &after, &reason), qPrintable(reason));
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            if (i != pkg && i != app && i != shown && i != ver)
                QCOMPARE(after[i], before[i]);
        QCOMPARE(after[pkg], package);
        QCOMPARE(after[ver], versionName);

        int code = -1;
        const QString tree = dumpManifest(fTmp.filePath("dump"), axml, &code);
        QCOMPARE(code, 0);
        QVERIFY2(tree.contains(QStringLiteral("package=\"%1\"").arg(package)), qPrintable(tree));
        QVERIFY2(tree.contains(QStringLiteral("android:versionName(0x0101021c)=\"%1\"").arg(versionName)),
                 qPrintable(tree));
        QVERIFY(tree.contains(QStringLiteral("android:label(0x01010001)=\"%1\"").arg(appName)));
        // aapt prints the number with its type, 0x10 for a decimal integer, and in hexadecimal:
        // 0x12c is 300. Finding it under versionCode proves that the bytes found by the search
        // belonged to this attribute.
        QVERIFY(tree.contains("android:versionCode(0x0101021b)=(type 0x10)0x12c"));
        QVERIFY(tree.contains("android.intent.category.LAUNCHER"));
    }

    void patchManifestRefusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("reasonPart");
        // The header of the cut file still states the full size, so stated and real length
        // disagree.
        QByteArray truncated = fUtf16Manifest.left(fUtf16Manifest.size() / 2);
        QByteArray wrongType = fUtf16Manifest;
        // Changes the chunk type from 0x0003, binary XML, to 0x0002, a resource table.
        wrongType[0] = 0x02;
        QByteArray badPoolSize = fUtf16Manifest;
        // With the 8-byte file header in front, offset 12 is the pool's own chunk size, which now
        // claims almost 2 GB.
        qToLittleEndian<quint32>(0x7ffffff0, badPoolSize.data() + 12);
        QTest::newRow("empty") << QByteArray() << 1 << "too short";
        QTest::newRow("text file") << QByteArray("<manifest/>") << 1 << "not a binary XML";
        QTest::newRow("truncated") << truncated << 1 << "size";
        QTest::newRow("wrong chunk type") << wrongType << 1 << "not a binary XML";
        QTest::newRow("pool size") << badPoolSize << 1 << "string pool";
        QTest::newRow("index outside") << fUtf16Manifest << 5000 << "outside the pool";
        // Found by fuzzing: a strings area that starts off a 4-byte boundary made a patched pool
        // whose size no reader accepts.
        QByteArray misaligned = fUtf16Manifest;
        const quint16 poolAt = qFromLittleEndian<quint16>(misaligned.constData() + 2);
        const quint32 stringsStart = qFromLittleEndian<quint32>(misaligned.constData() + poolAt + 20);
        // The field at offset 20 of the pool is the start of the string data; one less makes a
        // multiple of four odd.
        qToLittleEndian<quint32>(stringsStart - 1, misaligned.data() + poolAt + 20);
        QTest::newRow("strings off alignment") << misaligned << 1 << "offsets";
    }

    void patchManifestRefusesBadInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, index);
        QFETCH(QString, reasonPart);
        const QByteArray original = data;
        QString reason;
        // The data is passed for patching in place, so a refusal has to leave it byte for byte as
        // it was; the copy taken before the call shows that.
        QVERIFY(!manifest::ReplacePoolStrings(data, {{index, "x"}}, &reason));
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        QCOMPARE(data, original);
    }

    void versionCodeOutsideFile()
    {
        QByteArray data(16, '\0');
        QString reason;
        // Four bytes from position 13 would end at 17 in a 16-byte array. Position 12 ends exactly
        // at 16 and is the last one accepted.
        QVERIFY(!manifest::WriteUInt32At(data, 13, 1, &reason));
        QVERIFY(!manifest::WriteUInt32At(data, -1, 1, &reason));
        QVERIFY(manifest::WriteUInt32At(data, 12, 0x01020304, &reason));
        QCOMPARE(data.right(4), QByteArray("\x04\x03\x02\x01", 4));
    }

    void rc4()
    {
        // Published test vectors.
        QCOMPARE(cipher::Rc4("Plaintext", "Key").toHex(), QByteArray("bbf316e8d940af0ad3"));
        QCOMPARE(cipher::Rc4("Attack at dawn", "Secret").toHex(), QByteArray("4543cb48deea40ac797757fb1333"));
        QByteArray big(100000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        // RC4 combines the data with a key stream by exclusive or, so a second pass with the same
        // key restores the input. The length takes the cipher's 256-entry state through many
        // rounds.
        QCOMPARE(cipher::Rc4(cipher::Rc4(big, "elevenchars"), "elevenchars"), big);
    }

    void md5()
    {
        const QString path = fTmp.filePath("md5.bin");
        QVERIFY(WriteAll(path, "The quick brown fox jumps over the lazy dog"));
        QCOMPARE(cipher::FileMd5Hex(path), QString("9e107d9d372bb6826bd81d3542a419d6"));
        // A missing file gives an empty string, not the digest of empty content.
        QVERIFY(cipher::FileMd5Hex(fTmp.filePath("missing")).isEmpty());
    }

    void hermiteResize()
    {
        QImage flat(400, 300, QImage::Format_RGB32);
        flat.fill(qRgb(10, 200, 30));
        // The two directions shrink by different factors, 10 across and 6 down. A single colour
        // must come through exactly, which holds only if the weights of the source pixels are
        // normalised.
        const QImage small = HermiteResize(flat, 40, 50);
        QCOMPARE(small.size(), QSize(40, 50));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(small.pixel(x, y), qRgb(10, 200, 30));

        // Left half black, right half white: the result keeps the halves, with a soft edge.
        QImage split(800, 100, QImage::Format_RGB32);
        split.fill(Qt::white);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
                split.setPixel(x, y, qRgb(0, 0, 0));
        const QImage s = HermiteResize(split, 40, 50);
        QCOMPARE(qRed(s.pixel(5, 25)), 0);
        QCOMPARE(qRed(s.pixel(35, 25)), 255);
        // The border at source column 400 falls between target columns 19 and 20, since 400 / 20 =
        // 20. A sum of 0 would mean both are black and 510 both white, so the border would have
        // moved.
        const int edge = qRed(s.pixel(19, 25)) + qRed(s.pixel(20, 25));
        QVERIFY(edge > 0 && edge < 510);

        // Enlarging works too, and transparency survives.
        QImage tiny(2, 2, QImage::Format_ARGB32);
        tiny.fill(Qt::transparent);
        tiny.setPixel(0, 0, qRgba(255, 0, 0, 255));
        const QImage up = HermiteResize(tiny, 40, 50);
        QCOMPARE(up.size(), QSize(40, 50));
        QCOMPARE(qAlpha(up.pixel(39, 49)), 0);
        QCOMPARE(up.pixel(0, 0), qRgba(255, 0, 0, 255));
        QVERIFY(HermiteResize(QImage(), 40, 50).isNull());
    }

    // assets/ and resources.arsc stored, every other entry deflated, folder entries present
    // but none for folders without files (an empty lib/ reads as native code), and the archive
    // does not contain itself.
    void zipFolder()
    {
        const QString b = fTmp.filePath("zipme/");
        QVERIFY(WriteAll(b + "AndroidManifest.xml", QByteArray(3000, 'm')));
        QVERIFY(WriteAll(b + "classes.dex", QByteArray(5000, 'c')));
        QVERIFY(WriteAll(b + "resources.arsc", QByteArray(5000, 'r')));
        QVERIFY(WriteAll(b + "res/raw/nested/deep/only.txt", QByteArray(10, 'd')));
        QVERIFY(WriteAll(b + "res/drawable/icon.png", QByteArray(2000, 'i')));
        QVERIFY(WriteAll(b + "assets/image1.jpg", QByteArray(4000, 'j')));
        QVERIFY(WriteAll(b + "assets/sub/audio1.mp3", QByteArray(4000, 'a')));
        // This folder name merely begins with "assets", so a prefix test without the slash would
        // wrongly store its file uncompressed.
        QVERIFY(WriteAll(b + "assetsx/other.txt", QByteArray(4000, 'o')));
        QVERIFY(QDir().mkpath(b + "res/empty"));
        QVERIFY(QDir().mkpath(b + "lib/armeabi"));
        QVERIFY(WriteAll(b + "magazine.apk", "old"));
        // Removed again because ZipFolderToApk refuses an existing archive, as the end of this
        // test checks. The archive is then created inside the folder being packed and has to leave
        // itself out.
        QFile::remove(b + "magazine.apk");
        const QString zip = b + "magazine.apk";
        QString reason;
        QVERIFY2(ZipFolderToApk(b, zip, &reason), qPrintable(reason));
        const QString listing = unzipListing(zip);
        // Finds the listing line that ends in two spaces and the name, so a longer path with the
        // same ending does not match, and returns its second column, the method. An entry that is
        // not listed gives an empty string.
        auto methodOf = [&](const QString &name) {
            for (const QString &line : listing.split('\n'))
                if (line.trimmed().endsWith(QLatin1String("  ") + name))
                    return line.simplified().section(' ', 1, 1);
            return QString();
        };
        QCOMPARE(methodOf("assets/image1.jpg"), QString("Stored"));
        QCOMPARE(methodOf("assets/sub/audio1.mp3"), QString("Stored"));
        QCOMPARE(methodOf("classes.dex"), QString("Defl:X"));
        QCOMPARE(methodOf("resources.arsc"), QString("Stored"));
        QCOMPARE(methodOf("AndroidManifest.xml"), QString("Defl:X"));
        QCOMPARE(methodOf("res/drawable/icon.png"), QString("Defl:X"));
        QCOMPARE(methodOf("assetsx/other.txt"), QString("Defl:X"));
        for (const char *dir : {"assets/", "assets/sub/", "res/", "res/drawable/", "res/raw/", "res/raw/nested/"})
            QVERIFY2(!methodOf(dir).isEmpty(), dir);
        for (const char *dir : {"res/empty/", "lib/", "lib/armeabi/"})
            QVERIFY2(methodOf(dir).isEmpty(), dir);
        QVERIFY(methodOf("magazine.apk").isEmpty());
        int code = -1;
        // unzip -t unpacks the entries and compares their checksums, so this covers the content,
        // where the listing covers only the directory.
        run({"unzip", "-t", "-q", zip}, QString(), &code);
        QCOMPARE(code, 0);

        // An existing archive is refused, a missing folder is reported.
        QVERIFY(!ZipFolderToApk(b, zip, &reason));
        QVERIFY(!ZipFolderToApk(fTmp.filePath("nothing/"), fTmp.filePath("x.apk"), &reason));
        QVERIFY(!QFile::exists(fTmp.filePath("x.apk")));
    }

    // Stopping a build in the middle of packing: the zip writer gives up at the cancel and
    // leaves no archive behind.
    void packingStopsAtCancel()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("build");
        QVERIFY(WriteAll(folder + "/assets/page1.jpg", QByteArray(200000, 'p')));
        QVERIFY(WriteAll(folder + "/classes.dex", QByteArray(1000, 'd')));
        const QString apk = dir.filePath("out.apk");
        // The flag is set before packing starts, so the outcome does not depend on timing.
        std::atomic_bool cancel{true};
        {
            // The cancel applies only while this object lives. The flag itself stays true, yet the
            // same folder packs after the block.
            TCancelScope scope(&cancel);
            QString reason;
            QVERIFY(!ZipFolderToApk(folder, apk, &reason));
            QVERIFY(!reason.isEmpty());
        }
        QVERIFY(!QFileInfo::exists(apk));
        // Looks for a partly written file under any name, hidden ones included, beside the
        // intended archive. The source folder is a directory and so is not listed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Without the cancel the same folder packs.
        QString reason;
        QVERIFY2(ZipFolderToApk(folder, apk, &reason), qPrintable(reason));
        QVERIFY(QFileInfo(apk).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestPackaging)
#include "tst_packaging.moc"
