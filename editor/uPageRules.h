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

// Whether the "Text for search" tab is offered for a page: only pages made from an image
// file carry their own search text; PDF pages get theirs from the PDF.
bool OffersSearchText(const TImageInfo *page);

// Zoom of the page view, in percent (100 shows the page pixel for pixel).
constexpr double kZoomStep = 20;
double ZoomedIn(double zoom);
// zoom - 20, but 0 when that is below 0; a result of 0 or less must not be applied.
double ZoomedOut(double zoom);
// The zoom label: the integer part of the zoom (not rounded) followed by "%".
QString ZoomLabel(double zoom);
// The zoom at which `imageSize` pixels fill `viewSize` pixels; 100 for an empty image.
double FitZoom(int imageSize, int viewSize);

// Nearest integer, halves to the even neighbour (10.5 -> 10, 11.5 -> 12).
int RoundHalfEven(double value);
// View alpha (0..255) of an object transparency (0..100): transparency x 2.55, halves to even.
int TransparencyToAlpha(int transparency);
