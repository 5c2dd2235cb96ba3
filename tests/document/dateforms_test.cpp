/*
 * Checks the wording and order of the date texts built for one moment, and the era dates on both
 * sides of two era changes.
 */
#include "document/dateforms.h"

#include <gtest/gtest.h>

namespace {

TEST(DateForms, JapaneseEraFirstThenWesternYear)
{
    // The hour stays 9 in the Japanese forms but becomes 09 in the slashed one; minutes are padded
    // in both, and the seconds are dropped.
    const QStringList forms = dateforms::forms(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)));
    const QStringList expected = {QStringLiteral("令和8年12月16日"), QStringLiteral("令和8年12月16日 9時05分"),
                                  QStringLiteral("2026年12月16日"),  QStringLiteral("2026年12月16日 9時05分"),
                                  QStringLiteral("2026/12/16"),      QStringLiteral("2026/12/16 09:05")};
    EXPECT_EQ(forms, expected);
}

TEST(DateForms, EraChangesOnItsFirstDay)
{
    struct Case {
        QDate date;
        const char16_t *expected;
    };
    const Case cases[] = {
        {QDate(2019, 4, 30), u"平成31年4月30日"},
        {QDate(2019, 5, 1), u"令和元年5月1日"},
        {QDate(1989, 1, 7), u"昭和64年1月7日"},
        {QDate(1989, 1, 8), u"平成元年1月8日"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dateforms::eraDate(c.date), QString::fromUtf16(c.expected)) << c.date.toString().toStdString();
}

} // namespace
