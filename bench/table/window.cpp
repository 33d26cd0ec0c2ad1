// The real main window (offscreen, with the application's style sheet) against simulated access
// points, inside network namespaces of its own (needs root). Prints:
//   rebuild_ms_N               median collect pass with N listed devices: from the collect
//                              timer's event (before ScanCycle::aboutToCollect) to after the
//                              window's handler of ScanCycle::collected
//   sort_ms_1000               median header-click sort of the window's 1000 rows
//   rss_mb_1000                resident memory with 1000 devices listed
//   rss_growth_pct_R_rescans   resident memory growth over R automatic rescans of 200 devices
//                              (collect and rescan periods shortened), against the memory after
//                              the first rescans
//   max_stall_ms_v1_500        largest gap between the ticks of a 1 ms timer from the click on
//                              "Scan Devices" to the last CSID reply, 500 version-1 devices
#include "apsimprocess.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "mainwidget.h"
#include "metatypes.h"
#include "netnsharness.h"
#include "networkinterfacesmanager.h"
#include "resourceinit.h"
#include "scancycle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace norvex::regist;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1.0;
}

// Keeps the event loop running for ms, or until done() holds.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // Sleeps until something happens (the window's own timers wake it at the latest).
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Times every collect pass of the window: the pass starts with the cycle's timer event (an
// event filter sees it before the cycle does) and ends after the window has shown the list.
class PassTimer : public QObject
{
public:
    PassTimer(MainWidget *window)
        : m_window(window)
    {
        m_clock.start();
        window->scanCycle()->installEventFilter(this);
        // Connected after the window's own handler, so it runs after it.
        connect(window->scanCycle(), &ScanCycle::collected, this, [this] {
            const double ms = (m_clock.nsecsElapsed() - m_startNs) / 1e6;
            const double cpuMs = double(std::clock() - m_startCpu) * 1000.0 / CLOCKS_PER_SEC;
            ++m_passes;
            if (m_window->tableView()->model()->rowCount() != m_expectedRows)
                return;
            m_ms.push_back(ms);
            m_cpuMs.push_back(cpuMs);
            if (!m_measurePaint)
                return;
            QElapsedTimer paint;
            paint.start();
            m_window->tableView()->viewport()->repaint();
            m_paintMs.push_back(paint.nsecsElapsed() / 1e6);
        });
    }

    // measurePaint: repaint the table after each pass and time that too (not for the stall
    // figure, where the extra paint would count as a stall of the window's own).
    void reset(int expectedRows, bool measurePaint = true)
    {
        m_measurePaint = measurePaint;
        m_expectedRows = expectedRows;
        m_passes = 0;
        m_ms.clear();
        m_cpuMs.clear();
        m_paintMs.clear();
    }
    int passes() const { return m_passes; }
    int fullPasses() const { return int(m_ms.size()); }
    std::vector<double> ms() const { return m_ms; }
    std::vector<double> cpuMs() const { return m_cpuMs; }
    std::vector<double> paintMs() const { return m_paintMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            m_startNs = m_clock.nsecsElapsed();
            m_startCpu = std::clock();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWidget *m_window;
    QElapsedTimer m_clock;
    qint64 m_startNs = 0;
    std::clock_t m_startCpu = 0;
    int m_expectedRows = 0;
    bool m_measurePaint = true;
    int m_passes = 0;
    std::vector<double> m_ms;
    std::vector<double> m_cpuMs;
    std::vector<double> m_paintMs;
};

class Bench
{
public:
    explicit Bench(QTextStream &out)
        : m_out(out)
    {
    }
    ~Bench()
    {
        stopSim();
        if (m_window)
            m_window->close(); // stops the web server it started
        delete m_window;
    }

    bool setUp();
    bool rebuild(int devices, int rounds, bool sortToo);
    bool rescans(int rescans);
    bool version1Stall(int devices);

private:
    bool startSim(const QJsonObject &generate, int spreadMs);
    void stopSim();
    bool clickScan();
    void print(const QString &name, double value)
    {
        m_out << name << ": " << QString::number(value, 'f', 2) << '\n';
        m_out.flush();
    }

    QTextStream &m_out;
    MainWidget *m_window = nullptr;
    PassTimer *m_passes = nullptr;
    std::unique_ptr<ApSimProcess> m_sim;
};

bool Bench::setUp()
{
    QFile sheet(QStringLiteral(":/razeZI.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    m_window = new MainWidget;
    m_window->resize(1280, 800);
    m_window->show();
    m_passes = new PassTimer(m_window);
    // The adapter watch finds the namespace's adapter, and the sockets settle on it.
    if (!waitUntil([this] { return m_window->networkManager()->currentInterface().isValid(); }, 10000)) {
        m_out << "window: no network adapter in the tool namespace\n";
        return false;
    }
    waitUntil([] { return false; }, 1300);
    return true;
}

bool Bench::startSim(const QJsonObject &generate, int spreadMs)
{
    stopSim();
    m_sim = std::make_unique<ApSimProcess>();
    QString error;
    const QJsonObject config { { QStringLiteral("spreadMs"), spreadMs },
        { QStringLiteral("generate"), generate } };
    if (!m_sim->start(config, {}, &error)) {
        m_out << "window: apsim failed: " << error << '\n';
        return false;
    }
    return true;
}

void Bench::stopSim()
{
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
}

bool Bench::clickScan()
{
    auto *scan = m_window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"));
    if (!scan || !scan->isEnabled())
        return false;
    scan->click();
    return m_window->scanCycle()->isCollecting();
}

bool Bench::rebuild(int devices, int rounds, bool sortToo)
{
    if (!startSim({ { QStringLiteral("json"), devices } }, 300))
        return false;
    ScanCycle *cycle = m_window->scanCycle();
    cycle->setCollectIntervalMs(1200);
    cycle->setRescanIntervalMs(50);
    m_passes->reset(devices);
    if (!clickScan())
        return false;
    // The user's pass, then automatic rescans.
    const bool done = waitUntil([&] { return m_passes->fullPasses() >= rounds; }, rounds * 4000 + 10000);
    cycle->stop();
    const QString n = QString::number(devices);
    if (!done) {
        m_out << "rebuild_ms_" << n << ": only " << m_passes->fullPasses() << " of " << m_passes->passes()
              << " passes listed all devices\n";
        return false;
    }
    print(QStringLiteral("rebuild_ms_") + n, median(m_passes->ms()));
    const std::vector<double> passMs = m_passes->ms();
    print(QStringLiteral("rebuild_max_ms_") + n, *std::max_element(passMs.begin(), passMs.end()));
    print(QStringLiteral("rebuild_cpu_ms_") + n, median(m_passes->cpuMs()));
    print(QStringLiteral("repaint_after_rebuild_ms_") + n, median(m_passes->paintMs()));
    if (!sortToo)
        return true;

    print(QStringLiteral("rss_mb_") + n, rssMb());
    DeviceTableView *table = m_window->tableView();
    std::vector<double> sortMs;
    const int columns[]
        = { DeviceTableModel::IpColumn, DeviceTableModel::ChannelColumn, DeviceTableModel::NameColumn,
              DeviceTableModel::MacColumn, DeviceTableModel::InfoColumn, DeviceTableModel::ClientColumn };
    QElapsedTimer clock;
    for (int round = 0; round < 2 * int(std::size(columns)); ++round) {
        const int column = columns[round % std::size(columns)];
        clock.start();
        emit table->horizontalHeader()->sectionClicked(column);
        sortMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    // The ID cells read 1..n from the top.
    const QAbstractItemModel *rows = table->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, DeviceTableModel::IdColumn).data().toString() != QString::number(row + 1)) {
            m_out << "sort: row " << row << " is numbered wrongly\n";
            return false;
        }
    }
    print(QStringLiteral("sort_ms_") + n, median(sortMs));
    print(QStringLiteral("sort_max_ms_") + n, *std::max_element(sortMs.begin(), sortMs.end()));
    return true;
}

bool Bench::rescans(int rescans)
{
    // 200 devices of every kind; two version-1 ones, whose CSID queries (110 ms apart) must be
    // through before the next pass.
    // A pass must outlast them (and the answers' spread) or the next scan leaves late.
    constexpr int devices = 200;
    if (!startSim({ { QStringLiteral("json"), 195 }, { QStringLiteral("announce"), 3 },
                      { QStringLiteral("v1"), 2 } },
            50))
        return false;
    ScanCycle *cycle = m_window->scanCycle();
    cycle->setCollectIntervalMs(500);
    cycle->setRescanIntervalMs(50);
    m_passes->reset(devices);
    if (!clickScan())
        return false;
    constexpr int warmUp = 20;
    if (!waitUntil([&] { return m_passes->passes() >= warmUp; }, warmUp * 3000)) {
        m_out << "rescans: the cycle stalled during warm-up\n";
        return false;
    }
    const double before = rssMb();
    const bool done = waitUntil([&] { return m_passes->passes() >= warmUp + rescans; }, rescans * 3000);
    cycle->stop();
    const double after = rssMb();
    if (!done) {
        m_out << "rescans: only " << m_passes->passes() - warmUp << " rescans\n";
        return false;
    }
    const QString r = QString::number(rescans);
    m_out << "rescans_listing_all_" << devices << ": " << m_passes->fullPasses() << '/' << m_passes->passes()
          << '\n';
    print(QStringLiteral("rss_mb_before_") + r + QStringLiteral("_rescans"), before);
    print(QStringLiteral("rss_mb_after_") + r + QStringLiteral("_rescans"), after);
    print(QStringLiteral("rss_growth_pct_") + r + QStringLiteral("_rescans"),
        (after - before) * 100.0 / before);
    m_out << "rows_after_rescans: " << m_window->tableView()->model()->rowCount() << ", listed "
          << m_window->deviceList()->count() << ", remembered devices "
          << m_window->deviceList()->rememberedCount() << '\n';
    print(QStringLiteral("rescan_pass_ms_200"), median(m_passes->ms()));
    return true;
}

bool Bench::version1Stall(int devices)
{
    if (!startSim({ { QStringLiteral("v1"), devices } }, 50))
        return false;
    ScanCycle *cycle = m_window->scanCycle();
    cycle->setCollectIntervalMs(3000);
    cycle->setRescanIntervalMs(10 * 60 * 1000);
    m_passes->reset(devices, false);
    DeviceList *list = m_window->deviceList();
    int identities = 0;
    const QMetaObject::Connection counting
        = QObject::connect(list, &DeviceList::firmwareIdentityChanged, [&] { ++identities; });
    bool allKnown = false;
    auto everyIdentityKnown = [&] {
        if (list->count() != devices || identities < devices)
            return false;
        for (const DeviceList::Entry &entry : list->entries()) {
            if (entry.ap->info().csid.isEmpty())
                return false;
        }
        return true;
    };

    QElapsedTimer clock;
    qint64 lastTickNs = 0;
    qint64 maxStallNs = 0;
    qint64 maxStallAtNs = 0;
    qint64 clickNs = 0;
    // Processor time this process spent between two ticks: the window's own work, without the
    // waits for a core on a busy machine.
    std::clock_t lastTickCpu = std::clock();
    double maxBusyMs = 0.0;
    const bool verbose = qEnvironmentVariableIsSet("TAVRINEL_BENCH_VERBOSE");
    qint64 collectedNs = 0;
    const QMetaObject::Connection collecting
        = QObject::connect(cycle, &ScanCycle::collected, [&] { collectedNs = clock.nsecsElapsed(); });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const std::clock_t cpuNow = std::clock();
        const double cpuMs = double(cpuNow - lastTickCpu) * 1000.0 / CLOCKS_PER_SEC;
        lastTickCpu = cpuNow;
        maxBusyMs = std::max(maxBusyMs, cpuMs);
        if (verbose && now - lastTickNs > 20000000)
            m_out << "  stall " << (now - lastTickNs) / 1e6 << " ms (" << cpuMs << " ms processor time) at "
                  << (lastTickNs - clickNs) / 1e6 << " ms\n";
        if (now - lastTickNs > maxStallNs) {
            maxStallNs = now - lastTickNs;
            maxStallAtNs = lastTickNs;
        }
        lastTickNs = now;
    });
    clock.start();
    ticker.start();
    // The same measure over an idle second first: the noise of this machine.
    waitUntil([] { return false; }, 1000);
    const double idleStallMs = maxStallNs / 1e6;
    lastTickNs = clock.nsecsElapsed();
    lastTickCpu = std::clock();
    maxStallNs = 0;
    maxBusyMs = 0.0;
    clickNs = clock.nsecsElapsed();
    if (!clickScan())
        return false;
    // QueryCsid leaves 110 ms apart: about a minute for 500 devices.
    allKnown = waitUntil(
        [&] {
            if (!everyIdentityKnown())
                return false;
            return true;
        },
        3000 + devices * 110 + 20000);
    const qint64 endNs = clock.nsecsElapsed();
    ticker.stop();
    cycle->stop();
    QObject::disconnect(counting);
    QObject::disconnect(collecting);
    maxStallNs = qMax(maxStallNs, endNs - lastTickNs);
    const QString n = QString::number(devices);
    m_out << "v1_identities_known_" << n << ": " << (allKnown ? devices : identities) << '/' << devices
          << '\n';
    print(QStringLiteral("max_stall_ms_v1_") + n, maxStallNs / 1e6);
    print(QStringLiteral("max_busy_ms_v1_") + n + QStringLiteral(" (processor time within one gap)"),
        maxBusyMs);
    print(QStringLiteral("idle_max_stall_ms (same timer, 1 s before the scan)"), idleStallMs);
    print(QStringLiteral("max_stall_began_after_ms_v1_") + n, (maxStallAtNs - clickNs) / 1e6);
    print(QStringLiteral("collected_after_ms_v1_") + n, (collectedNs - clickNs) / 1e6);
    print(QStringLiteral("last_csid_after_ms_v1_") + n, (endNs - clickNs) / 1e6);
    return allKnown;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Collect passes per figure."),
        QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption rescansOpt(QStringLiteral("rescans"),
        QStringLiteral("Automatic rescans for the memory figure."), QStringLiteral("N"),
        QStringLiteral("300"));
    const QCommandLineOption v1Opt(QStringLiteral("v1"),
        QStringLiteral("Version-1 devices for the stall figure."), QStringLiteral("N"),
        QStringLiteral("500"));
    const QCommandLineOption v1OnlyOpt(QStringLiteral("v1-only"), QStringLiteral("Only the stall figure."));
    parser.addOptions({ roundsOpt, rescansOpt, v1Opt, v1OnlyOpt });
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());
    const int rescans = qMax(1, parser.value(rescansOpt).toInt());
    const int v1 = qBound(1, parser.value(v1Opt).toInt(), 5000);

    if (const int code = NetnsHarness::enterForBenchmark("window", v1); code != -1)
        return code;
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    registerModelMetaTypes();

    Bench bench(out);
    bool ok = bench.setUp();
    if (!parser.isSet(v1OnlyOpt)) {
        ok = ok && bench.rebuild(100, rounds, false);
        ok = ok && bench.rebuild(1000, rounds, true);
        ok = ok && bench.rescans(rescans);
    }
    ok = ok && bench.version1Stall(v1);
    return ok ? 0 : 1;
}
