#pragma once

#include <QImage>
#include <QWidget>

// A picture control: it draws one picture at its top-left corner, or scaled to its whole area
// when stretching is on; with auto-size on it takes the picture's size. A transparent box
// drawing a picture without an alpha channel treats the picture's lower-left pixel colour as
// see-through, as the forms' transparent pictures do.
class PictureBox final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
public:
    explicit PictureBox(QWidget *parent = nullptr);

    bool stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void prepare();

    QImage m_picture;
    QImage m_drawn;
    bool m_stretch = false;
    bool m_autoSize = false;
    bool m_transparent = false;
};
