// The reader of the PDF library's link response file on arbitrary bytes.
#include "uPdfLinks.h"

#include "FuzzCommon.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("links.xml"), data, size);
    TLinkResponseList links;
    ReadLinkResponse(path, links);
    for (const TLinkResponse &link : links)
        FormatCoordinate(link.left + link.top + link.width + link.height);
    return 0;
}
