#pragma once

#include <QImage>
#include <QWidget>

// A picture control of the saver panel. It holds one picture and, in free placement, takes the
// picture's size. Aligned to fill, it covers its parent and follows its resizes. Stretching draws
// the picture over the whole control without keeping proportions. Drawn transparently, a bitmap's
// lower-left pixel colour lets what lies behind show through; a picture that carries its own alpha
// (an icon, a metafile, a bitmap already keyed by the loader) is drawn as it is.
class PictureBox final : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);

    bool fillsParent() const { return m_fillParent; }
    // On: aligned to the parent's whole area. Off: free placement, at once sized to the picture.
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
    bool m_transparent = false;
    bool m_fillParent = false;
};
