/*
 * Searches and edits the text of the window's Memo1 from a dialog that is hidden, not destroyed,
 * on closing. The buttons and F3 keys lead to findNext, replace and replaceAll, which read the
 * needle and options from the fields on each call. They take the document as one string, let
 * textsearch find positions in it, and turn those into cursor selections. Results are reported
 * through showNotice, or in a message box when a search fails with the dialog hidden.
 */
#include "app/findreplace.h"

#include "app/tquillora.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/text/richedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

FindReplace::FindReplace(TQuillora &window) : QDialog(&window), m_window(window)
{
    setObjectName(QStringLiteral("FindReplace"));
    setModal(false);
    auto *grid = new QGridLayout;
    auto *findLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    // The buddy makes the label's Alt key move the focus to the field.
    findLabel->setBuddy(m_find);
    m_replaceLabel = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceText"));
    m_replaceLabel->setBuddy(m_replace);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    m_matchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別(&C)"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));
    m_ignoreWidth = new QCheckBox(QStringLiteral("全角と半角を区別しない(&W)"), this);
    m_ignoreWidth->setObjectName(QStringLiteral("IgnoreWidth"));
    grid->addWidget(m_matchCase, 2, 0, 1, 2);
    grid->addWidget(m_ignoreWidth, 3, 0, 1, 2);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("FindNotice"));
    m_notice->setWordWrap(true);
    grid->addWidget(m_notice, 4, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would then take over Enter from the find button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_next = button("FindNextButton", QStringLiteral("次を検索(&F)"));
    m_next->setDefault(true);
    m_previous = button("FindPreviousButton", QStringLiteral("前を検索(&B)"));
    m_replaceOne = button("ReplaceButton", QStringLiteral("置換(&R)"));
    m_replaceAll = button("ReplaceAllButton", QStringLiteral("すべて置換(&A)"));
    QPushButton *close = button("CloseButton", QStringLiteral("閉じる"));
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(m_previous, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(m_replaceOne, &QPushButton::clicked, this, &FindReplace::replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindReplace::replaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // The window's keys for the next and previous match work in the dialog as well.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] { findNext(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findNext(false); });
    // With an empty needle the four buttons are disabled. The F3 shortcuts are not, so findNext
    // and the replace methods test for it themselves.
    auto enable = [this] {
        const bool any = !m_find->text().isEmpty();
        for (QPushButton *b : {m_next, m_previous, m_replaceOne, m_replaceAll})
            b->setEnabled(any);
    };
    connect(m_find, &QLineEdit::textChanged, this, enable);
    // textChanged fires only on a later edit, so the initial state is set by hand.
    enable();
}

void FindReplace::open(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("置換") : QStringLiteral("検索"));
    for (QWidget *w : {static_cast<QWidget *>(m_replaceLabel), static_cast<QWidget *>(m_replace),
                       static_cast<QWidget *>(m_replaceOne), static_cast<QWidget *>(m_replaceAll)})
        w->setVisible(replace);
    // A short selection is what the user means to look for.
    const QString selected = m_window.Memo1->textCursor().selectedText();
    // selectedText marks a paragraph break with U+2029, so a selection across paragraphs is left
    // out, as is one of 100 characters or more. The field then keeps its earlier text.
    if (!selected.isEmpty() && selected.size() < 100 && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_notice->clear();
    // Comes after the replace row is shown or hidden, so the dialog fits the rows now visible.
    adjustSize();
    // Done on the first opening only, whether or not there was room; later the dialog stays where
    // the user put it.
    if (!m_placed) {
        // Beside the window where the screen has room, so it does not hide the text it finds.
        m_placed = true;
        const QRect frame = m_window.frameGeometry();
        const QScreen *screen = m_window.screen();
        const QPoint beside = frame.topRight() + QPoint(8, 0);
        // The whole dialog must fit. A window at x = 100 that is 800 wide has its right edge at
        // 899, so the dialog would start at 907.
        if (screen && screen->availableGeometry().contains(QRect(beside, sizeHint())))
            move(beside);
    }
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

textsearch::Options FindReplace::options() const
{
    textsearch::Options o;
    o.caseSensitive = m_matchCase->isChecked();
    o.widthInsensitive = m_ignoreWidth->isChecked();
    return o;
}

QString FindReplace::findText() const
{
    return m_find->text();
}

QString FindReplace::notice() const
{
    return m_notice->text();
}

// The status bar repeats the text for five seconds; an empty text clears both places.
void FindReplace::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_window.statusBar()->showMessage(text, 5000);
}

bool FindReplace::findNext(bool forward)
{
    const QString needle = findText();
    if (needle.isEmpty()) {
        // Reached by F3 before anything was searched for: the dialog opens to ask for the text.
        open(false);
        return false;
    }
    RichEdit *edit = m_window.Memo1;
    edit->commitComposition();
    // The raw text has one character for each cursor position, so match offsets can go straight to
    // setPosition.
    const QString text = edit->document()->toRawText();
    const QTextCursor cursor = edit->textCursor();
    const textsearch::Options o = options();
    bool wrapped = false;
    textsearch::Match m;
    if (forward) {
        // Starting at the selection's end skips the match selected last. In "abcab" with "ab"
        // selected at 0, the search for "ab" starts at 2 and finds 3; the next starts at 5, finds
        // nothing and wraps to 0.
        m = textsearch::findForward(text, needle, cursor.selectionEnd(), o);
        // From position 0 the whole text has been searched already, so a second pass would find
        // nothing new.
        if (!m.found() && cursor.selectionEnd() > 0) {
            m = textsearch::findForward(text, needle, 0, o);
            wrapped = true;
        }
    } else {
        m = textsearch::findBackward(text, needle, cursor.selectionStart(), o);
        // The mirror case: a search back from the very end has covered everything.
        if (!m.found() && cursor.selectionStart() < text.size()) {
            m = textsearch::findBackward(text, needle, text.size(), o);
            wrapped = true;
        }
    }
    if (!m.found()) {
        const QString missing = QStringLiteral("「%1」は見つかりませんでした。").arg(needle);
        // With the dialog hidden its notice label cannot be seen, so a message box tells the user
        // instead.
        if (isVisible())
            showNotice(missing);
        else
            m_window.dialogs().message(&m_window, missing, ApplicationWindow::instance().title(), MessageButtons::Ok,
                                       MessageIcon::Information);
        return false;
    }
    QTextCursor select(edit->document());
    select.setPosition(int(m.position));
    // The first call sets the anchor and this one drags the caret to the match's end, which leaves
    // the match selected.
    select.setPosition(int(m.position + m.length), QTextCursor::KeepAnchor);
    edit->setTextCursor(select);
    edit->ensureCursorVisible();
    if (wrapped)
        showNotice(forward ? QStringLiteral("文書の末尾まで検索したので、先頭から続けました。")
                           : QStringLiteral("文書の先頭まで検索したので、末尾から続けました。"));
    else
        showNotice(QString());
    return true;
}

// With no matching selection this only moves to the next match, so the first press shows what the
// second will replace.
void FindReplace::replace()
{
    const QString needle = findText();
    if (needle.isEmpty())
        return;
    RichEdit *edit = m_window.Memo1;
    edit->commitComposition();
    QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection()) {
        // The selection is replaced only when it is itself a whole match.
        const QString selected = cursor.selectedText();
        const textsearch::Match m = textsearch::findForward(selected, needle, 0, options());
        // The match must cover the selection from end to end: with the needle "ab", a selected
        // "abc" gives length 2 against 3 and is left alone.
        if (m.position == 0 && m.length == selected.size()) {
            cursor.insertText(m_replace->text());
            // textCursor returned a copy, so the editor's caret must be set. It now stands behind
            // the inserted text, and findNext goes on from there without searching the replacement
            // first.
            edit->setTextCursor(cursor);
        }
    }
    findNext(true);
}

int FindReplace::replaceAll()
{
    const QString needle = findText();
    if (needle.isEmpty())
        return 0;
    RichEdit *edit = m_window.Memo1;
    edit->commitComposition();
    QTextDocument *doc = edit->document();
    // The matches are fixed before any edit, so replacing "a" with "aa" does not find its own
    // output.
    const QList<textsearch::Match> matches = textsearch::findAll(doc->toRawText(), needle, options());
    if (matches.isEmpty()) {
        showNotice(QStringLiteral("「%1」は見つかりませんでした。").arg(needle));
        return 0;
    }
    const QString replacement = m_replace->text();
    QTextCursor cursor(doc);
    // From the last match back, so the positions of those still to come stay as found; one
    // edit block, so the document is laid out once and one undo takes it all back.
    cursor.beginEditBlock();
    // Replacing "a" by "bbb" in "a-a" takes position 2 first and then 0, which is still right; in
    // forward order the second match would have moved to 4.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        cursor.setPosition(int(it->position));
        cursor.setPosition(int(it->position + it->length), QTextCursor::KeepAnchor);
        cursor.insertText(replacement);
    }
    cursor.endEditBlock();
    // The last edit was the first match in the document, so the caret ends up just behind that
    // replacement.
    edit->setTextCursor(cursor);
    showNotice(QStringLiteral("%1 個を置換しました。").arg(matches.size()));
    return int(matches.size());
}
