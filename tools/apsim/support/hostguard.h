#pragma once

#include <QString>

namespace norvex::regist::apsim {

// apsim sends multicast and answers datagrams: it must only ever run inside a network namespace of
// its own (scripts/netns), never in the host's. The check is Linux-only; elsewhere it refuses too.
class HostGuard
{
public:
    // True when this process runs in a network namespace other than that of process 1.
    static bool inPrivateNetworkNamespace(QString *reason);
};

} // namespace norvex::regist::apsim
