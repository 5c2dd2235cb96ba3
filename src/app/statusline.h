#pragma once

#include "document/charactercount.h"

#include <QObject>

class QLabel;
class TQuillora;

// The status bar: the caret's 行 and 列, 文字数 of the document with and without blanks, and of
// the selection. Hidden unless the user shows it; it counts only while shown.
class StatusLine final : public QObject {
    Q_OBJECT
public:
    explicit StatusLine(TQuillora &window);

    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // Brings the labels up to date with the editor (the document, when the editor changed it).
    void update();
    const CharacterCount &count() const { return m_count; }

    // The labels' texts, built from numbers.
    static QString placeText(int line, int column);
    static QString countText(const CharacterCount::Counts &counts);
    static QString selectionText(const CharacterCount::Counts &counts);

private:
    TQuillora &m_window;
    CharacterCount m_count;
    QLabel *m_place = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_selection = nullptr;
    bool m_shown = false;
};
