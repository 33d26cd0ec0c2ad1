#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

namespace norvex::regist {

// What one scan sent and heard, for the admin who asks why a device is missing. The
// communication center fills it from the moment a scan starts until the next one starts; the
// identity queries sent to version-1 devices after the list is built count for the scan that
// found them.
struct ScanDiagnostics
{
    // When the scan started; invalid before the first scan.
    QDateTime startedAt;
    // The adapter the groups were joined on; empty when the system chose it.
    QString adapter;
    // Discovery rounds sent: the first one and each repeat.
    int rounds = 0;

    // JSON channel: probes written, datagrams read, devices listed.
    int jsonProbesSent = 0;
    int jsonDatagramsReceived = 0;
    int jsonDevices = 0;

    // Version-1 protocol: Discover frames and identity queries (QueryCsid) written, datagrams
    // read, devices listed, identity replies read.
    int version1DiscoversSent = 0;
    int version1CsidQueriesSent = 0;
    int version1DatagramsReceived = 0;
    int version1Devices = 0;
    int version1CsidReplies = 0;

    // Datagrams of either protocol dropped as malformed, foreign or over the table limit.
    int malformedDropped = 0;

    // What one adapter sent and heard in this scan: the discovery datagrams and identity
    // queries handed to the system, those the system refused (with its last error text), and
    // the datagrams read that came in on it.
    struct AdapterCounts
    {
        int sent = 0;
        int failed = 0;
        int received = 0;
        QString sendError;
    };
    // Keyed by interface name (as `ip link` shows it); "" while the system chose the adapter.
    QMap<QString, AdapterCounts> adapters;

    int datagramsSent() const { return jsonProbesSent + version1DiscoversSent + version1CsidQueriesSent; }
    int datagramsReceived() const { return jsonDatagramsReceived + version1DatagramsReceived; }

    // One line of plain English for logs and the command line, e.g.
    // "scan 2026-12-13T03:40:00: adapter eth0, 5 rounds; json: 5 probes sent, 12 datagrams
    // received, 3 devices; version-1: 5 Discover + 2 QueryCsid sent, 9 datagrams received,
    // 2 devices, 2 identities; 1 malformed dropped".
    QString summary() const;
};

} // namespace norvex::regist
