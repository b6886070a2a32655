/*
 * Runs the shared helpers for paths, text, numbers, folders and child processes against real
 * temporary folders and small sh commands. Tests with a table take their rows from the _data slot
 * of the same name. Child processes report back through exit codes, captured output, or files
 * holding a mark or their process number, which the tests wait for with a time limit. Some helpers
 * keep state for the whole process: the temporary folder is chosen by the first test, and the
 * default locale and the Java command are put back by the tests that change them.
 */
#include "uGlobal.h"
#include "uStringMap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "common/FileFixtures.h"
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test runs the private slots in the order of their declaration, so a new test belongs below
// the first one.
class TstGlobal : public QObject
{
    Q_OBJECT


private slots:
    // Must run first: the private temporary folder is chosen once per process.
    void tempFolderRefusesForeignLinkAndIsPrivate()
    {
        // The name follows from the user id, as /tmp/quillbox-1000 for user 1000, so the test can
        // occupy it before the program asks for its folder.
        const QString fixed = QDir::tempPath() + QStringLiteral("/quillbox-") + QString::number(getuid());
        QTemporaryDir elsewhere;
        // rmpath removes empty folders only. A folder with content makes the test fail here and is
        // not deleted.
        QVERIFY(QDir().rmpath(fixed) || !QFileInfo::exists(fixed));
        QVERIFY(QFile::link(elsewhere.path(), fixed));
        const QString temp = GetTempFolder();
        QVERIFY(temp.endsWith('/'));
        // The slash has to go first: a path ending in a slash names the target of a link, and the
        // check would then miss the link itself.
        QVERIFY2(!QFileInfo(ExcludeSlash(temp)).isSymLink(), qPrintable(temp));
        QVERIFY(!temp.startsWith(elsewhere.path()));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(ExcludeSlash(temp)).constData(), &st), 0);
        // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(GetTempWorkFolder().startsWith(temp));
        QVERIFY(GetTempWorkFolder().endsWith(QStringLiteral("zorvo/Quillbox/")));
        // Removes the link, not the folder it points to.
        QFile::remove(fixed);
    }

    void folders()
    {
        QVERIFY(GetExeFolder().endsWith('/'));
        QVERIFY(QFileInfo::exists(GetExeFolder() + QStringLiteral("Language")));
        QCOMPARE(GetWorkFolder(), QDir::homePath() + QStringLiteral("/Documents/zorvo/Quillbox/"));
        QCOMPARE(GetSpecialFolder(38), QStringLiteral("/opt"));
        QCOMPARE(FontsFolder(), GetExeFolder() + "fonts/");
        QVERIFY(QFileInfo::exists(PlayButtonImagePath()));
        QVERIFY(QFileInfo::exists(VideoPlayerImagePath()));
    }

    // Where an executable looks for the read-only tree and the helper programs.
    void programFoldersForEachLayout_data()
    {
        QTest::addColumn<QStringList>("folders"); // made below the root
        // This is the folder of the executable, not the program file. All four columns are
        // relative to the temporary root, and the expected folders end in a slash.
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("helpers");
        QTest::newRow("build folder") << QStringList{"build/bin/Language"} << "build/bin" << "build/bin/"
                                      << "build/bin/";
        QTest::newRow("installed") << QStringList{"usr/bin", "usr/share/quillbox/Language", "usr/lib/quillbox"}
                                   << "usr/bin" << "usr/share/quillbox/" << "usr/lib/quillbox/";
        // Both places hold a Language folder here, and the one beside the executable wins.
        QTest::newRow("build folder inside a prefix")
            << QStringList{"opt/bin/Language", "opt/share/quillbox/Language"} << "opt/bin" << "opt/bin/" << "opt/bin/";
        // share/quillbox without a Language folder in it does not count as installed, so both
        // answers fall back to the folder of the executable.
        QTest::newRow("neither") << QStringList{"loose/bin", "loose/share/quillbox"} << "loose/bin" << "loose/bin/"
                                 << "loose/bin/";
    }

    void programFoldersForEachLayout()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, executable);
        QFETCH(QString, program);
        QFETCH(QString, helpers);
        QTemporaryDir root;
        for (const QString &folder : folders)
            QVERIFY(QDir(root.path()).mkpath(folder));
        const QString base = root.path() + QLatin1Char('/');
        const TProgramFolders found = ProgramFoldersFor(base + executable);
        QCOMPARE(found.program, base + program);
        QCOMPARE(found.helpers, base + helpers);
    }

    void pathText_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // An empty path stays empty; with a slash added it would name the root folder.
        QTest::newRow("include empty") << "include"
                                       << ""
                                       << "";
        QTest::newRow("include") << "include"
                                 << "/x"
                                 << "/x/";
        QTest::newRow("include kept") << "include"
                                      << "/x/"
                                      << "/x/";
        QTest::newRow("exclude") << "exclude"
                                 << "/x/"
                                 << "/x";
        // One call takes one slash away, so two at the end leave one.
        QTest::newRow("exclude one only") << "exclude"
                                          << "/x//"
                                          << "/x/";
        // The backslash separates folders here too, although Linux allows it in a file name.
        QTest::newRow("name windows") << "part"
                                      << "C:\\a\\b.pdf"
                                      << "b.pdf";
        QTest::newRow("name mixed") << "part"
                                    << "/home/u\\x/c.jpg"
                                    << "c.jpg";
        QTest::newRow("no ext windows") << "noext"
                                        << "C:\\a\\b.pdf"
                                        << "b";
        QTest::newRow("no ext two dots") << "noext"
                                         << "/a/b.c.pdf"
                                         << "b.c";
        // The dot belongs to the folder a.d, so the name b has no extension to cut.
        QTest::newRow("no ext none") << "noext"
                                     << "/a.d/b"
                                     << "b";
        // The nine characters between the letters are dropped without anything in their place.
        QTest::newRow("strip") << "strip"
                               << "a/b\\c:d*e?f\"g<h>i|j"
                               << "abcdefghij";
    }
    void pathText()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A row whose function is none of the four names below goes to StripFileNameChars.
        QString got;
        if (function == "include")
            got = IncludeSlash(input);
        else if (function == "exclude")
            got = ExcludeSlash(input);
        else if (function == "part")
            got = FileNamePart(input);
        else if (function == "noext")
            got = FileNameWithoutExt(input);
        else
            got = StripFileNameChars(input);
        QCOMPARE(got, expected);
    }

    void imageFileTests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("web");
        QTest::newRow("upper jpg") << "x.JPG" << true << true;
        // The beginning of a known extension is enough, so the match is not an exact one.
        QTest::newRow("partial ext") << "x.jp" << true << true;
        // The two tests part here: TIFF is an image but not a web image.
        QTest::newRow("tiff") << "/a/x.tiff" << true << false;
        QTest::newRow("no ext") << "/a.b/x" << false << false;
        QTest::newRow("pdf") << "x.pdf" << false << false;
        QTest::newRow("windows path") << "C:\\p.x\\y.png" << true << true;
    }
    void imageFileTests()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QFETCH(bool, web);
        QCOMPARE(IsImageFile(path), image);
        QCOMPARE(IsWebImageFile(path), web);
    }

    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("quotes");
        QTest::addColumn<QStringList>("pieces");
        // Empty text gives one empty piece, not an empty list.
        QTest::newRow("empty") << ""
                               << ","
                               << "" << QStringList{""};
        // A separator at the end opens one more piece, which is empty.
        QTest::newRow("trailing") << "a,b,"
                                  << ","
                                  << "" << QStringList{"a", "b", ""};
        QTest::newRow("escaped separator") << "a\\,b,c"
                                           << ","
                                           << "" << QStringList{"a,b", "c"};
        QTest::newRow("quoted separator") << "\"a,b\",c"
                                          << ","
                                          << "\"" << QStringList{"a,b", "c"};
        // With no quote characters given, the quotes are plain text and the comma between them
        // splits.
        QTest::newRow("quote not special without set") << "\"a,b\""
                                                       << ","
                                                       << "" << QStringList{"\"a", "b\""};
        QTest::newRow("escape at end dropped") << "ab\\"
                                               << ","
                                               << "" << QStringList{"ab"};
        // The C++ literal stands for two backslashes; the first escapes the second, so one
        // remains. The separator does not occur, so there is a single piece.
        QTest::newRow("double backslash") << "C:\\\\Tools"
                                          << "="
                                          << "" << QStringList{"C:\\Tools"};
        // The separator counts only as a whole: the single bar in b|c stays in its piece.
        QTest::newRow("long separator") << "a||b|c||"
                                        << "||"
                                        << "" << QStringList{"a", "b|c", ""};
        QTest::newRow("crlf") << "x\r\ny\r\n"
                              << "\r\n"
                              << "" << QStringList{"x", "y", ""};
        // The quotes are taken off, and the separator between them does not split.
        QTest::newRow("colon blank") << "serial: \"dev: 1\""
                                     << ": "
                                     << "\"" << QStringList{"serial", "dev: 1"};
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, quotes);
        QFETCH(QStringList, pieces);
        // The old entry shows that SplitText replaces the content of the list and does not add to
        // it.
        QStringList list{"stale"};
        SplitText(text, separator, list, QLatin1Char('\\'), quotes);
        QCOMPARE(list, pieces);
    }

    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        // Empty text is valid and reads as 0, as does a lone point further down.
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("blanks") << " 12 " << true << 12.0;
        // Text that is not valid also reads as 0, so a caller who must tell it from a real zero
        // needs IsDecimalText.
        QTest::newRow("minus late") << "1-" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        // The whole part is 0 and cannot carry the sign, yet the result must be negative.
        QTest::newRow("negative fraction") << "-0.25" << true << -0.25;
        QTest::newRow("negative half") << "-0.5" << true << -0.5;
        // The zero after the point keeps its place: 1.05 must not become 1.5.
        QTest::newRow("leading zero in fraction") << "1.05" << true << 1.05;
        QTest::newRow("negative whole") << "-3.5" << true << -3.5;
        QTest::newRow("point only") << "." << true << 0.0;
        QTest::newRow("trailing point") << "7." << true << 7.0;
        // The tenth decimal is cut. QCOMPARE allows doubles a relative difference of about 1e-12,
        // and the cut changes the value by about 1e-9, so keeping the digit would be noticed.
        QTest::newRow("nine digits kept") << "0.1234567891" << true << 0.123456789;
    }
    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        QCOMPARE(IsDecimalText(text), valid);
        QCOMPARE(ParseDecimal(text), value);
    }

    void formatDecimal_data()
    {
        // The width is a minimum filled with leading zeros: 7 at width 5 gives 00007, while
        // -12.345 at width 3 is not shortened to fit.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.5") << 3 << 2 << 1.5 << "1.50";
        QTest::newRow("whole") << 3 << 2 << 2.0 << "2.00";
        // Surplus decimals are cut, not rounded: 99.9 gives 99 and 1.999 gives 1.99. Negative
        // values are cut towards zero, so -12.345 gives -12.34.
        QTest::newRow("no rounding") << 1 << 0 << 99.9 << "99";
        QTest::newRow("truncated decimals") << 3 << 2 << 1.999 << "1.99";
        QTest::newRow("tiny") << 3 << 2 << 1e-20 << "0.00";
        QTest::newRow("width padding") << 5 << 0 << 7.0 << "00007";
        QTest::newRow("negative") << 3 << 2 << -12.345 << "-12.34";
        // Small values keep the plain form and do not turn into 1e-05.
        QTest::newRow("small but fixed") << 3 << 5 << 0.00001 << "0.00001";
        QTest::newRow("zero") << 1 << 0 << 0.0 << "0";
    }
    void formatDecimal()
    {
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatDecimal(width, decimals, value), expected);
    }

    void decimalsIgnoreLocale()
    {
        const QLocale saved;
        // German writes a decimal comma, so a helper that followed the default locale would give
        // 1,50 and refuse 1.5. The default holds for the whole process and is put back below.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FormatDecimal(3, 2, 1.5), QStringLiteral("1.50"));
        QCOMPARE(ParseDecimal(QStringLiteral("1.5")), 1.5);
        QLocale::setDefault(saved);
    }

    void letters_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Zero and negative numbers have no letters.
        QTest::newRow("0") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-5) << "";
        QTest::newRow("1") << qint64(1) << "A";
        QTest::newRow("26") << qint64(26) << "Z";
        // The letters count from A = 1 to Z = 26 with no sign for zero. 27 is 1 * 26 + 1, so AA;
        // 702 is 26 * 26 + 26, so ZZ; the next number needs a third letter.
        QTest::newRow("27") << qint64(27) << "AA";
        QTest::newRow("702") << qint64(702) << "ZZ";
        QTest::newRow("703") << qint64(703) << "AAA";
    }
    void letters()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(NumberToLetters(n), expected);
    }

    void namesAndVersion()
    {
        const QString name = MakeUniqueName();
        QVERIFY(!name.isEmpty());
        for (QChar c : name)
            QVERIFY(c >= 'A' && c <= 'Z');
        const QString guid = NewGuidText();
        // 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
        QCOMPARE(guid.size(), 38);
        QVERIFY(guid.startsWith('{') && guid.endsWith('}'));
        QCOMPARE(guid, guid.toUpper());
        QVERIFY(NewGuidText() != guid);
        // The blank at the end belongs to the expected text.
        QCOMPARE(GetVersionText(),
                 QStringLiteral("%1.%2.%3 ").arg(QB_VERSION_MAJOR).arg(QB_VERSION_MINOR).arg(QB_VERSION_PATCH));
    }

    void memoAndFilters()
    {
        // A CR LF pair gives one break, not two, and the character reference at the end leaves
        // nothing behind.
        QCOMPARE(MemoToBr(QStringLiteral("a\r\nb\nc&#xA;")), QStringLiteral("a<br>b<br>c"));
        // The way back gives a bare line feed, so a CR LF does not survive the round trip.
        QCOMPARE(BrToMemo(QStringLiteral("a<br>b")), QStringLiteral("a\nb"));
        // The input alternates label and patterns between bars. The semicolons between patterns
        // become blanks, and ;; joins the pairs; a label that already names its pattern in
        // brackets is kept as it is.
        QCOMPARE(ToQtFilter(QStringLiteral("Images|*.jpg;*.png|Android magazine files(*.qbx)|*.qbx")),
                 QStringLiteral("Images (*.jpg *.png);;Android magazine files(*.qbx) (*.qbx)"));
        QCOMPARE(ToQtFilter(QString()), QString());
    }

    void stringMap()
    {
        TStringMap map;
        // An empty value is not stored for a new key, and further down it leaves the old value of
        // a known key in place. Put can therefore not remove an entry.
        map.Put("k", "");
        QCOMPARE(map.Count(), 0);
        map.Put("k", "1");
        map.Put("j", "x");
        map.Put("k", "2");
        // A new value for k keeps the key at its first place, ahead of j.
        QCOMPARE(map.Keys(), (QStringList{"k", "j"}));
        QCOMPARE(map.Get("k"), QStringLiteral("2"));
        map.Put("k", "");
        QCOMPARE(map.Get("k"), QStringLiteral("2"));
        QVERIFY(!map.Exists("K"));
        QVERIFY(map.Exists("j"));
        map.Clear();
        QCOMPARE(map.Count(), 0);
    }

    void folderQueries()
    {
        QTemporaryDir dir;
        const QString root = IncludeSlash(dir.path());
        // A missing folder counts as one without files.
        QVERIFY(FolderHasNoFiles(root + "missing"));
        QDir().mkpath(root + "sub/deeper");
        // Nested folders alone do not count as files.
        QVERIFY(FolderHasNoFiles(root));
        QVERIFY(WriteAll(root + "a.JPG", "x"));
        QVERIFY(WriteAll(root + "b.jpg", "x"));
        QVERIFY(WriteAll(root + "c.png", "x"));
        QVERIFY(WriteAll(root + "sub/d.jpg", "x"));
        QVERIFY(WriteAll(root + "sub/deeper/e.txt", "x"));
        QVERIFY(!FolderHasNoFiles(root));
        // Letter case is ignored, so a.JPG and b.jpg both count, but sub/d.jpg does not, as
        // sub-folders are left out. The extension may come with or without its dot.
        QCOMPARE(CountFilesWithExt(root, ".jpg"), 2);
        QCOMPARE(CountFilesWithExt(root, "png"), 1);
        QCOMPARE(CountFilesWithExt(root + "missing", "jpg"), 0);
        QStringList files;
        ListFilesRecursive(root, &files);
        // The order is part of the check: the files of a folder by name, then those of its
        // sub-folders.
        QCOMPARE(files, (QStringList{root + "a.JPG", root + "b.jpg", root + "c.png", root + "sub/d.jpg",
                                     root + "sub/deeper/e.txt"}));
        ListFilesRecursive(root, nullptr); // no list: nothing happens
    }

    void deleteFolderStaysInside()
    {
        QTemporaryDir dir;
        const QString root = IncludeSlash(dir.path());
        QVERIFY(WriteAll(root + "outside/keep.txt", "x"));
        QVERIFY(WriteAll(root + "victim/a/b.txt", "x"));
        QVERIFY(WriteAll(root + "victim/.hidden", "x"));
        // Both links lead out of the folder to be deleted. Following this one would delete
        // keep.txt in the folder beside it.
        QVERIFY(QFile::link(root + "outside", root + "victim/a/linkdir"));
        QVERIFY(QFile::link(root + "outside/keep.txt", root + "victim/linkfile"));
        QVERIFY(DeleteFolder(root + "victim/"));
        QVERIFY(!QFileInfo::exists(root + "victim"));
        QVERIFY(QFileInfo::exists(root + "outside/keep.txt"));
        // Deleting a folder that is no longer there is reported as a failure.
        QVERIFY(!DeleteFolder(root + "victim"));

        // Asked to delete a link to a folder, only the link goes.
        QVERIFY(QFile::link(root + "outside", root + "alias"));
        // With the slash at the end the system would take the path for the target folder, so the
        // slash must not decide what is deleted.
        QVERIFY(DeleteFolder(root + "alias/"));
        QVERIFY(!QFileInfo(root + "alias").isSymLink());
        QVERIFY(QFileInfo::exists(root + "outside/keep.txt"));
    }

    void deleteFolderReportsFailure()
    {
        if (getuid() == 0)
            QSKIP("permissions do not stop root");
        QTemporaryDir dir;
        const QString root = IncludeSlash(dir.path());
        QVERIFY(WriteAll(root + "v/locked/f.txt", "x"));
        // Removing a file needs write permission on its folder, so f.txt cannot go and v stays.
        QFile::setPermissions(root + "v/locked", QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!DeleteFolder(root + "v"));
        // Write permission is given back so that QTemporaryDir can clear its folder at the end.
        QFile::setPermissions(root + "v/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void copyFolder()
    {
        QTemporaryDir dir;
        const QString root = IncludeSlash(dir.path());
        QVERIFY(WriteAll(root + "src/a.txt", "new"));
        QVERIFY(WriteAll(root + "src/sub/b.txt", "b"));
        QVERIFY(WriteAll(root + "src/.svn/entries", "svn"));
        QVERIFY(WriteAll(root + "dst/a.txt", "old"));
        QVERIFY(WriteAll(root + "dst/sub/stale.txt", "stale"));
        QVERIFY(CopyFolder(root + "src", root + "dst"));
        QFile a(root + "dst/a.txt");
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("new"));
        QVERIFY(QFileInfo::exists(root + "dst/sub/b.txt"));
        QVERIFY(!QFileInfo::exists(root + "dst/sub/stale.txt")); // sub-folder replaced whole
        // The .svn folder of the source is left out of the copy.
        QVERIFY(!QFileInfo::exists(root + "dst/.svn"));
        QVERIFY(CopyFolder(root + "src", root + "fresh/deep")); // target made when missing
        QVERIFY(QFileInfo::exists(root + "fresh/deep/sub/b.txt"));
    }

    void runCaptured()
    {
        int code = -7;
        QString out;
        // The shell's printf turns the two octal codes into the UTF-8 bytes of one accented
        // letter. The error output is expected in the same text as the normal output.
        RunCaptured({"sh", "-c", "printf 'h\\303\\251llo\\n'; echo err >&2; exit 3"}, QString(), code, out);
        QCOMPARE(code, 3);
        QVERIFY2(out.contains(QStringLiteral("h\u00e9llo")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("err")));

        // Arguments are never interpreted by a shell.
        RunCaptured({"printf", "%s|", "a b", "$(id)", "\"q\""}, QString(), code, out);
        // printf repeats its format for each argument, so the bars show where one ends: the blank
        // stays inside the first, and $(id) comes back as written.
        QCOMPARE(out, QStringLiteral("a b|$(id)|\"q\"|"));

        QTemporaryDir dir;
        RunCaptured({"pwd"}, dir.path(), code, out);
        // pwd may print the real path where the temporary folder is reached through a link, so it
        // is compared with the canonical one.
        QCOMPARE(out.trimmed(), QFileInfo(dir.path()).canonicalFilePath());
        RunCaptured({"pwd"}, QString(), code, out);
        // An empty folder name starts the child in the program's own folder, not in the current
        // one.
        QCOMPARE(IncludeSlash(out.trimmed()), QFileInfo(GetExeFolder()).canonicalFilePath() + "/");

        // A byte-order mark selects UTF-16.
        RunCaptured({"sh", "-c", "printf '\\377\\376a\\000b\\000'"}, QString(), code, out);
        // The bytes are FF FE, then each letter followed by a zero byte, which is little-endian
        // UTF-16. The mark itself is not part of the text.
        QCOMPARE(out, QStringLiteral("ab"));

        // Large output arrives whole.
        RunCaptured({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x"}, QString(), code, out);
        // This is more than a Linux pipe holds by default, so the output has to be read while the
        // child is still writing, or both would wait.
        QCOMPARE(out.size(), 300000);

        // A tool that reads its input gets end of file instead of waiting.
        RunCaptured({"sh", "-c", "read x; echo done:$x"}, QString(), code, out);
        QCOMPARE(out.trimmed(), QStringLiteral("done:"));

        // The copy of the system environment keeps PATH and the rest for the child; the added
        // value must not show up in this process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_TEST_VALUE", "child only");
        RunCaptured({"sh", "-c", "echo $QB_TEST_VALUE"}, QString(), code, out, env);
        QCOMPARE(out.trimmed(), QStringLiteral("child only"));
        QVERIFY(qEnvironmentVariableIsEmpty("QB_TEST_VALUE"));

        RunCaptured({"sh", "-c", "kill -SEGV $$"}, QString(), code, out);
        // A child ended by a signal gives 128 plus the signal number, as shells do: 139 for
        // SIGSEGV.
        QCOMPARE(code, 128 + 11);
    }

    void runCapturedStartFailure()
    {
        int code = 0;
        QString out = "x";
        QVERIFY_THROWS_EXCEPTION(QbError, RunCaptured({"/nonexistent/tool"}, QString(), code, out));
        try {
            // Run again to get hold of the exception, which the macro above does not hand out.
            RunCaptured({"/nonexistent/tool"}, QString(), code, out);
        } catch (const QbError& e) {
            QVERIFY(!e.text().isEmpty());
            QCOMPARE(QString::fromStdString(e.what()), e.text());
        }
        // The old text x is gone although no program ran, so a caller never takes earlier output
        // for that of the failed run.
        QVERIFY(out.isEmpty());
    }

    void runCapturedKeepsMainThreadEventsFlowing()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        int code = -1;
        QString out;
        RunCaptured({"sh", "-c", "sleep 0.4; echo late"}, QString(), code, out);
        QCOMPARE(out.trimmed(), QStringLiteral("late"));
        // At 20 ms the timer could fire about twenty times in 0.4 s. Three are enough to show that
        // events are handled during the wait, and leave room for a slow machine.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    }

    void runCapturedOnWorkerThread()
    {
        int code = -1;
        QString out;
        // A std::thread brings no Qt event loop, so the call must not rely on one already running.
        std::thread worker([&] { RunCaptured({"sh", "-c", "echo worker"}, QString(), code, out); });
        worker.join();
        QCOMPARE(code, 0);
        QCOMPARE(out.trimmed(), QStringLiteral("worker"));
    }

    void runAndWait()
    {
        QCOMPARE(RunAndWait({"sh", "-c", "exit 5"}), 5);
        // A program that cannot be started gives -1 here, where RunCaptured throws. An empty
        // command gives the same.
        QCOMPARE(RunAndWait({"/nonexistent/tool"}), -1);
        QCOMPARE(RunAndWait({}), -1);
    }

    void runAndWaitCancelKillsChild()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        std::atomic_bool cancel{false};
        int result = 0;
        std::thread worker([&] {
            // The flag is passed as an argument here, without a TCancelScope. As exec keeps the
            // process number, the number in the file is that of sleep.
            result = RunAndWait({"sh", "-c", "echo $$ > \"$1\"; exec sleep 3600", "sh", pidFile}, QProcessEnvironment(),
                                &cancel);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 30000);
        cancel = true;
        worker.join();
        // A cancelled run gives the same -1 as one that could not start.
        QCOMPARE(result, -1);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(f.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000); // the child is gone
    }

    void runAllAndWait()
    {
        // Each child waits for the other's mark: run one after the other, both would give up.
        QTemporaryDir dir;
        // $1 is the child's own mark, $2 the other's and $3 the exit code. After 200 waits of 0.05
        // s, about ten seconds, a child gives up with code 9.
        const QString waitForOther = "touch \"$1\"; i=0; while [ ! -e \"$2\" ]; do i=$((i+1)); "
                                     "[ $i -gt 200 ] && exit 9; sleep 0.05; done; exit $3";
        const QString a = dir.filePath("a"), b = dir.filePath("b");
        int polls = 0;
        const std::vector<int> codes = RunAllAndWait({{"sh", "-c", waitForOther, "sh", a, b, "0"},
                                                      {"/nonexistent/tool"},
                                                      {"sh", "-c", waitForOther, "sh", b, a, "4"}},
                                                     QProcessEnvironment(), nullptr, [&] { ++polls; });
        // The codes stand in the order of the commands, not of their ending, and the tool that
        // cannot start takes its place with -1 without stopping the others.
        QCOMPARE(codes, (std::vector<int>{0, -1, 4}));
        QVERIFY(polls >= 1);
        QCOMPARE(RunAllAndWait({}), std::vector<int>{});
    }

    void runAllAndWaitCancelKillsEveryChild()
    {
        QTemporaryDir dir;
        const QStringList pidFiles{dir.filePath("pid1"), dir.filePath("pid2")};
        // The number goes to a second file that is then renamed, so once the final name exists its
        // content is complete. The callback below can therefore test for existence alone.
        const QString sleeper = "echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 3600";
        std::atomic_bool cancel{false};
        // Cancel is pressed once both children are running.
        const std::vector<int> codes =
            RunAllAndWait({{"sh", "-c", sleeper, "sh", pidFiles[0]}, {"sh", "-c", sleeper, "sh", pidFiles[1]}},
                          QProcessEnvironment(), &cancel, [&] {
                              // The callback is called during the wait, so the flag can be set
                              // from here without a second thread.
                              if (QFile::exists(pidFiles[0]) && QFile::exists(pidFiles[1]))
                                  cancel = true;
                          });
        QCOMPARE(codes, (std::vector<int>{-1, -1}));
        for (const QString& pidFile : pidFiles) {
            QFile f(pidFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const pid_t pid = pid_t(f.readAll().trimmed().toInt());
            QVERIFY(pid > 0);
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000); // the child is gone
        }
    }

    void runNoWait()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        qint64 pid = 0;
        // 259 is the answer for a program that was started, -1 for one that could not be. The
        // process number comes back through the pointer.
        QCOMPARE(RunNoWait({"sh", "-c", "touch \"$1\"", "sh", marker}, &pid), 259);
        QVERIFY(pid > 0);
        // The call does not wait for the child, so its mark is awaited here.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 30000);
        QCOMPARE(RunNoWait({"/nonexistent/tool"}), -1);
    }

    void shellOpenStartsPrograms()
    {
        QTemporaryDir dir;
        const QString tool = dir.filePath("sdktool");
        // The script writes its first argument to a file beside itself, which shows both that it
        // ran and what it was given.
        QVERIFY(WriteAll(tool, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/ran\"\n"));
        // WriteAll creates a plain file; without the execute permission the script could not be
        // started as a program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ShellOpen(tool, {" avd"});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath("ran")).size() > 0, 30000);
        // The blank in front of avd must arrive too, so arguments are passed on untrimmed.
        QCOMPARE(ReadAll(dir.filePath("ran")), QByteArray(" avd\n"));
    }

    void javaCommand()
    {
        QCOMPARE(JavaCommand(), (QStringList{"java", "-jar"}));
        SetJavaCommand({"/opt/jdk/bin/java", "-jar"});
        QCOMPARE(JavaCommand().first(), QStringLiteral("/opt/jdk/bin/java"));
        // The command is kept for the whole process, so the default is put back.
        SetJavaCommand({"java", "-jar"});
    }
};

// Without a GUI there is still a QCoreApplication, which the timer and the waiting checks need for
// their events.
QTEST_GUILESS_MAIN(TstGlobal)
#include "tst_global.moc"
