/*
 * Sorts the devices the user picked into those an operation or upgrade goes to and those it leaves
 * out, each with a reason. The constructor keeps a sorted copy of the ticked MACs without
 * duplicates. candidates() gives either that list in group mode or the single form device.
 * JSON-protocol devices on the latest firmware take operations, JSON devices not on it take
 * upgrades, and version-1 devices are only upgraded, always taken from the ticked rows. Lookups go
 * through the unowned DeviceList, and a null list yields empty results.
 */
#include "operationtargets.h"

#include "devicekind.h"
#include "devicelist.h"

#include <QObject>

#include <algorithm>

namespace norvex::regist {

OperationTargets::OperationTargets(const DeviceList *devices, const Selection &selection)
    : m_devices(devices)
    , m_selection(selection)
    , m_checked(selection.checked)
{
    // Example: ticked [B, A, B] becomes [A, B].
    std::sort(m_checked.begin(), m_checked.end());
    m_checked.erase(std::unique(m_checked.begin(), m_checked.end()), m_checked.end());
}

QList<MAC> OperationTargets::candidates(bool group) const
{
    if (group)
        return m_checked;
    // In single mode with no form device there is no candidate.
    if (m_selection.formMac == InvalidMac)
        return {};
    return { m_selection.formMac };
}

QList<MAC> OperationTargets::jsonTargets(bool group, bool latest) const
{
    QList<MAC> targets;
    if (!m_devices)
        return targets;
    for (MAC mac : candidates(group)) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        // Devices missing from the list or not on the JSON protocol are skipped. latest chooses
        // between operation targets (true) and upgrade targets (false).
        if (!ap || !ap->info().jsonProtocol)
            continue;
        if (m_devices->isLatest(mac) == latest)
            targets.append(mac);
    }
    return targets;
}

QList<MAC> OperationTargets::operationTargets(bool group) const
{
    return jsonTargets(group, true);
}

QList<MAC> OperationTargets::upgradeTargets(bool group) const
{
    return jsonTargets(group, false);
}

bool OperationTargets::isReportedLatest(const APInfo &info) const
{
    // Only what the device itself reported: an identity the tool expects after an upgrade it
    // sent is not proof that the device has it.
    return !info.csid.isEmpty() && m_devices->isLatest(info.csid, info.svn);
}

QList<APInfo> OperationTargets::version1UpgradeTargets() const
{
    QList<APInfo> records;
    if (!m_devices)
        return records;
    // Version-1 devices come from the ticked rows whatever the mode.
    for (MAC mac : m_checked) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        if (!ap)
            continue;
        const APInfo info = ap->info();
        if (!info.jsonProtocol && !isReportedLatest(info))
            records.append(info);
    }
    return records;
}

QList<OperationTargets::LeftOut> OperationTargets::operationLeftOut(bool group) const
{
    QList<LeftOut> leftOut;
    if (!m_devices)
        return leftOut;
    for (MAC mac : candidates(group)) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        if (!ap)
            continue;
        const APInfo info = ap->info();
        // Version-1 devices are left out of every operation. A JSON device not on the latest
        // firmware gets AnnounceOnly when it does not answer requests. JSON devices on the latest
        // firmware get no line, because they are the targets.
        if (!info.jsonProtocol)
            leftOut.append({ mac, Version1Device });
        else if (!m_devices->isLatest(mac))
            leftOut.append({ mac, !DeviceKind::answersRequests(info) ? AnnounceOnly : NotOnLatestFirmware });
    }
    return leftOut;
}

QList<OperationTargets::LeftOut> OperationTargets::upgradeLeftOut(bool group) const
{
    QList<LeftOut> leftOut;
    if (!m_devices)
        return leftOut;
    QList<MAC> macs = candidates(group);
    // Version-1 devices come from the ticked rows in either mode.
    for (MAC mac : m_checked) {
        if (!macs.contains(mac))
            macs.append(mac);
    }
    // Sorting gives a stable order after the ticked rows are merged in.
    std::sort(macs.begin(), macs.end());
    for (MAC mac : macs) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        if (!ap)
            continue;
        const APInfo info = ap->info();
        if (info.jsonProtocol) {
            // A JSON device counts only when it is a candidate, and a version-1 device only when
            // it is ticked. Devices that will be upgraded get no line.
            if (candidates(group).contains(mac) && m_devices->isLatest(mac))
                leftOut.append({ mac, AlreadyLatest });
        } else if (m_checked.contains(mac) && isReportedLatest(info)) {
            leftOut.append({ mac, AlreadyLatest });
        }
    }
    return leftOut;
}

QString OperationTargets::reasonText(Reason reason)
{
    switch (reason) {
    case NotOnLatestFirmware:
        return QObject::tr("Not on the latest firmware");
    case Version1Device:
        return QObject::tr("Older protocol: upgrade only");
    case AnnounceOnly:
        return QObject::tr("Announces itself only");
    case AlreadyLatest:
        return QObject::tr("The firmware is latest version!");
    case NoFirmware:
        return QObject::tr("No firmware file for its model");
    case IdentityUnknown:
        return QObject::tr("Its firmware is not known yet");
    case AddressConflict:
        return QObject::tr("Address conflict: another device uses the same address");
    case NotSent:
        return QObject::tr("The request could not be sent");
    }
    // Values outside the switch give an empty text.
    return QString();
}

bool OperationTargets::isProblem(Reason reason)
{
    // Only these four reasons mark a log line as failed. The other reasons are expected
    // exclusions.
    return reason == NoFirmware || reason == IdentityUnknown || reason == AddressConflict
        || reason == NotSent;
}

bool OperationTargets::anySelectedSupported() const
{
    // The contains check keeps MACs missing from the list from counting.
    return m_devices && std::any_of(m_checked.cbegin(), m_checked.cend(), [this](MAC mac) {
        return m_devices->contains(mac) && m_devices->isLatest(mac);
    });
}

bool OperationTargets::anySelectedNeedsUpgrade() const
{
    return m_devices && std::any_of(m_checked.cbegin(), m_checked.cend(), [this](MAC mac) {
        return m_devices->contains(mac) && !m_devices->isLatest(mac);
    });
}

bool OperationTargets::anySelectedJson() const
{
    return m_devices && std::any_of(m_checked.cbegin(), m_checked.cend(), [this](MAC mac) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        return ap && ap->info().jsonProtocol;
    });
}

} // namespace norvex::regist
