#pragma once

#include "apinfo.h"
#include "aptypes.h"

#include <QList>
#include <QMetaType>
#include <QString>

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
    // Why a ticked device does not get an operation.
    enum Reason {
        NotOnLatestFirmware, // reboot, restore, settings: a JSON device on older firmware
        Version1Device, // reboot, restore, settings: the older protocol knows only upgrades
        AnnounceOnly, // reboot, restore, settings: a device that only announces itself
        AlreadyLatest, // upgrade: the device runs the newest firmware
        NoFirmware, // upgrade: the catalogue offers no file for its model
        IdentityUnknown, // upgrade: a version-1 device that has not reported its firmware yet
        AddressConflict, // upgrade: another listed version-1 device has the same address
        NotSent, // the request could not be queued
    };
    struct LeftOut
    {
        MAC mac = InvalidMac;
        Reason reason = NotSent;
        bool operator==(const LeftOut &other) const { return mac == other.mac && reason == other.reason; }
    };
    // The reason as the user reads it, in the current language.
    static QString reasonText(Reason reason);
    // Whether the device needs the user's attention (no file, a conflict, not sent), as opposed
    // to a device that simply has no use for the operation.
    static bool isProblem(Reason reason);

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
    // The records of the ticked, listed version-1 devices that may need an upgrade, in MAC
    // order: a device that has reported the newest firmware is left out.
    QList<APInfo> version1UpgradeTargets() const;

    // The candidates (ticked devices for group, else the form's device) that operationTargets
    // leaves out, with the reason, in MAC order. Devices that are not listed are not named.
    QList<LeftOut> operationLeftOut(bool group) const;
    // The same for an upgrade, before the catalogue is asked: devices already on the newest
    // firmware. UpgradePlan adds those it cannot serve.
    QList<LeftOut> upgradeLeftOut(bool group) const;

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
    // A version-1 device that has reported the newest firmware itself.
    bool isReportedLatest(const APInfo &info) const;
    QList<MAC> jsonTargets(bool group, bool latest) const;

    const DeviceList *m_devices;
    Selection m_selection;
    QList<MAC> m_checked;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::OperationTargets::LeftOut)
