/*
 * Reads the system's interface list and wraps each entry with its hardware address and flags. It
 * keeps the system order and leaves all filtering to the caller.
 */
#include "networkinterfacesource.h"

namespace norvex::regist {

NetworkInterfaceSource::~NetworkInterfaceSource() = default;

QList<NetworkInterfaceSource::Adapter> NetworkInterfaceSource::adapters() const
{
    QList<Adapter> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    result.reserve(all.size());
    for (const QNetworkInterface &ni : all)
        result.append(Adapter { ni.hardwareAddress(), ni.flags(), ni });
    return result;
}

} // namespace norvex::regist
