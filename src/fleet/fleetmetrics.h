#pragma once

#include "aptypes.h"

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

namespace norvex::regist {

class DeviceList;
struct ScanDiagnostics;

// The fleet as monitoring figures: which devices answered the last scan, which are remembered
// but missing, what they run and how many clients they carry, and what the scans cost. It
// turns the device list and the scan figures into metric families (name, help, type, samples
// with labels), without any exposition format or transport; a front end hands them on.
//
// Rules:
// - Every device listed by any pass is kept (as the device list remembers it): up = 1 while
//   it answered the last scan, 0 afterwards; its other figures are those of its last answer.
//   Only beyond MaxDevices are missing devices forgotten, those heard longest ago first.
// - Labels never carry a password or a wireless key; MACs read "00:1A:2B:00:00:01".
// - Texts from the network (name, CSID, model) are data: control and bidi-control characters
//   are replaced by "?" and long texts are cut, so that a label value stays one plain line.
// - The firmware test is the catalogue's latest-version test: 1 when the device runs the newest
//   file, 0 when the catalogue holds a file to upgrade it with. No sample when there is nothing
//   to compare with: the identity is not known (a version-1 device that has not told its CSID)
//   or the catalogue has no file for the model.
// - Client counts only for devices that report them (those that answer actions).
class FleetMetrics
{
public:
    enum Type {
        Gauge,
        Counter,
    };
    using Labels = QVector<QPair<QString, QString>>;
    struct Sample
    {
        Labels labels;
        double value = 0;
    };
    struct Family
    {
        QString name;
        QString help;
        Type type = Gauge;
        QVector<Sample> samples;
    };

    // Longest label value taken from the network, in UTF-16 units.
    static constexpr int MaxLabelLength = 128;
    // Devices kept at most (forged answers must not grow the figures without end); beyond it the
    // missing devices heard longest ago are forgotten first.
    static constexpr int MaxDevices = 40000;

    FleetMetrics() = default;
    explicit FleetMetrics(int maxDevices)
        : m_maxDevices(maxDevices)
    {
    }

    // The adapter the scans use (the "adapter" label of every device).
    void setAdapter(const QString &adapter) { m_adapter = adapter; }
    QString adapter() const { return m_adapter; }

    // The list has been rebuilt (or a device told its identity): takes the listed devices as
    // up, and keeps every other remembered one as missing. now stands in for the last answer
    // of a listed device whose answer time the list does not know.
    void updateDevices(const DeviceList &devices, const QDateTime &now = QDateTime::currentDateTime());
    // A scan's collect pass is over: it took durationSeconds from its start.
    void recordScan(double durationSeconds);
    // The datagrams received so far by all scans, per protocol (monotonic).
    void setDatagramsReceived(quint64 json, quint64 version1);

    // Every family, in a fixed order; devices in ascending MAC order.
    QVector<Family> families() const;

    int deviceCount() const { return m_devices.size(); }
    quint64 scans() const { return m_scans; }

    // A network text made fit for a label value (PlainText's replacements, then cut).
    static QString labelText(const QString &networkText);
    // "00:1A:2B:00:00:01".
    static QString macLabel(MAC mac);

private:
    struct Device
    {
        bool up = false;
        QString ip;
        QString name;
        QString protocol;
        QString csid;
        QString model;
        QString firmware; // the svn as text; empty while unknown
        int latest = -1; // 1, 0, or -1 when there is nothing to compare with
        bool hasClients = false;
        quint32 clients2g = 0;
        quint32 clients5g = 0;
        QDateTime lastSeen;
    };

    void forgetOldest();

    int m_maxDevices = MaxDevices;
    QString m_adapter;
    QMap<MAC, Device> m_devices;
    QMap<QString, int> m_listedByProtocol;
    double m_lastScanSeconds = 0;
    bool m_scanned = false;
    quint64 m_scans = 0;
    quint64 m_jsonDatagrams = 0;
    quint64 m_version1Datagrams = 0;
};

} // namespace norvex::regist
