// The project file: what is written, what comes back, where missing files are found, and which
// files are refused.

#include "MagazineFixture.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uProjectFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace MagazineFixture;

// Saves project files through WriteProjectFile or writes them by hand as XML, reads them back with
// ReadProjectFile, and compares the result with what went in, down to the bytes where other
// readers depend on them. The tests share one temporary root, set up by initTestCase before any of
// them runs, and keep apart by working in subfolders of their own. A load gives a data object that
// owns its pages, so references to pages and objects hold only while it lives. Refusals are
// expected as QbError, with the file and the offending name in the text.
class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    // Removed from disk with everything below it when the test object is destroyed, so the tests
    // leave their files in place.
    QTemporaryDir fDir;
    // Ends in a slash, because the tests build paths by plain concatenation. It is empty until
    // initTestCase has run.
    QString fRoot;


    // A project file of the given text, written into a fresh folder.
    QString ProjectText(const QString &name, const QString &text)
    {
        // The name picks the folder and the file is project.xml in each case. The rows of
        // refusedFiles pass the same name, so they share one path and each row has to write its
        // own text there before reading.
        return MakeFile(fRoot + name + QStringLiteral("/project.xml"), text.toUtf8());
    }

    // The smallest text that loads: a config with just a name, then the cover, then the images.
    // The cover text goes in as it is, so an empty one gives a project with no cover element at
    // all. Both values are filled in by one arg call, so a percent sign followed by a digit inside
    // the cover is not taken for a placeholder.
    static QString MinimalProject(const QString &cover, const QString &images)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config>"
                              "<ApplicationName><![CDATA[Mini]]></ApplicationName></config>%1"
                              "<images>%2</images></project>")
            .arg(cover, images);
    }

    // Builds a cover with one required element left out, so that a refusal can be traced to that
    // element. CoverWith("custom") lacks just the custom element; an empty skip leaves nothing
    // out, which the needAudio row uses to pass a bad value in an otherwise full cover.
    static QString CoverWith(const QString &skip, const QString &needAudio = QStringLiteral("false"))
    {
        QString cover = QStringLiteral("<cover>");
        // These flags share the value True and so fit one loop. The sound flag stands apart below
        // because its value is a parameter.
        for (const char *name : {"addCover", "showAuthor", "showBlog", "showContact", "lockOrientation"}) {
            if (skip != QLatin1String(name))
                cover += QStringLiteral("<%1>True</%1>").arg(QLatin1String(name));
        }
        if (skip != QLatin1String("needAudio"))
            cover += QStringLiteral("<needAudio>%1</needAudio>").arg(needAudio);
        if (skip != QLatin1String("international"))
            cover += QStringLiteral("<international/>");
        if (skip != QLatin1String("custom"))
            cover += QStringLiteral("<custom/>");
        return cover + QStringLiteral("</cover>");
    }

private slots:
    // Qt Test calls this once before the other slots, and runs none of them if a check in here
    // fails.
    void initTestCase()
    {
        QVERIFY(fDir.isValid());
        // Must come after the validity check, since the path of a folder that could not be made is
        // of no use to the tests.
        fRoot = IncludeSlash(fDir.path());
        // Load failures are told with the message table's text.
        QVERIFY(LoadMessageTable());
    }

    // Goes through three stages: save, check the raw text, then load into a second settings object
    // that starts with other values. A field that the file failed to carry would therefore show up
    // as a difference and not pass by luck.
    void roundTripKeepsEveryObjectKind()
    {
        const QString folder = fRoot + QStringLiteral("round/");
        TUser saved(folder + QStringLiteral("UserConfig"));
        FillSettings(saved, MakePicture(folder + QStringLiteral("cover.png")));
        // A marker for a setting that is not part of the project file. The text must not mention
        // it, and the loading side must keep its own value for it.
        saved.in_FlipSound = QStringLiteral("flip as saved");
        // Neither number is the default that a project without them gets, which is 2560 and 85, so
        // a reader that ignored the stored values would be caught.
        saved.pageLongSide = 1920;
        saved.pageJpegQuality = 70;
        TCustomContent custom;
        custom.Add({QStringLiteral("Editor"), QStringLiteral("B. Reader")});
        // An entry with no key must survive too; the comparison of the two lists further down
        // covers it and the order of the entries.
        custom.Add({QString(), QStringLiteral("no key")});
        std::unique_ptr<TImageInfo> page = PageWithEveryObject(folder);
        const QString project = folder + QStringLiteral("magazine.xml");
        // The writer gets plain pointers, so the unique_ptr above has to stay alive during the
        // call and for the comparisons with the loaded page.
        QVERIFY(WriteProjectFile(project, saved, custom, {page.get()}));

        // The forms other readers rely on.
        const QByteArray text = ReadAll(project);
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        QVERIFY(text.contains("?>\n<project><config><ApplicationName>"));
        // A line break followed by a space would mean indentation. The text object's own line
        // break does not trip this check, since a letter follows it.
        QVERIFY(!text.contains("\n "));
        // Pins the exact spelling: two decimals even for whole numbers, a capital in True and
        // False but a small letter in the sound flag's value, and a clickType of 255 written as
        // -1. On failure the message is the fragment that was not found.
        for (const char *part :
             {"left=\"10.56\"", "top=\"12.00\"", "width=\"3.45\"", "height=\"0.00\"", "left=\"-5.50\"",
              "clickType=\"-1\"", "transparency=\"100\"", "transparency=\"40\"", "bold=\"True\"", "italic=\"False\"",
              "<addCover><![CDATA[False]]></addCover>", "<lockOrientation><![CDATA[True]]></lockOrientation>",
              "<needAudio><![CDATA[true]]></needAudio>", "<property key=\"Editor\" value=\"B. Reader\"/>",
              "<embedded embeddedType=\"0\" parent_width=\"40.00\" parent_height=\"60.00\" "
              "left=\"10.56\" top=\"12.00\" width=\"3.45\" height=\"0.00\" "
              "transparency=\"100\" linkType=\"0\"><![CDATA[3]]></embedded>",
              "<image imageShow=\""})
            QVERIFY2(text.contains(part), part);
        QVERIFY(!text.contains("FlipSound"));

        // Another base path and another marker value than the saved settings, so that nothing can
        // match just because both sides began alike.
        TUser loaded(folder + QStringLiteral("Other"));
        loaded.in_FlipSound = QStringLiteral("kept");
        const auto data = ReadProjectFile(project, loaded);
        // Reading alone leaves the values in the returned data; this step carries them into the
        // settings object that the checks below look at.
        ApplyProjectSettings(*data, loaded);
        // The pairs hold copies of the strings, and a failure prints the two values but not the
        // field's name. Add a pair here when a new text setting goes into the file.
        for (const auto &[a, b] : {std::pair{loaded.ApplicationName, saved.ApplicationName},
                                   {loaded.VersionName, saved.VersionName},
                                   {loaded.PackagePrefix, saved.PackagePrefix},
                                   {loaded.thumbnailIcon, saved.thumbnailIcon},
                                   {loaded.admobPublishId, saved.admobPublishId},
                                   {loaded.coverPath, saved.coverPath},
                                   {loaded.in_Start, saved.in_Start},
                                   {loaded.in_DelBookMark, saved.in_DelBookMark},
                                   {loaded.in_NeedTitle, saved.in_NeedTitle},
                                   {loaded.description, saved.description},
                                   {loaded.contact_email, saved.contact_email}})
            QCOMPARE(a, b);
        // The version code, text direction and orientation are not set in this test, so these
        // numbers have to agree with what FillSettings gives. The page size and quality are the
        // two set above.
        QCOMPARE(loaded.VersionCode, 7);
        QCOMPARE(loaded.textDirection, 1);
        QCOMPARE(loaded.pageLongSide, 1920);
        QCOMPARE(loaded.pageJpegQuality, 70);
        QCOMPARE(loaded.orientationType, 2);
        QCOMPARE(loaded.addCover, false);
        QCOMPARE(loaded.showContact, true);
        QCOMPARE(loaded.needAudio, true);
        QCOMPARE(loaded.in_FlipSound, QStringLiteral("kept"));
        QCOMPARE(data->custom.list(), custom.list());

        QCOMPARE(data->pages.size(), size_t(1));
        const TImageInfo &back = *data->pages.front();
        QCOMPARE(back.resourceImage(), page->resourceImage());
        QCOMPARE(back.audioFile(), page->audioFile());
        QCOMPARE(back.searchText(), page->searchText());
        const TEmbeddedInfos &objects = back.embeddedInfos();
        // The objects are fetched by position from here on: link, text, image, audio, video, GIF.
        // That is also the order of the embeddedType numbers 0 to 5, and the fixture has to keep
        // adding them in this order.
        QCOMPARE(objects.Count(), 6);

        // The cast is checked before use because an object of another kind at this position should
        // end the test with a message and not with a crash.
        auto *link = embedded_cast<TLinkEmbeddedInfo>(objects.getEmbeddedInfo(0));
        QVERIFY(link);
        QCOMPARE(link->linkType(), elk_page);
        QCOMPARE(link->linkDest(), QStringLiteral("3"));
        // QCOMPARE compares doubles with a small tolerance, so a number that went through
        // two-decimal text need not match to the last bit.
        QCOMPARE(link->left(), 10.56);
        QCOMPARE(link->width(), 3.45);
        QCOMPARE(link->parent_height(), 60.0);

        auto *text2 = embedded_cast<TTextEmbeddedInfo>(objects.getEmbeddedInfo(1));
        QVERIFY(text2);
        // The line break must come back as one. An XML parser keeps it in element text but turns
        // an unescaped one in an attribute into a space, so moving this text into a plain
        // attribute would break it.
        QCOMPARE(text2->text(), QStringLiteral("Hello\nworld"));
        QCOMPARE(text2->fontType(), 2);
        QCOMPARE(text2->fontSize(), 18);
        // Red and blue swapped would turn this value into 0xFF0000 and fail here. The background's
        // 0x00FF00 reads the same either way, so it is the font colour that guards the byte order.
        QCOMPARE(text2->fontColor(), 0x0000FF);
        QCOMPARE(text2->backgroundColor(), 0x00FF00);
        // Italic is off between two flags that are on, so mixing it up with a neighbour would
        // show.
        QVERIFY(text2->Bold() && !text2->Italic() && text2->Underline() && text2->fillBackground());
        QCOMPARE(text2->transparency(), 40);
        // A negative position has to pass unclamped; the file holds it as -5.50.
        QCOMPARE(text2->left(), -5.5);

        auto *image = embedded_cast<TImageEmbeddedInfo>(objects.getEmbeddedInfo(2));
        QVERIFY(image);
        // The field is an unsigned byte, and -1 in the file becomes 256 - 1 = 255 when it is
        // stored there.
        QCOMPARE(image->clickType(), quint8(255));
        QCOMPARE(image->clickDesc(), QStringLiteral("nothing"));
        QCOMPARE(image->resourceType(), ert_FromFile);

        auto *audio = embedded_cast<TAudioEmbeddedInfo>(objects.getEmbeddedInfo(3));
        QVERIFY(audio);
        QCOMPARE(audio->resourceFile(), folder + QStringLiteral("sound/tune.mp3"));

        auto *video = embedded_cast<TVideoEmbeddedInfo>(objects.getEmbeddedInfo(4));
        QVERIFY(video);
        QCOMPARE(video->previewImage(), folder + QStringLiteral("video/still.png"));
        QCOMPARE(video->resourceFile(), folder + QStringLiteral("video/clip.mp4"));
        // The merged picture has to be on disk after the load, not just named.
        QVERIFY(QFileInfo::exists(video->mergedImage()));

        // The load names the GIF without decoding it; its frames, extracted when asked for,
        // come once each and in order, though the file lists them too.
        auto *gif = embedded_cast<TGifEmbeddedInfo>(objects.getEmbeddedInfo(5));
        QVERIFY(gif);
        QCOMPARE(gif->interval(), 250);
        // The count stays at zero until the frames are asked for, so a reader that extracted them
        // during the load would fail here.
        QCOMPARE(gif->frameCount(), 0);
        gif->extractFramesOnce();
        QCOMPARE(gif->frameCount(), 3);
        // Compares the end of each path, spin0.png to spin2.png, which fixes the order but leaves
        // the folder open.
        for (int k = 0; k < 3; ++k)
            QVERIFY(gif->getFrame(k).endsWith(QStringLiteral("spin%1.png").arg(k)));
        gif->stopTimer();
    }

    // Deletes the middle one of three, so that a writer that skipped the wrong one or cut the list
    // at the gap would be noticed.
    void deletedObjectsAreNotWritten()
    {
        const QString folder = fRoot + QStringLiteral("deleted/");
        TUser settings(folder + QStringLiteral("UserConfig"));
        TImageInfo page;
        page.setResourceImage(MakePicture(folder + QStringLiteral("p.png")));
        for (const char *dest : {"first", "middle", "last"}) {
            auto link = std::make_unique<TLinkEmbeddedInfo>();
            link->setLinkDest(QString::fromLatin1(dest));
            // The page takes ownership here and the local pointer is empty afterwards, so the
            // destination has to be set before this line.
            page.embeddedInfos().Add(std::move(link));
        }
        page.embeddedInfos().Delete(1);
        const QString project = folder + QStringLiteral("p.xml");
        QVERIFY(WriteProjectFile(project, settings, {}, {&page}));
        // The space after the name matters: without it the enclosing embeddeds element would be
        // counted as well and the result would be 3.
        QCOMPARE(ReadAll(project).count("<embedded "), 2);
        const auto data = ReadProjectFile(project, settings);
        const TEmbeddedInfos &objects = data->pages.front()->embeddedInfos();
        QCOMPARE(objects.Count(), 2);
        // Position 1 held the deleted link before saving. Finding the last one there shows that
        // the objects close ranks in the file.
        QCOMPARE(embedded_cast<TLinkEmbeddedInfo>(objects.getEmbeddedInfo(1))->linkDest(), QStringLiteral("last"));
    }

    // Saves with files spread over subfolders, moves them all into one flat folder and loads
    // there. The stored paths then name nothing, and each file has to be found by its bare name
    // beside the project file: more/p2.png becomes p2.png.
    void movedFolderLoadsWhole()
    {
        const QString folder = fRoot + QStringLiteral("before/");
        TUser settings(folder + QStringLiteral("UserConfig"));
        FillSettings(settings, MakePicture(folder + QStringLiteral("art/cover.png")));
        std::unique_ptr<TImageInfo> first = PageWithEveryObject(folder);
        TImageInfo second;
        second.setResourceImage(MakePicture(folder + QStringLiteral("more/p2.png"), Qt::yellow));
        // A page that comes from a document also has a source file and a page index, and these
        // must survive the move along with the picture.
        second.setResourceType(kPageFromPdf);
        second.setResourceFile(MakeFile(folder + QStringLiteral("more/book.pdf"), "%PDF-1.4"));
        second.setResourceIndex(4);
        QVERIFY(WriteProjectFile(folder + QStringLiteral("mag.xml"), settings, {}, {first.get(), &second}));

        // The other computer gets every file flat beside the project file.
        const QString moved = fRoot + QStringLiteral("after/");
        QVERIFY(QDir().mkpath(moved));
        QStringList files;
        // The list is complete before the first file is moved, so moving does not disturb the
        // walk. The project file is in it and moves along with the rest.
        ListFilesRecursive(folder, &files);
        // QFile::rename refuses to overwrite, so two files with the same name in different
        // subfolders would stop the test here and not silently replace each other. Keep the
        // fixture's file names distinct.
        for (const QString &file : std::as_const(files))
            QVERIFY(QFile::rename(file, moved + QFileInfo(file).fileName()));
        // With the old folder gone, a path that was wrongly kept as stored cannot still work.
        QVERIFY(DeleteFolder(folder));

        TUser loaded(moved + QStringLiteral("UserConfig"));
        const auto data = ReadProjectFile(moved + QStringLiteral("mag.xml"), loaded);
        ApplyProjectSettings(*data, loaded);
        QCOMPARE(loaded.coverPath, moved + QStringLiteral("cover.png"));
        QCOMPARE(data->pages.size(), size_t(2));
        const TImageInfo &p1 = *data->pages[0];
        QCOMPARE(p1.resourceImage(), moved + QStringLiteral("p1.png"));
        QCOMPARE(p1.audioFile(), moved + QStringLiteral("page.mp3"));
        const TEmbeddedInfos &objects = p1.embeddedInfos();
        QCOMPARE(embedded_cast<TImageEmbeddedInfo>(objects.getEmbeddedInfo(2))->resourceFile(),
                 moved + QStringLiteral("badge.png"));
        QCOMPARE(embedded_cast<TAudioEmbeddedInfo>(objects.getEmbeddedInfo(3))->resourceFile(),
                 moved + QStringLiteral("tune.mp3"));
        auto *video = embedded_cast<TVideoEmbeddedInfo>(objects.getEmbeddedInfo(4));
        QCOMPARE(video->resourceFile(), moved + QStringLiteral("clip.mp4"));
        QCOMPARE(video->previewImage(), moved + QStringLiteral("still.png"));
        auto *gif = embedded_cast<TGifEmbeddedInfo>(objects.getEmbeddedInfo(5));
        QCOMPARE(gif->resourceFile(), moved + QStringLiteral("spin.gif"));
        // Extraction opens the GIF itself, so this shows that the relocated path is usable and not
        // merely well spelled.
        gif->extractFramesOnce();
        QCOMPARE(gif->frameCount(), 3);
        gif->stopTimer();
        const TImageInfo &p2 = *data->pages[1];
        QCOMPARE(p2.resourceImage(), moved + QStringLiteral("p2.png"));
        QCOMPARE(p2.resourceFile(), moved + QStringLiteral("book.pdf"));
        QCOMPARE(p2.resourceType(), kPageFromPdf);
        QCOMPARE(p2.resourceIndex(), 4);
    }

    // Covers four ways a page can deviate and still load. For a Windows path the part after the
    // last backslash counts, so C:\Users\x\Magazine\a.png is found as a.png in the project's
    // folder.
    void windowsPathsAndOlderPageForms()
    {
        const QString folder = fRoot + QStringLiteral("older/");
        MakePicture(folder + QStringLiteral("a.png"));
        MakePicture(folder + QStringLiteral("b.png"));
        MakePicture(folder + QStringLiteral("c.png"));
        const QString project = ProjectText(
            QStringLiteral("older"),
            MinimalProject(
                QString(),
                // Windows paths, a page held as element text, a bad imageType that only ends the
                // page's own fields, a missing picture, an unknown object kind.
                QStringLiteral("<image imageShow=\"C:\\Users\\x\\Magazine\\a.png\" imageType=\"0\" imageSource=\"\" "
                               "imageIndex=\"0\" imageAudio=\"\"><searchText><![CDATA[s]]></searchText></image>"
                               "<image>D:\\old\\b.png</image>"
                               "<image imageShow=\"/nowhere/gone.png\" imageType=\"0\"/>"
                               "<image imageShow=\"/elsewhere/c.png\" imageType=\"x\" imageIndex=\"5\">"
                               "<searchText>lost</searchText><embeddeds><embedded embeddedType=\"9\"/>"
                               "<embedded embeddedType=\"0\" linkType=\"1\">https://x.org</embedded>"
                               "</embeddeds></image>")));
        TUser settings(folder + QStringLiteral("UserConfig"));
        settings.author = QStringLiteral("untouched");
        // The user's zero must not reach the project: the file has no page size, and the load has
        // to answer with 2560. The author set above behaves the other way and is taken over from
        // the settings passed in.
        settings.pageLongSide = 0;
        const auto data = ReadProjectFile(project, settings);
        QVERIFY(!data->hasCover);
        QCOMPARE(data->pages.size(), size_t(4));
        QCOMPARE(data->pages[0]->resourceImage(), folder + QStringLiteral("a.png"));
        QCOMPARE(data->pages[0]->searchText(), QStringLiteral("s"));
        QCOMPARE(data->pages[1]->resourceImage(), folder + QStringLiteral("b.png"));
        // The missing picture keeps its page and its path as stored.
        QCOMPARE(data->pages[2]->resourceImage(), QStringLiteral("/nowhere/gone.png"));
        QVERIFY(data->pages[2]->pictureMissing());
        QVERIFY(!data->pages[1]->pictureMissing());
        // The unreadable imageType stops the page's own fields, so the index stays 0 although the
        // file says 5, and the search text is dropped. The objects are read all the same: type 9
        // is skipped and the link remains, which makes one.
        const TImageInfo &third = *data->pages[3];
        QCOMPARE(third.resourceImage(), folder + QStringLiteral("c.png"));
        QCOMPARE(third.resourceIndex(), 0);
        QCOMPARE(third.searchText(), QString());
        QCOMPARE(third.embeddedInfos().Count(), 1);
        QCOMPARE(data->settings.author, QStringLiteral("untouched"));
        QCOMPARE(data->settings.VersionCode, 1);
        // A project from before page fitting gets the fitting's defaults.
        QCOMPARE(data->settings.pageLongSide, 2560);
        QCOMPARE(data->settings.pageJpegQuality, 85);
    }

    // An unpacked package names files of the receiver (a key as page sound and as the source of
    // a page kept whole whose page index is missing, a system file as picture, an output path
    // over a dot file): read for a package, every path lies in the project's folder, and what
    // exists there as a picture must be one. Icons and the cover come from the package when it
    // holds them; keystore and APK paths are this computer's business.
    void packageProjectReachesOnlyItsFolder()
    {
        // Stands for the receiver's private files. It lies beside the package's folder, not in it,
        // and its files do exist, so a reader that merely tested whether a stored path exists
        // would accept them.
        const QString outside = fRoot + QStringLiteral("receiver/");
        const QString secret = MakeFile(outside + QStringLiteral(".ssh/id_rsa"), "PRIVATE KEY");
        const QString theirPicture = MakePicture(outside + QStringLiteral("holiday.png"));
        const QString folder = fRoot + QStringLiteral("unpacked/");
        MakePicture(folder + QStringLiteral("p1.png"));
        MakePicture(folder + QStringLiteral("loading.png"));
        const QString cover = QStringLiteral("<cover><addCover>True</addCover><showAuthor>False</showAuthor>"
                                             "<showBlog>False</showBlog><showContact>False</showContact>"
                                             "<coverImage>%1</coverImage><lockOrientation>False</lockOrientation>"
                                             "<needAudio>false</needAudio><international/><custom/></cover>")
                                  .arg(theirPicture);
        // The second placeholder, the key file, is used for the page sound, the audio object, the
        // GIF's listed frame and the third page's source, so that each of these ways in is tried
        // at once.
        const QString pages =
            QStringLiteral("<image imageShow=\"%1\" imageType=\"0\" imageSource=\"\" imageIndex=\"0\" "
                           "imageAudio=\"%2\"><embeddeds>"
                           "<embedded embeddedType=\"2\" imageSource=\"/etc/hostname\" clickType=\"-1\"/>"
                           "<embedded embeddedType=\"3\" resourceType=\"0\">%2</embedded>"
                           "<embedded embeddedType=\"5\" resourceFile=\"/x/gone.gif\" "
                           "interval=\"100\"><frames><frame>%2</frame></frames></embedded>"
                           "</embeddeds></image>"
                           "<image imageShow=\"%3\" imageType=\"0\" imageSource=\"\" imageIndex=\"0\" imageAudio=\"\"/>"
                           "<image imageShow=\"p1.png\" imageType=\"1\" imageSource=\"%2\"/>")
                .arg(folder + QStringLiteral("p1.png"), secret, theirPicture);
        QString text = MinimalProject(cover, pages);
        // Slips further settings in before the end of the config. The loading icon names a folder
        // that is not there, but a file of that name lies in the package; the others point at the
        // receiver's folder.
        text.replace(
            QStringLiteral("</config>"),
            QStringLiteral("<LoadingIcon>C:\\Users\\old\\loading.png</LoadingIcon>"
                           "<ApplicationIcon>%1</ApplicationIcon><apkPath>%2</apkPath>"
                           "<keyStorePath>%3</keyStorePath></config>")
                .arg(theirPicture, outside + QStringLiteral(".bashrc"), outside + QStringLiteral("my.keystore")));
        const QString project = MakeFile(folder + QStringLiteral("project.xml"), text.toUtf8());
        TUser settings(fRoot + QStringLiteral("UserConfig"));

        // The user's own project may name such files.
        const auto own = ReadProjectFile(project, settings);
        QCOMPARE(own->pages.size(), size_t(3));
        QCOMPARE(own->pages[2]->resourceFile(), secret);

        // Each path is cut down to its file name and placed in the folder, whether or not a file
        // lies there: receiver/.ssh/id_rsa becomes unpacked/id_rsa.
        const auto data = ReadProjectFile(project, settings, {}, TProjectPaths::InsideFolder);
        // The receiver's picture is not the second page's: that page's picture is missing from
        // the package's folder. The third page keeps its place, its files looked for inside the
        // folder only.
        QCOMPARE(data->pages.size(), size_t(3));
        QCOMPARE(data->pages[1]->resourceImage(), folder + QStringLiteral("holiday.png"));
        QVERIFY(data->pages[1]->pictureMissing());
        const TImageInfo &page = *data->pages[0];
        QCOMPARE(page.resourceImage(), folder + QStringLiteral("p1.png"));
        QCOMPARE(page.audioFile(), folder + QStringLiteral("id_rsa"));
        const TEmbeddedInfos &objects = page.embeddedInfos();
        QCOMPARE(embedded_cast<TImageEmbeddedInfo>(objects.getEmbeddedInfo(0))->resourceFile(),
                 folder + QStringLiteral("hostname"));
        QCOMPARE(embedded_cast<TAudioEmbeddedInfo>(objects.getEmbeddedInfo(1))->resourceFile(),
                 folder + QStringLiteral("id_rsa"));
        // The GIF is gone, so the frame listed in the file is what the object has to show, and
        // that path must be confined like the rest.
        QCOMPARE(embedded_cast<TGifEmbeddedInfo>(objects.getEmbeddedInfo(2))->getFrame(0),
                 folder + QStringLiteral("id_rsa"));
        // The missing page index does not turn the page into an ordinary picture, so its source
        // still counts as a path to be confined.
        QCOMPARE(data->pages[2]->resourceType(), kPageFromPdf);
        QCOMPARE(data->pages[2]->resourceFile(), folder + QStringLiteral("id_rsa"));
        QCOMPARE(data->settings.loadingIcon, folder + QStringLiteral("loading.png"));
        // Unlike a page's picture, which keeps a path and is marked missing, a cover or
        // application icon that the package lacks is left empty.
        QCOMPARE(data->settings.coverPath, QString());
        QCOMPARE(data->settings.applicationIcon, QString());
        // Empty because the settings passed in have no such paths; the values in the package's
        // file must not be taken over.
        QCOMPARE(data->settings.apkPath, QString());
        QCOMPARE(data->settings.keyStorePath, QString());

        // A file of the package that claims to be a picture but is none is refused by name.
        MakeFile(folder + QStringLiteral("holiday.png"), "PRIVATE KEY");
        try {
            ReadProjectFile(project, settings, {}, TProjectPaths::InsideFolder);
            // QFAIL returns from the test and throws nothing, so the handler below cannot swallow
            // it.
            QFAIL("a picture that is none was accepted");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(folder + QStringLiteral("holiday.png")), qPrintable(error.text()));
        }
    }

    // An empty path is no file: it reads back empty (not as the project's folder), in a
    // package too. A page kept whole whose page index is missing has its source relocated all
    // the same. Saving what was loaded gives the same file again.
    void pathsSurviveSaveLoadSave_data()
    {
        QTest::addColumn<bool>("confined");
        QTest::newRow("own project") << false;
        QTest::newRow("package") << true;
    }
    // Loads a handwritten file with empty paths, then saves, loads and saves again. The comparison
    // is between the two saved files, since the handwritten text is not in the writer's own form.
    void pathsSurviveSaveLoadSave()
    {
        QFETCH(bool, confined);
        // Each row has its own folder, so files saved by one cannot help the other.
        const QString folder = fRoot + (confined ? QStringLiteral("empty-package/") : QStringLiteral("empty-own/"));
        MakePicture(folder + QStringLiteral("p1.png"));
        const QString cover = QStringLiteral("<cover><addCover>True</addCover><showAuthor>False</showAuthor>"
                                             "<showBlog>False</showBlog><showContact>False</showContact>"
                                             "<coverImage><![CDATA[]]></coverImage><lockOrientation>False"
                                             "</lockOrientation><needAudio>false</needAudio><international/>"
                                             "<custom/></cover>");
        const QString pages = QStringLiteral(
            "<image imageShow=\"p1.png\" imageType=\"0\" imageSource=\"\" imageIndex=\"0\" imageAudio=\"\">"
            "<embeddeds><embedded embeddedType=\"2\" imageSource=\"\" clickType=\"-1\"/>"
            "<embedded embeddedType=\"3\" resourceType=\"0\"></embedded>"
            "<embedded embeddedType=\"4\" resourceType=\"0\" previewImage=\"\" mergedImage=\"\"></embedded>"
            "<embedded embeddedType=\"5\" resourceFile=\"\" interval=\"100\"/></embeddeds></image>"
            "<image imageShow=\"p1.png\" imageType=\"1\" imageSource=\"/gone/book.pdf\"/>");
        const QString project = MakeFile(folder + QStringLiteral("project.xml"), MinimalProject(cover, pages).toUtf8());
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        const TProjectPaths paths = confined ? TProjectPaths::InsideFolder : TProjectPaths::AsStored;
        const auto data = ReadProjectFile(project, settings, {}, paths);
        // An empty path joined to the folder would give the folder itself, and that is the mistake
        // this and the empty checks below would catch.
        QCOMPARE(data->settings.coverPath, QString());
        QVERIFY(data->settings.addCover);
        QCOMPARE(data->pages.size(), size_t(2));
        // No such file lies in the folder either; the path is moved there all the same, in both
        // rows.
        QCOMPARE(data->pages[1]->resourceFile(), folder + QStringLiteral("book.pdf"));
        const TImageInfo &page = *data->pages[0];
        QCOMPARE(page.resourceFile(), QString());
        QCOMPARE(page.audioFile(), QString());
        const TEmbeddedInfos &objects = page.embeddedInfos();
        QCOMPARE(embedded_cast<TImageEmbeddedInfo>(objects.getEmbeddedInfo(0))->resourceFile(), QString());
        QCOMPARE(embedded_cast<TAudioEmbeddedInfo>(objects.getEmbeddedInfo(1))->resourceFile(), QString());
        QCOMPARE(embedded_cast<TVideoEmbeddedInfo>(objects.getEmbeddedInfo(2))->previewImage(), QString());
        QCOMPARE(embedded_cast<TVideoEmbeddedInfo>(objects.getEmbeddedInfo(2))->resourceFile(), QString());
        QCOMPARE(embedded_cast<TGifEmbeddedInfo>(objects.getEmbeddedInfo(3))->resourceFile(), QString());

        // Saves into the same folder, so that paths keep their meaning, and returns the bytes of
        // the file. A failed save gives an empty array.
        const auto saveLoadSave = [&](const TProjectData &loaded, const QString &name) {
            const QString path = folder + name;
            TImageInfoList list;
            for (const auto &p : loaded.pages)
                list.push_back(p.get());
            if (!WriteProjectFile(path, loaded.settings, loaded.custom, list))
                return QByteArray();
            return ReadAll(path);
        };
        const QByteArray first = saveLoadSave(*data, QStringLiteral("first.xml"));
        // Besides checking the form of an empty path, this makes sure the first save gave a file;
        // two failed saves would otherwise compare as equal.
        QVERIFY(first.contains("<coverImage><![CDATA[]]></coverImage>"));
        QVERIFY(first.contains("imageSource=\"\""));
        const auto again = ReadProjectFile(folder + QStringLiteral("first.xml"), settings);
        QCOMPARE(saveLoadSave(*again, QStringLiteral("second.xml")), first);
    }

    // A relative stored path is the project folder's file, wherever the program runs.
    void relativePathsFollowTheProjectFile()
    {
        const QString folder = fRoot + QStringLiteral("relative/");
        MakePicture(folder + QStringLiteral("page1.png"), Qt::red);
        MakePicture(folder + QStringLiteral("sub/page2.png"), Qt::red);
        const QString elsewhere = fRoot + QStringLiteral("elsewhere/");
        // Files of the same names lie in the folder that becomes the current one, so a reader that
        // resolved against the current folder would find a file and go wrong without any error.
        MakePicture(elsewhere + QStringLiteral("page1.png"), Qt::blue);
        MakePicture(elsewhere + QStringLiteral("sub/page2.png"), Qt::blue);
        const QString project = MakeFile(
            folder + QStringLiteral("project.xml"),
            MinimalProject(QString(),
                           QStringLiteral("<image imageShow=\"page1.png\" imageType=\"0\" imageIndex=\"0\"/>"
                                          "<image imageShow=\"sub/page2.png\" imageType=\"0\" imageIndex=\"0\"/>"))
                .toUtf8());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere));
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        const auto data = ReadProjectFile(project, settings);
        // Restored right after the read and before the comparisons, because a failing one returns
        // at once and would leave later tests in the wrong folder.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(data->pages.size(), size_t(2));
        QCOMPARE(data->pages[0]->resourceImage(), folder + QStringLiteral("page1.png"));
        // The subfolder has to be kept: a relative path is joined to the project's folder as a
        // whole and not cut down to its file name.
        QCOMPARE(data->pages[1]->resourceImage(), folder + QStringLiteral("sub/page2.png"));
    }

    void refusedFiles_data()
    {
        // The reason is the element or attribute that the error text must name. The first row
        // gives none, as broken XML has no such name, so there it is the file's path that counts.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The page around the object is complete and its picture exists, so the object put in for
        // the placeholder is the one thing left to refuse.
        const QString page = QStringLiteral(
            "<image imageShow=\"p.png\" imageType=\"0\" imageIndex=\"0\"><embeddeds>%1</embeddeds></image>");
        QTest::newRow("not well-formed") << QStringLiteral("<project><config>") << QString();
        QTest::newRow("no config") << QStringLiteral("<project><images/></project>") << QStringLiteral("config");
        QTest::newRow("no images") << QStringLiteral("<project><config/></project>") << QStringLiteral("images");
        QTest::newRow("cover without addCover")
            << MinimalProject(CoverWith(QStringLiteral("addCover")), QString()) << QStringLiteral("addCover");
        QTest::newRow("cover without international")
            << MinimalProject(CoverWith(QStringLiteral("international")), QString()) << QStringLiteral("international");
        QTest::newRow("cover without custom")
            << MinimalProject(CoverWith(QStringLiteral("custom")), QString()) << QStringLiteral("custom");
        QTest::newRow("needAudio not a boolean")
            << MinimalProject(CoverWith(QString(), QStringLiteral("yes")), QString()) << QStringLiteral("needAudio");
        QTest::newRow("embeddedType missing")
            << MinimalProject(QString(), page.arg(QStringLiteral("<embedded/>"))) << QStringLiteral("embeddedType");
        QTest::newRow("linkType not a number")
            << MinimalProject(QString(), page.arg(QStringLiteral("<embedded embeddedType=\"0\" linkType=\"web\"/>")))
            << QStringLiteral("linkType");
        // The other three flags are present, so the missing one is the only cause for a refusal.
        QTest::newRow("text without bold") << MinimalProject(
            QString(),
            page.arg(QStringLiteral(
                "<embedded embeddedType=\"1\" italic=\"False\" underline=\"False\" fillBackground=\"False\"/>")))
                                           << QStringLiteral("bold");
        QTest::newRow("clickType missing")
            << MinimalProject(QString(), page.arg(QStringLiteral("<embedded embeddedType=\"2\"/>")))
            << QStringLiteral("clickType");
        QTest::newRow("interval not a number")
            << MinimalProject(QString(), page.arg(QStringLiteral("<embedded embeddedType=\"5\" interval=\"fast\"/>")))
            << QStringLiteral("interval");
    }
    void refusedFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const QString project = ProjectText(QStringLiteral("refused"), text);
        // Without the picture the page would count as missing one, which could blur what the row
        // is about.
        MakePicture(fRoot + QStringLiteral("refused/p.png"));
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        try {
            ReadProjectFile(project, settings);
            QFAIL("the file was accepted");
        } catch (const QbError &error) {
            // The user has to learn both which file was refused and why, so the text is checked
            // for each.
            QVERIFY2(error.text().contains(project), qPrintable(error.text()));
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
    }

    void missingFileIsRefused()
    {
        TUser settings(fRoot + QStringLiteral("UserConfig"));
        // A file that is not there is reported in the same way as a bad one, not as an empty
        // project.
        QVERIFY_THROWS_EXCEPTION(QbError, ReadProjectFile(fRoot + QStringLiteral("none.xml"), settings));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        // An int and not a bool, because there are three outcomes.
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::newRow("True") << QStringLiteral("True") << 1;
        QTest::newRow("FALSE") << QStringLiteral("FALSE") << 0;
        QTest::newRow("true") << QStringLiteral("true") << 1;
        QTest::newRow("0") << QStringLiteral("0") << 0;
        // Any number other than zero counts as true, negative ones included. Words are matched
        // without regard to case, as the rows above show, but other words and empty text are
        // refused.
        QTest::newRow("-2") << QStringLiteral("-2") << 1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("yes") << QStringLiteral("yes") << -1;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected < 0)
            QVERIFY_THROWS_EXCEPTION(QbError, ParseProjectBool(text, QStringLiteral("flag")));
        else
            QCOMPARE(ParseProjectBool(text, QStringLiteral("flag")), expected == 1);
    }

    void renameChangesOnlyTheName()
    {
        const QString folder = fRoot + QStringLiteral("rename/");
        TUser settings(folder + QStringLiteral("UserConfig"));
        FillSettings(settings, QString());
        std::unique_ptr<TImageInfo> page = PageWithEveryObject(folder);
        const QString project = folder + QStringLiteral("r.xml");
        QVERIFY(WriteProjectFile(project, settings, {}, {page.get()}));
        const QByteArray before = ReadAll(project);
        // The new name has characters that XML would normally need escaped. Inside the CDATA
        // section they must stand as they are, which the next check spells out.
        WriteNameInProjectFile(project, QStringLiteral("Autumn & <more>"));
        QByteArray after = ReadAll(project);
        QVERIFY(after.contains("<ApplicationName><![CDATA[Autumn & <more>]]></ApplicationName>"));
        // Putting the old name back must give the old file byte for byte, so a rewrite that
        // reordered or reformatted anything would fail. The name used here has to be the one
        // FillSettings sets.
        after.replace("Autumn & <more>", "Spring 2.5");
        QCOMPARE(after, before);
        QVERIFY_THROWS_EXCEPTION(QbError,
                                 WriteNameInProjectFile(folder + QStringLiteral("gone.xml"), QStringLiteral("x")));
    }

    // A document that cannot be built writes nothing; a write that fails half-way leaves the
    // previous file whole.
    void failedSavesKeepThePreviousFile()
    {
        const QString folder = fRoot + QStringLiteral("atomic/");
        TUser settings(folder + QStringLiteral("UserConfig"));
        const QString project = folder + QStringLiteral("a.xml");
        TImageInfo small;
        small.setResourceImage(MakePicture(folder + QStringLiteral("p.png")));
        QVERIFY(WriteProjectFile(project, settings, {}, {&small}));
        const QByteArray good = ReadAll(project);

        // The preview is not a picture, so the video's merged image cannot be composed.
        TImageInfo broken;
        auto video = std::make_unique<TVideoEmbeddedInfo>();
        // The object is still used after the exception, so the throwing call must leave it in a
        // usable state.
        QVERIFY_THROWS_EXCEPTION(
            QbError, video->setPreviewImage(MakeFile(folder + QStringLiteral("not-a-picture.png"), "text")));
        // Names a merged picture that does not exist, so the writer has to compose one from the
        // preview and cannot.
        video->setMergedImage(folder + QStringLiteral("merged-gone.png"));
        broken.embeddedInfos().Add(std::move(video));
        QVERIFY(!WriteProjectFile(project, settings, {}, {&broken}));
        QCOMPARE(ReadAll(project), good);

        // A file size limit makes the write itself fail after the first bytes.
        std::vector<std::unique_ptr<TImageInfo>> many;
        // Holds plain pointers to pages owned by the vector above, which must therefore outlive
        // the save. With 200 pages the text runs far beyond the limit set below.
        TImageInfoList pages;
        for (int i = 0; i < 200; ++i) {
            many.push_back(std::make_unique<TImageInfo>());
            many.back()->setResourceImage(small.resourceImage());
            pages.push_back(many.back().get());
        }
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error instead, which the program can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Lowers the soft limit alone; the hard one stays, so the old value can be set again
        // without special rights. With a good file of 900 bytes, for example, writing would stop
        // at 1000.
        limited.rlim_cur = rlim_t(good.size() + 100);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The outcome is kept in a flag because a failing check returns from the test, and that
        // must not happen while the limit is in force.
        bool threw = false;
        try {
            WriteProjectFile(project, settings, {}, pages);
        } catch (const QbError &) {
            threw = true;
        }
        // Lifted before the checks, since the limit holds for every file this process writes, the
        // test's own output included.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(threw);
        QCOMPARE(ReadAll(project), good);
        // The pattern and the hidden flag would also find a half-written temporary file next to
        // the project, so a count of one means that none was left behind.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("a.xml*")}, QDir::Files | QDir::Hidden).size(), 1);
    }
};

// Runs on a QCoreApplication and so needs no display. Classes that need a GUI application, such as
// QPixmap, cannot be used in these tests.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
