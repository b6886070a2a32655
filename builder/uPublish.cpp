/*
 * Builds an Android app from a list of magazine pages. PublishBook copies a template into a build
 * folder, patches its manifest, adds the media and the XML files that describe them, zips the
 * folder and makes a signed APK, an app bundle or both from that zip. Page pictures and thumbnails
 * are made on a thread pool that starts before the template is copied; the results wait in
 * fPageJobs until WriteImages collects them by page position. A step that fails throws QbError
 * with the text for the user, and guards then stop the workers and remove the folders.
 */
#include "uPublish.h"

#include "uApkZip.h"
#include "uBuildCheck.h"
#include "uGlobal.h"
#include "uHermite.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uLeftovers.h"
#include "uManifestPatch.h"
#include "uPageFit.h"
#include "uPagePicture.h"
#include "uPdfLib.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <optional>

#include <sys/time.h>
#include <unistd.h>

namespace {

// Callers take 0 for success, so a failure that left no errno is reported as EIO.
int lastError()
{
    return errno ? errno : EIO;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString coverFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Accepts blanks around the number, so " 12 " gives 12; an empty text, other characters or a value
// outside the range of int throw.
int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw QbError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A page job's result; a build that is cancelled meanwhile stops waiting within 50 ms (fitting
// a long magazine's pictures takes minutes).
template <typename T> T awaitJob(const QFuture<T> &job)
{
    // Calling result() at once would block until the job ends, with no chance to notice a cancel.
    // The future must belong to a started job: an empty one counts as finished but has no result
    // to return.
    while (!job.isFinished()) {
        CheckCancelled();
        QThread::msleep(50);
    }
    return job.result();
}

} // namespace

// The work in progress for one assets folder. Both lists are indexed by the page's position from
// 0, while the file names count from 1, so entry 0 belongs to image1 and thumbnail1.
struct TPublish::TPageJobs {
    // Ends in a slash. WriteImages compares it with its own folder to tell whether these jobs
    // write where it will look for the files.
    QString folder;
    // Each job reads a page picture and writes a file, so twice as many threads as cores
    // keep the cores busy while some wait for the disk.
    QThreadPool pool;
    struct TPicture {
        QString name; // the asset written
        QString error; // the text for the user when it failed
    };
    // A PDF page holds an empty future here, which keeps the index equal to the page position; it
    // must not be waited for.
    std::vector<QFuture<TPicture>> pictures; // by page position; not started for PDF pages
    std::vector<QFuture<bool>> thumbnails; // by page position; none when no thumbnails are made
    std::optional<QFuture<bool>> firstPagePicture; // only when the first page is a PDF page shipped whole
    // Jobs not yet started are dropped (a failed or stopped build waits for no more than the
    // ones running); no job is still writing once these are gone.
    ~TPageJobs()
    {
        // The queue is cleared first, since waitForDone would otherwise run everything still in
        // it.
        pool.clear();
        pool.waitForDone();
    }
};

// Queues the slow picture work and returns without waiting. Settings and page data are read here,
// on the calling thread, and the lambdas capture copies of them, so a worker touches neither this
// object nor the page list.
void TPublish::StartPageJobs(const QString &assetsFolder)
{
    // Ends the jobs of an earlier call before new ones start, so that two sets never write the
    // same files.
    fPageJobs.reset();
    // Held locally until everything is queued: if a line below throws, the destructor stops the
    // jobs already started and fPageJobs stays empty.
    auto jobs = std::make_unique<TPageJobs>();
    jobs->folder = IncludeSlash(assetsFolder);
    QDir().mkpath(jobs->folder);
    jobs->pool.setMaxThreadCount(2 * QThread::idealThreadCount());
    const TPageFit fit = TPageFit::FromSettings(settings());
    const bool thumbnails = settings().createThumbnail == 0;
    // Fetched once for all pages, because ThumbnailCacheFolder also goes through the whole folder
    // to remove old entries.
    const QString cache = thumbnails ? ThumbnailCacheFolder() : QString();
    // First: one page drawn large takes longer than many thumbnails.
    if (!FimagePool.empty() && FimagePool[0]->resourceType() != kPageFromImage) {
        const QString pdf = FimagePool[0]->resourceFile(), target = jobs->folder + QLatin1String(kFirstPagePicture);
        const int index = FimagePool[0]->resourceIndex();
        // With thumbnails switched off the cache folder has not been fetched yet, but the first
        // page's picture is still kept there.
        const QString pictureCache = thumbnails ? cache : ThumbnailCacheFolder();
        jobs->firstPagePicture = QtConcurrent::run(&jobs->pool, [pdf, index, target, pictureCache] {
            return WritePdfPagePicture(pdf, index, target, pictureCache);
        });
    }
    // Page by page, so that WriteImages, which takes the pictures in order, waits the least.
    for (size_t i = 0; i < FimagePool.size(); ++i) {
        const TImageInfo &page = *FimagePool[i];
        const QString source = page.resourceImage();
        if (page.resourceType() == kPageFromImage) {
            // The stem has no extension: WritePagePicture returns the name it wrote, and that name
            // is what goes into images.xml.
            const QString stem = jobs->folder + QStringLiteral("image%1").arg(i + 1);
            jobs->pictures.push_back(QtConcurrent::run(&jobs->pool, [source, stem, fit] {
                TPageJobs::TPicture result;
                try {
                    result.name = WritePagePicture(source, stem, fit);
                } catch (const QbError &e) {
                    // The text is stored rather than thrown on the worker, so that WriteImages can
                    // throw it on the build's own thread when it reaches this page.
                    result.error = e.text();
                }
                return result;
            }));
        } else {
            jobs->pictures.emplace_back();
        }
        // Pages of both kinds get a thumbnail, drawn from the page's picture file and not from the
        // PDF.
        if (thumbnails) {
            const QString target = jobs->folder + QStringLiteral("thumbnail%1.jpg").arg(i + 1);
            jobs->thumbnails.push_back(QtConcurrent::run(
                &jobs->pool, [source, target, cache] { return MakeCachedThumbnail(source, target, cache); }));
        }
    }
    fPageJobs = std::move(jobs);
}

TPublish::TPublish(const TImageInfoList &pages, const TCoverConfig &cover, const TUser *settings)
    : FimagePool(pages), FcoverConfig(cover), fSettings(settings ? settings : UserSettings.get())
{
    // Checked once here, so that the other methods can use settings() without testing for null.
    if (!fSettings)
        throw QbError(QStringLiteral("No settings to build with"));
}

// Defined here because destroying fPageJobs needs the complete TPageJobs, which is known only in
// this file.
TPublish::~TPublish() = default;

// Creates the folder on the first call and returns the same one afterwards, with a slash at the
// end. PrepareManifest and the PDF request files share it, so their file names must differ.
QString TPublish::ScratchFolder()
{
    if (!fScratch) {
        // Reserved like the build folder, so that a killed build's scratch goes at the next start.
        QDir().mkpath(GetTempWorkFolder());
        auto folder = std::make_unique<TLeftoverGuard>(GetTempWorkFolder(), QStringLiteral("scratch"));
        // mkdir fails when the folder already exists, so the scratch folder starts out empty.
        // fScratch is set only after it succeeded; after a failure the next call tries again.
        if (!QDir().mkdir(folder->path()))
            throw QbError(QStringLiteral("The folder \"%1\" cannot be created.").arg(folder->path()));
        fScratch = std::move(folder);
    }
    return IncludeSlash(fScratch->path());
}

void TPublish::SelectTemplate(int bookType)
{
    // Cleared first, so that an unknown type leaves no template from an earlier call; PublishBook
    // takes the null for an error.
    fBookResource.reset();
    if (bookType == kBookWithoutAds)
        fBookResource = std::make_unique<TZodeZevizeraResource>(fResourceRoot);
    else if (bookType == kBookWithAdMob)
        fBookResource = std::make_unique<TZodeZevizeraAdMobResource>(fResourceRoot);
}

// Runs the steps in a fixed order: the manifest, icons and network configuration replace files
// that the template copy brought, so they come after it, and everything must lie in the build
// folder before ZipFolder packs it. An empty destPath asks for a bundle alone and an empty
// fBundlePath for an APK alone; one of them must be set.
void TPublish::PublishBook(const QString &storeFile, const QString &storePassword, const QString &keyName,
                           const QString &keyPassword, const QString &destPath, const QString &packagePrefix,
                           int bookType, const QString &publishId)
{
    Q_UNUSED(packagePrefix) // the manifest step reads the same value from the settings
    if (destPath.isEmpty() && fBundlePath.isEmpty())
        throw QbError(QStringLiteral("Neither an APK nor an app bundle to write"));
    step(TPublishStep::SelectTemplate);
    SelectTemplate(bookType);
    if (!fBookResource)
        throw QbError(QStringLiteral("Unknown book type %1").arg(bookType));

    step(TPublishStep::CopyTemplate);
    // A failed build leaves nothing behind: the folder holds links to the media and, after
    // the zip step, the unsigned APK beside it; the guard removes both, and when the build is
    // killed, the next start does.
    QDir().mkpath(GetTempWorkFolder());
    const TLeftoverGuard leftovers(GetTempWorkFolder(), fBookResource->BookFolder());
    const QString buildFolder = leftovers.path() + QLatin1Char('/');
    fBuildFolder = buildFolder;
    QDir().mkpath(buildFolder);
    const QString assets = buildFolder + QStringLiteral("assets/");
    // Declared after leftovers and therefore destroyed before it: when a step throws, the workers
    // have stopped writing before the guard removes the folder they write to.
    struct StopPageJobs {
        std::unique_ptr<TPageJobs> &jobs;
        ~StopPageJobs() { jobs.reset(); }
    } stopPageJobs{fPageJobs};
    // Started ahead of the template copy so that the pictures are made while the copying and the
    // manifest step run.
    StartPageJobs(assets);
    if (!fBookResource->ValidateClasses(1))
        throw QbError(Msg(55));
    if (!fBookResource->CopyResources(buildFolder, 1))
        throw QbError(Msg(71));

    step(TPublishStep::PatchManifest);
    PatchManifest(fBookResource->getRootPath(), buildFolder);

    step(TPublishStep::WriteImages);
    QDir().mkpath(assets);
    WriteImages(assets, publishId);

    step(TPublishStep::CopyIcons);
    CopyIcons(buildFolder);
    WriteNetworkSecurityConfig(buildFolder);

    step(TPublishStep::WriteSearch);
    WriteSearch(assets + QStringLiteral("search.xml"));
    WriteContents(assets + QStringLiteral("contents.xml"));

    step(TPublishStep::WriteCover);
    WriteCover(assets + QStringLiteral("cover.xml"));

    step(TPublishStep::ZipFolder);
    // A bundle at "book.aab" gives an unsigned APK named "book.aab.apk". ZipFolder and
    // ApkHoldsAppCode both fill the reason, which is added to the message below when there is one.
    QString reason;
    // A build of the bundle alone names its unsigned APK after the bundle.
    const QString unsignedApk =
        ZipFolder(buildFolder, destPath.isEmpty() ? fBundlePath + QStringLiteral(".apk") : destPath, &reason);
    if (unsignedApk.isEmpty() || !ApkHoldsAppCode(unsignedApk, &reason))
        throw QbError(reason.isEmpty() ? Msg(65) : Msg(65) + QLatin1Char('\n') + reason);

    // Bundle and APK are both made from the same unsigned APK, so one zip step serves either or
    // both.
    if (!fBundlePath.isEmpty()) {
        step(TPublishStep::MakeBundle);
        MakeBundle(storeFile, storePassword, keyName, keyPassword, unsignedApk, fBundlePath);
    }
    if (!destPath.isEmpty()) {
        step(TPublishStep::SignApk);
        SignApk(storeFile, storePassword, keyName, keyPassword, unsignedApk, destPath);
        // The check made before signing is repeated on the finished file, as that is the one the
        // user gets.
        if (!ApkHoldsAppCode(destPath, &reason))
            throw QbError(Msg(65) + QLatin1Char('\n') + reason);
    } else {
        QFile::remove(unsignedApk);
    }

    // The unsigned APK lies in a folder beside the build folder, not inside it, so each of the two
    // needs its own delete.
    step(TPublishStep::CleanUp);
    DeleteFolder(buildFolder);
    DeleteFolder(UnsignedApkFolder(buildFolder));
}

// For example "work/book/" gives "work/book.unsigned/". The slash must go first, or the suffix
// would name a folder inside the build folder.
QString TPublish::UnsignedApkFolder(const QString &buildFolder)
{
    return ExcludeSlash(buildFolder) + QStringLiteral(".unsigned/");
}

void TPublish::SignApk(const QString &storeFile, const QString &storePassword, const QString &keyName,
                       const QString &keyPassword, const QString &apkFile, const QString &destPath)
{
    TJarSigner signer;
    signer.signApkFile(storeFile, storePassword, keyName, keyPassword, apkFile, destPath);
}

// Works in three stages, each with its own file: aapt2 turns the unsigned APK into a ".proto.zip",
// ProtoApkToBundle turns that into a ".part" file, and signing that writes bundlePath. The
// unsigned APK is only read, because PublishBook may still sign it afterwards.
void TPublish::MakeBundle(const QString &storeFile, const QString &storePassword, const QString &keyName,
                          const QString &keyPassword, const QString &unsignedApk, const QString &bundlePath)
{
    const QString tools = GetExeFolder() + QStringLiteral("Tools/");
    const QString aapt2 = tools + QStringLiteral("aapt2");
    if (!QFileInfo::exists(aapt2))
        throw QbError(QStringLiteral("%1 is missing: Android's resource tool aapt2 makes the app bundle.").arg(aapt2));
    // Converting the finished APK gives the bundle exactly the APK's patched manifest,
    // resources, code and data.
    const QString proto = unsignedApk + QStringLiteral(".proto.zip");
    // With the old file gone, finding one after the run proves that this run of aapt2 made it.
    QFile::remove(proto);
    int code = 0;
    QString output;
    RunCaptured({aapt2, QStringLiteral("convert"), QStringLiteral("--output-format"), QStringLiteral("proto"),
                 QStringLiteral("-o"), proto, unsignedApk},
                tools, code, output);
    // Either sign of failure counts. What aapt2 printed is shown to the user, and the exit code
    // only when it printed nothing.
    if (code != 0 || !QFileInfo::exists(proto))
        throw QbError(output.trimmed().isEmpty() ? QStringLiteral("aapt2 convert failed (exit code %1)").arg(code)
                                                 : output);

    // Written beside the destination, which only a complete signed bundle replaces.
    const QString part = bundlePath + QStringLiteral(".part");
    QFile::remove(part);
    QDir().mkpath(QFileInfo(bundlePath).absolutePath());
    QString reason;
    const bool made = ProtoApkToBundle(proto, part, &reason);
    // Removed before the result is looked at, so that it goes on success and failure alike.
    QFile::remove(proto);
    if (!made) {
        QFile::remove(part);
        throw QbError(reason);
    }
    // Catches everything, not just QbError, so that the unsigned part file goes whatever the error
    // was; the bare throw passes the same exception on.
    try {
        TJarSigner().signBundleFile(storeFile, storePassword, keyName, keyPassword, part, bundlePath);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

// ---------------------------------------------------------------- manifest

QString TPublish::PackageName() const
{
    return ManifestPackageName(settings().PackagePrefix, settings().packageName);
}

// The first of two manifest steps: writes the version code into a copy of the template's manifest
// in the scratch folder and returns that folder. An empty result means failure, with the cause in
// reason when the caller gave one. The template's own file is only read.
QString TPublish::PrepareManifest(const QString &root, QString *reason)
{
    auto failed = [&](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    const QString source = IncludeSlash(root) + QStringLiteral("AndroidManifest.xml");
    const QString folder = ScratchFolder();
    const QString target = folder + QStringLiteral("AndroidManifest.xml");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(source, in.errorString()));
    // VersionCodePosition is a place in the template's manifest as it stands. The number is
    // therefore written now, before PatchManifest puts in strings of other lengths, which can move
    // the data behind them.
    QByteArray data = in.readAll();
    QString why;
    if (!fBookResource
        || !manifest::WriteUInt32At(data, fBookResource->VersionCodePosition(), quint32(settings().VersionCode), &why))
        return failed(why);
    QFile::remove(target);
    QFile out(target);
    // flush is part of the test because QFile buffers what it writes: a full disk may show only
    // when the buffer goes out.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush())
        return failed(QStringLiteral("%1: %2").arg(target, out.errorString()));
    return folder;
}

// The second manifest step: takes the copy that already holds the version code, replaces the
// strings that differ from app to app and writes the result over the template's manifest in the
// build folder.
void TPublish::PatchManifest(const QString &root, const QString &buildFolder)
{
    QString reason;
    const QString folder = PrepareManifest(root, &reason);
    // Always throws, so the code after a call to it runs only when all went well so far.
    auto fail = [&](const QString &why) { throw QbError(Msg(81) + QLatin1Char('\n') + why); };
    if (folder.isEmpty())
        fail(reason);
    QFile in(folder + QStringLiteral("AndroidManifest.xml"));
    if (!in.open(QIODevice::ReadOnly))
        fail(in.errorString());
    QByteArray axml = in.readAll();
    const QString appName = settings().ApplicationName;
    // Maps an index in the manifest's string pool to its new text. The application name goes to
    // two places; if a template used one index for both, the map would just hold it once.
    const QMap<int, QString> texts = {
        {fBookResource->PackageIndex(), PackageName()},
        {fBookResource->AppIndex(), appName},
        {fBookResource->ShowIndex(), appName},
        {fBookResource->VersionNameIndex(), settings().VersionName},
    };
    if (!manifest::ReplacePoolStrings(axml, texts, &reason))
        fail(reason);
    const QString target = IncludeSlash(buildFolder) + QStringLiteral("AndroidManifest.xml");
    // Removing the file first makes a new one instead of writing into the old: if the old one is a
    // hard link, its other name keeps its bytes.
    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(axml) != axml.size() || !out.flush())
        fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
}

// ---------------------------------------------------------------- data files

bool TPublish::IsPdfPage(const TImageInfo &page)
{
    // Goes by the file's extension, so "A.PDF" counts too, and not by resourceType, which
    // WriteImages uses to choose between copying a file and taking a picture.
    return AssetExtension(page.resourceFile()).toLower() == QLatin1String(".pdf");
}

// Brings all page media into the assets folder and then describes them in images.xml. The names of
// the assets are set on copies of the pages, so FimagePool keeps the user's own paths. Files are
// copied on this thread while the workers make pictures and thumbnails.
void TPublish::WriteImages(const QString &assetsFolder, const QString &publishId)
{
    const QString a = IncludeSlash(assetsFolder);
    const QString placeholder = GetExeFolder() + QStringLiteral("Resources/image.bmp");

    TLinkResponseList links;
    ParsePdfLinks(FimagePool, links);

    // PublishBook has normally started the jobs by now; they are started here when there are none
    // or when they write to another folder.
    if (!fPageJobs || fPageJobs->folder != a)
        StartPageJobs(a);
    // The copies own the pages, and copyList holds plain pointers to them in the same order. The
    // maps in assets use the addresses of the copies' objects as keys, so the copies must live
    // until WriteImagesXml is done.
    std::vector<std::unique_ptr<TImageInfo>> copies;
    TImageInfoList copyList;
    TObjectAssets assets;
    QStringList pdfFiles;
    // Returns the bare file name, since images.xml names assets relative to their folder. The
    // message number differs by kind of media.
    auto copyOrThrow = [](const QString &source, const QString &target, int message) {
        const int error = CopyAssetFile(source, target);
        if (error != 0)
            throw QbError(Msg(message, source, target, error));
        return QFileInfo(target).fileName();
    };

    for (size_t i = 0; i < FimagePool.size(); ++i) {
        const TImageInfo &p = *FimagePool[i];
        const QString n = QString::number(i + 1);
        auto c = std::make_unique<TImageInfo>();
        c->Copy(p);

        if (p.resourceType() != kPageFromImage) {
            const QString f = p.resourceFile();
            // indexOf gives -1 for a new file, so m is 0 then. Pages from a.pdf, b.pdf and a.pdf
            // again become pdffile1, pdffile2 and pdffile1, with each PDF copied once.
            int m = pdfFiles.indexOf(f) + 1;
            if (m == 0) {
                m = pdfFiles.size() + 1;
                const QString target = a + QStringLiteral("pdffile%1").arg(m) + AssetExtension(f);
                copyOrThrow(f, target, 119);
                pdfFiles.append(f);
            }
            c->setFileInApk(QStringLiteral("pdffile%1").arg(m) + AssetExtension(f));
        } else {
            // Fitted (or copied) on a worker thread since the build started.
            const TPageJobs::TPicture picture = awaitJob(fPageJobs->pictures[i]);
            // As pages are taken in order, the error reported is that of the first page that
            // failed, whichever worker finished first.
            if (!picture.error.isEmpty())
                throw QbError(picture.error);
            c->setFileInApk(picture.name);
        }

        c->setAudioInApk(QString());
        // A page whose audio file is gone is built without sound, whereas a missing PDF or page
        // picture stops the build.
        if (!p.audioFile().isEmpty() && QFileInfo::exists(p.audioFile()))
            c->setAudioInApk(
                copyOrThrow(p.audioFile(), a + QStringLiteral("audio") + n + AssetExtension(p.audioFile()), 125));

        // The thumbnail is being made on a worker thread; its name is set once it is done.
        c->setThumbnailPath(QString());

        const TEmbeddedInfos &objects = c->embeddedInfos();
        for (int k = 0; k < objects.Count(); ++k) {
            const TEmbeddedInfo *o = objects.getEmbeddedInfo(k);
            if (!o)
                continue;
            // The second object of page 3 gets "3_2". The count includes skipped places in the
            // list, so names stay unique within a page.
            const QString stem = n + QLatin1Char('_') + QString::number(k + 1);
            switch (o->kind()) {
            case TEmbeddedKind::Image: {
                const auto *img = static_cast<const TImageEmbeddedInfo *>(o);
                // An image object without a file shows the placeholder. If the file chosen does
                // not exist, no asset is noted and WriteImagesXml writes the object's own path.
                const QString source = img->resourceFile().isEmpty() ? placeholder : img->resourceFile();
                if (QFileInfo::exists(source))
                    assets.resourceFile[o] =
                        copyOrThrow(source, a + QStringLiteral("embedded_image") + stem + AssetExtension(source), 94);
                break;
            }
            case TEmbeddedKind::Audio: {
                const auto *audio = static_cast<const TAudioEmbeddedInfo *>(o);
                const QString source = audio->resourceFile();
                // Only media from a file are copied. For other sources no asset is noted, and
                // images.xml gets the text of resourceFile unchanged.
                if (audio->resourceType() == ert_FromFile && !source.isEmpty() && QFileInfo::exists(source))
                    assets.resourceFile[o] =
                        copyOrThrow(source, a + QStringLiteral("embedded_audio") + stem + AssetExtension(source), 125);
                break;
            }
            case TEmbeddedKind::Video: {
                const auto *video = static_cast<const TVideoEmbeddedInfo *>(o);
                const QString source = video->resourceFile();
                if (video->resourceType() == ert_FromFile && !source.isEmpty() && QFileInfo::exists(source))
                    assets.resourceFile[o] =
                        copyOrThrow(source, a + QStringLiteral("embedded_video") + stem + AssetExtension(source), 136);
                // Handled apart from the video itself, so a video that does not come from a file
                // can still have its preview picture in the app.
                const QString preview = video->previewImage();
                if (!preview.isEmpty() && QFileInfo::exists(preview))
                    assets.previewImage[o] =
                        copyOrThrow(preview, a + QStringLiteral("embedded_preview") + stem + AssetExtension(preview), 94);
                break;
            }
            case TEmbeddedKind::Gif: {
                const auto *gif = static_cast<const TGifEmbeddedInfo *>(o);
                const QString source = gif->resourceFile();
                if (!source.isEmpty() && QFileInfo::exists(source))
                    assets.resourceFile[o] =
                        copyOrThrow(source, a + QStringLiteral("embedded_gif") + stem + AssetExtension(source), 139);
                break;
            }
            case TEmbeddedKind::Link:
            case TEmbeddedKind::Text:
                break;
            }
        }
        copyList.push_back(c.get());
        copies.push_back(std::move(c));
    }

    // Waited for last, so that the workers had the whole copying time to finish. A thumbnail that
    // could not be made leaves its path empty and does not stop the build; with thumbnails off the
    // list is empty and nothing happens.
    for (size_t i = 0; i < fPageJobs->thumbnails.size() && i < copyList.size(); ++i)
        if (awaitJob(fPageJobs->thumbnails[i]))
            copyList[i]->setThumbnailPath(QStringLiteral("thumbnail%1.jpg").arg(i + 1));
    // Without it the app opens on pdf.js's drawing, as older builds did.
    if (fPageJobs->firstPagePicture && awaitJob(*fPageJobs->firstPagePicture))
        assets.firstPagePicture = QLatin1String(kFirstPagePicture);
    // All results have been read, so the pool can go before the XML is written.
    fPageJobs.reset();
    WriteImagesXml(copyList, a + QStringLiteral("images.xml"), links, publishId, assets);
    DropLibFolder(a, FimagePool);
}

// Writes one "image" element per page, in page order, with its links and objects as "embedded"
// elements below it. The pages must be the ones whose objects are the keys in assets, or no asset
// name would be found.
void TPublish::WriteImagesXml(const TImageInfoList &pages, const QString &xmlPath, const TLinkResponseList &links,
                              const QString &publishId, const TObjectAssets &assets) const
{
    // An object that has no asset keeps its own text, which is how media that were not copied
    // reach the file.
    auto assetOf = [](const std::unordered_map<const TEmbeddedInfo *, QString> &map, const TEmbeddedInfo *o,
                      const QString &own) {
        const auto it = map.find(o);
        return it == map.end() ? own : it->second;
    };

    TXmlScope scope(xmlPath, TXmlOpenMode::xhm_write_file);
    TXmlHelper &xml = scope.xml();
    QDomElement root = xml.CreateRoot(QStringLiteral("images"));
    xml.AddAttribute(root, QStringLiteral("publishId"), publishId);
    xml.AddAttribute(root, QStringLiteral("ApplicationName"), settings().ApplicationName);
    xml.AddAttribute(root, QStringLiteral("adPosition"), settings().adPosition);
    // Both 0, with a thumbnail per page, and 1, which uses the thumbnail icon in CopyIcons, show
    // thumbnails; other values give "false".
    xml.AddAttribute(root, QStringLiteral("showThumbnail"),
                     coverFlag(settings().createThumbnail == 0 || settings().createThumbnail == 1));
    xml.AddAttribute(root, QStringLiteral("textDirection"), settings().textDirection);

    for (size_t p = 0; p < pages.size(); ++p) {
        const TImageInfo &page = *pages[p];
        QDomElement image = xml.AddEmptyNodeToRoot(QStringLiteral("image"));
        xml.AddAttribute(image, QStringLiteral("imageType"), page.resourceType());
        xml.AddAttribute(image, QStringLiteral("imageIndex"), page.resourceIndex());
        xml.AddAttribute(image, QStringLiteral("imageSource"), page.fileInApk());
        xml.AddAttribute(image, QStringLiteral("thumbnailSource"), page.thumbnailPath());
        xml.AddAttribute(image, QStringLiteral("imageAudio"), page.audioInApk());
        if (p == 0 && !assets.firstPagePicture.isEmpty())
            xml.AddAttribute(image, QStringLiteral("pictureSource"), assets.firstPagePicture);
        QDomElement embeddeds = xml.AddEmptyNode(image, QStringLiteral("embeddeds"));

        // Gives links and objects the same leading attributes. Positions and sizes must already be
        // fractions of the page here, because FormatCoordinate does not scale them.
        auto addCommon = [&](int kind, double left, double top, double width, double height, qint32 transparency) {
            QDomElement e = xml.AddEmptyNode(embeddeds, QStringLiteral("embedded"));
            xml.AddAttribute(e, QStringLiteral("embeddedType"), kind);
            xml.AddAttribute(e, QStringLiteral("left"), FormatCoordinate(left));
            xml.AddAttribute(e, QStringLiteral("top"), FormatCoordinate(top));
            xml.AddAttribute(e, QStringLiteral("width"), FormatCoordinate(width));
            xml.AddAttribute(e, QStringLiteral("height"), FormatCoordinate(height));
            xml.AddAttribute(e, QStringLiteral("transparency"), transparency);
            return e;
        };

        // The links found in the PDF come before the user's own objects, all with type 0 and
        // transparency 100.
        for (const TLinkResponse &link : LinksOfPage(links, int(p))) {
            QDomElement e = addCommon(0, link.left, link.top, link.width, link.height, 100);
            xml.AddAttribute(e, QStringLiteral("linkType"), link.linkType);
            // A link inside a PDF names a page of that PDF from 1, but the app needs the position
            // in the magazine from 0. If PDF page 5 is the magazine's third page, "5" becomes "2";
            // if it is not in the magazine, the value is "-1". A value that is no number stops the
            // build.
            QString value = link.linkValue;
            if (link.linkType == 0 && IsPdfPage(page))
                value = QString::number(FindPdfPage(pages, page.resourceFile(), toInteger(link.linkValue)));
            xml.AddValue(e, value);
        }

        const TEmbeddedInfos &objects = page.embeddedInfos();
        for (int k = 0; k < objects.Count(); ++k) {
            const TEmbeddedInfo *o = objects.getEmbeddedInfo(k);
            // Objects marked as deleted are still in the list and are left out only here.
            if (!o || o->isDelete())
                continue;
            // Objects are placed in the units of their parent's width and height; the divisions
            // turn these into page fractions like those of the PDF links.
            QDomElement e =
                addCommon(int(o->kind()), o->left() / o->parent_width(), o->top() / o->parent_height(),
                          o->width() / o->parent_width(), o->height() / o->parent_height(), o->transparency());
            switch (o->kind()) {
            case TEmbeddedKind::Link: {
                const auto *link = static_cast<const TLinkEmbeddedInfo *>(o);
                xml.AddAttribute(e, QStringLiteral("linkType"), int(link->linkType()));
                xml.AddValue(e, link->linkDest());
                break;
            }
            case TEmbeddedKind::Text: {
                const auto *text = static_cast<const TTextEmbeddedInfo *>(o);
                xml.AddAttribute(e, QStringLiteral("fontType"), text->fontType());
                xml.AddAttribute(e, QStringLiteral("fontSize"), FormatDecimal(3, 2, text->fontSize()));
                xml.AddAttribute(e, QStringLiteral("fontColor"), ToArgb(text->fontColor()));
                xml.AddAttribute(e, QStringLiteral("bold"), flagText(text->Bold()));
                xml.AddAttribute(e, QStringLiteral("italic"), flagText(text->Italic()));
                xml.AddAttribute(e, QStringLiteral("underline"), flagText(text->Underline()));
                xml.AddAttribute(e, QStringLiteral("fillBackground"), flagText(text->fillBackground()));
                xml.AddAttribute(e, QStringLiteral("backgroundColor"), ToArgb(text->backgroundColor()));
                xml.AddValue(e, text->text());
                break;
            }
            case TEmbeddedKind::Image: {
                const auto *img = static_cast<const TImageEmbeddedInfo *>(o);
                xml.AddAttribute(e, QStringLiteral("imageSource"), assetOf(assets.resourceFile, o, img->resourceFile()));
                // The cast through a signed byte keeps negative values: a stored 255 is written as
                // -1.
                xml.AddAttribute(e, QStringLiteral("clickType"), int(qint8(img->clickType())));
                xml.AddValue(e, img->clickDesc());
                break;
            }
            case TEmbeddedKind::Audio: {
                const auto *audio = static_cast<const TAudioEmbeddedInfo *>(o);
                xml.AddAttribute(e, QStringLiteral("resourceType"), int(audio->resourceType()));
                xml.AddValue(e, assetOf(assets.resourceFile, o, audio->resourceFile()));
                break;
            }
            case TEmbeddedKind::Video: {
                const auto *video = static_cast<const TVideoEmbeddedInfo *>(o);
                xml.AddAttribute(e, QStringLiteral("resourceType"), int(video->resourceType()));
                xml.AddAttribute(e, QStringLiteral("previewImage"),
                                 assetOf(assets.previewImage, o, video->previewImage()));
                xml.AddValue(e, assetOf(assets.resourceFile, o, video->resourceFile()));
                break;
            }
            case TEmbeddedKind::Gif: {
                const auto *gif = static_cast<const TGifEmbeddedInfo *>(o);
                xml.AddValue(e, assetOf(assets.resourceFile, o, gif->resourceFile()));
                break;
            }
            }
        }
    }
    xml.Save();
}

// Writes cover.xml and, when a cover is wanted, cover.png beside it. The picture comes first, so a
// cover that cannot be used throws before the XML file is opened.
void TPublish::WriteCover(const QString &coverXmlPath)
{
    const TCoverConfig &c = FcoverConfig;
    const QString picture = QFileInfo(coverXmlPath).absolutePath() + QStringLiteral("/cover.png");
    if (c.addCover()) {
        RequirePicture(c.coverPath());
        // cover.xml names the picture "cover.png" in every app, but the reader's WebView (and
        // Android's bitmap decoder) tell a picture by its content: a JPEG cover keeps its bytes
        // instead of growing to a PNG several times its size.
        if (QImageReader(c.coverPath()).format() == "jpeg") {
            const int error = CopyAssetFile(c.coverPath(), picture);
            if (error != 0)
                throw QbError(Msg(132, c.coverPath(), picture, error));
        } else if (!ConvertToPng(c.coverPath(), picture)) {
            // ConvertToPng copies the file as it is when it cannot convert it, so this is reached
            // only when that copy failed too.
            throw QbError(Msg(132, c.coverPath(), picture, lastError()));
        }
    }

    TXmlScope scope(coverXmlPath, TXmlOpenMode::xhm_write_file);
    TXmlHelper &xml = scope.xml();
    xml.CreateRoot(QStringLiteral("configs"));
    xml.AddNodeWithValueToRoot(QStringLiteral("addCover"), coverFlag(c.addCover()));
    xml.AddNodeWithValueToRoot(QStringLiteral("showAuthor"), coverFlag(c.showAuthor()));
    xml.AddNodeWithValueToRoot(QStringLiteral("showBlog"), coverFlag(c.showBlog()));
    xml.AddNodeWithValueToRoot(QStringLiteral("showContact"), coverFlag(c.showContact()));
    // Written even without a cover, when no such file was made; addCover tells the two cases
    // apart.
    xml.AddNodeWithValueToRoot(QStringLiteral("coverImage"), QStringLiteral("cover.png"));
    xml.AddNodeWithValueToRoot(QStringLiteral("lockOrientation"), coverFlag(c.lockOrientation()));
    xml.AddNodeWithValueToRoot(QStringLiteral("orientationType"), QString::number(c.orientationType()));
    xml.AddNodeWithValueToRoot(QStringLiteral("needAudio"), coverFlag(c.needAudio()));
    QDomElement international = xml.AddEmptyNodeToRoot(QStringLiteral("international"));
    // On the left the element name below "international", on the right the text from the cover
    // settings. A new text needs just a line here, and the loop writes them in this order.
    const std::pair<const char *, QString> texts[] = {
        {"start", c.in_Start()},
        {"ok", c.in_Ok()},
        {"cancel", c.in_Cancel()},
        {"return", c.in_Return()},
        {"cover", c.in_Cover()},
        {"author", c.in_Author()},
        {"blog", c.in_Blog()},
        {"contact", c.in_Contact()},
        {"website", c.in_Website()},
        {"description", c.in_Description()},
        {"bookmark", c.in_Bookmark()},
        {"addbookmark", c.in_Addbookmark()},
        {"firstpage", c.in_FirstPage()},
        {"lastpage", c.in_LastPage()},
        {"bitmapoom", c.in_BitmapOOM()},
        {"nextnotready", c.in_NextNotReady()},
        {"error", c.in_Error()},
        {"inputnumber", c.in_InputNumber()},
        {"nosdcard", c.in_NoSDCard()},
        {"nonumber", c.in_NoNumber()},
        {"delbookmark", c.in_Delbookmark()},
        {"needtitle", c.in_NeedTitle()},
        {"flipSound", c.in_FlipSound()},
        {"pageMusic", c.in_PageMusic()},
        {"leftWallpaper", c.in_LeftWallpaper()},
        {"rightWallpaper", c.in_RightWallpaper()},
        {"setWallpaper", c.in_SetWallpaper()},
        {"bookmarks", c.in_Bookmarks()},
        {"contents", c.inAppText(QStringLiteral("in_Contents"))},
        {"search", c.inAppText(QStringLiteral("in_Search"))},
        {"night", c.inAppText(QStringLiteral("in_Night"))},
        {"gotopage", c.inAppText(QStringLiteral("in_GotoPage"))},
        {"wallpaper", c.inAppText(QStringLiteral("in_Wallpaper"))},
        {"delete", c.inAppText(QStringLiteral("in_Delete"))},
        {"page", c.inAppText(QStringLiteral("in_Page"))},
        {"document", c.inAppText(QStringLiteral("in_Document"))},
        {"language", c.inAppText(QStringLiteral("in_Language"))},
        {"notfound", c.inAppText(QStringLiteral("in_NotFound"))},
    };
    for (const auto &[name, value] : texts)
        xml.AddNodeWithValue(international, QLatin1String(name), value);
    xml.AddNodeWithValueToRoot(QStringLiteral("author"), c.author());
    xml.AddNodeWithValueToRoot(QStringLiteral("website"), c.website());
    xml.AddNodeWithValueToRoot(QStringLiteral("description"), c.description());
    QDomElement custom = xml.AddEmptyNodeToRoot(QStringLiteral("custom"));
    for (const TCustomInfo &info : c.customConfig().list()) {
        QDomElement property = xml.AddEmptyNode(custom, QStringLiteral("property"));
        xml.AddAttribute(property, QStringLiteral("key"), info.key);
        xml.AddAttribute(property, QStringLiteral("value"), info.value);
    }
    xml.AddNodeWithValueToRoot(QStringLiteral("blogurl"), c.blog_url());
    xml.AddNodeWithValueToRoot(QStringLiteral("contactemail"), c.contact_email());
    xml.Save();
}

// Removes the app's lib folder when no page has the type kPageFromPdf; one such page is enough to
// keep it. It must run after the template copy, which would bring the folder back, and before the
// zip step.
void TPublish::DropLibFolder(const QString &assetsFolder, const TImageInfoList &pages)
{
    for (const TImageInfo *page : pages)
        if (page->resourceType() == kPageFromPdf)
            return;
    // lib lies beside assets: "build/assets/" gives "build/lib/". Without ExcludeSlash,
    // absolutePath would return the assets folder itself and the result would be
    // "build/assets/lib/".
    const QString lib = QFileInfo(ExcludeSlash(assetsFolder)).absolutePath() + QStringLiteral("/lib/");
    if (QFileInfo(lib).isDir())
        DeleteFolder(lib);
}

// Collects the hosts from which the pages' media are loaded over plain http, each once and in
// order of first use. File paths and https addresses are passed over, as their scheme is not http.
QStringList TPublish::CleartextHosts(const TImageInfoList &pages)
{
    QStringList hosts;
    auto note = [&](const QString &address) {
        // QUrl turns host names into lower case, so the same host in two spellings is listed once.
        const QUrl url(address.trimmed());
        if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty()
            && !hosts.contains(url.host()))
            hosts << url.host();
    };
    for (const TImageInfo *page : pages) {
        const TEmbeddedInfos &objects = page->embeddedInfos();
        // Links open outside the app, in the browser: they have no media.
        for (int k = 0; k < objects.Count(); ++k) {
            const TEmbeddedInfo *o = objects.getEmbeddedInfo(k);
            // Deleted objects are not written to images.xml, so their hosts need no permission.
            if (o && !o->isDelete())
                for (const QString &media : MediaSources(*o))
                    note(media);
        }
    }
    return hosts;
}

// Must run after the template copy, as it replaces the template's file. The configuration is
// written in compiled form because the folder is zipped as it stands, with no resource compiler in
// between.
void TPublish::WriteNetworkSecurityConfig(const QString &buildFolder)
{
    const QStringList hosts = CleartextHosts(FimagePool);
    if (hosts.isEmpty())
        return; // the template's own configuration allows no cleartext at all
    const QString target = IncludeSlash(buildFolder) + QStringLiteral("res/xml/network_security_config.xml");
    const QByteArray config = manifest::CompileNetworkSecurityConfig(hosts);
    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(config) != config.size() || !out.flush())
        throw QbError(QStringLiteral("%1: %2").arg(target, out.errorString()));
}

// Puts the user's icons in place as PNG files. A blank setting writes nothing, so whatever the
// template has under that name stays; a setting that names an unusable picture stops the build.
void TPublish::CopyIcons(const QString &buildFolder)
{
    const QString drawable = IncludeSlash(buildFolder) + QStringLiteral("res/drawable/");
    auto convert = [&](const QString &icon, const char *name, int message) {
        const QString target = drawable + QLatin1String(name);
        // Needed before the conversion, because ConvertToPng falls back to copying the bytes and
        // would put a file that is no picture into the app as an icon.
        RequirePicture(icon);
        if (!ConvertToPng(icon, target))
            throw QbError(Msg(message, icon, target, lastError()));
    };
    if (!settings().loadingIcon.trimmed().isEmpty())
        convert(settings().loadingIcon, "load.png", 121);
    if (!settings().applicationIcon.trimmed().isEmpty())
        convert(settings().applicationIcon, "icon.png", 120);
    if (!settings().thumbnailIcon.trimmed().isEmpty() && settings().createThumbnail == 1)
        convert(settings().thumbnailIcon, "thumbnail.png", 122);
}

// Packs the build folder and returns the path of the unsigned APK, or an empty string on failure.
// destPath gives only the file name here; nothing is written to it yet.
QString TPublish::ZipFolder(const QString &buildFolder, const QString &destPath, QString *reason)
{
    const QString b = IncludeSlash(buildFolder);
    if (!QFileInfo(b).isDir())
        return QString();
    // The APK keeps the destination's name but lies outside the folder it packs: named
    // "classes.dex" or "AndroidManifest.xml" inside it, it would replace the app's own file.
    const QString folder = UnsignedApkFolder(b);
    QDir().mkpath(folder);
    const QString zip = folder + FileNamePart(destPath);
    QFile::remove(zip);
    QString why;
    const bool packed = ZipFolderToApk(b, zip, &why);
    if (!packed && reason)
        *reason = why;
    // Creates the folder for the finished file now, since signing writes there later.
    if (!QFileInfo(destPath).isDir())
        QDir().mkpath(QFileInfo(destPath).absolutePath());
    return packed && QFileInfo::exists(zip) ? zip : QString();
}

// ---------------------------------------------------------------- PDF links and search text

void TPublish::ParsePdfLinks(const TImageInfoList &pages, TLinkResponseList &links)
{
    // Each request carries the page's position in the magazine, and LinksOfPage later compares the
    // pageIndex of the answers with it. Pages that are not PDF pages send no request, so the
    // positions can have gaps.
    TLinkRequestList requests;
    for (size_t i = 0; i < pages.size(); ++i)
        if (IsPdfPage(*pages[i]))
            requests.push_back({qint32(i), pages[i]->resourceFile(), pages[i]->resourceIndex()});
    const QString request = ScratchFolder() + QStringLiteral("request.xml");
    const QString response = ScratchFolder() + QStringLiteral("response.xml");
    WriteLinkRequest(requests, request);
    PDF_ParsePageLinks(request, response);
    // A response that is missing or broken leaves links empty, so the app is built without PDF
    // links instead of failing.
    ReadLinkResponse(response, links);
}

TLinkResponseList TPublish::LinksOfPage(const TLinkResponseList &links, int position)
{
    TLinkResponseList result;
    for (const TLinkResponse &link : links)
        if (link.pageIndex == position)
            result.push_back(link);
    return result;
}

// Turns a PDF page number from 1 into a magazine position from 0: number 5 matches the page whose
// resourceIndex is 4. When the same PDF page is used twice the first position wins, and -1 means
// it is not used. Paths are compared as text, so one file spelled in two ways counts as two.
int TPublish::FindPdfPage(const TImageInfoList &pages, const QString &pdfPath, int pageNumber)
{
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->resourceFile() == pdfPath && pages[i]->resourceIndex() + 1 == pageNumber)
            return int(i);
    return -1;
}

void TPublish::WriteSearch(const QString &searchPath)
{
    TSearchRequestList requests;
    // Every page gets a request, even one without text or PDF: a request holds no magazine
    // position, so only the order of the entries can show which page each belongs to.
    for (const TImageInfo *page : FimagePool) {
        TSearchRequest r;
        r.searchText = page->searchText();
        if (IsPdfPage(*page)) {
            r.pdfFile = page->resourceFile();
            r.pdfIndex = page->resourceIndex();
        }
        requests.push_back(r);
    }
    const QString request = ScratchFolder() + QStringLiteral("search-request.xml");
    WriteSearchRequest(requests, request);
    // A failed run may have left part of a file. It is removed and the build goes on without
    // search data.
    if (!PDF_ParseSearchText(request, searchPath) && QFileInfo::exists(searchPath))
        QFile::remove(searchPath);
}

// Writes the table of contents and returns whether there was anything to write. PublishBook
// ignores the result, as an app without contents is a valid one.
bool TPublish::WriteContents(const QString &contentsPath)
{
    // The outline of every PDF the pages come from, in order of first use; entries whose page
    // is not part of the magazine are left out.
    QStringList pdfs;
    for (const TImageInfo *page : FimagePool)
        if (IsPdfPage(*page) && !pdfs.contains(page->resourceFile()))
            pdfs.append(page->resourceFile());
    QFile::remove(contentsPath);
    TXmlHelper xml(contentsPath, TXmlOpenMode::xhm_write_file);
    xml.CreateRoot(QStringLiteral("contents"));
    int count = 0;
    for (const QString &pdf : pdfs) {
        for (const PdfOutlineEntry &entry : PDF_ReadOutline(pdf)) {
            // The outline counts PDF pages from 1, the file magazine positions from 0: an entry
            // for PDF page 10 that is the magazine's fourth page is written with page 3.
            const int position = FindPdfPage(FimagePool, pdf, entry.pageNumber);
            if (position < 0 || entry.title.isEmpty())
                continue;
            QDomElement node = xml.AddEmptyNodeToRoot(QStringLiteral("entry"));
            xml.AddAttribute(node, QStringLiteral("page"), position);
            xml.AddAttribute(node, QStringLiteral("level"), entry.level);
            xml.AddValue(node, entry.title);
            ++count;
        }
    }
    if (count == 0)
        return false; // no file: the app shows no contents
    xml.Save();
    return true;
}

// ---------------------------------------------------------------- files and pictures

int TPublish::CopyAssetFile(const QString &source, const QString &target)
{
    // Tries a hard link, then Qt's copy, then a copy by hand whose failure gives an error number.
    // Returns 0 on success; a missing source throws instead, so callers have both to handle.
    if (!QFileInfo::exists(source))
        throw QbError(Msg(93, source));
    // Both link and QFile::copy refuse an existing target. Removing it also matters when it is a
    // hard link: writing into it would change the user's own file. A symbolic link is copied,
    // since link could give a second name to the link and not to its file.
    QFile::remove(target);
    // The build folder only reads its media and is deleted afterwards: a hard link serves as
    // the copy when both lie on one file system and spares copying and deleting the bytes.
    if (!QFileInfo(source).isSymLink()
        && ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return 0;
    if (QFile::copy(source, target))
        return 0;
    // Cleared so that lastError reports a failure of this last attempt and not one left by the
    // link or copy before.
    errno = 0;
    QFile in(source);
    QFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (ok && !in.atEnd()) {
        // Copies at most 1 MiB at a time, so a long video does not fill the memory. An empty chunk
        // before the end means a read error and ends the loop; an empty source never enters it and
        // counts as copied.
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    if (ok && out.flush())
        return 0;
    return lastError();
}

// Throws with a text for the user unless the file exists and PictureProblem finds nothing to
// object to. Call it before ConvertToPng, which does not report a file it cannot decode.
void TPublish::RequirePicture(const QString &source)
{
    if (!QFileInfo::exists(source))
        throw QbError(Msg(93, source));
    const QString problem = PictureProblem(source, true);
    if (!problem.isEmpty())
        throw QbError(problem);
}

// True means that the target holds the picture, not that it is a PNG: bytes that cannot be
// converted are copied unchanged under the target's name.
bool TPublish::ConvertToPng(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        throw QbError(Msg(93, source));
    // Source and target are the same file, and the fallback below would delete it before copying
    // it.
    if (QFileInfo(source).absoluteFilePath().compare(QFileInfo(target).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return true;
    QImageReader reader(source);
    const QImage image = reader.read();
    if (!image.isNull()) {
        QImageWriter writer(target, "png");
        if (writer.write(image))
            return true;
    }
    // A failed write can leave part of a file, and QFile::copy does not overwrite.
    QFile::remove(target);
    return QFile::copy(source, target);
}

QSize TPublish::PageThumbnailSize(const QSize &page)
{
    // The app's strip shows thumbnails 100 CSS pixels high, which is about 250 device pixels on
    // a phone: at this size a page number and a headline stay readable there.
    const QSize box(240, 300);
    // A size that is unknown or has an empty side gives the whole box, which also avoids scaling
    // by a zero side.
    if (!page.isValid() || page.isEmpty())
        return box;
    // A page of 1240 x 1754 becomes 212 x 300, and a smaller one is enlarged to fit. For a strip
    // of 10000 x 10 the height comes to 0 and is raised to 1, so that the thumbnail is never
    // empty.
    return page.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool TPublish::MakePageThumbnail(const QString &source, const QString &target)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return false;
    // Only the header is read here, to learn the size before decoding; the decoder can then reduce
    // the picture while it reads. An unknown size gives the whole box as the goal.
    const QSize stored = ReadPictureHeader(source).size;
    // Two source pixels per thumbnail pixel keep the Hermite result close to the one from the
    // full picture, at a fraction of a full decode (a quarter for an A4 page at 150 dpi).
    const QImage image = DecodeReduced(source, PageThumbnailSize(stored), 2);
    if (image.isNull())
        return false;
    // The header gives the size as stored, while the decoded picture may have been turned upright.
    // Stored as 4000 x 3000 and decoded taller than wide, it is taken as 3000 x 4000, which gives
    // 225 x 300. The stored size is preferred to that of the reduced picture, whose rounded sides
    // change the proportions slightly.
    const bool turned = stored.isValid() && (image.width() > image.height()) != (stored.width() > stored.height());
    const QSize size = PageThumbnailSize(stored.isValid() ? (turned ? stored.transposed() : stored) : image.size());
    const QImage thumbnail = OnWhite(HermiteResize(image, size.width(), size.height()));
    if (thumbnail.isNull())
        return false;
    QSaveFile out(target);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kThumbnailQuality);
    // Huffman tables made for the picture: a few percent fewer bytes, the same pixels. Baseline
    // rather than progressive: as small at this size, and quicker for a phone to decode.
    writer.setOptimizedWrite(true);
    return out.open(QIODevice::WriteOnly) && writer.write(thumbnail) && out.commit();
}

// Returns the cache folder with a slash at the end after removing old entries, or an empty string
// when it cannot be made, which the callers take as "no cache". The first page's pictures are kept
// here too and follow the same age limit.
QString TPublish::ThumbnailCacheFolder()
{
    const QString folder = GetWorkFolder() + QStringLiteral("Thumbnails/");
    if (!QDir().mkpath(folder))
        return QString();
    // Entries are touched when a build takes them: what no build took for a long time is of
    // pictures that changed or went, and goes, so that the cache does not grow without end.
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kThumbnailCacheDays);
    for (const QFileInfo &entry : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files))
        if (entry.lastModified() < oldest)
            QFile::remove(entry.absoluteFilePath());
    return folder;
}

// Adds the cache to MakePageThumbnail. The quality enters the key by itself, but
// "optimized-240x300" is plain text: whoever changes the box in PageThumbnailSize or the way the
// JPEG is written must change it as well, or old thumbnails would be taken for new ones.
bool TPublish::MakeCachedThumbnail(const QString &source, const QString &target, const QString &cacheFolder)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    if (cacheFolder.isEmpty())
        return MakePageThumbnail(source, target);
    // The format's own figures are part of the key, so that a program that makes other
    // thumbnails never takes these.
    return MakeThroughCache(source, QByteArray(), QByteArray::number(kThumbnailQuality) + "-optimized-240x300",
                            target, cacheFolder, [&source](const QString &to) { return MakePageThumbnail(source, to); });
}

// Gets target from the cache, calling make only when the cache has no entry or cannot serve.
// cacheFolder must end in a slash, since the file name is simply appended, and make must write a
// whole file or none. It runs on several workers at once and therefore uses nothing but its
// arguments.
bool TPublish::MakeThroughCache(const QString &source, const QByteArray &keyHead, const QByteArray &keyTail,
                                const QString &target, const QString &cacheFolder,
                                const std::function<bool(const QString &)> &make)
{
    const QFileInfo info(source);
    // Path, size and time of change stand for the content, which is not read: an edited source
    // gets another key, and its old entry stays until it is too old. keyHead and keyTail keep
    // different products of one source apart, such as the thumbnail and the first page's picture.
    const QByteArray key = keyHead + info.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(info.size())
                           + '\n' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n' + keyTail;
    const QString cached =
        cacheFolder + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) + ".jpg";
    try {
        // Written whole or not at all (QSaveFile): a build that reads it meanwhile finds
        // no half-written file, and two builds that both make it leave one good copy.
        const bool fresh = !QFileInfo::exists(cached);
        // make runs only when there is no entry. The target may be a hard link to the entry, so it
        // must later be replaced and not changed in place, or the cache would change with it.
        if ((!fresh || make(cached)) && CopyAssetFile(cached, target) == 0) {
            // An entry just made has the current time already; an older one gets it now, so that
            // ThumbnailCacheFolder does not remove it.
            if (!fresh)
                ::utimes(QFile::encodeName(cached).constData(), nullptr); // in use: kept
            return true;
        }
    } catch (const QbError &) {
        // the entry went between the test and the copy: write the target itself
    }
    // Reached whenever the cache could not serve, for instance on a full disk. A source that
    // cannot be drawn is tried a second time here, and this result is the answer.
    return make(target);
}

// The color comes with red in the lowest byte and leaves with blue there, fully opaque; the top
// byte of the input is dropped. Pure red, 255, becomes 0xFFFF0000, which the signed result shows
// as -65536.
qint32 TPublish::ToArgb(qint32 color)
{
    const quint32 c = quint32(color);
    const quint32 red = c & 0xff, green = (c >> 8) & 0xff, blue = (c >> 16) & 0xff;
    return qint32(0xff000000u + red * 65536u + green * 256u + blue);
}
