#pragma once

#include "apinfo.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex::regist {

// What a quick setting changes on one device or on a group: each setting the user may change,
// present only when it is to be sent. Filled by the settings form and by the command line,
// checked with the field rules (fieldrules.h), turned into the device message by the protocol
// layer, and written into the device records by the fleet operations.
struct QuickSettingsRequest
{
    struct Band
    {
        std::optional<QString> ssid;
        // An empty key opens the network (no wireless password); absent keeps the device's key.
        std::optional<QString> key;
        std::optional<int> channel; // 0 = automatic
        std::optional<int> txPower; // percent
        bool operator==(const Band &other) const;
        bool operator!=(const Band &other) const { return !(*this == other); }
    };

    QString password; // the management password the devices check
    std::optional<QString> name;
    std::optional<QString> ip;
    std::optional<QString> mask;
    std::optional<QString> gateway;
    Band band2g;
    Band band5g;
    std::optional<int> rebootSchedule; // days; 0 switches it off

    const Band &band(bool is24G) const { return is24G ? band2g : band5g; }
    Band &band(bool is24G) { return is24G ? band2g : band5g; }

    // Any setting at all besides the password.
    bool hasSettings() const;
    // The name, the address or a channel: settings that belong to one device, never to a group.
    bool hasSingleDeviceSettings() const;
    // The request without the settings of one device (name, address, channels): what a group
    // may receive.
    QuickSettingsRequest forGroup() const;
    // record with the settings this request carries; the others keep their values.
    APInfo appliedTo(const APInfo &record) const;
    // One translated line per setting that will change, for a confirmation. Keys are never
    // shown: a line says that the key changes, or that the network becomes open.
    QStringList changeDescriptions() const;

    bool operator==(const QuickSettingsRequest &other) const;
    bool operator!=(const QuickSettingsRequest &other) const { return !(*this == other); }
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::QuickSettingsRequest)
