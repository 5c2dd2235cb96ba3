#pragma once

#include <QObject>
#include <QString>

#include <array>

class DocumentWindow;
class PictureBox;
class PictureList;
class QLabel;
class TFCustMenu;

// The commands of the document settings dialog's picture tab. The slide group shows four slots
// over the working slide list W, slot k holding entry O + k, where the offset O lives in the
// main window's OfSet; the animation group chooses the background and the moving picture of the
// working animation list M. It attaches to the controls of the dialog's picture tab and works on
// the dialog's working lists; only clear-all also shortens the document's own slide list.
class PictureListsEditor final : public QObject {
    Q_OBJECT
public:
    // The picture chooser's five choices: all four kinds, then each kind alone.
    static const QString PictureFilter;

    // Attaches to the dialog's picture tab; the editor is a child of the dialog.
    explicit PictureListsEditor(TFCustMenu &dialog);

    // Image1DblClick .. Image4DblClick: a double click on slot k's picture or panel.
    void ImageDblClick(int k);
    void PickSlotPicture();
    void RefreshSlots(int offset);
    void SpeedButton1Click();
    void SpeedButton2Click();
    // DataClear1Click .. DataClear4Click, DataIns1Click .., DataDel1Click ..
    void DataClearClick(int k);
    void DataInsClick(int k);
    void DataDelClick(int k);
    void KClearClick();
    void BackPicClick();
    void FrontPicClick();
    void RClearClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int offset() const;
    void setSlotNumbers(int offset);
    // Entry number n of slot k and the offset, read from the number labels.
    int slotEntry(int k) const;
    int labelOffset() const;
    void run(void (PictureListsEditor::*handler)());

    TFCustMenu &m_dialog;
    DocumentWindow &m_window;
    PictureList &m_slides;    // W
    PictureList &m_animation; // M
    std::array<PictureBox *, 4> m_images{};
    std::array<QWidget *, 4> m_panels{};
    std::array<QLabel *, 4> m_numbers{};
    PictureBox *m_background = nullptr; // Image5
    PictureBox *m_moving = nullptr;     // Image6
};
