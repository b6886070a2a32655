/*
 * Shared modal dialogs of the program, together with the helpers that build, size and place them.
 * The two input functions follow one pattern: a form is created on the stack, its public fields
 * are filled, exec shows it, showEvent moves the fields into the widgets, change handlers write
 * edits back, and the caller reads the field once the form is accepted. The fields must therefore
 * be set before exec. Message boxes share one routine, as do the file dialogs, whose size is
 * adjusted by an event filter on the application. The folder browser keeps its last result in a
 * variable that lives as long as the program. Opening an address either ends at once or reports
 * failure later from a callback.
 */
#include "uExtendDialogs.h"

#include "uCommonEvents.h"
#include "uDesktopOpener.h"
#include "uGlobal.h"
#include "uLanguage.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

const QString ApplicationTitle = QStringLiteral("Quillbox");
const QString ProductWebAddress = QStringLiteral("https://www.zorvo.com/quillbox/");
const QString ContactWebAddress = QStringLiteral("https://www.zorvo.com/contact/");

namespace {

// Turns whatever widget the caller has into its top-level window, so a dialog belongs to the
// window and not to a button inside it. Without a parent the active window is used; that can be
// null too, and the dialog then has no owner.
QWidget* OwnerOf(QWidget* parent)
{
    if (parent)
        return parent->window();
    return QApplication::activeWindow();
}

QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, ApplicationTitle, text, buttons, OwnerOf(parent));
    // exec returns the value of the pressed standard button as an int, hence the cast. It runs its
    // own event loop, so the caller waits here while the rest of the program still handles events.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CentreOnScreen(QWidget* window)
{
    // A window not yet tied to a screen falls back to the primary one; with no screen at all the
    // window stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, and move also places the frame's corner, so the two agree.
    // On an available area of 1920 x 1040 at the origin, a 420 x 240 frame lands at (750, 400).
    // The frame is known only once the window is being shown, so call this late.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// The about box's picture, drawn here so the program carries no picture file for it.
QPixmap AboutPicture()
{
    QPixmap picture(96, 96);
    // A new pixmap holds undefined pixels; clearing it keeps the corners outside the rounded
    // square transparent.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 96, 96);
    back.setColorAt(0, QColor(0x2b, 0x5d, 0x9c));
    back.setColorAt(1, QColor(0x17, 0x34, 0x5c));
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 88, 88), 16, 16);
    // An open magazine.
    p.setBrush(QColor(0xf7, 0xf3, 0xe8));
    QPainterPath left;
    left.moveTo(18, 30);
    left.cubicTo(30, 26, 40, 28, 47, 34);
    left.lineTo(47, 74);
    left.cubicTo(40, 68, 30, 66, 18, 70);
    left.closeSubpath();
    // The right page mirrors the left one about x = 48: 18 becomes 78 and 47 becomes 49, which
    // leaves a two-pixel gap as the fold. Change both pages together.
    QPainterPath right;
    right.moveTo(78, 30);
    right.cubicTo(66, 26, 56, 28, 49, 34);
    right.lineTo(49, 74);
    right.cubicTo(56, 68, 66, 66, 78, 70);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    // A quill over the right page.
    QPainterPath quill;
    // Two curves, down to (54, 58) and back to the tip, so the outline closes by itself.
    quill.moveTo(84, 12);
    quill.cubicTo(70, 18, 58, 34, 54, 58);
    quill.cubicTo(62, 42, 74, 28, 84, 12);
    p.setBrush(QColor(0xe8, 0xa3, 0x3d));
    p.drawPath(quill);
    // The shapes above are filled without an outline; the pen is switched on only for the nib,
    // which starts where the quill ends.
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x10), 1.5));
    p.drawLine(QPointF(54, 58), QPointF(51, 64));
    return picture;
}

// Written only by BrowseForFolder. It is not saved anywhere, so each run starts without a
// remembered folder.
QString gBrowseState;

} // namespace

// With the default Yes and No, Escape or closing the box counts as No, so test the result for Yes
// before doing something that can't be undone.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons)
{
    return ShowBox(parent, QMessageBox::Question, text, buttons);
}

void ShowInformation(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void ShowWarning(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Warning, text, QMessageBox::Ok);
}

void ShowError(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------
// File dialogs

QString FileDialogFilter(TFileKind kind)
{
    // The order inside a text matters: a dialog starts on its first filter, so the entry that
    // combines several extensions comes first. FileDialogSuffix takes these texts apart, so a kind
    // with one extension must keep the plain "Description|*.ext" form.
    switch (kind) {
    case TFileKind::Any:
        return QString();
    case TFileKind::Picture:
        return QStringLiteral("Image files|*.png;*.jpg;*.gif;*.bmp|PNG files|*.png|JPEG files|*.jpg|GIF files|*.gif|"
                              "Bitmap files|*.bmp");
    case TFileKind::Audio:
        return QStringLiteral("Audio files|*.mp3;*.wav;*.wma|MP3 files|*.mp3|WAV files|*.wav|WMA files|*.wma");
    case TFileKind::Video:
        return QStringLiteral("Video files|*.3gp;*.mp4|3GP files|*.3gp|MP4 files|*.mp4");
    case TFileKind::Gif:
        return QStringLiteral("GIF files|*.gif");
    case TFileKind::Pdf:
        return QStringLiteral("PDF files|*.pdf");
    case TFileKind::Apk:
        return QStringLiteral("Android application files|*.apk");
    case TFileKind::Keystore:
        return QStringLiteral("Keystore files|*.key");
    case TFileKind::Project:
        return QStringLiteral("XML documents|*.xml");
    case TFileKind::Package:
        return QStringLiteral("Android magazine files|*.qbx");
    }
    // Reached only by a value outside the enumeration; it is treated like Any.
    return QString();
}

// Derives the suffix from the filter text, so the two can't disagree. "PDF files|*.pdf" splits
// into two parts and gives "pdf"; the Picture filter splits into ten parts and gives nothing; the
// empty filter of Any splits into one empty part and gives nothing as well.
QString FileDialogSuffix(TFileKind kind)
{
    // The extension of a filter that offers exactly one.
    const QStringList parts = FileDialogFilter(kind).split(QLatin1Char('|'));
    // The count is tested first, because parts[1] exists only when it holds.
    if (parts.size() != 2 || parts[1].contains(QLatin1Char(';')) || !parts[1].startsWith(QLatin1String("*.")))
        return QString();
    return parts[1].mid(2);
}

namespace {

// The common body of AskFileName and AskFileNames; they differ only in the modes they pass.
// Cancelling gives an empty list.
QStringList RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode,
                          TFileKind kind, const QString& folder, const QString& proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString filter = FileDialogFilter(kind);
    if (!filter.isEmpty())
        dialog.setNameFilters(ToQtFilter(filter).split(QStringLiteral(";;")));
    // The dialog adds the suffix only to a name typed without one: for a project, "issue" becomes
    // "issue.xml".
    const QString suffix = FileDialogSuffix(kind);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // Without a folder of its own the dialog would open in the program's working folder: the
    // documents folder is where a user looks first.
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : GetSpecialFolder(5));
    // Comes after the folder is set, because a bare name is meant relative to the dialog's folder.
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode, TFileKind kind, const QString& folder,
                    const QString& proposedName)
{
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    const QFileDialog::FileMode fileMode =
        mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile;
    // value(0) gives an empty text for the empty list of a cancelled dialog, where indexing would
    // be out of range.
    return RunFileDialog(parent, mode, fileMode, kind, folder, proposedName).value(0);
}

QStringList AskFileNames(QWidget* parent, TFileKind kind, const QString& folder)
{
    return RunFileDialog(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, kind, folder, QString());
}

// ---------------------------------------------------------------------------------------------
// File dialog size

namespace {

// Adjusts file dialogs from outside as they are shown, so the code that opens them needs no sizing
// of its own. It only watches: the base class call at the end lets every event continue to its
// receiver.
class TFileDialogSizer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees the events of all its objects, so the
        // cheap type test comes before the cast.
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
                // The fixed size only stands in when no screen is known.
                const QSize available = screen ? screen->availableSize() : QSize(1024, 768);
                const QSize size = FileDialogSize(dialog->size(), available);
                if (size != dialog->size())
                    dialog->resize(size);
                // Long file names get the room of the larger dialog (Qt's own dialog; a native one has
                // no such view).
                if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                    QHeaderView* header = details->header();
                    // Widens the name column to at least two fifths of the dialog, 360 pixels at a
                    // width of 900; a column that is already wider keeps its width. An empty
                    // header has no section 0 to resize.
                    if (header->count() > 0)
                        header->resizeSection(0, qMax(header->sectionSize(0), size.width() * 2 / 5));
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A 640 x 480 dialog on a 1920 x 1080 screen opens at 900 x 560. With only 800 x 600 available the
// limit is 720 x 540, and that becomes the size.
QSize FileDialogSize(const QSize& current, const QSize& available)
{
    // Width and height are raised independently: 1000 x 400 becomes 1000 x 560.
    const QSize wanted = current.expandedTo(QSize(900, 560));
    // Nine tenths of the screen at most, and never smaller than the dialog already is.
    return wanted.boundedTo(available * 9 / 10).expandedTo(current);
}

void InstallFileDialogSizing(QApplication* application)
{
    // Makes a second call harmless, as two filters would do the same work twice. The sizer class
    // declares no Q_OBJECT, so the search tells it apart by the object name alone; the name here
    // and the one set below must stay the same.
    if (application->findChild<TFileDialogSizer*>(QStringLiteral("fileDialogSizer")))
        return;
    // The application is the parent and so deletes the sizer.
    auto* sizer = new TFileDialogSizer(application);
    sizer->setObjectName(QStringLiteral("fileDialogSizer"));
    application->installEventFilter(sizer);
}

// ---------------------------------------------------------------------------------------------
// Folder browser

QString LastBrowsedFolder()
{
    return gBrowseState;
}

// The start folder is chosen in the order remembered folder, root, home folder. After a cancel
// nothing is remembered, so the next browse starts at root again.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder)
{
    // This happens before root is read, so root must not refer to the same string as folder.
    folder.clear();
    // Without a remembered folder the browser starts at the top (the home folder), not at the
    // folder the file dialogs visited last.
    QString start = !gBrowseState.isEmpty() ? gBrowseState : root;
    if (start.isEmpty())
        start = QDir::homePath();
    folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start, QFileDialog::ShowDirsOnly);
    // Stored without a test: a cancelled dialog returns an empty text, which clears the memory and
    // also makes the result below false.
    gBrowseState = folder;
    return !folder.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// One-line input

TfrmInputString::TfrmInputString(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputString"));
    // The captions given here are placeholders; showEvent replaces them with texts built from
    // showcaption.
    setWindowTitle(QStringLiteral("Input string"));
    Ftabs = new QTabWidget(this);
    // Created without a parent, because addTab below makes the tab widget its owner.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInputString"));
    FlblHint = new QLabel(QStringLiteral("Your string:"), page);
    FlblHint->setObjectName(QStringLiteral("lblHint"));
    FlblHint2 = new QLabel(page);
    FlblHint2->setObjectName(QStringLiteral("lblHint2"));
    FlblHint2->setStyleSheet(QStringLiteral("color: palette(mid);"));
    FedtString = new QLineEdit(page);
    FedtString->setObjectName(QStringLiteral("edtString"));
    FedtString->setMinimumWidth(260);
    FlblHint->setBuddy(FedtString);
    auto* grid = new QGridLayout(page);
    grid->addWidget(FlblHint, 0, 0);
    grid->addWidget(FedtString, 0, 1);
    grid->addWidget(FlblHint2, 1, 1);
    // The empty third row takes up spare height and keeps the field and its hint at the top.
    grid->setRowStretch(2, 1);
    Ftabs->addTab(page, QStringLiteral("Input string"));

    auto* buttons = new QDialogButtonBox(this);
    FbtnOK = buttons->addButton(QDialogButtonBox::Ok);
    FbtnOK->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Keeps value in step with every edit, so InputString can read it after the form closes.
    connect(FedtString, &QLineEdit::textChanged, this, &TfrmInputString::edtStringChange);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Ftabs);
    layout->addWidget(buttons);
}

// Loads the public fields into the widgets. With showcaption "File name" the title becomes "Input
// file name", the label "File name:" and, when Exists is set, the hint "File name exists. Please
// enter another file name."
void TfrmInputString::showEvent(QShowEvent* event)
{
    const QString lower = showcaption.toLower();
    setWindowTitle(QStringLiteral("Input %1").arg(lower));
    Ftabs->setTabText(0, windowTitle());
    FlblHint->setText(QStringLiteral("%1:").arg(showcaption));
    FlblHint2->setText(Exists ? QStringLiteral("%1 exists. Please enter another %2.").arg(showcaption, lower)
                              : QStringLiteral("Please enter the %1.").arg(lower));
    // The filters act on key presses, so the initial value set below does not pass through them.
    // Plain strings get no filter.
    switch (StringType) {
    case TStringType::stString:
        break;
    case TStringType::stInteger:
        InstallKeyFilter(FedtString, TKeyFilter::kfSigned);
        break;
    case TStringType::stFloat:
        InstallKeyFilter(FedtString, TKeyFilter::kfDecimal);
        break;
    case TStringType::stFile:
        InstallKeyFilter(FedtString, TKeyFilter::kfFileName);
        break;
    case TStringType::stDirectory:
        InstallKeyFilter(FedtString, TKeyFilter::kfDirectory);
        break;
    }
    {
        // Keeps the loading of the text from being taken for an edit. The inner braces end the
        // block, so typing is noticed again afterwards.
        const QSignalBlocker block(FedtString);
        FedtString->setText(value);
    }
    // The text that edtStringChange compares against.
    FinitValue = value;
    // OK starts enabled, so a proposed value can be accepted without touching it.
    FbtnOK->setEnabled(true);
    // The texts above change the label widths: size the window for them before it appears.
    layout()->activate();
    adjustSize();
    FedtString->selectAll();
    FedtString->setFocus();
    QDialog::showEvent(event);
}

// Once the user has edited, OK needs a text that differs from the initial one: changing "a" to
// "ab" leaves it enabled, and going back to "a" disables it.
void TfrmInputString::edtStringChange(const QString& text)
{
    value = text;
    FbtnOK->setEnabled(text != FinitValue);
}

// Since Cancel gives the empty text, a caller can't tell it from an emptied field that was
// confirmed with OK.
QString InputString(const QString& captionWord, const QString& initialValue, TStringType stringType, bool exists)
{
    TfrmInputString form(QApplication::activeWindow());
    form.showcaption = captionWord;
    form.value = initialValue;
    form.Exists = exists;
    form.StringType = stringType;
    // Edits reach form.value even when the user then cancels, so the result of exec decides
    // whether it counts.
    if (form.exec() != QDialog::Accepted)
        return QString();
    return form.value;
}

// ---------------------------------------------------------------------------------------------
// Multi-line input

TfrmInputText::TfrmInputText(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputText"));
    setWindowTitle(QStringLiteral("Input text"));
    FmmoMain = new QPlainTextEdit(this);
    FmmoMain->setObjectName(QStringLiteral("mmoMain"));
    // The memo receives its keys before the dialog does; filtering them here lets Ctrl+Return
    // confirm before the memo handles it.
    FmmoMain->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(this);
    FbtnOK = buttons->addButton(QDialogButtonBox::Ok);
    FbtnOK->setObjectName(QStringLiteral("btnOK"));
    // Return belongs to the memo; Ctrl+Return confirms.
    FbtnOK->setAutoDefault(false);
    FbtnOK->setDefault(false);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a dialog are auto-default, so with OK opted out Return could otherwise end
    // up pressing Cancel.
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FmmoMain, &QPlainTextEdit::textChanged, this, &TfrmInputText::mmoMainChange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FmmoMain);
    layout->addWidget(buttons);
    resize(420, 260);
}

void TfrmInputText::showEvent(QShowEvent* event)
{
    setWindowTitle(ApplicationTitle);
    // Must be set before mmoMainChange runs, because that compares the memo with it.
    FOrigValue = Value;
    {
        // The signal is held back while loading, and the handler is called once by hand below; it
        // would not run by itself when the memo's text stays the same.
        const QSignalBlocker block(FmmoMain);
        FmmoMain->setPlainText(Value);
    }
    mmoMainChange();
    FmmoMain->setFocus();
    QDialog::showEvent(event);
}

// OK needs a text that differs from the original and is more than white space. Trimming serves
// only this test; Value keeps the text with its spaces and line breaks.
void TfrmInputText::mmoMainChange()
{
    const QString text = FmmoMain->toPlainText();
    Value = text;
    FbtnOK->setEnabled(!text.trimmed().isEmpty() && text != FOrigValue);
}

// Shared by the memo's event filter and the dialog's own key handler, so the shortcut works
// wherever the focus is. True means the key is used up.
bool TfrmInputText::HandleCtrlEnter(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which is masked out so that both keys
    // match. Ctrl must be the only other modifier: Ctrl+Shift+Return is left alone.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (FbtnOK->isEnabled())
            FbtnOK->click();
        // Also true while OK is disabled, so the shortcut then does nothing at all and does not
        // reach the memo.
        return true;
    }
    return false;
}

bool TfrmInputText::eventFilter(QObject* watched, QEvent* event)
{
    // False for other keys, which lets the memo type them as usual.
    if (watched == FmmoMain && event->type() == QEvent::KeyPress)
        return HandleCtrlEnter(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused widget did not use, for example with the focus on Cancel. The
// base class handles the rest, such as Escape.
void TfrmInputText::keyPressEvent(QKeyEvent* event)
{
    if (HandleCtrlEnter(event))
        return;
    QDialog::keyPressEvent(event);
}

QString InputText(const QString& initialText)
{
    TfrmInputText form(QApplication::activeWindow());
    form.Value = initialText;
    if (form.exec() != QDialog::Accepted)
        return QString();
    return form.Value;
}

// ---------------------------------------------------------------------------------------------
// About box

// ---------------------------------------------------------------------------------------------
// An address that could not be opened

static void ShowOpenFailed(QWidget* parent, const QString& address)
{
    // The parent may be null, as when it was destroyed before a late failure; the active window
    // then becomes the owner.
    TfrmOpenFailed window(address, OwnerOf(parent));
    window.exec();
}

// An opener still running after this long has started a browser that stays attached to it (a
// desktop without its own opener); its exit code then says how the browser ended, not whether
// the address opened.
static constexpr int kOpenerVerdictMs = 10000;

// Takes one of two routes. A desktop opener, if there is one, is started for anything but a
// program, and the verdict comes later through the callback. Otherwise ShellOpen answers at once
// and a failure is shown before returning.
bool ShellOpenOrShow(QWidget* parent, const QString& target, const QStringList& arguments)
{
    // Nothing to open and nothing to show, so false comes back without a window.
    if (target.isEmpty())
        return false;
    // A file or folder is shown as the path to type into a file manager, not as a file: URL.
    const bool web = IsWebAddress(target);
    // Made absolute, so that both the opener and the user get a path that does not depend on the
    // working folder.
    const QString path = web ? QString() : QFileInfo(target).absoluteFilePath();
    const QString address = web ? target : QDir::toNativeSeparators(path);
    const QStringList opener = DesktopOpener();
    if (!opener.isEmpty() && !IsProgramToStart(target, arguments)) {
        QElapsedTimer clock;
        clock.start();
        // The callback can run after the parent is gone; the guarded pointer is null then, where a
        // plain one would dangle.
        QPointer<QWidget> owner(parent);
        // Captures by value, because this function has returned by the time the callback runs.
        // Exit code 3 after 200 ms shows the window; the same code after a minute is ignored.
        RunDesktopOpener(opener, web ? target : path, [clock, owner, address](int exitCode) {
            if (exitCode != 0 && !clock.hasExpired(kOpenerVerdictMs))
                ShowOpenFailed(owner, address);
        });
        // Means only that no failure is known yet.
        return true;
    }
    if (ShellOpen(target, arguments))
        return true;
    ShowOpenFailed(parent, address);
    return false;
}

TfrmOpenFailed::TfrmOpenFailed(const QString& address, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenFailed"));
    setWindowTitle(ApplicationTitle);
    FlblMessage = new QLabel(Msg(249), this);
    FlblMessage->setObjectName(QStringLiteral("lblMessage"));
    FlblMessage->setWordWrap(true);
    FedtAddress = new QLineEdit(address, this);
    FedtAddress->setObjectName(QStringLiteral("edtAddress"));
    FedtAddress->setReadOnly(true);
    // Fits the field to the address with 24 pixels to spare, between 360 and 900: a text of 500
    // pixels gives 524, one of 100 gives 360 and one of 2000 gives 900.
    FedtAddress->setMinimumWidth(qMin(900, qMax(360, FedtAddress->fontMetrics().horizontalAdvance(address) + 24)));
    FedtAddress->setCursorPosition(0);
    FedtAddress->selectAll();
    FbtnCopy = new QPushButton(QStringLiteral("Copy"), this);
    FbtnCopy->setObjectName(QStringLiteral("btnCopy"));
    connect(FbtnCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(FedtAddress->text()); });
    auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(FedtAddress, 1);
    row->addWidget(FbtnCopy);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlblMessage);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // With the text already selected, the address can be copied from the keyboard straight away.
    FedtAddress->setFocus();
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));

    auto* imgAbout = new QLabel(this);
    imgAbout->setObjectName(QStringLiteral("imgAbout"));
    imgAbout->setPixmap(AboutPicture());
    imgAbout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* mmoTitle = new QLabel(ApplicationTitle, this);
    mmoTitle->setObjectName(QStringLiteral("mmoTitle"));
    QFont titleFont = mmoTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    mmoTitle->setFont(titleFont);

    auto* versionCaption = new QLabel(QStringLiteral("Version:"), this);
    // Stays empty until showEvent fills it.
    FlblVersion = new QLabel(this);
    FlblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* version = new QHBoxLayout;
    version->addWidget(versionCaption);
    version->addWidget(FlblVersion);
    version->addStretch(1);

    auto* notice = new QLabel(QStringLiteral("Turns page images, image folders and PDF files into Android magazine "
                                             "apps.\nCopyright \u00a9 zorvo. All rights reserved."),
                              this);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setWordWrap(true);

    auto* lblURL = new QLabel(this);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(ProductWebAddress.toHtmlEscaped()));
    lblURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links itself; it only signals the click. Going through
    // ShellOpenOrShow means a missing browser leads to a window with the address.
    connect(lblURL, &QLabel::linkActivated, this, [this] { ShellOpenOrShow(this, ProductWebAddress); });

    auto* btnQuit = new QPushButton(QStringLiteral("Close"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setDefault(true);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(mmoTitle);
    text->addLayout(version);
    text->addSpacing(8);
    text->addWidget(notice);
    text->addWidget(lblURL);
    text->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(imgAbout);
    top->addSpacing(12);
    // The stretch gives extra width to the text column, so the picture keeps its place.
    top->addLayout(text, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    setMinimumWidth(420);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    // The version text changes the size the layout needs, so it is set and the layout refreshed
    // before the window is centred.
    FlblVersion->setText(GetVersionText());
    layout()->activate();
    QDialog::showEvent(event);
    CentreOnScreen(this);
    raise();
    activateWindow();
}

void ShowAbout()
{
    TfrmAbout about(QApplication::activeWindow());
    about.exec();
}

// Any index other than 0 gives the error icon. The widget supplies the style and must not be null.
QPixmap OkNotImage(const QWidget* widget, int index)
{
    const QStyle::StandardPixmap icon = index == 0 ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical;
    return widget->style()->standardIcon(icon).pixmap(16, 16);
}

// The parent owns the three widgets, but they are not in a layout yet; the caller places them.
// Only the edit's object name is the caller's choice: with several rows in one window the buttons
// and indicators share theirs, so reach those through the returned row.
TPathRow MakePathRow(QWidget* parent, const char* editName, int minimumWidth)
{
    // The initialisers follow the member order of TPathRow: edit, browse, indicator.
    TPathRow row{new QLineEdit(parent), new QPushButton(QStringLiteral("..."), parent), new QLabel(parent)};
    row.edit->setObjectName(QLatin1String(editName));
    row.edit->setMinimumWidth(minimumWidth);
    row.browse->setObjectName(QStringLiteral("btnBroswer"));
    row.browse->setFixedWidth(32);
    row.indicator->setObjectName(QStringLiteral("imgPathOK"));
    // The size of the OkNotImage pixmaps, so the row does not shift when the indicator is filled
    // or cleared.
    row.indicator->setFixedSize(16, 16);
    return row;
}

// OK is left unconnected, so the caller must connect it and can check the input before accepting.
// The returned layout has no parent until the caller adds it to the dialog's own.
QHBoxLayout* MakeOkCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
