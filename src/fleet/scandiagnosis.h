#pragma once

#include "aptypes.h"
#include "communicationcenter.h"
#include "scandiagnostics.h"
#include "udpportowners.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace norvex::regist {

class DeviceList;
class ScanMemory;

// Why a scan listed no device, or fewer than the one before: the causes the tool can prove
// from what the scan sent and heard, the PC's adapters, the other programs on the tool's
// receiving ports and the devices listed earlier. Each cause has a stable id and one plain,
// translated sentence that says what to do; nothing is named that the facts do not show.
class ScanDiagnosis
{
public:
    struct Cause
    {
        QString id; // "no-adapter", "no-ipv4", "send-failed", "port-shared", "no-answer",
                    // "foreign-only", "missing-known"
        QString text;
        QJsonObject details;
    };

    struct Adapter
    {
        QString name; // as `ip link` shows it
        bool hasIpv4 = false;
    };

    struct KnownDevice
    {
        MAC mac = InvalidMac;
        QString name;
        QString ip;
        QDateTime lastSeen; // invalid when unknown
    };

    struct Facts
    {
        // The adapters that qualify for a scan (running, multicast, not a loopback).
        QList<Adapter> adapters;
        // The scan's own figures; false when no scan ran (its sockets could not be opened).
        bool scanned = false;
        ScanDiagnostics scan;
        CommunicationCenter::Endpoints endpoints;
        // Other programs on the receiving ports.
        QList<UdpPortOwners::Owner> portOwners;
        // Devices listed earlier that this scan did not list.
        QList<KnownDevice> missing;
    };

    // A diagnosis is due after a scan that lists nothing or fewer devices than the last one.
    static bool isDue(int listed, int listedBefore) { return listed == 0 || listed < listedBefore; }

    // The qualifying adapters now; with names given, only those among them.
    static QList<Adapter> qualifyingAdapters(const QStringList &only = {});
    // Other programs on the tool's receiving ports (JSON and version-1 unicast).
    static QList<UdpPortOwners::Owner> portOwners(const CommunicationCenter::Endpoints &endpoints);
    // The devices the list knew from an earlier pass and did not list now, with their last answer.
    static QList<KnownDevice> missingFrom(const DeviceList &devices);

    static QList<Cause> diagnose(const Facts &facts);

    // After a collect pass of a program that keeps its list in memory (the window): due when
    // devices lists fewer than listedBefore (its count before the pass) or none; missing-known
    // names the devices of earlier passes that this one did not list.
    static QList<Cause> afterPass(const CommunicationCenter *center, const DeviceList &devices,
        int listedBefore, const QStringList &adapters = {});

    // After a scan of a program that keeps its list in memory between runs: compares the list
    // with the one memory holds, diagnoses when it is due (adapters: the qualifying ones, or
    // only those named) and remembers the new list. center and devices are null when the scan
    // could not run; then only the adapters and the ports are looked at and memory is kept.
    static QList<Cause> afterScan(const CommunicationCenter *center, const DeviceList *devices,
        const QStringList &adapters, ScanMemory *memory);

    // [{"id": ..., "text": ..., "details": {...}}, ...]
    static QJsonArray toJson(const QList<Cause> &causes);
};

} // namespace norvex::regist
