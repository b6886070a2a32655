// Keystores, passwords, signing and aligning with the program's Java tools and the real JDK,
// zipalign, jarsigner and apksigner; the Java runtime discovery.
#include "BuilderFixtures.h"
#include "uFindJre.h"
#include "uKeyTool.h"
#include "uLanguage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// The permission bits of a file or folder; -1 when it is missing.
int ModeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestKeyTool : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fStore; // PKCS12 made by our KeyTool.jar, alias "release", password "secret1"

    // A small APK: the test manifest compiled by aapt plus a stored asset.
    QString makeApk(const QString &name)
    {
        const QString dir = fTmp.filePath("apk_" + name);
        if (compileManifest(dir).isEmpty())
            return QString();
        WriteAll(dir + "/assets/page1.jpg", QByteArray(50000, 'p'));
        run({"zip", "-q", "-0", dir + "/res.apk", "assets/page1.jpg"}, dir);
        const QString apk = fTmp.filePath(name + ".apk");
        QFile::remove(apk);
        QFile::copy(dir + "/res.apk", apk);
        return apk;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        QVERIFY(QFileInfo::exists(GetExeFolder() + "Tools/KeyTool.jar"));
        TKeyTool tool;
        QVERIFY(QFileInfo(tool.KeyRootPath()).isDir());
        QCOMPARE(tool.Validity(), 25);
        fStore = fTmp.filePath("Release.key");
        tool.setKeyPath(fStore);
        tool.setKeyPassword("secret1");
        tool.setCreatorName("Ann O'Neil, Jr.");
        tool.setOrganizationalUnit("Print + Web");
        tool.setOrganizational("Acme \"Magazines\"");
        tool.setCityOrLocality("Back\\slash");
        tool.setStateOrProvince("");
        tool.setCountryCode("DE");
        tool.CreateKey();
        QCOMPARE(tool.KeyName(), QString("release"));
        QVERIFY(QFileInfo::exists(fStore));
    }

    // The real keytool reads every field back separately, special characters included, and
    // sees the key the wizard asked for.
    void createdKeyHasItsFields()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FX_PASS", "secret1");
        const QString out =
            run({"keytool", "-list", "-v", "-keystore", fStore, "-storepass:env", "FX_PASS"}, QString(), nullptr, env);
        QVERIFY2(out.contains("Alias name: release"), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("CN=\"Ann O'Neil, Jr.\"")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("OU=Print + Web")) || out.contains(QStringLiteral("OU=\"Print + Web\"")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("C=DE")), qPrintable(out));
        QVERIFY(out.contains("Signature algorithm name: SHA256withRSA"));
        QVERIFY(out.contains("2048-bit RSA key"));
        // 25 years of 365 days: early in January the leap days put the end in the year before.
        QVERIFY2(out.contains(QString::number(QDate::currentDate().addDays(25 * 365).year())), qPrintable(out));
    }

    void distinguishedName()
    {
        TKeyTool tool;
        tool.setCreatorName("a,b");
        tool.setOrganizationalUnit("c+d");
        tool.setOrganizational("e\"f");
        tool.setCityOrLocality("g\\h");
        tool.setStateOrProvince("i");
        tool.setCountryCode("XX");
        QCOMPARE(tool.DistinguishedName(), QString("CN=a\\,b, OU=c\\+d, O=e\\\"f, L=g\\\\h, ST=i, C=XX"));
    }

    // A copied keystore is open to offline password guessing: the Keys/ folder and every
    // keystore the program writes are its owner's alone, whatever the umask would give.
    void keysAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("keysWereOpen");
        QTest::addColumn<bool>("storeInKeys");
        QTest::newRow("new Keys/, keystore inside") << false << true;
        QTest::newRow("Keys/ made open before, keystore elsewhere") << true << false;
    }
    void keysAreTheOwnersAlone()
    {
        QFETCH(bool, keysWereOpen);
        QFETCH(bool, storeInKeys);
        const mode_t umaskBefore = ::umask(022);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        const QString keys = GetWorkFolder() + "Keys/";
        DeleteFolder(keys);
        if (keysWereOpen) {
            QVERIFY(QDir().mkpath(keys));
            QCOMPARE(::chmod(QFile::encodeName(keys).constData(), 0755), 0);
        }
        TKeyTool tool;
        QCOMPARE(tool.KeyRootPath(), keys);
        QCOMPARE(ModeOf(keys), 0700);

        const QString store = storeInKeys ? keys + "Fresh.key" : fTmp.filePath("elsewhere/Fresh.key");
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        QFile::remove(store);
        tool.setKeyPath(store);
        tool.setKeyPassword("secret1");
        tool.setCreatorName("Ann");
        tool.CreateKey();
        QCOMPARE(ModeOf(store), 0600);
        QVERIFY(tool.ValidateStorePassword(store, "secret1"));
    }

    void passwordsAndKeyList()
    {
        TKeyTool tool;
        QVERIFY(tool.ValidateStorePassword(fStore, "secret1"));
        QVERIFY(!tool.ValidateStorePassword(fStore, "wrong12"));
        QVERIFY(!tool.ValidateStorePassword(fTmp.filePath("missing.key"), "secret1"));
        // PKCS12 stores refuse the JDK's -keypasswd; ours answers it.
        QVERIFY(tool.ValidateKeyPassword(fStore, "secret1", "release", "secret1"));
        QVERIFY(!tool.ValidateKeyPassword(fStore, "secret1", "release", "wrong12"));
        QVERIFY(!tool.ValidateKeyPassword(fStore, "secret1", "nokey", "secret1"));
        QStringList keys{"kept"};
        tool.GetKeyList(fStore, "secret1", &keys);
        QCOMPARE(keys, QStringList({"kept", "release"}));
        keys.clear();
        tool.GetKeyList(fStore, "wrong12", &keys);
        QVERIFY(keys.isEmpty());
        tool.GetKeyList(fStore, "secret1", nullptr);

        // A JKS store from the real keytool with two keys and a key password of its own.
        const QString jks = fTmp.filePath("two.jks");
        QVERIFY(makeKeystore(jks, "first", "storepw", "keypw1", "JKS"));
        QVERIFY(makeKeystore(jks, "second", "storepw", "keypw2", "JKS"));
        keys.clear();
        tool.GetKeyList(jks, "storepw", &keys);
        QCOMPARE(keys, QStringList({"first", "second"}));
        QVERIFY(tool.ValidateKeyPassword(jks, "storepw", "second", "keypw2"));
        QVERIFY(!tool.ValidateKeyPassword(jks, "storepw", "second", "keypw1"));
        // Checking never rewrites the store.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FX_PASS", "storepw");
        QVERIFY(run({"keytool", "-list", "-keystore", jks, "-storepass:env", "FX_PASS"}, QString(), nullptr, env)
                    .contains("Keystore type: JKS"));
    }

    // Aligned first, then signed with the v1, v2 and v3 schemes: the real Android tools accept
    // the result, for keystores of both types.
    void signAndAlign_data()
    {
        QTest::addColumn<QString>("storeType");
        QTest::newRow("PKCS12 of our key tool") << "";
        QTest::newRow("JKS of the JDK's keytool") << "JKS";
    }

    void signAndAlign()
    {
        QFETCH(QString, storeType);
        QString store = fStore;
        if (!storeType.isEmpty()) {
            store = fTmp.filePath("old-" + storeType + ".keystore");
            QFile::remove(store);
            QVERIFY(makeKeystore(store, "release", "secret1", "secret2", storeType));
        }
        const QString keyPass = storeType.isEmpty() ? "secret1" : "secret2";
        // A file name holding the words callers look for must not make a good signing fail.
        const QString apk = makeApk("unsigned-jarsigner-Exception");
        QVERIFY(!apk.isEmpty());
        const QString dest = fTmp.filePath("out/signed.apk");
        QDir().mkpath(fTmp.filePath("out"));
        TJarSigner signer;
        signer.signApkFile(store, "secret1", "release", keyPass, apk, dest);
        QVERIFY(!QFileInfo::exists(apk));
        QVERIFY(!QFileInfo::exists(apk + ".aligned"));
        QVERIFY(!QFileInfo::exists(dest + ".part"));
        QCOMPARE(QDir(fTmp.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"signed.apk"});
        int code = -1;
        QString out = run({"apksigner", "verify", "-v", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        for (const char *scheme : {"v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                   "v3 scheme (APK Signature Scheme v3): true"})
            QVERIFY2(out.contains(scheme), qPrintable(out));
        out = run({"zipalign", "-c", "-v", "4", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

    // In a folder others can write to, a link planted where the signed file used to be written
    // (destination + ".part") must not make signing overwrite the file it points to.
    void plantedLinkBesideTheDestinationIsNotFollowed()
    {
        const QString apk = makeApk("planted");
        QVERIFY(!apk.isEmpty());
        QDir().mkpath(fTmp.filePath("shared"));
        const QString victim = fTmp.filePath("victim.txt");
        QVERIFY(WriteAll(victim, "someone else's file"));
        const QString dest = fTmp.filePath("shared/app.apk");
        QVERIFY(QFile::link(victim, dest + ".part"));
        TJarSigner signer;
        signer.signApkFile(fStore, "secret1", "release", "secret1", apk, dest);
        QCOMPARE(ReadAll(victim), QByteArray("someone else's file"));
        int code = -1;
        const QString out = run({"apksigner", "verify", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

    // Without the aligner no APK that Android installs can be made: an error, not an
    // unaligned copy.
    void missingAlignerIsAnError()
    {
        const QString tools = fTmp.filePath("tools-no-align/");
        QDir().mkpath(tools);
        QVERIFY(QFile::link(GetExeFolder() + "Tools/apksigner.jar", tools + "apksigner.jar"));
        const QString apk = makeApk("copyme");
        const QString dest = fTmp.filePath("copied.apk");
        WriteAll(dest, "an older build");
        try {
            TJarSigner(tools).signApkFile(fStore, "secret1", "release", "secret1", apk, dest);
            QFAIL("no error");
        } catch (const QbError &e) {
            QCOMPARE(e.text(), Msg(128, apk, tools + "zipalign is missing."));
        }
        QCOMPARE(ReadAll(dest), QByteArray("an older build"));
        QVERIFY(QFileInfo::exists(apk));
    }

    void failuresKeepTheOldDestination_data()
    {
        QTest::addColumn<QString>("storePass");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("keyPass");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("wrong store password") << "wrong12"
                                              << "release"
                                              << "secret1"
                                              << "password was incorrect";
        QTest::newRow("wrong key password") << "secret1"
                                            << "release"
                                            << "wrong12"
                                            << "Wrong password?";
        QTest::newRow("unknown alias") << "secret1"
                                       << "nobody"
                                       << "secret1"
                                       << "\"nobody\" does not contain a key";
    }

    void failuresKeepTheOldDestination()
    {
        QFETCH(QString, storePass);
        QFETCH(QString, alias);
        QFETCH(QString, keyPass);
        QFETCH(QString, errorPart);
        const QString apk = makeApk("failing");
        const QString dest = fTmp.filePath("kept.apk");
        QVERIFY(WriteAll(dest, "the previous build"));
        try {
            TJarSigner().signApkFile(fStore, storePass, alias, keyPass, apk, dest);
            QFAIL("signing did not fail");
        } catch (const QbError &e) {
            QVERIFY2(e.text().contains(errorPart), qPrintable(e.text()));
            QVERIFY(!e.text().contains(storePass == "wrong12" ? "wrong12" : "secret1"));
            QVERIFY2(!e.text().contains("\tat "), qPrintable(e.text())); // no Java stack frames
        }
        QCOMPARE(ReadAll(dest), QByteArray("the previous build"));
        QVERIFY(QFileInfo::exists(apk)); // left for inspection
    }

    void missingApk()
    {
        try {
            TJarSigner().signApkFile(fStore, "secret1", "release", "secret1", fTmp.filePath("none.apk"),
                                     fTmp.filePath("x.apk"));
            QFAIL("no error");
        } catch (const QbError &e) {
            QCOMPARE(e.text(), QStringLiteral("File \"%1\" not exists.").arg(fTmp.filePath("none.apk")));
        }
    }

    // The real aligner does not fail on a freshly signed APK, so a script stands in for it.
    void alignerFailureGivesMessage128_standInAligner()
    {
        const QString tools = fTmp.filePath("tools-bad-align/");
        QDir().mkpath(tools);
        QVERIFY(QFile::copy(GetExeFolder() + "Tools/JarSigner.jar", tools + "JarSigner.jar"));
        QVERIFY(WriteAll(tools + "zipalign", "#!/bin/sh\necho 'Verification FAILED'\nexit 1\n"));
        QFile::setPermissions(tools + "zipalign", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString apk = makeApk("badalign");
        const QString dest = fTmp.filePath("badalign-out.apk");
        QVERIFY(WriteAll(dest, "previous"));
        try {
            TJarSigner(tools).signApkFile(fStore, "secret1", "release", "secret1", apk, dest);
            QFAIL("no error");
        } catch (const QbError &e) {
            QCOMPARE(e.text(), Msg(128, apk, QString("Verification FAILED\n")));
        }
        QCOMPARE(ReadAll(dest), QByteArray("previous"));
        QVERIFY(!QFileInfo::exists(dest + ".part"));
    }

    void findJava()
    {
        const QStringList original = JavaCommand();
        // The runtime on PATH runs FindJava.jar: nothing to report, the command stays.
        QCOMPARE(FindJavaRuntime(), QString());
        QCOMPARE(JavaCommand(), original);

        // No runtime starts: the system's JVM folder supplies one.
        SetJavaCommand({fTmp.filePath("no-such-java"), "-jar"});
        const QString found = FindJavaRuntime();
        QVERIFY2(found.startsWith("/usr/lib/jvm/") && found.endsWith("/bin/java"), qPrintable(found));
        QCOMPARE(JavaCommand(), QStringList({found, "-jar"}));
        SetJavaCommand(original);
    }

    // No runtime older than the class files is installed, so a script stands in for one.
    void findJavaTooOld_standInRuntime()
    {
        const QStringList original = JavaCommand();
        const QString old = fTmp.filePath("oldjava");
        QVERIFY(WriteAll(old, "#!/bin/sh\necho 'Exception in thread \"main\" java.lang.UnsupportedClassVersionError: "
                              "FindJava has been compiled by a more recent version'\nexit 1\n"));
        QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetJavaCommand({old, "-jar"});
        QCOMPARE(FindJavaRuntime(), QString(kNeedJre6Up));
        QCOMPARE(JavaCommand(), QStringList({old, "-jar"}));
        SetJavaCommand(original);
    }

    void findJreFolder()
    {
        const QString pf = fTmp.filePath("programs/");
        QCOMPARE(FindJreFolder(pf), QString());
        QVERIFY(WriteAll(pf + "Java/jdk1.8.0/bin/java", "x")); // no "jre" in the name
        QVERIFY(QDir().mkpath(pf + "Java/JRE-empty/bin")); // no java inside
        QCOMPARE(FindJreFolder(pf), QString());
        QVERIFY(WriteAll(pf + "Java/jre1.8.0_401/bin/java", "x"));
        QVERIFY(WriteAll(pf + "Java/zz-jre/bin/java", "x"));
        QCOMPARE(FindJreFolder(pf.chopped(1)), pf + "Java/jre1.8.0_401/bin/java");
    }
};

QTEST_GUILESS_MAIN(TestKeyTool)
#include "tst_keytool.moc"
