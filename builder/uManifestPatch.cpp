/*
 * Edits the string pool inside a compiled Android XML document and also builds a small document of
 * that format from nothing. Both pool functions start with parsePool, which checks the headers and
 * fills a Pool, and then walk the entries with entryLength. Replacement encodes the new texts,
 * lays out a fresh strings area and splices the chunk back between the untouched bytes before and
 * after it. The builder collects strings and tree nodes separately and joins them at the end,
 * because the pool comes first in the file but is complete only once the last node is written. No
 * state is kept between calls.
 */
#include "uManifestPatch.h"

#include <QHash>
#include <QtEndian>

namespace manifest {
namespace {

constexpr quint16 kXmlType = 0x0003;
constexpr quint16 kStringPoolType = 0x0001;
constexpr quint32 kUtf8Flag = 1u << 8;
constexpr int kPoolHeaderSize = 28;

// Reads without a bounds check, so the caller must have proved that at and the byte after it lie
// inside d. The value need not be aligned in memory.
quint16 u16(const QByteArray &d, qint64 at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}
quint32 u32(const QByteArray &d, qint64 at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}
void put16(QByteArray &d, qint64 at, quint16 v)
{
    qToLittleEndian<quint16>(v, d.data() + at);
}
void put32(QByteArray &d, qint64 at, quint32 v)
{
    qToLittleEndian<quint32>(v, d.data() + at);
}

// Answers false always, so a caller can report and leave in one return statement. A null reason is
// allowed and drops the text.
bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// The string pool as found in the document: where it lies and how its entries are laid out.
struct Pool {
    qint64 start = 0; // offset of the pool chunk in the document
    // Can be larger than 28; the offset table is therefore located by this field and not by the
    // constant.
    quint32 headerSize = 0;
    quint32 size = 0; // chunk size, header included
    quint32 stringCount = 0;
    quint32 styleCount = 0;
    quint32 flags = 0;
    quint32 stringsStart = 0; // relative to the chunk start
    quint32 stylesStart = 0; // relative to the chunk start, 0 without styles
    bool utf8() const { return flags & kUtf8Flag; }
    // With styles present the strings area stops where they begin; without them it reaches the end
    // of the chunk, padding included.
    quint32 stringsEnd() const { return styleCount ? stylesStart : size; }
};

// Length of one entry (prefixes, characters and terminator) starting at offset `at` of the
// strings area, or -1 when it runs past `end`. text receives the decoded string.
qint64 entryLength(const QByteArray &d, qint64 at, qint64 end, bool utf8, QString *text)
{
    // A UTF-8 entry has two prefixes, the length in UTF-16 units and then the length in bytes,
    // followed by the bytes and a zero. "é" is stored as 01 02 C3 A9 00, so the answer is 5.
    if (utf8) {
        auto readLen = [&](qint64 &p, quint32 &len) {
            if (p >= end)
                return false;
            quint8 b0 = quint8(d[p++]);
            if (b0 & 0x80) {
                if (p >= end)
                    return false;
                // The high bit marks a two-byte length, high part first: 81 2C gives (1 << 8) | 2C
                // hex, which is 300.
                len = (quint32(b0 & 0x7f) << 8) | quint8(d[p++]);
            } else {
                len = b0;
            }
            return true;
        };
        qint64 p = at;
        quint32 chars = 0, bytes = 0;
        // The order matters: the character count has to be read to get past it, though only the
        // byte count decides where the entry ends.
        if (!readLen(p, chars) || !readLen(p, bytes) || p + bytes + 1 > end)
            return -1;
        if (text)
            *text = QString::fromUtf8(d.constData() + p, bytes);
        return p + bytes + 1 - at;
    }
    qint64 p = at;
    if (p + 2 > end)
        return -1;
    quint32 len = u16(d, p);
    p += 2;
    // A set high bit means the length takes two units, high part first: 8001 0000 stands for 65536
    // characters.
    if (len & 0x8000) {
        if (p + 2 > end)
            return -1;
        len = ((len & 0x7fff) << 16) | u16(d, p);
        p += 2;
    }
    // The length is widened to 64 bits before doubling, so a huge damaged prefix cannot wrap round
    // and pass the check.
    if (p + 2 * qint64(len) + 2 > end)
        return -1;
    if (text) {
        QString s(len, Qt::Uninitialized);
        for (quint32 i = 0; i < len; ++i)
            s[i] = QChar(u16(d, p + 2 * i));
        *text = s;
    }
    return p + 2 * qint64(len) + 2 - at;
}

// The counterpart of entryLength: what it writes for a text is read back with the same prefixes
// and terminator.
QByteArray encodeEntry(const QString &s, bool utf8)
{
    QByteArray out;
    if (utf8) {
        const QByteArray bytes = s.toUtf8();
        auto putLen = [&](quint32 len) {
            if (len > 0x7f) {
                out.append(char(0x80 | ((len >> 8) & 0x7f)));
                out.append(char(len & 0xff));
            } else {
                out.append(char(len));
            }
        };
        // Counted in UTF-16 units, not code points, so a character outside the basic plane counts
        // as two here and as four in the byte length.
        putLen(quint32(s.size()));
        putLen(quint32(bytes.size()));
        out.append(bytes);
        out.append('\0');
        return out;
    }
    const quint32 len = quint32(s.size());
    auto add16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        out.append(b, 2);
    };
    // 40000 is 9C40 hex and does not fit in 15 bits, so it goes out as 8000 9C40; 32767 still
    // takes a single unit.
    if (len > 0x7fff) {
        add16(quint16(0x8000 | (len >> 16)));
        add16(quint16(len & 0xffff));
    } else {
        add16(quint16(len));
    }
    for (QChar c : s)
        add16(c.unicode());
    add16(0);
    return out;
}

// Checks everything the callers later rely on for offset arithmetic, each read coming after the
// check that makes it possible. The individual entries are not looked at here. pool is written
// only on success.
bool parsePool(const QByteArray &d, Pool *pool, QString *reason)
{
    if (d.size() < 8)
        return fail(reason, QStringLiteral("the file is too short for a binary XML document"));
    if (u16(d, 0) != kXmlType || u16(d, 2) < 8)
        return fail(reason, QStringLiteral("the file is not a binary XML document"));
    const quint32 docSize = u32(d, 4);
    // An exact match is required, so trailing bytes are refused as well as a truncated file.
    if (docSize != quint32(d.size()))
        return fail(reason,
                    QStringLiteral("the document size %1 differs from the file size %2").arg(docSize).arg(d.size()));
    Pool p;
    // The document header's own size field says where the first chunk begins.
    p.start = u16(d, 2);
    if (p.start + kPoolHeaderSize > d.size() || u16(d, p.start) != kStringPoolType)
        return fail(reason, QStringLiteral("the document does not start with a string pool"));
    p.headerSize = u16(d, p.start + 2);
    p.size = u32(d, p.start + 4);
    p.stringCount = u32(d, p.start + 8);
    p.styleCount = u32(d, p.start + 12);
    p.flags = u32(d, p.start + 16);
    p.stringsStart = u32(d, p.start + 20);
    p.stylesStart = u32(d, p.start + 24);
    if (p.headerSize < kPoolHeaderSize || p.size < p.headerSize || p.start + p.size > quint64(d.size())
        || p.size % 4 != 0)
        return fail(reason, QStringLiteral("the string pool's chunk size is out of range"));
    // Worked out in 64 bits: a string count of 40000000 hex times 4 would wrap to 0 in 32 bits and
    // slip through the range check below.
    const quint64 offsetsEnd = quint64(p.headerSize) + 4ull * (quint64(p.stringCount) + p.styleCount);
    // The areas start on 4-byte boundaries, as the chunk sizes are multiples of 4: a pool that
    // does not would be written back with a size no reader accepts.
    if (offsetsEnd > p.size || (p.stringCount && (p.stringsStart < offsetsEnd || p.stringsStart > p.size))
        || (p.styleCount && (p.stylesStart < p.stringsStart || p.stylesStart > p.size)) || p.stringsStart % 4 != 0
        || (p.styleCount && p.stylesStart % 4 != 0))
        return fail(reason, QStringLiteral("the string pool's offsets are out of range"));
    *pool = p;
    return true;
}

} // namespace

bool ReadPoolStrings(const QByteArray &axml, QStringList *strings, QString *reason)
{
    Pool p;
    if (!parsePool(axml, &p, reason))
        return false;
    // Cleared only after the pool has parsed, so a bad header leaves the caller's list alone. A
    // damaged entry further on leaves the strings read before it in the list.
    strings->clear();
    const qint64 base = p.start + p.stringsStart;
    const qint64 end = p.start + p.stringsEnd();
    for (quint32 i = 0; i < p.stringCount; ++i) {
        // Entry offsets count from the strings area, whereas the table holding them follows the
        // pool header.
        const qint64 at = base + u32(axml, p.start + p.headerSize + 4 * i);
        QString s;
        if (at >= end || entryLength(axml, at, end, p.utf8(), &s) < 0)
            return fail(reason, QStringLiteral("string %1 of the pool is damaged").arg(i));
        strings->append(s);
    }
    return true;
}

bool ReplacePoolStrings(QByteArray &axml, const QMap<int, QString> &replacements, QString *reason)
{
    Pool p;
    if (!parsePool(axml, &p, reason))
        return false;
    // The indices are checked before any work is done. axml itself is assigned only at the very
    // end, so every failure leaves it as it was.
    for (auto it = replacements.cbegin(); it != replacements.cend(); ++it)
        if (it.key() < 0 || quint32(it.key()) >= p.stringCount)
            return fail(
                reason,
                QStringLiteral("string index %1 lies outside the pool of %2 strings").arg(it.key()).arg(p.stringCount));

    const qint64 offsetsAt = p.start + p.headerSize;
    const qint64 base = p.start + p.stringsStart;
    const qint64 end = p.start + p.stringsEnd();

    // New strings area: unchanged entries keep their bytes (entries shared by several indices
    // stay shared), replaced ones are encoded in the pool's own encoding.
    QByteArray strings;
    QVector<quint32> offsets(p.stringCount);
    QHash<quint32, quint32> moved; // old offset -> new offset of unchanged entries
    for (quint32 i = 0; i < p.stringCount; ++i) {
        const quint32 old = u32(axml, offsetsAt + 4 * i);
        const qint64 at = base + old;
        if (at >= end)
            return fail(reason, QStringLiteral("string %1 of the pool is damaged").arg(i));
        // The length is taken even for an entry about to be replaced, so a damaged pool is refused
        // whichever strings are changed.
        const qint64 len = entryLength(axml, at, end, p.utf8(), nullptr);
        if (len < 0)
            return fail(reason, QStringLiteral("string %1 of the pool is damaged").arg(i));
        // A replaced index always gets an entry of its own. If indices 2 and 5 share one entry and
        // only 5 is replaced, 2 still points to a copy of the old bytes.
        if (replacements.contains(int(i))) {
            offsets[i] = quint32(strings.size());
            strings.append(encodeEntry(replacements.value(int(i)), p.utf8()));
            continue;
        }
        auto found = moved.constFind(old);
        if (found != moved.cend()) {
            offsets[i] = *found;
            continue;
        }
        offsets[i] = quint32(strings.size());
        moved.insert(old, offsets[i]);
        strings.append(axml.constData() + at, len);
    }
    // Needed before the header is cut out below: parsePool checks stringsStart against the offset
    // tables only when there are strings.
    if (p.stringCount == 0)
        return fail(reason, QStringLiteral("the string pool is empty"));
    // Keeps the styles behind the strings, and the chunk's end, on 4-byte boundaries, which
    // parsePool demands of its input; 10 bytes of strings become 12.
    while (strings.size() % 4)
        strings.append('\0');

    QByteArray styles;
    // Copied unchanged: the style offsets in the table count from the start of the styles area, so
    // they stay right when that area moves.
    if (p.styleCount)
        styles = axml.mid(p.start + p.stylesStart, p.size - p.stylesStart);

    QByteArray head = axml.mid(p.start, p.stringsStart); // header and both offset arrays
    for (quint32 i = 0; i < p.stringCount; ++i)
        put32(head, p.headerSize + 4 * i, offsets[i]);
    const quint32 newSize = quint32(head.size() + strings.size() + styles.size());
    // Byte 4 of the chunk holds its size and byte 24 the start of the styles. The start of the
    // strings at byte 20 stays valid, as the header and tables keep their length.
    put32(head, 4, newSize);
    if (p.styleCount)
        put32(head, 24, quint32(head.size() + strings.size()));

    QByteArray out;
    out.reserve(int(axml.size() - p.size + newSize));
    out.append(axml.constData(), p.start);
    out.append(head);
    out.append(strings);
    out.append(styles);
    out.append(axml.constData() + p.start + p.size, axml.size() - p.start - p.size);
    // The document's size field must follow the new length, or parsePool would refuse the result
    // on a second call.
    put32(out, 4, quint32(out.size()));
    axml = out;
    return true;
}

// The position counts in the data as it is now. ReplacePoolStrings shifts everything behind the
// pool when the pool's size changes, so an offset measured before such a call no longer fits after
// it. In 100 bytes the last position accepted is 96.
bool WriteUInt32At(QByteArray &data, qint64 position, quint32 value, QString *reason)
{
    if (position < 0 || position + 4 > data.size())
        return fail(reason, QStringLiteral("the version code offset %1 lies outside the %2 bytes of the file")
                                .arg(position)
                                .arg(data.size()));
    put32(data, position, value);
    return true;
}

namespace {

constexpr quint16 kStartElementType = 0x0102;
constexpr quint16 kEndElementType = 0x0103;
constexpr quint16 kCdataType = 0x0104;
constexpr quint8 kTypeString = 0x03;
constexpr quint8 kTypeBoolean = 0x12;
constexpr quint32 kNone = 0xffffffffu;

void append16(QByteArray &d, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    d.append(b, 2);
}

void append32(QByteArray &d, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    d.append(b, 4);
}

// A document written the way aapt compiles one: a UTF-16 string pool, then the element tree.
// Attributes here carry no namespace and no resource id, so no resource map is needed.
class BinaryXmlWriter
{
public:
    // Answers the pool index of text, adding it on first use. Equal texts share one index, and an
    // index once given never changes, so nodes can store it at once.
    quint32 string(const QString &text)
    {
        const int at = fStrings.indexOf(text);
        if (at >= 0)
            return quint32(at);
        fStrings << text;
        return quint32(fStrings.size() - 1);
    }

    struct BoolAttr {
        QString name;
        bool value;
    };

    // Opens an element; the caller must close it with end under the same name, as nesting is not
    // tracked here.
    void start(const QString &name, const QList<BoolAttr> &attrs = {})
    {
        // The size is announced before the body is written, so it must match the appends below: 16
        // for the node header, 20 for the fixed part and 20 for each attribute. One attribute
        // makes 56 bytes.
        node(kStartElementType, 16 + 20 + 20 * attrs.size());
        append32(fTree, kNone);
        append32(fTree, string(name));
        // Counted from the start of the element's fixed part, behind the 16-byte node header, so
        // 20 means the attributes follow that part directly.
        append16(fTree, 20); // attributeStart
        append16(fTree, 20); // attributeSize
        append16(fTree, quint16(attrs.size()));
        append16(fTree, 0); // id, class and style attribute indices: none
        append16(fTree, 0);
        append16(fTree, 0);
        for (const BoolAttr &a : attrs) {
            append32(fTree, kNone);
            append32(fTree, string(a.name));
            // The value is stored twice, as text in the pool and as a typed value behind it; both
            // must say the same.
            append32(fTree, string(a.value ? QStringLiteral("true") : QStringLiteral("false")));
            // The typed value's own size: two bytes for this field, a zero byte, the type byte and
            // four bytes of data.
            append16(fTree, 8);
            fTree.append(char(0));
            fTree.append(char(kTypeBoolean));
            // True is written as all bits set, the binary format's usual form, not as 1.
            append32(fTree, a.value ? 0xffffffffu : 0u);
        }
    }

    void text(const QString &value)
    {
        node(kCdataType, 16 + 12);
        append32(fTree, string(value));
        append16(fTree, 8);
        fTree.append(char(0));
        fTree.append(char(kTypeString));
        append32(fTree, string(value));
    }

    void end(const QString &name)
    {
        node(kEndElementType, 16 + 8);
        append32(fTree, kNone);
        append32(fTree, string(name));
    }

    // Assembles the file from what was collected. It changes nothing in the writer, but it should
    // come after the last end, since nodes still open are not closed here.
    QByteArray document() const
    {
        QByteArray offsets, chars;
        for (const QString &s : fStrings) {
            // The offset is noted before the entry is appended, so it points to the length prefix.
            // "ab" takes 8 bytes: two for the length, four for the characters and two for the
            // zero.
            append32(offsets, quint32(chars.size()));
            append16(chars, quint16(s.size()));
            for (QChar c : s)
                append16(chars, c.unicode());
            append16(chars, 0);
        }
        while (chars.size() % 4)
            chars.append(char(0));
        QByteArray pool;
        append16(pool, kStringPoolType);
        append16(pool, kPoolHeaderSize);
        append32(pool, quint32(kPoolHeaderSize + offsets.size() + chars.size()));
        append32(pool, quint32(fStrings.size()));
        append32(pool, 0); // styles
        append32(pool, 0); // flags: UTF-16
        append32(pool, quint32(kPoolHeaderSize + offsets.size()));
        append32(pool, 0);
        pool += offsets + chars;
        QByteArray doc;
        append16(doc, kXmlType);
        append16(doc, 8);
        append32(doc, quint32(8 + pool.size() + fTree.size()));
        return doc + pool + fTree;
    }

private:
    // Writes the 16 bytes that begin every tree node. size covers the whole node, these bytes
    // included.
    void node(quint16 type, int size)
    {
        append16(fTree, type);
        append16(fTree, 16);
        append32(fTree, quint32(size));
        // There is no source text to take line numbers from, so the nodes are numbered from 1 in
        // the order written.
        append32(fTree, ++fLine);
        append32(fTree, kNone); // comment
    }

    QStringList fStrings;
    QByteArray fTree;
    quint32 fLine = 0;
};

} // namespace

// The calls below must nest like the elements they stand for. Without hosts the result has four
// pool strings and a tree of 36 + 56 + 24 + 24 = 140 bytes.
QByteArray CompileNetworkSecurityConfig(const QStringList &cleartextHosts)
{
    const QString cleartext = QStringLiteral("cleartextTrafficPermitted");
    BinaryXmlWriter w;
    w.start(QStringLiteral("network-security-config"));
    w.start(QStringLiteral("base-config"), {{cleartext, false}});
    w.end(QStringLiteral("base-config"));
    // An empty list must not leave an element without any domain in it.
    if (!cleartextHosts.isEmpty()) {
        w.start(QStringLiteral("domain-config"), {{cleartext, true}});
        for (const QString &host : cleartextHosts) {
            w.start(QStringLiteral("domain"), {{QStringLiteral("includeSubdomains"), false}});
            // The host goes in exactly as given; a host listed twice yields two elements that
            // share one pool string.
            w.text(host);
            w.end(QStringLiteral("domain"));
        }
        w.end(QStringLiteral("domain-config"));
    }
    w.end(QStringLiteral("network-security-config"));
    return w.document();
}

} // namespace manifest
