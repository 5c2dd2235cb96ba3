/*
 * Keeps the picture as given in m_picture and paints from m_drawn, a copy that prepare() derives
 * from it. Changing the picture or the transparency rebuilds that copy, while stretching only
 * affects how it is painted.
 */
#include "settings/picturebox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
}

void PictureBox::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.size());
}

void PictureBox::setTransparent(bool on)
{
    m_transparent = on;
    prepare();
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    prepare();
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.size());
}

void PictureBox::prepare()
{
    // Starting from the untouched picture each time lets switching transparency off bring the
    // keyed pixels back.
    m_drawn = m_picture;
    if (m_transparent && !m_picture.isNull() && !m_picture.hasAlphaChannel()) {
        m_drawn = m_picture.convertToFormat(QImage::Format_ARGB32);
        // The key is read from m_picture, because the loop below may clear that very pixel in
        // m_drawn.
        const QRgb key = m_picture.pixel(0, m_picture.height() - 1);
        for (int y = 0; y < m_drawn.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_drawn.scanLine(y));
            for (int x = 0; x < m_drawn.width(); ++x) {
                // Alpha is masked out, so only red, green and blue must match; 0 is a fully
                // transparent pixel.
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    line[x] = 0;
            }
        }
    }
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_drawn.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_stretch)
        painter.drawImage(rect(), m_drawn);
    else
        painter.drawImage(0, 0, m_drawn);
}
