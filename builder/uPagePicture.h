#pragma once
// The picture of a magazine's first page, when that is a PDF page shipped whole: the app shows it
// at once, while pdf.js, a megabyte of script, is still loading on a slow phone, and pdf.js's
// drawing then takes its place.

#include <QString>

// The asset's name in the app; images.xml names it in the page's pictureSource.
inline constexpr char kFirstPagePicture[] = "pdfpage1.jpg";
// Sharp on a large phone (a 1440 x 3200 screen shows an A4 page about 1440 pixels wide).
inline constexpr int kPagePictureLongSide = 2048;
inline constexpr int kPagePictureQuality = 80;

// Draws the page (counted from 0) of the PDF with poppler and writes it as a JPEG at target, whole
// or not at all. With a cacheFolder, the picture is kept there between builds (the app preview
// writes the magazine again after every edit). False when the page cannot be drawn or written.
bool WritePdfPagePicture(const QString &pdfPath, int pdfIndex, const QString &target, const QString &cacheFolder);
