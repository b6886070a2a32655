// The page commands of the main window offscreen: adding pages (files, PDF pages, drops),
// the four moves, Remove and Clear with their questions, the command states at both ends,
// showing a page with its objects, the search tab rule, the zoom bar and the audio bar states.

#include "MainWindowFixture.h"
#include "uApplication.h"
#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageEditor.h"
#include "uPageList.h"
#include "uPageRules.h"
#include "uPageView.h"
#include "uThumbnailLoader.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

// Drives one main window through its actions, keys, drops and wheel events, and checks that page
// list, strip, page view, image pool and command states still agree afterwards. A new window is
// opened before each test or data row and closed after it, so page and pool counts start from
// nothing. Helpers write small picture and sound files into the fixture's folder and give each
// numbered page a width and caption from its number, which lets a test tell from one value which
// page is shown. Commands that ask a question block until it is answered, so the answer has to be
// armed before the command is triggered. The macro lets a message box button be a column of test
// data.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Answers the next message box with `answer` and records its text.
struct TBoxAnswer {
    // Text of the last box answered; it stays empty when no box came up.
    QString text;
    // Counts answered boxes over the object's whole life; arming again does not reset it.
    int shown = 0;

    // Call this before the command that opens the box. One call answers one box, the box must
    // offer the given button, and this object must still exist when the timer fires.
    void arm(QMessageBox::StandardButton answer)
    {
        // A zero timer fires on the next pass of an event loop. The box runs its own loop while
        // the command waits, so the click happens inside the command and the test goes on only
        // after the box has closed.
        QTimer::singleShot(0, [this, answer] {
            // With no modal window, or one of another kind, the cast gives null: nothing is
            // clicked and the count stays as it was. There is no second try.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The text is read before the click, since the click ends the box.
                text = box->text();
                ++shown;
                box->button(answer)->click();
            }
        });
    }
};

// A picture file of the given size; the size tells which page the view shows.
QString Picture(const QTemporaryDir &dir, const QString &name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The remainder keeps red between 30 and 229, a valid channel for any positive width: 101
    // gives 131, 1200 gives 30.
    image.fill(QColor(30 + width % 200, 80, 140));
    const QString path = dir.filePath(name);
    // The file format follows the suffix of the name. An empty string tells the caller that the
    // picture could not be written.
    return image.save(path) ? path : QString();
}

// A short silent WAV file.
QString WaveFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // At 8000 one-byte samples a second this is one second of sound.
    const quint32 samples = 8000;
    // Both helpers write the number as it lies in memory, which is the byte order WAV expects on a
    // little-endian machine.
    auto u32 = [&file](quint32 v) { file.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&file](quint16 v) { file.write(reinterpret_cast<const char *>(&v), 2); };
    file.write("RIFF");
    // The size counts what follows this field: the 44-byte header less its first 8 bytes, plus the
    // samples, here 36 + 8000 = 8036.
    u32(36 + samples);
    file.write("WAVEfmt ");
    // The format block is 16 bytes long: plain PCM, one channel, 8000 samples a second, 8000 bytes
    // a second, one byte per sample frame, 8 bits per sample. The byte rate has to equal rate
    // times frame size, 8000 x 1.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    file.write("data");
    u32(samples);
    // Samples of 8 bits are unsigned in a WAV file, so silence is the middle value 128 and not 0.
    file.write(QByteArray(int(samples), char(128)));
    return path;
}

} // namespace

// QObject has to stay the first base for the meta-object compiler. The fixture supplies the
// window, its temporary folder and the lookups by object name that the three short accessors below
// wrap.
class TestPageCommands : public QObject, TMainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addingPages_data();
    void addingPages();
    void moves_data();
    void moves();
    void enabledAtBothEnds();
    void remove_data();
    void remove();
    void clearAll();
    void droppedFiles();
    void stripKeys();
    void showingAPageDrawsItsObjects();
    void searchTabFollowsThePage();
    void zoomBar();
    void audioBar();
    void aFailedGifFrameStopsEveryGif();

private:
    QAction *Action(const char *name) const { return act(name); }
    TThumbnailStrip *Strip() const { return child<TThumbnailStrip>("iemFiles"); }
    TPageView *View() const { return child<TPageView>("ievPreview"); }
    QString Order() const;
    // Pages 1..n with widths 101..100+n, captioned "1".."n".
    QStringList AddNumberedPages(int n);
};

void TestPageCommands::initTestCase()
{
    // Expected texts are built from message numbers, so the table has to be there before the first
    // window opens.
    QVERIFY(LoadMessageTable());
}

void TestPageCommands::init()
{
    // Qt Test calls this for every row of a data-driven test too, so no row sees the pages of the
    // one before.
    OpenWindow();
}

void TestPageCommands::cleanup()
{
    CloseWindow();
}

// Joins the captions in row order without a separator, which reads clearly only while captions are
// one character long, as with up to nine numbered pages.
QString TestPageCommands::Order() const
{
    QString order;
    for (int row = 0; row < Fform->pageList()->count(); ++row)
        order += Fform->pageList()->caption(row);
    return order;
}

// The caption comes from the file name without its suffix, so page 3 is "3.png", caption "3",
// width 103. All pages go in with one call, which leaves the last one current and selected.
QStringList TestPageCommands::AddNumberedPages(int n)
{
    QStringList paths;
    for (int i = 1; i <= n; ++i)
        paths << Picture(*Fdir, QString::number(i) + QStringLiteral(".png"), 100 + i, 50);
    Fform->pageCommands()->AddPages(paths, 0, QString());
    return paths;
}

// The three rows cover both resource types and, for type 0, pages with and without a source
// document. No file is made at the PDF path; it is only stored with the pages and compared.
void TestPageCommands::addingPages_data()
{
    QTest::addColumn<int>("resourceType");
    QTest::addColumn<QString>("sourceFile");
    QTest::newRow("image files") << 0 << QString();
    QTest::newRow("PDF kept whole") << 1 << QStringLiteral("/docs/book.pdf");
    QTest::newRow("PDF as images") << 0 << QStringLiteral("/docs/book.pdf");
}

void TestPageCommands::addingPages()
{
    QFETCH(int, resourceType);
    QFETCH(QString, sourceFile);
    const QStringList paths = {Picture(*Fdir, QStringLiteral("cover.png"), 120, 160),
                               Picture(*Fdir, QStringLiteral("page.two.jpg"), 130, 170),
                               Picture(*Fdir, QStringLiteral("last.png"), 140, 180)};
    // Nothing is there to save yet, so the enabled state checked further down can only come from
    // adding the pages.
    QVERIFY(!Action("actSaveProject")->isEnabled());

    // The status bar counts the pages while the strip repaints between them.
    QStringList statuses;
    // A timer of zero interval ticks whenever events are processed, so it sees the status texts
    // only if AddPages lets events through between pages.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        // Only a changed text is appended, so many ticks on one page leave one entry. On the empty
        // list, value(-1) gives an empty string instead of failing.
        if (statuses.value(statuses.size() - 1) != Fform->statusText())
            statuses << Fform->statusText();
    });
    watch.start(0);
    Fform->pageCommands()->AddPages(paths, resourceType, sourceFile);
    watch.stop();
    // Only the first three entries are compared, because the watcher may also catch the text set
    // once adding has finished.
    QCOMPARE(statuses.mid(0, 3), (QStringList{Msg(105, 1, 3), Msg(105, 2, 3), Msg(105, 3, 3)}));

    TPageList &pages = *Fform->pageList();
    QCOMPARE(pages.count(), 3);
    QCOMPARE(pages.caption(0), QStringLiteral("cover"));
    QCOMPARE(pages.caption(1), QStringLiteral("page.two"));
    QCOMPARE(pages.data(pages.index(2), Qt::DisplayRole).toString(), QStringLiteral("last"));
    for (int i = 0; i < 3; ++i) {
        const TImageInfo *page = pages.page(i);
        QCOMPARE(page->resourceImage(), paths.at(i));
        QCOMPARE(page->resourceType(), resourceType);
        // Without a source file the picture is its own resource and the index is 0. With one, all
        // pages share the document and the index is the position in the list: 0, 1, 2.
        QCOMPARE(page->resourceFile(), sourceFile.isEmpty() ? paths.at(i) : sourceFile);
        QCOMPARE(page->resourceIndex(), sourceFile.isEmpty() ? 0 : i);
        // The pool has to know each page object that the list holds.
        QVERIFY(ImagePool().contains(page));
    }
    // The last page added is current, the only one selected, and shown.
    QCOMPARE(Strip()->currentRow(), 2);
    QCOMPARE(Strip()->selectedRows(), QList<int>{2});
    // The three pictures have different widths, so 140 proves that the third one is shown.
    QCOMPARE(Fform->imageWidth(), 140);
    QCOMPARE(Fform->imageHeight(), 180);
    QCOMPARE(View()->imageFile(), paths.at(2));
    QVERIFY(Action("actSaveProject")->isEnabled());
    QCOMPARE(Fform->statusText(), Msg(104, paths.at(2)));
    // The commands are unlocked again.
    QVERIFY(Action("actAddImageFiles")->isEnabled());
    QVERIFY(Action("actClear")->isEnabled());

    // Thumbnails arrive from the background.
    QTRY_VERIFY_WITH_TIMEOUT(Strip()->loader()->isCached(paths.at(2)), 30000);

    // An empty list adds nothing and marks nothing changed.
    Action("actSaveProject")->setEnabled(false);
    // Save was turned off just before, so a call that wrongly counted as a change would turn it on
    // again.
    Fform->pageCommands()->AddPages(QStringList(), 0, QString());
    QCOMPARE(pages.count(), 3);
    QVERIFY(!Action("actSaveProject")->isEnabled());
}

// Every row starts from "12345" with pages 2 and 4 selected, rows 1 and 3. The expected rows are
// where those two pages end up, since the selection travels with its pages.
void TestPageCommands::moves_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("Move up") << "actMoveup"
                             << "21435" << QList<int>{0, 2};
    QTest::newRow("Move down") << "actMovedown"
                               << "13254" << QList<int>{2, 4};
    // The selection moves as a whole and keeps its gaps until its last page reaches the end. Page
    // 4 is one row from the end, so both pages shift by one and the result equals Move down; Move
    // first mirrors this.
    QTest::newRow("Move last") << "actMovelast"
                               << "13254" << QList<int>{2, 4};
    QTest::newRow("Move first") << "actMovefirst"
                                << "21435" << QList<int>{0, 2};
    // A drag closes the gap instead: both pages are put side by side at the target, in their old
    // order.
    QTest::newRow("drag to the top") << "drag 0"
                                     << "24135" << QList<int>{0, 1};
    // The target is an insertion place counted before the pages are taken out, so 5 means behind
    // the last of five pages.
    QTest::newRow("drag to the end") << "drag 5"
                                     << "13524" << QList<int>{3, 4};
}

void TestPageCommands::moves()
{
    QFETCH(QString, command);
    QFETCH(QString, order);
    QFETCH(QList<int>, selectedAfter);
    AddNumberedPages(5);
    TThumbnailStrip *strip = Strip();
    // Pages 2 and 4 selected, page 4 current.
    strip->selectOnly(1);
    // Select adds page 4 to the selection while making it current; selectOnly would have dropped
    // page 2.
    strip->selectionModel()->setCurrentIndex(strip->model()->index(3, 0), QItemSelectionModel::Select);
    QCOMPARE(strip->selectedRows(), (QList<int>{1, 3}));
    // The page object is remembered rather than its row, to show that the current page stays the
    // same one although its row changes.
    TImageInfo *current = Fform->pageList()->page(3);
    Action("actSaveProject")->setEnabled(false);

    // The number after the five characters of "drag " is the target row; other rows name an action
    // to trigger.
    if (command.startsWith(QLatin1String("drag ")))
        QVERIFY(strip->MoveSelectedTo(command.mid(5).toInt()));
    else
        Action(command.toLatin1().constData())->trigger();

    QCOMPARE(Order(), order);
    QCOMPARE(strip->selectedRows(), selectedAfter);
    QCOMPARE(Fform->pageList()->page(strip->currentRow()), current);
    // Drag rows call the strip directly, and Save is checked only for the four commands.
    if (!command.startsWith(QLatin1String("drag ")))
        QVERIFY(Action("actSaveProject")->isEnabled());
    // Moving does not renumber pages in the pool or touch the view.
    QCOMPARE(ImagePool().count(), 5);
}

// A single page is selected at the first row, then at the last, and just the moves that still have
// room may be enabled.
void TestPageCommands::enabledAtBothEnds()
{
    AddNumberedPages(3);
    TThumbnailStrip *strip = Strip();
    strip->selectOnly(0);
    QVERIFY(!Action("actMoveup")->isEnabled());
    QVERIFY(!Action("actMovefirst")->isEnabled());
    QVERIFY(Action("actMovedown")->isEnabled());
    QVERIFY(Action("actMovelast")->isEnabled());
    strip->selectOnly(2);
    QVERIFY(Action("actMoveup")->isEnabled());
    QVERIFY(Action("actMovefirst")->isEnabled());
    QVERIFY(!Action("actMovedown")->isEnabled());
    QVERIFY(!Action("actMovelast")->isEnabled());

    // Ctrl+Down is a window-wide shortcut; at the end it does nothing.
    strip->setFocus();
    strip->selectOnly(1);
    QTest::keyClick(strip, Qt::Key_Down, Qt::ControlModifier);
    // Page 2 goes from the middle to the end and stays selected, so the same key now meets the end
    // of the list and the order holds. Ctrl+Up then takes that same page back.
    QCOMPARE(Order(), QStringLiteral("132"));
    QTest::keyClick(strip, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Order(), QStringLiteral("132"));
    QTest::keyClick(strip, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(Order(), QStringLiteral("123"));

    // Nothing selected: status counts the pages, no move, no remove.
    strip->clearSelection();
    QVERIFY(!Action("actRemove")->isEnabled());
    QVERIFY(!Action("actMoveup")->isEnabled());
    // With no selection, message 102 carries the number of pages; once pages are selected, message
    // 103 carries the number selected.
    QCOMPARE(Fform->statusText(), Msg(102, 3));
    strip->selectAll();
    QCOMPARE(Fform->statusText(), Msg(103, 3));
}

// The last column is the caption of the page expected to be current afterwards. When the current
// page goes, the page that moves into its place takes over, so removing 2 from "123" makes 3
// current.
void TestPageCommands::remove_data()
{
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("currentAfter");
    // Page 2 current in every case.
    QTest::newRow("the current page") << QList<int>{1} << QMessageBox::Yes << "13"
                                      << "3";
    QTest::newRow("answered No") << QList<int>{1} << QMessageBox::No << "123"
                                 << "2";
    // No page follows the removed ones, so the page before them becomes current.
    QTest::newRow("current and the rest after it") << QList<int>{1, 2} << QMessageBox::Yes << "1"
                                                   << "1";
    // The selection and the current page differ here: page 3 is removed while page 2 stays current
    // and shown.
    QTest::newRow("another page") << QList<int>{2} << QMessageBox::Yes << "12"
                                  << "2";
}

void TestPageCommands::remove()
{
    QFETCH(QList<int>, removed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, order);
    QFETCH(QString, currentAfter);
    AddNumberedPages(3);
    TPageList &pages = *Fform->pageList();
    // Each page carries one link, so the view shows whose objects it draws.
    for (int i = 0; i < 3; ++i) {
        auto link = CreateEmbeddedInfo(0);
        // The links sit at 10, 20 and 30, so the left edge of the drawn object names its page.
        link->setLeft(10 * (i + 1));
        link->setWidth(20);
        link->setHeight(20);
        pages.page(i)->embeddedInfos().Add(std::move(link));
    }
    TThumbnailStrip *strip = Strip();
    strip->selectOnly(1);
    // Selecting through the model adds rows without changing the current page, which selectOnly
    // would do.
    for (int row : removed)
        strip->selectionModel()->select(pages.index(row), QItemSelectionModel::Select);
    // Page 2 was selected on becoming current; it is taken out again when the case does not remove
    // it.
    if (!removed.contains(1))
        strip->selectionModel()->select(pages.index(1), QItemSelectionModel::Deselect);
    // Page 2 is still the one shown, whatever is selected by now.
    QCOMPARE(Fform->imageWidth(), 102);
    Action("actSaveProject")->setEnabled(false);

    TBoxAnswer box;
    box.arm(answer);
    Action("actRemove")->trigger();
    // Trigger returns only after the question is closed, so the answer has been recorded by this
    // point.
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, Msg(123));
    QCOMPARE(Order(), order);
    QCOMPARE(pages.caption(strip->currentRow()), currentAfter);
    // After No the selection is as it was. After Yes one page is selected, the new current one,
    // however many were removed.
    QCOMPARE(strip->selectedRows().size(), answer == QMessageBox::No ? removed.size() : 1);
    // The current page is shown with its own objects.
    QCOMPARE(Fform->imageWidth(), 100 + currentAfter.toInt());
    QCOMPARE(View()->objectCount(), 1);
    // Width and object are checked apart: page 3 has to give width 103 and left edge 30. A view
    // that changed only its picture would still show the old link.
    QCOMPARE(View()->object(0)->pageRect().left(), 10 * currentAfter.toInt());
    QCOMPARE(Action("actSaveProject")->isEnabled(), answer != QMessageBox::No);
    // Removed pages stay in the pool.
    QCOMPARE(ImagePool().count(), 3);
}

// Clear asks its own question. No must leave both pages, and Yes must bring the window back to its
// state without pages.
void TestPageCommands::clearAll()
{
    AddNumberedPages(2);
    TBoxAnswer box;
    box.arm(QMessageBox::No);
    Action("actClear")->trigger();
    QCOMPARE(box.text, Msg(124));
    QCOMPARE(Fform->pageList()->count(), 2);

    // The first arming was used up by the No, so the second box needs its own.
    box.arm(QMessageBox::Yes);
    Action("actClear")->trigger();
    QCOMPARE(Fform->pageList()->count(), 0);
    // Unlike Remove, Clear empties the pool as well.
    QCOMPARE(ImagePool().count(), 0);
    QVERIFY(!View()->hasImage());
    // The action's name is passed as the failure text, since one line checks all of them.
    for (const char *name : {"actSaveProject", "actExportProject", "actBuild", "actClear", "actSelectAll", "actRemove",
                             "actMoveup", "actSelectAudio"})
        QVERIFY2(!Action(name)->isEnabled(), name);
    QCOMPARE(Fform->statusText(), Msg(102, 0));
    // With no page to hold a sound, the field takes no typing.
    QVERIFY(Fform->findChild<QLineEdit *>(QStringLiteral("edtAudio"))->isReadOnly());
}

void TestPageCommands::droppedFiles()
{
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString bmp = Fdir->filePath(QStringLiteral("a.bmp"));
    const QString png = Fdir->filePath(QStringLiteral("b.png"));
    const QString txt = Fdir->filePath(QStringLiteral("c.txt"));
    // The same image is saved in both formats, so only the file type can decide which one is
    // taken.
    QVERIFY(image.save(bmp) && image.save(png));
    QFile text(txt);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("text");
    text.close();

    // Sends an entry and then a drop straight to the widget. The mime data lives on the stack,
    // which holds because sendEvent returns only after the event has been handled.
    auto drop = [this](QWidget *target, const QStringList &files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls << QUrl::fromLocalFile(file);
        mime.setUrls(urls);
        // The drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    drop(Fform.get(), {bmp, png, txt});
    // Only the PNG becomes a page; the BMP and the text file are passed over without stopping the
    // rest of the drop.
    QCOMPARE(Order(), QStringLiteral("b"));
    QCOMPARE(Fform->pageList()->page(0)->resourceFile(), png);
    QVERIFY(Action("actSaveProject")->isEnabled());

    // On the strip itself too; nothing usable changes nothing.
    Action("actSaveProject")->setEnabled(false);
    drop(Strip()->viewport(), {txt, bmp});
    QCOMPARE(Order(), QStringLiteral("b"));
    QVERIFY(!Action("actSaveProject")->isEnabled());
    // A drop with nothing usable must not leave the commands locked.
    QVERIFY(Action("actAddImageFiles")->isEnabled());
    drop(Strip()->viewport(), {png});
    // A file that is already a page may be added again and becomes a second page.
    QCOMPARE(Order(), QStringLiteral("bb"));
}

void TestPageCommands::stripKeys()
{
    AddNumberedPages(3);
    TThumbnailStrip *strip = Strip();
    strip->setFocus();
    // The keys count only with their exact modifiers: Ctrl+Shift+A leaves the one selected page
    // alone, and Shift+Delete removes nothing. No answer is armed for it, so a question would wait
    // here.
    QTest::keyClick(strip, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(strip->selectedRows().size(), 1);
    QTest::keyClick(strip, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(Fform->pageList()->count(), 3);
    QTest::keyClick(strip, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(strip->selectedRows().size(), 3);
    TBoxAnswer box;
    box.arm(QMessageBox::Yes);
    QTest::keyClick(strip, Qt::Key_Delete);
    QCOMPARE(box.shown, 1);
    QCOMPARE(Fform->pageList()->count(), 0);
    QCOMPARE(ImagePool().count(), 3); // kept for an undo
    QVERIFY(!View()->hasImage());
    // Removing every page through the strip can still be undone; the same three pages return and
    // one is shown.
    Fform->pageEditor()->actUndo()->trigger();
    QCOMPARE(Fform->pageList()->count(), 3);
    QVERIFY(View()->hasImage());
}

void TestPageCommands::showingAPageDrawsItsObjects()
{
    // Two pages from the same picture, each with its own objects.
    const QString path = Picture(*Fdir, QStringLiteral("same.png"), 800, 1200);
    // With one path used twice, the view cannot tell the pages apart by picture and has to follow
    // the page itself.
    Fform->pageCommands()->AddPages({path, path}, 0, QString());
    TPageList &pages = *Fform->pageList();
    TEmbeddedInfos &first = pages.page(0)->embeddedInfos();
    auto link = CreateEmbeddedInfo(0);
    // Both positions end in a half on purpose, to fix how the view rounds them.
    link->setLeft(10.5);
    link->setTop(11.5);
    link->setWidth(100);
    link->setHeight(50);
    link->setTransparency(30);
    first.Add(std::move(link));
    auto gone = CreateEmbeddedInfo(2);
    // A deleted object stays in the page's list and keeps its slot, so the objects after it keep
    // their numbers.
    gone->setIsDelete(true);
    first.Add(std::move(gone));
    auto image = CreateEmbeddedInfo(2);
    embedded_cast<TImageEmbeddedInfo>(image.get())->setResourceFile(Fdir->filePath(QStringLiteral("missing.png")));
    image->setWidth(40);
    image->setHeight(40);
    first.Add(std::move(image));
    auto audio = CreateEmbeddedInfo(3);
    audio->setWidth(30);
    audio->setHeight(30);
    pages.page(1)->embeddedInfos().Add(std::move(audio));

    Strip()->setCurrentRow(0);
    TPageView *view = View();
    // All three slots exist in the view, the deleted one included; it is merely hidden.
    QCOMPARE(view->objectStoreSize(), 3);
    // Halves go to the even number: 10.5 becomes 10 and 11.5 becomes 12.
    QCOMPARE(view->object(0)->pageRect(), QRect(10, 12, 100, 50));
    // 30 percent of 255 is 76.5, which is expected as 76.
    QCOMPARE(view->object(0)->alpha(), 76);
    QCOMPARE(view->object(0)->objectKind(), TViewObjectKind::Box);
    QVERIFY(!view->object(1)->isVisible());
    QVERIFY(view->object(2)->isVisible());
    QVERIFY(!view->object(2)->picture().isNull()); // the placeholder picture
    // The object's number equals its slot, 2, even though the slot before it is deleted.
    QCOMPARE(first.getEmbeddedInfo(2)->objectId(), 2);
    // Rounding is for drawing only; the page keeps its exact position.
    QCOMPARE(first.getEmbeddedInfo(0)->left(), 10.5);

    Strip()->setCurrentRow(1);
    // The other page's objects replace the three before them and are not added to them.
    QCOMPARE(view->objectStoreSize(), 1);
    QCOMPARE(view->object(0)->objectKind(), TViewObjectKind::Picture);
    QCOMPARE(Fform->imageWidth(), 800);

    // A page whose picture has gone shows nothing rather than another page's objects.
    QVERIFY(QFile::remove(path));
    Strip()->setCurrentRow(0);
    QCOMPARE(view->objectCount(), 0);
    QVERIFY(!view->hasImage());
}

// The tab is offered only while the selected page can have a search text; hiding it must not leave
// the user on a hidden tab.
void TestPageCommands::searchTabFollowsThePage()
{
    auto *tabs = Fform->findChild<QTabWidget *>(QStringLiteral("pgcPages"));
    QWidget *searchTab = Fform->findChild<QWidget *>(QStringLiteral("tsSearch"));
    auto *memo = Fform->findChild<QPlainTextEdit *>(QStringLiteral("mmoSearchText"));
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(searchTab)));

    AddNumberedPages(1);
    QVERIFY(tabs->isTabVisible(tabs->indexOf(searchTab)));
    // The text is set on the page directly, without the memo, so opening the tab has to show the
    // page's present text.
    Fform->pageList()->page(0)->setSearchText(QStringLiteral("harbour"));
    tabs->setCurrentWidget(searchTab);
    QCOMPARE(memo->toPlainText(), QStringLiteral("harbour"));
    memo->setFocus();
    // Moved to the end so that typing extends the text. Each key is written through to the page,
    // with no separate step to confirm it.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" boats"));
    QCOMPARE(Fform->pageList()->page(0)->searchText(), QStringLiteral("harbour boats"));

    // A page rendered from a PDF hides the tab and returns to the page view.
    const QString rendered = Picture(*Fdir, QStringLiteral("pdfpage.png"), 60, 80);
    // The type is 0 as for plain pictures, so only the source file marks this as a PDF page. Its
    // suffix is in capitals, so letter case must not matter.
    Fform->pageCommands()->AddPages({rendered}, 0, QStringLiteral("/docs/Book.PDF"));
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(searchTab)));
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPreview"));
    // Back on the image page the tab is offered again, the active tab unchanged.
    Strip()->selectOnly(0);
    QVERIFY(tabs->isTabVisible(tabs->indexOf(searchTab)));
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPreview"));
    // Nothing selected: hidden.
    Strip()->clearSelection();
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(searchTab)));
}

void TestPageCommands::zoomBar()
{
    // A page larger than the view (a scan) opens fitted whole, not at 100%.
    Fform->pageCommands()->AddPages({Picture(*Fdir, QStringLiteral("big.png"), 1200, 1600)}, 0, QString());
    auto *label = Fform->findChild<QLabel *>(QStringLiteral("lblZoom"));
    TPageView *view = View();
    // True when the page at the present zoom overlaps the view by at most one pixel either way and
    // fills it to within two pixels in at least one direction. A zoom of 50 makes the big page 600
    // x 800.
    auto fits = [view](int width, int height) {
        const double w = view->zoom() * width / 100;
        const double h = view->zoom() * height / 100;
        const QSize room = view->viewport()->size();
        return w <= room.width() + 1 && h <= room.height() + 1
               && (qAbs(w - room.width()) <= 2 || qAbs(h - room.height()) <= 2);
    };
    QCOMPARE(view->fitMode(), TPageView::TFitMode::Page);
    QVERIFY2(view->zoom() < 100 && fits(1200, 1600), qPrintable(QString::number(view->zoom())));
    QCOMPARE(label->text(), ZoomLabel(view->zoom()));
    // Kept because zooming out later has to stop at this value again.
    const double wholePage = view->zoom();

    // Steps multiply, stop at 100% and come back to the whole page on the way out.
    Action("actReduction")->trigger();
    // This command goes straight to 100% from any zoom.
    QCOMPARE(view->zoom(), 100.0);
    QCOMPARE(label->text(), QStringLiteral("100%"));
    // The factor is not constant: 1.25, then 1.2, then 1.25 again, starting from 100.
    for (double expected : {125.0, 150.0, 187.5}) {
        Action("actZoomin")->trigger();
        QCOMPARE(view->zoom(), expected);
    }
    // The label cuts the fraction off and does not round, so 187.5 reads as 187%.
    QCOMPARE(label->text(), QStringLiteral("187%"));
    QList<double> outward;
    // Going down to half the fitted zoom is sure to pass both stops, and every zoom on the way is
    // collected.
    while (view->zoom() > wholePage / 2) {
        Action("actZoomout")->trigger();
        outward << view->zoom();
    }
    QVERIFY(outward.contains(100.0));
    // The fitted zoom is a calculated fraction, so it is compared with a tolerance; 100 is set
    // exactly and can be compared directly.
    QVERIFY2(std::any_of(outward.cbegin(), outward.cend(), [wholePage](double z) { return qFuzzyCompare(z, wholePage); }),
             qPrintable(QString::number(wholePage)));
    // One step below 1.1 would pass the lower limit, so the zoom has to land on the limit itself
    // and the command turn itself off.
    view->setZoom(1.1);
    Action("actZoomout")->trigger();
    QCOMPARE(view->zoom(), kMinZoom);
    QVERIFY(!Action("actZoomout")->isEnabled());
    QVERIFY(Action("actZoomin")->isEnabled());

    Action("actFitWidth")->trigger();
    // This fit allows 20 pixels of difference, more than the two allowed for the whole page.
    QVERIFY(qAbs(view->zoom() * 1200 / 100 - view->viewport()->width()) <= 20);
    QCOMPARE(label->text(), ZoomLabel(view->zoom()));
    QVERIFY(Action("actZoomout")->isEnabled());

    // The fit chosen stays for the next page, a small one, and for the view's new size.
    Action("actFitHeight")->trigger();
    QCOMPARE(view->fitMode(), TPageView::TFitMode::Height);
    QVERIFY(qAbs(view->zoom() * 1600 / 100 - view->viewport()->height()) <= 20);
    Fform->pageCommands()->AddPages({Picture(*Fdir, QStringLiteral("small.png"), 100, 150)}, 0, QString());
    Strip()->selectOnly(1);
    QTRY_COMPARE_WITH_TIMEOUT(view->imageSize(), QSize(100, 150), 30000);
    // Fitting also enlarges: a page 150 high has to go above 100% to fill the height.
    QVERIFY2(view->zoom() > 100 && qAbs(view->zoom() * 150 / 100 - view->viewport()->height()) <= 2,
             qPrintable(QString::number(view->zoom())));
    QCOMPARE(label->text(), ZoomLabel(view->zoom()));
    const int before = view->viewport()->height();
    // The new size reaches the view through the event loop, so the test waits for a smaller height
    // before checking that the fit followed.
    Fform->resize(Fform->width(), Fform->height() - 100);
    QTRY_VERIFY_WITH_TIMEOUT(view->viewport()->height() < before, 30000);
    QVERIFY(qAbs(view->zoom() * 150 / 100 - view->viewport()->height()) <= 2);
    // A zoom of the user's own ends the fit: the next page keeps it.
    Action("actReduction")->trigger();
    Strip()->selectOnly(0);
    QTRY_COMPARE_WITH_TIMEOUT(view->imageSize(), QSize(1200, 1600), 30000);
    // Without a fit the big page keeps 100%, although it is larger than the view.
    QCOMPARE(view->zoom(), 100.0);
    QCOMPARE(view->fitMode(), TPageView::TFitMode::None);

    // The view's own zooming is followed by the label 50 ms later.
    view->setFocus();
    // An angle of 120 is one notch of a wheel, and Ctrl turns scrolling into zooming. The event
    // goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString::number(int(view->zoom())) + QLatin1Char('%'), 30000);

    // The two mouse modes.
    Fform->findChild<QToolButton *>(QStringLiteral("btnCropZoom"))->click();
    QCOMPARE(view->mouseMode(), TPageView::TMouseMode::CropZoom);
    Fform->findChild<QToolButton *>(QStringLiteral("btnHand"))->click();
    QCOMPARE(view->mouseMode(), TPageView::TMouseMode::Hand);
    // In hand mode Qt's own hand dragging has to be on as well.
    QCOMPARE(view->dragMode(), QGraphicsView::ScrollHandDrag);
}

void TestPageCommands::audioBar()
{
    const QString sound = WaveFile(*Fdir);
    QVERIFY(!sound.isEmpty());
    AddNumberedPages(3);
    auto *edit = Fform->findChild<QLineEdit *>(QStringLiteral("edtAudio"));
    QAction *run = Action("actRunAudio");
    QAction *stop = Action("actStopAudio");
    QVERIFY(!run->isEnabled());

    // Typing the path on page 2 gives page 2 its sound and enables Run.
    Strip()->selectOnly(1);
    edit->setFocus();
    // The path arrives one key at a time, and Run has to be enabled once the whole text names the
    // file.
    QTest::keyClicks(edit, sound);
    QCOMPARE(Fform->pageList()->page(1)->audioFile(), sound);
    // The path is also kept in the user's settings, apart from the page.
    QCOMPARE(UserSettings->imageAudioFile, sound);
    QVERIFY(run->isEnabled());

    run->trigger();
    // Run and Stop share one place: just one of them is visible, depending on whether the sound
    // plays.
    QVERIFY(!run->isVisible());
    QVERIFY(stop->isVisible());
    // A computer without a sound device plays the sound unheard, and says so.
    QCOMPARE(Fform->statusText() == Msg(365), QMediaDevices::audioOutputs().isEmpty());
    // The file cannot be changed while it plays; stopping unlocks the field again.
    QVERIFY(edit->isReadOnly());
    QVERIFY(!Action("actSelectAudio")->isEnabled());
    QVERIFY(!Action("actClearAudio")->isEnabled());

    // Another page made current stops the sound and shows that page's own sound (none).
    Strip()->setCurrentRow(2);
    QVERIFY(run->isVisible());
    QVERIFY(!stop->isVisible());
    QCOMPARE(edit->text(), QString());
    QVERIFY(!edit->isReadOnly());
    // Filling the field with page 3's empty sound must not write that emptiness back to page 2.
    QCOMPARE(Fform->pageList()->page(1)->audioFile(), sound);

    // Back on page 2: its file; Clear empties it and disables Run.
    Strip()->selectOnly(1);
    QCOMPARE(edit->text(), sound);
    run->trigger();
    stop->trigger();
    QVERIFY(run->isVisible());
    Action("actClearAudio")->trigger();
    QCOMPARE(Fform->pageList()->page(1)->audioFile(), QString());
    QVERIFY(!run->isEnabled());

    // A text naming no file leaves Run disabled, and triggering it does nothing.
    QTest::keyClicks(edit, QStringLiteral("/nowhere/x.mp3"));
    QVERIFY(!run->isEnabled());
    // A disabled action ignores trigger, so Run stays visible as the sign that nothing started.
    run->trigger();
    QVERIFY(run->isVisible());
}

// A GIF frame that cannot be shown (its frame files gone, or its object removed meanwhile)
// stops every GIF of the magazine, not just the shown page's.
void TestPageCommands::aFailedGifFrameStopsEveryGif()
{
    AddNumberedPages(2);
    // The pages own the objects; these plain pointers stay valid because no page or object is
    // removed during the test.
    QList<TGifEmbeddedInfo *> gifs;
    for (int row = 0; row < 2; ++row) {
        auto gif = std::make_unique<TGifEmbeddedInfo>();
        gif->setResourceFile(MagazineFixture::MakeGif(Fdir->filePath(QStringLiteral("spin%1.gif").arg(row)), 3));
        gifs << gif.get();
        // Each page gets one GIF, and only one page is shown at a time, so one of the two always
        // belongs to a page that is not shown.
        Fform->pageList()->page(row)->embeddedInfos().Add(std::move(gif));
    }
    for (const char *frame : {"/no/such/frame.png", ""}) {
        for (TGifEmbeddedInfo *gif : gifs) {
            // The failure in the first pass stops both timers, so each pass starts them again and
            // makes sure they run before expecting them to stop.
            gif->startTimer();
            QVERIFY(gif->isAnimating());
        }
        // A handle the view has no object for, and one it has with a frame file that is gone.
        View()->OnGifFrameChanged(*frame ? 0 : 99, QString::fromLatin1(frame));
        for (TGifEmbeddedInfo *gif : gifs)
            QVERIFY(!gif->isAnimating());
    }
}

// The window runs under the program's own application class, so this main stands in for
// QTEST_MAIN. The application has to be created before the test object and outlive it; the result
// of qExec becomes the exit code, zero when all tests pass.
int main(int argc, char *argv[])
{
    TQuillboxApplication app(argc, argv);
    TestPageCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagecommands.moc"
