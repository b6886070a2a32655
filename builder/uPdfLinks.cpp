/*
 * Exchanges XML files with the PDF library: link and search requests go out as a "pages" root with
 * one "page" element per request, and the link response comes back as a list. Reading is all or
 * nothing, so the caller gets either the whole list or an empty one. FormatCoordinate turns page
 * fractions into the fixed text used for the app.
 */
#include "uPdfLinks.h"

#include "uGlobal.h"
#include "uXmlHelper.h"

#include <QFile>

#include <cmath>

void WriteLinkRequest(const TLinkRequestList &requests, const QString &path)
{
    QFile::remove(path);
    TXmlScope xml(path, TXmlOpenMode::xhm_write_file);
    xml->CreateRoot(QStringLiteral("pages"));
    for (const TLinkRequest &r : requests) {
        QDomElement page = xml->AddEmptyNodeToRoot(QStringLiteral("page"));
        xml->AddAttribute(page, QStringLiteral("pageIndex"), r.pageIndex);
        xml->AddAttribute(page, QStringLiteral("pdfFile"), r.pdfFile);
        xml->AddAttribute(page, QStringLiteral("pdfIndex"), r.pdfIndex);
    }
    xml->Save();
}

namespace {

bool readInt(const QString &text, qint32 *out)
{
    // toInt gives 0 on failure, so the caller must go by the returned flag, not by *out.
    bool ok = false;
    *out = text.trimmed().toInt(&ok);
    return ok;
}

// The library writes its numbers with a point; so are they read, in every locale.
bool readNumber(const QString &text, double *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !IsDecimalText(t))
        return false;
    *out = ParseDecimal(t);
    return true;
}

} // namespace

void ReadLinkResponse(const QString &path, TLinkResponseList &links)
{
    links.clear();
    if (!QFile::exists(path))
        return;
    try {
        TXmlScope xml(path, TXmlOpenMode::xhm_read_file);
        const QDomElement root = xml->RootNode();
        const QString missing = QStringLiteral("\x01"); // no attribute can hold it
        for (QDomElement e = root.firstChildElement(QStringLiteral("page")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("page"))) {
            TLinkResponse link;
            const bool ok = readInt(xml->getAttribute(e, QStringLiteral("pageIndex"), missing), &link.pageIndex)
                            && readInt(xml->getAttribute(e, QStringLiteral("linkType"), missing), &link.linkType)
                            && readNumber(xml->getAttribute(e, QStringLiteral("left"), missing), &link.left)
                            && readNumber(xml->getAttribute(e, QStringLiteral("top"), missing), &link.top)
                            && readNumber(xml->getAttribute(e, QStringLiteral("width"), missing), &link.width)
                            && readNumber(xml->getAttribute(e, QStringLiteral("height"), missing), &link.height);
            // One unreadable number drops the links already read as well, so that no partial list
            // is taken for the complete one.
            if (!ok) {
                links.clear();
                return;
            }
            link.linkValue = xml->getValue(e);
            links.push_back(link);
        }
    } catch (const QbError &) {
        links.clear();
    }
}

void WriteSearchRequest(const TSearchRequestList &requests, const QString &path)
{
    QFile::remove(path);
    // The old file is gone by now, so an empty list leaves no file at all, unlike
    // WriteLinkRequest, which still writes a root.
    if (requests.empty())
        return;
    TXmlScope xml(path, TXmlOpenMode::xhm_write_file);
    xml->CreateRoot(QStringLiteral("pages"));
    for (const TSearchRequest &r : requests) {
        QDomElement page = xml->AddEmptyNodeToRoot(QStringLiteral("page"));
        xml->AddValue(page, r.searchText);
        xml->AddAttribute(page, QStringLiteral("pdfFile"), r.pdfFile);
        xml->AddAttribute(page, QStringLiteral("pdfIndex"), r.pdfIndex);
    }
    xml->Save();
}

QString FormatCoordinate(double value)
{
    const double rounded = std::nearbyint(value * 1e6) / 1e6; // the default rounding: ties to even
    // The test is negated so that a NaN, which fails every comparison, also ends here. 0.00009
    // gives "0.000000", while 0.12345678 passes and gives "0.123457".
    if (!(std::fabs(rounded) >= 0.0001))
        return QStringLiteral("0.000000");
    return FormatDecimal(1, 6, rounded);
}
