// Packs a build folder into an (unsigned) APK with libzip.
#pragma once

#include <QString>

// Writes zipPath (which must not exist) from every entry below folder, names relative to it:
// top-level files, and each top-level folder with its files, folder entries and empty
// folders. Entries under the top-level folder "assets" are stored, all others deflated at
// level 9. zipPath itself is never packed. Answers false with a reason on failure.
bool ZipFolderToApk(const QString &folder, const QString &zipPath, QString *reason);

// True when the APK at apkPath is a readable zip holding the app's manifest and code
// ("AndroidManifest.xml" and "classes.dex" at the top); false with a reason otherwise. A build
// reports success only for such a file.
bool ApkHoldsAppCode(const QString &apkPath, QString *reason);
