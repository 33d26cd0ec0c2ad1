#pragma once

#include <QNetworkInterface>
#include <QObject>

namespace norvex::regist {

class CommunicationCenter;
class DeviceList;

// The two-timer scan cycle: a scan, a collect period for the answers, then an automatic
// rescan after a minute, and so on. It also follows the network adapter: after a change it
// waits a moment for the adapter to settle, then moves the center's sockets to it.
//
//   user scan ──> collecting (collect timer) ──> listed (rescan timer) ──> automatic rescan
//                    ^                                                          │
//                    └──────────────────────────────────────────────────────────┘
//
// The cycle never blocks: every wait is a timer.
class ScanCycle : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultCollectMs = 5000;
    static constexpr int DefaultRescanMs = 60000;
    static constexpr int DefaultInterfaceSettleMs = 1000;

    // center and devices are not owned and must outlive the cycle.
    ScanCycle(CommunicationCenter *center, DeviceList *devices, QObject *parent = nullptr);
    ~ScanCycle() override;

    // A scan asked for by the user: the list is prepared for rebuilding, the discovery
    // datagrams go out and the collect period starts (again, if one was running); a pending
    // automatic rescan is cancelled. The pass that follows counts as a user scan.
    void startScan();
    // Starts the automatic rescan now (the list stays usable until its answers are in);
    // nothing happens during a collect period. False when nothing was started.
    bool rescanNow();
    // Stops both timers; nothing more happens until the next startScan().
    void stop();

    bool isCollecting() const { return m_collectTimerId != -1; }
    bool isRescanPending() const { return m_rescanTimerId != -1; }
    // The pending collect pass belongs to an automatic rescan.
    bool isAutomaticRescan() const { return m_autoRescan; }

    // Periods; tests and benchmarks shorten them. Take effect when the timer next starts.
    void setCollectIntervalMs(int ms) { m_collectMs = ms; }
    void setRescanIntervalMs(int ms) { m_rescanMs = ms; }
    void setInterfaceSettleMs(int ms) { m_settleMs = ms; }
    int collectIntervalMs() const { return m_collectMs; }
    int rescanIntervalMs() const { return m_rescanMs; }

public slots:
    // The current network adapter changed: after the settle time the center is moved to it
    // and its sockets are re-created (only for a valid adapter).
    void onCurrentNetworkInterfaceChanged(QNetworkInterface networkInterface);

signals:
    // The discovery datagrams of a scan (a user scan or an automatic rescan) have been queued;
    // whatever answers in the collect period that follows was seen after this moment.
    void scanStarted(bool automatic);
    // An automatic rescan has sent its discovery datagrams; the list stays as it is while
    // the answers come in.
    void rescanStarted();
    // The collect period is over; the list is about to be rebuilt. automatic tells whether
    // the pass belongs to an automatic rescan (in which case prepareRebuild() runs after this
    // signal). A window saves its view state here.
    void aboutToCollect(bool automatic);
    // The list has been rebuilt from the answers (DeviceList::listRebuilt has been emitted too).
    void collected(bool automatic);
    // The center's sockets were moved to a new adapter.
    void interfaceApplied(QNetworkInterface networkInterface);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void collect();
    void rescan();
    void killTimer(int &id);

    CommunicationCenter *m_center;
    DeviceList *m_devices;
    int m_collectTimerId = -1;
    int m_rescanTimerId = -1;
    int m_settleTimerId = -1;
    bool m_autoRescan = false;
    int m_collectMs = DefaultCollectMs;
    int m_rescanMs = DefaultRescanMs;
    int m_settleMs = DefaultInterfaceSettleMs;
    QNetworkInterface m_pendingInterface;
};

} // namespace norvex::regist
