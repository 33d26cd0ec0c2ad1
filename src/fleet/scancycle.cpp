/*
 * Runs the scan cycle on Qt object timers instead of blocking waits: startScan() or rescan() sends
 * discovery through the center and arms the collect timer, its expiry runs collect(), which
 * rebuilds the device list and arms the rescan timer, and that expiry calls rescan() again. Each
 * timer id field is -1 while its timer is idle, which is what isCollecting() and isRescanPending()
 * read. timerEvent() dispatches by id.
 */
#include "scancycle.h"

#include "communicationcenter.h"
#include "devicelist.h"
#include "fleetlog.h"

#include <QTimerEvent>

namespace norvex::regist {

ScanCycle::ScanCycle(CommunicationCenter *center, DeviceList *devices, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_devices(devices)
{
}

ScanCycle::~ScanCycle() = default;

// Setting the id back to -1 keeps every id field a true record of whether its timer is live; an
// idle id is left alone.
void ScanCycle::killTimer(int &id)
{
    if (id != -1) {
        QObject::killTimer(id);
        id = -1;
    }
}

void ScanCycle::startScan()
{
    // A user scan clears the automatic flag and prepares the list at once; rescan() leaves the
    // list untouched until collect() runs.
    m_autoRescan = false;
    m_devices->prepareRebuild();
    // Discovery repeats fit in the collect period.
    m_center->setRepeatWindowMs(m_collectMs);
    m_center->startScan();
    // A second click during a collect period starts the period again.
    killTimer(m_collectTimerId);
    m_collectTimerId = startTimer(m_collectMs);
    killTimer(m_rescanTimerId);
    emit scanStarted(false);
}

bool ScanCycle::rescanNow()
{
    if (isCollecting())
        return false;
    rescan();
    return true;
}

void ScanCycle::stop()
{
    killTimer(m_collectTimerId);
    killTimer(m_rescanTimerId);
    killTimer(m_settleTimerId);
}

void ScanCycle::rescan()
{
    m_center->setRepeatWindowMs(m_collectMs);
    m_center->startScan();
    killTimer(m_rescanTimerId);
    killTimer(m_collectTimerId);
    m_collectTimerId = startTimer(m_collectMs);
    m_autoRescan = true;
    emit rescanStarted();
    emit scanStarted(true);
}

void ScanCycle::collect()
{
    const bool automatic = m_autoRescan;
    emit aboutToCollect(automatic);
    if (automatic)
        m_devices->prepareRebuild();
    // startTimer() repeats, so the collect timer is killed here to make each collect period fire
    // once.
    killTimer(m_collectTimerId);
    killTimer(m_rescanTimerId);
    m_rescanTimerId = startTimer(m_rescanMs);
    m_devices->rebuild();
    emit collected(automatic);
}

void ScanCycle::onCurrentNetworkInterfaceChanged(QNetworkInterface networkInterface)
{
    // Wait for the adapter to settle without holding up the event loop; a newer change
    // replaces an older one that is still waiting.
    m_pendingInterface = networkInterface;
    killTimer(m_settleTimerId);
    m_settleTimerId = startTimer(m_settleMs);
}

void ScanCycle::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    // An event whose id matches no live timer field is ignored.
    if (id == m_collectTimerId && id != -1) {
        collect();
    } else if (id == m_rescanTimerId && id != -1) {
        rescan();
    } else if (id == m_settleTimerId && id != -1) {
        killTimer(m_settleTimerId);
        // An invalid adapter only ends the wait; the sockets stay where they are.
        if (!m_pendingInterface.isValid())
            return;
        qCInfo(lcFleet) << "moving the sockets to" << m_pendingInterface.name();
        m_center->setMulticastInterface(m_pendingInterface);
        m_center->resetSockets();
        emit interfaceApplied(m_pendingInterface);
    }
}

} // namespace norvex::regist
