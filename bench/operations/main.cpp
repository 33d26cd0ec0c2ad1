// The real main window (offscreen) running batch operations against D simulated devices of each
// protocol (default 500): first a batch upgrade of the version-1 devices (one UpgradeNotify per
// device, each answered by an UpgradeAck), then a batch reboot of the JSON devices (one request,
// D replies). Prints the longest stall of the event loop during the upgrade, measured with a
// 1 ms timer that records the largest interval between its ticks, and how many devices timed
// out although apsim answered every one.
#include "ap.h"
#include "apsimprocess.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "mainwidget.h"
#include "netnsharness.h"
#include "networkinterfacesmanager.h"
#include "resourceinit.h"
#include "scancycle.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

using namespace norvex::regist;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// The same password is given to apsim as every device's default and, further down, to the device
// list and the settings, so the window's requests match what the simulated devices expect.
const QString Password = QStringLiteral("bench-ops-2290");
// The CSIDs in these two file names match the ones given to the version-1 and JSON devices below
// (RQT203A and RQT205A).
const QString V1File = QStringLiteral("B_RQT203A_a_b_c_d_e_V1.0.950_f_g_Stable.web");
const QString JsonFile = QStringLiteral("B_RQT205A_a_b_c_d_e_V1.0.500_f_g_Stable.web");

// Runs the event loop until test() holds or timeoutMs have passed.
bool runUntil(const std::function<bool()> &test, int timeoutMs)
{
    // The test is checked before any events are processed, so a condition that already holds
    // returns true at once; the timeout is checked only between rounds, so a long round can
    // overshoot it.
    QElapsedTimer timer;
    timer.start();
    while (!test()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each round processes events for at most 5 ms and then checks the condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The largest gap between the ticks of a 1 ms timer.
class StallMeter
{
public:
    StallMeter()
    {
        // A coarse timer could merge or delay ticks by several milliseconds, which would show up
        // as false stalls.
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        // Times are nanoseconds from this clock; m_last is reset to 0, so the first tick's gap is
        // measured from start().
        m_clock.start();
        m_last = 0;
        m_max = 0;
        m_maxAt = 0;
        m_ticker.start();
    }
    // When the longest stall began, in ms after start().
    double worstAtMs() const { return double(m_maxAt) / 1e6; }
    double stopMs()
    {
        // The final tick() runs after the timer stops, so a stall still going on when the phase
        // ends is counted up to now.
        m_ticker.stop();
        tick();
        return double(m_max) / 1e6;
    }

private:
    // Example: ticks at 1.0, 2.0 and 45.0 ms give m_max 43 ms and m_maxAt 2.0 ms, the last tick
    // before the gap.
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_max) {
            m_max = now - m_last;
            m_maxAt = m_last;
        }
        m_last = now;
    }
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_max = 0;
    qint64 m_maxAt = 0;
};

// One counter per kind of ActionResult: Success, Timeout, and everything else.
struct Tally
{
    int success = 0;
    int timeout = 0;
    int other = 0;
    int total() const { return success + timeout + other; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption devicesOpt(QStringLiteral("devices"),
        QStringLiteral("Devices of each protocol."), QStringLiteral("D"), QStringLiteral("500"));
    parser.addOption(devicesOpt);
    parser.process(app);
    // A value that is not a number converts to 0 and is rejected by the range check below.
    const int devices = parser.value(devicesOpt).toInt();
    if (devices <= 0 || devices > 2000) {
        out << "operations: --devices takes 1..2000\n";
        return 2;
    }

    // -1 means carry on in this process; any other value is returned as the program's exit code.
    if (const int code = NetnsHarness::enterForBenchmark("operations", devices); code != -1)
        return code;
    // Test mode keeps the settings and data this run writes away from the user's own locations.
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    BaseDialog::setDefaultAnswer(1);

    // Devices: D version-1 devices one firmware behind, D JSON devices on the newest one.
    QJsonArray list;
    // Both kinds get consecutive MACs under different prefixes, so they never collide within the
    // 2000-device limit. The JSON address puts i / 250 in the third octet and i % 250 + 1 in the
    // fourth, e.g. i = 251 gives 10.81.1.2.
    for (int i = 0; i < devices; ++i) {
        list.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("v1") },
            { QStringLiteral("mac"),
                macToString(0x024000000000ULL + quint64(i) + 1, QStringLiteral(":"), true) },
            { QStringLiteral("ip"), NetnsHarness::version1Address(i) },
            { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } });
        list.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("json") },
            { QStringLiteral("mac"),
                macToString(0x025000000000ULL + quint64(i) + 1, QStringLiteral(":"), true) },
            { QStringLiteral("ip"), QStringLiteral("10.81.%1.%2").arg(i / 250).arg(i % 250 + 1) },
            { QStringLiteral("csid"), QStringLiteral("RQT205A") }, { QStringLiteral("svn"), 500 } });
    }
    ApSimProcess sim;
    QString error;
    const QJsonObject config { { QStringLiteral("spreadMs"), 1000 },
        { QStringLiteral("defaults"),
            QJsonObject { { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), 60000 } } },
        { QStringLiteral("devices"), list } };
    if (!sim.start(config, {}, &error)) {
        out << "operations: apsim failed: " << error << '\n';
        return 1;
    }

    MainWidget window;
    // The files go into the window's firmware folder, which the web server hands out; the
    // devices download them after their acknowledgement. Removed again at the end.
    QStringList written;
    for (const QString &name : { V1File, JsonFile }) {
        // The files are written before the window is shown and the scan starts.
        QFile file(window.firmwareManager()->firmwareDir().filePath(name));
        // If open fails, the write is not attempted. Each file holds its own name repeated 2000
        // times.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(name.toUtf8()).repeated(2000)) <= 0) {
            out << "operations: cannot write " << file.fileName() << '\n';
            return 1;
        }
        written << file.fileName();
    }
    struct Cleanup
    {
        QStringList files;
        // Runs on every return after this point, including the early error returns.
        ~Cleanup()
        {
            for (const QString &path : qAsConst(files))
                QFile::remove(path);
        }
    } cleanup { written };
    window.scanCycle()->setCollectIntervalMs(4000);
    // One hour, so no automatic rescan starts during the measured phases.
    window.scanCycle()->setRescanIntervalMs(3600 * 1000);
    window.resize(1200, 760);
    window.show();
    if (!runUntil([&] { return window.networkManager()->currentInterface().isValid(); }, 10000)) {
        out << "operations: no network adapter in the namespace\n";
        return 1;
    }
    // A condition that never holds makes this a fixed 1.3 s pause.
    runUntil([] { return false; }, 1300);

    bool collected = false;
    // Connected before the click so the signal cannot be missed.
    QObject::connect(window.scanCycle(), &ScanCycle::collected, [&] { collected = true; });
    window.findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
    DeviceList *deviceList = window.deviceList();
    // Counts only non-JSON devices whose CSID is already known, i.e. those whose firmware query
    // was answered.
    auto version1Known = [&] {
        int known = 0;
        for (const QSharedPointer<AP> &ap : deviceList->currentAps()) {
            if (!ap->info().jsonProtocol && ap->info().csid == QLatin1String("RQT203A"))
                ++known;
        }
        return known;
    };
    runUntil([&] { return collected; }, 15000);
    // The center paces unicast commands (CommunicationCenter::UnicastGapMs): D firmware queries
    // take D * 110 ms.
    runUntil([&] { return version1Known() == devices; }, devices * CommunicationCenter::UnicastGapMs + 20000);
    // The completion checks below compare against these listed counts, not D, so devices that were
    // never listed do not hold up a phase.
    int listedJson = 0;
    int listedV1 = 0;
    for (const QSharedPointer<AP> &ap : deviceList->currentAps())
        (ap->info().jsonProtocol ? listedJson : listedV1)++;
    out << "listed: " << listedJson << " JSON, " << listedV1 << " version-1 (" << version1Known()
        << " with their firmware known) of " << devices << " each\n";

    QHash<MAC, ActionResult> results;
    Tally upgrade;
    Tally reboot;
    // Only devices listed at this moment are connected; any listed later report nothing here.
    for (const QSharedPointer<AP> &ap : deviceList->currentAps()) {
        QObject::connect(ap.data(), &AP::endAction, [&](MAC mac, APAction action, ActionResult res) {
            // Any action other than RemoteUpgradeFW is counted under reboot.
            Tally &tally = action == RemoteUpgradeFW ? upgrade : reboot;
            // A second result is warned about but still counted, and it replaces the first in
            // results.
            if (results.contains(mac))
                qWarning("second result for a device: action %d result %d", int(action), int(res));
            results.insert(mac, res);
            if (res == Success)
                ++tally.success;
            else if (res == Timeout)
                ++tally.timeout;
            else
                ++tally.other;
        });
    }
    // All setup happens before the meter starts, so its work counts in no stall figure.
    deviceList->setPasswordOfAll(Password);
    window.findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"))->click();
    window.settingWidget()->setManagePassword(Password);

    // Idle baseline: the same timer over a second without traffic.
    StallMeter meter;
    meter.start();
    runUntil([] { return false; }, 1000);
    const double idleMs = meter.stopMs();

    // The version-1 batch upgrade. The click runs the whole slot, so its time counts as a stall.
    meter.start();
    QElapsedTimer phase;
    phase.start();
    // Queued rather than called directly, so the click runs inside runUntil while the meter is
    // ticking; its whole duration then shows up as one gap.
    QTimer::singleShot(
        0, [&] { window.findChild<QPushButton *>(QStringLiteral("pushButton_update"))->click(); });
    qint64 clickReturnedMs = -1;
    // This timer can only fire once the click slot has returned on the same thread, so it records
    // when the event loop got control back.
    QTimer::singleShot(1, [&] { clickReturnedMs = phase.elapsed(); });
    // listedV1 > 0 keeps an empty list from counting as done; the timeout allows one paced send
    // per device plus one reply timeout plus 10 s.
    const bool upgradeDone = runUntil([&] { return upgrade.total() >= listedV1 && listedV1 > 0; },
        listedV1 * CommunicationCenter::UnicastGapMs + AP::replyTimeoutMs() + 10000);
    const qint64 upgradeMs = phase.elapsed();
    const double upgradeStallMs = meter.stopMs();
    // Read after stopMs(), which includes the final gap up to the stop.
    const double upgradeStallAtMs = meter.worstAtMs();
    runUntil([] { return false; }, 500);
    const int notices = sim.linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify")).size();
    int acks = 0;
    for (const QJsonObject &line : sim.linesWhere(QStringLiteral("event"), QStringLiteral("reply"))) {
        // Only replies whose command field is 0x38 are counted as acks.
        if (line.value(QStringLiteral("command")).toInt() == 0x38)
            ++acks;
    }

    // The JSON batch reboot: one request, every device answers.
    meter.start();
    phase.restart();
    QTimer::singleShot(
        0, [&] { window.findChild<QPushButton *>(QStringLiteral("pushButton_reboot"))->click(); });
    // The reboot is one request, so the timeout has no per-device term.
    const bool rebootDone = runUntil(
        [&] { return reboot.total() >= listedJson && listedJson > 0; }, AP::replyTimeoutMs() + 15000);
    const qint64 rebootMs = phase.elapsed();
    const double rebootStallMs = meter.stopMs();
    runUntil([] { return false; }, 500);
    int rebootReplies = 0;
    for (const QJsonObject &line : sim.linesWhere(QStringLiteral("event"), QStringLiteral("reply"))) {
        if (line.value(QStringLiteral("action")).toString() == QLatin1String("RebootSystem"))
            ++rebootReplies;
    }
    int downloads = 0;
    runUntil(
        [&] {
            // Recounted from scratch on every check; only lines with ok set count. If no notices
            // were seen, the wait ends at once.
            downloads = 0;
            for (const QJsonObject &line : sim.linesWhere(QStringLiteral("event"), QStringLiteral("upgrade")))
                downloads += line.value(QStringLiteral("ok")).toBool() ? 1 : 0;
            return downloads >= notices;
        },
        30000);
    // The window is closed and apsim stopped before printing, so no figure below changes after
    // this point.
    window.close();
    sim.stop();

    out << "upgrade_v1: " << notices << " notices received by apsim, " << acks << " UpgradeAck sent; results "
        << upgrade.success << " success, " << upgrade.timeout << " timeout, " << upgrade.other << " other"
        << (upgradeDone ? "" : " (not all in)") << ", all in after " << upgradeMs
        << " ms (slot returned after " << clickReturnedMs << " ms); " << downloads
        << " devices downloaded their file\n";
    out << "reboot_json: " << rebootReplies << " replies sent by apsim; results " << reboot.success
        << " success, " << reboot.timeout << " timeout, " << reboot.other << " other"
        << (rebootDone ? "" : " (not all in)") << ", all in after " << rebootMs << " ms\n";
    out << "idle_max_stall_ms (same timer, 1 s without traffic): " << QString::number(idleMs, 'f', 1) << '\n';
    out << "max_stall_ms_reboot_json_" << devices << ": " << QString::number(rebootStallMs, 'f', 1) << '\n';
    out << "max_stall_ms_upgrade_v1_" << devices << ": " << QString::number(upgradeStallMs, 'f', 1) << '\n';
    const int timeouts = upgrade.timeout + reboot.timeout;
    out << "max_stall_upgrade_began_after_ms: " << QString::number(upgradeStallAtMs, 'f', 1) << '\n';
    out << "timeouts_batch_" << devices << ": " << timeouts << '\n';
    // Both phases must have completed as well. The exit code stays 0 whether or not the targets
    // are met.
    const bool met = upgradeStallMs < 50.0 && timeouts == 0 && upgradeDone && rebootDone;
    out << "targets (max_stall_ms_upgrade_v1 < 50, timeouts_batch 0): " << (met ? "met" : "MISSED") << '\n';
    return 0;
}
