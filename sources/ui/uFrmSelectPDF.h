#pragma once
// The PDF import options: the file, the image quality, clearing the cache, and whether the
// PDF itself goes into the app. The choice is read after the window closes.

#include <QDialog>
#include <QSizeF>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmSelectPDF : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uFrmSelectPDF")
public:
    explicit TfrmSelectPDF(QWidget* parent = nullptr);

    // Empty when the window was cancelled.
    QString PDFFile() const { return FPDFFile; }
    int DPI() const { return FDPI; }
    bool ClearCache() const { return FClearCache; }
    // 0 keep the PDF file in the app, 1 keep only the images.
    int Storage() const { return FStorage; }

    QLineEdit* edtPDFFile() const { return FedtPDFFile; }
    QSpinBox* udQualityDPI() const { return FudQualityDPI; }
    QRadioButton* qualityButton(int qualityType) const;
    QRadioButton* storageButton(int storage) const;
    QCheckBox* chkClearCache() const { return FchkClearCache; }
    // What the chosen resolution makes of a page: its size in pixels and in memory.
    QLabel* lblEstimate() const { return FlblEstimate; }
    QPushButton* btnOK() const { return FbtnOK; }
    QPushButton* btnCancel() const { return FbtnCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void QualityClick(int qualityType);
    void EnableResolution();
    void ShowEstimate();
    void btnBrowseClick();
    void btnOKClick();
    void btnCancelClick();
    int QualityType() const;

    QString FPDFFile;
    int FDPI = 0;
    bool FClearCache = false;
    int FStorage = 0;

    QLineEdit* FedtPDFFile;
    QPushButton* FbtnBrowse;
    QRadioButton* Fquality[4];
    QSpinBox* FudQualityDPI;
    QLabel* FlblDPI;
    QLabel* FlblEstimate;
    // The page size of the PDF named in the file field, read once per path.
    QString FsizedFile;
    QSizeF FpageSize;
    QCheckBox* FchkClearCache;
    QRadioButton* FrbSavePDF;
    QRadioButton* FrbSaveImages;
    QPushButton* FbtnOK;
    QPushButton* FbtnCancel;
};
