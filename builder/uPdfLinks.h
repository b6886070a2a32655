// The request and response files through which a build asks the PDF library for the link
// areas of PDF pages and for the app's search file.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct TLinkRequest {
    qint32 pageIndex = 0; // 0-based position of the page in the magazine
    QString pdfFile;
    qint32 pdfIndex = 0; // 0-based page of the PDF
};

struct TLinkResponse {
    qint32 pageIndex = 0;
    double left = 0; // fractions of the page size, from the top-left corner
    double top = 0;
    double width = 0;
    double height = 0;
    qint32 linkType = 0; // 0 a page of the same PDF (linkValue: 1-based page number), 1 a web address
    QString linkValue;
};

struct TSearchRequest {
    QString searchText;
    QString pdfFile; // empty for a page that is not from a PDF
    qint32 pdfIndex = 0;
};

using TLinkRequestList = std::vector<TLinkRequest>;
using TLinkResponseList = std::vector<TLinkResponse>;
using TSearchRequestList = std::vector<TSearchRequest>;

// Writes the link request file (root "pages", one "page" per request), replacing an old one;
// an empty list writes the empty root. Throws QbError when the file cannot be written.
void WriteLinkRequest(const TLinkRequestList &requests, const QString &path);

// The links of a response file. A missing file, one that does not parse, or a link whose
// numbers are missing or not numbers gives no links at all. Numbers are read with a point as
// decimal separator whatever the user's locale.
void ReadLinkResponse(const QString &path, TLinkResponseList &links);

// Deletes an old search request file, then writes one for a non-empty list. Throws QbError
// when the file cannot be written.
void WriteSearchRequest(const TSearchRequestList &requests, const QString &path);

// A page fraction as the app reads it: rounded to six decimals (ties to even), always a point
// and six digits; magnitudes below 0.0001 are written "0.000000".
QString FormatCoordinate(double value);
