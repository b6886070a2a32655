// The object editor inside the main window: hidden at start, opened by "Edit objects"; objects
// placed, edited, moved and deleted by mouse and keys are saved with the project and come back
// on their page after loading, and object edits drive the Save command. Pages added, moved and
// removed share the undo history with the object edits.

#include "common/ui/ModalHelpers.h"
#include "uEditPageStrip.h"
#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uObjectProperties.h"
#include "uPageEditor.h"
#include "uPageList.h"
#include "uPageListCommands.h"
#include "uPageView.h"
#include "uProjectCommands.h"
#include "uThumbnailStrip.h"
#include "uUserConfig.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

class TestObjectEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }
    void editObjectsCommand();
    void placedObjectsSurviveSaveAndLoad();
    void pageChangesShareTheUndoHistory();
};

namespace {

struct TMainWindow {
    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> form;
    TPageEditor *editor = nullptr;
    TPageView *view = nullptr;
    QAction *save = nullptr;

    TMainWindow()
    {
        UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
        form = std::make_unique<TfrmMain>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        editor = form->findChild<TPageEditor *>();
        view = form->findChild<TPageView *>(QStringLiteral("ievPreview"));
        save = form->findChild<QAction *>(QStringLiteral("actSaveProject"));
    }
    ~TMainWindow()
    {
        form.reset();
        UserSettings.reset();
    }
    QString Page(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(230, 225, 210));
        const QString path = dir.filePath(name);
        return image.save(path) ? path : QString();
    }
    QPoint At(QPoint page) const { return view->mapFromScene(QPointF(page)); }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, At(from));
        QTest::mouseMove(view->viewport(), At(to));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, At(to));
    }
    void Place(TEditPageStrip::TTool tool, QRect r)
    {
        QTest::mouseClick(editor->pnlEditPage()->toolButton(tool), Qt::LeftButton);
        Drag(r.topLeft(), r.topLeft() + QPoint(r.width(), r.height()));
    }
};

} // namespace

void TestObjectEditor::editObjectsCommand()
{
    TMainWindow w;
    QVERIFY(w.editor);
    QAction *command = w.editor->actEditObjects();
    QVERIFY(!w.editor->pnlEditPage()->isVisible());
    QVERIFY(!w.editor->pnlProperty()->isVisible());
    QCOMPARE(w.view->mouseMode(), TPageView::TMouseMode::Hand);
    // Offered in the View menu and on the tool bar.
    auto *viewMenu = w.form->findChild<QMenu *>(QStringLiteral("miView"));
    QVERIFY(viewMenu && viewMenu->actions().contains(command));
    QVERIFY(w.form->findChild<QToolBar *>(QStringLiteral("tbMain"))->actions().contains(command));
    auto *editMenu = w.form->findChild<QMenu *>(QStringLiteral("miEdit"));
    QVERIFY(editMenu && editMenu->actions().contains(w.editor->actUndo()));
    QCOMPARE(w.editor->actUndo()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(w.editor->actRedo()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));

    command->trigger();
    QVERIFY(w.editor->pnlEditPage()->isVisible());
    QVERIFY(w.editor->pnlProperty()->isVisible());
    QCOMPARE(w.view->mouseMode(), TPageView::TMouseMode::Select);
    // The zoom bar's hand button no longer claims the mouse.
    QVERIFY(!w.form->findChild<QToolButton *>(QStringLiteral("btnHand"))->isChecked());
    command->trigger();
    QVERIFY(!w.editor->pnlEditPage()->isVisible());
    QCOMPARE(w.view->mouseMode(), TPageView::TMouseMode::Hand);
    QVERIFY(w.form->findChild<QToolButton *>(QStringLiteral("btnHand"))->isChecked());

    // From the settings tab the command brings the page view with its panels to the front.
    auto *tabs = w.form->findChild<QTabWidget *>(QStringLiteral("pgcPages"));
    QWidget *cover = w.form->findChild<QWidget *>(QStringLiteral("tsCover"));
    w.form->findChild<QAction *>(QStringLiteral("actConfig"))->trigger();
    QCOMPARE(tabs->currentWidget(), cover);
    command->trigger();
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPreview"));
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(cover)));
    QVERIFY(w.editor->pnlEditPage()->isVisible());
    QVERIFY(w.view->isVisible());
}

void TestObjectEditor::placedObjectsSurviveSaveAndLoad()
{
    TMainWindow w;
    const QString first = w.Page(QStringLiteral("one.png"), QSize(600, 800));
    const QString second = w.Page(QStringLiteral("two.png"), QSize(500, 700));
    w.form->pageCommands()->AddPages({first, second}, 0, QString());
    // The second page is shown after adding; the editor works on it.
    w.editor->actEditObjects()->trigger();
    const QString project = w.dir.filePath(QStringLiteral("book.xml"));
    // Bound to a project file, Save writes it and turns itself off.
    QVERIFY(w.form->projectCommands()->SaveProjectFile(project));
    w.save->trigger();
    QVERIFY(!w.save->isEnabled());

    w.Place(TEditPageStrip::ToolLink, QRect(40, 40, 120, 60));
    QVERIFY(w.save->isEnabled());
    w.Place(TEditPageStrip::ToolText, QRect(40, 200, 200, 80));
    w.Place(TEditPageStrip::ToolAudio, QRect(300, 300, 64, 64));
    // The text is typed in the panel; the audio is deleted again with the Delete key.
    auto *memo = w.form->findChild<QWidget *>(QStringLiteral("mmoText"));
    w.Drag(QPoint(100, 220), QPoint(110, 240)); // select and move the text by (10, 20)
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" more"));
    w.Drag(QPoint(320, 320), QPoint(320, 320)); // select the audio
    QTest::keyClick(w.view, Qt::Key_Delete);
    // A mistake undone: the link moved away and back.
    w.Drag(QPoint(50, 50), QPoint(250, 450));
    w.editor->actUndo()->trigger();

    TImageInfo *page = w.form->pageList()->page(1);
    TEmbeddedInfos &infos = page->embeddedInfos();
    QCOMPARE(infos.Count(), 2);
    QCOMPARE(infos.getEmbeddedInfo(0)->left(), 40.0);
    const QString text = static_cast<TTextEmbeddedInfo *>(infos.getEmbeddedInfo(1))->text();
    QVERIFY(text.endsWith(QStringLiteral(" more")));

    QVERIFY(w.save->isEnabled());
    w.save->trigger();
    QVERIFY(!w.save->isEnabled());
    QVERIFY(w.form->projectCommands()->LoadProjectFile(project));
    // Back on the second page: the same objects at the same places.
    w.form->findChild<TThumbnailStrip *>()->setCurrentIndex(w.form->pageList()->index(1));
    TEmbeddedInfos &loaded = w.form->pageList()->page(1)->embeddedInfos();
    QCOMPARE(loaded.Count(), 2);
    QCOMPARE(loaded.getEmbeddedType(0), int(TEmbeddedKind::Link));
    QCOMPARE(loaded.getEmbeddedType(1), int(TEmbeddedKind::Text));
    QCOMPARE(static_cast<TTextEmbeddedInfo *>(loaded.getEmbeddedInfo(1))->text(), text);
    QCOMPARE(loaded.getEmbeddedInfo(1)->parent_width(), 500.0);
    QCOMPARE(w.view->object(0)->pageRect(), QRect(40, 40, 120, 60));
    QCOMPARE(w.view->object(1)->pageRect(), QRect(50, 220, 200, 80));
    QVERIFY(!w.view->object(2));
    // A loaded magazine starts its own undo history.
    QVERIFY(!w.editor->undoStack()->canUndo());
}

void TestObjectEditor::pageChangesShareTheUndoHistory()
{
    TMainWindow w;
    TPageList *pages = w.form->pageList();
    auto *strip = w.form->findChild<TThumbnailStrip *>();
    QUndoStack *history = w.editor->undoStack();
    auto order = [pages] {
        QStringList captions;
        for (int row = 0; row < pages->count(); ++row)
            captions << pages->caption(row);
        return captions.join(QLatin1Char(' '));
    };
    w.form->pageCommands()->AddPages({w.Page(QStringLiteral("one.png"), QSize(600, 800)),
                                      w.Page(QStringLiteral("two.png"), QSize(500, 700)),
                                      w.Page(QStringLiteral("three.png"), QSize(400, 600))},
                                     0, QString());
    QCOMPARE(history->count(), 1);

    // A link on the first page, then the page moved last and the second page removed.
    strip->selectOnly(0);
    w.editor->actEditObjects()->trigger();
    w.Place(TEditPageStrip::ToolLink, QRect(40, 40, 120, 60));
    TEmbeddedInfos &first = pages->page(0)->embeddedInfos();
    QCOMPARE(first.Count(), 1);
    w.form->findChild<QAction *>(QStringLiteral("actMovelast"))->trigger();
    QCOMPARE(order(), QStringLiteral("two three one"));
    strip->selectOnly(0);
    TBoxAnswer yes;
    yes.arm(QMessageBox::Yes);
    w.form->findChild<QAction *>(QStringLiteral("actRemove"))->trigger();
    yes.poll.stop();
    QCOMPARE(order(), QStringLiteral("three one"));
    QCOMPARE(history->count(), 4);

    // Undo walks back through both kinds of step; the link's step shows its page first.
    w.save->setEnabled(false);
    w.editor->actUndo()->trigger();
    QCOMPARE(order(), QStringLiteral("two three one"));
    QVERIFY(w.save->isEnabled());
    QCOMPARE(strip->selectedRows(), QList<int>{0});
    w.editor->actUndo()->trigger();
    QCOMPARE(order(), QStringLiteral("one two three"));
    QCOMPARE(strip->currentRow(), 0);
    strip->selectOnly(2);
    QCOMPARE(w.form->imageWidth(), 400);
    w.editor->actUndo()->trigger();
    QCOMPARE(first.Count(), 0);
    QCOMPARE(strip->currentRow(), 0);
    QCOMPARE(w.form->imageWidth(), 600);
    QVERIFY(!w.view->object(0));
    w.editor->actUndo()->trigger();
    QCOMPARE(pages->count(), 0);
    QVERIFY(!w.view->hasImage());
    QVERIFY(!w.editor->actUndo()->isEnabled());

    // Redo brings it all back, the link on its page.
    for (int i = 0; i < 4; ++i)
        w.editor->actRedo()->trigger();
    QCOMPARE(order(), QStringLiteral("three one"));
    QCOMPARE(pages->page(1)->embeddedInfos().Count(), 1);
    strip->selectOnly(1);
    QCOMPARE(w.view->object(0)->pageRect(), QRect(40, 40, 120, 60));

    // A new magazine leaves the history behind.
    w.form->NewMagazine();
    QVERIFY(!history->canUndo() && !history->canRedo());
}

QTEST_MAIN(TestObjectEditor)
#include "tst_objecteditor.moc"
