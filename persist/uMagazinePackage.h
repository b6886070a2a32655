#pragma once
// The magazine package (".qbx"): a plain zip archive holding the project file and every file
// the magazine refers to, all flat under their file names. Import unpacks it into a folder of
// its own and the project file's loader finds the files there by name.
//
// Unpacking never writes outside that folder: an entry whose name is absolute or climbs out
// with "..", and an entry that is a symbolic link, make the whole package refused before
// anything is written.

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uLeftovers.h"
#include "uUserConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The files a package holds, in packing order: the project file, then per page its picture,
// its PDF (once per distinct path), its sound, its objects' files, and last the magazine's own
// files (the cover image and the icons, MagazineFiles). Files the magazine names but that are
// missing are left out, except page pictures and GIF frames, which are listed unchecked. GIFs
// whose frames were not extracted yet are extracted (QbError when that fails).
QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages,
                                const QStringList &magazineFiles);
// The cover image, then the loading, application and thumbnail icons of the settings.
QStringList MagazineFiles(const TUser &settings);

// One file of a package and the name it is stored under.
struct TPackageEntry {
    QString source;
    QString name;
};

// The entry names of files packed flat: each file keeps its file name, unless an earlier file
// holds that name already (letter case aside, as some file systems ignore it); then it becomes
// "name-2.ext", "name-3.ext"... whichever is free. A path listed twice is packed once.
QList<TPackageEntry> PlanPackageEntries(const QStringList &files);

// Writes the archive atomically: it is made under a hidden name of its own beside the package
// (TLeftoverGuard, so a killed export leaves nothing after the next start) and then replaces
// the package in one step. Throws QbError (nothing is left at the path then, or the old
// package stays).
void WritePackage(const QString &packagePath, const QList<TPackageEntry> &entries);
// The same for files stored under the names PlanPackageEntries gives them.
void WritePackage(const QString &packagePath, const QStringList &files);

// Exports a magazine: a project file named projectName and every file it names
// (CollectPackageFiles). The project file is written for the package alone, in a private
// temporary folder: the export writes nothing beside the package but the package. It names
// files renamed in the package by their new names, so an import finds each page's own file.
// Throws QbError.
void WriteMagazinePackage(const QString &packagePath, const QString &projectName, const TUser &settings,
                          const TCustomContent &custom, const TImageInfoList &pages);

// Opens the package and checks every entry (readable zip, safe names, no links, a project file
// among the entries, sizes within TUnpackLimits). Throws QbError with the reason otherwise.
// Nothing is written. Returns the number of bytes the package unpacks to.
qint64 CheckPackage(const QString &packagePath);

// What an import may unpack. A package holds pictures, sounds and one project file, which
// compress little; an entry that inflates by more than maxRatio (and past ratioFloor bytes)
// is a bomb, not a magazine.
struct TUnpackLimits {
    qint64 maxTotalBytes = qint64(16) << 30; // refused above this
    qint64 askAboveBytes = qint64(1) << 30; // confirmLarge is asked above this
    qint64 maxRatio = 200;
    qint64 ratioFloor = qint64(1) << 20;
};

// How a caller follows and steers an unpacking (any thread). All members may be empty.
struct TUnpackControl {
    TUnpackLimits limits;
    // Bytes written so far of the total; runs after every chunk.
    std::function<void(qint64 done, qint64 total)> progress;
    // Set from another thread to stop; the unpacking then ends with TUnpackResult::Cancelled.
    const std::atomic_bool *cancel = nullptr;
    // Asked with the total before anything is written when it exceeds limits.askAboveBytes;
    // false (or no function) refuses the package.
    std::function<bool(qint64 total)> confirmLarge;
};

enum class TUnpackResult {
    Done,
    Cancelled
};

// Unpacks every file entry under its file name into folder, which must exist. Runs the checks
// of CheckPackage first. Throws QbError; on an error or Cancel the files written so far are
// removed again.
TUnpackResult ExtractPackage(const QString &packagePath, const QString &folder, const TUnpackControl &control = {});

// The project file of an unpacked package: the last "*.xml" file of the folder by name;
// empty when there is none.
QString FindProjectFileInFolder(const QString &folder);

// The folder an import unpacks into: <work folder>Magazines/<package name without extension>/.
// Throws QbError when that name is empty, made of dots only or holds a separator or control
// character, i.e. whenever the folder would not be a child of Magazines/.
QString PackageFolderFor(const QString &packagePath);

// An import in two steps. StagePackage (any thread) unpacks the package into a fresh hidden
// side folder of Magazines/; InstallStagedPackage (the thread that uses the pages) reads its
// project file with every path confined to the package (ConfineProjectPaths), rewrites it so
// that it names only files of the import folder (PackageFolderFor), and then moves the side
// folder into place. An earlier import of the same name is replaced in one step: it is
// exchanged with the side folder and deleted last, so one of the two is whole at every
// moment. Destroying the staged package removes what is left of either.
class TStagedPackage
{
public:
    explicit TStagedPackage(const QString &packagePath);
    ~TStagedPackage();
    TStagedPackage(const TStagedPackage &) = delete;
    TStagedPackage &operator=(const TStagedPackage &) = delete;

    QString folder() const { return Ffolder; } // the side folder
    QString target() const { return Ftarget; } // the import folder

private:
    std::unique_ptr<TLeftoverGuard> Fguard;
    QString Ffolder;
    QString Ftarget;
};

// Checks and unpacks; nullptr after Cancel. Throws QbError; nothing stays behind then.
std::unique_ptr<TStagedPackage> StagePackage(const QString &packagePath, const TUnpackControl &control = {});
// Answers the project file in the import folder. progress as for ReadProjectFile. Throws
// QbError when the project file cannot be read (for instance a picture that is none) or the
// folder cannot be moved; the earlier import is kept then.
QString InstallStagedPackage(TStagedPackage &staged, const std::function<void(int, int)> &progress = {});
// Both steps at once: answers the import folder ("" after Cancel); throws QbError.
QString UnpackPackage(const QString &packagePath, const TUnpackControl &control = {});
