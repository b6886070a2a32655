#pragma once
// Small shared dialogs: message boxes captioned with the application title, the folder browser,
// the one-line and multi-line input dialogs and the about box.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Caption of every message box and the program's name in the task bar.
extern const QString ApplicationTitle;
// The maker's pages that the about box and the Contact command open.
extern const QString ProductWebAddress;
extern const QString ContactWebAddress;

// Message boxes: the application title as caption, the parent's window (or the active window)
// as owner.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);
void ShowInformation(QWidget* parent, const QString& text);
void ShowWarning(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);

// The kind of text a one-line input accepts; it selects the key filter of the edit.
enum class TStringType {
    stString,
    stInteger,
    stFloat,
    stFile,
    stDirectory
};

// The kinds of file the program's dialogs ask for; each has one filter.
enum class TFileKind {
    Any,
    Picture,
    Audio,
    Video,
    Gif,
    Pdf,
    Apk,
    Keystore,
    Project,
    Package
};
// The kind's dialog filter in the "Description|*.a;*.b|..." form (empty for Any).
QString FileDialogFilter(TFileKind kind);
// The extension a name typed without one gets (empty for kinds of several extensions).
QString FileDialogSuffix(TFileKind kind);

// A file-open or file-save dialog for one file of the kind, starting in folder (the dialog's
// own start when empty); the empty text when it was cancelled. Replacing a file is not asked
// here: the callers ask with their own messages.
QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode, TFileKind kind, const QString& folder,
                    const QString& proposedName = QString());
// A file-open dialog for several existing files of the kind; empty when it was cancelled.
QStringList AskFileNames(QWidget* parent, TFileKind kind, const QString& folder);

// Every file dialog of the program opens large enough to read its columns (name, size, type,
// date): at least 900 x 560 pixels, within the screen. Installed once on the application.
void InstallFileDialogSizing(QApplication* application);
// The size a file dialog of `current` size opens at on a screen with `available` room.
QSize FileDialogSize(const QSize& current, const QSize& available);

// Shows the folder browser, starting at the folder picked by the previous browse of this run
// (or below `root` when given). Returns true with `folder` set when a folder was picked;
// `folder` is emptied otherwise, and so is the remembered folder.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder);
// The folder the next browse starts at (empty after a cancelled browse).
QString LastBrowsedFolder();

// Asks for one line of text; the empty text on Cancel.
QString InputString(const QString& captionWord, const QString& initialValue, TStringType stringType, bool exists);
// Asks for a multi-line text; the empty text on Cancel.
QString InputText(const QString& initialText);
// The about box, modal.
void ShowAbout();
// Opens a file, folder or web address as ShellOpen does. When nothing can be started for it
// (no browser or file manager), says so in a window that shows the address or path, selectable
// and with a Copy button, so that the user can open it by hand. The desktop's opener reports
// back only after it has looked for a program, so its failure shows the window a moment later,
// from the event loop. False when it is known at once that nothing could be started.
bool ShellOpenOrShow(QWidget* parent, const QString& target, const QStringList& arguments = QStringList());
// The path windows' indicator (image list ilOkNot): 0 the folder is right, 1 it is not.
QPixmap OkNotImage(const QWidget* widget, int index);
// The path windows' row: the path field, its "..." browse button and the indicator.
struct TPathRow {
    QLineEdit* edit;
    QPushButton* browse;
    QLabel* indicator;
};
TPathRow MakePathRow(QWidget* parent, const char* editName, int minimumWidth);
// OK (the default button) and Cancel at the right; Cancel rejects the dialog.
QHBoxLayout* MakeOkCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

class TfrmInputString : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputString(QWidget* parent = nullptr);

    QString showcaption;
    QString value;
    TStringType StringType = TStringType::stString;
    bool Exists = false;

    QLineEdit* edtString() const { return FedtString; }
    QPushButton* btnOK() const { return FbtnOK; }
    QLabel* lblHint() const { return FlblHint; }
    QLabel* lblHint2() const { return FlblHint2; }
    QTabWidget* tabs() const { return Ftabs; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edtStringChange(const QString& text);

    QString FinitValue;
    QTabWidget* Ftabs;
    QLabel* FlblHint;
    QLabel* FlblHint2;
    QLineEdit* FedtString;
    QPushButton* FbtnOK;
};

class TfrmInputText : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputText(QWidget* parent = nullptr);

    QString Value;

    QPlainTextEdit* mmoMain() const { return FmmoMain; }
    QPushButton* btnOK() const { return FbtnOK; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mmoMainChange();
    bool HandleCtrlEnter(QKeyEvent* event);

    QString FOrigValue;
    QPlainTextEdit* FmmoMain;
    QPushButton* FbtnOK;
};

// The window of ShellOpenOrShow: why the address was not opened, the address in a read-only
// field, Copy and Close.
class TfrmOpenFailed : public QDialog
{
    Q_OBJECT
public:
    TfrmOpenFailed(const QString& address, QWidget* parent = nullptr);

    QLabel* lblMessage() const { return FlblMessage; }
    QLineEdit* edtAddress() const { return FedtAddress; }
    QPushButton* btnCopy() const { return FbtnCopy; }

private:
    QLabel* FlblMessage;
    QLineEdit* FedtAddress;
    QPushButton* FbtnCopy;
};

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FlblVersion;
};
