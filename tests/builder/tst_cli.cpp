// quillbox-build end to end: a saved project (moved to another folder) becomes an APK that the
// real Android tools accept; usage errors, password sources and failures.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uProjectFile.h"

#include <QDomDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

using Result = ProgramResult;

// The passwords come from env only, never from the environment the tests run in.
Result runCli(const QStringList &args, QMap<QString, QString> env = {}, const QByteArray &input = QByteArray())
{
    for (const char *password : {"QUILLBOX_STORE_PASSWORD", "QUILLBOX_KEY_PASSWORD"}) {
        if (!env.contains(password))
            env.insert(password, QString());
    }
    return runProgram(GetExeFolder() + "quillbox-build", args, env, input);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fStore;
    QString fProject; // a project whose folder was moved after saving

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY2(QFileInfo::exists(GetExeFolder() + "quillbox-build"), "build the quillbox-build target first");
        fStore = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(fStore, "release", "secret1", "secret1"));

        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("saved")));
        TUser &s = *mag.settings;
        s.magazineType = 1;
        s.admobPublishId = "ca-pub-7";
        s.addCover = true;
        s.coverPath = mag.dir + "cover.jpg";
        s.author = "Ann Author";
        // Icon paths are kept as stored (not relocated), so they lie outside the moved folder.
        QVERIFY(QDir().mkpath(fTmp.filePath("icons")));
        QVERIFY(QFile::copy(mag.dir + "load.jpg", fTmp.filePath("icons/load.jpg")));
        QVERIFY(QFile::copy(mag.dir + "icon.png", fTmp.filePath("icons/icon.png")));
        s.loadingIcon = fTmp.filePath("icons/load.jpg");
        s.applicationIcon = fTmp.filePath("icons/icon.png");
        TCustomContent custom;
        custom.Add({"Issue", "7"});
        QVERIFY(WriteProjectFile(mag.dir + "magazine.xml", s, custom, mag.pages));
        // Moved whole: every stored path is found again by its file name.
        QVERIFY(QDir().rename(fTmp.filePath("saved"), fTmp.filePath("moved")));
        fProject = fTmp.filePath("moved/magazine.xml");
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("no --out or --bundle") << QStringList{"p.xml", "--keystore", "k", "--alias", "a"} << 2;
        QTest::newRow("--bundle without a file")
            << QStringList{"p.xml", "--keystore", "k", "--alias", "a", "--bundle"} << 2;
        QTest::newRow("bad ad position") << QStringList{"p.xml", "--keystore",    "k",   "--alias", "a", "--out",
                                                        "x.apk", "--ad-position", "left"}
                                         << 2;
        QTest::newRow("unknown option") << QStringList{"p.xml", "--storepass", "x"} << 2;
        QTest::newRow("two projects") << QStringList{"p.xml", "q.xml", "--keystore", "k", "--alias", "a", "--out", "x"}
                                      << 2;
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const Result r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
        const QString usage =
            "Usage: quillbox-build PROJECT.xml --keystore FILE --alias NAME --out APK [--ad-position top|bottom]";
        QVERIFY((exitCode == 0 ? r.out : r.err).contains(usage));
    }

    void version()
    {
        for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
            const Result r = runCli({option});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.out, "quillbox-build " + GetVersionText().trimmed() + "\n");
        }
    }

    void buildsAnApk()
    {
        const QString apk = fTmp.filePath("out/magazine.apk");
        const Result r =
            runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk, "--ad-position", "top"},
                   {{"QUILLBOX_STORE_PASSWORD", "secret1"}});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        for (int i = 1; i <= 10; ++i)
            QVERIFY2(r.out.contains(QStringLiteral("[%1/10] ").arg(i)), qPrintable(r.out));
        QVERIFY(!r.out.contains("secret1") && !r.err.contains("secret1"));

        int code = -1;
        QString out = run({"aapt", "dump", "badging", apk}, QString(), &code);
        QVERIFY2(out.contains("package: name='com.mycompany.mag.weekly' versionCode='300' versionName='3.0'"),
                 qPrintable(out));
        QVERIFY(out.contains("application-label:'Quillbox Test Mag'"));
        QVERIFY2(out.contains("targetSdkVersion:'36'"), qPrintable(out));
        out = run({"apksigner", "verify", "-v", apk}, QString(), &code);
        QVERIFY2(code == 0 && out.contains("v2 scheme (APK Signature Scheme v2): true")
                     && out.contains("v3 scheme (APK Signature Scheme v3): true"),
                 qPrintable(out));
        out = run({"zipalign", "-c", "4", apk}, QString(), &code);
        QCOMPARE(code, 0);

        QDomDocument doc;
        doc.setContent(run({"unzip", "-p", apk, "assets/images.xml"}));
        const QDomElement images = doc.documentElement();
        QCOMPARE(images.attribute("adPosition"), QString("0"));
        QCOMPARE(images.attribute("publishId"), QString("ca-pub-7"));
        QCOMPARE(images.elementsByTagName("image").size(), 4);
        doc.setContent(run({"unzip", "-p", apk, "assets/cover.xml"}));
        QCOMPARE(doc.documentElement().firstChildElement("author").text(), QString("Ann Author"));
        // The project holds no in-app texts (and cannot hold sixteen of them): the app gets their
        // source wording, never a blank button.
        const QDomNodeList texts = doc.documentElement().firstChildElement("international").childNodes();
        QCOMPARE(texts.size(), 38);
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(!texts.at(i).toElement().text().trimmed().isEmpty(), qPrintable(texts.at(i).nodeName()));
        const QDomElement international = doc.documentElement().firstChildElement("international");
        QCOMPARE(international.firstChildElement("flipSound").text(), QString("Flip sound"));
        QCOMPARE(international.firstChildElement("cover").text(), QString("Home"));
        QCOMPARE(doc.documentElement().firstChildElement("custom").firstChildElement("property").attribute("key"),
                 QString("Issue"));
        QVERIFY(run({"unzip", "-l", apk}).contains("assets/pdffile1.pdf"));
    }

    // The app bundle alone: no APK is written, and the bundle is signed.
    void buildsABundle()
    {
        const QString aab = fTmp.filePath("store/magazine.aab");
        const Result r = runCli({fProject, "--keystore", fStore, "--alias", "release", "--bundle", aab},
                                {{"QUILLBOX_STORE_PASSWORD", "secret1"}});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains("[9/10] Making and signing the app bundle") && r.out.contains("[10/10] "),
                 qPrintable(r.out));
        QVERIFY(QFileInfo::exists(aab));
        QCOMPARE(QDir(fTmp.filePath("store")).entryList(QDir::Files), QStringList{"magazine.aab"});
        int code = -1;
        const QString out = run({"jarsigner", "-verify", aab}, QString(), &code);
        QVERIFY2(code == 0 && out.contains("jar verified."), qPrintable(out));
        const QString listing = run({"unzip", "-l", aab});
        QVERIFY(listing.contains("BundleConfig.pb") && listing.contains("base/manifest/AndroidManifest.xml")
                && listing.contains("base/assets/pdffile1.pdf"));
    }

    // An output named like a file of the app (the unsigned APK used to be made under that name
    // inside the build folder, replacing the app's own file) still holds the whole app.
    void outputNamedLikeAnAppFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("classes.dex") << "classes.dex";
        QTest::newRow("AndroidManifest.xml") << "AndroidManifest.xml";
    }
    void outputNamedLikeAnAppFile()
    {
        QFETCH(QString, name);
        const QString apk = fTmp.filePath("named/" + name);
        const Result r = runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk},
                                {{"QUILLBOX_STORE_PASSWORD", "secret1"}});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString entries = run({"unzip", "-l", apk});
        QVERIFY2(entries.contains(" AndroidManifest.xml\n") && entries.contains(" classes.dex\n"), qPrintable(entries));
        int code = -1;
        const QString out = run({"apksigner", "verify", apk}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

    // The passwords reach the signing tools only: a RecordingJavaStandIn first on PATH (it notes
    // its arguments and environment, then runs the real java) sees the runtime search start
    // without them, and no Java child sees the variables the passwords came in.
    void passwordsStayOutOfOtherChildren_recordingJavaStandIn()
    {
        const QString bin = fTmp.filePath("standin-bin");
        QVERIFY(QDir().mkpath(bin));
        const QString record = fTmp.filePath("java-environment.txt");
        const QString realJava = QStandardPaths::findExecutable("java");
        QVERIFY(!realJava.isEmpty());
        QVERIFY(WriteAll(bin + "/java", QStringLiteral("#!/bin/sh\n{ echo \"ARGS $*\"; env; echo END; } >> '%1'\n"
                                                       "exec '%2' \"$@\"\n")
                                            .arg(record, realJava)
                                            .toUtf8()));
        QVERIFY(QFile::setPermissions(bin + "/java", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString apk = fTmp.filePath("env/out.apk");
        const Result r = runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk},
                                {{"QUILLBOX_STORE_PASSWORD", "secret1"},
                                 {"QUILLBOX_KEY_PASSWORD", "secret1"},
                                 {"PATH", bin + ":" + qEnvironmentVariable("PATH")}});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QStringList runs = QString::fromUtf8(ReadAll(record)).split("END\n", Qt::SkipEmptyParts);
        bool searched = false;
        for (const QString &run : runs) {
            QVERIFY2(!run.contains("QUILLBOX_"), qPrintable(run.section('\n', 0, 0)));
            if (run.contains("FindJava.jar")) {
                searched = true;
                QVERIFY2(!run.contains("secret1"), qPrintable(run.section('\n', 0, 0)));
            }
        }
        QVERIFY2(searched, "the runtime search did not run through the stand-in");
    }

    void passwordsFromStandardInput()
    {
        const QString apk = fTmp.filePath("stdin.apk");
        Result r =
            runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk}, {}, "secret1\nsecret1\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(QFileInfo::exists(apk));
        // One line only: the key password is the store password.
        r = runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk}, {}, "secret1\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QDomDocument doc;
        doc.setContent(run({"unzip", "-p", apk, "assets/images.xml"}));
        QCOMPARE(doc.documentElement().attribute("adPosition"), QString("1")); // bottom by default
    }

    void failures_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("wrong password") << "moved/magazine.xml"
                                        << "wrong12"
                                        << "password was incorrect";
        QTest::newRow("missing project") << "nowhere/magazine.xml"
                                         << "secret1"
                                         << "";
    }

    void failures()
    {
        QFETCH(QString, project);
        QFETCH(QString, password);
        QFETCH(QString, errorPart);
        const QString apk = fTmp.filePath("kept.apk");
        QVERIFY(WriteAll(apk, "previous build"));
        const Result r = runCli({fTmp.filePath(project), "--keystore", fStore, "--alias", "release", "--out", apk},
                                {{"QUILLBOX_STORE_PASSWORD", password}});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.trimmed().isEmpty());
        QVERIFY2(r.err.contains(errorPart), qPrintable(r.err));
        QVERIFY(!r.err.contains(password) || password == "secret1");
        QCOMPARE(ReadAll(apk), QByteArray("previous build"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
