// tavrinel-cli monitor without the network: its command line, the metrics as the text
// exposition format (checked by promtool when it is installed), and the atomic text file.

#include "../fleet/fleetfixture.h"
#include "cliarguments.h"
#include "fleetmetrics.h"
#include "metricsexposition.h"
#include "monitorcommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::testing;

namespace {

// Splits on single spaces and drops empty parts, so doubled spaces do no harm but no argument can
// contain a space; the list goes to CliArguments::parse, which receives the command word first.
CliArguments parse(const QString &line)
{
    return CliArguments::parse(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// The metrics of the fixture's fleet after one scan, one device named by the network.
QByteArray fleetText(const QString &hostileName)
{
    // The fixture's devices are sorted into two maps by protocol, because rebuildFrom takes the
    // JSON devices and the version 1 devices separately.
    Fleet fleet;
    QMap<MAC, APInfo> json;
    QMap<MAC, APInfo> version1;
    for (const DeviceList::Entry &entry : fleet.devices.entries()) {
        // Only J3 gets the given name, so that name reaches the exposition as a label value; every
        // other device keeps the fixture's info.
        APInfo info = entry.ap->info();
        if (entry.mac == J3)
            info.name = hostileName;
        (info.jsonProtocol ? json : version1).insert(entry.mac, info);
    }
    // The rebuild runs as the pair prepareRebuild then rebuildFrom, and the second scan below
    // repeats the same pair.
    fleet.devices.prepareRebuild();
    fleet.devices.rebuildFrom(json, version1);
    FleetMetrics metrics;
    metrics.setAdapter(QStringLiteral("tvt"));
    metrics.updateDevices(fleet.devices);
    // Two recordScan calls in this function make textFormat expect tavrinel_scans_total 2.
    metrics.recordScan(5.01);
    // textFormat expects the v1 datagram counter to read 5, which is this second argument; 12 is
    // the other protocol's count.
    metrics.setDatagramsReceived(12, 5);
    // J2 leaves: remembered, down.
    json.remove(J2);
    fleet.devices.prepareRebuild();
    fleet.devices.rebuildFrom(json, version1);
    metrics.updateDevices(fleet.devices);
    metrics.recordScan(5.02);
    // convert turns the metric families into the exposition model and render writes them as text;
    // the result is what the text file or the listener would serve.
    return MetricsExposition::render(MetricsExposition::convert(metrics.families()));
}

} // namespace

class TestMonitorCommand : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("interval");
        QTest::newRow("port alone: loopback") << "monitor --listen 9734" << true << "127.0.0.1" << 9734 << 60;
        QTest::newRow("empty address: loopback")
            << "monitor --listen :9734" << true << "127.0.0.1" << 9734 << 60;
        QTest::newRow("every address")
            << "monitor --listen=0.0.0.0:9100 --interval 30" << true << "0.0.0.0" << 9100 << 30;
        QTest::newRow("IPv6 in brackets") << "monitor --listen [::1]:9100" << true << "::1" << 9100 << 60;
        QTest::newRow("with the scan options")
            << "monitor --listen 9734 --interface eth0 --seconds 3 --interval 10 --verbose" << true
            << "127.0.0.1" << 9734 << 10;
        // With a text file there is no listener, so the host is empty and the port is 0.
        QTest::newRow("text file") << "monitor --textfile /var/lib/node/tavrinel.prom" << true << "" << 0
                                   << 60;
        QTest::newRow("neither") << "monitor" << false << "" << 0 << 0;
        QTest::newRow("both") << "monitor --listen 9734 --textfile x.prom" << false << "" << 0 << 0;
        QTest::newRow("IPv6 without brackets") << "monitor --listen ::1:9100" << false << "" << 0 << 0;
        QTest::newRow("host name") << "monitor --listen example.invalid:80" << false << "" << 0 << 0;
        QTest::newRow("port 0") << "monitor --listen 127.0.0.1:0" << false << "" << 0 << 0;
        QTest::newRow("port too high") << "monitor --listen 70000" << false << "" << 0 << 0;
        QTest::newRow("port not a number") << "monitor --listen 127.0.0.1:http" << false << "" << 0 << 0;
        QTest::newRow("interval 0") << "monitor --listen 9734 --interval 0" << false << "" << 0 << 0;
        // The collection time must be shorter than the interval, so 5 seconds of collection every
        // 5 seconds is refused.
        QTest::newRow("collect as long as the interval")
            << "monitor --listen 9734 --seconds 5 --interval 5" << false << "" << 0 << 0;
        // Options of the device and format commands are refused rather than ignored by monitor.
        QTest::newRow("device option") << "monitor --listen 9734 --all" << false << "" << 0 << 0;
        QTest::newRow("format option") << "monitor --listen 9734 --json" << false << "" << 0 << 0;
        QTest::newRow("scan does not listen") << "scan --listen 9734" << false << "" << 0 << 0;
    }

    void arguments()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        const CliArguments args = parse(line);
        // The parser's error goes into the failure message, so an unexpected rejection shows its
        // reason.
        QVERIFY2(args.isValid() == valid, qPrintable(args.error()));
        if (!valid) {
            // Every rejection must carry a message for the user.
            QVERIFY(!args.error().isEmpty());
            return;
        }
        // An accepted line must have been read as the monitor command before its listen values are
        // compared.
        QCOMPARE(args.command(), CliArguments::Monitor);
        QTEST(args.listenHost(), "host");
        QTEST(args.listenPort(), "port");
        QTEST(args.intervalSeconds(), "interval");
    }

    // The collection time defaults to 5000 ms but is limited to half the interval: --interval 3
    // gives 3000 ms and 1500 ms; an explicit --seconds 2 is kept as 2000.
    void collectPeriod_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("collectMs");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("defaults") << "monitor --listen 9734" << 5000 << 60000;
        QTest::newRow("short interval: half of it") << "monitor --listen 9734 --interval 3" << 1500 << 3000;
        QTest::newRow("given") << "monitor --listen 9734 --seconds 2 --interval 3" << 2000 << 3000;
    }

    void collectPeriod()
    {
        QFETCH(QString, line);
        const CliArguments args = parse(line);
        QVERIFY2(args.isValid(), qPrintable(args.error()));
        // Only the two durations are read, so the monitor is built with nullptr and an interface
        // name and is never started.
        const MonitorCommand monitor(args, nullptr, QStringLiteral("eth0"));
        QTEST(monitor.collectMs(), "collectMs");
        QTEST(monitor.intervalMs(), "intervalMs");
    }

    void textFormat()
    {
        // The name carries a quote, a backslash and a line break followed by a fake sample line;
        // it must stay inside one label value.
        const QByteArray text = fleetText(QStringLiteral("yard \"B\\2\"\nfake_metric 1"));
        // Quotes and backslashes escaped by the format, the line break replaced before.
        QVERIFY2(text.contains("name=\"yard \\\"B\\\\2\\\"?fake_metric 1\""), text.constData());
        QVERIFY(!text.contains("\nfake_metric"));
        QVERIFY(text.contains("# TYPE tavrinel_scans_total counter\ntavrinel_scans_total 2\n"));
        QVERIFY(text.contains("# TYPE tavrinel_device_up gauge\n"));
        QVERIFY(text.contains("tavrinel_device_up{mac=\"0A:00:00:00:00:02\"} 0\n"));
        QVERIFY(text.contains("tavrinel_device_up{mac=\"0A:00:00:00:00:01\"} 1\n"));
        QVERIFY(text.contains("tavrinel_scan_datagrams_received_total{protocol=\"v1\"} 5\n"));
    }

    void promtoolAcceptsTheText()
    {
        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        if (promtool.isEmpty())
            QSKIP("promtool is not installed (Debian package prometheus; scripts/setup installs it)");
        QProcess check;
        // Merged channels put promtool's warnings into the same output, and the test requires that
        // output to be empty, not only a zero exit code.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(promtool, { QStringLiteral("check"), QStringLiteral("metrics") });
        QVERIFY(check.waitForStarted());
        // The text arrives on standard input; closing the write channel ends it so that promtool
        // can finish. The name mixes wide characters, quotes, a backslash and a terminal escape.
        check.write(fleetText(QString::fromUtf8("大厅 \"north\" \\ \x1b[2J")));
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        const QByteArray output = check.readAll();
        QVERIFY2(check.exitCode() == 0, output.constData());
        QVERIFY2(output.trimmed().isEmpty(), output.constData());
    }

    void textFileIsReplacedWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tavrinel.prom"));
        QString error;
        // The second write to the same path must replace the first whole, leaving exactly its
        // bytes.
        QVERIFY(MetricsExposition::writeAtomically(path, "tavrinel_scans_total 1\n", &error));
        QVERIFY(MetricsExposition::writeAtomically(path, "tavrinel_scans_total 2\n", &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("tavrinel_scans_total 2\n"));
        // No temporary file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("tavrinel.prom") });

        // A path in a directory that does not exist makes the write fail, and the failure must be
        // reported through the error text.
        QVERIFY(!MetricsExposition::writeAtomically(
            dir.filePath(QStringLiteral("missing/tavrinel.prom")), "x 1\n", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMonitorCommand)
#include "tst_monitorcommand.moc"
