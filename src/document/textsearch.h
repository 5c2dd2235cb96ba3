#pragma once

#include <QList>
#include <QStringView>

// Finding text in the document's plain text, whose positions are the document's own. Runs on
// the whole text at once: a scan over a flat string is what keeps a 50 MB document answering.
namespace textsearch {

struct Options {
    bool caseSensitive = false;
    // Full-width and half-width forms are the same character: ａ = a, ｶ = カ, ｶﾞ = ガ.
    bool widthInsensitive = false;
};

struct Match {
    qsizetype position = -1;
    qsizetype length = 0;
    bool found() const { return position >= 0; }
    bool operator==(const Match &) const = default;
};

// The first match that starts at or after from.
Match findForward(QStringView text, QStringView needle, qsizetype from, const Options &options);
// The last match that starts before from.
Match findBackward(QStringView text, QStringView needle, qsizetype from, const Options &options);
// Every match, left to right, none overlapping the one before.
QList<Match> findAll(QStringView text, QStringView needle, const Options &options);

// The units a character compares as under the width option: half-width forms become full-width,
// voiced kana their base letter and mark. Gives 1 or 2 units.
int widthUnits(char16_t c, char16_t out[2]);

} // namespace textsearch
