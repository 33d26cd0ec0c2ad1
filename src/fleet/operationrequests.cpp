/*
 * Builds the JSON requests for device operations and the UpgradeNotify texts for version-1
 * devices. Every function is static and stateless. deviceAction gets the base request from
 * JsonCodec and withTargets adds APMACLIST, and upgrade then adds the web server's port, the file
 * path and the MD5.
 */
#include "operationrequests.h"

#include "jsoncodec.h"
#include "mac.h"

namespace norvex::regist {

QString OperationRequests::actionName(APAction action)
{
    switch (action) {
    // A password change goes out under the QuickSetting action name.
    case ModifyPassword:
    case QuickSetting:
        return QStringLiteral("QuickSetting");
    case RebootSystem:
        return QStringLiteral("RebootSystem");
    case LoadDefSettings:
        return QStringLiteral("LoadDefSettings");
    case RemoteUpgradeFW:
        return QStringLiteral("RemoteUpgradeFW");
    default:
        return QString();
    }
}

QJsonArray OperationRequests::macList(const QList<MAC> &macs)
{
    QJsonArray list;
    for (MAC mac : macs)
        list.append(macToString(mac, QStringLiteral(":"), true));
    return list;
}

QJsonObject OperationRequests::deviceAction(APAction action, const QString &password, const QList<MAC> &macs)
{
    return withTargets(JsonCodec::actionRequest(actionName(action), password), macs);
}

QJsonObject OperationRequests::withTargets(QJsonObject request, const QList<MAC> &macs)
{
    // request is taken by value, so the caller's object is unchanged. An existing APMACLIST is
    // overwritten.
    request.insert(QStringLiteral("APMACLIST"), macList(macs));
    return request;
}

QJsonObject OperationRequests::upgrade(
    const QString &password, const QString &path, const QString &md5, const QList<MAC> &macs)
{
    QJsonObject request = deviceAction(RemoteUpgradeFW, password, macs);
    // The port is sent as a string, not a number.
    request.insert(QStringLiteral("Port"), webServerPort());
    request.insert(QStringLiteral("Url"), path);
    request.insert(QStringLiteral("magicid"), md5);
    return request;
}

QString OperationRequests::downloadPath(const FirmwareInfo &firmware)
{
    return firmwareUrlPrefix() + firmware.fileName;
}

QString OperationRequests::singleUpgradeNotice(const QString &path)
{
    // The two notice forms differ only in where the colon goes. Example: path
    // "/firmwares/self/a.bin" gives "9001:/firmwares/self/a.bin" here.
    return webServerPort() + QLatin1Char(':') + path;
}

QString OperationRequests::batchUpgradeNotice(const QString &path)
{
    // For the same path this gives ":9001/firmwares/self/a.bin".
    return QLatin1Char(':') + webServerPort() + path;
}

} // namespace norvex::regist
