// The cover setting tab in the main window: the Config and Close commands, cover edits as unsaved
// changes, the values surviving a restart and a project round trip, and the app preview window.

#include "../../common/ui/ModalHelpers.h"
#include "../../common/ui/WebEngineTestMain.h"
#include "../../builder/BuilderFixtures.h"
#include "MainWindowFixture.h"

#include "uAppPreviewWindow.h"
#include "uCustomList.h"
#include "uFrmWebPublish.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageList.h"
#include "uProjectCommands.h"
#include "uUserConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace MagazineFixture;

namespace {

// Runs headless Chromium on an address while this thread's events go on;
// answers what it printed. extra: --dump-dom or --screenshot=...
QByteArray RunBrowserOnce(const QString &chromium, const QUrl &url, const QStringList &extra)
{
    // Chromium puts its singleton socket in TMPDIR; the test's own TMPDIR sits deep in the build
    // tree, past the 107 bytes a socket path may have, so the browser gets a short one.
    QTemporaryDir profile(QStringLiteral("/tmp/qbchrome-XXXXXX"));
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), profile.path());
    browser.setProcessEnvironment(env);
    // Containers give /dev/shm a few megabytes; a renderer that runs out of it dies without a word.
    browser.start(chromium,
                  QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"),
                              QStringLiteral("--no-first-run"), QStringLiteral("--mute-audio"),
                              QStringLiteral("--window-size=400,720"), QStringLiteral("--virtual-time-budget=8000"),
                              QStringLiteral("--user-data-dir=") + profile.path()}
                      + extra + QStringList{url.toString()});
    QByteArray out;
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    while (browser.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        QTest::qWait(20);
        out += browser.readAllStandardOutput();
        err += browser.readAllStandardError();
    }
    if (browser.state() != QProcess::NotRunning)
        browser.kill();
    browser.waitForFinished();
    out += browser.readAllStandardOutput();
    err += browser.readAllStandardError();
    if (out.isEmpty())
        qWarning("chromium printed nothing (exit %d after %lld ms): %s", browser.exitCode(), timer.elapsed(),
                 err.right(3000).constData());
    return out;
}

// A browser that dies before printing anything says nothing about the page; it gets one more try.
QByteArray RunBrowser(const QUrl &url, const QStringList &extra)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return QByteArray();
    QByteArray out = RunBrowserOnce(chromium, url, extra);
    if (out.isEmpty() && !extra.join(QString()).startsWith(QStringLiteral("--screenshot")))
        out = RunBrowserOnce(chromium, url, extra);
    return out;
}
} // namespace

class TestCoverSettings : public QObject, TMainWindowFixture
{
    Q_OBJECT
private:
    TUrlRecorder Frecorder;

    QTabWidget *pages() const { return child<QTabWidget>("pgcPages"); }
    bool tabShown(const char *name) const { return pages()->isTabVisible(pages()->indexOf(child<QWidget>(name))); }

    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Until a condition holds in the preview window's reader.
    static bool waitInPreview(TfrmAppPreview *preview, const char *condition)
    {
        return QTest::qWaitFor(
            [&] {
                // Kept by the answer, which may come after a give-up here.
                auto answer = std::make_shared<QVariant>();
                preview->view()->page()->runJavaScript(QString::fromLatin1(condition),
                                                       [answer](const QVariant &v) { *answer = v.isValid() ? v : false; });
                QTest::qWaitFor([&] { return answer->isValid(); }, 30000);
                return answer->toBool();
            },
            30000);
    }

    // Author, one custom property and the start text, typed into the open cover tab.
    void EditCover(const QString &author, const QString &key, const QString &start)
    {
        act("actConfig")->trigger();
        auto *settings = child<QTabWidget>("pgcSetting");
        settings->setCurrentIndex(2);
        retype(child<QLineEdit>("edtAuthor"), author);
        child<QPushButton>("btnAddProp")->click();
        retype(child<QLineEdit>("edtCustomKey"), key);
        settings->setCurrentIndex(1);
        auto *menus = child<QTableWidget>("lvInMenus");
        menus->setCurrentCell(0, 0);
        retype(child<QLineEdit>("edtMenuValue"), start);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadMessageTable());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &Frecorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Frecorder, "open");
    }

    void init()
    {
        Frecorder.opened.clear();
        OpenWindow();
    }
    void cleanup() { CloseWindow(); }

    void configOpensAndClosesTheCoverTab()
    {
        QVERIFY(!tabShown("tsCover"));
        QVERIFY(act("actConfig")->isEnabled());
        act("actConfig")->trigger();
        QCOMPARE(pages()->currentWidget(), child<QWidget>("tsCover"));
        QVERIFY(!tabShown("tsPreview") && !tabShown("tsSearch"));
        // The close button beside the show switches closes it.
        child<QWidget>("tsCover")->findChild<QToolButton *>(QStringLiteral("btnCloseConfig"))->click();
        QCOMPARE(pages()->currentWidget(), child<QWidget>("tsPreview"));
        QVERIFY(tabShown("tsPreview") && !tabShown("tsCover"));

        Fform->SetBusy(true);
        QVERIFY(!act("actConfig")->isEnabled());
        Fform->SetBusy(false);
        QVERIFY(act("actConfig")->isEnabled());
    }

    void coverEditsAreUnsavedChanges()
    {
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(Fwork + QStringLiteral("Projects/m.xml")));
        act("actSaveProject")->setEnabled(false);
        act("actConfig")->trigger();
        child<QTabWidget>("pgcSetting")->setCurrentIndex(0);
        child<QCheckBox>("chkShowContact")->click();
        QVERIFY(act("actSaveProject")->isEnabled());
        QVERIFY(UserSettings->showContact);
    }

    void valuesSurviveARestart()
    {
        EditCover(QStringLiteral("Ann"), QStringLiteral("Editor"), QStringLiteral("Los"));
        QCOMPARE(child<QLabel>("lblStart")->text(), QStringLiteral("Los"));
        // The magazine has no pages and no file: closing asks to save; No closes.
        TBoxAnswer no;
        no.arm(QMessageBox::No);
        QVERIFY(Fform->close());
        Fform.reset();

        UserSettings = std::make_unique<TUser>(Fwork + QStringLiteral("UserConfig"));
        UserSettings->LoadConfigs();
        QCOMPARE(UserSettings->author, QStringLiteral("Ann"));
        QCOMPARE(UserSettings->in_Start, QStringLiteral("Los"));
        NewWindow();
        QCOMPARE(child<QLineEdit>("edtAuthor")->text(), QStringLiteral("Ann"));
        QCOMPARE(child<QLabel>("lblStart")->text(), QStringLiteral("Los"));
        QCOMPARE(Fform->customList()->count(), 1);
        QCOMPARE(Fform->customList()->item(0).key, QStringLiteral("Editor"));
    }

    void valuesTravelInTheProjectFile()
    {
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        EditCover(QStringLiteral("Ann"), QStringLiteral("Editor"), QStringLiteral("Los"));
        const QString project = Fwork + QStringLiteral("Projects/m.xml");
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));

        EditCover(QStringLiteral("Bob"), QStringLiteral("Second"), QString());
        QCOMPARE(Fform->customList()->count(), 2);
        QCOMPARE(child<QLabel>("lblStart")->text(), QStringLiteral("Start"));
        QVERIFY(Fform->projectCommands()->LoadProjectFile(project));
        QCOMPARE(UserSettings->author, QStringLiteral("Ann"));
        QCOMPARE(child<QLineEdit>("edtAuthor")->text(), QStringLiteral("Ann"));
        QCOMPARE(child<QLabel>("lblAuthorPreviewValue")->text(), QStringLiteral("Ann"));
        QCOMPARE(child<QTableWidget>("lvInMenus")->item(0, 1)->text(), QStringLiteral("Los"));
        QCOMPARE(child<QLabel>("lblStart")->text(), QStringLiteral("Los"));
        QCOMPARE(Fform->customList()->count(), 1);
        QCOMPARE(child<QTableView>("lvCustomKeyValue")->model()->rowCount(), 1);
    }

    // "Preview app" opens the program's own window, whose reader follows the cover panel and the
    // strip; a second Preview app comes back to it; its files go with the main window.
    void previewAppShowsTheMagazineInAWindow()
    {
        QVERIFY(!act("actPreviewApp")->isEnabled());
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(act("actPreviewApp")->isEnabled());
        EditCover(QStringLiteral("Ann"), QStringLiteral("Editor"), QStringLiteral("Los"));
        act("actPreviewApp")->trigger();
        QVERIFY(Frecorder.opened.isEmpty());
        auto *preview = Fform->findChild<TfrmAppPreview *>();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        const QString folder = preview->folder();
        QVERIFY(folder.startsWith(GetTempWorkFolder()));
        const QByteArray cover = ReadAll(folder + QStringLiteral("cover.xml"));
        QVERIFY(cover.contains("<author><![CDATA[Ann]]></author>"));
        QVERIFY(cover.contains("key=\"Editor\""));
        QVERIFY(waitInPreview(preview, "document.getElementById('btnStart').textContent === 'Los'"));
        // Texts nobody translated are shipped in English.
        QVERIFY(waitInPreview(preview, "document.getElementById('btnHome').textContent === 'Home'"));

        // Typed into the panel, shown by the reader.
        retype(child<QLineEdit>("edtMenuValue"), QStringLiteral("Go"));
        QVERIFY(waitInPreview(preview, "document.getElementById('btnStart').textContent === 'Go'"));
        // A page added and selected in the strip.
        AddPage(Fwork + QStringLiteral("pics/b.png"));
        auto *strip = child<QListView>("iemFiles");
        strip->setCurrentIndex(strip->model()->index(1, 0));
        QVERIFY(waitInPreview(preview, "window.QB && QB.current().indexOf(1) >= 0"));

        act("actPreviewApp")->trigger();
        QCOMPARE(Fform->findChildren<TfrmAppPreview *>().size(), 1);
        const QString second = preview->folder();
        QVERIFY(QFileInfo::exists(second + QStringLiteral("index.html")));
        TBoxAnswer no;
        no.arm(QMessageBox::No);
        Fform->close();
        Fform.reset();
        QVERIFY(!QFileInfo::exists(second));
    }

    // Build > Publish for the web writes the magazine with the panel's values as a website.
    void publishForTheWebFromTheWindow()
    {
        QVERIFY(!act("actPublishWeb")->isEnabled());
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(act("actPublishWeb")->isEnabled());
        EditCover(QStringLiteral("Ann"), QStringLiteral("Editor"), QStringLiteral("Los"));
        const QString site = Fwork + QStringLiteral("web site");
        bool written = false;
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmWebPublish *>(modal);
            QVERIFY(dialog);
            dialog->edtOut()->setText(site);
            dialog->btnPublish()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->btnOpenSite()->isHidden() || !dialog->lblResult()->text().isEmpty(),
                                     120000);
            written = !dialog->btnOpenSite()->isHidden();
            QCOMPARE(dialog->sitePage(), site + QStringLiteral("/index.html"));
            dialog->btnCancel()->click();
        });
        act("actPublishWeb")->trigger();
        QVERIFY(written);
        const QByteArray cover = ReadAll(site + QStringLiteral("/cover.xml"));
        QVERIFY(cover.contains("<author><![CDATA[Ann]]></author>"));
        QVERIFY(cover.contains("key=\"Editor\""));
        QVERIFY(ReadAll(site + QStringLiteral("/index.html")).contains("window.QuillboxApp"));
    }

    // What a user sets up in the panel reaches the app: the project saved from the window builds
    // into an APK whose cover.xml is the one the preview showed.
    void panelValuesReachTheBuiltApp()
    {
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        EditCover(QStringLiteral("Ann & Co"), QStringLiteral("Editor"), QStringLiteral("Los"));
        child<QTabWidget>("pgcSetting")->setCurrentIndex(0);
        child<QCheckBox>("chkShowContact")->click();
        child<QTabWidget>("pgcSetting")->setCurrentIndex(4);
        retype(child<QLineEdit>("edtContactEmail"), QStringLiteral("ann@example.org"));
        const QString project = Fwork + QStringLiteral("Projects/built.xml");
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));
        act("actPreviewApp")->trigger();
        const QByteArray previewed = ReadAll(Fform->findChild<TfrmAppPreview *>()->folder() + "cover.xml");

        const QString store = Fwork + QStringLiteral("release.p12");
        QVERIFY(fixtures::makeKeystore(store, QStringLiteral("release"), QStringLiteral("secret1"),
                                       QStringLiteral("secret1")));
        const QString apk = Fwork + QStringLiteral("out/built.apk");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLBOX_STORE_PASSWORD"), QStringLiteral("secret1"));
        int code = -1;
        const QString out = fixtures::run({GetExeFolder() + QStringLiteral("quillbox-build"), project, "--keystore",
                                           store, "--alias", "release", "--out", apk},
                                          QString(), &code, env);
        QVERIFY2(code == 0, qPrintable(out));
        const QByteArray built = fixtures::run({"unzip", "-p", apk, "assets/cover.xml"}).toUtf8();
        QCOMPARE(built, previewed);
        for (const char *value : {"<author><![CDATA[Ann & Co]]></author>", "<start><![CDATA[Los]]></start>",
                                  "key=\"Editor\"", "<showContact><![CDATA[true]]></showContact>",
                                  "<contactemail><![CDATA[ann@example.org]]></contactemail>"})
            QVERIFY2(built.contains(value), value);
    }

    // "Open in browser" writes the web edition into the private temporary folder and hands its
    // page to the desktop; a real browser runs the reader there with the magazine's texts.
    void openInBrowserShowsTheWebEdition()
    {
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        EditCover(QStringLiteral("Ann"), QStringLiteral("Editor"), QStringLiteral("Los"));
        act("actPreviewApp")->trigger();
        auto *preview = Fform->findChild<TfrmAppPreview *>();
        QVERIFY(preview);
        preview->findChild<QPushButton *>(QStringLiteral("btnOpenInBrowser"))->click();
        QCOMPARE(Frecorder.opened.size(), 1);
        const QUrl url = Frecorder.opened.constFirst();
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), preview->browserSite());
        QVERIFY(url.toLocalFile().startsWith(GetTempWorkFolder()));
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is not installed");
        const QByteArray dom = RunBrowser(url, {QStringLiteral("--dump-dom")});
        QVERIFY2(dom.contains("data-ready=\"1\""), dom.left(2000).constData());
        QVERIFY(dom.contains("<button id=\"btnStart\" class=\"big\">Los</button>"));
        const QString shots = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            preview->grab().save(shots + QStringLiteral("/app-preview.png"));
            act("actConfig")->trigger();
            Fform->grab().save(shots + QStringLiteral("/cover-setting.png"));
            child<QTabWidget>("pgcSetting")->setCurrentIndex(2);
            Fform->grab().save(shots + QStringLiteral("/cover-author.png"));
        }
        const QString site = QFileInfo(preview->browserSite()).absolutePath();
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(site), 30000);
    }
};

QB_WEBENGINE_TEST_MAIN(TestCoverSettings)
#include "tst_coversettings.moc"
#include "moc_MainWindowFixture.cpp"
