// The optional Android SDK: where its tools are and how they are started.
//
// The SDK folder is the setting androidSdk (with a trailing '/', empty: no SDK). A folder is a
// usable SDK when it holds the aligner, in build-tools/<version>/ or in tools/.
// Each tool of the Tool menu is looked for in the files of the old SDK tools first (tools/android,
// which opens the SDK manager with "sdk" and the virtual device manager with "avd";
// tools/monitor), then in the command-line tools (cmdline-tools/latest/bin/sdkmanager and
// avdmanager). The SDK manager is also looked for in the folder above the SDK, where a bundle
// that holds the SDK keeps it.
#pragma once

#include <QString>
#include <QStringList>

enum class TSdkTool {
    stSdkManager,
    stAvdManager,
    stDebugMonitor
};

struct TSdkCommand {
    QString program; // empty: the tool is not there
    QStringList arguments;
    // A command-line tool without a window of its own: the program shows what it prints.
    bool textMode = false;

    bool isEmpty() const { return program.isEmpty(); }
};

// The Android SDK download page, shown in the SDK window.
extern const QString AndroidSdkDownloadAddress;

// True when folder (with or without a trailing '/') holds the aligner where an SDK keeps it.
bool IsAndroidSdkFolder(const QString& folder);
// The command of a tool of the SDK in sdkFolder; empty when sdkFolder is empty or lacks it.
TSdkCommand SdkToolCommand(TSdkTool tool, const QString& sdkFolder);
// Starts a tool with a window of its own in the background, without waiting; false when it is
// missing, prints text only (textMode) or cannot start.
bool OpenSdkTool(TSdkTool tool, const QString& sdkFolder);
// The SDK's emulator (emulator/emulator, else tools/emulator); empty when sdkFolder has none.
QString SdkEmulatorProgram(const QString& sdkFolder);
// The virtual devices that "avdmanager list avd" lists as usable, by name; the ones it could not
// load (listed after its line saying so) are left out.
QStringList AvdNamesFromList(const QString& output);
