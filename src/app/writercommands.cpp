/*
 * Adds menu items and keys to an already built main window and carries out what they ask for. The
 * constructor makes the helper objects, extends the menus, collects the keys the editor might
 * swallow, and finally restores the status bar from the registry. Handlers passed to addItem run
 * through the window's runHandler, while the find items call the FindReplace helper directly. The
 * work itself is done on the window's Memo1 and its document, with dialogs and the clock also
 * taken from the window.
 */
#include "app/writercommands.h"

#include "app/alignment.h"
#include "app/findreplace.h"
#include "app/printing.h"
#include "app/statusline.h"
#include "app/tquillora.h"
#include "document/dateforms.h"
#include "platform/base/clock.h"
#include "platform/desktop/dialogservice.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/startupstore.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QTextCursor>
#include <QToolButton>

// The constructor reads this name and StatusBar1Click writes it, both under kStartupKey. Renaming
// it would lose the choice a user has already saved.
const QString WriterCommands::StatusBarValue = QStringLiteral("StatusBar");

// The window must already have its File1, Edit1 and K1 menus, its style buttons and Memo1, because
// they are used here without a null test. The alignment actions are not made in this constructor
// either, yet they must be found by name when m_keys is filled.
WriterCommands::WriterCommands(TQuillora &window) : QObject(&window), m_window(window)
{
    m_alignment = new ParagraphAlignment(window);
    m_status = new StatusLine(window);
    m_find = new FindReplace(window);

    // The File menu: after the recent files, which keep their places below 終了.
    QMenu *file = window.menu(QStringLiteral("File1"));
    file->addSeparator()->setObjectName(QStringLiteral("PrintSeparator"));
    addItem(file, "Print1", QStringLiteral("印刷(&P)..."), QStringLiteral("Ctrl+P"), &WriterCommands::Print1Click);
    addItem(file, "PrintPreview1", QStringLiteral("印刷プレビュー(&V)"), {}, &WriterCommands::PrintPreview1Click);
    addItem(file, "ExportPdf1", QStringLiteral("PDF として書き出す(&D)..."), {}, &WriterCommands::ExportPdf1Click);

    // The Edit menu: after 文字ﾌｫﾝﾄ.
    QMenu *edit = window.menu(QStringLiteral("Edit1"));
    edit->addSeparator()->setObjectName(QStringLiteral("RedoSeparator"));
    QAction *redo = addItem(edit, "Redo1", QStringLiteral("やり直し(&R)"), {}, &WriterCommands::Redo1Click);
    // addItem takes a single key string, so it gets none here and both keys are set afterwards.
    // They still work from the window, since addItem has added the action to it.
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    addItem(edit, "SelectAll1", QStringLiteral("すべて選択(&L)"), QStringLiteral("Ctrl+A"),
            &WriterCommands::SelectAll1Click);
    edit->addSeparator()->setObjectName(QStringLiteral("FindSeparator"));
    // The find items pass no handler because addItem connects only member functions without
    // arguments. Each gets its own connection instead, and the flag tells find from replace or
    // next from previous.
    QAction *find = addItem(edit, "Find1", QStringLiteral("検索(&F)..."), QStringLiteral("Ctrl+F"), nullptr);
    connect(find, &QAction::triggered, this, [this] { m_find->open(false); });
    QAction *next = addItem(edit, "FindNext1", QStringLiteral("次を検索(&N)"), QStringLiteral("F3"), nullptr);
    connect(next, &QAction::triggered, this, [this] { m_find->findNext(true); });
    QAction *previous = addItem(edit, "FindPrevious1", QStringLiteral("前を検索(&V)"), QStringLiteral("Shift+F3"),
                                nullptr);
    connect(previous, &QAction::triggered, this, [this] { m_find->findNext(false); });
    QAction *replace = addItem(edit, "Replace1", QStringLiteral("置換(&H)..."), QStringLiteral("Ctrl+H"), nullptr);
    connect(replace, &QAction::triggered, this, [this] { m_find->open(true); });
    edit->addSeparator()->setObjectName(QStringLiteral("InsertSeparator"));
    QAction *colour = addItem(edit, "TextColor1", QStringLiteral("文字色(&K)..."), {}, nullptr);
    // Calls the toolbar button's own handler, so the menu and the button share the last colour
    // chosen.
    connect(colour, &QAction::triggered, this,
            [this] { m_window.runHandler([this] { m_window.MColorButtonClickClick(); }); });
    m_dateMenu = edit->addMenu(QStringLiteral("日付と時刻の挿入(&D)"));
    m_dateMenu->setObjectName(QStringLiteral("InsertDate1"));
    // A submenu and the action that stands for it in the Edit menu are separate objects, so each
    // needs the name set.
    m_dateMenu->menuAction()->setObjectName(QStringLiteral("InsertDate1"));
    // Filled as it opens, with the time then; the era's calendar data costs the start nothing.
    connect(m_dateMenu, &QMenu::aboutToShow, this, &WriterCommands::fillDateMenu);

    // The Settings menu: after ﾌｫｰﾑ表示切替.
    m_statusBarItem = addItem(window.menu(QStringLiteral("K1")), "StatusBar1", QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ表示切替"), {},
                              &WriterCommands::StatusBar1Click);
    m_statusBarItem->setCheckable(true);

    // Keys with no menu item: the toolbar's style buttons and the context menu.
    const struct {
        const char *name;
        const char *key;
        QToolButton *button;
    } styleKeys[] = {{"BoldKey", "Ctrl+B", window.BoldButton},
                     {"ItalicKey", "Ctrl+I", window.ItalicButton},
                     {"UnderlineKey", "Ctrl+U", window.UnderlineButton}};
    for (const auto &k : styleKeys) {
        auto *action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(k.name));
        action->setShortcut(QKeySequence(QString::fromLatin1(k.key)));
        // No menu holds these actions, so their shortcuts work only because the window itself has
        // them.
        window.addAction(action);
        // The click toggles the button and runs its handler, as a click with the mouse does.
        connect(action, &QAction::triggered, k.button, &QToolButton::click);
    }
    auto *menuKey = new QAction(&window);
    menuKey->setObjectName(QStringLiteral("ContextMenuKey"));
    menuKey->setShortcut(QKeySequence(QStringLiteral("Shift+F10")));
    window.addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, &WriterCommands::ContextMenuKey);

    // The editor claims some keys for itself first (Ctrl+E moves to the line's end on X11).
    for (const char *name :
         {"AlignLeft1", "AlignCenter1", "AlignRight1", "AlignJustify1", "BoldKey", "ItalicKey", "UnderlineKey",
          "ContextMenuKey", "Find1", "FindNext1", "FindPrevious1", "Replace1", "Print1"})
        m_keys << window.action(QString::fromLatin1(name))->shortcuts();
    // m_keys is a copy of the shortcuts as they are now. A shortcut changed after this point would
    // not be known to eventFilter.
    window.Memo1->installEventFilter(this);

    bool shown = false;
    try {
        // Only the exact text "1" shows the bar; another stored value leaves it hidden.
        shown = RegistryStore(window.registryPath()).readString(kStartupKey, StatusBarValue) == QLatin1String("1");
    } catch (...) {
        // No store or no value: the status bar stays hidden, as the window is first seen.
    }
    // setChecked does not emit triggered, so restoring the state neither runs StatusBar1Click nor
    // writes to the registry.
    m_statusBarItem->setChecked(shown);
    m_status->setShown(shown);
}

// Qt asks the focused widget with ShortcutOverride before it tries a shortcut, and a widget that
// accepts gets the key as ordinary input. Returning true keeps the question from the editor, and
// ignore() leaves the key free for the shortcut. With Ctrl+B, for example, the BoldKey action then
// clicks the button.
bool WriterCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The comparison includes the modifiers, so Ctrl+Shift+F is not taken for Ctrl+F.
        const QKeySequence pressed(key->keyCombination());
        if (m_keys.contains(pressed)) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The menu owns the action returned. Empty keys mean no shortcut, and a null handler leaves the
// connection to the caller.
QAction *WriterCommands::addItem(QMenu *menu, const char *name, const QString &text, const QString &keys,
                                 void (WriterCommands::*handler)())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        action->setShortcut(QKeySequence(keys));
    // The keys work with the menu bar hidden too.
    m_window.addAction(action);
    if (handler)
        connect(action, &QAction::triggered, this,
                [this, handler] { m_window.runHandler([this, handler] { (this->*handler)(); }); });
    return action;
}

void WriterCommands::Print1Click()
{
    // The pause lasts until the function returns, so it covers both the dialog and the printing,
    // and also ends when the dialog is cancelled.
    TQuillora::TimerPause pause(m_window);
    QPrinter printer(QPrinter::HighResolution);
    // The page is set up before the dialog opens, so what the user chooses there is not
    // overwritten.
    printing::setUpPage(printer);
    printer.setDocName(QFileInfo(m_window.CurFileName).fileName());
    if (!m_window.dialogs().setUpPrinter(&m_window, printer))
        return;
    printing::print(*m_window.Memo1->document(), printer);
}

void WriterCommands::PrintPreview1Click()
{
    TQuillora::TimerPause pause(m_window);
    QPrinter printer(QPrinter::HighResolution);
    printing::setUpPage(printer);
    const QTextDocument *doc = m_window.Memo1->document();
    // The callback keeps a bare pointer to the editor's document, which must therefore outlive the
    // preview. It prints to the printer it is handed.
    m_window.dialogs().previewPrint(&m_window, printer, [doc](QPrinter *p) { printing::print(*doc, *p); });
}

void WriterCommands::ExportPdf1Click()
{
    TQuillora::TimerPause pause(m_window);
    FileDialogSetup setup;
    setup.filter = QStringLiteral("PDF ファイル (*.pdf)|*.pdf");
    setup.filterExtensions = {QStringLiteral("pdf")};
    const QFileInfo current(m_window.CurFileName);
    // completeBaseName drops only the last extension: "letter.v2.txt" is offered as
    // "letter.v2.pdf".
    setup.fileName = current.completeBaseName() + QStringLiteral(".pdf");
    setup.promptOverwrite = true;
    const std::optional<FileChoice> choice = m_window.dialogs().saveFile(&m_window, setup);
    if (!choice)
        return;
    // The name passed last is that of the open text, not of the PDF just chosen.
    printing::exportPdf(*m_window.Memo1->document(), withDefaultExtension(choice->path, QStringLiteral("pdf")),
                        current.fileName());
}

void WriterCommands::StatusBar1Click()
{
    // The new state comes from the bar and not from the menu item, whose check mark Qt has already
    // flipped by the time this runs. Setting the mark below keeps the two in step even when this
    // is called directly.
    const bool shown = !m_status->shown();
    m_status->setShown(shown);
    m_statusBarItem->setChecked(shown);
    RegistryStore(m_window.registryPath())
        .writeString(kStartupKey, StatusBarValue, shown ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriterCommands::Redo1Click()
{
    // As in Undo1Click, an open composition is ended before the text changes under it.
    m_window.Memo1->commitComposition();
    m_window.Memo1->redo();
}

void WriterCommands::SelectAll1Click()
{
    m_window.Memo1->selectAll();
}

void WriterCommands::ContextMenuKey()
{
    RichEdit *edit = m_window.Memo1;
    // cursorRect is in the viewport's coordinates, so the viewport and not the editor must map it.
    // The menu opens just below the caret, wherever the mouse is.
    const QRect caret = edit->cursorRect();
    m_window.PopupMenu1->popup(edit->viewport()->mapToGlobal(caret.bottomLeft()));
}

void WriterCommands::fillDateMenu()
{
    // Clearing also deletes the actions of the last opening, which the menu owns, so the names can
    // start again from InsertDateForm1.
    m_dateMenu->clear();
    int n = 0;
    for (const QString &form : dateforms::forms(m_window.clock().now())) {
        QAction *a = m_dateMenu->addAction(form);
        a->setObjectName(QStringLiteral("InsertDateForm%1").arg(++n));
        // The text is captured by value, so what is inserted is exactly what the menu showed, even
        // if the clock has moved on.
        connect(a, &QAction::triggered, this, [this, form] { insertDate(form); });
    }
}

void WriterCommands::insertDate(const QString &text)
{
    RichEdit *edit = m_window.Memo1;
    edit->commitComposition();
    // textCursor returns a copy. insertText replaces its selection, if there is one, and
    // setTextCursor then puts the editor's caret after the inserted text.
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(text);
    edit->setTextCursor(cursor);
}
