#pragma once

#include "settings/picturelist.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class DocumentWindow;
class PictureBox;
class QMenu;

namespace Ui {
class TFCustMenu;
}

// The document settings dialog: the window's appearance, the saver and, on its third tab, the
// saver's picture lists (whose commands a PictureListsEditor attaches to). It fills its
// controls from the document when it is created and shown and writes everything back at
// "確 認"; a few actions (the background colour, a newly chosen graphic mode) change the
// document at once. Both buttons close it with the cancel result; Escape confirms.
class TFCustMenu final : public QDialog {
    Q_OBJECT
public:
    // Loads a picture file by its extension; with transparent, a bitmap's lower-left pixel
    // colour becomes see-through. Raises AppError naming the file when it cannot be loaded.
    using PictureLoader = std::function<QImage(const QString &path, bool transparent)>;

    TFCustMenu(DocumentWindow &window, PictureLoader loadPicture, QWidget *parent = nullptr);
    ~TFCustMenu() override;

    void FormCreate();
    void FormShow();
    void OkButtonClick();
    void BackColorClick();
    void SaverOffClick();
    void SaverOnClick();
    void SraidClick();
    void MotionClick();

    DocumentWindow &window() const { return m_window; }
    QImage loadPicture(const QString &path, bool transparent) const { return m_loadPicture(path, transparent); }
    // Runs a handler as the platform runs event handlers: an AppError ends it and is shown in
    // the standard error box.
    void runHandler(const std::function<void()> &handler);

    // The working copies of the picture lists: the slide list W and the animation list M
    // (entry 1 the background, entry 2 the moving picture).
    PictureList SraidDataPanel{1};
    PictureList MotionDataP{3};

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSlotMenus();
    void setBackColor(const QColor &color);
    QColor backColor() const;
    void enableTextSaverFields(bool on);
    void showGroupHint();

    std::unique_ptr<Ui::TFCustMenu> ui;
    DocumentWindow &m_window;
    PictureLoader m_loadPicture;
    QColor m_dialogColor = Qt::black;
    bool m_shown = false;
};
