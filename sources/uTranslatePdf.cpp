#include "uTranslatePdf.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uPdfLib.h"
#include "uUserConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <algorithm>
#include <numeric>
#include <vector>

QString PdfPageNamePrefix(const QString& pdfPath, int dpi)
{
    // The separators keep "Report1" at 44 dpi apart from "Report11" at 4 dpi.
    return FileNameWithoutExt(pdfPath) + QLatin1Char('-') + QString::number(dpi) + QStringLiteral("dpi-");
}

QString PdfCacheFolder(const QString& pdfPath, int dpi)
{
    // Same-named PDFs of different folders get folders of their own.
    const QByteArray where = QFileInfo(pdfPath).absoluteFilePath().toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha1).toHex().left(8));
    return GetWorkFolder() + QStringLiteral("Pdf2Image/") + PdfPageNamePrefix(pdfPath, dpi) + digest + QLatin1Char('/');
}

QString GhostscriptFolderInUse()
{
    if (UserSettings && UserSettings->gsPathType != 0)
        return ExcludeSlash(UserSettings->gsPath);
    return FindGhostscriptFolder();
}

QByteArray GhostscriptPasswordArgument(const QString& password)
{
    // Ghostscript's argument files have no way to write a quote character, and a backslash
    // before the closing quote escapes it: a password holding either would arrive changed.
    // As a PostScript hex string every password arrives byte for byte, and the line holds
    // nothing but hex digits, so it cannot split into further arguments.
    return QByteArrayLiteral("-dPDFPassword=<") + password.toUtf8().toHex() + QByteArrayLiteral(">\n");
}

QStringList GhostscriptArguments(const QString& passwordArgFile, int dpi, const QString& cacheFolder,
                                 const QString& name, const QString& pdfPath, const TPageRange& pages)
{
    // Ghostscript fills "%d" of the output name with the number of the page it writes; any
    // other '%' of the folder or file name must reach it doubled.
    QString output = cacheFolder + name;
    output.replace(QLatin1Char('%'), QStringLiteral("%%"));
    output += QStringLiteral("%d.jpg");
    QStringList selection;
    if (!pages.isAll())
        selection << QStringLiteral("-dFirstPage=") + QString::number(pages.first)
                  << QStringLiteral("-dLastPage=") + QString::number(pages.last);
    return QStringList{QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dUseCropBox"),
                       QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
                       QStringLiteral("-dDOINTERPOLATE"),   QStringLiteral("-sDEVICE=jpeg"),
                       QStringLiteral("-dJPEGQ=80"),        QLatin1Char('@') + passwordArgFile,
                       QStringLiteral("-dDOINTERPOLATE"),   QStringLiteral("-r") + QString::number(dpi)}
           + selection + QStringList{QStringLiteral("-o"), output, QFileInfo(pdfPath).absoluteFilePath()};
}

QList<TPageRange> GhostscriptPageRanges(int pageCount, int runs)
{
    runs = qMin(qMax(runs, 1), qMax(pageCount, 0));
    QList<TPageRange> ranges;
    int first = 1;
    for (int run = 0; run < runs; ++run) {
        const int count = pageCount / runs + (run < pageCount % runs ? 1 : 0);
        ranges.append({first, first + count - 1});
        first += count;
    }
    return ranges;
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

TTranslateThread::TTranslateThread(const QString& pdfFile, int dpi, bool clear, QStringList* imageList,
                                   TPasswordPrompt passwordPrompt, QObject* parent)
    : QThread(parent), FpdfFile(pdfFile), Fdpi(dpi), Fclear(clear), FimageList(imageList),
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
    for (bool wrongBefore = false;; wrongBefore = true) {
        QString answer;
        if (!FpasswordPrompt(FpdfFile, answer, wrongBefore))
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

    const QString name = PdfPageNamePrefix(FpdfFile, Fdpi);
    TTranslateResult result = TTranslateResult::ttr_complete;
    if (render) {
        result = Render(password, name, pageCount);
        if (result == TTranslateResult::ttr_noGhostscript || result == TTranslateResult::ttr_startFailed)
            return result;
    } else {
        FpagesDone.store(pageCount);
    }
    Collect(name, pageCount);
    if (result == TTranslateResult::ttr_complete && FimageList->size() < pageCount)
        result = TTranslateResult::ttr_incomplete;
    return result;
}

namespace {

QString PageFile(const QString& folder, const QString& name, int number)
{
    return folder + name + QString::number(number) + QStringLiteral(".jpg");
}

// The Ghostscript runs of one render. Each run writes its stretch of the pages into a folder
// of its own, numbered 1, 2, ... from the stretch's first page. Pages move to their final names
// in page order only, so the cache folder holds pages 1..k without a gap at any moment, and
// Cancel or a failing run leaves the pages before the first one missing, as a single run did.
class TRenderRuns
{
public:
    TRenderRuns(const QString& cacheFolder, const QString& name, int pageCount, int runs)
        : FcacheFolder(cacheFolder), Fname(name), FpageCount(pageCount),
          Franges(GhostscriptPageRanges(pageCount, runs)), Fwritten(size_t(Franges.size()), 0)
    {
        for (qsizetype run = 0; run < Franges.size(); ++run)
            Ffolders.append(cacheFolder + QStringLiteral(".render%1/").arg(run + 1));
    }

    qsizetype Count() const { return Franges.size(); }
    const TPageRange& Range(qsizetype run) const { return Franges[run]; }
    const QString& Folder(qsizetype run) const { return Ffolders[run]; }
    // The pages written whole so far, by all runs together.
    int PagesDone() const { return std::accumulate(Fwritten.begin(), Fwritten.end(), 0); }

    // Ghostscript writes a run's pages one after the other, each page's end-of-image marker
    // last, so a file that ends with it is done; a page still being written waits for the
    // next look.
    void MoveFinishedPages()
    {
        for (qsizetype run = 0; run < Franges.size(); ++run) {
            int& written = Fwritten[size_t(run)];
            while (written < Franges[run].count() && IsCompleteJpeg(PageFile(Ffolders[run], Fname, written + 1)))
                ++written;
        }
        for (qsizetype run = 0; FnextPage <= FpageCount; ++FnextPage) {
            while (FnextPage > Franges[run].last)
                ++run;
            const int number = FnextPage - Franges[run].first + 1;
            if (number > Fwritten[size_t(run)])
                return;
            const QString page = PageFile(FcacheFolder, Fname, FnextPage);
            QFile::remove(page);
            if (!QFile::rename(PageFile(Ffolders[run], Fname, number), page))
                return;
        }
    }

    // What is left after the runs: pages past a gap, or a page cut short.
    void RemoveFolders()
    {
        for (const QString& folder : Ffolders)
            DeleteFolder(folder);
    }

private:
    const QString FcacheFolder;
    const QString Fname;
    const int FpageCount;
    const QList<TPageRange> Franges;
    QStringList Ffolders;
    std::vector<int> Fwritten; // per run: its pages written whole, from its first
    int FnextPage = 1;
};

} // namespace

TTranslateResult TTranslateThread::Render(const QString& password, const QString& name, int pageCount)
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

    TRenderRuns runs(FcacheFolder, name, pageCount, QThread::idealThreadCount());
    QList<QStringList> commands;
    for (qsizetype run = 0; run < runs.Count(); ++run) {
        QDir().mkpath(runs.Folder(run));
        commands.append(
            QStringList{gsFolder + QStringLiteral("/bin/") + exe}
            + GhostscriptArguments(passwordFile.fileName(), Fdpi, runs.Folder(run), name, FpdfFile, runs.Range(run)));
    }
    // Ghostscript finds its own libraries first; the change is for these children only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       gsFolder + QStringLiteral("/lib") + QDir::listSeparator() + gsFolder + QStringLiteral("/bin"));
    FranGhostscript.store(true);
    const std::vector<int> exitCodes = RunAllAndWait(commands, environment, &Fcancel, [this, &runs] {
        runs.MoveFinishedPages();
        FpagesDone.store(runs.PagesDone());
    });
    runs.MoveFinishedPages();
    FpagesDone.store(runs.PagesDone());
    runs.RemoveFolders();

    if (Fcancel.load())
        return TTranslateResult::ttr_cancelled;
    if (std::all_of(exitCodes.begin(), exitCodes.end(), [](int code) { return code == -1; }))
        return TTranslateResult::ttr_startFailed;
    // Ghostscript may exit 0 without writing a page (a password it did not accept): the
    // files written decide, in Execute.
    return TTranslateResult::ttr_complete;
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
