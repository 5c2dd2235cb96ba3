#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointF>
#include <QRectF>

class QDeadlineTimer;

// Lays a document out in short steps from a timer, so that the event loop stays free: from the
// block at the top of the view on, round to the start. While blocks above the view change height
// in a step, the place of what the view shows goes with them (anchorMoved), so that the view can
// keep still; the step repaints once at its end, and only where the view shows something that
// changed.
class LayoutScheduler final : public QObject {
    Q_OBJECT
public:
    // Where the view's top left is in the document, kept by what is there: a block, and in a
    // paragraph laid out in pieces one of them.
    struct Anchor {
        int block = -1;
        int piece = -1;
    };

    // What the scheduler asks of the layout it drives.
    class Work {
    public:
        virtual int blockCount() const = 0;
        // Blocks still to lay out; none while the layout has not caught up with the document.
        virtual int dirtyCount() const = 0;
        virtual bool isDirty(int index) const = 0;
        // The first block from index on still to lay out, blockCount() when none.
        virtual int nextDirty(int index) const
        {
            while (index < blockCount() && !isDirty(index))
                ++index;
            return index;
        }
        virtual int blockAt(qreal y) const = 0;
        virtual Anchor anchorAt(const QPointF &point) const = 0;
        virtual QPointF anchorPlace(const Anchor &anchor) const = 0;
        // Called in each step before anything is laid out (and after the anchor is taken).
        virtual void prepareStep() = 0;
        // Lays out the block, or of a paragraph in pieces as many as there is time for; false
        // when there was nothing left to do in it.
        virtual bool layOut(int index, const QDeadlineTimer &deadline) = 0;
        virtual bool updateDue() const = 0;
        virtual void noteUpdate(const QRectF &rect) = 0; // a repaint, sent with the next flush
        virtual void flush() = 0;                        // sends the new size and the repaints due

    protected:
        ~Work() = default;
    };

    explicit LayoutScheduler(Work &work, QObject *parent = nullptr);

    // The part of the document the view shows (document coordinates).
    void setViewport(const QRectF &rect) { m_viewport = rect; }
    const QRectF &viewport() const { return m_viewport; }

    // Starts the steps, from the block at the view's top, unless they run already.
    void start();
    void stop() { m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }
    // The next step goes on from the first block.
    void rewind() { m_scan = 0; }
    // Blocks from first to last were replaced by ones delta more.
    void blocksReplaced(int first, int last, int delta);
    // One step: what there is time for.
    void step();

    // Whether a step is laying out now: then changes are repainted at its end, so the one that
    // lays out tells laidOut() what it did instead of repainting.
    bool isStepping() const { return m_stepping; }
    // Text at top, reaching extent down before or after, was laid out; moved when what lies
    // below it moved.
    void laidOut(qreal top, qreal extent, bool moved);

signals:
    void anchorMoved(const QPointF &topLeft);
    void settled();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void layOutSome(const QDeadlineTimer &deadline);

    Work &m_work;
    QBasicTimer m_timer;
    QRectF m_viewport;
    int m_scan = 0;             // the block the next step looks at first
    bool m_stepping = false;    // inside a step
    bool m_touchedView = false; // a block in view got laid out in this step
    qreal m_shiftFrom = 0;      // where this step's first change of height is
};
