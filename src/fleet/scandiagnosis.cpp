/*
 * Builds the list of scan failure causes in three steps: facts are gathered (the qualifying
 * adapters, other owners of the receiving ports, the center's scan counts, the devices that went
 * missing), diagnose() turns them into causes, and toJson() writes them out. afterPass() serves a
 * program that keeps its list in memory and reads missing devices from the DeviceList. afterScan()
 * serves a program whose earlier list lives in a ScanMemory file; it loads that file first and
 * saves the new list afterwards. Both gather facts only when isDue() says so.
 */
#include "scandiagnosis.h"

#include "ap.h"
#include "devicelist.h"
#include "mac.h"
#include "networkinterfacesmanager.h"
#include "networkinterfacesource.h"
#include "scanmemory.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace norvex::regist {

namespace {

// Devices named in the sentence of missing-known; the details list them all.
constexpr int MissingNamedInText = 10;

// Scan counts filed under an empty adapter name are shown as the adapter the system chose.
QString adapterText(const QString &name)
{
    return name.isEmpty() ? QObject::tr("the adapter the system chose") : name;
}

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(Qt::ISODate) : QObject::tr("never");
}

QString deviceText(const ScanDiagnosis::KnownDevice &device)
{
    QStringList parts;
    if (!device.name.isEmpty())
        parts << device.name;
    if (!device.ip.isEmpty())
        parts << device.ip;
    const QString who = parts.isEmpty()
        ? macToString(device.mac)
        : QStringLiteral("%1 (%2)").arg(macToString(device.mac), parts.join(QStringLiteral(", ")));
    return QObject::tr("%1, last answered %2").arg(who, timeText(device.lastSeen));
}

} // namespace

// Enumerates the adapters, keeps those NetworkInterfacesManager::qualifies() accepts, then narrows
// them to the names in only; an empty only keeps all of them. A name in only that does not qualify
// is dropped without notice. hasIpv4 is set when any address entry is IPv4.
QList<ScanDiagnosis::Adapter> ScanDiagnosis::qualifyingAdapters(const QStringList &only)
{
    QList<Adapter> result;
    const auto adapters = NetworkInterfaceSource().adapters();
    for (const NetworkInterfaceSource::Adapter &adapter : adapters) {
        if (!NetworkInterfacesManager::qualifies(adapter))
            continue;
        const QString name = adapter.networkInterface.name();
        if (!only.isEmpty() && !only.contains(name))
            continue;
        Adapter entry;
        entry.name = name;
        const auto entries = adapter.networkInterface.addressEntries();
        for (const QNetworkAddressEntry &address : entries) {
            if (address.ip().protocol() == QAbstractSocket::IPv4Protocol)
                entry.hasIpv4 = true;
        }
        result << entry;
    }
    return result;
}

QList<UdpPortOwners::Owner> ScanDiagnosis::portOwners(const CommunicationCenter::Endpoints &endpoints)
{
    QList<UdpPortOwners::Owner> owners = UdpPortOwners::othersOn(endpoints.jsonReceivePort);
    // When both endpoints use one port it is asked about once, so no owner is listed twice.
    if (endpoints.version1UnicastPort != endpoints.jsonReceivePort)
        owners += UdpPortOwners::othersOn(endpoints.version1UnicastPort);
    return owners;
}

// Name and ip stay empty for a missing MAC that the list has no remembered AP for.
QList<ScanDiagnosis::KnownDevice> ScanDiagnosis::missingFrom(const DeviceList &devices)
{
    QList<KnownDevice> missing;
    const auto macs = devices.missingDevices();
    for (MAC mac : macs) {
        KnownDevice device;
        device.mac = mac;
        device.lastSeen = devices.lastSeen(mac);
        if (const QSharedPointer<AP> ap = devices.rememberedAp(mac)) {
            const APInfo info = ap->info();
            device.name = info.name;
            device.ip = info.ip;
        }
        missing << device;
    }
    return missing;
}

// A pure function of facts. Causes come in a fixed order: no-adapter, then no-ipv4 per adapter,
// port-shared per owner, then, only when a scan ran, send-failed and no-answer per counted adapter
// followed by foreign-only, and finally missing-known.
QList<ScanDiagnosis::Cause> ScanDiagnosis::diagnose(const Facts &facts)
{
    QList<Cause> causes;
    const QString ports = QStringLiteral("%1, %2")
                              .arg(facts.endpoints.jsonReceivePort)
                              .arg(facts.endpoints.version1UnicastPort);

    // No early return: with no adapter the port and scan checks still run, and their causes follow
    // this one.
    if (facts.adapters.isEmpty()) {
        causes << Cause { QStringLiteral("no-adapter"),
            QObject::tr(
                "No network adapter is ready for a scan (running, able to multicast, not a loopback). "
                "Connect the cable or switch on the adapter that leads to the access points, then scan "
                "again."),
            {} };
    }
    for (const Adapter &adapter : facts.adapters) {
        if (adapter.hasIpv4)
            continue;
        causes << Cause { QStringLiteral("no-ipv4"),
            QObject::tr("Network adapter %1 has no IPv4 address. Give it an address on the access points' "
                        "network (or switch on DHCP), then scan again.")
                .arg(adapter.name),
            QJsonObject { { QStringLiteral("adapter"), adapter.name } } };
    }

    const auto owners = facts.portOwners;
    for (const UdpPortOwners::Owner &owner : owners) {
        QJsonObject details { { QStringLiteral("port"), owner.port } };
        QString text;
        // An owner whose program is unknown gets the shorter sentence, and its details carry only
        // the port.
        if (owner.program.isEmpty()) {
            text
                = QObject::tr("Another program has UDP port %1 open, so the access points' replies may go to "
                              "it instead. Close that program, then scan again.")
                      .arg(owner.port);
        } else {
            details.insert(QStringLiteral("program"), owner.program);
            details.insert(QStringLiteral("pid"), owner.pid);
            text = QObject::tr("Another program (%1, process %2) has UDP port %3 open, so the access points' "
                               "replies may go to it instead. Close that program, then scan again.")
                       .arg(owner.program)
                       .arg(owner.pid)
                       .arg(owner.port);
        }
        causes << Cause { QStringLiteral("port-shared"), text, details };
    }

    if (facts.scanned) {
        const ScanDiagnostics &scan = facts.scan;
        for (auto it = scan.adapters.cbegin(); it != scan.adapters.cend(); ++it) {
            const ScanDiagnostics::AdapterCounts &counts = it.value();
            const QString name = adapterText(it.key());
            // The total is failed plus sent: 2 failed and 8 sent read "2 of 10 datagrams".
            if (counts.failed > 0) {
                const QString error
                    = counts.sendError.isEmpty() ? QObject::tr("no reason given") : counts.sendError;
                causes << Cause { QStringLiteral("send-failed"),
                    QObject::tr(
                        "%1 of %2 datagrams could not be sent on %3 (the system said: %4). Check that no "
                        "firewall blocks outgoing UDP from this program, then scan again.")
                        .arg(counts.failed)
                        .arg(counts.failed + counts.sent)
                        .arg(name, error),
                    QJsonObject { { QStringLiteral("adapter"), it.key() },
                        { QStringLiteral("failed"), counts.failed }, { QStringLiteral("sent"), counts.sent },
                        { QStringLiteral("error"), error } } };
            }
            // Judged per adapter: an adapter on which every send failed has sent 0, so it gets
            // only send-failed and not this cause.
            if (counts.sent > 0 && counts.received == 0) {
                causes << Cause { QStringLiteral("no-answer"),
                    QObject::tr(
                        "%1 datagrams left %2 and nothing came back on it. Either no access point is on "
                        "that network, or a firewall or switch drops the replies: allow incoming UDP on "
                        "ports %3 and multicast to %4 and %5 for this program.")
                        .arg(counts.sent)
                        .arg(name, ports, facts.endpoints.jsonGroup.toString(),
                            facts.endpoints.version1Group.toString()),
                    QJsonObject { { QStringLiteral("adapter"), it.key() },
                        { QStringLiteral("sent"), counts.sent },
                        { QStringLiteral("ports"),
                            QJsonArray {
                                facts.endpoints.jsonReceivePort, facts.endpoints.version1UnicastPort } } } };
            }
        }
        const int received = scan.datagramsReceived();
        // Needs some datagrams, some of them dropped and no device recognised; 3 received with 3
        // dropped gives this cause, while 3 received with 0 dropped gives none.
        if (received > 0 && scan.malformedDropped > 0 && scan.jsonDevices + scan.version1Devices == 0) {
            causes << Cause { QStringLiteral("foreign-only"),
                QObject::tr(
                    "Only foreign or malformed datagrams came back (%1 received, %2 of them dropped). "
                    "Check that the devices on this network are access points this program supports.")
                    .arg(received)
                    .arg(scan.malformedDropped),
                QJsonObject { { QStringLiteral("received"), received },
                    { QStringLiteral("dropped"), scan.malformedDropped } } };
        }
    }

    if (!facts.missing.isEmpty()) {
        QStringList named;
        QJsonArray devices;
        for (const KnownDevice &device : facts.missing) {
            // Only the first MissingNamedInText devices go into the sentence, but every one goes
            // into the details: 13 missing give 10 named and "and 3 more". An unknown time is
            // written as JSON null.
            if (named.size() < MissingNamedInText)
                named << deviceText(device);
            devices.append(QJsonObject { { QStringLiteral("mac"), macToString(device.mac) },
                { QStringLiteral("name"), device.name }, { QStringLiteral("ip"), device.ip },
                { QStringLiteral("lastSeen"),
                    device.lastSeen.isValid() ? QJsonValue(device.lastSeen.toString(Qt::ISODate))
                                              : QJsonValue() } });
        }
        QString list = named.join(QStringLiteral("; "));
        if (facts.missing.size() > named.size())
            list = QObject::tr("%1 and %2 more").arg(list).arg(facts.missing.size() - named.size());
        causes << Cause { QStringLiteral("missing-known"),
            QObject::tr(
                "Devices listed earlier that did not answer (%1): %2. Check that they are switched on and "
                "connected to this network.")
                .arg(facts.missing.size())
                .arg(list),
            QJsonObject { { QStringLiteral("devices"), devices } } };
    }
    return causes;
}

// memory->load() runs first so lastListed() holds the previous run's count; if the file is
// missing, that count is 0, so only an empty list is due.
QList<ScanDiagnosis::Cause> ScanDiagnosis::afterScan(const CommunicationCenter *center,
    const DeviceList *devices, const QStringList &adapters, ScanMemory *memory)
{
    memory->load();
    QList<KnownDevice> listed;
    QSet<MAC> macs;
    if (devices) {
        const auto entries = devices->entries();
        for (const DeviceList::Entry &entry : entries) {
            const APInfo info = entry.ap->info();
            listed << KnownDevice { entry.mac, info.name, info.ip, devices->lastSeen(entry.mac) };
            macs.insert(entry.mac);
        }
    }
    QList<Cause> causes;
    if (isDue(listed.size(), memory->lastListed())) {
        Facts facts;
        facts.adapters = qualifyingAdapters(adapters);
        // Scan figures count only when both center and devices exist; without a center the
        // endpoints and scan figures keep their default values.
        facts.scanned = center && devices;
        if (center) {
            facts.endpoints = center->endpoints();
            facts.scan = center->scanDiagnostics();
        }
        facts.portOwners = portOwners(facts.endpoints);
        facts.missing = memory->missing(macs);
        causes = diagnose(facts);
    }
    // Without a device list the stored list is left as it is, so a scan that could not run does
    // not wipe the memory.
    if (devices)
        memory->save(listed);
    return causes;
}

// center is dereferenced here, so it must not be null.
QList<ScanDiagnosis::Cause> ScanDiagnosis::afterPass(const CommunicationCenter *center,
    const DeviceList &devices, int listedBefore, const QStringList &adapters)
{
    if (!isDue(devices.count(), listedBefore))
        return {};
    Facts facts;
    facts.adapters = qualifyingAdapters(adapters);
    facts.endpoints = center->endpoints();
    facts.scan = center->scanDiagnostics();
    // A scan that never started leaves startedAt invalid, and then the per-adapter and
    // foreign-only checks are skipped.
    facts.scanned = facts.scan.startedAt.isValid();
    facts.portOwners = portOwners(facts.endpoints);
    facts.missing = missingFrom(devices);
    return diagnose(facts);
}

QJsonArray ScanDiagnosis::toJson(const QList<Cause> &causes)
{
    QJsonArray array;
    for (const Cause &cause : causes)
        array.append(QJsonObject { { QStringLiteral("id"), cause.id }, { QStringLiteral("text"), cause.text },
            { QStringLiteral("details"), cause.details } });
    return array;
}

} // namespace norvex::regist
