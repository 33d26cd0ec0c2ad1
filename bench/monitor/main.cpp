// tavrinel-cli monitor over many scans of a large fleet: its processor use between scans and the
// growth of its resident memory. The monitor runs as its own process (the built tavrinel-cli)
// in the tool namespace against apsim's simulated devices; this program follows its per-scan
// lines (--verbose) and reads its processor clock and /proc/<pid>/status.
//
//   monitor_cpu_pct          processor time between scans (from the end of a collect pass to
//                            the start of the next scan: version-1 identity queries, publishing,
//                            and then nothing) over that wall time, in % of one core
//   monitor_cpu_pct_overall  the same over the whole run, scans included
//   monitor_rss_growth_pct   resident memory after the last scan against that after the warm-up
//   monitor_rss_mb_*         the two readings
//   monitor_listed           devices listed up by the last scan, as /metrics tells (a check)
#include "apsimprocess.h"
#include "netnsharness.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <sys/types.h>

using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

const QString Address = QStringLiteral("127.0.0.1");
constexpr quint16 Port = 19735;
// Scans before the memory baseline: buffers, the exposer's threads and the allocator settle.
constexpr int WarmUpScans = 3;

// Processor time of another process, all its threads, in nanoseconds; -1 when unknown.
qint64 cpuNs(qint64 pid)
{
    clockid_t clock;
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0)
        return -1;
    timespec ts {};
    if (clock_gettime(clock, &ts) != 0)
        return -1;
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double rssMb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // procfs files have no size: read them whole rather than up to an end they do not report.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// One plain HTTP/1.0 GET of /metrics on the loopback.
QByteArray scrape()
{
    QTcpSocket socket;
    socket.connectToHost(Address, Port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write("GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray page;
    while (socket.waitForReadyRead(3000))
        page += socket.readAll();
    page += socket.readAll();
    return page;
}

double sumOf(const QByteArray &page, const QByteArray &prefix)
{
    double sum = 0;
    const QList<QByteArray> lines = page.split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix))
            sum += line.mid(line.lastIndexOf(' ') + 1).toDouble();
    }
    return sum;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption devicesOpt(QStringLiteral("devices"), QStringLiteral("Simulated devices."),
        QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption v1Opt(QStringLiteral("v1"), QStringLiteral("Of which version-1 devices."),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption scansOpt(QStringLiteral("scans"), QStringLiteral("Scans to measure."),
        QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"),
        QStringLiteral("Seconds from one scan to the next."), QStringLiteral("s"), QStringLiteral("2"));
    const QCommandLineOption collectOpt(QStringLiteral("seconds"),
        QStringLiteral("Collect period of a scan."), QStringLiteral("s"), QStringLiteral("1"));
    parser.addOptions({ devicesOpt, v1Opt, scansOpt, intervalOpt, collectOpt });
    parser.process(app);
    const int devices = parser.value(devicesOpt).toInt();
    const int version1 = parser.value(v1Opt).toInt();
    const int scans = parser.value(scansOpt).toInt();
    const int interval = parser.value(intervalOpt).toInt();
    const int collect = parser.value(collectOpt).toInt();
    if (devices < 1 || version1 < 0 || version1 > devices || scans < 1 || collect < 1
        || interval <= collect) {
        out << "monitor: bad arguments (devices >= v1 >= 0, scans >= 1, interval > seconds >= 1)\n";
        return 2;
    }

    if (const int code = NetnsHarness::enterForBenchmark("monitor", version1); code != -1)
        return code;

    // A fifth of the JSON devices only announce themselves, as older firmware does.
    const int json = devices - version1;
    const int announce = json / 5;
    ApSimProcess sim;
    QString error;
    const QJsonObject config { { QStringLiteral("seed"), 1 }, { QStringLiteral("spreadMs"), 100 },
        { QStringLiteral("defaults"),
            QJsonObject { { QStringLiteral("password"), QStringLiteral("bench-pw") } } },
        { QStringLiteral("generate"),
            QJsonObject { { QStringLiteral("json"), json - announce },
                { QStringLiteral("announce"), announce }, { QStringLiteral("v1"), version1 } } } };
    if (!sim.start(config, {}, &error)) {
        out << "monitor: apsim failed: " << error << '\n';
        return 1;
    }

    const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
    QProcess monitor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrinel.*.debug=false;tavrinel.*.info=false"));
    monitor.setProcessEnvironment(env);
    monitor.setStandardInputFile(QProcess::nullDevice());
    monitor.start(bin + QStringLiteral("/tavrinel-cli"),
        { QStringLiteral("monitor"), QStringLiteral("--listen"),
            QStringLiteral("%1:%2").arg(Address).arg(Port), QStringLiteral("--interval"),
            QString::number(interval), QStringLiteral("--seconds"), QString::number(collect),
            QStringLiteral("--interface"), QStringLiteral("tvt"), QStringLiteral("--verbose") });
    if (!monitor.waitForStarted(10000)) {
        out << "monitor: tavrinel-cli did not start\n";
        return 1;
    }
    const qint64 pid = monitor.processId();

    QElapsedTimer clock;
    clock.start();
    const qint64 startCpu = cpuNs(pid);
    qint64 idleWallNs = 0;
    qint64 idleCpuNs = 0;
    double rssBase = -1;
    double rssEnd = -1;
    int lastScan = 0;
    int listed = -1;
    int missingMax = 0;
    QByteArray pending;
    const QRegularExpression scanLine(
        QStringLiteral("^scan (\\d+): (\\d+) devices listed, (\\d+) missing, ([0-9.]+) s$"));

    // A scan's collect pass is over: measure from a moment later until just before the next scan.
    QObject::connect(&monitor, &QProcess::readyReadStandardError, [&]() {
        pending += monitor.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QRegularExpressionMatch match = scanLine.match(line);
            if (!match.hasMatch()) {
                if (!line.startsWith(QLatin1String("Serving")) && !line.startsWith(QLatin1String("Scanning"))
                    && line != QLatin1String("Interrupted."))
                    out << "monitor says: " << line << '\n' << Qt::flush;
                continue;
            }
            const int scan = match.captured(1).toInt();
            const double seconds = match.captured(4).toDouble();
            lastScan = scan;
            listed = match.captured(2).toInt();
            missingMax = qMax(missingMax, match.captured(3).toInt());
            if (scan == WarmUpScans)
                rssBase = rssMb(pid);
            if (scan <= WarmUpScans || scan > WarmUpScans + scans)
                continue;
            if (scan == WarmUpScans + scans) {
                rssEnd = rssMb(pid);
                QCoreApplication::quit();
                continue;
            }
            // The next scan starts an interval after this one started.
            const qint64 nextStartMs = qint64((double(interval) - seconds) * 1000.0);
            const qint64 windowMs = nextStartMs - 100 - 50;
            if (windowMs <= 0)
                continue;
            QTimer::singleShot(50, Qt::PreciseTimer, [&, windowMs]() {
                const qint64 wall0 = clock.nsecsElapsed();
                const qint64 cpu0 = cpuNs(pid);
                QTimer::singleShot(int(windowMs), Qt::PreciseTimer, [&, wall0, cpu0]() {
                    const qint64 cpu1 = cpuNs(pid);
                    if (cpu0 < 0 || cpu1 < 0)
                        return;
                    idleWallNs += clock.nsecsElapsed() - wall0;
                    idleCpuNs += cpu1 - cpu0;
                });
            });
        }
    });
    QObject::connect(&monitor, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
        [&]() { QCoreApplication::quit(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&]() { QCoreApplication::quit(); });
    deadline.start((WarmUpScans + scans + 5) * interval * 1000 + 30000);
    QCoreApplication::exec();

    const qint64 totalCpu = cpuNs(pid) - startCpu;
    const qint64 totalWall = clock.nsecsElapsed();
    const QByteArray page = scrape();
    const double up = sumOf(page, "tavrinel_device_up{");
    monitor.terminate();
    monitor.waitForFinished(10000);
    sim.stop();
    if (lastScan < WarmUpScans + scans || rssBase <= 0 || rssEnd <= 0 || idleWallNs <= 0) {
        out << "monitor: the run did not complete (" << lastScan << " scans, rss " << rssBase << " -> "
            << rssEnd << " MB, " << idleWallNs << " ns measured between scans)\n"
            << QString::fromUtf8(monitor.readAllStandardError()) << '\n';
        return 1;
    }
    out << "monitor_devices: " << devices << " (" << (json - announce) << " json, " << announce
        << " announce, " << version1 << " v1)\n";
    out << "monitor_scans: " << scans << " (interval " << interval << " s, collect " << collect
        << " s, after " << WarmUpScans << " warm-up scans)\n";
    out << "monitor_listed: " << listed << " (missing at most " << missingMax << "; /metrics up: " << up
        << ")\n";
    out << "monitor_idle_seconds: " << QString::number(double(idleWallNs) / 1e9, 'f', 1) << '\n';
    out << "monitor_cpu_pct: " << QString::number(100.0 * double(idleCpuNs) / double(idleWallNs), 'f', 3)
        << '\n';
    out << "monitor_cpu_pct_overall: "
        << QString::number(100.0 * double(totalCpu) / double(totalWall), 'f', 3) << '\n';
    out << "monitor_rss_mb_after_warmup: " << QString::number(rssBase, 'f', 2) << '\n';
    out << "monitor_rss_mb_after_" << scans << "_scans: " << QString::number(rssEnd, 'f', 2) << '\n';
    out << "monitor_rss_growth_pct: " << QString::number(100.0 * (rssEnd - rssBase) / rssBase, 'f', 2)
        << '\n';
    return 0;
}
