#pragma once

#include "saver/saverstate.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class Clock;
class PictureBox;
class QLabel;
class QWidget;
class RandomGenerator;
struct DocumentSettings;

// What the saver displays draw from. The picture loader raises AppError when a file cannot be
// read as a picture; `transparent` asks for a bitmap keyed by its lower-left pixel colour.
struct SaverServices {
    SaverState *state = nullptr;
    DocumentSettings *settings = nullptr;
    const Clock *clock = nullptr;
    RandomGenerator *random = nullptr;
    std::function<QImage(int k)> builtInPicture;
    std::function<QImage(const QString &path, bool transparent)> loadPicture;
};

// The parts of the black saver panel and the display steps that draw on it: the text marquee,
// the logo, the slide show and the animation. It creates the labels Vtime, Vday, Vmessage and
// the pictures Img1..Img7 as children of the panel; the panel owns them and this object.
class SaverPanel final : public QObject {
    Q_OBJECT
public:
    SaverPanel(QWidget *shadowMemo, SaverServices services);

    QWidget *const ShadowMemo;
    QLabel *Vtime;
    QLabel *Vday;
    QLabel *Vmessage;
    PictureBox *img(int k) const { return m_img[static_cast<size_t>(k)]; } // Img1..Img7

    // Hides every label and picture of the panel.
    void hideParts();
    // Gives Img<k> the built-in picture k.
    void restorePicture(int k);
    // Movement of the mouse over this widget, with or without a button held, is reported by
    // mouseMoved(). Widgets of the panel that are not watched keep their movement to themselves.
    void watchMouseMovement(QWidget *widget);

    void ClockStep();
    void DateStep();
    void MottoStep();
    void LogoStep();
    void SlideStep();
    void AnimationStep();

signals:
    void mouseMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void marqueeStep(QLabel *label, const QString &text, const QString &sizeField, int nextPhase);
    // The picture from the loader, or a null image when it cannot be loaded for any reason.
    QImage tryLoad(const QString &path, bool transparent) const;

    SaverServices m_services;
    std::array<PictureBox *, 8> m_img{};
};
