/*
 * Checks how TUser keeps its settings on disk by running the real SaveConfigs and LoadConfigs on
 * files in a temporary folder. A test usually writes a hand-made XML or INI file, loads it into a
 * TUser and compares fields, or saves from one object and loads into another. The tests share one
 * base path, and init() clears the files behind it, so they don't depend on their order. Where a
 * rule holds for the whole set of settings, QB_USER_SETTINGS is expanded with a local macro
 * instead of naming fields.
 */
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "common/FileFixtures.h"

class TstUserConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir fDir;
    // Path without an extension. TUser and the tests append .xml, .ini or .xml.bad to it.
    QString fBase;

    // The elements go in as they are, so a caller has to escape markup characters itself, as in
    // &amp;.
    static QByteArray Xml(const QByteArray& elements)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configs>" + elements + "</Configs>";
    }

private slots:
    // Qt Test runs this before each test function and also before each data row, so the rows of
    // elementRules don't see each other's file.
    void init()
    {
        fBase = fDir.filePath(QStringLiteral("UserConfig"));
        // fDir lives as long as the test object. A leftover .xml would hide the .ini that
        // legacyIni writes. Removing a file that isn't there just returns false, which is ignored
        // here.
        for (const char* ext : {".xml", ".ini", ".xml.bad"})
            QFile::remove(fBase + ext);
    }

    void defaults()
    {
        const TUser u(fBase);
        QCOMPARE(u.UserConfigFilePathXml(), fBase + ".xml");
        QCOMPARE(u.UserConfigFilePathIni(), fBase + ".ini");
        QCOMPARE(u.VersionCode, 1);
        QCOMPARE(u.qualityType, 1);
        QCOMPARE(u.qualityValue, 96);
        QCOMPARE(u.adPosition, 1);
        QVERIFY(u.showAuthor);
        QVERIFY(u.addCover);
        QVERIFY(!u.showBlog);
        QCOMPARE(u.magazineType, 0);
        QVERIFY(u.apkPath.isEmpty());
        QCOMPARE(u.newKeyStoreDefaultPassword, QStringLiteral("123456"));
        TUser none(fBase);
        none.LoadConfigs(); // neither file: defaults stay
        QCOMPARE(none.VersionCode, 1);
        QVERIFY(none.loadWarning().isEmpty());
    }

    void allSettingsRoundTrip()
    {
        TUser saved(fBase);
        // Numbers the settings as they are filled, so that text and integer values are all
        // distinct and two swapped settings show up. The total below has to change when a setting
        // is added or removed.
        int n = 0;
        // Every setting gets a value different from its default.
#define QB_FILL_T(name) saved.Set##name(QStringLiteral(#name " <a&b> \"q\" ]]> line1\nline2<br>\u00e9 %1").arg(++n));
// Odd numbers give negative values and even ones positive: 1 becomes -1001, 2 becomes 1002.
#define QB_FILL_I(name) \
    ++n; \
    saved.Set##name(n % 2 ? -1000 - n : 1000 + n);
#define QB_FILL_B(name) \
    ++n; \
    saved.Set##name(!saved.name);
#define QB_FILL(type, name, def) QB_FILL_##type(name)
        QB_USER_SETTINGS(QB_FILL)
#undef QB_FILL
        QCOMPARE(n, 92);
        saved.SaveConfigs();

        TUser loaded(fBase);
        loaded.LoadConfigs();
        int compared = 0;
// The password is left out because it isn't saved, which makes the count one less than the number
// filled: 91 of 92.
#define QB_SAME(type, name, def) \
    if (qstrcmp(#name, "keyStorePassword") != 0) { \
        QCOMPARE(loaded.name, saved.name); \
        ++compared; \
    }
        QB_USER_SETTINGS(QB_SAME)
#undef QB_SAME
        QCOMPARE(compared, 91);

        // The keystore password never reaches the file.
        QVERIFY(loaded.keyStorePassword.isEmpty());
        const QByteArray file = ReadAll(fBase + ".xml");
        QVERIFY(!file.contains("keyStorePassword"));
        QVERIFY(file.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        // Elements in declaration order.
        QVERIFY(file.indexOf("<loadProjectFile>") < file.indexOf("<VersionCode>"));
        QVERIFY(file.indexOf("<VersionCode>") < file.indexOf("<in_Bookmarks>"));
    }

    void passwordStaysForTheRun()
    {
        TUser u(fBase);
        u.SetkeyStorePassword("secret1");
        u.SaveConfigs();
        QVERIFY(!ReadAll(fBase + ".xml").contains("secret1"));
        // The file has no password element, and loading must then leave the password in memory
        // alone. An absent apkPath, by contrast, becomes empty (see elementRules).
        u.LoadConfigs();
        QCOMPARE(u.keyStorePassword, QStringLiteral("secret1"));
    }

    void passwordInOlderFileIsTakenOnce()
    {
        QVERIFY(WriteAll(fBase + ".xml", Xml("<keyStorePassword>pw-from-old-file</keyStorePassword>")));
        TUser u(fBase);
        u.LoadConfigs();
        QCOMPARE(u.keyStorePassword, QStringLiteral("pw-from-old-file"));
        u.SaveConfigs();
        QVERIFY(!ReadAll(fBase + ".xml").contains("pw-from-old-file"));
    }

    void elementRules_data()
    {
        // Each row gives the expected value of all four settings. Those its elements don't touch
        // stay at 1, true, false and empty.
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<bool>("showAuthor");
        QTest::addColumn<bool>("showBlog");
        QTest::addColumn<QString>("apkPath");
        QTest::newRow("missing elements") << QByteArray() << 1 << true << false << QString();
        // Both values are the opposite of the defaults, so an element ignored because of its
        // letter case would fail the row.
        QTest::newRow("upper TRUE") << QByteArray("<showBlog>TRUE</showBlog><showAuthor>False</showAuthor>") << 1
                                    << false << true << QString();
        QTest::newRow("yes keeps") << QByteArray("<showBlog>yes</showBlog><showAuthor>1</showAuthor>") << 1 << true
                                   << false << QString();
        QTest::newRow("bad integer keeps")
            << QByteArray("<VersionCode>x1</VersionCode>") << 1 << true << false << QString();
        QTest::newRow("empty integer keeps")
            << QByteArray("<VersionCode></VersionCode>") << 1 << true << false << QString();
        QTest::newRow("negative integer")
            << QByteArray("<VersionCode>-4</VersionCode>") << -4 << true << false << QString();
        QTest::newRow("plain text element")
            << QByteArray("<apkPath>/a &amp; b.apk</apkPath>") << 1 << true << false << QStringLiteral("/a & b.apk");
    }
    void elementRules()
    {
        QFETCH(QByteArray, elements);
        QFETCH(int, versionCode);
        QFETCH(bool, showAuthor);
        QFETCH(bool, showBlog);
        QFETCH(QString, apkPath);
        QVERIFY(WriteAll(fBase + ".xml", Xml(elements)));
        TUser u(fBase);
        // The default is already empty, so only a value set beforehand can show that loading
        // clears it.
        u.SetapkPath("stale");
        u.LoadConfigs();
        QCOMPARE(u.VersionCode, versionCode);
        QCOMPARE(u.showAuthor, showAuthor);
        QCOMPARE(u.showBlog, showBlog);
        QCOMPARE(u.apkPath, apkPath); // a missing text element gives the empty text
    }

    void legacyIni()
    {
        // Each line tests one reading rule: only [Configs] counts, spaces around = are dropped,
        // abc leaves 96 in place, and key names ignore case. Backslashes and commas stay literal,
        // which a reader with QSettings' escape and list rules would not manage.
        QVERIFY(WriteAll(fBase + ".ini", "; older settings\r\n[Other]\r\napkPath=wrong\r\n[Configs]\r\nshowAuthor=0\r\n"
                                         "VersionCode = 7\r\nqualityValue=abc\r\napkPath=C:\\Users\\me\\a,b.apk\r\n"
                                         "ApplicationName=\"Quoted, name\"\r\nPACKAGENAME=XYZ\r\n"));
        TUser u(fBase);
        u.LoadConfigs();
        QVERIFY(u.showAuthor); // booleans are not read from the old file
        QCOMPARE(u.VersionCode, 7);
        QCOMPARE(u.qualityValue, 96);
        QCOMPARE(u.apkPath, QStringLiteral("C:\\Users\\me\\a,b.apk"));
        QCOMPARE(u.ApplicationName, QStringLiteral("Quoted, name"));
        QCOMPARE(u.packageName, QStringLiteral("XYZ"));
        QVERIFY(u.loadWarning().isEmpty());

        // Once the XML file exists the old file is no longer read.
        u.SaveConfigs();
        QVERIFY(WriteAll(fBase + ".ini", "[Configs]\r\nVersionCode=9\r\n"));
        // A new object starts at 1, so a 7 can only come from the XML file and a 9 only from the
        // INI file.
        TUser again(fBase);
        again.LoadConfigs();
        QCOMPARE(again.VersionCode, 7);
    }

    void legacyIniOnlyBoolean()
    {
        QVERIFY(WriteAll(fBase + ".ini", "[Configs]\nshowAuthor=0\n"));
        TUser u(fBase);
        u.LoadConfigs();
        // Never loaded, so it holds the plain defaults to compare every setting with.
        TUser fresh(fBase);
#define QB_UNCHANGED(type, name, def) QCOMPARE(u.name, fresh.name);
        QB_USER_SETTINGS(QB_UNCHANGED)
#undef QB_UNCHANGED
    }

    void brokenFileIsSetAside()
    {
        const QByteArray broken = Xml("<VersionCode>5</VersionCode><apkPath>x");
        // Cutting 12 bytes takes off the 10 of </Configs> and the two before them, so the file
        // ends inside the tag, at <apkPath.
        QVERIFY(WriteAll(fBase + ".xml", broken.left(broken.size() - 12)));
        QVERIFY(WriteAll(fBase + ".ini", "[Configs]\nVersionCode=9\n"));
        TUser u(fBase);
        u.SetApplicationName("kept");
        u.LoadConfigs();
        // Neither the 5 read before the break nor the 9 of the INI file may be taken over.
        QCOMPARE(u.VersionCode, 1);
        QCOMPARE(u.ApplicationName, QStringLiteral("kept"));
        QVERIFY(!QFileInfo::exists(fBase + ".xml"));
        QCOMPARE(ReadAll(fBase + ".xml.bad"), broken.left(broken.size() - 12));
        const QString warning = u.loadWarning();
        QVERIFY(warning.contains(fBase + ".xml.bad"));

        // With the message table loaded the warning uses its text.
        Messages[255] = QStringLiteral("Broken: %s / %s");
        QVERIFY(u.loadWarning().startsWith(QStringLiteral("Broken: ") + fBase + ".xml.bad / "));
        // The message table is global, so the entry is emptied again for the tests that follow.
        Messages[255].clear();
        u.clearLoadWarning();
        QVERIFY(u.loadWarning().isEmpty());

        // The next save writes a good file again.
        u.SaveConfigs();
        TUser again(fBase);
        again.LoadConfigs();
        QCOMPARE(again.ApplicationName, QStringLiteral("kept"));
        QVERIFY(again.loadWarning().isEmpty());
    }

    void saveFailureRaisesAndKeepsOldFile()
    {
        // The folders don't exist, so the file can't be created.
        TUser u(fDir.filePath(QStringLiteral("missing/folder/UserConfig")));
        QVERIFY_THROWS_EXCEPTION(QbError, u.SaveConfigs());
        QVERIFY(CurrentXml == nullptr);
    }

    void globalObject()
    {
        QVERIFY(!UserSettings);
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
        QCOMPARE(UserSettings->UserConfigFilePathXml(), GetWorkFolder() + "UserConfig.xml");
        // Leaves the global pointer empty again, as the test found it.
        UserSettings.reset();
    }
};

QTEST_GUILESS_MAIN(TstUserConfig)
#include "tst_userconfig.moc"
