/*
 * Drives SendQueue through a recording writer that timestamps every datagram, checking that items
 * leave one at a time in enqueue order, never inside the enqueue call, and no sooner than the gap
 * the previous item asked for. The last enqueue argument is that gap, counted after the item is
 * written; enqueuePause adds a wait that counts as pending but writes nothing. The written signal
 * carries the item's id and whether the writer took every byte, and drained fires once the queue
 * has run empty.
 */
#include "sendqueue.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace norvex::regist;

namespace {

struct Write
{
    qint64 atMs;
    QByteArray datagram;
    SendQueue::Channel channel;
};

// Records every write with its time; writes `shortBy` bytes fewer than asked.
struct Recorder
{
    QElapsedTimer clock;
    QList<Write> writes;
    int shortBy = 0;

    // The clock starts when the writer is handed out, just before the queue is built, so each atMs
    // counts from then; a positive shortBy makes every write report fewer bytes than the datagram
    // holds.
    SendQueue::Writer writer()
    {
        clock.start();
        return [this](const SendQueue::Item &item) -> qint64 {
            writes << Write { clock.elapsed(), item.datagram, item.channel };
            return item.datagram.size() - shortBy;
        };
    }
};

} // namespace

class TestSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void keepsOrderAndMinimumGaps()
    {
        Recorder rec;
        SendQueue queue(rec.writer());
        QSignalSpy drained(&queue, &SendQueue::drained);
        const QHostAddress group(QStringLiteral("239.255.255.250"));
        queue.enqueuePause(50);
        queue.enqueue(SendQueue::Version1Multicast, group, 1, "discover", 100);
        queue.enqueue(SendQueue::JsonChannel, group, 1, "probe", 0);
        queue.enqueue(SendQueue::Version1Unicast, group, 1, "csid-1", 110);
        queue.enqueue(SendQueue::Version1Unicast, group, 1, "csid-2", 110);
        queue.enqueue(SendQueue::JsonChannel, group, 1, "json", 110);
        // Nothing leaves inside the call that queues it.
        QCOMPARE(rec.writes.size(), 0);
        // The pause counts as pending, so six items are waiting here but only five writes follow.
        QCOMPARE(queue.pendingCount(), 6);

        QTRY_COMPARE_WITH_TIMEOUT(drained.size(), 1, 5000);
        QVERIFY(queue.isEmpty());
        QCOMPARE(rec.writes.size(), 5);
        const QList<QByteArray> order { "discover", "probe", "csid-1", "csid-2", "json" };
        // Each entry is the wait the preceding item asked for: the 50 ms pause before discover,
        // discover's 100 before probe, probe's 0 before csid-1, then 110 twice.
        const QList<int> minimumGap { 50, 100, 0, 110, 110 };
        // The first write is measured from the clock start, which is how the initial pause is
        // checked.
        qint64 previous = 0;
        for (int i = 0; i < rec.writes.size(); ++i) {
            QCOMPARE(rec.writes.at(i).datagram, order.at(i));
            QVERIFY2(rec.writes.at(i).atMs - previous >= minimumGap.at(i),
                qPrintable(QStringLiteral("write %1 came %2 ms after the one before")
                               .arg(i)
                               .arg(rec.writes.at(i).atMs - previous)));
            previous = rec.writes.at(i).atMs;
        }
        QCOMPARE(rec.writes.at(0).channel, SendQueue::Version1Multicast);
        QCOMPARE(rec.writes.at(1).channel, SendQueue::JsonChannel);
    }

    void gapHoldsAcrossAnIdleQueue()
    {
        Recorder rec;
        SendQueue queue(rec.writer());
        QSignalSpy written(&queue, &SendQueue::written);
        queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "first", 150);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);
        // Queued after the first has left, but still within its gap.
        queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "second", 0);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, 5000);
        // The gap runs from the last write, so an item that arrives after the queue went idle
        // still waits out what is left of it.
        QVERIFY(rec.writes.at(1).atMs - rec.writes.at(0).atMs >= 150);
    }

    void reportsEachWriteWithItsId()
    {
        Recorder rec;
        SendQueue queue(rec.writer());
        QSignalSpy written(&queue, &SendQueue::written);
        const quint64 a = queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "a", 0);
        const quint64 b = queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "bb", 0);
        // Ids are nonzero and differ per item, so a caller can match each written signal to its
        // enqueue.
        QVERIFY(a != 0 && b != 0 && a != b);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 2, 5000);
        // Argument 0 is the item's id and argument 1 is true when the writer returned the full
        // datagram size.
        QCOMPARE(written.at(0).at(0).toULongLong(), a);
        QCOMPARE(written.at(0).at(1).toBool(), true);
        QCOMPARE(written.at(1).at(0).toULongLong(), b);

        // From here the writer reports one byte short, so the next write counts as incomplete.
        rec.shortBy = 1;
        const quint64 c = queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "ccc", 0);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 3, 5000);
        QCOMPARE(written.at(2).at(0).toULongLong(), c);
        QCOMPARE(written.at(2).at(1).toBool(), false);
    }

    void itemQueuedFromWrittenSlotWaitsItsTurn()
    {
        Recorder rec;
        SendQueue queue(rec.writer());
        bool again = true;
        // Queues one follow-up from inside the first written signal, while second is already
        // waiting.
        connect(&queue, &SendQueue::written, this, [&] {
            if (again) {
                again = false;
                queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "follow-up", 0);
            }
        });
        queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "first", 120);
        queue.enqueue(SendQueue::JsonChannel, QHostAddress::LocalHost, 1, "second", 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.writes.size(), 3, 5000);
        QCOMPARE(rec.writes.at(1).datagram, QByteArray("second"));
        QCOMPARE(rec.writes.at(2).datagram, QByteArray("follow-up"));
        // The follow-up neither jumps ahead of second nor lets second skip the 120 ms gap that
        // first asked for.
        QVERIFY(rec.writes.at(1).atMs - rec.writes.at(0).atMs >= 120);
    }
};

QTEST_GUILESS_MAIN(TestSendQueue)
#include "tst_sendqueue.moc"
