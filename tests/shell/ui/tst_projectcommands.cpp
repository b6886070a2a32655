// The project commands of the main window driven offscreen: which commands are enabled when,
// the save questions, the file dialogs, and saving, loading, renaming, exporting and importing
// through the window.

#include "MainWindowFixture.h"
#include "common/ui/ModalHelpers.h"

#include "uCustomList.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMagazinePackage.h"
#include "uMain.h"
#include "uPageList.h"
#include "uProjectCommands.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <zip.h>

using namespace MagazineFixture;


class TestProjectCommands : public QObject, TMainWindowFixture
{
    Q_OBJECT

private:
    // A page as the page strip adds it, and the edit that marks the magazine changed.
    void AddPage(const QString &picture)
    {
        TMainWindowFixture::AddPage(picture);
        act("actSaveProject")->setEnabled(true);
    }

    // A magazine saved at path with the given number of pages, then a new magazine.
    void SavedMagazine(const QString &path, int pages)
    {
        for (int i = 0; i < pages; ++i)
            AddPage(QFileInfo(path).absolutePath() + QStringLiteral("/pics/page%1.png").arg(i));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(path));
        Fform->NewMagazine();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadMessageTable());
    }

    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void designStateAndUnsavedChanges()
    {
        QVERIFY(!act("actSaveProject")->isEnabled());
        QVERIFY(!act("actExportProject")->isEnabled());
        QVERIFY(!act("actCloseProject")->isEnabled());
        QVERIFY(!act("actBuild")->isEnabled()); // no pages to build
        for (const char *name : {"actLoadProject", "actSaveProjectAs", "actRenameProject", "actImportProject"})
            QVERIFY2(act(name)->isEnabled(), name);

        // With nothing to save, Load asks no question and goes straight to its dialog.
        TModalScript quiet;
        quiet.file(QString()).start();
        act("actLoadProject")->trigger();
        QVERIFY2(quiet.done(), qPrintable(quiet.unexpected()));
        QCOMPARE(quiet.folders.value(0), QDir(Fwork + QStringLiteral("Projects")).absolutePath());
        QCOMPARE(quiet.texts.value(0), QStringLiteral("XML documents (*.xml)"));

        // First save of a changed magazine: the Save as dialog proposes the magazine name.
        UserSettings->ApplicationName = QStringLiteral("Spring 2.5");
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(act("actSaveProject")->isEnabled());
        QVERIFY(act("actExportProject")->isEnabled());
        const QString project = Fwork + QStringLiteral("Projects/Spring 2.xml");
        TModalScript save;
        save.file(project).start();
        act("actSaveProject")->trigger();
        QVERIFY2(save.done(), qPrintable(save.unexpected()));
        QVERIFY2(save.proposals.value(0).endsWith(QStringLiteral("/Spring 2.xml")), qPrintable(save.proposals.value(0)));
        QVERIFY(QFileInfo(project).isFile());
        QCOMPARE(Fform->projectPath(), project);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("Spring 2.xml[*] - Quillbox"));
        QVERIFY(!Fform->isWindowModified());
        QCOMPARE(UserSettings->saveProjectFile, project);
        QVERIFY(!act("actSaveProject")->isEnabled());
        QVERIFY(act("actExportProject")->isEnabled());
        QVERIFY(act("actCloseProject")->isEnabled());

        // New magazine on a bound magazine with changes: Yes saves, then the window is new.
        AddPage(Fwork + QStringLiteral("pics/b.png"));
        QVERIFY(Fform->isWindowModified());
        TModalScript yes;
        yes.box(QMessageBox::Yes).start();
        act("actCloseProject")->trigger();
        QVERIFY2(yes.done(), qPrintable(yes.unexpected()));
        QCOMPARE(yes.texts.value(0), Msg(97, QStringLiteral("Spring 2.xml")));
        QCOMPARE(ReadAll(project).count("<image "), 2);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("New magazine[*] - Quillbox"));
        QVERIFY(!Fform->isWindowModified());
        QCOMPARE(Fform->pageList()->count(), 0);
        QVERIFY(!act("actCloseProject")->isEnabled());
    }

    // A magazine never saved can be left for a new one like any other: New asks about the
    // changes, naming the magazine as the caption does.
    void newMagazineFromUnsavedWork()
    {
        TModalScript rename;
        rename.input(QStringLiteral("Harbour")).start();
        act("actRenameProject")->trigger();
        QVERIFY2(rename.done(), qPrintable(rename.unexpected()));
        QCOMPARE(Fform->windowTitle(), QStringLiteral("Harbour[*] - Quillbox"));
        QVERIFY(!Fform->isWindowModified());
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(Fform->isWindowModified());
        QVERIFY(act("actCloseProject")->isEnabled());

        TModalScript cancel;
        cancel.box(QMessageBox::Cancel).start();
        act("actCloseProject")->trigger();
        QVERIFY2(cancel.done(), qPrintable(cancel.unexpected()));
        QCOMPARE(cancel.texts.value(0), Msg(97, QStringLiteral("Harbour")));
        QCOMPARE(Fform->pageList()->count(), 1);
        QVERIFY(Fform->isWindowModified());

        TModalScript no;
        no.box(QMessageBox::No).start();
        act("actCloseProject")->trigger();
        QVERIFY2(no.done(), qPrintable(no.unexpected()));
        QCOMPARE(Fform->pageList()->count(), 0);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("New magazine[*] - Quillbox"));
        QVERIFY(!Fform->isWindowModified());
        QVERIFY(!act("actCloseProject")->isEnabled());
    }

    void saveAsQuestionsAndFailures()
    {
        const QString first = Fwork + QStringLiteral("Projects/first.xml");
        const QString other = MakeFile(Fwork + QStringLiteral("Projects/other.xml"), "keep me");
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(first));
        act("actSaveProject")->setEnabled(true);

        // Onto an existing file, answered No: nothing written, still bound to the first file.
        TModalScript no;
        no.file(other).box(QMessageBox::No).start();
        act("actSaveProjectAs")->trigger();
        QVERIFY2(no.done(), qPrintable(no.unexpected()));
        QCOMPARE(no.texts.value(1), Msg(100, other));
        QCOMPARE(ReadAll(other), QByteArray("keep me"));
        QCOMPARE(Fform->projectPath(), first);
        QVERIFY2(no.proposals.value(0).endsWith(QStringLiteral("/first.xml")), qPrintable(no.proposals.value(0)));

        // Save as under a new name binds to it and leaves the unsaved-changes state alone.
        const QString second = Fwork + QStringLiteral("Projects/second.xml");
        TModalScript as;
        as.file(second).start();
        act("actSaveProjectAs")->trigger();
        QVERIFY2(as.done(), qPrintable(as.unexpected()));
        QCOMPARE(Fform->projectPath(), second);
        QVERIFY(act("actSaveProject")->isEnabled());

        // A file that cannot be written: the error is shown and the window keeps its binding.
        const QString gone = Fwork + QStringLiteral("gone/third.xml");
        QVERIFY_THROWS_EXCEPTION(QbError, Fform->projectCommands()->SaveProjectFile(gone));
        QCOMPARE(Fform->projectPath(), second);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("second.xml[*] - Quillbox"));
        QVERIFY(!QFileInfo::exists(gone));
        Fform->NewMagazine();
        AddPage(Fwork + QStringLiteral("pics/b.png"));
        QVERIFY_THROWS_EXCEPTION(QbError, Fform->projectCommands()->SaveProjectFile(gone));
        QCOMPARE(Fform->projectPath(), QString());
        QVERIFY(act("actCloseProject")->isEnabled()); // unsaved pages can be left for a new magazine

        // Through the Save command the error reaches the user and Save stays enabled.
        QVERIFY(QDir().mkpath(QFileInfo(gone).absolutePath()));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(gone));
        QVERIFY(DeleteFolder(QFileInfo(gone).absolutePath()));
        act("actSaveProject")->setEnabled(true);
        TModalScript error;
        error.box(QMessageBox::Ok).start();
        act("actSaveProject")->trigger();
        QVERIFY2(error.done(), qPrintable(error.unexpected()));
        QCOMPARE(error.icons.value(0), QMessageBox::Critical);
        QVERIFY(act("actSaveProject")->isEnabled());
    }

    void loadCommand()
    {
        const QString project = Fwork + QStringLiteral("Projects/two/two.xml");
        UserSettings->ApplicationName = QStringLiteral("Two pages");
        SavedMagazine(project, 2);
        AddPage(Fwork + QStringLiteral("pics/unsaved.png"));

        // No to the question, then a file: the pages and the name come from the file.
        TModalScript load;
        load.box(QMessageBox::No).file(project).start();
        act("actLoadProject")->trigger();
        QVERIFY2(load.done(), qPrintable(load.unexpected()));
        QCOMPARE(load.texts.value(0), Msg(95, QStringLiteral("New magazine")));
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(Fform->pageList()->fileName(1), Fwork + QStringLiteral("Projects/two/pics/page1.png"));
        QCOMPARE(Fform->projectPath(), project);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("two.xml[*] - Quillbox"));
        QCOMPARE(UserSettings->loadProjectFile, project);
        QVERIFY(!act("actSaveProject")->isEnabled());
        QVERIFY(act("actExportProject")->isEnabled());
        QVERIFY(act("actLoadProject")->isEnabled());
        // The first page is selected.
        QCOMPARE(Fform->statusText(), Msg(104, Fform->pageList()->fileName(0)));

        // A file without a required boolean: an error, and the magazine shown stays as it was.
        act("actSaveProject")->setEnabled(true);
        const QString broken = MakeFile(Fwork + QStringLiteral("Projects/broken/broken.xml"),
                                        "<project><config><ApplicationName>Broken</ApplicationName></config>"
                                        "<cover><international/><custom/></cover><images/></project>");
        TModalScript failing;
        failing.box(QMessageBox::No).file(broken).box(QMessageBox::Ok).start();
        act("actLoadProject")->trigger();
        QVERIFY2(failing.done(), qPrintable(failing.unexpected()));
        QVERIFY(failing.texts.value(2).contains(QStringLiteral("addCover")));
        QCOMPARE(failing.icons.value(1), QMessageBox::Critical);
        QCOMPARE(Fform->projectPath(), project);
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(UserSettings->ApplicationName, QStringLiteral("Two pages"));
        QCOMPARE(Fform->windowTitle(), QStringLiteral("two.xml[*] - Quillbox"));
        QVERIFY(act("actSaveProject")->isEnabled());
        QVERIFY(act("actLoadProject")->isEnabled());

        // Cancelling the dialog after the question still clears the unsaved-changes state.
        TModalScript cancel;
        cancel.box(QMessageBox::No).file(QString()).start();
        act("actLoadProject")->trigger();
        QVERIFY2(cancel.done(), qPrintable(cancel.unexpected()));
        QCOMPARE(cancel.folders.value(0), QDir(QFileInfo(broken).absolutePath()).absolutePath());
        QVERIFY(!act("actSaveProject")->isEnabled());
        QCOMPARE(Fform->pageList()->count(), 2);
    }

    void renameWritesOnlyTheName()
    {
        // Unbound: the settings and the caption only.
        TModalScript first;
        first.input(QStringLiteral("Autumn")).start();
        act("actRenameProject")->trigger();
        QVERIFY2(first.done(), qPrintable(first.unexpected()));
        QCOMPARE(first.texts.value(0), QStringLiteral("New magazine"));
        QCOMPARE(UserSettings->ApplicationName, QStringLiteral("Autumn"));
        QCOMPARE(Fform->windowTitle(), QStringLiteral("Autumn[*] - Quillbox"));

        // Bound, with unsaved page changes: the file gets the name and keeps its pages.
        const QString project = Fwork + QStringLiteral("Projects/r.xml");
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));
        AddPage(Fwork + QStringLiteral("pics/b.png"));
        TModalScript second;
        second.input(QStringLiteral("Winter")).start();
        act("actRenameProject")->trigger();
        QVERIFY2(second.done(), qPrintable(second.unexpected()));
        const QByteArray text = ReadAll(project);
        QVERIFY(text.contains("<ApplicationName><![CDATA[Winter]]></ApplicationName>"));
        QCOMPARE(text.count("<image "), 1);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("r.xml[*] - Quillbox"));
        QVERIFY(act("actSaveProject")->isEnabled());

        // An empty answer changes nothing.
        TModalScript empty;
        empty.input(QString()).start();
        act("actRenameProject")->trigger();
        QCOMPARE(UserSettings->ApplicationName, QStringLiteral("Winter"));
    }

    void exportAndImportThroughTheWindow()
    {
        // A magazine never saved, pages from two folders, exported under a name with
        // characters a file name cannot hold.
        UserSettings->ApplicationName = QStringLiteral("Spring: 1/2");
        const QString elsewhere = QDir::tempPath() + QStringLiteral("/qb-export-source/");
        DeleteFolder(elsewhere);
        AddPage(elsewhere + QStringLiteral("one/a.png"));
        AddPage(elsewhere + QStringLiteral("two/b.png"));
        auto *list = Fform->customList();
        list->append({QStringLiteral("Editor"), QStringLiteral("Ed")});
        // The application icon travels with the package; the keystore and APK folder do not.
        UserSettings->applicationIcon = MakePicture(elsewhere + QStringLiteral("icons/app.png"), Qt::red, QSize(16, 16));
        UserSettings->keyStorePath = MakeFile(elsewhere + QStringLiteral("keys/my.keystore"), "KEY");
        UserSettings->apkPath = elsewhere + QStringLiteral("apps/spring.apk");
        const QString out = QDir::tempPath() + QStringLiteral("/qb-export-out/");
        DeleteFolder(out);
        QVERIFY(QDir().mkpath(out));
        const QString package = out + QStringLiteral("week.qbx");
        // A file of the user's that bears the project file's name stays as it is.
        const QString notes = MakeFile(out + QStringLiteral("Spring 12.xml"), "my notes");

        TModalScript first;
        first.file(package).box(QMessageBox::Ok).start();
        act("actExportProject")->trigger();
        QVERIFY2(first.done(), qPrintable(first.unexpected()));
        QVERIFY2(first.proposals.value(0).endsWith(QStringLiteral("/Spring 12.qbx")),
                 qPrintable(first.proposals.value(0)));
        QCOMPARE(first.texts.value(0), QStringLiteral("Android magazine files (*.qbx)"));
        QCOMPARE(first.texts.value(1), Msg(98, package));
        QCOMPARE(first.icons.value(0), QMessageBox::Information);
        QCOMPARE(Fform->projectPath(), QString());
        QCOMPARE(ReadAll(notes), QByteArray("my notes"));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"Spring 12.xml", "week.qbx"}));
        QCOMPARE(UserSettings->savePackageFile, package);
        const QByteArray packed = ReadAll(package);

        // The second export asks before the package is replaced; No writes nothing.
        TModalScript again;
        again.box(QMessageBox::No).start();
        QVERIFY(!Fform->projectCommands()->ExportPackage(package));
        QVERIFY2(again.done(), qPrintable(again.unexpected()));
        QCOMPARE(again.texts.value(0), Msg(99, package));
        QCOMPARE(ReadAll(package), packed);

        // Another computer: a fresh work folder, the source folders gone.
        Fform->NewMagazine();
        Fform->customList()->clear();
        QVERIFY(DeleteFolder(elsewhere));
        TModalScript import;
        import.file(package).box(QMessageBox::Ok).start();
        act("actImportProject")->trigger();
        QVERIFY2(import.done(), qPrintable(import.unexpected()));
        const QString folder = Fwork + QStringLiteral("Magazines/week/");
        QCOMPARE(import.texts.value(1), Msg(117, Fwork + QStringLiteral("Magazines/week")));
        QCOMPARE(Fform->projectPath(), folder + QStringLiteral("Spring 12.xml"));
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(Fform->pageList()->fileName(0), folder + QStringLiteral("a.png"));
        QCOMPARE(Fform->pageList()->fileName(1), folder + QStringLiteral("b.png"));
        QCOMPARE(Fform->customList()->count(), 1);
        QCOMPARE(UserSettings->ApplicationName, QStringLiteral("Spring: 1/2"));
        QCOMPARE(UserSettings->applicationIcon, folder + QStringLiteral("app.png"));
        QCOMPARE(UserSettings->keyStorePath, QString());
        QCOMPARE(UserSettings->apkPath, QString());
        QVERIFY(!act("actSaveProject")->isEnabled());
        QVERIFY(act("actExportProject")->isEnabled());

        // Importing the same package again asks before the folder is replaced; No keeps it.
        MakeFile(folder + QStringLiteral("mine.txt"), "user's own file");
        TModalScript twice;
        twice.box(QMessageBox::No).start();
        QVERIFY(!Fform->projectCommands()->ImportPackage(package));
        QVERIFY2(twice.done(), qPrintable(twice.unexpected()));
        QCOMPARE(twice.texts.value(0), Msg(116, Fwork + QStringLiteral("Magazines/week")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("mine.txt")));
        DeleteFolder(out);
    }

    void hostileOrBrokenPackagesChangeNothing()
    {
        const QString project = Fwork + QStringLiteral("Projects/kept.xml");
        AddPage(Fwork + QStringLiteral("pics/a.png"));
        QVERIFY(Fform->projectCommands()->SaveProjectFile(project));

        const QString hostile = Fwork + QStringLiteral("evil.qbx");
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(hostile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        QVERIFY(za);
        static const char projectText[] = "<project><config/><images/></project>";
        static const char payload[] = "payload";
        zip_file_add(za, "m.xml", zip_source_buffer(za, projectText, sizeof projectText - 1, 0), 0);
        zip_file_add(za, "../../escaped.txt", zip_source_buffer(za, payload, sizeof payload - 1, 0), 0);
        QCOMPARE(zip_close(za), 0);
        const QString text = MakeFile(Fwork + QStringLiteral("plain.qbx"), "not a zip at all");

        for (const QString &package : {hostile, text}) {
            QVERIFY_THROWS_EXCEPTION(QbError, Fform->projectCommands()->ImportPackage(package));
            QVERIFY(!QFileInfo::exists(PackageFolderFor(package)));
        }
        QVERIFY(!QFileInfo::exists(Fwork + QStringLiteral("escaped.txt")));
        QVERIFY(!QFileInfo::exists(QFileInfo(ExcludeSlash(Fwork)).absolutePath() + QStringLiteral("/escaped.txt")));
        QCOMPARE(Fform->projectPath(), project);
        QCOMPARE(Fform->pageList()->count(), 1);

        // Through the command, the user sees the reason.
        act("actSaveProject")->setEnabled(false);
        TModalScript refused;
        refused.file(hostile).box(QMessageBox::Ok).start();
        act("actImportProject")->trigger();
        QVERIFY2(refused.done(), qPrintable(refused.unexpected()));
        QVERIFY(refused.texts.value(1).contains(QStringLiteral("leads out of the package folder")));
    }

    // Files from the command line or a later start: the save question first, packages known by
    // their content, and nothing opened while the window is busy.
    void filesFromOutside()
    {
        const QString project = Fwork + QStringLiteral("Projects/two/two.xml");
        UserSettings->ApplicationName = QStringLiteral("Two pages");
        SavedMagazine(project, 2);
        const QString pics = Fwork + QStringLiteral("Projects/two/pics/");
        const QString package = Fwork + QStringLiteral("out/week.dat"); // a package by content only
        QVERIFY(QDir().mkpath(Fwork + QStringLiteral("out")));
        WritePackage(package, QStringList{project, pics + QStringLiteral("page0.png"), pics + QStringLiteral("page1.png")});
        AddPage(Fwork + QStringLiteral("pics/unsaved.png"));

        // Cancel keeps the unsaved magazine.
        TModalScript cancel;
        cancel.box(QMessageBox::Cancel).start();
        Fform->projectCommands()->OpenFiles({project});
        QTRY_VERIFY2_WITH_TIMEOUT(cancel.done(), qPrintable(cancel.unexpected()), 30000);
        QCOMPARE(cancel.texts.value(0), Msg(95, QStringLiteral("New magazine")));
        QCOMPARE(Fform->pageList()->count(), 1);
        QCOMPARE(Fform->projectPath(), QString());
        QVERIFY(act("actSaveProject")->isEnabled());

        // No drops the changes and opens the project.
        TModalScript no;
        no.box(QMessageBox::No).start();
        Fform->projectCommands()->OpenFiles({project});
        QTRY_VERIFY2_WITH_TIMEOUT(no.done() && Fform->projectPath() == project, qPrintable(no.unexpected()), 30000);
        QCOMPARE(Fform->pageList()->count(), 2);
        QCOMPARE(Fform->windowTitle(), QStringLiteral("two.xml[*] - Quillbox"));
        QCOMPARE(UserSettings->loadProjectFile, project);
        QVERIFY(!act("actSaveProject")->isEnabled());

        // While the window is busy the package waits; then it is imported (no changes: no question).
        Fform->SetBusy(true);
        Fform->projectCommands()->OpenFiles({package});
        QCoreApplication::processEvents();
        QVERIFY(!QFileInfo::exists(Fwork + QStringLiteral("Magazines/week")));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        TModalScript imported;
        imported.box(QMessageBox::Ok).start();
        Fform->SetBusy(false);
        const QString folder = Fwork + QStringLiteral("Magazines/week/");
        QTRY_VERIFY2_WITH_TIMEOUT(imported.done() && Fform->projectPath() == folder + QStringLiteral("two.xml"),
                                  qPrintable(imported.unexpected() + Fform->projectPath()), 30000);
        QCOMPARE(imported.texts.value(0), Msg(117, ExcludeSlash(folder)));
        QCOMPARE(Fform->pageList()->fileName(0), folder + QStringLiteral("page0.png"));
        QCOMPARE(UserSettings->loadPackageFile, package);

        // A file that is neither: the reason is shown and the magazine stays.
        const QString notes = MakeFile(Fwork + QStringLiteral("notes.txt"), "shopping list");
        TModalScript refused;
        refused.box(QMessageBox::Ok).start();
        Fform->projectCommands()->OpenFiles({notes});
        QTRY_VERIFY2_WITH_TIMEOUT(refused.done(), qPrintable(refused.unexpected()), 30000);
        QCOMPARE(refused.icons.value(0), QMessageBox::Critical);
        QCOMPARE(Fform->projectPath(), folder + QStringLiteral("two.xml"));
    }
};

QTEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
