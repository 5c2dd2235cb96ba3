#pragma once

#include <QImage>
#include <QWidget>

// A picture control. It draws one picture at its top-left corner, or over its whole area when
// stretching is on (proportions not kept). With auto-size it takes the picture's size; aligned
// to fill, it covers its parent and follows its resizes. Drawn transparently, a picture without
// an alpha channel (a bitmap) lets its lower-left pixel colour show what lies behind; a picture
// that carries its own alpha (an icon, a metafile) is drawn as it is.
class PictureBox final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    bool stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);
    bool fillsParent() const { return m_fillParent; }
    // On: aligned to the parent's whole area. Off: free placement (sized to the picture with auto-size).
    void setFillParent(bool on);

    // The picture with a bitmap's lower-left colour made transparent.
    static QImage keyedOut(const QImage &bitmap);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateDrawn();
    void applyGeometry();

    QImage m_picture;
    QImage m_drawn;
    bool m_stretch = false;
    bool m_autoSize = false;
    bool m_transparent = false;
    bool m_fillParent = false;
};
