/*
 * Gives the settings forms a common frame and life cycle. setUpForm wires up the widgets a form
 * hands over, the first show event centres the dialog and runs formShown, and confirming runs
 * formConfirmed. Both handlers go through runHandler, so an AppError ends in a message instead of
 * leaving the event handler.
 */
#include "settings/settingsdialog.h"

#include "platform/base/errors.h"
#include "platform/desktop/dialogservice.h"
#include "platform/widgets/uifont.h"
#include "settings/documentwindow.h"
#include "settings/formstyle.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

SettingsDialog::SettingsDialog(DocumentWindow &window, QWidget *parent) : QDialog(parent), m_window(window) {}

void SettingsDialog::setUpForm(const QSize &clientSize, QPushButton *confirm, QPushButton *cancel, QLabel *maker,
                               QLabel *product, QLabel *version, QGroupBox *firstGroup, QLabel *sample)
{
    m_confirm = confirm;
    connect(confirm, &QPushButton::clicked, this, [this] {
        // runHandler catches an AppError, so the dialog closes even when confirming failed.
        runHandler([this] { formConfirmed(); });
        reject();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    setFixedSize(clientSize);
    formstyle::setUpHeader(maker, product, version);
    formstyle::useFrameLineGroupCaptions(this);
    QPalette black = firstGroup->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    firstGroup->setPalette(black);
    sample->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    formstyle::fitLabel(sample);
}

void SettingsDialog::runHandler(const std::function<void()> &handler)
{
    // A SilentAbort ends the handler without a message; exceptions of unrelated types pass
    // through.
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
    // Set before the handler runs, so a further show event during formShown does not start it
    // again.
    m_shown = true;
    // On an available area of 1920 by 1040 at 0/0 the centre is 959/519, so a 400 by 300 frame
    // goes to 759/369.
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
    // Other keys, and Escape with a modifier, keep QDialog's own handling.
    QDialog::keyPressEvent(event);
}
