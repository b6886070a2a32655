#include "uPageRules.h"

#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

// One Up (Down) pass over the selected rows; false when nothing could move.
bool MoveOnce(bool up, QList<int> &selected, int count, std::vector<TMoveStep> &steps)
{
    bool moved = false;
    std::sort(selected.begin(), selected.end());
    if (up) {
        for (int &row : selected) {
            if (row - 1 < 0)
                continue;
            steps.push_back({row, row - 1});
            --row;
            moved = true;
        }
    } else {
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            if (*it + 1 >= count)
                continue;
            steps.push_back({*it, *it + 1});
            ++*it;
            moved = true;
        }
    }
    return moved;
}

} // namespace

std::vector<TMoveStep> PlanPageMoves(TPageMove move, QList<int> &selected, int count)
{
    std::vector<TMoveStep> steps;
    selected.erase(
        std::remove_if(selected.begin(), selected.end(), [count](int row) { return row < 0 || row >= count; }),
        selected.end());
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.isEmpty())
        return steps;
    switch (move) {
    case TPageMove::Up:
        if (selected.first() > 0)
            MoveOnce(true, selected, count, steps);
        break;
    case TPageMove::Down:
        if (selected.last() < count - 1)
            MoveOnce(false, selected, count, steps);
        break;
    case TPageMove::First:
        while (selected.first() > 0 && MoveOnce(true, selected, count, steps)) { }
        break;
    case TPageMove::Last:
        while (selected.last() < count - 1 && MoveOnce(false, selected, count, steps)) { }
        break;
    }
    std::sort(selected.begin(), selected.end());
    return steps;
}

bool OffersSearchText(const TImageInfo *page)
{
    if (!page || page->resourceType() != kPageFromImage)
        return false;
    return QFileInfo(FileNamePart(page->resourceFile())).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive)
           != 0;
}

namespace {

// The zooms a step never jumps over, besides the view's own fit zooms.
QList<double> ZoomStops(const QList<double> &extra)
{
    QList<double> stops{10, 25, 50, 75, 100, 150, 200, 300, 400, 800, 1600};
    stops += extra;
    std::sort(stops.begin(), stops.end());
    return stops;
}

// Stops within a thousandth of the zoom count as reached, so a step from a stop leaves it.
constexpr double kSameZoom = 1.001;

} // namespace

double ZoomedIn(double zoom, const QList<double> &stops)
{
    double target = zoom * kZoomFactor;
    for (double stop : ZoomStops(stops))
        if (stop > zoom * kSameZoom && stop < target) {
            target = stop;
            break;
        }
    return qBound(kMinZoom, target, kMaxZoom);
}

double ZoomedOut(double zoom, const QList<double> &stops)
{
    double target = zoom / kZoomFactor;
    const QList<double> sorted = ZoomStops(stops);
    for (auto stop = sorted.crbegin(); stop != sorted.crend(); ++stop)
        if (*stop < zoom / kSameZoom && *stop > target) {
            target = *stop;
            break;
        }
    return qBound(kMinZoom, target, kMaxZoom);
}

QString ZoomLabel(double zoom)
{
    return FormatDecimal(1, 0, zoom) + QLatin1Char('%');
}

double FitZoom(int imageSize, int viewSize)
{
    if (imageSize <= 0 || viewSize <= 0)
        return 100;
    return 100.0 * viewSize / imageSize;
}

int RoundHalfEven(double value)
{
    // The default floating-point rounding mode is to nearest, ties to even.
    return int(std::nearbyint(value));
}

int TransparencyToAlpha(int transparency)
{
    // transparency x 2.55 = transparency x 255 / 100, done in integers so that the halves
    // (127.5, 76.5, 25.5) are exact and go to the even neighbour.
    const int t = std::clamp(transparency, 0, 100) * 255;
    int q = t / 100;
    const int r = t % 100;
    if (r > 50 || (r == 50 && (q % 2) != 0))
        ++q;
    return q;
}

bool IsReadablePicture(const QString &path)
{
    // Only the header is read, so checking a whole folder of scans stays quick.
    return QImageReader(path).canRead();
}

QString FileListText(const QStringList &paths, int limit)
{
    QStringList lines = paths.mid(0, limit);
    if (paths.size() > limit)
        lines << Msg(248, int(paths.size() - limit));
    return lines.join(QLatin1Char('\n'));
}
