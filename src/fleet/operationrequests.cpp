#include "operationrequests.h"

#include "mac.h"

namespace norvex::regist {

namespace {

bool readNumber(const QJsonObject &request, const char *key, qint64 *value)
{
    const QJsonValue v = request.value(QLatin1String(key));
    if (!v.isString())
        return false;
    bool ok = false;
    *value = v.toString().toLongLong(&ok);
    return ok;
}

void takeText(const QJsonObject &request, const char *key, QString *field)
{
    const QJsonValue v = request.value(QLatin1String(key));
    if (v.isString())
        *field = v.toString();
}

void takeKey(const QJsonObject &request, const char *key, QString *field, qint32 *security)
{
    const QJsonValue v = request.value(QLatin1String(key));
    if (!v.isString())
        return;
    *field = v.toString();
    *security = field->isEmpty() ? 1 : 2;
}

void takeChannel(const QJsonObject &request, const char *key, qint32 *channel, bool *has)
{
    qint64 value = 0;
    if (!readNumber(request, key, &value) || value < 0)
        return;
    *channel = static_cast<qint32>(value);
    *has = true;
}

void takeUnsigned(const QJsonObject &request, const char *key, quint32 *field)
{
    qint64 value = 0;
    if (readNumber(request, key, &value) && value >= 0 && value <= 0xFFFFFFFFLL)
        *field = static_cast<quint32>(value);
}

} // namespace

QString OperationRequests::actionName(APAction action)
{
    switch (action) {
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
    return { { QStringLiteral("AuthPassword"), password }, { QStringLiteral("Action"), actionName(action) },
        { QStringLiteral("APMACLIST"), macList(macs) } };
}

QJsonObject OperationRequests::withTargets(QJsonObject request, const QList<MAC> &macs)
{
    request.insert(QStringLiteral("APMACLIST"), macList(macs));
    return request;
}

QJsonObject OperationRequests::upgrade(
    const QString &password, const QString &path, const QString &md5, const QList<MAC> &macs)
{
    QJsonObject request = deviceAction(RemoteUpgradeFW, password, macs);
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
    return webServerPort() + QLatin1Char(':') + path;
}

QString OperationRequests::batchUpgradeNotice(const QString &path)
{
    return QLatin1Char(':') + webServerPort() + path;
}

APInfo OperationRequests::recordAfterSetting(const APInfo &current, const QJsonObject &request)
{
    APInfo info = current;
    takeText(request, "Ipaddr", &info.ip);
    takeText(request, "Mask", &info.mask);
    takeText(request, "Gateway", &info.gateway);
    takeText(request, "Ssid2g", &info.ssid2g);
    takeKey(request, "WlanKey2g", &info.key2g, &info.security2g);
    takeChannel(request, "Channel2g", &info.channel2g, &info.has2g);
    takeUnsigned(request, "TxPower2g", &info.txPower2g);
    takeText(request, "Ssid5g", &info.ssid5g);
    takeKey(request, "WlanKey5g", &info.key5g, &info.security5g);
    takeChannel(request, "Channel5g", &info.channel5g, &info.has5g);
    takeUnsigned(request, "TxPower5g", &info.txPower5g);
    takeUnsigned(request, "SchdReboot", &info.schdReboot);
    return info;
}

} // namespace norvex::regist
