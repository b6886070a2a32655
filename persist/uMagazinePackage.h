#pragma once
// The magazine package (".qbx"): a plain zip archive holding the project file and every file
// the magazine refers to, all flat under their file names. Import unpacks it into a folder of
// its own and the project file's loader finds the files there by name.
//
// Unpacking never writes outside that folder: an entry whose name is absolute or climbs out
// with "..", and an entry that is a symbolic link, make the whole package refused before
// anything is written.

#include "uImageInfoPool.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The files a package holds, in packing order: the project file, then per page its picture,
// its PDF (once per distinct path), its sound, its objects' files, and last the cover image.
// Files the magazine names but that are missing are left out, except page pictures and GIF
// frames, which are listed unchecked. GIFs whose frames were not extracted yet are extracted
// (QbError when that fails).
QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages, const QString &coverPath);

// Writes the archive atomically: an existing package is replaced only once the new one is
// complete. Entries are stored under their file names; when two files share a name, the
// first keeps it. Throws QbError (nothing is left at the path then, or the old package stays).
void WritePackage(const QString &packagePath, const QStringList &files);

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

// Unpacks the package into its import folder (PackageFolderFor): first into a fresh side
// folder inside Magazines/, which replaces an existing import folder only once every file is
// written; on an error or Cancel the side folder is removed and an existing folder is kept.
// Answers the folder ("" after Cancel); throws QbError.
QString UnpackPackage(const QString &packagePath, const TUnpackControl &control = {});
