/*
 * Counts the characters and blanks of a text document and keeps the result current while it is
 * edited. One count is held per paragraph, in document order, along with their sum. A change
 * recounts only the paragraphs it touched, and falls back to a full count when the kept list does
 * not fit the document. Counts for part of the text reuse the kept entries for the whole
 * paragraphs inside it.
 */
#include "document/charactercount.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CharacterCount::CharacterCount(QObject *parent) : QObject(parent) {}

// Counts code points, not UTF-16 units. A blank is counted in both fields: "A", a space and one
// surrogate pair are four units, giving 3 characters and 1 blank.
CharacterCount::Counts CharacterCount::of(QStringView text)
{
    Counts counts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        // Selected text has separators between paragraphs, while a block's own text has none.
        // Skipping them makes both ways of counting in range agree.
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case QChar::LineFeed:
        case QChar::CarriageReturn:
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0: // the beginning and end of a table's frame
        case 0xFDD1: continue;
        default: break;
        }
        if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue; // the second half of a character already counted
        ++counts.characters;
        if (c.isSpace())
            ++counts.blanks;
    }
    return counts;
}

void CharacterCount::setDocument(QTextDocument *document)
{
    // Without this, edits to the former document would still alter the counts of the new one.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document)
        connect(m_document, &QTextDocument::contentsChange, this, &CharacterCount::contentsChange);
    countAll();
}

void CharacterCount::countAll()
{
    m_blocks.clear();
    m_total = {};
    if (!m_document)
        return;
    m_blocks.reserve(size_t(m_document->blockCount()));
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        m_blocks.push_back(of(b.text()));
        m_total += m_blocks.back();
    }
}

void CharacterCount::contentsChange(int position, int /*removed*/, int added)
{
    QTextDocument *doc = m_document;
    const int blockCount = doc->blockCount();
    QTextBlock first = doc->findBlock(position);
    if (!first.isValid())
        first = doc->lastBlock();
    // The last valid position is characterCount() - 1; findBlock finds no block beyond it.
    const QTextBlock last = doc->findBlock(qMin(position + added, doc->characterCount() - 1));
    const int b0 = first.blockNumber();
    // Example: Enter in the middle of one of 5 paragraphs makes blockCount 6 and newCount 2, so
    // oldCount is 5 - (6 - 2) = 1, and one kept entry gives way to two.
    const int newCount = (last.isValid() ? last.blockNumber() : blockCount - 1) - b0 + 1;
    // The paragraphs outside the change are the same before and after it.
    const qsizetype oldCount = qsizetype(m_blocks.size()) - (blockCount - newCount);
    // These bounds protect the iterator arithmetic below.
    if (b0 < 0 || newCount < 1 || oldCount < 1 || b0 + oldCount > qsizetype(m_blocks.size())) {
        countAll();
        return;
    }
    const auto at = m_blocks.begin() + b0;
    for (auto it = at; it != at + oldCount; ++it)
        m_total -= *it;
    std::vector<Counts> now;
    now.reserve(size_t(newCount));
    QTextBlock b = first;
    for (int i = 0; i < newCount && b.isValid(); ++i, b = b.next()) {
        now.push_back(of(b.text()));
        m_total += now.back();
    }
    if (qsizetype(now.size()) == oldCount) {
        std::copy(now.begin(), now.end(), at);
    } else {
        m_blocks.erase(at, at + oldCount);
        // The position is worked out again because erase has invalidated "at".
        m_blocks.insert(m_blocks.begin() + b0, now.begin(), now.end());
    }
}

// Covers the positions from "from" up to but not including "to"; an empty or reversed range gives
// zero counts.
CharacterCount::Counts CharacterCount::range(int from, int to) const
{
    if (!m_document || from >= to)
        return {};
    const QTextBlock first = m_document->findBlock(from);
    const QTextBlock last = m_document->findBlock(to);
    if (!first.isValid())
        return {};
    // With no whole paragraph between the ends, or a kept list that does not match the document,
    // the text is counted directly.
    if (!last.isValid() || first == last || last.blockNumber() - first.blockNumber() < 2
        || m_blocks.size() != size_t(m_document->blockCount())) {
        QTextCursor span(m_document);
        span.setPosition(from);
        span.setPosition(to, QTextCursor::KeepAnchor);
        return of(span.selectedText());
    }
    // Whole paragraphs between the ends come from the kept counts.
    Counts counts = of(QStringView(first.text()).mid(from - first.position()));
    // The end paragraphs may be cut and are counted from their text. From paragraph 2 to 5, only
    // entries 3 and 4 are added here.
    for (int n = first.blockNumber() + 1; n < last.blockNumber(); ++n)
        counts += m_blocks[size_t(n)];
    counts += of(QStringView(last.text()).left(to - last.position()));
    return counts;
}
