/*
 * Answers each question about a device from its protocolType or from the action alone, so no
 * caller compares protocol numbers itself.
 */
#include "devicekind.h"

#include "apinfo.h"

namespace norvex::regist {

bool DeviceKind::answersRequests(const APInfo &info)
{
    // Any value other than 22 counts as answering, including 16, 23 and numbers that are not
    // listed.
    return info.protocolType != AnnounceOnly;
}

bool DeviceKind::hasUploadPage(const APInfo &info)
{
    return info.protocolType == Answering;
}

QString DeviceKind::uploadPageUrl(const APInfo &info)
{
    if (!hasUploadPage(info))
        return QString();
    // The ip is inserted exactly as the record holds it.
    return QStringLiteral("http://%1/adm/upload_firmware.asp").arg(info.ip);
}

bool DeviceKind::reportsClients(const APInfo &info)
{
    return info.protocolType == Answering;
}

bool DeviceKind::reportsSettings(const APInfo &info)
{
    return info.protocolType == Answering;
}

bool DeviceKind::hasTransition(APAction action)
{
    return action == RebootSystem || action == LoadDefSettings || action == RemoteUpgradeFW;
}

} // namespace norvex::regist
