// The rule book of a build's inputs: bad identities with the field and message each is refused
// with, pages whose files are gone, and outputs that are one of the inputs.
#include "MagazineFixture.h"
#include "uAppPreview.h"
#include "uBuildCheck.h"
#include "uLanguage.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace MagazineFixture;

// Checks the rules that refuse a build before any work: each test hands hand-made inputs to a
// check function and compares the problems it returns by field, message number and text. Functions
// ending in _data supply rows, and Qt Test runs the function of the same name once per row.
// Identity rows start from one accepted set of values and change a single field, so a problem can
// come only from that field. The other tests make real files in subfolders of one temporary folder
// and check page files, size estimates and clashes between outputs and inputs. The message table
// must be loaded first, because the expected texts are built from it.
Q_DECLARE_METATYPE(TBuildField)

namespace {

// The baseline for the identity tests. It must stay free of problems, since identity() checks that
// before changing anything. It names no bundle and does not turn ads on.
TIdentityInputs GoodIdentity()
{
    TIdentityInputs identity;
    identity.destination = QStringLiteral("/tmp/out/Spring Issue.apk");
    identity.magazineName = QStringLiteral("Spring Issue");
    // The length of this prefix matters: 18 characters plus the joining point leave 204 for the
    // package name before the whole exceeds 223. Changing it shifts the two rows that test that
    // limit.
    identity.packagePrefix = QStringLiteral("com.zorvo.magazine");
    identity.packageName = QStringLiteral("spring_2");
    identity.versionCode = 7;
    identity.versionName = QStringLiteral("1.0");
    return identity;
}

} // namespace

class TestBuildCheck : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the class and removed with it. Each test that makes files keeps to
    // its own subfolder, so their files do not mix.
    QTemporaryDir fTmp;

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        // Runs before the data functions and tests. Without the table, the comparisons with Msg()
        // would have no real texts to compare.
        QVERIFY(LoadMessageTable());
    }

    // Each row changes one field of a good identity; the first problem is the one the wizard
    // shows, and every problem names its field.
    void identity_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("firstMessage"); // 0: accepted
        // A TBuildField can be a test column only because it is declared as a metatype at the top,
        // outside any namespace.
        QTest::addColumn<TBuildField>("firstField");

        const auto prefix = TBuildField::PackagePrefix;
        const auto name = TBuildField::PackageName;
        // The wizard's own rules.
        QTest::newRow("no output at all") << "destination" << "" << 44 << TBuildField::Destination;
        // This name would also be unsuitable for other file systems, but the check is on the text
        // alone: nothing is created at the paths of these rows.
        QTest::newRow("destination with ?") << "destination" << "/tmp/wh?t.apk" << 138 << TBuildField::Destination;
        QTest::newRow("bundle with |") << "bundle" << "/tmp/a|b.aab" << 138 << TBuildField::Bundle;
        QTest::newRow("magazine name empty") << "magazineName" << "" << 114 << TBuildField::MagazineName;
        QTest::newRow("prefix empty") << "packagePrefix" << "" << 92 << prefix;
        QTest::newRow("prefix with a blank") << "packagePrefix" << "org.x y.mag" << 90 << prefix;
        QTest::newRow("prefix of two parts") << "packagePrefix" << "org.acme" << 91 << prefix;
        // Digits are refused anywhere in the prefix but only at the start of the package name:
        // "spring_2025" is accepted further down.
        QTest::newRow("prefix with a digit") << "packagePrefix" << "org.acme2.mag" << 107 << prefix;
        QTest::newRow("name empty") << "packageName" << "" << 115 << name;
        QTest::newRow("name with a blank") << "packageName" << "bad name" << 90 << name;
        QTest::newRow("name starting with a digit") << "packageName" << "1abc" << 118 << name;
        QTest::newRow("version name empty") << "versionName" << "" << 82 << TBuildField::VersionName;
        QTest::newRow("ads without publisher id") << "publisherId" << "" << 78 << TBuildField::PublisherId;
        // What Android requires beyond them.
        QTest::newRow("prefix part starting with _") << "packagePrefix" << "org._acme.mag" << 256 << prefix;
        QTest::newRow("prefix with a hyphen") << "packagePrefix" << "org.ac-me.mag" << 257 << prefix;
        // The letter outside ASCII opens its part, so the row meets the rule for how a part starts
        // (256), as "_acme" does, and not the one the hyphen inside a part meets (257).
        QTest::newRow("prefix with a letter beyond ASCII") << "packagePrefix" << "org.\u00e4cme.mag" << 256 << prefix;
        QTest::newRow("name starting with _") << "packageName" << "_spring" << 258 << name;
        QTest::newRow("name with a hyphen") << "packageName" << "bad-name" << 259 << name;
        QTest::newRow("name with a point") << "packageName" << "a.b" << 259 << name;
        // The limit is on prefix and name together: 18 + 1 + 205 = 224 characters, one too many.
        // The problem is still put on the package name, not on the prefix.
        QTest::newRow("package name of 224 characters") << "packageName" << QString(205, 'a') << 260 << name;
        QTest::newRow("version code 0") << "versionCode" << "0" << 261 << TBuildField::VersionCode;
        QTest::newRow("version code beyond Android's") << "versionCode" << "2100000001" << 261
                                                       << TBuildField::VersionCode;
        // What the file system allows: the magazine names the APK.
        QTest::newRow("magazine name of 288 characters") << "magazineName" << QString(288, 'M') << 262
                                                         << TBuildField::MagazineName;
        // The limit is in bytes, not characters. Each of these letters takes three bytes in UTF-8,
        // so 80 of them make 240, and ".apk" brings the file name to 244, above the 240 allowed.
        QTest::newRow("magazine name of 80 three-byte letters")
            << "magazineName" << QString(80, QChar(0x6587)) << 262 << TBuildField::MagazineName;
        // 237 letters and ".apk" make 241 bytes, one more than the longest file name accepted
        // through the magazine name.
        QTest::newRow("destination name of 241 bytes") << "destination" << "/tmp/" + QString(237, 'd') + ".apk" << 263
                                                       << TBuildField::Destination;
        // Here the whole path is too long while each name in it is short: 4 + 40 × 100 + 4 = 4008
        // bytes, with no part longer than 103. That way the path rule is met and not the one for
        // the file name.
        QTest::newRow("destination path of 4001 bytes")
            << "destination" << QString("/tmp") + QString("/" + QString(99, 'p')).repeated(40) + ".apk" << 264
            << TBuildField::Destination;
        // Good values at the limits.
        QTest::newRow("name with digits and _ later") << "packageName" << "spring_2025" << 0 << name;
        // 18 + 1 + 204 = 223 characters, the longest full package name accepted.
        QTest::newRow("package name of 223 characters") << "packageName" << QString(204, 'a') << 0 << name;
        QTest::newRow("version code at Android's limit") << "versionCode" << "2100000000" << 0
                                                         << TBuildField::VersionCode;
        // 236 bytes and the four of ".apk" make exactly 240, the longest file name accepted.
        QTest::newRow("magazine name of 236 bytes") << "magazineName" << QString(236, 'M') << 0
                                                    << TBuildField::MagazineName;
        // The empty destination is the same value as in the first row, which is refused. Expecting
        // 0 makes identity() add a bundle, and one output of either kind is enough.
        QTest::newRow("bundle alone") << "destination" << "" << 0 << TBuildField::Destination;
    }

    void identity()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, firstMessage);
        QFETCH(TBuildField, firstField);

        TIdentityInputs identity = GoodIdentity();
        // Proves the baseline first. If it had a problem of its own, a row could pass or fail for
        // a reason unrelated to the field it changes.
        QVERIFY2(IdentityProblems(identity).isEmpty(), qPrintable(ProblemLines(IdentityProblems(identity))));
        if (field == "destination") {
            identity.destination = value;
            if (firstMessage == 0)
                identity.bundle = "/tmp/out/spring.aab";
        } else if (field == "bundle") {
            identity.bundle = value;
        } else if (field == "magazineName") {
            identity.magazineName = value;
        } else if (field == "packagePrefix") {
            identity.packagePrefix = value;
        } else if (field == "packageName") {
            identity.packageName = value;
        } else if (field == "versionCode") {
            // The value column is text for every field, so the version code is turned back into a
            // number here.
            identity.versionCode = value.toLongLong();
        } else if (field == "versionName") {
            identity.versionName = value;
        } else if (field == "publisherId") {
            // The publisher ID is required only with ads, so the row must turn them on for the
            // empty ID to be a problem.
            identity.withAds = true;
            identity.publisherId = value;
        }
        const TBuildProblems problems = IdentityProblems(identity);
        if (firstMessage == 0) {
            QVERIFY2(problems.isEmpty(), qPrintable(ProblemLines(problems)));
            return;
        }
        QVERIFY(!problems.isEmpty());
        // Only the first problem is compared, so a row stays valid if its value breaks a later
        // rule too.
        QCOMPARE(problems.constFirst().message, firstMessage);
        QCOMPARE(problems.constFirst().field, firstField);
        QVERIFY(!problems.constFirst().text.isEmpty());
        // The line for a terminal names the field, its value and the rule.
        const QString line = ProblemLines({problems.constFirst()});
        QVERIFY2(line.startsWith(BuildFieldName(firstField)), qPrintable(line));
        // An empty value has nothing to quote, so such a line holds just the field's name and the
        // rule.
        if (!value.isEmpty())
            QVERIFY2(line.contains(QStringLiteral("\"%1\"").arg(value)), qPrintable(line));
    }

    // The probe of a project that Android refuses to install: each bad field is named once,
    // with its first rule.
    void everyBadFieldIsNamed()
    {
        TIdentityInputs identity = GoodIdentity();
        // This name starts with a digit (118), holds a blank (90) and holds a hyphen (259). Only
        // the blank is reported, which fixes the order of the rules within a field. The prefix
        // below likewise breaks the rules for blanks and digits and gets 90.
        identity.packageName = "1 bad-name";
        identity.packagePrefix = "org.x y.2z";
        identity.versionName = QString();
        const TBuildProblems problems = IdentityProblems(identity);
        QCOMPARE(problems.size(), 3);
        // Problems come in a fixed order of fields, prefix before name, whatever order the values
        // were set in.
        QCOMPARE(problems[0].field, TBuildField::PackagePrefix);
        QCOMPARE(problems[0].message, 90);
        QCOMPARE(problems[1].field, TBuildField::PackageName);
        QCOMPARE(problems[1].message, 90);
        QCOMPARE(problems[2].field, TBuildField::VersionName);
        QCOMPARE(problems[2].message, 82);
        // The manifest name drops blanks from the prefix by itself, without the checks above:
        // "com.my company.mag" and "weekly" join to "com.mycompany.mag.weekly".
        QCOMPARE(ManifestPackageName("com.my company.mag", "weekly"), QString("com.mycompany.mag.weekly"));
    }

    // A page whose picture (or whose shipped PDF) is gone is listed by number and path; the
    // preview writes nothing for such a magazine.
    void missingPageFiles()
    {
        const QString dir = fTmp.filePath("pages/");
        TImageInfoPool pool;
        TImageInfo *good = pool.put(MakePageRecord(MakePicture(dir + "p1.png"), 0, kPageFromImage, QString()));
        TImageInfo *gone = pool.put(MakePageRecord(dir + "gone.png", 0, kPageFromImage, QString()));
        // The picture of this page exists; only its PDF is gone, and that alone makes the page
        // count as missing.
        TImageInfo *pdfGone =
            pool.put(MakePageRecord(MakePicture(dir + "p3.png"), 2, kPageFromPdf, dir + "gone.pdf"));
        // The reported page numbers are positions in this list, counted from 1. The second page
        // was made with 0 as its number argument and is still reported as page 2.
        const TImageInfoList pages{good, gone, pdfGone};
        QCOMPARE(MissingPageFiles(pages),
                 QStringList({Msg(266, 2, dir + "gone.png"), Msg(266, 3, dir + "gone.pdf")}));
        // All missing files are gathered into one problem of the Pages field, not one problem per
        // page.
        const TBuildProblems problems = PageProblems(pages);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0].field, TBuildField::Pages);
        QVERIFY(problems[0].text.contains(dir + "gone.png") && problems[0].text.contains(dir + "gone.pdf"));
        QVERIFY(PageProblems({good}).isEmpty());
        // Beyond the listed ones, a count.
        QCOMPARE(PageProblems(pages, 1).constFirst().text, Msg(265, Msg(266, 2, dir + "gone.png") + "\n" + Msg(248, 1)));

        TUser settings(fTmp.filePath("UserConfig"));
        TCoverConfig cover;
        const QString preview = fTmp.filePath("preview");
        try {
            apppreview::WritePreviewFolder(preview, pages, cover, settings);
            QFAIL("a preview of missing pages was written");
        } catch (const QbError &e) {
            // The preview fails with exactly the text of PageProblems, so both places tell the
            // user the same.
            QCOMPARE(e.text(), problems[0].text);
        }
        // Even the folder must not exist, so the pages have to be checked before it is created.
        QVERIFY(!QFileInfo::exists(preview));
    }

    // The expected APK size: pictures within the limit and every other file count with their
    // bytes; a fitted picture counts far less than its source; a PDF shipped whole counts once.
    void expectedApkSize()
    {
        const QString dir = fTmp.filePath("weight/");
        TImageInfoPool pool;
        TImageInfo *small = pool.put(MakePageRecord(MakePicture(dir + "small.jpg", Qt::red, {600, 800}), 0,
                                                    kPageFromImage, QString()));
        small->setAudioFile(MakeFile(dir + "sound.mp3", QByteArray(5000, 's')));
        TImageInfo *large = pool.put(MakePageRecord(MakePicture(dir + "large.png", Qt::blue, {3000, 4000}), 0,
                                                    kPageFromImage, QString()));
        // Two pages share this PDF. Its 70000 bytes must enter the sum once, which the upper bound
        // on the kept size below would expose if they were added twice.
        const QString pdf = MakeFile(dir + "doc.pdf", QByteArray(70000, 'p'));
        TImageInfo *pdf1 = pool.put(MakePageRecord(MakePicture(dir + "p1.png"), 0, kPageFromPdf, pdf));
        TImageInfo *pdf2 = pool.put(MakePageRecord(MakePicture(dir + "p2.png"), 1, kPageFromPdf, pdf));
        const TMagazineWeight weight = WeighMagazine({small, large, pdf1, pdf2}, QString());
        QCOMPARE(weight.pages, 4);
        // Only the two picture pages are weighed as pictures. The pages from the PDF count as
        // pages, but their pictures are left out because the PDF itself is shipped.
        QCOMPARE(weight.pictures.size(), 2);
        QCOMPARE(weight.pictures[1].size, QSize(3000, 4000));

        const qint64 smallBytes = QFileInfo(dir + "small.jpg").size();
        const qint64 largeBytes = QFileInfo(dir + "large.png").size();
        const qint64 rest = 5000 + 70000;
        TPageFit keep;
        // A long side of 0 means no fitting, so the large picture counts with the bytes of its
        // file.
        keep.longSide = 0;
        const qint64 kept = ExpectedApkBytes(weight, keep, false, 1000000);
        // The estimate may exceed the exact sum by less than 2000 bytes, which leaves room for
        // small extras but not for a file counted twice.
        QVERIFY2(kept >= 1000000 + smallBytes + largeBytes + rest && kept < 1000000 + smallBytes + largeBytes + rest + 2000,
                 qPrintable(QString::number(kept)));
        // 3000 x 4000 fitted to 1920 x 2560; the PNG's flat colour costs more as JPEG estimate
        // than as PNG, so it is the fitted estimate that counts, below a full-size JPEG's.
        const qint64 fitted = ExpectedApkBytes(weight, TPageFit(), false, 1000000);
        QVERIFY(fitted > 1000000 + smallBytes + rest);
        // The bound is one byte per pixel of the fitted picture, 1920 × 2560 = 4915200, far less
        // than the 12 million pixels of the source.
        QVERIFY(fitted - (1000000 + smallBytes + rest) < qint64(1920) * 2560);
        // Thumbnails add a little per page.
        const qint64 withThumbnails = ExpectedApkBytes(weight, TPageFit(), true, 1000000);
        QVERIFY(withThumbnails > fitted && withThumbnails < fitted + 4 * 40000);
        // The shipped template is counted with its files.
        QVERIFY(TemplateBytes(0) > 100000);
    }

    void apkSizeWarnings_data()
    {
        QTest::addColumn<qint64>("megabytes");
        QTest::addColumn<int>("message"); // 0: none
        QTest::newRow("small") << qint64(12) << 0;
        // The limits are inclusive: exactly 100 gives no warning, and 101 does.
        QTest::newRow("at the APK limit") << qint64(100) << 0;
        QTest::newRow("above the APK limit") << qint64(101) << 322;
        // 501 is above both limits, but only the warning for the higher one is given.
        QTest::newRow("above the base module limit") << qint64(501) << 323;
    }

    void apkSizeWarnings()
    {
        QFETCH(qint64, megabytes);
        QFETCH(int, message);
        const qint64 bytes = megabytes * 1024 * 1024;
        // The number in the warning is the limit that was passed, 100 or 500, not the size of the
        // APK.
        QCOMPARE(ApkSizeWarning(bytes), message ? Msg(message, message == 322 ? 100 : 500) : QString());
        QCOMPARE(ApkSizeText(bytes), Msg(321, QString::number(double(megabytes), 'f', 1)));
    }

    // One file under two names is one file; a file still to be made is the same as another
    // name of its place.
    void sameFile_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("one path") << "store.key" << "store.key" << true;
        QTest::newRow("through ..") << "store.key" << "sub/../store.key" << true;
        QTest::newRow("symbolic link") << "link.key" << "store.key" << true;
        // A hard link has a path of its own that leads to no other, so resolving paths is not
        // enough to find that both names are one file.
        QTest::newRow("hard link") << "hard.key" << "store.key" << true;
        QTest::newRow("other file") << "other.key" << "store.key" << false;
        QTest::newRow("new file, one place") << "new.apk" << "sub/../new.apk" << true;
        // Neither file exists yet, so the answer has to come from resolving the folder: "linked"
        // is a symbolic link to "sub".
        QTest::newRow("new file through a linked folder") << "linked/new.apk" << "sub/new.apk" << true;
        QTest::newRow("new file, other place") << "new.apk" << "sub/new.apk" << false;
        QTest::newRow("empty") << "" << "" << false;
    }

    void sameFile()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString dir = fTmp.filePath("same/");
        // This function runs once per row in the same folder, so the files are made by the first
        // row only. Making the links again would fail because their names are taken.
        if (!QFileInfo::exists(dir)) {
            QVERIFY(QDir().mkpath(dir + "sub"));
            QVERIFY(WriteAll(dir + "store.key", "keys"));
            // Has the same content as store.key on purpose: equal bytes must not make two files
            // one.
            QVERIFY(WriteAll(dir + "other.key", "keys"));
            QVERIFY(QFile::link(dir + "store.key", dir + "link.key"));
            // QFile::link makes symbolic links on Unix, so the hard link needs the system call,
            // which returns 0 on success.
            QCOMPARE(::link(QFile::encodeName(dir + "store.key").constData(),
                            QFile::encodeName(dir + "hard.key").constData()),
                     0);
            QVERIFY(QFile::link(dir + "sub", dir + "linked"));
        }
        // An empty path stays empty. With the folder put before it, both sides would name that
        // folder and count as the same.
        auto path = [&](const QString &p) { return p.isEmpty() ? p : dir + p; };
        QCOMPARE(IsSameFile(path(a), path(b)), same);
        // The answer must not depend on which path comes first.
        QCOMPARE(IsSameFile(path(b), path(a)), same);
    }

    // Every file a build reads is an input that no output may be.
    void outputsThatAreInputs()
    {
        const QString dir = fTmp.filePath("outputs/");
        Magazine mag;
        QVERIFY(mag.make(dir));
        const TIconInputs icons{mag.settings->loadingIcon, mag.settings->applicationIcon, QString(), 0};
        const QList<TBuildInput> inputs = MagazineInputs(mag.pages, mag.cover.coverPath(), icons);
        // One file of each kind that the magazine reads: page pictures, a PDF, sounds, pictures
        // and media of page objects, the cover and the icons. A new kind of input should get a
        // file here as well as in MagazineInputs.
        for (const QString &file : {dir + "a-1.jpg", dir + "a.pdf", dir + "b-1.jpg", dir + "sound.mp3",
                                    dir + "object.jpg", dir + "clip.mp4", dir + "preview.png", dir + "anim.gif",
                                    dir + "object-sound.ogg", dir + "cover.jpg", dir + "load.jpg", dir + "icon.png"}) {
            const TBuildProblems problems = OutputProblems(file, QString(), inputs);
            QVERIFY2(!problems.isEmpty(), qPrintable(file));
            QCOMPARE(problems[0].field, TBuildField::Destination);
            QCOMPARE(problems[0].message, 267);
        }
        // The role names the page.
        QCOMPARE(OutputProblems(dir + "page2.png", QString(), inputs)[0].text, Msg(267, dir + "page2.png", Msg(274, 2)));
        // Two new files at different places clash with nothing, so the checks do not refuse
        // ordinary outputs.
        QVERIFY(OutputProblems(dir + "new.apk", dir + "new.aab", inputs).isEmpty());
        // The "./" makes the texts differ while the place is the same. The clash is reported once
        // and put on the bundle, not on the APK.
        const TBuildProblems same = OutputProblems(dir + "new.apk", dir + "./new.apk", inputs);
        QCOMPARE(same.size(), 1);
        QCOMPARE(same[0].field, TBuildField::Bundle);
        QCOMPARE(same[0].message, 268);
    }
};

// Runs the tests without a graphical application, so no display is needed. The moc file is
// included below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestBuildCheck)
#include "tst_buildcheck.moc"
