/*
 * Runs a keyed byte stream over data of any length and reduces a file to a hex digest; the
 * functions share no state.
 */
#include "uCipher.h"

#include <QCryptographicHash>
#include <QFile>

#include <array>
#include <utility>

namespace cipher {

QByteArray Rc4(const QByteArray &data, const QByteArray &key)
{
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    // An empty key leaves the table in counting order, and key.size() is never a zero divisor.
    if (!key.isEmpty()) {
        quint8 j = 0;
        for (int i = 0; i < 256; ++i) {
            // quint8 wraps at 256: 200 + 100 gives 44, a valid index.
            j = quint8(j + s[i] + quint8(key[i % key.size()]));
            std::swap(s[i], s[j]);
        }
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    const char *in = data.constData();
    char *o = out.data();
    quint8 i = 0, j = 0;
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = quint8(i + 1);
        j = quint8(j + s[i]);
        std::swap(s[i], s[j]);
        o[n] = char(quint8(in[n]) ^ s[quint8(s[i] + s[j])]);
    }
    return out;
}

QString FileMd5Hex(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // False on a read error, so no digest of half a file is returned.
    if (!hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace cipher
