/*
 * Runs a set of simulated access points on the local host: it answers tool probes and requests on
 * a shared JSON multicast socket, version-1 discovery on a group socket, and version-1 commands on
 * one unicast socket per device bound to that device's own address. Incoming datagrams are parsed,
 * logged as one JSON line each, and turned into replies that go through queueReply, where drop,
 * corruption, delay, jitter and duplication faults are drawn from a seeded generator. Replies wait
 * in a time-ordered queue that one single-shot timer drains, and bursts of probe or discovery
 * replies are counted until their last entry leaves. Reboot, restore and upgrade put a device into
 * silence, and a generation-checked timer brings it back, applying any pending SVN from a firmware
 * download. start must succeed before any datagram is handled, since it creates the sockets the
 * handlers use.
 */
#include "simulator.h"

#include "wireformat.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QUdpSocket>
#include <QUrl>

#include <limits>

namespace norvex::regist::apsim {

namespace {

// Renders bytes as lowercase hex pairs separated by spaces for the log, so the bytes 0x01 0xAB
// become "01 ab".
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Turns an IPv4 address held as a quint32 into dotted text through QHostAddress, for error
// messages.
QString ipText(quint32 ip)
{
    return QHostAddress(ip).toString();
}

// Result codes are kept as text because they go into the reply's "Result" field and into the
// logged outcomes as strings.
constexpr const char *ResultSuccess = "0";
constexpr const char *ResultPasswordError = "1";
// Not one of the tool's own codes: the simulator's answer to an upgrade it could not carry out.
constexpr const char *ResultUpgradeFailed = "3";

} // namespace

// m_devices owns every device, and the other containers hold raw pointers into it. A vector of
// unique_ptr keeps each SimDevice at a fixed address as the vector grows, so those pointers stay
// valid. Seeding m_rng from config.seed means the same seed and the same sequence of events give
// the same fault draws.
Simulator::Simulator(const SimConfig &config, EventLog *log, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_log(log)
    , m_rng(config.seed)
{
    for (const SimConfig::Device &deviceConfig : config.devices) {
        m_devices.push_back(std::make_unique<SimDevice>(deviceConfig));
        SimDevice *device = m_devices.back().get();
        // Every kind other than V1 goes into the JSON set. If two of those devices share a MAC,
        // the later one replaces the earlier one in m_jsonByMac.
        if (device->kind() == SimConfig::Kind::V1) {
            m_v1Devices.push_back(device);
            m_v1ByIp.insert(device->ip(), device);
        } else {
            m_jsonDevices.push_back(device);
            m_jsonByMac.insert(device->mac(), device);
        }
    }
    // A single timer is re-armed for the earliest queued reply, rather than one timer per reply.
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &Simulator::onSendTimer);
    // The firmware server is the requester itself: never go through a proxy from the environment.
    m_http.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

Simulator::~Simulator() = default;

// Returns false with a message in *error on the first problem found, so error must not be null.
// The address checks run before any socket is created.
bool Simulator::start(QString *error)
{
    // Every version-1 device answers from its own address, which must exist in this namespace.
    QSet<quint32> local;
    // Gathers every IPv4 address on this host's interfaces. A version-1 device can only bind to
    // its address if that address is in this set.
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            local.insert(a.toIPv4Address());
    }
    for (SimDevice *device : m_v1Devices) {
        if (!local.contains(device->ip())) {
            *error = QStringLiteral("version-1 device %1: address %2 is not configured here "
                                    "(scripts/netns run --v1-addrs N)")
                         .arg(device->macText(), ipText(device->ip()));
            return false;
        }
    }
    // m_v1ByIp keeps one entry per address, so two devices with the same IP leave fewer keys than
    // devices. For example, three devices on two addresses give 2 != 3.
    if (m_v1ByIp.size() != int(m_v1Devices.size())) {
        *error = QStringLiteral("two version-1 devices share one address");
        return false;
    }

    // Lets these ports be shared with other sockets or processes already bound to them on the same
    // host.
    const auto shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    m_jsonSocket = new QUdpSocket(this);
    m_v1GroupSocket = new QUdpSocket(this);
    struct Plan
    {
        QUdpSocket *socket;
        quint16 port;
        const char *group;
    };
    // The JSON socket listens on JsonDevicePort in JsonGroup, and the version-1 group socket
    // listens on V1DiscoveryPort in V1Group. The null check on group below lets a plan without a
    // group skip the join.
    const Plan plans[] = { { m_jsonSocket, WireFormat::JsonDevicePort, WireFormat::JsonGroup },
        { m_v1GroupSocket, WireFormat::V1DiscoveryPort, WireFormat::V1Group } };
    for (const Plan &plan : plans) {
        if (!plan.socket->bind(QHostAddress::AnyIPv4, plan.port, shared)) {
            *error
                = QStringLiteral("bind to port %1 failed: %2").arg(plan.port).arg(plan.socket->errorString());
            return false;
        }
        // The send buffer is also sized from receiveBufferBytes, so a large burst of replies can
        // be written before the socket reports a full buffer.
        plan.socket->setSocketOption(
            QAbstractSocket::ReceiveBufferSizeSocketOption, m_config.receiveBufferBytes);
        plan.socket->setSocketOption(
            QAbstractSocket::SendBufferSizeSocketOption, m_config.receiveBufferBytes);
        if (plan.group) {
            // Turns off multicast loopback, so group replies sent from this socket are not
            // delivered back to local receivers, and it does not read its own replies as new
            // traffic.
            plan.socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
            if (!plan.socket->joinMulticastGroup(QHostAddress(QString::fromLatin1(plan.group)))) {
                *error = QStringLiteral("joining %1 failed: %2")
                             .arg(QString::fromLatin1(plan.group), plan.socket->errorString());
                return false;
            }
        }
    }
    connect(m_jsonSocket, &QUdpSocket::readyRead, this, &Simulator::onJsonReadyRead);
    connect(m_v1GroupSocket, &QUdpSocket::readyRead, this, &Simulator::onV1GroupReadyRead);
    // A version-1 device answers from, and is addressed at, its own address.
    for (SimDevice *device : m_v1Devices) {
        // Each device socket is a child of this object and is never freed before it. The readyRead
        // lambda below can therefore keep raw device and socket pointers, and it drains every
        // pending datagram because readyRead is not emitted again for datagrams already waiting.
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(QHostAddress(device->ip()), WireFormat::V1UnicastPort)) {
            *error = QStringLiteral("version-1 device %1: bind to %2:%3 failed: %4 (open-file limit?)")
                         .arg(device->macText(), ipText(device->ip()))
                         .arg(WireFormat::V1UnicastPort)
                         .arg(socket->errorString());
            return false;
        }
        m_v1Sockets.insert(device, socket);
        connect(socket, &QUdpSocket::readyRead, this, [this, device, socket]() {
            while (socket->hasPendingDatagrams())
                handleV1Unicast(device, socket->receiveDatagram());
        });
    }

    // probeAnswer caches its result on the first call, so building it here keeps the first probe's
    // burst from paying that cost.
    for (SimDevice *device : m_jsonDevices)
        device->probeAnswer(); // built now, not while the first probe waits
    // counts is indexed by int(kind), and slots 0, 1 and 2 are logged as json, announce and v1.
    int counts[3] = { 0, 0, 0 };
    for (const auto &device : m_devices)
        ++counts[int(device->kind())];
    m_log->write(
        { { QStringLiteral("event"), QStringLiteral("ready") }, { QStringLiteral("json"), counts[0] },
            { QStringLiteral("announce"), counts[1] }, { QStringLiteral("v1"), counts[2] } });
    return true;
}

// Returns true with the given probability. Values at or below 0 and at or above 1 return without
// drawing, so they use no random numbers. For example, 0.25 is true when the uniform draw in [0,
// 1) is below 0.25.
bool Simulator::roll(double probability)
{
    if (probability <= 0.0)
        return false;
    if (probability >= 1.0)
        return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < probability;
}

// ---------------------------------------------------------------- receiving

void Simulator::onJsonReadyRead()
{
    // Drains the whole queue of pending datagrams, because readyRead is not emitted again for
    // datagrams that arrived before this handler ran.
    while (m_jsonSocket->hasPendingDatagrams())
        handleJsonDatagram(m_jsonSocket->receiveDatagram());
}

void Simulator::onV1GroupReadyRead()
{
    while (m_v1GroupSocket->hasPendingDatagrams())
        handleV1Group(m_v1GroupSocket->receiveDatagram());
}

void Simulator::handleJsonDatagram(const QNetworkDatagram &datagram)
{
    // Every datagram produces exactly one log line, built from the sender, destination and size
    // and then extended with details for each kind.
    const QByteArray bytes = datagram.data();
    const WireFormat::ToolJsonFrame frame = WireFormat::parseToolJsonFrame(bytes);
    QJsonObject line { { QStringLiteral("socket"), QStringLiteral("json") },
        { QStringLiteral("from"), datagram.senderAddress().toString() },
        { QStringLiteral("fromPort"), datagram.senderPort() },
        { QStringLiteral("to"), datagram.destinationAddress().toString() },
        { QStringLiteral("size"), bytes.size() } };
    if (!frame.error.isEmpty())
        line.insert(QStringLiteral("error"), frame.error);

    if (frame.kind == WireFormat::ToolFrameKind::Probe) {
        line.insert(QStringLiteral("kind"), QStringLiteral("probe"));
        line.insert(QStringLiteral("hex"), hex(bytes));
        // A probe that fails to parse is logged but gets no replies.
        if (frame.error.isEmpty()) {
            const qint64 now = m_log->elapsedMs();
            // Silence is checked once, when the probe arrives. A device silenced after this point
            // still sends the reply already queued for it.
            std::vector<SimDevice *> answering;
            for (SimDevice *device : m_jsonDevices) {
                if (!device->isSilent(now))
                    answering.push_back(device);
            }
            // m_bursts[burst] creates the burst record. queueReply then raises its planned and
            // pending counts, and onSendTimer logs a summary and removes it when pending falls
            // back to zero.
            const int burst = m_nextBurst++;
            Burst &b = m_bursts[burst];
            b.trigger = QStringLiteral("probe");
            b.receivedMs = m_log->elapsedMsExact();
            // With replyTo "group", replies go to the JSON multicast group. Otherwise they go to
            // the probe's sender, always on JsonToolPort rather than the sender's port.
            const QHostAddress to = m_config.replyTo == QLatin1String("group")
                ? QHostAddress(QString::fromLatin1(WireFormat::JsonGroup))
                : datagram.senderAddress();
            // Reply i is due at receipt plus spreadMs*i/n. For example, spreadMs 100 and n 4 give
            // offsets 0, 25, 50 and 75 ms. With n 0 the loop never runs, so nothing is divided by
            // zero.
            const int n = int(answering.size());
            for (int i = 0; i < n; ++i) {
                SimDevice *device = answering[size_t(i)];
                queueReply(device, m_jsonSocket, device->probeAnswer(), to, WireFormat::JsonToolPort,
                    b.receivedMs + double(m_config.spreadMs) * i / n, burst);
            }
            line.insert(QStringLiteral("answered"), n);
            line.insert(QStringLiteral("silent"), int(m_jsonDevices.size()) - n);
            // If no device answered, or every reply was dropped, nothing is queued for this burst.
            // It is removed here without a summary, because onSendTimer would never remove it.
            if (b.pending == 0)
                m_bursts.remove(burst);
        }
        m_log->write(line);
        return;
    }
    // Unknown frames are logged with only their first ten bytes in hex and are not answered.
    if (frame.kind == WireFormat::ToolFrameKind::Unknown) {
        line.insert(QStringLiteral("kind"), QStringLiteral("unknown"));
        line.insert(QStringLiteral("head"), hex(bytes.left(10)));
        m_log->write(line);
        return;
    }

    line.insert(QStringLiteral("kind"), QStringLiteral("request"));
    line.insert(QStringLiteral("head"), hex(bytes.left(10)));
    line.insert(QStringLiteral("lengthField"), frame.lengthField);
    line.insert(QStringLiteral("textLength"), frame.jsonText.size());
    line.insert(QStringLiteral("canonical"), frame.canonicalText);
    if (!frame.object.isEmpty())
        line.insert(QStringLiteral("json"), EventLog::masked(frame.object));
    // Only a request that parsed without error is acted on. A faulty one is still logged with its
    // header fields and any JSON that was recovered.
    if (frame.error.isEmpty())
        handleRequest(datagram, frame.object, &line);
    m_log->write(line);
}

void Simulator::handleRequest(const QNetworkDatagram &datagram, const QJsonObject &request, QJsonObject *line)
{
    // Each APMACLIST entry gets an outcome keyed by its text. Non-string entries have empty text
    // and share the key "(not a MAC)", so several of them leave one entry. A MAC listed twice is
    // acted on twice, and the second outcome replaces the first.
    const QJsonValue list = request.value(QStringLiteral("APMACLIST"));
    if (!list.isArray()) {
        line->insert(QStringLiteral("error"), QStringLiteral("no APMACLIST array"));
        return;
    }
    QJsonObject outcomes;
    const QJsonArray macs = list.toArray();
    for (const QJsonValue &value : macs) {
        const QString text = value.toString();
        quint64 mac = 0;
        if (!value.isString() || !WireFormat::parseMac(text, &mac)) {
            outcomes.insert(text.isEmpty() ? QStringLiteral("(not a MAC)") : text, QStringLiteral("bad-mac"));
            continue;
        }
        // An unknown MAC gives a null pointer here, which is reported as no-device.
        SimDevice *device = m_jsonByMac.value(mac);
        if (!device) {
            outcomes.insert(text, QStringLiteral("no-device"));
            continue;
        }
        // A silent device gets no action and no reply, only an outcome in the log.
        if (device->isSilent(m_log->elapsedMs())) {
            outcomes.insert(text, QStringLiteral("silent"));
            continue;
        }
        QJsonObject outcome;
        actOnRequest(device, request, datagram.senderAddress(), &outcome);
        outcomes.insert(text, outcome);
    }
    line->insert(QStringLiteral("outcomes"), outcomes);
}

void Simulator::actOnRequest(
    SimDevice *device, const QJsonObject &request, const QHostAddress &requester, QJsonObject *outcome)
{
    // An unknown action gets no reply at all. For every known action the password is checked
    // first, and a failed check sends the password-error reply without changing the device.
    const QString action = request.value(QStringLiteral("Action")).toString();
    static const QStringList known { QStringLiteral("RebootSystem"), QStringLiteral("LoadDefSettings"),
        QStringLiteral("RemoteUpgradeFW"), QStringLiteral("QuickSetting") };
    if (!known.contains(action)) {
        outcome->insert(QStringLiteral("result"), QStringLiteral("unknown-action"));
        return;
    }
    if (!device->checkPassword(request.value(QStringLiteral("AuthPassword")))) {
        outcome->insert(QStringLiteral("result"), QString::fromLatin1(ResultPasswordError));
        sendJsonReply(device, action, QString::fromLatin1(ResultPasswordError), requester);
        return;
    }
    // For reboot and restore the reply is queued before the device goes silent. Because queued
    // replies are not checked against silence, the reply still leaves.
    const SimConfig::Silence &silence = device->config().silence;
    if (action == QLatin1String("RebootSystem")) {
        outcome->insert(QStringLiteral("result"), QString::fromLatin1(ResultSuccess));
        sendJsonReply(device, action, QString::fromLatin1(ResultSuccess), requester);
        goSilent(device, silence.rebootMs, QStringLiteral("reboot"));
    } else if (action == QLatin1String("LoadDefSettings")) {
        outcome->insert(QStringLiteral("result"), QString::fromLatin1(ResultSuccess));
        sendJsonReply(device, action, QString::fromLatin1(ResultSuccess), requester);
        // Restoring puts the factory password back, so later requests that still carry the changed
        // password fail the check.
        device->restoreFactory();
        goSilent(device, silence.restoreMs, QStringLiteral("restore"));
    } else if (action == QLatin1String("QuickSetting")) {
        // The new password is set before the other settings are applied, and it is reported
        // separately from the keys that applySettings took.
        if (request.contains(QStringLiteral("ModifyPassword"))) {
            device->setPassword(request.value(QStringLiteral("ModifyPassword")).toString());
            outcome->insert(QStringLiteral("passwordChanged"), true);
        }
        const QStringList taken = device->applySettings(request);
        outcome->insert(QStringLiteral("applied"), QJsonArray::fromStringList(taken));
        outcome->insert(QStringLiteral("result"), QString::fromLatin1(ResultSuccess));
        sendJsonReply(device, action, QString::fromLatin1(ResultSuccess), requester);
    } else { // RemoteUpgradeFW
        // Port must be a JSON string: a numeric Port gives empty text from toString, so portOk is
        // false and the upgrade fails at once. Url must start with '/', and magicid must not be
        // empty.
        const QString url = request.value(QStringLiteral("Url")).toString();
        bool portOk = false;
        const uint port = request.value(QStringLiteral("Port")).toString().toUInt(&portOk);
        const QString magic = request.value(QStringLiteral("magicid")).toString();
        if (!url.startsWith(QLatin1Char('/')) || !portOk || port == 0 || port > 65535 || magic.isEmpty()) {
            outcome->insert(QStringLiteral("result"), QString::fromLatin1(ResultUpgradeFailed));
            outcome->insert(
                QStringLiteral("error"), QStringLiteral("Url, Port or magicid missing or malformed"));
            sendJsonReply(device, action, QString::fromLatin1(ResultUpgradeFailed), requester);
            return;
        }
        // The outcome says only that fetching has begun. The reply to the tool is sent from the
        // callback once the download finishes.
        outcome->insert(QStringLiteral("result"), QStringLiteral("fetching"));
        fetchFirmware(device, requester, quint16(port), url,
            [this, device, action, requester, magic](bool ok, const QString &reason, const QString &md5) {
                QString why = reason;
                // The digest from fetchFirmware is lowercase hex and the comparison is exact, so a
                // magicid written in uppercase hex does not match.
                if (ok && md5 != magic) {
                    ok = false;
                    why = QStringLiteral("MD5 %1 does not match magicid %2").arg(md5, magic);
                }
                m_log->write({ { QStringLiteral("event"), QStringLiteral("upgrade") },
                    { QStringLiteral("mac"), device->macText() }, { QStringLiteral("ok"), ok },
                    { QStringLiteral("reason"), why }, { QStringLiteral("md5"), md5 } });
                sendJsonReply(
                    device, action, QString::fromLatin1(ok ? ResultSuccess : ResultUpgradeFailed), requester);
                // On failure the pending SVN that fetchFirmware set is cleared, so the device's
                // SVN does not change when it comes back.
                if (ok)
                    goSilent(device, device->config().silence.upgradeMs, QStringLiteral("upgrade"));
                else
                    device->setPendingSvn(-1);
            });
    }
}

void Simulator::handleV1Group(const QNetworkDatagram &datagram)
{
    const QByteArray bytes = datagram.data();
    const WireFormat::V1Command command = WireFormat::parseV1Command(bytes);
    QJsonObject line { { QStringLiteral("socket"), QStringLiteral("v1-group") },
        { QStringLiteral("from"), datagram.senderAddress().toString() },
        { QStringLiteral("fromPort"), datagram.senderPort() },
        { QStringLiteral("to"), datagram.destinationAddress().toString() },
        { QStringLiteral("size"), bytes.size() }, { QStringLiteral("hex"), hex(bytes) },
        { QStringLiteral("command"), command.code } };
    if (!command.error.isEmpty())
        line.insert(QStringLiteral("error"), command.error);
    // Only a frame that parses cleanly, carries CmdDiscover and has a payload of exactly one zero
    // byte counts as discovery. Anything else on the group socket is logged as v1-other and not
    // answered.
    const bool discover = command.error.isEmpty() && command.code == WireFormat::CmdDiscover
        && command.payload == QByteArray(1, '\0');
    line.insert(QStringLiteral("kind"), discover ? QStringLiteral("discover") : QStringLiteral("v1-other"));
    if (discover) {
        const qint64 now = m_log->elapsedMs();
        std::vector<SimDevice *> answering;
        for (SimDevice *device : m_v1Devices) {
            if (!device->isSilent(now))
                answering.push_back(device);
        }
        const int burst = m_nextBurst++;
        Burst &b = m_bursts[burst];
        b.trigger = QStringLiteral("discover");
        b.receivedMs = m_log->elapsedMsExact();
        const int n = int(answering.size());
        for (int i = 0; i < n; ++i) {
            SimDevice *device = answering[size_t(i)];
            // Each reply leaves from the device's own unicast socket, so its source address is the
            // device IP. It goes to the sender's address on V1UnicastPort, whatever port the
            // sender used.
            queueReply(device, m_v1Sockets.value(device),
                WireFormat::v1Reply(
                    device->mac(), WireFormat::CmdDiscoverReply, QByteArray(), device->config().v1FirstByte),
                datagram.senderAddress(), WireFormat::V1UnicastPort,
                b.receivedMs + double(m_config.spreadMs) * i / n, burst);
        }
        line.insert(QStringLiteral("answered"), n);
        line.insert(QStringLiteral("silent"), int(m_v1Devices.size()) - n);
        if (b.pending == 0)
            m_bursts.remove(burst);
    }
    m_log->write(line);
}

void Simulator::handleV1Unicast(SimDevice *device, const QNetworkDatagram &datagram)
{
    const QByteArray bytes = datagram.data();
    const WireFormat::V1Command command = WireFormat::parseV1Command(bytes);
    const QHostAddress requester = datagram.senderAddress();
    QJsonObject line { { QStringLiteral("socket"), QStringLiteral("v1-unicast") },
        { QStringLiteral("from"), requester.toString() },
        { QStringLiteral("fromPort"), datagram.senderPort() },
        { QStringLiteral("to"), datagram.destinationAddress().toString() },
        { QStringLiteral("size"), bytes.size() }, { QStringLiteral("hex"), hex(bytes) },
        { QStringLiteral("command"), command.code } };
    line.insert(QStringLiteral("device"), device->macText());
    // The kind only labels the log line. What the device does depends on the command checks below.
    QString kind = QStringLiteral("v1-other");
    if (command.code == WireFormat::CmdQueryCsid)
        kind = QStringLiteral("query-csid");
    else if (command.code == WireFormat::CmdUpgradeNotify)
        kind = QStringLiteral("upgrade-notify");
    else if (command.code == WireFormat::CmdDiscover)
        kind = QStringLiteral("discover");
    line.insert(QStringLiteral("kind"), kind);
    // Errors are taken in order: a parse error first, then silence, then the checks for each
    // command. Only the first error found is logged.
    QString error = command.error;
    if (error.isEmpty() && device->isSilent(m_log->elapsedMs()))
        error = QStringLiteral("device is silent");

    if (error.isEmpty() && command.code == WireFormat::CmdQueryCsid) {
        // QueryCsid must have an empty payload. The answer is csidText encoded as UTF-8.
        if (!command.payload.isEmpty())
            error = QStringLiteral("QueryCsid carries a payload");
        else
            sendV1Reply(device, WireFormat::CmdCsidReply, device->csidText().toUtf8(), requester);
    } else if (error.isEmpty() && command.code == WireFormat::CmdUpgradeNotify) {
        const QString text = QString::fromUtf8(command.payload);
        line.insert(QStringLiteral("payload"), text);
        // "8080:/fw.bin" matches the port-first form, giving port 8080 and path "/fw.bin", and
        // ":8080/fw.bin" matches the colon-first form. Both allow up to five digits, so a value
        // such as 99999 is rejected by the range check below.
        static const QRegularExpression portFirst(QStringLiteral("^(\\d{1,5}):(/.*)$"));
        static const QRegularExpression colonFirst(QStringLiteral("^:(\\d{1,5})(/.*)$"));
        const QString accept = device->config().v1NotifyFormat;
        QRegularExpressionMatch m = portFirst.match(text);
        QString form = QStringLiteral("port-first");
        if (!m.hasMatch()) {
            m = colonFirst.match(text);
            form = QStringLiteral("colon-first");
        }
        line.insert(QStringLiteral("form"), m.hasMatch() ? form : QStringLiteral("unrecognised"));
        const uint port = m.hasMatch() ? m.captured(1).toUInt() : 0;
        if (!m.hasMatch() || port == 0 || port > 65535) {
            error = QStringLiteral("UpgradeNotify text is neither <port>:<path> nor :<port><path>");
        } else if (accept != QLatin1String("any") && accept != form) {
            error = QStringLiteral("this device accepts only the %1 form").arg(accept);
        } else {
            // The acknowledgement goes out before the download starts. After the download there is
            // no further reply on this path and no MD5 check, only a log line and silence or a
            // cleared pending SVN.
            sendV1Reply(device, WireFormat::CmdUpgradeAck, QByteArray(), requester);
            fetchFirmware(device, requester, quint16(port), m.captured(2),
                [this, device](bool ok, const QString &reason, const QString &md5) {
                    m_log->write({ { QStringLiteral("event"), QStringLiteral("upgrade") },
                        { QStringLiteral("mac"), device->macText() }, { QStringLiteral("ok"), ok },
                        { QStringLiteral("reason"), reason }, { QStringLiteral("md5"), md5 } });
                    if (ok)
                        goSilent(device, device->config().silence.upgradeMs, QStringLiteral("upgrade"));
                    else
                        device->setPendingSvn(-1);
                });
        }
    } else if (error.isEmpty()) {
        // Any other command that reaches a device's unicast socket, including Discover, is logged
        // as an error and not answered.
        error = QStringLiteral("command not handled by a device");
    }
    if (!error.isEmpty())
        line.insert(QStringLiteral("error"), error);
    m_log->write(line);
}

// ---------------------------------------------------------------- sending

void Simulator::sendJsonReply(
    SimDevice *device, const QString &action, const QString &result, const QHostAddress &requester)
{
    // The reply is logged for announcing devices too, with answering false, but only Json-kind
    // devices queue a frame. It is due at once and has no burst (-1), so it is not counted in any
    // burst summary.
    m_log->write(
        { { QStringLiteral("event"), QStringLiteral("reply") }, { QStringLiteral("mac"), device->macText() },
            { QStringLiteral("action"), action }, { QStringLiteral("result"), result },
            { QStringLiteral("answering"), device->kind() == SimConfig::Kind::Json } });
    if (device->kind() != SimConfig::Kind::Json)
        return; // announcing-only devices act but never answer
    const QJsonObject reply { { QStringLiteral("Action"), action }, { QStringLiteral("Result"), result } };
    const QHostAddress to = m_config.replyTo == QLatin1String("group")
        ? QHostAddress(QString::fromLatin1(WireFormat::JsonGroup))
        : requester;
    queueReply(device, m_jsonSocket, WireFormat::jsonFrame(device->mac(), device->ip(), reply), to,
        WireFormat::JsonToolPort, m_log->elapsedMsExact(), -1);
}

void Simulator::sendV1Reply(
    SimDevice *device, quint16 code, const QByteArray &data, const QHostAddress &requester)
{
    // The reply data is logged as UTF-8 text. The frame leaves from the device's own socket to the
    // requester's address on V1UnicastPort.
    m_log->write(
        { { QStringLiteral("event"), QStringLiteral("reply") }, { QStringLiteral("mac"), device->macText() },
            { QStringLiteral("command"), code }, { QStringLiteral("data"), QString::fromUtf8(data) } });
    queueReply(device, m_v1Sockets.value(device),
        WireFormat::v1Reply(device->mac(), code, data, device->config().v1FirstByte), requester,
        WireFormat::V1UnicastPort, m_log->elapsedMsExact(), -1);
}

// Applies the configured corruption to a copy of the reply. For version-1 frames, "length" adds
// one to byte 3, wrapping 0xFF to 0x00. Any mode not matched, including "length" on a frame under
// four bytes, fills every byte from index 14 with '#'. A frame of 12 to 14 bytes instead has its
// bytes 10 and 11 changed.
QByteArray Simulator::corrupted(const QByteArray &bytes, const QString &mode, bool v1)
{
    QByteArray out = bytes;
    if (mode == QLatin1String("truncate"))
        return out.left(v1 ? 3 : 7); // shorter than any fixed header
    if (v1) {
        if (mode == QLatin1String("length") && out.size() >= 4) {
            out[3] = char(quint8(out.at(3)) + 1);
        } else if (mode == QLatin1String("header")) {
            out[0] = char(0x10); // actor 0
        } else if (out.size() > 14) { // garbage data
            for (int i = 14; i < out.size(); ++i)
                out[i] = char('#');
        } else if (out.size() >= 12) {
            out[10] = char(0x12); // no such command
            out[11] = char(0x34);
        }
        return out;
    }
    // The length and garbage modes act on JSON frames only, meaning at least 15 bytes with
    // TypeJson at byte 12. Otherwise they fall through to changing byte 12, and frames of 12 bytes
    // or fewer pass unchanged.
    const bool jsonFrame = out.size() >= 15 && quint8(out.at(12)) == WireFormat::TypeJson;
    if (mode == QLatin1String("header")) {
        for (int i = 8; i < 12 && i < out.size(); ++i)
            out[i] = '\0'; // address 0.0.0.0
    } else if (mode == QLatin1String("length") && jsonFrame) {
        out[14] = char(quint8(out.at(14)) + 1);
    } else if (mode == QLatin1String("garbage") && jsonFrame) {
        for (int i = 15; i < out.size(); ++i)
            out[i] = char('#');
    } else if (out.size() > 12) {
        out[12] = char(0x18); // an unknown frame type
    }
    return out;
}

void Simulator::queueReply(SimDevice *device, QUdpSocket *socket, const QByteArray &bytes,
    const QHostAddress &to, quint16 port, double atMs, int burst)
{
    // Fault draws happen in a fixed order: drop, then corrupt, then jitter (only when jitterMs >
    // 0), then duplicate. A dropped reply uses only one draw, which keeps a seeded run repeatable.
    const SimConfig::Faults &faults = device->config().faults;
    Burst *b = burst >= 0 ? &m_bursts[burst] : nullptr;
    if (b)
        ++b->planned;
    if (roll(faults.drop)) {
        if (b)
            ++b->dropped;
        return;
    }
    Outgoing out;
    out.socket = socket;
    out.bytes = bytes;
    out.to = to;
    out.port = port;
    out.burst = burst;
    if (roll(faults.corrupt)) {
        out.bytes = corrupted(bytes, faults.corruptMode, device->kind() == SimConfig::Kind::V1);
        if (b)
            ++b->corrupted;
    }
    // The due time is held in nanoseconds. For example, atMs 12.5 with delayMs 3 and no jitter
    // gives 15.5 ms, that is 15500000 ns.
    double dueMs = atMs + faults.delayMs;
    if (faults.jitterMs > 0)
        dueMs += std::uniform_real_distribution<double>(0.0, faults.jitterMs)(m_rng);
    const qint64 due = qint64(dueMs * 1e6);
    const int copies = roll(faults.duplicate) ? 2 : 1;
    if (b && copies == 2)
        ++b->duplicated;
    // A duplicate is a second identical entry with the same due time. Each copy adds one to the
    // burst's pending count, so the summary waits for both copies.
    for (int i = 0; i < copies; ++i) {
        m_queue.emplace(due, out);
        if (b)
            ++b->pending;
    }
    armSendTimer();
}

// Rounds the wait up to whole milliseconds, so the timer never fires before the head entry is due.
// For example, 1.2 ms left gives 2 ms, and an overdue entry gives 0. A running timer is restarted
// only when the new wait is shorter, so a later entry never pushes back an earlier send.
void Simulator::armSendTimer()
{
    if (m_queue.empty())
        return;
    const qint64 nowNs = qint64(m_log->elapsedMsExact() * 1e6);
    const qint64 waitNs = m_queue.begin()->first - nowNs;
    const int waitMs = waitNs <= 0 ? 0 : int((waitNs + 999999) / 1000000);
    if (!m_sendTimer.isActive() || m_sendTimer.remainingTime() > waitMs)
        m_sendTimer.start(waitMs);
}

void Simulator::onSendTimer()
{
    const qint64 nowNs = qint64(m_log->elapsedMsExact() * 1e6);
    bool blocked = false;
    // Sends every entry that is due, earliest first. Because the burst may already have been
    // removed, it is looked up with contains rather than created by operator[].
    while (!m_queue.empty() && m_queue.begin()->first <= nowNs) {
        Outgoing &out = m_queue.begin()->second;
        QNetworkDatagram datagram(out.bytes, out.to, out.port);
        const qint64 written = out.socket->writeDatagram(datagram);
        Burst *b = out.burst >= 0 && m_bursts.contains(out.burst) ? &m_bursts[out.burst] : nullptr;
        // When the send buffer is full, the entry stays at the head and the loop stops, so later
        // entries cannot overtake it. Each such stop adds to the burst's retry count.
        if (written < 0 && out.socket->error() == QAbstractSocket::TemporaryError) {
            // Send buffer full: try again in a moment, keeping the order.
            if (b)
                ++b->retries;
            blocked = true;
            break;
        }
        const double t = m_log->elapsedMsExact();
        // A failed or short write is logged and counted as failed, but the entry is still removed
        // and still counts toward the burst's completion.
        if (written != out.bytes.size()) {
            m_log->write({ { QStringLiteral("event"), QStringLiteral("send-error") },
                { QStringLiteral("to"), out.to.toString() },
                { QStringLiteral("error"), out.socket->errorString() } });
            if (b)
                ++b->failed;
        } else if (b) {
            ++b->sent;
        }
        if (b) {
            if (b->firstMs < 0)
                b->firstMs = t;
            b->lastMs = t;
            // When the last pending entry of a burst leaves, the summary gives the first and last
            // send times relative to the probe's receipt, and then the burst is dropped.
            if (--b->pending == 0) {
                m_log->write({ { QStringLiteral("event"), QStringLiteral("burst") },
                    { QStringLiteral("trigger"), b->trigger }, { QStringLiteral("planned"), b->planned },
                    { QStringLiteral("sent"), b->sent }, { QStringLiteral("dropped"), b->dropped },
                    { QStringLiteral("duplicated"), b->duplicated },
                    { QStringLiteral("corrupted"), b->corrupted }, { QStringLiteral("retries"), b->retries },
                    { QStringLiteral("failed"), b->failed },
                    { QStringLiteral("firstMs"), b->firstMs - b->receivedMs },
                    { QStringLiteral("lastMs"), b->lastMs - b->receivedMs } });
                m_bursts.remove(out.burst);
            }
        }
        // Erasing comes last because out refers to the map entry, which erasing would destroy.
        m_queue.erase(m_queue.begin());
    }
    // A blocked send retries after 1 ms. Otherwise the timer is re-armed for the next entry, if
    // there is one.
    if (blocked)
        m_sendTimer.start(1);
    else
        armSendTimer();
}

// ---------------------------------------------------------------- upgrades

qint64 Simulator::svnFromFileName(const QString &path)
{
    // Takes the file name without its directory and last extension, and splits it on '_'. It needs
    // exactly 11 or 12 fields and reads the digits after the last '.' in field 7. For example,
    // "a_b_c_d_e_f_g_x.42_i_j_k.bin" gives 42. Any other shape gives -1.
    QString name = path.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() != 11 && fields.size() != 12)
        return -1;
    bool ok = false;
    const uint svn = fields.at(7).section(QLatin1Char('.'), -1).toUInt(&ok);
    return ok ? qint64(svn) : -1;
}

void Simulator::fetchFirmware(SimDevice *device, const QHostAddress &server, quint16 port,
    const QString &path, std::function<void(bool, const QString &, const QString &)> done)
{
    // The firmware is fetched over plain HTTP from the requester's own address, on the port and
    // path the request named, with the configured transfer timeout.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(server.toString());
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_config.httpTimeoutMs);
    m_log->write({ { QStringLiteral("event"), QStringLiteral("fetch") },
        { QStringLiteral("mac"), device->macText() }, { QStringLiteral("url"), url.toString() } });
    // The pending SVN is chosen before the download starts. With afterUpgrade "old" there is none.
    // Otherwise the configured upgradeSvn is used, then the SVN from the file name, then the
    // current SVN plus one. On failure the callbacks clear it.
    const qint64 configured = device->config().upgradeSvn;
    const qint64 fromName = svnFromFileName(path);
    if (device->config().afterUpgrade == QLatin1String("old"))
        device->setPendingSvn(-1); // the new image does not take: back on the old svn
    else
        device->setPendingSvn(configured >= 0 ? configured
                : fromName >= 0               ? fromName
                                              : qint64(device->svn()) + 1);
    QNetworkReply *reply = m_http.get(request);
    // deleteLater only schedules the deletion, so the reply can still be read in this call. The
    // MD5 is computed even when the download fails. Errors are checked in the order network error,
    // non-200 status, then empty body, and done is called once.
    connect(reply, &QNetworkReply::finished, this, [reply, done]() {
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString md5
            = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
        if (reply->error() != QNetworkReply::NoError) {
            done(false, QStringLiteral("download failed: ") + reply->errorString(), md5);
        } else if (status != 200) {
            done(false, QStringLiteral("HTTP status %1").arg(status), md5);
        } else if (body.isEmpty()) {
            done(false, QStringLiteral("empty firmware file"), md5);
        } else {
            done(true, QStringLiteral("downloaded %1 bytes").arg(body.size()), md5);
        }
    });
}

void Simulator::goSilent(SimDevice *device, int ms, const QString &why)
{
    // With afterUpgrade "away" the device is silenced with no timer to bring it back, so any
    // pending SVN is never applied. The new generation also makes earlier back-timers do nothing.
    if (why == QLatin1String("upgrade") && device->config().afterUpgrade == QLatin1String("away")) {
        // Never back: silent for longer than any run.
        device->silenceUntil(std::numeric_limits<qint64>::max() / 4);
        device->nextSilenceGeneration();
        m_log->write({ { QStringLiteral("event"), QStringLiteral("away") },
            { QStringLiteral("mac"), device->macText() }, { QStringLiteral("why"), why } });
        return;
    }
    // silenceUntil keeps the later end time, so a shorter new silence never cuts an existing one
    // short. The new generation ties the back-timer to this silence only.
    device->silenceUntil(m_log->elapsedMs() + ms);
    const int generation = device->nextSilenceGeneration();
    m_log->write(
        { { QStringLiteral("event"), QStringLiteral("silent") }, { QStringLiteral("mac"), device->macText() },
            { QStringLiteral("why"), why }, { QStringLiteral("ms"), ms } });
    scheduleBack(device, generation);
}

void Simulator::quieten()
{
    // Devices with quietOnSignal go permanently silent, and the new generation makes their pending
    // back-timers return without acting. Replies already in the queue are still sent.
    for (const std::unique_ptr<SimDevice> &device : m_devices) {
        if (!device->config().quietOnSignal)
            continue;
        device->silenceUntil(std::numeric_limits<qint64>::max() / 4);
        device->nextSilenceGeneration();
        m_log->write({ { QStringLiteral("event"), QStringLiteral("away") },
            { QStringLiteral("mac"), device->macText() },
            { QStringLiteral("why"), QStringLiteral("signal") } });
    }
}

void Simulator::scheduleBack(SimDevice *device, int generation)
{
    // The timer runs for the time left in the silence. For example, silence ending at 5000 ms with
    // the clock at 3000 ms gives a 2000 ms timer, and a silence that has already ended gives 0.
    const qint64 remaining = device->silentUntilMs() - m_log->elapsedMs();
    QTimer::singleShot(int(qMax<qint64>(remaining, 0)), Qt::PreciseTimer, this, [this, device, generation]() {
        if (generation != device->silenceGeneration())
            return; // silenced again meanwhile: the newer timer brings it back
        // If the device is still silent when the timer fires, the check is scheduled again for the
        // time that remains.
        if (device->isSilent(m_log->elapsedMs())) {
            scheduleBack(device, generation);
            return;
        }
        // A pending SVN from a successful download takes effect only now, when the device comes
        // back, and is then cleared so it is applied only once.
        if (device->pendingSvn() >= 0) {
            device->setSvn(uint(device->pendingSvn()));
            device->setPendingSvn(-1);
        }
        m_log->write({ { QStringLiteral("event"), QStringLiteral("back") },
            { QStringLiteral("mac"), device->macText() }, { QStringLiteral("svn"), double(device->svn()) } });
    });
}

} // namespace norvex::regist::apsim
