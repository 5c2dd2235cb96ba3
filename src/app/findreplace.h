#pragma once

#include "document/textsearch.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQuillora;

// 検索 and 置換: one modeless dialog that stays open beside the document. It searches the
// document's text as one flat string, so a match in a big document is found at scanning speed,
// and replaces every match in one edit block, which one undo takes back.
class FindReplace final : public QDialog {
    Q_OBJECT
public:
    explicit FindReplace(TQuillora &window);

    // Shows the dialog for finding alone, or with the replace row.
    void open(bool replace);
    // Selects the next (or previous) match from the selection, wrapping round the document's end
    // with a notice. Returns false when there is none.
    bool findNext(bool forward = true);
    // Replaces the selection when it is a match, then selects the next one.
    void replace();
    // Replaces every match; returns how many.
    int replaceAll();

    QString notice() const;
    textsearch::Options options() const;

private:
    void showNotice(const QString &text);
    QString findText() const;

    TQuillora &m_window;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QLabel *m_replaceLabel;
    QCheckBox *m_matchCase;
    QCheckBox *m_ignoreWidth;
    QPushButton *m_next;
    QPushButton *m_previous;
    QPushButton *m_replaceOne;
    QPushButton *m_replaceAll;
    QLabel *m_notice;
    bool m_placed = false;
};
