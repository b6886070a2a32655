/*
 * Writes sample pictures, sounds, GIFs and PDFs below a folder the caller names and fills model
 * objects that point at them. A plain file or picture that cannot be written ends the process
 * through qFatal, so the paths handed back need no check; a PDF that cannot be made is reported by
 * the false that make returns. PageWithEveryObject gives its page to the caller, while Magazine
 * keeps its pool, page list, cover and settings together. make fills the page list, the cover and
 * the settings last, so read them only after it has returned true.
 */
#pragma once
// Sample magazines on disk, every file made here: pictures drawn with QImage, GIFs from the model
// tests' encoder, PDFs drawn with Ghostscript, and sound and video stand-ins that nothing decodes.
// PageWithEveryObject and FillSettings serve the project file and package tests; Magazine is a
// whole magazine as a build reads it.

#include "common/FileFixtures.h"
#include "model/GifFixture.h"
#include "sources/PdfFixtures.h"

#include "uCoverConfig.h"
#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uUserConfig.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace MagazineFixture {


// Comes back only when the bytes are on disk, so callers pass the result straight to a setter.
inline QString MakeFile(const QString &path, const QByteArray &bytes)
{
    if (!WriteAll(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A picture of one colour with a darker square in its middle, in the format of its suffix.
inline QString MakePicture(const QString &path, QColor color = Qt::darkCyan, QSize size = QSize(40, 60))
{
    // QImage::save creates no folders, so the parent must exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    // A new QImage starts with undefined pixels; the fill has to come before the square is painted
    // over it.
    image.fill(color);
    QPainter painter(&image);
    // Whole-number quarters centre the square: the default 40 x 60 gives one of 20 x 30 at (10,
    // 15). Black stays black when darkened, so a black picture shows no square.
    painter.fillRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2, color.darker());
    // The painter must let go of the image before it is saved.
    painter.end();
    // With no format argument the suffix picks the encoder, so an unsupported suffix is as fatal
    // as an unwritable path.
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QString MakeGif(const QString &path, int frames)
{
    // The frame count goes to the encoder unchecked; the callers here pass 2 and 3.
    return MakeFile(path, GifFixture::SolidFrames(frames));
}

// One page of every kind of object, its files below folder. Returns the page.
inline std::unique_ptr<TImageInfo> PageWithEveryObject(const QString &folder)
{
    // Paths are joined without a separator, so folder must end with a slash: "/tmp/x/" gives
    // "/tmp/x/pages/p1.png", but "/tmp/x" would give "/tmp/xpages/p1.png".
    auto page = std::make_unique<TImageInfo>();
    page->setResourceImage(MakePicture(folder + QStringLiteral("pages/p1.png")));
    page->setResourceFile(page->resourceImage());
    page->setAudioFile(MakeFile(folder + QStringLiteral("sound/page.mp3"), "ID3 sound"));
    // Holds a raw tag and an entity that is already escaped; a writer that escapes it and a reader
    // that unescapes it once must end up with these same characters.
    page->setSearchText(QStringLiteral("words <b>&amp; more"));
    TEmbeddedInfos &objects = page->embeddedInfos();

    auto link = std::make_unique<TLinkEmbeddedInfo>();
    link->setLinkType(elk_page);
    link->setLinkDest(QStringLiteral("3"));
    // Three decimals matter here: rounded to two, 10.567 becomes 10.57, 3.456 becomes 3.46 and the
    // height of 0.004 becomes 0.
    link->setLeft(10.567);
    link->setTop(12);
    link->setWidth(3.456);
    link->setHeight(0.004);
    link->setParent_width(40);
    link->setParent_height(60);
    // The object is filled first because link gives up ownership here and must not be used
    // afterwards.
    objects.Add(std::move(link));

    auto text = std::make_unique<TTextEmbeddedInfo>();
    text->setText(QStringLiteral("Hello\nworld"));
    text->setFontType(2);
    text->setFontSize(18);
    text->setFontColor(0x0000FF);
    text->setBold(true);
    text->setUnderline(true);
    text->setFillBackground(true);
    text->setBackgroundColor(0x00FF00);
    text->setTransparency(40);
    // A negative left edge puts the text's start outside the page. The other measures and the
    // parent size are not set and keep their defaults.
    text->setLeft(-5.5);
    objects.Add(std::move(text));

    auto image = std::make_unique<TImageEmbeddedInfo>();
    image->setResourceFile(MakePicture(folder + QStringLiteral("objects/badge.png"), Qt::red));
    // The click type is none while a description is still set, so the two values are independent
    // in this sample.
    image->setClickType(kClickNone);
    image->setClickDesc(QStringLiteral("nothing"));
    objects.Add(std::move(image));

    auto audio = std::make_unique<TAudioEmbeddedInfo>();
    audio->setResourceType(ert_FromFile);
    audio->setResourceFile(MakeFile(folder + QStringLiteral("sound/tune.mp3"), "ID3 tune"));
    objects.Add(std::move(audio));

    auto video = std::make_unique<TVideoEmbeddedInfo>();
    video->setResourceType(ert_FromFile);
    video->setResourceFile(MakeFile(folder + QStringLiteral("video/clip.mp4"), "mp4 clip"));
    video->setPreviewImage(MakePicture(folder + QStringLiteral("video/still.png"), Qt::blue));
    objects.Add(std::move(video));

    auto gif = std::make_unique<TGifEmbeddedInfo>();
    // The argument is evaluated first, so the three-frame file exists when setResourceFile gets
    // its path. Magazine::make does it the other way round.
    gif->setResourceFile(MakeGif(folder + QStringLiteral("gif/spin.gif"), 3));
    gif->setInterval(250);
    objects.Add(std::move(gif));
    return page;
}

// The magazine identity and cover values, all different from the defaults.
inline void FillSettings(TUser &s, const QString &coverPath)
{
    // Changes only the object in memory. The icon, keystore and APK paths are plain strings for
    // which no file is made here, so they suit storing and comparing, not a build.
    s.ApplicationName = QStringLiteral("Spring 2.5");
    s.VersionCode = 7;
    s.VersionName = QStringLiteral("2.1");
    s.packageName = QStringLiteral("QWERTY");
    s.PackagePrefix = QStringLiteral("com.example.mag");
    s.loadingIcon = QStringLiteral("/icons/loading.png");
    s.applicationIcon = QStringLiteral("/icons/app.png");
    s.thumbnailIcon = QStringLiteral("/icons/thumb.png");
    s.createThumbnail = 1;
    s.magazineType = 1;
    s.keyStorePath = QStringLiteral("/keys/a.keystore");
    s.newKeyStorePath = QStringLiteral("/keys/b.keystore");
    s.apkPath = QStringLiteral("/out/a.apk");
    s.admobPublishId = QStringLiteral("pub-1");
    s.textDirection = 1;
    // The cover is switched off although coverPath is set below; a test can tell the flag from the
    // path.
    s.addCover = false;
    s.showAuthor = false;
    s.showBlog = true;
    s.showContact = true;
    s.coverPath = coverPath;
    s.lockOrientation = true;
    s.orientationType = 2;
    s.needAudio = true;
    s.in_Start = QStringLiteral("Go");
    s.in_NeedTitle = QStringLiteral("Title please");
    s.in_DelBookMark = QStringLiteral("Drop mark");
    s.author = QStringLiteral("A. Writer");
    s.website = QStringLiteral("https://example.org");
    // Mixes a line break tag, a bare ampersand and angle brackets, all of which need escaping in
    // XML.
    s.description = QStringLiteral("line one<br>line two & <three>");
    s.blog_url = QStringLiteral("https://blog.example.org");
    s.contact_email = QStringLiteral("me@example.org");
}

// The page list holds the pointers that pool.put returned, so keep the Magazine alive while its
// pages are in use. settings stays null until the end of make.
struct Magazine {
    QString dir;
    TImageInfoPool pool;
    TImageInfoList pages;
    TCoverConfig cover;
    std::unique_ptr<TUser> settings;
    QString pdfA, pdfB;

    template <typename T> T *add(TImageInfo *page, std::unique_ptr<T> object)
    {
        // Taken before the move, since object is no longer the owner after it. T is the concrete
        // type, so make can call setters such as setLinkType on the result without a cast.
        T *raw = object.get();
        page->embeddedInfos().Add(std::move(object));
        return raw;
    }

    // Measures are in pixels of an 800 x 1000 parent, the size of page2.png. A left of 200 and a
    // top of 250 are therefore a quarter of the way across and down.
    static void place(TEmbeddedInfo *o, double l, double t, double w, double h)
    {
        o->setLeft(l);
        o->setTop(t);
        o->setWidth(w);
        o->setHeight(h);
        o->setParent_width(800);
        o->setParent_height(1000);
    }

    // Page 1: page 1 of a.pdf shipped whole (links to page 3 and to the web);
    // page 2: a picture with a sound and one object of every kind (one deleted);
    // page 3: page 3 of a.pdf shipped whole; page 4: page 1 of b.pdf rendered into a picture
    // (its link points at b.pdf's page 2, which is not part of the magazine).
    bool make(const QString &folder)
    {
        dir = IncludeSlash(folder);
        pdfA = dir + "a.pdf";
        pdfB = dir + "b.pdf";
        QDir().mkpath(dir);
        // Pages count from 1 here. A link with a target page has an empty address; the web link
        // has target 0 and an address instead.
        std::vector<fixtures::Link> linksA = {{1, QRectF(60, 100, 240, 100), 3, QString()},
                                              {1, QRectF(300, 400, 150, 50), 0, "https://example.org/a"}};
        // Outlines: a.pdf's second page is not part of the magazine.
        if (!fixtures::MakePdf(pdfA, fixtures::NumberedPages(3, "A"), linksA, {},
                               {{"Part A", 1}, {"A two", 2, 1}, {"A three", 3, 1}})
            || !fixtures::MakePdf(pdfB, fixtures::NumberedPages(2, "B"), {{1, QRectF(0, 0, 300, 400), 2, QString()}},
                                  {}, {{"Part B", 1}}))
            return false;
        // The picture for a.pdf's second page is left out because no page record uses it. Each
        // page picture has its own colour, so a mixed-up page shows.
        MakePicture(dir + "a-1.jpg", Qt::red, {600, 800});
        MakePicture(dir + "a-3.jpg", Qt::green, {600, 800});
        MakePicture(dir + "page2.png", Qt::blue, {800, 1000});
        MakePicture(dir + "b-1.jpg", Qt::yellow, {600, 800});
        MakePicture(dir + "object.jpg", Qt::cyan, {100, 100});
        MakePicture(dir + "preview.png", Qt::gray, {64, 48});
        MakePicture(dir + "cover.jpg", Qt::magenta, {300, 400});
        MakePicture(dir + "load.jpg", Qt::black, {32, 32});
        MakePicture(dir + "icon.png", Qt::white, {96, 96});
        // Lengths and fill bytes differ between the three files, so one taken for another shows by
        // size as well as by content.
        MakeFile(dir + "sound.mp3", QByteArray(3000, 's'));
        MakeFile(dir + "clip.mp4", QByteArray(9000, 'v'));
        MakeFile(dir + "object-sound.ogg", QByteArray(2000, 'o'));

        // The page index counts from 0, unlike the link targets above: 0 is the first page of
        // a.pdf.
        TImageInfo *p1 = pool.put(MakePageRecord(dir + "a-1.jpg", 0, kPageFromPdf, pdfA));
        p1->setSearchText("first page words");
        TImageInfo *p2 = pool.put(MakePageRecord(dir + "page2.png", 0, kPageFromImage, QString()));
        p2->setAudioFile(dir + "sound.mp3");
        p2->setSearchText("picture page");
        auto *link = add(p2, std::make_unique<TLinkEmbeddedInfo>());
        place(link, 400, 0, 80, 100);
        link->setLinkType(elk_page);
        link->setLinkDest("2");
        auto *text = add(p2, std::make_unique<TTextEmbeddedInfo>());
        // Against the parent width of 800, a left edge of 0.08 is 0.0001 of the page.
        place(text, 0.08, 500, 400, 100);
        // The characters ]]> end a CDATA section in XML, so this text cannot go into one
        // unchanged.
        text->setText("Hello ]]> world");
        text->setFontColor(255);
        text->setBold(true);
        text->setFillBackground(true);
        text->setBackgroundColor(0xFFFFFF);
        text->setFontSize(12);
        text->setTransparency(80);
        auto *placeholder = add(p2, std::make_unique<TImageEmbeddedInfo>());
        // No resource file is set, so this object has only a place. Its left edge is 0.04 / 800 =
        // 0.00005 of the page, half that of the text.
        place(placeholder, 0.04, 0, 100, 100);
        auto *deleted = add(p2, std::make_unique<TImageEmbeddedInfo>());
        place(deleted, 0, 0, 10, 10);
        // Shares object.jpg with the live image below, so finding that file in a build's output
        // does not show that the deleted object was written.
        deleted->setResourceFile(dir + "object.jpg");
        deleted->setIsDelete(true);
        auto *image = add(p2, std::make_unique<TImageEmbeddedInfo>());
        place(image, 200, 250, 200, 250);
        image->setResourceFile(dir + "object.jpg");
        image->setClickType(kClickWeb);
        image->setClickDesc("https://example.org/img");
        auto *audio = add(p2, std::make_unique<TAudioEmbeddedInfo>());
        place(audio, 10, 10, 50, 50);
        audio->setResourceFile(dir + "object-sound.ogg");
        auto *webAudio = add(p2, std::make_unique<TAudioEmbeddedInfo>());
        place(webAudio, 10, 10, 50, 50);
        webAudio->setResourceType(ert_FromWeb);
        // An address rather than a path, hence the ert_FromWeb type set just before; no file is
        // made for it.
        webAudio->setResourceFile("https://example.org/sound.mp3");
        auto *video = add(p2, std::make_unique<TVideoEmbeddedInfo>());
        place(video, 100, 100, 320, 240);
        video->setResourceFile(dir + "clip.mp4");
        video->setPreviewImage(dir + "preview.png");
        auto *gif = add(p2, std::make_unique<TGifEmbeddedInfo>());
        place(gif, 0, 800, 100, 100);
        gif->setResourceFile(dir + "anim.gif"); // not there yet: no frames are extracted
        MakeGif(dir + "anim.gif", 2);

        // Index 2 is the third page of a.pdf; the second page is skipped.
        TImageInfo *p3 = pool.put(MakePageRecord(dir + "a-3.jpg", 2, kPageFromPdf, pdfA));
        // Names a PDF but is of kind kPageFromImage; that pairing sets it apart from p1 and p3.
        TImageInfo *p4 = pool.put(MakePageRecord(dir + "b-1.jpg", 0, kPageFromImage, pdfB));
        p4->setSearchText("rendered");
        // This order gives the magazine its page numbers, so p3 is page 3.
        pages = {p1, p2, p3, p4};

        cover.setAddCover(true);
        cover.setCoverPath(dir + "cover.jpg");
        cover.setShowAuthor(true);
        cover.setAuthor("Ann ]]> Author");
        cover.setWebsite("https://example.org");
        cover.setDescription("About <the> magazine");
        cover.setBlog_url("https://blog.example.org");
        cover.setContact_email("ann@example.org");
        cover.setOrientationType(1);
        cover.setLockOrientation(true);
        cover.setIn_Start("Start reading");
        cover.setIn_Bookmarks("Bookmarks");
        TCustomContent custom;
        custom.Add({"Issue", "7"});
        custom.Add({"Editor", "Bob"});
        cover.setCustomConfig(custom);

        // The configuration path lies inside dir, so magazines made in different folders do not
        // share one. The fields are assigned after construction and replace whatever it set.
        settings = std::make_unique<TUser>(dir + "UserConfig");
        settings->ApplicationName = "Quillbox Test Mag";
        settings->PackagePrefix = "com.mycompany.mag";
        settings->packageName = "weekly";
        // 300 is 0x012C and does not fit into a single byte.
        settings->VersionCode = 300;
        settings->VersionName = "3.0";
        settings->adPosition = 1;
        settings->createThumbnail = 0;
        settings->textDirection = 1;
        settings->loadingIcon = dir + "load.jpg";
        settings->applicationIcon = dir + "icon.png";
        settings->thumbnailIcon = dir + "object.jpg"; // ignored: createThumbnail is not 1
        return true;
    }
};

} // namespace MagazineFixture
