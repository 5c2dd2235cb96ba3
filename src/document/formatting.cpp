/*
 * Turns the text of the font-size box into a request the caller can act on, and sorts font names
 * for display.
 */
#include "document/formatting.h"

#include "platform/base/numbers.h"

#include <algorithm>

namespace formatting {

SizeRequest readSizeBox(const QString &text)
{
    const int n = numbers::leadingNumber(text);
    if (n == 0)
        return {SizeRequest::Kind::Ignore, 0};
    if (n < kMinFontSize)
        return {SizeRequest::Kind::OutOfRange, kMinFontSize};
    // Both limits are allowed sizes: 1638 is applied, while 1639 comes back as OutOfRange with
    // 1638.
    if (n > kMaxFontSize)
        return {SizeRequest::Kind::OutOfRange, kMaxFontSize};
    return {SizeRequest::Kind::Apply, n};
}

QStringList sortedFaceNames(QStringList reported)
{
    std::stable_sort(reported.begin(), reported.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return reported;
}

} // namespace formatting
