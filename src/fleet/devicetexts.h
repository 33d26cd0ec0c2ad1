#pragma once

#include "apinfo.h"
#include "devicekind.h"

#include <QString>

namespace norvex::regist {

// The texts a device list shows for a device record, without any widget: its channel text,
// its device information and its kind of protocol. The device table's rows and the
// command-line front end show the same texts.
class DeviceTexts
{
public:
    // A radio counts as absent when its SSID and key are empty and its channel is -1.
    // Both radios present: "<2.4 GHz>/<5 GHz>"; otherwise the channel of the one present (the
    // 2.4 GHz one when neither is), empty when it is below 0. Channel 0 reads "Auto".
    static QString channelText(const APInfo &info);
    // The sort key of the channel text: the single channel shown, or -1 for two channels.
    static int channelKey(const APInfo &info);
    // The device's name as shown: plain text (PlainText), so that a name from the network can
    // neither break a line nor reorder what follows it.
    static QString nameText(const APInfo &info);
    // "<softModel> <first word of fmVersion>.<svn>"; empty when softModel is empty. Plain text.
    static QString deviceInfoText(const APInfo &info);
    // Connected clients of both radios; only devices that answer actions (type 23) report them.
    static bool hasClientCount(const APInfo &info) { return DeviceKind::reportsClients(info); }
    static quint32 clientCount(const APInfo &info) { return info.staNum2g + info.staNum5g; }
    // "json" (type 23), "announce" (type 22, never answers), "v1" (the version-1 protocol),
    // or "type <n>" for any other type.
    static QString protocolName(const APInfo &info);
};

} // namespace norvex::regist
