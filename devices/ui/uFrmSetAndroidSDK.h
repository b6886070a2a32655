#pragma once
// "Android SDK root path": where the optional Android SDK lies (setting androidSdk).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSetAndroidSDK : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uFrmSetAndroidSDK")
public:
    explicit TfrmSetAndroidSDK(QWidget* parent = nullptr);

    QLineEdit* edtAsPath() const { return FedtAsPath; }
    QPushButton* btnBroswer() const { return FbtnBroswer; }
    QLabel* lblDownloadSDK() const { return FlblDownloadSDK; }
    QPushButton* btnOK() const { return FbtnOK; }
    QPushButton* btnCancel() const { return FbtnCancel; }
    // The image of ilOkNot shown: 0 for a folder that holds an SDK, 1 otherwise.
    int indicatorIndex() const { return FindicatorIndex; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtAsPathChange();
    void btnBroswerClick();
    void lblDownloadSDKClick();
    void btnOKClick();
    void ShowIndicator(int index);

    QLabel* FlblHint;
    QLabel* FlblHint2;
    QLabel* FlblDownload;
    QLabel* FlblDownloadSDK;
    QLabel* FlblPath;
    QLineEdit* FedtAsPath;
    QPushButton* FbtnBroswer;
    QLabel* FimgPathOK;
    QPushButton* FbtnOK;
    QPushButton* FbtnCancel;
    int FindicatorIndex = 1;
};
