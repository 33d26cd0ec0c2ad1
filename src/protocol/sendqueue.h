#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

namespace norvex::regist {

// Paces outgoing datagrams without blocking the thread: items leave in the order they were
// queued, and each keeps a minimum gap to the one before it. Writing is left to a callback so
// that the pacing can be exercised without sockets.
class SendQueue : public QObject
{
    Q_OBJECT

public:
    enum Channel {
        JsonChannel,
        Version1Multicast,
        Version1Unicast,
    };

    struct Item
    {
        quint64 id = 0;
        Channel channel = JsonChannel;
        QHostAddress address;
        quint16 port = 0;
        QByteArray datagram;
        // The network adapter (system interface index) the datagram leaves by; 0 leaves the
        // choice to the system.
        int interfaceIndex = 0;
        int gapAfterMs = 0; // nothing else leaves until this long after the write
        bool pause = false; // writes nothing; only holds the next item back by gapAfterMs
    };

    // Returns the number of bytes written, or -1.
    using Writer = std::function<qint64(const Item &item)>;

    explicit SendQueue(Writer writer, QObject *parent = nullptr);
    ~SendQueue() override;

    // Queues a datagram; returns its id (never 0).
    quint64 enqueue(Channel channel, const QHostAddress &address, quint16 port, const QByteArray &datagram,
        int gapAfterMs, int interfaceIndex = 0);
    // Holds back everything queued after it by ms, counted from the moment its turn comes.
    void enqueuePause(int ms);

    int pendingCount() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }

signals:
    // After each write; complete is true when the whole datagram was written.
    void written(quint64 id, bool complete);
    // The last queued item has left.
    void drained();

private slots:
    void onTimeout();

private:
    void schedule();
    qint64 remainingNs() const;

    Writer m_writer;
    QQueue<Item> m_items;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nextAllowedNs = 0;
    quint64 m_nextId = 1;
};

} // namespace norvex::regist
