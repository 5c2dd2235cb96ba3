#pragma once

#include <QObject>

#include <array>

class QAction;
class QToolButton;
class TQuillora;

// Paragraph alignment: four sticky buttons after the toolbar's own, and their keys. Like the
// style buttons they show the paragraph at the caret, and never take the focus from the editor.
class ParagraphAlignment final : public QObject {
    Q_OBJECT
public:
    explicit ParagraphAlignment(TQuillora &window);

    // Aligns every paragraph the selection touches.
    void apply(Qt::Alignment alignment);
    // Sets the buttons from the paragraph at the caret.
    void follow();
    QToolButton *button(Qt::Alignment alignment) const;

private:
    TQuillora &m_window;
    std::array<QToolButton *, 4> m_buttons{};
    std::array<QAction *, 4> m_actions{};
};
