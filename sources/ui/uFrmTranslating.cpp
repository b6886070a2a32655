/*
 * Runs one PDF import on a worker while a small window shows its progress. showEvent schedules
 * Start once, Start asks for options if no path was set and creates the worker, and a timer then
 * polls it, copies its result and closes the window when it has finished. Cancel, Escape and
 * closing the window only ask a running worker to stop, so the window stays until the timer sees
 * the end. The password question crosses threads: FpromptMutex guards the answer and
 * FshuttingDown, and FpromptDone wakes the waiting worker.
 */
#include "uFrmTranslating.h"
#include "uFrmSelectPDF.h"
#include "uGlobal.h"
#include "uLanguage.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

TfrmTranslating::TfrmTranslating(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmTranslating"));
    FlblLoad = new QLabel(this);
    FlblLoad->setObjectName(QStringLiteral("lblLoad"));
    FlblLoad->setMinimumWidth(260);
    FbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
    FtmrClose = new QTimer(this);
    FtmrClose->setObjectName(QStringLiteral("tmrClose"));
    FtmrClose->setInterval(100);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(FlblLoad, 1);
    layout->addWidget(FbtnCancel);

    connect(FtmrClose, &QTimer::timeout, this, &TfrmTranslating::tmrCloseTimer);
    connect(FbtnCancel, &QPushButton::clicked, this, &TfrmTranslating::btnCancelClick);
}

TfrmTranslating::~TfrmTranslating()
{
    {
        // Releases a worker waiting for a password that will never be asked for now.
        std::lock_guard<std::mutex> lock(FpromptMutex);
        // Set under the mutex so that a worker between testing the flag and going to sleep cannot
        // miss the wake-up.
        FshuttingDown = true;
    }
    FpromptDone.notify_all();
    // The worker has to go first: by reverse declaration order, the image list, mutex and
    // condition variable it uses would otherwise be destroyed before it.
    Fthread.reset();
}

void TfrmTranslating::SetOptions(const QString& pdfFile, int dpi, bool clear, int storage)
{
    FpdfFile = pdfFile;
    Fdpi = dpi;
    Fclear = clear;
    Fstorage = storage;
}

void TfrmTranslating::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Fstarted)
        return;
    Fstarted = true;
    FpagesDone = 0;
    FpagesTotal = 0;
    ShowProgress();
    // The options window opens over this one once it is on screen.
    QTimer::singleShot(0, this, &TfrmTranslating::Start);
}

void TfrmTranslating::Start()
{
    if (FpdfFile.isEmpty()) {
        TfrmSelectPDF options(this);
        options.exec();
        SetOptions(options.PDFFile(), options.DPI(), options.ClearCache(), options.Storage());
    }
    FimageList.clear();
    Fresult = TTranslateResult::ttr_running;
    // With the options window cancelled the path is empty, but a worker is created even so and the
    // window closes through the timer as usual.
    Fthread = std::make_unique<TTranslateThread>(FpdfFile, Fdpi, Fclear, &FimageList,
                                                 [this](const QString& pdfPath, QString& password, bool wrongBefore) {
                                                     return AskPasswordFromWorker(pdfPath, password, wrongBefore);
                                                 });
    FtmrClose->start();
}

bool TfrmTranslating::AskPasswordFromWorker(const QString& pdfPath, QString& password, bool wrongBefore)
{
    // Runs on the worker: the question is asked on the user-interface thread, and the worker
    // waits for the answer (or for this window to go away).
    struct Answer {
        bool done = false;
        bool ok = false;
        QString text;
    };
    // Shared ownership keeps the answer valid for the queued question even if the worker has
    // stopped waiting because of a shutdown.
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        this,
        [this, answer, pdfPath, wrongBefore] {
            bool ok = false;
            QString prompt = Msg(86, "\n" + pdfPath);
            if (wrongBefore)
                prompt = Msg(245) + QStringLiteral("\n\n") + prompt;
            const QString text = QInputDialog::getText(this, Msg(85), prompt, QLineEdit::Password, QString(), &ok);
            {
                // The lock is taken only after the dialog has returned, so the mutex is not held
                // while the user types.
                std::lock_guard<std::mutex> lock(FpromptMutex);
                answer->ok = ok;
                answer->text = text;
                answer->done = true;
            }
            FpromptDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(FpromptMutex);
    FpromptDone.wait(lock, [&] { return answer->done || FshuttingDown; });
    if (!answer->done || !answer->ok)
        return false;
    password = answer->text;
    return true;
}

void TfrmTranslating::ShowProgress()
{
    FlblLoad->setText(Msg(87, FpagesDone, FpagesTotal));
}

void TfrmTranslating::tmrCloseTimer()
{
    if (!Fthread)
        return;
    FpagesTotal = Fthread->PagesTotal();
    if (!FpdfFile.isEmpty() && (FpagesTotal != 0 || FpagesDone != 0)) {
        // Shows the page in progress, not the pages finished: with 2 of 5 done it reads 3, and
        // with 5 done the cap keeps it at 5.
        FpagesDone = qMin(Fthread->PagesDone() + 1, FpagesTotal);
        ShowProgress();
    }
    if (Fthread->Finished()) {
        // The result must be read before reset destroys the worker.
        Fresult = Fthread->Result();
        Fthread.reset();
        FtmrClose->stop();
        accept();
    }
}

void TfrmTranslating::btnCancelClick()
{
    // Ends only the Ghostscript run of this translation; the worker then finishes with the
    // pages that exist and the timer closes the window.
    if (Fthread) {
        Fthread->Cancel();
        Fcancelled = true;
    }
    FbtnCancel->setEnabled(false);
}

void TfrmTranslating::reject()
{
    // Escape means Cancel; the window closes when the worker has finished.
    if (Fthread)
        btnCancelClick();
    else if (!FtmrClose->isActive())
        QDialog::reject();
}

void TfrmTranslating::closeEvent(QCloseEvent* event)
{
    // Closing now would let exec return and the caller destroy this window with the worker still
    // running.
    if (Fthread) {
        btnCancelClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
