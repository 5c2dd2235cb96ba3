#pragma once

#include <QStringList>

namespace fonts {

// Maps the Windows Japanese face names to the IPA faces for rendering while the names themselves
// are kept (ＭＳ ゴシック → IPAGothic, …). Call once before any widget exists.
void installJapaneseSubstitutions();
// Every face the system reports, in the order reported, duplicates included.
QStringList installedFaceNames();

} // namespace fonts
