// The program as a user installs it: `cmake --install` into a temporary prefix gives the Linux
// layout, the installed programs find their read-only folders under share/quillbox/ and write
// nothing there, quillbox-build builds a signed APK from there, the desktop entry and the file
// types pass the freedesktop tools and name our types under a private XDG_DATA_HOME, and the
// .deb names what the program needs at run time.
#include "builder/BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uMagazinePackage.h"
#include "uProjectFile.h"

#include <QDirIterator>
#include <QLockFile>
#include <QDomDocument>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

using Result = ProgramResult;

Result Run(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {},
           const QString &workingFolder = QString())
{
    return runProgram(program, args, env, QByteArray(), workingFolder);
}

// Every entry below root with what a change would show: kind, size, time, link target.
QStringList Snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(info.filePath())
                       .arg(info.isSymLink() ? info.symLinkTarget() : QString::number(info.size()))
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(int(info.permissions()));
    }
    entries.sort();
    return entries;
}

// xdg-mime guesses the desktop from these; without them it uses the freedesktop Perl tools. The
// system's data folders are named, since the Qt look-up below changes this process's own.
const QMap<QString, QString> kNoDesktop{{"XDG_CURRENT_DESKTOP", ""},      {"DESKTOP_SESSION", ""},
                                        {"KDE_FULL_SESSION", ""},         {"GNOME_DESKTOP_SESSION_ID", ""},
                                        {"DISPLAY", ""},                  {"WAYLAND_DISPLAY", ""},
                                        {"XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"}};

const QStringList kIconSizes{"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256", "512x512"};

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fPrefix; // the installed program, ending in '/'
    QString fData;   // its read-only tree
    QString fDataHome, fSystemData, fFiles;

    // The installed desktop files in a data folder of their own (fDataHome), with the caches the
    // system's triggers would make; the same types merged into a copy of the system's database
    // (fSystemData), as the package installs them; and sample files (fFiles).
    void PrepareDesktopData()
    {
        const QString data = fDataHome, system = fSystemData, files = fFiles;
        QVERIFY(CopyFolder(fPrefix + "share/mime/packages", data + "mime/packages"));
        QVERIFY(CopyFolder(fPrefix + "share/applications", data + "applications"));
        QCOMPARE(Run("update-mime-database", {data + "mime"}).exitCode, 0);
        QCOMPARE(Run("update-desktop-database", {data + "applications"}).exitCode, 0);
        QVERIFY(CopyFolder(fPrefix + "share/mime/packages", system + "mime/packages"));
        QVERIFY(QFile::copy("/usr/share/mime/packages/freedesktop.org.xml", system + "mime/packages/freedesktop.org.xml"));
        QCOMPARE(Run("update-mime-database", {system + "mime"}).exitCode, 0);

        TUser settings(files + "UserConfig");
        QVERIFY(QDir().mkpath(files));
        QVERIFY(WriteProjectFile(files + "spring.xml", settings, TCustomContent(), TImageInfoList()));
        QVERIFY(QFile::copy(files + "spring.xml", files + "spring"));
        WritePackage(files + "week.qbx", QStringList{files + "spring.xml"});
        QVERIFY(QFile::copy(files + "week.qbx", files + "other.zip"));
        MakeFile(files + "plain.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<notes>\n <config/>\n</notes>\n");
        MakeFile(files + "build.xml", "<?xml version=\"1.0\"?>\n<project name=\"app\" default=\"jar\">\n"
                                      " <target name=\"jar\"/>\n</project>\n");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        fPrefix = fTmp.filePath("usr/local/");
        fData = fPrefix + "share/quillbox/";
        const Result r = Run(QB_CMAKE_COMMAND, {"--install", QB_BUILD_DIR, "--prefix", fPrefix});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        fDataHome = fTmp.filePath("data/");
        fSystemData = fTmp.filePath("system/");
        fFiles = fTmp.filePath("files/");
        PrepareDesktopData();
    }

    void linuxLayout()
    {
        // Only the two programs go to bin/; the helper and no test program beside them.
        QStringList bin = QDir(fPrefix + "bin").entryList(QDir::Files);
        bin.sort();
        QCOMPARE(bin, (QStringList{"quillbox", "quillbox-build"}));
        QCOMPARE(QDir(fPrefix + "lib/quillbox").entryList(QDir::Files), QStringList{"quillbox-mediaprobe"});
        for (const QString &program : {fPrefix + "bin/quillbox", fPrefix + "bin/quillbox-build",
                                       fPrefix + "lib/quillbox/quillbox-mediaprobe"})
            QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        for (const QString &file : {"Language/English.lng", "Resources/playButton.png", "Resources/template.key",
                                    "Resources/ZodeZevizera/AndroidManifest.xml", "Tools/KeyTool.jar",
                                    "Tools/JarSigner.jar", "Tools/FindJava.jar", "Help/guide.html",
                                    "default_cover.png", "fonts/NotoSans-Regular.ttf"})
            QVERIFY2(QFileInfo(fData + file).isFile(), qPrintable(fData + file));
        // The templates' empty lib/ folders, which the build drops or keeps.
        QVERIFY(QFileInfo(fData + "Resources/ZodeZevizera/lib").isDir());
        // Debian's tools and the system's fonts are linked, not copied.
        for (const QString &link : {"Tools/zipalign", "Tools/adb", "Tools/apksigner.jar", "fonts/NotoSerif-Bold.ttf"}) {
            const QFileInfo info(fData + link);
            QVERIFY2(info.isSymLink() && info.symLinkTarget().startsWith("/usr/"), qPrintable(info.filePath()));
            QVERIFY2(info.exists(), qPrintable(info.symLinkTarget()));
        }

        // The installed programs look there, and for the helper in lib/quillbox/.
        const TProgramFolders folders = ProgramFoldersFor(fPrefix + "bin");
        QCOMPARE(folders.program, fData);
        QCOMPARE(folders.helpers, fPrefix + "lib/quillbox/");
        // Beside the tests, in the build folder, everything lies beside the programs.
        QCOMPARE(ProgramFoldersFor(QB_BUILD_DIR "/bin").program, QStringLiteral(QB_BUILD_DIR "/bin/"));
        QCOMPARE(ProgramFoldersFor(QB_BUILD_DIR "/bin").helpers, QStringLiteral(QB_BUILD_DIR "/bin/"));

        // The desktop's files, the icon at every size it claims.
        QVERIFY(QFileInfo(fPrefix + "share/applications/quillbox.desktop").isFile());
        QVERIFY(QFileInfo(fPrefix + "share/mime/packages/quillbox.xml").isFile());
        for (const QString &size : kIconSizes) {
            QImageReader icon(fPrefix + "share/icons/hicolor/" + size + "/apps/quillbox.png");
            QCOMPARE(QStringLiteral("%1x%2").arg(icon.size().width()).arg(icon.size().height()), size);
        }
    }

    void installedProgramsRunAndWriteNothingUnderThePrefix()
    {
        const QStringList before = Snapshot(fPrefix);
        const QString home = fTmp.filePath("home");
        QVERIFY(QDir().mkpath(home + "/run"));
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QMap<QString, QString> user{{"HOME", home}, {"XDG_RUNTIME_DIR", home + "/run"}};

        // --version needs no display.
        for (const QString &program : {QStringLiteral("quillbox"), QStringLiteral("quillbox-build")}) {
            QMap<QString, QString> env = user;
            env.insert("QT_QPA_PLATFORM", "");
            env.insert("DISPLAY", "");
            env.insert("WAYLAND_DISPLAY", "");
            const Result r = Run(fPrefix + "bin/" + program, {"--version"}, env);
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.out, program + " " + GetVersionText().trimmed() + "\n");
        }

        // A build of a small magazine with the installed builder, which runs the installed Java
        // tools, templates and links.
        const QString store = fTmp.filePath("release.key");
        QVERIFY(makeKeystore(store, "release", "secret1", "secret1"));
        Magazine mag;
        QVERIFY(mag.make(fTmp.filePath("magazine")));
        mag.settings->loadingIcon = mag.dir + "load.jpg";
        mag.settings->applicationIcon = mag.dir + "icon.png";
        mag.settings->addCover = true;
        mag.settings->coverPath = mag.dir + "cover.jpg";
        QVERIFY(WriteProjectFile(mag.dir + "magazine.xml", *mag.settings, TCustomContent(), mag.pages));
        const QString apk = fTmp.filePath("out/magazine.apk");
        QMap<QString, QString> env = user;
        env.insert("QUILLBOX_STORE_PASSWORD", "secret1");
        Result r = Run(fPrefix + "bin/quillbox-build",
                       {mag.dir + "magazine.xml", "--keystore", store, "--alias", "release", "--out", apk}, env, home);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        int code = -1;
        QString out = run({"apksigner", "verify", apk}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        out = run({"aapt", "dump", "badging", apk}, QString(), &code);
        QVERIFY2(out.contains("application-label:'Quillbox Test Mag'"), qPrintable(out));
        run({"zipalign", "-c", "4", apk}, QString(), &code);
        QCOMPARE(code, 0);

        // The window program starts from there on a new magazine whose cover is the installed one.
        QProcess window;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = user.cbegin(); it != user.cend(); ++it)
            it.value().isEmpty() ? e.remove(it.key()) : e.insert(it.key(), it.value());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(e);
        window.setWorkingDirectory(home);
        window.start(fPrefix + "bin/quillbox", QStringList());
        QVERIFY(window.waitForStarted());
        const QString settings = home + "/Documents/zorvo/Quillbox/UserConfig.xml";
        auto coverSetting = [&settings] {
            QFile file(settings);
            QDomDocument doc;
            if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
                return QString();
            return doc.documentElement().firstChildElement("coverPath").text();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!coverSetting().isEmpty() || window.state() != QProcess::Running, 60000);
        QCOMPARE(coverSetting(), fData + "default_cover.png");
        QCOMPARE(window.state(), QProcess::Running);
        window.terminate();
        QVERIFY(window.waitForFinished(30000));

        QCOMPARE(Snapshot(fPrefix), before);
    }

    void desktopFilesValidate()
    {
        const Result entry = Run("desktop-file-validate", {fPrefix + "share/applications/quillbox.desktop"});
        QVERIFY2(entry.exitCode == 0 && entry.out.isEmpty(), qPrintable(entry.out + entry.err));

        // The MIME file against the document type of the freedesktop database itself.
        const QByteArray database = ReadAll("/usr/share/mime/packages/freedesktop.org.xml");
        const qsizetype from = database.indexOf("<!DOCTYPE mime-info [");
        const qsizetype to = database.indexOf("]>", from);
        QVERIFY(from >= 0 && to > from);
        const QString dtd = fTmp.filePath("mime-info.dtd");
        QVERIFY(WriteAll(dtd, database.mid(from + 21, to - from - 21)));
        const Result types = Run("xmllint", {"--noout", "--dtdvalid", dtd, fPrefix + "share/mime/packages/quillbox.xml"});
        QVERIFY2(types.exitCode == 0 && types.err.isEmpty(), qPrintable(types.out + types.err));
    }

    void fileTypesUnderAPrivateDataHome_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("package") << "week.qbx" << "application/x-quillbox-package";
        QTest::newRow("project file") << "spring.xml" << "application/x-quillbox-project";
        QTest::newRow("project file without extension") << "spring" << "application/x-quillbox-project";
        QTest::newRow("plain XML") << "plain.xml" << "application/xml";
        QTest::newRow("other XML with a project root") << "build.xml" << "application/xml";
        QTest::newRow("plain zip") << "other.zip" << "application/zip";
    }

    void fileTypesUnderAPrivateDataHome()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        const QString data = fDataHome, system = fSystemData, files = fFiles;
        // As GNOME-like desktops (GLib) and as any other desktop (the freedesktop Perl tools) see it.
        for (const QString &desktop : {QStringLiteral("GNOME"), QString()}) {
            QMap<QString, QString> env = kNoDesktop;
            env.insert("XDG_DATA_HOME", data);
            env.insert("XDG_CURRENT_DESKTOP", desktop);
            const Result r = Run("xdg-mime", {"query", "filetype", files + file}, env);
            QVERIFY2(r.exitCode == 0, qPrintable(desktop + r.err));
            QCOMPARE(r.out.trimmed(), type);
        }
        // As Qt sees it (KDE's file manager), with the types installed system-wide: Qt 6.4 takes a
        // user's own database's extension match without the system's, so there a weak "*.xml"
        // would win. The folders are read once, at the first look-up.
        qputenv("XDG_DATA_HOME", QFile::encodeName(fTmp.filePath("empty")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
        QCOMPARE(QMimeDatabase().mimeTypeForFile(files + file).name(), type);

        // Double-clicking one of ours starts the program.
        if (type.startsWith("application/x-quillbox")) {
            QMap<QString, QString> env = kNoDesktop;
            env.insert("XDG_DATA_HOME", data);
            const Result app = Run("xdg-mime", {"query", "default", type}, env);
            QCOMPARE(app.out.trimmed(), QStringLiteral("quillbox.desktop"));
        }
    }

    void doubleClickedPackageOpensInTheProgram()
    {
        // What a file manager does with a double-click: GLib finds the file's type and its
        // program in the desktop files and runs the entry's command line with the file.
        const QString home = fTmp.filePath("clicked");
        QVERIFY(QDir().mkpath(home + "/run"));
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QMap<QString, QString> env = kNoDesktop;
        env.insert("XDG_CURRENT_DESKTOP", "GNOME");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_DATA_HOME", fDataHome);
        env.insert("PATH", fPrefix + "bin:" + qEnvironmentVariable("PATH"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The program that GLib starts is ended by the process id in its single-instance lock, also
        // when a check below fails.
        struct TEndProgram {
            QString lockPath;
            ~TEndProgram()
            {
                qint64 pid = 0;
                QString program;
                if (QLockFile(lockPath).getLockInfo(&pid, nullptr, &program) && pid > 0 && program == "quillbox")
                    ::kill(pid_t(pid), SIGTERM);
            }
        } end{home + "/run/quillbox.lock"};
        // The program outlives gio, so its output goes to a file, not to a pipe that closes.
        QProcess gio;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            it.value().isEmpty() ? e.remove(it.key()) : e.insert(it.key(), it.value());
        gio.setProcessEnvironment(e);
        const QString log = home + "/output.txt";
        gio.setStandardOutputFile(log);
        gio.setStandardErrorFile(log, QIODevice::Append);
        gio.start("gio", {"open", fFiles + "week.qbx"});
        QVERIFY(gio.waitForFinished(60000));
        QCOMPARE(gio.exitCode(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(home + "/Documents/zorvo/Quillbox/Magazines/week/spring.xml"),
                                  ReadAll(log).constData(), 60000);

        qint64 pid = 0;
        QString program;
        QVERIFY(QLockFile(end.lockPath).getLockInfo(&pid, nullptr, &program));
        QCOMPARE(program, QStringLiteral("quillbox"));
    }

    void debianPackage()
    {
        const QString out = fTmp.filePath("deb/");
        const Result r = Run(QB_CPACK_COMMAND, {"-G", "DEB", "-B", out, "--config", QB_BUILD_DIR "/CPackConfig.cmake"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QStringList debs = QDir(out).entryList({"quillbox_*.deb"});
        QCOMPARE(debs.size(), 1);
        const QString deb = out + debs.first();

        const Result info = Run("dpkg-deb", {"-f", deb, "Package", "Version", "Architecture", "Depends"});
        QVERIFY2(info.exitCode == 0, qPrintable(info.err));
        QVERIFY2(info.out.contains(QStringLiteral("Version: %1").arg(GetVersionText().trimmed())), qPrintable(info.out));
        // The libraries the programs link (found by dpkg-shlibdeps) and what they start or read.
        const QString depends = info.out.section("Depends:", 1);
        for (const QString &package : {"libqt6widgets6", "libqt6multimedia6", "libpoppler-qt6-3", "libzip4", "ghostscript",
                                       "default-jdk-headless", "zipalign", "apksigner", "aapt", "adb", "fonts-noto-core",
                                       "fonts-noto-mono", "gstreamer1.0-plugins-good", "qt6-image-formats-plugins",
                                       "libqt6webenginewidgets6", "libqt6webenginecore6-bin"})
            QVERIFY2(QRegularExpression("(^|[ ,|])" + QRegularExpression::escape(package) + "([ ,(]|$)")
                         .match(depends.trimmed())
                         .hasMatch(),
                     qPrintable(package + " missing in" + depends));

        // Installed under /usr; unpacked anywhere, the programs still find their folders.
        const QString root = fTmp.filePath("root/");
        QCOMPARE(Run("dpkg-deb", {"-x", deb, root}).exitCode, 0);
        for (const QString &file : {"usr/bin/quillbox", "usr/bin/quillbox-build", "usr/lib/quillbox/quillbox-mediaprobe",
                                    "usr/share/quillbox/Language/English.lng", "usr/share/applications/quillbox.desktop",
                                    "usr/share/mime/packages/quillbox.xml", "usr/share/icons/hicolor/48x48/apps/quillbox.png"})
            QVERIFY2(QFileInfo::exists(root + file), qPrintable(file));
        QCOMPARE(QFileInfo(root + "usr/share/quillbox/Tools/zipalign").symLinkTarget(), QStringLiteral("/usr/bin/zipalign"));
        const TProgramFolders folders = ProgramFoldersFor(root + "usr/bin");
        QCOMPARE(folders.program, root + "usr/share/quillbox/");
        const Result version = Run(root + "usr/bin/quillbox-build", {"--version"});
        QCOMPARE(version.exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
