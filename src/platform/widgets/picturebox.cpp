/*
 * Paints m_drawn, a copy derived from m_picture whenever the picture or the transparency setting
 * changes, so painting never repeats the colour keying. Size follows separately through
 * applyGeometry(), which runs on changes of picture, auto-size or fill, and on the parent's
 * resizes seen by the event filter.
 */
#include "platform/widgets/picturebox.h"

#include <QEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    updateDrawn();
    applyGeometry();
    update();
}

void PictureBox::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    applyGeometry();
}

void PictureBox::setTransparent(bool on)
{
    m_transparent = on;
    updateDrawn();
    update();
}

void PictureBox::setFillParent(bool on)
{
    m_fillParent = on;
    applyGeometry();
}

QImage PictureBox::keyedOut(const QImage &bitmap)
{
    if (bitmap.isNull() || bitmap.hasAlphaChannel())
        return bitmap;
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which overwrites this pixel too. The converted pixels are all opaque,
    // so comparing whole values compares colours; matches become transparent wherever they lie,
    // not just at the edges.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    return image;
}

void PictureBox::updateDrawn()
{
    m_drawn = m_transparent ? keyedOut(m_picture) : m_picture;
}

void PictureBox::applyGeometry()
{
    // Filling wins over auto-size. With both off the current geometry stays as it is.
    if (m_fillParent && parentWidget())
        setGeometry(parentWidget()->rect());
    else if (!m_fillParent && m_autoSize)
        resize(m_picture.size());
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_drawn.isNull())
        return;
    QPainter painter(this);
    if (m_stretch)
        painter.drawImage(rect(), m_drawn);
    else
        painter.drawImage(QPoint(0, 0), m_drawn);
}

bool PictureBox::eventFilter(QObject *watched, QEvent *event)
{
    if (m_fillParent && watched == parentWidget() && event->type() == QEvent::Resize)
        applyGeometry();
    // The resize is only observed; the parent still handles it.
    return QWidget::eventFilter(watched, event);
}
