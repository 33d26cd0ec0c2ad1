/*
 * Answers the request's questions and builds its derived forms: whether any settings are present,
 * the subset a group may receive, the device record after the change, and the confirmation lines.
 * The per-band loops go through band(is24G) with 2.4G first, so in each output the 2.4G settings
 * come before the 5G ones.
 */
#include "quicksettingsrequest.h"

#include <QObject>

namespace norvex::regist {

namespace {

// Copies only a present value, so an absent setting leaves the record's field as it was.
template<typename T>
void take(const std::optional<T> &value, T *field)
{
    if (value)
        *field = *value;
}

QString line(const QString &label, const QString &value)
{
    return QObject::tr("%1: %2").arg(label, value);
}

QString bandLabel(const QString &label, bool is24G)
{
    return QObject::tr("%1 (%2)").arg(label, is24G ? QObject::tr("2.4G") : QObject::tr("5G"));
}

} // namespace

bool QuickSettingsRequest::Band::operator==(const Band &other) const
{
    return ssid == other.ssid && key == other.key && channel == other.channel && txPower == other.txPower;
}

// A default Band has all four optionals empty, so comparing a band with it tells whether any of
// its settings is present. The password is not counted.
bool QuickSettingsRequest::hasSettings() const
{
    const Band none;
    return name || ip || mask || gateway || band2g != none || band5g != none || rebootSchedule;
}

bool QuickSettingsRequest::hasSingleDeviceSettings() const
{
    return name || ip || band2g.channel || band5g.channel;
}

// Clears exactly the four fields that hasSingleDeviceSettings checks, so the result's
// hasSingleDeviceSettings() is always false. Mask, gateway, SSIDs, keys, powers and the reboot
// schedule stay.
QuickSettingsRequest QuickSettingsRequest::forGroup() const
{
    QuickSettingsRequest group = *this;
    group.name.reset();
    group.ip.reset();
    group.band2g.channel.reset();
    group.band5g.channel.reset();
    return group;
}

APInfo QuickSettingsRequest::appliedTo(const APInfo &record) const
{
    APInfo info = record;
    take(name, &info.name);
    take(ip, &info.ip);
    take(mask, &info.mask);
    take(gateway, &info.gateway);
    for (const bool is24G : { true, false }) {
        const Band &b = band(is24G);
        take(b.ssid, is24G ? &info.ssid2g : &info.ssid5g);
        // A present key also sets the band's security field: 1 for an empty key, 2 otherwise. For
        // example, key "" on 2.4G gives key2g "" and security2g 1.
        if (b.key) {
            (is24G ? info.key2g : info.key5g) = *b.key;
            (is24G ? info.security2g : info.security5g) = b.key->isEmpty() ? 1 : 2;
        }
        // A negative channel is ignored. Channel 0 (automatic) is stored and still marks the band
        // as present.
        if (b.channel && *b.channel >= 0) {
            (is24G ? info.channel2g : info.channel5g) = *b.channel;
            (is24G ? info.has2g : info.has5g) = true;
        }
        // Negative values are skipped here and for the reboot schedule, because the cast to
        // quint32 would otherwise turn them into huge numbers.
        if (b.txPower && *b.txPower >= 0)
            (is24G ? info.txPower2g : info.txPower5g) = static_cast<quint32>(*b.txPower);
    }
    if (rebootSchedule && *rebootSchedule >= 0)
        info.schdReboot = static_cast<quint32>(*rebootSchedule);
    return info;
}

QStringList QuickSettingsRequest::changeDescriptions() const
{
    QStringList lines;
    if (name)
        lines << line(QObject::tr("AP Name"), *name);
    if (ip)
        lines << line(QObject::tr("IP Address"), *ip);
    if (mask)
        lines << line(QObject::tr("Subnet Mask"), *mask);
    if (gateway)
        lines << line(QObject::tr("Gateway"), *gateway);
    for (const bool is24G : { true, false }) {
        const Band &b = band(is24G);
        if (b.ssid)
            lines << line(bandLabel(QObject::tr("SSID"), is24G), *b.ssid);
        // Only whether the key is empty reaches the text. The key itself never does.
        if (b.key)
            lines << line(bandLabel(QObject::tr("Wireless Password"), is24G),
                b.key->isEmpty() ? QObject::tr("none (open network)") : QObject::tr("changed"));
        if (b.channel)
            lines << line(bandLabel(QObject::tr("Channel"), is24G),
                *b.channel == 0 ? QObject::tr("Auto") : QString::number(*b.channel));
        if (b.txPower)
            lines << line(
                bandLabel(QObject::tr("Tx Power"), is24G), QString::number(*b.txPower) + QLatin1Char('%'));
    }
    if (rebootSchedule)
        lines << line(QObject::tr("Reboot Schedule(day)"),
            *rebootSchedule == 0 ? QObject::tr("Disable") : QString::number(*rebootSchedule));
    return lines;
}

// Unlike hasSettings, equality also compares the management password.
bool QuickSettingsRequest::operator==(const QuickSettingsRequest &other) const
{
    return password == other.password && name == other.name && ip == other.ip && mask == other.mask
        && gateway == other.gateway && band2g == other.band2g && band5g == other.band5g
        && rebootSchedule == other.rebootSchedule;
}

} // namespace norvex::regist
