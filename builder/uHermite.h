// Resizing with the Hermite filter (cubic with B = 0, C = 0, support 1), as page thumbnails use.
#pragma once

#include <QImage>

// The image resized to exactly width x height (aspect ratio not kept). Filtering happens on
// premultiplied colour, so transparent edges do not darken. A null image or size gives a null image.
QImage HermiteResize(const QImage &source, int width, int height);
