/*
 * Asks where a magazine's web edition goes, has a TWebEditionRun write it, and shows the steps and
 * the outcome. A click on Publish fixes the output path, makes a new run and starts it; the run's
 * signals come back queued, so the handlers touch the widgets from the dialog's event loop.
 * Fwritten ties the parts together: it is empty until a run succeeds, and the open buttons take
 * their folder and page from it. Closing during a run cancels the run and waits for its end, which
 * publishFinished announces.
 */
#include "uFrmWebPublish.h"

#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"
#include "uWebEdition.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Numbers of the texts that Msg() looks up. kMsgWritten takes one argument, the output path.
constexpr int kMsgCancel = 320;
constexpr int kMsgCancelling = 315;
constexpr int kMsgCancelled = 316;
constexpr int kMsgTitle = 344;
constexpr int kMsgWritten = 345;
constexpr int kMsgOpenFolder = 346;
constexpr int kMsgOpenSite = 347;
constexpr int kMsgWhere = 348;
constexpr int kMsgClose = 349;
constexpr int kMsgPublish = 350;
constexpr int kMsgFolder = 351;
constexpr int kMsgZip = 352;
constexpr int kMsgNoOutput = 353;

QPushButton *NewButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Where a magazine's web edition goes unless the user says otherwise: a folder named after it
// in the documents folder.
QString SuggestedOut(const TUser &settings)
{
    // A name such as "A/B: C" becomes "AB C", so the suggestion is the folder "AB C web". A name
    // made up of forbidden characters or blanks alone leaves nothing, and "magazine" stands in.
    QString name = StripFileNameChars(settings.ApplicationName).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("magazine");
    return QDir(GetSpecialFolder(5)).filePath(name + QStringLiteral(" web"));
}

} // namespace

TfrmWebPublish::TfrmWebPublish(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                               QWidget *parent)
    : QDialog(parent), Fpages(pages), Fcover(cover), Fsettings(std::make_unique<TUser>(settings))
{
    setObjectName(QStringLiteral("frmWebPublish"));
    setWindowTitle(Msg(kMsgTitle));
    auto *where = new QLabel(Msg(kMsgWhere), this);
    where->setWordWrap(true);
    FedtOut = new QLineEdit(SuggestedOut(settings), this);
    FedtOut->setObjectName(QStringLiteral("edtOut"));
    FedtOut->setMinimumWidth(420);
    where->setBuddy(FedtOut);
    FbtnFolder = NewButton("btnFolder", Msg(kMsgFolder), this);
    FbtnZip = NewButton("btnZip", Msg(kMsgZip), this);
    FpbSteps = new QProgressBar(this);
    FpbSteps->setObjectName(QStringLiteral("pbSteps"));
    FpbSteps->setVisible(false);
    FlblStep = new QLabel(this);
    FlblStep->setObjectName(QStringLiteral("lblStep"));
    FlblResult = new QLabel(this);
    FlblResult->setObjectName(QStringLiteral("lblResult"));
    FlblResult->setWordWrap(true);
    FlblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FbtnPublish = NewButton("btnPublish", Msg(kMsgPublish), this);
    FbtnPublish->setDefault(true);
    FbtnCancel = NewButton("btnCancel", Msg(kMsgCancel), this);
    FbtnOpenFolder = NewButton("btnOpenFolder", Msg(kMsgOpenFolder), this);
    FbtnOpenSite = NewButton("btnOpenSite", Msg(kMsgOpenSite), this);
    FbtnOpenFolder->setVisible(false);
    FbtnOpenSite->setVisible(false);

    auto *row = new QHBoxLayout;
    row->addWidget(FedtOut, 1);
    row->addWidget(FbtnFolder);
    row->addWidget(FbtnZip);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FbtnOpenFolder);
    buttons->addWidget(FbtnOpenSite);
    buttons->addStretch();
    buttons->addWidget(FbtnPublish);
    buttons->addWidget(FbtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addLayout(row);
    layout->addWidget(FpbSteps);
    layout->addWidget(FlblStep);
    layout->addWidget(FlblResult);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(FbtnFolder, &QPushButton::clicked, this, &TfrmWebPublish::btnFolderClick);
    connect(FbtnZip, &QPushButton::clicked, this, &TfrmWebPublish::btnZipClick);
    connect(FbtnPublish, &QPushButton::clicked, this, &TfrmWebPublish::btnPublishClick);
    // Cancel shares its path with Escape and the window's close button: QDialog sends both to
    // reject(), so none of them closes the dialog over a running write.
    connect(FbtnCancel, &QPushButton::clicked, this, &TfrmWebPublish::reject);
    // The path is worked out at the click, not here, because Fwritten is still empty while the
    // dialog is being built.
    connect(FbtnOpenFolder, &QPushButton::clicked, this, [this] { ShellOpenOrShow(this, outFolder()); });
    connect(FbtnOpenSite, &QPushButton::clicked, this, [this] { ShellOpenOrShow(this, sitePage()); });
}

// Defined here because the header only forward-declares TUser and TWebEditionRun, and unique_ptr
// needs the complete types to destroy them.
TfrmWebPublish::~TfrmWebPublish() = default;

bool TfrmWebPublish::running() const
{
    return Frun && Frun->isRunning();
}

QString TfrmWebPublish::outFolder() const
{
    if (Fwritten.isEmpty())
        return QString();
    // For a zip this is the folder that holds it: "/a/site.zip" gives "/a".
    return webedition::IsZipOutput(Fwritten) ? QFileInfo(Fwritten).absolutePath() : Fwritten;
}

QString TfrmWebPublish::sitePage() const
{
    // A zip has no page that could be opened in place, so the result is empty and RunFinished
    // keeps the site button hidden.
    if (Fwritten.isEmpty() || webedition::IsZipOutput(Fwritten))
        return QString();
    return IncludeSlash(Fwritten) + QStringLiteral("index.html");
}

void TfrmWebPublish::btnFolderClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, Msg(kMsgTitle), FedtOut->text());
    if (!folder.isEmpty())
        FedtOut->setText(folder);
}

void TfrmWebPublish::btnZipClick()
{
    // The suggestion puts the zip beside the folder now entered: "/a/site/" loses its slash and
    // becomes "/a/site.zip".
    QString zip = QFileDialog::getSaveFileName(
        this, Msg(kMsgTitle), ExcludeSlash(FedtOut->text()) + QStringLiteral(".zip"), QStringLiteral("Zip (*.zip)"));
    if (zip.isEmpty())
        return;
    // The path alone decides later between a folder and a zip, so a name typed without the ending
    // gets it here.
    if (!webedition::IsZipOutput(zip))
        zip += QStringLiteral(".zip");
    FedtOut->setText(zip);
}

void TfrmWebPublish::SetRunning(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(FedtOut), static_cast<QWidget *>(FbtnFolder),
                       static_cast<QWidget *>(FbtnZip), static_cast<QWidget *>(FbtnPublish)})
        w->setEnabled(!on);
    // After a run the bar stays if it had moved. A run that ended during its first step has the
    // value 0, and its bar is hidden again.
    FpbSteps->setVisible(on || FpbSteps->value() > 0);
}

void TfrmWebPublish::btnPublishClick()
{
    const QString text = FedtOut->text().trimmed();
    if (text.isEmpty()) {
        FlblResult->setText(Msg(kMsgNoOutput));
        return;
    }
    // Made absolute once, so that the run, the result text and the open buttons all mean the same
    // place even for a relative entry.
    const QString out = QFileInfo(QDir::fromNativeSeparators(text)).absoluteFilePath();
    // The previous result is dropped before the new run, so a failure or a cancel cannot leave
    // buttons that open the older output.
    Fwritten.clear();
    FbtnOpenFolder->setVisible(false);
    FbtnOpenSite->setVisible(false);
    FlblResult->clear();
    FpbSteps->setRange(0, webedition::StepCount(webedition::IsZipOutput(out)));
    FpbSteps->setValue(0);
    // Replacing Frun destroys the previous run. SetRunning(true) disables the Publish button, so a
    // click cannot get here while a run is still writing.
    Frun = std::make_unique<TWebEditionRun>(Fpages, Fcover, *Fsettings);
    connect(
        Frun.get(), &TWebEditionRun::stepStarted, this,
        [this](int number, int count, const QString &step) {
            FpbSteps->setRange(0, count);
            // The bar counts finished steps: when step 3 of 5 starts, it shows 2.
            FpbSteps->setValue(number - 1);
            FlblStep->setText(step);
        },
        Qt::QueuedConnection);
    connect(
        Frun.get(), &TWebEditionRun::finished, this,
        [this, out] {
            // Fwritten must be set before RunFinished, which prints it and asks sitePage() about
            // it.
            if (Frun && Frun->outcome() == TWebEditionRun::TOutcome::Succeeded)
                Fwritten = out;
            RunFinished();
        },
        Qt::QueuedConnection);
    SetRunning(true);
    // Emitted after the run is connected and before it starts, so that a listener can attach
    // without missing the first step.
    emit writingStarts(Frun.get());
    Frun->start(out, FresourceRoot);
}

void TfrmWebPublish::RunFinished()
{
    // The cases touch the labels and the bar; what follows the switch applies to every outcome.
    switch (Frun->outcome()) {
    case TWebEditionRun::TOutcome::Succeeded:
        FpbSteps->setValue(FpbSteps->maximum());
        FlblStep->clear();
        FlblResult->setText(Msg(kMsgWritten, QDir::toNativeSeparators(Fwritten)));
        FbtnOpenFolder->setVisible(true);
        FbtnOpenSite->setVisible(!sitePage().isEmpty());
        FbtnCancel->setText(Msg(kMsgClose));
        break;
    case TWebEditionRun::TOutcome::Cancelled:
        FlblStep->setText(Msg(kMsgCancelled));
        break;
    default:
        FlblStep->clear();
        FlblResult->setText(Frun->errorText());
        break;
    }
    // Comes after the switch because the bar's visibility depends on the value set there.
    SetRunning(false);
    // reject() disables this button while a cancel is under way; without this line the dialog
    // would keep a dead button if it stayed open.
    FbtnCancel->setEnabled(true);
    emit publishFinished();
}

void TfrmWebPublish::reject()
{
    // A running write is stopped first; the dialog closes once it has ended.
    if (running()) {
        Frun->cancel();
        FlblStep->setText(Msg(kMsgCancelling));
        FbtnCancel->setEnabled(false);
        // Connected to QDialog::reject, not to this override, so the dialog closes directly
        // whatever the outcome was. Single-shot, so the connection is gone after it has served
        // once.
        connect(this, &TfrmWebPublish::publishFinished, this, &QDialog::reject, Qt::SingleShotConnection);
        return;
    }
    QDialog::reject();
}
