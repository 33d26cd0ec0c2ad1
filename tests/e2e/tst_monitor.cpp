// tavrinel-cli monitor as an admin runs it, watched by a real Prometheus server: simulated
// access points in network namespaces of their own, the monitor scanning every 2 s and serving
// /metrics on the tool namespace's loopback, Prometheus scraping it every second and answering
// queries on its HTTP API. Some devices then leave the network (apsim, SIGUSR1).

#include "apsimprocess.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "simdevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <csignal>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// The first bytes of each MAC group the devices by the kind config() gives them: J for json, A for
// announce, V for version 1. That yields the per-protocol counts the test expects from
// tavrinel_devices (3 json, 1 announce, 2 v1). On the metrics page, text(J1) appears as
// 02:10:00:00:00:01.
const MAC J1 = 0x021000000001, J2 = 0x021000000002, J3 = 0x021000000003;
const MAC A1 = 0x022000000001;
const MAC V1 = 0x023000000001, V2 = 0x023000000002;
// Every check that all devices are up walks this list. Its six entries are also compared with the
// number of up series, so a device added to config() must be added here too.
const QList<MAC> Fleet { J1, J2, J3, A1, V1, V2 };
// The devices that leave the network on SIGUSR1.
const QList<MAC> Leaving { J2, J3, V2 };

// Both addresses are on the loopback of the namespace the tool runs in. The Prometheus
// configuration written by prometheusSeesTheFleetComeAndGo scrapes MonitorAddress, and queryResult
// sends its queries to PrometheusAddress. Each port must therefore agree with the command line
// that starts the matching process.
const QString MonitorAddress = QStringLiteral("127.0.0.1:19734");
const QString PrometheusAddress = QStringLiteral("127.0.0.1:19090");
// Upper bound for each waitFor poll; 40 s spans many scan and scrape cycles at 2 s and 1 s.
constexpr int WaitMs = 40000;

// Marks a device as one that goes away when apsim receives SIGUSR1. J2 and J3 get it through this
// helper and V2 through the flag inserted into its v1 object, which is why Leaving holds exactly
// those three.
QJsonObject quiet()
{
    return { { QStringLiteral("quietOnSignal"), true } };
}

// Copies extra and adds the APName field, which the monitor reports as the name label of
// tavrinel_device_info (J1 shows as lobby). A fields key already in extra is replaced, not merged.
QJsonObject named(const QString &name, const QJsonObject &extra = {})
{
    QJsonObject d = extra;
    d.insert(QStringLiteral("fields"), QJsonObject { { QStringLiteral("APName"), name } });
    return d;
}

// J3 has no name and A1 is an announce device, so neither gets fields. V1 and V2 share csid
// RQT203A and svn 900, which is below the 905 of the RQT203A file written in initTestCase, so both
// are expected to report firmware_latest 0.
QJsonObject config()
{
    QJsonArray devices;
    devices.append(
        device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"), named(QStringLiteral("lobby"))));
    devices.append(device(
        QStringLiteral("json"), J2, QStringLiteral("10.77.9.2"), named(QStringLiteral("hall"), quiet())));
    devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3"), quiet()));
    devices.append(device(QStringLiteral("announce"), A1, QStringLiteral("10.77.9.11")));
    QJsonObject v1 { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } };
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0), v1));
    // The flag is added only after V1's entry has been appended, so V1 stays on the network and V2
    // is the version-1 device that leaves.
    v1.insert(QStringLiteral("quietOnSignal"), true);
    devices.append(device(QStringLiteral("v1"), V2, NetnsHarness::version1Address(1), v1));
    // The password under defaults is the one every simulated device uses, as no device entry sets
    // its own.
    return { { QStringLiteral("seed"), 3 },
        { QStringLiteral("defaults"),
            QJsonObject { { QStringLiteral("password"), QStringLiteral("e2e-mon-4410") } } },
        { QStringLiteral("devices"), devices } };
}

// Fails when the file cannot be opened or when fewer than content.size() bytes were written, so
// QVERIFY callers also stop on a short write.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Neither the monitor nor the server may go through a proxy of the environment.
QProcessEnvironment cleanEnvironment()
{
    // The suffix match ignores case, so http_proxy, HTTPS_PROXY, all_proxy and no_proxy are all
    // removed. The child processes then reach the loopback addresses above directly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys()) {
        if (name.toLower().endsWith(QLatin1String("_proxy")))
            env.remove(name);
    }
    return env;
}

} // namespace

class TestMonitorE2e : public QObject
{
    Q_OBJECT

private:
    QByteArray get(const QUrl &url);
    // The value of metric per MAC, from the server's API (instant query).
    QHash<QString, QString> query(const QString &promql, const QString &byLabel = QStringLiteral("mac"));
    QJsonArray queryResult(const QString &promql);
    bool waitFor(const std::function<bool()> &test, int timeoutMs);
    void stopProcess(QProcess &process);

    // Holds the copied program, its firmware folder, the Prometheus data and configuration and the
    // metrics text file, and is removed together with the test object.
    QTemporaryDir m_tmp;
    // Path of the copy inside m_tmp that each test starts, not the binary in the build folder.
    QString m_program;
    QString m_appDir;
    // Found on PATH in initTestCase; if it or m_promtool is empty, the whole case is skipped.
    QString m_prometheus;
    QString m_promtool;
    // Set to NoProxy in initTestCase, so queries to the loopback servers never go through a proxy.
    QNetworkAccessManager m_http;

private slots:
    void initTestCase();
    void prometheusSeesTheFleetComeAndGo();
    void textFileFollowsTheScans();
    void portTakenIsAFailure();
};

// Blocks until the reply finishes and returns its body, or an empty array on any network error.
// The 5 s transfer timeout ends a stalled reply with an error before the 10 s spy wait runs out.
// Callers treat an empty body as no answer yet and poll again.
QByteArray TestMonitorE2e::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_http.get(request);
    // The spy is connected before isFinished is checked, so a reply that finishes in between is
    // not waited for in vain; a reply that has already finished skips the wait.
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // Freed on a later turn of the event loop, such as the next qWait in waitFor.
    reply->deleteLater();
    return body;
}

// Runs an instant query against the Prometheus HTTP API and returns data.result. Any failure gives
// an empty array, from an unreachable server or an empty body to a status other than success. A
// waitFor condition built on it then simply fails and is tried again.
QJsonArray TestMonitorE2e::queryResult(const QString &promql)
{
    QUrl url(QStringLiteral("http://%1/api/v1/query").arg(PrometheusAddress));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), promql);
    url.setQuery(parameters);
    const QJsonObject answer = QJsonDocument::fromJson(get(url)).object();
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        return {};
    return answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
}

// Maps each series to its value under the label byLabel. Each result entry carries value as a pair
// of timestamp and string, hence at(1) and toString. A series without that label is keyed by the
// empty string; when two series share a label value, the later one is kept.
QHash<QString, QString> TestMonitorE2e::query(const QString &promql, const QString &byLabel)
{
    QHash<QString, QString> values;
    const QJsonArray result = queryResult(promql);
    for (const QJsonValue &series : result) {
        const QJsonObject object = series.toObject();
        const QString key = object.value(QStringLiteral("metric")).toObject().value(byLabel).toString();
        values.insert(key, object.value(QStringLiteral("value")).toArray().at(1).toString());
    }
    return values;
}

// Polls test every 500 ms until it holds or timeoutMs has passed, then checks once more, so a
// change right at the deadline still counts. qWait keeps the event loop running, which the network
// replies made inside test depend on.
bool TestMonitorE2e::waitFor(const std::function<bool()> &test, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (test())
            return true;
        QTest::qWait(500);
    }
    return test();
}

// Sends SIGTERM first and falls back to SIGKILL after 10 s. The monitor tests expect an exit code
// of 128 + SIGTERM, which holds only when terminate is what ended the process.
void TestMonitorE2e::stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Skips the case when prometheus or promtool is not on PATH, before any file is created in m_tmp.
void TestMonitorE2e::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    m_prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    m_promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (m_prometheus.isEmpty() || m_promtool.isEmpty())
        QSKIP(
            "prometheus or promtool is not installed (Debian package prometheus; scripts/setup installs it)");
    QVERIFY(m_tmp.isValid());
    // The test's own HTTP client bypasses proxies too, matching what cleanEnvironment does for the
    // child processes.
    m_http.setProxy(QNetworkProxy::NoProxy);

    // A program folder of the test's own with a firmware catalogue beside the executable:
    // RQT201A 1000 is the newest for the JSON devices, RQT203A 905 newer than the v1 devices' 900.
    const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
    // The app folder inside m_tmp takes the executable copy, with webserver/routes/build_firmwares
    // beside it. Each run therefore starts with exactly the two firmware files written below.
    m_appDir = QDir(m_tmp.path()).filePath(QStringLiteral("app"));
    const QString firmware = m_appDir + QStringLiteral("/webserver/routes/build_firmwares");
    QVERIFY(QDir().mkpath(firmware));
    m_program = QDir(m_appDir).filePath(QStringLiteral("tavrinel-cli"));
    // QFile::copy fails if the target exists; m_tmp is new for each run, so it does not. The
    // failure message names the source folder, which shows where the binary was looked for.
    QVERIFY2(QFile::copy(QDir(bin).filePath(QStringLiteral("tavrinel-cli")), m_program), qPrintable(bin));
    // J1 is expected later to carry the firmware label 1000 and firmware_latest 1, the same svn as
    // this RQT201A file.
    QVERIFY(
        writeFile(firmware + QStringLiteral("/X_RQT201A_a_b_c_d_e_V1.0.1000_f_g_Stable.web"), "stable 1000"));
    QVERIFY(
        writeFile(firmware + QStringLiteral("/X_RQT203A_a_b_c_d_e_V1.0.905_f_g_Stable.web"), "stable 905"));
}

// Starts apsim, then the monitor, then Prometheus. Each later process reaches the one before it
// over the network, and the polling waits below absorb how long each takes to become ready.
void TestMonitorE2e::prometheusSeesTheFleetComeAndGo()
{
    ApSimProcess sim;
    QString error;
    QVERIFY2(sim.start(config(), {}, &error), qPrintable(error));

    QProcess monitor;
    monitor.setProcessEnvironment(cleanEnvironment());
    // Standard input is the null device, so the monitor reads end of file at once instead of
    // sharing the test runner's input.
    monitor.setStandardInputFile(QProcess::nullDevice());
    // --listen makes the monitor serve its page on MonitorAddress, which is the only target in the
    // Prometheus configuration below; --interface names the adapter that later appears as the
    // adapter label.
    monitor.start(m_program,
        { QStringLiteral("monitor"), QStringLiteral("--listen"), MonitorAddress, QStringLiteral("--interval"),
            QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("1"),
            QStringLiteral("--interface"), QStringLiteral("tvt"), QStringLiteral("--verbose") });
    QVERIFY(monitor.waitForStarted(10000));

    const QString data = QDir(m_tmp.path()).filePath(QStringLiteral("prometheus-data"));
    const QString configPath = QDir(m_tmp.path()).filePath(QStringLiteral("prometheus.yml"));
    // Scrape and evaluation every second, with the single target the monitor listens on. The data
    // folder lies in m_tmp, so no stored series carry over between runs.
    QVERIFY(writeFile(configPath,
        QStringLiteral("global:\n"
                       "  scrape_interval: 1s\n"
                       "  evaluation_interval: 1s\n"
                       "scrape_configs:\n"
                       "  - job_name: tavrinel\n"
                       "    static_configs:\n"
                       "      - targets: ['%1']\n")
            .arg(MonitorAddress)
            .toUtf8()));
    QProcess prometheus;
    prometheus.setProcessEnvironment(cleanEnvironment());
    // Merged channels let diagnostics read the Prometheus log with readAll; only its last 3000
    // bytes are shown.
    prometheus.setProcessChannelMode(QProcess::MergedChannels);
    prometheus.start(m_prometheus,
        { QStringLiteral("--config.file=") + configPath, QStringLiteral("--storage.tsdb.path=") + data,
            QStringLiteral("--web.listen-address=") + PrometheusAddress });
    QVERIFY(prometheus.waitForStarted(10000));

    // Reading empties the process buffers, so each call shows only output produced since the
    // previous read. The same holds for the read of the monitor's standard error after it is
    // stopped.
    auto diagnostics = [&]() {
        return QStringLiteral("\nmonitor:\n%1\nprometheus:\n%2")
            .arg(QString::fromUtf8(monitor.readAllStandardError()),
                QString::fromUtf8(prometheus.readAll().right(3000)));
    };

    // Every simulated device up, through the server's API.
    QHash<QString, QString> up;
    // The API returns values as strings, so "1" is compared as text. up keeps the last answer,
    // whose keys name the devices seen when the wait fails.
    const bool allUp = waitFor(
        [&]() {
            up = query(QStringLiteral("tavrinel_device_up"));
            for (MAC mac : Fleet) {
                if (up.value(text(mac)) != QLatin1String("1"))
                    return false;
            }
            return true;
        },
        WaitMs);
    QVERIFY2(allUp, qPrintable(QStringList(up.keys()).join(' ') + diagnostics()));
    // Equal sizes also prove there is no series for a device that was never configured.
    QCOMPARE(up.size(), Fleet.size());

    // What the series say about the devices, by their labels and values.
    const QJsonArray info = queryResult(QStringLiteral("tavrinel_device_info"));
    // Only the labels of the info series are kept, keyed by MAC; its value is not read.
    QHash<QString, QJsonObject> infoByMac;
    for (const QJsonValue &series : info) {
        const QJsonObject labels = series.toObject().value(QStringLiteral("metric")).toObject();
        infoByMac.insert(labels.value(QStringLiteral("mac")).toString(), labels);
    }
    const QJsonObject j1 = infoByMac.value(text(J1));
    QCOMPARE(j1.value(QStringLiteral("name")).toString(), QStringLiteral("lobby"));
    QCOMPARE(j1.value(QStringLiteral("ip")).toString(), QStringLiteral("10.77.9.1"));
    // The adapter label is the interface passed with --interface.
    QCOMPARE(j1.value(QStringLiteral("adapter")).toString(), QStringLiteral("tvt"));
    QCOMPARE(j1.value(QStringLiteral("protocol")).toString(), QStringLiteral("json"));
    QCOMPARE(j1.value(QStringLiteral("firmware")).toString(), QStringLiteral("1000"));
    QCOMPARE(
        infoByMac.value(text(A1)).value(QStringLiteral("protocol")).toString(), QStringLiteral("announce"));
    QCOMPARE(
        infoByMac.value(text(V1)).value(QStringLiteral("ip")).toString(), NetnsHarness::version1Address(0));

    // The version-1 devices' identity arrives after the list: wait for their firmware test.
    QHash<QString, QString> latest;
    // latest keeps the answer of the last poll, so the comparisons below read the same answer that
    // ended the wait.
    QVERIFY2(waitFor(
                 [&]() {
                     latest = query(QStringLiteral("tavrinel_device_firmware_latest"));
                     return latest.contains(text(V1)) && latest.contains(text(V2));
                 },
                 WaitMs),
        qPrintable(diagnostics()));
    QCOMPARE(latest.value(text(J1)), QStringLiteral("1"));
    // V1 reports svn 900 while the catalogue offers 905 for RQT203A, hence 0; J1 matches the
    // RQT201A file, hence 1.
    QCOMPARE(latest.value(text(V1)), QStringLiteral("0"));
    // Keyed by the protocol label: config() has three json devices (J1 to J3), one announce device
    // (A1) and two v1 devices (V1, V2).
    const QHash<QString, QString> perProtocol
        = query(QStringLiteral("tavrinel_devices"), QStringLiteral("protocol"));
    QCOMPARE(perProtocol.value(QStringLiteral("json")), QStringLiteral("3"));
    QCOMPARE(perProtocol.value(QStringLiteral("announce")), QStringLiteral("1"));
    QCOMPARE(perProtocol.value(QStringLiteral("v1")), QStringLiteral("2"));
    // The scan counter has no mac label, so query files it under the empty key.
    QVERIFY(query(QStringLiteral("tavrinel_scans_total")).value(QString()).toInt() >= 1);
    QVERIFY(query(QStringLiteral("tavrinel_scan_datagrams_received_total"), QStringLiteral("protocol"))
                .value(QStringLiteral("json"))
                .toInt()
        >= 4);

    // The page as the exposer serves it passes promtool's check.
    const QByteArray page = get(QUrl(QStringLiteral("http://%1/metrics").arg(MonitorAddress)));
    // The raw page is read straight from the monitor, not through Prometheus, and must hold J1's
    // up line exactly as written here.
    QVERIFY(page.contains("tavrinel_device_up{mac=\"02:10:00:00:00:01\"} 1"));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // promtool reads the page on standard input. Closing the write channel gives it end of file so
    // it can finish; a non-zero exit fails the test with its merged output as the message.
    check.start(m_promtool, { QStringLiteral("check"), QStringLiteral("metrics") });
    QVERIFY(check.waitForStarted());
    check.write(page);
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());

    // Three devices leave the network; the others stay.
    QCOMPARE(::kill(pid_t(sim.processId()), SIGUSR1), 0);
    // apsim writes an away line as devices drop. Waiting for the first one makes sure the signal
    // was handled before the metrics are polled.
    QVERIFY(sim.waitForLine(
        [](const QJsonObject &line) {
            return line.value(QStringLiteral("event")).toString() == QLatin1String("away");
        },
        5000));
    // Devices in Leaving must read 0 and all others 1 in one and the same answer. A device whose
    // series has vanished reads as an empty string and fails this condition too.
    const bool leftSeen = waitFor(
        [&]() {
            up = query(QStringLiteral("tavrinel_device_up"));
            for (MAC mac : Fleet) {
                const QString expected = Leaving.contains(mac) ? QStringLiteral("0") : QStringLiteral("1");
                if (up.value(text(mac)) != expected)
                    return false;
            }
            return true;
        },
        WaitMs);
    QVERIFY2(leftSeen, qPrintable(diagnostics()));
    // Exactly one away line per leaving device, three in all.
    QCOMPARE(sim.linesWhere(QStringLiteral("event"), QStringLiteral("away")).size(), Leaving.size());
    // The departed keep their last answer time; the others' keep moving.
    const QHash<QString, QString> seen = query(QStringLiteral("tavrinel_device_last_seen_timestamp_seconds"));
    // J2 answered before it left, so its timestamp is set and then stays; J1 kept answering, so
    // its time is later.
    QVERIFY(seen.value(text(J2)).toDouble() > 0);
    QVERIFY(seen.value(text(J1)).toDouble() > seen.value(text(J2)).toDouble());
    // Of the three json devices, only J1 is still present after J2 and J3 left.
    QCOMPARE(
        query(QStringLiteral("tavrinel_devices"), QStringLiteral("protocol")).value(QStringLiteral("json")),
        QStringLiteral("1"));

    // Prometheus is stopped first, so it no longer scrapes while the monitor shuts down.
    stopProcess(prometheus);
    stopProcess(monitor);
    // Read after the process has ended, this holds whatever diagnostics had not already consumed.
    const QString monitorErrors = QString::fromUtf8(monitor.readAllStandardError());
    QVERIFY2(!monitorErrors.contains(QLatin1String("Sanitizer")), qPrintable(monitorErrors));
    // Ended by TERM: 128 + SIGTERM, nothing else.
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    // With SIGTERM being 15 on Linux, the expected code is 143; a crash, or the SIGKILL fallback
    // in stopProcess, gives a different status or code.
    QCOMPARE(monitor.exitCode(), 128 + SIGTERM);
    QVERIFY(sim.stop());
}

// Same fleet, but the monitor writes its page to a file instead of serving it, and the test reads
// that file on each poll.
void TestMonitorE2e::textFileFollowsTheScans()
{
    ApSimProcess sim;
    QString error;
    QVERIFY2(sim.start(config(), {}, &error), qPrintable(error));
    // The file lives in a folder of its own, so the later listing sees only what the monitor left
    // there.
    const QString path = QDir(m_tmp.path()).filePath(QStringLiteral("textfile/tavrinel.prom"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));

    QProcess monitor;
    monitor.setProcessEnvironment(cleanEnvironment());
    monitor.setStandardInputFile(QProcess::nullDevice());
    monitor.start(m_program,
        { QStringLiteral("monitor"), QStringLiteral("--textfile"), path, QStringLiteral("--interval"),
            QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("1"),
            QStringLiteral("--interface"), QStringLiteral("tvt") });
    QVERIFY(monitor.waitForStarted(10000));

    QByteArray page;
    // The file may not exist yet, so an open failure just means trying again. Each up line is
    // matched with its trailing newline, so a longer value cannot pass for 1. V2's firmware_latest
    // line is checked last, since version-1 identity arrives after the list.
    const bool written = waitFor(
        [&]() {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            page = file.readAll();
            for (MAC mac : Fleet) {
                if (!page.contains("tavrinel_device_up{mac=\"" + text(mac).toLatin1() + "\"} 1\n"))
                    return false;
            }
            return page.contains("tavrinel_device_firmware_latest{mac=\"" + text(V2).toLatin1() + "\"} 0\n");
        },
        WaitMs);
    // On failure the message is the last content read from the file.
    QVERIFY2(written, page.constData());
    // Only the file itself in its folder: the temporary files are renamed over it.
    QCOMPARE(
        QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { QStringLiteral("tavrinel.prom") });
    // The same promtool check as for the served page, run on the last file content read.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(m_promtool, { QStringLiteral("check"), QStringLiteral("metrics") });
    QVERIFY(check.waitForStarted());
    check.write(page);
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());

    stopProcess(monitor);
    // Exit code 143 as in the served case; the exit status itself is not compared here.
    QCOMPARE(monitor.exitCode(), 128 + SIGTERM);
    const QString monitorErrors = QString::fromUtf8(monitor.readAllStandardError());
    // The monitor names the path it writes to on standard error, even without --verbose.
    QVERIFY2(monitorErrors.contains(QStringLiteral("Writing metrics to ") + path), qPrintable(monitorErrors));
    QVERIFY(sim.stop());
}

// QTcpServer listens on a loopback port picked by the system and keeps it until the function
// returns, so the monitor's attempt to listen on the same address fails.
void TestMonitorE2e::portTakenIsAFailure()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    QProcess monitor;
    monitor.setProcessEnvironment(cleanEnvironment());
    monitor.setStandardInputFile(QProcess::nullDevice());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
    monitor.start(m_program,
        { QStringLiteral("monitor"), QStringLiteral("--listen"), address, QStringLiteral("--interface"),
            QStringLiteral("tvt") });
    // There is no waitForStarted: waitForFinished covers both start and exit, and the monitor must
    // give up on its own within 20 s.
    QVERIFY(monitor.waitForFinished(20000));
    const QString errors = QString::fromUtf8(monitor.readAllStandardError());
    // Exit code 1, not 128 + SIGTERM, shows that the monitor ended by itself when listening
    // failed.
    QCOMPARE(monitor.exitCode(), 1);
    QVERIFY2(errors.contains(QStringLiteral("cannot listen on ") + address), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("Sanitizer")), qPrintable(errors));
}

// Runs the test class through runInNamespaces with a core application, as nothing here needs
// widgets.
int main(int argc, char *argv[])
{
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestMonitorE2e>(argc, argv, 2);
}

#include "tst_monitor.moc"
