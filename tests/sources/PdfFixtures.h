#pragma once
// Test PDFs drawn with Ghostscript's PDF writer: pages of 600 x 800 points with a line of text,
// real page links and web links (pdfmark), optionally protected by passwords.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QThread>

#include <vector>

namespace fixtures {

constexpr double kPageWidth = 600;
constexpr double kPageHeight = 800;

struct Link {
    int page; // 1-based page that carries the link
    QRectF rect; // in points, top-left origin, as the app sees it
    int targetPage; // 1-based target for a page link, 0 for a web link
    QString url; // web link address
    bool named = false; // reach the target through a named destination
};

struct OutlineItem {
    QString title;
    int page; // 1-based target page
    int level = 0; // children follow their parent one level deeper
};

inline QString PsString(const QString& text)
{
    QString s = text;
    s.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + s + ')';
}

// PDF rectangle (bottom-left origin) of a top-left rectangle.
inline QString PdfRect(const QRectF& r)
{
    return QStringLiteral("[%1 %2 %3 %4]")
        .arg(r.left())
        .arg(kPageHeight - r.bottom())
        .arg(r.right())
        .arg(kPageHeight - r.top());
}

// Runs Ghostscript with the arguments; true when it exits 0.
inline bool RunGs(const QStringList& args, QString* output = nullptr)
{
    QProcess gs;
    gs.setProcessChannelMode(QProcess::MergedChannels);
    gs.start(QStringLiteral("gs"), args);
    if (!gs.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(gs.readAll());
    return gs.exitStatus() == QProcess::NormalExit && gs.exitCode() == 0;
}

// Writes a PDF with one page per text. extraArgs go to the PDF writer (passwords).
inline bool MakePdf(const QString& pdfPath, const QStringList& pageTexts, const std::vector<Link>& links = {},
                    const QStringList& extraArgs = {}, const std::vector<OutlineItem>& outline = {})
{
    QString ps = QStringLiteral("%!PS\n<< /PageSize [%1 %2] >> setpagedevice\n").arg(kPageWidth).arg(kPageHeight);
    for (const Link& l : links) {
        if (l.named)
            ps += QStringLiteral("[ /Dest /target%1 /Page %1 /View [/XYZ null null null] /DEST pdfmark\n")
                      .arg(l.targetPage);
    }
    for (int p = 1; p <= pageTexts.size(); ++p) {
        // A '\n' in a page's text starts a line below.
        const QStringList lines = pageTexts[p - 1].split(QLatin1Char('\n'));
        for (int k = 0; k < lines.size(); ++k)
            ps += QStringLiteral("/Helvetica findfont 24 scalefont setfont 60 %1 moveto %2 show\n")
                      .arg(700 - 30 * k)
                      .arg(PsString(lines[k]));
        for (const Link& l : links) {
            if (l.page != p)
                continue;
            ps += QStringLiteral("[ /Rect %1 /Border [0 0 0] ").arg(PdfRect(l.rect));
            if (l.targetPage > 0 && l.named)
                ps += QStringLiteral("/Dest /target%1 ").arg(l.targetPage);
            else if (l.targetPage > 0)
                ps += QStringLiteral("/Page %1 /View [/XYZ null null null] ").arg(l.targetPage);
            else
                ps += QStringLiteral("/Action << /Subtype /URI /URI %1 >> ").arg(PsString(l.url));
            ps += QStringLiteral("/Subtype /Link /ANN pdfmark\n");
        }
        ps += QStringLiteral("showpage\n");
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        int children = 0;
        for (size_t k = i + 1; k < outline.size() && outline[k].level > outline[i].level; ++k)
            children += outline[k].level == outline[i].level + 1;
        ps += QStringLiteral("[/Title %1 /Page %2 ").arg(PsString(outline[i].title)).arg(outline[i].page);
        if (children)
            ps += QStringLiteral("/Count %1 ").arg(children);
        ps += QStringLiteral("/OUT pdfmark\n");
    }
    // Ghostscript would take a '%' of the wanted name for a page number format.
    const QString folder = QFileInfo(pdfPath).absolutePath();
    const QString psPath = folder + QStringLiteral("/fixture-in.ps");
    const QString outPath = folder + QStringLiteral("/fixture-out.pdf");
    QFile f(psPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ps.toUtf8());
    f.close();
    QStringList args{QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                     QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite")};
    args << extraArgs << QStringLiteral("-o") << outPath << psPath;
    const bool ok = RunGs(args);
    QFile::remove(psPath);
    QFile::remove(pdfPath);
    return ok && QFile::rename(outPath, pdfPath);
}

inline QStringList NumberedPages(int count, const QString& prefix = QStringLiteral("Page"))
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return texts;
}

// A page count for a PDF import that is cancelled in the middle: the import runs one Ghostscript
// per core, and with a fixed count many cores render every page before the first few reach the
// cache, so each run gets enough pages to be still busy when Cancel comes.
inline int PagesOutlastingEveryRun()
{
    return 40 * qMax(2, QThread::idealThreadCount());
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace fixtures
