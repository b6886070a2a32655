#include "uNaturalSort.h"

#include <algorithm>

namespace {

// Compares runs of digits by their value and everything else ignoring case. Written out
// rather than left to a collator: the system collator may not know numeric order (it does
// not in the C locale), and page order must not depend on the locale.
int CompareNaturally(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int iEnd = i;
            int jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit())
                ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit())
                ++jEnd;
            // Leading zeros do not change a number.
            int iStart = i;
            int jStart = j;
            while (iStart < iEnd - 1 && a[iStart] == QLatin1Char('0'))
                ++iStart;
            while (jStart < jEnd - 1 && b[jStart] == QLatin1Char('0'))
                ++jStart;
            const int lengthDiff = (iEnd - iStart) - (jEnd - jStart);
            if (lengthDiff != 0)
                return lengthDiff;
            const int c = QStringView(a).mid(iStart, iEnd - iStart).compare(QStringView(b).mid(jStart, jEnd - jStart));
            if (c != 0)
                return c;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca.unicode() < cb.unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    return (a.size() - i) - (b.size() - j);
}

} // namespace

void SortNaturally(QStringList& names)
{
    // Names equal but for case or leading zeros still get one fixed order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = CompareNaturally(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}
