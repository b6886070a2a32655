/*
 * Asks for the Android SDK folder and stores it in UserSettings. Showing the dialog loads the
 * setting into the edit field, every change of the text updates the indicator image, and OK writes
 * the folder back. Until then nothing is saved, so the setting stays as it was if the dialog is
 * left another way.
 */
#include "uFrmSetAndroidSDK.h"

#include "uAndroidSdk.h"
#include "uExtendDialogs.h"
#include "uFormTranslation.h"
#include "uGlobal.h"
#include "uUserConfig.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TfrmSetAndroidSDK::TfrmSetAndroidSDK(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetAndroidSDK"));
    setWindowTitle(QStringLiteral("Android SDK root path"));

    FlblHint = NamedLabel(QStringLiteral("If you have installed the Android SDK, you can manage the SDK, the "
                                         "Android virtual devices"),
                          "lblHint", this);
    FlblHint2 = NamedLabel(QStringLiteral("and the Android debug monitor (screen capture) once you give "
                                          "the SDK's path here."),
                           "lblHint2", this);
    FlblDownload = NamedLabel(QStringLiteral("You can download the Android SDK from "), "lblDownload", this);
    // The caption is the address itself; a click opens it (lblDownloadSDKClick).
    FlblDownloadSDK = NamedLabel(AndroidSdkDownloadAddress, "lblDownloadSDK", this);
    FlblDownloadSDK->setTextFormat(Qt::PlainText);
    FlblDownloadSDK->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    FlblDownloadSDK->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse button being released
    // on it.
    FlblDownloadSDK->installEventFilter(this);
    FlblPath = NamedLabel(QStringLiteral("Path:"), "lblPath", this);
    const TPathRow row = MakePathRow(this, "edtAsPath", 360);
    FedtAsPath = row.edit;
    FbtnBroswer = row.browse;
    FimgPathOK = row.indicator;
    QHBoxLayout* buttons = MakeOkCancel(this, FbtnOK, FbtnCancel);

    auto* download = new QHBoxLayout;
    download->setSpacing(0);
    download->addWidget(FlblDownload);
    download->addWidget(FlblDownloadSDK);
    download->addStretch();
    auto* path = new QHBoxLayout;
    path->addWidget(FlblPath);
    path->addWidget(FedtAsPath, 1);
    path->addWidget(FbtnBroswer);
    path->addWidget(FimgPathOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlblHint);
    layout->addWidget(FlblHint2);
    layout->addLayout(download);
    layout->addSpacing(8);
    layout->addLayout(path);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(FedtAsPath, &QLineEdit::textChanged, this, &TfrmSetAndroidSDK::edtAsPathChange);
    connect(FbtnBroswer, &QPushButton::clicked, this, &TfrmSetAndroidSDK::btnBroswerClick);
    connect(FbtnOK, &QPushButton::clicked, this, &TfrmSetAndroidSDK::btnOKClick);
    // Gives the image a defined state until showEvent checks the stored folder.
    ShowIndicator(1);
}

bool TfrmSetAndroidSDK::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FlblDownloadSDK && event->type() == QEvent::MouseButtonRelease)
        lblDownloadSDKClick();
    // The event is passed on after the click was handled, so the label still gets it.
    return QDialog::eventFilter(watched, event);
}

void TfrmSetAndroidSDK::showEvent(QShowEvent* event)
{
    TranslateForm(this);
    FedtAsPath->setText(UserSettings->androidSdk);
    // setText emits textChanged only when the text differs. With an empty setting and an empty
    // field no signal comes, so the indicator is updated explicitly.
    edtAsPathChange();
    QDialog::showEvent(event);
}

void TfrmSetAndroidSDK::ShowIndicator(int index)
{
    FindicatorIndex = index;
    FimgPathOK->setPixmap(OkNotImage(this, index));
}

void TfrmSetAndroidSDK::edtAsPathChange()
{
    // Only a hint: a folder that is not an SDK can still be confirmed.
    ShowIndicator(IsAndroidSdkFolder(FedtAsPath->text()) ? 0 : 1);
}

void TfrmSetAndroidSDK::btnBroswerClick()
{
    QString folder;
    // A cancelled choice leaves the field as it was. A chosen folder goes in with a trailing
    // slash, and the change of text updates the indicator.
    if (BrowseForFolder(QStringLiteral("Select the Android SDK folder"), QString(), folder))
        FedtAsPath->setText(IncludeSlash(folder));
}

void TfrmSetAndroidSDK::lblDownloadSDKClick()
{
    // The label's text is the address to open, so it must not be replaced by a caption.
    ShellOpenOrShow(this, FlblDownloadSDK->text());
}

void TfrmSetAndroidSDK::btnOKClick()
{
    const QString path = FedtAsPath->text();
    // An empty field is stored as empty, which means no SDK, and is kept away from IncludeSlash.
    // Other paths get the trailing slash the setting requires: "/opt/sdk" is stored as
    // "/opt/sdk/".
    UserSettings->SetandroidSdk(path.isEmpty() ? QString() : IncludeSlash(path));
    accept();
}
