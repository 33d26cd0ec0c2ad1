/*
 * Constructors of the device record. Both copy the default management password current at
 * construction, so a later setDefaultManagePassword() reaches only records built afterwards.
 */
#include "apinfo.h"

#include "devicekind.h"
#include "managepassword.h"

namespace norvex::regist {

APInfo::APInfo()
    : password(defaultManagePassword())
{
}

APInfo::APInfo(const QString &ip_, MAC mac_, bool jsonProtocol_)
    : ip(ip_)
    , mac(mac_)
    , password(defaultManagePassword())
    , jsonProtocol(jsonProtocol_)
    , protocolType(jsonProtocol_ ? DeviceKind::AnnounceOnly : DeviceKind::Version1)
{
}

} // namespace norvex::regist
