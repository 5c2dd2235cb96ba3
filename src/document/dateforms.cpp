/*
 * Turns one moment into the list of texts that can be inserted for it. The date goes through ICU
 * for the era form, while the Western forms are built from fixed patterns. When ICU fails, the two
 * era entries are left out, so the list holds four strings instead of six.
 */
#include "document/dateforms.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace dateforms {

QString eraDate(const QDate &date)
{
    UErrorCode status = U_ZERO_ERROR;
    // The day is given as a calendar date, so formatting runs in UTC and the zone cannot move it.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::GregorianCalendar gregorian(*utc, status);
    // A new calendar starts at the current moment; clearing it drops the time of day, which set()
    // would leave in place.
    gregorian.clear();
    // ICU counts months from 0, so December, 12 in QDate, goes in as 11.
    gregorian.set(date.year(), date.month() - 1, date.day());
    const UDate when = gregorian.getTime(status);
    const icu::Locale japanese("ja_JP@calendar=japanese");
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, japanese));
    if (U_FAILURE(status) || !format)
        return {};
    format->setTimeZone(*utc);
    icu::UnicodeString out;
    format->format(when, out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QStringList forms(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Only the minutes are padded: five past nine becomes 9時05分.
    const QString time = QStringLiteral("%1時%2分").arg(t.hour()).arg(t.minute(), 2, 10, QLatin1Char('0'));
    const QString era = eraDate(d);
    const QString western = QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    const QString slashes = d.toString(QStringLiteral("yyyy/MM/dd"));
    QStringList result;
    if (!era.isEmpty())
        result << era << era + QLatin1Char(' ') + time;
    result << western << western + QLatin1Char(' ') + time << slashes
           << slashes + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm"));
    return result;
}

} // namespace dateforms
