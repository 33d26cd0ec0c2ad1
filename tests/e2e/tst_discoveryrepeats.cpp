// Discovery that survives lost replies: the scan cycle and the device list against simulated
// devices that drop a share of their replies (seeded), with the repeat rounds on and off, and
// the per-scan diagnostics the center keeps. Runs in network namespaces of its own.
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "scancycle.h"
#include "simdevices.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

constexpr int JsonDevices = 12;
constexpr int Version1Devices = 6;

MAC jsonMac(int i)
{
    return 0x026000000001ULL + MAC(i);
}

MAC version1Mac(int i)
{
    return 0x027000000001ULL + MAC(i);
}

QJsonArray fleet()
{
    QJsonArray devices;
    for (int i = 0; i < JsonDevices; ++i)
        devices.append(device(QStringLiteral("json"), jsonMac(i), QStringLiteral("10.77.9.%1").arg(i + 1)));
    for (int i = 0; i < Version1Devices; ++i) {
        devices.append(device(QStringLiteral("v1"), version1Mac(i), NetnsHarness::version1Address(i),
            { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 + i } }));
    }
    return devices;
}

QJsonObject config(const QJsonArray &devices, double drop)
{
    return { { QStringLiteral("seed"), 11 },
        { QStringLiteral("defaults"),
            QJsonObject { { QStringLiteral("faults"), QJsonObject { { QStringLiteral("drop"), drop } } } } },
        { QStringLiteral("devices"), devices } };
}

} // namespace

class TestDiscoveryRepeats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lostRepliesRecoveredByRepeats_data();
    void lostRepliesRecoveredByRepeats();
    void diagnosticsCountWhatWasSentAndHeard();

private:
    int linesOfKind(const QString &kind) const
    {
        return m_sim->linesWhere(QStringLiteral("kind"), kind).size();
    }

    ApSimProcess *m_sim = nullptr;
    CommunicationCenter *m_center = nullptr;
    DeviceList *m_list = nullptr;
    ScanCycle *m_cycle = nullptr;
};

void TestDiscoveryRepeats::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    QVERIFY(NetnsHarness::version1Addresses() >= Version1Devices);
}

void TestDiscoveryRepeats::init()
{
    m_sim = new ApSimProcess(this);
    m_center = new CommunicationCenter;
    QVERIFY(m_center->init());
    m_center->setRepeatIntervalMs(300);
    m_list = new DeviceList(m_center, nullptr);
    connect(m_center, &CommunicationCenter::updateCSIDSvn, m_list, &DeviceList::onUpdateCSIDSvn);
    m_cycle = new ScanCycle(m_center, m_list);
    m_cycle->setCollectIntervalMs(3000); // ten rounds, 300 ms apart
    m_cycle->setRescanIntervalMs(600000);
}

void TestDiscoveryRepeats::cleanup()
{
    delete m_cycle;
    delete m_list;
    delete m_center;
    m_cycle = nullptr;
    m_list = nullptr;
    m_center = nullptr;
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    if (QTest::currentTestFailed())
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    if (started)
        QVERIFY2(clean, "apsim did not end cleanly (crash or sanitizer report)");
}

void TestDiscoveryRepeats::lostRepliesRecoveredByRepeats_data()
{
    QTest::addColumn<bool>("repeats");
    QTest::newRow("repeats on") << true;
    QTest::newRow("repeats off: each frame once") << false;
}

void TestDiscoveryRepeats::lostRepliesRecoveredByRepeats()
{
    QFETCH(bool, repeats);
    QString error;
    QVERIFY2(m_sim->start(config(fleet(), 0.3), {}, &error), qPrintable(error));
    m_center->setDiscoveryRepeats(repeats);
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    m_cycle->startScan();
    QTRY_COMPARE_WITH_TIMEOUT(collected.count(), 1, 6000);

    // What went out: ten rounds within the collect period, or one.
    const int rounds = repeats ? 10 : 1;
    const ScanDiagnostics diagnostics = m_center->scanDiagnostics();
    QCOMPARE(diagnostics.rounds, rounds);
    QCOMPARE(diagnostics.jsonProbesSent, rounds);
    QCOMPARE(diagnostics.version1DiscoversSent, rounds);
    QCOMPARE(linesOfKind(QStringLiteral("probe")), rounds);
    QCOMPARE(linesOfKind(QStringLiteral("discover")), rounds);

    // A third of the replies is lost: one round misses some devices (seeded, 18 devices), the
    // repeats find every one, each listed once.
    const int listed = m_list->count();
    if (repeats) {
        QCOMPARE(m_center->jsonAps().size(), JsonDevices);
        QCOMPARE(m_center->version1Aps().size(), Version1Devices);
        QCOMPARE(listed, JsonDevices + Version1Devices);
        QCOMPARE(m_list->entries().size(), listed);
    } else {
        QVERIFY2(listed < JsonDevices + Version1Devices, qPrintable(QString::number(listed)));
        QVERIFY(listed > 0);
    }
    QVERIFY(diagnostics.jsonDatagramsReceived > m_center->jsonAps().size() || !repeats);

    // Identities of the listed version-1 devices: lost answers are asked for again only with
    // repeats on; with them off each device gets exactly one QueryCsid.
    const int version1Listed = m_center->version1Aps().size();
    if (repeats) {
        QTRY_VERIFY_WITH_TIMEOUT(m_list->awaitingIdentity().isEmpty(), 8000);
        for (int i = 0; i < Version1Devices; ++i)
            QCOMPARE(m_list->ap(version1Mac(i))->info().svn, uint(900 + i));
        QVERIFY(m_center->scanDiagnostics().version1CsidQueriesSent >= Version1Devices);
    } else {
        QTest::qWait(1500); // several repeat intervals: nothing more may go out
        QCOMPARE(linesOfKind(QStringLiteral("query-csid")), version1Listed);
        QCOMPARE(m_center->scanDiagnostics().version1CsidQueriesSent, version1Listed);
    }
    QCOMPARE(m_center->scanDiagnostics().version1CsidQueriesSent, linesOfKind(QStringLiteral("query-csid")));
}

void TestDiscoveryRepeats::diagnosticsCountWhatWasSentAndHeard()
{
    // No loss; one JSON device whose replies are garbage, dropped as malformed.
    QJsonArray devices;
    for (int i = 0; i < 3; ++i)
        devices.append(device(QStringLiteral("json"), jsonMac(i), QStringLiteral("10.77.9.%1").arg(i + 1)));
    const MAC garbage = jsonMac(9);
    devices.append(device(QStringLiteral("json"), garbage, QStringLiteral("10.77.9.10"),
        { { QStringLiteral("faults"),
            QJsonObject { { QStringLiteral("corrupt"), 1 },
                { QStringLiteral("corruptMode"), QStringLiteral("garbage") } } } }));
    for (int i = 0; i < 2; ++i) {
        devices.append(device(QStringLiteral("v1"), version1Mac(i), NetnsHarness::version1Address(i),
            { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 + i } }));
    }
    QString error;
    QVERIFY2(m_sim->start(config(devices, 0.0), {}, &error), qPrintable(error));
    m_cycle->setCollectIntervalMs(900); // three rounds
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    const QDateTime before = QDateTime::currentDateTime();
    m_cycle->startScan();
    QTRY_COMPARE_WITH_TIMEOUT(collected.count(), 1, 4000);
    QTRY_VERIFY_WITH_TIMEOUT(m_list->awaitingIdentity().isEmpty(), 4000);
    QTest::qWait(200);

    const ScanDiagnostics d = m_center->scanDiagnostics();
    QVERIFY(d.startedAt >= before.addMSecs(-1000) && d.startedAt <= QDateTime::currentDateTime());
    QCOMPARE(d.adapter, QString()); // left to the system
    QCOMPARE(d.rounds, 3);
    QCOMPARE(d.jsonProbesSent, 3);
    QCOMPARE(d.version1DiscoversSent, 3);
    QCOMPARE(d.jsonDatagramsReceived, 3 * 4); // every round: three good replies and the garbage one
    QCOMPARE(d.malformedDropped, 3);
    QCOMPARE(d.jsonDevices, 3);
    QCOMPARE(d.version1Devices, 2);
    QCOMPARE(d.version1CsidQueriesSent, 2);
    QCOMPARE(d.version1CsidReplies, 2);
    QCOMPARE(d.version1DatagramsReceived, 3 * 2 + 2);
    QCOMPARE(d.datagramsSent(), 3 + 3 + 2);
    QVERIFY(d.summary().contains(QStringLiteral("3 rounds")));

    // When each device last answered: the last round's reply, not the first one's.
    const QDateTime seen = m_list->lastSeen(jsonMac(0));
    QVERIFY(seen.isValid());
    QVERIFY2(d.startedAt.msecsTo(seen) >= 600, qPrintable(seen.toString(Qt::ISODateWithMs)));
    QVERIFY(m_list->lastSeen(version1Mac(1)).isValid());
    QVERIFY(!m_list->lastSeen(garbage).isValid());

    // A device that stops answering is missing from the next list and keeps its last answer.
    m_sim->stop();
    m_cycle->setCollectIntervalMs(300);
    m_cycle->startScan();
    QTRY_COMPARE_WITH_TIMEOUT(collected.count(), 2, 3000);
    QCOMPARE(m_list->count(), 0);
    QCOMPARE(m_list->missingDevices().size(), 5);
    QCOMPARE(m_list->lastSeen(jsonMac(0)), seen);
    QCOMPARE(m_center->scanDiagnostics().jsonDatagramsReceived, 0);
    QCOMPARE(m_center->scanDiagnostics().rounds, 1);
}

int main(int argc, char *argv[])
{
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestDiscoveryRepeats>(argc, argv, Version1Devices);
}

#include "tst_discoveryrepeats.moc"
