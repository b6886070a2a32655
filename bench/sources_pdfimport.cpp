// The PDF import against pdftoppm, the renderer a user could pick instead, at 96 and 150 dpi
// with JPEG quality 80: the import (rendering), the import again from the cache, and, for
// comparison, the single Ghostscript run that rendered the whole file before the runs were
// shared out. Prints wall times, the processor time of the child processes, the ratios to
// pdftoppm (targets: import <= 1.0, import from the cache <= 0.1) and how the imported pages
// compare with the single run's pages (size and per-pixel difference).
//
// Usage: bench_sources_pdfimport [--rounds R] [--pages N] [--variants] [file.pdf ...]
//   Without files it makes a magazine-like PDF of N pages (default 40) with text and
//   pictures. Figures are medians of R rounds (default 3). pdftoppm comes with poppler-utils.
//   --variants also times bare Ghostscript runs with its own rendering threads
//   (-dNumRenderingThreads, which work on bands, -dBufferSpace), alone and shared out, and
//   runs that smooth edges by drawing at twice the resolution and scaling down
//   (-dDownScaleFactor=2) instead of by alpha bits, with their pages against the one run's.

#include "uGhostscript.h"
#include "uGlobal.h"
#include "uPdfLib.h"
#include "uTranslatePdf.h"
#include "uUserConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace {

// A picture with smooth shapes and some grain, as photographs have, as PostScript hex data.
QByteArray PictureHex(int width, int height, int seed)
{
    QByteArray hex;
    // Six hex digits per pixel and one newline per row: 320 x 200 needs 384,200 bytes.
    hex.reserve(width * height * 6 + height);
    // State of a xorshift generator, which must not be 0 or it would stay 0. It depends on the
    // seed alone, so the same page number gives the same picture in each run of the program.
    quint32 noise = 2463534242u + quint32(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The remainder lies between 0 and 40, so the grain lies between -20 and 20.
            const int grain = int(noise % 41) - 20;
            // Red waves across, green down and blue along the diagonal. Red and green stay between
            // 7 and 247 with the grain, blue between 47 and 207, so the clamp below is a guard in
            // case these numbers change.
            const int rgb[3] = {int(127 + 100 * std::sin((x + seed * 7) / 17.0)) + grain,
                                int(127 + 100 * std::cos((y + seed * 3) / 13.0)) + grain,
                                int(127 + 60 * std::sin((x + y) / 23.0)) - grain};
            // Adding 256 forces three hex digits, and mid(1) drops the leading 1, which keeps the
            // zero of small values: 7 becomes 263, or 107 in hex, and then "07".
            for (int c : rgb)
                hex += QByteArray::number(std::clamp(c, 0, 255) + 256, 16).mid(1);
        }
        hex += '\n';
    }
    // The > is the end-of-data mark of ASCIIHexDecode.
    return hex + '>';
}

// A magazine-like PDF: A4 pages with a heading, a large picture, a column of body text and a
// small picture beside it.
bool MakeBenchPdf(const QString& folder, const QString& pdfPath, int pages)
{
    // Builds a PostScript program in memory and lets Ghostscript's pdfwrite device turn it into
    // the PDF. The page size is in points, 595 x 842 for A4.
    QByteArray ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n";
    for (int p = 1; p <= pages; ++p) {
        ps += QStringLiteral("/Helvetica-Bold findfont 28 scalefont setfont 50 780 moveto "
                             "(Chapter %1) show\n")
                  .arg(p)
                  .toLatin1();
        // currentfile makes colorimage read its samples from the program text right after the
        // operator, so PictureHex has to follow at once and with the same 320 x 200 size. The
        // negative height in the matrix puts the first row at the top.
        ps += "gsave 50 440 translate 495 320 scale 320 200 8 [320 0 0 -200 0 200] "
              "currentfile /ASCIIHexDecode filter false 3 colorimage\n";
        ps += PictureHex(320, 200, p) + "\ngrestore\n";
        ps += "gsave 395 280 translate 150 150 scale 120 120 8 [120 0 0 -120 0 120] "
              "currentfile /ASCIIHexDecode filter false 3 colorimage\n";
        // The seeds start at 1001 here and at 1 for the large picture, so the small pictures do
        // not repeat the noise of the large ones in a file of up to 1,000 pages.
        ps += PictureHex(120, 120, 1000 + p) + "\ngrestore\n";
        ps += "/Times-Roman findfont 10 scalefont setfont\n";
        // 34 lines set 11 points apart run from y = 420 down to 420 - 33 * 11 = 57, below the
        // large picture, whose lower edge is at 440.
        for (int line = 0; line < 34; ++line)
            ps += QStringLiteral("50 %1 moveto (Line %2 of page %3: the quick brown fox jumps "
                                 "over the dog.) show\n")
                      .arg(420 - line * 11)
                      .arg(line + 1)
                      .arg(p)
                      .toLatin1();
        ps += "showpage\n";
    }
    const QString psPath = folder + QStringLiteral("/bench.ps");
    QFile f(psPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ps);
    f.close();
    // Starts as a failure, so an exit code that is not filled in cannot pass for success.
    int exitCode = -1;
    QString output;
    RunCaptured({QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                 QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-o"), pdfPath, psPath},
                folder, exitCode, output);
    // The script goes whether or not the conversion worked; the result is judged by the exit code
    // and the PDF alone.
    QFile::remove(psPath);
    return exitCode == 0 && QFile::exists(pdfPath);
}

// Takes a copy because sorting changes the order. With an even number of values it answers the
// upper of the two middle ones: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Processor seconds of the child processes that have ended so far.
double ChildCpuSeconds()
{
    // RUSAGE_CHILDREN covers children that have ended and been waited for. One that is still
    // running adds nothing, so the work given to Measure has to wait for its processes.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One entry per Measure call in both lists. The medians are taken separately, so wall() and cpu()
// can come from different rounds.
struct Timing {
    std::vector<double> wallMs;
    std::vector<double> cpuS;
    double wall() const { return Median(wallMs); }
    double cpu() const { return Median(cpuS); }
};

// Times one call; false when it failed.
template <typename F> bool Measure(Timing& timing, F&& work)
{
    // The counter grows over the whole life of the program, so the call's share is the difference
    // between two readings. Work done in this process's own threads is not in it, though it does
    // show in the wall time.
    const double cpu = ChildCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const bool ok = work();
    // The times are stored even when work failed; callers that need clean figures must look at the
    // result.
    timing.wallMs.push_back(clock.nsecsElapsed() / 1e6);
    timing.cpuS.push_back(ChildCpuSeconds() - cpu);
    return ok;
}

// Runs one import to its end and checks that it took the expected way. wantRender is true for an
// import that must start Ghostscript and false for one that must come from the cache; without this
// check a cached result could be timed as rendering, or the reverse.
bool Import(const QString& pdf, int dpi, bool clear, int pages, bool wantRender, QStringList* images)
{
    images->clear();
    TTranslateThread thread(pdf, dpi, clear, images);
    // The thread works with the images list and its own result, so both may be read only after it
    // has ended.
    thread.wait();
    return thread.Result() == TTranslateResult::ttr_complete && images->size() == pages
           && thread.RanGhostscript() == wantRender;
}

// Totals over the pages compared. The channel figures are on the 0 to 255 scale, and they stay 0
// when no pixels could be compared.
struct Difference {
    int pages = 0;
    int sameSize = 0;
    int identicalFiles = 0;
    int maxChannel = 0;
    double meanChannel = 0;
    double differingPixels = 0; // share of all pixels
};

// Pixels are compared over the area both pages cover when `commonArea` is set, otherwise only
// on pages of the same size.
Difference Compare(const QStringList& imported, const QString& singleFolder, const QString& name,
                   bool commonArea = false)
{
    Difference d;
    qint64 pixels = 0, differing = 0;
    double sum = 0;
    // Ghostscript numbers its files from 1, so entry k - 1 of the list belongs to the file ending
    // in k.
    for (int k = 1; k <= imported.size(); ++k) {
        const QString before = singleFolder + name + QString::number(k) + QStringLiteral(".jpg");
        ++d.pages;
        QFile a(imported[k - 1]), b(before);
        // Compares the encoded files byte for byte, apart from the pixel comparison below; a file
        // that cannot be opened is not counted as identical.
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll())
            ++d.identicalFiles;
        // RGB888 has three bytes per pixel and no alpha, which the col * 3 + c index below depends
        // on.
        const QImage x = QImage(imported[k - 1]).convertToFormat(QImage::Format_RGB888);
        const QImage y = QImage(before).convertToFormat(QImage::Format_RGB888);
        // An unreadable page stays counted in pages but not in sameSize, so BenchFile, which wants
        // the two equal, reports failure for it.
        if (x.isNull() || y.isNull())
            continue;
        d.sameSize += x.size() == y.size();
        if (x.size() != y.size() && !commonArea)
            continue;
        const int width = std::min(x.width(), y.width());
        for (int row = 0; row < std::min(x.height(), y.height()); ++row) {
            // Rows are fetched one at a time because QImage pads them to a multiple of four bytes;
            // for most widths the data is not one continuous run of pixels.
            const uchar* p = x.constScanLine(row);
            const uchar* q = y.constScanLine(row);
            for (int col = 0; col < width; ++col) {
                bool differs = false;
                for (int c = 0; c < 3; ++c) {
                    const int diff = std::abs(p[col * 3 + c] - q[col * 3 + c]);
                    d.maxChannel = std::max(d.maxChannel, diff);
                    sum += diff;
                    differs = differs || diff != 0;
                }
                // A pixel counts once, however many of its three channels differ.
                differing += differs;
            }
            pixels += width;
        }
    }
    // Avoids dividing by 0 when no page could be compared. For two pixels that differ by 6 in a
    // single channel, the mean is 6 / (2 * 3) = 1 and the share of differing pixels is 0.5.
    if (pixels > 0) {
        d.meanChannel = sum / (pixels * 3.0);
        d.differingPixels = double(differing) / double(pixels);
    }
    return d;
}

// Ghostscript's own threads against runs side by side: the command lines of `runs` runs
// sharing the pages as the import does, with extra options, into folder.
QList<QStringList> VariantCommands(const QStringList& program, const QString& passwordFile, int dpi,
                                   const QString& folder, const QString& pdf, int pages, int runs,
                                   const QStringList& extra, bool downscaled)
{
    QList<QStringList> commands;
    // The loop follows the number of ranges rather than runs, so there are exactly as many
    // commands as the pages were split into.
    const QList<TPageRange> ranges = GhostscriptPageRanges(pages, runs);
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // The run number goes into the file prefix so that runs side by side do not overwrite each
        // other's pages: run 0 writes 0-p1.jpg and so on, a pattern BenchVariants relies on when
        // it reads the pages back. A single run gets a default TPageRange instead of a computed
        // one.
        QStringList args = GhostscriptArguments(passwordFile, dpi, folder + QString::number(i) + QLatin1Char('-'),
                                                QStringLiteral("p"), pdf, runs > 1 ? ranges[i] : TPageRange());
        if (downscaled) {
            args.removeAll(QStringLiteral("-dTextAlphaBits=4"));
            args.removeAll(QStringLiteral("-dGraphicsAlphaBits=4"));
            // At 96 dpi this turns -r96 into -r192, and the factor 2 below brings the pages back
            // to about their old size. It needs GhostscriptArguments to give the resolution as one
            // argument in exactly this form.
            args.replace(args.indexOf(QStringLiteral("-r") + QString::number(dpi)),
                         QStringLiteral("-r") + QString::number(2 * dpi));
            args.insert(args.indexOf(QStringLiteral("-o")), QStringLiteral("-dDownScaleFactor=2"));
        }
        // Each option goes in directly before -o, which keeps -o next to its file name and the
        // extra options in their given order.
        for (const QString& option : extra)
            args.insert(args.indexOf(QStringLiteral("-o")), option);
        commands.append(program + args);
    }
    return commands;
}

void BenchVariants(const QStringList& program, const QString& passwordFile, int dpi, const QString& pdf, int pages,
                   int rounds, const QString& scratch, const QProcessEnvironment& environment,
                   const QString& singleFolder, const QString& name)
{
    // Ghostscript's rendering threads work on bands, and a MaxBitmap of 0 makes it use bands even
    // for pages that would fit into memory whole.
    const QStringList threads{QStringLiteral("-dNumRenderingThreads=2"), QStringLiteral("-dMaxBitmap=0")};
    const struct {
        const char* label;
        int runs;
        QStringList extra;
        bool downscaled = false;
    } variants[] = {
        {"one run", 1, {}},
        {"one run, 2 threads", 1, threads},
        {"one run, 2 threads, 64 MB buffer", 1, threads + QStringList{QStringLiteral("-dBufferSpace=64000000")}},
        {"one run, 2 threads, 1 MB buffer", 1, threads + QStringList{QStringLiteral("-dBufferSpace=1000000")}},
        {"shared runs", QThread::idealThreadCount(), {}},
        {"shared runs, 2 threads each", QThread::idealThreadCount(), threads},
        {"shared runs, drawn 2x and scaled down", QThread::idealThreadCount(), {}, true},
        {"one run, drawn 2x and scaled down", 1, {}, true},
    };
    const QString folder = scratch + QStringLiteral("variants/");
    for (const auto& variant : variants) {
        const QList<QStringList> commands =
            VariantCommands(program, passwordFile, dpi, folder, pdf, pages, variant.runs, variant.extra,
                            variant.downscaled);
        Timing timing;
        for (int r = 0; r < rounds; ++r) {
            // Emptied before each round and outside the timed call, so the files counted and
            // compared afterwards come from the last round of this variant.
            DeleteFolder(folder);
            QDir().mkpath(folder);
            // The result is not used: a variant that fails still gets its line, and the file count
            // on that line tells how many pages it wrote.
            Measure(timing, [&] {
                const std::vector<int> codes = RunAllAndWait(commands, environment);
                return std::all_of(codes.begin(), codes.end(), [](int c) { return c == 0; });
            });
        }
        std::printf("  bare: %-38s %9.1f ms  cpu %6.2f s  (%d files)\n", variant.label, timing.wall(), timing.cpu(),
                    CountFilesWithExt(folder, QStringLiteral("jpg")));
        // A single run numbers its pages without a break, so they can be matched with singleFolder
        // by number; shared runs spread theirs over several prefixes.
        if (variant.downscaled && variant.runs == 1) {
            QStringList drawn;
            for (int k = 1; k <= pages; ++k)
                drawn.append(folder + QStringLiteral("0-p") + QString::number(k) + QStringLiteral(".jpg"));
            // Sizes may differ by rounding, hence the common area: 595 points are 793.3 pixels at
            // 96 dpi but 1586.7 at 192 dpi, and rounding before or after the halving need not
            // agree.
            const Difference d = Compare(drawn, singleFolder, name, true);
            const QSize size = QImageReader(drawn.value(0)).size();
            const QSize before = QImageReader(singleFolder + name + QStringLiteral("1.jpg")).size();
            std::printf("    its pages against the one run's: %d/%d same size (page 1 %dx%d against %dx%d), "
                        "over the common area max channel difference %d, mean %.4f, pixels differing %.4f%%\n",
                        d.sameSize, d.pages, size.width(), size.height(), before.width(), before.height(),
                        d.maxChannel, d.meanChannel, 100 * d.differingPixels);
        }
    }
}

// Measures one file at one resolution; false when a run failed.
bool BenchFile(const QString& pdf, int dpi, int rounds, bool variants, const QString& scratch)
{
    const int pages = PDF_GetPageCount(pdf, QString());
    if (pages <= 0) {
        std::fprintf(stderr, "%s: no pages found\n", qPrintable(pdf));
        return false;
    }
    const QString name = FileNameWithoutExt(pdf);
    const QString gsFolder = GhostscriptFolderInUse();
    // QTemporaryFile does not create missing folders, so this one has to exist before the open
    // below.
    QDir().mkpath(GetTempWorkFolder());
    // The file is deleted when this object goes out of scope, so it must live until the last
    // Ghostscript run, including those of BenchVariants. Closing it writes the content out for the
    // child processes and keeps the file.
    QTemporaryFile passwordFile(GetTempWorkFolder() + QStringLiteral("bench-XXXXXX"));
    passwordFile.open();
    passwordFile.write(GhostscriptPasswordArgument(QString()));
    passwordFile.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited PATH for the directly started Ghostscript runs; the rest of the
    // environment stays as it is.
    environment.insert(QStringLiteral("PATH"), gsFolder + QStringLiteral("/lib:") + gsFolder + QStringLiteral("/bin"));
    const QString singleFolder = scratch + QStringLiteral("single/");
    const QString popplerFolder = scratch + QStringLiteral("pdftoppm/");
    const QStringList program{gsFolder + QStringLiteral("/bin/") + FindGhostscriptExe(gsFolder)};
    // Uses name for its pages, and Compare builds its paths from the same name, so the two must
    // stay alike.
    const QStringList single = program + GhostscriptArguments(passwordFile.fileName(), dpi, singleFolder, name, pdf);
    const QStringList poppler{QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                              QStringLiteral("-jpeg"),
                              QStringLiteral("-jpegopt"),
                              QStringLiteral("quality=80"),
                              QStringLiteral("-r"),
                              QString::number(dpi),
                              QFileInfo(pdf).absoluteFilePath(),
                              popplerFolder + QStringLiteral("page")};

    Timing popplerTime, singleTime, importTime, againTime;
    QStringList images;
    // Each round times all four ways one after another, so a change in the machine's load is
    // likely to touch all of them and not just one.
    for (int r = 0; r < rounds; ++r) {
        DeleteFolder(popplerFolder);
        QDir().mkpath(popplerFolder);
        // Counting the files comes after Measure and is not timed. An exit code of 0 is not
        // enough: a run that left pages out would look faster than it is.
        if (!Measure(popplerTime, [&] { return RunAndWait(poppler) == 0; })
            || CountFilesWithExt(popplerFolder, QStringLiteral("jpg")) != pages) {
            std::fprintf(stderr, "pdftoppm failed\n");
            return false;
        }
        DeleteFolder(singleFolder);
        QDir().mkpath(singleFolder);
        if (!Measure(singleTime, [&] { return RunAndWait(single, environment) == 0; })
            || CountFilesWithExt(singleFolder, QStringLiteral("jpg")) != pages) {
            std::fprintf(stderr, "single Ghostscript run failed\n");
            return false;
        }
        // The order matters: the first import has to render and thereby provides what the second
        // must find in the cache. || keeps that order and skips the second if the first fails.
        if (!Measure(importTime, [&] { return Import(pdf, dpi, true, pages, true, &images); })
            || !Measure(againTime, [&] { return Import(pdf, dpi, false, pages, false, &images); })) {
            std::fprintf(stderr, "an import did not give every page as expected\n");
            return false;
        }
    }
    // images now holds the list from the last import out of the cache, and singleFolder still has
    // the pages of the last round.
    const Difference d = Compare(images, singleFolder, name);

    const double base = popplerTime.wall();
    std::printf("%s, %d pages at %d dpi, %d Ghostscript runs at once, median of %d rounds\n",
                qPrintable(QFileInfo(pdf).fileName()), pages, dpi,
                int(GhostscriptPageRanges(pages, QThread::idealThreadCount()).size()), rounds);
    std::printf("  pdftoppm              %9.1f ms  cpu %6.2f s\n", base, popplerTime.cpu());
    std::printf("  one Ghostscript run   %9.1f ms  cpu %6.2f s  ratio %.2f\n", singleTime.wall(), singleTime.cpu(),
                singleTime.wall() / base);
    // OK and MISSED are information only. With pdftoppm at 2000 ms, an import of 1500 ms has ratio
    // 0.75 and is OK, and one from the cache may take up to 200 ms.
    std::printf("  import                %9.1f ms  cpu %6.2f s  ratio %.2f (target <= 1.0) %s\n", importTime.wall(),
                importTime.cpu(), importTime.wall() / base, importTime.wall() <= base ? "OK" : "MISSED");
    std::printf("  import from the cache %9.1f ms               ratio %.3f (target <= 0.1) %s\n", againTime.wall(),
                againTime.wall() / base, againTime.wall() <= 0.1 * base ? "OK" : "MISSED");
    std::printf("  pages against the one run: %d/%d same size, %d/%d identical files, "
                "max channel difference %d, mean %.4f, pixels differing %.4f%%\n",
                d.sameSize, d.pages, d.identicalFiles, d.pages, d.maxChannel, d.meanChannel, 100 * d.differingPixels);
    // Comes last because it needs the password file and the single run's pages, both still in
    // place here.
    if (variants)
        BenchVariants(program, passwordFile.fileName(), dpi, pdf, pages, rounds, scratch, environment, singleFolder,
                      name);
    // Output into a pipe or file is buffered, so without this the figures of a finished file could
    // stay unseen while the next one is measured.
    std::fflush(stdout);
    // Success means that the imported pages have the sizes of the single run's pages; differing
    // pixels and missed targets do not count against it.
    return d.sameSize == d.pages;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the benchmark writes stays in a private temporary home.
    QTemporaryDir home;
    // Has to come before any code asks for the home folder, or paths could still lead to the
    // user's own files and cache.
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    int rounds = 3;
    int pages = 40;
    bool variants = false;
    QStringList pdfs;
    const QStringList args = app.arguments().mid(1);
    // The value of an option is taken with ++i, so the loop does not meet it again as a file name.
    // toInt gives 0 for text that is no number, which max raises to 1.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
            pages = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--variants"))
            variants = true;
        else
            pdfs << QFileInfo(args[i]).absoluteFilePath();
    }
    UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));
    if (FindGhostscriptExe(GhostscriptFolderInUse()).isEmpty()) {
        std::fprintf(stderr, "no Ghostscript found\n");
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        std::fprintf(stderr, "no pdftoppm found (package poppler-utils)\n");
        return 1;
    }
    // The page count from --pages matters only here; files named by the user keep their own.
    if (pdfs.isEmpty()) {
        const QString pdf = home.filePath(QStringLiteral("Magazine.pdf"));
        if (!MakeBenchPdf(home.path(), pdf, pages)) {
            std::fprintf(stderr, "could not make the test PDF\n");
            return 1;
        }
        pdfs << pdf;
    }
    double load[3] = {0, 0, 0};
    // getloadavg answers how many values it filled in, or -1. The first one is the average of the
    // last minute, and a high value warns that the figures may be disturbed.
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start %.2f, %d cores\n", load[0], QThread::idealThreadCount());

    bool ok = true;
    for (const QString& pdf : pdfs) {
        // BenchFile stands before && ok, so it runs for the remaining files and resolutions even
        // after one has failed.
        for (int dpi : {96, 150})
            ok = BenchFile(pdf, dpi, rounds, variants, home.filePath(QStringLiteral("scratch/"))) && ok;
    }
    if (getloadavg(load, 3) > 0)
        std::printf("load average at end %.2f\n", load[0]);
    return ok ? 0 : 1;
}
