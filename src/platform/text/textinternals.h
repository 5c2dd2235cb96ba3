#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QTextBlock;
class QTextDocument;

// The few places where the editor's layout reaches into Qt's private text classes (Debian's
// qt6-base-private-dev, matching the Qt it runs with). Public API offers neither a look at the
// text of a range without a QTextCursor, which asks the layout about lines while it is being
// told of a change, nor a way to keep QTextCursor from laying out a whole paragraph of millions
// of characters in one QTextLayout to find the line of a position.
namespace textinternals {

// The text of the document in [from, to) and, when formats is given, its character formats as
// ranges relative to from. Block separators count as characters.
QString text(const QTextDocument *document, int from, int to, QList<QTextLayout::FormatRange> *formats = nullptr);

// Gives the block's own QTextLayout the block's text, which must be what QTextBlock::text()
// gives, without itemizing or laying it out. The layout keeps no lines, so QTextCursor and
// QTextEdit find no line for a position in it instead of itemizing the whole paragraph each time
// they look. Call it again after every change to the block: Qt drops the text with its layout
// data then.
void keepUnlaid(const QTextBlock &block, const QString &text);

// Drops the shaped glyphs a block's QTextLayout keeps (with its cache enabled); its lines stay.
void dropGlyphs(const QTextBlock &block);

// Whether the block has a QTextLayout yet (QTextBlock::layout() makes one when asked).
bool hasLayout(const QTextBlock &block);
// Deletes the block's QTextLayout, unless it holds a composition; QTextBlock::layout() makes a
// new one, without lines, when one is asked for again. A QTextLayout with its engine costs some
// hundred bytes, more than an empty paragraph's own data.
bool dropLayout(const QTextBlock &block);

} // namespace textinternals
