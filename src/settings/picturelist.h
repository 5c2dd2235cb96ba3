#pragma once

#include <QString>

#include <vector>

// A single-column list of texts indexed from 0 with a row count R of at least 1. Its content
// is entries 1..R; entries beyond R keep their texts when R shrinks, so growing R again brings
// them back.
class PictureList final {
public:
    explicit PictureList(int rowCount = 1) { setRowCount(rowCount); }

    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows) { m_rowCount = rows < 1 ? 1 : rows; }

    // Never-set entries read as the empty text.
    QString entry(int index) const;
    void setEntry(int index, const QString &text);

    // An entry shorter than 2 CP932 bytes (empty, a lone line feed, a blank) means no picture.
    static bool isEmptyMark(const QString &text);
    bool isEmptyMarkAt(int index) const { return isEmptyMark(entry(index)); }

    bool operator==(const PictureList &other) const;

private:
    int m_rowCount = 1;
    std::vector<QString> m_entries;
};

// The standard empty mark the editor writes: a lone line feed.
inline const QString kEmptyMark = QStringLiteral("\n");
