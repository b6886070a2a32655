// Fixtures of the builder tests, all made by real tools at run time: binary manifests compiled
// by aapt, keystores made by the JDK's keytool.
#pragma once

#include "uGlobal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

namespace fixtures {

inline QString run(const QStringList &cmd, const QString &dir = QString(), int *exitCode = nullptr,
                   const QProcessEnvironment &env = QProcessEnvironment())
{
    int code = -1;
    QString out;
    RunCaptured(cmd, dir.isEmpty() ? QDir::currentPath() : dir, code, out, env);
    if (exitCode)
        *exitCode = code;
    return out;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline const char *frameworkRes()
{
    return "/usr/share/android-framework-res/framework-res.apk";
}

// The source of a small manifest whose four replaceable strings are unique placeholders and
// whose version code is a value easy to find in the compiled bytes.
constexpr quint32 kPlaceholderVersionCode = 0x12345678;
inline QByteArray manifestSource(const QString &package = QStringLiteral("org.placeholder.pkg"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"%1\"\n"
                          "    android:versionCode=\"305419896\" android:versionName=\"PlaceholderVersionName\">\n"
                          "  <uses-sdk android:minSdkVersion=\"19\" android:targetSdkVersion=\"19\"/>\n"
                          "  <application android:label=\"PlaceholderAppName\">\n"
                          "    <activity android:name=\"%1.Main\" android:label=\"PlaceholderShownName\">\n"
                          "      <intent-filter><action android:name=\"android.intent.action.MAIN\"/>\n"
                          "        <category android:name=\"android.intent.category.LAUNCHER\"/></intent-filter>\n"
                          "    </activity>\n"
                          "  </application>\n"
                          "</manifest>\n")
        .arg(package)
        .toUtf8();
}

// Compiles the manifest source with aapt into dir/res.apk and answers the binary manifest.
inline QByteArray compileManifest(const QString &dir, const QByteArray &source = manifestSource())
{
    QDir().mkpath(dir + "/res/values");
    writeAll(dir + "/AndroidManifest.xml", source);
    int code = -1;
    const QString out = run({"aapt", "package", "-f", "-M", dir + "/AndroidManifest.xml", "-S", dir + "/res", "-I",
                             frameworkRes(), "-F", dir + "/res.apk"},
                            dir, &code);
    if (code != 0) {
        qWarning("aapt: %s", qPrintable(out));
        return QByteArray();
    }
    run({"unzip", "-o", "-q", dir + "/res.apk", "AndroidManifest.xml", "-d", dir + "/compiled"}, dir);
    return readAll(dir + "/compiled/AndroidManifest.xml");
}

// `aapt dump xmltree` of a binary manifest file, put into an APK of its own.
inline QString dumpManifest(const QString &dir, const QByteArray &axml, int *exitCode = nullptr)
{
    QDir(dir + "/dump").removeRecursively();
    writeAll(dir + "/dump/AndroidManifest.xml", axml);
    QFile::remove(dir + "/dump.apk");
    run({"zip", "-q", "-r", dir + "/dump.apk", "AndroidManifest.xml"}, dir + "/dump");
    return run({"aapt", "dump", "xmltree", dir + "/dump.apk", "AndroidManifest.xml"}, dir, exitCode);
}

// A keystore made by the JDK's keytool with one RSA key.
inline bool makeKeystore(const QString &path, const QString &alias, const QString &storePass, const QString &keyPass,
                         const QString &storeType = QStringLiteral("PKCS12"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FX_STOREPASS", storePass);
    env.insert("FX_KEYPASS", keyPass);
    int code = -1;
    const QString out = run({"keytool",      "-genkeypair",  "-keystore",  path,      "-storetype",
                             storeType,      "-alias",       alias,        "-keyalg", "RSA",
                             "-keysize",     "2048",         "-validity",  "400",     "-storepass:env",
                             "FX_STOREPASS", "-keypass:env", "FX_KEYPASS", "-dname",  "CN=Test, O=Quillbox"},
                            QString(), &code, env);
    if (code != 0)
        qWarning("keytool: %s", qPrintable(out));
    return code == 0;
}

} // namespace fixtures
