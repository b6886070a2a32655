// Speed of the project file and the package against their baselines:
//  - saving and loading (without decoding any picture) a project of 1,000 pages with 10 objects
//    each, against QDomDocument alone writing and parsing the same file (target: at most 3x);
//  - exporting a package of 200 MB of pictures, against `zip -r -0` of the same files
//    (target: at most 1.5x).
// Each figure is the best of several runs, so a busy machine disturbs it less.

#include "uGlobal.h"
#include "uMagazinePackage.h"
#include "uProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kPages = 1000;
constexpr int kObjectsPerPage = 10;
// With kPackageFileBytes at 1 << 20, or 1,048,576 bytes, 200 files come to 209.7 million bytes,
// which PackageFigures prints as 210 MB.
constexpr int kPackageFiles = 200;
constexpr int kPackageFileBytes = 1 << 20;

// Runs work the given number of times and keeps the shortest wall time. Whatever work does counts,
// including the destruction of its local objects, so set-up that should not be measured has to
// happen before the call.
double BestSeconds(int runs, const std::function<void()> &work)
{
    // Larger than any real time, so the first run replaces it; with runs at 0 this value itself
    // would come back.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Ends the program through qFatal when the file cannot be opened or takes fewer bytes than given,
// so no figure is taken from incomplete input.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The objects of one page: links, texts, images and a sound from files, a video from the web.
void AddObjects(TImageInfo &page, const QString &picture, const QString &sound)
{
    // With ten objects, k % 5 gives two of each kind: k = 0 and 5 are links, 1 and 6 texts, 2 and
    // 7 images, 3 and 8 sounds, 4 and 9 videos.
    for (int k = 0; k < kObjectsPerPage; ++k) {
        std::unique_ptr<TEmbeddedInfo> info;
        switch (k % 5) {
        case 0: {
            auto link = std::make_unique<TLinkEmbeddedInfo>();
            link->setLinkDest(QStringLiteral("https://example.org/page/%1").arg(k));
            info = std::move(link);
            break;
        }
        case 1: {
            auto text = std::make_unique<TTextEmbeddedInfo>();
            text->setText(QStringLiteral("A text box with some words in it, number %1.").arg(k));
            info = std::move(text);
            break;
        }
        case 2: {
            auto image = std::make_unique<TImageEmbeddedInfo>();
            image->setResourceFile(picture);
            info = std::move(image);
            break;
        }
        case 3: {
            auto audio = std::make_unique<TAudioEmbeddedInfo>();
            audio->setResourceFile(sound);
            info = std::move(audio);
            break;
        }
        default: {
            auto video = std::make_unique<TVideoEmbeddedInfo>();
            video->setResourceType(ert_FromWeb);
            video->setResourceFile(QStringLiteral("https://example.org/video.mp4"));
            info = std::move(video);
            break;
        }
        }
        // The positions move with k, so objects of one page differ: k = 3 gives left 13.5 and top
        // 23.25. The fractions are exact in binary, so they have short decimal forms.
        info->setLeft(10.5 + k);
        info->setTop(20.25 + k);
        info->setWidth(100.125);
        info->setHeight(50.75);
        info->setParent_width(1200);
        info->setParent_height(1600);
        // The page takes over the object here; info is empty afterwards and must not be used
        // again.
        page.embeddedInfos().Add(std::move(info));
    }
}

void ProjectFileFigures(const QString &folder)
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(folder + QStringLiteral("template.png")))
        qFatal("cannot write the page picture");
    // The picture is encoded once and its bytes are read back, so the loop below can give every
    // page a file of its own by copying instead of encoding 1,000 times.
    QFile templateFile(folder + QStringLiteral("template.png"));
    templateFile.open(QIODevice::ReadOnly);
    const QByteArray png = templateFile.readAll();
    const QString sound = folder + QStringLiteral("sound.mp3");
    WriteBytes(sound, "ID3 sound");
    // owned keeps the pages alive while the list holds bare pointers to them. Growing the vector
    // moves the unique_ptrs but not the pages they point to, so pointers taken earlier stay valid.
    std::vector<std::unique_ptr<TImageInfo>> owned;
    TImageInfoList pages;
    for (int i = 0; i < kPages; ++i) {
        const QString picture = folder + QStringLiteral("page%1.png").arg(i);
        WriteBytes(picture, png);
        owned.push_back(std::make_unique<TImageInfo>());
        owned.back()->setResourceImage(picture);
        owned.back()->setResourceFile(picture);
        owned.back()->setSearchText(QStringLiteral("The words of page %1").arg(i));
        AddObjects(*owned.back(), picture, sound);
        pages.push_back(owned.back().get());
    }
    TUser settings(folder + QStringLiteral("UserConfig"));
    settings.ApplicationName = QStringLiteral("Benchmark");
    const QString project = folder + QStringLiteral("bench.xml");
    const TCustomContent custom;

    // Must run before the file is opened below: the last of the five saves leaves the file that
    // the QDomDocument figures and the load figure work on, so both sides handle the same content.
    const double save = BestSeconds(5, [&] { WriteProjectFile(project, settings, custom, pages); });
    QFile file(project);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    QDomDocument parsed;
    parsed.setContent(bytes);
    const QString domCopy = folder + QStringLiteral("dom.xml");
    // QDomDocument alone: the same tree built (as a deep copy of the parsed file) and written;
    // and, as a stricter figure, only the writing of a tree that already exists.
    const double domBuildWrite = BestSeconds(5, [&] {
        // A plain copy of a QDomDocument shares its tree, so cloneNode(true) is what makes the run
        // pay for creating the nodes.
        const QDomDocument copy = parsed.cloneNode(true).toDocument();
        QSaveFile out(domCopy);
        out.open(QIODevice::WriteOnly);
        out.write(copy.toByteArray(-1));
        // QSaveFile writes to a temporary file and puts it in place on commit; without this call
        // the target would stay untouched and the run would miss the cost of the replacement.
        out.commit();
    });
    const double domWrite = BestSeconds(5, [&] {
        QSaveFile out(domCopy);
        out.open(QIODevice::WriteOnly);
        out.write(parsed.toByteArray(-1));
        out.commit();
    });
    // The returned project is dropped inside the timed call, so freeing it counts too, just as the
    // QDomDocument below is freed within its own run.
    const double load = BestSeconds(5, [&] { ReadProjectFile(project, settings); });
    // Opening and reading the file belong to this figure, because ReadProjectFile also starts from
    // a path.
    const double domParse = BestSeconds(5, [&] {
        QFile in(project);
        in.open(QIODevice::ReadOnly);
        QDomDocument doc;
        doc.setContent(in.readAll());
    });
    std::printf("project file: %d pages x %d objects, %.1f MB\n", kPages, kObjectsPerPage, bytes.size() / 1e6);
    // The targets are printed beside the ratios but not enforced: a save of 0.9 s against 0.3 s
    // shows ratio 3.00, and the exit code is 0 whatever the figures are.
    std::printf("  save %.3f s, QDomDocument build and write %.3f s: ratio %.2f (target <= 3)\n", save, domBuildWrite,
                save / domBuildWrite);
    std::printf("  save %.3f s, QDomDocument write of a built tree %.3f s: ratio %.2f\n", save, domWrite,
                save / domWrite);
    std::printf("  load %.3f s, QDomDocument parse %.3f s: ratio %.2f (target <= 3)\n", load, domParse, load / domParse);
}

void PackageFigures(const QString &folder)
{
    // A folder of its own, so that zip -r finds just the files listed for WritePackage; the page
    // pictures of ProjectFileFigures and both archives lie one level higher.
    const QString pictures = folder + QStringLiteral("pictures/");
    QDir().mkpath(pictures);
    QStringList files;
    const QString project = pictures + QStringLiteral("bench.xml");
    WriteBytes(project, "<project><config/><images/></project>");
    files.append(project);
    QByteArray bytes(kPackageFileBytes, Qt::Uninitialized);
    for (int i = 0; i < kPackageFiles; ++i) {
        // fillRange works on 32-bit words: 1,048,576 bytes are 262,144 words, so the uninitialized
        // buffer is filled to its end. kPackageFileBytes has to stay a multiple of 4 for that.
        // Random bytes do not shrink under compression, much like real JPEG data.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        files.append(pictures + QStringLiteral("picture%1.jpg").arg(i));
        WriteBytes(files.last(), bytes);
    }
    const QString package = folder + QStringLiteral("bench.qbx");
    const double ours = BestSeconds(3, [&] { WritePackage(package, files); });
    const QString zipped = folder + QStringLiteral("baseline.zip");
    const double zip = BestSeconds(3, [&] {
        // zip updates an archive that already exists, so without the removal the second and third
        // runs would do different work from the first.
        QFile::remove(zipped);
        int exitCode = 0;
        QString output;
        RunCaptured({QStringLiteral("zip"), QStringLiteral("-r"), QStringLiteral("-0"), QStringLiteral("-q"), zipped,
                     QStringLiteral("pictures")},
                    folder, exitCode, output);
        // A zip that fails early would look like a very fast baseline, so the program stops
        // instead of printing a ratio.
        if (exitCode != 0)
            qFatal("zip failed: %s", qPrintable(output));
    });
    std::printf("package: %d pictures, %.0f MB\n", kPackageFiles, kPackageFiles * double(kPackageFileBytes) / 1e6);
    std::printf("  export %.3f s, zip -r -0 %.3f s: ratio %.2f (target <= 1.5)\n", ours, zip, ours / zip);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    // The functions above join file names directly to folder, which needs the slash at its end.
    const QString folder = IncludeSlash(dir.path());
    ProjectFileFigures(folder);
    PackageFigures(folder);
    return 0;
}
