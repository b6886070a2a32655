// Build magazine in the main window: the page list enables it, it opens the build wizard with
// the gathered pages and cover, and afterwards a bound magazine is saved to its file while a
// new one counts as changed, whatever happened in the wizard.
#include "MainWindowFixture.h"
#include "common/ui/ModalHelpers.h"
#include "uFrmPublish.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uPageListCommands.h"
#include "uPageList.h"
#include "uProjectCommands.h"
#include "uUserConfig.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestBuildCommand : public QObject, TMainWindowFixture
{
    Q_OBJECT
private:
    QAction *Action(const char *name) const { return act(name); }
    QString Picture(const QString &name) { return MagazineFixture::MakePicture(path(name), Qt::darkCyan, {60, 80}); }

    // Triggers Build magazine and cancels the wizard at once; answers what the wizard was given.
    int BuildAndCancel(QString *caption = nullptr)
    {
        int pages = -1;
        WhenModal([&pages, caption](QWidget *modal) {
            auto *wizard = qobject_cast<TfrmPublish *>(modal);
            if (!wizard) {
                modal->close();
                return;
            }
            pages = int(wizard->images().size());
            if (caption)
                *caption = wizard->windowTitle();
            wizard->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        });
        Action("actBuild")->trigger();
        return pages;
    }

private slots:
    void initTestCase() { QVERIFY(LoadMessageTable()); }

    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void followsThePageListAndTheProjectFile()
    {
        QVERIFY(!Action("actBuild")->isEnabled());
        Fform->pageCommands()->AddPages({Picture("a.png"), Picture("b.png")}, 0, QString());
        QVERIFY(Action("actBuild")->isEnabled());

        // A magazine without a project file counts as changed after the wizard, even a cancelled one.
        Action("actSaveProject")->setEnabled(false);
        UserSettings->ApplicationName = QStringLiteral("Winter");
        QString caption;
        QCOMPARE(BuildAndCancel(&caption), 2);
        QCOMPARE(caption, Msg(53, "Winter"));
        QVERIFY(Action("actSaveProject")->isEnabled());
        QCOMPARE(Fform->windowTitle(), QStringLiteral("Winter[*] - Quillbox"));
        QVERIFY(Fform->isWindowModified());

        // A bound magazine is written to its file afterwards, with what the wizard stored.
        const QString project = Fdir->filePath(QStringLiteral("winter.xml"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));
        UserSettings->VersionName = QStringLiteral("Version 9.9");
        Action("actSaveProject")->setEnabled(true);
        QCOMPARE(BuildAndCancel(), 2);
        QVERIFY(!Action("actSaveProject")->isEnabled());
        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Version 9.9"));
    }

    // A page whose picture is gone stops Build magazine before the wizard asks for anything.
    void missingPictureStopsBeforeTheWizard()
    {
        const QString gone = Picture("gone.png");
        Fform->pageCommands()->AddPages({Picture("kept.png"), gone}, 0, QString());
        QVERIFY(QFile::remove(gone));
        QString shown;
        WhenModal([&shown](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shown = box->text();
                box->accept();
            } else {
                shown = modal->metaObject()->className();
                modal->close();
            }
        });
        Action("actBuild")->trigger();
        QCOMPARE(shown, Msg(265, Msg(266, 2, gone)));
    }
};

QTEST_MAIN(TestBuildCommand)
#include "tst_buildcommand.moc"
