/*
 * Builds the labels and picture boxes of the saver panel and draws one tick of whichever display
 * is called. A step reads the settings or clock it needs, lets the marquee, schedule or wander
 * functions advance the shared state or generator, and moves and fills the widgets. The displays
 * share the boxes, with 1 as the background and 2 as the moving picture, so a step sets up again
 * what another may have changed.
 */
#include "saver/saverpanel.h"

#include "platform/base/clock.h"
#include "platform/base/wincolor.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/uifont.h"
#include "saver/marquee.h"
#include "saver/randomgenerator.h"
#include "saver/slideschedule.h"
#include "settings/documentsettings.h"

#include <QEvent>
#include <QLabel>

#include <exception>

namespace {

QLabel *makeLabel(QWidget *panel, const char *name, int pixels, const QColor &color, bool blackGround)
{
    auto *label = new QLabel(panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), pixels));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    label->setAutoFillBackground(blackGround);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_NoMousePropagation);
    label->adjustSize();
    return label;
}

void setTextColor(QLabel *label, int winColor)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, fromWinColor(winColor));
    label->setPalette(palette);
}

} // namespace

// The constructor already calls builtInPicture for each box, so that function must be set
// beforehand. The steps use the state, settings, clock and generator pointers unchecked; these
// must be set before a step runs and stay valid as long as the panel is used.
SaverPanel::SaverPanel(QWidget *shadowMemo, SaverServices services)
    : QObject(shadowMemo), ShadowMemo(shadowMemo), m_services(std::move(services))
{
    setObjectName(QStringLiteral("SaverPanel"));
    // Pictures below the texts; the moving picture above the background.
    for (int k = 1; k <= 7; ++k) {
        auto *box = new PictureBox(shadowMemo);
        box->setObjectName(QStringLiteral("Img%1").arg(k));
        box->setAttribute(Qt::WA_NoMousePropagation);
        box->setAutoSize(true); // free placement takes the picture's size
        // Box 1 is the background, stretched and opaque. The others let what lies behind them show
        // through.
        box->setTransparent(k != 1);
        box->setStretch(k == 1);
        m_img[static_cast<size_t>(k)] = box;
        restorePicture(k);
    }
    img(2)->move(40, 16);
    img(2)->hide();
    Vtime = makeLabel(shadowMemo, "Vtime", 12, QColor(0, 255, 255), false);
    Vday = makeLabel(shadowMemo, "Vday", 12, QColor(0, 255, 0), true);
    Vmessage = makeLabel(shadowMemo, "Vmessage", 13, QColor(255, 0, 255), true);
}

void SaverPanel::hideParts()
{
    for (int k = 1; k <= 7; ++k)
        img(k)->hide();
    Vtime->hide();
    Vday->hide();
    Vmessage->hide();
}

void SaverPanel::restorePicture(int k)
{
    if (k >= 1 && k <= 7)
        img(k)->setPicture(m_services.builtInPicture(k));
}

void SaverPanel::watchMouseMovement(QWidget *widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool SaverPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only reports the movement; the event still goes on to the widget.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType())
        emit mouseMoved();
    return QObject::eventFilter(watched, event);
}

QImage SaverPanel::tryLoad(const QString &path, bool transparent) const
{
    try {
        return m_services.loadPicture(path, transparent);
    } catch (const std::exception &) {
        return {};
    }
}

// ---- text marquee and logo ----

void SaverPanel::marqueeStep(QLabel *label, const QString &text, const QString &sizeField, int nextPhase)
{
    for (QLabel *each : {Vtime, Vday, Vmessage})
        each->setVisible(each == label);
    QFont font = label->font();
    const std::optional<int> size = marqueeFontSize(sizeField);
    // A font set in pixels reports point size -1, so the first valid size from the settings takes
    // effect; later ticks with the same size skip this work.
    if (size && *size != font.pointSize()) {
        font.setPointSize(*size);
        label->setFont(font);
        // Resized with the old text still in place, so that the placement below already sees the
        // new font's width and height.
        label->adjustSize();
    }
    SaverState &state = *m_services.state;
    // Placement uses the size left by the previous text; the new text goes in afterwards, and its
    // size counts from the next tick.
    const MarqueePlacement placement = advanceMarquee(state, label->size(), nextPhase);
    setTextColor(label, placement.color);
    label->move(placement.x, placement.y);
    label->setText(text);
    label->adjustSize();
}

// The last argument is the phase that follows once the text has left the panel: the clock hands
// over to 2, the date to 3 and the motto back to 1, matching the phases SaverRules tests.
void SaverPanel::ClockStep()
{
    marqueeStep(Vtime, marqueeClockText(m_services.clock->now()), m_services.settings->SaverTimeFont, 2);
}

void SaverPanel::DateStep()
{
    marqueeStep(Vday, marqueeDateText(m_services.clock->now()), m_services.settings->SaverDateFont, 3);
}

void SaverPanel::MottoStep()
{
    marqueeStep(Vmessage, m_services.settings->SaverWord, m_services.settings->SaverWordFont, 1);
}

void SaverPanel::LogoStep()
{
    // The slide show and the animation put their own pictures into boxes 1 and 2, so the built-in
    // ones are put back at every tick.
    for (int k = 1; k <= 7; ++k)
        restorePicture(k);
    // Must come before the centring: while box 1 fills the panel, its size is not the picture's.
    img(1)->setFillParent(false);
    SaverState &state = *m_services.state;
    PictureBox *shown = img(advanceLogoFrame(state));
    shown->move(centredOnPanel(state, shown->size()));
    shown->show();

    Vday->show();
    Vtime->show();
    Vmessage->hide();
    const QDateTime now = m_services.clock->now();
    Vday->move(0, 0);
    Vday->setText(marqueeDateText(now));
    Vday->adjustSize();
    Vtime->move(state.PanelWidth - Vday->width() - 5, state.PanelHeight - Vtime->height());
    Vtime->setText(logoTimeText(now));
    Vtime->adjustSize();
}

// ---- slide show ----

void SaverPanel::SlideStep()
{
    PictureBox *background = img(1);
    background->setFillParent(true);
    background->show();
    SaverState &state = *m_services.state;
    PictureList &slides = m_services.settings->SraidData;
    const QString entry = slides.entry(state.SlideRow);
    // When a load is due, the row moves on whether or not the entry held a picture. An entry
    // marked empty leaves the previous picture on show; one that fails to load brings the built-in
    // picture.
    if (slideschedule::loadDue(state)) {
        if (!PictureList::isEmptyMark(entry)) {
            const QImage picture = tryLoad(entry, false);
            if (!picture.isNull()) {
                background->setPicture(picture);
            } else {
                // From now on the entry counts as empty and is saved as such.
                slides.setEntry(state.SlideRow, kEmptyMark);
                background->setPicture(m_services.builtInPicture(1));
            }
        }
        slideschedule::advanceRow(state);
    }
    // Runs at every tick, not only when a load was due, and reads the interval and row count
    // afresh so that changed settings count.
    slideschedule::finishTick(state, slideschedule::interval(m_services.settings->TTiming), slides.rowCount());
}

// ---- animation ----

void SaverPanel::AnimationStep()
{
    PictureList &pictures = m_services.settings->MotionDataPanel;
    const QString moving = pictures.entry(2);
    const QString back = pictures.entry(1);

    PictureBox *mover = img(2);
    QImage picture;
    // Both pictures are loaded again at every tick, so a changed entry shows at the next one. An
    // entry that fails is marked empty, which spares later ticks another attempt.
    if (!PictureList::isEmptyMark(moving)) {
        picture = tryLoad(moving, true);
        if (picture.isNull())
            pictures.setEntry(2, kEmptyMark);
    }
    mover->setPicture(picture.isNull() ? m_services.builtInPicture(1) : picture);
    mover->show();

    PictureBox *background = img(1);
    QImage backPicture;
    if (!PictureList::isEmptyMark(back)) {
        backPicture = tryLoad(back, false);
        if (backPicture.isNull())
            pictures.setEntry(1, kEmptyMark);
    }
    if (backPicture.isNull()) {
        background->hide();
    } else {
        background->setPicture(backPicture);
        background->setStretch(true);
        background->setFillParent(true);
        background->show();
    }

    const SaverState &state = *m_services.state;
    const int second = m_services.clock->now().time().second();
    // The box's own position is the only record of where the picture is. The new picture must
    // already be set, since wander wraps by the box's size.
    mover->move(wander(mover->pos(), mover->size(), QSize(state.PanelWidth, state.PanelHeight), second,
                       *m_services.random));
}
