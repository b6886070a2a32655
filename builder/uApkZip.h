// Packs a build folder into an (unsigned) APK, and an APK into the base module of an Android
// App Bundle (.aab) for store upload, with libzip.
#pragma once

#include <QString>

// Writes zipPath (which must not exist) from every entry below folder, names relative to it:
// top-level files, and each top-level folder with its files and folder entries; folders that
// hold no file at any depth get no entry. Entries under the top-level folder "assets" and the
// top-level "resources.arsc" are stored, all others deflated at level 9. zipPath itself is
// never packed. Answers false with a reason on failure.
bool ZipFolderToApk(const QString &folder, const QString &zipPath, QString *reason);

// Lays out the entries of protoApk (an APK whose manifest, resource table and XML resources
// are in protocol-buffer form, as `aapt2 convert --output-format proto` writes them) as the
// bundle's base module, and adds BundleConfig.pb:
//   AndroidManifest.xml -> base/manifest/AndroidManifest.xml, resources.pb -> base/resources.pb,
//   *.dex -> base/dex/, res/ assets/ lib/ -> base/res/ base/assets/ base/lib/, anything else ->
//   base/root/. A signature of protoApk (META-INF/) is left out. bundlePath must not exist.
// Answers false with a reason on failure.
bool ProtoApkToBundle(const QString &protoApk, const QString &bundlePath, QString *reason);

// The module path of an entry of the proto APK (empty: the entry is left out).
QString BundleEntryName(const QString &apkEntry);

// True when the APK at apkPath is a readable zip holding the app's manifest and code
// ("AndroidManifest.xml" and "classes.dex" at the top); false with a reason otherwise. A build
// reports success only for such a file.
bool ApkHoldsAppCode(const QString &apkPath, QString *reason);
