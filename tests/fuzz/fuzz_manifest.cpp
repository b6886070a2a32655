// The binary manifest patcher on arbitrary documents: it must refuse or patch, and a patched
// document must read back with the new string in place and every other string unchanged.
#include "uManifestPatch.h"

#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList before;
    QString reason;
    if (!manifest::ReadPoolStrings(input, &before, &reason))
        return 0;
    if (before.isEmpty())
        return 0;
    const int index = int(size % quint32(before.size()));
    const QString replacement = QStringLiteral("com.example.fuzz\u00e9\u4e2d") + QString::number(size);
    QByteArray patched = input;
    if (!manifest::ReplacePoolStrings(patched, {{index, replacement}}, &reason))
        return 0;
    QStringList after;
    if (!manifest::ReadPoolStrings(patched, &after, &reason))
        qFatal("patched document does not read back: %s", qPrintable(reason));
    if (after.size() != before.size() || after.at(index) != replacement)
        qFatal("patched document lost or misplaced the replacement");
    for (int i = 0; i < before.size(); ++i)
        if (i != index && after.at(i) != before.at(i))
            qFatal("string %d changed by a patch of string %d", i, index);
    QString bad;
    if (manifest::WriteUInt32At(patched, qint64(patched.size()) - 3, 1, &bad))
        qFatal("a write past the end was accepted");
    return 0;
}
