#pragma once
// Interactive objects placed on a magazine page (link areas, text boxes, images, audio,
// video, animated GIFs) and the per-page list that owns them.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class QImage;
class QTimer;

// Stored as a number in the project file and the app data: the values are fixed.
enum class TEmbeddedKind : quint8 {
    Link = 0,
    Text = 1,
    Image = 2,
    Audio = 3,
    Video = 4,
    Gif = 5,
};

enum TEmbeddedLinkType : quint8 {
    elk_page = 0,
    elk_web = 1
};
enum TEmbeddedResourceType : quint8 {
    ert_FromFile = 0,
    ert_FromWeb = 1
};

// Colour values keep the stored layout: red in the low byte, then green, then blue.
constexpr qint32 kColorWhite = 0xFFFFFF;
constexpr qint32 kColorBlack = 0;

// Click types of an image object.
constexpr quint8 kClickNone = 255;
constexpr quint8 kClickPage = 0;
constexpr quint8 kClickWeb = 1;

class TEmbeddedInfo
{
public:
    TEmbeddedInfo() = default;
    virtual ~TEmbeddedInfo() = default;
    TEmbeddedInfo(const TEmbeddedInfo &) = delete;
    TEmbeddedInfo &operator=(const TEmbeddedInfo &) = delete;

    virtual TEmbeddedKind kind() const = 0;
    // A new object of the same class filled by that class's Copy.
    virtual std::unique_ptr<TEmbeddedInfo> clone() const = 0;

    // Positions, sizes, transparency and isDelete; never objectId (a view handle).
    void Copy(const TEmbeddedInfo &other);

    double left() const { return Fleft; }
    void setLeft(double v) { Fleft = v; }
    double top() const { return Ftop; }
    void setTop(double v) { Ftop = v; }
    double width() const { return Fwidth; }
    void setWidth(double v) { Fwidth = v; }
    double height() const { return Fheight; }
    void setHeight(double v) { Fheight = v; }
    double parent_width() const { return Fparent_width; }
    void setParent_width(double v) { Fparent_width = v; }
    double parent_height() const { return Fparent_height; }
    void setParent_height(double v) { Fparent_height = v; }
    bool isDelete() const { return FisDelete; }
    void setIsDelete(bool v) { FisDelete = v; }
    // Opacity in percent despite the name: 100 opaque, 0 invisible.
    qint32 transparency() const { return Ftransparency; }
    void setTransparency(qint32 v) { Ftransparency = v; }
    qint32 objectId() const { return FobjectId; }
    void setObjectId(qint32 v) { FobjectId = v; }

private:
    double Fleft = 0;
    double Ftop = 0;
    double Fwidth = 0;
    double Fheight = 0;
    double Fparent_width = 0;
    double Fparent_height = 0;
    bool FisDelete = false;
    qint32 Ftransparency = 100;
    qint32 FobjectId = 0;
};

class TTextEmbeddedInfo : public TEmbeddedInfo
{
public:
    TTextEmbeddedInfo();
    TEmbeddedKind kind() const override { return TEmbeddedKind::Text; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    void Copy(const TTextEmbeddedInfo &other);

    // PNG image of the text, w x h pixels; without fillBackground everything but the text is
    // transparent. Throws QbError when the image cannot be encoded.
    QByteArray drawText(int width, int height) const;

    // Font family that fontType stands for; empty for values outside 0..2.
    static QString FontFamilyOf(qint32 fontType);

    QString text() const { return Ftext; }
    void setText(const QString &v) { Ftext = v; }
    qint32 fontType() const { return FfontType; }
    void setFontType(qint32 v) { FfontType = v; }
    QString fontFile() const { return FfontFile; }
    void setFontFile(const QString &v) { FfontFile = v; }
    bool fillBackground() const { return FfillBackground; }
    void setFillBackground(bool v) { FfillBackground = v; }
    qint32 fontSize() const { return FfontSize; }
    void setFontSize(qint32 v) { FfontSize = v; }
    bool Italic() const { return FItalic; }
    void setItalic(bool v) { FItalic = v; }
    qint32 backgroundColor() const { return FbackgroundColor; }
    void setBackgroundColor(qint32 v) { FbackgroundColor = v; }
    qint32 fontColor() const { return FfontColor; }
    void setFontColor(qint32 v) { FfontColor = v; }
    bool Bold() const { return FBold; }
    void setBold(bool v) { FBold = v; }
    bool Underline() const { return FUnderline; }
    void setUnderline(bool v) { FUnderline = v; }

private:
    QString Ftext;
    qint32 FfontType = 0;
    QString FfontFile;
    bool FfillBackground = false;
    qint32 FfontSize = 12;
    bool FItalic = false;
    qint32 FbackgroundColor = kColorWhite;
    qint32 FfontColor = kColorBlack;
    bool FBold = false;
    bool FUnderline = false;
};

class TLinkEmbeddedInfo : public TEmbeddedInfo
{
public:
    TEmbeddedKind kind() const override { return TEmbeddedKind::Link; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    void Copy(const TLinkEmbeddedInfo &other);

    TEmbeddedLinkType linkType() const { return FlinkType; }
    void setLinkType(TEmbeddedLinkType v) { FlinkType = v; }
    // elk_page: 0-based page index as decimal text; elk_web: the address.
    QString linkDest() const { return FlinkDest; }
    void setLinkDest(const QString &v) { FlinkDest = v; }

private:
    TEmbeddedLinkType FlinkType = elk_web;
    QString FlinkDest;
};

class TImageEmbeddedInfo : public TEmbeddedInfo
{
public:
    TEmbeddedKind kind() const override { return TEmbeddedKind::Image; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    void Copy(const TImageEmbeddedInfo &other);

    TEmbeddedResourceType resourceType() const { return FresourceType; }
    void setResourceType(TEmbeddedResourceType v) { FresourceType = v; }
    QString resourceFile() const { return FresourceFile; }
    void setResourceFile(const QString &v) { FresourceFile = v; }
    // kClickNone, kClickPage or kClickWeb.
    quint8 clickType() const { return FclickType; }
    void setClickType(quint8 v) { FclickType = v; }
    QString clickDesc() const { return FclickDesc; }
    void setClickDesc(const QString &v) { FclickDesc = v; }

private:
    TEmbeddedResourceType FresourceType = ert_FromFile;
    QString FresourceFile;
    quint8 FclickType = kClickNone;
    QString FclickDesc;
};

class TAudioEmbeddedInfo : public TEmbeddedInfo
{
public:
    TEmbeddedKind kind() const override { return TEmbeddedKind::Audio; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    void Copy(const TAudioEmbeddedInfo &other);

    TEmbeddedResourceType resourceType() const { return FresourceType; }
    void setResourceType(TEmbeddedResourceType v) { FresourceType = v; }
    QString resourceFile() const { return FresourceFile; }
    void setResourceFile(const QString &v) { FresourceFile = v; }

private:
    TEmbeddedResourceType FresourceType = ert_FromFile;
    QString FresourceFile;
};

class TVideoEmbeddedInfo : public TEmbeddedInfo
{
public:
    TEmbeddedKind kind() const override { return TEmbeddedKind::Video; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    void Copy(const TVideoEmbeddedInfo &other);

    TEmbeddedResourceType resourceType() const { return FresourceType; }
    void setResourceType(TEmbeddedResourceType v) { FresourceType = v; }
    QString resourceFile() const { return FresourceFile; }
    void setResourceFile(const QString &v) { FresourceFile = v; }
    QString previewImage() const { return FpreviewImage; }
    // Rebuilds the merged image when the path changes to an existing file; throws QbError
    // when that file cannot be read as an image (the path stays stored).
    void setPreviewImage(const QString &v);

    // The image the page view shows for the video (the composed preview, or the default
    // video picture); may build the composed preview when its file has disappeared.
    QString mergedImage();
    void setMergedImage(const QString &v) { FmergedImage = v; }
    // The merged picture's path as set, empty when none was made; builds nothing.
    QString mergedImageFile() const { return FmergedImage; }
    // Composes the preview image with the play button and writes it as PNG. Throws QbError.
    void buildMergedImage();

private:
    TEmbeddedResourceType FresourceType = ert_FromFile;
    QString FresourceFile;
    QString FpreviewImage;
    QString FmergedImage;
};

// Lays the play button over the preview: a square of side H div 3, centred.
QImage ComposeVideoPreview(const QImage &preview, const QImage &playButton);

class TGifEmbeddedInfo : public QObject, public TEmbeddedInfo
{
    Q_OBJECT
public:
    explicit TGifEmbeddedInfo(QObject *parent = nullptr);
    ~TGifEmbeddedInfo() override;

    TEmbeddedKind kind() const override { return TEmbeddedKind::Gif; }
    std::unique_ptr<TEmbeddedInfo> clone() const override;
    // Takes resourceFile (without extracting), interval and the frame paths; no timer, no
    // connections.
    void Copy(const TGifEmbeddedInfo &other);

    QString resourceFile() const { return FresourceFile; }
    // Existing file: extracts its frames and starts the timer; otherwise stops the timer.
    // Throws QbError when the GIF cannot be decoded or is past the limits below; then no
    // frames are kept.
    void setResourceFile(const QString &v);
    // Names the GIF without decoding it (a project load must not wait for a GIF of thousands
    // of frames): forgets the frames of another file and stops the timer. The frames follow
    // from extractFramesOnce when a page shows the GIF.
    void setResourceFileDeferred(const QString &v);
    qint32 interval() const { return Finterval; }
    void setInterval(qint32 v);
    qint32 frameIndex() const { return FframeIndex; }

    void startTimer();
    void stopTimer();
    bool isAnimating() const { return Ftimer != nullptr; }

    int frameCount() const { return Fframes.size(); }
    QString getFrame(int index) const;
    QString getFrameBitmap() const;
    void addFrame(const QString &path) { Fframes.append(path); }
    void clearFrame() { Fframes.clear(); }

    // Splits the GIF into PNG frame files under the temporary work folder's "gifExtract/" and
    // takes them as the frames. Throws QbError; on failure the frame list is empty and no
    // partial folder is left.
    void extractFrames(const QString &file);
    // extractFrames(resourceFile()) unless that has been done or the file does not exist.
    void extractFramesOnce();
    // The work of extractFrames without touching the object, for a worker thread: the frame
    // files, in order. A GIF past the limits below is refused with a QbError before any frame
    // is decoded.
    static QStringList ExtractFrameFiles(const QString &file);
    // Takes frame files made by ExtractFrameFiles (on the object's thread).
    void setExtractedFrames(const QStringList &frames);
    bool framesExtracted() const { return FframesExtracted; }
    static constexpr int kMaxFrames = 1000;
    static constexpr qint64 kMaxTotalPixels = qint64(400) * 1000 * 1000;

    // Timer handler: advances to the next frame when someone listens to OnFrameChanged.
    void nextFrame();

    // Folder the frames of the given GIF go to (shared by GIFs of the same base name).
    static QString ExtractFolderFor(const QString &file);

signals:
    void OnFrameChanged(qint32 objectId, const QString &frameFile);

private:
    QString FresourceFile;
    std::unique_ptr<QTimer> Ftimer;
    qint32 FframeIndex = 0;
    QStringList Fframes;
    qint32 Finterval = 100;
    bool FinTick = false;
    bool FframesExtracted = false;
};

// A new object with the defaults of the given kind; nullptr for a number outside 0..5.
std::unique_ptr<TEmbeddedInfo> CreateEmbeddedInfo(int kind);

// Where an object's media are read from, files or web addresses as stored: the picture, the
// sound, the video and its still, the GIF. Links and texts have none.
QStringList MediaSources(const TEmbeddedInfo &object);

// The objects of one page. Positions equal the page view's object handles while the page is
// shown, so deleting an object that is not the last only marks it deleted.
class TEmbeddedInfos
{
public:
    TEmbeddedInfos() = default;
    ~TEmbeddedInfos();
    TEmbeddedInfos(const TEmbeddedInfos &) = delete;
    TEmbeddedInfos &operator=(const TEmbeddedInfos &) = delete;

    // Appends and takes ownership; returns the new position (-1 for a null object).
    int Add(std::unique_ptr<TEmbeddedInfo> info);
    // Entries, deleted ones included.
    int Count() const { return int(Finfos.size()); }
    TEmbeddedInfo *getEmbeddedInfo(int index) const;
    // The kind as a number, -1 outside the list.
    int getEmbeddedType(int index) const;
    // True unless the object is marked deleted; false outside the list.
    bool Exists(int index) const;
    // The last object is destroyed; any other is only marked deleted. Ignored outside the list.
    void Delete(int index);
    // Destroys the object at the position and puts the new one there. The kind of a position
    // never changes: a null object, another kind or a position outside the list is refused
    // (false) and the new object is destroyed.
    bool Replace(int index, std::unique_ptr<TEmbeddedInfo> info);
    void Clear();
    // Appends a deep copy of every entry of the other list.
    void Copy(const TEmbeddedInfos &other);
    void startGifs();
    void stopGifs();

private:
    std::vector<std::unique_ptr<TEmbeddedInfo>> Finfos;
};

// Typed access for callers that have checked the kind.
template <typename T> T *embedded_cast(TEmbeddedInfo *info)
{
    return dynamic_cast<T *>(info);
}
