// The web edition on disk: the site's files beside the data a build writes, the data files again
// as scripts for file: addresses, the link-card tags, manifest, icons and service worker; the
// output rules (nothing of the user's replaced, nothing half-written left after a failure or a
// cancel); the worker-thread run. The site in a browser is tested in tests/template/test_web.py.
#include "BuilderFixtures.h"
#include "MagazineFixture.h"
#include "uAppPreview.h"
#include "uLanguage.h"
#include "uWebEdition.h"

#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

// Paths come back relative to the folder, so two trees can be compared as lists. Hidden files
// count too, so a leftover dot file shows up as an extra entry.
QStringList FilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, and the callers compare whole lists position by position.
    files.sort();
    return files;
}

// Looks one level deep and lists folders as well as files, so a temporary folder left beside the
// output is caught even when it is empty.
QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The bytes a data script hands over, and the name it gives them.
QByteArray ScriptData(const QByteArray &script, QString *name)
{
    // The whole script has to be one call: group 1 is the name as a JSON string with its quotes,
    // group 2 the data in base64. A backslash is consumed together with the character after it, so
    // an escaped quote inside the name doesn't end the string.
    static const QRegularExpression form(
        QStringLiteral("^QuillboxData\\((\"(?:[^\"\\\\]|\\\\.)*\"),\"([A-Za-z0-9+/=]*)\"\\);\\n$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(script));
    // On a mismatch the marker text comes back and name is left as it was, so the caller's
    // comparisons fail rather than the helper.
    if (!m.hasMatch())
        return QByteArray("<not a data script>");
    *name = QJsonDocument::fromJson("[" + m.captured(1).toUtf8() + "]").array().at(0).toString();
    // The name was decoded through a one-element array because QJsonDocument reads a document
    // whose root is an array or an object, not a bare string.
    return QByteArray::fromBase64(m.captured(2).toLatin1());
}

} // namespace

// The slots share one magazine and one temporary folder, so each test writes below a name of its
// own there ("site", "zip-out", "rules-...", "cancel-...", "run"). A new test needs its own name
// too, since several tests check that nothing else lies beside the output.
class TestWebEdition : public QObject
{
    Q_OBJECT

    QTemporaryDir fTmp;
    Magazine fMag;

    // Turns the exception into a value: an empty string means the edition was written, otherwise
    // it is the error's text. Only QbError is caught, so any unrelated exception still reaches the
    // test.
    QString write(const QString &out, const webedition::TStepReport &onStep = {})
    {
        try {
            webedition::WriteWebEdition(out, fMag.pages, fMag.cover, *fMag.settings, QString(), onStep);
        } catch (const QbError &e) {
            return e.text();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        QVERIFY(fMag.make(fTmp.filePath("mag")));
        // The name holds an ampersand, angle brackets, double quotes and an apostrophe, so one
        // title exercises each escape that siteOpensFromItsFolder looks for.
        fMag.settings->ApplicationName = QStringLiteral("Q&A <b>\"Garden's\"</b>");
        fMag.settings->addCover = true;
        fMag.settings->coverPath = MakePicture(fMag.dir + "cover.png", Qt::darkGreen, QSize(300, 400));
        // Qt::darkRed is (128, 0, 0), which passes the later pixel test of red above 100 and green
        // below 40.
        fMag.settings->applicationIcon = MakePicture(fMag.dir + "icon.png", Qt::darkRed, QSize(96, 96));
        // Gathered last because it is worked out from the settings; called before the lines above,
        // it would miss the new name, cover and icon.
        fMag.cover = GatherCoverConfig(*fMag.settings, TCustomContent());
    }

    void siteOpensFromItsFolder()
    {
        const QString out = fTmp.filePath("site/");
        QVERIFY2(write(out).isEmpty(), qPrintable(write(out)));
        const QStringList files = FilesUnder(out);

        // The data and media a build writes, as the preview writes them.
        const QString preview = fTmp.filePath("preview/");
        apppreview::WritePreviewFolder(preview, fMag.pages, fMag.cover, *fMag.settings);
        for (const QString &name : FilesUnder(preview)) {
            // These are the preview files that the site doesn't carry over unchanged: its
            // index.html has tags of its own, and the other two kinds must be absent, as checked
            // after the loop. So "cover.xml" is compared byte for byte while an .xml under
            // res/drawable/ is skipped.
            if (name == QLatin1String("index.html") || name.endsWith(QLatin1String("reader.html"))
                || (name.startsWith(QLatin1String("res/drawable/")) && name.endsWith(QLatin1String(".xml"))))
                continue;
            QVERIFY2(files.contains(name), qPrintable(name));
            QVERIFY2(ReadAll(out + name) == ReadAll(preview + name), qPrintable(name));
        }
        QVERIFY(!files.contains("res/raw/reader.html"));
        QVERIFY(files.filter(QRegularExpression("^res/drawable/.*\\.xml$")).isEmpty());

        // Each file the reader reads has its script twin, and only those.
        const QStringList twins = files.filter(QRegularExpression("\\.js\\.js$|\\.(xml|pdf)\\.js$"));
        // (The magazine ships one PDF whole; its other PDF's page is a picture.)
        QStringList expected = {"contents.xml.js", "cover.xml.js",        "images.xml.js",
                                "pdffile1.pdf.js", "res/raw/pdfjs.js.js", "res/raw/pdfjs_worker.js.js",
                                "search.xml.js"};
        // Works only while the expected names stand in sorted order, because twins keeps the order
        // of FilesUnder. A plain script such as res/raw/pdfjs.js isn't taken for a twin, as its
        // name has no second extension before the final .js.
        QCOMPARE(twins, expected);
        for (const QString &twin : twins) {
            QString name;
            // The name inside the script must be the path of the file it stands for:
            // "cover.xml.js" has to announce "cover.xml" and carry that file's exact bytes.
            const QByteArray data = ScriptData(ReadAll(out + twin), &name);
            QCOMPARE(name + ".js", twin);
            QVERIFY2(data == ReadAll(out + name), qPrintable(twin));
        }

        // The title and card texts escaped; the bridge and the tags before the reader's script.
        const QByteArray page = ReadAll(out + "index.html");
        const QByteArray escaped = "Q&amp;A &lt;b&gt;&quot;Garden&#39;s&quot;&lt;/b&gt;";
        QVERIFY(page.contains("<title>" + escaped + "</title>"));
        QVERIFY(page.contains("<meta property=\"og:title\" content=\"" + escaped + "\">"));
        QVERIFY(page.contains("<meta property=\"og:image\" content=\"cover.png\">"));
        // Searches the whole page, so a raw copy of the name outside the title and the card tags
        // fails as well.
        QVERIFY(!page.contains("<b>\"Garden"));
        QVERIFY(page.indexOf("window.QuillboxApp") < page.indexOf("var QB_RES"));
        QVERIFY(page.indexOf("<link rel=\"manifest\"") < page.indexOf("<script>"));

        // The manifest names the app's icon in the two sizes an installable site needs.
        const QJsonObject manifest = QJsonDocument::fromJson(ReadAll(out + "manifest.webmanifest")).object();
        // JSON has its own quoting, so the parsed name must equal the plain setting, with no HTML
        // escapes in it.
        QCOMPARE(manifest.value("name").toString(), fMag.settings->ApplicationName);
        const QJsonArray icons = manifest.value("icons").toArray();
        QCOMPARE(icons.size(), 2);
        for (const QJsonValue &icon : icons) {
            const QImage picture(out + icon.toObject().value("src").toString());
            // Takes the part before the x: "96x96" would give 96, and the picture must then really
            // measure 96 by 96. A picture that can't be loaded is 0 by 0 and fails against any
            // real size.
            const int size = icon.toObject().value("sizes").toString().section('x', 0, 0).toInt();
            QCOMPARE(picture.size(), QSize(size, size));
            // The app's own icon (dark red), not the template's.
            QVERIFY(qRed(picture.pixel(2, 2)) > 100 && qGreen(picture.pixel(2, 2)) < 40);
        }

        // The worker keeps the site's files that exist, with a stamp of this edition.
        const QByteArray worker = ReadAll(out + "sw.js");
        QVERIFY(!worker.contains('@'));
        // The match is greedy but stays on one line, so it runs to the last "];" there and a
        // bracket inside a file name doesn't cut the list short.
        const QRegularExpressionMatch site =
            QRegularExpression("var SITE = (\\[.*\\]);").match(QString::fromUtf8(worker));
        QVERIFY(site.hasMatch());
        // "./" is the address of the site's folder itself, so it has no entry among the files and
        // is let through.
        for (const QJsonValue &name : QJsonDocument::fromJson(site.captured(1).toUtf8()).array())
            QVERIFY2(name.toString() == "./" || files.contains(name.toString()), qPrintable(name.toString()));
        QVERIFY(webedition::IsWebEditionFolder(out));
    }

    void zipHoldsTheSite()
    {
        // This folder edition is the reference for the zip's contents. Its parent isn't made
        // beforehand, so the writer has to create it.
        const QString folder = fTmp.filePath("zip-cmp/site/");
        const QString zip = fTmp.filePath("zip-out/magazine.zip");
        QVERIFY(QDir().mkpath(fTmp.filePath("zip-out")));
        QVERIFY(write(folder).isEmpty());
        QVERIFY2(write(zip).isEmpty(), qPrintable(write(zip)));
        // Starts at -1 so that a command that never reports an exit code can't pass for a success.
        int code = -1;
        QStringList entries = run({"unzip", "-Z1", zip}, QString(), &code).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(code, 0);
        // The listing gives one name per line, and folders end in a slash. They are dropped
        // because FilesUnder lists files only.
        entries = entries.filter(QRegularExpression("[^/]$"));
        entries.sort();
        QCOMPARE(entries, FilesUnder(folder));
        // Nothing else beside it.
        QCOMPARE(EntriesOf(fTmp.filePath("zip-out")), QStringList{"magazine.zip"});
    }

    void outputRules_data()
    {
        // "existing" selects what the test puts at the output path before writing, and "written"
        // says whether the writer must accept it.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("written");
        QTest::newRow("new folder") << "" << true;
        QTest::newRow("empty folder") << "empty" << true;
        QTest::newRow("earlier web edition") << "web" << true;
        QTest::newRow("folder of other files") << "other" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("zip name of a folder") << "zip-folder" << false;
    }
    void outputRules()
    {
        QFETCH(QString, existing);
        QFETCH(bool, written);
        // Each row gets its own parent, for example "rules-a-file/", so the check for leftovers
        // sees this row's output and nothing else.
        const QString parent = fTmp.filePath("rules-" + QString(QTest::currentDataTag()).replace(' ', '-') + "/");
        QVERIFY(QDir().mkpath(parent));
        QString out = parent + (existing == "zip-folder" ? "out.zip" : "out");
        if (existing == "empty" || existing == "zip-folder") {
            QVERIFY(QDir().mkpath(out));
        } else if (existing == "web") {
            // A real edition is written first so that the folder is recognised as one. The extra
            // file then tells replacing from merging: it must be gone after the second write.
            QVERIFY(write(out).isEmpty());
            MakeFile(out + "/stale.txt", "from an earlier edition");
        } else if (existing == "other") {
            MakeFile(out + "/letter.txt", "mine");
        } else if (existing == "file") {
            MakeFile(out, "mine");
        }
        // Stays empty when the output is a file or doesn't exist; the file row compares its
        // contents instead.
        const QStringList before = QFileInfo(out).isDir() ? FilesUnder(out) : QStringList();

        const QString error = write(out);
        QCOMPARE(error.isEmpty(), written);
        // Only the output is there: nothing made aside stays.
        QCOMPARE(EntriesOf(parent), QStringList{QFileInfo(out).fileName()});
        if (written) {
            QVERIFY(webedition::IsWebEditionFolder(out));
            QVERIFY(!QFileInfo::exists(out + "/stale.txt"));
        } else if (existing == "file") {
            QCOMPARE(ReadAll(out), QByteArray("mine"));
        } else {
            QCOMPARE(FilesUnder(out), before);
        }
    }

    void cancelLeavesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("atStep");
        // The number of steps depends on the kind of output, so it is asked for each name, and
        // every step from the first to the last gets a row.
        for (const char *name : {"site", "site.zip"})
            for (int step = 1; step <= webedition::StepCount(webedition::IsZipOutput(name)); ++step)
                QTest::addRow("%s at step %d", name, step) << QString::fromLatin1(name) << step;
    }
    // Calls the writer directly instead of through write(), because a cancel has to be told apart
    // from an error.
    void cancelLeavesNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, atStep);
        const QString parent = fTmp.filePath(QStringLiteral("cancel-%1-%2/").arg(name).arg(atStep));
        QVERIFY(QDir().mkpath(parent));
        // Declared before the scope that holds its address, so it is destroyed after it.
        std::atomic_bool cancel{false};
        TCancelScope scope(&cancel);
        bool cancelled = false;
        try {
            // The flag is set from inside the step report, so the cancel comes while the writer is
            // at that step, the last one included.
            webedition::WriteWebEdition(parent + name, fMag.pages, fMag.cover, *fMag.settings, QString(),
                                        [&](int number, int, const QString &) {
                                            if (number == atStep)
                                                cancel = true;
                                        });
        } catch (const QbCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QCOMPARE(EntriesOf(parent), QStringList());
    }

    void runOnAWorker()
    {
        const QString out = fTmp.filePath("run/site");
        TWebEditionRun run(fMag.pages, fMag.cover, *fMag.settings);
        // Both spies are attached before start, so no early signal is missed.
        QSignalSpy steps(&run, &TWebEditionRun::stepStarted);
        QSignalSpy finished(&run, &TWebEditionRun::finished);
        run.start(out);
        // The wait keeps the event loop running, which lets signals queued from the worker arrive
        // in this thread.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QCOMPARE(run.outcome(), TWebEditionRun::TOutcome::Succeeded);
        QCOMPARE(steps.count(), webedition::StepCount(false));
        // Each signal carries the step's number counted from 1, the total and a text to show.
        for (int i = 0; i < steps.count(); ++i) {
            QCOMPARE(steps.at(i).at(0).toInt(), i + 1);
            QCOMPARE(steps.at(i).at(1).toInt(), steps.count());
            QVERIFY(!steps.at(i).at(2).toString().isEmpty());
        }
        QVERIFY(webedition::IsWebEditionFolder(out));

        // A failure is told with its text; the folder of other files stays as it was.
        MakeFile(fTmp.filePath("run/other/mine.txt"), "mine");
        // The same object is started again once the first run has finished, so the spy's count
        // goes on to 2.
        run.start(fTmp.filePath("run/other"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 120000);
        QCOMPARE(run.outcome(), TWebEditionRun::TOutcome::Failed);
        // The message may show the path with the system's separators or with forward slashes;
        // either form will do.
        QVERIFY(run.errorText().contains(QDir::toNativeSeparators(fTmp.filePath("run/other")))
                || run.errorText().contains(fTmp.filePath("run/other")));
    }

    void dataScriptNamesTravelAsJson()
    {
        QString name;
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end: 00, ff and four letters make 6. The literal is split after \xff because the d
        // and a of "data" are hex digits and would be read as part of the escape.
        const QByteArray script = webedition::DataScript(QStringLiteral("a\"b\n</script>.xml"), QByteArray("\x00\xff"
                                                                                                           "data",
                                                                                                           6));
        QCOMPARE(ScriptData(script, &name), QByteArray("\x00\xff"
                                                       "data",
                                                       6));
        QCOMPARE(name, QStringLiteral("a\"b\n</script>.xml"));
    }
};

// Makes a QCoreApplication, which gives the waits their event loop without needing a display;
// QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestWebEdition)
#include "tst_webedition.moc"
