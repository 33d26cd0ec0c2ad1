/*
 * Polls the adapters from an owned NetworkInterfaceSource on a coarse timer and keeps one
 * qualifying adapter as the current one, emitting currentNetworkInterfaceChanged when it changes.
 * The constructor picks the first qualifying adapter without emitting. Each later tick runs
 * checkInterfaces(), which tells adapters apart by hardware address only. The source is asked
 * afresh on every query, so interfaceCount() and qualifyingInterfaces() reflect the moment of the
 * call, not the kept current adapter.
 */
#include "networkinterfacesmanager.h"

#include "envlog.h"

#include <QMetaType>
#include <QTimerEvent>

namespace norvex::regist {

NetworkInterfacesManager::NetworkInterfacesManager(QObject *parent)
    : NetworkInterfacesManager(std::make_unique<NetworkInterfaceSource>(), parent)
{
}

NetworkInterfacesManager::NetworkInterfacesManager(
    std::unique_ptr<NetworkInterfaceSource> source, QObject *parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : std::make_unique<NetworkInterfaceSource>())
{
    // Registered so the interface can travel through queued signal connections.
    qRegisterMetaType<QNetworkInterface>("QNetworkInterface");

    const QList<NetworkInterfaceSource::Adapter> list = qualifyingAdapters();
    if (!list.isEmpty()) {
        m_current = list.first();
        m_hasCurrent = true;
    }
    m_timerId = startTimer(pollIntervalMs, Qt::CoarseTimer);
}

NetworkInterfacesManager::~NetworkInterfacesManager()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

QNetworkInterface NetworkInterfacesManager::currentInterface() const
{
    return m_hasCurrent ? m_current.networkInterface : QNetworkInterface();
}

bool NetworkInterfacesManager::hasCurrentInterface() const
{
    return m_hasCurrent;
}

QString NetworkInterfacesManager::currentHardwareAddress() const
{
    return m_hasCurrent ? m_current.hardwareAddress : QString();
}

int NetworkInterfacesManager::interfaceCount() const
{
    return qualifyingAdapters().size();
}

QList<QNetworkInterface> NetworkInterfacesManager::qualifyingInterfaces(const QStringList &names) const
{
    QList<QNetworkInterface> result;
    const QList<NetworkInterfaceSource::Adapter> list = qualifyingAdapters();
    for (const NetworkInterfaceSource::Adapter &adapter : list) {
        if (names.isEmpty() || names.contains(adapter.networkInterface.name()))
            result.append(adapter.networkInterface);
    }
    return result;
}

bool NetworkInterfacesManager::qualifies(const NetworkInterfaceSource::Adapter &adapter)
{
    // IsUp is not looked at: an adapter that is up without a cable is not running.
    return adapter.flags.testFlag(QNetworkInterface::CanMulticast)
        && adapter.flags.testFlag(QNetworkInterface::IsRunning)
        && !adapter.flags.testFlag(QNetworkInterface::IsLoopBack);
}

QList<NetworkInterfaceSource::Adapter> NetworkInterfacesManager::qualifyingAdapters() const
{
    QList<NetworkInterfaceSource::Adapter> result;
    const QList<NetworkInterfaceSource::Adapter> all = m_source->adapters();
    for (const NetworkInterfaceSource::Adapter &adapter : all) {
        if (qualifies(adapter))
            result.append(adapter);
    }
    return result;
}

void NetworkInterfacesManager::checkInterfaces()
{
    const QList<NetworkInterfaceSource::Adapter> list = qualifyingAdapters();
    // Losing every adapter emits once with an invalid interface. Later empty rounds stay silent
    // because m_hasCurrent is already false.
    if (list.isEmpty()) {
        if (m_hasCurrent) {
            m_hasCurrent = false;
            m_current = NetworkInterfaceSource::Adapter();
            emit currentNetworkInterfaceChanged(QNetworkInterface());
        }
        return;
    }
    // The kept adapter stays while any qualifying adapter has its hardware address, even when that
    // adapter is no longer first in the list.
    if (m_hasCurrent) {
        for (const NetworkInterfaceSource::Adapter &adapter : list) {
            if (adapter.hardwareAddress == m_current.hardwareAddress)
                return;
        }
    }
    // Logs the address being left (empty when there was none) before the first qualifying adapter
    // replaces it.
    qCDebug(lcEnv) << "[MAC]" << m_current.hardwareAddress;
    m_current = list.first();
    m_hasCurrent = true;
    emit currentNetworkInterfaceChanged(m_current.networkInterface);
}

void NetworkInterfacesManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        checkInterfaces();
    else
        QObject::timerEvent(event);
}

} // namespace norvex::regist
