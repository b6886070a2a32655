/*
 * Collects the options for importing a PDF and hands them over through plain result fields.
 * Showing the window clears those fields and fills the widgets from UserSettings; edits of the
 * path or the resolution then refresh an estimate of the rendered page size. For an existing file,
 * OK copies the widgets into the result fields and the settings; for a missing one it passes on
 * the path alone. Cancelling leaves an empty path as the sign that nothing was chosen. Qualities
 * are numbered 0 to 3 for Low, Normal, High and Custom, in the buttons as in the stored setting.
 */
#include "uFrmSelectPDF.h"
#include "uCommonEvents.h"
#include "uExtendDialogs.h"
#include "uFormTranslation.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uPdfLib.h"
#include "uUserConfig.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Indexed by quality type; Custom, type 3, has no entry, so callers must test for it first.
constexpr int kPresetDpi[3] = {48, 96, 144}; // Low, Normal, High
// The estimate of a page at the chosen resolution, for this PDF or for an A4 page.
constexpr int kMsgEstimate = 361;
constexpr int kMsgEstimateA4 = 362;
// PDF sizes are in points of 1/72 inch, so 595 points are about 8.26 inches or 210 mm.
const QSizeF kA4Points(595, 842);

} // namespace

TfrmSelectPDF::TfrmSelectPDF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectPDF"));
    setWindowTitle(QStringLiteral("Add PDF file"));

    auto* fileBox = new QGroupBox(QStringLiteral("PDF file"), this);
    fileBox->setObjectName(QStringLiteral("gbPDFFile"));
    FedtPDFFile = new QLineEdit(fileBox);
    FedtPDFFile->setObjectName(QStringLiteral("edtPDFFile"));
    FedtPDFFile->setMinimumWidth(360);
    FbtnBrowse = new QPushButton(QStringLiteral("Browse..."), fileBox);
    FbtnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->addWidget(FedtPDFFile, 1);
    fileRow->addWidget(FbtnBrowse);

    auto* qualityBox = new QGroupBox(QStringLiteral("Quality"), this);
    qualityBox->setObjectName(QStringLiteral("gbQuality"));
    const char* qualityNames[4] = {"rbLow", "rbNormal", "rbHigh", "rbCustom"};
    const char* qualityTexts[4] = {"&Low", "&Normal", "&High", "&Custom"};
    auto* qualityRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        Fquality[i] = new QRadioButton(QString::fromLatin1(qualityTexts[i]), qualityBox);
        Fquality[i]->setObjectName(QString::fromLatin1(qualityNames[i]));
        qualityRow->addWidget(Fquality[i]);
        // i is captured by value, so each button keeps its own number after the loop has ended.
        connect(Fquality[i], &QRadioButton::clicked, this, [this, i] { QualityClick(i); });
    }
    // The resolution edit and its up-down are one spin box here; its edit keeps the name.
    FudQualityDPI = new QSpinBox(qualityBox);
    FudQualityDPI->setObjectName(QStringLiteral("udQualityDPI"));
    // The range also clamps values set in code: a stored resolution of 5 would appear as 10.
    FudQualityDPI->setRange(10, 1000);
    FudQualityDPI->setValue(96);
    if (auto* edit = FudQualityDPI->findChild<QLineEdit*>())
        edit->setObjectName(QStringLiteral("edtQualityDPI"));
    InstallKeyFilter(FudQualityDPI, TKeyFilter::kfUnsigned);
    FlblDPI = new QLabel(QStringLiteral("DPI"), qualityBox);
    FlblDPI->setObjectName(QStringLiteral("lblDPI"));
    qualityRow->addWidget(FudQualityDPI);
    qualityRow->addWidget(FlblDPI);
    // A remembered high resolution must not go unnoticed: what it makes of a page is shown.
    FlblEstimate = new QLabel(qualityBox);
    FlblEstimate->setObjectName(QStringLiteral("lblEstimate"));
    FlblEstimate->setWordWrap(true);
    // Two wrapped lines fit without the group box clipping them.
    FlblEstimate->setMinimumHeight(FlblEstimate->fontMetrics().lineSpacing() * 2 + 2);
    auto* qualityColumn = new QVBoxLayout;
    qualityColumn->addLayout(qualityRow);
    qualityColumn->addWidget(FlblEstimate);

    qualityBox->setLayout(qualityColumn);

    FchkClearCache = new QCheckBox(QStringLiteral("Clear cache before translating"), this);
    FchkClearCache->setObjectName(QStringLiteral("chkClearCache"));

    auto* storageBox = new QGroupBox(QStringLiteral("Storage"), this);
    storageBox->setObjectName(QStringLiteral("gbStorage"));
    FrbSavePDF = new QRadioButton(QStringLiteral("Save the PDF file in the application"), storageBox);
    FrbSavePDF->setObjectName(QStringLiteral("rbSavePDF"));
    FrbSaveImages = new QRadioButton(
        QStringLiteral("Turn the PDF into images and save them in the application (the links are kept)"), storageBox);
    FrbSaveImages->setObjectName(QStringLiteral("rbSaveImages"));
    auto* storageColumn = new QVBoxLayout(storageBox);
    storageColumn->addWidget(FrbSavePDF);
    storageColumn->addWidget(FrbSaveImages);

    FbtnOK = new QPushButton(QStringLiteral("OK"), this);
    FbtnOK->setObjectName(QStringLiteral("btnOK"));
    FbtnOK->setDefault(true);
    FbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FbtnOK);
    buttons->addWidget(FbtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileBox);
    layout->addWidget(qualityBox);
    layout->addWidget(FchkClearCache);
    layout->addWidget(storageBox);
    layout->addLayout(buttons);

    connect(FudQualityDPI, &QSpinBox::valueChanged, this, &TfrmSelectPDF::ShowEstimate);
    connect(FedtPDFFile, &QLineEdit::textChanged, this, &TfrmSelectPDF::ShowEstimate);
    connect(FbtnBrowse, &QPushButton::clicked, this, &TfrmSelectPDF::btnBrowseClick);
    connect(FbtnOK, &QPushButton::clicked, this, &TfrmSelectPDF::btnOKClick);
    connect(FbtnCancel, &QPushButton::clicked, this, &TfrmSelectPDF::btnCancelClick);
}

QRadioButton* TfrmSelectPDF::qualityButton(int qualityType) const
{
    return qualityType >= 0 && qualityType < 4 ? Fquality[qualityType] : nullptr;
}

QRadioButton* TfrmSelectPDF::storageButton(int storage) const
{
    return storage == 0 ? FrbSavePDF : FrbSaveImages;
}

// Falls back to 1, Normal, as showEvent does for a stored type out of range.
int TfrmSelectPDF::QualityType() const
{
    for (int i = 0; i < 4; ++i) {
        if (Fquality[i]->isChecked())
            return i;
    }
    return 1;
}

void TfrmSelectPDF::showEvent(QShowEvent* event)
{
    TranslateForm(this);
    // Results of an earlier showing must not survive, because Escape closes the window without
    // passing through btnCancelClick and the caller would then read the old path.
    FPDFFile.clear();
    FDPI = 0;
    FClearCache = false;
    FStorage = 0;

    FedtPDFFile->setText(UserSettings->loadPDFPath);
    FudQualityDPI->setValue(UserSettings->qualityValue);
    const int quality = UserSettings->qualityType;
    // setChecked emits no clicked, so QualityClick does not run and the stored resolution is kept
    // even where it differs from the preset.
    Fquality[quality >= 0 && quality < 4 ? quality : 1]->setChecked(true);
    FchkClearCache->setChecked(UserSettings->clearCache != 0);
    (UserSettings->pdfStorage == 1 ? FrbSaveImages : FrbSavePDF)->setChecked(true);
    EnableResolution();
    // Setting an unchanged path or resolution emits no signal, so the estimate is refreshed here
    // in any case.
    ShowEstimate();
    QDialog::showEvent(event);
}

void TfrmSelectPDF::ShowEstimate()
{
    const QString file = FedtPDFFile->text();
    // The page size is fetched again only when the path differs, so stepping the resolution does
    // not read the PDF each time. An empty size, as for a blank path at the start, selects the A4
    // page and its own message.
    if (file != FsizedFile) {
        FsizedFile = file;
        FpageSize = PDF_GetPageSize(file);
    }
    const int dpi = FudQualityDPI->value();
    const QSizeF points = FpageSize.isEmpty() ? kA4Points : FpageSize;
    // Points times DPI over 72 gives pixels: A4 at 96 DPI is 595 * 96 / 72 = 793 by 842 * 96 / 72
    // = 1123 after rounding, and at 4 bytes a pixel that takes 3,562,156 bytes.
    const int width = qRound(points.width() * dpi / 72);
    const int height = qRound(points.height() * dpi / 72);
    // The cast comes before the multiplication because the product can exceed an int: a page of
    // 14400 points square at 1000 DPI is 200000 by 200000 pixels.
    const QString memory = QLocale().formattedDataSize(qint64(width) * height * 4);
    FlblEstimate->setText(Msg(FpageSize.isEmpty() ? kMsgEstimateA4 : kMsgEstimate, dpi, width, height, memory));
}

void TfrmSelectPDF::EnableResolution()
{
    const bool custom = Fquality[3]->isChecked();
    FudQualityDPI->setEnabled(custom);
    FlblDPI->setEnabled(custom);
}

void TfrmSelectPDF::QualityClick(int qualityType)
{
    // Custom leaves the number as it stands, so the user goes on from the last preset or value. A
    // changed value reaches ShowEstimate through valueChanged.
    if (qualityType < 3)
        FudQualityDPI->setValue(kPresetDpi[qualityType]);
    EnableResolution();
}

void TfrmSelectPDF::btnBrowseClick()
{
    const QString last = UserSettings->loadPDFPath;
    const QString start = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
    const QString file = AskFileName(this, QFileDialog::AcceptOpen, TFileKind::Pdf, start);
    if (!file.isEmpty())
        FedtPDFFile->setText(file);
}

void TfrmSelectPDF::btnOKClick()
{
    FPDFFile = FedtPDFFile->text();
    // isFile is false for a folder as well. On this path the settings stay untouched and the
    // remaining results keep the defaults that showEvent gave them, such as a resolution of 0.
    if (!QFileInfo(FPDFFile).isFile()) {
        // Confirmed all the same: the translation then finds no file and adds nothing.
        ShowWarning(this, Msg(93, FPDFFile));
        accept();
        return;
    }
    // An empty or unfinished resolution edit takes the up-down's position.
    FudQualityDPI->interpretText();
    FDPI = FudQualityDPI->value();
    FClearCache = FchkClearCache->isChecked();
    FStorage = FrbSaveImages->isChecked() ? 1 : 0;
    UserSettings->SetloadPDFPath(FPDFFile);
    UserSettings->SetqualityValue(FDPI);
    UserSettings->SetqualityType(QualityType());
    UserSettings->SetclearCache(FClearCache ? 1 : 0);
    UserSettings->SetpdfStorage(FStorage);
    accept();
}

void TfrmSelectPDF::btnCancelClick()
{
    FPDFFile.clear();
    reject();
}
