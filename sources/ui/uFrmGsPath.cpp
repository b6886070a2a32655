/*
 * Lets the user choose between a Ghostscript found by searching the computer and one in a folder
 * set by hand, and stores that choice in UserSettings. Showing the window reloads the widgets from
 * the settings, and from then on CheckPath derives the enabled states, the indicator image and the
 * OK button from the two radio buttons and the path edit. It runs on a click of either button and
 * on a text change, so code that changes the radio buttons itself must call it afterwards. Nothing
 * is written to the settings before OK.
 */
#include "uFrmGsPath.h"
#include "uExtendDialogs.h"
#include "uFormTranslation.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TfrmGsPath::TfrmGsPath(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGsPath"));
    setWindowTitle(QStringLiteral("Ghostscript path"));

    FrbUseDefault = new QRadioButton(QStringLiteral("Find Ghostscript on this computer automatically"), this);
    FrbUseDefault->setObjectName(QStringLiteral("rbUseDefault"));
    FrbUseDefault->setChecked(true);
    FlblPathTitleS = new QLabel(QStringLiteral("Path:"), this);
    FlblPathTitleS->setObjectName(QStringLiteral("lblPathTitleS"));
    FlblPathValue = new QLabel(this);
    FlblPathValue->setObjectName(QStringLiteral("lblPathValue"));
    FlblPathValue->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FrbSetByHand = new QRadioButton(QStringLiteral("Use the Ghostscript in the folder set by hand"), this);
    FrbSetByHand->setObjectName(QStringLiteral("rbSetByHand"));
    FlblGsPath = new QLabel(QStringLiteral("Path:"), this);
    FlblGsPath->setObjectName(QStringLiteral("lblGsPath"));
    const TPathRow row = MakePathRow(this, "edtGsPath", 320);
    FedtGsPath = row.edit;
    FbtnBroswer = row.browse;
    FimgPathOK = row.indicator;
    QHBoxLayout* buttons = MakeOkCancel(this, FbtnOK, FbtnCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(FrbUseDefault, 0, 0, 1, 4);
    grid->addWidget(FlblPathTitleS, 1, 0);
    grid->addWidget(FlblPathValue, 1, 1, 1, 3);
    grid->addWidget(FrbSetByHand, 2, 0, 1, 4);
    grid->addWidget(FlblGsPath, 3, 0);
    grid->addWidget(FedtGsPath, 3, 1);
    grid->addWidget(FbtnBroswer, 3, 2);
    grid->addWidget(FimgPathOK, 3, 3);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(FrbUseDefault, &QRadioButton::clicked, this, &TfrmGsPath::CheckPath);
    connect(FrbSetByHand, &QRadioButton::clicked, this, &TfrmGsPath::CheckPath);
    connect(FedtGsPath, &QLineEdit::textChanged, this, &TfrmGsPath::CheckPath);
    connect(FbtnBroswer, &QPushButton::clicked, this, &TfrmGsPath::btnBroswerClick);
    connect(FbtnOK, &QPushButton::clicked, this, &TfrmGsPath::btnOKClick);
}

void TfrmGsPath::showEvent(QShowEvent* event)
{
    TranslateForm(this);
    const QString found = FindGhostscriptFolder();
    if (found.isEmpty()) {
        FlblPathValue->setText(Msg(133));
        FlblPathValue->setStyleSheet(QStringLiteral("color: red"));
    } else {
        FlblPathValue->setText(found);
        FlblPathValue->setStyleSheet(QString());
    }
    {
        // setText would emit textChanged and run CheckPath while the radio buttons still hold
        // their earlier state, so the signal is suppressed and one check follows once both are
        // loaded.
        const QSignalBlocker block(FedtGsPath);
        FedtGsPath->setText(UserSettings->gsPath);
    }
    if (UserSettings->gsPathType == 1)
        FrbSetByHand->setChecked(true);
    else
        FrbUseDefault->setChecked(true);
    // setChecked does not emit clicked, so the check has to be run by hand here.
    CheckPath();
    QDialog::showEvent(event);
}

void TfrmGsPath::CheckPath()
{
    const bool automatic = FrbUseDefault->isChecked();
    FlblPathTitleS->setEnabled(automatic);
    FlblPathValue->setEnabled(automatic);
    FlblGsPath->setEnabled(!automatic);
    FedtGsPath->setEnabled(!automatic);
    FbtnBroswer->setEnabled(!automatic);
    FimgPathOK->setVisible(FrbSetByHand->isChecked());
    if (!FrbSetByHand->isChecked()) {
        FbtnOK->setEnabled(true);
        return;
    }
    const QString path = ExcludeSlash(FedtGsPath->text());
    // The indicator only informs: a folder without the program gives index 1, yet OK stays
    // available as long as the folder exists.
    FindicatorIndex = FindGhostscriptExe(path).isEmpty() ? 1 : 0;
    FimgPathOK->setPixmap(OkNotImage(this, FindicatorIndex));
    // An empty path needs its own test, because QDir takes an empty string as the current
    // directory, which would pass as existing.
    FbtnOK->setEnabled(!path.isEmpty() && QDir(path).exists());
}

void TfrmGsPath::btnBroswerClick()
{
    QString folder;
    if (BrowseForFolder(QStringLiteral("Select the Ghostscript folder"), QString(), folder))
        FedtGsPath->setText(ExcludeSlash(folder));
}

void TfrmGsPath::btnOKClick()
{
    // The folder is saved in automatic mode too, so it is still in the edit when the user later
    // switches back.
    UserSettings->SetgsPath(ExcludeSlash(FedtGsPath->text()));
    UserSettings->SetgsPathType(FrbSetByHand->isChecked() ? 1 : 0);
    accept();
}
