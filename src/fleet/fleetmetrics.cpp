/*
 * Turns the device list and the scan figures into metric families. updateDevices() first marks
 * every known device as down and then marks the listed entries as up again, refreshing their
 * figures; devices that did not answer keep their last figures and only move their last-seen time
 * forward. m_devices lasts across calls, and forgetOldest() trims missing devices when it grows
 * past m_maxDevices. recordScan() and setDatagramsReceived() feed the scan-wide families.
 * families() builds every sample from this stored state, so it can be called at any time.
 */
#include "fleetmetrics.h"

#include "devicelist.h"
#include "devicetexts.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "plaintext.h"

#include <algorithm>

namespace norvex::regist {

namespace {

// The protocols every scan speaks: their device counts are given even when zero, so that a
// query sees 0 rather than no series.
const QStringList KnownProtocols { QStringLiteral("json"), QStringLiteral("announce"), QStringLiteral("v1") };

// 1 on the catalogue's newest firmware, 0 when the catalogue has a file to upgrade it with, -1
// when it has none for the model (nothing to compare with: no sample).
int latestState(const DeviceList &devices, const QString &csid, quint32 svn)
{
    // When there is no catalogue, isLatest() is false, so a missing catalogue yields -1. The file
    // that firmwareFor() returns is ignored; only its upgrade flag decides between 0 and -1.
    if (devices.isLatest(csid, svn))
        return 1;
    const FirmwareManager *catalogue = devices.firmwareManager();
    if (!catalogue)
        return -1;
    bool upgrade = false;
    catalogue->firmwareFor(&upgrade, csid, svn);
    return upgrade ? 0 : -1;
}

} // namespace

QString FleetMetrics::labelText(const QString &networkText)
{
    QString out = PlainText::sanitized(networkText);
    if (out.size() > MaxLabelLength) {
        // Never half of a character that takes two UTF-16 units.
        const int length = out.at(MaxLabelLength - 1).isHighSurrogate() ? MaxLabelLength - 1 : MaxLabelLength;
        out.truncate(length);
    }
    return out;
}

QString FleetMetrics::macLabel(MAC mac)
{
    return macToString(mac, QStringLiteral(":"), true);
}

void FleetMetrics::updateDevices(const DeviceList &devices, const QDateTime &now)
{
    // The reset must come first: any device not among the current entries ends this pass with up =
    // 0. The per-protocol counts describe only this pass.
    for (Device &device : m_devices)
        device.up = false;
    m_listedByProtocol.clear();

    const auto entries = devices.entries();
    for (const DeviceList::Entry &entry : entries) {
        const APInfo info = entry.ap->info();
        // operator[] creates a default Device for a MAC seen for the first time.
        Device &device = m_devices[entry.mac];
        device.up = true;
        device.ip = labelText(info.ip);
        device.name = labelText(info.name);
        device.protocol = DeviceTexts::protocolName(info);
        device.model = labelText(info.softModel);
        QString csid;
        quint32 svn = 0;
        // firmwareIdentity() falls back to the identity the list last knew for the device. The
        // else branch clears the figures, because a reused Device would otherwise keep the
        // identity from an earlier answer.
        if (devices.firmwareIdentity(entry.mac, &csid, &svn) && !csid.isEmpty()) {
            device.csid = labelText(csid);
            device.firmware = QString::number(svn);
            device.latest = latestState(devices, csid, svn);
        } else {
            device.csid.clear();
            device.firmware.clear();
            device.latest = -1;
        }
        device.hasClients = DeviceTexts::hasClientCount(info);
        device.clients2g = info.staNum2g;
        device.clients5g = info.staNum5g;
        const QDateTime heard = devices.lastSeen(entry.mac);
        device.lastSeen = heard.isValid() ? heard : now;
        ++m_listedByProtocol[device.protocol];
    }
    // Remembered devices that did not answer: their last answer, if the list knows a later one.
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->up)
            continue;
        const QDateTime heard = devices.lastSeen(it.key());
        // The time only moves forward, so a missing device keeps its latest known answer time.
        if (heard.isValid() && (!it->lastSeen.isValid() || heard > it->lastSeen))
            it->lastSeen = heard;
    }
    if (m_devices.size() > m_maxDevices)
        forgetOldest();
}

void FleetMetrics::forgetOldest()
{
    // Only missing devices are candidates. When more than m_maxDevices devices are up, none are
    // removed and the map stays over the limit.
    QVector<QPair<QDateTime, MAC>> missing;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (!it->up)
            missing.append({ it->lastSeen, it.key() });
    }
    // Invalid times (never heard) sort first.
    std::sort(missing.begin(), missing.end());
    for (int i = 0; i < missing.size() && m_devices.size() > m_maxDevices; ++i)
        m_devices.remove(missing.at(i).second);
}

void FleetMetrics::recordScan(double durationSeconds)
{
    m_lastScanSeconds = durationSeconds;
    m_scanned = true;
    ++m_scans;
}

void FleetMetrics::setDatagramsReceived(quint64 json, quint64 version1)
{
    // Counters never go back.
    m_jsonDatagrams = qMax(m_jsonDatagrams, json);
    m_version1Datagrams = qMax(m_version1Datagrams, version1);
}

QVector<FleetMetrics::Family> FleetMetrics::families() const
{
    const QString macKey = QStringLiteral("mac");
    Family up { QStringLiteral("tavrinel_device_up"),
        QStringLiteral("1 when the device answered the last scan, 0 while it is remembered but missing"),
        Gauge, {} };
    Family info { QStringLiteral("tavrinel_device_info"),
        QStringLiteral("Identity of each remembered device as of its last answer (always 1)"), Gauge, {} };
    Family clients { QStringLiteral("tavrinel_device_clients"),
        QStringLiteral("Wireless clients connected to the device, per radio band"), Gauge, {} };
    Family latest { QStringLiteral("tavrinel_device_firmware_latest"),
        QStringLiteral("1 when the device runs the newest firmware of the catalogue, 0 otherwise"), Gauge,
        {} };
    Family lastSeen { QStringLiteral("tavrinel_device_last_seen_timestamp_seconds"),
        QStringLiteral("When the device last answered, in seconds since the Unix epoch"), Gauge, {} };

    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        const QString mac = macLabel(it.key());
        const Device &d = it.value();
        // Every remembered device, whether up or missing, gets an up sample and an info sample.
        up.samples.append({ { { macKey, mac } }, d.up ? 1.0 : 0.0 });
        info.samples.append(
            { { { macKey, mac }, { QStringLiteral("ip"), d.ip }, { QStringLiteral("name"), d.name },
                  { QStringLiteral("adapter"), m_adapter }, { QStringLiteral("protocol"), d.protocol },
                  { QStringLiteral("csid"), d.csid }, { QStringLiteral("model"), d.model },
                  { QStringLiteral("firmware"), d.firmware } },
                1.0 });
        // A missing device has no client samples: its counts would be stale.
        if (d.up && d.hasClients) {
            clients.samples.append(
                { { { macKey, mac }, { QStringLiteral("band"), QStringLiteral("2.4GHz") } },
                    double(d.clients2g) });
            clients.samples.append({ { { macKey, mac }, { QStringLiteral("band"), QStringLiteral("5GHz") } },
                double(d.clients5g) });
        }
        // A latest value of -1 means there is nothing to compare with, so the device has no sample
        // at all.
        if (d.latest >= 0)
            latest.samples.append({ { { macKey, mac } }, double(d.latest) });
        if (d.lastSeen.isValid())
            lastSeen.samples.append({ { { macKey, mac } }, double(d.lastSeen.toMSecsSinceEpoch()) / 1000.0 });
    }

    Family devices { QStringLiteral("tavrinel_devices"),
        QStringLiteral("Devices that answered the last scan, per protocol"), Gauge, {} };
    // The known protocols come first in their fixed order. Any other name, such as "type 5", is
    // added after them in the map's sorted order, and value() gives 0 for a protocol with no
    // devices.
    QStringList protocols = KnownProtocols;
    for (auto it = m_listedByProtocol.cbegin(); it != m_listedByProtocol.cend(); ++it) {
        if (!protocols.contains(it.key()))
            protocols << it.key();
    }
    for (const QString &protocol : qAsConst(protocols))
        devices.samples.append(
            { { { QStringLiteral("protocol"), protocol } }, double(m_listedByProtocol.value(protocol)) });

    Family duration { QStringLiteral("tavrinel_scan_duration_seconds"),
        QStringLiteral("How long the last scan took, from its discovery datagrams to the rebuilt list"),
        Gauge, {} };
    // There is no duration sample until the first recordScan().
    if (m_scanned)
        duration.samples.append({ {}, m_lastScanSeconds });
    Family datagrams { QStringLiteral("tavrinel_scan_datagrams_received_total"),
        QStringLiteral("Datagrams received by the scans, per protocol"), Counter,
        { { { { QStringLiteral("protocol"), QStringLiteral("json") } }, double(m_jsonDatagrams) },
            { { { QStringLiteral("protocol"), QStringLiteral("v1") } }, double(m_version1Datagrams) } } };
    Family scans { QStringLiteral("tavrinel_scans_total"), QStringLiteral("Scans completed since the start"),
        Counter, { { {}, double(m_scans) } } };

    // This order is the fixed family order that the header promises.
    return { up, info, clients, latest, lastSeen, devices, duration, datagrams, scans };
}

} // namespace norvex::regist
