// One scan against D simulated devices of each protocol that all answer within a short burst.
// Prints how many devices each result table lists and the longest stall of the event loop,
// measured with a 1 ms timer that records the largest interval between its ticks. With --drop P
// the devices lose that share of their replies (seeded), which the scan's repeat rounds make up
// for; --repeats off sends each discovery frame once.
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "jsoncodec.h"
#include "netnsharness.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

using namespace norvex::regist;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// UDP counters of this namespace (/proc/net/snmp is per network namespace).
QMap<QString, qint64> udpCounters()
{
    QMap<QString, qint64> counters;
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return counters;
    // The file holds two lines starting with "Udp:": the first carries the counter names, the
    // second their values. They are paired by position, and the shorter of the two lists bounds
    // the loop. If the file cannot be opened the map is empty, and callers reading a missing key
    // through value() get 0.
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("Udp:")))
            continue;
        // Dropping the four characters of "Udp:" leaves only the space-separated fields.
        const QStringList parts = line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (names.isEmpty()) {
            names = parts;
        } else {
            for (int i = 0; i < names.size() && i < parts.size(); ++i)
                counters.insert(names.at(i), parts.at(i).toLongLong());
            // The values line closes the UDP block, so nothing further in the file is read.
            break;
        }
    }
    return counters;
}

// Cost of reading one Scan reply like those the simulated devices send (20 keys, ~500 bytes).
double microsecondsPerScanReply()
{
    // Builds one compact JSON reply, wraps it in a frame and times how long
    // JsonCodec::readDeviceFrame takes to parse it, averaged over many rounds.
    QJsonObject scan;
    const char *keys[] = { "APName", "Mask", "Gateway", "Dns1", "Dns2", "Ssid2g", "WlanKey2g", "Channel2g",
        "StaNum2g", "TxPower2g", "Ssid5g", "WlanKey5g", "Channel5g", "StaNum5g", "TxPower5g", "CSID", "Svn",
        "SchdReboot", "fmVersion", "hardwareVersion", "softModel" };
    for (const char *key : keys)
        scan.insert(QLatin1String(key), QStringLiteral("value-%1").arg(qstrlen(key)));
    scan.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
    const QByteArray text = QJsonDocument(scan).toJson(QJsonDocument::Compact);
    QByteArray frame = QByteArray::fromHex("100202aa170000010a4f000117");
    // The text length follows the fixed header as two bytes, high byte first. A 500-byte text
    // gives 0x01 then 0xF4.
    frame.append(char(text.size() >> 8));
    frame.append(char(text.size() & 0xFF));
    frame.append(text);
    constexpr int rounds = 20000;
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < rounds; ++i)
        found += JsonCodec::readDeviceFrame(frame).mac != 0 ? 1 : 0;
    // Nanoseconds are divided by 1e3 to get microseconds, then by the round count. For example,
    // 40,000,000 ns over 20000 rounds gives 2.0 µs per reply.
    const double us = double(timer.nsecsElapsed()) / 1e3 / rounds;
    // If any round failed to find a mac, the figure would time a rejected frame. The function then
    // returns -1 instead.
    return found == rounds ? us : -1.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption devicesOpt(QStringLiteral("devices"),
        QStringLiteral("Devices of each protocol."), QStringLiteral("D"), QStringLiteral("1000"));
    const QCommandLineOption spreadOpt(QStringLiteral("spread-ms"),
        QStringLiteral("Window in which all devices of one protocol answer."), QStringLiteral("ms"),
        QStringLiteral("50"));
    const QCommandLineOption collectOpt(QStringLiteral("collect-ms"),
        QStringLiteral("Longest wait for the tables (the main window's collect time)."), QStringLiteral("ms"),
        QStringLiteral("5000"));
    const QCommandLineOption dropOpt(QStringLiteral("drop"),
        QStringLiteral("Share of the replies the simulated devices lose (0..1)."), QStringLiteral("P"),
        QStringLiteral("0"));
    const QCommandLineOption repeatsOpt(QStringLiteral("repeats"),
        QStringLiteral("Discovery repeats within the collect time: on or off."), QStringLiteral("on|off"),
        QStringLiteral("on"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the simulated faults."),
        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({ devicesOpt, spreadOpt, collectOpt, dropOpt, repeatsOpt, seedOpt });
    parser.process(app);
    // toInt yields 0 for text that is not a number. That makes a bad --devices fail the 1..60000
    // check below. The spread, collect and seed values are used as parsed.
    const int devices = parser.value(devicesOpt).toInt();
    const int spreadMs = parser.value(spreadOpt).toInt();
    const int collectMs = parser.value(collectOpt).toInt();
    bool dropOk = false;
    // dropOk goes false for text that is not a number, so the range check below also rejects input
    // like "abc".
    const double drop = parser.value(dropOpt).toDouble(&dropOk);
    const QString repeatsText = parser.value(repeatsOpt);
    const int seed = parser.value(seedOpt).toInt();
    if (devices <= 0 || devices > 60000) {
        out << "discovery: --devices takes 1..60000\n";
        return 2;
    }
    if (!dropOk || drop < 0.0 || drop > 1.0) {
        out << "discovery: --drop takes 0..1\n";
        return 2;
    }
    if (repeatsText != QLatin1String("on") && repeatsText != QLatin1String("off")) {
        out << "discovery: --repeats takes on or off\n";
        return 2;
    }
    const bool repeats = repeatsText == QLatin1String("on");

    // A return of -1 lets this process carry on with the benchmark. Any other value is handed back
    // as the exit code.
    if (const int code = NetnsHarness::enterForBenchmark("discovery", devices); code != -1)
        return code;

    ApSimProcess sim;
    QString error;
    // The simulator config sets the reply window, the fault seed and a default drop share for
    // every device. It also sets how many devices to generate for each protocol.
    const QJsonObject config { { QStringLiteral("spreadMs"), spreadMs }, { QStringLiteral("seed"), seed },
        { QStringLiteral("defaults"),
            QJsonObject { { QStringLiteral("faults"), QJsonObject { { QStringLiteral("drop"), drop } } } } },
        { QStringLiteral("generate"),
            QJsonObject { { QStringLiteral("json"), devices }, { QStringLiteral("v1"), devices } } } };
    if (!sim.start(config, {}, &error)) {
        out << "discovery: apsim failed: " << error << '\n';
        return 1;
    }

    CommunicationCenter *center = CommunicationCenter::instance();
    center->setDiscoveryRepeats(repeats);
    // The repeat rounds fit in the collect time, as in the program's scan cycle.
    center->setRepeatWindowMs(collectMs);
    QElapsedTimer clock;
    qint64 lastTickNs = 0;
    qint64 maxStallNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 maxStallAtNs = 0;
    // Each tick records the gap since the previous tick, and the largest gap is the stall.
    // maxStallAtNs keeps where that gap began. Ticks at 10 ms and then 62 ms give a 52 ms stall
    // that began after 10 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTickNs > maxStallNs) {
            maxStallNs = now - lastTickNs;
            maxStallAtNs = lastTickNs;
        }
        lastTickNs = now;
    });
    qint64 allJsonNs = -1;
    qint64 allV1Ns = -1;
    // Notes the first moment each table holds all devices of its protocol. The negative start
    // value ensures only the first such moment is kept.
    QObject::connect(center, &CommunicationCenter::apDiscovered, [&](MAC, bool json) {
        if (json && allJsonNs < 0 && center->jsonAps().size() == devices)
            allJsonNs = clock.nsecsElapsed();
        if (!json && allV1Ns < 0 && center->version1Aps().size() == devices)
            allV1Ns = clock.nsecsElapsed();
    });

    // Baseline: the same measurement over an idle second, for the noise of this machine.
    clock.start();
    ticker.start();
    {
        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);
        idle.start(1000);
        // Runs the event loop until the single-shot timer quits it after 1000 ms. Only the ticker
        // and this timer are active meanwhile.
        QCoreApplication::exec();
    }
    // The largest tick gap over the idle second becomes the baseline printed beside the scan's
    // figure.
    const double idleStallMs = double(maxStallNs) / 1e6;

    // RcvbufErrors is read before and after the scan, and only the difference is reported.
    const QMap<QString, qint64> before = udpCounters();
    // The clock and the stall figures restart so that the scan's measurement excludes the idle
    // baseline.
    clock.restart();
    lastTickNs = 0;
    maxStallNs = 0;
    center->startScan();
    // This is how long startScan kept the caller busy before returning.
    const qint64 scanCallNs = clock.nsecsElapsed();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
    // The collect time caps the whole scan phase, even if some devices never appear.
    deadline.start(collectMs);
    QTimer done;
    // Polls every 5 ms and ends the loop early once both tables are complete and the center has no
    // sends left. Without the pendingSends check, queued repeat rounds would be cut off.
    QObject::connect(&done, &QTimer::timeout, [&]() {
        if (allJsonNs >= 0 && allV1Ns >= 0 && center->pendingSends() == 0)
            QCoreApplication::quit();
    });
    done.start(5);
    QCoreApplication::exec();
    ticker.stop();
    // The stall counts up to the last tick; a stall still running at the end counts too.
    maxStallNs = qMax(maxStallNs, clock.nsecsElapsed() - lastTickNs);
    const QMap<QString, qint64> after = udpCounters();

    // apsim's own account of its two bursts.
    QJsonObject jsonBurst;
    QJsonObject v1Burst;
    // Waits up to 1000 ms for the simulator's burst line with trigger "probe", which is stored as
    // the JSON burst. The next wait looks for the "discover" line, stored as the version-1 burst.
    sim.waitForLine(
        [](const QJsonObject &l) {
            return l.value(QStringLiteral("event")).toString() == QLatin1String("burst")
                && l.value(QStringLiteral("trigger")).toString() == QLatin1String("probe");
        },
        1000, &jsonBurst);
    sim.waitForLine(
        [](const QJsonObject &l) {
            return l.value(QStringLiteral("event")).toString() == QLatin1String("burst")
                && l.value(QStringLiteral("trigger")).toString() == QLatin1String("discover");
        },
        1000, &v1Burst);
    // The simulator stops only after its burst lines have been read.
    sim.stop();

    const int json = center->jsonAps().size();
    const int v1 = center->version1Aps().size();
    const ScanDiagnostics diagnostics = center->scanDiagnostics();
    const double maxStallMs = double(maxStallNs) / 1e6;
    // A negative time means the event never happened and prints as "never". Other times print in
    // milliseconds with one decimal.
    auto ms = [](qint64 ns) {
        return ns < 0 ? QStringLiteral("never") : QString::number(double(ns) / 1e6, 'f', 1);
    };
    // For example, 990 found of 1000 gives "99.0".
    auto percent = [devices](int found) { return QString::number(100.0 * found / devices, 'f', 1); };
    out << "drop: " << drop << ", repeats: " << repeatsText << ", seed: " << seed << '\n';
    out << "discovered_json: " << json << '/' << devices << " (" << percent(json) << " %)\n";
    out << "discovered_v1: " << v1 << '/' << devices << " (" << percent(v1) << " %)\n";
    out << "diagnostics: " << diagnostics.summary() << '\n';
    out << "max_stall_ms: " << QString::number(maxStallMs, 'f', 1) << '\n';
    out << "max_stall_began_after_ms: " << ms(maxStallAtNs) << '\n';
    out << "idle_max_stall_ms (same timer, 1 s without traffic): " << QString::number(idleStallMs, 'f', 1)
        << '\n';
    out << "startscan_call_ms: " << ms(scanCallNs) << '\n';
    out << "all_json_listed_after_ms: " << ms(allJsonNs) << '\n';
    out << "all_v1_listed_after_ms: " << ms(allV1Ns) << '\n';
    for (const auto &[name, burst] :
        { std::pair { QStringLiteral("json"), jsonBurst }, std::pair { QStringLiteral("v1"), v1Burst } }) {
        out << "apsim_" << name << "_burst: sent " << burst.value(QStringLiteral("sent")).toInt()
            << ", first after " << QString::number(burst.value(QStringLiteral("firstMs")).toDouble(), 'f', 1)
            << " ms, last after " << QString::number(burst.value(QStringLiteral("lastMs")).toDouble(), 'f', 1)
            << " ms, send retries " << burst.value(QStringLiteral("retries")).toInt() << '\n';
    }
    // value() gives 0 for a counter missing from either reading. Without the file, the result is
    // 0.
    out << "udp_receive_buffer_errors: "
        << (after.value(QStringLiteral("RcvbufErrors")) - before.value(QStringLiteral("RcvbufErrors")))
        << '\n';
    out << "center_datagrams_read: " << center->datagramsRead()
        << ", dropped as malformed: " << center->datagramsDropped() << '\n';
    // The parse cost is measured after the scan, so it does not disturb the stall figures. A
    // printed -1.0 means the test frame failed to parse.
    out << "center_parse_us_per_scan_reply: " << QString::number(microsecondsPerScanReply(), 'f', 1) << '\n';
    // Under loss the target is 99 % of each protocol; without loss, every device.
    const bool listed = drop > 0.0 ? json * 100 >= devices * 99 && v1 * 100 >= devices * 99
                                   : json == devices && v1 == devices;
    // Both the listing target and the 50 ms stall limit must hold. The idle baseline does not
    // enter the verdict.
    const bool met = listed && maxStallMs < 50.0;
    out << (drop > 0.0 ? "targets (99 % listed, max_stall_ms < 50): "
                       : "targets (all listed, max_stall_ms < 50): ")
        << (met ? "met" : "MISSED") << '\n';
    // The exit code is 0 whether the targets were met or missed. Only the printed line tells the
    // two apart.
    return 0;
}
