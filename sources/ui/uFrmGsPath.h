#pragma once
// "Ghostscript path": search for Ghostscript automatically, or use a folder set by hand.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmGsPath : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uFrmGsPath")
public:
    explicit TfrmGsPath(QWidget* parent = nullptr);

    QRadioButton* rbUseDefault() const { return FrbUseDefault; }
    QRadioButton* rbSetByHand() const { return FrbSetByHand; }
    QLabel* lblPathValue() const { return FlblPathValue; }
    QLineEdit* edtGsPath() const { return FedtGsPath; }
    QPushButton* btnOK() const { return FbtnOK; }
    // 0 when the folder set by hand holds Ghostscript, 1 when not (the image shown).
    int indicatorIndex() const { return FindicatorIndex; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckPath();
    void btnBroswerClick();
    void btnOKClick();

    QRadioButton* FrbUseDefault;
    QLabel* FlblPathTitleS;
    QLabel* FlblPathValue;
    QRadioButton* FrbSetByHand;
    QLabel* FlblGsPath;
    QLineEdit* FedtGsPath;
    QPushButton* FbtnBroswer;
    QLabel* FimgPathOK;
    QPushButton* FbtnOK;
    QPushButton* FbtnCancel;
    int FindicatorIndex = 1;
};
