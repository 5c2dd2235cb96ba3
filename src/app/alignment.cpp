/*
 * Adds four alignment buttons and shortcuts to the window and keeps the buttons in step with the
 * text. The kKinds table drives it: the constructor builds one button and one action per row, and
 * both lead to apply. That changes the paragraphs and calls follow, which checks the button
 * matching the caret's paragraph. Caret movement calls follow too.
 */
#include "app/alignment.h"

#include "app/tquillora.h"
#include "platform/text/richedit.h"

#include <QAction>
#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace {

struct Kind {
    Qt::Alignment alignment;
    const char *button;
    const char *action;
    const char16_t *text;
    const char *key;
};

// A row's index is also its index in m_buttons and m_actions. Those arrays hold four entries, so a
// further row needs them enlarged.
const Kind kKinds[] = {
    {Qt::AlignLeft, "LeftAlignButton", "AlignLeft1", u"左揃え", "Ctrl+L"},
    {Qt::AlignHCenter, "CenterAlignButton", "AlignCenter1", u"中央揃え", "Ctrl+E"},
    {Qt::AlignRight, "RightAlignButton", "AlignRight1", u"右揃え", "Ctrl+R"},
    {Qt::AlignJustify, "JustifyButton", "AlignJustify1", u"両端揃え", "Ctrl+J"},
};

// A 20×20 glyph in the style of the toolbar's own: black lines on the button's face, short ones
// placed as the alignment places a paragraph's lines.
QIcon glyph(Qt::Alignment alignment)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int row = 0; row < 5; ++row) {
        // Rows 1 and 3 are the short ones. They are 10 wide against 16, so right alignment starts
        // at 8 to end at 18, where the long lines from 2 end, and centring starts at 5.
        const bool shortLine = row % 2 == 1 && alignment != Qt::AlignJustify;
        const int width = shortLine ? 10 : 16;
        int left = 2;
        if (shortLine && alignment == Qt::AlignHCenter)
            left = 5;
        else if (shortLine && alignment == Qt::AlignRight)
            left = 8;
        painter.fillRect(left, 3 + row * 3, width, 2, Qt::black);
    }
    return QIcon(pixmap);
}

// Reduces a set of flags to one of the four values in kKinds, so follow can compare with ==. With
// no horizontal flag set the result is left.
Qt::Alignment horizontal(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    if (a & Qt::AlignJustify)
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

} // namespace

ParagraphAlignment::ParagraphAlignment(TQuillora &window) : QObject(&window), m_window(window)
{
    // After the colour button, spaced as the style buttons are.
    int left = 288;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind &kind = kKinds[i];
        auto *button = new QToolButton(window.FileMenuBar);
        button->setObjectName(QString::fromLatin1(kind.button));
        button->setGeometry(left, 2, 25, 25);
        left += 27;
        // A click toggles a checkable button by itself, even the one already checked. The follow
        // call at the end of apply puts the check marks right again.
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setIcon(glyph(kind.alignment));
        button->setToolTip(QString::fromUtf16(kind.text));
        button->setFocusPolicy(Qt::NoFocus);
        // A child added to a parent that is already visible stays hidden until shown.
        button->show();
        m_buttons[i] = button;
        connect(button, &QToolButton::clicked, this, [this, a = kind.alignment] { apply(a); });

        // On the window, so the keys work with the menu bar and the toolbar hidden.
        auto *action = new QAction(QString::fromUtf16(kind.text), &window);
        action->setObjectName(QString::fromLatin1(kind.action));
        action->setShortcut(QKeySequence(QString::fromLatin1(kind.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        m_actions[i] = action;
        connect(action, &QAction::triggered, this, [this, a = kind.alignment] { apply(a); });
    }
    connect(window.Memo1, &QTextEdit::cursorPositionChanged, this, &ParagraphAlignment::follow);
    // The signal reports only later moves, so the first state is set here.
    follow();
}

// The comparison is exact: a value that also carries a vertical flag matches no row and gives
// null.
QToolButton *ParagraphAlignment::button(Qt::Alignment alignment) const
{
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        if (kKinds[i].alignment == alignment)
            return m_buttons[i];
    }
    return nullptr;
}

void ParagraphAlignment::apply(Qt::Alignment alignment)
{
    RichEdit *edit = m_window.Memo1;
    // Done before the cursor is taken, so that the cursor describes the text after the commit.
    edit->commitComposition();
    QTextCursor cursor = edit->textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // The format holds the alignment alone, and merging leaves the paragraphs' other properties,
    // such as indents and margins, as they were.
    cursor.mergeBlockFormat(format);
    // Changing a format need not move the caret, so cursorPositionChanged cannot be relied on
    // here.
    follow();
}

void ParagraphAlignment::follow()
{
    const Qt::Alignment now = horizontal(m_window.Memo1->textCursor().blockFormat().alignment());
    for (size_t i = 0; i < std::size(kKinds); ++i)
        m_buttons[i]->setChecked(kKinds[i].alignment == now);
}
