#pragma once

#include "apinfo.h"
#include "aptypes.h"
#include "newcomerledger.h"
#include "scandiagnostics.h"
#include "sendqueue.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QNetworkInterface>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <functional>

class QUdpSocket;

namespace norvex::regist {

struct DeviceMessage;

// The one UDP endpoint of the program: sends discovery datagrams, version-1 commands and JSON
// requests, collects the devices a scan finds and reports replies as signals. Lives on the GUI
// thread; the program reaches it through instance().
//
// Sends never block: they go through a queue that keeps their order and the minimum gaps
// (50 ms before a scan's sends, 100 ms after a multicast command, 110 ms after a unicast
// command or a JSON request). Each send returns at once with an id; requestWritten() tells
// when that datagram has actually left.
//
// A scan does not rely on one datagram each way: unless repeats are switched off, the Discover
// and the probe go out again once per repeat interval for as long as the repeat window lasts
// (the caller's collect period), and the answers of every round are merged into the same
// tables by MAC. With repeats off a scan sends each frame once.
//
// Adapters: by default the system chooses the adapter for multicast (or the one given with
// setMulticastInterface). With every-adapter scanning on, the groups are joined on each adapter
// the provider names, every discovery frame goes out of each of them, each answer is filed
// with the adapter it came in on (APInfo::adapter), and whatever is sent to a known device
// leaves by that device's adapter only: a JSON request naming several devices is split into
// one copy per adapter, each with that adapter's devices. The provider is asked again at
// every scan, so adapters that came or went are taken up or dropped then.
class CommunicationCenter : public QObject
{
    Q_OBJECT

public:
    // Pacing, in milliseconds.
    static constexpr int ScanDelayMs = 50;
    static constexpr int MulticastGapMs = 100;
    static constexpr int UnicastGapMs = 100 + 10;
    // Asked for on the receiving sockets, so that a burst of replies is not lost.
    static constexpr int ReceiveBufferBytes = 8 * 1024 * 1024;
    // One reading pass of a socket ends after this many datagrams or this much time; what is
    // still queued is read in the next pass, from the event loop, so that a flood of
    // datagrams cannot hold the window still.
    static constexpr int ReadSliceDatagrams = 64;
    static constexpr int ReadSliceMs = 4;
    // Devices one scan lists per protocol, so forged replies cannot grow the tables without
    // limit. When a table is full, a device heard in an earlier scan takes the place of a
    // newcomer of this scan, and a newcomer that of a sender with more newcomers than its own
    // (NewcomerLedger); other devices are dropped. The first time a table is full in a scan,
    // the log names the senders of the most newcomers.
    static constexpr int MaxDevicesPerTable = 10000;
    // Senders of foreign products logged per scan ("product is not support.", once each).
    static constexpr int MaxUnsupportedSendersLogged = 256;
    // Discovery repeats: a new round of Discover and probe every interval while a round's
    // answers can still arrive within the window (5000 ms: six rounds, at 0, 0.8, ... 4.0 s).
    static constexpr int DefaultRepeatIntervalMs = 800;
    static constexpr int DefaultRepeatWindowMs = 5000;
    // The user setting that switches the repeats (true by default); the composition root
    // reads it and calls setDiscoveryRepeats().
    static constexpr const char *DiscoveryRepeatsSettingKey = "discoveryRepeats";
    // The user setting that switches scanning on every adapter at once (true by default);
    // off, the tool keeps to one adapter and refuses to scan while two or more qualify.
    static constexpr const char *ScanEveryAdapterSettingKey = "scanEveryAdapter";
    // The key of JSON requests that lists the devices they are meant for.
    static constexpr const char *MacListKey = "APMACLIST";
    // Devices whose last answer is remembered (lastHeard); further ones are not. Each scan
    // starts with room for two full tables: the devices heard longest ago are forgotten first.
    static constexpr int MaxHeardDevices = 4 * MaxDevicesPerTable;

    struct Endpoints
    {
        QHostAddress jsonGroup { QStringLiteral("239.255.255.254") };
        quint16 jsonReceivePort = 41997;
        quint16 jsonSendPort = 41998;
        QHostAddress version1Group { QStringLiteral("239.255.255.250") };
        quint16 version1DiscoveryPort = 41985;
        quint16 version1UnicastPort = 41986; // the tool binds it; replies arrive here
        quint16 version1DevicePort = 41986; // commands go to this port of a device
    };

    // The process-wide object, created on first use and deleted when the application object
    // goes away.
    static CommunicationCenter *instance();

    // The program uses instance(); a separate object is for tests.
    explicit CommunicationCenter(QObject *parent = nullptr);
    ~CommunicationCenter() override;

    // Opens the sockets: the version-1 pair, then the JSON socket. False at the first failure.
    bool init();
    // Closes and replaces all three sockets, then init().
    bool resetSockets();

    // Interface for multicast joins and multicast sends; an invalid one (the default) leaves
    // the choice to the system. Takes effect at the next init()/resetSockets().
    void setMulticastInterface(const QNetworkInterface &networkInterface);
    QNetworkInterface multicastInterface() const { return m_multicastInterface; }

    // Every-adapter scanning (off for a bare object; the program switches it on from the user
    // setting). Takes effect at the next init()/resetSockets()/startScan().
    void setEveryAdapter(bool on) { m_everyAdapter = on; }
    bool everyAdapter() const { return m_everyAdapter; }
    // The adapters to scan on in every-adapter mode, asked at each init(); without a provider,
    // or when it names none, the system chooses as in one-adapter mode.
    using AdapterProvider = std::function<QList<QNetworkInterface>()>;
    void setAdapterProvider(AdapterProvider provider) { m_adapterProvider = std::move(provider); }
    // The adapters the open sockets scan on; empty when the system chooses.
    QList<QNetworkInterface> scanAdapters() const { return m_adapters; }
    // The adapter a device last answered on (its system name); empty when not known.
    QString adapterOf(MAC mac) const;
    // Ports and groups; the defaults are the devices'. Takes effect at the next init().
    void setEndpoints(const Endpoints &endpoints) { m_endpoints = endpoints; }
    Endpoints endpoints() const { return m_endpoints; }

    // Re-creates the sockets, empties both result tables and the diagnostics, and queues the
    // version-1 Discover and the JSON probe; with repeats on, starts the repeat rounds.
    void startScan();

    // Repeats of the discovery round within one scan (on by default). Switching them off
    // also ends the rounds of a running scan.
    void setDiscoveryRepeats(bool on);
    bool discoveryRepeats() const { return m_discoveryRepeats; }
    // Interval between rounds and the window they must fit in; take effect at the next scan.
    void setRepeatIntervalMs(int ms) { m_repeatIntervalMs = qMax(1, ms); }
    int repeatIntervalMs() const { return m_repeatIntervalMs; }
    void setRepeatWindowMs(int ms) { m_repeatWindowMs = qMax(0, ms); }
    int repeatWindowMs() const { return m_repeatWindowMs; }
    // Repeat rounds still to come in the running scan.
    int repeatRoundsLeft() const { return m_repeatRoundsLeft; }

    // What the current (or last) scan sent and heard.
    ScanDiagnostics scanDiagnostics() const;
    // When a device last answered (any reply read from it, in any scan); invalid when never.
    // Kept for every device that has been entered in a result table.
    QDateTime lastHeard(MAC mac) const { return m_lastHeard.value(mac); }
    // Every send below returns false when nothing was queued (no frame could be built);
    // otherwise *requestId (if given) receives the id that requestWritten() will carry.
    bool sendProbe(quint64 *requestId = nullptr);
    bool sendMulticastCommand(
        quint16 command, const QVariant &payload = QVariant(), quint64 *requestId = nullptr);
    bool sendCommand(const QHostAddress &address, quint16 command, const QVariant &payload = QVariant(),
        quint64 *requestId = nullptr);
    bool sendJson(const QJsonObject &object, quint64 *requestId = nullptr);

    QMap<MAC, APInfo> jsonAps() const { return m_jsonAps; }
    QMap<MAC, APInfo> version1Aps() const { return m_version1Aps; }

    // Datagrams waiting in the send queue.
    int pendingSends() const { return m_sendQueue.pendingCount(); }
    // Counters since construction, for diagnostics.
    quint64 datagramsRead() const { return m_datagramsRead; }
    quint64 datagramsDropped() const { return m_datagramsDropped; }

signals:
    void updateCSIDSvn(norvex::regist::MAC mac, QString csid, uint svn);
    void apActionReturn(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);
    // A queued datagram has been handed to the system; complete is false on a short or
    // failed write.
    void requestWritten(quint64 requestId, bool complete);
    // The send queue has become empty.
    void sendsFinished();
    // A device entered one of the result tables (jsonProtocol tells which).
    void apDiscovered(norvex::regist::MAC mac, bool jsonProtocol);

public slots:
    void onSocketReadyRead();
    void onMulticastVersion1SocketReadyRead();
    void onSingleSocketReadyRead();

private:
    bool openVersion1Sockets();
    bool openJsonSocket();
    // Binds socket to port on every IPv4 address, shared, and joins group on the chosen interface.
    bool bindGroupSocket(QUdpSocket *socket, quint16 port, const QHostAddress &group, bool loopback);
    void createSockets();
    void askReceiveBuffer(QUdpSocket *socket, const char *name);
    qint64 writeItem(const SendQueue::Item &item);
    // Reads one bounded slice of what the socket holds; the socket's next notification reads
    // the rest.
    void readSlice(bool jsonProtocol);
    // Files a discovery in the table of its protocol, or turns a reply into its signal.
    void handleMessage(
        const DeviceMessage &message, bool jsonProtocol, const QHostAddress &sender, int interfaceIndex);
    bool isScanAdapter(int interfaceIndex) const;
    // Enters a discovery in a table that may be full (see MaxDevicesPerTable); false when it
    // was dropped.
    bool enterDiscovery(const DeviceMessage &message, bool jsonProtocol, const QHostAddress &sender);
    // Before a scan: forgets the devices heard longest ago, so that the scan has room.
    void forgetOldestHeard();
    // "product is not support.", once per sender and scan.
    void reportUnsupportedProduct(const QHostAddress &sender);
    // One Discover and one probe, counted in the diagnostics when written.
    void sendDiscoveryRound();
    void onRepeatTimeout();
    void onRequestWritten(quint64 requestId, bool complete);
    void onQueueWritten(quint64 requestId, bool complete);
    // The adapters to use from now on (provider asked in every-adapter mode).
    void chooseAdapters();
    QString adapterName(int interfaceIndex) const;
    // Notes where a device answered (bounded like lastHeard).
    void noteAdapter(const DeviceMessage &message, int interfaceIndex);
    // The interface index a unicast to address should leave by; 0 when not known.
    int interfaceForAddress(const QHostAddress &address) const;
    // Queues one datagram per leg (interface index, datagram), back to back, the gap after the
    // last; only the last leg's id is reported, complete when every leg was written completely.
    quint64 enqueueLegs(SendQueue::Channel channel, const QHostAddress &address, quint16 port,
        const QList<QPair<int, QByteArray>> &legs, int gapAfterMs);
    void noteHeard(MAC mac);

    Endpoints m_endpoints;
    QNetworkInterface m_multicastInterface;
    QUdpSocket *m_jsonSocket = nullptr;
    QUdpSocket *m_unicastSocket = nullptr;
    QUdpSocket *m_version1MulticastSocket = nullptr;
    QMap<MAC, APInfo> m_jsonAps;
    QMap<MAC, APInfo> m_version1Aps;
    SendQueue m_sendQueue;
    quint64 m_datagramsRead = 0;
    quint64 m_datagramsDropped = 0;
    // What has been logged in this scan, so that each bound or foreign sender is logged once.
    QSet<QString> m_unsupportedSenders;
    bool m_tableFullLogged[2] = { false, false };
    // The newcomers of this scan per table (version-1, JSON).
    NewcomerLedger m_newcomers[2];
    bool m_textCutLogged = false;
    bool m_textRepairedLogged = false;

    bool m_discoveryRepeats = true;
    int m_repeatIntervalMs = DefaultRepeatIntervalMs;
    int m_repeatWindowMs = DefaultRepeatWindowMs;
    int m_repeatRoundsLeft = 0;
    QTimer m_repeatTimer;
    ScanDiagnostics m_diagnostics;
    // Queued datagrams that the diagnostics count once written, by what they are.
    enum class Counted { Probe, Discover, CsidQuery };
    QHash<quint64, Counted> m_countedSends;
    QHash<MAC, QDateTime> m_lastHeard;

    bool m_everyAdapter = false;
    AdapterProvider m_adapterProvider;
    QList<QNetworkInterface> m_adapters;
    // Where each device answered last (interface index), and for version-1 devices, which
    // adapter their address is reached by.
    QHash<MAC, int> m_deviceInterface;
    QHash<QString, int> m_addressInterface;
    // Earlier legs of a split send, by id: the id reported for the whole send.
    QHash<quint64, quint64> m_legOf;
    // Reported ids of split sends of which a leg failed.
    QSet<quint64> m_legFailed;
};

} // namespace norvex::regist
