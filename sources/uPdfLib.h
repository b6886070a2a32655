#pragma once
// The PDF library: password test, page count, link areas and page texts, on poppler.
// The two parse functions talk through request and response files in the temporary work
// folder, so the builder does not depend on how the PDF is read.

#include <QList>
#include <QSizeF>
#include <QString>

class QImage;

// True when the document opens with the password; a null password tries none.
// A damaged file or one that is not a PDF never opens.
bool PDF_CheckPassword(const QString& pdfPath, const QString* password = nullptr);

// Page count of the document opened with the password (empty when none is needed);
// 0 when it does not open.
int PDF_GetPageCount(const QString& pdfPath, const QString& password);

// Size of the document's first page in points (1/72 inch); empty when it cannot be read (no
// PDF, or one whose pages need the password).
QSizeF PDF_GetPageSize(const QString& pdfPath);

// The page (counted from 0) drawn on white paper, antialiased, its longer side longSide pixels;
// null when the file does not open without a password or has no such page.
QImage PDF_RenderPage(const QString& pdfPath, int pdfIndex, int longSide);

// True when the file is a PDF at all, protected or not; false for a damaged, empty or
// non-PDF file, which no password can open.
bool PDF_IsPdfFile(const QString& pdfPath);

// Reads the link request file (root "pages", children "page" with pageIndex, pdfFile,
// pdfIndex) and writes the response file: one "page" element per link with pageIndex,
// linkType (0 page of the same PDF, 1 web address), left, top, width, height as fractions
// of the page from its top-left corner, and the link value as text (the 1-based page number
// or the address). True when the response file was written.
bool PDF_ParsePageLinks(const QString& requestPath, const QString& responsePath);

// Reads the search request file (root "pages", children "page" with the search text as
// text and pdfFile, pdfIndex) and writes the search file: root "search", one "page" per
// request entry with its 0-based "index" and the search text, followed for a PDF page by a
// line break and the text of that page. True when the search file was written.
bool PDF_ParseSearchText(const QString& requestPath, const QString& outputPath);

// One entry of a PDF's outline (its bookmarks), in document order, children after their parent.
struct PdfOutlineEntry {
    QString title;
    int level = 0; // 0 for top-level entries
    int pageNumber = 0; // 1-based page the entry goes to
};

// The outline of the document; entries that go to no page of the document (web addresses,
// other files) are left out. Empty when the file does not open or has no outline.
QList<PdfOutlineEntry> PDF_ReadOutline(const QString& pdfPath);
