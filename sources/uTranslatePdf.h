#pragma once
// Rendering the pages of a PDF file into JPEG images with Ghostscript, on a worker thread.
// Ghostscript renders one page at a time, so one run per processor core shares the pages,
// each run an unbroken stretch of them; each run writes into a folder of its own inside the
// cache folder, and the pages move to their final names in page order as they are done, so
// the cache folder never has a gap.
//
// The images stay in a cache folder per PDF file and resolution (work folder + "Pdf2Image/" +
// name + "-" + dpi + "dpi-" + a short digest of the PDF's full path + "/", page k as name + "-" +
// dpi + "dpi-" + k + ".jpg"), so importing the same file at the same resolution again renders
// nothing. Two files of the same name in different folders, or one file at two resolutions,
// never share or overwrite each other's pages, and their page files keep distinct names
// wherever they are copied side by side (a magazine package). A cache whose image count
// differs from the page count is rendered again.

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// The cache folder of a PDF at a resolution, ending in '/'.
QString PdfCacheFolder(const QString& pdfPath, int dpi);
// The start of the page file names of a PDF at a resolution ("Report-96dpi-"); the page number
// and ".jpg" follow.
QString PdfPageNamePrefix(const QString& pdfPath, int dpi);

// The Ghostscript folder a render uses: the folder set by hand when the settings say so,
// otherwise the one found on the system; without trailing '/'.
QString GhostscriptFolderInUse();

// A stretch of pages, first to last, counted from 1; the default stands for every page.
struct TPageRange {
    int first = 0;
    int last = 0;
    bool isAll() const { return first <= 0; }
    int count() const { return last - first + 1; }
};

// The Ghostscript arguments after the executable. passwordArgFile is a file holding the
// -sPDFPassword argument, so the password never shows in the process list. With a range of
// pages given, only those are rendered, and the files are numbered 1, 2, ... from its first.
QStringList GhostscriptArguments(const QString& passwordArgFile, int dpi, const QString& cacheFolder,
                                 const QString& name, const QString& pdfPath, const TPageRange& pages = {});

// How the pages 1..pageCount are shared among at most `runs` Ghostscript runs at once: each
// run an unbroken stretch, in page order, the stretches as equal as can be (the first ones one
// page longer). A stretch is two numbers on the command line, whatever the document's length:
// Ghostscript refuses a page list longer than about 2,000 characters. Never more runs than
// pages; none for no pages.
QList<TPageRange> GhostscriptPageRanges(int pageCount, int runs);

// The line of the password argument file for Ghostscript.
QByteArray GhostscriptPasswordArgument(const QString& password);

// How a translation ended.
enum class TTranslateResult : quint8 {
    ttr_running,
    ttr_noFile, // no PDF chosen, or the file is gone
    ttr_notPdf, // empty, damaged beyond reading, or not a PDF at all
    ttr_passwordCancelled, // the password prompt was cancelled
    ttr_noPages, // the document has no pages
    ttr_noGhostscript, // no Ghostscript executable in the folder in use
    ttr_startFailed, // Ghostscript did not start
    ttr_cancelled, // Cancel pressed: the pages rendered so far
    ttr_incomplete, // Ghostscript stopped early: the pages it wrote
    ttr_complete, // every page, rendered now or found in the cache
};

class TTranslateThread final : public QThread
{
    Q_OBJECT
public:
    // Asks for the password of pdfPath; false when the user cancels. wrongBefore: the previous
    // answer did not open the file, so the prompt says so. Called on the worker; the
    // user-interface side shows its prompt on its own thread while the worker waits.
    using TPasswordPrompt = std::function<bool(const QString& pdfPath, QString& password, bool wrongBefore)>;

    // Starts at once. imageList receives the page images in page order; read it only after
    // Finished().
    TTranslateThread(const QString& pdfFile, int dpi, bool clear, QStringList* imageList,
                     TPasswordPrompt passwordPrompt = {}, QObject* parent = nullptr);
    ~TTranslateThread() override;

    bool Finished() const { return FbFinish.load(); }
    // Ends the Ghostscript runs of this translation, or keeps them from starting. The pages
    // written so far, from page 1 up to the first one missing, are still collected.
    void Cancel() { Fcancel.store(true); }

    int PagesTotal() const { return FpagesTotal.load(); }
    // The pages rendered so far, by all Ghostscript runs together (the page count when the
    // cache held them all).
    int PagesDone() const { return FpagesDone.load(); }
    QString CacheFolder() const { return FcacheFolder; }
    // Valid once Finished().
    TTranslateResult Result() const { return Fresult.load(); }
    bool RanGhostscript() const { return FranGhostscript.load(); }

protected:
    void run() override;

private:
    TTranslateResult Execute();
    bool AskPassword(QString& password);
    TTranslateResult Render(const QString& password, const QString& name, int pageCount);
    void Collect(const QString& name, int pageCount);

    const QString FpdfFile;
    const int Fdpi;
    const bool Fclear;
    QStringList* const FimageList;
    const TPasswordPrompt FpasswordPrompt;
    const QString FcacheFolder;

    std::atomic_int FpagesTotal{0};
    std::atomic_int FpagesDone{0};
    std::atomic_bool Fcancel{false};
    std::atomic_bool FranGhostscript{false};
    std::atomic<TTranslateResult> Fresult{TTranslateResult::ttr_running};
    std::atomic_bool FbFinish{false}; // written last
};

// A JPEG file that ends with its end-of-image marker; a page cut short by a cancelled run
// does not.
bool IsCompleteJpeg(const QString& path);
