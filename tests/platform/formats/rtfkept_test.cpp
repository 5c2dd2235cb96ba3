/*
 * Reads RTF into a QTextDocument with rtf::read, writes it out with rtf::write, and checks that
 * footnotes, fields, bookmarks, breaks and header tables come back where they stood. What sits in
 * the text is held as one object character whose format carries a mark; what belongs to the
 * document as a whole is reached through rtf::kept::documentParts. Most checks go round twice,
 * file to document to bytes to document, so that a second save can be compared with the first. The
 * last test has LibreOffice convert the fixtures and their saved copies and compares what it found
 * in each.
 */
#include "platform/formats/rtf/keptgroups.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/textproperties.h"

#include "support/testdata.h"

#include "officeview.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace libreoffice;

QByteArray fixture(const char *name)
{
    return readFileBytes(testDataPath(QStringLiteral("rtf/kept/") + QLatin1String(name)));
}

// The document's text with each kept object shown as [its mark].
QString shown(const QTextDocument &doc)
{
    // Qt joins neighbouring characters of equal format into one fragment, so two identical marks
    // side by side arrive as a single fragment of length 2. The mark is therefore added once per
    // character; adding it once per fragment would hide a lost or doubled object.
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            out += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (rtf::kept::isKeptObject(fragment.charFormat())) {
                for (int i = 0; i < fragment.length(); ++i)
                    out += u'[' + fragment.charFormat().stringProperty(textproperty::KeptMark) + u']';
            } else {
                out += fragment.text();
            }
        }
    }
    return out;
}

// Gives the format of the first object with this mark, in document order. Without a match it
// returns an empty format, whose string properties are empty, so a caller comparing them with
// expected text fails instead of crashing.
QTextCharFormat objectAt(const QTextDocument &doc, const QString &mark)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (rtf::kept::isKeptObject(format) && format.stringProperty(textproperty::KeptMark) == mark)
                return format;
        }
    }
    return {};
}

// Braces of RTF that balance, escapes and binary data aside.
bool balanced(const QByteArray &rtf)
{
    // A backslash takes the next character with it, so in {a\}b} the middle brace is not counted
    // and the depth goes 1, 0. Stopping as soon as the depth drops below zero rejects }{, which a
    // plain count of both braces would accept.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

TEST(RtfKept, WhatIsNotShownIsWrittenBackAtItsPlace)
{
    // Each case gives a fixture, the text expected from shown() with marks in brackets, and pieces
    // of the saved file. The pieces are short on purpose of matching: they pin down the order and
    // the joins between parts, not the whole output.
    const struct {
        const char *file;
        const char16_t *shown;
        std::vector<const char *> written; // in this order in the written file
    } cases[] = {
        {"footnote.rtf",
         u"本文です[†]。\nSecond[†]",
         {"{\\info{\\title \\'8b\\'63", "{\\*\\company ACME}}", "\\paperw11906", "\\margb1701\\sectd",
          "{\\header \\pard\\plain \\f", "{\\footer", "\\'82\\'b7{\\super\\chftn}{\\footnote\\pard\\plain",
          "Second{\\super\\chftn}{\\footnote \\pard"}},
        {"hyperlink.rtf",
         u"詳しくは[〔]例のサイト[〕]を参照。\nMark [◇]bookmarked[◇] text[†].",
         {"{\\field{\\*\\fldinst HYPERLINK \"https://example.com/ja\" }{\\fldrslt ", "\\'97\\'e1", "}}",
          "{\\*\\bkmkstart here}bookmarked{\\*\\bkmkend here}", "{\\super\\chftn}{\\*\\footnote \\chftn\\pard"}},
        {"abiword_fldrslt.rtf",
         u"リンク：[〔]例のサイト[〕]を参照。",
         {"{\\field{\\*\\fldinst HYPERLINK \"http://www.example.org/\"}{\\*\\fldrslt ", "}}"}},
        {"ruby.rtf",
         u"これは[漢字]です。",
         {"{\\field{\\*\\fldinst { EQ \\\\* jc3", "\\\\o\\\\al(\\\\s\\\\up 10(", "{\\fldrslt {}}}"}},
        {"pages.rtf",
         u"一ページ目 蛍光ペン end.\n[¶]二ページ目\nLast of section one.\n[§]二つ目のセクション",
         {"{\\*\\datastore 0105", "\\paperw16838\\paperh11906\\landscape\\sectd\\lndscpsxn", "\\highlight",
          "end.\\page\r\n", "one.\\sect\\sectd\\sbkpage\\pgwsxn11906\\pghsxn16838{\\header \\pard\\plain\\f"}},
        // Style sheet and list tables in the header, where paragraphs name them by number.
        {"lists_libreoffice.rtf",
         u"第一章　はじめに\n本文の段落です。\n[1.]一つ目の項目\n[2.]二つ目の項目\n[1.]入れ子の項目\n[3.]三つ目の項目\n"
         u"[•]箇条書き\n節の見出し\n終わり。",
         {"{\\stylesheet{\\s0\\snext0", "Heading 2;}", "{\\*\\listtable{\\list\\listtemplateid1",
          "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}", "\\pard\\s1",
          "\\pard\\s29\\ls1\\ilvl0{\\listtext\\pard\\plain  1.\\tab}", "\\pard\\s29\\ls1\\ilvl1{\\listtext",
          "\\pard\\s29\\ls2\\ilvl0{\\listtext", "\\pard\\s2\\ilvl1\\outlinelevel1", "\\pard\\s29"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(fixture(c.file), doc));
        EXPECT_EQ(shown(doc), QString::fromUtf16(c.shown));
        const QByteArray written = rtf::write(doc);
        EXPECT_TRUE(balanced(written));
        // Each piece is looked for from where the last one was found, which is what enforces the
        // order. A missing piece gives -1 and fails, and qMax then leaves the start where it was,
        // so the later pieces are still checked against a sensible position. The search resumes at
        // the start of the last match, not its end, so two pieces may overlap.
        qsizetype from = 0;
        for (const char *part : c.written) {
            const qsizetype at = written.indexOf(part, from);
            EXPECT_GE(at, from) << part << "\n" << written.toStdString();
            from = qMax(from, at);
        }
        // Written again unchanged.
        QTextDocument again;
        // The second save is compared with the first, not with the fixture: writing may change the
        // form of a file once, but from then on it has to be stable. Comparing shown() as well
        // catches an object that was dropped or moved on the way.
        ASSERT_TRUE(rtf::read(written, again));
        EXPECT_EQ(shown(again), shown(doc));
        EXPECT_EQ(rtf::write(again), written);
    }
}

TEST(RtfKept, FontAndColourNumbersFollowTheWrittenTables)
{
    // The footer names Arial as \f1 of the file read; the written table has its own numbers.
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(fixture("footnote.rtf"), doc));
    const QByteArray written = rtf::write(doc);
    // The searched text is 23 characters long, from the brace to the f of \f, so footer + 23 is
    // the first digit of the font number. Just one digit is taken, which holds while the footer's
    // font number is below 10. If the footer says \f2, the font table must have Arial as \f2.
    const qsizetype footer = written.indexOf("{\\footer \\pard\\plain \\f");
    ASSERT_GE(footer, 0);
    const QByteArray number = written.mid(footer + 23, 1);
    EXPECT_TRUE(written.contains("{\\f" + number + "\\fnil\\fcharset0 Arial;}")) << written.toStdString();

    QTextDocument link;
    ASSERT_TRUE(rtf::read(fixture("hyperlink.rtf"), link));
    const QByteArray linkWritten = rtf::write(link);
    const QColor red = link.begin().begin().fragment().charFormat().foreground().color();
    EXPECT_TRUE(linkWritten.contains("\\red255\\green0\\blue0;")) << linkWritten.toStdString();
    (void)red;
}

TEST(RtfKept, VisibleTextOfFieldsRubyAndHighlight)
{
    QTextDocument abiword;
    ASSERT_TRUE(rtf::read(fixture("abiword_fldrslt.rtf"), abiword));
    QString text = abiword.toPlainText();
    // The start and the end of the link are object characters in the plain text. With them
    // removed, the field's result must join the text around it with nothing of the field's
    // instruction left over.
    text.remove(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(text, QStringLiteral("リンク：例のサイトを参照。"));

    QTextDocument ruby;
    ASSERT_TRUE(rtf::read(fixture("ruby.rtf"), ruby));
    // The object shows the base text, so that is its mark and the key to find it by; the reading
    // is held in a property of its own.
    const QTextCharFormat field = objectAt(ruby, QStringLiteral("漢字"));
    EXPECT_EQ(field.stringProperty(textproperty::KeptRuby), QStringLiteral("かんじ"));

    QTextDocument pages;
    ASSERT_TRUE(rtf::read(fixture("pages.rtf"), pages));
    const QTextBlock first = pages.begin();
    // Stays false when no fragment holds exactly this text, so the test also fails if the
    // highlighted words are split up or run together with their neighbours.
    bool highlighted = false;
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == QStringLiteral("蛍光ペン"))
            highlighted = it.fragment().charFormat().background().color() == QColor(255, 255, 0);
    }
    EXPECT_TRUE(highlighted);
    // The four blocks are the lines the first test expects for this fixture. The page break is an
    // object at the start of the second block and the section break one at the start of the
    // fourth.
    EXPECT_EQ(pages.blockCount(), 4); // \page is no paragraph of its own
}

TEST(RtfKept, SymbolFontsAreWrittenBackAsTheirBytes)
{
    // Wingdings' \'a7 is a square bullet; read as Windows Latin it shows as a stand-in, and a
    // byte Latin has no character for (\'81) keeps its byte; neither turns into Shift_JIS text.
    QTextDocument doc;
    // Taken as code page 932, \'81\'fc would be one two-byte character and \'a7 a half-width kana.
    // In the symbol font each byte stands alone: a7 becomes U+00A7, 81 becomes U+F081 (F000 plus
    // the byte) and fc becomes U+00FC. The a and b outside the group show that the font change
    // ends with it.
    ASSERT_TRUE(rtf::read("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fnil\\fcharset2 "
                          "Wingdings;}}\\f0 a{\\f1 \\'a7\\'81\\'fcJ}b}",
                          doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\u00A7\uF081\u00FCJb"));
    const QByteArray written = rtf::write(doc);
    // The bytes must also come out next to each other, including U+F081, which has to turn back
    // into \'81 and not into a Unicode escape.
    EXPECT_TRUE(written.contains("\\'a7\\'81\\'fcJ")) << written.toStdString();
    EXPECT_TRUE(written.contains("\\fcharset2 Wingdings;")) << written.toStdString();
}

TEST(RtfKept, AnObjectIsCutPastedDeletedAndUndoneAsOneCharacter)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(fixture("hyperlink.rtf"), doc));
    doc.setUndoRedoEnabled(true);
    const QString before = shown(doc);
    // The footnote at the end of the second paragraph goes to the start of the first.
    QTextCursor cursor(&doc);
    // An index into the plain text can serve as a cursor position here, because an object and a
    // paragraph end each count as one character in both.
    const int at = doc.toPlainText().lastIndexOf(QChar::ObjectReplacementCharacter);
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    const QTextDocumentFragment cut = cursor.selection();
    cursor.removeSelectedText();
    cursor.setPosition(0);
    cursor.insertFragment(cut);
    EXPECT_TRUE(shown(doc).startsWith(QStringLiteral("[†]詳しくは")));
    const QByteArray moved = rtf::write(doc);
    // If the footnote were gone, indexOf would give -1 and this comparison would still hold; the
    // check for >= 0 that follows rules that out.
    EXPECT_LT(moved.indexOf("{\\super\\chftn}{\\*\\footnote \\chftn"), moved.indexOf("\\'8f\\'da")); // 詳
    EXPECT_GE(moved.indexOf("{\\super\\chftn}{\\*\\footnote \\chftn"), 0);
    // Removing and inserting are two undo steps. The first undo takes back the insertion, the
    // second restores the footnote at its old place.
    doc.undo();
    doc.undo();
    EXPECT_EQ(shown(doc), before);

    // Deleting a field's start keeps the file whole: its end is left out, the text stays.
    QTextCursor start(&doc);
    // The first object is the opening half of the link. Its closing half is written as }}, so
    // writing that without the opening would close the document's own group early and cut off what
    // follows.
    start.setPosition(doc.toPlainText().indexOf(QChar::ObjectReplacementCharacter));
    start.deleteChar();
    const QByteArray written = rtf::write(doc);
    EXPECT_TRUE(balanced(written)) << written.toStdString();
    EXPECT_FALSE(written.contains("HYPERLINK"));
    QTextDocument back;
    ASSERT_TRUE(rtf::read(written, back));
    EXPECT_TRUE(back.toPlainText().contains(QStringLiteral("例のサイトを参照。")));
}

TEST(RtfKept, AGroupCutShortByTheFileEndIsNotKept)
{
    // Its bytes could end inside an escape (\ before the missing brace) or binary data.
    for (const QByteArray &rtf : {QByteArray("{\\rtf1 a{\\header x\\"), QByteArray("{\\rtf1 a{\\footnote \\bin9 x")}) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(rtf, doc));
        const QByteArray written = rtf::write(doc);
        EXPECT_TRUE(balanced(written)) << written.toStdString();
        EXPECT_FALSE(written.contains("header") || written.contains("footnote")) << written.toStdString();
    }
}

TEST(RtfKept, APlainDocumentKeepsNothingOfTheLastFile)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(fixture("footnote.rtf"), doc));
    // Makes sure there was something to forget; otherwise the check after the second read would
    // pass for a reader that keeps nothing at all.
    ASSERT_FALSE(rtf::kept::documentParts(doc).isEmpty());
    ASSERT_TRUE(rtf::read("{\\rtf1 plain}", doc));
    EXPECT_TRUE(rtf::kept::documentParts(doc).isEmpty());
    ASSERT_TRUE(rtf::read(fixture("footnote.rtf"), doc));
    // Here the content is replaced through Qt and not by the reader, so the writer's output is
    // what shows whether the old parts are gone.
    doc.setPlainText(QStringLiteral("text"));
    EXPECT_FALSE(rtf::write(doc).contains("\\info"));
}

// ---- LibreOffice ---------------------------------------------------------------------------

TEST(RtfLibreOffice, KeptPartsShowTheSameAfterASave)
{
    if (office().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    std::cout << "[ LibreOffice ] " << office().toStdString() << std::endl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What LibreOffice must find in each, besides finding the same in the file and its copy.
    const struct {
        QString name;
        QStringList seen;
    } files[] = {
        {"footnote",
         {"dc:title=議事録", "meta:initial-creator=Hanako", "<style:header>社外秘", "<style:footer>Page footer",
          "本文です[note:注の本文]。", "Second[note:Another note.]"}},
        {"hyperlink",
         {"詳しくは[link:https://example.com/ja:例のサイト]を参照。", "[bookmark:here]", "[note:LibreOffice note]"}},
        {"abiword_fldrslt", {"リンク：[link:http://www.example.org/:例のサイト]を参照。"}},
        {"ruby", {"[ruby:かんじ]"}},
        {"pages", {"蛍光ペン", "[page]二ページ目", "Second header"}},
        {"lists_libreoffice",
         {"[Heading_20_1]第一章", "[list 1.:1]一つ目の項目", "[list 1.:1]二つ目の項目", "[list 1.:2]入れ子の項目",
          "[list 1.:1]三つ目の項目", "[list •:1]箇条書き", "[Heading_20_2]節の見出し"}},
    };
    QStringList names;
    for (const auto &file : files)
        names << file.name;
    QStringList inputs;
    for (const QString &name : names) {
        const QByteArray original = fixture(qPrintable(name + QStringLiteral(".rtf")));
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(original, doc));
        writeFileBytes(dir.filePath(name + QStringLiteral(".rtf")), original);
        writeFileBytes(dir.filePath(name + QStringLiteral("-saved.rtf")), rtf::write(doc));
        inputs << dir.filePath(name + QStringLiteral(".rtf")) << dir.filePath(name + QStringLiteral("-saved.rtf"));
    }
    // One start of LibreOffice for all of them: each start costs many seconds.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // A profile inside the temporary directory keeps the run apart from the user's settings and
    // from a LibreOffice that is already open. Both versions of each file go in together, so six
    // names make twelve inputs.
    process.start(office(), QStringList{"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"),
                                        "--convert-to", "fodt", "--outdir", dir.filePath("out")}
                                << inputs);
    ASSERT_TRUE(process.waitForFinished(300000)) << "LibreOffice did not finish";
    for (const auto &file : files) {
        const QString &name = file.name;
        SCOPED_TRACE(name.toStdString());
        const QStringList original = summary(readFileBytes(dir.filePath("out/" + name + ".fodt")));
        const QStringList saved = summary(readFileBytes(dir.filePath("out/" + name + "-saved.fodt")));
        // An empty result means there was no usable conversion, and the process's error output
        // says more than a failed comparison. A missing saved copy shows up in the comparison at
        // the end of the loop.
        ASSERT_FALSE(original.isEmpty()) << process.readAllStandardError().toStdString();
        // Blanks aside: where LibreOffice writes a blank as <text:s/> is its own affair.
        const QString all = saved.join(u'\n');
        for (const QString &seen : file.seen)
            EXPECT_TRUE(QString(all).remove(u' ').contains(QString(seen).remove(u' ')))
                << seen.toStdString() << " not in\n"
                << all.toStdString();
        // The attribute value is left without its closing quote, so a style name that goes on
        // after the font's name matches too.
        if (name == QLatin1String("footnote")) {
            // Japanese text keeps its face in LibreOffice, which takes it from \dbch\af only.
            EXPECT_TRUE(readFileBytes(dir.filePath("out/" + name + "-saved.fodt"))
                            .contains(QStringLiteral("style:font-name-asian=\"ＭＳ 明朝").toUtf8()));
        }
        // Unlike the search above, this comparison counts blanks. It also carries the expected
        // strings over to the original, since they were looked for in the saved copy alone.
        EXPECT_EQ(saved, original) << "original:\n"
                                   << original.join(u'\n').toStdString() << "\nsaved:\n"
                                   << saved.join(u'\n').toStdString();
    }
}

} // namespace
