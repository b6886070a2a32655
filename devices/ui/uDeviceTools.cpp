/*
 * Puts the Android entries into the Tool menu and carries them out: installing an APK on a device,
 * opening the SDK tools and setting the SDK path. Opening the menu asks the bridge for its devices
 * and rebuilds the submenu; choosing a device hands its description to Fadb, whose result comes
 * back through a callback into the panel. The SDK folder is read from UserSettings at the moment
 * of use, so a changed setting shows when the menu next opens. Panel, window and bridge are plain
 * pointers that are not deleted here and must stay valid while the tools use them.
 */
#include "uDeviceTools.h"

#include "uADB.h"
#include "uAndroidSdk.h"
#include "uExtendDialogs.h"
#include "uFrmSdkTools.h"
#include "uFrmSetAndroidSDK.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace {


// The folder the APK dialog starts in: that of the last APK installed, else of the last build.
QString ApkDialogFolder()
{
    const QString last = !UserSettings->runAppPath.isEmpty() ? UserSettings->runAppPath : UserSettings->apkPath;
    // With neither path set, the dialog gets an empty start folder.
    return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TInstallPanel

TInstallPanel::TInstallPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlInstallApk"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    FmmoInstallMessage = new QPlainTextEdit(this);
    FmmoInstallMessage->setObjectName(QStringLiteral("mmoInstallMessage"));
    FmmoInstallMessage->setReadOnly(true);
    FbtnCloseInstall = new QToolButton(this);
    FbtnCloseInstall->setObjectName(QStringLiteral("btnCloseInstall"));
    FbtnCloseInstall->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FbtnCloseInstall->setAutoRaise(true);
    FbtnCloseInstall->resize(22, 22);
    connect(FbtnCloseInstall, &QToolButton::clicked, this, &TInstallPanel::btnCloseInstallClick);
    resize(600, 150);
    // The panel starts hidden; miRunAppInClick shows it when an installation begins.
    hide();
}

// appendPlainText starts a new paragraph by itself, so trailing line ends would leave blank lines
// in the memo. For example "Success\r\n\r\n" becomes "Success", and a text of nothing but line
// ends adds nothing.
void TInstallPanel::AppendLines(const QString& text)
{
    QString lines = text;
    lines.remove(QLatin1Char('\r'));
    while (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    if (!lines.isEmpty())
        FmmoInstallMessage->appendPlainText(lines);
}

void TInstallPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ArrangeControls();
}

void TInstallPanel::ArrangeControls()
{
    FbtnCloseInstall->move(width() - FbtnCloseInstall->width() - 5, 4);
    // At 600 x 150 with the 22 pixel button, the button sits at x = 573 and the memo is 564 x 142,
    // ending at x = 568, which leaves a gap of 5. qMax keeps the size from going negative when the
    // panel is smaller than its margins.
    FmmoInstallMessage->setGeometry(4, 4, qMax(0, width() - FbtnCloseInstall->width() - 14), qMax(0, height() - 8));
}

void TInstallPanel::btnCloseInstallClick()
{
    // Hiding keeps the memo's text, so the next installation appends below the old messages.
    hide();
}

// ---------------------------------------------------------------------------------------------
// TDeviceTools

TDeviceTools::TDeviceTools(QMenu* miRun, TInstallPanel* panel, QWidget* window, TAdbTool* adb)
    : QObject(window), FmiRun(miRun), FpnlInstallApk(panel), Fwindow(window), Fadb(adb)
{
    FactSetAndroidSdk = NewAction("actSetAndroidSdk", QStringLiteral("Set Android SDK path"));
    FactManageSDK = NewAction("actManageSDK", QStringLiteral("Manage Android SDK"));
    FactManageAVD = NewAction("actManageAVD", QStringLiteral("Manage Android virtual devices"));
    FactOpenDebugTool = NewAction("actOpenDebugTool", QStringLiteral("Android debug monitor"));

    FmiRun->addAction(FactSetAndroidSdk);
    FmiRun->addSeparator();
    FmiRun->addActions({FactManageSDK, FactManageAVD, FactOpenDebugTool});
    FmiRunAppIn = FmiRun->addMenu(QStringLiteral("Install application package file to"));
    FmiRunAppIn->setObjectName(QStringLiteral("miRunAppIn"));

    // aboutToShow is emitted before the menu appears, so the refilled submenu and the visibility
    // of the SDK entries are right when it is drawn.
    connect(FmiRun, &QMenu::aboutToShow, this, &TDeviceTools::miRunClick);
    // Connected to the submenu and not to FmiRun, so the SDK entries never reach miRunAppInClick.
    connect(FmiRunAppIn, &QMenu::triggered, this, &TDeviceTools::miRunAppInClick);
    connect(FactSetAndroidSdk, &QAction::triggered, this, &TDeviceTools::actSetAndroidSdkExecute);
    connect(FactManageSDK, &QAction::triggered, this, &TDeviceTools::actManageSDKExecute);
    connect(FactManageAVD, &QAction::triggered, this, &TDeviceTools::actManageAVDExecute);
    connect(FactOpenDebugTool, &QAction::triggered, this, &TDeviceTools::actOpenDebugToolExecute);
    UpdateSdkEntries();
}

QAction* TDeviceTools::NewAction(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, Fwindow);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TDeviceTools::miRunClick()
{
    try {
        listVirtualDevicesMenu();
    } catch (const QbError& error) {
        // The bridge could not run: the submenu keeps its previous entries.
        ShowError(Fwindow, error.text());
    }
    // Outside the try block, so the SDK entries are brought up to date even when the bridge
    // failed.
    UpdateSdkEntries();
}

void TDeviceTools::listVirtualDevicesMenu()
{
    // The bridge is asked before the submenu is cleared: if this call throws, the old entries are
    // still there. Without a bridge the list is the single text Msg(135), which becomes a disabled
    // entry below.
    const QStringList descriptions = Fadb ? Fadb->listVirtualDevices() : QStringList{Msg(135)};
    const bool busy = Fadb && Fadb->isBusy();
    FmiRunAppIn->clear();
    for (const QString& description : descriptions) {
        QAction* entry = FmiRunAppIn->addAction(description);
        // A device name may hold '&', which the menu would take for an accelerator mark.
        entry->setText(QString(description).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The raw description is kept as data, because the visible text may differ from it: a
        // device "A&B" has the text "A&&B" but must be passed to the bridge as "A&B".
        entry->setData(description);
        // While the bridge is busy the devices are still listed but cannot be chosen.
        entry->setEnabled(description != Msg(135) && !busy);
    }
}

// An empty setting gives empty commands, so all three entries are hidden. The constructor calls
// this too, so the entries are right before the menu first opens.
void TDeviceTools::UpdateSdkEntries()
{
    const QString sdk = UserSettings ? UserSettings->androidSdk : QString();
    FactManageSDK->setVisible(!SdkToolCommand(TSdkTool::stSdkManager, sdk).isEmpty());
    FactManageAVD->setVisible(!SdkToolCommand(TSdkTool::stAvdManager, sdk).isEmpty());
    FactOpenDebugTool->setVisible(!SdkToolCommand(TSdkTool::stDebugMonitor, sdk).isEmpty());
}

void TDeviceTools::miRunAppInClick(QAction* entry)
{
    const QString description = entry->data().toString();
    if (!Fadb || description.isEmpty() || description == Msg(135))
        return;
    const QString file = AskFileName(Fwindow, QFileDialog::AcceptOpen, TFileKind::Apk, ApkDialogFolder());
    if (file.isEmpty())
        return;
    // Stored before the installation starts, so ApkDialogFolder offers this folder next time even
    // if the installation fails.
    UserSettings->SetrunAppPath(file);
    FpnlInstallApk->show();
    FpnlInstallApk->raise();
    FpnlInstallApk->AppendLines(Msg(137, file, description));
    // Draws the panel at once instead of waiting for the event loop, so the message is on screen
    // before installToDevices is called.
    FpnlInstallApk->repaint();
    // The tools may be gone (window closed) before the installation ends.
    const QPointer<TDeviceTools> self(this);
    // The callback reports the end of the installation; a false return means there is nothing to
    // wait for, and Msg(135) is shown instead.
    if (!Fadb->installToDevices(description, file, [self](const QString& text) {
            if (self)
                self->OnInstallFinished(text);
        }))
        FpnlInstallApk->AppendLines(Msg(135));
}

void TDeviceTools::OnInstallFinished(const QString& text)
{
    FpnlInstallApk->AppendLines(text);
}

void TDeviceTools::actSetAndroidSdkExecute()
{
    {
        // The dialog stores the setting itself and the result of exec is not used, so the bridge
        // is set up again and sdkPathSet is emitted after a cancel as well. The inner block
        // destroys the dialog before either happens.
        TfrmSetAndroidSDK window(Fwindow);
        window.exec();
    }
    if (Fadb)
        Fadb->initADB();
    emit sdkPathSet();
}

void TDeviceTools::actManageSDKExecute()
{
    OpenSdkWindow(TSdkTool::stSdkManager);
}

void TDeviceTools::actManageAVDExecute()
{
    OpenSdkWindow(TSdkTool::stAvdManager);
}

void TDeviceTools::OpenSdkWindow(TSdkTool tool)
{
    const QString sdk = UserSettings->androidSdk;
    const TSdkCommand command = SdkToolCommand(tool, sdk);
    if (command.isEmpty())
        return;
    // The old SDK tools have windows of their own.
    if (!command.textMode) {
        OpenSdkTool(tool, sdk);
        return;
    }
    // Only the two manager actions call this method, so a tool other than stSdkManager means the
    // virtual devices page.
    const auto page = tool == TSdkTool::stSdkManager ? TfrmSdkTools::tpPackages : TfrmSdkTools::tpVirtualDevices;
    if (FsdkWindow && FsdkWindow->property("sdk").toString() != sdk)
        FsdkWindow->close();
    if (!FsdkWindow) {
        FsdkWindow = new TfrmSdkTools(sdk, page, Fwindow);
        FsdkWindow->setProperty("sdk", sdk);
    } else {
        FsdkWindow->showPage(page);
    }
    FsdkWindow->show();
    FsdkWindow->raise();
    FsdkWindow->activateWindow();
}

void TDeviceTools::actOpenDebugToolExecute()
{
    // The monitor has no page in TfrmSdkTools, so it is started directly.
    OpenSdkTool(TSdkTool::stDebugMonitor, UserSettings->androidSdk);
}
