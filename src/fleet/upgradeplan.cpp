#include "upgradeplan.h"

#include "devicelist.h"
#include "firmwaremanager.h"
#include "operationrequests.h"

#include <QMap>

#include <algorithm>

namespace norvex::regist {

namespace {

// The file the catalogue offers the device; false when it offers none.
bool fileFor(const DeviceList *devices, MAC mac, FirmwareInfo *firmware)
{
    const FirmwareManager *catalogue = devices->firmwareManager();
    if (!catalogue)
        return false;
    QString csid;
    quint32 svn = 0;
    devices->firmwareIdentity(mac, &csid, &svn);
    bool upgrade = false;
    *firmware = catalogue->firmwareFor(&upgrade, csid, svn);
    return upgrade;
}

} // namespace

UpgradePlan UpgradePlan::build(
    const DeviceList *devices, const QList<MAC> &jsonTargets, const QList<APInfo> &version1Targets)
{
    UpgradePlan plan;

    for (const APInfo &info : version1Targets) {
        FirmwareInfo firmware;
        if (!fileFor(devices, info.mac, &firmware)) {
            plan.m_withoutFirmware.append(info.mac);
            continue;
        }
        plan.m_version1Notices.append(
            { info.mac, info.ip, OperationRequests::downloadPath(firmware), firmware });
    }
    std::stable_sort(plan.m_version1Notices.begin(), plan.m_version1Notices.end(),
        [](const Version1Notice &a, const Version1Notice &b) { return a.address < b.address; });

    QMap<QString, JsonRequest> byPath;
    for (MAC mac : jsonTargets) {
        FirmwareInfo firmware;
        if (!fileFor(devices, mac, &firmware)) {
            plan.m_withoutFirmware.append(mac);
            continue;
        }
        const QString path = OperationRequests::downloadPath(firmware);
        JsonRequest &request = byPath[path];
        if (request.macs.isEmpty()) {
            request.path = path;
            request.firmware = firmware;
        }
        request.macs.append(mac);
    }
    plan.m_jsonRequests = byPath.values();
    return plan;
}

} // namespace norvex::regist
