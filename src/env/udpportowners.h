#pragma once

#include <QList>
#include <QString>

namespace norvex::regist {

// Which other programs have a UDP port of this PC open. The answer comes from the system
// (on Linux /proc/net/udp and each process's open files); elsewhere nothing is known yet.
class UdpPortOwners
{
public:
    struct Owner
    {
        quint16 port = 0;
        // The program's id and name when the system tells (-1 and empty when the socket
        // belongs to a process this user may not look into).
        qint64 pid = -1;
        QString program;
    };

    // The sockets bound to port that belong to processes other than this one (IPv4 and IPv6).
    static QList<Owner> othersOn(quint16 port);
    // False where the system offers no way to tell (then othersOn() is always empty).
    static bool supported();
};

} // namespace norvex::regist
