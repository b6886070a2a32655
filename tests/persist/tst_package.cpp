// The magazine package: what goes in and in which order, the round trip onto another folder,
// and packages that are broken or try to write outside their folder.

#include "MagazineFixture.h"

#include "uGlobal.h"
#include "uMagazinePackage.h"
#include "uProjectFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using namespace MagazineFixture;

namespace {

struct TZipEntry {
    QString name;
    QByteArray bytes;
    bool symlink = false;
};

// Builds a zip with libzip itself, so entries can carry names and attributes that our writer
// never produces.
void MakeZip(const QString &path, const QList<TZipEntry> &entries)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    for (const TZipEntry &entry : entries) {
        // libzip copies the data only on close, so keep it alive in a buffer it owns.
        void *data = malloc(size_t(entry.bytes.size()) + 1);
        memcpy(data, entry.bytes.constData(), size_t(entry.bytes.size()));
        zip_source_t *source = zip_source_buffer(za, data, zip_uint64_t(entry.bytes.size()), 1);
        const zip_int64_t index = zip_file_add(za, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        if (entry.symlink)
            QCOMPARE(zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
    }
    QCOMPARE(zip_close(za), 0);
}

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

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(TZipEntry)

class TestPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir fDir;
    QString fRoot;

private slots:
    void initTestCase()
    {
        QVERIFY(fDir.isValid());
        fRoot = IncludeSlash(fDir.path());
    }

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
        const TImageInfoList pages{first.get(), pdfPages[0].get(), pdfPages[1].get()};

        const QString out = fRoot + QStringLiteral("out/");
        QVERIFY(QDir().mkpath(out));
        const QString project = out + QStringLiteral("Spring 12.xml");
        QVERIFY(WriteProjectFile(project, settings, {}, pages));
        const QString package = out + QStringLiteral("spring.qbx");
        WritePackage(package, CollectPackageFiles(project, pages, settings.coverPath));

        auto *gif = embedded_cast<TGifEmbeddedInfo>(first->embeddedInfos().getEmbeddedInfo(5));
        gif->stopTimer();
        auto *video = embedded_cast<TVideoEmbeddedInfo>(first->embeddedInfos().getEmbeddedInfo(4));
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
        CheckPackage(package);
        ExtractPackage(package, unpacked);
        const QString found = FindProjectFileInFolder(unpacked);
        QCOMPARE(found, unpacked + QStringLiteral("Spring 12.xml"));

        TUser loaded(unpacked + QStringLiteral("UserConfig"));
        const auto data = ReadProjectFile(found, loaded);
        ApplyProjectSettings(*data, loaded);
        QCOMPARE(loaded.coverPath, unpacked + QStringLiteral("cover.png"));
        QCOMPARE(data->pages.size(), size_t(3));
        for (const auto &page : data->pages) {
            QVERIFY(page->resourceImage().startsWith(unpacked));
            QVERIFY(QFileInfo(page->resourceImage()).isFile());
        }
        QCOMPARE(data->pages[1]->resourceFile(), unpacked + QStringLiteral("book.pdf"));
        QCOMPARE(ReadAll(unpacked + QStringLiteral("book.pdf")), QByteArray("%PDF-1.4 stand-in"));
        auto *gifBack = embedded_cast<TGifEmbeddedInfo>(data->pages[0]->embeddedInfos().getEmbeddedInfo(5));
        QCOMPARE(gifBack->resourceFile(), unpacked + QStringLiteral("spin.gif"));
        gifBack->extractFramesOnce();
        QCOMPARE(gifBack->frameCount(), 3);
        gifBack->stopTimer();
        auto *webBack = embedded_cast<TVideoEmbeddedInfo>(data->pages[2]->embeddedInfos().getEmbeddedInfo(0));
        QVERIFY(!QFileInfo::exists(webBack->previewImage()));
    }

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

    void refusedPackages_data()
    {
        QTest::addColumn<QList<TZipEntry>>("entries");
        QTest::addColumn<QString>("reason");
        const TZipEntry project{QStringLiteral("m.xml"), "<project/>"};
        const TZipEntry picture{QStringLiteral("p.png"), "png"};
        QTest::newRow("climbs out") << QList<TZipEntry>{project, {QStringLiteral("../escaped.png"), "x"}}
                                    << QStringLiteral("leads out");
        QTest::newRow("climbs out deeper")
            << QList<TZipEntry>{project, picture, {QStringLiteral("a/../../escaped.png"), "x"}}
            << QStringLiteral("leads out");
        QTest::newRow("windows climb") << QList<TZipEntry>{project, {QStringLiteral("..\\escaped.png"), "x"}}
                                       << QStringLiteral("leads out");
        QTest::newRow("absolute") << QList<TZipEntry>{project, {fRoot + QStringLiteral("escaped.png"), "x"}}
                                  << QStringLiteral("absolute");
        QTest::newRow("drive letter") << QList<TZipEntry>{project, {QStringLiteral("C:/escaped.png"), "x"}}
                                      << QStringLiteral("absolute");
        QTest::newRow("symbolic link") << QList<TZipEntry>{project,
                                                           {QStringLiteral("link.png"), fRoot.toUtf8() + "escaped.png",
                                                            true}}
                                       << QStringLiteral("symbolic link");
        QTest::newRow("no project file") << QList<TZipEntry>{picture} << QStringLiteral("no project file");
    }
    void refusedPackages()
    {
        QFETCH(QList<TZipEntry>, entries);
        QFETCH(QString, reason);
        const QString package = fRoot + QStringLiteral("hostile.qbx");
        MakeZip(package, entries);
        const QString target = fRoot + QStringLiteral("hostile/inner/");
        QVERIFY(QDir().mkpath(target));
        try {
            ExtractPackage(package, target);
            QFAIL("the package was unpacked");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        QVERIFY(!QFileInfo::exists(fRoot + QStringLiteral("hostile/escaped.png")));
        QVERIFY(!QFileInfo::exists(fRoot + QStringLiteral("escaped.png")));
    }

    void brokenArchives()
    {
        const QString folder = fRoot + QStringLiteral("broken/");
        const QString text = MakeFile(folder + QStringLiteral("text.qbx"), "just some text, not a zip");
        const QString good = folder + QStringLiteral("good.qbx");
        MakeZip(good, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), QByteArray(5000, 'p')}});
        const QByteArray bytes = ReadAll(good);
        const QString truncated = MakeFile(folder + QStringLiteral("truncated.qbx"), bytes.left(bytes.size() / 2));
        for (const QString &package : {text, truncated, folder + QStringLiteral("missing.qbx")}) {
            try {
                CheckPackage(package);
                QFAIL(qPrintable(package + QStringLiteral(" was accepted")));
            } catch (const QbError &error) {
                QVERIFY2(error.text().contains(package), qPrintable(error.text()));
            }
        }
        CheckPackage(good);
    }

    void projectFileOfAFolder()
    {
        const QString folder = fRoot + QStringLiteral("find/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("z.xml"))); // a folder, never the answer
        QCOMPARE(FindProjectFileInFolder(folder), QString());
        MakeFile(folder + QStringLiteral("a.xml"), "<project/>");
        MakeFile(folder + QStringLiteral("m.XML"), "<project/>");
        MakeFile(folder + QStringLiteral("p.png"), "png");
        QCOMPARE(FindProjectFileInFolder(ExcludeSlash(folder)), folder + QStringLiteral("m.XML"));
    }

    // The import folder is a child of Magazines/ or the name is refused: a name of dots would
    // make the import delete Magazines/ or the whole work folder with the user's keys.
    void packageFolderNames_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("folder"); // empty: refused
        QTest::newRow("plain") << "/x/week.qbx"
                               << "week";
        QTest::newRow("windows path") << "C:\\mags\\week.qbx"
                                      << "week";
        QTest::newRow("inner dots") << "/x/a..b.qbx"
                                    << "a..b";
        QTest::newRow("leading dots") << "/x/..spring.qbx"
                                      << "..spring";
        QTest::newRow("no name") << "/x/.qbx"
                                 << "";
        QTest::newRow("two dots") << "/x/...qbx"
                                  << "";
        QTest::newRow("one dot") << "/x/..qbx"
                                 << "";
        QTest::newRow("dots after backslash") << "/x/spring\\...qbx"
                                              << "";
        QTest::newRow("control character") << "/x/a\nb.qbx"
                                           << "";
    }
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
        MakeZip(bomb, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), QByteArray(8 << 20, 'a')}});
        QVERIFY(QFileInfo(bomb).size() < 100000);
        try {
            CheckPackage(bomb);
            QFAIL("a package inflating 8 MiB from a few KiB was accepted");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("p.png")), qPrintable(error.text()));
        }
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(bomb, folder + QStringLiteral("out")));
        QVERIFY(QDir(folder + QStringLiteral("out")).isEmpty());

        const QString large = folder + QStringLiteral("large.qbx");
        const QByteArray picture(300000, 'p');
        MakeZip(large, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), picture}});
        TUnpackControl control;
        control.limits.maxRatio = 1000;
        control.limits.askAboveBytes = 100000;
        qint64 asked = 0;
        control.confirmLarge = [&](qint64 total) {
            asked = total;
            return false;
        };
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(large, folder + QStringLiteral("out"), control));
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
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(lastTotal, qint64(picture.size() + 10));

        control.limits.maxTotalBytes = 200000;
        QVERIFY(QDir().mkpath(folder + QStringLiteral("out2")));
        QVERIFY_THROWS_EXCEPTION(QbError, ExtractPackage(large, folder + QStringLiteral("out2"), control));
        QVERIFY(QDir(folder + QStringLiteral("out2")).isEmpty());
    }

    // Unpacking goes to a side folder: Cancel or a failure keeps the folder of an earlier import
    // as it was and leaves no partial folder; success replaces it.
    void unpackReplacesOnlyWhenComplete()
    {
        const QString name = QStringLiteral("replace");
        const QString folder = GetWorkFolder() + QStringLiteral("Magazines/") + name + QLatin1Char('/');
        const QString old = MakeFile(folder + QStringLiteral("old.xml"), "<old/>");
        const QString package = fRoot + name + QStringLiteral(".qbx");
        const QByteArray big(3 << 20, 'p');
        MakeZip(
            package,
            {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("a.png"), big}, {QStringLiteral("b.png"), big}});
        const auto magazinesEntries = [] {
            return QDir(GetWorkFolder() + QStringLiteral("Magazines"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList before = magazinesEntries();

        std::atomic_bool cancel{false};
        TUnpackControl control;
        control.limits.maxRatio = 100000;
        control.cancel = &cancel;
        control.progress = [&](qint64 done, qint64) {
            if (done > (1 << 20))
                cancel = true;
        };
        QCOMPARE(UnpackPackage(package, control), QString());
        QCOMPARE(ReadAll(old), QByteArray("<old/>"));
        QCOMPARE(magazinesEntries(), before);

        MakeZip(package, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("../x.png"), "x"}});
        QVERIFY_THROWS_EXCEPTION(QbError, UnpackPackage(package));
        QCOMPARE(ReadAll(old), QByteArray("<old/>"));
        QCOMPARE(magazinesEntries(), before);

        MakeZip(package, {{QStringLiteral("m.xml"), "<project/>"}, {QStringLiteral("p.png"), "png"}});
        QCOMPARE(UnpackPackage(package), folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"m.xml", "p.png"}));
        QCOMPARE(magazinesEntries(), before);
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
