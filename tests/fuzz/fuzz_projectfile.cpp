// The project file reader on arbitrary bytes: it reads or throws QbError, never crashes or hangs.
// What it reads it writes back so that the next load gives the same file (save -> load -> save
// is stable). Read for an imported package, no path it keeps names a file outside the
// package's folder, and neither does the project file an import leaves behind when it is
// loaded again as the user's own.
#include "uProjectFile.h"

#include "FuzzCommon.h"
#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

QString PackageFolder()
{
    return fuzz::Folder() + QStringLiteral("package/");
}

// Files of the receiver that a hostile package names.
QString OutsideFolder()
{
    return fuzz::Folder() + QStringLiteral("outside/");
}

const QStringList &Fixtures()
{
    static const QStringList names = {QStringLiteral("page1.png"), QStringLiteral("cover.png"),
                                      QStringLiteral("icon.png")};
    return names;
}

void MakeFixtures(const QString &folder)
{
    QDir().mkpath(folder);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const QString &name : Fixtures())
        picture.save(folder + name, "PNG");
}

// Each input starts from the same folder: what the last one wrote (composed video pictures,
// project copies) is gone.
void ResetPackageFolder()
{
    const QString folder = PackageFolder();
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (!Fixtures().contains(name))
            QFile::remove(folder + name);
    }
}

QString Written(const QString &path, const TProjectData &data)
{
    TImageInfoList pages;
    for (const std::unique_ptr<TImageInfo> &page : data.pages)
        pages.push_back(page.get());
    if (!WriteProjectFile(path, data.settings, data.custom, pages))
        qFatal("a project that was read cannot be written as %s", qPrintable(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s was not written", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// Written, then read back (as the user's own project, the way a later load, build or export
// reads it) and written again: both files are the same.
std::unique_ptr<TProjectData> CheckStable(const TProjectData &data, const QString &name, const TUser &current)
{
    // Names no input can be expected to guess: a page naming the saved file itself would find
    // it on the second load only.
    const QString first = PackageFolder() + name + QStringLiteral("-saved-5d0b7e31.xml");
    const QString second = PackageFolder() + name + QStringLiteral("-saved-a94c2f68.xml");
    const QString text = Written(first, data);
    std::unique_ptr<TProjectData> again;
    try {
        again = ReadProjectFile(first, current);
    } catch (const QbError &error) {
        qFatal("a written project cannot be read again: %s\n%s", qPrintable(error.text()), qPrintable(text));
    }
    const QString textAgain = Written(second, *again);
    if (textAgain != text)
        qFatal("save -> load -> save changed the file:\n%s\n----\n%s", qPrintable(text), qPrintable(textAgain));
    return again;
}

void CheckInside(const QString &path, const char *what)
{
    // The program's own picture of a video without a preview is no file of the package's.
    if (path.isEmpty() || path == VideoPlayerImagePath())
        return;
    const QString folder = PackageFolder();
    if (!path.startsWith(folder) || path.mid(folder.size()).contains(QLatin1Char('/')))
        qFatal("the %s of an imported package is %s, outside its folder", what, qPrintable(path));
}

// Every path the model keeps, listed here on its own so that a field the confinement forgets
// shows.
void CheckConfined(TProjectData &data)
{
    const TUser &s = data.settings;
    for (const auto &[path, what] : {std::pair{s.loadingIcon, "loading icon"},
                                     {s.applicationIcon, "application icon"},
                                     {s.thumbnailIcon, "thumbnail icon"},
                                     {s.coverPath, "cover"},
                                     {s.keyStorePath, "keystore"},
                                     {s.newKeyStorePath, "new keystore"},
                                     {s.apkPath, "APK path"}})
        CheckInside(path, what);
    for (const std::unique_ptr<TImageInfo> &page : data.pages) {
        CheckInside(page->resourceImage(), "page picture");
        CheckInside(page->resourceFile(), "page source");
        CheckInside(page->audioFile(), "page sound");
        const TEmbeddedInfos &infos = page->embeddedInfos();
        for (int k = 0; k < infos.Count(); ++k) {
            TEmbeddedInfo *info = infos.getEmbeddedInfo(k);
            if (auto *image = embedded_cast<TImageEmbeddedInfo>(info)) {
                CheckInside(image->resourceFile(), "image object's file");
            } else if (auto *audio = embedded_cast<TAudioEmbeddedInfo>(info)) {
                if (audio->resourceType() == ert_FromFile)
                    CheckInside(audio->resourceFile(), "audio object's file");
            } else if (auto *video = embedded_cast<TVideoEmbeddedInfo>(info)) {
                if (video->resourceType() == ert_FromFile)
                    CheckInside(video->resourceFile(), "video object's file");
                CheckInside(video->previewImage(), "video preview");
                CheckInside(video->mergedImage(), "video merged picture");
            } else if (auto *gif = embedded_cast<TGifEmbeddedInfo>(info)) {
                CheckInside(gif->resourceFile(), "GIF");
                for (int f = 0; f < gif->frameCount(); ++f)
                    CheckInside(gif->getFrame(f), "GIF frame");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::StartApplication();
    MakeFixtures(PackageFolder());
    MakeFixtures(OutsideFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetPackageFolder();
    const QString path = PackageFolder() + QStringLiteral("project.xml");
    QFile input(path);
    if (!input.open(QIODevice::WriteOnly))
        abort();
    input.write(reinterpret_cast<const char *>(data), qint64(size));
    input.close();
    // The receiver's own settings name files outside the package: none of them may end up in
    // what an import keeps.
    TUser current(fuzz::Folder() + QStringLiteral("UserConfig"));
    current.coverPath = OutsideFolder() + QStringLiteral("cover.png");
    current.applicationIcon = OutsideFolder() + QStringLiteral("icon.png");
    current.keyStorePath = OutsideFolder() + QStringLiteral("my.keystore");
    try {
        const std::unique_ptr<TProjectData> project = ReadProjectFile(path, current);
        TUser applied(fuzz::Folder() + QStringLiteral("UserConfig"));
        ApplyProjectSettings(*project, applied);
        CheckStable(*project, QStringLiteral("own"), current);
    } catch (const QbError &) {
    }
    try {
        const std::unique_ptr<TProjectData> imported = ReadProjectFile(path, current, {}, TProjectPaths::InsideFolder);
        CheckConfined(*imported);
        const std::unique_ptr<TProjectData> loadedAgain = CheckStable(*imported, QStringLiteral("imported"), current);
        CheckConfined(*loadedAgain);
    } catch (const QbError &) {
    }
    return 0;
}
