// The page editor driven by the mouse and keyboard, offscreen: placing every kind by dragging,
// the handle rule through deletions, rounding and alpha when a page is drawn, moving and
// resizing with undo and redo, one selected object at a time, double clicks by kind, and the
// property panel's fields (page indices, transparency, placeholder address, click event,
// web video, GIF extraction, font changes with undo).

#include "uEditPageStrip.h"
#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uObjectProperties.h"
#include "uPageEditor.h"
#include "uPageView.h"
#include "uRadioGroup.h"
#include "uExtendDialogs.h"
#include "uUserConfig.h"

#include "common/ui/ModalHelpers.h"
#include "model/GifFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

// A window with the tool strip, the page view and the property panel, showing one page of
// 800 x 1200 pixels at 100 %.
struct TEditorWindow {
    QTemporaryDir dir;
    QWidget window;
    TPageView *view;
    TPageEditor *editor;
    TEmbeddedInfos infos;
    std::unique_ptr<QSignalSpy> modified;

    TEditorWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        view = new TPageView(&window);
        editor = new TPageEditor(view, &window);
        layout->addWidget(editor->pnlEditPage());
        layout->addWidget(view, 1);
        layout->addWidget(editor->pnlProperty());
        window.resize(1200, 900);
        const QString page = dir.filePath(QStringLiteral("page.png"));
        QImage image(800, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(page);
        view->LoadImage(page);
        view->setZoom(100); // a new view fits the page; the mouse works on page pixels here
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->actEditObjects()->setChecked(true);
        Draw();
        modified = std::make_unique<QSignalSpy>(editor, &TPageEditor::modified);
    }
    void Draw() { editor->DrawPageObjects(&infos); }

    QPoint At(QPoint pagePoint) const { return view->mapFromScene(QPointF(pagePoint)); }
    QWidget *viewport() const { return view->viewport(); }
    void Drag(QPoint fromPage, QPoint toPage, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, At(fromPage));
        QTest::mouseMove(viewport(), At((fromPage + toPage) / 2));
        QTest::mouseMove(viewport(), At(toPage));
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, At(toPage));
    }
    void Click(QPoint page, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, At(page));
    }
    // Places an object with the tool by dragging over the rectangle; returns its handle.
    int Place(TEditPageStrip::TTool tool, QRect r)
    {
        QTest::mouseClick(editor->pnlEditPage()->toolButton(tool), Qt::LeftButton);
        Drag(r.topLeft(), r.topLeft() + QPoint(r.width(), r.height()));
        return editor->SelectedHandle();
    }
    template <typename T> T *Child(const char *name) const { return window.findChild<T *>(QString::fromLatin1(name)); }
    // Types into a field as a user does: focus, select the text with the keys (number fields
    // filter Ctrl+A as a typed character), type.
    void Type(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Clicks a check box or radio button on its indicator.
    static void Tick(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    int Alpha(int handle) const { return view->object(handle)->alpha(); }
};

TEmbeddedInfo *AddEntry(TEmbeddedInfos &infos, TEmbeddedKind kind, QRectF r)
{
    std::unique_ptr<TEmbeddedInfo> info = CreateEmbeddedInfo(int(kind));
    info->setLeft(r.left());
    info->setTop(r.top());
    info->setWidth(r.width());
    info->setHeight(r.height());
    TEmbeddedInfo *raw = info.get();
    infos.Add(std::move(info));
    return raw;
}

// The file dialog that opens next: its starting folder, then Cancel or the chosen file.
struct TFileAnswer {
    QString folder;
    int shown = 0;
    void arm(const QString &choose = QString())
    {
        WhenModal([this, choose](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            ++shown;
            folder = dialog->directory().absolutePath();
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            Accept(dialog, choose, 300);
        });
    }
    // The dialog lists its folder in the background and ignores accept() until then.
    static void Accept(QPointer<QFileDialog> dialog, const QString &file, int tries)
    {
        if (!dialog || !dialog->isVisible() || tries == 0)
            return;
        dialog->setDirectory(QFileInfo(file).absolutePath());
        dialog->selectFile(QFileInfo(file).fileName());
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(file).fileName());
        QMetaObject::invokeMethod(dialog, "accept");
        QTimer::singleShot(10, [dialog, file, tries] { Accept(dialog, file, tries - 1); });
    }
};

// While alive, closes every modal window that opens and counts them.
struct TModalWatch {
    int shown = 0;
    QTimer poll;
    TModalWatch()
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++shown;
                modal->close();
            }
        });
        poll.start();
    }
};

void WaitUntilNoModal()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
}

} // namespace

class TestPageEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placeEveryKind_data();
    void placeEveryKind();
    void handleRuleThroughDeletes();
    void drawingRoundsAndFades_data();
    void drawingRoundsAndFades();
    void moveByMouseWithUndoRedo();
    void resizeRendersTextButWidthFieldDoesNot();
    void oneSelectedObjectAtATime();
    void doubleClickByKind();
    void pageIndexFieldsStoreOneLess_data();
    void pageIndexFieldsStoreOneLess();
    void transparencyClampsAndIsSaved();
    void linkAddressPlaceholder();
    void imageClickEvent();
    void videoFromTheWeb();
    void gifExtractionShowsLabelAndAnimates();
    void fontChangeUndoRedo();
    void editTextDialog();
    void colourDialog();
    void editObjectsCommand();

private:
    QTemporaryDir Fhome;
};

void TestPageEditor::initTestCase()
{
    UserSettings = std::make_unique<TUser>(Fhome.filePath(QStringLiteral("UserConfig")));
    // Text objects are drawn with the program's own fonts.
    InstallFonts();
    Messages[134] = QStringLiteral("Double click to edit the text");
}

void TestPageEditor::placeEveryKind_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("box");
    QTest::newRow("link") << int(TEditPageStrip::ToolLink) << true;
    QTest::newRow("text") << int(TEditPageStrip::ToolText) << false;
    QTest::newRow("image") << int(TEditPageStrip::ToolImage) << false;
    QTest::newRow("audio") << int(TEditPageStrip::ToolAudio) << false;
    QTest::newRow("video") << int(TEditPageStrip::ToolVideo) << false;
    QTest::newRow("gif") << int(TEditPageStrip::ToolGif) << false;
}

void TestPageEditor::placeEveryKind()
{
    QFETCH(int, tool);
    QFETCH(bool, box);
    TEditorWindow w;
    const int handle = w.Place(TEditPageStrip::TTool(tool), QRect(100, 150, 200, 80));
    QCOMPARE(handle, 0);
    QCOMPARE(w.infos.Count(), 1);
    QCOMPARE(w.infos.getEmbeddedType(0), tool - 1);
    TEmbeddedInfo *info = w.infos.getEmbeddedInfo(0);
    QCOMPARE(QRectF(info->left(), info->top(), info->width(), info->height()), QRectF(100, 150, 200, 80));
    // The page image's size when placed, not the object's.
    QCOMPARE(info->parent_width(), 800.0);
    QCOMPARE(info->parent_height(), 1200.0);
    QCOMPARE(info->objectId(), 0);
    TPageViewObject *item = w.view->object(0);
    QCOMPARE(item->objectKind(), box ? TViewObjectKind::Box : TViewObjectKind::Picture);
    if (box)
        QCOMPARE(item->fillColor(), QColor(255, 255, 0));
    else
        QVERIFY(!item->picture().isNull()); // the text's own rendering, or the placeholder
    // Back in the select mode with the new object shown in the panel; Save enabled.
    QCOMPARE(w.view->mouseMode(), TPageView::TMouseMode::Select);
    QVERIFY(w.editor->pnlEditPage()->btnDefault()->isChecked());
    QCOMPARE(w.editor->pnlProperty()->nbProperty()->currentIndex(), tool);
    QCOMPARE(w.Child<QLineEdit>("edtLeft")->text(), QStringLiteral("100.00"));
    QCOMPARE(w.modified->count(), 1);
    // A plain click in a place mode places nothing.
    QTest::mouseClick(w.editor->pnlEditPage()->toolButton(TEditPageStrip::TTool(tool)), Qt::LeftButton);
    w.Click(QPoint(500, 500));
    QCOMPARE(w.infos.Count(), 1);
    // Undo takes the object away, redo brings it back with the same handle.
    w.editor->undoStack()->undo();
    QCOMPARE(w.infos.Count(), 0);
    QVERIFY(!w.view->object(0));
    w.editor->undoStack()->redo();
    QCOMPARE(w.infos.Count(), 1);
    QVERIFY(w.view->object(0));
    QCOMPARE(w.view->object(0)->pageRect(), QRect(100, 150, 200, 80));
}

void TestPageEditor::handleRuleThroughDeletes()
{
    TEditorWindow w;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.Place(TEditPageStrip::ToolLink, QRect(50, 50 + 150 * i, 100, 100)), i);
    w.modified->clear();

    // The middle one: marked deleted, the list keeps three entries; its handle is not reused.
    w.Click(QPoint(100, 250));
    QCOMPARE(w.editor->SelectedHandle(), 1);
    QTest::mouseClick(w.editor->pnlEditPage()->btnDeleteLines(), Qt::LeftButton);
    QCOMPARE(w.infos.Count(), 3);
    QVERIFY(w.infos.getEmbeddedInfo(1)->isDelete());
    QVERIFY(!w.view->object(1));
    QVERIFY(!w.editor->pnlEditPage()->btnDeleteLines()->isEnabled());
    QCOMPARE(w.Place(TEditPageStrip::ToolText, QRect(300, 50, 100, 60)), 3);
    QCOMPARE(w.infos.Count(), 4);
    QCOMPARE(w.infos.getEmbeddedType(3), int(TEmbeddedKind::Text));

    // The last one, deleted with the Delete key in the view: removed; its handle comes back.
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.infos.Count(), 3);
    QCOMPARE(w.Place(TEditPageStrip::ToolImage, QRect(300, 300, 100, 60)), 3);
    QTest::keyClick(w.view, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(w.infos.Count(), 3);
    w.Click(QPoint(100, 400));
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.infos.Count(), 2);
    QVERIFY(w.infos.getEmbeddedInfo(1)->isDelete());
    QCOMPARE(w.Place(TEditPageStrip::ToolLink, QRect(400, 400, 50, 50)), 2);

    // Drawn again: entry 1 keeps its handle but shows nothing and cannot be selected.
    w.Draw();
    QVERIFY(w.view->object(0)->isVisible());
    QVERIFY(!w.view->object(1)->isVisible());
    QVERIFY(w.view->object(2)->isVisible());
    w.Click(QPoint(100, 250));
    QCOMPARE(w.editor->SelectedHandle(), -1);

    // Each place and each delete is an unsaved change: a delete that is not saved comes back.
    QCOMPARE(w.modified->count(), 7);
}

void TestPageEditor::drawingRoundsAndFades_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<int>("drawnLeft");
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("alpha");
    QTest::newRow("10.5 to even") << 10.5 << 10 << 25 << 64;
    QTest::newRow("11.5 to even") << 11.5 << 12 << 30 << 76;
    QTest::newRow("12.4") << 12.4 << 12 << 50 << 128;
    QTest::newRow("opaque") << 13.6 << 14 << 100 << 255;
    QTest::newRow("10 percent") << 0.0 << 0 << 10 << 26;
    QTest::newRow("invisible") << 0.0 << 0 << 0 << 0;
}

void TestPageEditor::drawingRoundsAndFades()
{
    QFETCH(double, left);
    QFETCH(int, drawnLeft);
    QFETCH(int, transparency);
    QFETCH(int, alpha);
    TEditorWindow w;
    TEmbeddedInfo *info = AddEntry(w.infos, TEmbeddedKind::Image, QRectF(left, 20.5, 40, 30));
    info->setTransparency(transparency);
    w.Draw();
    QCOMPARE(w.view->object(0)->pageRect(), QRect(drawnLeft, 20, 40, 30));
    QCOMPARE(w.Alpha(0), alpha);
    // The entry keeps its value until the object is moved.
    QCOMPARE(info->left(), left);
}

void TestPageEditor::moveByMouseWithUndoRedo()
{
    TEditorWindow w;
    AddEntry(w.infos, TEmbeddedKind::Link, QRectF(300, 300, 100, 100));
    TEmbeddedInfo *image = AddEntry(w.infos, TEmbeddedKind::Image, QRectF(100.5, 100, 80, 60));
    w.Draw();
    QCOMPARE(w.view->object(0)->handle(), 0);
    QCOMPARE(w.view->object(1)->handle(), 1);

    // Grabbed at (120, 120) of an object drawn at (100, 100): dropped at (30, 40) it lies at (10, 20).
    w.Drag(QPoint(120, 120), QPoint(30, 40));
    QCOMPARE(image->left(), 10.0);
    QCOMPARE(image->top(), 20.0);
    QCOMPARE(image->width(), 80.0);
    QCOMPARE(w.Child<QLineEdit>("edtLeft")->text(), QStringLiteral("10.00"));
    QCOMPARE(w.Child<QLineEdit>("edtTop")->text(), QStringLiteral("20.00"));
    QCOMPARE(w.modified->count(), 1);
    // The link was not touched.
    QCOMPARE(w.infos.getEmbeddedInfo(0)->left(), 300.0);

    w.editor->undoStack()->undo();
    QCOMPARE(image->left(), 100.5);
    QCOMPARE(image->top(), 100.0);
    QCOMPARE(w.view->object(1)->pageRect(), QRect(100, 100, 80, 60));
    QCOMPARE(w.Child<QLineEdit>("edtLeft")->text(), QStringLiteral("100.50"));
    // An undo is a change of the magazine like any other.
    QCOMPARE(w.modified->count(), 2);
    w.editor->undoStack()->redo();
    QCOMPARE(image->left(), 10.0);
    QCOMPARE(w.view->object(1)->pageRect(), QRect(10, 20, 80, 60));

    // A position field: the entry takes the value unrounded, the view the rounded value.
    auto *edtTop = w.Child<QLineEdit>("edtTop");
    w.Type(edtTop, QStringLiteral("31.5"));
    w.Child<QLineEdit>("edtLeft")->setFocus();
    QCOMPARE(image->top(), 31.5);
    QCOMPARE(w.view->object(1)->pageRect(), QRect(10, 32, 80, 60));
    // Leaving a field without typing changes nothing, though it shows a truncated value.
    image->setLeft(12.345);
    w.editor->ShowObjectProperties(1);
    w.Child<QLineEdit>("edtLeft")->setFocus();
    edtTop->setFocus();
    QCOMPARE(image->left(), 12.345);
    QCOMPARE(w.Child<QLineEdit>("edtLeft")->text(), QStringLiteral("12.34"));
}

void TestPageEditor::resizeRendersTextButWidthFieldDoesNot()
{
    TEditorWindow w;
    TEmbeddedInfo *text = AddEntry(w.infos, TEmbeddedKind::Text, QRectF(100, 100, 200, 100));
    w.Draw();
    QCOMPARE(w.view->object(0)->picture().size(), QSize(200, 100));
    w.Click(QPoint(150, 150));
    // The bottom-right grip dragged by (40, 20).
    w.Drag(QPoint(300, 200), QPoint(340, 220));
    QCOMPARE(text->width(), 240.0);
    QCOMPARE(text->height(), 120.0);
    QCOMPARE(w.view->object(0)->picture().size(), QSize(240, 120));
    // Undo renders it at the old size again.
    w.editor->undoStack()->undo();
    QCOMPARE(w.view->object(0)->picture().size(), QSize(200, 100));
    w.editor->undoStack()->redo();

    // The width field resizes the object but keeps the picture as it was rendered.
    w.Type(w.Child<QLineEdit>("edtWidth"), QStringLiteral("300"));
    w.Child<QLineEdit>("edtHeight")->setFocus();
    QCOMPARE(text->width(), 300.0);
    QCOMPARE(w.view->object(0)->pageRect().width(), 300);
    QCOMPARE(w.view->object(0)->picture().size(), QSize(240, 120));
}

void TestPageEditor::oneSelectedObjectAtATime()
{
    TEditorWindow w;
    AddEntry(w.infos, TEmbeddedKind::Link, QRectF(50, 50, 100, 100));
    AddEntry(w.infos, TEmbeddedKind::Audio, QRectF(300, 50, 100, 100));
    w.Draw();
    QVERIFY(!w.Child<QLineEdit>("edtLeft")->isEnabled());
    QCOMPARE(w.editor->pnlProperty()->nbProperty()->currentIndex(), 0);
    w.Click(QPoint(100, 100));
    w.Click(QPoint(350, 100), Qt::ControlModifier);
    QCOMPARE(w.view->selectedObjects(), QList<int>{0});
    QCOMPARE(w.editor->pnlProperty()->nbProperty()->currentIndex(), int(TObjectPropertyPanel::pgLink));
    QVERIFY(w.Child<QLineEdit>("edtLeft")->isEnabled());
    // A click on the empty page deselects: no position, the empty notebook page.
    w.Click(QPoint(600, 600));
    QVERIFY(w.view->selectedObjects().isEmpty());
    QVERIFY(!w.Child<QLineEdit>("edtLeft")->isEnabled());
    QCOMPARE(w.editor->pnlProperty()->nbProperty()->currentIndex(), 0);
}

void TestPageEditor::doubleClickByKind()
{
    TEditorWindow w;
    auto *webAudio =
        static_cast<TAudioEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Audio, QRectF(50, 50, 100, 100)));
    webAudio->setResourceType(ert_FromWeb);
    AddEntry(w.infos, TEmbeddedKind::Audio, QRectF(300, 50, 100, 100));
    AddEntry(w.infos, TEmbeddedKind::Image, QRectF(50, 300, 100, 100));
    w.Draw();
    const QString images = w.dir.filePath(QStringLiteral("images"));
    const QString sounds = w.dir.filePath(QStringLiteral("sounds"));
    QDir().mkpath(images);
    QDir().mkpath(sounds);
    QImage(20, 20, QImage::Format_RGB32).save(images + QStringLiteral("/pic.png"));
    QFile sound(sounds + QStringLiteral("/a.mp3"));
    QVERIFY(sound.open(QIODevice::WriteOnly));
    sound.close();

    // Web audio: nothing opens.
    {
        TModalWatch none;
        QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(100, 100)));
        QTest::qWait(100);
        QCOMPARE(none.shown, 0);
    }

    // An audio file: the audio picker; the chosen file is stored and remembered.
    TFileAnswer audio;
    audio.arm(sounds + QStringLiteral("/a.mp3"));
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(350, 100)));
    WaitUntilNoModal();
    QCOMPARE(audio.shown, 1);
    QCOMPARE(static_cast<TAudioEmbeddedInfo *>(w.infos.getEmbeddedInfo(1))->resourceFile(),
             sounds + QStringLiteral("/a.mp3"));

    // The image picker after it: the image is chosen from another folder.
    TFileAnswer image;
    image.arm(images + QStringLiteral("/pic.png"));
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(100, 350)));
    WaitUntilNoModal();
    QCOMPARE(static_cast<TImageEmbeddedInfo *>(w.infos.getEmbeddedInfo(2))->resourceFile(),
             images + QStringLiteral("/pic.png"));
    QCOMPARE(w.view->object(2)->picture().size(), QSize(20, 20));

    // The audio picker opens where the last audio file was chosen, not the last image.
    TFileAnswer again;
    again.arm();
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(350, 100)));
    WaitUntilNoModal();
    QCOMPARE(again.folder, QFileInfo(sounds).absoluteFilePath());
}

void TestPageEditor::pageIndexFieldsStoreOneLess_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("2");
    QTest::newRow("-1") << QStringLiteral("-1") << QStringLiteral("-2");
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("0");
    // The key filter refuses a leading zero: nothing is typed, nothing stored.
    QTest::newRow("leading zero") << QStringLiteral("0") << QStringLiteral("old");
}

void TestPageEditor::pageIndexFieldsStoreOneLess()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TEditorWindow w;
    auto *link = static_cast<TLinkEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Link, QRectF(50, 50, 100, 100)));
    link->setLinkType(elk_page);
    link->setLinkDest(QStringLiteral("old"));
    auto *image = static_cast<TImageEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Image, QRectF(300, 50, 100, 100)));
    image->setClickType(kClickPage);
    image->setClickDesc(QStringLiteral("old"));
    w.Draw();

    w.Click(QPoint(100, 100));
    QVERIFY(w.Child<QLineEdit>("edtPageIndex")->isVisible());
    QVERIFY(!w.Child<QLineEdit>("edtUrl")->isVisible());
    // A target that is no integer shows nothing.
    QCOMPARE(w.Child<QLineEdit>("edtPageIndex")->text(), QString());
    w.Type(w.Child<QLineEdit>("edtPageIndex"), typed);
    QCOMPARE(link->linkDest(), stored);

    w.Click(QPoint(350, 100));
    QVERIFY(w.Child<QLineEdit>("edtImagePageIndex")->isVisible());
    w.Type(w.Child<QLineEdit>("edtImagePageIndex"), typed);
    QCOMPARE(image->clickDesc(), stored);

    // Shown again 1-based.
    if (stored != QLatin1String("old")) {
        w.Click(QPoint(100, 100));
        QCOMPARE(w.Child<QLineEdit>("edtPageIndex")->text(), typed);
    }
}

void TestPageEditor::transparencyClampsAndIsSaved()
{
    TEditorWindow w;
    auto *text = static_cast<TTextEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Text, QRectF(50, 50, 100, 100)));
    AddEntry(w.infos, TEmbeddedKind::Image, QRectF(300, 50, 100, 100));
    w.Draw();

    // Text: the field is open only with the background filled.
    w.Click(QPoint(100, 100));
    auto *edtText = w.Child<QLineEdit>("edtTextTransparency");
    QVERIFY(!edtText->isEnabled());
    w.Tick(w.Child<QCheckBox>("chkFillBackground"));
    QVERIFY(text->fillBackground());
    QVERIFY(edtText->isEnabled());
    w.modified->clear();

    w.Click(QPoint(350, 100));
    auto *edt = w.Child<QLineEdit>("edtImageTransparency");
    w.Type(edt, QStringLiteral("150"));
    QCOMPARE(w.infos.getEmbeddedInfo(1)->transparency(), 100);
    QCOMPARE(edt->text(), QStringLiteral("100"));
    QCOMPARE(w.Alpha(1), 255);
    w.Type(edt, QStringLiteral("50"));
    QCOMPARE(w.infos.getEmbeddedInfo(1)->transparency(), 50);
    QCOMPARE(w.Alpha(1), 128);
    // A text that is no integer gives 0.
    w.Type(edt, QStringLiteral("12.5"));
    QCOMPARE(w.infos.getEmbeddedInfo(1)->transparency(), 0);
    QCOMPARE(w.Alpha(1), 0);
    // The arrows.
    QTest::mouseClick(w.Child<TUpDown>("udImageTransparency")->upButton(), Qt::LeftButton);
    QCOMPARE(w.infos.getEmbeddedInfo(1)->transparency(), 1);
    // Transparency is stored in the project, so it must be saved like any other property.
    QVERIFY(w.modified->count() > 0);
    w.modified->clear();

    // Typing and clicking in the field is one step; undo goes back to before it.
    w.editor->undoStack()->undo();
    QCOMPARE(w.infos.getEmbeddedInfo(1)->transparency(), 100);
    QCOMPARE(w.Alpha(1), 255);
    QCOMPARE(edt->text(), QStringLiteral("100"));
    QCOMPARE(w.modified->count(), 1);
}

void TestPageEditor::linkAddressPlaceholder()
{
    TEditorWindow w;
    auto *link = static_cast<TLinkEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Link, QRectF(50, 50, 100, 100)));
    w.Draw();
    w.Click(QPoint(100, 100));
    auto *edtUrl = w.Child<QLineEdit>("edtUrl");
    QVERIFY(edtUrl->isVisible());
    // The placeholder is shown in grey and is never the field's text.
    QCOMPARE(edtUrl->text(), QString());
    QCOMPARE(edtUrl->placeholderText(), TObjectPropertyPanel::PlaceholderAddress);
    QTest::mouseClick(edtUrl, Qt::LeftButton);
    QTest::keyClicks(edtUrl, QStringLiteral("w"));
    QCOMPARE(link->linkDest(), QStringLiteral("w"));
    QTest::keyClick(edtUrl, Qt::Key_Backspace);
    QCOMPARE(link->linkDest(), QString());
    QCOMPARE(edtUrl->text(), QString());
    // Going to a page shows the index row.
    w.Tick(w.Child<TRadioGroup>("rgLinkType")->button(0));
    QCOMPARE(link->linkType(), elk_page);
    QVERIFY(!edtUrl->isVisible());
    QVERIFY(w.Child<QLineEdit>("edtPageIndex")->isVisible());
    QCOMPARE(w.modified->count(), 3);
}

void TestPageEditor::imageClickEvent()
{
    TEditorWindow w;
    auto *image = static_cast<TImageEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Image, QRectF(50, 50, 100, 100)));
    image->setClickType(kClickWeb);
    image->setClickDesc(QStringLiteral("https://a.example/"));
    w.Draw();
    w.Click(QPoint(100, 100));
    auto *chk = w.Child<QCheckBox>("chkClickEvent");
    auto *address = w.Child<QLineEdit>("edtImagePageAddress");
    QVERIFY(chk->isChecked());
    QCOMPARE(address->text(), QStringLiteral("https://a.example/"));
    w.Tick(chk);
    QCOMPARE(image->clickType(), kClickNone);
    QCOMPARE(address->text(), QString());
    QVERIFY(!w.Child<TRadioGroup>("rgClickEvent")->isEnabled());
    // Ticked again with "Open a link" chosen: the target shows again.
    w.Tick(chk);
    QCOMPARE(image->clickType(), kClickWeb);
    QCOMPARE(address->text(), QStringLiteral("https://a.example/"));
    // With an empty target the placeholder shows.
    w.Type(address, QString());
    QCOMPARE(image->clickDesc(), QString());
    QCOMPARE(address->placeholderText(), TObjectPropertyPanel::PlaceholderAddress);
    w.Tick(w.Child<TRadioGroup>("rgClickEvent")->button(0));
    QCOMPARE(image->clickType(), kClickPage);
    QVERIFY(w.Child<QLineEdit>("edtImagePageIndex")->isVisible());
}

void TestPageEditor::videoFromTheWeb()
{
    TEditorWindow w;
    auto *video = static_cast<TVideoEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Video, QRectF(50, 50, 300, 200)));
    w.Draw();
    w.Click(QPoint(100, 100));
    QVERIFY(w.Child<QToolButton>("btnSelVideoFile")->isVisible());
    QVERIFY(!w.Child<QLabel>("lblVideoWebExample")->isVisible());
    w.Tick(w.Child<QCheckBox>("chkVideoFromNet"));
    QCOMPARE(video->resourceType(), ert_FromWeb);
    QVERIFY(!w.Child<QToolButton>("btnSelVideoFile")->isVisible());
    QVERIFY(w.Child<QLabel>("lblVideoWebExample")->isVisible());
    // Web video: a double click opens nothing.
    {
        TModalWatch none;
        QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(100, 100)));
        QTest::qWait(100);
        QCOMPARE(none.shown, 0);
    }

    // A preview picture of 300 x 200 gets the play button composed over it.
    const QString preview = w.dir.filePath(QStringLiteral("still.png"));
    QImage still(300, 200, QImage::Format_RGB32);
    still.fill(Qt::darkGreen);
    QVERIFY(still.save(preview));
    w.Type(w.Child<QLineEdit>("edtPreviewImage"), preview);
    QCOMPARE(video->previewImage(), preview);
    QVERIFY(QFileInfo::exists(video->mergedImage()));
    QCOMPARE(w.view->object(0)->picture().size(), QSize(300, 200));
    QVERIFY(w.view->object(0)->picture().pixelColor(150, 100) != QColor(Qt::darkGreen));
}

void TestPageEditor::gifExtractionShowsLabelAndAnimates()
{
    TEditorWindow w;
    auto *gif = static_cast<TGifEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Gif, QRectF(50, 50, 80, 60)));
    w.Draw();
    const QString file = w.dir.filePath(QStringLiteral("wave.gif"));
    QVERIFY(GifFixture::Write(file, GifFixture::SolidFrames(3)));
    w.Click(QPoint(100, 100));
    auto *label = w.Child<QLabel>("lblExtracting");
    QVERIFY(!label->isVisible());
    int shownWhileExtracting = 0;
    struct TShowWatch : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } watch;
    watch.count = &shownWhileExtracting;
    label->installEventFilter(&watch);

    TFileAnswer answer;
    answer.arm(file);
    QTest::mouseClick(w.Child<QToolButton>("btnSelGifPath"), Qt::LeftButton);
    WaitUntilNoModal();
    QCOMPARE(gif->resourceFile(), file);
    QCOMPARE(shownWhileExtracting, 1);
    QVERIFY(!label->isVisible());
    QCOMPARE(gif->frameCount(), 3);
    QVERIFY(gif->isAnimating());
    // The frames reach the view object.
    QSignalSpy frames(gif, &TGifEmbeddedInfo::OnFrameChanged);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 30000);
    QCOMPARE(frames.first().at(0).toInt(), 0);
    QCOMPARE(w.modified->count(), 1);

    // Undo gives back the placeholder and stops the animation.
    w.editor->undoStack()->undo();
    QCOMPARE(gif->resourceFile(), QString());
    QCOMPARE(gif->frameCount(), 0);
    QVERIFY(!gif->isAnimating());
}

void TestPageEditor::fontChangeUndoRedo()
{
    TEditorWindow w;
    auto *text = static_cast<TTextEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Text, QRectF(50, 50, 300, 100)));
    text->setText(QStringLiteral("Some words on the page"));
    w.Draw();
    w.Click(QPoint(100, 100));
    const QImage serif = w.view->object(0)->picture();
    auto *font = w.Child<QComboBox>("cbbFontName");
    font->setFocus();
    QTest::keyClick(font, Qt::Key_End);
    QCOMPARE(text->fontType(), 2);
    QVERIFY(w.view->object(0)->picture() != serif);
    const int steps = w.editor->undoStack()->count();
    // The same choice again changes nothing.
    QTest::keyClick(font, Qt::Key_End);
    QCOMPARE(w.editor->undoStack()->count(), steps);

    // Typing a font size: only integers count.
    auto *size = w.Child<QComboBox>("cbbFontSize");
    w.Type(size->lineEdit(), QStringLiteral("2x"));
    QCOMPARE(text->fontSize(), 2);
    w.Type(size->lineEdit(), QStringLiteral("20"));
    QCOMPARE(text->fontSize(), 20);

    w.editor->undoStack()->undo(); // the size typed
    QCOMPARE(text->fontSize(), 12);
    QCOMPARE(size->currentText(), QStringLiteral("12"));
    w.editor->undoStack()->undo(); // the font
    QCOMPARE(text->fontType(), 0);
    QCOMPARE(font->currentIndex(), 0);
    QCOMPARE(w.view->object(0)->picture(), serif);
    w.editor->undoStack()->redo();
    QCOMPARE(text->fontType(), 2);
    QCOMPARE(font->currentText(), QStringLiteral("MONOSPACE"));
}

void TestPageEditor::editTextDialog()
{
    TEditorWindow w;
    auto *text = static_cast<TTextEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Text, QRectF(50, 50, 300, 100)));
    w.Draw();
    WhenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmInputText *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->mmoMain()->setPlainText(QStringLiteral("Two\nlines"));
        dialog->btnOK()->click();
    });
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.At(QPoint(100, 100)));
    WaitUntilNoModal();
    QCOMPARE(text->text(), QStringLiteral("Two\nlines"));
    QCOMPARE(w.Child<QPlainTextEdit>("mmoText")->toPlainText(), QStringLiteral("Two\nlines"));
    QCOMPARE(w.modified->count(), 1);
    w.editor->undoStack()->undo();
    QCOMPARE(text->text(), Messages[134]);
}

void TestPageEditor::colourDialog()
{
    TEditorWindow w;
    auto *text = static_cast<TTextEmbeddedInfo *>(AddEntry(w.infos, TEmbeddedKind::Text, QRectF(50, 50, 300, 100)));
    text->setText(QStringLiteral("Colours"));
    w.Draw();
    w.Click(QPoint(100, 100));
    const QImage black = w.view->object(0)->picture();
    auto *swatch = w.Child<TColorSwatch>("shpFontColor");
    // Cancelled: nothing changes.
    WhenModal([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(swatch, Qt::LeftButton);
    WaitUntilNoModal();
    QCOMPARE(text->fontColor(), kColorBlack);
    QCOMPARE(w.editor->undoStack()->count(), 0);
    QCOMPARE(w.modified->count(), 0);
    // Red is stored with red in the low byte, and the text is drawn in it.
    QColor shown;
    WhenModal([&shown](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        shown = dialog->currentColor();
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->accept();
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    WaitUntilNoModal();
    QCOMPARE(shown, QColor(Qt::black));
    QCOMPARE(text->fontColor(), 0x0000FF);
    QCOMPARE(swatch->colorValue(), 0x0000FF);
    QVERIFY(w.view->object(0)->picture() != black);
    QCOMPARE(w.modified->count(), 1);
    // The background colour, with the fill on.
    w.Tick(w.Child<QCheckBox>("chkFillBackground"));
    const QImage red = w.view->object(0)->picture();
    WhenModal([](QWidget *modal) {
        if (auto *dialog = qobject_cast<QColorDialog *>(modal)) {
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        } else {
            modal->close();
        }
    });
    QTest::mouseClick(w.Child<TColorSwatch>("shpBkColor"), Qt::LeftButton);
    WaitUntilNoModal();
    QCOMPARE(text->backgroundColor(), 0xFF0000);
    QVERIFY(w.view->object(0)->picture() != red);
}

void TestPageEditor::editObjectsCommand()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *view = new TPageView(&window);
    auto &editor = *new TPageEditor(view, &window);
    layout->addWidget(editor.pnlEditPage());
    layout->addWidget(view);
    layout->addWidget(editor.pnlProperty());
    editor.pnlEditPage()->hide();
    editor.pnlProperty()->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!editor.pnlEditPage()->isVisible());
    editor.actEditObjects()->trigger();
    QVERIFY(editor.pnlEditPage()->isVisible());
    QVERIFY(editor.pnlProperty()->isVisible());
    QCOMPARE(view->mouseMode(), TPageView::TMouseMode::Select);
    // Without a page there is nothing to place.
    QVERIFY(!editor.pnlEditPage()->toolButton(TEditPageStrip::ToolLink)->isEnabled());
    editor.actEditObjects()->trigger();
    QVERIFY(!editor.pnlEditPage()->isVisible());
    QCOMPARE(view->mouseMode(), TPageView::TMouseMode::Hand);
}

QTEST_MAIN(TestPageEditor)
#include "tst_pageeditor.moc"
