#include "uPdfLib.h"
#include "uGlobal.h"
#include "uXmlHelper.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegularExpression>

#include <map>
#include <mutex>
#include <memory>

namespace {

std::unique_ptr<Poppler::Document> LoadPdf(const QString& pdfPath)
{
    // Damaged files and wrong passwords are answered through the results; poppler's own
    // complaints would only clutter the console.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
    if (pdfPath.isEmpty() || !QFileInfo(pdfPath).isFile())
        return nullptr;
    return Poppler::Document::load(pdfPath);
}

// Opens the document and unlocks it with the password when it needs one; null when it
// does not open. A wrong password is tried only here: Ghostscript crashes on some of them.
std::unique_ptr<Poppler::Document> OpenPdf(const QString& pdfPath, const QString* password)
{
    auto doc = LoadPdf(pdfPath);
    if (!doc)
        return nullptr;
    if (doc->isLocked()) {
        if (!password)
            return nullptr;
        const QByteArray pw = password->toUtf8();
        // unlock() answers true on failure.
        if (doc->unlock(pw, pw) || doc->isLocked())
            return nullptr;
    }
    return doc;
}

struct PageLink {
    QRectF area; // fractions of the page, top-left origin
    int linkType; // 0 page of this PDF, 1 web address
    QString value; // 1-based page number or address
};

QList<PageLink> LinksOfPdfPage(Poppler::Document& doc, int pdfIndex)
{
    QList<PageLink> result;
    if (pdfIndex < 0 || pdfIndex >= doc.numPages())
        return result;
    const auto page = doc.page(pdfIndex);
    if (!page)
        return result;
    const QRectF pageRect(0, 0, 1, 1);
    for (const auto& link : page->links()) {
        // Areas can come with a negative height; links hanging over the edge are cut to the
        // page, since the app places them on the page image.
        const QRectF area = link->linkArea().normalized().intersected(pageRect);
        if (area.isEmpty())
            continue;
        if (link->linkType() == Poppler::Link::Goto) {
            const auto* go = static_cast<const Poppler::LinkGoto*>(link.get());
            if (go->isExternal())
                continue;
            int target = go->destination().pageNumber();
            const QString name = go->destination().destinationName();
            if (target <= 0 && !name.isEmpty()) {
                if (const auto dest = doc.linkDestination(name))
                    target = dest->pageNumber();
            }
            if (target <= 0 || target > doc.numPages())
                continue;
            result.append({area, 0, QString::number(target)});
        } else if (link->linkType() == Poppler::Link::Browse) {
            const QString url = static_cast<const Poppler::LinkBrowse*>(link.get())->url();
            if (!url.isEmpty())
                result.append({area, 1, url});
        }
    }
    return result;
}

// XML 1.0 refuses most control characters, and PDF text extraction produces some
// (form feeds, stray NULs); drop them so the search file always parses.
QString XmlSafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x20 || u == '\n' || u == '\t' || u == '\r')
            if (u != 0xFFFE && u != 0xFFFF)
                out.append(c);
    }
    return out;
}

// A word broken across lines ("manip-" / "ulation") is found by search only when whole again:
// a hyphen at a line's end between letters, with a lower-case letter going on, is dropped with
// the line break. A capital after the break ("Anglo-" / "Saxon") keeps both.
QString JoinHyphenatedLines(const QString& text)
{
    static const QRegularExpression broken(
        QStringLiteral("(\\p{L})[-\\x{00AD}\\x{2010}][ \\t]*\\r?\\n[ \\t]*(?=\\p{Ll})"));
    QString joined = text;
    return joined.replace(broken, QStringLiteral("\\1"));
}

QString TextOfPdfPage(Poppler::Document& doc, int pdfIndex)
{
    if (pdfIndex < 0 || pdfIndex >= doc.numPages())
        return {};
    const auto page = doc.page(pdfIndex);
    if (!page)
        return {};
    // An empty rectangle misses text on rotated pages; a huge one takes all of it.
    return XmlSafeText(JoinHyphenatedLines(page->text(QRectF(-1e6, -1e6, 2e6, 2e6))));
}

// Requests name the same PDF for many pages: open each file once per call.
class DocumentCache
{
public:
    Poppler::Document* get(const QString& path)
    {
        auto it = FdocByPath.find(path);
        if (it == FdocByPath.end())
            it = FdocByPath.emplace(path, OpenPdf(path, nullptr)).first;
        return it->second.get();
    }

private:
    std::map<QString, std::unique_ptr<Poppler::Document>> FdocByPath;
};

} // namespace

bool PDF_CheckPassword(const QString& pdfPath, const QString* password)
{
    return OpenPdf(pdfPath, password) != nullptr;
}

int PDF_GetPageCount(const QString& pdfPath, const QString& password)
{
    const auto doc = OpenPdf(pdfPath, &password);
    return doc ? doc->numPages() : 0;
}

QSizeF PDF_GetPageSize(const QString& pdfPath)
{
    const auto doc = LoadPdf(pdfPath);
    if (!doc || doc->isLocked() || doc->numPages() < 1)
        return {};
    const auto page = doc->page(0);
    return page ? page->pageSizeF() : QSizeF();
}

QImage PDF_RenderPage(const QString& pdfPath, int pdfIndex, int longSide)
{
    const auto doc = LoadPdf(pdfPath);
    if (!doc || doc->isLocked() || pdfIndex < 0 || pdfIndex >= doc->numPages() || longSide < 1)
        return {};
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const auto page = doc->page(pdfIndex);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double longest = qMax(points.width(), points.height());
    if (!(longest > 0))
        return {};
    const double dpi = longSide * 72.0 / longest;
    return page->renderToImage(dpi, dpi);
}

bool PDF_IsPdfFile(const QString& pdfPath)
{
    return LoadPdf(pdfPath) != nullptr;
}

namespace {

QString FormatFraction(double value)
{
    return FormatDecimal(1, 6, qRound64(value * 1e6) / 1e6);
}

struct RequestPage {
    QString text;
    QString pdfFile;
    int pdfIndex = 0;
    int pageIndex = 0;
    bool numbersRead = false; // pageIndex and pdfIndex are whole numbers
};

// The request entries in file order.
QList<RequestPage> ReadRequest(const QString& requestPath)
{
    QList<RequestPage> pages;
    TXmlHelper xml(requestPath, TXmlOpenMode::xhm_read_file);
    const int count = xml.ChildCountOfRoot(QStringLiteral("page"));
    for (int i = 0; i < count; ++i) {
        const QDomElement node = xml.getChildOfRoot(QStringLiteral("page"), i);
        bool indexOk = false;
        bool pdfIndexOk = false;
        RequestPage page;
        page.text = xml.getValue(node);
        page.pdfFile = xml.getAttribute(node, QStringLiteral("pdfFile"), QString());
        page.pdfIndex =
            xml.getAttribute(node, QStringLiteral("pdfIndex"), QStringLiteral("0")).trimmed().toInt(&pdfIndexOk);
        page.pageIndex =
            xml.getAttribute(node, QStringLiteral("pageIndex"), QString::number(i)).trimmed().toInt(&indexOk);
        page.numbersRead = indexOk && pdfIndexOk;
        pages.append(page);
    }
    return pages;
}

} // namespace

bool PDF_ParsePageLinks(const QString& requestPath, const QString& responsePath)
{
    QList<RequestPage> requests;
    bool requestRead = true;
    try {
        requests = ReadRequest(requestPath);
    } catch (const QbError&) {
        // Still rewrite the response: links left from an earlier build must not be taken for
        // the answer to this request.
        requestRead = false;
    }
    try {
        TXmlHelper xml(responsePath, TXmlOpenMode::xhm_write_file);
        xml.CreateRoot(QStringLiteral("links"));
        DocumentCache docs;
        for (const RequestPage& request : requests) {
            Poppler::Document* doc = request.numbersRead ? docs.get(request.pdfFile) : nullptr;
            if (!doc)
                continue;
            for (const PageLink& link : LinksOfPdfPage(*doc, request.pdfIndex)) {
                QDomElement node = xml.AddEmptyNodeToRoot(QStringLiteral("page"));
                xml.AddAttribute(node, QStringLiteral("pageIndex"), request.pageIndex);
                xml.AddAttribute(node, QStringLiteral("linkType"), link.linkType);
                xml.AddAttribute(node, QStringLiteral("left"), FormatFraction(link.area.left()));
                xml.AddAttribute(node, QStringLiteral("top"), FormatFraction(link.area.top()));
                xml.AddAttribute(node, QStringLiteral("width"), FormatFraction(link.area.width()));
                xml.AddAttribute(node, QStringLiteral("height"), FormatFraction(link.area.height()));
                xml.AddValue(node, link.value);
            }
        }
        xml.Save();
    } catch (const QbError&) {
        QFile::remove(responsePath);
        return false;
    }
    return requestRead;
}

bool PDF_ParseSearchText(const QString& requestPath, const QString& outputPath)
{
    try {
        const QList<RequestPage> requests = ReadRequest(requestPath);
        TXmlHelper xml(outputPath, TXmlOpenMode::xhm_write_file);
        xml.CreateRoot(QStringLiteral("search"));
        DocumentCache docs;
        for (int i = 0; i < requests.size(); ++i) {
            const RequestPage& request = requests[i];
            QString text = request.text;
            if (!request.pdfFile.isEmpty()) {
                Poppler::Document* doc = request.numbersRead ? docs.get(request.pdfFile) : nullptr;
                text += QLatin1Char('\n');
                if (doc)
                    text += TextOfPdfPage(*doc, request.pdfIndex);
            }
            QDomElement node = xml.AddEmptyNodeToRoot(QStringLiteral("page"));
            xml.AddAttribute(node, QStringLiteral("index"), i);
            xml.AddValue(node, text);
        }
        xml.Save();
        return true;
    } catch (const QbError&) {
        return false;
    }
}

namespace {

void AddOutline(const QVector<Poppler::OutlineItem>& items, int level, QList<PdfOutlineEntry>& out)
{
    for (const Poppler::OutlineItem& item : items) {
        const auto dest = item.destination();
        if (dest && dest->pageNumber() > 0 && item.externalFileName().isEmpty())
            out.append({XmlSafeText(item.name().simplified()), level, dest->pageNumber()});
        if (item.hasChildren())
            AddOutline(item.children(), level + 1, out);
    }
}

} // namespace

QList<PdfOutlineEntry> PDF_ReadOutline(const QString& pdfPath)
{
    QList<PdfOutlineEntry> entries;
    const auto doc = OpenPdf(pdfPath, nullptr);
    if (doc)
        AddOutline(doc->outline(), 0, entries);
    return entries;
}
