/*
 * Fills Qt's font substitution table for four Japanese face names and lists the font families Qt
 * reports.
 */
#include "platform/fonts.h"

#include <QFont>
#include <QFontDatabase>

namespace fonts {

void installJapaneseSubstitutions()
{
    const struct { const char16_t *windows; const char *ipa; const char *fallback; } table[] = {
        {u"ＭＳ ゴシック", "IPAGothic", "IPAPGothic"},
        {u"ＭＳ Ｐゴシック", "IPAPGothic", "IPAGothic"},
        {u"ＭＳ 明朝", "IPAMincho", "IPAPMincho"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho", "IPAMincho"},
    };
    // The IPA face of the other pitch comes second, to be tried when the first is not installed.
    for (const auto &entry : table)
        QFont::insertSubstitutions(QString::fromUtf16(entry.windows),
                                   {QString::fromLatin1(entry.ipa), QString::fromLatin1(entry.fallback)});
}

QStringList installedFaceNames()
{
    return QFontDatabase::families();
}

} // namespace fonts
