// TXmlHelper: the one wrapper through which every XML file of the program is read or written.
//
// Write mode starts an empty document (declaration version "1.0", encoding "utf-8", no root
// until CreateRoot); Save() writes it atomically to the path given at creation. The destructor
// never writes: a writer interrupted by an error must not replace a good file with half a
// document. Read mode parses the file at once and throws QbError when it is missing or not
// well-formed; documents with a DTD are refused, so no external entity is ever loaded, and so are
// documents nested more than 64 elements deep.
// Element texts are written as CDATA sections; getValue() gives them back exactly, "]]>" too
// (AddValue/ChangeValue split the section there). As in every XML file, a carriage return
// comes back as a line feed.
// Elements are QDomElement values; a null element means "none".
//
// CurrentXml is the helper of the XML read or write under way on this thread; TXmlScope
// creates a helper, publishes it in CurrentXml and withdraws it again, also when an error ends
// the work.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

enum class TXmlOpenMode : quint8 {
    xhm_write_file,
    xhm_read_file
};

class TXmlHelper
{
public:
    TXmlHelper(const QString& filePath, TXmlOpenMode mode);
    ~TXmlHelper() = default;
    TXmlHelper(const TXmlHelper&) = delete;
    TXmlHelper& operator=(const TXmlHelper&) = delete;

    QString FilePath() const { return fFilePath; }
    TXmlOpenMode Mode() const { return fMode; }

    // Writes to the path given at creation / to another path; throws QbError on failure.
    void Save();
    void SaveToFile(const QString& filePath);
    QByteArray ToBytes() const;

    QDomElement CreateRoot(const QString& name);
    QDomElement RootNode() const { return fXmlRoot; }

    QDomElement AddEmptyNode(QDomElement parent, const QString& name);
    QDomElement AddEmptyNodeToRoot(const QString& name);
    // Drops every "<![CDATA[" and "]]>" (any case) from the text, then adds <name> holding it.
    QDomElement AddNodeWithValue(QDomElement parent, const QString& name, const QString& text);
    QDomElement AddNodeWithValueToRoot(const QString& name, const QString& text);
    // The text unchanged as CDATA content (ChangeValue replaces all children first).
    void AddValue(QDomElement element, const QString& text);
    void ChangeValue(QDomElement element, const QString& text);
    void AddAttribute(QDomElement element, const QString& name, const QString& text);
    void AddAttribute(QDomElement element, const QString& name, qint32 value);
    void AddAttributeToRoot(const QString& name, const QString& text);

    // The text content that starts the element (its CDATA and text children up to the first
    // other child); empty when it has no children.
    QString getValue(const QDomElement& element) const;
    QString getAttribute(const QDomElement& element, const QString& name, const QString& defaultText) const;
    int ChildCount(const QDomElement& element, const QString& name) const;
    int ChildCountOfRoot(const QString& name) const;
    QDomElement getChild(const QDomElement& element, const QString& name, int index) const;
    QDomElement getChildOfRoot(const QString& name, int index) const;
    QString getValueOfChild(const QDomElement& element, const QString& name) const;
    QString getValueOfChild(const QDomElement& element, const QString& name, int index) const;

private:
    void RecordReadAttributeOrder() const;

    QDomDocument fXmlDoc;
    QDomElement fXmlRoot;
    QString fFilePath;
    TXmlOpenMode fMode;
    // The parsed file, kept until the document is written back (see RecordReadAttributeOrder).
    mutable QByteArray fReadBytes;
};

// The helper of the XML read or write under way (none between them).
extern thread_local TXmlHelper* CurrentXml;

// Owns a TXmlHelper and makes it CurrentXml for its lifetime; restores the previous one after.
class TXmlScope
{
public:
    TXmlScope(const QString& filePath, TXmlOpenMode mode);
    ~TXmlScope();
    TXmlScope(const TXmlScope&) = delete;
    TXmlScope& operator=(const TXmlScope&) = delete;

    TXmlHelper& xml() { return *fHelper; }
    TXmlHelper* operator->() { return fHelper.get(); }

private:
    std::unique_ptr<TXmlHelper> fHelper;
    TXmlHelper* fPrevious;
};
