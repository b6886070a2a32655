// The magazine package: what goes in and in which order, the round trip onto another folder,
// and packages that are broken or try to write outside their folder.

#include "MagazineFixture.h"

#include "uGlobal.h"
#include "uLeftovers.h"
#include "uMagazinePackage.h"
#include "uProjectFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using namespace MagazineFixture;

namespace {

// One entry for MakeZip. The name goes into the archive as given, so it may hold "..", backslashes
// or an absolute path.
struct TZipEntry {
    QString name;
    QByteArray bytes;
    // When set, bytes holds the path the link points to, which is how a zip stores a symbolic
    // link.
    bool symlink = false;
};

// Builds a zip with libzip itself, so entries can carry names and attributes that our writer
// never produces.
void MakeZip(const QString &path, const QList<TZipEntry> &entries)
{
    // Entries are written in list order. ZIP_TRUNCATE drops an archive that is already at the
    // path, so a test can build a second package under the same name and import it again.
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    for (const TZipEntry &entry : entries) {
        // libzip copies the data only on close, so keep it alive in a buffer it owns.
        void *data = malloc(size_t(entry.bytes.size()) + 1);
        // The buffer has one byte more than the data, so an empty entry does not ask malloc for
        // zero bytes. The extra byte is not part of the entry.
        memcpy(data, entry.bytes.constData(), size_t(entry.bytes.size()));
        // The last argument hands the buffer to libzip, which releases it with free. That is why
        // it comes from malloc and is not freed here.
        zip_source_t *source = zip_source_buffer(za, data, zip_uint64_t(entry.bytes.size()), 1);
        const zip_int64_t index = zip_file_add(za, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        // For the Unix system code the upper 16 bits of the attributes hold the file mode. S_IFLNK
        // | 0777 is 0xA1FF, so the value stored is 0xA1FF0000. Without it the entry would be an
        // ordinary file containing a path.
        if (entry.symlink)
            QCOMPARE(zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
    }
    // Data is read, compressed and written to disk in zip_close, so most write errors show up here
    // and not at zip_file_add.
    QCOMPARE(zip_close(za), 0);
}

// ---- archives written byte by byte, for forms libzip never writes

quint32 Crc32(const QByteArray &data)
{
    // The table is built once, on the first call, and gives the effect of one byte on the
    // checksum. For n = 128 seven steps only shift, leaving 1, and the eighth gives 0xEDB88320, so
    // that is t[128].
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The checksum starts with all bits set and is inverted at the end, as ZIP requires. Empty
    // data therefore gives 0xFFFFFFFF ^ 0xFFFFFFFF, which is 0.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ uchar(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends the lowest byte first, the byte order of ZIP number fields, and drops whatever does not
// fit. Le(45, 2) gives the bytes 2D 00, and Le(0xFFFFFFFF, 4) gives four FF bytes.
QByteArray Le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// One stored entry as the central directory describes it; offset is where its local header lies.
struct TRawEntry {
    // Raw bytes, whose length goes into the headers as it is.
    QByteArray name;
    QByteArray data;
    // Counted from the start of the archive and filled in by the caller. RawZip writes it into the
    // directory, while LocalRecord ignores it, so a wrong value shows up only when a reader
    // follows the directory.
    quint64 offset = 0;
};

// A local header and the stored data. In the ZIP64 form the sizes move into the extra field.
QByteArray LocalRecord(const TRawEntry &e, bool zip64)
{
    // The fixed part of the header is 30 bytes, followed by name, extra field and data. The method
    // is 0, stored, so both size fields hold the same number. In the ZIP64 form they are all ones,
    // and the extra field adds 20 bytes: id 1, the length 16 and two sizes of 8 bytes.
    const quint64 size = quint64(e.data.size());
    QByteArray extra = zip64 ? Le(1, 2) + Le(16, 2) + Le(size, 8) + Le(size, 8) : QByteArray();
    return "PK\x03\x04" + Le(zip64 ? 45 : 20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(Crc32(e.data), 4)
           + Le(zip64 ? 0xFFFFFFFF : size, 4) + Le(zip64 ? 0xFFFFFFFF : size, 4) + Le(quint64(e.name.size()), 2)
           + Le(quint64(extra.size()), 2) + e.name + extra + e.data;
}

// body (the local records, laid out by the caller) followed by the central directory and the
// end records.
QByteArray RawZip(const QByteArray &body, const QList<TRawEntry> &entries, bool zip64)
{
    // Each directory record has 46 fixed bytes and then the name and the extra field. Unlike the
    // local extra field, the one here also carries the offset, so its length is 24 and not 16.
    // Nothing compares the records with body, which lets a caller describe entries that overlap.
    QByteArray directory;
    for (const TRawEntry &e : entries) {
        const quint64 size = quint64(e.data.size());
        const QByteArray extra =
            zip64 ? Le(1, 2) + Le(24, 2) + Le(size, 8) + Le(size, 8) + Le(e.offset, 8) : QByteArray();
        directory += "PK\x01\x02" + Le(zip64 ? 45 : 20, 2) + Le(zip64 ? 45 : 20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4)
                     + Le(Crc32(e.data), 4) + Le(zip64 ? 0xFFFFFFFF : size, 4) + Le(zip64 ? 0xFFFFFFFF : size, 4)
                     + Le(quint64(e.name.size()), 2) + Le(quint64(extra.size()), 2) + Le(0, 2) + Le(0, 2) + Le(0, 2)
                     + Le(0, 4) + Le(zip64 ? 0xFFFFFFFF : e.offset, 4) + e.name + extra;
    }
    const quint64 count = quint64(entries.size());
    // The directory starts right behind the local records, so its offset equals the length of
    // body.
    const quint64 at = quint64(body.size());
    QByteArray tail;
    // The ZIP64 form needs three end records in this order: the 64-bit end record, a locator that
    // gives its position, and the classic end record, which a reader finds first from the end of
    // the file.
    if (zip64) {
        const quint64 end64At = at + quint64(directory.size());
        // The 44 is the length of what follows that field: 2 + 2 + 4 + 4 for versions and disk
        // numbers, then four values of 8 bytes.
        tail += "PK\x06\x06" + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 4) + Le(0, 4) + Le(count, 8) + Le(count, 8)
                + Le(quint64(directory.size()), 8) + Le(at, 8);
        tail += "PK\x06\x07" + Le(0, 4) + Le(end64At, 8) + Le(1, 4);
        // Counts, size and offset of all ones tell the reader that the real values are in the
        // 64-bit record.
        tail +=
            "PK\x05\x06" + Le(0, 4) + Le(0xFFFF, 2) + Le(0xFFFF, 2) + Le(0xFFFFFFFF, 4) + Le(0xFFFFFFFF, 4) + Le(0, 2);
    } else {
        // Without a comment the classic end record is 22 bytes, and its last field is the comment
        // length 0.
        tail += "PK\x05\x06" + Le(0, 4) + Le(count, 2) + Le(count, 2) + Le(quint64(directory.size()), 4) + Le(at, 4)
                + Le(0, 2);
    }
    return body + directory + tail;
}

// A project with empty settings and no pages. The array ends with a zero byte, so its text is
// sizeof - 1 = 37 bytes long.
const char kMinimalProject[] = "<project><config/><images/></project>";

// Lists the entries in archive order, so a test can check the order as well as the names. An
// archive that cannot be opened gives an empty list, which then fails the caller's comparison.
QStringList EntryNames(const QString &path)
{
    QStringList names;
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)));
    zip_close(za);
    return names;
}


} // namespace

// The data-driven tests pass QList<TZipEntry> through QVariant. Once the element type is known to
// the meta-type system, Qt handles the list of it as well.
Q_DECLARE_METATYPE(TZipEntry)

class TestPackage : public QObject
{
    Q_OBJECT

private:
    // Removed with its content when the test object is destroyed. What the tests put below
    // GetWorkFolder() is not inside it.
    QTemporaryDir fDir;
    // Ends with a slash so that names can be appended directly. All tests share this folder, so
    // each uses names of its own.
    QString fRoot;

private slots:
    // Qt Test runs this before the first test, and a failure here keeps the others from running
    // with an empty root.
    void initTestCase()
    {
        QVERIFY(fDir.isValid());
        fRoot = IncludeSlash(fDir.path());
    }

    // Follows one magazine the whole way: write the project file, collect and pack its files,
    // delete the originals, unpack and read it back. Deleting the originals is what gives the
    // second half its meaning, since a path that still led to the old place would otherwise find
    // its file.
    void exportThenImportElsewhere()
    {
        // Pages from two folders, two pages of one PDF kept whole, a sound, objects, a cover.
        const QString source = fRoot + QStringLiteral("source/");
        TUser settings(source + QStringLiteral("UserConfig"));
        FillSettings(settings, MakePicture(source + QStringLiteral("art/cover.png")));
        std::unique_ptr<TImageInfo> first = PageWithEveryObject(source);
        std::vector<std::unique_ptr<TImageInfo>> pdfPages;
        const QString pdf = MakeFile(source + QStringLiteral("docs/book.pdf"), "%PDF-1.4 stand-in");
        for (int i = 0; i < 2; ++i) {
            pdfPages.push_back(std::make_unique<TImageInfo>());
            // Each PDF page has a rendered picture of its own, while both name the same PDF as
            // source and differ in the index.
            pdfPages.back()->setResourceImage(MakePicture(source + QStringLiteral("cache/book%1.png").arg(i), Qt::gray));
            pdfPages.back()->setResourceType(kPageFromPdf);
            pdfPages.back()->setResourceFile(pdf);
            pdfPages.back()->setResourceIndex(i);
        }
        // A web video adds nothing, not even its preview.
        auto web = std::make_unique<TVideoEmbeddedInfo>();
        web->setResourceType(ert_FromWeb);
        web->setResourceFile(QStringLiteral("https://example.org/v.mp4"));
        web->setPreviewImage(MakePicture(source + QStringLiteral("video/webstill.png"), Qt::green));
        pdfPages.back()->embeddedInfos().Add(std::move(web));
        // The list holds plain pointers. The pages stay owned by first and pdfPages, which have to
        // outlive each use of the list.
        const TImageInfoList pages{first.get(), pdfPages[0].get(), pdfPages[1].get()};

        const QString out = fRoot + QStringLiteral("out/");
        QVERIFY(QDir().mkpath(out));
        const QString project = out + QStringLiteral("Spring 12.xml");
        QVERIFY(WriteProjectFile(project, settings, {}, pages));
        const QString package = out + QStringLiteral("spring.qbx");
        // The project file must exist before this call, as it is itself packed as the first entry.
        // The cover belongs to no page and is passed separately.
        WritePackage(package, CollectPackageFiles(project, pages, {settings.coverPath}));

        // Index 5 is the GIF and index 4 below is the video, by the order in which
        // PageWithEveryObject adds them.
        auto *gif = embedded_cast<TGifEmbeddedInfo>(first->embeddedInfos().getEmbeddedInfo(5));
        gif->stopTimer();
        auto *video = embedded_cast<TVideoEmbeddedInfo>(first->embeddedInfos().getEmbeddedInfo(4));
        // The project file comes first, then for each page its picture, source or sound and its
        // objects, and the cover last. A file named twice appears once: p1.png is picture and
        // source of one page, and book.pdf belongs to two pages but stands only behind book0.png.
        // The name of the merged video picture is not fixed, so it is taken from the object.
        // webstill.png must be absent.
        const QStringList expected = {
            QStringLiteral("Spring 12.xml"), QStringLiteral("p1.png"),           QStringLiteral("page.mp3"),
            QStringLiteral("badge.png"),     QStringLiteral("tune.mp3"),         QStringLiteral("clip.mp4"),
            QStringLiteral("still.png"),     FileNamePart(video->mergedImage()), QStringLiteral("spin.gif"),
            QStringLiteral("spin0.png"),     QStringLiteral("spin1.png"),        QStringLiteral("spin2.png"),
            QStringLiteral("book0.png"),     QStringLiteral("book.pdf"),         QStringLiteral("book1.png"),
            QStringLiteral("cover.png")};
        QCOMPARE(EntryNames(package), expected);

        // Another computer: none of the original folders exist.
        QVERIFY(DeleteFolder(source));
        const QString unpacked = fRoot + QStringLiteral("Magazines/spring/");
        QVERIFY(QDir().mkpath(unpacked));
        // CheckPackage reports a refusal by throwing, so the bare call is the check: an exception
        // would fail the test.
        CheckPackage(package);
        ExtractPackage(package, unpacked);
        const QString found = FindProjectFileInFolder(unpacked);
        QCOMPARE(found, unpacked + QStringLiteral("Spring 12.xml"));

        TUser loaded(unpacked + QStringLiteral("UserConfig"));
        // The pages come back in data, and loaded receives the magazine's values through
        // ApplyProjectSettings. The cover path is compared after that call.
        const auto data = ReadProjectFile(found, loaded);
        ApplyProjectSettings(*data, loaded);
        QCOMPARE(loaded.coverPath, unpacked + QStringLiteral("cover.png"));
        QCOMPARE(data->pages.size(), size_t(3));
        for (const auto &page : data->pages) {
            // Both checks are needed: the path has to lie in the new folder, and a file has to be
            // there.
            QVERIFY(page->resourceImage().startsWith(unpacked));
            QVERIFY(QFileInfo(page->resourceImage()).isFile());
        }
        QCOMPARE(data->pages[1]->resourceFile(), unpacked + QStringLiteral("book.pdf"));
        QCOMPARE(ReadAll(unpacked + QStringLiteral("book.pdf")), QByteArray("%PDF-1.4 stand-in"));
        auto *gifBack = embedded_cast<TGifEmbeddedInfo>(data->pages[0]->embeddedInfos().getEmbeddedInfo(5));
        QCOMPARE(gifBack->resourceFile(), unpacked + QStringLiteral("spin.gif"));
        // The frames are extracted again from the unpacked GIF, so this also shows that spin.gif
        // arrived intact.
        gifBack->extractFramesOnce();
        QCOMPARE(gifBack->frameCount(), 3);
        gifBack->stopTimer();
        // The web video is the first object of the third page. Its preview was not packed and the
        // original is deleted, so whatever path comes back must lead to no file.
        auto *webBack = embedded_cast<TVideoEmbeddedInfo>(data->pages[2]->embeddedInfos().getEmbeddedInfo(0));
        QVERIFY(!QFileInfo::exists(webBack->previewImage()));
    }

    // The same PDF rendered at two resolutions, and pictures of one name in other folders: every
    // file keeps its own entry, and the import shows each page its own picture.
    void sameNamesFromTwoFoldersKeepTheirOwnFiles()
    {
        const QString source = fRoot + QStringLiteral("twins/");
        TUser settings(source + QStringLiteral("UserConfig"));
        FillSettings(settings, MakePicture(source + QStringLiteral("art/page1.jpg"), Qt::yellow, QSize(11, 11)));
        // The size serves as the mark of each picture: after the import it tells which file a page
        // really got. The third name differs from the others only in case and would collide with
        // them on a file system that ignores case.
        const QList<std::pair<QString, QSize>> pictures = {
            {QStringLiteral("low/page1.jpg"), QSize(21, 30)},
            {QStringLiteral("high/page1.jpg"), QSize(63, 90)},
            {QStringLiteral("other/PAGE1.JPG"), QSize(42, 60)},
            {QStringLiteral("low/page1.jpg"), QSize(21, 30)}, // one file on two pages
        };
        std::vector<std::unique_ptr<TImageInfo>> owned;
        TImageInfoList pages;
        for (const auto &[name, size] : pictures) {
            owned.push_back(std::make_unique<TImageInfo>());
            // The fourth round writes low/page1.jpg again with the same size, so pages 0 and 3
            // share one unchanged file.
            const QString path = MakePicture(source + name, Qt::darkCyan, size);
            owned.back()->setResourceImage(path);
            owned.back()->setResourceFile(path);
            pages.push_back(owned.back().get());
        }
        const QString out = fRoot + QStringLiteral("twins-out/");
        QVERIFY(QDir().mkpath(out));
        const QString project = out + QStringLiteral("Twins.xml");
        QVERIFY(WriteProjectFile(project, settings, {}, pages));
        // This project file is kept for comparison, because the package gets one of the same name
        // with different paths in it.
        const QByteArray projectBefore = ReadAll(project);
        const QString package = out + QStringLiteral("twins.qbx");
        WriteMagazinePackage(package, QStringLiteral("Twins.xml"), settings, {}, pages);

        // The counter runs over all files whose names match without regard to case: page1.jpg,
        // then -2, then PAGE1-3.JPG in its own spelling, then -4 for the cover. Page 3 adds no
        // entry, as it reuses the file of page 0.
        QCOMPARE(EntryNames(package),
                 (QStringList{"Twins.xml", "page1.jpg", "page1-2.jpg", "PAGE1-3.JPG", "page1-4.jpg"}));
        // The project file beside the package is not the package's: it stays as it was.
        QCOMPARE(ReadAll(project), projectBefore);

        QVERIFY(DeleteFolder(source));
        const QString unpacked = fRoot + QStringLiteral("Magazines/twins/");
        QVERIFY(QDir().mkpath(unpacked));
        ExtractPackage(package, unpacked);
        TUser loaded(unpacked + QStringLiteral("UserConfig"));
        // InsideFolder asks for the paths to be resolved within the folder of the project file.
        const auto data = ReadProjectFile(FindProjectFileInFolder(unpacked), loaded, {}, TProjectPaths::InsideFolder);
        ApplyProjectSettings(*data, loaded);
        QCOMPARE(data->pages.size(), size_t(4));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(data->pages[i]->resourceImage().startsWith(unpacked));
            QCOMPARE(QImage(data->pages[i]->resourceImage()).size(), pictures[i].second);
        }
        // The shared file must still be one file after the import, not two copies.
        QCOMPARE(data->pages[0]->resourceImage(), data->pages[3]->resourceImage());
        // Only the cover is 11 by 11, so this shows that it was not mixed up with a page picture
        // of the same name.
        QCOMPARE(QImage(loaded.coverPath).size(), QSize(11, 11));
    }

    // The second write names a file that does not exist and has to throw. The old package must
    // then be unchanged byte for byte, and the folder must hold just a.xml and old.qbx. Hidden
    // files are counted too, so a leftover temporary file would make the number 3.
    void failedWriteKeepsTheOldPackage()
    {
        const QString folder = fRoot + QStringLiteral("old/");
        const QString a = MakeFile(folder + QStringLiteral("a.xml"), "<project/>");
        const QString package = folder + QStringLiteral("old.qbx");
        WritePackage(package, {a});
        const QByteArray before = ReadAll(package);
        QVERIFY_THROWS_EXCEPTION(QbError, WritePackage(package, {a, folder + QStringLiteral("gone.png")}));
        QCOMPARE(ReadAll(package), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Each row gives the entries of a package and a part of the message expected when it is
    // refused. All rows but the last include a project file, so that a missing one cannot be the
    // cause of the refusal.
    void refusedPackages_data()
    {
        QTest::addColumn<QList<TZipEntry>>("entries");
        QTest::addColumn<QString>("reason");
        const TZipEntry project{QStringLiteral("m.xml"), "<project/>"};
        const TZipEntry picture{QStringLiteral("p.png"), "png"};
        QTest::newRow("climbs out") << QList<TZipEntry>{project, {QStringLiteral("../escaped.png"), "x"}}
                                    << QStringLiteral("leads out");
        // One step down and two up: a/../../escaped.png comes to ../escaped.png. Looking only at
        // the start of the name would miss it, and the harmless picture before it must not be
        // written either.
        QTest::newRow("climbs out deeper")
            << QList<TZipEntry>{project, picture, {QStringLiteral("a/../../escaped.png"), "x"}}
            << QStringLiteral("leads out");
        // A backslash has to count as a separator on each system, or this name would pass as one
        // odd file name.
        QTest::newRow("windows climb") << QList<TZipEntry>{project, {QStringLiteral("..\\escaped.png"), "x"}}
                                       << QStringLiteral("leads out");
        // The path points into the test's own root, where the test afterwards looks for the file.
        QTest::newRow("absolute") << QList<TZipEntry>{project, {fRoot + QStringLiteral("escaped.png"), "x"}}
                                  << QStringLiteral("absolute");
        QTest::newRow("drive letter") << QList<TZipEntry>{project, {QStringLiteral("C:/escaped.png"), "x"}}
                                      << QStringLiteral("absolute");
        // The link would point to a file outside the target folder, and a later write through it
        // would land there.
        QTest::newRow("symbolic link") << QList<TZipEntry>{project,
                                                           {QStringLiteral("link.png"), fRoot.toUtf8() + "escaped.png",
                                                            true}}
                                       << QStringLiteral("symbolic link");
        QTest::newRow("no project file") << QList<TZipEntry>{picture} << QStringLiteral("no project file");
    }
    // Runs once per row. The message has to contain the reason, so a package refused for some
    // other cause fails the test.
    void refusedPackages()
    {
        QFETCH(QList<TZipEntry>, entries);
        QFETCH(QString, reason);
        const QString package = fRoot + QStringLiteral("hostile.qbx");
        MakeZip(package, entries);
        // The target lies two levels below the root, so a name that climbs one level would land in
        // hostile/, still inside the temporary folder, where the check below can find it.
        const QString target = fRoot + QStringLiteral("hostile/inner/");
        QVERIFY(QDir().mkpath(target));
        try {
            ExtractPackage(package, target);
            QFAIL("the package was unpacked");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
        // Nothing at all may be written, not even the good entries that come before the bad one.
        // QDir::System is in the filter because Qt lists a symbolic link without an existing
        // target only with it.
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        QVERIFY(!QFileInfo::exists(fRoot + QStringLiteral("hostile/escaped.png")));
        QVERIFY(!QFileInfo::exists(fRoot + QStringLiteral("escaped.png")));
    }

    // Three inputs must be refused: a text file, a zip cut in half and a path with no file. The
    // error has to name the package so that a user can tell which one is meant.
    void brokenArchives()
    {
        const QString folder = fRoot + QStringLiteral("broken/");
        const QString text = MakeFile(folder + QStringLiteral("text.qbx"), "just some text, not a zip");
        const QString good = folder + QStringLiteral("good.qbx");
        MakeZip(good, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), QByteArray(5000, 'p')}});
        const QByteArray bytes = ReadAll(good);
        // The directory and the end record of a zip are at its end, so the first half has local
        // data but nothing that lists it.
        const QString truncated = MakeFile(folder + QStringLiteral("truncated.qbx"), bytes.left(bytes.size() / 2));
        for (const QString &package : {text, truncated, folder + QStringLiteral("missing.qbx")}) {
            try {
                CheckPackage(package);
                QFAIL(qPrintable(package + QStringLiteral(" was accepted")));
            } catch (const QbError &error) {
                QVERIFY2(error.text().contains(package), qPrintable(error.text()));
            }
        }
        // The uncut archive must pass, which shows that the cut, and not the content, caused the
        // refusal.
        CheckPackage(good);
    }

    // Covers the search for the project file: a folder with a matching name does not count, the
    // suffix may be in capitals, and no match gives an empty string.
    void projectFileOfAFolder()
    {
        const QString folder = fRoot + QStringLiteral("find/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("z.xml"))); // a folder, never the answer
        QCOMPARE(FindProjectFileInFolder(folder), QString());
        MakeFile(folder + QStringLiteral("a.xml"), "<project/>");
        MakeFile(folder + QStringLiteral("m.XML"), "<project/>");
        MakeFile(folder + QStringLiteral("p.png"), "png");
        // The folder is passed without its final slash, and the answer still has one before the
        // file name. Of the two candidates m.XML is expected, not a.xml.
        QCOMPARE(FindProjectFileInFolder(ExcludeSlash(folder)), folder + QStringLiteral("m.XML"));
    }

    // The import folder is a child of Magazines/ or the name is refused: a name of dots would
    // make the import delete Magazines/ or the whole work folder with the user's keys.
    void packageFolderNames_data()
    {
        // The folder name is what remains after the path and the last suffix are cut off. Rows
        // with a name expect Magazines/ plus that name.
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("folder"); // empty: refused
        QTest::newRow("plain") << "/x/week.qbx"
                               << "week";
        // The backslash must separate folders here too, otherwise the whole Windows path would
        // become the folder name.
        QTest::newRow("windows path") << "C:\\mags\\week.qbx"
                                      << "week";
        QTest::newRow("inner dots") << "/x/a..b.qbx"
                                    << "a..b";
        // Dots at the start are allowed as long as something else follows, since "..spring" is an
        // ordinary name and not the parent folder.
        QTest::newRow("leading dots") << "/x/..spring.qbx"
                                      << "..spring";
        QTest::newRow("no name") << "/x/.qbx"
                                 << "";
        // Cutting .qbx from "...qbx" leaves "..", and Magazines/../ is the work folder itself. In
        // the row after it "..qbx" leaves ".", which is Magazines/.
        QTest::newRow("two dots") << "/x/...qbx"
                                  << "";
        QTest::newRow("one dot") << "/x/..qbx"
                                 << "";
        // Seen as a Unix path this is one long name. Split at the backslash it ends in "...qbx",
        // which leaves "..".
        QTest::newRow("dots after backslash") << "/x/spring\\...qbx"
                                              << "";
        QTest::newRow("control character") << "/x/a\nb.qbx"
                                           << "";
    }
    // A refused name has to stop both the function that forms the path and the import built on it.
    // These paths need not exist; dotsPackageLeavesTheWorkFolderAlone repeats the import with a
    // file that does.
    void packageFolderNames()
    {
        QFETCH(QString, package);
        QFETCH(QString, folder);
        if (folder.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(QbError, PackageFolderFor(package));
            QVERIFY_THROWS_EXCEPTION(QbError, UnpackPackage(package));
        } else {
            QCOMPARE(PackageFolderFor(package),
                     GetWorkFolder() + QStringLiteral("Magazines/") + folder + QLatin1Char('/'));
        }
    }

    // A dots-only package beside the user's keys and magazines changes nothing on disk.
    void dotsPackageLeavesTheWorkFolderAlone()
    {
        // The key and the other magazine are the files that would be lost if the folder name came
        // out as "..", so both are read again after the refused import.
        const QString work = GetWorkFolder();
        const QString key = MakeFile(work + QStringLiteral("Keys/my.keystore"), "key");
        const QString other = MakeFile(work + QStringLiteral("Magazines/other/other.xml"), "<project/>");
        const QString package = fRoot + QStringLiteral("dots/...qbx");
        QVERIFY(QDir().mkpath(fRoot + QStringLiteral("dots")));
        MakeZip(package, {{QStringLiteral("m.xml"), "<project/>"}});
        QVERIFY_THROWS_EXCEPTION(QbError, UnpackPackage(package));
        QCOMPARE(ReadAll(key), QByteArray("key"));
        QCOMPARE(ReadAll(other), QByteArray("<project/>"));
    }

    // A package whose entries inflate absurdly, or past what the caller allows, is refused before
    // anything is written; a large one is unpacked when the question is answered yes.
    void unpackLimits()
    {
        const QString folder = fRoot + QStringLiteral("limits/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("out")));
        const QString bomb = folder + QStringLiteral("bomb.qbx");
        // The picture is 8 << 20 = 8388608 equal bytes, which deflate shrinks to a few KiB. The
        // size check below makes sure that the package really is small before the limits are
        // tested.
        MakeZip(bomb, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), QByteArray(8 << 20, 'a')}});
        QVERIFY(QFileInfo(bomb).size() < 100000);
        try {
            CheckPackage(bomb);
            QFAIL("a package inflating 8 MiB from a few KiB was accepted");
        } catch (const QbError &error) {
            // The message has to name the entry that inflates, not just the package.
            QVERIFY2(error.text().contains(QStringLiteral("p.png")), qPrintable(error.text()));
        }
        // Extraction must refuse by itself, without relying on the caller to have run CheckPackage
        // first.
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(bomb, folder + QStringLiteral("out")));
        QVERIFY(QDir(folder + QStringLiteral("out")).isEmpty());

        const QString large = folder + QStringLiteral("large.qbx");
        const QByteArray picture(300000, 'p');
        MakeZip(large, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), picture}});
        // The same control is used for the three extractions below and is changed between them.
        // The ratio limit is set to 1000 so that this picture, also one repeated letter, gets as
        // far as the question. The size of 300010 bytes is above the 100000 from which the user is
        // asked.
        TUnpackControl control;
        control.limits.maxRatio = 1000;
        control.limits.askAboveBytes = 100000;
        qint64 asked = 0;
        // Records the size it is asked about and answers no, which has to end in an exception with
        // nothing written.
        control.confirmLarge = [&](qint64 total) {
            asked = total;
            return false;
        };
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(large, folder + QStringLiteral("out"), control));
        // The question names the unpacked total: 300000 bytes of picture plus 10 for "<project/>".
        QCOMPARE(asked, qint64(picture.size() + 10));
        QVERIFY(QDir(folder + QStringLiteral("out")).isEmpty());

        control.confirmLarge = [](qint64) { return true; };
        qint64 lastDone = 0, lastTotal = 0;
        control.progress = [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
        };
        QCOMPARE(ExtractPackage(large, folder + QStringLiteral("out"), control), TUnpackResult::Done);
        QCOMPARE(ReadAll(folder + QStringLiteral("out/p.png")), picture);
        // The last progress report must say that everything is done, or a progress bar would stop
        // short of its end.
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(lastTotal, qint64(picture.size() + 10));

        // This limit is not a question. confirmLarge still answers yes, but 300010 bytes exceed
        // 200000 and the package is refused. A new folder is used because the first one now holds
        // files.
        control.limits.maxTotalBytes = 200000;
        QVERIFY(QDir().mkpath(folder + QStringLiteral("out2")));
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(large, folder + QStringLiteral("out2"), control));
        QVERIFY(QDir(folder + QStringLiteral("out2")).isEmpty());
    }

    // Unpacking goes to a side folder: Cancel or a failure keeps the folder of an earlier import
    // as it was and leaves no partial folder; success replaces it.
    void unpackReplacesOnlyWhenComplete()
    {
        // Goes through four imports onto the same existing folder: cancelled, refused by its entry
        // names, refused when its project file is read, and successful. After each of the first
        // three the old file and the list of Magazines/ must be unchanged.
        const QString name = QStringLiteral("replace");
        const QString folder = GetWorkFolder() + QStringLiteral("Magazines/") + name + QLatin1Char('/');
        const QString old = MakeFile(folder + QStringLiteral("old.xml"), "<old/>");
        const QString package = fRoot + name + QStringLiteral(".qbx");
        const QByteArray big(3 << 20, 'p');
        MakeZip(
            package,
            {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("a.png"), big}, {QStringLiteral("b.png"), big}});
        // Hidden entries are included, because the side folder used while unpacking has a name
        // that starts with a dot.
        const auto magazinesEntries = [] {
            return QDir(GetWorkFolder() + QStringLiteral("Magazines"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList before = magazinesEntries();

        // Set from the progress callback and read by the unpacking code through the pointer in
        // control.
        std::atomic_bool cancel{false};
        TUnpackControl control;
        // The big pictures are runs of one letter. The high limit keeps the ratio check from
        // refusing them before Cancel can be tried.
        control.limits.maxRatio = 100000;
        control.cancel = &cancel;
        // Cancels once more than 1 MiB is done. The whole package is about 6 MiB, so this falls in
        // the middle, with a part already written.
        control.progress = [&](qint64 done, qint64) {
            if (done > (1 << 20))
                cancel = true;
        };
        // Cancel is not an error: it returns an empty path and throws nothing.
        QCOMPARE(UnpackPackage(package, control), QString());
        QCOMPARE(ReadAll(old), QByteArray("<old/>"));
        QCOMPARE(magazinesEntries(), before);

        MakeZip(package, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("../x.png"), "x"}});
        QVERIFY_THROWS_EXCEPTION(QbError, UnpackPackage(package));
        QCOMPARE(ReadAll(old), QByteArray("<old/>"));
        QCOMPARE(magazinesEntries(), before);

        // Unpacked whole, but its project file is refused when read (a page that is no picture).
        MakeZip(package, {{QStringLiteral("m.xml"), "<project><config/><images><image imageShow=\"p.png\" "
                                                    "imageType=\"0\"/></images></project>"},
                          {QStringLiteral("p.png"), "PRIVATE KEY"}});
        QVERIFY_THROWS_EXCEPTION(QbError, UnpackPackage(package));
        QCOMPARE(ReadAll(old), QByteArray("<old/>"));
        QCOMPARE(magazinesEntries(), before);

        // The second file holds no real picture either, but no page names it, so it does not stop
        // the import.
        MakeZip(package, {{QStringLiteral("m.xml"), kMinimalProject}, {QStringLiteral("p.png"), "png"}});
        QCOMPARE(UnpackPackage(package), folder);
        // old.xml must be gone. The new import replaces the folder and is not merged into it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"m.xml", "p.png"}));
        QCOMPARE(magazinesEntries(), before);
    }

    // Packages made to inflate without any one entry looking like it: entries whose data lie
    // inside one another (each the next one's header and data, stored), and small entries that
    // each stay below the size where the ratio counts. Both are refused before anything is
    // written.
    void inflatingPackagesAreRefused_data()
    {
        // Each row holds the complete bytes of an archive and a part of the expected message.
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("reason");

        TRawEntry project{"m.xml", kMinimalProject};
        QByteArray body = LocalRecord(project, false);
        QList<TRawEntry> entries{project};
        // Built from the innermost entry out: entry i stores everything from entry i + 1 on.
        QByteArray tail(64 << 10, 'k');
        QList<TRawEntry> chain;
        // The innermost entry, p100.png, stores 65536 bytes. p99.png stores that entry's header
        // and data, 38 + 65536 = 65574 bytes, and so on out to p1.png. The directory then promises
        // more than 6.5 million bytes, while the records take up about 69 KB. Prepending keeps the
        // list in the order p1 to p100.
        for (int i = 100; i >= 1; --i) {
            const TRawEntry entry{QByteArray("p") + QByteArray::number(i) + ".png", tail, 0};
            chain.prepend(entry);
            tail = LocalRecord(entry, false);
        }
        // The data of an entry begins with the header of the next one, so the offsets are only one
        // header apart, 30 bytes plus the name. The project record is 72 bytes long, which puts
        // p1.png at 72 and p2.png at 72 + 36 = 108.
        quint64 offset = quint64(body.size());
        for (TRawEntry &entry : chain) {
            entry.offset = offset;
            offset += quint64(30 + entry.name.size());
        }
        entries.append(chain);
        // tail is now the full record of p1.png with the other entries inside it, so it is
        // appended once.
        QTest::newRow("entries inside one another")
            << RawZip(body + tail, entries, false) << QStringLiteral("share their data");

        const QString small = fRoot + QStringLiteral("small.qbx");
        // Each picture is 1 MiB of zeros and compresses to about 1 KiB. No single one is meant to
        // be refused for its size, so the limit has to look at the three together.
        const QByteArray zeros(1 << 20, '\0');
        MakeZip(small, {{QStringLiteral("m.xml"), kMinimalProject},
                        {QStringLiteral("a.png"), zeros},
                        {QStringLiteral("b.png"), zeros},
                        {QStringLiteral("c.png"), zeros}});
        QTest::newRow("small entries together") << ReadAll(small) << QStringLiteral("which no magazine does");
    }
    // Checks both entry points: CheckPackage has to give the expected reason, and ExtractPackage
    // has to refuse the same file and leave its folder empty.
    void inflatingPackagesAreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, reason);
        const QString package = MakeFile(fRoot + QStringLiteral("inflating.qbx"), archive);
        try {
            CheckPackage(package);
            QFAIL("the package was accepted");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
        const QString target = fRoot + QStringLiteral("inflating/");
        QVERIFY(QDir().mkpath(target));
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(package, target));
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // The ZIP64 form, which a package of more than 4 GB or 65535 files takes, is read as well.
    void zip64PackageIsAccepted()
    {
        // A small archive can use the ZIP64 form too, so the test needs no huge file. The sizes
        // and offsets are then found only in the extra fields and the 64-bit end record.
        const QByteArray picture = ReadAll(MakePicture(fRoot + QStringLiteral("zip64/p.png")));
        const TRawEntry project{"m.xml", kMinimalProject, 0};
        QByteArray body = LocalRecord(project, true);
        // The offset is the length of body before this page's record is appended: 30 + 5 + 20 + 37
        // = 92. Appending first would give a wrong offset.
        const TRawEntry page{"p.png", picture, quint64(body.size())};
        body += LocalRecord(page, true);
        const QString package = MakeFile(fRoot + QStringLiteral("zip64.qbx"), RawZip(body, {project, page}, true));
        // On success CheckPackage returns the unpacked total. The terminating zero of the project
        // text is not in the archive, hence the minus one.
        QCOMPARE(CheckPackage(package), qint64(sizeof kMinimalProject - 1 + picture.size()));
        const QString target = fRoot + QStringLiteral("zip64/out/");
        QVERIFY(QDir().mkpath(target));
        QCOMPARE(ExtractPackage(package, target), TUnpackResult::Done);
        QCOMPARE(ReadAll(target + QStringLiteral("p.png")), picture);
        QCOMPARE(ReadAll(target + QStringLiteral("m.xml")), QByteArray(kMinimalProject));
    }

    // A package's project file names files of the receiver: a key as the source of a page kept
    // whole (with no page index, which ends the page's fields early), as page sound and as
    // video; pictures, a keystore and an APK path elsewhere. The project file the import leaves
    // names only files of its folder, so a later load, command-line build or export of it
    // reaches nothing else.
    void importedProjectNamesOnlyThePackage()
    {
        // Stands for the private files of the person who imports. It lies outside the import
        // folder, so any path that starts with it afterwards is one too many.
        const QString receiver = fRoot + QStringLiteral("receiver/");
        const QString secret = MakeFile(receiver + QStringLiteral(".ssh/id_rsa"), "PRIVATE KEY");
        const QString theirs = MakePicture(receiver + QStringLiteral("holiday.png"));
        // In the text %1 is the key file, %2 the private picture, %3 a keystore path and %4 a
        // shell start file. The last two are just paths with no file made. The arg call with
        // several strings replaces them in one pass, so a percent sign in a path is not taken for
        // a placeholder.
        const QString text =
            QStringLiteral(
                "<project><config><ApplicationIcon>%2</ApplicationIcon><keyStorePath>%3</keyStorePath>"
                "<apkPath>%4</apkPath></config>"
                "<cover><addCover>True</addCover><showAuthor>False</showAuthor><showBlog>False</showBlog>"
                "<showContact>False</showContact><coverImage>%2</coverImage><lockOrientation>False</lockOrientation>"
                "<needAudio>false</needAudio><international/><custom/></cover><images>"
                "<image imageShow=\"p1.png\" imageType=\"1\" imageSource=\"%1\"/>"
                "<image imageShow=\"p1.png\" imageType=\"0\" imageSource=\"%2\" imageIndex=\"0\" imageAudio=\"%1\">"
                "<embeddeds><embedded embeddedType=\"3\" resourceType=\"0\">%1</embedded>"
                "<embedded embeddedType=\"4\" resourceType=\"0\" previewImage=\"%2\" mergedImage=\"%2\">%1</embedded>"
                "<embedded embeddedType=\"5\" resourceFile=\"%2\" interval=\"100\"><frames><frame>%1</frame></frames>"
                "</embedded></embeddeds></image></images></project>")
                .arg(secret, theirs, receiver + QStringLiteral("my.keystore"), receiver + QStringLiteral(".bashrc"));
        const QString package = fRoot + QStringLiteral("hostile-paths.qbx");
        // The page picture is a real one, because an import with a page that is no picture is
        // refused and would not reach the checks below.
        MakeZip(package, {{QStringLiteral("m.xml"), text.toUtf8()},
                          {QStringLiteral("p1.png"), ReadAll(MakePicture(fRoot + QStringLiteral("p1.png")))}});

        const QString folder = UnpackPackage(package);
        const QString project = folder + QStringLiteral("m.xml");
        // Looks at the raw bytes, so a path left in a field that the reader ignores would be found
        // as well.
        QVERIFY(!ReadAll(project).contains(receiver.toUtf8()));

        TUser settings(fRoot + QStringLiteral("UserConfig"));
        // Read without InsideFolder, as a later load would do it. The result therefore depends on
        // what the import wrote into the file and not on a restriction while reading.
        const auto data = ReadProjectFile(project, settings);
        QCOMPARE(data->pages.size(), size_t(2));
        // A page's source and sound keep the file name but move into the import folder, even
        // though the package has no such file.
        QCOMPARE(data->pages[0]->resourceFile(), folder + QStringLiteral("id_rsa"));
        QCOMPARE(data->pages[1]->audioFile(), folder + QStringLiteral("id_rsa"));
        // The key and APK paths are emptied, and so are the icon and the cover, whose picture is
        // not in the package.
        QCOMPARE(data->settings.keyStorePath, QString());
        QCOMPARE(data->settings.apkPath, QString());
        QCOMPARE(data->settings.applicationIcon, QString());
        QCOMPARE(data->settings.coverPath, QString());
        TImageInfoList pages;
        for (const auto &page : data->pages)
            pages.push_back(page.get());
        // Gathers what a new export of the import would pack and adds the page sources, then
        // checks each path. One path outside the folder is allowed, the program's own video player
        // picture.
        QStringList reached = CollectPackageFiles(project, pages, MagazineFiles(data->settings));
        for (const auto &page : data->pages)
            reached.append(page->resourceFile());
        for (const QString &file : std::as_const(reached))
            QVERIFY2(file.startsWith(folder) || file == VideoPlayerImagePath(), qPrintable(file));
    }

    // A magazine exported with its own icons and cover, imported on a computer without the
    // original files: they resolve inside the package; where this computer keeps its keys
    // and APKs is its own default.
    void importResolvesMagazineFilesInsideThePackage()
    {
        const QString source = fRoot + QStringLiteral("icons-source/");
        TUser settings(source + QStringLiteral("UserConfig"));
        FillSettings(settings, MakePicture(source + QStringLiteral("art/cover.png")));
        // Real pictures replace the made-up icon paths of FillSettings. Each has its own colour,
        // so a check of one pixel can tell them apart.
        settings.loadingIcon = MakePicture(source + QStringLiteral("icons/loading.png"), Qt::red, QSize(16, 16));
        settings.applicationIcon = MakePicture(source + QStringLiteral("icons/app.png"), Qt::green, QSize(16, 16));
        settings.thumbnailIcon = MakePicture(source + QStringLiteral("icons/thumb.png"), Qt::blue, QSize(16, 16));
        // The keystore really exists here, so its absence from the package shows that it was left
        // out and not merely missing.
        settings.keyStorePath = MakeFile(source + QStringLiteral("keys/my.keystore"), "KEY");
        settings.apkPath = source + QStringLiteral("apps/spring.apk");
        TImageInfo page;
        page.setResourceImage(MakePicture(source + QStringLiteral("pages/p1.png")));
        const QString package = fRoot + QStringLiteral("icons.qbx");
        WriteMagazinePackage(package, QStringLiteral("Spring.xml"), settings, {}, {&page});
        QVERIFY(EntryNames(package).contains(QStringLiteral("app.png")));
        QVERIFY(!EntryNames(package).contains(QStringLiteral("my.keystore")));
        QVERIFY(DeleteFolder(source));

        // The originals are deleted by now, so the icons and the cover can come only from the
        // package.
        const QString folder = UnpackPackage(package);
        TUser loaded(fRoot + QStringLiteral("UserConfig"));
        const auto data =
            ReadProjectFile(folder + QStringLiteral("Spring.xml"), loaded, {}, TProjectPaths::InsideFolder);
        QCOMPARE(data->settings.loadingIcon, folder + QStringLiteral("loading.png"));
        QCOMPARE(data->settings.applicationIcon, folder + QStringLiteral("app.png"));
        QCOMPARE(data->settings.thumbnailIcon, folder + QStringLiteral("thumb.png"));
        QCOMPARE(data->settings.coverPath, folder + QStringLiteral("cover.png"));
        // The name alone could belong to the wrong picture; green belongs to the application icon
        // only.
        QCOMPARE(QImage(data->settings.applicationIcon).pixelColor(0, 0), QColor(Qt::green));
        // Empty means that the package sets no place for keys and APKs. newKeyStorePath had a
        // value from FillSettings, so it too has to be cleared.
        QCOMPARE(data->settings.keyStorePath, QString());
        QCOMPARE(data->settings.newKeyStorePath, QString());
        QCOMPARE(data->settings.apkPath, QString());

        // The project file left in the folder names them there too, as File > Load reads it on
        // a later start (not in the folder the package was unpacked into before it moved).
        TUser later(fRoot + QStringLiteral("UserConfig"));
        // Without InsideFolder the paths written in the file have to be right by themselves. A
        // path into the side folder would fail here, since that folder has been moved.
        const auto reloaded = ReadProjectFile(folder + QStringLiteral("Spring.xml"), later);
        QCOMPARE(reloaded->settings.loadingIcon, folder + QStringLiteral("loading.png"));
        QCOMPARE(reloaded->settings.applicationIcon, folder + QStringLiteral("app.png"));
        QCOMPARE(reloaded->settings.thumbnailIcon, folder + QStringLiteral("thumb.png"));
        QCOMPARE(reloaded->settings.coverPath, folder + QStringLiteral("cover.png"));
    }

    // A second import of a package replaces the first in one step: even a file of the first
    // that cannot be deleted leaves the new import whole, and the next start removes the rest.
    void replacingAnImportIsOneStep()
    {
        const QString magazines = GetWorkFolder() + QStringLiteral("Magazines/");
        const QString package = fRoot + QStringLiteral("swap.qbx");
        // One template serves both imports. They differ in the picture name, so the folder content
        // shows which import it came from.
        const QString page = QStringLiteral("<project><config/><images><image imageShow=\"%1\" imageType=\"0\" "
                                            "imageIndex=\"0\"/></images></project>");
        MakeZip(package, {{QStringLiteral("m.xml"), page.arg(QStringLiteral("old.png")).toUtf8()},
                          {QStringLiteral("old.png"), ReadAll(MakePicture(fRoot + QStringLiteral("old.png")))}});
        const QString folder = UnpackPackage(package);
        // Taken after the first import, so the list includes the swap folder. After the cleanup at
        // the end it has to be the same again.
        const QStringList before = QDir(magazines).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Where a file cannot be protected from deletion the case cannot be produced, and the test
        // is skipped, not failed.
        if (!SetUndeletable(folder + QStringLiteral("old.png"), true))
            QSKIP("no file can be made undeletable here");

        MakeZip(package, {{QStringLiteral("m.xml"), page.arg(QStringLiteral("new.png")).toUtf8()},
                          {QStringLiteral("new.png"), ReadAll(MakePicture(fRoot + QStringLiteral("new.png")))}});
        const QString again = UnpackPackage(package);
        QCOMPARE(again, folder);
        // The new import is complete and has nothing of the old one in it, although old.png could
        // not be deleted.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"m.xml", "new.png"}));
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        QCOMPARE(ReadProjectFile(folder + QStringLiteral("m.xml"), settings)->pages.size(), size_t(1));
        // What could not be deleted waits under a reserved name.
        const QStringList left = QDir(magazines).entryList({QStringLiteral(".swap.part-*")}, QDir::Dirs | QDir::Hidden);
        // Exactly one folder is left: a dot, the package name and .part- with an ending. It holds
        // the old picture, which was moved there together with its folder.
        QCOMPARE(left.size(), 1);
        const QString stuck = magazines + left.first() + QStringLiteral("/old.png");
        QVERIFY(QFileInfo::exists(stuck));

        // The protection has to be lifted first, or the cleanup could not delete the file either.
        QVERIFY(SetUndeletable(stuck, false));
        // Returns how many leftovers were removed. The expected 1 also means that no other test
        // has left one behind.
        QCOMPARE(RemoveStaleLeftovers(), 1);
        QCOMPARE(QDir(magazines).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // Export writes the package and nothing beside it: a file of the user's with the project
    // file's name stays as it was. A failed export keeps the old package and leaves nothing.
    void exportWritesOnlyThePackage()
    {
        // Starts with two files in the export folder: notes that happen to have the project file's
        // name, and an older package that does not even have to be a zip to be replaced.
        const QString folder = fRoot + QStringLiteral("export/");
        const QString notes = MakeFile(folder + QStringLiteral("Spring.xml"), "my notes");
        const QString package = MakeFile(folder + QStringLiteral("spring.qbx"), "an older package");
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        settings.ApplicationName = QStringLiteral("Spring");
        TImageInfo page;
        page.setResourceImage(MakePicture(fRoot + QStringLiteral("export-pages/p1.png")));
        // Lists the folder anew at each call, hidden entries included, so a temporary file beside
        // the package would show up.
        const auto listing = [&] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        WriteMagazinePackage(package, QStringLiteral("Spring.xml"), settings, {}, {&page});
        // QDir sorts by name without regard to case, so spring.qbx comes before Spring.xml.
        QCOMPARE(listing(), (QStringList{"spring.qbx", "Spring.xml"}));
        QCOMPARE(ReadAll(notes), QByteArray("my notes"));
        QCOMPARE(EntryNames(package), (QStringList{"Spring.xml", "p1.png"}));
        const QByteArray written = ReadAll(package);

        // Without its picture the page cannot be packed, so the second export must throw. The
        // package of the first export has to stay, and the notes beside it as well.
        QVERIFY(QFile::remove(page.resourceImage()));
        QVERIFY_THROWS_EXCEPTION(QbError,
                                 WriteMagazinePackage(package, QStringLiteral("Spring.xml"), settings, {}, {&page}));
        QCOMPARE(listing(), (QStringList{"spring.qbx", "Spring.xml"}));
        QCOMPARE(ReadAll(package), written);
        // No files may remain in .running below the work folder either.
        QCOMPARE(QDir(GetWorkFolder() + QStringLiteral(".running")).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

// Starts the tests with a QCoreApplication, so they run without a display. QImage works that way,
// but code that needs QPixmap or widgets would not.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
