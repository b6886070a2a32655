#include "uXmlHelper.h"

#include "uGlobal.h"

#include <QDomCDATASection>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

thread_local TXmlHelper* CurrentXml = nullptr;

namespace {

// True when the document declares a DTD; such documents are refused before the DOM sees them.
bool HasDocumentType(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return true;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

}  // namespace

TXmlHelper::TXmlHelper(const QString& filePath, TXmlOpenMode mode) : fFilePath(filePath), fMode(mode)
{
    if (mode == TXmlOpenMode::xhm_write_file) {
        fXmlDoc.appendChild(fXmlDoc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        return;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw QbError(QStringLiteral("%1: %2").arg(filePath, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (HasDocumentType(bytes))
        throw QbError(QStringLiteral("%1: document type declarations are not accepted").arg(filePath));
    QString error;
    int line = 0;
    int column = 0;
    if (!fXmlDoc.setContent(bytes, &error, &line, &column))
        throw QbError(QStringLiteral("%1: %2 (line %3, column %4)").arg(filePath, error).arg(line).arg(column));
    fXmlRoot = fXmlDoc.documentElement();
}

QByteArray TXmlHelper::ToBytes() const
{
    return fXmlDoc.toByteArray(-1);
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
    file.write(ToBytes());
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
    element.setAttribute(name, text);
}

void TXmlHelper::AddAttribute(QDomElement element, const QString& name, qint32 value)
{
    element.setAttribute(name, QString::number(value));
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

QString TXmlHelper::getAttribute(const QDomElement& element, const QString& name,
                                 const QString& defaultText) const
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
