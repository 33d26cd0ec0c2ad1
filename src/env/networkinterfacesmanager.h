#pragma once

#include "networkinterfacesource.h"

#include <QNetworkInterface>
#include <QObject>

#include <memory>

namespace norvex::regist {

// Watches the PC's network adapters once a second and keeps one of them as the current
// interface. An adapter qualifies when it can multicast, is running (cable in) and is not a
// loopback. The current interface stays as long as it qualifies, even when others come up;
// when it stops qualifying the first qualifying adapter takes over, or there is none.
class NetworkInterfacesManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 1000;

    explicit NetworkInterfacesManager(QObject *parent = nullptr);
    // Takes the adapters from the given source instead of the system.
    explicit NetworkInterfacesManager(
        std::unique_ptr<NetworkInterfaceSource> source, QObject *parent = nullptr);
    ~NetworkInterfacesManager() override;

    // A copy of the current interface (invalid when there is none).
    QNetworkInterface currentInterface() const;
    // Whether there is a current interface; use this rather than currentInterface().isValid()
    // when the adapters come from a substitute source.
    bool hasCurrentInterface() const;
    QString currentHardwareAddress() const;
    // Number of qualifying adapters now.
    int interfaceCount() const;
    // The qualifying adapters now, in the order the system reports them; with names given,
    // only those among them (a name that does not qualify is left out).
    QList<QNetworkInterface> qualifyingInterfaces(const QStringList &names = QStringList()) const;

    // One round of the watch; the timer runs it every pollIntervalMs.
    void checkInterfaces();

signals:
    void currentNetworkInterfaceChanged(QNetworkInterface networkInterface);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QList<NetworkInterfaceSource::Adapter> qualifyingAdapters() const;
    static bool qualifies(const NetworkInterfaceSource::Adapter &adapter);

    std::unique_ptr<NetworkInterfaceSource> m_source;
    NetworkInterfaceSource::Adapter m_current;
    bool m_hasCurrent = false;
    int m_timerId = -1;
};

} // namespace norvex::regist
