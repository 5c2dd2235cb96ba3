/*
 * Stores texts by index, growing on demand, and compares lists through entry(), so stored and
 * never-set positions follow one rule. Negative indexes are ignored on writing and read as empty.
 */
#include "settings/picturelist.h"

#include "platform/encoding/codec.h"

QString PictureList::entry(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return {};
    return m_entries[static_cast<size_t>(index)];
}

void PictureList::setEntry(int index, const QString &text)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(index) + 1);
    m_entries[static_cast<size_t>(index)] = text;
}

bool PictureList::isEmptyMark(const QString &text)
{
    // A single two-byte character has size 1 but is no mark, hence the second test.
    return text.size() < 2 && codec::cp932Length(text) < 2;
}

bool PictureList::operator==(const PictureList &other) const
{
    if (m_rowCount != other.m_rowCount)
        return false;
    // Texts beyond the row count are compared too; an unset one equals an empty one.
    const size_t n = std::max(m_entries.size(), other.m_entries.size());
    for (size_t i = 0; i < n; ++i) {
        if (entry(static_cast<int>(i)) != other.entry(static_cast<int>(i)))
            return false;
    }
    return true;
}
