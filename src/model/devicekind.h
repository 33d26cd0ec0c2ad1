#pragma once

#include "aptypes.h"

#include <QString>
#include <QtGlobal>

namespace norvex::regist {

struct APInfo;

// What a device's kind (APInfo::protocolType) tells about it. Every layer asks here instead of
// comparing protocol numbers itself.
//
//   16  version-1 device: byte frames, answers its commands by unicast
//   22  JSON device that only announces itself: never answers a request
//   23  JSON device that answers actions, reports its clients and has an upload page
class DeviceKind
{
public:
    static constexpr qint32 Version1 = 16;
    static constexpr qint32 AnnounceOnly = 22;
    static constexpr qint32 Answering = 23;

    // False for a device that never answers a request: its part of an operation is over once
    // the request has left.
    static bool answersRequests(const APInfo &info);
    // The device has its own firmware upload page, where a file can be given by hand.
    static bool hasUploadPage(const APInfo &info);
    // That page's address ("http://<ip>/adm/upload_firmware.asp"); empty without one.
    static QString uploadPageUrl(const APInfo &info);
    // The device reports its connected clients per band.
    static bool reportsClients(const APInfo &info);
    // The device sends its full settings in its Scan reply (the records take them over).
    static bool reportsSettings(const APInfo &info);
    // After a successful action of this kind the device is away for a while (reboot, restore,
    // upgrade) before it answers again.
    static bool hasTransition(APAction action);
};

} // namespace norvex::regist
