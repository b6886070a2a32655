/*
 * Writes small input files and builds in-memory pages and settings that refer to them. The two
 * writers create the parent folders, replace what was at the path and hand the path back, so a
 * call can stand directly inside a setter. The page builder uses them to put real files below a
 * folder and names each one in the page or in one of its objects, while the settings filler writes
 * nothing and takes the finished cover path from its caller. A write that fails ends the whole
 * test program through qFatal, so callers have no error to check.
 */
#pragma once
// A small magazine on disk for the project file and package tests: pictures drawn with QImage,
// a GIF from the model tests' encoder, sound and PDF stand-ins (nothing here decodes them).

#include "model/GifFixture.h"

#include "uCoverConfig.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>
#include <vector>

namespace MagazineFixture {

inline QString MakeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create missing folders, so the parent has to exist
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // write returns the number of bytes it took, so a short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QString MakePicture(const QString &path, QColor color = Qt::darkCyan, QSize size = QSize(40, 60))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // save picks the format from the suffix of the path. A .png keeps the colour exactly, a .jpg
    // may shift it, so a test that compares pixels needs a .png.
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QString MakeGif(const QString &path, int frames)
{
    return MakeFile(path, GifFixture::SolidFrames(frames));
}

// One page of every kind of object, its files below folder. Returns the page.
inline std::unique_ptr<TImageInfo> PageWithEveryObject(const QString &folder)
{
    auto page = std::make_unique<TImageInfo>();
    // Paths are joined as plain strings, so folder must end with a slash. Without it
    // "pages/p1.png" would stick to the last folder name.
    page->setResourceImage(MakePicture(folder + QStringLiteral("pages/p1.png")));
    // The picture is its own source here. One file is named twice, and a package is expected to
    // hold it once.
    page->setResourceFile(page->resourceImage());
    page->setAudioFile(MakeFile(folder + QStringLiteral("sound/page.mp3"), "ID3 sound"));
    // The tag and the entity both need escaping in XML, so this text shows whether a project file
    // keeps it unchanged.
    page->setSearchText(QStringLiteral("words <b>&amp; more"));
    TEmbeddedInfos &objects = page->embeddedInfos();

    // The order of the Add calls fixes the indices: link 0, text 1, image 2, audio 3, video 4, GIF
    // 5. The package test fetches 4 and 5 by number, so a new object belongs at the end. Each
    // object is filled before it is moved in, because the local pointer is null afterwards.
    auto link = std::make_unique<TLinkEmbeddedInfo>();
    link->setLinkType(elk_page);
    link->setLinkDest(QStringLiteral("3"));
    link->setLeft(10.567);
    link->setTop(12);
    link->setWidth(3.456);
    link->setHeight(0.004);
    link->setParent_width(40);
    link->setParent_height(60);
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
    text->setLeft(-5.5);
    objects.Add(std::move(text));

    auto image = std::make_unique<TImageEmbeddedInfo>();
    image->setResourceFile(MakePicture(folder + QStringLiteral("objects/badge.png"), Qt::red));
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

    // Three frames, which the package test expects to find again as spin0.png, spin1.png and
    // spin2.png.
    auto gif = std::make_unique<TGifEmbeddedInfo>();
    gif->setResourceFile(MakeGif(folder + QStringLiteral("gif/spin.gif"), 3));
    gif->setInterval(250);
    objects.Add(std::move(gif));
    return page;
}

// The magazine identity and cover values, all different from the defaults.
inline void FillSettings(TUser &s, const QString &coverPath)
{
    // The icon, key and APK values below are bare strings with no file made for them. A test that
    // needs real files there overwrites the fields afterwards.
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
    s.description = QStringLiteral("line one<br>line two & <three>");
    s.blog_url = QStringLiteral("https://blog.example.org");
    s.contact_email = QStringLiteral("me@example.org");
}

} // namespace MagazineFixture
