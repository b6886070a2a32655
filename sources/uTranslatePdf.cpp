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
    return GetWorkFolder() + QStringLiteral("Pdf2Image/") + FileNameWithoutExt(pdfPath) + QString::number(dpi)
           + QLatin1Char('/');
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
                                 const QString& name, const QString& pdfPath, const QList<int>& pages)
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
    return QStringList{QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dUseCropBox"),
                       QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
                       QStringLiteral("-dDOINTERPOLATE"),   QStringLiteral("-sDEVICE=jpeg"),
                       QStringLiteral("-dJPEGQ=80"),        QLatin1Char('@') + passwordArgFile,
                       QStringLiteral("-dDOINTERPOLATE"),   QStringLiteral("-r") + QString::number(dpi)}
           + selection + QStringList{QStringLiteral("-o"), output, QFileInfo(pdfPath).absoluteFilePath()};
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
        if (result == TTranslateResult::ttr_noGhostscript || result == TTranslateResult::ttr_startFailed)
            return result;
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

// The Ghostscript runs of one render. Each run writes its share of the pages into a folder of
// its own, numbered 1, 2, ... in the order of its share. Pages move to their final names in
// page order only, so the cache folder holds pages 1..k without a gap at any moment: the
// progress count is the number of pages done, and Cancel or a failing run leaves the pages
// before the first one missing, as a single run did.
class TRenderRuns
{
public:
    TRenderRuns(const QString& cacheFolder, const QString& name, int pageCount, int runs)
        : FcacheFolder(cacheFolder), Fname(name), Fshares(GhostscriptPageShares(pageCount, runs))
    {
        Fplaces.resize(size_t(pageCount) + 1);
        for (qsizetype run = 0; run < Fshares.size(); ++run) {
            Ffolders.append(cacheFolder + QStringLiteral(".render%1/").arg(run + 1));
            for (qsizetype i = 0; i < Fshares[run].size(); ++i)
                Fplaces[size_t(Fshares[run][i])] = {int(run), int(i) + 1};
        }
    }

    qsizetype Count() const { return Fshares.size(); }
    const QList<int>& Pages(qsizetype run) const { return Fshares[run]; }
    const QString& Folder(qsizetype run) const { return Ffolders[run]; }

    // Ghostscript writes a page's end-of-image marker last, so a file that ends with it is
    // done; a page still being written waits for the next look.
    void MoveFinishedPages()
    {
        while (FnextPage < int(Fplaces.size())) {
            const auto [run, number] = Fplaces[size_t(FnextPage)];
            const QString written = PageFile(Ffolders[run], Fname, number);
            if (!IsCompleteJpeg(written))
                return;
            const QString page = PageFile(FcacheFolder, Fname, FnextPage);
            QFile::remove(page);
            if (!QFile::rename(written, page))
                return;
            ++FnextPage;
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
    const QList<QList<int>> Fshares;
    QStringList Ffolders;
    std::vector<std::pair<int, int>> Fplaces; // page -> (run, file number in that run)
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
            + GhostscriptArguments(passwordFile.fileName(), Fdpi, runs.Folder(run), name, FpdfFile, runs.Pages(run)));
    }
    // Ghostscript finds its own libraries first; the change is for these children only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       gsFolder + QStringLiteral("/lib") + QDir::listSeparator() + gsFolder + QStringLiteral("/bin"));
    FranGhostscript.store(true);
    const std::vector<int> exitCodes =
        RunAllAndWait(commands, environment, &Fcancel, [&runs] { runs.MoveFinishedPages(); });
    runs.MoveFinishedPages();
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
