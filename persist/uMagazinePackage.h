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

// The files a package holds, in packing order: the project file, then per page its picture,
// its PDF (once per distinct path), its sound, its objects' files, and last the cover image.
// Files the magazine names but that are missing are left out, except page pictures and GIF
// frames, which are listed unchecked.
QStringList CollectPackageFiles(const QString &projectFile, const TImageInfoList &pages,
                                const QString &coverPath);

// Writes the archive atomically: an existing package is replaced only once the new one is
// complete. Entries are stored under their file names; when two files share a name, the
// first keeps it. Throws QbError (nothing is left at the path then, or the old package stays).
void WritePackage(const QString &packagePath, const QStringList &files);

// Opens the package and checks every entry (readable zip, safe names, no links, a project file
// among the entries). Throws QbError with the reason otherwise. Nothing is written.
void CheckPackage(const QString &packagePath);

// Unpacks every file entry under its file name into folder, which must exist. Runs
// CheckPackage first. Throws QbError; the files written so far are removed again then.
void ExtractPackage(const QString &packagePath, const QString &folder);

// The project file of an unpacked package: the last "*.xml" file of the folder by name;
// empty when there is none.
QString FindProjectFileInFolder(const QString &folder);

// The folder an import unpacks into: <work folder>Magazines/<package name without extension>/.
// Throws QbError when that name is empty.
QString PackageFolderFor(const QString &packagePath);
