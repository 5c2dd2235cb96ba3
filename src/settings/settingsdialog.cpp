#include "settings/settingsdialog.h"

#include "platform/dialogservice.h"
#include "platform/errors.h"
#include "settings/documentwindow.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

SettingsDialog::SettingsDialog(DocumentWindow &window, QWidget *parent) : QDialog(parent), m_window(window)
{
}

void SettingsDialog::runHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const SilentAbort &) {
    } catch (const AppError &error) {
        m_window.dialogService().showError(this, error.message());
    }
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    runHandler([this] { formShown(); });
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape presses the first cancel button, which is "確 認".
    if (m_confirm && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_confirm->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
