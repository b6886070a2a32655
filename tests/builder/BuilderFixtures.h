// Fixtures of the builder tests, all made by real tools at run time: binary manifests compiled
// by aapt, keystores made by the JDK's keytool.
#pragma once

#include "common/FileFixtures.h"
#include "uGlobal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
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

// A program's exit code (-1: it did not start or crashed) and what it wrote.
struct ProgramResult {
    int exitCode = -1;
    QString out, err;
};

// Starts a program with this process's environment changed by env (an empty value removes the
// variable) and input on its standard input; false when it does not start.
inline bool startProgram(QProcess &p, const QString &program, const QStringList &args,
                         const QMap<QString, QString> &env = {}, const QByteArray &input = QByteArray(),
                         const QString &workingFolder = QString())
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        if (it.value().isEmpty())
            e.remove(it.key());
        else
            e.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    return true;
}

// Waits for a started program's end.
inline ProgramResult finishProgram(QProcess &p)
{
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs a program as startProgram does and waits for it.
inline ProgramResult runProgram(const QString &program, const QStringList &args,
                                const QMap<QString, QString> &env = {}, const QByteArray &input = QByteArray(),
                                const QString &workingFolder = QString())
{
    QProcess p;
    if (!startProgram(p, program, args, env, input, workingFolder))
        return {-1, QString(), program + QStringLiteral(" does not start")};
    return finishProgram(p);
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
    WriteAll(dir + "/AndroidManifest.xml", source);
    int code = -1;
    const QString out = run({"aapt", "package", "-f", "-M", dir + "/AndroidManifest.xml", "-S", dir + "/res", "-I",
                             frameworkRes(), "-F", dir + "/res.apk"},
                            dir, &code);
    if (code != 0) {
        qWarning("aapt: %s", qPrintable(out));
        return QByteArray();
    }
    run({"unzip", "-o", "-q", dir + "/res.apk", "AndroidManifest.xml", "-d", dir + "/compiled"}, dir);
    return ReadAll(dir + "/compiled/AndroidManifest.xml");
}

// `aapt dump xmltree` of a binary manifest file, put into an APK of its own.
inline QString dumpManifest(const QString &dir, const QByteArray &axml, int *exitCode = nullptr)
{
    QDir(dir + "/dump").removeRecursively();
    WriteAll(dir + "/dump/AndroidManifest.xml", axml);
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

// A 3000 x 4000 JPEG of one colour made heavier than a store's APK limit (101 MB): readers
// stop at the end marker, so the padding after it only weighs.
inline bool makeHeavyPicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(3000, 4000, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    if (!picture.save(path, "JPEG"))
        return false;
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(QByteArray(101 * 1024 * 1024, '\0')) > 0;
}

} // namespace fixtures
