#pragma once
// The small progress window of a PDF import: it asks for the file and options, runs the
// translation worker, shows "page x of n", offers Cancel and closes itself when the worker is
// done. The caller then reads pdfFile, storage and imageList.

#include "uTranslatePdf.h"

#include <QDialog>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

class QLabel;
class QPushButton;
class QTimer;

class TfrmTranslating : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTranslating(QWidget* parent = nullptr);
    ~TfrmTranslating() override;

    // Options chosen beforehand; without them the options window asks when this one shows.
    void SetOptions(const QString& pdfFile, int dpi, bool clear, int storage);

    QStringList imageList() const { return FimageList; }
    QString pdfFile() const { return FpdfFile; }
    int storage() const { return Fstorage; }
    // How the translation ended, and the page count it found.
    TTranslateResult result() const { return Fresult; }
    int pagesTotal() const { return FpagesTotal; }
    // The user pressed Cancel (or Escape) while the translation ran, whatever it then gave.
    bool cancelled() const { return Fcancelled; }

    QLabel* lblLoad() const { return FlblLoad; }
    QPushButton* btnCancel() const { return FbtnCancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Start();
    void tmrCloseTimer();
    void btnCancelClick();
    void ShowProgress();
    bool AskPasswordFromWorker(const QString& pdfPath, QString& password, bool wrongBefore);

    QLabel* FlblLoad;
    QPushButton* FbtnCancel;
    QTimer* FtmrClose;

    std::unique_ptr<TTranslateThread> Fthread;
    QStringList FimageList;
    QString FpdfFile;
    int Fdpi = 0;
    bool Fclear = false;
    int Fstorage = 0;
    bool Fstarted = false;
    int FpagesDone = 0;
    int FpagesTotal = 0;
    bool Fcancelled = false;
    TTranslateResult Fresult = TTranslateResult::ttr_noFile;

    // The worker waits here while this window asks for a password.
    std::mutex FpromptMutex;
    std::condition_variable FpromptDone;
    bool FshuttingDown = false;
};
