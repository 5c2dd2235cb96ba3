// The idle timer and the saver panel of the main window.
#include "app/tquillora.h"

#include "platform/graphics/picture.h"
#include "platform/text/richedit.h"
#include "platform/widgets/picturebox.h"
#include "saver/randomgenerator.h"
#include "saver/saverpanel.h"
#include "saver/saverrules.h"

#include <QFrame>
#include <QGuiApplication>
#include <QInputMethod>

void TQuillora::connectSaver()
{
    PictureLoader = [](const QString &path, bool transparent) {
        const Picture picture = loadPicture(path);
        return transparent ? picture.transparentImage() : picture.opaqueImage();
    };
    // The panel keeps the editor's area while hidden, so the tick that shows it already knows its
    // size.
    QSizePolicy policy = ShadowMemo->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    ShadowMemo->setSizePolicy(policy);

    SaverServices services;
    services.state = &Saver;
    services.settings = &Settings;
    services.clock = m_services.clock;
    services.random = &RandomGenerator::process();
    services.builtInPicture = [this](int k) { return builtInPicture(k); };
    services.loadPicture = [this](const QString &path, bool transparent) { return PictureLoader(path, transparent); };
    m_saverPanel = new SaverPanel(ShadowMemo, std::move(services));

    // The panel and the two pictures of the slide show and the animation end the saver; the texts
    // and the logo's other pictures let the movement through.
    for (QWidget *widget : {static_cast<QWidget *>(ShadowMemo), static_cast<QWidget *>(m_saverPanel->img(1)),
                            static_cast<QWidget *>(m_saverPanel->img(2))})
        m_saverPanel->watchMouseMovement(widget);
    connect(m_saverPanel, &SaverPanel::mouseMoved, this, [this] { runHandler([this] { ShadowMemoMouseMove(); }); });
}

void TQuillora::Timer1Timer()
{
    SaverRules rules(Saver, Settings);
    if (!rules.startTick())
        return;
    m_saverPanel->hideParts();
    Saver.PanelWidth = ShadowMemo->width();
    Saver.PanelHeight = ShadowMemo->height();
    if (!rules.countTick())
        return;
    if (ShadowMemo->isHidden()) {
        ShadowMemo->raise();
        ShadowMemo->show();
        // The input method's candidate and suggestion windows float above every window: they go
        // with the composition they belong to, which stays in the document.
        Memo1->commitComposition();
        QGuiApplication::inputMethod()->hide();
    }
    // Each test reads Phase afresh: a finished text hands over to the next one in the same tick.
    if (rules.clockDue())
        m_saverPanel->ClockStep();
    if (rules.dateDue())
        m_saverPanel->DateStep();
    if (rules.mottoDue())
        m_saverPanel->MottoStep();
    if (rules.logoDue())
        m_saverPanel->LogoStep();
    if (rules.animationDue())
        m_saverPanel->AnimationStep();
    if (rules.slideDue())
        m_saverPanel->SlideStep();
}

void TQuillora::NoteUserActivity()
{
    if (SaverRules(Saver, Settings).noteUserActivity())
        ShadowMemo->hide();
}

void TQuillora::ShadowMemoMouseMove()
{
    NoteUserActivity();
}

void TQuillora::restoreSaverPicture(int k)
{
    if (m_saverPanel)
        m_saverPanel->restorePicture(k);
}
