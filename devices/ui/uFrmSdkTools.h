#pragma once
// The Android SDK's command-line tools in a window of the program: what "sdkmanager --list"
// prints (the installed and available packages) and what "avdmanager list avd" prints, with the
// virtual devices as a list from which a selected one is started with the SDK's emulator. The
// tools run on a worker thread through the process runner, so the window stays responsive.

#include "uAndroidSdk.h"

#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TfrmSdkTools : public QWidget
{
    Q_OBJECT
public:
    enum TPage { tpPackages, tpVirtualDevices };

    // sdkFolder: the setting androidSdk. Opens on page; each page runs its tool when first shown.
    TfrmSdkTools(const QString &sdkFolder, TPage page, QWidget *parent = nullptr);
    ~TfrmSdkTools() override;

    void showPage(TPage page);
    // Runs the page's tool again.
    void Refresh(TPage page);
    bool isRunning(TPage page) const;

    QPlainTextEdit *mmoPackages() const { return FmmoOutput[tpPackages]; }
    QPlainTextEdit *mmoVirtualDevices() const { return FmmoOutput[tpVirtualDevices]; }
    QListWidget *lvVirtualDevices() const { return FlvDevices; }
    QPushButton *btnStartDevice() const { return FbtnStart; }
    QLabel *lblEmulator() const { return FlblEmulator; }

    // Starts the selected virtual device with the emulator; false when none is selected, the SDK
    // has no emulator or it could not start.
    bool StartSelectedDevice();

signals:
    // A tool ended and its output is shown.
    void listed(int page);

private:
    void Finished(TPage page, int exitCode, const QString &output, const QString &failure);
    void UpdateStartButton();

    QString Fsdk;
    QTabWidget *pgcTools;
    QPlainTextEdit *FmmoOutput[2];
    QPushButton *FbtnRefresh[2];
    QListWidget *FlvDevices;
    QPushButton *FbtnStart;
    QLabel *FlblEmulator;
    std::unique_ptr<QThread> Fworker[2];
    std::atomic_bool Fcancel{false};
    bool Fstarted[2] = {false, false};
};
