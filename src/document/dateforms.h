#pragma once

#include <QDateTime>
#include <QStringList>

// The forms 日付と時刻の挿入 offers for a moment: the Japanese era first (令和8年12月16日), then
// the Western year (2026年12月16日, 2026/12/16), each without and with the time.
namespace dateforms {

QStringList forms(const QDateTime &at);
// The date in the Japanese calendar's own words, its era's first year included (令和元年…);
// ICU knows the eras, so a new one needs no change here.
QString eraDate(const QDate &date);

} // namespace dateforms
