// uGlobal: the program's toolbox of free functions.
//
// Folders: every folder text ends with '/'. GetExeFolder() is the program folder (Resources/,
// Tools/, Language/, fonts/): the executable's folder in a build folder, <prefix>/share/quillbox/
// when installed; nothing is ever written there. GetWorkFolder() is <documents>/zorvo/Quillbox/ (not created here);
// GetTempFolder() is a folder private to the user (mode 0700) under the system temporary path,
// created on first use; GetTempWorkFolder() is <temp folder>zorvo/Quillbox/. Stored paths may
// come from Windows, so FileNamePart() splits at '/' and '\\'.
// Folder operations (DeleteFolder, CopyFolder, ListFilesRecursive) never follow a symbolic link
// to a folder.
// Texts and numbers: SplitText (separator with escape and quote characters), locale-independent
// decimal text (IsDecimalText/ParseDecimal/FormatDecimal always use a point), NumberToLetters,
// MakeUniqueName, NewGuidText, GetVersionText, MemoToBr/BrToMemo, ToQtFilter.
// Errors: QbError is the exception that file operations and build steps throw; its text() is
// meant for the user.
// Processes: RunCaptured/RunAndWait/RunAllAndWait/RunNoWait run argument lists (element 0 is
// the program) through QProcess, never a shell. An empty QProcessEnvironment means "inherit
// ours". Deliberately no "kill by name": keep the QProcess (or the pid from RunNoWait) you started.
// Java archives run as JavaCommand() + {archive, args...}.
// Cancelling: work on a worker thread runs inside a TCancelScope; while its flag is set, the
// outside programs started on that thread are ended through their own handles and RunCaptured
// throws QbCancelled; long work in the process asks CancelRequested().
// Fonts: InstallFonts()/RemoveFonts() register the files under fonts/ for this process and map
// the old Droid family names onto the shipped Noto families.
#pragma once

#include "uError.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>


// Thrown when work was stopped because the user cancelled it.
class QbCancelled : public QbError
{
public:
    QbCancelled();
};

// While it lives, the calling thread's work is cancelled by setting *flag (from any thread).
// Scopes nest; the innermost one counts.
class TCancelScope
{
public:
    explicit TCancelScope(const std::atomic_bool* flag);
    ~TCancelScope();
    TCancelScope(const TCancelScope&) = delete;
    TCancelScope& operator=(const TCancelScope&) = delete;

private:
    const std::atomic_bool* fPrevious;
};

// True when the calling thread's cancel scope has been cancelled.
bool CancelRequested();
// Throws QbCancelled when CancelRequested().
void CheckCancelled();

// ---- folders and paths ----
// 5 = the user's documents folder, 38 = the folder that holds installed programs; no trailing '/'.
QString GetSpecialFolder(int folderId);
// Where the program's read-only tree (program) and its helper programs (helpers) lie for an
// executable in executableFolder: beside it in a build folder (which holds Language/), else, for
// an installed <prefix>/bin/, <prefix>/share/quillbox/ and <prefix>/lib/quillbox/.
struct TProgramFolders {
    QString program;
    QString helpers;
};
TProgramFolders ProgramFoldersFor(const QString& executableFolder);
QString GetExeFolder();
// The folder of the helper programs that only the program itself starts (quillbox-mediaprobe).
QString GetHelperFolder();
QString GetWorkFolder();
// Throws QbError when no private temporary folder can be made.
QString GetTempFolder();
#ifdef Q_OS_UNIX
// Makes the folder with mode 0700, or accepts an existing one only if it is a real folder of
// this user (not a link), closed to others.
bool MakePrivateFolder(const QString& path);
#endif
QString GetTempWorkFolder();
QString IncludeSlash(const QString& path);
QString ExcludeSlash(const QString& path);
QString FileNamePart(const QString& storedPath);
QString FileNameWithoutExt(const QString& path);
QString StripFileNameChars(const QString& text);

QString FontsFolder();
QString VideoPlayerImagePath();
QString PlayButtonImagePath();
// The cover of a magazine that asks for a cover and names none.
QString DefaultCoverPath();

// ---- file tests and folder operations ----
bool IsImageFile(const QString& path);
bool IsWebImageFile(const QString& path);
// Pictures from outside (packages, chosen icons) are decoded before they are used or copied.
// The reason a file is not a usable picture, naming the file ("" when it is one): unreadable,
// not a picture, larger than kMaxPicturePixels, or, with decodeWhole, damaged anywhere in its
// data (which only a full decode shows; a header check is enough to refuse bombs).
constexpr qint64 kMaxPicturePixels = qint64(100) * 1000 * 1000;
QString PictureProblem(const QString& path, bool decodeWhole);
bool FolderHasNoFiles(const QString& folder);
int CountFilesWithExt(const QString& folder, const QString& ext);
void ListFilesRecursive(const QString& folder, QStringList* list);
bool DeleteFolder(const QString& folder);
// Renames the file source over target in one step (both on one file system): target is the
// old file or the new one at every moment, never missing.
bool RenameOver(const QString& source, const QString& target);
bool CopyFolder(const QString& source, const QString& target);

// ---- texts and numbers ----
void SplitText(const QString& text, const QString& separator, QStringList& list, QChar escape,
               const QString& quoteChars);
bool IsDecimalText(const QString& text);
double ParseDecimal(const QString& text);
QString FormatDecimal(int minWidth, int decimals, double value);
QString NumberToLetters(qint64 n);
QString MakeUniqueName();
QString NewGuidText();
QString GetVersionText();
// A multi-line text as one line: line breaks become "<br>", "&#xA;" is dropped.
QString MemoToBr(const QString& text);
// The reverse for showing in a multi-line edit: "<br>" becomes '\n'.
QString BrToMemo(const QString& text);
// "Desc|*.a;*.b|Other|*.c" -> "Desc (*.a *.b);;Other (*.c)".
QString ToQtFilter(const QString& vclFilter);

// ---- outside programs ----
// Runs commandLine[0] with the rest as arguments in workingFolder (empty: the program folder),
// waits for it and returns its exit code and everything it wrote to stdout and stderr. Its
// standard input is closed, so a tool that asks a question fails instead of hanging. Throws
// QbError with the system's text when the program cannot start. A program killed by a signal
// reports 128 + the signal number. Inside a cancelled TCancelScope the child is killed and
// QbCancelled is thrown.
void RunCaptured(const QStringList& commandLine, const QString& workingFolder, int& exitCode, QString& output,
                 const QProcessEnvironment& environment = QProcessEnvironment());
// Runs and waits, discarding output; -1 when it cannot start or when *cancel (or, without
// cancel, the thread's TCancelScope) became true (the child is then killed).
int RunAndWait(const QStringList& commandLine, const QProcessEnvironment& environment = QProcessEnvironment(),
               const std::atomic_bool* cancel = nullptr);
// Runs the command lines side by side and waits until all have ended; poll, when given, is
// called on this thread every 50 ms or so while they run and once after the last has ended.
// Returns the exit code of each, -1 for one that could not start. When *cancel becomes true,
// every child still running is killed and all codes are -1.
std::vector<int> RunAllAndWait(const QList<QStringList>& commandLines,
                               const QProcessEnvironment& environment = QProcessEnvironment(),
                               const std::atomic_bool* cancel = nullptr, const std::function<void()>& poll = {});
// Starts and returns at once: -1 when it cannot start, otherwise 259 ("still running").
// pid, when given, receives the child's process id.
int RunNoWait(const QStringList& commandLine, qint64* pid = nullptr);
// Opens a file, folder or web address with the desktop's handler. A program file (executable,
// without extension or ending in ".sh") is started instead, with the given arguments. False when
// nothing could be started for it (no browser or file manager, or the program did not start);
// windows tell the user with ShellOpenOrShow (common/ui).
bool ShellOpen(const QString& target, const QStringList& arguments = QStringList());
// The target is an address with a scheme (https:, mailto:, ...), not a file or folder path.
bool IsWebAddress(const QString& target);
// The forms an app's links need: a web page address with http:// or https:// and a host, and an
// e-mail address (name@domain.tld).
bool IsWebPageAddress(const QString& text);
bool IsEmailAddress(const QString& text);

// ---- Java ----
// The prefix for running a Java archive: {"java", "-jar"} until the runtime discovery sets it.
QStringList JavaCommand();
void SetJavaCommand(const QStringList& command);

// ---- fonts ----
void InstallFonts();
void RemoveFonts();
