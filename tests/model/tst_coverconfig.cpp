// Custom properties and their file, the in-app text tables and gathering a cover configuration.

#include "uCoverConfig.h"
#include "uCustomList.h"
#include "uGlobal.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Tests the custom property list and its XML file, the tables of in-app texts, and the copying of
// user settings into a cover configuration. The default property file is global state: init points
// it at custom.xml in a temporary folder, and cleanup deletes that file and resets the path, so no
// test starts with properties left by another. Calls that name no file go through this path, and
// tests reach the same file through CustomFilePath(). Several file tests also check that the
// global CurrentXml is null afterwards, on success as well as after an exception.
class TestCoverConfig : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return fDir.path() + QLatin1Char('/') + name; }
    // QVERIFY returns from this helper only. If the file cannot be opened the test is marked as
    // failed, but the calling test still runs on.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, just like an empty file, so a caller
    // that must tell the two apart has to check for existence itself.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Copies the records in list order, so comparing two results checks order and duplicates as
    // well as the keys and values.
    static QList<TCustomInfo> entries(const TCustomContent &content)
    {
        return QList<TCustomInfo>(content.list().begin(), content.list().end());
    }

    QTemporaryDir fDir;

private slots:
    // Runs before every test function and again before every data row, so a row never finds the
    // file of the row before it.
    void init() { SetCustomFilePath(path(QStringLiteral("custom.xml"))); }
    // Also runs after a failed test. Removing a file that was never written merely returns false,
    // which is ignored here.
    void cleanup()
    {
        QFile::remove(path(QStringLiteral("custom.xml")));
        SetCustomFilePath(QString());
    }

    // Without a file named, the properties are kept in the user's work folder and read back
    // from there.
    void propertiesLiveInTheWorkFolderByDefault()
    {
        // Undoes what init has just set: an empty path selects the default location.
        SetCustomFilePath(QString());
        const QString work = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                             + QStringLiteral("/zorvo/Quillbox/");
        // A file left by an earlier run would satisfy the existence check below even if nothing
        // were saved.
        QFile::remove(work + QStringLiteral("custom.xml"));
        QVERIFY(QDir().mkpath(work));
        TCustomContent content;
        content.Add({QStringLiteral("Editor"), QStringLiteral("Ann")});
        TCustomManager::SaveToSingleFile(content);
        QVERIFY(QFileInfo::exists(work + QStringLiteral("custom.xml")));
        // Loading once by explicit name and once by default shows that saving and loading without
        // a name use the same file.
        QCOMPARE(entries(TCustomManager::LoadFromSingleFile(work + QStringLiteral("custom.xml"))), entries(content));
        QCOMPARE(entries(TCustomManager::LoadFromSingleFile()), entries(content));
        QFile::remove(work + QStringLiteral("custom.xml"));
    }

    void missingFileGivesAnEmptyList()
    {
        // A file that does not exist is a normal state and gives no entries, for the default path
        // and for a named one. Files that exist but cannot be read throw instead, as the tests
        // further down show.
        QCOMPARE(TCustomManager::LoadFromSingleFile().Count(), 0);
        QCOMPARE(TCustomManager::LoadFromSingleFile(path(QStringLiteral("nothing.xml"))).Count(), 0);
    }

    void readingTakesMissingAttributesAsEmpty()
    {
        // The root element may have any name and elements other than property are skipped, so four
        // children give three entries. The missing key of the third child and the missing value of
        // the fourth become empty strings.
        writeFile(CustomFilePath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<anything>\n"
                                    "  <property key=\"a\" value=\"1\"/>\n  <other key=\"x\" value=\"y\"/>\n"
                                    "  <property value=\"2\"/>\n  <property key=\"k\"/>\n</anything>\n");
        const TCustomContent content = TCustomManager::LoadFromSingleFile();
        QCOMPARE(entries(content), QList<TCustomInfo>({{"a", "1"}, {"", "2"}, {"k", ""}}));
        QVERIFY(!CurrentXml);
    }

    void writingAndReadingBack()
    {
        TCustomContent content;
        // Holds the characters that XML reserves, so the text survives only if it is escaped on
        // writing and unescaped on reading.
        content.Add({QStringLiteral("Name"), QStringLiteral("A & B <c> \"q\" 'a'")});
        // An XML parser turns a raw line break inside an attribute into a space, so the break
        // comes back only if it is written as a character reference. The empty key must not cause
        // the entry to be dropped.
        content.Add({QString(), QStringLiteral("Ünïcödé ✓\nsecond line")});
        // Repeats an earlier key: the list is no map, and both entries must come back in their
        // order. The null value returns as an empty string, which QString treats as equal.
        content.Add({QStringLiteral("Name"), QString()});
        TCustomManager::SaveToSingleFile(content);
        QVERIFY(!CurrentXml);

        const QByteArray bytes = readFile(CustomFilePath());
        QVERIFY2(bytes.contains("<customs>"), bytes.constData());
        QVERIFY(bytes.contains("<property key=\"Name\" value="));
        QCOMPARE(entries(TCustomManager::LoadFromSingleFile()), entries(content));
    }

    void anEmptyListLeavesTheFileAlone()
    {
        TCustomContent content;
        content.Add({QStringLiteral("old"), QStringLiteral("entry")});
        TCustomManager::SaveToSingleFile(content);
        const QByteArray before = readFile(CustomFilePath());

        // Saving an empty list writes nothing, so the entries saved earlier are still there at the
        // next load.
        TCustomManager::SaveToSingleFile(TCustomContent());
        QCOMPARE(readFile(CustomFilePath()), before);
        QCOMPARE(entries(TCustomManager::LoadFromSingleFile()), entries(content));

        // With no file at all, an empty list creates none.
        const QString other = path(QStringLiteral("never.xml"));
        TCustomManager::SaveToSingleFile(TCustomContent(), other);
        QVERIFY(!QFileInfo::exists(other));
    }

    void unreadableFilesAreErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not XML") << QByteArray("key=a, value=1");
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><customs><property key=\"a\"");
        // This row is well-formed XML and its entity has a definition, so it is the document type
        // declaration that gets it refused.
        QTest::newRow("with a DTD") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY e \"x\">]>"
                                                  "<customs><property key=\"&e;\"/></customs>");
    }
    void unreadableFilesAreErrors()
    {
        QFETCH(QByteArray, bytes);
        writeFile(CustomFilePath(), bytes);
        QVERIFY_THROWS_EXCEPTION(QbError, TCustomManager::LoadFromSingleFile());
        // The global document must be released on the error path too, not only after a successful
        // load.
        QVERIFY(!CurrentXml);
    }

    // A path that exists but names a folder is an error, unlike a missing file, which gives an
    // empty list.
    void aFolderInsteadOfAFileIsAnError()
    {
        const QString folder = path(QStringLiteral("folder.xml"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY_THROWS_EXCEPTION(QbError, TCustomManager::LoadFromSingleFile(folder));
    }

    void writingIntoAMissingFolderIsAnError()
    {
        TCustomContent content;
        content.Add({QStringLiteral("k"), QStringLiteral("v")});
        // Saving does not create missing parent folders; it throws and leaves nothing behind.
        const QString target = path(QStringLiteral("no/such/folder/custom.xml"));
        QVERIFY_THROWS_EXCEPTION(QbError, TCustomManager::SaveToSingleFile(content, target));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!CurrentXml);
    }

    void getItemLeavesTheRecordAloneOutsideTheList()
    {
        TCustomContent content;
        content.Add({QStringLiteral("a"), QStringLiteral("1")});
        // Starts with values that differ from the stored entry, so a failed GetItem that wrote to
        // the record would be noticed.
        TCustomInfo out{QStringLiteral("keep"), QStringLiteral("me")};
        // With one entry only index 0 is valid. 1 is the first index past the end and -1 lies
        // before the start.
        QVERIFY(!content.GetItem(1, out));
        QVERIFY(!content.GetItem(-1, out));
        QCOMPARE(out, (TCustomInfo{"keep", "me"}));
        QVERIFY(content.GetItem(0, out));
        QCOMPARE(out, (TCustomInfo{"a", "1"}));
        content.Clear();
        QCOMPARE(content.Count(), 0);
    }

    void customListGathersAndAppends()
    {
        TCustomList list;
        // Listens to the model's signals and fails the test when they do not match the rows. It is
        // declared after the list so that it is destroyed first.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A null content is accepted and adds no rows.
        list.ShowCustomContent(nullptr);
        QCOMPARE(list.count(), 0);
        TCustomContent content;
        content.Add({QStringLiteral("a"), QStringLiteral("1")});
        content.Add({QStringLiteral("b"), QStringLiteral("2")});
        list.ShowCustomContent(&content);
        list.ShowCustomContent(&content); // appends, does not replace
        QCOMPARE(list.count(), 4);
        // The rows are now a=1, b=2, a=1, b=2. Changing the value in row 3 and removing row 0
        // leaves b=2, a=1, b=changed, which also shows that the appended rows are independent of
        // the first two.
        QVERIFY(list.setData(list.index(3, TCustomList::ValueColumn), QStringLiteral("changed")));
        QCOMPARE(list.data(list.index(2, TCustomList::KeyColumn)).toString(), QStringLiteral("a"));
        QVERIFY(list.removeRows(0, 1));
        QCOMPARE(entries(list.GatherCustomContent()), QList<TCustomInfo>({{"b", "2"}, {"a", "1"}, {"b", "changed"}}));
    }

    void inAppTextTables()
    {
        const auto &menus = InAppMenuTexts();
        const auto &infos = InAppInformationTexts();
        QCOMPARE(int(menus.size()), 26);
        QCOMPARE(int(infos.size()), 12);
        // The wording and the property name need not agree: the text Home belongs to in_Cover.
        QCOMPARE(QString::fromLatin1(menus[4].sourceText), QStringLiteral("Home"));
        QCOMPARE(QString::fromLatin1(menus[4].property), QStringLiteral("in_Cover"));
        QCOMPARE(menus[4].previewLabels, QStringList({"lblCoverShow"}));
        QCOMPARE(menus[5].previewLabels, QStringList({"lblAuthorShow", "lblAuthorPreviewTitle"}));
        QVERIFY(menus[10].previewLabels.isEmpty());
        QVERIFY(menus[11].previewLabels.isEmpty());
        QCOMPARE(QString::fromLatin1(menus[11].sourceText), QStringLiteral("Add bookmark"));
        // A setting is a pointer to a member of TUser, so a row can be tied to its exact field
        // here and used to write that field in the tests below.
        QVERIFY(menus[11].setting == &TUser::in_AddBookmark);
        QCOMPARE(QString::fromLatin1(infos[8].property), QStringLiteral("in_Delbookmark"));
        // The property and the settings member differ in letter case, so neither name can be
        // derived from the other.
        QVERIFY(infos[8].setting == &TUser::in_DelBookMark);
        QCOMPARE(QString::fromLatin1(infos[2].sourceText),
                 QStringLiteral("Bitmap size exceeds VM budget, you can close other applications or "
                                "reboot to free memory."));
        for (const auto &row : infos)
            QVERIFY(row.previewLabels.isEmpty());

        // 38 distinct properties, each a text of the configuration.
        QSet<QString> properties;
        TCoverConfig config;
        for (const auto *rows : {&menus, &infos})
            for (const TInAppTextRow &row : *rows) {
                properties.insert(QString::fromLatin1(row.property));
                QVERIFY(config.setInAppText(QString::fromLatin1(row.property), QStringLiteral("v")));
            }
        // The set drops duplicates. 26 menu rows and 12 information rows give 38 names only if no
        // property occurs twice.
        QCOMPARE(properties.size(), 38);
        // The configuration does have an author, but it is not an in-app text, so access by name
        // refuses to set it and reads it as empty.
        QVERIFY(!config.setInAppText(QStringLiteral("author"), QStringLiteral("x")));
        QVERIFY(config.inAppText(QStringLiteral("author")).isEmpty());
    }

    void gatherCoverConfigCopiesTheSettings()
    {
        TUser user(path(QStringLiteral("UserConfig")));
        int n = 0;
        // Gives each setting its own text, from "text 0" to "text 37", so two fields swapped in
        // the copy would be noticed.
        for (const auto *rows : {&InAppMenuTexts(), &InAppInformationTexts()})
            for (const TInAppTextRow &row : *rows)
                user.*row.setting = QStringLiteral("text %1").arg(n++);
        user.addCover = false;
        user.showAuthor = false;
        user.showBlog = true;
        user.showContact = true;
        user.coverPath = QStringLiteral("/c/cover.png");
        user.lockOrientation = true;
        user.orientationType = 1;
        user.needAudio = true;
        user.author = QStringLiteral("Au");
        user.website = QStringLiteral("https://w.example");
        user.description = QStringLiteral("line<br>line");
        user.blog_url = QStringLiteral("https://b.example");
        user.contact_email = QStringLiteral("m@example.org");
        TCustomContent custom;
        custom.Add({QStringLiteral("k"), QStringLiteral("v")});

        const TCoverConfig config = GatherCoverConfig(user, custom);
        // The second walk must visit the tables in the same order as the first for the numbers to
        // match again.
        n = 0;
        for (const auto *rows : {&InAppMenuTexts(), &InAppInformationTexts()})
            for (const TInAppTextRow &row : *rows)
                QCOMPARE(config.inAppText(QString::fromLatin1(row.property)), QStringLiteral("text %1").arg(n++));
        QCOMPARE(config.in_Addbookmark(), user.in_AddBookmark);
        QCOMPARE(config.in_Delbookmark(), user.in_DelBookMark);
        QCOMPARE(config.addCover(), false);
        QCOMPARE(config.showAuthor(), false);
        QCOMPARE(config.showBlog(), true);
        QCOMPARE(config.showContact(), true);
        QCOMPARE(config.coverPath(), user.coverPath);
        QCOMPARE(config.lockOrientation(), true);
        QCOMPARE(config.orientationType(), 1);
        QCOMPARE(config.needAudio(), true);
        QCOMPARE(config.author(), user.author);
        QCOMPARE(config.website(), user.website);
        QCOMPARE(config.description(), user.description);
        QCOMPARE(config.blog_url(), user.blog_url);
        QCOMPARE(config.contact_email(), user.contact_email);
        QCOMPARE(entries(config.customConfig()), entries(custom));

        // A configuration made without settings starts with empty texts, flags off, orientation 0
        // and no custom entries.
        const TCoverConfig fresh;
        QVERIFY(fresh.author().isEmpty() && !fresh.addCover() && fresh.orientationType() == 0);
        QCOMPARE(fresh.customConfig().Count(), 0);
    }

    // Texts the settings do not hold (a first start, a project file, which lacks sixteen of them)
    // take their source wording, so the app never shows a blank button; set texts are kept.
    void gatherCoverConfigFillsEmptyTexts()
    {
        TUser user(path(QStringLiteral("UserConfig")));
        user.in_Start = QStringLiteral("Los");
        // A text of spaces counts as empty and is replaced like one that was never set.
        user.in_Bookmarks = QStringLiteral("  ");
        const TCoverConfig config = GatherCoverConfig(user, TCustomContent());
        QCOMPARE(config.in_Start(), QStringLiteral("Los"));
        QCOMPARE(config.in_Bookmarks(), QStringLiteral("Bookmarks"));
        QCOMPARE(config.in_FlipSound(), QStringLiteral("Flip sound"));
        // The fallback is the wording from the table row, not a text formed from the property
        // name.
        QCOMPARE(config.in_Cover(), QStringLiteral("Home"));
        QCOMPARE(config.in_SetWallpaper(), QStringLiteral("Do you want to set this page as wallpaper?"));
        for (const auto *rows : {&InAppMenuTexts(), &InAppInformationTexts()})
            for (const TInAppTextRow &row : *rows)
                QVERIFY2(!config.inAppText(QString::fromLatin1(row.property)).trimmed().isEmpty(), row.property);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it for the program to link.
QTEST_MAIN(TestCoverConfig)
#include "tst_coverconfig.moc"
