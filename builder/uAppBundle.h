// The Android App Bundle (.aab) of a build, for store upload: the base module of the same
// template and data as the APK.
#pragma once

#include <QString>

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
