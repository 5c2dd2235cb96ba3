#pragma once

#include "settings/picturelist.h"
#include "settings/settingsdialog.h"

#include <QColor>
#include <QImage>

#include <array>
#include <functional>
#include <memory>

class DocumentWindow;
class PictureBox;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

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

    // The picture tab's controls, for the commands that attach to them; slot k is index k - 1.
    struct PictureTab {
        std::array<PictureBox *, 4> Image{}; // Image1..Image4
        std::array<QFrame *, 4> Panel{};     // Panel1..Panel4
        std::array<QLabel *, 4> ImgNo{};     // ImgNo1..ImgNo4
        // The items of slot k's context menu PopupMenuk.
        std::array<QAction *, 4> DataClear{}; // DataClear1..DataClear4
        std::array<QAction *, 4> DataIns{};   // DataIns1..DataIns4
        std::array<QAction *, 4> DataDel{};   // DataDel1..DataDel4
        QToolButton *SpeedButton1 = nullptr;
        QToolButton *SpeedButton2 = nullptr;
        QPushButton *KClear = nullptr;
        PictureBox *Image5 = nullptr;
        PictureBox *Image6 = nullptr;
        QPushButton *BackPic = nullptr;
        QPushButton *FrontPic = nullptr;
        QPushButton *RClear = nullptr;
    };
    const PictureTab &pictureTab() const { return m_pictureTab; }

    // The working copies of the picture lists: the slide list W and the animation list M
    // (entry 1 the background, entry 2 the moving picture).
    PictureList SraidDataPanel{1};
    PictureList MotionDataP{3};

protected:
    void formShown() override { FormShow(); }
    void formConfirmed() override { OkButtonClick(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPictureTab();
    void setBackColor(const QColor &color);
    QColor backColor() const;
    void enableTextSaverFields(bool on);
    void showGroupHint();

    std::unique_ptr<Ui::TFCustMenu> ui;
    PictureLoader m_loadPicture;
    QColor m_dialogColor = Qt::black;
    PictureTab m_pictureTab;
};
