// The cover and text panel on its own, offscreen: the preview buttons for the show switches,
// the in-app texts and their preview captions, the author fields, the custom properties list,
// and which edits count as changes of the magazine.

#include "../../common/ui/ModalHelpers.h"
#include "../../common/ui/WebEngineTestMain.h"

#include "uCoverConfig.h"
#include "uCoverPanel.h"
#include "uCustomList.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

#include <memory>

// Drives a real cover panel with simulated clicks and key presses, then compares the global
// UserSettings, the custom property list and the child widgets that show the result. Qt Test calls
// init before and cleanup after each test function and each data row, so a row starts with its own
// settings object, list and panel, while the temporary directory and the message table serve the
// whole run. Many tests write settings first, let ShowCoverSettings fill the panel from them, and
// then attach a spy to the changed signal, so that filling is not counted as an edit. Widgets are
// looked up by object name, so renaming one in the panel breaks the tests that use it.
class TestCoverPanel : public QObject
{
    Q_OBJECT
private:
    // Shared by the tests of one run and removed with the test object; the settings path, the
    // custom list file and the cover picture lie in it.
    QTemporaryDir Ftmp;
    // Owned here while the panel gets a plain pointer to it, so the list has to outlive the panel.
    // The order of the two members keeps that true on destruction as well.
    std::unique_ptr<TCustomList> Flist;
    std::unique_ptr<TCoverPanel> Fpanel;

    // Searches the whole widget tree below the panel, so widgets on tab pages that are not open
    // are found too. A missing name or a wrong type ends the program through qFatal, which is why
    // callers use the result without a null check. Where a widget may rightly be absent, the tests
    // call findChild themselves.
    template <typename T> T *child(const char *name) const
    {
        T *w = Fpanel->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }

    // Replaces the whole text of a field as a user would, key by key.
    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        // Select all and one Backspace empty the field before the new text starts, so the panel's
        // handlers see an empty value first and then one more character per key. An empty text
        // stops after the Backspace.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(field, text);
    }

    // Going through the view's current index triggers the panel's selection handling as a user's
    // choice would. Choosing the row that is already current gives no such signal.
    void selectRow(QAbstractItemView *list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

private slots:
    void initTestCase()
    {
        // A check that fails in this function makes Qt Test skip the test functions, so they can
        // rely on the directory and the messages.
        QVERIFY(Ftmp.isValid());
        // The tests compare panel texts with Msg(number), which needs the table.
        QVERIFY(LoadMessageTable());
        // Set before the first list is created, so the path points into the temporary directory
        // for the whole run.
        SetCustomFilePath(Ftmp.filePath("custom.xml"));
    }

    void init()
    {
        // The settings and the list come before the panel, which is handed the list and works on
        // the global settings.
        UserSettings = std::make_unique<TUser>(Ftmp.filePath("UserConfig"));
        Flist = std::make_unique<TCustomList>();
        Fpanel = std::make_unique<TCoverPanel>(Flist.get());
        Fpanel->resize(1000, 640);
        // Children of a window that is not shown report isVisible() as false, so the visibility
        // checks need the panel on screen, even if that screen is an offscreen one.
        Fpanel->show();
        QVERIFY(QTest::qWaitForWindowExposed(Fpanel.get()));
    }

    void cleanup()
    {
        // Reverse order of init: the panel goes first because it still points to the list and uses
        // the settings.
        Fpanel.reset();
        Flist.reset();
        UserSettings.reset();
    }

    // The cover button stays at 0 and the visible buttons close up behind it in steps of 40. With
    // the author off, blog moves from 80 to 40 and contact from 120 to 80, leaving no gap.
    void previewButtonsFollowTheShowSwitches_data()
    {
        QTest::addColumn<bool>("author");
        QTest::addColumn<bool>("blog");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<QList<int>>("lefts"); // author, blog, contact; -1 hidden
        QTest::newRow("all") << true << true << true << QList<int>{40, 80, 120};
        QTest::newRow("no author") << false << true << true << QList<int>{-1, 40, 80};
        QTest::newRow("contact only") << false << false << true << QList<int>{-1, -1, 40};
        QTest::newRow("author and contact") << true << false << true << QList<int>{40, -1, 80};
        QTest::newRow("none") << false << false << false << QList<int>{-1, -1, -1};
    }
    void previewButtonsFollowTheShowSwitches()
    {
        QFETCH(bool, author);
        QFETCH(bool, blog);
        QFETCH(bool, contact);
        QFETCH(QList<int>, lefts);
        UserSettings->showAuthor = author;
        UserSettings->showBlog = blog;
        UserSettings->showContact = contact;
        Fpanel->ShowCoverSettings(false);
        QCOMPARE(child<QCheckBox>("chkShowAuthor")->isChecked(), author);

        // One index serves the button name, the expected position and the tab, so this order must
        // match the lefts column, and the author, blog and contact tabs must follow one another.
        // For i = 2 that is pnlContactButton, lefts[2] and tabAuthor + 2.
        const char *buttons[] = {"pnlAuthorButton", "pnlBlogButton", "pnlContactButton"};
        QTabWidget *tabs = Fpanel->settingTabs();
        QVERIFY(child<QWidget>("pnlCoverButton")->isVisible());
        QCOMPARE(child<QWidget>("pnlCoverButton")->x(), 0);
        for (int i = 0; i < 3; ++i) {
            QWidget *button = child<QWidget>(buttons[i]);
            // The position is compared for shown buttons and left open for hidden ones.
            QCOMPARE(button->isVisible(), lefts[i] >= 0);
            if (lefts[i] >= 0)
                QCOMPARE(button->x(), lefts[i]);
            QCOMPARE(tabs->isTabVisible(TCoverPanel::tabAuthor + i), lefts[i] >= 0);
        }
    }

    // A page that is switched off while open cannot stay open, so the panel falls back to the
    // Basic tab together with the background preview. The second half shows that the fallback
    // depends on which tab is open and not on the switch alone.
    void turningOffTheOpenPageSwitchesToBasic()
    {
        UserSettings->showBlog = true;
        Fpanel->ShowCoverSettings(false);
        QSignalSpy changed(Fpanel.get(), &TCoverPanel::changed);
        // A click on the Blog button of the phone opens the Blog tab and its preview page.
        QTest::mouseClick(child<QLabel>("lblBlogShow"), Qt::LeftButton);
        QCOMPARE(Fpanel->settingTabs()->currentIndex(), int(TCoverPanel::tabBlog));
        QCOMPARE(Fpanel->previewPages()->currentIndex(), int(TCoverPanel::pvBlog));

        child<QCheckBox>("chkShowBlog")->click();
        QCOMPARE(UserSettings->showBlog, false);
        QCOMPARE(Fpanel->settingTabs()->currentIndex(), int(TCoverPanel::tabBasic));
        QCOMPARE(Fpanel->previewPages()->currentIndex(), int(TCoverPanel::pvBackground));
        QVERIFY(!Fpanel->settingTabs()->isTabVisible(TCoverPanel::tabBlog));
        QVERIFY(!child<QWidget>("pnlBlogButton")->isVisible());
        // The click on the phone's button and the two tab changes are navigation; the check box is
        // the one edit.
        QCOMPARE(changed.count(), 1);

        // Turning off a page that is not open keeps the open tab.
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabInternational);
        child<QCheckBox>("chkShowAuthor")->click();
        QCOMPARE(Fpanel->settingTabs()->currentIndex(), int(TCoverPanel::tabInternational));
        QCOMPARE(Fpanel->previewPages()->currentIndex(), int(TCoverPanel::pvBackground));
    }

    // The row number counts in both the menu list and InAppMenuTexts. An empty label name marks a
    // text that has no caption in the preview, and whenEmpty is the caption expected once the user
    // clears the text: rows 0 and 4 fall back to English, row 7 stays blank.
    void menuTextsUpdatePreviewCaptions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("labelName");
        QTest::addColumn<QString>("whenEmpty");
        QTest::newRow("start") << 0 << "lblStart"
                               << "Start";
        QTest::newRow("home") << 4 << "lblCoverShow"
                              << "Home";
        QTest::newRow("contact stays empty") << 7 << "lblContactShow"
                                             << "";
        QTest::newRow("bookmark has no caption") << 10 << ""
                                                 << "";
    }
    // Follows one typed word to the places it must reach: the setting, the second column of the
    // list, the caption in the preview and the changed signal.
    void menuTextsUpdatePreviewCaptions()
    {
        QFETCH(int, row);
        QFETCH(QString, labelName);
        QFETCH(QString, whenEmpty);
        Fpanel->ShowCoverSettings(false);
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabInternational);
        auto *list = child<QTableWidget>("lvInMenus");
        auto *value = child<QLineEdit>("edtMenuValue");
        // Both row counts are fixed here, so a text added to either list needs a new number.
        QCOMPARE(list->rowCount(), 26);
        QCOMPARE(child<QTableWidget>("lvInInformations")->rowCount(), 12);
        // Kept so that a row without a caption can be shown to leave these three alone.
        const QStringList captionsBefore = {label("lblStart"), label("lblCoverShow"), label("lblContactShow")};

        selectRow(list, row);
        // An empty text shows the row's English text for editing.
        QCOMPARE(value->text(), list->item(row, 0)->text());
        QSignalSpy changed(Fpanel.get(), &TCoverPanel::changed);
        retype(value, QStringLiteral("Mot"));
        // The table entry holds a pointer to a member of TUser, which lets the same check read
        // whichever setting belongs to the row. It works as long as list rows and table entries
        // have the same order.
        const TInAppTextRow &text = InAppMenuTexts()[size_t(row)];
        QCOMPARE((*UserSettings).*text.setting, QStringLiteral("Mot"));
        QCOMPARE(list->item(row, 1)->text(), QStringLiteral("Mot"));
        QVERIFY(changed.count() > 0);
        // Rows without a caption end here, so clearing the text is not tried for them.
        if (labelName.isEmpty()) {
            QCOMPARE((QStringList{label("lblStart"), label("lblCoverShow"), label("lblContactShow")}), captionsBefore);
            return;
        }
        QCOMPARE(label(labelName.toLatin1().constData()), QStringLiteral("Mot"));
        retype(value, QString());
        // The fallback belongs to the caption and must not leak into the setting: for row 0 the
        // label shows Start again while the stored text is empty.
        QCOMPARE((*UserSettings).*text.setting, QString());
        QCOMPARE(label(labelName.toLatin1().constData()), whenEmpty);
    }

    // Clicking into the value of the row chosen and typing replaces its English text.
    void clickThenTypeReplacesTheValue()
    {
        Fpanel->ShowCoverSettings(false);
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabInternational);
        auto *list = child<QTableWidget>("lvInMenus");
        auto *value = child<QLineEdit>("edtMenuValue");
        selectRow(list, 0);
        QCOMPARE(value->text(), list->item(0, 0)->text());
        // Focus is put on the list so that the following click is what brings it into the field.
        list->setFocus();
        // Hits the field 4 pixels from its right edge at half height, where a plain click would
        // put the cursor behind a short text.
        QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(value->width() - 4, value->height() / 2));
        // The text may become selected only after the click has been handled, hence the wait.
        // Typing without a selection would add to the English text and not replace it.
        QTRY_VERIFY_WITH_TIMEOUT(value->hasSelectedText(), 30000);
        QTest::keyClicks(value, QStringLiteral("Commencer"));
        QCOMPARE(value->text(), QStringLiteral("Commencer"));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("Commencer"));
    }

    // Addresses the app cannot use are named under their field but kept as typed.
    void addressFieldsSayWhatWillNotWork_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("message"); // 0: no hint
        QTest::newRow("e-mail") << "edtContactEmail" << "lblContactEmailHint" << "ann@example.com" << 0;
        QTest::newRow("not an e-mail") << "edtContactEmail" << "lblContactEmailHint" << "not-an-email" << 363;
        // A domain without a dot gets the same message as a text that is no address at all.
        QTest::newRow("e-mail without domain") << "edtContactEmail" << "lblContactEmailHint" << "ann@example" << 363;
        QTest::newRow("blog") << "edtBlogUrl" << "lblBlogUrlHint" << "https://blog.example.com/" << 0;
        // A missing scheme and a scheme such as ftp share message 364; the web addresses accepted
        // here start with http or https.
        QTest::newRow("blog without scheme") << "edtBlogUrl" << "lblBlogUrlHint" << "blog.example.com" << 364;
        QTest::newRow("website") << "edtWebsite" << "lblWebsiteHint" << "http://www.example.com" << 0;
        QTest::newRow("website on ftp") << "edtWebsite" << "lblWebsiteHint" << "ftp://example.com" << 364;
        // Leaving the field empty is no mistake, so no hint may appear.
        QTest::newRow("empty") << "edtBlogUrl" << "lblBlogUrlHint" << "" << 0;
    }

    void addressFieldsSayWhatWillNotWork()
    {
        QFETCH(QString, field);
        QFETCH(QString, hint);
        QFETCH(QString, text);
        QFETCH(int, message);
        auto *edit = child<QLineEdit>(field.toLatin1().constData());
        auto *line = child<QLabel>(hint.toLatin1().constData());
        // Gives the field some content first, so that retyping is a real change even in the row
        // with the empty text. Deleting from an empty field would send no change signal and the
        // hint would not be worked out again.
        edit->setText(QStringLiteral("x"));
        retype(edit, text);
        QCOMPARE(edit->text(), text);
        // These fields lie on tabs that need not be open, where isVisible() would be false for any
        // hint. isHidden() tells the label's own state whatever page is shown.
        QCOMPARE(line->isHidden(), message == 0);
        if (message)
            QCOMPARE(line->text(), Msg(message));
    }

    void storedTextsFillTheListsAndCaptions()
    {
        UserSettings->in_Author = QStringLiteral("Autor");
        UserSettings->in_DelBookMark = QStringLiteral("Lesezeichen löschen?");
        Fpanel->ShowCoverSettings(false);
        // Column 1 holds the user's text and column 0 the English one. Menu row 5 feeds two
        // labels, the caption of the author button and the title of the author page.
        QCOMPARE(child<QTableWidget>("lvInMenus")->item(5, 1)->text(), QStringLiteral("Autor"));
        QCOMPARE(label("lblAuthorShow"), QStringLiteral("Autor"));
        QCOMPARE(label("lblAuthorPreviewTitle"), QStringLiteral("Autor"));
        QCOMPARE(child<QTableWidget>("lvInInformations")->item(8, 1)->text(), QStringLiteral("Lesezeichen löschen?"));
        QCOMPARE(child<QTableWidget>("lvInInformations")->item(8, 0)->text(),
                 QStringLiteral("Do you want to delete this bookmark?"));
    }

    // Line breaks are stored as br tags but shown as real ones in the memo and the preview, so
    // both directions are checked: one<br>two is filled in as two lines, and first, Return, second
    // is stored as first<br>second.
    void descriptionKeepsLineBreaksAsBr()
    {
        UserSettings->description = QStringLiteral("one<br>two");
        Fpanel->ShowCoverSettings(false);
        auto *memo = child<QPlainTextEdit>("mmoDescription");
        QCOMPARE(memo->toPlainText(), QStringLiteral("one\ntwo"));
        QCOMPARE(label("mmoDescPreviewValue"), QStringLiteral("one\ntwo"));

        retype(memo, QStringLiteral("first"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("second"));
        QCOMPARE(UserSettings->description, QStringLiteral("first<br>second"));
        QCOMPARE(label("mmoDescPreviewValue"), QStringLiteral("first\nsecond"));
    }

    // Goes through the tabs and reads each setting straight after its edit, with no step of saving
    // or leaving the field in between. At the end the panel is filled again to show that this is
    // not counted as an edit.
    void fieldsWriteTheirSettingsAtOnce()
    {
        const QString picture = Ftmp.filePath("cover.png");
        // The cover field stores the path of a file that exists and the preview loads it, so a
        // real picture is written.
        QImage image(60, 80, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        UserSettings->coverPath = QString();
        Fpanel->ShowCoverSettings(false);
        // No cover yet: the program's default cover.
        QCOMPARE(UserSettings->coverPath, GetExeFolder() + "default_cover.png");
        // Attached after the first filling, which has just put the default cover into the
        // settings.
        QSignalSpy changed(Fpanel.get(), &TCoverPanel::changed);

        auto *cover = child<QLineEdit>("edtCoverImage");
        QVERIFY(!child<QLabel>("ieBackground")->pixmap().isNull());
        // Emptied on the way, then a path of no file: that is not stored.
        retype(cover, Ftmp.filePath("nothing.png"));
        QCOMPARE(UserSettings->coverPath, QString());
        QVERIFY(child<QLabel>("ieBackground")->pixmap().isNull());
        retype(cover, picture);
        QCOMPARE(UserSettings->coverPath, picture);
        QVERIFY(!child<QLabel>("ieBackground")->pixmap().isNull());

        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabAuthor);
        retype(child<QLineEdit>("edtAuthor"), QStringLiteral("Ann"));
        retype(child<QLineEdit>("edtWebsite"), QStringLiteral("example.org"));
        QCOMPARE(UserSettings->author, QStringLiteral("Ann"));
        QCOMPARE(label("lblAuthorPreviewValue"), QStringLiteral("Ann"));
        QCOMPARE(UserSettings->website, QStringLiteral("example.org"));
        QCOMPARE(label("lblWebsitePreviewValue"), QStringLiteral("example.org"));

        // Written straight to the settings, so ArrangePreviewButtons has to bring the tabs and
        // buttons in line before these two pages are opened.
        UserSettings->showBlog = UserSettings->showContact = true;
        Fpanel->ArrangePreviewButtons();
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabBlog);
        // The tag in the address must arrive unchanged in the setting and in blogAddress, as plain
        // characters.
        retype(child<QLineEdit>("edtBlogUrl"), QStringLiteral("blog.example.org/<b>"));
        QCOMPARE(UserSettings->blog_url, QStringLiteral("blog.example.org/<b>"));
        QCOMPARE(Fpanel->blogAddress(), QStringLiteral("blog.example.org/<b>"));
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabContact);
        retype(child<QLineEdit>("edtContactEmail"), QStringLiteral("ann@example.org"));
        QCOMPARE(UserSettings->contact_email, QStringLiteral("ann@example.org"));
        QCOMPARE(label("lblContactEmailShow"), QStringLiteral("ann@example.org"));

        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabBasic);
        child<QCheckBox>("chkAddCover")->click();
        QCOMPARE(UserSettings->addCover, false);
        child<QRadioButton>("rbKeepHorizontal")->click(); // disabled while the lock is off
        // A click on a disabled button does nothing, so the value is still 0. After the lock is
        // switched on, the same click stores 1.
        QCOMPARE(UserSettings->orientationType, 0);
        child<QCheckBox>("chkLockOrientation")->click();
        QVERIFY(UserSettings->lockOrientation);
        QVERIFY(child<QRadioButton>("rbKeepHorizontal")->isEnabled());
        child<QRadioButton>("rbKeepHorizontal")->click();
        QCOMPARE(UserSettings->orientationType, 1);
        child<QCheckBox>("chkNeedFlipAudio")->click();
        QVERIFY(UserSettings->needAudio);
        // Takes the second radio button of the group by position; its index is the value stored as
        // textDirection.
        Fpanel->findChild<QWidget *>("rgDirection")->findChildren<QRadioButton *>().at(1)->click();
        QCOMPARE(UserSettings->textDirection, 1);
        // Typing can signal a change for each key, so the number depends on the length of the
        // texts and just a lower bound is checked. The exact count is kept for the comparison
        // after refilling.
        const int edits = int(changed.count());
        QVERIFY(edits >= 10);

        // Filling the panel from the settings is no change of the magazine.
        Fpanel->ShowCoverSettings(false);
        // Setting the fields from code fires their edit signals as typing does. If these got
        // through, merely showing a magazine's settings would mark it as changed.
        QCOMPARE(int(changed.count()), edits);
        QCOMPARE(child<QLineEdit>("edtCoverImage")->text(), picture);
        QVERIFY(child<QRadioButton>("rbKeepHorizontal")->isChecked());
    }

    // The blog page is shown in the panel's browser, from a server of this test. Typing sends no
    // request for the addresses on the way to the whole one: the page loads once typing stops,
    // and only while the blog's preview is shown.
    void blogPageIsShownOnceTypingStops()
    {
        QTcpServer server;
        // No port is given, so the system picks a free one; the address below is built from
        // serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QStringList requested;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&requested, socket] {
                    // Peeking leaves the bytes in the socket, so a request that arrives in pieces
                    // is looked at from its start again with the next signal. It is taken out once
                    // the blank line that ends the header is there.
                    const QByteArray head = socket->peek(socket->bytesAvailable());
                    if (!head.contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    // Keeps the request line, such as GET /blog.html HTTP/1.1, for the check at
                    // the end.
                    requested << QString::fromLatin1(head.left(head.indexOf("\r\n")));
                    const QByteArray body = "<!doctype html><title>Ann's blog</title><p>Hello</p>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes after the pending answer has been written, as the Connection header
                    // announced.
                    socket->disconnectFromHost();
                });
                // The socket is deleted through the event loop because it is still sending its own
                // signal at this point.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        UserSettings->showBlog = true;
        Fpanel->ArrangePreviewButtons();
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabBlog);
        const QString address = QStringLiteral("http://127.0.0.1:%1/blog.html").arg(server.serverPort());
        retype(child<QLineEdit>("edtBlogUrl"), address);
        // Another preview page shown before the pause ends: nothing is fetched until the blog's.
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabAuthor);
        // An inactive timer means the pause after typing has run out while the author page was
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(!child<QTimer>("tmrBlog")->isActive(), 30000);
        // Not even the browser widget may exist yet; it is made when the blog's preview first
        // needs it.
        QVERIFY(!Fpanel->findChild<QWebEngineView *>(QStringLiteral("wbBlog")));
        QVERIFY(requested.isEmpty());
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabBlog);

        // Waits with findChild, which returns null until the view exists, where child would end
        // the program.
        QTRY_VERIFY_WITH_TIMEOUT(Fpanel->findChild<QWebEngineView *>(QStringLiteral("wbBlog")), 30000);
        auto *view = child<QWebEngineView>("wbBlog");
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Ann's blog"), 30000);
        QVERIFY(view->isVisible());
        QVERIFY(!child<QLabel>("lblBlogAddress")->isVisible());
        // The page itself, from the DOM.
        QString text;
        // The script's result comes later through the callback, so the text is waited for in the
        // next step.
        view->page()->runJavaScript(QStringLiteral("document.body.innerText"), [&text](const QVariant &v) { text = v.toString(); });
        QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("Hello"), 30000);
        // An address cut short while typing, such as one ending in /bl, would show up here as a
        // request of its own. The icon is let through because browsers ask for it by themselves.
        for (const QString &line : std::as_const(requested))
            QVERIFY2(line == QLatin1String("GET /blog.html HTTP/1.1") || line.startsWith(QLatin1String("GET /favicon.ico")),
                     qPrintable(line));
    }

    // Anything but a web page's address stays out of the browser: the address is shown as text
    // with why.
    void blogAddressesOtherThanWebPagesAreOnlyShown_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no scheme") << "blog.example.org/<b>";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("ftp") << "ftp://example.org/";
        QTest::newRow("data") << "data:text/html,<title>x</title>";
    }
    void blogAddressesOtherThanWebPagesAreOnlyShown()
    {
        QFETCH(QString, address);
        UserSettings->showBlog = true;
        Fpanel->ArrangePreviewButtons();
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabBlog);
        auto *edit = child<QLineEdit>("edtBlogUrl");
        retype(edit, address);
        auto *shown = child<QLabel>("lblBlogAddress");
        // The label is updated after the typing pause. Comparing with the whole address keeps a
        // text left from a shorter stage of typing from passing.
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible() && shown->text().startsWith(address), 30000);
        QVERIFY(shown->text().contains(Msg(364)));
        // The browser may not have been created at all, which is fine; if it exists it has to be
        // hidden.
        if (auto *view = Fpanel->findChild<QWebEngineView *>(QStringLiteral("wbBlog")))
            QVERIFY(!view->isVisible());
        // Being kept out of the browser does not keep an address out of the settings.
        QCOMPARE(UserSettings->blog_url, address);
    }

    // Works on one list from start to end, so the later steps depend on the rows left by the
    // earlier ones: three are added, the second gets a new key, they are moved, one is deleted and
    // the list is then filled up.
    void customPropertiesAreEditedThroughTheFields()
    {
        Fpanel->ShowCoverSettings(false);
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabAuthor);
        auto *key = child<QLineEdit>("edtCustomKey");
        auto *value = child<QLineEdit>("edtCustomValue");
        auto *list = child<QTableView>("lvCustomKeyValue");
        // With no rows there is nothing to edit or delete.
        QVERIFY(!key->isEnabled() && !child<QPushButton>("btnDelProp")->isEnabled());

        QSignalSpy changed(Fpanel.get(), &TCoverPanel::changed);
        // The middle key is empty on purpose: such a row is kept, with v- as its value.
        for (const char *k : {"alpha", "", "gamma"}) {
            child<QPushButton>("btnAddProp")->click();
            // A new row: empty fields that show their placeholders.
            QCOMPARE(key->text(), QString());
            QCOMPARE(key->placeholderText(), Msg(129));
            QCOMPARE(value->placeholderText(), Msg(130));
            QVERIFY(key->isEnabled());
            retype(key, QString::fromLatin1(k));
            retype(value, QStringLiteral("v-") + QString::fromLatin1(k));
        }
        QVERIFY(changed.count() >= 3);
        QCOMPARE(Flist->count(), 3);
        QCOMPARE(Flist->item(1).key, QString());
        QCOMPARE(Flist->item(1).value, QStringLiteral("v-"));
        // A key that reads like the placeholder is a key like any other.
        selectRow(list, 1);
        retype(key, Msg(129));
        QCOMPARE(Flist->item(1).key, Msg(129));

        // Moving carries the contents; the selection follows them.
        selectRow(list, 0);
        QVERIFY(!child<QPushButton>("btnPropUp")->isEnabled());
        // With M for the key taken from Msg(129), the order goes from alpha, M, gamma to M, alpha,
        // gamma with this click, and to M, gamma, alpha with the next. The later Up click restores
        // M, alpha, gamma.
        child<QPushButton>("btnPropDown")->click();
        QCOMPARE(Flist->item(0).key, Msg(129));
        QCOMPARE(Flist->item(1).key, QStringLiteral("alpha"));
        QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1);
        QCOMPARE(key->text(), QStringLiteral("alpha"));
        child<QPushButton>("btnPropDown")->click();
        QCOMPARE(Flist->item(2).key, QStringLiteral("alpha"));
        // The moved row is now the last, just as Up was disabled while it was the first.
        QVERIFY(!child<QPushButton>("btnPropDown")->isEnabled());
        // The author page of the phone lists them in their order.
        QCOMPARE(label("lblCustomPreview"), Msg(129) + ": v-\ngamma: v-gamma\nalpha: v-alpha");
        child<QPushButton>("btnPropUp")->click();
        QCOMPARE(Flist->item(1).key, QStringLiteral("alpha"));

        // Deleting asks with the key; No keeps the row, Yes deletes it and selects the new last.
        selectRow(list, 2);
        // Prepared before the click, because the message box holds up the click until it is
        // answered.
        WhenModal([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click(); });
        child<QPushButton>("btnDelProp")->click();
        QCOMPARE(Flist->count(), 3);
        QString asked;
        WhenModal([&asked](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // The Delete key in the list asks the same question as the button, here for gamma in row
        // 2.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(asked, Msg(131, QStringLiteral("gamma")));
        QCOMPARE(Flist->count(), 2);
        // Row 2 was the last, so the selection moves up to row 1 and the fields show alpha.
        QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1);
        QCOMPARE(key->text(), QStringLiteral("alpha"));

        // Twenty rows at most.
        while (Flist->count() < TCustomList::MaxRows)
            child<QPushButton>("btnAddProp")->click();
        // The loop above adds one row per click, starting from the two that are left, until
        // MaxRows is reached; then the button itself has to refuse more.
        QVERIFY(!child<QPushButton>("btnAddProp")->isEnabled());
    }

    void listColumnsShareTheWidth()
    {
        Fpanel->settingTabs()->setCurrentIndex(TCoverPanel::tabInternational);
        for (const char *name : {"lvInMenus", "lvInInformations"}) {
            auto *list = child<QTableView>(name);
            // A width that does not divide evenly brings the rounding into play.
            list->resize(351, 200);
            // Lets the pending resize and layout events run before the widths are read.
            QApplication::processEvents();
            // Frame and scroll bar take their share of the 351 pixels, so the inner width is read
            // and not assumed. Whole-number division drops the fractions: an inner width of 349
            // gives columns of 139 and 209, which leaves one pixel over.
            const int width = list->viewport()->width();
            QCOMPARE(list->columnWidth(0), width * 40 / 100);
            QCOMPARE(list->columnWidth(1), width * 60 / 100);
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Your language"));
        }
    }
};

// The panel can create a web engine view, so this program uses the web engine test main in place
// of QTEST_MAIN. The moc output is included after it because the Q_OBJECT class is defined in a
// source file.
QB_WEBENGINE_TEST_MAIN(TestCoverPanel)
#include "tst_coverpanel.moc"
