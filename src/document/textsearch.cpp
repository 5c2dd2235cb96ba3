/*
 * Searches text in one of two ways. When width matters, the work goes to QStringView's own indexOf
 * and lastIndexOf. Otherwise needle and text are both reduced to comparison units, one or two per
 * character, and matchAt compares them from each candidate position. The text is converted one
 * character at a time and never copied, so positions and lengths stay those of the original, and a
 * match can be longer or shorter than the needle.
 */
#include "document/textsearch.h"

#include <QChar>

#include <vector>

namespace textsearch {

namespace {

// Half-width katakana U+FF66..U+FF9D as their full-width letters.
constexpr char16_t kHalfKana[] = {u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー', u'ア',
                                  u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス',
                                  u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ',
                                  u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ',
                                  u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン'};

constexpr char16_t kVoicedMark = u'゛';
constexpr char16_t kSemiVoicedMark = u'゜';

// Voiced kana (full-width, both scripts) as base letter and mark.
int decomposeVoiced(char16_t c, char16_t out[2])
{
    // ガ..ド and ば..ぽ follow their base letters in the code table; ゔ/ヴ and the few others too.
    const auto voiced = [&](char16_t base, char16_t mark) {
        out[0] = base;
        out[1] = mark;
        return 2;
    };
    // Both scripts are tested as katakana, which lie 0x60 above the hiragana: が (U+304C) becomes ガ
    // (U+30AC). The base is still taken from c, so the result stays in its own script.
    const bool hiragana = c >= u'ぁ' && c <= u'ゖ';
    const char16_t k = hiragana ? char16_t(c + 0x60) : c; // the katakana of a hiragana
    // Plain and voiced letters alternate, so the voiced ones lie at even distances from ガ. The
    // small ッ between ヂ and ヅ shifts the order by one, hence the second range counted from ヅ.
    if ((k >= u'ガ' && k <= u'ヂ' && (k - u'ガ') % 2 == 0) || (k >= u'ヅ' && k <= u'ド' && (k - u'ヅ') % 2 == 0))
        return voiced(char16_t(c - 1), kVoicedMark);
    if (k >= u'バ' && k <= u'ポ') {
        // Here the letters come in threes, plain, voiced, semi-voiced: バ gives 1 and has its base
        // one back, パ gives 2 and has it two back, ヒ gives 3 % 3 = 0 and passes through.
        const int r = (k - u'ハ') % 3;
        if (r == 1)
            return voiced(char16_t(c - 1), kVoicedMark);
        if (r == 2)
            return voiced(char16_t(c - 2), kSemiVoicedMark);
    }
    if (c == u'ヴ')
        return voiced(u'ウ', kVoicedMark);
    if (c == u'ゔ')
        return voiced(u'う', kVoicedMark);
    if (c == u'ヷ' || c == u'ヸ' || c == u'ヹ' || c == u'ヺ') {
        constexpr char16_t bases[] = {u'ワ', u'ヰ', u'ヱ', u'ヲ'};
        return voiced(bases[c - u'ヷ'], kVoicedMark);
    }
    out[0] = c;
    return 1;
}

char16_t foldCase(char16_t c)
{
    return QChar::toCaseFolded(c);
}

bool needsUnits(const Options &options)
{
    return options.widthInsensitive;
}

int unitsOf(char16_t c, const Options &options, char16_t out[2])
{
    const int n = options.widthInsensitive ? widthUnits(c, out) : (out[0] = c, 1);
    if (!options.caseSensitive) {
        for (int i = 0; i < n; ++i)
            out[i] = foldCase(out[i]);
    }
    return n;
}

std::vector<char16_t> needleUnits(QStringView needle, const Options &options)
{
    std::vector<char16_t> result;
    result.reserve(size_t(needle.size()) * 2);
    for (QChar c : needle) {
        char16_t u[2];
        const int n = unitsOf(c.unicode(), options, u);
        result.insert(result.end(), u, u + n);
    }
    return result;
}

// The length of the match of the needle's units at i, or -1.
qsizetype matchAt(QStringView text, qsizetype i, const std::vector<char16_t> &needle, const Options &options)
{
    // k counts needle units and j text characters, which advance at different rates. For the
    // needle ガ (カ and the mark) the text ガ gives both units in one character and length 1, while
    // ｶﾞ gives one unit each and length 2.
    size_t k = 0;
    qsizetype j = i;
    while (k < needle.size()) {
        if (j >= text.size())
            return -1;
        char16_t u[2];
        const int n = unitsOf(text[j].unicode(), options, u);
        if (k + size_t(n) > needle.size())
            return -1; // a voiced letter where the needle ends with its base letter
        for (int m = 0; m < n; ++m) {
            if (u[m] != needle[k + size_t(m)])
                return -1;
        }
        k += size_t(n);
        ++j;
    }
    return j - i;
}

Qt::CaseSensitivity sensitivity(const Options &options)
{
    return options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace

int widthUnits(char16_t c, char16_t out[2])
{
    if (c >= 0xFF01 && c <= 0xFF5E) {
        // ａ (U+FF41) less 0xFEE0 is a (U+0061).
        out[0] = char16_t(c - 0xFEE0);
        return 1;
    }
    if (c == 0x3000) {
        out[0] = u' ';
        return 1;
    }
    if (c >= 0xFF66 && c <= 0xFF9D) {
        // ｶ (U+FF76) is entry 16 of the table, カ.
        out[0] = kHalfKana[c - 0xFF66];
        return 1;
    }
    switch (c) {
    case 0xFF61: out[0] = u'。'; return 1;
    case 0xFF62: out[0] = u'「'; return 1;
    case 0xFF63: out[0] = u'」'; return 1;
    case 0xFF64: out[0] = u'、'; return 1;
    case 0xFF65: out[0] = u'・'; return 1;
    // The half-width and the combining marks compare as the full-width ones, so か followed by
    // U+3099 equals が.
    case 0xFF9E:
    case 0x3099: out[0] = kVoicedMark; return 1;
    case 0xFF9F:
    case 0x309A: out[0] = kSemiVoicedMark; return 1;
    default: break;
    }
    return decomposeVoiced(c, out);
}

Match findForward(QStringView text, QStringView needle, qsizetype from, const Options &options)
{
    if (needle.isEmpty() || from < 0 || from > text.size())
        return {};
    if (!needsUnits(options)) {
        const qsizetype at = text.indexOf(needle, from, sensitivity(options));
        return at < 0 ? Match{} : Match{at, needle.size()};
    }
    const std::vector<char16_t> units = needleUnits(needle, options);
    const char16_t first = units.front();
    for (qsizetype i = from; i < text.size(); ++i) {
        char16_t u[2];
        unitsOf(text[i].unicode(), options, u);
        if (u[0] != first)
            continue;
        if (const qsizetype length = matchAt(text, i, units, options); length > 0)
            return {i, length};
    }
    return {};
}

Match findBackward(QStringView text, QStringView needle, qsizetype from, const Options &options)
{
    // A match must start before from, so 0 leaves no position. A from beyond the end is clamped
    // below, where findForward finds nothing.
    if (needle.isEmpty() || from <= 0)
        return {};
    from = qMin(from, text.size());
    if (!needsUnits(options)) {
        // lastIndexOf looks for a match starting at or before its index.
        const qsizetype at = text.lastIndexOf(needle, from - 1, sensitivity(options));
        return at < 0 ? Match{} : Match{at, needle.size()};
    }
    const std::vector<char16_t> units = needleUnits(needle, options);
    const char16_t first = units.front();
    // Only the start must lie before from; the match itself may run past it.
    for (qsizetype i = from - 1; i >= 0; --i) {
        char16_t u[2];
        unitsOf(text[i].unicode(), options, u);
        if (u[0] != first)
            continue;
        if (const qsizetype length = matchAt(text, i, units, options); length > 0)
            return {i, length};
    }
    return {};
}

QList<Match> findAll(QStringView text, QStringView needle, const Options &options)
{
    QList<Match> matches;
    qsizetype from = 0;
    while (true) {
        const Match m = findForward(text, needle, from, options);
        if (!m.found())
            break;
        matches.append(m);
        // Goes on behind the match, so aa is found in aaaa at 0 and 2, not at 1. The minimum step
        // of 1 guarantees that the loop advances.
        from = m.position + qMax<qsizetype>(m.length, 1);
    }
    return matches;
}

} // namespace textsearch
