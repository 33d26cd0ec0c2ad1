// Socket-level checks of the communication center. They run only inside a private network
// namespace: the test starts itself again in one (privatenetwork.h), lets multicast run over
// the loopback, and plays the devices on loopback. Nothing leaves the namespace.

#include "communicationcenter.h"
#include "jsoncodec.h"
#include "mac.h"
#include "metatypes.h"
#include "privatenetwork.h"
#include "version1codec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace norvex::regist;

namespace {

// Group of the JSON side: the center's probe and requests reach devices joined to it on 41998, and
// devices here also send replies to it on 41997, the center's JSON receive port.
const QHostAddress kJsonGroup(QStringLiteral("239.255.255.254"));
// Group of version-1 discovery; the listener on 41985 joins it, and version1GroupIsNeverRead
// checks that the center reads nothing sent there.
const QHostAddress kVersion1Group(QStringLiteral("239.255.255.250"));
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// The tool binds the devices' command port itself; here the devices sit on the next one.
constexpr quint16 kDevicePort = 41987;

// Distinct MACs, so each reply can be told apart in the tables and in signal arguments.
constexpr MAC kMacA = 0x0A0000000001ULL;
constexpr MAC kMacB = 0x0A0000000002ULL;
constexpr MAC kMacC = 0x0A0000000003ULL;
constexpr MAC kMacD = 0x0A0000000004ULL;

// Guard before any send: true when every interface carries the loopback flag; a namespace with no
// interfaces at all also passes.
bool onlyLoopback()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

// Default endpoints except the version-1 device port, so the simulated devices do not collide with
// the port the center binds itself.
CommunicationCenter::Endpoints testEndpoints()
{
    CommunicationCenter::Endpoints endpoints;
    endpoints.version1DevicePort = kDevicePort;
    return endpoints;
}

// A JSON-protocol device frame: two zero bytes, the six MAC bytes, four address bytes that the
// center reports as the device's ip, the type byte 0x17, a big-endian two-byte text length and the
// compact JSON text; a 300-byte text gives length bytes 0x01 and 0x2C.
QByteArray jsonDeviceFrame(MAC mac, const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame = QByteArray(2, '\0') + macToBytes(mac) + QByteArray::fromHex("7f000001");
    frame.append(char(0x17));
    frame.append(char((text.size() >> 8) & 0xFF));
    frame.append(char(text.size() & 0xFF));
    return frame + text;
}

// An announcement: the same 13-byte header with no length or text after it, which the center lists
// with protocol type 22.
QByteArray announcement(MAC mac)
{
    return QByteArray(2, '\0') + macToBytes(mac) + QByteArray::fromHex("7f00000116");
}

// Version-1 reply: a first byte (0x11 unless the caller changes it), a zero byte, a length
// counting the data plus the ten bytes of MAC, command and data size, then MAC, command, data size
// and data, all big-endian. For data "x" the length field is 11 and the frame 1 + 1 + 2 + 6 + 2 +
// 2 + 1 = 15 bytes.
QByteArray version1Reply(MAC mac, quint16 command, const QByteArray &data, quint8 first = 0x11)
{
    QByteArray frame;
    frame.append(char(first));
    frame.append('\0');
    frame.append(char(((data.size() + 10) >> 8) & 0xFF));
    frame.append(char((data.size() + 10) & 0xFF));
    frame += macToBytes(mac);
    frame.append(char(command >> 8));
    frame.append(char(command & 0xFF));
    frame.append(char((data.size() >> 8) & 0xFF));
    frame.append(char(data.size() & 0xFF));
    return frame + data;
}

// A socket of the simulated devices' side.
struct DeviceSocket
{
    QUdpSocket socket;

    // ShareAddress and ReuseAddressHint let several sockets on one host bind the same multicast
    // port, as the group listeners need; a null group skips joining.
    bool listen(quint16 port, const QHostAddress &group = QHostAddress())
    {
        if (!socket.bind(QHostAddress::AnyIPv4, port,
                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            return false;
        return group.isNull() || socket.joinMulticastGroup(group);
    }

    bool listenOn(const QHostAddress &address, quint16 port) { return socket.bind(address, port); }

    // Waits for one datagram.
    QByteArray next(int timeoutMs = 3000)
    {
        // Polls every 5 ms through qWait, which also runs the event loop so the center can write
        // meanwhile; an empty array means nothing came in time, and the comparison using it then
        // fails.
        QElapsedTimer t;
        t.start();
        while (!socket.hasPendingDatagrams() && t.elapsed() < timeoutMs)
            QTest::qWait(5);
        if (!socket.hasPendingDatagrams())
            return {};
        QByteArray data(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(data.data(), data.size());
        return data;
    }

    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
    {
        // A failed comparison here records a failure for the running test and returns from this
        // helper only.
        QCOMPARE(socket.writeDatagram(datagram, to, port), qint64(datagram.size()));
    }
};

// requestWritten, with the time each write was reported.
struct WriteLog
{
    // Times count from the log's construction, so a log made just before startScan lets the first
    // write time be compared with the scan delay; the center is the connection's context.
    explicit WriteLog(CommunicationCenter &center)
    {
        clock.start();
        QObject::connect(
            &center, &CommunicationCenter::requestWritten, &center, [this](quint64 id, bool complete) {
                ids << id;
                completes << complete;
                times << clock.elapsed();
            });
    }
    QElapsedTimer clock;
    QList<quint64> ids;
    QList<bool> completes;
    QList<qint64> times;
};

// Counts the log messages that contain a text, while it exists.
class MessageCounter
{
public:
    // The message handler is a plain function, so needle, count and last match live in statics and
    // are reset here; one counter may exist at a time. The previous handler is kept in the member
    // to restore it on destruction and in a static so that handle can pass every message on and
    // the log still prints.
    explicit MessageCounter(const QString &needle)
    {
        s_needle = needle;
        s_count = 0;
        m_previous = qInstallMessageHandler(&MessageCounter::handle);
        s_previous = m_previous;
    }
    ~MessageCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }
    QString last() const { return s_last; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(s_needle)) {
            ++s_count;
            s_last = message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QString s_needle;
    static inline int s_count = 0;
    static inline QString s_last;
    static inline QtMessageHandler s_previous = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Sends, from a thread of its own, junk datagrams at a steady rate to both receiving ports,
// with a real reply of a device of each protocol after every `replyEvery` junk datagrams.
class FloodSender
{
public:
    // With these defaults the sender writes 10000 junk datagrams in about one second and a reply
    // pair whenever the running count is a multiple of 50: at 0, 50, …, 9950, which gives 200
    // devices, the least floodLosesNoDevice accepts.
    int junkPerSecond = 10000;
    int seconds = 1;
    int replyEvery = 50;
    // Read by the test only after the sender thread has finished.
    int devices = 0; // real replies sent, per protocol

    void run()
    {
        QUdpSocket socket;
        QElapsedTimer clock;
        clock.start();
        // Fixed seed, so every run sends the same junk; the generator's upper 24 bits are used.
        quint32 seed = 12345;
        auto random = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const qint64 total = qint64(junkPerSecond) * seconds;
        for (qint64 sent = 0; sent < total;) {
            // Keep to the rate: as many as are due by now.
            const qint64 due = qMin(total, clock.nsecsElapsed() * junkPerSecond / 1000000000);
            if (sent >= due) {
                QThread::usleep(200);
                continue;
            }
            for (; sent < due; ++sent) {
                // Lengths run from 16 to 615 bytes, so index 12 always exists.
                QByteArray junk(int(16 + random() % 600), '\0');
                for (char &c : junk)
                    c = char(random());
                // Random bytes that can never pass as a device: a JSON frame of an unknown
                // type; on the version-1 port a foreign product (every fourth) or a version
                // the tool does not speak.
                const bool version1 = sent % 2;
                if (!version1) {
                    // Index 12 is the JSON header's type byte; even counts go to the JSON port
                    // 41997, odd ones to the version-1 port 41986.
                    junk[12] = char(0x18);
                } else if (sent % 4 == 3) {
                    junk[0] = char(0x11);
                    junk[1] = char(0x07);
                } else {
                    junk[0] = char(0x31);
                }
                socket.writeDatagram(junk, kLocal, version1 ? 41986 : 41997);
                if (sent % replyEvery == 0) {
                    // Reply MACs start at 0x0C0000000000 and grow by one per pair, so each pair
                    // adds one new device to each table.
                    const MAC mac = 0x0C0000000000ULL + MAC(devices);
                    socket.writeDatagram(
                        jsonDeviceFrame(mac, { { "Action", "Scan" }, { "APName", "real" } }), kLocal, 41997);
                    socket.writeDatagram(
                        version1Reply(mac, Version1Codec::DiscoverReply, "x"), kLocal, 41986);
                    ++devices;
                }
            }
        }
    }
};

// UDP receive errors of this namespace (/proc/net/snmp is per network namespace).
qint64 receiveBufferErrors()
{
    // /proc/net/snmp has two lines starting "Udp:", column names first and values second; the
    // value under RcvbufErrors is returned, or -1 when the file cannot be read or the column is
    // absent.
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("Udp:")))
            continue;
        const QStringList parts = line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The first Udp line fills the names; the second is read against them.
        if (names.isEmpty())
            names = parts;
        else
            return parts.value(names.indexOf(QStringLiteral("RcvbufErrors")), QStringLiteral("-1"))
                .toLongLong();
    }
    return -1;
}

} // namespace

class TestCommunicationCenter : public QObject
{
    Q_OBJECT

private slots:
    // The whole suite is skipped outside a private namespace; the model's meta types are
    // registered before any spy records signal arguments of those types.
    void initTestCase()
    {
        const QString reason = testing::privateNetworkSkipReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs a private network namespace: ") + reason));
        QVERIFY(testing::enableLoopbackMulticast());
        // Never send from a namespace with real interfaces.
        QVERIFY2(onlyLoopback(), "not inside a private network namespace");
        registerModelMetaTypes();
    }

    // While the first center holds its ports, a second init on the same endpoints fails rather
    // than sharing them.
    void secondInitFindsPortTaken()
    {
        CommunicationCenter first;
        first.setEndpoints(testEndpoints());
        QVERIFY(first.init());
        CommunicationCenter second;
        second.setEndpoints(testEndpoints());
        QVERIFY(!second.init());
    }

    // Right after startScan three sends are pending, yet requestWritten fires twice and
    // sendsFinished once; ids grow in reporting order, the first write comes at least ScanDelayMs
    // after the log started and the second at least MulticastGapMs after the first.
    void scanSendsDiscoverThenProbeWithoutBlocking()
    {
        DeviceSocket version1Listener;
        DeviceSocket jsonDevice;
        QVERIFY(version1Listener.listen(41985, kVersion1Group));
        QVERIFY(jsonDevice.listen(41998, kJsonGroup));

        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        center.setDiscoveryRepeats(false); // the single send of each frame
        WriteLog log(center);
        QSignalSpy finished(&center, &CommunicationCenter::sendsFinished);
        center.startScan();
        // startScan returned before anything was written: the thread never waits.
        QCOMPARE(center.pendingSends(), 3);
        QVERIFY(log.ids.isEmpty());

        QCOMPARE(version1Listener.next(), QByteArray::fromHex("10000005ffff000100"));
        QCOMPARE(jsonDevice.next(), JsonCodec::probeFrame());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(log.ids.size(), 2);
        QVERIFY(log.ids.at(0) < log.ids.at(1));
        QCOMPARE(log.completes, QList<bool>({ true, true }));
        QVERIFY2(log.times.at(0) >= CommunicationCenter::ScanDelayMs,
            qPrintable(QString::number(log.times.at(0))));
        QVERIFY(log.times.at(1) - log.times.at(0) >= CommunicationCenter::MulticastGapMs);
    }

    // With "lo" chosen as multicast interface, the probe still reaches a group member on 41998.
    void chosenInterfaceCarriesMulticast()
    {
        DeviceSocket jsonDevice;
        QVERIFY(jsonDevice.listen(41998, kJsonGroup));
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        center.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
        QVERIFY(center.multicastInterface().isValid());
        QVERIFY(center.init());
        QVERIFY(center.sendProbe());
        QCOMPARE(jsonDevice.next(), JsonCodec::probeFrame());
    }

    // Without init, startScan alone lets the center receive here. Six datagrams: A's announcement,
    // B's reply by group then by unicast, A's later full reply and two version-1 replies from C.
    void scanRepliesFillTablesFirstAnswerWins()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        center.startScan();
        QSignalSpy discovered(&center, &CommunicationCenter::apDiscovered);

        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        devices.send(announcement(kMacA), kJsonGroup, 41997);
        devices.send(
            jsonDeviceFrame(kMacB, { { "Action", "Scan" }, { "APName", "first" } }), kJsonGroup, 41997);
        devices.send(jsonDeviceFrame(kMacB, { { "Action", "Scan" }, { "APName", "second" } }), kLocal, 41997);
        devices.send(
            jsonDeviceFrame(kMacA, { { "Action", "Scan" }, { "APName", "late" } }), kJsonGroup, 41997);
        devices.send(version1Reply(kMacC, Version1Codec::DiscoverReply, "x"), kLocal, 41986);
        devices.send(version1Reply(kMacC, Version1Codec::DiscoverReply, "y"), kLocal, 41986);
        // The first answer per MAC stays: A keeps type 22 from its announcement, B keeps "first",
        // C keeps one entry, and apDiscovered fires once per new device, three times.
        QTRY_COMPARE(center.datagramsRead(), quint64(6));

        const auto json = center.jsonAps();
        QCOMPARE(json.keys(), QList<MAC>({ kMacA, kMacB }));
        QCOMPARE(json.value(kMacA).protocolType, 22);
        QCOMPARE(json.value(kMacB).protocolType, 23);
        QCOMPARE(json.value(kMacB).name, QStringLiteral("first"));
        QCOMPARE(json.value(kMacB).ip, QStringLiteral("127.0.0.1"));
        const auto version1 = center.version1Aps();
        QCOMPARE(version1.keys(), QList<MAC>({ kMacC }));
        QCOMPARE(version1.value(kMacC).ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(version1.value(kMacC).protocolType, 16);
        QVERIFY(!version1.value(kMacC).jsonProtocol);
        QCOMPARE(discovered.size(), 3);

        // A new scan empties both tables.
        center.startScan();
        QVERIFY(center.jsonAps().isEmpty());
        QVERIFY(center.version1Aps().isEmpty());
    }

    // A JSON reply with Result 1 and a version-1 UpgradeAck each become apActionReturn; a
    // CsidReply becomes updateCSIDSvn, "RQT300-x-1200" giving the text RQT300 and the number 1200.
    void repliesBecomeSignals()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        QSignalSpy actions(&center, &CommunicationCenter::apActionReturn);
        QSignalSpy identities(&center, &CommunicationCenter::updateCSIDSvn);

        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        devices.send(
            jsonDeviceFrame(kMacB, { { "Action", "RebootSystem" }, { "Result", 1 } }), kJsonGroup, 41997);
        devices.send(version1Reply(kMacC, Version1Codec::CsidReply, "RQT300-x-1200"), kLocal, 41986);
        devices.send(version1Reply(kMacC, Version1Codec::UpgradeAck, QByteArray()), kLocal, 41986);
        QTRY_COMPARE(actions.size(), 2);
        QTRY_COMPARE(identities.size(), 1);

        // The two sockets are read in whatever order their notifications come.
        QMap<MAC, QPair<APAction, ActionResult>> byMac;
        for (const auto &args : actions)
            byMac.insert(
                args.at(0).value<MAC>(), { args.at(1).value<APAction>(), args.at(2).value<ActionResult>() });
        QCOMPARE(byMac.value(kMacB), qMakePair(RebootSystem, PasswordError));
        QCOMPARE(byMac.value(kMacC), qMakePair(RemoteUpgradeFW, Success));
        QCOMPARE(identities.at(0).at(0).value<MAC>(), kMacC);
        QCOMPARE(identities.at(0).at(1).toString(), QStringLiteral("RQT300"));
        QCOMPARE(identities.at(0).at(2).toUInt(), 1200u);
    }

    // Eight datagrams, five dropped: the two-byte and the empty version-1 datagrams, the CsidReply
    // "A-1" with one part fewer than the accepted "D-1-7", the reply whose first byte is 0x12, and
    // the JSON frame cut to 20 bytes. D and B are listed, D's identity reported, and dropped
    // datagrams still count as read.
    void malformedDatagramsDoNotHoldBackTheRest()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        QSignalSpy identities(&center, &CommunicationCenter::updateCSIDSvn);

        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        devices.send(QByteArray("\x11\x00", 2), kLocal, 41986);
        devices.send(QByteArray(), kLocal, 41986);
        devices.send(version1Reply(kMacA, Version1Codec::CsidReply, "A-1"), kLocal, 41986);
        devices.send(version1Reply(kMacA, Version1Codec::CsidReply, "A-1-2", 0x12), kLocal, 41986);
        devices.send(version1Reply(kMacD, Version1Codec::DiscoverReply, QByteArray()), kLocal, 41986);
        devices.send(version1Reply(kMacD, Version1Codec::CsidReply, "D-1-7"), kLocal, 41986);
        devices.send(jsonDeviceFrame(kMacB, { { "Action", "Scan" } }).left(20), kLocal, 41997);
        devices.send(announcement(kMacB), kLocal, 41997);

        // Loopback delivers during the send: one readiness pass must read everything queued.
        center.onSingleSocketReadyRead();
        // Both readiness handlers are called directly, each once, so both sockets are drained
        // without the event loop.
        center.onSocketReadyRead();
        QCOMPARE(center.datagramsRead(), quint64(8));
        QCOMPARE(center.datagramsDropped(), quint64(5));
        QVERIFY(center.version1Aps().contains(kMacD));
        QCOMPARE(identities.size(), 1);
        QCOMPARE(identities.at(0).at(1).toString(), QStringLiteral("D"));
        QVERIFY(center.jsonAps().contains(kMacB));
    }

    // sendJson goes to the JSON group and sendCommand to the given host at the device port; the
    // ids handed back through the out-parameters are reported in call order, and writes come at
    // least UnicastGapMs apart, the first JSON write included.
    void requestsAreWrittenInOrderAndReported()
    {
        DeviceSocket jsonDevice;
        DeviceSocket version1Device;
        QVERIFY(jsonDevice.listen(41998, kJsonGroup));
        QVERIFY(version1Device.listenOn(kLocal, kDevicePort));

        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        WriteLog log(center);

        const QJsonObject request { { "Action", "RebootSystem" }, { "AuthPassword", "pw" },
            { "APMACLIST", QJsonArray { macToString(kMacA), macToString(kMacB) } } };
        quint64 jsonId = 0, csidId = 0, upgradeId = 0;
        QVERIFY(center.sendJson(request, &jsonId));
        QVERIFY(center.sendCommand(kLocal, Version1Codec::QueryCsid, QVariant(), &csidId));
        const QString path = QStringLiteral("9001:/firmwares/self/RQT_1200.web");
        QVERIFY(center.sendCommand(kLocal, Version1Codec::UpgradeNotify, path, &upgradeId));
        // A null address is refused at once, without a write.
        QVERIFY(!center.sendCommand(QHostAddress(), Version1Codec::QueryCsid));
        // A command that would not fit in one datagram is refused, not sent to fail.
        QVERIFY(!center.sendCommand(kLocal, Version1Codec::UpgradeNotify, QString(65500, QLatin1Char('a'))));
        QVERIFY(!center.sendMulticastCommand(Version1Codec::UpgradeNotify, QString(65500, QLatin1Char('a'))));

        QCOMPARE(jsonDevice.next(), JsonCodec::requestFrame(request));
        QCOMPARE(version1Device.next(), QByteArray::fromHex("1000000400350000"));
        QCOMPARE(version1Device.next(), Version1Codec::buildCommand(Version1Codec::UpgradeNotify, path));
        QTRY_COMPARE(log.ids.size(), 3);
        QCOMPARE(log.ids, QList<quint64>({ jsonId, csidId, upgradeId }));
        QCOMPARE(log.completes, QList<bool>({ true, true, true }));
        QVERIFY(log.times.at(1) - log.times.at(0) >= CommunicationCenter::UnicastGapMs);
        QVERIFY(log.times.at(2) - log.times.at(1) >= CommunicationCenter::UnicastGapMs);
    }

    // A payload of MaxPayloadSize makes a 65507-byte datagram, the most UDP over IPv4 carries
    // (65535 minus 20 bytes of IP header and 8 of UDP), and it arrives in one piece.
    void largestCommandLeavesWhole()
    {
        DeviceSocket version1Device;
        QVERIFY(version1Device.listenOn(kLocal, kDevicePort));
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        WriteLog log(center);
        const QString text(Version1Codec::MaxPayloadSize, QLatin1Char('p'));
        QVERIFY(center.sendCommand(kLocal, Version1Codec::UpgradeNotify, text));
        QTRY_COMPARE(log.completes, QList<bool>({ true }));
        QCOMPARE(version1Device.next().size(), 65507);
    }

    // Datagrams queued on the old sockets before resetSockets are never read: after 200 ms nothing
    // was counted and the tables are empty, while a datagram sent afterwards reaches the new
    // sockets.
    void replacedSocketsDeliverNothing()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        devices.send(version1Reply(kMacC, Version1Codec::DiscoverReply, "x"), kLocal, 41986);
        devices.send(announcement(kMacA), kLocal, 41997);
        QVERIFY(center.resetSockets());
        QTest::qWait(200);
        QCOMPARE(center.datagramsRead(), quint64(0));
        QVERIFY(center.version1Aps().isEmpty());
        QVERIFY(center.jsonAps().isEmpty());

        // The new sockets read again.
        devices.send(announcement(kMacA), kLocal, 41997);
        QTRY_VERIFY(center.jsonAps().contains(kMacA));
    }

    // A pass reads a bounded slice; the rest follows from the event loop, in order and whole.
    void readsInBoundedSlices()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        QSignalSpy actions(&center, &CommunicationCenter::apActionReturn);
        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        // Five slices and three more: were ReadSliceDatagrams 10, that is 53 datagrams, all of
        // which must wait in the receive buffer before any is read.
        const int total = 5 * CommunicationCenter::ReadSliceDatagrams + 3;
        for (int i = 0; i < total; ++i)
            devices.send(
                jsonDeviceFrame(kMacA, { { "Action", "RebootSystem" }, { "Result", QString::number(i) } }),
                kLocal, 41997);

        // One direct pass reads at least one datagram and at most one slice; the rest needs the
        // event loop, which QTRY runs.
        center.onSocketReadyRead();
        QVERIFY(center.datagramsRead() >= 1);
        QVERIFY2(center.datagramsRead() <= quint64(CommunicationCenter::ReadSliceDatagrams),
            qPrintable(QString::number(center.datagramsRead())));
        QTRY_COMPARE(center.datagramsRead(), quint64(total));
        QCOMPARE(actions.size(), total);
        // Result i becomes ActionResult i, so matching position to value checks that order
        // survived the slicing.
        for (int i = 0; i < total; ++i)
            QCOMPARE(int(actions.at(i).at(2).value<ActionResult>()), i);
    }

    // Junk from one host at a steady rate while devices of both protocols answer: every
    // device is listed. The largest event-loop gap is printed (bench/flood measures it).
    void floodLosesNoDevice()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 largestGapNs = 0;
        // A 1 ms precise timer records the longest time between its timeouts, the longest the
        // event loop was kept from running.
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, [&]() {
            largestGapNs = qMax(largestGapNs, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        // Compared after the flood: any kernel drop for a full receive buffer during the run makes
        // the difference nonzero.
        const qint64 errorsBefore = receiveBufferErrors();
        FloodSender flood;
        // The sender runs on a thread of its own so the main thread's event loop stays free to
        // read; QTRY allows it up to 20 s.
        std::unique_ptr<QThread> sender(QThread::create([&flood]() { flood.run(); }));
        clock.start();
        ticker.start();
        sender->start();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 20000);
        // Both tables must reach the number of reply pairs sent.
        QTRY_COMPARE(center.jsonAps().size(), flood.devices);
        QTRY_COMPARE(center.version1Aps().size(), flood.devices);
        ticker.stop();
        QVERIFY(flood.devices >= 200);
        QCOMPARE(receiveBufferErrors() - errorsBefore, qint64(0));
        qInfo("flood of %d junk datagrams/s: %llu datagrams read, largest event-loop gap %.1f ms",
            flood.junkPerSecond, center.datagramsRead(), double(largestGapNs) / 1e6);
    }

    // "product is not support." is logged once per sender and scan, however often it comes.
    void foreignProductLoggedOncePerSenderAndScan()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        MessageCounter warnings(QStringLiteral("product is not support."));
        DeviceSocket first;
        DeviceSocket second;
        QVERIFY(first.listenOn(kLocal, kDevicePort));
        QVERIFY(second.listenOn(QHostAddress(QStringLiteral("127.0.0.2")), kDevicePort));
        // A foreign product: byte 1 set to 0x05. Five copies from each of two addresses give ten
        // reads but two warnings, one per sender; after startScan the first sender is warned about
        // once more, three in all.
        const QByteArray foreign = version1Reply(kMacA, Version1Codec::DiscoverReply, "x", 0x11);
        QByteArray frame = foreign;
        frame[1] = char(0x05);
        for (int i = 0; i < 5; ++i) {
            first.send(frame, kLocal, 41986);
            second.send(frame, kLocal, 41986);
        }
        QTRY_COMPARE(center.datagramsRead(), quint64(10));
        QCOMPARE(warnings.count(), 2);
        QVERIFY(center.version1Aps().isEmpty());

        center.startScan();
        first.send(frame, kLocal, 41986);
        first.send(frame, kLocal, 41986);
        QTRY_COMPARE(center.datagramsRead(), quint64(12));
        QCOMPARE(warnings.count(), 3);
    }

    // Forged replies cannot grow a table past its bound; the bound is logged once per scan.
    void deviceTablesAreBounded()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        MessageCounter warnings(QStringLiteral("device table full"));
        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        // Fifty more distinct MACs than the bound; the pause after every 100 sends waits until the
        // center has read them.
        const int total = CommunicationCenter::MaxDevicesPerTable + 50;
        for (int i = 0; i < total; ++i) {
            devices.send(announcement(0x0E0000000000ULL + MAC(i)), kLocal, 41997);
            if (i % 100 == 99) // within what the receive buffer holds, even on a busy machine
                QTRY_COMPARE(center.datagramsRead(), quint64(i + 1));
        }
        QTRY_COMPARE(center.datagramsRead(), quint64(total));
        // The table holds exactly MaxDevicesPerTable; the 50 beyond it are turned away with one
        // warning for this scan.
        QCOMPARE(center.jsonAps().size(), CommunicationCenter::MaxDevicesPerTable);
        QCOMPARE(warnings.count(), 1);
        // A device already listed still counts as listed, not as one too many.
        devices.send(announcement(0x0E0000000000ULL), kLocal, 41997);
        QTRY_COMPARE(center.datagramsRead(), quint64(total + 1));
        QCOMPARE(warnings.count(), 1);
    }

    // Forged replies cannot push out the devices of earlier scans: when the table is full, each
    // of them takes the place of a newcomer of the sender with the most, and a single new
    // device still gets in. A relay answering for several devices from one address keeps them.
    void devicesOfEarlierScansKeepTheirPlace()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        MessageCounter warnings(QStringLiteral("device table full"));
        DeviceSocket real, forger, relay, newDevice;
        QVERIFY(real.listenOn(kLocal, kDevicePort));
        QVERIFY(forger.listenOn(QHostAddress(QStringLiteral("127.0.0.2")), kDevicePort));
        QVERIFY(relay.listenOn(QHostAddress(QStringLiteral("127.0.0.3")), kDevicePort));
        QVERIFY(newDevice.listenOn(QHostAddress(QStringLiteral("127.0.0.4")), kDevicePort));
        // After the second startScan, the relay's 50 and the forger's MaxDevicesPerTable − 50
        // newcomers fill the table; the new device and then each of the 150 returning real devices
        // replace one forger entry, leaving the forger MaxDevicesPerTable − 201, and its 100
        // further newcomers are refused.
        const int realCount = 150, relayCount = 50;
        const int forged = CommunicationCenter::MaxDevicesPerTable - relayCount;
        quint64 sent = 0;
        // Sends announcements with consecutive MACs from one socket, waiting after every 100
        // overall and at the end until the center has read all, so the table checks see every
        // datagram.
        auto sendAll = [&](DeviceSocket &from, MAC first, int count) {
            for (int i = 0; i < count; ++i) {
                from.send(announcement(first + MAC(i)), kLocal, 41997);
                if (++sent % 100 == 0) // within what the receive buffer holds, even on a busy machine
                    QTRY_COMPARE(center.datagramsRead(), sent);
            }
            QTRY_COMPARE(center.datagramsRead(), sent);
        };

        // The first scan lists the 150 real devices; the second startScan empties the table, but
        // those MACs now count as devices of an earlier scan.
        center.startScan();
        sendAll(real, 0x0B0000000000ULL, realCount);
        QCOMPARE(center.jsonAps().size(), realCount);

        center.startScan();
        sendAll(relay, 0x0C0000000000ULL, relayCount);
        sendAll(forger, 0x0D0000000000ULL, forged);
        QCOMPARE(center.jsonAps().size(), CommunicationCenter::MaxDevicesPerTable);
        sendAll(newDevice, 0x0E0000000000ULL, 1);
        sendAll(real, 0x0B0000000000ULL, realCount);
        // The forger's further newcomers find no place: it has the most already.
        sendAll(forger, 0x0D1000000000ULL, 100);

        const QMap<MAC, APInfo> table = center.jsonAps();
        QCOMPARE(table.size(), CommunicationCenter::MaxDevicesPerTable);
        for (int i = 0; i < realCount; ++i)
            QVERIFY(table.contains(0x0B0000000000ULL + MAC(i)));
        for (int i = 0; i < relayCount; ++i)
            QVERIFY(table.contains(0x0C0000000000ULL + MAC(i)));
        QVERIFY(table.contains(0x0E0000000000ULL));
        QVERIFY(!table.contains(0x0D1000000000ULL));
        // The log names the forger first, once.
        QCOMPARE(warnings.count(), 1);
        // The warning lists senders by newcomers, most first, with the counts as they stood when
        // the table first overflowed.
        QVERIFY2(warnings.last().contains(QStringLiteral("most newcomers from 127.0.0.2 (%1), 127.0.0.3 (%2)")
                                              .arg(forged)
                                              .arg(relayCount)),
            qPrintable(warnings.last()));
    }

    // Version-1 replies sent to 41985, by group or unicast, are never read by the center.
    void version1GroupIsNeverRead()
    {
        CommunicationCenter center;
        center.setEndpoints(testEndpoints());
        QVERIFY(center.init());
        DeviceSocket devices;
        QVERIFY(devices.listenOn(kLocal, kDevicePort));
        devices.send(version1Reply(kMacC, Version1Codec::DiscoverReply, "x"), kVersion1Group, 41985);
        devices.send(version1Reply(kMacC, Version1Codec::DiscoverReply, "x"), kLocal, 41985);
        QTest::qWait(200);
        QCOMPARE(center.datagramsRead(), quint64(0));
        QVERIFY(center.version1Aps().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The application object comes first, so sockets and the event loop work in either process.
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    // When this returns true, the tests have run in the process restarted inside the namespace,
    // and its exit code is passed on.
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestCommunicationCenter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_communicationcenter.moc"
