#pragma once

#include "apinfo.h"
#include "aptypes.h"

#include <QList>

namespace norvex::regist {

class DeviceList;

// Which listed devices an operation goes to. Works on the device list and a description of
// what the window shows: the ticked rows, whether the settings form is in group mode, and the
// device the form shows. A ticked MAC that is not listed counts for nothing.
//
// Reboot, restore, quick settings and password changes go only to JSON-protocol devices on
// the newest catalogued firmware; a JSON upgrade only to JSON-protocol devices that are not.
class OperationTargets
{
public:
    struct Selection
    {
        QList<MAC> checked; // the ticked rows, in any order
        bool groupMode = false; // the settings form is in group mode
        MAC formMac = InvalidMac; // the device the settings form shows
    };

    // devices is not owned and must outlive the object.
    OperationTargets(const DeviceList *devices, const Selection &selection);

    // group: the ticked devices in MAC order; otherwise the device the form shows (at most one).
    // Listed JSON-protocol devices that pass the latest-firmware test.
    QList<MAC> operationTargets(bool group) const;
    // As operationTargets, but the devices must fail the latest-firmware test.
    QList<MAC> upgradeTargets(bool group) const;
    // The records of the ticked, listed version-1 devices, in MAC order.
    QList<APInfo> version1UpgradeTargets() const;

    // Some ticked, listed device passes the latest-firmware test.
    bool anySelectedSupported() const;
    // Some ticked, listed device fails the latest-firmware test.
    bool anySelectedNeedsUpgrade() const;
    // Some ticked, listed device is a JSON-protocol device.
    bool anySelectedJson() const;

    // The ticked MACs in ascending order, each once.
    QList<MAC> checkedInOrder() const { return m_checked; }
    const Selection &selection() const { return m_selection; }

private:
    QList<MAC> candidates(bool group) const;
    QList<MAC> jsonTargets(bool group, bool latest) const;

    const DeviceList *m_devices;
    Selection m_selection;
    QList<MAC> m_checked;
};

} // namespace norvex::regist
