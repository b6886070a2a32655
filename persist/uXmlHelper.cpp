#include "uXmlHelper.h"

#include "uError.h"

#include <QDomCDATASection>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

thread_local TXmlHelper* CurrentXml = nullptr;

namespace {

// The DOM keeps attributes in a hash, so its own writer puts them in a different order on every
// run. Files we write list attributes in the order they were added (readers and diff tools
// compare them that way), so each element carries that order in a private attribute that only
// our writer sees.
const QString kAttributeOrder = QStringLiteral("qb-attribute-order");

void WriteNode(QXmlStreamWriter& writer, const QDomNode& node)
{
    if (node.isCDATASection()) {
        writer.writeCDATA(node.nodeValue());
    } else if (node.isText()) {
        writer.writeCharacters(node.nodeValue());
    } else if (node.isComment()) {
        writer.writeComment(node.nodeValue());
    } else if (node.isProcessingInstruction()) {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        if (pi.target() != QLatin1String("xml"))
            writer.writeProcessingInstruction(pi.target(), pi.data());
    } else if (node.isElement()) {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        const QStringList ordered = element.attribute(kAttributeOrder).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& name : ordered)
            if (element.hasAttribute(name))
                writer.writeAttribute(name, element.attribute(name));
        // Attributes that came from a parsed file have no recorded order.
        const QDomNamedNodeMap all = element.attributes();
        for (int i = 0; i < all.count(); ++i) {
            const QDomAttr attr = all.item(i).toAttr();
            if (attr.name() != kAttributeOrder && !ordered.contains(attr.name()))
                writer.writeAttribute(attr.name(), attr.value());
        }
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            WriteNode(writer, child);
        writer.writeEndElement();
    }
}

// Elements nested deeper than this are refused: our files are a handful of levels deep, and the
// DOM builds and frees its tree recursively, so a file nested some 100,000 levels deep would
// take minutes and then overflow the stack.
constexpr int kMaxDepth = 64;

// Why the document is refused before the DOM sees it (a DTD, or nesting past kMaxDepth); empty
// when it may be parsed. A document that is not well-formed is left to the DOM to report.
QString PreScan(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("document type declarations are not accepted");
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return QStringLiteral("elements are nested more than %1 levels deep").arg(kMaxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return QString();
        default:
            break;
        }
    }
    return QString();
}

} // namespace

TXmlHelper::TXmlHelper(const QString& filePath, TXmlOpenMode mode) : fFilePath(filePath), fMode(mode)
{
    if (mode == TXmlOpenMode::xhm_write_file) {
        fXmlDoc.appendChild(fXmlDoc.createProcessingInstruction(QStringLiteral("xml"),
                                                                QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        return;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw QbError(QStringLiteral("%1: %2").arg(filePath, file.errorString()));
    const QByteArray bytes = file.readAll();
    const QString refused = PreScan(bytes);
    if (!refused.isEmpty())
        throw QbError(QStringLiteral("%1: %2").arg(filePath, refused));
    QString error;
    int line = 0;
    int column = 0;
    if (!fXmlDoc.setContent(bytes, &error, &line, &column))
        throw QbError(QStringLiteral("%1: %2 (line %3, column %4)").arg(filePath, error).arg(line).arg(column));
    fXmlRoot = fXmlDoc.documentElement();
    fReadBytes = bytes;
}

void TXmlHelper::RecordReadAttributeOrder() const
{
    // A parsed document forgets its attribute order; before it is written back, the order of
    // the file is read again, element by element, for as long as the tree still matches it.
    QXmlStreamReader reader(fReadBytes);
    QDomElement element = fXmlDoc.documentElement();
    while (!reader.atEnd() && !element.isNull()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != element.tagName())
            break;
        if (!element.hasAttribute(kAttributeOrder)) {
            QString order;
            for (const QXmlStreamAttribute& attr : reader.attributes())
                order += attr.qualifiedName().toString() + QLatin1Char('\n');
            if (!order.isEmpty())
                element.setAttribute(kAttributeOrder, order);
        }
        // Next element in document order.
        QDomNode next = element.firstChildElement();
        for (QDomNode up = element; next.isNull() && !up.isNull(); up = up.parentNode())
            next = up.nextSiblingElement();
        element = next.toElement();
    }
    fReadBytes.clear();
}

QByteArray TXmlHelper::ToBytes() const
{
    if (!fReadBytes.isEmpty())
        RecordReadAttributeOrder();
    QByteArray body;
    QXmlStreamWriter writer(&body);
    for (QDomNode node = fXmlDoc.firstChild(); !node.isNull(); node = node.nextSibling())
        WriteNode(writer, node);
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body;
}

void TXmlHelper::Save()
{
    SaveToFile(fFilePath);
}

void TXmlHelper::SaveToFile(const QString& filePath)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw QbError(QStringLiteral("%1: %2").arg(filePath, file.errorString()));
    const QByteArray bytes = ToBytes();
    // A short write (disk full, file size limit) must not be committed as the whole document.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw QbError(QStringLiteral("%1: %2").arg(filePath, reason));
    }
    if (!file.commit())
        throw QbError(QStringLiteral("%1: %2").arg(filePath, file.errorString()));
}

QDomElement TXmlHelper::CreateRoot(const QString& name)
{
    QDomElement root = fXmlDoc.createElement(name);
    if (!fXmlDoc.documentElement().isNull())
        fXmlDoc.replaceChild(root, fXmlDoc.documentElement());
    else
        fXmlDoc.appendChild(root);
    fXmlRoot = root;
    return root;
}

QDomElement TXmlHelper::AddEmptyNode(QDomElement parent, const QString& name)
{
    QDomElement child = fXmlDoc.createElement(name);
    parent.appendChild(child);
    return child;
}

QDomElement TXmlHelper::AddEmptyNodeToRoot(const QString& name)
{
    return AddEmptyNode(fXmlRoot, name);
}

QDomElement TXmlHelper::AddNodeWithValue(QDomElement parent, const QString& name, const QString& text)
{
    QString filtered = text;
    filtered.remove(QStringLiteral("<![CDATA["), Qt::CaseInsensitive);
    filtered.remove(QStringLiteral("]]>"), Qt::CaseInsensitive);
    QDomElement child = AddEmptyNode(parent, name);
    AddValue(child, filtered);
    return child;
}

QDomElement TXmlHelper::AddNodeWithValueToRoot(const QString& name, const QString& text)
{
    return AddNodeWithValue(fXmlRoot, name, text);
}

void TXmlHelper::AddValue(QDomElement element, const QString& text)
{
    // A CDATA section cannot hold "]]>": such a text is cut into sections, the first ending
    // after "]]" and the next starting with ">"; getValue joins them again.
    if (text.isEmpty()) {
        element.appendChild(fXmlDoc.createCDATASection(QString()));
        return;
    }
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(QStringLiteral("]]>")); end >= 0;
         end = text.indexOf(QStringLiteral("]]>"), end + 1)) {
        element.appendChild(fXmlDoc.createCDATASection(text.mid(start, end + 2 - start)));
        start = end + 2;
    }
    element.appendChild(fXmlDoc.createCDATASection(text.mid(start)));
}

void TXmlHelper::ChangeValue(QDomElement element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    AddValue(element, text);
}

void TXmlHelper::AddAttribute(QDomElement element, const QString& name, const QString& text)
{
    if (!element.hasAttribute(name)) {
        QString order = element.attribute(kAttributeOrder);
        order += name + QLatin1Char('\n');
        element.setAttribute(kAttributeOrder, order);
    }
    element.setAttribute(name, text);
}

void TXmlHelper::AddAttribute(QDomElement element, const QString& name, qint32 value)
{
    AddAttribute(element, name, QString::number(value));
}

void TXmlHelper::AddAttributeToRoot(const QString& name, const QString& text)
{
    AddAttribute(fXmlRoot, name, text);
}

QString TXmlHelper::getValue(const QDomElement& element) const
{
    QDomNode node = element.firstChild();
    if (node.isNull())
        return QString();
    if (!node.isText() && !node.isCDATASection())
        return node.toElement().text();
    QString result;
    for (; !node.isNull() && (node.isText() || node.isCDATASection()); node = node.nextSibling())
        result += node.nodeValue();
    return result;
}

QString TXmlHelper::getAttribute(const QDomElement& element, const QString& name, const QString& defaultText) const
{
    return element.hasAttribute(name) ? element.attribute(name) : defaultText;
}

int TXmlHelper::ChildCount(const QDomElement& element, const QString& name) const
{
    int count = 0;
    for (QDomElement e = element.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        ++count;
    return count;
}

int TXmlHelper::ChildCountOfRoot(const QString& name) const
{
    return ChildCount(fXmlRoot, name);
}

QDomElement TXmlHelper::getChild(const QDomElement& element, const QString& name, int index) const
{
    if (index < 0 || index >= element.childNodes().count())
        return QDomElement();
    int seen = 0;
    for (QDomElement e = element.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
        if (seen++ == index)
            return e;
    }
    return QDomElement();
}

QDomElement TXmlHelper::getChildOfRoot(const QString& name, int index) const
{
    return getChild(fXmlRoot, name, index);
}

QString TXmlHelper::getValueOfChild(const QDomElement& element, const QString& name) const
{
    return getValueOfChild(element, name, 0);
}

QString TXmlHelper::getValueOfChild(const QDomElement& element, const QString& name, int index) const
{
    const QDomElement child = getChild(element, name, index);
    return child.isNull() ? QString() : getValue(child);
}

TXmlScope::TXmlScope(const QString& filePath, TXmlOpenMode mode)
    : fHelper(std::make_unique<TXmlHelper>(filePath, mode)), fPrevious(CurrentXml)
{
    CurrentXml = fHelper.get();
}

TXmlScope::~TXmlScope()
{
    CurrentXml = fPrevious;
}
