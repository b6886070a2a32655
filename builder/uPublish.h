// The build of one APK: template, data files, manifest, icons, zip and signature.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uMagazineResource.h"
#include "uPdfLinks.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class TLeftoverGuard;
class TUser;

// The steps of PublishBook, in their order, for progress reports.
enum class TPublishStep {
    SelectTemplate,
    CopyTemplate,
    PatchManifest,
    WriteImages,
    CopyIcons,
    WriteSearch,
    WriteCover,
    ZipFolder,
    MakeBundle, // only when a bundle is asked for
    SignApk, // only when an APK is asked for
    CleanUp,
};

class TPublish
{
public:
    // Book types: which template a build uses.
    static constexpr int kBookWithoutAds = 0;
    static constexpr int kBookWithAdMob = 1;

    // pages: the magazine's pages in order; neither they nor the cover are owned or changed.
    // settings: the settings object the build reads (the program's UserSettings by default).
    TPublish(const TImageInfoList &pages, const TCoverConfig &cover, const TUser *settings = nullptr);
    ~TPublish();
    TPublish(const TPublish &) = delete;
    TPublish &operator=(const TPublish &) = delete;

    // Called when each step starts.
    std::function<void(TPublishStep)> onStep;

    // Frees the current template and creates the one of bookType (0 or 1).
    void SelectTemplate(int bookType);
    // The folder the templates are taken from (the program folder's Resources/ by default).
    void setResourceRoot(const QString &root) { fResourceRoot = root; }
    TAppResource *bookResource() const { return fBookResource.get(); }
    // The build folder of the last PublishBook (empty before), so that a caller that stops a
    // build can remove it.
    QString buildFolder() const { return fBuildFolder; }

    // The app bundle (.aab) that PublishBook writes besides the APK, or instead of it when
    // PublishBook's destPath is empty; empty (the default): no bundle.
    void setBundlePath(const QString &path) { fBundlePath = path; }
    QString bundlePath() const { return fBundlePath; }

    // The whole build into destPath (and the bundle path); throws QbError with the text for the
    // user on failure. The build folder and the unsigned APK are removed after success and after
    // a failure; an APK or bundle that existed before is replaced only by a complete signed one,
    // and success is reported only for an APK that holds the app's manifest and code.
    void PublishBook(const QString &storeFile, const QString &storePassword, const QString &keyName,
                     const QString &keyPassword, const QString &destPath, const QString &packagePrefix, int bookType,
                     const QString &publishId);
    void SignApk(const QString &storeFile, const QString &storePassword, const QString &keyName,
                 const QString &keyPassword, const QString &apkFile, const QString &destPath);
    // The signed app bundle of the unsigned APK: its manifest and resources converted to
    // protocol-buffer form by Tools/aapt2, laid out as the base module, jar-signed with the
    // (upload) key. The unsigned APK stays. Throws QbError.
    void MakeBundle(const QString &storeFile, const QString &storePassword, const QString &keyName,
                    const QString &keyPassword, const QString &unsignedApk, const QString &bundlePath);

    // ---- the template's manifest ----
    // A copy of the template manifest in the build's own scratch folder with the version code
    // written in; answers that folder, or empty on failure (reason says why).
    QString PrepareManifest(const QString &root, QString *reason = nullptr);
    // The prepared manifest with package name, application name, shown name and version name,
    // written as buildFolder/AndroidManifest.xml. Throws message 81 with the reason.
    void PatchManifest(const QString &root, const QString &buildFolder);
    // The package name of the manifest: the prefix without blanks, a point, the name.
    QString PackageName() const;

    // ---- data files ----
    void WriteImages(const QString &assetsFolder, const QString &publishId);
    // Asset names of the copied object media, by object (copies never get them as their
    // fields: setting media paths on page objects has side effects such as GIF extraction).
    struct TObjectAssets {
        std::unordered_map<const TEmbeddedInfo *, QString> resourceFile;
        std::unordered_map<const TEmbeddedInfo *, QString> previewImage;
        // The picture of the first page, a PDF page, that the app shows until pdf.js has drawn it.
        QString firstPagePicture;
    };
    void WriteImagesXml(const TImageInfoList &pages, const QString &xmlPath, const TLinkResponseList &links,
                        const QString &publishId, const TObjectAssets &assets = TObjectAssets()) const;
    void WriteCover(const QString &coverXmlPath);
    void DropLibFolder(const QString &assetsFolder, const TImageInfoList &pages);
    void CopyIcons(const QString &buildFolder);
    // The http: hosts the app itself loads media from (web pictures, sound, video, GIFs of
    // objects not deleted), lower case, each once, in page order. Links need none: they open
    // in the browser.
    static QStringList CleartextHosts(const TImageInfoList &pages);
    // Replaces the template's network security configuration (no cleartext) with one that
    // allows cleartext to exactly the CleartextHosts, when there are any.
    void WriteNetworkSecurityConfig(const QString &buildFolder);
    // The unsigned APK's path, empty when none was made (reason says why). It is named like
    // destPath and lies in UnsignedApkFolder(buildFolder), never inside the folder it packs.
    QString ZipFolder(const QString &buildFolder, const QString &destPath, QString *reason = nullptr);
    static QString UnsignedApkFolder(const QString &buildFolder);

    // ---- PDF links and search text ----
    void ParsePdfLinks(const TImageInfoList &pages, TLinkResponseList &links);
    static TLinkResponseList LinksOfPage(const TLinkResponseList &links, int position);
    // Writes "contents.xml" (root "contents", one "entry" per outline entry of the magazine's
    // PDFs whose page is in the magazine: attributes page (0-based position) and level, the
    // title as text). True when it was written; nothing is written without entries.
    bool WriteContents(const QString &contentsPath);
    static int FindPdfPage(const TImageInfoList &pages, const QString &pdfPath, int pageNumber);
    void WriteSearch(const QString &searchPath);

    // ---- files and pictures ----
    // 0 on success, otherwise a system error number; throws message 93 when source is missing.
    static int CopyAssetFile(const QString &source, const QString &target);
    // The picture as PNG, or, when no reader takes it, its bytes unchanged. Throws message 93
    // when source is missing.
    static bool ConvertToPng(const QString &source, const QString &target);
    // The cover and the icons must decode whole within the picture size limit: throws message
    // 93 when source is missing, otherwise a QbError naming the file.
    static void RequirePicture(const QString &source);
    // A Hermite-resized JPEG of the picture, PageThumbnailSize large, decoded at a reduced
    // size; written whole or not at all.
    static bool MakePageThumbnail(const QString &source, const QString &target);
    // The thumbnail from the cache in cacheFolder, made there first when the picture (by path,
    // size and modification time) has none yet. An empty cacheFolder makes it directly.
    static bool MakeCachedThumbnail(const QString &source, const QString &target, const QString &cacheFolder);
    // Writes target from the cache entry that keyHead, the source file's path, size and
    // modification time, and keyTail name, calling make(entry) first when there is none yet;
    // when the cache fails, make(target) writes it directly. A source changed in place gets a
    // new entry. The source must exist.
    static bool MakeThroughCache(const QString &source, const QByteArray &keyHead, const QByteArray &keyTail,
                                 const QString &target, const QString &cacheFolder,
                                 const std::function<bool(const QString &)> &make);
    // The work folder's thumbnail cache, created when needed, without the entries no build
    // took for kThumbnailCacheDays; empty when it cannot be made.
    static QString ThumbnailCacheFolder();
    // The strip draws a thumbnail at two thirds to seven eighths of its size, where the ringing
    // of quality 75 is not to be seen; it takes a quarter fewer bytes than 85.
    static constexpr int kThumbnailQuality = 75;
    // Cached thumbnails no build took for this long are removed.
    static constexpr int kThumbnailCacheDays = 90;
    // The page's shape fitted into 240 x 300 pixels.
    static QSize PageThumbnailSize(const QSize &page);
    // A stored colour (red in the low byte) as the app's signed ARGB value, fully opaque.
    static qint32 ToArgb(qint32 color);
    static bool IsPdfPage(const TImageInfo &page);

private:
    // Page pictures are fitted (or copied) and thumbnails made on worker threads from the
    // start of the build on, since they are the build's costliest work; WriteImages collects them.
    struct TPageJobs;
    void StartPageJobs(const QString &assetsFolder);

    const TUser &settings() const { return *fSettings; }
    // A folder of this build alone for the files it writes besides its data (the prepared
    // manifest, the requests to the PDF library and their answers), so that builds and
    // previews running at the same time never read each other's; removed with the build.
    QString ScratchFolder();
    void step(TPublishStep s) const
    {
        if (onStep)
            onStep(s);
    }

    std::unique_ptr<TAppResource> fBookResource;
    std::unique_ptr<TPageJobs> fPageJobs;
    std::unique_ptr<TLeftoverGuard> fScratch;
    QString fResourceRoot;
    QString fBuildFolder;
    QString fBundlePath;
    TImageInfoList FimagePool;
    const TCoverConfig &FcoverConfig;
    const TUser *fSettings;
};
