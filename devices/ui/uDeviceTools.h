#pragma once
// The main window's device tools: the Tool menu (Android SDK entries and the submenu
// "Install application package file to", refilled with the attached devices each time the menu
// opens) and the installation panel that shows the bridge's messages.

#include "uAndroidSdk.h"
#include "uFrmSdkTools.h"

#include <QFrame>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TAdbTool;

// pnlInstallApk: the installation messages, with a close button at its top right. Its owner
// places it.
class TInstallPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TInstallPanel(QWidget* parent = nullptr);

    QPlainTextEdit* mmoInstallMessage() const { return FmmoInstallMessage; }
    QToolButton* btnCloseInstall() const { return FbtnCloseInstall; }
    // Appends text as lines to the memo (an empty text adds nothing).
    void AppendLines(const QString& text);
    // Puts the close button at the top right and lets the memo fill the rest. Runs on every
    // resize; a hidden panel gets no resize event, so its owner calls it after placing it.
    void ArrangeControls();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void btnCloseInstallClick();

    QPlainTextEdit* FmmoInstallMessage;
    QToolButton* FbtnCloseInstall;
};

class TDeviceTools : public QObject
{
    Q_OBJECT
public:
    // Fills miRun (which the window has made empty) with the Tool menu's entries. The commands
    // belong to window, which also parents the dialogs; adb may be null (no bridge: no devices).
    TDeviceTools(QMenu* miRun, TInstallPanel* panel, QWidget* window, TAdbTool* adb);

    QMenu* miRunAppIn() const { return FmiRunAppIn; }
    QAction* actSetAndroidSdk() const { return FactSetAndroidSdk; }
    QAction* actManageSDK() const { return FactManageSDK; }
    QAction* actManageAVD() const { return FactManageAVD; }
    QAction* actOpenDebugTool() const { return FactOpenDebugTool; }
    // The SDK tools window while it is open.
    TfrmSdkTools* sdkWindow() const { return FsdkWindow; }

    // The Tool menu opens: the device submenu is refilled and the SDK entries shown or hidden.
    void miRunClick();
    void listVirtualDevicesMenu();
    // The SDK entries are shown exactly when the setting names an SDK holding their tool.
    void UpdateSdkEntries();
    // A device entry was chosen: asks for the APK and starts installing it there.
    void miRunAppInClick(QAction* entry);
    void OnInstallFinished(const QString& text);

    void actSetAndroidSdkExecute();
    void actManageSDKExecute();
    void actManageAVDExecute();
    void actOpenDebugToolExecute();

signals:
    // The SDK window was closed (the window makes its Tool menu visible again).
    void sdkPathSet();

private:
    QAction* NewAction(const char* name, const QString& caption);
    // The SDK window on the tool's page; a tool with a window of its own is started instead.
    void OpenSdkWindow(TSdkTool tool);

    QMenu* FmiRun;
    QMenu* FmiRunAppIn;
    TInstallPanel* FpnlInstallApk;
    QWidget* Fwindow;
    TAdbTool* Fadb;
    QAction* FactSetAndroidSdk;
    QAction* FactManageSDK;
    QAction* FactManageAVD;
    QAction* FactOpenDebugTool;
    QPointer<TfrmSdkTools> FsdkWindow;
};
