#pragma once

#include "ap.h"
#include "aptypes.h"

#include <QHostAddress>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

namespace norvex::regist {

class CommunicationCenter;
class FirmwareManager;

// The devices a scan found, without any widget: which devices are listed now, what a device
// that answers again keeps (its AP object with password, running action and status) and what
// it takes from its new record, and the firmware identity (CSID, SVN) known per device.
//
// A list is rebuilt in two steps: prepareRebuild() when a scan starts (or, for an automatic
// rescan, right before its answers are taken) and rebuild() when the answers are in. Between
// them the current devices stay listed, so that a window keeps working on them.
//
// Every walk over the devices runs in ascending MAC order.
//
// Version-1 devices are asked for their identity (QueryCsid) when listed. While the center's
// discovery repeats are on, a device whose answer has not come one repeat interval after its
// query was sent is asked again, up to MaxIdentityRetries times.
class DeviceList : public QObject
{
    Q_OBJECT

public:
    // One row of the list, in the order a table shows it: the JSON devices in MAC order, then
    // the version-1 devices in MAC order.
    struct Entry
    {
        MAC mac = InvalidMac;
        QSharedPointer<AP> ap;
        // The device runs the newest catalogued firmware; always false for version-1 devices,
        // whose firmware identity arrives later (QueryCsid).
        bool latestFirmware = false;
    };

    static constexpr int MaxIdentityRetries = 4;
    // Devices remembered when not listed (as many as the center remembers answers of): beyond
    // it, idle devices that are not listed are forgotten, those heard longest ago first, so
    // that replies forged with ever new MACs cannot grow the list's memory without end.
    static constexpr int DefaultMaxRemembered = 40000;

    // center and firmware are not owned; both must outlive the list.
    DeviceList(CommunicationCenter *center, FirmwareManager *firmware, QObject *parent = nullptr);
    ~DeviceList() override;

    // Before a scan's answers are taken: refreshes the firmware catalogue and remembers every
    // listed device, so that it keeps its AP object when it answers again.
    void prepareRebuild();
    // Lists the devices of the communication center's two result tables (replacing the
    // current list), asks every version-1 device for its CSID and emits listRebuilt().
    void rebuild();
    // The same from result tables given by the caller (a replay, a test); the version-1
    // devices are still asked for their CSID through the center.
    void rebuildFrom(const QMap<MAC, APInfo> &json, const QMap<MAC, APInfo> &version1);
    // Forgets the current list (the remembered devices stay).
    void clear();

    // The list in table order, as of the last rebuild().
    QVector<Entry> entries() const { return m_entries; }
    int count() const { return m_currentAps.size(); }
    bool isEmpty() const { return m_currentAps.isEmpty(); }
    bool contains(MAC mac) const { return m_currentAps.contains(mac); }
    // The listed device, or null.
    QSharedPointer<AP> ap(MAC mac) const { return m_currentAps.value(mac); }
    QMap<MAC, QSharedPointer<AP>> currentAps() const { return m_currentAps; }
    // Every device listed in an earlier pass (see DefaultMaxRemembered); grows only with
    // distinct devices.
    int rememberedCount() const { return m_previousAps.size(); }
    // A device listed in an earlier pass, or null.
    QSharedPointer<AP> rememberedAp(MAC mac) const { return m_previousAps.value(mac); }
    void setMaxRemembered(int count) { m_maxRemembered = qMax(0, count); }

    // The catalogue's latest-version test for the listed device's CSID and SVN.
    bool isLatest(MAC mac) const;
    bool isLatest(const QString &csid, quint32 svn) const;
    // The firmware identity to pick a file by: the record's CSID and SVN, or, when the record
    // has no CSID, the last identity known for the device. False when neither is known.
    bool firmwareIdentity(MAC mac, QString *csid, quint32 *svn) const;
    // Remembers the identity a device will have (e.g. after an upgrade request).
    void setKnownIdentity(MAC mac, const QString &csid, quint32 svn);
    QPair<QString, quint32> knownIdentity(MAC mac) const { return m_csidSvn.value(mac); }

    // When the device last answered, in this scan or an earlier one; invalid when never.
    QDateTime lastSeen(MAC mac) const;
    // Devices listed in an earlier pass that the last rebuild did not list, in MAC order.
    QList<MAC> missingDevices() const;
    // Listed version-1 devices whose identity has not arrived since the last rebuild.
    QList<MAC> awaitingIdentity() const { return m_awaiting.keys(); }

    // Writes password into the record of every listed device.
    void setPasswordOfAll(const QString &password);

    FirmwareManager *firmwareManager() const { return m_firmware; }
    CommunicationCenter *communicationCenter() const { return m_center; }

public slots:
    // A device reported its firmware identity; devices that are not listed are ignored.
    void onUpdateCSIDSvn(norvex::regist::MAC mac, QString csid, uint svn);
    // The user renamed a device; devices that are not listed are ignored.
    void onApNameChanged(norvex::regist::MAC mac, QString name);

signals:
    // The list has been rebuilt; entries() tells what is listed now.
    void listRebuilt();
    // A listed device's firmware identity changed (a QueryCsid reply arrived).
    void firmwareIdentityChanged(norvex::regist::MAC mac);

private slots:
    void onRequestWritten(quint64 requestId, bool complete);
    void onIdentityTimer();

private:
    struct IdentityQuery
    {
        QHostAddress address;
        int retriesLeft = 0;
        qint64 writtenAtMs = -1; // on the list's clock; -1 while the query waits in the queue
    };

    void askIdentity(MAC mac, IdentityQuery &query);
    void stopIdentityQueries();
    void forgetOldest();
    QSharedPointer<AP> takeJsonDevice(MAC mac, const APInfo &info);
    QSharedPointer<AP> takeVersion1Device(MAC mac, const APInfo &info);

    CommunicationCenter *m_center;
    FirmwareManager *m_firmware;
    QMap<MAC, QSharedPointer<AP>> m_previousAps;
    QMap<MAC, QSharedPointer<AP>> m_currentAps;
    QMap<MAC, QPair<QString, quint32>> m_csidSvn;
    QVector<Entry> m_entries;
    QMap<MAC, IdentityQuery> m_awaiting;
    QHash<quint64, MAC> m_queryIds;
    QTimer m_identityTimer;
    QElapsedTimer m_clock;
    int m_maxRemembered = DefaultMaxRemembered;
};

} // namespace norvex::regist
