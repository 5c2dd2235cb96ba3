#pragma once

#include "settings/picturelist.h"

#include <QColor>
#include "settings/settingsdialog.h"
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
class TFCustMenu final : public SettingsDialog {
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

    QImage loadPicture(const QString &path, bool transparent) const { return m_loadPicture(path, transparent); }

    // The working copies of the picture lists: the slide list W and the animation list M
    // (entry 1 the background, entry 2 the moving picture).
    PictureList SraidDataPanel{1};
    PictureList MotionDataP{3};

protected:
    void formShown() override { FormShow(); }
    void formConfirmed() override { OkButtonClick(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSlotMenus();
    void setBackColor(const QColor &color);
    QColor backColor() const;
    void enableTextSaverFields(bool on);
    void showGroupHint();

    std::unique_ptr<Ui::TFCustMenu> ui;
    PictureLoader m_loadPicture;
    QColor m_dialogColor = Qt::black;
};
