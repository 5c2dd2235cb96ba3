#include "settings/formstyle.h"

#include "platform/widgets/uifont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <cstdlib>

namespace formstyle {

void fitLabel(QLabel *label)
{
    label->adjustSize();
    label->resize(label->width() + 2, label->height());
}

void setUpHeader(QLabel *maker, QLabel *product, QLabel *version)
{
    maker->setFont(pixelFont(QStringLiteral("ＭＳ Ｐ明朝"), 13, true, true));
    maker->setStyleSheet(QStringLiteral("color: red"));
    product->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 16, true, true));
    version->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 13, true, true));
    for (QLabel *label : {maker, product, version})
        fitLabel(label);
    // Our substitute face sets the version wider than the original did: keep it inside the header.
    const int right = version->parentWidget()->contentsRect().right();
    if (version->geometry().right() > right)
        version->move(right + 1 - version->width(), version->y());
}

void useFrameLineGroupCaptions(QWidget *form)
{
    QStyle *style = QStyleFactory::create(QStringLiteral("Windows"));
    if (!style)
        return;
    style->setParent(form);
    for (QGroupBox *box : form->findChildren<QGroupBox *>())
        box->setStyle(style);
}

namespace {
// Draws a caption whose colour is close to the button's face with an outline in black or white,
// whichever differs more from it: a caption in white on a light face, or in black on the dark
// face of a dark theme, stays readable.
class OutlinedCaptionStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        const QColor ink = pal.color(textRole == QPalette::NoRole ? QPalette::ButtonText : textRole);
        if (enabled && !text.isEmpty() && needsOutline(ink, pal.color(QPalette::Button))) {
            const QColor outline = qGray(ink.rgb()) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
            painter->save();
            painter->setPen(outline);
            for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                painter->drawText(rect.translated(offset), flags, text);
            painter->restore();
        }
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
    }

    static bool needsOutline(const QColor &ink, const QColor &face)
    {
        return std::abs(qGray(ink.rgb()) - qGray(face.rgb())) < 96;
    }
};
} // namespace

bool captionIsOutlined(const QPushButton *button)
{
    return OutlinedCaptionStyle::needsOutline(buttonTextColor(button), button->palette().color(QPalette::Button));
}

void setButtonTextColor(QPushButton *button, const QColor &color)
{
    if (!dynamic_cast<OutlinedCaptionStyle *>(button->style())) {
        auto *style = new OutlinedCaptionStyle(QStyleFactory::create(button->style()->name()));
        style->setParent(button);
        button->setStyle(style);
    }
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

QColor buttonTextColor(const QPushButton *button)
{
    return button->palette().color(QPalette::ButtonText);
}

} // namespace formstyle
