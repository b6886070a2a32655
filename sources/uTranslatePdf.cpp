#include "uTranslatePdf.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uPdfLib.h"
#include "uUserConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <algorithm>
#include <vector>

QString PdfCacheFolder(const QString& pdfPath, int dpi)
{
    return GetWorkFolder() + QStringLiteral("Pdf2Image/") + FileNameWithoutExt(pdfPath)
        + QString::number(dpi) + QLatin1Char('/');
}

QString GhostscriptFolderInUse()
{
    if (UserSettings && UserSettings->gsPathType != 0)
        return ExcludeSlash(UserSettings->gsPath);
    return FindGhostscriptFolder();
}

QByteArray GhostscriptPasswordArgument(const QString& password)
{
    // Ghostscript reads argument files word by word: quotes keep blanks inside the value, a
    // quote character only switches quoting and can never be part of a value. Dropping the
    // quotes keeps a password from splitting into further arguments.
    QString value = password;
    value.remove(QLatin1Char('"'));
    return QByteArrayLiteral("-sPDFPassword=\"") + value.toUtf8() + QByteArrayLiteral("\"\n");
}

QStringList GhostscriptArguments(const QString& passwordArgFile, int dpi,
                                 const QString& cacheFolder, const QString& name,
                                 const QString& pdfPath, const QList<int>& pages)
{
    // Ghostscript fills "%d" of the output name with the number of the page it writes; any
    // other '%' of the folder or file name must reach it doubled.
    QString output = cacheFolder + name;
    output.replace(QLatin1Char('%'), QStringLiteral("%%"));
    output += QStringLiteral("%d.jpg");
    QStringList selection;
    if (!pages.isEmpty()) {
        QStringList numbers;
        numbers.reserve(pages.size());
        for (int page : pages)
            numbers.append(QString::number(page));
        selection.append(QStringLiteral("-sPageList=") + numbers.join(QLatin1Char(',')));
    }
    return QStringList{QStringLiteral("-dSAFER"),
                       QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"),
                       QStringLiteral("-dUseCropBox"),
                       QStringLiteral("-dTextAlphaBits=4"),
                       QStringLiteral("-dGraphicsAlphaBits=4"),
                       QStringLiteral("-dDOINTERPOLATE"),
                       QStringLiteral("-sDEVICE=jpeg"),
                       QStringLiteral("-dJPEGQ=80"),
                       QLatin1Char('@') + passwordArgFile,
                       QStringLiteral("-dDOINTERPOLATE"),
                       QStringLiteral("-r") + QString::number(dpi)}
        + selection
        + QStringList{QStringLiteral("-o"), output, QFileInfo(pdfPath).absoluteFilePath()};
}

QList<QList<int>> GhostscriptPageShares(int pageCount, int runs)
{
    runs = qMin(qMax(runs, 1), qMax(pageCount, 0));
    QList<QList<int>> shares(runs);
    for (int page = 1; page <= pageCount; ++page)
        shares[(page - 1) % runs].append(page);
    return shares;
}

bool IsCompleteJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return false;
    if (file.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return false;
    file.seek(file.size() - 2);
    return file.read(2) == QByteArrayLiteral("\xFF\xD9");
}

TTranslateThread::TTranslateThread(const QString& pdfFile, int dpi, bool clear,
                                   QStringList* imageList, TPasswordPrompt passwordPrompt,
                                   QObject* parent)
    : QThread(parent),
      FpdfFile(pdfFile),
      Fdpi(dpi),
      Fclear(clear),
      FimageList(imageList),
      FpasswordPrompt(std::move(passwordPrompt)),
      FcacheFolder(pdfFile.isEmpty() ? QString() : PdfCacheFolder(pdfFile, dpi))
{
    start();
}

TTranslateThread::~TTranslateThread()
{
    Cancel();
    wait();
}

void TTranslateThread::run()
{
    TTranslateResult result = TTranslateResult::ttr_noFile;
    try {
        result = Execute();
    } catch (const std::exception&) {
        // A worker must always finish; what it rendered is collected below.
        result = TTranslateResult::ttr_incomplete;
    }
    Fresult.store(result);
    FbFinish.store(true);
}

bool TTranslateThread::AskPassword(QString& password)
{
    if (!FpasswordPrompt)
        return false;
    for (;;) {
        QString answer;
        if (!FpasswordPrompt(FpdfFile, answer))
            return false;
        if (PDF_CheckPassword(FpdfFile, &answer)) {
            password = answer;
            return true;
        }
    }
}

TTranslateResult TTranslateThread::Execute()
{
    if (FpdfFile.isEmpty() || !QFileInfo(FpdfFile).isFile() || !FimageList)
        return TTranslateResult::ttr_noFile;
    // A file that is no PDF at all would otherwise ask for a password forever.
    if (!PDF_IsPdfFile(FpdfFile))
        return TTranslateResult::ttr_notPdf;

    const QString folder = FcacheFolder;
    if (Fclear && QFileInfo::exists(folder))
        DeleteFolder(folder);
    QDir().mkpath(folder);

    // Passwords are tried with the PDF library first: Ghostscript crashes on a wrong one for
    // some kinds of encryption, and reports nothing useful for the others.
    QString password;
    if (!PDF_CheckPassword(FpdfFile, nullptr) && !AskPassword(password))
        return TTranslateResult::ttr_passwordCancelled;

    const int pageCount = PDF_GetPageCount(FpdfFile, password);
    FpagesTotal.store(pageCount);
    if (pageCount <= 0)
        return TTranslateResult::ttr_noPages;

    if (QFileInfo::exists(folder) && CountFilesWithExt(folder, QStringLiteral("jpg")) != pageCount)
        DeleteFolder(folder);
    const bool render = FolderHasNoFiles(folder);
    if (render) {
        DeleteFolder(folder);
        QDir().mkpath(folder);
    }

    const QString name = FileNameWithoutExt(FpdfFile);
    TTranslateResult result = TTranslateResult::ttr_complete;
    if (render) {
        result = Render(password, name, pageCount);
        if (result == TTranslateResult::ttr_noGhostscript
            || result == TTranslateResult::ttr_startFailed)
            return result;
    }
    Collect(name, pageCount);
    if (result == TTranslateResult::ttr_complete && FimageList->size() < pageCount)
        result = TTranslateResult::ttr_incomplete;
    return result;
}

namespace {

// One of the Ghostscript runs of a render: its pages, in the order it writes them, and the
// folder it writes them into.
struct TGhostscriptRun
{
    QList<int> pages;
    QString folder;
    int moved = 0;  // its pages already under their final names
};

QString PageFile(const QString& folder, const QString& name, int number)
{
    return folder + name + QString::number(number) + QStringLiteral(".jpg");
}

// Moves each whole page of the run to its final name, in the order the run writes them. A page
// still being written is left for the next look; Ghostscript writes a page's end-of-image
// marker last, so a file that ends with it is done.
void MoveFinishedPages(TGhostscriptRun& run, const QString& cacheFolder, const QString& name)
{
    while (run.moved < run.pages.size()) {
        const QString written = PageFile(run.folder, name, run.moved + 1);
        if (!IsCompleteJpeg(written))
            return;
        const QString page = PageFile(cacheFolder, name, run.pages[run.moved]);
        QFile::remove(page);
        if (!QFile::rename(written, page))
            return;
        ++run.moved;
    }
}

} // namespace

TTranslateResult TTranslateThread::Render(const QString& password, const QString& name,
                                          int pageCount)
{
    const QString gsFolder = GhostscriptFolderInUse();
    const QString exe = gsFolder.isEmpty() ? QString() : FindGhostscriptExe(gsFolder);
    if (exe.isEmpty())
        return TTranslateResult::ttr_noGhostscript;
    if (Fcancel.load())
        return TTranslateResult::ttr_cancelled;

    // The password goes to Ghostscript through a file only this user can read (a temporary
    // file is created with mode 0600 in the private temporary folder), removed as soon as
    // the runs are over.
    QDir().mkpath(GetTempWorkFolder());
    QTemporaryFile passwordFile(GetTempWorkFolder() + QStringLiteral("gsargs-XXXXXX"));
    if (!passwordFile.open())
        return TTranslateResult::ttr_startFailed;
    passwordFile.write(GhostscriptPasswordArgument(password));
    passwordFile.close();

    // Ghostscript numbers the files of a run 1, 2, ...: each run writes into a folder of its
    // own, and its pages are renamed as they are done.
    std::vector<TGhostscriptRun> runs;
    QList<QStringList> commands;
    const QList<QList<int>> shares = GhostscriptPageShares(pageCount, QThread::idealThreadCount());
    for (qsizetype i = 0; i < shares.size(); ++i) {
        TGhostscriptRun run{shares[i], FcacheFolder + QStringLiteral(".render%1/").arg(i + 1)};
        QDir().mkpath(run.folder);
        commands.append(QStringList{gsFolder + QStringLiteral("/bin/") + exe}
                        + GhostscriptArguments(passwordFile.fileName(), Fdpi, run.folder, name,
                                               FpdfFile, run.pages));
        runs.push_back(std::move(run));
    }
    // Ghostscript finds its own libraries first; the change is for these children only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), gsFolder + QStringLiteral("/lib")
                                                   + QDir::listSeparator() + gsFolder
                                                   + QStringLiteral("/bin"));
    const auto movePages = [&] {
        for (TGhostscriptRun& run : runs)
            MoveFinishedPages(run, FcacheFolder, name);
    };
    FranGhostscript.store(true);
    const std::vector<int> exitCodes = RunAllAndWait(commands, environment, &Fcancel, movePages);
    movePages();
    // What is left is a page cut short by Cancel or by a failing run.
    for (const TGhostscriptRun& run : runs)
        DeleteFolder(run.folder);
    KeepUnbrokenPages(name, pageCount);

    if (Fcancel.load())
        return TTranslateResult::ttr_cancelled;
    if (std::all_of(exitCodes.begin(), exitCodes.end(), [](int code) { return code == -1; }))
        return TTranslateResult::ttr_startFailed;
    // Ghostscript may exit 0 without writing a page (a password it did not accept): the
    // files written decide, in Execute.
    return TTranslateResult::ttr_complete;
}

void TTranslateThread::KeepUnbrokenPages(const QString& name, int pageCount)
{
    // Runs stopped early (Cancel, an error) leave pages past the first missing one. One
    // render gives pages from page 1 on without a gap, as a single run does: a magazine with
    // a page missing in the middle would look complete when it is not, and an incomplete
    // cache is rendered again on the next import anyway.
    int page = 1;
    while (page <= pageCount && QFileInfo::exists(PageFile(FcacheFolder, name, page)))
        ++page;
    for (; page <= pageCount; ++page)
        QFile::remove(PageFile(FcacheFolder, name, page));
}

void TTranslateThread::Collect(const QString& name, int pageCount)
{
    for (int k = 1; k <= pageCount; ++k) {
        const QString page = PageFile(FcacheFolder, name, k);
        if (!QFileInfo::exists(page))
            continue;
        if (IsCompleteJpeg(page)) {
            FimageList->append(page);
        } else {
            // Half a page from an interrupted run: gone, so the cache counts it missing and
            // the next import renders again.
            QFile::remove(page);
        }
    }
}
