/*
 * Sends and receives the device protocols over UDP: a JSON channel and version-1 multicast and
 * unicast sockets. Requests go through a send queue that calls writeItem; one request may be split
 * into several per-adapter legs that report back as a single id. Received datagrams are read in
 * bounded slices, filtered by arrival adapter and filed into per-protocol device tables by MAC.
 * Per-device adapter maps and last-heard times carry over between scans. startScan rebuilds the
 * sockets and resets the per-scan state before any discovery round is sent.
 */
#include "communicationcenter.h"

#include "devicemessage.h"
#include "jsoncodec.h"
#include "mac.h"
#include "metatypes.h"
#include "protocollog.h"
#include "version1codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <vector>

namespace norvex::regist {

namespace {

// Set by instance() and cleared both by destroyInstance and by the destructor, so it never points
// at a deleted object.
CommunicationCenter *g_instance = nullptr;

void destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

} // namespace

// Created on first use. qAddPostRoutine deletes it when QCoreApplication shuts down.
CommunicationCenter *CommunicationCenter::instance()
{
    if (!g_instance) {
        g_instance = new CommunicationCenter;
        qAddPostRoutine(destroyInstance);
    }
    return g_instance;
}

// The send queue owns no sockets: it calls back into writeItem for each item. The queue's signals
// are connected before the sockets exist, so no report is missed.
CommunicationCenter::CommunicationCenter(QObject *parent)
    : QObject(parent)
    , m_sendQueue([this](const SendQueue::Item &item) { return writeItem(item); })
{
    registerModelMetaTypes();
    connect(&m_sendQueue, &SendQueue::written, this, &CommunicationCenter::onQueueWritten);
    connect(&m_sendQueue, &SendQueue::drained, this, &CommunicationCenter::sendsFinished);
    connect(&m_repeatTimer, &QTimer::timeout, this, &CommunicationCenter::onRepeatTimeout);
    createSockets();
}

CommunicationCenter::~CommunicationCenter()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// The sockets are children of this object and are only bound later, by init().
void CommunicationCenter::createSockets()
{
    m_jsonSocket = new QUdpSocket(this);
    m_unicastSocket = new QUdpSocket(this);
    m_version1MulticastSocket = new QUdpSocket(this);
}

void CommunicationCenter::setMulticastInterface(const QNetworkInterface &networkInterface)
{
    m_multicastInterface = networkInterface;
}

// With every-adapter scanning off or no provider set, the list stays empty. That selects the
// single-interface mode used throughout: m_multicastInterface or the OS default. Adapters without
// a positive index are skipped because index 0 means "let the OS route" everywhere else.
void CommunicationCenter::chooseAdapters()
{
    m_adapters.clear();
    if (!m_everyAdapter || !m_adapterProvider)
        return;
    const QList<QNetworkInterface> named = m_adapterProvider();
    QStringList names;
    for (const QNetworkInterface &adapter : named) {
        if (!adapter.isValid() || adapter.index() <= 0)
            continue;
        m_adapters.append(adapter);
        names.append(adapter.name());
    }
    qCInfo(lcProtocol).noquote() << "[scanning on adapters:" << names.join(QStringLiteral(", ")) << "]";
}

// Prefers the scan list and falls back to the OS lookup for an index outside it. Index 0 or below
// gives an empty name.
QString CommunicationCenter::adapterName(int interfaceIndex) const
{
    if (interfaceIndex <= 0)
        return QString();
    for (const QNetworkInterface &adapter : m_adapters) {
        if (adapter.index() == interfaceIndex)
            return adapter.name();
    }
    return QNetworkInterface::interfaceNameFromIndex(interfaceIndex);
}

QString CommunicationCenter::adapterOf(MAC mac) const
{
    return adapterName(m_deviceInterface.value(mac, 0));
}

// Both maps are capped at MaxHeardDevices. A known key is still updated when the map is full, but
// a new one is not added. Version-1 devices are also mapped by IP address text so that unicast
// commands can pick the adapter. JSON devices are reached by MAC list instead.
void CommunicationCenter::noteAdapter(const DeviceMessage &message, int interfaceIndex)
{
    if (interfaceIndex <= 0)
        return;
    if (m_deviceInterface.size() >= MaxHeardDevices && !m_deviceInterface.contains(message.mac))
        return;
    m_deviceInterface.insert(message.mac, interfaceIndex);
    if (!message.info.jsonProtocol) {
        const QString address = QHostAddress(message.info.ip).toString();
        if (m_addressInterface.size() < MaxHeardDevices || m_addressInterface.contains(address))
            m_addressInterface.insert(address, interfaceIndex);
    }
}

// An adapter that left the scan list gives 0, so the datagram takes the OS route. For example, a
// device heard on adapter 5, with 5 no longer scanned, gets 0.
int CommunicationCenter::interfaceForAddress(const QHostAddress &address) const
{
    const int index = m_addressInterface.value(address.toString(), 0);
    for (const QNetworkInterface &adapter : m_adapters) {
        if (adapter.index() == index)
            return index;
    }
    return 0;
}

// Adapters are chosen first because bindGroupSocket joins the group on each of them. If the
// version-1 sockets fail, the JSON socket is not opened.
bool CommunicationCenter::init()
{
    chooseAdapters();
    if (!openVersion1Sockets())
        return false;
    return openJsonSocket();
}

// disconnect() stops a late readyRead of an old socket from reaching readSlice. deleteLater lets
// this run from inside one of those sockets' slots. The m_* pointers are replaced by createSockets
// before init binds the new sockets.
bool CommunicationCenter::resetSockets()
{
    for (QUdpSocket *socket : { m_jsonSocket, m_unicastSocket, m_version1MulticastSocket }) {
        if (!socket)
            continue;
        socket->disconnect();
        socket->close();
        socket->deleteLater();
    }
    createSockets();
    return init();
}

// The OS may grant a size other than the one asked for, so the granted value is read back and
// logged.
void CommunicationCenter::askReceiveBuffer(QUdpSocket *socket, const char *name)
{
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    const int granted = socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    qCInfo(lcProtocol).nospace() << "[" << name << " receive buffer " << granted << " bytes]";
}

// Shared binding lets other sockets bind the same port. With scan adapters, success means at least
// one join. Without them, the group is joined on m_multicastInterface if valid, otherwise on the
// OS default interface.
bool CommunicationCenter::bindGroupSocket(
    QUdpSocket *socket, quint16 port, const QHostAddress &group, bool loopback)
{
    const auto shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (!socket->bind(QHostAddress::AnyIPv4, port, shared)) {
        qCWarning(lcProtocol) << "[bind socket failed.]" << socket->errorString();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, loopback ? 1 : 0);
    if (!m_adapters.isEmpty()) {
        // Every adapter of the scan; one that cannot join (no IPv4 address, gone meanwhile)
        // does not keep the others from scanning.
        int joined = 0;
        for (const QNetworkInterface &adapter : qAsConst(m_adapters)) {
            if (socket->joinMulticastGroup(group, adapter))
                ++joined;
            else
                qCWarning(lcProtocol) << "[joinMulticastGroup failed.]" << adapter.name() << socket->errorString();
        }
        return joined > 0;
    }
    if (m_multicastInterface.isValid())
        socket->setMulticastInterface(m_multicastInterface);
    const bool joined = m_multicastInterface.isValid()
        ? socket->joinMulticastGroup(group, m_multicastInterface)
        : socket->joinMulticastGroup(group);
    if (!joined) {
        qCWarning(lcProtocol) << "[joinMulticastGroup failed.]" << socket->errorString();
        return false;
    }
    return true;
}

// Only the unicast socket gets a readyRead connection. The group socket is used for sending
// discovery and commands.
bool CommunicationCenter::openVersion1Sockets()
{
    if (!bindGroupSocket(
            m_version1MulticastSocket, m_endpoints.version1DiscoveryPort, m_endpoints.version1Group, false))
        return false;
    if (!m_unicastSocket->bind(QHostAddress::AnyIPv4, m_endpoints.version1UnicastPort)) {
        qCWarning(lcProtocol) << "[bind ap port failed.]" << m_unicastSocket->errorString();
        return false;
    }
    askReceiveBuffer(m_unicastSocket, "version-1");
    connect(m_unicastSocket, &QUdpSocket::readyRead, this, &CommunicationCenter::onSingleSocketReadyRead);
    return true;
}

bool CommunicationCenter::openJsonSocket()
{
    // Loopback is on for the JSON group and off for the version-1 group.
    if (!bindGroupSocket(m_jsonSocket, m_endpoints.jsonReceivePort, m_endpoints.jsonGroup, true))
        return false;
    askReceiveBuffer(m_jsonSocket, "json");
    connect(m_jsonSocket, &QUdpSocket::readyRead, this, &CommunicationCenter::onSocketReadyRead);
    return true;
}

void CommunicationCenter::startScan()
{
    // The sockets are rebuilt on every scan, which also joins the groups again on the current
    // adapter list.
    resetSockets();
    // Replies of an earlier scan that are still on their way count for this one.
    m_jsonAps.clear();
    m_version1Aps.clear();
    m_unsupportedSenders.clear();
    // The per-scan state is reset: "table full" logging, newcomer ledgers and once-per-scan
    // warnings. m_lastHeard and the adapter maps are not cleared, so devices of earlier scans stay
    // known.
    m_tableFullLogged[0] = m_tableFullLogged[1] = false;
    m_newcomers[0].clear();
    m_newcomers[1].clear();
    forgetOldestHeard();
    m_textCutLogged = false;
    m_textRepairedLogged = false;
    // Sends of an earlier scan still in the queue are counted for it no longer.
    m_countedSends.clear();
    // Diagnostics start over, but the device counts are read live from the tables in
    // scanDiagnostics.
    m_diagnostics = ScanDiagnostics();
    m_diagnostics.startedAt = QDateTime::currentDateTime();
    if (m_adapters.isEmpty()) {
        m_diagnostics.adapter
            = m_multicastInterface.isValid() ? m_multicastInterface.humanReadableName() : QString();
    } else {
        QStringList names;
        for (const QNetworkInterface &adapter : qAsConst(m_adapters))
            names.append(adapter.name());
        m_diagnostics.adapter = names.join(QStringLiteral(", "));
    }
    // The pause is queued before the first round, so the round's frames leave ScanDelayMs after
    // what is already queued.
    m_sendQueue.enqueuePause(ScanDelayMs);
    sendDiscoveryRound();
    // Each repeat round must leave a full interval for its answers before the window ends.
    m_repeatTimer.stop();
    // The first round is sent right away, then the timer adds one round per interval. For example,
    // a window of 3000 ms with an interval of 1000 ms gives 2 repeats: rounds at 0, 1000 and 2000
    // ms, the last with 1000 ms left. An interval longer than the window gives 0 repeats.
    m_repeatRoundsLeft = m_discoveryRepeats ? qMax(0, m_repeatWindowMs / m_repeatIntervalMs - 1) : 0;
    if (m_repeatRoundsLeft > 0)
        m_repeatTimer.start(m_repeatIntervalMs);
}

void CommunicationCenter::sendDiscoveryRound()
{
    ++m_diagnostics.rounds;
    // Without adapters, each send is one request and its id is counted once.
    if (m_adapters.isEmpty()) {
        quint64 id = 0;
        if (sendMulticastCommand(Version1Codec::Discover, QVariant(), &id))
            m_countedSends.insert(id, Counted::Discover);
        if (sendProbe(&id))
            m_countedSends.insert(id, Counted::Probe);
        return;
    }
    // The Discover out of each adapter back to back, then the multicast gap, then the probes:
    // every segment sees the frames in the same order and with the same gap as with one adapter.
    const QByteArray discover = Version1Codec::buildCommand(Version1Codec::Discover, QVariant());
    // These items are queued one by one, not through enqueueLegs. Each copy therefore reports its
    // own write, and the sent counters count one per adapter.
    for (int i = 0; i < m_adapters.size(); ++i) {
        const int gap = i == m_adapters.size() - 1 ? MulticastGapMs : 0;
        m_countedSends.insert(m_sendQueue.enqueue(SendQueue::Version1Multicast, m_endpoints.version1Group,
                                  m_endpoints.version1DiscoveryPort, discover, gap, m_adapters.at(i).index()),
            Counted::Discover);
    }
    for (const QNetworkInterface &adapter : qAsConst(m_adapters)) {
        m_countedSends.insert(m_sendQueue.enqueue(SendQueue::JsonChannel, m_endpoints.jsonGroup,
                                  m_endpoints.jsonSendPort, JsonCodec::probeFrame(), 0, adapter.index()),
            Counted::Probe);
    }
}

void CommunicationCenter::onRepeatTimeout()
{
    // Guards against a timeout that was already pending when the rounds ran out or repeats were
    // switched off.
    if (m_repeatRoundsLeft <= 0) {
        m_repeatTimer.stop();
        return;
    }
    // The tables are not emptied: the answers of every round are merged by MAC.
    sendDiscoveryRound();
    if (--m_repeatRoundsLeft == 0)
        m_repeatTimer.stop();
}

// Switching repeats on takes effect at the next startScan. Switching them off also stops the
// rounds of a running scan.
void CommunicationCenter::setDiscoveryRepeats(bool on)
{
    m_discoveryRepeats = on;
    if (!on) {
        m_repeatTimer.stop();
        m_repeatRoundsLeft = 0;
    }
}

// Only the last leg carries the gap and its id is returned. Each earlier leg's id is mapped to it
// in m_legOf, so that onQueueWritten folds all legs into one report. Callers always pass at least
// one leg; an empty list would return 0.
quint64 CommunicationCenter::enqueueLegs(SendQueue::Channel channel, const QHostAddress &address, quint16 port,
    const QList<QPair<int, QByteArray>> &legs, int gapAfterMs)
{
    quint64 last = 0;
    QList<quint64> earlier;
    for (int i = 0; i < legs.size(); ++i) {
        const bool isLast = i == legs.size() - 1;
        const quint64 id = m_sendQueue.enqueue(
            channel, address, port, legs.at(i).second, isLast ? gapAfterMs : 0, legs.at(i).first);
        if (isLast)
            last = id;
        else
            earlier.append(id);
    }
    for (quint64 id : qAsConst(earlier))
        m_legOf.insert(id, last);
    return last;
}

// An earlier leg's report is swallowed, and a failed one marks the last leg's id in m_legFailed.
// When the last leg is written, the request counts as complete only if no earlier leg failed. A
// failure reported after the last leg is not reflected. A plain request passes straight through.
void CommunicationCenter::onQueueWritten(quint64 requestId, bool complete)
{
    const auto leg = m_legOf.constFind(requestId);
    if (leg != m_legOf.constEnd()) {
        if (!complete)
            m_legFailed.insert(leg.value());
        m_legOf.erase(leg);
        return;
    }
    if (m_legFailed.remove(requestId))
        complete = false;
    onRequestWritten(requestId, complete);
    emit requestWritten(requestId, complete);
}

// An id is counted at most once: it is removed on its first report. Only complete writes raise the
// counters.
void CommunicationCenter::onRequestWritten(quint64 requestId, bool complete)
{
    const auto it = m_countedSends.constFind(requestId);
    if (it == m_countedSends.constEnd())
        return;
    const Counted what = it.value();
    m_countedSends.erase(it);
    if (!complete)
        return;
    switch (what) {
    case Counted::Probe:
        ++m_diagnostics.jsonProbesSent;
        break;
    case Counted::Discover:
        ++m_diagnostics.version1DiscoversSent;
        break;
    case Counted::CsidQuery:
        ++m_diagnostics.version1CsidQueriesSent;
        break;
    }
}

ScanDiagnostics CommunicationCenter::scanDiagnostics() const
{
    ScanDiagnostics diagnostics = m_diagnostics;
    diagnostics.jsonDevices = m_jsonAps.size();
    diagnostics.version1Devices = m_version1Aps.size();
    return diagnostics;
}

// Keeps room = MaxHeardDevices - 2 * MaxDevicesPerTable entries, so two full tables of newcomers
// still fit under MaxHeardDevices.
void CommunicationCenter::forgetOldestHeard()
{
    const int room = MaxHeardDevices - 2 * MaxDevicesPerTable;
    if (m_lastHeard.size() <= room)
        return;
    std::vector<qint64> times;
    times.reserve(size_t(m_lastHeard.size()));
    for (const QDateTime &time : qAsConst(m_lastHeard))
        times.push_back(time.toMSecsSinceEpoch());
    // Keep the `room` most recent ones (ties at the border may keep a few more).
    const auto border = times.end() - room;
    // After nth_element, *border is the room-th most recent time. For example, times 10, 20, 30,
    // 40, 50 with room 2 give border 40: 10, 20 and 30 are erased, and 40 and 50 stay.
    std::nth_element(times.begin(), border, times.end());
    const qint64 oldestKept = *border;
    for (auto it = m_lastHeard.begin(); it != m_lastHeard.end();) {
        if (it->toMSecsSinceEpoch() < oldestKept)
            it = m_lastHeard.erase(it);
        else
            ++it;
    }
}

// A new MAC is refused once the map is full, while a known one still gets its time updated.
void CommunicationCenter::noteHeard(MAC mac)
{
    if (m_lastHeard.size() >= MaxHeardDevices && !m_lastHeard.contains(mac))
        return;
    m_lastHeard.insert(mac, QDateTime::currentDateTime());
}

// Always succeeds. It sends one leg per scan adapter, or a single leg on the OS route when there
// are none.
bool CommunicationCenter::sendProbe(quint64 *requestId)
{
    QList<QPair<int, QByteArray>> legs;
    for (const QNetworkInterface &adapter : qAsConst(m_adapters))
        legs.append({ adapter.index(), JsonCodec::probeFrame() });
    if (legs.isEmpty())
        legs.append({ 0, JsonCodec::probeFrame() });
    const quint64 id = enqueueLegs(SendQueue::JsonChannel, m_endpoints.jsonGroup, m_endpoints.jsonSendPort, legs, 0);
    if (requestId)
        *requestId = id;
    return true;
}

// An empty frame from the codec means nothing is queued and the call returns false. Legs follow
// the same pattern as sendProbe, with the multicast gap after the last.
bool CommunicationCenter::sendMulticastCommand(quint16 command, const QVariant &payload, quint64 *requestId)
{
    const QByteArray frame = Version1Codec::buildCommand(command, payload);
    if (frame.isEmpty())
        return false;
    QList<QPair<int, QByteArray>> legs;
    for (const QNetworkInterface &adapter : qAsConst(m_adapters))
        legs.append({ adapter.index(), frame });
    if (legs.isEmpty())
        legs.append({ 0, frame });
    const quint64 id = enqueueLegs(SendQueue::Version1Multicast, m_endpoints.version1Group,
        m_endpoints.version1DiscoveryPort, legs, MulticastGapMs);
    if (requestId)
        *requestId = id;
    return true;
}

bool CommunicationCenter::sendCommand(
    const QHostAddress &address, quint16 command, const QVariant &payload, quint64 *requestId)
{
    // A null address is refused before anything is built or queued.
    if (address.isNull()) {
        qCWarning(lcProtocol) << "[invalid device address.]";
        return false;
    }
    const QByteArray frame = Version1Codec::buildCommand(command, payload);
    if (frame.isEmpty())
        return false;
    // Out of the adapter the device answered on, so that it sees the tool's address on its own
    // segment (and two segments using the same addresses cannot be mixed up).
    const quint64 id = m_sendQueue.enqueue(SendQueue::Version1Unicast, address, m_endpoints.version1DevicePort,
        frame, UnicastGapMs, interfaceForAddress(address));
    // Only CSID queries are counted in the diagnostics. Other commands are reported through
    // requestWritten only.
    if (command == Version1Codec::QueryCsid)
        m_countedSends.insert(id, Counted::CsidQuery);
    if (requestId)
        *requestId = id;
    return true;
}

bool CommunicationCenter::sendJson(const QJsonObject &object, quint64 *requestId)
{
    const QByteArray frame = JsonCodec::requestFrame(object);
    if (frame.isEmpty())
        return false;
    QList<QPair<int, QByteArray>> legs;
    // For example, with adapters 3 and 4: MAC A was heard on 3, B on 4, and C never. Adapter 3
    // gets [A, C] and adapter 4 gets [B, C]. A third scanned adapter would get [C] only. A MAC
    // heard on an adapter no longer scanned counts as unknown.
    if (!m_adapters.isEmpty()) {
        // One copy per adapter, naming only the devices that answered on it; devices never
        // heard from are named on every adapter. A request without a device list goes out of
        // every adapter as it is.
        const QJsonValue list = object.value(QLatin1String(MacListKey));
        QMap<int, QJsonArray> known;
        QJsonArray unknown;
        if (list.isArray()) {
            const QJsonArray macs = list.toArray();
            for (const QJsonValue &value : macs) {
                const int index = m_deviceInterface.value(macFromString(value.toString()), 0);
                bool scanned = false;
                for (const QNetworkInterface &adapter : qAsConst(m_adapters))
                    scanned = scanned || adapter.index() == index;
                if (scanned)
                    known[index].append(value);
                else
                    unknown.append(value);
            }
        }
        for (const QNetworkInterface &adapter : qAsConst(m_adapters)) {
            if (!list.isArray()) {
                legs.append({ adapter.index(), frame });
                continue;
            }
            QJsonArray macs = known.value(adapter.index());
            for (const QJsonValue &value : qAsConst(unknown))
                macs.append(value);
            // An adapter with no MAC to name gets no copy. If no adapter gets one, for example
            // because of an empty list, the original frame goes out once on the OS route.
            if (macs.isEmpty())
                continue;
            QJsonObject copy = object;
            copy.insert(QLatin1String(MacListKey), macs);
            const QByteArray part = JsonCodec::requestFrame(copy);
            // If any copy fails to encode, the call returns false before any leg is queued.
            if (part.isEmpty())
                return false;
            legs.append({ adapter.index(), part });
        }
    }
    if (legs.isEmpty())
        legs.append({ 0, frame });
    const quint64 id = enqueueLegs(SendQueue::JsonChannel, m_endpoints.jsonGroup, m_endpoints.jsonSendPort, legs,
        UnicastGapMs);
    if (requestId)
        *requestId = id;
    return true;
}

// Picks the socket by channel. A positive interface index is set on the datagram so that it leaves
// through that adapter; 0 leaves routing to the OS. The byte count goes back to the send queue,
// which decides whether the write was complete; a short write is logged here.
qint64 CommunicationCenter::writeItem(const SendQueue::Item &item)
{
    QUdpSocket *socket = nullptr;
    switch (item.channel) {
    case SendQueue::JsonChannel:
        socket = m_jsonSocket;
        break;
    case SendQueue::Version1Multicast:
        socket = m_version1MulticastSocket;
        break;
    case SendQueue::Version1Unicast:
        socket = m_unicastSocket;
        break;
    }
    if (!socket)
        return -1;
    qint64 written = -1;
    if (item.interfaceIndex > 0) {
        QNetworkDatagram datagram(item.datagram, item.address, item.port);
        datagram.setInterfaceIndex(static_cast<uint>(item.interfaceIndex));
        written = socket->writeDatagram(datagram);
    } else {
        written = socket->writeDatagram(item.datagram, item.address, item.port);
    }
    if (written != item.datagram.size())
        qCWarning(lcProtocol) << "[write datagram failed.]" << item.address.toString() << item.port
                              << socket->errorString();
    return written;
}

void CommunicationCenter::onSocketReadyRead()
{
    readSlice(true);
}

void CommunicationCenter::onMulticastVersion1SocketReadyRead()
{
    // The version-1 group socket only sends; whatever arrives on it is never read.
}

void CommunicationCenter::onSingleSocketReadyRead()
{
    readSlice(false);
}

// Each pass is bounded by ReadSliceDatagrams datagrams and ReadSliceMs milliseconds, so a flood
// cannot hold the event loop.
void CommunicationCenter::readSlice(bool jsonProtocol)
{
    QUdpSocket *socket = jsonProtocol ? m_jsonSocket : m_unicastSocket;
    if (!socket)
        return;
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    while (socket->hasPendingDatagrams()) {
        // The rest waits for the next pass. Each read re-arms the socket's notification, so
        // the event loop calls again while datagrams are queued. (No pass of our own is
        // queued: a notification that then finds nothing to read would leave Qt's notifier
        // switched off for good.)
        if (count == ReadSliceDatagrams || clock.elapsed() >= ReadSliceMs)
            return;
        const qint64 size = socket->pendingDatagramSize();
        // Read with its arrival adapter, which every answer is filed with.
        const QNetworkDatagram received = socket->receiveDatagram(qMax<qint64>(size, 0));
        // A negative size means the socket reported an error instead of a datagram. The pass ends
        // here rather than spinning on it.
        if (size < 0 || !received.isValid()) {
            qCWarning(lcProtocol) << "[read datagram failed.]" << socket->errorString();
            break;
        }
        const QByteArray datagram = received.data();
        const QHostAddress sender = received.senderAddress();
        const int interfaceIndex = static_cast<int>(received.interfaceIndex());
        ++m_datagramsRead;
        ++count;
        // Counted before the adapter filter, so the received counters include datagrams dropped
        // below.
        ++(jsonProtocol ? m_diagnostics.jsonDatagramsReceived : m_diagnostics.version1DatagramsReceived);
        if (!m_adapters.isEmpty() && !isScanAdapter(interfaceIndex)) {
            // Came in on an adapter this scan leaves alone (--interface).
            ++m_datagramsDropped;
            continue;
        }
        if (jsonProtocol) {
            handleMessage(JsonCodec::readDeviceFrame(datagram), true, sender, interfaceIndex);
        } else {
            const DeviceMessage message = Version1Codec::readReply(datagram, sender);
            // The sender of a foreign product is logged, and the message still goes through
            // handleMessage, whose kind decides what happens to it.
            if (message.unsupportedProduct)
                reportUnsupportedProduct(sender);
            handleMessage(message, false, sender, interfaceIndex);
        }
    }
}

// Each sender address is logged once per scan, up to MaxUnsupportedSendersLogged senders, with one
// closing note when the cap is reached.
void CommunicationCenter::reportUnsupportedProduct(const QHostAddress &sender)
{
    if (m_unsupportedSenders.size() >= MaxUnsupportedSendersLogged)
        return;
    const QString address = Version1Codec::addressText(sender);
    if (m_unsupportedSenders.contains(address))
        return;
    m_unsupportedSenders.insert(address);
    qCWarning(lcProtocol).noquote().nospace() << "product is not support. [from " << address << "]";
    if (m_unsupportedSenders.size() == MaxUnsupportedSendersLogged)
        qCWarning(lcProtocol).noquote()
            << "[further senders of foreign products are not logged in this scan]";
}

// Returns whether the device was entered, which is what lets handleMessage record its adapter.
bool CommunicationCenter::enterDiscovery(
    const DeviceMessage &message, bool jsonProtocol, const QHostAddress &sender)
{
    QMap<MAC, APInfo> &table = jsonProtocol ? m_jsonAps : m_version1Aps;
    NewcomerLedger &newcomers = m_newcomers[jsonProtocol ? 1 : 0];
    // Only devices entered in a table are heard; within this scan a device is entered once,
    // so one that is heard already answered an earlier scan.
    const bool heardBefore = m_lastHeard.contains(message.mac);
    const QString from = Version1Codec::addressText(sender);
    // With a full table, the warning is logged once per table per scan and names the top three
    // newcomer senders. A place is then freed by taking a newcomer of this scan. A device heard
    // before may take any evictable one, while a newcomer goes through takeEvictableFor with its
    // sender.
    if (table.size() >= MaxDevicesPerTable) {
        bool &logged = m_tableFullLogged[jsonProtocol ? 1 : 0];
        if (!logged) {
            logged = true;
            QStringList senders;
            const auto top = newcomers.topSenders(3);
            for (const auto &entry : top)
                senders << QStringLiteral("%1 (%2)").arg(entry.first).arg(entry.second);
            qCWarning(lcProtocol).noquote().nospace()
                << "[" << (jsonProtocol ? "json" : "version-1")
                << " device table full: " << MaxDevicesPerTable
                << " devices; devices of earlier scans take the place of newcomers, further newcomers of "
                   "this scan are not listed; most newcomers from "
                << (senders.isEmpty() ? QStringLiteral("none") : senders.join(QStringLiteral(", "))) << "]";
        }
        const MAC givesWay = heardBefore ? newcomers.takeEvictable() : newcomers.takeEvictableFor(from);
        ++m_datagramsDropped;
        ++m_diagnostics.malformedDropped;
        // No newcomer can give way. A refused newcomer is noted against its sender, and the device
        // is not entered.
        if (givesWay == InvalidMac) {
            if (!heardBefore)
                newcomers.noteRefused(from);
            return false;
        }
        table.remove(givesWay);
        // It was first heard in this scan: as far as later scans go, it never was.
        m_lastHeard.remove(givesWay);
    }
    // Only first-time devices enter the newcomer ledger, so devices of earlier scans are never
    // evicted this way.
    table.insert(message.mac, message.info);
    if (!heardBefore)
        newcomers.add(message.mac, from);
    noteHeard(message.mac);
    emit apDiscovered(message.mac, jsonProtocol);
    return true;
}

bool CommunicationCenter::isScanAdapter(int interfaceIndex) const
{
    for (const QNetworkInterface &adapter : m_adapters) {
        if (adapter.index() == interfaceIndex)
            return true;
    }
    return false;
}

void CommunicationCenter::handleMessage(
    const DeviceMessage &received, bool jsonProtocol, const QHostAddress &sender, int interfaceIndex)
{
    // The adapter name is filled in only for discovery answers, because only those enter the
    // tables.
    DeviceMessage message = received;
    if (message.kind == DeviceMessage::Discovery)
        message.info.adapter = adapterName(interfaceIndex);
    // Each of these two warnings is logged at most once per scan, at the first device that
    // triggers it.
    if (message.textCut && !m_textCutLogged) {
        m_textCutLogged = true;
        qCWarning(lcProtocol).nospace()
            << "[text from device " << macToString(message.mac) << " cut to " << DeviceMessage::MaxTextLength
            << " characters; later cuts in this scan are not logged]";
    }
    if (message.textRepaired && !m_textRepairedLogged) {
        m_textRepairedLogged = true;
        qCWarning(lcProtocol).nospace()
            << "[reply of device " << macToString(message.mac)
            << " is not UTF-8; its invalid bytes were replaced; later ones in this "
               "scan are not logged]";
    }
    QMap<MAC, APInfo> &table = jsonProtocol ? m_jsonAps : m_version1Aps;
    switch (message.kind) {
    case DeviceMessage::Discovery:
        // The first answer of a scan wins; a later one (a repeat round's) only tells that the
        // device is still there.
        if (table.contains(message.mac)) {
            noteHeard(message.mac);
            break;
        }
        // The adapter is recorded only for a device that actually entered the table, so a refused
        // newcomer leaves no mapping behind.
        if (enterDiscovery(message, jsonProtocol, sender))
            noteAdapter(message, interfaceIndex);
        break;
    case DeviceMessage::CsidSvn:
        ++m_diagnostics.version1CsidReplies;
        // Only devices once entered in a table are remembered, so forged MACs cannot grow it.
        if (m_lastHeard.contains(message.mac))
            noteHeard(message.mac);
        // The reply is emitted even for a MAC never entered in a table. Only the last-heard update
        // depends on it.
        emit updateCSIDSvn(message.mac, message.csid, message.svn);
        break;
    case DeviceMessage::ActionReply:
        if (m_lastHeard.contains(message.mac))
            noteHeard(message.mac);
        emit apActionReturn(message.mac, message.action, message.result);
        break;
    // Any other kind is counted as dropped and emits nothing.
    default:
        ++m_datagramsDropped;
        ++m_diagnostics.malformedDropped;
        break;
    }
}

} // namespace norvex::regist
