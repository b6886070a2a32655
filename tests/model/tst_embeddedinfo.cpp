// Page objects: defaults, copy rules, the list's deletion rule, text drawing, the video preview
// and GIF frame extraction and animation.

#include "GifFixture.h"
#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uLanguage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Tests page objects from creation through copying and deletion to what they draw: text as PNG,
// video previews with a play button, and GIFs split into frame files. The GIF sources are
// generated in a temporary folder, but their frames go to a gifExtract folder below the shared
// work folder, in a subfolder derived from the file name. Those subfolders outlive a test, so
// tests that check for missing frames depend on distinct file names or on deleting the folder
// themselves. initTestCase clears old frames and installs the fonts before anything is drawn.
// Several tests finish by checking that no staging folder was left behind.
class TestEmbeddedInfo : public QObject
{
    Q_OBJECT

private:
    // Ends in a slash because callers append a relative name directly.
    QString fixtures() const { return fDir.path() + QLatin1Char('/'); }
    // The relative name may contain subfolders, which lets a test create two GIFs with the same
    // file name. The frames are 8 x 6 pixels, filled with red, green, blue and yellow in turn. A
    // function that returns a value cannot use QVERIFY, so a failed write ends the whole program.
    QString writeGif(const QString &relative, int frames)
    {
        const QString path = fixtures() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!GifFixture::Write(path, GifFixture::SolidFrames(frames)))
            qFatal("cannot write the GIF fixture");
        return path;
    }
    // Converts to one format with an alpha channel, so pixel checks do not depend on how the PNG
    // was stored. Data that cannot be decoded gives a null image, which the size checks then
    // catch.
    static QImage decodePng(const QByteArray &png)
    {
        QImage image;
        image.loadFromData(png, "PNG");
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Names the staging folders still present below gifExtract. The result is also empty when
    // gifExtract does not exist.
    static QStringList leftoverStaging()
    {
        return QDir(GetTempWorkFolder() + QStringLiteral("gifExtract/"))
            .entryList({QStringLiteral("*.part-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Deleted with its contents when the test object is destroyed. The extracted frames are not in
    // it.
    QTemporaryDir fDir;

private slots:
    void initTestCase()
    {
        QVERIFY(fDir.isValid());
        // Frame folders of an earlier run would hide a missing or a leftover extraction.
        DeleteFolder(GetTempWorkFolder() + QStringLiteral("gifExtract/"));
        // The font and text drawing tests depend on these fonts; cleanupTestCase removes them
        // after the last test.
        InstallFonts();
    }
    void cleanupTestCase() { RemoveFonts(); }

    void defaultsOfEveryKind()
    {
        // A new text object takes its initial text from this global message, so it has to be set
        // before one is created. It is cleared again at the end of the test.
        Messages[134] = QStringLiteral("Type your text");
        // The kinds run from 0 to 5 without gaps. The factory returns null for the numbers on
        // either side, -1 and 6.
        for (int kind = 0; kind <= 5; ++kind) {
            auto info = CreateEmbeddedInfo(kind);
            QVERIFY(info);
            QCOMPARE(int(info->kind()), kind);
            QCOMPARE(info->transparency(), 100);
            QCOMPARE(info->objectId(), 0);
            QCOMPARE(info->isDelete(), false);
            QCOMPARE(info->left(), 0.0);
            QCOMPARE(info->parent_height(), 0.0);
        }
        QVERIFY(!CreateEmbeddedInfo(-1));
        QVERIFY(!CreateEmbeddedInfo(6));

        TTextEmbeddedInfo text;
        QCOMPARE(text.text(), QStringLiteral("Type your text"));
        QCOMPARE(text.fontSize(), 12);
        QCOMPARE(text.fontType(), 0);
        QCOMPARE(TTextEmbeddedInfo::FontFamilyOf(text.fontType()), QStringLiteral("Droid Serif"));
        QCOMPARE(text.fontColor(), 0);
        QCOMPARE(text.backgroundColor(), 0xFFFFFF);
        QCOMPARE(text.fillBackground(), false);
        QVERIFY(!text.Bold() && !text.Italic() && !text.Underline());

        TLinkEmbeddedInfo link;
        QCOMPARE(link.linkType(), elk_web);
        QVERIFY(link.linkDest().isEmpty());
        TImageEmbeddedInfo image;
        QCOMPARE(image.clickType(), quint8(255));
        QCOMPARE(image.resourceType(), ert_FromFile);
        TVideoEmbeddedInfo video;
        QCOMPARE(video.resourceType(), ert_FromFile);
        TGifEmbeddedInfo gif;
        QCOMPARE(gif.interval(), 100);
        QCOMPARE(gif.frameCount(), 0);
        QVERIFY(!gif.isAnimating());
        // Without frames the current picture is an empty path; no index into the empty list is
        // attempted.
        QVERIFY(gif.getFrameBitmap().isEmpty());
        Messages[134].clear();
    }

    void copyTakesEverythingButTheViewHandle()
    {
        // The values differ from the defaults, so a property left out of the copy would be
        // noticed. The six geometry values also differ from each other, which reveals swapped
        // fields.
        TTextEmbeddedInfo source;
        source.setLeft(1);
        source.setTop(2);
        source.setWidth(3);
        source.setHeight(4);
        source.setParent_width(5);
        source.setParent_height(6);
        source.setTransparency(40);
        source.setIsDelete(true);
        source.setObjectId(77);
        source.setText(QStringLiteral("a\r\nb"));
        source.setFontType(2);
        source.setFontFile(QStringLiteral("x.ttf"));
        source.setFillBackground(true);
        source.setFontSize(30);
        source.setItalic(true);
        source.setBackgroundColor(0x123456);
        source.setFontColor(0x654321);
        source.setBold(true);
        source.setUnderline(true);

        TTextEmbeddedInfo copy;
        // The handle belongs to the view of the target object, so 5 must survive and the 77 of the
        // source must not arrive.
        copy.setObjectId(5);
        copy.Copy(source);
        QCOMPARE(copy.objectId(), 5);
        QCOMPARE(copy.left(), 1.0);
        QCOMPARE(copy.top(), 2.0);
        QCOMPARE(copy.width(), 3.0);
        QCOMPARE(copy.height(), 4.0);
        QCOMPARE(copy.parent_width(), 5.0);
        QCOMPARE(copy.parent_height(), 6.0);
        QCOMPARE(copy.transparency(), 40);
        QCOMPARE(copy.isDelete(), true);
        QCOMPARE(copy.text(), source.text());
        QCOMPARE(copy.fontType(), 2);
        QCOMPARE(copy.fontFile(), QStringLiteral("x.ttf"));
        QCOMPARE(copy.fillBackground(), true);
        QCOMPARE(copy.fontSize(), 30);
        QCOMPARE(copy.backgroundColor(), 0x123456);
        QCOMPARE(copy.fontColor(), 0x654321);
        QVERIFY(copy.Bold() && copy.Italic() && copy.Underline());

        TImageEmbeddedInfo image;
        image.setResourceFile(QStringLiteral("/x/a.png"));
        image.setClickType(kClickPage);
        image.setClickDesc(QStringLiteral("3"));
        image.setResourceType(ert_FromWeb);
        // A clone comes back as a pointer to the base type but keeps its concrete kind, so the
        // cast must succeed before the image's own properties can be compared.
        auto imageCopy = image.clone();
        auto *ic = embedded_cast<TImageEmbeddedInfo>(imageCopy.get());
        QVERIFY(ic);
        QCOMPARE(ic->clickType(), kClickPage);
        QCOMPARE(ic->clickDesc(), QStringLiteral("3"));
        QCOMPARE(ic->resourceFile(), QStringLiteral("/x/a.png"));
        QCOMPARE(ic->resourceType(), ert_FromWeb);

        TVideoEmbeddedInfo video;
        video.setResourceFile(QStringLiteral("/v.mp4"));
        video.setPreviewImage(QStringLiteral("/missing.png")); // missing: nothing is built
        video.setMergedImage(QStringLiteral("/m.png"));
        TVideoEmbeddedInfo videoCopy;
        videoCopy.Copy(video);
        QCOMPARE(videoCopy.previewImage(), QStringLiteral("/missing.png"));
        QCOMPARE(videoCopy.resourceFile(), QStringLiteral("/v.mp4"));
        QCOMPARE(videoCopy.mergedImage(), VideoPlayerImagePath()); // stored file is gone, no preview
    }

    void copyingAGifNeitherExtractsNorAnimates()
    {
        const QString path = writeGif(QStringLiteral("copy/spin.gif"), 2);
        TGifEmbeddedInfo source;
        source.setInterval(40);
        source.setResourceFile(path);
        QCOMPARE(source.frameCount(), 2);
        // Setting the file directly extracts its frames and starts the animation, which gives the
        // copy something it must not take over.
        QVERIFY(source.isAnimating());
        // Remove the frames: a copy that extracted again would bring them back.
        QVERIFY(DeleteFolder(TGifEmbeddedInfo::ExtractFolderFor(path)));

        TGifEmbeddedInfo copy;
        // An existing frame shows that copying appends: one old frame plus two from the source
        // make three, and frame 1 of the copy is frame 0 of the source.
        copy.addFrame(QStringLiteral("/earlier.png"));
        QSignalSpy spy(&copy, &TGifEmbeddedInfo::OnFrameChanged);
        copy.Copy(source);
        QCOMPARE(copy.resourceFile(), path);
        QCOMPARE(copy.interval(), 40);
        QCOMPARE(copy.frameCount(), 3); // appended to the frames it had
        QCOMPARE(copy.getFrame(1), source.getFrame(0));
        QVERIFY(!copy.isAnimating());
        // The folder deleted above is still missing, so the copy took over the frame names without
        // reading the GIF again.
        QVERIFY(!QFileInfo::exists(TGifEmbeddedInfo::ExtractFolderFor(path)));

        // The copy's list holds its own connections only.
        TEmbeddedInfos list;
        list.Add(source.clone());
        auto *cloned = embedded_cast<TGifEmbeddedInfo>(list.getEmbeddedInfo(0));
        QVERIFY(cloned && !cloned->isAnimating());
    }

    void deletionRule_data()
    {
        QTest::addColumn<QList<int>>("deletes");
        QTest::addColumn<int>("count");
        // Holds one flag for each entry still in the list, so its length equals the count column.
        QTest::addColumn<QList<bool>>("exists");
        // Deleting an entry in the middle only marks it, so the entries after it keep their
        // indexes.
        QTest::newRow("middle of three is only marked") << QList<int>{1} << 3 << QList<bool>{true, false, true};
        QTest::newRow("last of three is removed") << QList<int>{2} << 2 << QList<bool>{true, true};
        // Index 1 is marked first, then index 2 is removed because it is the last entry. The
        // marked entry is now the last one but is not removed along with it, so two entries
        // remain.
        QTest::newRow("marked entries stay when the last goes") << QList<int>{1, 2} << 2 << QList<bool>{true, false};
        QTest::newRow("first of three") << QList<int>{0} << 3 << QList<bool>{false, true, true};
        QTest::newRow("outside the list is ignored") << QList<int>{-1, 3} << 3 << QList<bool>{true, true, true};
    }
    void deletionRule()
    {
        QFETCH(QList<int>, deletes);
        QFETCH(int, count);
        QFETCH(QList<bool>, exists);
        TEmbeddedInfos list;
        // Add returns the index of the new entry.
        QCOMPARE(list.Add(std::make_unique<TLinkEmbeddedInfo>()), 0);
        QCOMPARE(list.Add(std::make_unique<TTextEmbeddedInfo>()), 1);
        QCOMPARE(list.Add(std::make_unique<TGifEmbeddedInfo>()), 2);
        for (int d : deletes)
            list.Delete(d);
        QCOMPARE(list.Count(), count);
        for (int i = 0; i < exists.size(); ++i)
            QCOMPARE(list.Exists(i), exists.at(i));
        // An index equal to the count is already past the end. The lookups answer with false, -1
        // or null there instead of failing.
        QCOMPARE(list.Exists(count), false);
        QCOMPARE(list.getEmbeddedType(-1), -1);
        QCOMPARE(list.getEmbeddedType(count), -1);
        QVERIFY(!list.getEmbeddedInfo(count));
        // This holds for the row that deletes index 0 as well: a marked entry keeps its object and
        // its kind.
        QCOMPARE(list.getEmbeddedType(0), 0);
    }

    void replaceKeepsTheKindAndListCopyIsDeep()
    {
        TEmbeddedInfos list;
        list.Add(std::make_unique<TLinkEmbeddedInfo>());
        auto text = std::make_unique<TTextEmbeddedInfo>();
        text->setText(QStringLiteral("one"));
        list.Add(std::move(text));

        auto other = std::make_unique<TTextEmbeddedInfo>();
        other->setText(QStringLiteral("two"));
        // Replace accepts only an object of the kind already at that index.
        QVERIFY(list.Replace(1, std::move(other)));
        QCOMPARE(embedded_cast<TTextEmbeddedInfo>(list.getEmbeddedInfo(1))->text(), QStringLiteral("two"));
        QVERIFY(!list.Replace(0, std::make_unique<TTextEmbeddedInfo>())); // another kind
        // Index 2 is past the end of a list of two; Replace refuses it and does not append.
        QVERIFY(!list.Replace(2, std::make_unique<TLinkEmbeddedInfo>()));
        QCOMPARE(list.getEmbeddedType(0), 0);

        TEmbeddedInfos target;
        target.Add(std::make_unique<TAudioEmbeddedInfo>());
        // Copy appends to the target. Its own audio object stays at index 0, and the link and the
        // text follow at 1 and 2.
        target.Copy(list);
        QCOMPARE(target.Count(), 3);
        QCOMPARE(target.getEmbeddedType(1), 0);
        QCOMPARE(target.getEmbeddedType(2), 1);
        // Changing the copied text must leave the source list as it was, which proves that the
        // objects were cloned and not shared.
        embedded_cast<TTextEmbeddedInfo>(target.getEmbeddedInfo(2))->setText(QStringLiteral("changed"));
        QCOMPARE(embedded_cast<TTextEmbeddedInfo>(list.getEmbeddedInfo(1))->text(), QStringLiteral("two"));

        // Copying a list onto itself must add only the entries present at the start: two become
        // four, even though the list being read grows.
        list.Copy(list);
        QCOMPARE(list.Count(), 4);
        list.Clear();
        QCOMPARE(list.Count(), 0);
    }

    void drawnFontsAreTheShippedOnes()
    {
        // QFontInfo reports the font that is really used, not the one asked for. Family 0 is
        // requested as Droid Serif and must resolve to a Noto Serif font, not to some fallback of
        // the system.
        const QFontInfo serif(QFont(TTextEmbeddedInfo::FontFamilyOf(0)));
        QVERIFY2(serif.family().startsWith(QStringLiteral("Noto Serif")), qPrintable(serif.family()));
        const QFontInfo mono(QFont(TTextEmbeddedInfo::FontFamilyOf(2)));
        QVERIFY2(mono.family().startsWith(QStringLiteral("Noto Sans Mono")), qPrintable(mono.family()));
    }

    void drawText_data()
    {
        QTest::addColumn<qint32>("fontColor");
        QTest::addColumn<bool>("fill");
        // Still white in the rows without a fill, where it must have no effect on the picture.
        QTest::addColumn<qint32>("background");
        QTest::newRow("white text, no background") << qint32(0xFFFFFF) << false << qint32(0xFFFFFF);
        QTest::newRow("black text, no background") << qint32(0) << false << qint32(0xFFFFFF);
        // Colours hold red in the lowest byte and blue in the highest, so 0xFF0000 is blue and
        // 0x0000FF in the next row is red.
        QTest::newRow("white text on blue") << qint32(0xFFFFFF) << true << qint32(0xFF0000);
        QTest::newRow("red text on white") << qint32(0x0000FF) << true << qint32(0xFFFFFF);
    }
    void drawText()
    {
        QFETCH(qint32, fontColor);
        QFETCH(bool, fill);
        QFETCH(qint32, background);
        TTextEmbeddedInfo text;
        text.setText(QStringLiteral("Hello wide world of pages"));
        text.setFontSize(20);
        text.setFontColor(fontColor);
        text.setFillBackground(fill);
        text.setBackgroundColor(background);
        const QByteArray png = text.drawText(120, 90);
        // A PNG file begins with the byte 0x89 followed by the letters PNG.
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage image = decodePng(png);
        QCOMPARE(image.size(), QSize(120, 90));

        // Takes the bytes apart from the lowest up, as red, green and blue: 0xFF0000 becomes (0,
        // 0, 255).
        const QColor textColour(fontColor & 0xFF, (fontColor >> 8) & 0xFF, (fontColor >> 16) & 0xFF);
        const QColor backColour(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
        // The bottom-right corner lies below the wrapped text.
        const QColor corner = image.pixelColor(119, 89);
        if (fill)
            QCOMPARE(corner.rgb(), backColour.rgb());
        else
            QCOMPARE(corner.alpha(), 0);

        // Text pixels: fully opaque pixels of the text colour, in the top rows, and the text
        // wraps (something is drawn on the second line too).
        int textPixels = 0, secondLine = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The smoothed edges of the glyphs are blended or partly transparent and do not
                // match; only solid text pixels count. If text and fill had the same colour, every
                // background pixel would match, so that case is left out.
                if (c.alpha() == 255 && c.rgb() == textColour.rgb() && (!fill || textColour != backColour)) {
                    ++textPixels;
                    // Rows below 30 are taken to belong to the second line or a later one at this
                    // font size.
                    if (y > 30)
                        ++secondLine;
                }
            }
        // A loose lower limit, since the exact number of pixels depends on how the font is
        // rendered.
        QVERIFY2(textPixels > 50, qPrintable(QString::number(textPixels)));
        QVERIFY(secondLine > 0);
        if (!fill) {
            // Apart from the glyphs everything is see-through.
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += image.pixelColor(x, y).alpha() > 0;
            // Of the 10800 pixels fewer than 3600 may be touched. A background that was painted
            // although the fill is off would exceed this.
            QVERIFY(opaque < image.width() * image.height() / 3);
        }
    }

    void playButtonGeometry()
    {
        // The button is scaled from 50 to 66 pixels and centred: (300 - 66) / 2 = 117 and (200 -
        // 66) / 2 = 67. Its last column is 117 + 65 = 182 and its last row is 67 + 65 = 132.
        QImage preview(300, 200, QImage::Format_RGB32);
        preview.fill(Qt::blue);
        QImage button(50, 50, QImage::Format_RGB32);
        button.fill(Qt::red);
        const QImage merged = ComposeVideoPreview(preview, button);
        QCOMPARE(merged.size(), QSize(300, 200));
        // 66 x 66 at (117, 67): inside red, one pixel outside blue.
        QCOMPARE(merged.pixelColor(117, 67), QColor(Qt::red));
        QCOMPARE(merged.pixelColor(182, 132), QColor(Qt::red));
        QCOMPARE(merged.pixelColor(116, 67), QColor(Qt::blue));
        QCOMPARE(merged.pixelColor(117, 66), QColor(Qt::blue));
        QCOMPARE(merged.pixelColor(183, 132), QColor(Qt::blue));
        QCOMPARE(merged.pixelColor(182, 133), QColor(Qt::blue));
    }

    void mergedPreviewIsBuiltFromTheFiles()
    {
        // The button picture has to be found at run time for a preview to be merged; the message
        // shows where it was looked for.
        QVERIFY2(QFileInfo::exists(PlayButtonImagePath()), qPrintable(PlayButtonImagePath()));
        const QString previewPath = fixtures() + QStringLiteral("still.png");
        QImage preview(300, 200, QImage::Format_RGB32);
        preview.fill(Qt::darkGreen);
        // PNG is lossless, so the exact colour can be compared again after the merge.
        QVERIFY(preview.save(previewPath));

        TVideoEmbeddedInfo video;
        QCOMPARE(video.mergedImage(), VideoPlayerImagePath()); // nothing stored, nothing built
        // From here on mergedImage() gives a generated PNG in the work folder instead of the
        // default player picture.
        video.setPreviewImage(previewPath);
        const QString merged = video.mergedImage();
        QVERIFY(merged.startsWith(GetTempWorkFolder()));
        QVERIFY(merged.endsWith(QStringLiteral(".png")));
        const QImage image(merged);
        QCOMPARE(image.size(), QSize(300, 200));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::darkGreen));
        QVERIFY(image.pixelColor(150, 100) != QColor(Qt::darkGreen)); // the button covers the centre

        // The merged file disappears: it is built again under the same name.
        QVERIFY(QFile::remove(merged));
        QCOMPARE(video.mergedImage(), merged);
        QVERIFY(QFileInfo::exists(merged));
        // ... unless the preview has gone as well.
        QVERIFY(QFile::remove(merged));
        // With both files gone there is nothing left to rebuild from, so the default picture is
        // returned and no error is raised.
        QVERIFY(QFile::remove(previewPath));
        QCOMPARE(video.mergedImage(), VideoPlayerImagePath());
    }

    void previewThatIsNoImageIsAnError()
    {
        const QString path = fixtures() + QStringLiteral("not-an-image.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is text, not a picture");
        // Closing writes the buffered text to disk before the setter reads the file.
        file.close();
        TVideoEmbeddedInfo video;
        QVERIFY_THROWS_EXCEPTION(QbError, video.setPreviewImage(path));
        // The path stays stored although the setter threw, while the merged picture falls back to
        // the default.
        QCOMPARE(video.previewImage(), path);
        QCOMPARE(video.mergedImage(), VideoPlayerImagePath());
    }

    // A path typed letter by letter passes through folders: they are stored, not read.
    void folderPathsAreNoPictures()
    {
        // Exists on disk but is a folder, so neither setter may throw, unlike the text file in the
        // test above.
        const QString folder = fixtures();
        TVideoEmbeddedInfo video;
        video.setPreviewImage(folder);
        QCOMPARE(video.previewImage(), folder);
        QCOMPARE(video.mergedImage(), VideoPlayerImagePath());
        TGifEmbeddedInfo gif;
        gif.setResourceFile(folder);
        QCOMPARE(gif.resourceFile(), folder);
        QCOMPARE(gif.frameCount(), 0);
        QVERIFY(!gif.isAnimating());
    }

    void gifFramesAreExtractedAsPngFiles()
    {
        const QString path = writeGif(QStringLiteral("one/wave.gif"), 3);
        TGifEmbeddedInfo gif;
        gif.setResourceFile(path);
        QVERIFY(gif.isAnimating());
        QCOMPARE(gif.frameCount(), 3);
        // The subfolder and the frame files are both named after the GIF without its suffix, and
        // the frames are numbered from 0.
        const QString folder = GetTempWorkFolder() + QStringLiteral("gifExtract/wave/");
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(gif.getFrame(k), folder + QStringLiteral("wave%1.png").arg(k));
            QImageReader reader(gif.getFrame(k));
            QCOMPARE(reader.format(), QByteArray("png"));
            const QImage frame = reader.read();
            QCOMPARE(frame.size(), QSize(8, 6));
            // Checking the colour of each frame proves the order of the files as well as their
            // number.
            QCOMPARE(frame.pixelColor(3, 3).rgb(), colours.at(k).rgb());
        }
        QCOMPARE(gif.getFrameBitmap(), gif.getFrame(0));
        // An index past the last frame gives an empty path.
        QVERIFY(gif.getFrame(3).isEmpty());
        QVERIFY(leftoverStaging().isEmpty());

        // A GIF of the same name elsewhere takes over the folder.
        const QString other = writeGif(QStringLiteral("two/wave.gif"), 2);
        TGifEmbeddedInfo second;
        second.setResourceFile(other);
        QCOMPARE(second.frameCount(), 2);
        // The third file of the longer GIF has to be gone: the folder is replaced as a whole, not
        // written over file by file.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"wave0.png", "wave1.png"}));

        // A name of dots stays inside the extraction folder and leaves the other frames alone.
        const QString dots = writeGif(QStringLiteral("three/..gif"), 1);
        TGifEmbeddedInfo third;
        third.setResourceFile(dots);
        QCOMPARE(third.frameCount(), 1);
        // Without its suffix this name would lead to the gifExtract folder itself, and replacing
        // that would delete the frames of every other GIF. The name gif_ stands in for it.
        QVERIFY(third.getFrame(0).startsWith(GetTempWorkFolder() + QStringLiteral("gifExtract/gif_/")));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"wave0.png", "wave1.png"}));

        // A missing file stops the animation.
        gif.setResourceFile(fixtures() + QStringLiteral("gone.gif"));
        QVERIFY(!gif.isAnimating());
    }

    void frameCycleCallsTheHandler()
    {
        const QString path = writeGif(QStringLiteral("cycle/loop.gif"), 3);
        TGifEmbeddedInfo gif;
        gif.setResourceFile(path);
        // From here on only the explicit calls move the frame, so the sequence can be predicted.
        gif.stopTimer();
        gif.setObjectId(42);

        gif.nextFrame(); // nobody listens: the frame stays
        QCOMPARE(gif.frameIndex(), 0);

        // The spy counts as a listener, so the frame now advances.
        QSignalSpy spy(&gif, &TGifEmbeddedInfo::OnFrameChanged);
        for (int i = 0; i < 4; ++i)
            gif.nextFrame();
        QCOMPARE(spy.count(), 4);
        // Starting from frame 0 of three, four steps give 1, 2, then back to 0, then 1. The signal
        // carries the object id and the path of the new frame.
        const QList<int> expected = {1, 2, 0, 1};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(spy.at(i).at(0).toInt(), 42);
            QCOMPARE(spy.at(i).at(1).toString(), gif.getFrame(expected.at(i)));
        }
        QCOMPARE(gif.getFrameBitmap(), gif.getFrame(1));

        // The timer drives it, at the interval, also after the interval changes while running.
        spy.clear();
        gif.startTimer();
        // Changing the interval must neither stop a running timer nor need a restart.
        gif.setInterval(5);
        QVERIFY(gif.isAnimating());
        // The macro runs the event loop while it waits and returns as soon as the condition holds;
        // the 30 seconds are only an upper limit for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 30000);

        // A handler may stop the timer that calls it.
        connect(&gif, &TGifEmbeddedInfo::OnFrameChanged, &gif, [&gif] { gif.stopTimer(); });
        spy.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!gif.isAnimating(), 30000);
        const int ticks = spy.count();
        // Six times the interval of 5 ms, so a timer that was still running would show up as extra
        // signals.
        QTest::qWait(30);
        QCOMPARE(spy.count(), ticks);

        TEmbeddedInfos list;
        // A clone does not animate by itself; startGifs() has to start it.
        list.Add(gif.clone());
        list.startGifs();
        QVERIFY(embedded_cast<TGifEmbeddedInfo>(list.getEmbeddedInfo(0))->isAnimating());
        list.stopGifs();
        QVERIFY(!embedded_cast<TGifEmbeddedInfo>(list.getEmbeddedInfo(0))->isAnimating());
        list.startGifs(); // destroyed while running
    }

    // A tiny file can announce thousands of frames on a huge screen (1x1 frames on a 4000x4000
    // screen: 5,000 of them fit in about 100 KB). It is refused from its header, before any
    // frame is decoded or written.
    void gifPastTheLimitsIsRefused_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("side");
        QTest::newRow("5000 frames of 4000 x 4000") << 5000 << 4000;
        // The screen is tiny here, so the frame limit alone has to refuse the file.
        QTest::newRow("too many frames") << TGifEmbeddedInfo::kMaxFrames + 1 << 8;
        // A single frame, but 20000 x 20000 is 400 million pixels.
        QTest::newRow("one frame too large") << 1 << 20000;
        // Neither the frame count nor the screen side is the largest of these rows, but 30 x 4000
        // x 4000 adds up to 480 million pixels.
        QTest::newRow("too many pixels in all") << 30 << 4000;
    }
    void gifPastTheLimitsIsRefused()
    {
        QFETCH(int, frames);
        QFETCH(int, side);
        // The frames really are 1 x 1, so the file stays small while the header patched below
        // announces a large screen.
        QByteArray bytes = GifFixture::SolidFrames(frames, 1, 1);
        // The two sizes follow the six-byte signature as 16-bit values, low byte first: 4000 is
        // 0x0FA0 and is stored as A0 0F.
        for (int at : {6, 8}) { // the logical screen's width and height
            bytes[at] = char(side & 0xFF);
            bytes[at + 1] = char((side >> 8) & 0xFF);
        }
        QDir().mkpath(fixtures() + QStringLiteral("huge"));
        const QString path = fixtures() + QStringLiteral("huge/bomb.gif");
        QVERIFY(GifFixture::Write(path, bytes));

        TGifEmbeddedInfo gif;
        // Only stores the name, so even a GIF over the limits is accepted here; the refusal comes
        // with the extraction.
        gif.setResourceFileDeferred(path);
        QCOMPARE(gif.frameCount(), 0);
        // Written out by hand because the text of the error is checked as well: it has to name the
        // file.
        try {
            gif.extractFramesOnce();
            QFAIL("the GIF was extracted");
        } catch (const QbError &error) {
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
        QCOMPARE(gif.frameCount(), 0);
        // The direct setter extracts at once and so has to throw by itself.
        QVERIFY_THROWS_EXCEPTION(QbError, gif.setResourceFile(path));
        QVERIFY(!gif.isAnimating());
        QVERIFY(!QFileInfo::exists(TGifEmbeddedInfo::ExtractFolderFor(path)));
        QVERIFY(leftoverStaging().isEmpty());
    }

    // Naming a GIF decodes nothing; its frames come once, when asked for.
    void deferredGifExtractsOnce()
    {
        const QString path = writeGif(QStringLiteral("later/late.gif"), 3);
        TGifEmbeddedInfo gif;
        gif.setResourceFileDeferred(path);
        QCOMPARE(gif.frameCount(), 0);
        QVERIFY(!gif.isAnimating());
        QVERIFY(!QFileInfo::exists(TGifEmbeddedInfo::ExtractFolderFor(path)));
        gif.extractFramesOnce();
        QCOMPARE(gif.frameCount(), 3);
        QVERIFY(gif.framesExtracted());
        // With the folder gone, a second extraction would give itself away by creating it again.
        QVERIFY(DeleteFolder(TGifEmbeddedInfo::ExtractFolderFor(path)));
        gif.extractFramesOnce(); // done already: nothing is written again
        QVERIFY(!QFileInfo::exists(TGifEmbeddedInfo::ExtractFolderFor(path)));
        // Frames made on another thread are taken as they are.
        const QStringList made = TGifEmbeddedInfo::ExtractFrameFiles(path);
        // Naming another file drops the frames of the previous one. Naming the first file again
        // does not bring them back, so the count of three below comes from the list that is handed
        // over.
        gif.setResourceFileDeferred(QStringLiteral("/other.gif"));
        QCOMPARE(gif.frameCount(), 0);
        gif.setResourceFileDeferred(path);
        gif.setExtractedFrames(made);
        QCOMPARE(gif.frameCount(), 3);
        QCOMPARE(gif.getFrame(2), made.at(2));
    }

    void undecodableGifIsAnErrorAndLeavesNoFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("GIF? no, just text");
        // 13 bytes are the signature of 6 and the screen description of 7. The colour table
        // announced there and all the frames are missing.
        QTest::newRow("header only") << GifFixture::SolidFrames(2).left(13);
        QTest::newRow("empty") << QByteArray();
    }
    void undecodableGifIsAnErrorAndLeavesNoFrames()
    {
        QFETCH(QByteArray, bytes);
        const QString path = fixtures() + QStringLiteral("bad/broken.gif");
        QDir().mkpath(fixtures() + QStringLiteral("bad"));
        QVERIFY(GifFixture::Write(path, bytes));

        TGifEmbeddedInfo gif;
        // Gives the object a frame and a running timer, so the checks below show that a failed
        // load clears both.
        gif.addFrame(QStringLiteral("/old.png"));
        gif.startTimer();
        QVERIFY_THROWS_EXCEPTION(QbError, gif.setResourceFile(path));
        QCOMPARE(gif.frameCount(), 0);
        QVERIFY(!gif.isAnimating());
        QVERIFY(!QFileInfo::exists(TGifEmbeddedInfo::ExtractFolderFor(path)));
        QVERIFY(leftoverStaging().isEmpty());

        // A good GIF of the same name keeps its frames when the bad one fails.
        TGifEmbeddedInfo good;
        // Has the same file name as the bad GIF and therefore the same frame folder. The frames
        // survive only if the folder is replaced after decoding has succeeded.
        good.setResourceFile(writeGif(QStringLiteral("good/broken.gif"), 2));
        QCOMPARE(good.frameCount(), 2);
        QVERIFY_THROWS_EXCEPTION(QbError, gif.setResourceFile(path));
        QVERIFY(QFileInfo::exists(good.getFrame(0)) && QFileInfo::exists(good.getFrame(1)));
        QVERIFY(leftoverStaging().isEmpty());
        // The folder is shared by all rows of this test. If it stayed, the next row would find it
        // where it expects none.
        QVERIFY(DeleteFolder(TGifEmbeddedInfo::ExtractFolderFor(path)));
    }
};

// QTEST_MAIN also creates the application object that fonts and text drawing need. The moc output
// is included after it because the class is declared in this source file.
QTEST_MAIN(TestEmbeddedInfo)
#include "tst_embeddedinfo.moc"
