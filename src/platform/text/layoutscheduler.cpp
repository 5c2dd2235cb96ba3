#include "platform/text/layoutscheduler.h"

#include <QDeadlineTimer>
#include <QTimerEvent>

#include <chrono>

namespace {

// One step: short enough that a key waits no longer than a frame.
constexpr std::chrono::nanoseconds StepTime(8'000'000);
// Far enough down for any rectangle that means "from here to the end".
constexpr qreal Far = 1e9;

} // namespace

LayoutScheduler::LayoutScheduler(Work &work, QObject *parent) : QObject(parent), m_work(work) {}

void LayoutScheduler::start()
{
    if (m_work.dirtyCount() > 0 && !m_timer.isActive()) {
        if (m_work.blockCount() > 0 && m_viewport.isValid())
            m_scan = qMax(0, m_work.blockAt(m_viewport.top()));
        m_timer.start(0, this);
    }
}

void LayoutScheduler::blocksReplaced(int first, int last, int delta)
{
    if (m_scan > last)
        m_scan += delta;
    else if (m_scan > first)
        m_scan = first;
}

void LayoutScheduler::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        step();
    else
        QObject::timerEvent(event);
}

void LayoutScheduler::laidOut(qreal top, qreal extent, bool moved)
{
    if (moved)
        m_shiftFrom = qMin(m_shiftFrom, top);
    if (top <= m_viewport.bottom() && top + extent >= m_viewport.top())
        m_touchedView = true;
}

void LayoutScheduler::step()
{
    if (m_work.dirtyCount() <= 0) {
        m_timer.stop();
        return;
    }
    // Repaints still due are in places of the document as it is now; the step may move them.
    if (m_work.updateDue())
        m_work.flush();
    const QDeadlineTimer deadline(StepTime, Qt::PreciseTimer);

    const bool anchored = m_viewport.isValid() && m_work.blockCount() > 0;
    Anchor anchor;
    QPointF anchorOffset;
    if (anchored) {
        anchor = m_work.anchorAt(m_viewport.topLeft());
        anchorOffset = m_viewport.topLeft() - m_work.anchorPlace(anchor);
    }
    m_work.prepareStep();
    const QRectF viewBefore = m_viewport;
    const qreal anchorBefore = anchored ? m_work.anchorPlace(anchor).y() : viewBefore.top();

    m_stepping = true;
    m_touchedView = false;
    m_shiftFrom = Far;
    layOutSome(deadline);
    m_stepping = false;

    QPointF moved;
    if (anchored) {
        moved = m_work.anchorPlace(anchor) + anchorOffset - m_viewport.topLeft();
        if (qAbs(moved.x()) < 0.5)
            moved.setX(0);
        if (qAbs(moved.y()) < 0.5)
            moved.setY(0);
    }
    // The view is moved with what it showed: the scroll range grows first, or shrinks last.
    if (moved.x() > 0 || moved.y() > 0)
        m_work.flush();
    if (!moved.isNull()) {
        m_viewport.translate(moved);
        emit anchorMoved(m_viewport.topLeft());
    }
    // Heights that changed above what is shown moved the view with them (no repaint); below
    // it nothing shown moved; in between, or a block in view laid out, the view is repainted.
    if (m_touchedView || (m_shiftFrom >= anchorBefore && m_shiftFrom <= viewBefore.bottom()))
        m_work.noteUpdate(m_viewport.isValid() ? m_viewport.adjusted(-Far, 0, Far, 0) : QRectF(0, 0, Far, Far));
    m_work.flush();
    if (m_work.dirtyCount() <= 0) {
        m_timer.stop();
        emit settled();
    }
}

// The dirty blocks from the scan on, until the time is up or a round found nothing to do.
void LayoutScheduler::layOutSome(const QDeadlineTimer &deadline)
{
    const int count = m_work.blockCount();
    int visited = 0;
    while (m_work.dirtyCount() > 0 && !deadline.hasExpired() && visited <= count) {
        if (m_scan >= count)
            m_scan = 0;
        if (!m_work.isDirty(m_scan)) {
            // Stretches laid out already are passed at once: a text file going in by parts
            // starts the scan at the view again for each part.
            const int next = qMax(m_scan + 1, m_work.nextDirty(m_scan));
            visited += next - m_scan;
            m_scan = next;
            continue;
        }
        if (!m_work.layOut(m_scan, deadline))
            ++m_scan;
    }
}
