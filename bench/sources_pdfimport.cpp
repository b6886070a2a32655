// Importing a 50-page PDF at 96 dpi against a bare Ghostscript run with the same arguments,
// and importing it again from the cache. Prints the times and the two ratios
// (targets: import <= 1.1 x bare run, re-import < 0.1 x bare run).
//
// Usage: bench_sources_pdfimport [pages] [rounds]

#include "uGhostscript.h"
#include "uGlobal.h"
#include "uTranslatePdf.h"
#include "uUserConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A magazine-like PDF: A4 pages with a heading, a column of body text and a filled shape.
bool MakeBenchPdf(const QString& folder, const QString& pdfPath, int pages)
{
    QString ps = QStringLiteral("%!PS\n<< /PageSize [595 842] >> setpagedevice\n");
    for (int p = 1; p <= pages; ++p) {
        ps += QStringLiteral("/Helvetica-Bold findfont 28 scalefont setfont 50 780 moveto (Chapter %1) show\n").arg(p);
        ps += QStringLiteral("0.2 0.4 0.8 setrgbcolor 50 420 495 300 rectfill 0 setgray\n");
        ps += QStringLiteral("/Times-Roman findfont 11 scalefont setfont\n");
        for (int line = 0; line < 30; ++line)
            ps += QStringLiteral("50 %1 moveto (Line %2 of page %3: the quick brown fox jumps over the lazy dog.) show\n")
                      .arg(400 - line * 12)
                      .arg(line + 1)
                      .arg(p);
        ps += QStringLiteral("showpage\n");
    }
    const QString psPath = folder + QStringLiteral("/bench.ps");
    QFile f(psPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ps.toUtf8());
    f.close();
    int exitCode = -1;
    QString output;
    RunCaptured({QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dBATCH"),
                 QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite"),
                 QStringLiteral("-o"), pdfPath, psPath},
                folder, exitCode, output);
    return exitCode == 0 && QFile::exists(pdfPath);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One import; returns milliseconds, or -1 when it did not give every page.
double TimeImport(const QString& pdf, int dpi, bool clear, int pages, bool* ranGhostscript)
{
    QStringList images;
    QElapsedTimer clock;
    clock.start();
    TTranslateThread thread(pdf, dpi, clear, &images);
    thread.wait();
    const double ms = clock.nsecsElapsed() / 1e6;
    *ranGhostscript = thread.RanGhostscript();
    return images.size() == pages ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the benchmark writes stays in a private temporary home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const int dpi = 96;
    UserSettings = std::make_unique<TUser>(GetWorkFolder() + QStringLiteral("UserConfig"));

    const QString pdf = home.filePath(QStringLiteral("Magazine.pdf"));
    if (!MakeBenchPdf(home.path(), pdf, pages)) {
        std::fprintf(stderr, "could not make the test PDF\n");
        return 1;
    }
    const QString gsFolder = GhostscriptFolderInUse();
    const QString exe = FindGhostscriptExe(gsFolder);
    if (exe.isEmpty()) {
        std::fprintf(stderr, "no Ghostscript found\n");
        return 1;
    }

    // The bare run: the same program, arguments and environment, into a scratch folder.
    QDir().mkpath(GetTempWorkFolder());
    QTemporaryFile passwordFile(GetTempWorkFolder() + QStringLiteral("bench-XXXXXX"));
    passwordFile.open();
    passwordFile.write(GhostscriptPasswordArgument(QString()));
    passwordFile.close();
    const QString scratch = home.filePath(QStringLiteral("bare/"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       gsFolder + QStringLiteral("/lib:") + gsFolder + QStringLiteral("/bin"));
    QStringList bare{gsFolder + QStringLiteral("/bin/") + exe};
    bare += GhostscriptArguments(passwordFile.fileName(), dpi, scratch, QStringLiteral("Magazine"), pdf);

    std::vector<double> bareTimes, importTimes, reimportTimes;
    bool allRendered = true;
    bool anyReRender = false;
    for (int r = 0; r < rounds; ++r) {
        DeleteFolder(scratch);
        QDir().mkpath(scratch);
        QElapsedTimer clock;
        clock.start();
        const int code = RunAndWait(bare, environment);
        bareTimes.push_back(clock.nsecsElapsed() / 1e6);
        if (code != 0 || CountFilesWithExt(scratch, QStringLiteral("jpg")) != pages) {
            std::fprintf(stderr, "bare Ghostscript run failed\n");
            return 1;
        }

        bool ran = false;
        const double import = TimeImport(pdf, dpi, true, pages, &ran);
        allRendered = allRendered && ran && import >= 0;
        importTimes.push_back(import);

        const double again = TimeImport(pdf, dpi, false, pages, &ran);
        anyReRender = anyReRender || ran || again < 0;
        reimportTimes.push_back(again);
    }
    if (!allRendered || anyReRender) {
        std::fprintf(stderr, "an import did not render as expected\n");
        return 1;
    }

    const double bareMs = Median(bareTimes);
    const double importMs = Median(importTimes);
    const double reimportMs = Median(reimportTimes);
    std::printf("PDF import, %d pages at %d dpi, median of %d rounds\n", pages, dpi, rounds);
    std::printf("  bare Ghostscript run : %9.1f ms\n", bareMs);
    std::printf("  import (rendering)   : %9.1f ms   ratio %.3f (target <= 1.1) %s\n", importMs,
                importMs / bareMs, importMs / bareMs <= 1.1 ? "OK" : "MISSED");
    std::printf("  import again (cache) : %9.1f ms   ratio %.4f (target < 0.1) %s\n", reimportMs,
                reimportMs / bareMs, reimportMs / bareMs < 0.1 ? "OK" : "MISSED");
    return 0;
}
