#pragma once

#include "apinfo.h"
#include "aptypes.h"
#include "firmwareinfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace norvex::regist {

// The JSON requests and version-1 texts of the device operations. Pure functions.
class OperationRequests
{
public:
    // The local web server's port, as the requests name it.
    static QString webServerPort() { return QStringLiteral("9001"); }
    // Where the web server publishes the firmware files.
    static QString firmwareUrlPrefix() { return QStringLiteral("/firmwares/self/"); }

    // "Action" value of a request; empty for actions that have no request of their own
    // (None, the reserved value; a password change is a "QuickSetting").
    static QString actionName(APAction action);
    // The MAC texts of "APMACLIST": upper case, ":"-separated, in the given order.
    static QJsonArray macList(const QList<MAC> &macs);

    // The request of a reboot or restore: password, action and target list.
    static QJsonObject deviceAction(APAction action, const QString &password, const QList<MAC> &macs);
    // A copy of request with "APMACLIST" set to macs (quick settings, password changes).
    static QJsonObject withTargets(QJsonObject request, const QList<MAC> &macs);
    // The "RemoteUpgradeFW" request: password, target list, port, path and the file's MD5.
    static QJsonObject upgrade(
        const QString &password, const QString &path, const QString &md5, const QList<MAC> &macs);

    // "/firmwares/self/" + the file name.
    static QString downloadPath(const FirmwareInfo &firmware);
    // UpgradeNotify text for the upgrade of one device: "9001:" + path.
    static QString singleUpgradeNotice(const QString &path);
    // UpgradeNotify text for a batch upgrade: ":9001" + path.
    static QString batchUpgradeNotice(const QString &path);
};

} // namespace norvex::regist
