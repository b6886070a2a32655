/*
 * Finds Android SDK programs by probing known paths under a folder, and reads device names from a
 * tool's printed list. SdkToolCommand turns a tool and a folder into a command through CommandIn,
 * and OpenSdkTool starts that command when it is not a text one. An empty command or string means
 * that nothing was found.
 */
#include "uAndroidSdk.h"

#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

const QString AndroidSdkDownloadAddress = QStringLiteral("https://developer.android.com/studio");

namespace {

bool IsProgram(const QString& path)
{
    // Folders usually carry the execute permission too, so being a plain file is tested as well.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The folder must end with a slash, as names are appended directly. tools/android wins when both
// layouts exist; the last field marks commands that print to a console instead of opening a
// window.
TSdkCommand CommandIn(TSdkTool tool, const QString& folder)
{
    const QString android = folder + QStringLiteral("tools/android");
    const QString cmdline = folder + QStringLiteral("cmdline-tools/latest/bin/");
    switch (tool) {
    case TSdkTool::stSdkManager:
        if (IsProgram(android))
            return {android, {QStringLiteral("sdk")}, false};
        if (IsProgram(cmdline + QStringLiteral("sdkmanager")))
            return {cmdline + QStringLiteral("sdkmanager"), {QStringLiteral("--list")}, true};
        break;
    case TSdkTool::stAvdManager:
        if (IsProgram(android))
            return {android, {QStringLiteral("avd")}, false};
        if (IsProgram(cmdline + QStringLiteral("avdmanager")))
            return {cmdline + QStringLiteral("avdmanager"), {QStringLiteral("list"), QStringLiteral("avd")}, true};
        break;
    case TSdkTool::stDebugMonitor:
        if (IsProgram(folder + QStringLiteral("tools/monitor")))
            return {folder + QStringLiteral("tools/monitor"), {}, false};
        break;
    }
    return {};
}

} // namespace

bool IsAndroidSdkFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString root = IncludeSlash(folder);
    if (QFileInfo(root + QStringLiteral("tools/zipalign")).isFile())
        return true;
    // One build-tools version holding zipalign is enough. A missing build-tools folder lists no
    // versions and so gives false.
    const QDir buildTools(root + QStringLiteral("build-tools"));
    for (const QString& version : buildTools.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo(buildTools.filePath(version) + QStringLiteral("/zipalign")).isFile())
            return true;
    }
    return false;
}

TSdkCommand SdkToolCommand(TSdkTool tool, const QString& sdkFolder)
{
    if (sdkFolder.isEmpty())
        return {};
    const QString root = IncludeSlash(sdkFolder);
    TSdkCommand command = CommandIn(tool, root);
    // Only the SDK manager is also sought one level up: for /opt/sdk/x/ the second try is
    // /opt/sdk/. The slash is put back because absolutePath returns none.
    if (command.isEmpty() && tool == TSdkTool::stSdkManager) {
        QDir above(root);
        if (above.cdUp())
            command = CommandIn(tool, IncludeSlash(above.absolutePath()));
    }
    return command;
}

bool OpenSdkTool(TSdkTool tool, const QString& sdkFolder)
{
    const TSdkCommand command = SdkToolCommand(tool, sdkFolder);
    // Text commands are refused here, as their output would have no place to appear; callers can
    // get them from SdkToolCommand.
    if (command.isEmpty() || command.textMode)
        return false;
    return RunNoWait(QStringList{command.program} + command.arguments) != -1;
}

QString SdkEmulatorProgram(const QString& sdkFolder)
{
    if (sdkFolder.isEmpty())
        return QString();
    const QString root = IncludeSlash(sdkFolder);
    // The emulator folder is tried first, so it wins over the copy in tools.
    for (const char* name : {"emulator/emulator", "tools/emulator"})
        if (IsProgram(root + QLatin1String(name)))
            return root + QLatin1String(name);
    return QString();
}

QStringList AvdNamesFromList(const QString& output)
{
    // The lazy capture leaves trailing blanks and a CR outside the name: "  Name: Pixel 5 " gives
    // "Pixel 5", with the inner blank kept.
    static const QRegularExpression nameLine(QStringLiteral("^\\s*Name:\\s*(\\S.*?)\\s*$"));
    QStringList names;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // Names after this heading belong to devices that failed to load, so reading stops here.
        if (line.contains(QLatin1String("could not be loaded")))
            break;
        const QRegularExpressionMatch m = nameLine.match(line);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}
