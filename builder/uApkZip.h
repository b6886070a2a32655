// Packs a build folder into an (unsigned) APK with libzip.
#pragma once

#include <QString>

// Writes zipPath (which must not exist) from every entry below folder, names relative to it:
// top-level files, and each top-level folder with its files and folder entries; folders that
// hold no file at any depth get no entry. Entries under the top-level folder "assets" and the
// top-level "resources.arsc" are stored, all others deflated at level 9. zipPath itself is
// never packed. Answers false with a reason on failure.
bool ZipFolderToApk(const QString &folder, const QString &zipPath, QString *reason);
