/*
 * Paces queued datagrams with a single-shot timer. enqueue and enqueuePause append items and call
 * schedule, which arms the timer for when the current gap ends. onTimeout then hands every item
 * whose turn has come to the writer callback. Each write or pause sets the earliest time of the
 * next item on a monotonic clock, and written and drained report each result and the emptied
 * queue.
 */
#include "sendqueue.h"

namespace norvex::regist {

SendQueue::SendQueue(Writer writer, QObject *parent)
    : QObject(parent)
    , m_writer(std::move(writer))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SendQueue::onTimeout);
    m_clock.start();
}

SendQueue::~SendQueue() = default;

quint64 SendQueue::enqueue(
    Channel channel, const QHostAddress &address, quint16 port, const QByteArray &datagram, int gapAfterMs,
    int interfaceIndex)
{
    Item item;
    item.id = m_nextId++;
    item.channel = channel;
    item.address = address;
    item.port = port;
    item.datagram = datagram;
    item.interfaceIndex = interfaceIndex;
    // A negative gap counts as zero.
    item.gapAfterMs = qMax(0, gapAfterMs);
    m_items.enqueue(item);
    schedule();
    return item.id;
}

void SendQueue::enqueuePause(int ms)
{
    Item item;
    item.pause = true;
    item.gapAfterMs = qMax(0, ms);
    m_items.enqueue(item);
    schedule();
}

qint64 SendQueue::remainingNs() const
{
    return qMax<qint64>(0, m_nextAllowedNs - m_clock.nsecsElapsed());
}

void SendQueue::schedule()
{
    if (m_items.isEmpty()) {
        m_timer.stop();
        return;
    }
    // Writes always happen from the event loop, never inside the call that queued them, so
    // that a caller can note the id before its written() arrives.
    const qint64 ns = remainingNs();
    // Rounds up to whole milliseconds so the timer never fires before the gap ends: 1,000,001 ns
    // left gives 2 ms.
    const int ms = static_cast<int>((ns + 999999) / 1000000);
    // Restarts only when the timer is idle or due later than needed, so a sooner pending timeout
    // stays.
    if (!m_timer.isActive() || m_timer.remainingTime() > ms)
        m_timer.start(ms);
}

void SendQueue::onTimeout()
{
    bool wroteAny = false;
    while (!m_items.isEmpty()) {
        // While the gap of the last item still runs, the timer is rearmed for the rest and the
        // remaining items wait.
        if (remainingNs() > 0) {
            schedule();
            return;
        }
        const Item item = m_items.dequeue();
        const qint64 now = m_clock.nsecsElapsed();
        // The gap counts from the moment this item's turn came, so a 100 ms pause holds the next
        // item 100 ms after the pause leaves the queue.
        m_nextAllowedNs = now + qint64(item.gapAfterMs) * 1000000;
        if (item.pause)
            continue;
        // Without a writer the result is -1, so written reports the item as incomplete.
        const qint64 bytes = m_writer ? m_writer(item) : -1;
        wroteAny = true;
        emit written(item.id, bytes == item.datagram.size());
    }
    // drained follows only a loop that emptied the queue and wrote at least one datagram; a queue
    // that held nothing but pauses emits nothing.
    if (wroteAny)
        emit drained();
}

} // namespace norvex::regist
