/*
 * Runs the SDK's command-line managers and shows their output on two tabs, one per tool. Refresh
 * starts a worker thread for its page; the worker captures the output and posts it to the window's
 * thread, where Finished fills the widgets. The worker itself touches no widget. Output, button,
 * thread and started flag are arrays indexed by TPage, so the two pages can run at the same time
 * without sharing anything but the cancel flag Fcancel, which the destructor sets before it waits
 * for the threads.
 */
#include "uFrmSdkTools.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Numbers of texts for Msg. The running text is filled with the command line, the failed text with
// the exit code and the emulator text with the program's path.
constexpr int kMsgToolMissing = 368;
constexpr int kMsgToolRunning = 369;
constexpr int kMsgToolFailed = 370;
constexpr int kMsgNoEmulator = 371;
constexpr int kMsgEmulatorNotStarted = 372;

TSdkTool ToolOf(TfrmSdkTools::TPage page)
{
    return page == TfrmSdkTools::tpPackages ? TSdkTool::stSdkManager : TSdkTool::stAvdManager;
}

QPlainTextEdit *OutputView(QWidget *parent, const char *name)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setReadOnly(true);
    // Without wrapping and with a fixed-width font, columns in the tool's output stay aligned.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

} // namespace

TfrmSdkTools::TfrmSdkTools(const QString &sdkFolder, TPage page, QWidget *parent)
    : QWidget(parent, Qt::Window), Fsdk(sdkFolder)
{
    setObjectName(QStringLiteral("frmSdkTools"));
    setWindowTitle(QStringLiteral("Android SDK"));
    // Closing deletes the window, so it must be created with new, and holders need a pointer that
    // notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 520);

    pgcTools = new QTabWidget(this);
    pgcTools->setObjectName(QStringLiteral("pgcTools"));

    auto *packages = new QWidget(pgcTools);
    auto *packagesLayout = new QVBoxLayout(packages);
    FmmoOutput[tpPackages] = OutputView(packages, "mmoPackages");
    FbtnRefresh[tpPackages] = new QPushButton(QStringLiteral("&Refresh"), packages);
    FbtnRefresh[tpPackages]->setObjectName(QStringLiteral("btnRefreshPackages"));
    packagesLayout->addWidget(FmmoOutput[tpPackages], 1);
    packagesLayout->addWidget(FbtnRefresh[tpPackages], 0, Qt::AlignRight);
    pgcTools->addTab(packages, QStringLiteral("Packages"));

    auto *devices = new QWidget(pgcTools);
    auto *devicesLayout = new QVBoxLayout(devices);
    auto *row = new QHBoxLayout;
    FlvDevices = new QListWidget(devices);
    FlvDevices->setObjectName(QStringLiteral("lvVirtualDevices"));
    FmmoOutput[tpVirtualDevices] = OutputView(devices, "mmoVirtualDevices");
    row->addWidget(FlvDevices, 1);
    row->addWidget(FmmoOutput[tpVirtualDevices], 2);
    devicesLayout->addLayout(row, 1);
    FlblEmulator = new QLabel(devices);
    FlblEmulator->setObjectName(QStringLiteral("lblEmulator"));
    FlblEmulator->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    FbtnStart = new QPushButton(QStringLiteral("&Start"), devices);
    FbtnStart->setObjectName(QStringLiteral("btnStartDevice"));
    FbtnRefresh[tpVirtualDevices] = new QPushButton(QStringLiteral("&Refresh"), devices);
    FbtnRefresh[tpVirtualDevices]->setObjectName(QStringLiteral("btnRefreshDevices"));
    buttons->addWidget(FlblEmulator, 1);
    buttons->addWidget(FbtnStart);
    buttons->addWidget(FbtnRefresh[tpVirtualDevices]);
    devicesLayout->addLayout(buttons);
    pgcTools->addTab(devices, QStringLiteral("Virtual devices"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcTools);

    for (TPage p : {tpPackages, tpVirtualDevices})
        connect(FbtnRefresh[p], &QPushButton::clicked, this, [this, p] { Refresh(p); });
    // Connected after the tabs were added: adding the first tab already changes the current index,
    // which would otherwise start the packages tool even when the other page was asked for. The
    // index is cast to TPage, so the tabs must be added in the order of the enum.
    connect(pgcTools, &QTabWidget::currentChanged, this, [this](int index) {
        const TPage p = TPage(index);
        if (!Fstarted[p])
            Refresh(p);
    });
    connect(FlvDevices, &QListWidget::currentRowChanged, this, &TfrmSdkTools::UpdateStartButton);
    connect(FlvDevices, &QListWidget::itemDoubleClicked, this, [this] { StartSelectedDevice(); });
    connect(FbtnStart, &QPushButton::clicked, this, [this] { StartSelectedDevice(); });

    if (SdkEmulatorProgram(Fsdk).isEmpty())
        FlblEmulator->setText(Msg(kMsgNoEmulator));
    UpdateStartButton();
    showPage(page);
    // Opening on tpVirtualDevices changes the tab from 0 to 1, and the handler above has already
    // started the tool. Opening on tpPackages leaves the index at 0, no signal comes, and the tool
    // must be started here.
    if (!Fstarted[page])
        Refresh(page);
}

TfrmSdkTools::~TfrmSdkTools()
{
    // A tool still running is ended through its own handle; its thread goes before the window.
    Fcancel = true;
    // The threads use this object and Fcancel, and a QThread must not be destroyed while it runs,
    // so both are waited for before the members go. A Finished call still queued is dropped with
    // the window.
    for (auto &worker : Fworker)
        if (worker)
            worker->wait();
}

void TfrmSdkTools::showPage(TPage page)
{
    pgcTools->setCurrentIndex(page);
}

bool TfrmSdkTools::isRunning(TPage page) const
{
    return Fworker[page] && Fworker[page]->isRunning();
}

void TfrmSdkTools::Refresh(TPage page)
{
    // A refresh during a run is ignored; the run in progress delivers the result.
    if (isRunning(page))
        return;
    if (Fworker[page])
        Fworker[page]->wait();
    // Set even if the tool turns out to be missing, so returning to the tab does not try again;
    // the Refresh button does.
    Fstarted[page] = true;
    const TSdkCommand command = SdkToolCommand(ToolOf(page), Fsdk);
    if (page == tpVirtualDevices) {
        // The names of the last run go first, so no device can be started from an outdated list
        // and Finished adds no duplicates.
        FlvDevices->clear();
        UpdateStartButton();
    }
    if (command.isEmpty()) {
        FmmoOutput[page]->setPlainText(Msg(kMsgToolMissing));
        emit listed(page);
        return;
    }
    const QStringList line = QStringList{command.program} + command.arguments;
    FmmoOutput[page]->setPlainText(Msg(kMsgToolRunning, line.join(QLatin1Char(' '))));
    FbtnRefresh[page]->setEnabled(false);
    // The page and the command line are captured by value, since Refresh returns long before the
    // tool ends.
    Fworker[page].reset(QThread::create([this, page, line] {
        TCancelScope scope(&Fcancel);
        int exitCode = -1;
        QString output;
        QString failure;
        try {
            RunCaptured(line, QString(), exitCode, output);
        } catch (const QbCancelled &) {
            // Only the destructor sets Fcancel, so there is no window left to report to.
            return;
        } catch (const QbError &error) {
            failure = error.text();
        }
        // The queued call runs Finished in the window's thread, the only one that may touch
        // widgets.
        QMetaObject::invokeMethod(
            this, [this, page, exitCode, output, failure] { Finished(page, exitCode, output, failure); },
            Qt::QueuedConnection);
    }));
    Fworker[page]->start();
}

// If the runner failed, its error text replaces the output and the exit code is ignored. If the
// tool ran but ended with, say, 1, its output stays and the message with that code follows on a
// new line.
void TfrmSdkTools::Finished(TPage page, int exitCode, const QString &output, const QString &failure)
{
    FbtnRefresh[page]->setEnabled(true);
    QString text = failure.isEmpty() ? output : failure;
    if (failure.isEmpty() && exitCode != 0)
        text += QLatin1Char('\n') + Msg(kMsgToolFailed, exitCode);
    FmmoOutput[page]->setPlainText(text);
    if (page == tpVirtualDevices && failure.isEmpty()) {
        FlvDevices->addItems(AvdNamesFromList(output));
        // Selecting the first device lets Start work without a click in the list.
        if (FlvDevices->count() > 0)
            FlvDevices->setCurrentRow(0);
        UpdateStartButton();
    }
    emit listed(page);
}

void TfrmSdkTools::UpdateStartButton()
{
    FbtnStart->setEnabled(FlvDevices->currentItem() && !SdkEmulatorProgram(Fsdk).isEmpty());
}

bool TfrmSdkTools::StartSelectedDevice()
{
    const QString emulator = SdkEmulatorProgram(Fsdk);
    QListWidgetItem *item = FlvDevices->currentItem();
    // Checked again here because a double click in the list does not go through the Start button.
    if (!item || emulator.isEmpty())
        return false;
    // The name is one argument of its own: no shell reads it.
    if (RunNoWait({emulator, QStringLiteral("-avd"), item->text()}) == -1) {
        FlblEmulator->setText(Msg(kMsgEmulatorNotStarted, emulator));
        return false;
    }
    // Removes the message of an earlier failed start.
    FlblEmulator->clear();
    return true;
}
