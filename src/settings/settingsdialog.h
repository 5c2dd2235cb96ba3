#pragma once

#include <QDialog>

#include <functional>

class DocumentWindow;
class QGroupBox;
class QLabel;
class QPushButton;

// What both settings dialogs share: they are centred on the screen when first shown, run their
// show handler then, report a handler's error in the standard error box, and take Escape as a
// press of "確 認", the first of their two cancel buttons.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    DocumentWindow &documentWindow() const { return m_window; }
    // Runs a handler as the platform runs event handlers: an AppError ends it and is shown in
    // the standard error box.
    void runHandler(const std::function<void()> &handler);

protected:
    SettingsDialog(DocumentWindow &window, QWidget *parent);
    // The frame both forms share: a dialog border without system menu or caption buttons, the
    // form's font and fixed client size, the header labels, the first group's black caption,
    // the sample text's font. Both buttons close the dialog with the cancel result; confirm
    // ("確 認", the button Escape presses too) first runs the form's confirm handler.
    void setUpForm(const QSize &clientSize, QPushButton *confirm, QPushButton *cancel, QLabel *maker, QLabel *product,
                   QLabel *version, QGroupBox *firstGroup, QLabel *sample);
    // The form's OnShow, run once at the first showing.
    virtual void formShown() = 0;
    // The handler of "確 認".
    virtual void formConfirmed() = 0;

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DocumentWindow &m_window;
    QPushButton *m_confirm = nullptr;
    bool m_shown = false;
};
