#pragma once

#include "apinfo.h"
#include "aptypes.h"

#include <QString>

namespace norvex::regist {

// What one datagram from a device amounts to, as read by JsonCodec or Version1Codec.
struct DeviceMessage
{
    enum Kind {
        Dropped, // malformed, foreign or ignored: changes nothing
        Discovery, // info holds the device found (mac, ip, protocol fields, scan data)
        ActionReply, // action and result for mac
        CsidSvn, // csid and svn for mac (version-1 CsidReply)
    };

    Kind kind = Dropped;
    MAC mac = InvalidMac;
    APInfo info;
    APAction action = None;
    ActionResult result = Success;
    QString csid;
    quint32 svn = 0;
    // Dropped because of its product code; the reader reports it (once per sender and scan).
    bool unsupportedProduct = false;
};

} // namespace norvex::regist
