#pragma once
// Magazine pages and the program-wide pool that owns them.

#include "uEmbeddedInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Resource types of a page.
constexpr qint32 kPageFromImage = 0; // shipped as an image
constexpr qint32 kPageFromPdf = 1; // belongs to a PDF shipped whole

class TImageInfo
{
public:
    TImageInfo() = default;
    TImageInfo(const TImageInfo &) = delete;
    TImageInfo &operator=(const TImageInfo &) = delete;

    // resourceType, resourceFile, resourceIndex, searchText and a deep copy of the objects
    // (appended to this page's own); never the image, audio or build-only names.
    void Copy(const TImageInfo &source);

    qint32 resourceType() const { return FresourceType; }
    void setResourceType(qint32 v) { FresourceType = v; }
    QString resourceImage() const { return FresourceImage; }
    void setResourceImage(const QString &v) { FresourceImage = v; }
    // The picture that shows the page is not there (moved disk, renamed folder). Such a page
    // keeps its place and everything stored with it; only its picture cannot be shown or built.
    bool pictureMissing() const;
    QString resourceFile() const { return FresourceFile; }
    void setResourceFile(const QString &v) { FresourceFile = v; }
    qint32 resourceIndex() const { return FresourceIndex; }
    void setResourceIndex(qint32 v) { FresourceIndex = v; }
    QString audioFile() const { return FaudioFile; }
    void setAudioFile(const QString &v) { FaudioFile = v; }
    TEmbeddedInfos &embeddedInfos() { return FembeddedInfos; }
    const TEmbeddedInfos &embeddedInfos() const { return FembeddedInfos; }
    // Build copies only: names inside the app.
    QString thumbnailPath() const { return FthumbnailPath; }
    void setThumbnailPath(const QString &v) { FthumbnailPath = v; }
    QString fileInApk() const { return FfileInApk; }
    void setFileInApk(const QString &v) { FfileInApk = v; }
    QString audioInApk() const { return FaudioInApk; }
    void setAudioInApk(const QString &v) { FaudioInApk = v; }
    QString searchText() const { return FsearchText; }
    void setSearchText(const QString &v) { FsearchText = v; }

private:
    qint32 FresourceType = kPageFromImage;
    QString FresourceImage;
    QString FresourceFile;
    qint32 FresourceIndex = 0;
    QString FaudioFile;
    TEmbeddedInfos FembeddedInfos;
    QString FthumbnailPath;
    QString FfileInApk;
    QString FaudioInApk;
    QString FsearchText;
};

// Non-owning page references in magazine order (what a build and a save read).
using TImageInfoList = std::vector<TImageInfo *>;

// Owns the pages put into it. Anything that keeps page references listens to
// aboutToClear and drops them before the pages are destroyed.
class TImageInfoPool : public QObject
{
    Q_OBJECT
public:
    TImageInfoPool() = default;
    ~TImageInfoPool() override;

    // Appends the page and takes ownership; returns the page.
    TImageInfo *put(std::unique_ptr<TImageInfo> page);
    // The pages in insertion order.
    const TImageInfoList &list() const { return Flist; }
    int count() const { return int(Flist.size()); }
    bool contains(const TImageInfo *page) const;
    // Destroys every page.
    void Clear();

signals:
    void aboutToClear();

private:
    std::vector<std::unique_ptr<TImageInfo>> FimageInfos;
    TImageInfoList Flist;
};

// The program-wide pool, created on first use.
TImageInfoPool &ImagePool();
// Destroys the program-wide pool with all its pages.
void FreeImagePool();

// The page record for the path at position index of a list of added pages: an image file
// (empty sourceFile) is its own resource; pages of a PDF name the PDF and their position.
std::unique_ptr<TImageInfo> MakePageRecord(const QString &imagePath, int index, qint32 resourceType,
                                           const QString &sourceFile);
