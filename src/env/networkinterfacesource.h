#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace norvex::regist {

// Where NetworkInterfacesManager gets the PC's adapters from. The default reads the system's
// list (QNetworkInterface::allInterfaces) and sends nothing; tests substitute their own
// adapters to play cables being pulled and plugged.
class NetworkInterfaceSource
{
public:
    struct Adapter
    {
        QString hardwareAddress; // what tells adapters apart
        QNetworkInterface::InterfaceFlags flags;
        QNetworkInterface networkInterface; // handed on in currentNetworkInterfaceChanged
    };

    virtual ~NetworkInterfaceSource();

    // Every adapter, in the order the system reports them.
    virtual QList<Adapter> adapters() const;
};

} // namespace norvex::regist
