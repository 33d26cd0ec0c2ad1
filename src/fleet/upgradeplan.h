#pragma once

#include "apinfo.h"
#include "aptypes.h"
#include "firmwareinfo.h"
#include "operationtargets.h"

#include <QList>
#include <QString>

namespace norvex::regist {

class DeviceList;
class FirmwareManager;

// Which firmware file each device of an upgrade gets, and how the requests are grouped:
// JSON-protocol devices that need the same file share one request; every version-1 device gets
// its own UpgradeNotify. Devices for which the catalogue offers no file are left out, and so
// is every version-1 device whose address another listed version-1 device shares: the notice
// names no MAC, so it would reach whichever of them answers there.
class UpgradePlan
{
public:
    // One "RemoteUpgradeFW" request.
    struct JsonRequest
    {
        QString path; // "/firmwares/self/" + file name
        FirmwareInfo firmware;
        QList<MAC> macs; // in target order
    };
    // One UpgradeNotify command.
    struct Version1Notice
    {
        MAC mac = InvalidMac;
        QString address; // the device's address text
        QString path;
        FirmwareInfo firmware;
    };

    // jsonTargets: the JSON devices to upgrade, in target order; version1Targets: the
    // version-1 devices' records. Each device's file is picked by its firmware identity
    // (DeviceList::firmwareIdentity). devices must be non-null.
    static UpgradePlan build(
        const DeviceList *devices, const QList<MAC> &jsonTargets, const QList<APInfo> &version1Targets);

    // The files a device on csid/svn gets one upgrade after another: each transition step in
    // turn, then the stable file (or the last step when there is none). Empty when the
    // catalogue offers nothing.
    static QList<FirmwareInfo> chain(const FirmwareManager *catalogue, const QString &csid, quint32 svn);
    // The chain as the user reads it before confirming, e.g.
    // "Upgrade plan: svn 200 → svn 201 (transition 2) → svn 300 (stable)".
    static QString chainText(quint32 svn, const QList<FirmwareInfo> &chain);
    // One step: "svn 201 (transition 2)" or "svn 300 (stable)".
    static QString stepText(const FirmwareInfo &step);
    // The plans of the given devices whose chain has more than one step, per firmware
    // identity (CSID and svn) in the devices' order: the chain, then the line "Sent now: …"
    // with the step this upgrade sends; empty when there is none.
    static QString transitionPlans(const DeviceList *devices, const QList<MAC> &macs);

    // In ascending order of the path.
    QList<JsonRequest> jsonRequests() const { return m_jsonRequests; }
    // In ascending order of the address text; devices with the same address in target order.
    QList<Version1Notice> version1Notices() const { return m_version1Notices; }
    // Devices for which no file is offered, in the order they were given.
    QList<MAC> withoutFirmware() const { return m_withoutFirmware; }
    // Version-1 devices left out for an address conflict, in the order they were given.
    QList<MAC> addressConflicts() const { return m_addressConflicts; }
    // Every device the plan leaves out, with the reason: the version-1 devices first, then the
    // JSON ones, each in the order they were given.
    QList<OperationTargets::LeftOut> leftOut() const { return m_leftOut; }
    bool isEmpty() const { return m_jsonRequests.isEmpty() && m_version1Notices.isEmpty(); }

private:
    QList<JsonRequest> m_jsonRequests;
    QList<Version1Notice> m_version1Notices;
    QList<MAC> m_withoutFirmware;
    QList<MAC> m_addressConflicts;
    QList<OperationTargets::LeftOut> m_leftOut;
};

} // namespace norvex::regist
