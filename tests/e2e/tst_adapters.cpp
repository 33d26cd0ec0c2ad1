// Scanning on every adapter at once: the tool's namespace has four adapters up, three of them
// on segments with simulated devices (each segment a namespace of its own with its own apsim),
// one on an empty segment. Every device must be listed with the adapter it sits behind, and a
// request to a device must reach its segment only, from the tool's address on that segment.
//
// The number of scans of the first case is TAVRINEL_ADAPTER_SCANS (default 20); it prints
// "scans_all_listed N/M".
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "networkinterfacesmanager.h"
#include "scancycle.h"
#include "simdevices.h"
#include "version1codec.h"

#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// The tool's namespace has Segments + 1 adapters, these three plus the empty segment's, which is
// why adapter counts below compare against Segments + 1.
constexpr int Segments = 3; // with devices; one more stays empty
constexpr int JsonPerSegment = 3;
constexpr int Version1PerSegment = 2;
// Collection window of each scan in milliseconds; scanOnce waits CollectMs + 3000 = 4500 ms for
// the collected signal.
constexpr int CollectMs = 1500;
// Answers on both segments 0 and 1 (one device with two links).
constexpr MAC SharedMac = 0x028F00000001ULL;

// Segment in bits 16 and up, index in the low bits: jsonMac(1, 2) = 0x028100000001 + 0x10000 + 2 =
// 0x028100010003; the second byte keeps JSON, announcing and version-1 devices apart.
MAC jsonMac(int segment, int i)
{
    return 0x028100000001ULL + (MAC(segment) << 16) + MAC(i);
}

// One announcing device per segment, so only the segment term varies.
MAC announceMac(int segment)
{
    return 0x028300000001ULL + (MAC(segment) << 16);
}

MAC version1Mac(int segment, int i)
{
    return 0x028200000001ULL + (MAC(segment) << 16) + MAC(i);
}

// Segment 0 sits behind "tvt" and segment n behind "tvtn", so segment 2 is "tvt2", the link the
// adapter case takes down and up.
QString adapterOfSegment(int segment)
{
    return segment == 0 ? QStringLiteral("tvt") : QStringLiteral("tvt%1").arg(segment);
}

QJsonObject segmentConfig(int segment)
{
    QJsonArray devices;
    for (int i = 0; i < JsonPerSegment; ++i) {
        devices.append(device(QStringLiteral("json"), jsonMac(segment, i),
            QStringLiteral("10.%1.9.%2").arg(77 + segment).arg(i + 1)));
    }
    devices.append(device(QStringLiteral("announce"), announceMac(segment),
        QStringLiteral("10.%1.9.100").arg(77 + segment)));
    for (int i = 0; i < Version1PerSegment; ++i) {
        devices.append(device(QStringLiteral("v1"), version1Mac(segment, i), NetnsHarness::segmentAddress(segment, i),
            { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 + i } }));
    }
    // Only segments 0 and 1 carry SharedMac, so the same device answers behind both tvt and tvt1.
    if (segment < 2)
        devices.append(device(QStringLiteral("json"), SharedMac, QStringLiteral("10.77.9.200")));
    return { { QStringLiteral("seed"), 5 + segment },
        { QStringLiteral("defaults"), QJsonObject { { QStringLiteral("password"), QStringLiteral("pw") } } },
        { QStringLiteral("devices"), devices } };
}

// Every device of the segments with devices, and the adapter it must be listed with.
QMap<MAC, QString> expectedDevices()
{
    // SharedMac stays out because its adapter may be either of two and is checked apart; with 3
    // segments of 3 + 1 + 2 devices the map holds 18 entries.
    QMap<MAC, QString> expected;
    for (int segment = 0; segment < Segments; ++segment) {
        for (int i = 0; i < JsonPerSegment; ++i)
            expected.insert(jsonMac(segment, i), adapterOfSegment(segment));
        expected.insert(announceMac(segment), adapterOfSegment(segment));
        for (int i = 0; i < Version1PerSegment; ++i)
            expected.insert(version1Mac(segment, i), adapterOfSegment(segment));
    }
    return expected;
}

// QProcess::execute returns the exit code, or a negative value when ip cannot start or crashes, so
// any result but 0 counts as failure.
bool runIp(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

// A RebootSystem request naming macs, with "pw", the password every segment's apsim configuration
// sets as default.
QJsonObject reboot(const QList<MAC> &macs)
{
    QJsonArray list;
    for (MAC mac : macs)
        list.append(text(mac));
    return { { QStringLiteral("AuthPassword"), QStringLiteral("pw") },
        { QStringLiteral("Action"), QStringLiteral("RebootSystem") }, { QStringLiteral("APMACLIST"), list } };
}

} // namespace

class TestAdapters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyDeviceOfEverySegmentWithItsAdapter();
    void requestsLeaveByTheDevicesAdapterOnly();
    void adaptersThatGoAndComeBackAtTheNextScan();
    void oneAdapterModeScansOneSegment();

private:
    // The spy exists before startScan, so a collected signal that comes early is still counted;
    // false when none arrives within 4500 ms.
    bool scanOnce()
    {
        QSignalSpy collected(m_cycle, &ScanCycle::collected);
        m_cycle->startScan();
        return collected.wait(CollectMs + 3000);
    }
    // Reads the segment's apsim log at the time of the call, so counts taken before and after an
    // action can be compared.
    QVector<QJsonObject> lines(int segment, const QString &kind) const
    {
        return m_sims.at(segment)->linesWhere(QStringLiteral("kind"), kind);
    }

    QList<ApSimProcess *> m_sims;
    NetworkInterfacesManager *m_adapters = nullptr;
    CommunicationCenter *m_center = nullptr;
    DeviceList *m_list = nullptr;
    ScanCycle *m_cycle = nullptr;
};

// Fails when the harness built another number of segments than this file expects; the temporary
// manager only waits until all four links, the empty segment's included, qualify before any case
// runs.
void TestAdapters::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    QCOMPARE(NetnsHarness::segmentCount(), Segments);
    NetworkInterfacesManager adapters;
    QTRY_COMPARE(adapters.interfaceCount(), Segments + 1); // links need a moment to run
}

// Every case starts fresh: one apsim per segment namespace, then the tool's objects. The provider
// asks the manager anew on each call, so a link taken down or up shows at the next scan.
void TestAdapters::init()
{
    for (int segment = 0; segment < Segments; ++segment) {
        auto *sim = new ApSimProcess(this);
        sim->setNamespace(NetnsHarness::segmentNamespace(segment));
        QString error;
        QVERIFY2(sim->start(segmentConfig(segment), {}, &error), qPrintable(error));
        m_sims << sim;
    }
    m_adapters = new NetworkInterfacesManager;
    m_center = new CommunicationCenter;
    m_center->setEveryAdapter(true);
    NetworkInterfacesManager *adapters = m_adapters;
    m_center->setAdapterProvider([adapters] { return adapters->qualifyingInterfaces(); });
    QVERIFY(m_center->init());
    m_center->setRepeatIntervalMs(300);
    m_list = new DeviceList(m_center, nullptr);
    // Passes the version-1 identities the center learns on to the list.
    connect(m_center, &CommunicationCenter::updateCSIDSvn, m_list, &DeviceList::onUpdateCSIDSvn);
    m_cycle = new ScanCycle(m_center, m_list);
    m_cycle->setCollectIntervalMs(CollectMs);
    // Ten minutes between automatic rescans keeps them out of every case, so only scanOnce starts
    // scans.
    m_cycle->setRescanIntervalMs(600000);
}

// Objects that were given another one in their constructor go first: the cycle and the list before
// the center, and the center, whose provider reads the manager, before the manager.
void TestAdapters::cleanup()
{
    delete m_cycle;
    delete m_list;
    delete m_center;
    delete m_adapters;
    m_cycle = nullptr;
    m_list = nullptr;
    m_center = nullptr;
    m_adapters = nullptr;
    bool clean = true;
    for (ApSimProcess *sim : qAsConst(m_sims)) {
        // stop() is evaluated before &&, so every apsim is stopped even after an earlier one ended
        // unclean.
        clean = sim->stop() && clean;
        if (QTest::currentTestFailed())
            qWarning("apsim output:\n%s", qPrintable(sim->output()));
        delete sim;
    }
    // When init failed before the first apsim started, no sim was kept and no clean check is made.
    const bool started = !m_sims.isEmpty();
    m_sims.clear();
    if (started)
        QVERIFY2(clean, "an apsim did not end cleanly (crash or sanitizer report)");
}

void TestAdapters::everyDeviceOfEverySegmentWithItsAdapter()
{
    // The variable's value is raised to at least 1, so 0 or a non-number still runs one scan;
    // unset gives 20.
    const int scans = qEnvironmentVariableIsSet("TAVRINEL_ADAPTER_SCANS")
        ? qMax(1, qEnvironmentVariableIntValue("TAVRINEL_ADAPTER_SCANS"))
        : 20;
    const QMap<MAC, QString> expected = expectedDevices();
    int allListed = 0;
    QStringList misses;
    for (int scan = 0; scan < scans; ++scan) {
        QVERIFY(scanOnce());
        // Every scan must use all four adapters, the empty segment's included.
        QCOMPARE(m_center->scanAdapters().size(), Segments + 1);
        bool all = true;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const QSharedPointer<AP> ap = m_list->ap(it.key());
            // A device absent from one scan is noted and counts against that scan only; the ratio
            // below decides whether the case fails.
            if (!ap) {
                all = false;
                misses << QStringLiteral("scan %1: %2 missing").arg(scan).arg(text(it.key()));
                continue;
            }
            // A wrong adapter is a fault, never a miss.
            QCOMPARE(ap->info().adapter, it.value());
        }
        // The device with two links is one entry, on one of its adapters.
        QVERIFY(m_list->ap(SharedMac));
        const QString shared = m_list->ap(SharedMac)->info().adapter;
        QVERIFY2(shared == adapterOfSegment(0) || shared == adapterOfSegment(1), qPrintable(shared));
        QCOMPARE(m_list->entries().size(), m_list->count());
        if (all) {
            // 18 expected devices plus SharedMac once gives 19 entries, which also shows the
            // device with two links is not listed twice.
            QCOMPARE(m_list->count(), expected.size() + 1);
            ++allListed;
        }
    }
    qInfo("scans_all_listed %d/%d", allListed, scans);
    if (!misses.isEmpty())
        qInfo("%s", qPrintable(misses.join(QLatin1Char('\n'))));
    // At least 95 % of scans must list everything: with 20 scans, allListed * 20 >= 380 needs 19,
    // so one miss is tolerated.
    QVERIFY2(allListed * 20 >= scans * 19, qPrintable(QStringLiteral("%1/%2").arg(allListed).arg(scans)));

    // Each segment got every round's probe and Discover from the tool's address on it.
    const int rounds = m_center->scanDiagnostics().rounds;
    // One JSON probe per adapter per round, the empty segment's adapter included: with 3 rounds,
    // for instance, 12 probes.
    QCOMPARE(m_center->scanDiagnostics().jsonProbesSent, rounds * (Segments + 1));
    for (int segment = 0; segment < Segments; ++segment) {
        const QVector<QJsonObject> probes = lines(segment, QStringLiteral("probe"));
        // Each segment's apsim must have logged at least scans × rounds probes, each from the
        // tool's own address on that segment, which shows the probe left by that segment's
        // adapter.
        QVERIFY(probes.size() >= scans * rounds);
        for (const QJsonObject &probe : probes)
            QCOMPARE(probe.value(QStringLiteral("from")).toString(), NetnsHarness::segmentToolAddress(segment));
        QVERIFY(lines(segment, QStringLiteral("discover")).size() >= scans * rounds);
    }
}

void TestAdapters::requestsLeaveByTheDevicesAdapterOnly()
{
    QVERIFY(scanOnce());
    // Identity queries to version-1 devices continue after the scan; waiting until none is
    // awaited, then 300 ms more, lets the baseline below count only the command sent later.
    QTRY_VERIFY_WITH_TIMEOUT(m_list->awaitingIdentity().isEmpty(), 5000);
    QTest::qWait(300);
    const int queriesBefore[Segments] = { lines(0, QStringLiteral("query-csid")).size(),
        lines(1, QStringLiteral("query-csid")).size(), lines(2, QStringLiteral("query-csid")).size() };
    for (int segment = 0; segment < Segments; ++segment)
        QCOMPARE(lines(segment, QStringLiteral("request")).size(), 0);

    // One device of segment 1.
    QSignalSpy written(m_center, &CommunicationCenter::requestWritten);
    quint64 id = 0;
    // One MAC of segment 1: only segment 1's apsim may log the request.
    QVERIFY(m_center->sendJson(reboot({ jsonMac(1, 0) }), &id));
    QTRY_COMPARE(lines(1, QStringLiteral("request")).size(), 1);
    const QJsonObject one = lines(1, QStringLiteral("request")).first();
    QCOMPARE(one.value(QStringLiteral("from")).toString(), NetnsHarness::segmentToolAddress(1));
    QCOMPARE(one.value(QStringLiteral("json")).toObject().value(QStringLiteral("APMACLIST")).toArray(),
        QJsonArray { text(jsonMac(1, 0)) });

    // Two devices of segments 0 and 2 in one request: each segment gets its own copy, naming
    // its own device only; the caller sees one send, complete.
    quint64 batchId = 0;
    QVERIFY(m_center->sendJson(reboot({ jsonMac(0, 1), jsonMac(2, 1) }), &batchId));
    QTRY_COMPARE(lines(0, QStringLiteral("request")).size(), 1);
    QTRY_COMPARE(lines(2, QStringLiteral("request")).size(), 1);
    for (int segment : { 0, 2 }) {
        const QJsonObject request = lines(segment, QStringLiteral("request")).first();
        QCOMPARE(request.value(QStringLiteral("from")).toString(), NetnsHarness::segmentToolAddress(segment));
        QCOMPARE(request.value(QStringLiteral("json")).toObject().value(QStringLiteral("APMACLIST")).toArray(),
            QJsonArray { text(jsonMac(segment, 1)) });
    }
    // One requestWritten per send: the batch split over two segments is still reported once, so
    // the ids arrive as id then batchId, the last with success true.
    QTRY_VERIFY(!written.isEmpty() && written.last().at(0).toULongLong() == batchId);
    QCOMPARE(written.last().at(1).toBool(), true);
    QList<quint64> reported;
    for (const QList<QVariant> &signal : qAsConst(written))
        reported << signal.at(0).toULongLong();
    QCOMPARE(reported, QList<quint64>({ id, batchId }));

    // A version-1 command to a device of segment 2 goes there only.
    QVERIFY(m_center->sendCommand(
        QHostAddress(NetnsHarness::segmentAddress(2, 0)), Version1Codec::QueryCsid));
    // Sent by address to segmentAddress(2, 0), the first version-1 device of segment 2; the count
    // must grow by exactly one there.
    QTRY_COMPARE(lines(2, QStringLiteral("query-csid")).size(), queriesBefore[2] + 1);
    QTest::qWait(500); // anything that went astray has arrived by now
    QCOMPARE(lines(0, QStringLiteral("query-csid")).size(), queriesBefore[0]);
    QCOMPARE(lines(1, QStringLiteral("query-csid")).size(), queriesBefore[1]);
    QCOMPARE(lines(2, QStringLiteral("query-csid")).last().value(QStringLiteral("from")).toString(),
        NetnsHarness::segmentToolAddress(2));
    // The version-1 command adds no JSON request anywhere: each segment still has exactly the one
    // from above.
    QCOMPARE(lines(0, QStringLiteral("request")).size(), 1);
    QCOMPARE(lines(1, QStringLiteral("request")).size(), 1);
    QCOMPARE(lines(2, QStringLiteral("request")).size(), 1);
}

// With tvt2 down the manager reports 3 qualifying adapters, and the next scan drops segment 2's
// devices while the other segments' stay; back up, segment 2's devices return behind tvt2.
void TestAdapters::adaptersThatGoAndComeBackAtTheNextScan()
{
    QVERIFY(scanOnce());
    QVERIFY(m_list->contains(jsonMac(2, 0)));
    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvt2"), QStringLiteral("down") }));
    QTRY_COMPARE(m_adapters->interfaceCount(), Segments);
    QVERIFY(scanOnce());
    QCOMPARE(m_center->scanAdapters().size(), Segments);
    QVERIFY(!m_list->contains(jsonMac(2, 0)));
    QVERIFY(!m_list->contains(version1Mac(2, 0)));
    QVERIFY(m_list->contains(jsonMac(1, 0)));
    QVERIFY(m_list->contains(version1Mac(0, 0)));

    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvt2"), QStringLiteral("up") }));
    QTRY_COMPARE(m_adapters->interfaceCount(), Segments + 1);
    QVERIFY(scanOnce());
    QCOMPARE(m_center->scanAdapters().size(), Segments + 1);
    QVERIFY(m_list->contains(jsonMac(2, 0)));
    QVERIFY(m_list->contains(version1Mac(2, 1)));
    QCOMPARE(m_list->ap(jsonMac(2, 0))->info().adapter, adapterOfSegment(2));
}

void TestAdapters::oneAdapterModeScansOneSegment()
{
    // With the setting off the system chooses the adapter (here the one multicast is routed
    // through, tvt), as the tool always did.
    m_center->setEveryAdapter(false);
    QVERIFY(scanOnce());
    // In this mode the center names no scan adapter of its own.
    QVERIFY(m_center->scanAdapters().isEmpty());
    QVERIFY(m_list->contains(jsonMac(0, 0)));
    QVERIFY(!m_list->contains(jsonMac(1, 0)));
    QVERIFY(!m_list->contains(jsonMac(2, 0)));
    // Segment 1's apsim received no probe at all, not just no listing.
    QCOMPARE(lines(1, QStringLiteral("probe")).size(), 0);
}

int main(int argc, char *argv[])
{
    // Passes Version1PerSegment as the count of extra device addresses and Segments as the count
    // of extra segments the harness builds.
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestAdapters>(argc, argv, Version1PerSegment, Segments);
}

#include "tst_adapters.moc"
