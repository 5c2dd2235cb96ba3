/*
 * Builds synthetic RTF and plain-text documents in memory and can write them to disk. The RTF
 * builders start from one shared header and append body text until a size or count is reached,
 * then close the group. The two random builders draw from one word list with a seeded generator,
 * so equal arguments give equal bytes. Size targets are tested before each append, so a result
 * runs slightly past them.
 */
#include "corpus.h"

#include "platform/encoding/codec.h"

#include <QFile>
#include <QStringList>

#include <iterator>
#include <random>

namespace corpus {
namespace {

const QString kWords =
    QStringLiteral("日本語 文書 表示 ソフト 予定 能力 東京 大阪 春夏秋冬 ひらがな カタカナ ｶﾀｶﾅ 漢字 試験 結果 "
                   "今日 明日 天気 晴れ 雨 会議 資料 作成 確認 変更 保存 読込 Quillora RTF 2024 年 月 日 、 。");

QStringList words()
{
    return kWords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArray escaped(const QString &word)
{
    QByteArray out;
    for (const char c : codec::toCp932(word)) {
        // Without the cast, a signed char would make 0x93 negative: it would pass the ASCII test
        // instead of becoming \'93.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

QByteArray header()
{
    // The fonts and colours defined here are what \f0, \f1 and \cf1 in japaneseRtf refer to. The
    // final blank ends \fs20; without it a first word of 2024 would be read as part of the size.
    return "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
           + escaped(QStringLiteral("ＭＳ Ｐゴシック")) + ";}{\\f1\\fnil\\fcharset128 "
           + escaped(QStringLiteral("ＭＳ 明朝"))
           + ";}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 ";
}

} // namespace

QByteArray japaneseRtf(qsizetype bytes, bool paragraphs, unsigned seed)
{
    const QStringList list = words();
    QList<QByteArray> escapedWords;
    for (const QString &w : list)
        escapedWords << escaped(w);
    QByteArray rtf = header();
    rtf.reserve(bytes + 4096);
    std::mt19937 rng(seed);
    const char *changes[] = {"\\b ",    "\\b0 ",   "\\i ",  "\\i0 ", "\\cf1 ", "\\cf0 ",
                             "\\fs24 ", "\\fs20 ", "\\f1 ", "\\f0 ", "\\ul ",  "\\ulnone "};
    int sinceChange = 0;
    int sincePar = 0;
    while (rtf.size() < bytes) {
        rtf += escapedWords[rng() % escapedWords.size()];
        // The limit is redrawn for each word, so a change comes after 3 to 6 words. These draws
        // share rng with the word picks, so reordering them alters the document a seed gives.
        if (++sinceChange >= 3 + static_cast<int>(rng() % 4)) {
            rtf += changes[rng() % std::size(changes)];
            sinceChange = 0;
        }
        if (paragraphs && ++sincePar >= 60) {
            rtf += "\\par\r\n";
            sincePar = 0;
        }
    }
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

QByteArray japaneseText(qsizetype bytes, unsigned seed)
{
    const QStringList list = words();
    std::mt19937 rng(seed);
    QByteArray out;
    out.reserve(bytes + 4096);
    while (out.size() < bytes) {
        QString line;
        for (int i = 0; i < 20; ++i)
            line += list[rng() % list.size()];
        out += codec::toCp932(line) + "\r\n";
    }
    return out;
}

QByteArray asciiBlobRtf(qsizetype bytes)
{
    QByteArray rtf = header();
    rtf.reserve(bytes + 64);
    while (rtf.size() < bytes)
        rtf += "ABCDEFGHIJ";
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

QByteArray japaneseLines(int lines)
{
    const QByteArray line = codec::toCp932(QStringLiteral("日本語の文書を表示するソフトの試験です。今日は晴れ。"))
                            + "\r\n";
    QByteArray out;
    out.reserve(line.size() * lines);
    for (int i = 0; i < lines; ++i)
        out += line;
    return out;
}

QByteArray asciiLines(qsizetype lines, int width)
{
    // Letters wrap after z, so width 28 ends in "zab". Width 0 skips the loop and leaves just the
    // line feed.
    QByteArray line(width, 'x');
    for (int i = 0; i < width; ++i)
        line[i] = char('a' + i % 26);
    line += '\n';
    QByteArray out;
    out.reserve(line.size() * lines);
    for (qsizetype i = 0; i < lines; ++i)
        out += line;
    return out;
}

QByteArray emptyParagraphsRtf(qsizetype count)
{
    QByteArray rtf = header();
    // "\par" with CR LF takes 6 bytes; the extra 16 cover the closing brace line.
    rtf.reserve(rtf.size() + count * 6 + 16);
    for (qsizetype i = 0; i < count; ++i)
        rtf += "\\par\r\n";
    rtf += "}\r\n";
    return rtf;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace corpus
