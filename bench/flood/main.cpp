// One scan against simulated devices while a host in the device namespace floods the tool's two
// receiving ports with junk. Prints how many devices the scan listed and the longest stall of the
// event loop during the flood, measured with a 1 ms timer that records the largest interval
// between its ticks.
//
// The same program is the flood sender: started with --flood-sender in the device namespace.
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "hostguard.h"
#include "netnsharness.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

using namespace norvex::regist;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::HostGuard;
using norvex::regist::apsim::NetnsHarness;

namespace {

constexpr quint16 kJsonReceivePort = 41997;
constexpr quint16 kVersion1ReceivePort = 41986;

// UDP counters of this namespace (/proc/net/snmp is per network namespace).
qint64 udpCounter(const QString &name)
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("Udp:")))
            continue;
        const QStringList parts = line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (names.isEmpty())
            names = parts;
        else
            return parts.value(names.indexOf(name), QStringLiteral("-1")).toLongLong();
    }
    return -1;
}

// Four kinds of junk in turn, none of which can pass as a device:
//   random bytes on the JSON port (frame type forced to an unknown 0x18);
//   a well-formed JSON frame with an action nobody knows and a few hundred bytes of text,
//   which the tool has to parse;
//   a version-1 frame of a foreign product (logged once per sender and scan);
//   random bytes on the version-1 port with a version the tool does not speak.
class JunkMaker
{
public:
    QByteArray next(quint16 *port)
    {
        const int kind = int(m_count++ % 4);
        QByteArray junk(int(16 + random() % 600), '\0');
        for (char &c : junk)
            c = char(random());
        switch (kind) {
        case 0:
            junk[12] = char(0x18);
            *port = kJsonReceivePort;
            break;
        case 1: {
            const QByteArray text = "{\"Action\":\"Noise\",\"Padding\":\"" + junk.toHex() + "\"}";
            QByteArray frame = junk.left(12);
            frame.append(char(0x17));
            frame.append(char((text.size() >> 8) & 0xFF));
            frame.append(char(text.size() & 0xFF));
            junk = frame + text;
            *port = kJsonReceivePort;
            break;
        }
        case 2:
            junk[0] = char(0x11);
            junk[1] = char(0x07);
            *port = kVersion1ReceivePort;
            break;
        default:
            junk[0] = char(0x31);
            *port = kVersion1ReceivePort;
            break;
        }
        return junk;
    }

private:
    quint32 random()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }
    quint32 m_seed = 20261213u;
    quint64 m_count = 0;
};

// The sender's side: `rate` junk datagrams per second for `seconds` to the tool's address.
int runFloodSender(const QString &to, int rate, int seconds)
{
    QTextStream out(stdout);
    QString reason;
    if (!HostGuard::inPrivateNetworkNamespace(&reason)) {
        out << "flood sender: refusing to send from the host's network namespace: " << reason << '\n';
        return 3;
    }
    const QHostAddress target(to);
    if (target.isNull() || rate <= 0 || seconds <= 0) {
        out << "flood sender: bad arguments\n";
        return 2;
    }
    QUdpSocket socket;
    JunkMaker junk;
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(rate) * seconds;
    qint64 sent = 0;
    qint64 failed = 0;
    while (sent + failed < total) {
        // Keep to the rate: as many as are due by now, then a short sleep.
        const qint64 due = qMin(total, clock.nsecsElapsed() * rate / 1000000000);
        if (sent + failed >= due) {
            QThread::usleep(200);
            continue;
        }
        while (sent + failed < due) {
            quint16 port = 0;
            const QByteArray datagram = junk.next(&port);
            if (socket.writeDatagram(datagram, target, port) == datagram.size())
                ++sent;
            else
                ++failed;
        }
    }
    out << "sent " << sent << " failed " << failed << " ms " << clock.elapsed() << '\n';
    return 0;
}

QString ms(qint64 ns)
{
    return ns < 0 ? QStringLiteral("never") : QString::number(double(ns) / 1e6, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption devicesOpt(QStringLiteral("devices"),
        QStringLiteral("Devices in the scan, half of each protocol."), QStringLiteral("D"),
        QStringLiteral("200"));
    const QCommandLineOption rateOpt(QStringLiteral("rate"), QStringLiteral("Junk datagrams per second."),
        QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of the flood."),
        QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption spreadOpt(QStringLiteral("spread-ms"),
        QStringLiteral("Window in which all devices of one protocol answer."), QStringLiteral("ms"),
        QStringLiteral("50"));
    const QCommandLineOption senderOpt(QStringLiteral("flood-sender"),
        QStringLiteral("Be the flood sender (run in the device namespace) and send to this address."),
        QStringLiteral("address"));
    parser.addOptions({ devicesOpt, rateOpt, secondsOpt, spreadOpt, senderOpt });
    parser.process(app);
    const int rate = parser.value(rateOpt).toInt();
    const int seconds = parser.value(secondsOpt).toInt();
    if (parser.isSet(senderOpt))
        return runFloodSender(parser.value(senderOpt), rate, seconds);

    const int devices = parser.value(devicesOpt).toInt();
    const int spreadMs = parser.value(spreadOpt).toInt();
    if (devices < 2 || devices > 20000 || rate <= 0 || rate > 1000000 || seconds <= 0 || seconds > 60) {
        out << "flood: --devices takes 2..20000, --rate 1..1000000, --seconds 1..60\n";
        return 2;
    }
    const int jsonDevices = devices / 2;
    const int v1Devices = devices - jsonDevices;

    if (const int code = NetnsHarness::enterForBenchmark("flood", v1Devices); code != -1)
        return code;

    ApSimProcess sim;
    QString error;
    const QJsonObject config { { QStringLiteral("spreadMs"), spreadMs },
        { QStringLiteral("generate"),
            QJsonObject { { QStringLiteral("json"), jsonDevices }, { QStringLiteral("v1"), v1Devices } } } };
    if (!sim.start(config, {}, &error)) {
        out << "flood: apsim failed: " << error << '\n';
        return 1;
    }

    CommunicationCenter *center = CommunicationCenter::instance();
    center->init();
    QElapsedTimer clock;
    qint64 lastTickNs = 0;
    qint64 maxStallNs = 0;
    qint64 maxStallAtNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTickNs > maxStallNs) {
            maxStallNs = now - lastTickNs;
            maxStallAtNs = lastTickNs;
        }
        lastTickNs = now;
    });

    // Baseline: the same measurement over an idle second, for the noise of this machine.
    clock.start();
    ticker.start();
    {
        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);
        idle.start(1000);
        QCoreApplication::exec();
    }
    const double idleStallMs = double(maxStallNs) / 1e6;

    // The flood, from the device namespace; the scan starts once it is in full swing.
    const qint64 rcvbufErrorsBefore = udpCounter(QStringLiteral("RcvbufErrors"));
    QProcess flood;
    flood.setProcessChannelMode(QProcess::MergedChannels);
    flood.start(QStringLiteral("ip"),
        { QStringLiteral("netns"), QStringLiteral("exec"), NetnsHarness::deviceNamespace(),
            QCoreApplication::applicationFilePath(), QStringLiteral("--flood-sender"),
            NetnsHarness::toolAddress(), QStringLiteral("--rate"), QString::number(rate),
            QStringLiteral("--seconds"), QString::number(seconds) });
    if (!flood.waitForStarted(5000)) {
        out << "flood: sender did not start: " << flood.errorString() << '\n';
        return 1;
    }
    clock.restart();
    lastTickNs = 0;
    maxStallNs = 0;
    maxStallAtNs = 0;
    qint64 floodEndNs = -1;
    qint64 scanNs = -1;
    qint64 allListedNs = -1;
    QObject::connect(&flood, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), [&]() {
        floodEndNs = clock.nsecsElapsed();
        if (allListedNs >= 0)
            QCoreApplication::quit();
    });
    QObject::connect(center, &CommunicationCenter::apDiscovered, [&]() {
        if (allListedNs < 0 && center->jsonAps().size() == jsonDevices
            && center->version1Aps().size() == v1Devices) {
            allListedNs = clock.nsecsElapsed();
            if (floodEndNs >= 0)
                QCoreApplication::quit();
        }
    });
    QTimer::singleShot(qMin(1000, seconds * 1000 / 4), [&]() {
        scanNs = clock.nsecsElapsed();
        center->startScan();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
    deadline.start(seconds * 1000 + 15000);
    QCoreApplication::exec();
    ticker.stop();
    // A stall still running at the end counts too.
    maxStallNs = qMax(maxStallNs, clock.nsecsElapsed() - lastTickNs);
    const qint64 rcvbufErrors = udpCounter(QStringLiteral("RcvbufErrors")) - rcvbufErrorsBefore;
    if (flood.state() != QProcess::NotRunning) {
        flood.kill();
        flood.waitForFinished(2000);
    }
    const QString senderReport = QString::fromLocal8Bit(flood.readAll()).trimmed();
    sim.stop();

    const int json = center->jsonAps().size();
    const int v1 = center->version1Aps().size();
    const double maxStallMs = double(maxStallNs) / 1e6;
    out << "max_stall_ms_flood: " << QString::number(maxStallMs, 'f', 1) << '\n';
    out << "flood_listed: " << (json + v1) << '/' << devices << " (json " << json << '/' << jsonDevices
        << ", v1 " << v1 << '/' << v1Devices << ")\n";
    out << "flood: " << rate << " junk datagrams/s for " << seconds << " s from "
        << NetnsHarness::deviceNamespace() << "; sender: " << senderReport << '\n';
    out << "max_stall_began_after_ms: " << ms(maxStallAtNs) << " (scan started after " << ms(scanNs)
        << ", flood ended after " << ms(floodEndNs) << ")\n";
    out << "all_listed_after_ms: " << ms(allListedNs) << '\n';
    out << "idle_max_stall_ms (same timer, 1 s without traffic): " << QString::number(idleStallMs, 'f', 1)
        << '\n';
    out << "udp_receive_buffer_errors: " << rcvbufErrors << '\n';
    out << "center_datagrams_read: " << center->datagramsRead()
        << ", dropped as malformed or foreign: " << center->datagramsDropped() << '\n';
    const bool met = json + v1 == devices && maxStallMs < 50.0 && floodEndNs >= 0;
    out << "targets (all listed, max_stall_ms_flood < 50): " << (met ? "met" : "MISSED") << '\n';
    return 0;
}
