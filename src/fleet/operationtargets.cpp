#include "operationtargets.h"

#include "devicelist.h"

#include <algorithm>

namespace norvex::regist {

OperationTargets::OperationTargets(const DeviceList *devices, const Selection &selection)
    : m_devices(devices)
    , m_selection(selection)
    , m_checked(selection.checked)
{
    std::sort(m_checked.begin(), m_checked.end());
    m_checked.erase(std::unique(m_checked.begin(), m_checked.end()), m_checked.end());
}

QList<MAC> OperationTargets::candidates(bool group) const
{
    if (group)
        return m_checked;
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

QList<APInfo> OperationTargets::version1UpgradeTargets() const
{
    QList<APInfo> records;
    if (!m_devices)
        return records;
    for (MAC mac : m_checked) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        if (!ap)
            continue;
        const APInfo info = ap->info();
        if (!info.jsonProtocol)
            records.append(info);
    }
    return records;
}

bool OperationTargets::anySelectedSupported() const
{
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
