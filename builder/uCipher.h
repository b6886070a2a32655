// The template code file's cipher (RC4, symmetric) and digest (MD5 as 32 lower-case hex digits).
#pragma once

#include <QByteArray>
#include <QString>

namespace cipher {

// RC4 with the given key over data: the same call enciphers and deciphers.
QByteArray Rc4(const QByteArray &data, const QByteArray &key);

// MD5 of a whole file as 32 lower-case hexadecimal digits; empty when it cannot be read.
QString FileMd5Hex(const QString &path);

} // namespace cipher
