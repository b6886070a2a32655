#include "uAndroidSdk.h"

#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

const QString AndroidSdkDownloadAddress = QStringLiteral("https://developer.android.com/studio");

namespace {

bool IsProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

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
    if (command.isEmpty() && tool == TSdkTool::stSdkManager) {
        QDir above(root);
        if (above.cdUp())
            command = CommandIn(tool, IncludeSlash(above.absolutePath()));
    }
    return command;
}

QStringList SdkToolLaunchLine(const TSdkCommand& command, const QString& terminal)
{
    if (command.isEmpty())
        return {};
    const QStringList tool = QStringList{command.program} + command.arguments;
    if (!command.textMode || terminal.isEmpty())
        return tool;
    // The script is fixed; the tool and its arguments reach it as positional parameters, so
    // no path can change what the shell does.
    return QStringList{terminal, QStringLiteral("-e"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("\"$0\" \"$@\"; printf '\\n%s' 'Press Enter to close.'; read -r _")}
           + tool;
}

bool OpenSdkTool(TSdkTool tool, const QString& sdkFolder)
{
    const TSdkCommand command = SdkToolCommand(tool, sdkFolder);
    if (command.isEmpty())
        return false;
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    return RunNoWait(SdkToolLaunchLine(command, terminal)) != -1;
}
