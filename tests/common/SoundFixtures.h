// Small sound files made in code: a PCM WAV and an MPEG-1 Layer III file of silent frames.
#pragma once

#include <QByteArray>
#include <QtEndian>

// Mono 16-bit PCM at 8 kHz, `ms` milliseconds of silence.
inline QByteArray SilentWav(int ms = 200)
{
    const quint32 rate = 8000, samples = rate * quint32(ms) / 1000, data = samples * 2;
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    out.append(QByteArray(int(data), '\0'));
    return out;
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: each 417-byte frame is a header and zero side
// information, which decoders play as silence.
inline QByteArray SilentMp3(int frames = 40)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    QByteArray out;
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}
