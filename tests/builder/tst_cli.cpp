// quillbox-build end to end: a saved project (moved to another folder) becomes an APK that the
// real Android tools accept; usage errors, password sources and failures; projects, keys and
// outputs refused before any work; two builds at once; the web edition.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uBuildCheck.h"
#include "uLanguage.h"
#include "uProjectFile.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

using Result = ProgramResult;

// The passwords come from env only, never from the environment the tests run in.
QMap<QString, QString> cliEnvironment(QMap<QString, QString> env)
{
    for (const char *password : {"QUILLBOX_STORE_PASSWORD", "QUILLBOX_KEY_PASSWORD"}) {
        if (!env.contains(password))
            env.insert(password, QString());
    }
    return env;
}

Result runCli(const QStringList &args, const QMap<QString, QString> &env = {}, const QByteArray &input = QByteArray())
{
    return runProgram(GetExeFolder() + "quillbox-build", args, cliEnvironment(env), input);
}

bool startCli(QProcess &p, const QStringList &args, const QMap<QString, QString> &env)
{
    return startProgram(p, GetExeFolder() + "quillbox-build", args, cliEnvironment(env));
}

const QMap<QString, QString> kPassword{{"QUILLBOX_STORE_PASSWORD", "secret1"}};

// Name, size and CRC of every entry of an APK but its signature files: what the build wrote.
QStringList builtEntries(const QString &apk)
{
    QStringList entries;
    for (const QString &line : run({"unzip", "-v", apk}).split('\n')) {
        const QStringList columns = line.simplified().split(' ');
        // Length Method Size Cmpr Date Time CRC-32 Name
        if (columns.size() == 8 && columns[0].toLongLong() > 0 && !columns[7].startsWith("META-INF/"))
            entries << columns[7] + ' ' + columns[0] + ' ' + columns[6];
    }
    entries.sort();
    return entries;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fStore;
    QString fProject; // a project whose folder was moved after saving
    Magazine fMag; // its pages and settings, as saved
    TCustomContent fCustom;

    // Another project in the moved folder: the saved one with the settings changed and the pages
    // given (all of them by default).
    QString writeProject(const QString &name, const std::function<void(TUser &)> &change,
                         TImageInfoList pages = TImageInfoList())
    {
        TUser s = *fMag.settings;
        change(s);
        const QString path = fTmp.filePath("moved/" + name);
        if (!WriteProjectFile(path, s, fCustom, pages.empty() ? fMag.pages : pages))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        QVERIFY2(QFileInfo::exists(GetExeFolder() + "quillbox-build"), "build the quillbox-build target first");
        fStore = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(fStore, "release", "secret1", "secret1"));

        Magazine &mag = fMag;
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
        fCustom.Add({"Issue", "7"});
        QVERIFY(WriteProjectFile(mag.dir + "magazine.xml", s, fCustom, mag.pages));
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
        QTest::newRow("--web without a folder") << QStringList{"p.xml", "--web"} << 2;
        QTest::newRow("--web without a project") << QStringList{"--web", "site"} << 2;
        QTest::newRow("--web with a keystore") << QStringList{"p.xml", "--web", "site", "--keystore", "k"} << 2;
        QTest::newRow("--web with an APK") << QStringList{"p.xml", "--web", "site", "--out", "x.apk"} << 2;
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

    // The expected size comes first; above a store's limit a warning, and the build goes on.
    // The project's "keep originals" reaches the build: the large picture keeps its bytes.
    void sizeWarningDoesNotStopTheBuild()
    {
        const QString photo = fTmp.filePath("moved/heavy.jpg");
        QVERIFY(makeHeavyPicture(photo));
        TImageInfoPool pool;
        TImageInfo *page = pool.put(MakePageRecord(photo, 0, kPageFromImage, QString()));
        const QString project = writeProject("heavy.xml", [](TUser &s) { s.pageLongSide = 0; }, {page});
        const QString apk = fTmp.filePath("out/heavy.apk");
        const Result r = runCli({project, "--keystore", fStore, "--alias", "release", "--out", apk}, kPassword);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.startsWith("Loading ") && r.out.contains("Expected APK size: about 10"), qPrintable(r.out));
        QVERIFY2(r.err.contains("warning: " + Msg(322, 100)), qPrintable(r.err));
        QVERIFY(QFileInfo(apk).size() > 101 * 1024 * 1024);
        const QString entry = "assets/image1.jpg " + QString::number(QFileInfo(photo).size()) + ' ';
        QVERIFY2(builtEntries(apk).filter(entry).size() == 1, qPrintable(builtEntries(apk).join('\n')));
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
                                        << "keystore password: " + Msg(62);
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

    // A project that Android would not install, or whose files are not there, is refused before
    // any work: exit code 1, each bad field named with its value and rule, no APK.
    void badProjectsAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("prefix, name and version name") << "probe"
                                                       << QStringList{"package prefix \"org.x y.2z\": " + Msg(90),
                                                                      "package name \"1 bad-name\": " + Msg(90),
                                                                      "version name: " + Msg(82)};
        QTest::newRow("name with a hyphen") << "hyphen" << QStringList{"package name \"bad-name\": " + Msg(259)};
        QTest::newRow("version code 0") << "code" << QStringList{"version code \"0\": " + Msg(261, kMaxVersionCode)};
        QTest::newRow("magazine name of 288 characters")
            << "long" << QStringList{"magazine name \"" + QString(288, 'M') + "\": " + Msg(262, 240, 292)};
        QTest::newRow("ads without publisher id") << "ads" << QStringList{"AdMob publisher ID: " + Msg(78)};
        QTest::newRow("application icon gone")
            << "icon" << QStringList{"application icon \"" + fTmp.filePath("icons/gone.png") + "\": " + Msg(112)};
        const QString cover = fTmp.filePath("moved/gone.jpg");
        QTest::newRow("cover picture gone")
            << "cover" << QStringList{"cover picture \"" + cover + "\": " + Msg(93, cover).section('\n', 0, 0)};
    }

    void badProjectsAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, lines);
        const QString project = writeProject("bad-" + change + ".xml", [&](TUser &s) {
            if (change == "probe") {
                s.packageName = "1 bad-name";
                s.PackagePrefix = "org.x y.2z";
                s.VersionName = QString();
            } else if (change == "hyphen") {
                s.packageName = "bad-name";
            } else if (change == "code") {
                s.VersionCode = 0;
            } else if (change == "long") {
                s.ApplicationName = QString(288, 'M');
            } else if (change == "ads") {
                s.magazineType = 1;
                s.admobPublishId = QString();
            } else if (change == "icon") {
                s.applicationIcon = fTmp.filePath("icons/gone.png");
            } else if (change == "cover") {
                s.addCover = true;
                s.coverPath = fTmp.filePath("moved/gone.jpg");
            }
        });
        const QString apk = fTmp.filePath("refused/" + change + ".apk");
        const Result r = runCli({project, "--keystore", fStore, "--alias", "release", "--out", apk}, kPassword);
        QCOMPARE(r.exitCode, 1);
        for (const QString &line : lines)
            QVERIFY2(r.err.contains(line), qPrintable(r.err));
        QVERIFY2(!r.out.contains("[1/"), qPrintable(r.out));
        QVERIFY(!QFileInfo::exists(apk));
    }

    // An output that is one of the build's inputs (or of its other output) would be replaced
    // by the build: refused before any work, and the file stays as it was.
    void outputsThatAreInputsAreRefused_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("kept"); // the file that must stay unchanged, empty: none exists
        QTest::addColumn<QString>("role");
        const QString keystore = fTmp.filePath("release.key");
        QTest::newRow("--out is the keystore") << keystore << "" << keystore << Msg(kMsgRoleKeystore);
        QTest::newRow("--out links to the keystore")
            << fTmp.filePath("store-link.apk") << "" << keystore << Msg(kMsgRoleKeystore);
        QTest::newRow("--bundle is the keystore") << "" << keystore << keystore << Msg(kMsgRoleKeystore);
        QTest::newRow("--out is the project file") << fProject << "" << fProject << Msg(kMsgRoleProjectFile);
        QTest::newRow("--out is a page picture")
            << fTmp.filePath("moved/page2.png") << "" << fTmp.filePath("moved/page2.png") << Msg(274, 2);
        QTest::newRow("--out is a video of a page")
            << fTmp.filePath("moved/clip.mp4") << "" << fTmp.filePath("moved/clip.mp4") << Msg(277, 2);
        QTest::newRow("--out and --bundle one new file")
            << fTmp.filePath("same/app.apk") << fTmp.filePath("same/../same/app.apk") << "" << "";
    }

    void outputsThatAreInputsAreRefused()
    {
        QFETCH(QString, out);
        QFETCH(QString, bundle);
        QFETCH(QString, kept);
        QFETCH(QString, role);
        if (QFileInfo(out).fileName() == "store-link.apk" && !QFileInfo(out).isSymLink())
            QVERIFY(QFile::link(fTmp.filePath("release.key"), out));
        QDir().mkpath(fTmp.filePath("same"));
        const QByteArray before = kept.isEmpty() ? QByteArray() : ReadAll(kept);
        QStringList args{fProject, "--keystore", fTmp.filePath("release.key"), "--alias", "release"};
        if (!out.isEmpty())
            args << "--out" << out;
        if (!bundle.isEmpty())
            args << "--bundle" << bundle;
        const Result r = runCli(args, kPassword);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(!r.out.contains("[1/"), qPrintable(r.out));
        if (kept.isEmpty()) {
            QVERIFY2(r.err.contains(BuildFieldName(TBuildField::Bundle) + ": " + Msg(268, "").section('\n', 0, 0)),
                     qPrintable(r.err));
            QCOMPARE(QDir(fTmp.filePath("same")).entryList(QDir::Files), QStringList());
        } else {
            QVERIFY2(r.err.contains(role), qPrintable(r.err));
            QCOMPARE(ReadAll(kept), before);
        }
    }

    // The key named like the keystore file is chosen when no alias is given; an alias the
    // keystore does not hold is refused before any work.
    void keyChoice()
    {
        const QString apk = fTmp.filePath("chosen/magazine.apk");
        Result r = runCli({fProject, "--keystore", fStore, "--out", apk}, kPassword);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        int code = -1;
        const QString out = run({"apksigner", "verify", "--print-certs", apk}, QString(), &code);
        QVERIFY2(code == 0 && out.contains("CN=Test, O=Quillbox"), qPrintable(out));

        r = runCli({fProject, "--keystore", fStore, "--alias", "nosuch", "--out", apk + "2"}, kPassword);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(BuildFieldName(TBuildField::Key) + ": ") && r.err.contains("\"nosuch\"")
                     && r.err.contains("Its keys: release"),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(apk + "2"));
    }

    // A project that asks for a cover and names none (it has no <cover> at all) gets the
    // program's default cover.
    void projectWithoutCoverBuilds()
    {
        const QString project = writeProject("no-cover.xml", [](TUser &) {});
        QDomDocument doc;
        QVERIFY(doc.setContent(ReadAll(project)));
        const QDomElement cover = doc.documentElement().firstChildElement("cover");
        QVERIFY(!cover.isNull());
        doc.documentElement().removeChild(cover);
        QVERIFY(WriteAll(project, doc.toByteArray()));

        const QString apk = fTmp.filePath("no-cover/magazine.apk");
        const Result r = runCli({project, "--keystore", fStore, "--alias", "release", "--out", apk}, kPassword);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        doc.setContent(run({"unzip", "-p", apk, "assets/cover.xml"}));
        QCOMPARE(doc.documentElement().firstChildElement("addCover").text(), QString("true"));
        QImage shipped;
        const QByteArray picture = [&] {
            QProcess unzip;
            unzip.start("unzip", {"-p", apk, "assets/cover.png"});
            unzip.waitForFinished();
            return unzip.readAllStandardOutput();
        }();
        QVERIFY(shipped.loadFromData(picture));
        QCOMPARE(shipped.convertToFormat(QImage::Format_RGB32),
                 QImage(DefaultCoverPath()).convertToFormat(QImage::Format_RGB32));
    }

    // The web edition needs no keystore, no password and no Java or Android tool: its data files
    // are those the APK's assets hold, and it is written as a folder or a zip.
    void buildsTheWebEdition()
    {
        const QString apk = fTmp.filePath("web-apk/magazine.apk");
        Result r = runCli({fProject, "--keystore", fStore, "--alias", "release", "--out", apk}, kPassword);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString unpacked = fTmp.filePath("web-apk/unpacked/");
        int code = -1;
        run({"unzip", "-q", apk, "assets/*", "-d", unpacked}, QString(), &code);
        QCOMPARE(code, 0);

        const QString site = fTmp.filePath("web/site");
        // No Java either: no program is found on the path.
        r = runCli({fProject, "--web", site}, {{"PATH", "/nonexistent"}, {"JAVA_HOME", "/nonexistent"}});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString &out = r.out;
        for (int i = 1; i <= 6; ++i)
            QVERIFY2(out.contains(QStringLiteral("[%1/6] ").arg(i)), qPrintable(out));
        QVERIFY(out.contains("Written " + QDir::toNativeSeparators(site)));
        QDirIterator assets(unpacked + "assets", QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (assets.hasNext()) {
            const QString file = assets.next();
            const QString name = QDir(unpacked + "assets").relativeFilePath(file);
            QVERIFY2(ReadAll(site + "/" + name) == ReadAll(file), qPrintable(name));
            ++count;
        }
        QVERIFY(count > 5);
        for (const char *name : {"index.html", "sw.js", "manifest.webmanifest", "images.xml.js"})
            QVERIFY2(QFileInfo::exists(site + "/" + name), name);

        r = runCli({fProject, "--web", fTmp.filePath("web/site.zip")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains("[7/7] "));
        QVERIFY(run({"unzip", "-Z1", fTmp.filePath("web/site.zip")}).split('\n').contains("index.html"));

        // A folder of other files is not written over.
        MakeFile(fTmp.filePath("web/mine/letter.txt"), "mine");
        r = runCli({fProject, "--web", fTmp.filePath("web/mine")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(fTmp.filePath("web/mine"))), qPrintable(r.err));
        QCOMPARE(QDir(fTmp.filePath("web/mine")).entryList(QDir::Files), QStringList{"letter.txt"});
    }

    // A page whose picture is gone (the loader keeps it) stops the build before it starts,
    // naming the file.
    void missingPictureStopsTheBuild()
    {
        const QString folder = fTmp.filePath("missing/");
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : QDir(fTmp.filePath("moved")).entryList(QDir::Files))
            QVERIFY(QFile::copy(fTmp.filePath("moved/" + name), folder + name));
        QVERIFY(QFile::remove(folder + "page2.png"));
        const QString project = folder + "magazine.xml";
        const QString apk = fTmp.filePath("missing.apk");
        const Result r = runCli({project, "--keystore", fStore, "--alias", "release", "--out", apk}, kPassword);
        QCOMPARE(r.exitCode, 1);
        // The page keeps the path its file names.
        QVERIFY2(r.err.contains(Msg(266, 2, fTmp.filePath("saved/page2.png"))), qPrintable(r.err));
        QVERIFY(!r.out.contains("[1/"));
        QVERIFY(!QFileInfo::exists(apk));
    }

    // Two builds at once of two magazines with PDF links and search text write the same data
    // as each built alone: no build reads a file of the other, and none keeps a file under a
    // fixed name in the temporary folder that every build shares.
    void twoBuildsAtOnce()
    {
        const QDir shared(GetTempWorkFolder());
        const QStringList before = shared.entryList(QDir::Files | QDir::Hidden);
        const TImageInfoList &p = fMag.pages;
        const QString a = writeProject("concurrent-a.xml", [](TUser &) {});
        // Other positions give the PDF pages other link targets and search entries.
        const QString b = writeProject("concurrent-b.xml", [](TUser &s) { s.VersionCode = 301; }, {p[3], p[2], p[0]});
        auto args = [&](const QString &project, const QString &apk) {
            return QStringList{project, "--keystore", fStore, "--alias", "release", "--out", apk};
        };
        const QString dir = fTmp.filePath("concurrent/");
        for (const QString &name : {QString("a"), QString("b")}) {
            const Result r = runCli(args(name == "a" ? a : b, dir + name + "-alone.apk"), kPassword);
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        }
        QProcess first, second;
        QVERIFY(startCli(first, args(a, dir + "a-together.apk"), kPassword));
        QVERIFY(startCli(second, args(b, dir + "b-together.apk"), kPassword));
        const Result ra = finishProgram(first);
        const Result rb = finishProgram(second);
        QVERIFY2(ra.exitCode == 0, qPrintable(ra.out + ra.err));
        QVERIFY2(rb.exitCode == 0, qPrintable(rb.out + rb.err));
        // Loading a video object makes its preview picture there under a name of its own.
        const QRegularExpression ownName(QStringLiteral("^\\{[0-9A-F-]{36}\\}\\.png$"));
        QStringList left;
        for (const QString &name : shared.entryList(QDir::Files | QDir::Hidden))
            if (!before.contains(name) && !ownName.match(name).hasMatch())
                left << name;
        QCOMPARE(left, QStringList());

        const QStringList aloneA = builtEntries(dir + "a-alone.apk");
        const QStringList aloneB = builtEntries(dir + "b-alone.apk");
        QVERIFY(aloneA.size() > 10);
        QCOMPARE(builtEntries(dir + "a-together.apk"), aloneA);
        QCOMPARE(builtEntries(dir + "b-together.apk"), aloneB);
        for (const QString &file : {QString("images.xml"), QString("search.xml"), QString("AndroidManifest.xml")}) {
            auto entry = [&](const QStringList &entries) {
                for (const QString &e : entries)
                    if (e.section(' ', 0, 0).endsWith(file))
                        return e;
                return QString();
            };
            QVERIFY2(!entry(aloneA).isEmpty() && entry(aloneA) != entry(aloneB), qPrintable(file));
        }
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
