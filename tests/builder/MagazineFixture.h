// A magazine for build tests: picture pages, PDF pages shipped whole and rendered, objects of
// every kind, a cover, icons and the settings a build reads. All files are made here.
#pragma once

#include "BuilderFixtures.h"
#include "model/GifFixture.h"
#include "sources/PdfFixtures.h"
#include "uCoverConfig.h"
#include "uEmbeddedInfo.h"
#include "uImageInfoPool.h"
#include "uUserConfig.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <memory>

namespace fixtures {

// Reports failure by its result instead of ending the process, so each caller has to check it. A
// null format leaves the choice of encoder to the path's suffix.
inline bool savePicture(const QString &path, int w, int h, QColor color, const char *format = nullptr)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Gives every pixel a defined value; the square painted next covers only the middle.
    img.fill(color);
    QPainter p(&img);
    // For the 64 x 48 preview this is a 32 x 24 square at (16, 12).
    p.fillRect(w / 4, h / 4, w / 2, h / 2, color.darker());
    p.end();
    // The result is not checked here: if the folder cannot be made, the save below fails and
    // returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return img.save(path, format);
}

// Use the contents only after make has returned true. The pages are reached through pointers from
// pool.put, so the Magazine has to outlive any publisher that works on them.
struct Magazine {
    QString dir;
    TImageInfoPool pool;
    TImageInfoList pages;
    TCoverConfig cover;
    std::unique_ptr<TUser> settings;
    QString pdfA, pdfB;

    template <typename T> T *add(TImageInfo *page, std::unique_ptr<T> object)
    {
        // Once object has been moved from, get() would no longer give the address, so it is kept
        // beforehand. make goes on filling the object through this pointer when it is already on
        // the page.
        T *raw = object.get();
        page->embeddedInfos().Add(std::move(object));
        return raw;
    }

    // The parent size is fixed to that of page2.png, 800 x 1000, so only objects of that page
    // should be placed with it. The image at 200, 250 with size 200 x 250 fills the second quarter
    // in both directions.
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
        // File names are appended directly to dir below, so it needs its closing separator.
        dir = IncludeSlash(folder);
        pdfA = dir + "a.pdf";
        pdfB = dir + "b.pdf";
        QDir().mkpath(dir);
        // Target pages count from 1, and 0 goes with a web address.
        std::vector<Link> linksA = {{1, QRectF(60, 100, 240, 100), 3, QString()},
                                    {1, QRectF(300, 400, 150, 50), 0, "https://example.org/a"}};
        // The second PDF is tried only when the first was made. After a failure here the pool and
        // the page list are untouched and settings is null.
        if (!MakePdf(pdfA, NumberedPages(3, "A"), linksA) || !MakePdf(pdfB, NumberedPages(2, "B"), {{1, QRectF(0, 0, 300, 400), 2, QString()}}))
            return false;
        // The chain stops at the first file that fails, so later ones are then not written.
        bool ok = savePicture(dir + "a-1.jpg", 600, 800, Qt::red) && savePicture(dir + "a-3.jpg", 600, 800, Qt::green)
            && savePicture(dir + "page2.png", 800, 1000, Qt::blue) && savePicture(dir + "b-1.jpg", 600, 800, Qt::yellow)
            && savePicture(dir + "object.jpg", 100, 100, Qt::cyan) && savePicture(dir + "preview.png", 64, 48, Qt::gray)
            && savePicture(dir + "cover.jpg", 300, 400, Qt::magenta) && savePicture(dir + "load.jpg", 32, 32, Qt::black)
            && savePicture(dir + "icon.png", 96, 96, Qt::white)
            && writeAll(dir + "sound.mp3", QByteArray(3000, 's')) && writeAll(dir + "clip.mp4", QByteArray(9000, 'v'))
            && writeAll(dir + "object-sound.ogg", QByteArray(2000, 'o'));
        if (!ok)
            return false;

        // The index counts from 0, so page 1 of a.pdf is 0 here and page 3 is 2 further down.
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
        // 0.08 of 800 is 0.0001 of the page's width, a value that is lost when fewer than four
        // decimals are kept.
        place(text, 0.08, 500, 400, 100);
        // Contains the end mark of an XML CDATA section, as the cover's author does below.
        text->setText("Hello ]]> world");
        text->setFontColor(255);
        text->setBold(true);
        text->setFillBackground(true);
        text->setBackgroundColor(0xFFFFFF);
        text->setFontSize(12);
        text->setTransparency(80);
        auto *placeholder = add(p2, std::make_unique<TImageEmbeddedInfo>());
        // Gets a place but no resource file, unlike the two image objects after it.
        place(placeholder, 0.04, 0, 100, 100);
        auto *deleted = add(p2, std::make_unique<TImageEmbeddedInfo>());
        place(deleted, 0, 0, 10, 10);
        deleted->setResourceFile(dir + "object.jpg");
        // The object stays in the page's list with a valid file and is only flagged, so code that
        // walks the list has to look at the flag.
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
        // The other sound object keeps the default resource type; this one needs its own because
        // its resource is an address.
        webAudio->setResourceType(ert_FromWeb);
        webAudio->setResourceFile("https://example.org/sound.mp3");
        auto *video = add(p2, std::make_unique<TVideoEmbeddedInfo>());
        place(video, 100, 100, 320, 240);
        video->setResourceFile(dir + "clip.mp4");
        video->setPreviewImage(dir + "preview.png");
        auto *gif = add(p2, std::make_unique<TGifEmbeddedInfo>());
        place(gif, 0, 800, 100, 100);
        gif->setResourceFile(dir + "anim.gif"); // not there yet: no frames are extracted
        // A failure here leaves p1 and p2 in the pool while the page list is not yet filled and
        // settings is still null.
        if (!writeAll(dir + "anim.gif", GifFixture::SolidFrames(2)))
            return false;

        TImageInfo *p3 = pool.put(MakePageRecord(dir + "a-3.jpg", 2, kPageFromPdf, pdfA));
        // The source PDF is named, but the kind says picture: b-1.jpg stands for the page.
        TImageInfo *p4 = pool.put(MakePageRecord(dir + "b-1.jpg", 0, kPageFromImage, pdfB));
        p4->setSearchText("rendered");
        pages = {p1, p2, p3, p4};

        cover.setAddCover(true);
        cover.setCoverPath(dir + "cover.jpg");
        cover.setShowAuthor(true);
        cover.setAuthor("Ann ]]> Author");
        cover.setWebsite("https://example.org");
        // The angle brackets are plain text and have to be escaped wherever this goes into XML.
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

        // Built last, so a non-null settings means that every earlier step of make went through.
        settings = std::make_unique<TUser>(dir + "UserConfig");
        settings->ApplicationName = "Quillbox Test Mag";
        settings->PackagePrefix = "com.my company.mag";
        settings->packageName = "weekly";
        // Larger than 255, so it needs more than one byte wherever it is stored in binary form.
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

} // namespace fixtures
