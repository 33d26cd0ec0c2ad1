/*
 * Works out, from the device list and its firmware catalogue, which file each upgrade target gets
 * and how the sends are grouped. build counts the listed version-1 devices at each address, then
 * takes the version-1 targets and the JSON targets in turn. Each target goes into a notice, a
 * shared request or the left-out list with its reason. chain follows the catalogue's offers from a
 * firmware number step by step. transitionPlans, chainText and stepText turn those chains into the
 * text the user reads. Every function is static and only reads the device list.
 */
#include "upgradeplan.h"

#include "devicelist.h"
#include "firmwaremanager.h"
#include "operationrequests.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace norvex::regist {

namespace {

// The file the catalogue offers the device; false when it offers none.
bool fileFor(const DeviceList *devices, MAC mac, FirmwareInfo *firmware)
{
    // Without a catalogue, firmware is left as it was and no file is offered.
    const FirmwareManager *catalogue = devices->firmwareManager();
    if (!catalogue)
        return false;
    QString csid;
    quint32 svn = 0;
    // The result is ignored: the catalogue is asked with whatever csid and svn hold after the
    // call.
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

    // How many listed version-1 devices answer at each address.
    QHash<QString, int> atAddress;
    // Every listed device counts, not only the targets, so a target also conflicts with a listed
    // device that is not being upgraded.
    const QMap<MAC, QSharedPointer<AP>> listed = devices->currentAps();
    for (const QSharedPointer<AP> &ap : listed) {
        const APInfo info = ap->info();
        if (!info.jsonProtocol)
            ++atAddress[info.ip];
    }

    for (const APInfo &info : version1Targets) {
        // value() gives 0 for an address no listed version-1 device has, so an unlisted target
        // passes. If two listed version-1 devices answer at one address, both are left out when
        // targeted.
        if (atAddress.value(info.ip) > 1) {
            plan.m_addressConflicts.append(info.mac);
            plan.m_leftOut.append({ info.mac, OperationTargets::AddressConflict });
            continue;
        }
        FirmwareInfo firmware;
        // The identity is read again only to tell the reasons apart: a known identity with no
        // offer is NoFirmware, an unknown one is IdentityUnknown.
        if (!fileFor(devices, info.mac, &firmware)) {
            plan.m_withoutFirmware.append(info.mac);
            QString csid;
            quint32 svn = 0;
            const bool known = devices->firmwareIdentity(info.mac, &csid, &svn);
            plan.m_leftOut.append(
                { info.mac, known ? OperationTargets::NoFirmware : OperationTargets::IdentityUnknown });
            continue;
        }
        plan.m_version1Notices.append(
            { info.mac, info.ip, OperationRequests::downloadPath(firmware), firmware });
    }
    std::stable_sort(plan.m_version1Notices.begin(), plan.m_version1Notices.end(),
        [](const Version1Notice &a, const Version1Notice &b) { return a.address < b.address; });

    // A QMap keyed by path, so values() returns the requests in ascending path order.
    QMap<QString, JsonRequest> byPath;
    for (MAC mac : jsonTargets) {
        FirmwareInfo firmware;
        if (!fileFor(devices, mac, &firmware)) {
            plan.m_withoutFirmware.append(mac);
            // JSON targets without a file are always NoFirmware; their identity is not checked.
            plan.m_leftOut.append({ mac, OperationTargets::NoFirmware });
            continue;
        }
        const QString path = OperationRequests::downloadPath(firmware);
        JsonRequest &request = byPath[path];
        // The first device for a path fills in the request; later devices with the same path are
        // only appended.
        if (request.macs.isEmpty()) {
            request.path = path;
            request.firmware = firmware;
        }
        request.macs.append(mac);
    }
    plan.m_jsonRequests = byPath.values();
    return plan;
}

QList<FirmwareInfo> UpgradePlan::chain(const FirmwareManager *catalogue, const QString &csid, quint32 svn)
{
    QList<FirmwareInfo> steps;
    // A device already on the stable file has no plan, although the catalogue would offer it
    // the first step again.
    if (!catalogue || catalogue->isLatest(csid, svn))
        return steps;
    // Seeding with the starting number makes an offer back to it end the chain, so a loop of
    // offers cannot run for ever.
    QSet<quint32> visited { svn };
    quint32 current = svn;
    for (;;) {
        bool upgrade = false;
        const FirmwareInfo next = catalogue->firmwareFor(&upgrade, csid, current);
        // The catalogue leads a device on the stable number back to the first step: the
        // chain ends at the stable file, and at any number met before.
        if (!upgrade || visited.contains(next.svn))
            break;
        steps.append(next);
        // The stable step is kept as the last entry.
        if (next.stable)
            break;
        visited.insert(next.svn);
        current = next.svn;
    }
    return steps;
}

QString UpgradePlan::transitionPlans(const DeviceList *devices, const QList<MAC> &macs)
{
    QStringList lines;
    QSet<QString> seen;
    for (MAC mac : macs) {
        QString csid;
        quint32 svn = 0;
        if (!devices->firmwareIdentity(mac, &csid, &svn))
            continue;
        // Devices with the same CSID and svn share one plan; only the first such device in macs
        // adds lines.
        const QString key = csid + QLatin1Char('/') + QString::number(svn);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QList<FirmwareInfo> steps = chain(devices->firmwareManager(), csid, svn);
        // A single-step chain gives no lines: the upgrade already reaches its end.
        if (steps.size() > 1) {
            lines.append(csid + QStringLiteral(": ") + chainText(svn, steps));
            // The first step is the one this upgrade sends.
            lines.append(QObject::tr("Sent now: %1").arg(stepText(steps.constFirst())));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString UpgradePlan::stepText(const FirmwareInfo &step)
{
    return step.stable ? QObject::tr("svn %1 (stable)").arg(step.svn)
                       : QObject::tr("svn %1 (transition %2)").arg(step.svn).arg(step.transitionNumber);
}

QString UpgradePlan::chainText(quint32 svn, const QList<FirmwareInfo> &chain)
{
    // The chain text starts with the device's current number, before the steps.
    QStringList parts { QObject::tr("svn %1").arg(svn) };
    for (const FirmwareInfo &step : chain)
        parts.append(stepText(step));
    // The parts are joined with " → ".
    return QObject::tr("Upgrade plan: %1").arg(parts.join(QStringLiteral(" \u2192 ")));
}

} // namespace norvex::regist
