#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace norvex::regist {

// A device MAC address: the low 48 bits, first address byte most significant.
// All 64 bits set means "no MAC".
using MAC = quint64;
constexpr MAC InvalidMac = ~MAC(0);

enum APAction : int {
    None = 0,
    ModifyPassword = 1,
    QuickSetting = 2,
    // 3 is reserved: no request uses it.
    RebootSystem = 4,
    LoadDefSettings = 5,
    RemoteUpgradeFW = 6,
};

// How an action ended. Devices may report other numbers; they are carried unchanged.
enum ActionResult : int {
    Success = 0,
    PasswordError = 1,
    Timeout = 2,
    // The device answered, but its result could not be read as a number: a failure of unknown kind.
    UnknownFailure = -1,
};

enum APStatus : int {
    Idle = 0,
    Rebooting = 1,
    Restoring = 2,
    Upgrading = 3,
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::APAction)
Q_DECLARE_METATYPE(norvex::regist::ActionResult)
Q_DECLARE_METATYPE(norvex::regist::APStatus)
