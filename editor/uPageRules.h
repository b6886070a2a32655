#pragma once
// Rules of the page strip and the page view that need no widget: the order the move commands
// produce, whether a page offers its search text, zoom steps and the zoom label, and the
// rounding the page view applies to object coordinates and transparency.

#include <QList>
#include <QString>

#include <vector>

class TImageInfo;

enum class TPageMove {
    First,
    Up,
    Down,
    Last
};

// One step of a move: the item at `from` goes to `to` (its row afterwards).
struct TMoveStep {
    int from = 0;
    int to = 0;
    bool operator==(const TMoveStep &other) const { return from == other.from && to == other.to; }
};

// The single-item moves that carry out a move command on the selected rows of a list of
// `count` items. Up takes the rows once and moves each, lowest first, one place up; Down the
// same from the highest. First and Last repeat Up or Down until the first (last) selected row
// reaches its end, so a move never pushes an item past either end. `selected` receives the
// rows of the selected items afterwards, sorted.
std::vector<TMoveStep> PlanPageMoves(TPageMove move, QList<int> &selected, int count);

// Whether the file's content is a picture this program can decode, whatever its name says.
bool IsReadablePicture(const QString &path);
// Names of files for a message: one per line, at most `limit` of them, then "(and N more)".
QString FileListText(const QStringList &paths, int limit = 15);

// Whether the "Text for search" tab is offered for a page: only pages made from an image
// file carry their own search text; PDF pages get theirs from the PDF.
bool OffersSearchText(const TImageInfo *page);

// Zoom of the page view, in percent (100 shows the page pixel for pixel). A step multiplies or
// divides by kZoomFactor, but stops at 100%, at the common stops and at the `stops` given (the
// view's fit zooms) on its way; the result stays within kMinZoom..kMaxZoom.
constexpr double kZoomFactor = 1.25;
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 3200;
double ZoomedIn(double zoom, const QList<double> &stops = {});
double ZoomedOut(double zoom, const QList<double> &stops = {});
// The zoom label: the integer part of the zoom (not rounded) followed by "%".
QString ZoomLabel(double zoom);
// The zoom at which `imageSize` pixels fill `viewSize` pixels; 100 for an empty image.
double FitZoom(int imageSize, int viewSize);

// Nearest integer, halves to the even neighbour (10.5 -> 10, 11.5 -> 12).
int RoundHalfEven(double value);
// View alpha (0..255) of an object transparency (0..100): transparency x 2.55, halves to even.
int TransparencyToAlpha(int transparency);
