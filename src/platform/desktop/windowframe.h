#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace windowframe {
// The bounds kept within the area: no wider or higher than it, and moved inside it. An empty
// area leaves them as they are.
QRect limitedToArea(const QRect &outer, const QRect &area);
// The area windows may take on the screens: all screens less panels and docks.
QRect availableArea();
} // namespace windowframe

// Places a top-level window by its outer frame (caption and border included).
//
// On X11 the frame belongs to the window manager and exists only once it has managed the window:
// before the window is mapped nothing can be measured, and a size set then is the client's. So
// the bounds asked for are kept until the window is mapped (its _NET_FRAME_EXTENTS are set by
// then, or there is no window manager and no frame) and applied then; the same after the window
// is mapped anew (the frame toggle). Until they are applied, bounds() gives them back unmeasured.
// On other platforms the frame Qt reports is used at once.
class OuterFrame final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit OuterFrame(QWidget *window);
    ~OuterFrame() override;

    // Puts the window's outer frame at outer, limited to the available area.
    void setBounds(const QRect &outer);
    // The window's outer frame: as measured once the frame is known and applied, else the bounds
    // still waiting to be applied.
    QRect bounds() const;
    // The frame around the client as far as it is known (nothing before an X11 window is mapped).
    QMargins frame() const;
    // A fixed-size window keeps its client size fixed at the outer size less the frame.
    void setFixedSize(bool fixed) { m_fixed = fixed; }
    // Gives the window the keyboard after it was shown anew, where the platform lets a client
    // activate itself (not on Wayland, which refuses it with a warning).
    void activate();
    // Puts the outer frame at outer once the window manager has framed the mapped window anew
    // after its decorations changed (or after a second, when it says nothing).
    void setBoundsAfterFrameChange(const QRect &outer);
    // Whether the window's decorations can be switched while it stays mapped: on X11 under a
    // window manager (which follows its _MOTIF_WM_HINTS), the window mapped.
    bool decorationsChangeInPlace() const;
    // True once the window is mapped with its frame known and nothing is waiting.
    bool settled() const { return !m_pending && (!m_x11 || m_mapped); }

signals:
    // The window has been mapped (X11 only): requests that a window manager takes only from a
    // mapped window can be sent now.
    void mapped();
    // The frame the window manager gives the mapped window has changed (published after
    // mapping, or new decorations): bounds worked out from frame() can be worked out again.
    void frameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void settle(bool justMapped);
    void place(const QRect &outer, const QMargins &frame);
    // published: whether the window manager has set _NET_FRAME_EXTENTS (else Qt's guess).
    QMargins readExtents(bool *published = nullptr) const;

    QPointer<QWidget> m_window;
    std::optional<QRect> m_pending;
    QMargins m_extents;
    // Bounds applied before the window manager published the frame, and the client they gave.
    struct Placed {
        QRect outer, client;
    };
    std::optional<Placed> m_placedBeforeFrame;
    bool m_x11 = false;
    bool m_wayland = false;
    QPoint m_waylandPlace; // the place last asked for: a Wayland client learns none
    bool m_mapped = false;
    bool m_fixed = false;
};
