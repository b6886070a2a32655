// The build wizard offscreen, with the real key tool, the real build and Android's verifier:
// the page flows, the input checks of the new-keystore and identity pages, the overwrite
// question, a whole build ending on the result page, and Cancel during a build.
#include "MagazineFixture.h"
#include "builder/BuilderFixtures.h"
#include "common/ui/ModalHelpers.h"
#include "uBuildCheck.h"
#include "uFrmPublish.h"
#include "uFrmWebPublish.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uUserConfig.h"
#include "uWebEdition.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace fixtures;
using namespace MagazineFixture;

namespace {

const char kStorePassword[] = "secret1";

QStringList buildFolders()
{
    return QDir(GetTempWorkFolder()).entryList({"ZodeZevizera*"}, QDir::Dirs);
}

template <typename T> T *field(QWidget *w, const char *name)
{
    T *child = w->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

QString information(QWidget *w)
{
    return field<QLabel>(w, "lblInformation")->text();
}

// Receives the files and folders the wizard asks the desktop to open.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestFrmPublish : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir fTmp;
    QString fReleaseStore; // alias "release", the store's password: the key page is skipped
    QString fOtherStore; // alias "other" with its own password in a file named store.key
    Magazine fMagazine;
    std::unique_ptr<TfrmPublish> fOnNewKey; // a wizard kept on the new-keystore page
    std::unique_ptr<TfrmPublish> fOnIdentity; // a wizard kept on the identity page

    static void makeKeystore(const QString &path, const QString &password)
    {
        TKeyTool tool;
        tool.setKeyPath(path);
        tool.setKeyPassword(password);
        tool.setCreatorName("Test");
        tool.CreateKey();
    }

    std::unique_ptr<TfrmPublish> openWizard()
    {
        auto w = std::make_unique<TfrmPublish>();
        w->setImages(fMagazine.pages);
        w->setCover(fMagazine.cover);
        w->show();
        return w;
    }

    static void next(TfrmPublish *w)
    {
        QVERIFY(field<QPushButton>(w, "btnNext")->isEnabled());
        field<QPushButton>(w, "btnNext")->click();
    }

    // Pages 0 and 1 with an existing keystore; lands on page 4 for a file-named key.
    void toIdentityPage(TfrmPublish *w, const QString &store)
    {
        next(w);
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKeystore));
        field<QRadioButton>(w, "rbUseExistsStore")->setChecked(true);
        field<QLineEdit>(w, "edtLocation")->setText(store);
        field<QLineEdit>(w, "edtPassword")->setText(kStorePassword);
        next(w);
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
    }

    // Runs the build from page 4 and waits for its end.
    static void build(TfrmPublish *w)
    {
        QSignalSpy finished(w, &TfrmPublish::buildFinished);
        next(w);
        QVERIFY(w->building());
        QVERIFY(finished.wait(240000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + "UserConfig");
        QVERIFY(QFileInfo::exists(GetExeFolder() + "Tools/KeyTool.jar"));
        // The keystores the wizard makes go to the work folder's Keys/; a new run starts empty.
        DeleteFolder(GetWorkFolder() + "Keys/");
        fReleaseStore = fTmp.filePath("keys/release.key");
        QDir().mkpath(fTmp.filePath("keys"));
        makeKeystore(fReleaseStore, kStorePassword);
        // A keystore whose only key is not named like its file.
        makeKeystore(fTmp.filePath("keys/other.key"), kStorePassword);
        fOtherStore = fTmp.filePath("keys/store.key");
        QVERIFY(QFile::rename(fTmp.filePath("keys/other.key"), fOtherStore));
        QVERIFY(fMagazine.make(fTmp.filePath("magazine")));
    }

    void init()
    {
        // Each test starts as a new user: nothing remembered but the magazine's identity.
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + "UserConfig");
        UserSettings->ApplicationName = "Spring Issue";
        UserSettings->packageName = "spring";
        UserSettings->VersionName = "1.0";
        UserSettings->apkPath = fTmp.filePath("out/Spring Issue.apk");
    }

    void cleanup()
    {
        // The wizards kept for the rows of the input checks go once those rows are done.
        if (qstrcmp(QTest::currentTestFunction(), "inputChecks") != 0) {
            fOnNewKey.reset();
            fOnIdentity.reset();
        }
    }

    void cleanupTestCase()
    {
        fOnNewKey.reset();
        fOnIdentity.reset();
        UserSettings.reset();
    }

    // A new user's wizard: default icons, no keystore yet (so "create new" is chosen), the
    // magazine's identity on page 4, and the caption naming the magazine.
    void showsTheSettings()
    {
        auto w = openWizard();
        QCOMPARE(w->windowTitle(), Msg(53, "Spring Issue"));
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSetIcon));
        QCOMPARE(field<QLineEdit>(w.get(), "edtApplicationIcon")->text(), w->defaultApplicationIcon());
        QVERIFY(QFileInfo(w->defaultApplicationIcon()).isFile());
        QVERIFY(!field<QLabel>(w.get(), "imgMiddleIcon")->pixmap().isNull());
        QVERIFY(field<QRadioButton>(w.get(), "rbCreateNewStore")->isChecked());
        QVERIFY(!field<QLineEdit>(w.get(), "edtLocation")->isEnabled());
        QCOMPARE(field<QLineEdit>(w.get(), "edtPackagePrefix")->text(), QString("com.zorvo.magazine"));
        QCOMPARE(field<QLineEdit>(w.get(), "edtDestPath")->text(), fTmp.filePath("out/Spring Issue.apk"));
        QVERIFY(!field<QPushButton>(w.get(), "btnBack")->isEnabled());
        QVERIFY(!field<QPushButton>(w.get(), "btnOK")->isEnabled());
        QVERIFY(field<QPushButton>(w.get(), "btnNext")->isEnabled());
        QVERIFY(information(w.get()).isEmpty());
        QVERIFY(!field<QLabel>(w.get(), "imgError")->isVisible());

        // An icon that does not exist blocks Next with its message; the thumbnail is asked for
        // only when the default thumbnail icon is chosen.
        field<QLineEdit>(w.get(), "edtLoadingIcon")->setText(fTmp.filePath("none.png"));
        QCOMPARE(information(w.get()), Msg(111));
        QVERIFY(field<QLabel>(w.get(), "imgError")->isVisible());
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
        field<QPushButton>(w.get(), "btnDelLoadIcon")->click();
        QVERIFY(information(w.get()).isEmpty());
        QVERIFY(!field<QLineEdit>(w.get(), "edtThumbnailIcon")->isEnabled());
        field<QRadioButton>(w.get(), "rbDoNotCreateThumb")->setChecked(true);
        field<QLineEdit>(w.get(), "edtThumbnailIcon")->setText(QString());
        QCOMPARE(information(w.get()), Msg(110));
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
        field<QRadioButton>(w.get(), "rbDoNotShowThumb")->setChecked(true);
        QVERIFY(field<QPushButton>(w.get(), "btnNext")->isEnabled());
        next(w.get());
        QCOMPARE(UserSettings->createThumbnail, 2);
        QCOMPARE(UserSettings->loadingIcon, w->defaultLoadingIcon());
    }

    // 1 -> 4: a keystore whose file-named key opens with the store password skips the key
    // page. Enter in the password field clicks Next, but only once Next is enabled.
    void existingKeystoreWithFileNamedKey()
    {
        auto w = openWizard();
        next(w.get());
        field<QRadioButton>(w.get(), "rbUseExistsStore")->setChecked(true);
        auto *location = field<QLineEdit>(w.get(), "edtLocation");
        auto *password = field<QLineEdit>(w.get(), "edtPassword");
        location->setText(fTmp.filePath("keys/none.key"));
        QCOMPARE(information(w.get()), Msg(37));
        location->setText(fReleaseStore);
        QCOMPARE(information(w.get()), Msg(39));
        password->setText("short");
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKeystore));

        password->setText(kStorePassword);
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QCOMPARE(w->storeName(), fReleaseStore);
        QCOMPARE(w->keyName(), QString("release"));
        QCOMPARE(field<QComboBox>(w.get(), "cbbSelectKey")->count(), 0);
        QCOMPARE(UserSettings->keyStorePath, fReleaseStore);
        QCOMPARE(UserSettings->keyStorePassword, QString(kStorePassword));
        QVERIFY(field<QPushButton>(w.get(), "btnBack")->isEnabled());
    }

    // 1 -> 2 -> 4: another alias is chosen from the list; wrong passwords keep the page with
    // message 62.
    void existingKeystoreWithOtherAlias()
    {
        auto w = openWizard();
        next(w.get());
        field<QRadioButton>(w.get(), "rbUseExistsStore")->setChecked(true);
        field<QLineEdit>(w.get(), "edtLocation")->setText(fOtherStore);
        field<QLineEdit>(w.get(), "edtPassword")->setText("wrong-password");
        {
            TBoxAnswer box;
            box.arm(QMessageBox::Ok);
            next(w.get());
            QCOMPARE(box.shown, 1);
            QCOMPARE(box.text, Msg(62));
            QCOMPARE(box.icon, QMessageBox::Critical);
        }
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKeystore));
        QVERIFY(field<QPushButton>(w.get(), "btnNext")->isEnabled());

        field<QLineEdit>(w.get(), "edtPassword")->setText(kStorePassword);
        next(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKey));
        auto *keys = field<QComboBox>(w.get(), "cbbSelectKey");
        QCOMPARE(keys->count(), 1);
        QCOMPARE(keys->currentText(), QString("other"));
        QCOMPARE(information(w.get()), Msg(42));
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
        QTest::keyClicks(keys, "xyz"); // only listed keys can be chosen
        QCOMPARE(keys->currentText(), QString("other"));

        auto *keyPassword = field<QLineEdit>(w.get(), "edtKeyPassword");
        keyPassword->setText("nope12");
        {
            TBoxAnswer box;
            box.arm(QMessageBox::Ok);
            QTest::keyClick(keyPassword, Qt::Key_Enter);
            QCOMPARE(box.text, Msg(62));
        }
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKey));
        keyPassword->setText(kStorePassword);
        next(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QCOMPARE(w->keyName(), QString("other"));
        QCOMPARE(w->storeName(), fOtherStore);

        field<QPushButton>(w.get(), "btnBack")->click();
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKeystore));
    }

    // 1 -> 3 -> 4: a real keystore is made; the settings' default password is offered masked
    // and asked about before it is used, and no name is proposed. Back on page 1 it is the
    // existing keystore, and its key passes the wizard's own check (1 -> 4) on the next round.
    void newKeystore()
    {
        UserSettings->newKeyStoreDefaultPassword = "246810";
        auto w = openWizard();
        next(w.get());
        QVERIFY(field<QRadioButton>(w.get(), "rbCreateNewStore")->isChecked());
        next(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgNewKey));
        const QString keys = GetWorkFolder() + "Keys/";
        QCOMPARE(field<QLineEdit>(w.get(), "edtNewLocation")->text(), keys + "default.key");
        QCOMPARE(field<QLineEdit>(w.get(), "edtNewPassword")->text(), QString("246810"));
        QCOMPARE(field<QLineEdit>(w.get(), "edtNewConfirm")->text(), QString("246810"));
        QVERIFY(!field<QCheckBox>(w.get(), "chkShowPswd")->isChecked());
        for (const char *name : {"edtNewPassword", "edtNewConfirm"})
            QCOMPARE(field<QLineEdit>(w.get(), name)->echoMode(), QLineEdit::Password);
        QCOMPARE(field<QLineEdit>(w.get(), "edtCN")->text(), QString());
        QCOMPARE(information(w.get()), Msg(48)); // the user's own name is asked for
        QCOMPARE(w->keytool().KeyPath(), keys + "default.key");
        QCOMPARE(w->keytool().Validity(), 25);

        const QString store = keys + "Mag Keys/first.key"; // a folder that does not exist yet
        field<QLineEdit>(w.get(), "edtNewLocation")->setText(store);
        field<QLineEdit>(w.get(), "edtC")->setText("DE");

        // The default password: No keeps the page and makes nothing, Yes goes on with it.
        TModalScript no;
        no.box(QMessageBox::No).start();
        next(w.get());
        QVERIFY2(no.done(), qPrintable(no.unexpected()));
        QCOMPARE(no.texts.value(0), Msg(360));
        QCOMPARE(no.icons.value(0), QMessageBox::Question);
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgNewKey));
        QVERIFY(!QFileInfo::exists(store));
        TModalScript yes;
        yes.box(QMessageBox::Yes).start();
        next(w.get());
        QVERIFY2(yes.done(), qPrintable(yes.unexpected()));
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QVERIFY(QFileInfo(store).isFile());
        QCOMPARE(w->storeName(), store);
        QCOMPARE(w->keyName(), QString("first"));
        QCOMPARE(UserSettings->keyStorePath, store);
        QCOMPARE(UserSettings->newKeyStorePath, store);

        field<QPushButton>(w.get(), "btnBack")->click();
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSelectKeystore));
        QVERIFY(field<QRadioButton>(w.get(), "rbUseExistsStore")->isChecked());
        QCOMPARE(field<QLineEdit>(w.get(), "edtLocation")->text(), store);
        field<QLineEdit>(w.get(), "edtPassword")->setText("246810");
        next(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QCOMPARE(w->keyName(), QString("first"));

        // The same location again is refused before the key tool runs.
        field<QPushButton>(w.get(), "btnBack")->click();
        field<QRadioButton>(w.get(), "rbCreateNewStore")->setChecked(true);
        next(w.get());
        field<QLineEdit>(w.get(), "edtNewLocation")->setText(store);
        QCOMPARE(information(w.get()), Msg(38));
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
    }

    // The information line and Next on the new-keystore page (3) and the identity page (4).
    void inputChecks_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("message"); // 0: no problem, Next enabled

        const int k = TfrmPublish::pgNewKey;
        QTest::newRow("new: location empty") << k << "edtNewLocation"
                                             << "" << 36;
        QTest::newRow("new: location exists") << k << "edtNewLocation"
                                              << "@release" << 38;
        QTest::newRow("new: password empty") << k << "passwords"
                                             << "" << 39;
        QTest::newRow("new: password of 5") << k << "passwords"
                                            << "12345" << 40;
        QTest::newRow("new: confirmation differs") << k << "edtNewConfirm"
                                                   << "123457" << 41;
        QTest::newRow("new: validity empty") << k << "edtVaidity"
                                             << "" << 46;
        QTest::newRow("new: validity 24") << k << "edtVaidity"
                                          << "24" << 47;
        QTest::newRow("new: validity 25") << k << "edtVaidity"
                                          << "25" << 0;
        QTest::newRow("new: no name") << k << "names"
                                      << "" << 48;
        QTest::newRow("new: country only") << k << "edtC"
                                           << "DE" << 0;

        const int s = TfrmPublish::pgCreateAndSign;
        QTest::newRow("prefix of two parts") << s << "edtPackagePrefix"
                                             << "org.acme" << 91;
        QTest::newRow("prefix of four parts") << s << "edtPackagePrefix"
                                              << "org.acme.mag.x" << 91;
        QTest::newRow("prefix starting with a point") << s << "edtPackagePrefix"
                                                      << ".org.acme.mag" << 91;
        QTest::newRow("prefix with two points together") << s << "edtPackagePrefix"
                                                         << "org..acme" << 91;
        QTest::newRow("prefix with a digit") << s << "edtPackagePrefix"
                                             << "org.acme2.mag" << 107;
        QTest::newRow("prefix with a blank") << s << "edtPackagePrefix"
                                             << "org.ac me.mag" << 90;
        QTest::newRow("prefix empty") << s << "edtPackagePrefix"
                                      << "" << 92;
        QTest::newRow("prefix of three parts") << s << "edtPackagePrefix"
                                               << "org.acme.mag" << 0;
        QTest::newRow("package name with a digit first") << s << "edtPackageName"
                                                         << "1abc" << 118;
        QTest::newRow("package name with a blank") << s << "edtPackageName"
                                                   << "ab c" << 90;
        QTest::newRow("package name empty") << s << "edtPackageName"
                                            << "" << 115;
        QTest::newRow("package name with a digit later") << s << "edtPackageName"
                                                         << "abc1" << 0;
        QTest::newRow("destination empty") << s << "edtDestPath"
                                           << "" << 44;
        QTest::newRow("destination with ?") << s << "edtDestPath"
                                            << "/tmp/wh?t.apk" << 138;
        QTest::newRow("destination with a quote") << s << "edtDestPath"
                                                  << "/tmp/a\"b.apk" << 138;
        QTest::newRow("destination in a non-ASCII folder") << s << "edtDestPath"
                                                           << "/tmp/Zeitschriften/Ära.apk" << 0;
        QTest::newRow("magazine name empty") << s << "edtMagazineName"
                                             << "" << 114;
        QTest::newRow("version name empty") << s << "edtVersionName"
                                            << "" << 82;
        QTest::newRow("ads without publisher id") << s << "ads"
                                                  << "" << 78;
        QTest::newRow("ads with publisher id") << s << "ads"
                                               << "pub-123" << 0;
        QTest::newRow("no ads, no publisher id") << s << "edtAdmobPublish"
                                                 << "" << 0;
        // What Android and the file system require beyond the rules above.
        QTest::newRow("prefix part starting with _") << s << "edtPackagePrefix"
                                                     << "org._acme.mag" << 256;
        QTest::newRow("package name with a hyphen") << s << "edtPackageName"
                                                    << "bad-name" << 259;
        QTest::newRow("magazine name of 288 characters") << s << "edtMagazineName" << QString(288, 'M') << 262;
    }

    void inputChecks()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(int, message);

        // One wizard per page serves every row: each row starts from good input.
        std::unique_ptr<TfrmPublish> &w = page == TfrmPublish::pgNewKey ? fOnNewKey : fOnIdentity;
        if (!w) {
            w = openWizard();
            if (page == TfrmPublish::pgNewKey) {
                next(w.get());
                field<QRadioButton>(w.get(), "rbCreateNewStore")->setChecked(true);
                next(w.get());
            } else {
                toIdentityPage(w.get(), fReleaseStore);
            }
            QCOMPARE(w->currentPage(), page);
        }
        TfrmPublish *f = w.get();
        auto set = [f](const char *name, const QString &text) { field<QLineEdit>(f, name)->setText(text); };
        if (page == TfrmPublish::pgNewKey) {
            set("edtNewLocation", fTmp.filePath("keys/new.key"));
            set("edtNewPassword", "123456");
            set("edtNewConfirm", "123456");
            set("edtVaidity", "30");
            for (const char *name : {"edtCN", "edtOU", "edtO", "edtL", "edtST", "edtC"})
                set(name, QString());
            set("edtCN", "Ann");
        } else {
            set("edtMagazineName", "Spring Issue");
            set("edtDestPath", fTmp.filePath("out/Spring Issue.apk"));
            set("edtPackagePrefix", "com.zorvo.magazine");
            set("edtPackageName", "spring");
            set("edtVersionName", "1.0");
            set("edtAdmobPublish", QString());
            field<QCheckBox>(f, "chkEmbedAd")->setChecked(false);
        }
        QVERIFY2(information(f).isEmpty(), qPrintable(information(f)));
        QVERIFY(field<QPushButton>(f, "btnNext")->isEnabled());

        if (control == "passwords") {
            set("edtNewPassword", value);
            set("edtNewConfirm", value);
        } else if (control == "names") {
            set("edtCN", QString());
        } else if (control == "ads") {
            field<QCheckBox>(f, "chkEmbedAd")->setChecked(true);
            QVERIFY(field<QLineEdit>(f, "edtAdmobPublish")->isEnabled());
            set("edtAdmobPublish", value);
        } else {
            set(control.toLatin1().constData(), value == "@release" ? fReleaseStore : value);
        }

        // Only the file-name limit fills placeholders: the limit and the APK name's length.
        const int apkNameBytes = int((value + ".apk").toUtf8().size());
        QCOMPARE(information(f), message ? Msg(message, kMaxOutputNameBytes, apkNameBytes) : QString());
        QCOMPARE(field<QLabel>(f, "imgError")->isVisible(), message != 0);
        QCOMPARE(field<QPushButton>(f, "btnNext")->isEnabled(), message == 0);
        if (control == "edtAdmobPublish") {
            QVERIFY(!field<QLineEdit>(f, "edtAdmobPublish")->isEnabled());
            QVERIFY(!field<QRadioButton>(f, "rbAdmob")->isEnabled());
        }
        if (control == "names")
            QCOMPARE(f->focusWidget(), field<QLineEdit>(f, "edtCN"));
    }

    // Typing the magazine name renames the destination in its folder, unless the name cannot
    // be part of a path, and the caption names the magazine as typed (an empty field keeps it).
    void magazineNameNamesTheDestination()
    {
        auto w = openWizard();
        auto *name = field<QLineEdit>(w.get(), "edtMagazineName");
        auto *dest = field<QLineEdit>(w.get(), "edtDestPath");
        name->setText("My Mag");
        QCOMPARE(dest->text(), fTmp.filePath("out/My Mag.apk"));
        QCOMPARE(w->windowTitle(), Msg(53, "My Mag"));
        name->setText("Wh?t");
        QCOMPARE(dest->text(), fTmp.filePath("out/My Mag.apk"));
        name->setText("");
        QCOMPARE(w->windowTitle(), Msg(53, "Wh?t"));
    }

    // No to the overwrite question keeps page 4 with its buttons, builds nothing and leaves
    // the file alone.
    void overwriteAnsweredNo()
    {
        auto w = openWizard();
        toIdentityPage(w.get(), fReleaseStore);
        const QString dest = fTmp.filePath("out/existing.apk");
        QVERIFY(WriteAll(dest, "an earlier build"));
        field<QLineEdit>(w.get(), "edtDestPath")->setText(dest);
        TBoxAnswer box;
        box.arm(QMessageBox::No);
        next(w.get());
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.text, Msg(45, dest));
        QCOMPARE(box.icon, QMessageBox::Question);
        QVERIFY(!w->building());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        for (const char *button : {"btnBack", "btnNext", "btnCancel"})
            QVERIFY2(field<QPushButton>(w.get(), button)->isEnabled(), button);
        QCOMPARE(ReadAll(dest), QByteArray("an earlier build"));
        QCOMPARE(UserSettings->apkPath, fTmp.filePath("out/Spring Issue.apk")); // nothing stored
    }

    // What the information line does not watch is checked when Next starts the build: a page
    // whose picture went missing, and a destination that is the keystore. Neither builds.
    void refusedAtNext_data()
    {
        QTest::addColumn<bool>("missingPicture");
        QTest::newRow("a page picture is missing") << true;
        QTest::newRow("the destination is the keystore") << false;
    }

    void refusedAtNext()
    {
        QFETCH(bool, missingPicture);
        auto w = openWizard();
        toIdentityPage(w.get(), fReleaseStore);
        TImageInfoPool pool;
        TImageInfoList pages = fMagazine.pages;
        QString expected;
        if (missingPicture) {
            const QString gone = fTmp.filePath("gone/page.png");
            pages.push_back(pool.put(MakePageRecord(gone, 0, kPageFromImage, QString())));
            w->setImages(pages);
            expected = Msg(265, Msg(266, int(pages.size()), gone));
        } else {
            field<QLineEdit>(w.get(), "edtDestPath")->setText(fReleaseStore);
            expected = Msg(267, fReleaseStore, Msg(272));
        }
        const QByteArray store = ReadAll(fReleaseStore);
        TBoxAnswer box;
        box.arm(QMessageBox::Ok);
        next(w.get());
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.text, expected);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!w->building());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QVERIFY(field<QPushButton>(w.get(), "btnNext")->isEnabled());
        QCOMPARE(ReadAll(fReleaseStore), store);
    }

    // A new user creates a keystore and builds through the wizard alone; the build shows its
    // steps, ends on the result page with an APK that Android's verifier accepts, and leaves no
    // build folder. The result page's links open the APK's folder and the shipped help pages.
    void wholeBuild()
    {
        const QStringList foldersBefore = buildFolders();
        auto w = openWizard();
        next(w.get());
        next(w.get()); // create a new keystore
        const QString store = GetWorkFolder() + "Keys/build.key";
        field<QLineEdit>(w.get(), "edtNewLocation")->setText(store);
        // The user's own name and password: no question about the default one.
        field<QLineEdit>(w.get(), "edtCN")->setText("Ann Writer");
        for (const char *name : {"edtNewPassword", "edtNewConfirm"})
            field<QLineEdit>(w.get(), name)->setText("harbour-7");
        TBoxAnswer questions;
        questions.arm(QMessageBox::No);
        next(w.get());
        QVERIFY2(questions.shown == 0, qPrintable(questions.text));
        questions.poll.stop();
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        const QString dest = fTmp.filePath("out/Spring Issue.apk");
        QCOMPARE(field<QLineEdit>(w.get(), "edtDestPath")->text(), dest);
        field<QSpinBox>(w.get(), "edtVersionCode")->setValue(7);

        auto *steps = field<QPlainTextEdit>(w.get(), "mmoBuildSteps");
        build(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSignResult));
        QVERIFY(QFileInfo(dest).isFile());
        int code = -1;
        const QString out = run({"apksigner", "verify", dest}, QString(), &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QStringList lines = steps->toPlainText().split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.first(), QString("[1/10] Selecting the app template"));
        QCOMPARE(lines.last(), QString("[10/10] Removing the build folder"));
        QCOMPARE(buildFolders(), foldersBefore);
        QCOMPARE(UserSettings->VersionCode, 7);
        QCOMPARE(UserSettings->apkPath, dest);

        QCOMPARE(field<QLabel>(w.get(), "lblSuccess")->text(), Msg(66, "Spring Issue.apk"));
        QVERIFY(field<QLabel>(w.get(), "lblOpenFolder")->text().contains(fTmp.filePath("out/").toHtmlEscaped()));
        QVERIFY(!field<QPushButton>(w.get(), "btnBack")->isEnabled());
        QVERIFY(!field<QPushButton>(w.get(), "btnNext")->isEnabled());
        QVERIFY(!field<QPushButton>(w.get(), "btnCancel")->isEnabled());
        QVERIFY(field<QPushButton>(w.get(), "btnOK")->isEnabled());

        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        for (const char *link : {"lblOpenFolder", "lblOpenMarket", "lblTestSuggest"})
            emit field<QLabel>(w.get(), link)->linkActivated("#");
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 3);
        QCOMPARE(QDir(catcher.urls[0].toLocalFile()).absolutePath(), QDir(fTmp.filePath("out")).absolutePath());
        for (int i = 1; i < 3; ++i) {
            const QString page = catcher.urls[i].toLocalFile();
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
            QVERIFY(ReadAll(page).contains("<html"));
        }

        // The same magazine as a website, from the result page: the dialog writes the wizard's pages.
        const QString site = fTmp.filePath("out/site");
        bool written = false;
        WhenModal([&](QWidget *modal) {
            auto *web = qobject_cast<TfrmWebPublish *>(modal);
            QVERIFY(web);
            web->edtOut()->setText(site);
            web->btnPublish()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!web->lblResult()->text().isEmpty(), 120000);
            written = !web->btnOpenSite()->isHidden();
            web->btnCancel()->click();
        });
        emit field<QLabel>(w.get(), "lblPublishWeb")->linkActivated("#");
        QVERIFY(written);
        QVERIFY(webedition::IsWebEditionFolder(site));
        QCOMPARE(ReadAll(site + "/images.xml").count("<image "), int(fMagazine.pages.size()));

        field<QPushButton>(w.get(), "btnOK")->click();
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    // The identity page shows the APK's expected size and warns above a store's limit without
    // blocking Next; fitting the pictures takes the warning away, and the fitting chosen is
    // what the build uses and the settings keep.
    void expectedSizeAndFitting()
    {
        const QString photo = fTmp.filePath("heavy/photo.jpg");
        QVERIFY(makeHeavyPicture(photo));
        TImageInfoPool pool;
        const TImageInfoList pages{pool.put(MakePageRecord(photo, 0, kPageFromImage, QString()))};
        UserSettings->pageLongSide = 0;
        auto w = std::make_unique<TfrmPublish>();
        w->setImages(pages);
        w->setCover(fMagazine.cover);
        w->show();
        toIdentityPage(w.get(), fReleaseStore);
        auto *size = field<QLabel>(w.get(), "lblApkSize");
        auto *choice = field<QComboBox>(w.get(), "cbbPageSize");
        QCOMPARE(choice->currentText(), QString("Keep originals"));
        QVERIFY2(size->text().contains(Msg(322, 100)), qPrintable(size->text()));
        QVERIFY(field<QPushButton>(w.get(), "btnNext")->isEnabled());

        choice->setCurrentIndex(choice->findData(2560));
        QVERIFY2(size->text().startsWith("Expected APK size: about ") && !size->text().contains(Msg(322, 100)),
                 qPrintable(size->text()));
        field<QSpinBox>(w.get(), "edtJpegQuality")->setValue(70);
        const QString dest = fTmp.filePath("out/Spring Issue.apk");
        QFile::remove(dest);
        build(w.get());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgSignResult));
        QCOMPARE(UserSettings->pageLongSide, 2560);
        QCOMPARE(UserSettings->pageJpegQuality, 70);
        QVERIFY(QFileInfo(dest).size() < 10 * 1024 * 1024);
    }

    // A build that fails shows its error and keeps page 4 with its buttons, so the user can
    // correct the input and try again.
    void failedBuildKeepsThePage()
    {
        const QString store = fTmp.filePath("gone/release.key");
        QDir().mkpath(fTmp.filePath("gone"));
        QVERIFY(QFile::copy(fReleaseStore, store));
        auto w = openWizard();
        toIdentityPage(w.get(), store);
        QVERIFY(QFile::remove(store));
        const QString dest = fTmp.filePath("failed/Spring Issue.apk");
        field<QLineEdit>(w.get(), "edtDestPath")->setText(dest);
        TBoxAnswer box;
        box.arm(QMessageBox::Ok);
        build(w.get());
        QTRY_COMPARE_WITH_TIMEOUT(box.shown, 1, 30000);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!box.text.isEmpty());
        QCOMPARE(w->currentPage(), int(TfrmPublish::pgCreateAndSign));
        QVERIFY(w->isVisible());
        for (const char *button : {"btnBack", "btnNext", "btnCancel"})
            QVERIFY2(field<QPushButton>(w.get(), button)->isEnabled(), button);
        QVERIFY(field<QLineEdit>(w.get(), "edtDestPath")->isEnabled());
        QVERIFY(field<QPlainTextEdit>(w.get(), "mmoBuildSteps")->toPlainText().contains("[9/10]"));
        QVERIFY(!QFileInfo::exists(dest));
    }

    // Cancel during a build ends the running tool, removes the build folder and leaves no APK
    // (an APK from before stays as it was), then closes the wizard.
    void cancelDuringBuild_data()
    {
        QTest::addColumn<int>("atStep");
        QTest::addColumn<bool>("earlierApk");
        QTest::newRow("copying the template") << 2 << false;
        QTest::newRow("packing") << 8 << false;
        QTest::newRow("signing") << 9 << false;
        QTest::newRow("signing over an earlier APK") << 9 << true;
    }

    void cancelDuringBuild()
    {
        QFETCH(int, atStep);
        QFETCH(bool, earlierApk);
        const QStringList foldersBefore = buildFolders();
        const QString out = fTmp.filePath(QString("cancel%1%2").arg(atStep).arg(earlierApk));
        const QString dest = out + "/Spring Issue.apk";
        QDir().mkpath(out);
        if (earlierApk)
            QVERIFY(WriteAll(dest, "an earlier build"));

        auto w = openWizard();
        toIdentityPage(w.get(), fReleaseStore);
        field<QLineEdit>(w.get(), "edtDestPath")->setText(dest);
        auto *steps = field<QPlainTextEdit>(w.get(), "mmoBuildSteps");
        const QString mark = QString("[%1/10]").arg(atStep);
        bool cancelled = false;
        connect(steps, &QPlainTextEdit::textChanged, w.get(), [&] {
            if (!cancelled && steps->toPlainText().contains(mark)) {
                cancelled = true;
                field<QPushButton>(w.get(), "btnCancel")->click();
            }
        });
        TBoxAnswer box;
        box.arm(QMessageBox::Yes);
        QSignalSpy finished(w.get(), &TfrmPublish::buildFinished);
        next(w.get());
        QVERIFY(w->building());
        QVERIFY(finished.wait(240000));
        QVERIFY(cancelled);
        QVERIFY(!w->building());
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(buildFolders(), foldersBefore);
        const QStringList left = earlierApk ? QStringList{"Spring Issue.apk"} : QStringList();
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), left);
        if (earlierApk)
            QCOMPARE(ReadAll(dest), QByteArray("an earlier build"));
        QCOMPARE(ChildProcesses(), QStringList());
    }
};

QTEST_MAIN(TestFrmPublish)
#include "tst_frmpublish.moc"
