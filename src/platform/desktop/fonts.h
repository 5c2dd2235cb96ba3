#pragma once

#include <QString>
#include <QStringList>

namespace fonts {

// Maps the Windows Japanese face names to the IPA faces for rendering while the names themselves
// are kept (ＭＳ ゴシック → IPAGothic, …). Call once before any widget exists.
void installJapaneseSubstitutions();
// The Windows face names drawn through substitutes.
QStringList substitutedFaceNames();
// The family name without the foundry Qt appends where several foundries make one family
// ("C059 [UKWN]" → "C059").
QString withoutFoundry(const QString &family);
// Every name fontconfig knows for the family of that name, the name itself first ("IPAGothic",
// "IPAゴシック"); the name alone when fontconfig has no such family.
QStringList familyNames(const QString &family);
// The name under which QFontDatabase::families() reports the family of that name (Qt reports the
// name of the user's language: "IPAゴシック" under a Japanese locale), or an empty text when it
// is not installed.
QString listedFamily(const QString &family);
// Every face the system reports, in the order reported, each name once and without its foundry,
// followed by the substituted Windows faces whose substitutes are installed.
QStringList installedFaceNames();

} // namespace fonts
