#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class FindReplace;
class ParagraphAlignment;
class QAction;
class QMenu;
class StatusLine;
class TQuillora;

// The writer's commands beside the window's own: find and replace, printing, alignment, the
// status bar with 文字数, keys for the toolbar, redo, select all, text colour and the date. Each
// is an addition: the window's own menu items keep their places, these follow them.
class WriterCommands final : public QObject {
    Q_OBJECT
public:
    // The registry value that remembers whether the status bar is shown.
    static const QString StatusBarValue;

    explicit WriterCommands(TQuillora &window);

    FindReplace *findReplace() const { return m_find; }
    StatusLine *statusLine() const { return m_status; }
    ParagraphAlignment *alignment() const { return m_alignment; }

    void Print1Click();
    void PrintPreview1Click();
    void ExportPdf1Click();
    void StatusBar1Click();
    void Redo1Click();
    void SelectAll1Click();
    void ContextMenuKey();
    void insertDate(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addItem(QMenu *menu, const char *name, const QString &text, const QString &keys,
                     void (WriterCommands::*handler)());
    void fillDateMenu();

    TQuillora &m_window;
    FindReplace *m_find = nullptr;
    StatusLine *m_status = nullptr;
    ParagraphAlignment *m_alignment = nullptr;
    QAction *m_statusBarItem = nullptr;
    QMenu *m_dateMenu = nullptr;
    QList<QKeySequence> m_keys; // the keys the editor must leave to these commands
};
