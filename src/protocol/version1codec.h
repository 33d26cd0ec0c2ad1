#pragma once

#include "devicemessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QVariant>

namespace norvex::regist {

// Frames of the version-1 protocol: the command frames the tool sends and the replies it
// reads. Pure functions, no sockets.
class Version1Codec
{
public:
    enum Command : quint16 {
        Discover = 0xFFFF,
        DiscoverReply = 0xFFFE,
        QueryCsid = 0x0035,
        CsidReply = 0x0036,
        UpgradeNotify = 0x0037,
        UpgradeAck = 0x0038,
    };

    static constexpr quint8 Version = 0x10;
    static constexpr int CommandHeaderSize = 8;
    static constexpr int ReplyHeaderSize = 14;
    // Largest payload of one IPv4 UDP datagram; a command frame must fit in one.
    static constexpr int MaxDatagramSize = 65507;
    static constexpr int MaxPayloadSize = MaxDatagramSize - CommandHeaderSize;
    static_assert(MaxPayloadSize + 4 <= 0xFFFF, "the length fields hold the payload length plus 4");

    // Discover carries one zero byte, QueryCsid nothing, any other command the argument's
    // text in UTF-8.
    static QByteArray commandPayload(quint16 command, const QVariant &argument);
    // Frame around payload; empty when the frame would not fit in one datagram.
    static QByteArray commandFrame(quint16 command, const QByteArray &payload);
    static QByteArray buildCommand(quint16 command, const QVariant &argument)
    {
        return commandFrame(command, commandPayload(command, argument));
    }

    // Reads one reply that came from sender. Every malformed datagram is dropped on its own,
    // so that the datagrams queued behind it are still read. A reply of another product is
    // dropped with unsupportedProduct set, and not logged here.
    static DeviceMessage readReply(const QByteArray &datagram, const QHostAddress &sender);
    // The sender's address as dotted IPv4 text where it is one (also when IPv4-mapped).
    static QString addressText(const QHostAddress &address);
};

} // namespace norvex::regist
