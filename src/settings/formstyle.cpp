#include "settings/formstyle.h"

#include "platform/widgets/uifont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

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

void setButtonTextColor(QPushButton *button, const QColor &color)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

QColor buttonTextColor(const QPushButton *button)
{
    return button->palette().color(QPalette::ButtonText);
}

} // namespace formstyle
