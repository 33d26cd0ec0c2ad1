#pragma once

#include "apinfo.h"
#include "aptypes.h"

#include <QString>

namespace norvex::regist {

// What one datagram from a device amounts to, as read by JsonCodec or Version1Codec.
struct DeviceMessage
{
    // The longest text kept from a datagram, in characters; longer texts are cut to it.
    // Real devices send names, SSIDs, keys (at most 64) and version texts well below it.
    static constexpr int MaxTextLength = 128;

    // text as kept: cut to MaxTextLength (never inside a surrogate pair); *cut is set when it
    // was cut and left alone otherwise.
    static QString keptText(const QString &text, bool *cut)
    {
        if (text.size() <= MaxTextLength)
            return text;
        *cut = true;
        const int length = text.at(MaxTextLength - 1).isHighSurrogate() ? MaxTextLength - 1 : MaxTextLength;
        return text.left(length);
    }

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
    // A text of the datagram was longer than MaxTextLength and has been cut.
    bool textCut = false;
    // The JSON text of a reply that counts held bytes that are not UTF-8; they were replaced
    // with U+FFFD.
    bool textRepaired = false;
    // Dropped because of its product code; the reader reports it (once per sender and scan).
    bool unsupportedProduct = false;
};

} // namespace norvex::regist
