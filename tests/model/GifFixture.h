#pragma once
// Writes small animated GIF files for the tests. Qt reads GIFs but cannot write them, so this
// is a minimal GIF89a encoder: a 4-colour palette and LZW data that sends a clear code after
// every two pixels, which keeps every code 3 bits wide in any decoder.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QList>
#include <QString>

namespace GifFixture {

class BitWriter
{
public:
    void put(int code, int width)
    {
        for (int i = 0; i < width; ++i) {
            if (code & (1 << i))
                fCurrent |= quint8(1 << fBits);
            if (++fBits == 8)
                flush();
        }
    }
    QByteArray finish()
    {
        if (fBits > 0)
            flush();
        return fBytes;
    }

private:
    void flush()
    {
        fBytes.append(char(fCurrent));
        fCurrent = 0;
        fBits = 0;
    }
    QByteArray fBytes;
    quint8 fCurrent = 0;
    int fBits = 0;
};

inline void PutWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// frames: one list of palette indexes (0..3) per frame, width x height each.
inline QByteArray Encode(int width, int height, const QList<QColor> &palette, const QList<QList<quint8>> &frames,
                         int delayCs = 10)
{
    QByteArray out("GIF89a");
    PutWord(out, width);
    PutWord(out, height);
    out.append(char(0x91)); // global colour table of 4 entries
    out.append(char(0)); // background colour
    out.append(char(0)); // aspect ratio
    for (int i = 0; i < 4; ++i) {
        const QColor c = palette.value(i, Qt::black);
        out.append(char(c.red()));
        out.append(char(c.green()));
        out.append(char(c.blue()));
    }
    // Loop forever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QList<quint8> &pixels : frames) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x04)); // dispose: leave in place, no transparency
        PutWord(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, width);
        PutWord(out, height);
        out.append(char(0));
        out.append(char(2)); // LZW minimum code size
        BitWriter bits;
        const int clear = 4, end = 5, codeWidth = 3;
        for (int i = 0; i < pixels.size(); ++i) {
            if (i % 2 == 0)
                bits.put(clear, codeWidth);
            bits.put(pixels.at(i) & 3, codeWidth);
        }
        bits.put(end, codeWidth);
        const QByteArray data = bits.finish();
        for (int pos = 0; pos < data.size(); pos += 255) {
            const QByteArray block = data.mid(pos, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

// A GIF whose frame k is filled with palette colour k % 4.
inline QByteArray SolidFrames(int frameCount, int width = 8, int height = 6)
{
    const QList<QColor> palette = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QList<QList<quint8>> frames;
    for (int k = 0; k < frameCount; ++k)
        frames.append(QList<quint8>(width * height, quint8(k % 4)));
    return Encode(width, height, palette, frames);
}

inline bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace GifFixture
