#include "uGlobal.h"
#include "uDesktopOpener.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

QbCancelled::QbCancelled() : QbError(QStringLiteral("Cancelled."))
{
}

// ---------------------------------------------------------------- cancelling

static thread_local const std::atomic_bool* threadCancelFlag = nullptr;

// Scopes nest: each one remembers the flag it replaces and its destructor puts that flag back, so
// they must end in reverse order and on the thread that made them. The flag is not owned and must
// outlive the scope.
TCancelScope::TCancelScope(const std::atomic_bool* flag) : fPrevious(threadCancelFlag)
{
    threadCancelFlag = flag;
}

TCancelScope::~TCancelScope()
{
    threadCancelFlag = fPrevious;
}

bool CancelRequested()
{
    // A thread without a scope has no flag and counts as not cancelled.
    return threadCancelFlag && threadCancelFlag->load();
}

void CheckCancelled()
{
    if (CancelRequested())
        throw QbCancelled();
}

// ---------------------------------------------------------------- folders and paths

QString GetSpecialFolder(int folderId)
{
    // Folder numbers other than 5 and 38 give an empty text, which callers have to expect.
    switch (folderId) {
    case 5:
        return ExcludeSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case 38:
#ifdef Q_OS_WIN
        return ExcludeSlash(QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles")));
#else
        return QStringLiteral("/opt");
#endif
    default:
        return QString();
    }
}

TProgramFolders ProgramFoldersFor(const QString& executableFolder)
{
    // A "Language" folder is the mark by which a layout is recognised, first beside the
    // executable, then under the installed data folder.
    const QString exe = IncludeSlash(executableFolder);
    // A build folder: everything lies beside the executables.
    if (QFileInfo(exe + QStringLiteral("Language")).isDir())
        return {exe, exe};
#if defined(QB_PREFIX_FROM_BINDIR) && defined(QB_INSTALL_DATADIR) && defined(QB_INSTALL_HELPERDIR)
    // An installed program: the prefix is found from the executable's own folder, so a package
    // installed under any prefix (or unpacked elsewhere) finds its files.
    const QString prefix = IncludeSlash(QDir::cleanPath(exe + QStringLiteral(QB_PREFIX_FROM_BINDIR)));
    // With QB_PREFIX_FROM_BINDIR as "..", the executable folder "/usr/bin/" leads to the prefix
    // "/usr/". The data folder below it counts only if it really holds "Language".
    const QString data = prefix + QStringLiteral(QB_INSTALL_DATADIR "/");
    if (QFileInfo(data + QStringLiteral("Language")).isDir())
        return {data, prefix + QStringLiteral(QB_INSTALL_HELPERDIR "/")};
#endif
    // Neither layout was found: both folders fall back to the executable's own.
    return {exe, exe};
}

static QString ExecutableFolder()
{
    // applicationDirPath() needs the application object. Before there is one, Linux resolves the
    // link to the running executable, and other systems make do with the current folder.
    if (QCoreApplication::instance())
        return IncludeSlash(QCoreApplication::applicationDirPath());
#ifdef Q_OS_LINUX
    return IncludeSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
#else
    return IncludeSlash(QDir::currentPath());
#endif
}

// The executable does not move while it runs: the folders are looked up once.
static const TProgramFolders& ProgramFolders()
{
    // The first call settles the folders for the whole run, and C++ makes this initialisation safe
    // between threads. A call made before the application object exists therefore fixes the result
    // of the fallback lookup.
    static const TProgramFolders folders = ProgramFoldersFor(ExecutableFolder());
    return folders;
}

QString GetExeFolder()
{
    return ProgramFolders().program;
}

QString GetHelperFolder()
{
    return ProgramFolders().helpers;
}

QString GetWorkFolder()
{
    // Only the path is built; nothing is created here.
    return IncludeSlash(GetSpecialFolder(5)) + QStringLiteral("zorvo/Quillbox/");
}

#ifdef Q_OS_UNIX
// A folder we may use as private temporary folder: a real folder (no link), ours, 0700.
static bool IsPrivateFolder(const QByteArray& path)
{
    // lstat looks at the entry itself, where stat would follow a link and describe its target.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder of ours with other permissions is repaired, not refused; the test fails only if
    // chmod does.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

bool MakePrivateFolder(const QString& path)
{
    // The trailing slash has to go: with it, lstat would resolve a link and the test for a real
    // folder would pass on the link's target.
    const QByteArray name = QFile::encodeName(ExcludeSlash(path));
    // An existing folder is as good as a new one as long as it passes IsPrivateFolder. mkdir makes
    // a single level, so the parent must exist.
    return (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(name);
}

static QString MakePrivateTempFolder()
{
    const QString base = ExcludeSlash(QDir::tempPath());
    // The user's number in the name keeps the folders of several users apart in a shared temporary
    // folder.
    const QString fixed = base + QStringLiteral("/quillbox-") + QString::number(::getuid());
    if (MakePrivateFolder(fixed))
        return IncludeSlash(fixed);
    // The fixed name is taken by someone else (or unusable): use a fresh folder for this run.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/quillbox-XXXXXX"));
    // mkdtemp replaces the X characters in the buffer itself and creates the folder with mode
    // 0700, hence the writable byte array.
    if (char* made = ::mkdtemp(pattern.data()))
        return IncludeSlash(QFile::decodeName(QByteArray(made)));
    throw QbError(QStringLiteral("Cannot create a private temporary folder under %1: %2")
                      .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
}
#endif

QString GetTempFolder()
{
    static QMutex lock;
    static QString folder;
    // Held while the folder is created as well, so two threads asking at the same time get the
    // same one.
    QMutexLocker guard(&lock);
#ifdef Q_OS_UNIX
    // Re-check every time: the folder may have been removed while the program runs.
    if (folder.isEmpty() || !IsPrivateFolder(QFile::encodeName(ExcludeSlash(folder))))
        folder = MakePrivateTempFolder();
#else
    if (folder.isEmpty())
        folder = IncludeSlash(QDir::tempPath());
#endif
    return folder;
}

QString GetTempWorkFolder()
{
    return GetTempFolder() + QStringLiteral("zorvo/Quillbox/");
}

QString IncludeSlash(const QString& path)
{
    // An empty path stays empty; a slash added to it would turn "no folder" into the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString ExcludeSlash(const QString& path)
{
    // One slash is removed at most, and "/" alone becomes empty.
    if (path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

QString FileNamePart(const QString& storedPath)
{
    // Both separators count on every platform, because a stored path may have been written on
    // Windows. With neither present, the cut is -1 and the whole text is the name.
    const qsizetype cut = std::max(storedPath.lastIndexOf(QLatin1Char('/')), storedPath.lastIndexOf(QLatin1Char('\\')));
    return storedPath.mid(cut + 1);
}

QString FileNameWithoutExt(const QString& path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives an empty text.
    return dot < 0 ? name : name.left(dot);
}

QString StripFileNameChars(const QString& text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!forbidden.contains(c))
            result += c;
    return result;
}

QString FontsFolder()
{
    return GetExeFolder() + QStringLiteral("fonts/");
}
QString VideoPlayerImagePath()
{
    return GetExeFolder() + QStringLiteral("Resources/videoPlayer.bmp");
}
QString PlayButtonImagePath()
{
    return GetExeFolder() + QStringLiteral("Resources/playButton.png");
}
QString DefaultCoverPath()
{
    return GetExeFolder() + QStringLiteral("default_cover.png");
}

// ---------------------------------------------------------------- file tests and folders

// The extension of the file name, dot included, lower case; empty when there is none.
static QString LowerExtension(const QString& path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The lists are searched as texts on purpose: a partial extension such as ".jp" counts.
bool IsImageFile(const QString& path)
{
    const QString ext = LowerExtension(path);
    return !ext.isEmpty()
           && QStringLiteral(".jpg|.jpeg|.jpe|.jif|.gif|.png|.tif|.tiff|.fax|.g3n|.bmp|.ico|.pcx|.dib|.rle").contains(ext);
}

bool IsWebImageFile(const QString& path)
{
    const QString ext = LowerExtension(path);
    return !ext.isEmpty() && QStringLiteral(".jpg|.gif|.png|.jpeg").contains(ext);
}

// Returns an empty text for a usable picture and otherwise a sentence giving the reason. The cheap
// header checks come first, so an oversized picture is turned down before memory is spent on
// decoding it.
QString PictureProblem(const QString& path, bool decodeWhole)
{
    QImageReader reader(path);
    // The content decides the format, so a PNG file named ".jpg" is judged as a PNG.
    reader.setDecideFormatFromContent(true);
    const auto refused = [&](const QString& why) {
        return QStringLiteral("The file \"%1\" is not a usable picture: %2.").arg(path, why);
    };
    if (!reader.canRead())
        return refused(reader.errorString());
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refused(QStringLiteral("it states no size"));
    // Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, more than an int can hold.
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        return refused(
            QStringLiteral("%1 x %2 pixels is more than any page or icon needs").arg(size.width()).arg(size.height()));
    if (decodeWhole) {
        // Only decoding shows a picture cut off or damaged after its header.
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return refused(reader.errorString());
    }
    return QString();
}

bool FolderHasNoFiles(const QString& folder)
{
    const QDir dir(folder);
    // A missing folder counts as having no files. Sub-folders are not looked at, so a folder
    // holding nothing else also gives true.
    if (!dir.exists())
        return true;
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

int CountFilesWithExt(const QString& folder, const QString& ext)
{
    const QDir dir(folder);
    // The empty name is tested separately because QDir takes it for the current folder.
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // The extension may come with or without its dot: ".jpg" and "jpg" both search for "*.jpg".
    QString bare = ext;
    if (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    // Name filters match without regard to case, as the file system of the original platform does.
    return int(dir.entryList({QStringLiteral("*.") + bare}, QDir::Files | QDir::Hidden | QDir::System).size());
}

// Hidden and system entries are included because DeleteFolder can only remove a folder once
// nothing is left in it. Leaving out "." and ".." keeps the recursive functions from running in
// circles.
static const QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Appends to the list without clearing it, in name order within each folder. A null list, an empty
// name or a missing folder adds nothing.
void ListFilesRecursive(const QString& folder, QStringList* list)
{
    if (!list || folder.isEmpty())
        return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo& info : dir.entryInfoList(kAllEntries, QDir::Name)) {
        if (info.isDir()) {
            // A link to a folder is neither followed nor listed; following it could lead back to a
            // parent and never end.
            if (!info.isSymLink())
                ListFilesRecursive(info.filePath(), list);
        } else {
            list->append(info.filePath());
        }
    }
}

bool DeleteFolder(const QString& folder)
{
    const QString path = ExcludeSlash(folder);
    // ExcludeSlash turns "/" into an empty text, so this also refuses to delete the root.
    if (path.isEmpty())
        return false;
    const QFileInfo self(path);
    if (self.isSymLink()) // remove the link, never what it points to
        return QFile::remove(path);
    const QDir dir(path);
    if (!dir.exists())
        return false;
    for (const QFileInfo& info : dir.entryInfoList(kAllEntries, QDir::Name)) {
        bool ok;
        if (info.isDir() && !info.isSymLink())
            ok = DeleteFolder(info.filePath());
        else
            ok = QFile::remove(info.filePath());
        // After the first failure the rest is left alone. The folder is then not empty, so the
        // rmdir below fails and reports false.
        if (!ok)
            break;
    }
    return QDir().rmdir(path);
}

// Replaces an existing target, which QFile::rename refuses to do. Source and target must lie on
// the same file system, since neither call falls back to copying.
bool RenameOver(const QString& source, const QString& target)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(source).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target).utf16()),
                       MOVEFILE_REPLACE_EXISTING)
           != 0;
#else
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
#endif
}

// Merges at the top level only: target entries without a counterpart in the source stay, while a
// sub-folder that exists on both sides is replaced as a whole. The first file of this level that
// cannot be copied ends the work with false, and what was copied until then remains.
bool CopyFolder(const QString& source, const QString& target)
{
    const QString src = IncludeSlash(source);
    const QString dst = IncludeSlash(target);
    QDir().mkpath(dst);
    const QDir dir(src);
    for (const QFileInfo& info : dir.entryInfoList(kAllEntries, QDir::Name)) {
        const QString name = info.fileName();
        if (name == QLatin1String(".svn"))
            continue;
        if (info.isDir()) {
            // Links to folders are left out, which also prevents endless recursion.
            if (info.isSymLink())
                continue;
            if (QFileInfo(dst + name).isDir())
                DeleteFolder(dst + name);
            CopyFolder(src + name, dst + name); // a failure inside a sub-folder is not reported
        } else {
            // QFile::copy does not overwrite, so the old file must go first. A dangling link does
            // not "exist" to Qt, hence the second test.
            if (QFileInfo(dst + name).exists() || QFileInfo(dst + name).isSymLink())
                QFile::remove(dst + name);
            if (!QFile::copy(src + name, dst + name))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- texts and numbers

void SplitText(const QString& text, const QString& separator, QStringList& list, QChar escape, const QString& quoteChars)
{
    // With a comma as separator and the double quote as quote character, a,"b,c",d gives the
    // pieces a, b,c and d. Quotes and escape characters are dropped from the pieces, and a
    // separator inside quotes is plain text.
    list.clear();
    QString piece;
    bool inQuotes = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Tested first, so an escaped quote or separator loses its meaning and is taken as it
        // stands. An escape at the very end has nothing to protect and disappears.
        if (c == escape) {
            if (i + 1 < n)
                piece += text.at(++i);
        } else if (quoteChars.contains(c)) {
            // Any of the quote characters opens or closes a quoted stretch; they are not matched
            // by kind.
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            piece += c;
        } else if (!separator.isEmpty() && c == separator.at(0) && QStringView(text).mid(i).startsWith(separator)) {
            list.append(piece);
            piece.clear();
            // The loop's own ++i covers the last character of the separator.
            i += separator.size() - 1;
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it. It is added even if empty, so "a," gives two
    // pieces and an empty text gives one.
    list.append(piece);
}

// Accepts digits, at most one point and a leading minus. An empty text and a lone "." pass too;
// ParseDecimal makes 0 of both.
bool IsDecimalText(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype minus = t.indexOf(QLatin1Char('-'));
    // A minus after the first character, as in "1-2", is no sign.
    if (minus > 0)
        return false;
    int points = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (!(c.unicode() >= '0' && c.unicode() <= '9') && c != QLatin1Char('-'))
            return false;
    }
    return points <= 1;
}

// A 32-bit decimal integer; 0 for anything else (an empty text included).
static int IntegerValue(QStringView text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

double ParseDecimal(const QString& text)
{
    if (!IsDecimalText(text))
        return 0;
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return IntegerValue(t);
    // The sign is left out here and applied at the end, taken from the text: in "-0.5" the whole
    // part is 0 and could not carry it.
    const double whole = std::abs(double(IntegerValue(QStringView(t).left(point))));
    // Nine digits are the most that always fit a 32-bit integer; further ones are ignored. For
    // "1.25" the digits are 25, divided by 10 to the power 2, which gives 0.25.
    const QStringView digits = QStringView(t).mid(point + 1).left(9);
    const double fraction = double(IntegerValue(digits)) / std::pow(10.0, double(digits.size()));
    double result = whole + fraction;
    if (t.contains(QLatin1Char('-')))
        result = -result;
    return result;
}

// Formats with a point whatever the locale, cuts to the given decimals and fills up with zeros on
// the left: 3.14159 with width 6 and 2 decimals becomes "3.14", then "003.14".
QString FormatDecimal(int minWidth, int decimals, double value)
{
    QString s;
    if (!std::isfinite(value)) {
        s = QStringLiteral("0.00");
    } else {
        // The shortest general form with 15 significant digits, as the stored files expect;
        // numbers from 0.00001 on are written without an exponent.
        s = QString::number(value, 'g', 15);
        // 0.00002 comes out of the general form as "2e-05". Written again with 20 decimals and
        // freed of its trailing zeros, it is "0.00002".
        if (s.contains(QLatin1Char('e')) && std::abs(value) >= 0.00001 && std::abs(value) < 1e15) {
            s = QString::number(value, 'f', 20);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // What still has an exponent is too small or, from 1e15 on, too large for this format, and
        // is written as zero.
        if (s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            s = QStringLiteral("0.00");
    }
    qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point >= 0 && decimals < 1) {
        s.truncate(point);
        point = -1;
    }
    // A whole number gets a point first, so that the next step can add its decimals: 7 becomes
    // "7." and then "7.00".
    if (point < 0 && decimals > 0) {
        s += QLatin1Char('.');
        point = s.size() - 1;
    }
    if (point >= 0 && decimals > 0) {
        // Ten zeros are enough to fill up to ten decimals.
        s += QStringLiteral("0000000000");
        s.truncate(point + 1 + decimals); // truncation, no rounding
    }
    while (s.size() < minWidth)
        s.prepend(QLatin1Char('0'));
    return s;
}

// Counts like spreadsheet columns: 1 is A, 26 is Z, 27 is AA. There is no digit for zero, so 1 is
// taken off before each division: 28 gives 27 % 26 = 1, a B, then 27 / 26 = 1, an A, together
// "AB". Zero and negative numbers give an empty text.
QString NumberToLetters(qint64 n)
{
    QString result;
    while (n > 0) {
        result.prepend(QChar(char16_t(65 + (n - 1) % 26)));
        n = (n - 1) / 26;
    }
    return result;
}

QString MakeUniqueName()
{
    // Days counted from 1 January of the year 1, which is itself day 1.
    const qint64 day = QDate::currentDate().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    const qint64 msecs = QTime::currentTime().msecsSinceStartOfDay();
    const auto uptime =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A 32-bit signed tick count, as the names made so far were built from one.
    const qint32 ticks = qint32(quint32(quint64(uptime)));
    return NumberToLetters(day) + NumberToLetters(msecs) + NumberToLetters(ticks);
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString GetVersionText()
{
#if defined(QB_VERSION_MAJOR) && defined(QB_VERSION_MINOR) && defined(QB_VERSION_PATCH)
    // The text ends in a space, with "Beta" after it in a beta build.
    QString text = QStringLiteral("%1.%2.%3 ").arg(QB_VERSION_MAJOR).arg(QB_VERSION_MINOR).arg(QB_VERSION_PATCH);
#ifdef QB_VERSION_BETA
    text += QStringLiteral("Beta");
#endif
    return text;
#else
    return QStringLiteral("INVALID");
#endif
}

QString MemoToBr(const QString& text)
{
    QString s = text;
    // The pair must be replaced before the single line feed; otherwise each Windows line end would
    // leave a stray carriage return before its tag.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    s.remove(QStringLiteral("&#xA;"));
    return s;
}

QString BrToMemo(const QString& text)
{
    QString s = text;
    // Line ends come back as a single line feed, so a text that had "\r\n" before MemoToBr does
    // not return unchanged.
    s.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    return s;
}

// Turns "Pictures|*.jpg;*.png|All|*.*" into "Pictures (*.jpg *.png);;All (*.*)". The parts are
// read in pairs, and a last part without a partner is dropped.
QString ToQtFilter(const QString& vclFilter)
{
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------- outside programs

static bool OnMainThread()
{
    // Without an application object there are no events to keep running, so the answer is false.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits for the child in short slices. On the user-interface thread paints and timers keep
// running meanwhile; user input waits, so no second command can start in the middle.
static void WaitForChild(QProcess& process, const std::atomic_bool* cancel)
{
    // A flag passed in takes the place of the thread's own; the two are not combined.
    if (!cancel)
        cancel = threadCancelFlag;
    const bool mainThread = OnMainThread();
    // A wait without limit is used only where there is neither a flag to watch nor a window to
    // keep painted.
    const int slice = (mainThread || cancel) ? 50 : -1;
    while (process.state() != QProcess::NotRunning) {
        if (cancel && cancel->load()) {
            process.kill();
            // kill() only asks for the end. Waiting for it makes sure that the child is gone when
            // the caller goes on, for example to delete its files.
            process.waitForFinished(-1);
            return;
        }
        if (process.waitForFinished(slice))
            return;
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

static int ExitCodeOf(const QProcess& process)
{
    // A crash is moved up by 128, so even one that left the code 0 is not taken for success.
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

static QString DecodeOutput(const QByteArray& bytes)
{
    // The byte order mark chooses the encoding and is cut off; output without one is read as
    // UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    return QString::fromUtf8(bytes);
}

static bool PrepareProcess(QProcess& process, const QStringList& commandLine, const QProcessEnvironment& environment)
{
    // The first element is the program and the others are its arguments, passed on without a
    // shell, so spaces need no quoting. An empty environment means that the child inherits ours.
    if (commandLine.isEmpty() || commandLine.first().isEmpty())
        return false;
    process.setProgram(commandLine.first());
    process.setArguments(commandLine.mid(1));
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    return true;
}

// Throws QbError if the program cannot be started and QbCancelled on a cancel, leaving exitCode as
// it was in both cases. A program that ran and failed does not throw; its code is for the caller
// to judge.
void RunCaptured(const QStringList& commandLine, const QString& workingFolder, int& exitCode, QString& output,
                 const QProcessEnvironment& environment)
{
    output.clear();
    CheckCancelled();
    QProcess process;
    if (!PrepareProcess(process, commandLine, environment))
        throw QbError(QStringLiteral("No program to run"));
    process.setWorkingDirectory(workingFolder.isEmpty() ? GetExeFolder() : workingFolder);
    // Error messages land in the same text as normal output, in the order in which they arrive.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A child that asks for input meets the end of the file at once instead of waiting for an
    // answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw QbError(commandLine.first() + QStringLiteral(": ") + process.errorString());
    WaitForChild(process, nullptr);
    // A child ended by a cancel has no verdict to report.
    CheckCancelled();
    exitCode = ExitCodeOf(process);
    output = DecodeOutput(process.readAll());
}

// Reports by value where RunCaptured throws: -1 means that the program did not start or was
// cancelled.
int RunAndWait(const QStringList& commandLine, const QProcessEnvironment& environment, const std::atomic_bool* cancel)
{
    QProcess process;
    if (!PrepareProcess(process, commandLine, environment))
        return -1;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    WaitForChild(process, cancel);
    // Asks the same flag that WaitForChild watched, since a killed child's own exit code says
    // nothing.
    if ((cancel && cancel->load()) || (!cancel && CancelRequested()))
        return -1;
    return ExitCodeOf(process);
}

// Starts all the programs at once and returns their exit codes in the order of the command lines.
// One that cannot start keeps -1 and does not stop the others.
std::vector<int> RunAllAndWait(const QList<QStringList>& commandLines, const QProcessEnvironment& environment,
                               const std::atomic_bool* cancel, const std::function<void()>& poll)
{
    std::vector<int> exitCodes(size_t(commandLines.size()), -1);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& commandLine : commandLines) {
        auto process = std::make_unique<QProcess>();
        if (PrepareProcess(*process, commandLine, environment)) {
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            process->start();
            if (!process->waitForStarted(-1))
                process.reset();
        } else {
            process.reset();
        }
        // A failed start is stored as a null pointer, which keeps the indexes of processes and
        // exitCodes in step.
        processes.push_back(std::move(process));
    }

    const bool mainThread = OnMainThread();
    for (;;) {
        if (cancel && cancel->load()) {
            for (auto& process : processes) {
                if (process && process->state() != QProcess::NotRunning) {
                    process->kill();
                    process->waitForFinished(-1);
                }
            }
            // A cancel gives -1 for every program, including those that had already ended.
            return std::vector<int>(exitCodes.size(), -1);
        }
        // One child is waited for in a short slice, the others are only looked at, so that
        // the poll and Cancel come round often whichever child ends first.
        bool running = false;
        for (auto& process : processes) {
            if (!process || process->state() == QProcess::NotRunning)
                continue;
            // The 50 ms go to children in turn until one is found still running; the rest get 0.
            // With three long-running children a round therefore takes about 50 ms, not 150.
            process->waitForFinished(running ? 0 : 50);
            running = running || process->state() != QProcess::NotRunning;
        }
        // Called once in every round, the last one included, so it also sees the state after all
        // children have ended.
        if (poll)
            poll();
        if (!running)
            break;
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        if (processes[i])
            exitCodes[i] = ExitCodeOf(*processes[i]);
    }
    return exitCodes;
}

int RunNoWait(const QStringList& commandLine, qint64* pid)
{
    QProcess process;
    if (!PrepareProcess(process, commandLine, QProcessEnvironment()))
        return -1;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started))
        return -1;
    if (pid)
        *pid = started;
    // A fixed value for "started", not the child's exit code, which is not known here. Callers
    // compare with -1, as ShellOpen does.
    return 259;
}

bool IsWebAddress(const QString& target)
{
    // A one-letter scheme is a Windows drive letter, not an address.
    const QUrl url(target);
    // "C:/x" parses with the scheme "c" and is refused by the length test, as is a plain path,
    // which has no scheme. Any longer scheme counts, so "mailto:" addresses are accepted too.
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

bool IsWebPageAddress(const QString& text)
{
    // Narrower than IsWebAddress: http or https only, with a host, and parsed strictly so that
    // malformed text is not quietly corrected.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool IsEmailAddress(const QString& text)
{
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return address.match(text.trimmed()).hasMatch();
}

bool ShellOpen(const QString& target, const QStringList& arguments)
{
    if (target.isEmpty())
        return false;
    // Addresses are sorted out first, because the file tests below would make a local path of
    // them.
    if (IsWebAddress(target))
        return QDesktopServices::openUrl(QUrl(target));
    const QFileInfo info(target);
    if (IsProgramToStart(target, arguments))
        return RunNoWait(QStringList{info.absoluteFilePath()} + arguments) != -1;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool IsProgramToStart(const QString& target, const QStringList& arguments)
{
    if (target.isEmpty() || IsWebAddress(target))
        return false;
    // Programs (the SDK tools have no extension) are started; documents copied from other
    // systems often carry the execute bit, so a file with an extension is opened instead.
    const QFileInfo info(target);
    if (!info.isFile() || !info.isExecutable())
        return false;
    // An executable "tool" or "run.sh" is started. An executable "notes.txt" is opened as a
    // document unless arguments are given, which only a program could take.
    return info.suffix().isEmpty() || info.suffix() == QLatin1String("sh") || !arguments.isEmpty();
}

static QMutex openerLock;
static QStringList openerStandIn;

QStringList DesktopOpener()
{
    {
        // The inner block releases the lock before the search along PATH.
        QMutexLocker guard(&openerLock);
        if (!openerStandIn.isEmpty())
            return openerStandIn;
    }
    // The platforms on which Qt's own opening runs xdg-open; elsewhere Qt's answer is the truth.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return {};
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return opener.isEmpty() ? QStringList() : QStringList{opener};
}

void SetDesktopOpener(const QStringList& command)
{
    QMutexLocker guard(&openerLock);
    openerStandIn = command;
}

// The process belongs to the application object, so it outlives this call without the caller
// keeping anything. Of the ways it can end, each leads to one call of done.
void RunDesktopOpener(const QStringList& opener, const QString& target, std::function<void(int exitCode)> done)
{
    auto* process = new QProcess(QCoreApplication::instance());
    if (opener.isEmpty() || !PrepareProcess(*process, opener + QStringList{target}, QProcessEnvironment())) {
        delete process;
        // Queued, so that done does not run before this function has returned, just as with an
        // opener that was started.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done] { done(-1); }, Qt::QueuedConnection);
        return;
    }
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A child that never started gets no finished signal; one that did gets only that one.
    auto report = [process, done](int code) {
        // Deleted later because this runs inside one of the process's own signals.
        process->deleteLater();
        done(code);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError error) {
        // A crash also raises errorOccurred, but finished follows it; reporting it here too would
        // call done twice.
        if (error == QProcess::FailedToStart)
            report(-1);
    });
    QObject::connect(process, &QProcess::finished, process, [report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit ? code : -1);
    });
    // Started after both connections are made, so that an immediate failure is heard as well.
    process->start();
}

// ---------------------------------------------------------------- Java

static QMutex javaLock;
// Program and option are separate elements, the form PrepareProcess expects.
static QStringList javaCommand{QStringLiteral("java"), QStringLiteral("-jar")};

QStringList JavaCommand()
{
    QMutexLocker guard(&javaLock);
    // A copy is returned, so the caller can extend it without holding the lock.
    return javaCommand;
}

void SetJavaCommand(const QStringList& command)
{
    QMutexLocker guard(&javaLock);
    javaCommand = command;
}

// ---------------------------------------------------------------- fonts

static QList<int> installedFonts;

// Each pair is a font name asked for and the family that stands in when it is not installed.
static const char* const kFontMap[][2] = {
    {"Droid Serif", "Noto Serif"},
    {"Droid Sans", "Noto Sans"},
    {"Droid Sans Mono", "Noto Sans Mono"},
};

void InstallFonts()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return; // the font database needs the GUI application
    QStringList files;
    ListFilesRecursive(FontsFolder(), &files);
    for (const QString& file : files) {
        // One file gives one id, even if it holds several families; -1 marks a file that is no
        // usable font and is skipped.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0)
            installedFonts.append(id);
    }
    // The substitutions are entered even if no font file was found, since the system may have
    // these families itself.
    for (const auto& pair : kFontMap)
        QFont::insertSubstitution(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
}

void RemoveFonts()
{
    // Has to be called while the GUI application still exists; after that it does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (int id : std::as_const(installedFonts))
        QFontDatabase::removeApplicationFont(id);
    // Emptied so that a second call, or a later InstallFonts, does not meet ids that are no longer
    // valid.
    installedFonts.clear();
    for (const auto& pair : kFontMap)
        QFont::removeSubstitutions(QString::fromLatin1(pair[0]));
}
