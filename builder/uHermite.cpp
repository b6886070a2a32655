#include "uHermite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double hermite(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// Contributions of source samples to each of dst target samples along one axis.
struct Contrib {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Contrib> contributions(int src, int dst)
{
    std::vector<Contrib> out(dst);
    const double scale = double(dst) / src;
    const double widen = scale < 1.0 ? 1.0 / scale : 1.0; // widen the filter when shrinking
    for (int i = 0; i < dst; ++i) {
        const double center = (i + 0.5) / scale - 0.5;
        int lo = int(std::floor(center - widen));
        int hi = int(std::ceil(center + widen));
        lo = std::max(lo, 0);
        hi = std::min(hi, src - 1);
        Contrib &c = out[i];
        c.first = lo;
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double w = hermite((center - j) / widen);
            c.weights.push_back(float(w));
            sum += w;
        }
        if (sum <= 0) { // only when the filter fell between samples: take the nearest one
            const int nearest = std::clamp(int(std::lround(center)), 0, src - 1);
            c.first = nearest;
            c.weights.assign(1, 1.0f);
        } else {
            for (float &w : c.weights)
                w = float(w / sum);
        }
    }
    return out;
}

} // namespace

QImage HermiteResize(const QImage &source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return QImage();
    // Opaque RGB32 already reads as premultiplied ARGB (its alpha byte is 0xff): no copy.
    const bool opaque = !source.hasAlphaChannel();
    const QImage src = opaque || source.format() == QImage::Format_ARGB32_Premultiplied
                           ? source.convertToFormat(opaque ? QImage::Format_RGB32 : source.format())
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const auto cx = contributions(sw, width);
    const auto cy = contributions(sh, height);

    // Horizontal pass into floats (4 channels), then vertical pass into the result. The
    // horizontal rows are kept only while a result row still needs them, in a ring as deep as
    // the vertical filter: a whole intermediate picture of floats (80 MB for a page photo)
    // would cost more in fresh memory than in filtering.
    size_t depth = 1;
    for (const Contrib &c : cy)
        depth = std::max(depth, c.weights.size());
    std::vector<float> ring(depth * width * 4);
    std::vector<int> rowIn(depth, -1); // the source row each ring slot holds
    auto filteredRow = [&](int y) -> const float * {
        float *out = &ring[size_t(y % int(depth)) * width * 4];
        if (rowIn[y % int(depth)] == y)
            return out;
        rowIn[y % int(depth)] = y;
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            const Contrib &c = cx[x];
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = line[c.first + int(k)];
                const float w = c.weights[k];
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            out[4 * x] = a;
            out[4 * x + 1] = r;
            out[4 * x + 2] = g;
            out[4 * x + 3] = b;
        }
        return out;
    };
    // Written in the result's own format: an opaque picture needs no conversion afterwards.
    QImage dst(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Hermite weights are never negative, so every sum lies in 0..255 but for rounding error.
    auto clampByte = [](float v) { return v <= 0.f ? 0 : v >= 255.f ? 255 : int(double(v) + 0.5); };
    std::vector<const float *> rows(depth);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(dst.scanLine(y));
        const Contrib &c = cy[y];
        for (size_t k = 0; k < c.weights.size(); ++k)
            rows[k] = filteredRow(c.first + int(k));
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const float *p = rows[k] + 4 * x;
                const float w = c.weights[k];
                a += w * p[0];
                r += w * p[1];
                g += w * p[2];
                b += w * p[3];
            }
            const int ai = clampByte(a);
            line[x] = qRgba(std::min(clampByte(r), ai), std::min(clampByte(g), ai), std::min(clampByte(b), ai), ai);
        }
    }
    return opaque ? dst : dst.convertToFormat(QImage::Format_ARGB32);
}
