/*
 * Three labels in the window's status bar follow the editor's signals. Each signal passes through
 * a check of m_shown before it reaches update(), which reads the caret and asks m_count for the
 * totals. setShown() fills the labels at once on showing and detaches the counter on hiding, so
 * update() attaches it again before counting.
 */
#include "app/statusline.h"

#include "app/tquillora.h"
#include "platform/text/richedit.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {
QString number(qint64 n)
{
    // Built on the first call and reused; it groups digits, so 12345 becomes "12,345".
    static const QLocale c(QLocale::Japanese, QLocale::Japan);
    return c.toString(n);
}
} // namespace

// Memo1 must already be set in the window, since its signals are connected here.
StatusLine::StatusLine(TQuillora &window) : QObject(&window), m_window(window)
{
    QStatusBar *bar = window.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    m_place = new QLabel(bar);
    m_place->setObjectName(QStringLiteral("CaretPlace"));
    m_total = new QLabel(bar);
    m_total->setObjectName(QStringLiteral("CharacterCount"));
    m_selection = new QLabel(bar);
    m_selection->setObjectName(QStringLiteral("SelectionCount"));
    bar->addWidget(m_place);
    bar->addWidget(m_total);
    bar->addWidget(m_selection);
    bar->hide();

    RichEdit *edit = window.Memo1;
    auto refresh = [this] {
        if (m_shown)
            update();
    };
    connect(edit, &QTextEdit::cursorPositionChanged, this, refresh);
    connect(edit, &QTextEdit::selectionChanged, this, refresh);
    connect(edit, &QTextEdit::textChanged, this, refresh);
}

void StatusLine::setShown(bool shown)
{
    // update() does not test this flag itself: called while hidden, it would attach the counter
    // again.
    m_shown = shown;
    m_window.statusBar()->setVisible(shown);
    if (shown)
        update();
    else
        m_count.setDocument(nullptr); // nothing kept for a bar nobody sees
}

QString StatusLine::placeText(int line, int column)
{
    return QStringLiteral("%1 行, %2 列").arg(number(line), number(column));
}

QString StatusLine::countText(const CharacterCount::Counts &counts)
{
    return QStringLiteral("文字数 %1（空白を除く %2）").arg(number(counts.characters), number(counts.nonBlank()));
}

QString StatusLine::selectionText(const CharacterCount::Counts &counts)
{
    return QStringLiteral("選択 %1 文字").arg(number(counts.characters));
}

void StatusLine::update()
{
    RichEdit *edit = m_window.Memo1;
    // Opening a document gives the editor a new one.
    if (m_count.document() != edit->document())
        m_count.setDocument(edit->document());
    const QTextCursor cursor = edit->textCursor();
    // A block is a paragraph, so wrapped rows do not raise 行. Both positions count from 0: the
    // start of the third paragraph shows 3 行, 1 列.
    const QTextBlock block = cursor.block();
    // Counted in UTF-16 units: counting characters would read a huge paragraph at every key.
    m_place->setText(placeText(block.blockNumber() + 1, cursor.positionInBlock() + 1));
    m_total->setText(countText(m_count.total()));
    if (cursor.hasSelection()) {
        // selectionStart() is the lower position even when the user selected backwards.
        m_selection->setText(selectionText(m_count.range(cursor.selectionStart(), cursor.selectionEnd())));
        m_selection->show();
    } else {
        m_selection->hide();
    }
}
