/*
 * Reads integers from text, with three answers to bad input. leadingNumber takes the decimal
 * digits at the front, ignores what follows and clamps to the int range. wholeNumber and
 * strictNumber share parseWhole, which wants the entire text to be one number; the first gives 0
 * on failure, the second raises AppError.
 */
#include "platform/base/numbers.h"

#include "platform/base/errors.h"

#include <limits>
#include <optional>

namespace numbers {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

int saturate(long long value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::optional<int> parseWhole(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        // The prefix is consumed, so 0x alone has no digits and fails below, while a single 0 is
        // read as decimal.
        base = 16;
        i += 2;
    }
    const qsizetype digitsStart = i;
    unsigned long long value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - '0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - 'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - 'A' + 10;
        else
            break;
        value = value * base + digit;
        // Checked after each digit, so value fits 32 bits before the next multiplication and
        // cannot overflow its 64.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (i == digitsStart)
        return std::nullopt;
    while (i < n && isBlank(text.at(i)))
        ++i;
    if (i != n)
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal covers the full 32-bit pattern, as colour values are written that way.
        const auto bits = static_cast<quint32>(value);
        const int v = static_cast<int>(bits);
        return negative ? -v : v;
    }
    const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    // 4294967295 passes the check in the loop and fails here; -2147483648 is still accepted.
    if (signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

} // namespace

int leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // Further digits are skipped once the value reaches 2^40. It is then already past the int
        // range, so saturate gives the same limit, and long long cannot overflow however long the
        // text is.
        if (value < (1LL << 40))
            value = value * 10 + (text.at(i).unicode() - '0');
    }
    return saturate(negative ? -value : value);
}

int wholeNumber(const QString &text)
{
    // The result 0 stands both for a written zero and for text that is no number.
    return parseWhole(text).value_or(0);
}

int strictNumber(const QString &text)
{
    if (const auto value = parseWhole(text))
        return *value;
    throw AppError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(text));
}

} // namespace numbers
