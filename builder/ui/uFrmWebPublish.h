#pragma once
// "Publish for the web...": where to write the web edition (a folder, or a zip file), the
// writing itself with its steps and Cancel, and then the folder and the site to open.

#include "uCoverConfig.h"
#include "uImageInfoPool.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TUser;
class TWebEditionRun;

class TfrmWebPublish : public QDialog
{
    Q_OBJECT
public:
    // The pages must stay unchanged while the dialog is open; cover and settings are copied.
    TfrmWebPublish(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                   QWidget *parent = nullptr);
    ~TfrmWebPublish() override;

    QLineEdit *edtOut() const { return FedtOut; }
    QPushButton *btnPublish() const { return FbtnPublish; }
    QPushButton *btnCancel() const { return FbtnCancel; }
    QPushButton *btnOpenFolder() const { return FbtnOpenFolder; }
    QPushButton *btnOpenSite() const { return FbtnOpenSite; }
    QLabel *lblResult() const { return FlblResult; }
    bool running() const;
    // The templates' folder (the program's Resources/ by default), for tests.
    void setResourceRoot(const QString &root) { FresourceRoot = root; }
    // The folder and site that the open buttons open.
    QString outFolder() const;
    QString sitePage() const;

signals:
    // Writing is about to start on run's worker (connections made now see all its steps).
    void writingStarts(TWebEditionRun *run);
    // Writing has ended (written, failed or cancelled).
    void publishFinished();

protected:
    void reject() override;

private:
    void btnFolderClick();
    void btnZipClick();
    void btnPublishClick();
    void RunFinished();
    void SetRunning(bool on);

    TImageInfoList Fpages;
    TCoverConfig Fcover;
    std::unique_ptr<TUser> Fsettings;
    std::unique_ptr<TWebEditionRun> Frun;
    QString FresourceRoot;
    QString Fwritten;
    QLineEdit *FedtOut;
    QPushButton *FbtnFolder;
    QPushButton *FbtnZip;
    QProgressBar *FpbSteps;
    QLabel *FlblStep;
    QLabel *FlblResult;
    QPushButton *FbtnPublish;
    QPushButton *FbtnCancel;
    QPushButton *FbtnOpenFolder;
    QPushButton *FbtnOpenSite;
};
