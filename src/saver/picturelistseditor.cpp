/*
 * Runs the slide and animation groups of the picture tab. The constructor binds the tab's controls
 * to handlers, and clicks, menu actions, double clicks and keys reach them through the dialog's
 * runHandler. Slide handlers find their entry in two ways: picking and scrolling use the offset
 * text in the main window, while clear, insert and delete read the slot's number label. Scrolling
 * writes both, and they must be changed together.
 */
#include "saver/picturelistseditor.h"

#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/desktop/dialogservice.h"
#include "platform/widgets/picturebox.h"
#include "settings/documentwindow.h"
#include "settings/picturelist.h"
#include "settings/tfcustmenu.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

const QString PictureListsEditor::PictureFilter = QStringLiteral(
    "すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)|*.bmp|ｱｲｺﾝ (*.ico)|*.ico|"
    "ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)|*.emf|ﾒﾀﾌｧｲﾙ (*.wmf)|*.wmf");

namespace {
const QString kBlank = QStringLiteral(" ");
}

PictureListsEditor::PictureListsEditor(TFCustMenu &dialog)
    : QObject(&dialog), m_dialog(dialog), m_window(dialog.documentWindow()), m_slides(dialog.SraidDataPanel),
      m_animation(dialog.MotionDataP)
{
    setObjectName(QStringLiteral("PictureListsEditor"));
    const TFCustMenu::PictureTab &tab = dialog.pictureTab();
    for (int k = 1; k <= 4; ++k) {
        const auto i = static_cast<size_t>(k - 1);
        m_images[i] = tab.Image[i];
        m_panels[i] = tab.Panel[i];
        m_numbers[i] = tab.ImgNo[i];
        m_images[i]->installEventFilter(this);
        m_panels[i]->installEventFilter(this);
        // A slot is reached with Tab too: Enter chooses its picture, Delete clears it.
        m_panels[i]->setFocusPolicy(Qt::StrongFocus);
        const struct {
            QAction *action;
            void (PictureListsEditor::*handler)(int);
        } items[] = {
            {tab.DataClear[i], &PictureListsEditor::DataClearClick},
            {tab.DataIns[i], &PictureListsEditor::DataInsClick},
            {tab.DataDel[i], &PictureListsEditor::DataDelClick},
        };
        for (const auto &item : items) {
            // The lambda copies the handler and k, because the items array and the loop variable
            // are gone by the time the action fires.
            connect(item.action, &QAction::triggered, this, [this, handler = item.handler, k] {
                m_dialog.runHandler([this, handler, k] { (this->*handler)(k); });
            });
        }
    }
    m_background = tab.Image5;
    m_moving = tab.Image6;

    const struct {
        QAbstractButton *button;
        void (PictureListsEditor::*handler)();
    } buttons[] = {
        {tab.SpeedButton1, &PictureListsEditor::SpeedButton1Click},
        {tab.SpeedButton2, &PictureListsEditor::SpeedButton2Click},
        {tab.KClear, &PictureListsEditor::KClearClick},
        {tab.BackPic, &PictureListsEditor::BackPicClick},
        {tab.FrontPic, &PictureListsEditor::FrontPicClick},
        {tab.RClear, &PictureListsEditor::RClearClick},
    };
    for (const auto &button : buttons)
        connect(button.button, &QAbstractButton::clicked, this, [this, handler = button.handler] { run(handler); });
}

void PictureListsEditor::run(void (PictureListsEditor::*handler)())
{
    m_dialog.runHandler([this, handler] { (this->*handler)(); });
}

bool PictureListsEditor::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::FocusIn || type == QEvent::FocusOut) {
        for (int k = 1; k <= 4; ++k) {
            QWidget *panel = m_panels[static_cast<size_t>(k - 1)];
            if (watched != panel)
                continue;
            if (type != QEvent::KeyPress) {
                // The slot with the focus draws its box in the highlight colour.
                QPalette p = panel->palette();
                p.setColor(QPalette::WindowText, type == QEvent::FocusIn
                                                     ? p.color(QPalette::Highlight)
                                                     : panel->parentWidget()->palette().color(QPalette::WindowText));
                panel->setPalette(p);
                // Leaves the loop without consuming the event, so the panel still gets its own
                // focus handling.
                break;
            }
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_dialog.runHandler([this, k] { ImageDblClick(k); });
                return true;
            }
            if (key == Qt::Key_Delete) {
                m_dialog.runHandler([this, k] { DataClearClick(k); });
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 1; k <= 4; ++k) {
            const auto i = static_cast<size_t>(k - 1);
            if (watched == m_images[i] || watched == m_panels[i]) {
                m_dialog.runHandler([this, k] { ImageDblClick(k); });
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

int PictureListsEditor::offset() const
{
    return numbers::leadingNumber(m_window.offsetText());
}

void PictureListsEditor::ImageDblClick(int k)
{
    // The slot number travels through the main window's position text, from which PickSlotPicture
    // reads it back, so it must be set before that call.
    m_window.positionText() = QString::number(k);
    PickSlotPicture();
}

void PictureListsEditor::PickSlotPicture()
{
    const int o = offset();
    const std::optional<QString> path = m_window.dialogService().choosePicture(&m_dialog, PictureFilter);
    if (!path)
        return;
    const int k = numbers::leadingNumber(m_window.positionText());
    // A position outside 1 to 4 ends the command before the list or a box has changed; the array
    // index k - 1 below relies on this.
    if (k < 1 || k > 4)
        return;
    // Entry 0 counts as a row too, so entry o + k needs o + k + 1 rows: offset 3 and slot 2 give
    // entry 5 and at least 6 rows. The list only grows here.
    if (m_slides.rowCount() < o + k + 1)
        m_slides.setRowCount(o + k + 1);
    PictureBox *image = m_images[static_cast<size_t>(k - 1)];
    image->show();
    // Loaded before the path is stored: if loading throws, the entry keeps its old text.
    image->setPicture(m_dialog.loadPicture(*path, false));
    m_slides.setEntry(o + k, *path);
}

// Redraws the four boxes from the working list: offset 3 shows entries 4 to 7. Number labels and
// offset text are left alone, so a caller that moves the view must set those itself.
void PictureListsEditor::RefreshSlots(int offset)
{
    for (int k = 1; k <= 4; ++k) {
        PictureBox *image = m_images[static_cast<size_t>(k - 1)];
        const QString entry = m_slides.entry(offset + k);
        if (PictureList::isEmptyMark(entry)) {
            image->hide();
        } else {
            image->show();
            image->setPicture(m_dialog.loadPicture(entry, false));
        }
    }
}

void PictureListsEditor::setSlotNumbers(int offset)
{
    for (int k = 1; k <= 4; ++k)
        m_numbers[static_cast<size_t>(k - 1)]->setText(QString::number(offset + k));
}

// Moves the view on by one entry, not by a page of four. There is no upper limit, so the slots can
// run past the last entry, where picking a picture lengthens the list.
void PictureListsEditor::SpeedButton2Click()
{
    const int next = offset() + 1;
    setSlotNumbers(next);
    RefreshSlots(next);
    m_window.offsetText() = QString::number(next);
}

void PictureListsEditor::SpeedButton1Click()
{
    int next = offset() - 1;
    // Offset 0 puts entry 1 in slot 1, so scrolling back never brings entry 0 into view.
    if (next < 1)
        next = 0;
    setSlotNumbers(next);
    RefreshSlots(next);
    m_window.offsetText() = QString::number(next);
}

int PictureListsEditor::slotEntry(int k) const
{
    return numbers::leadingNumber(m_numbers[static_cast<size_t>(k - 1)]->text());
}

int PictureListsEditor::labelOffset() const
{
    return slotEntry(1) - 1;
}

// Empties the entry in place, so the entries after it keep their numbers. The mark is chosen by
// slot, not by entry: at offset 3, clearing slot 1 writes the empty mark to entry 4.
void PictureListsEditor::DataClearClick(int k)
{
    const int n = slotEntry(k);
    m_slides.setEntry(n, k == 1 ? kEmptyMark : kBlank);
    m_window.restoreSaverPicture(k);
    m_images[static_cast<size_t>(k - 1)]->hide();
}

void PictureListsEditor::DataInsClick(int k)
{
    const int n = slotEntry(k);
    const int o = labelOffset();
    m_slides.setRowCount(m_slides.rowCount() + 1);
    // Copies from the end downwards so that each entry is read before it is overwritten: inserting
    // at 3 moves 4 to 5, then 3 to 4, and entry 3 is blanked last.
    for (int c = m_slides.rowCount(); c >= n + 1; --c)
        m_slides.setEntry(c, m_slides.entry(c - 1));
    m_slides.setEntry(n, kBlank);
    RefreshSlots(o);
}

void PictureListsEditor::DataDelClick(int k)
{
    const int n = slotEntry(k);
    const int o = labelOffset();
    // Copies in the opposite direction to inserting: deleting 3 puts 4 into 3, then 5 into 4, and
    // the last row is dropped afterwards.
    for (int j = n; j < m_slides.rowCount(); ++j)
        m_slides.setEntry(j, m_slides.entry(j + 1));
    m_slides.setRowCount(m_slides.rowCount() - 1);
    RefreshSlots(o);
}

// The offset text and number labels stay as they are, so the view does not jump back to entry 1.
void PictureListsEditor::KClearClick()
{
    m_slides.setRowCount(1);
    m_window.documentSettings().SraidData.setRowCount(1);
    m_slides.setEntry(0, kEmptyMark);
    m_slides.setEntry(1, kEmptyMark);
    m_window.restoreSaverPicture(1);
    for (PictureBox *image : m_images)
        image->hide();
}

void PictureListsEditor::BackPicClick()
{
    const std::optional<QString> path = m_window.dialogService().choosePicture(&m_dialog, PictureFilter);
    if (!path)
        return;
    m_background->setPicture(m_dialog.loadPicture(*path, false));
    // In the animation list entry 1 is the background and entry 2 the moving picture, the same
    // places that SaverPanel::AnimationStep reads.
    m_animation.setEntry(1, *path);
    m_background->show();
}

void PictureListsEditor::FrontPicClick()
{
    const std::optional<QString> path = m_window.dialogService().choosePicture(&m_dialog, PictureFilter);
    if (!path)
        return;
    m_moving->setPicture(m_dialog.loadPicture(*path, true));
    m_animation.setEntry(2, *path);
}

void PictureListsEditor::RClearClick()
{
    m_animation.setEntry(1, kEmptyMark);
    m_animation.setEntry(2, kEmptyMark);
    m_background->hide();
    // The moving picture falls back to built-in picture 1, as the animation does for an empty
    // entry, while the background is simply hidden.
    m_moving->setPicture(m_window.builtInPicture(1));
}
