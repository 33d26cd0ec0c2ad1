// The scan cycle with shortened periods: collect after a scan, rescan after the collect, a user
// scan that restarts the collect period, and the settle wait after an adapter change. Runs in a
// private network namespace because scans send discovery datagrams.
#include "communicationcenter.h"
#include "devicelist.h"
#include "privatenetwork.h"
#include "scancycle.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace norvex::regist;

class TestScanCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::enableLoopbackMulticast(); }
    void init();
    void cleanup();

    void userScanCollectsThenRescans();
    void scanDuringCollectRestartsPeriod();
    void automaticPassPreparesAfterWindowSavedState();
    void stopEndsTheCycle();
    void rescanNowOutsideACollectPeriod();
    void interfaceChangeWaitsThenMovesSockets();
    void invalidInterfaceLeavesSockets();

private:
    CommunicationCenter *m_center = nullptr;
    DeviceList *m_list = nullptr;
    ScanCycle *m_cycle = nullptr;
};

void TestScanCycle::init()
{
    if (!testing::privateNetworkSkipReason().isEmpty())
        QSKIP(qPrintable(testing::privateNetworkSkipReason()));
    m_center = new CommunicationCenter;
    QVERIFY(m_center->init());
    m_list = new DeviceList(m_center, nullptr);
    m_cycle = new ScanCycle(m_center, m_list);
    m_cycle->setCollectIntervalMs(150);
    m_cycle->setRescanIntervalMs(300);
    m_cycle->setInterfaceSettleMs(200);
}

void TestScanCycle::cleanup()
{
    delete m_cycle;
    delete m_list;
    delete m_center;
    m_cycle = nullptr;
    m_list = nullptr;
    m_center = nullptr;
}

void TestScanCycle::userScanCollectsThenRescans()
{
    QSignalSpy about(m_cycle, &ScanCycle::aboutToCollect);
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    QSignalSpy rescan(m_cycle, &ScanCycle::rescanStarted);
    QSignalSpy rebuilt(m_list, &DeviceList::listRebuilt);

    m_cycle->startScan();
    QVERIFY(m_cycle->isCollecting());
    QVERIFY(!m_cycle->isRescanPending());
    QTRY_COMPARE(collected.count(), 1);
    QCOMPARE(about.count(), 1);
    QCOMPARE(about.first().first().toBool(), false);
    QCOMPARE(collected.first().first().toBool(), false);
    QCOMPARE(rebuilt.count(), 1);
    QVERIFY(!m_cycle->isCollecting());
    QVERIFY(m_cycle->isRescanPending());

    QTRY_COMPARE(rescan.count(), 1);
    QVERIFY(m_cycle->isAutomaticRescan());
    QVERIFY(m_cycle->isCollecting());
    QVERIFY(!m_cycle->isRescanPending());
    QTRY_COMPARE(collected.count(), 2);
    QCOMPARE(collected.at(1).first().toBool(), true);
    QCOMPARE(about.at(1).first().toBool(), true);
    // And the cycle goes on by itself.
    QTRY_COMPARE(rescan.count(), 2);
}

void TestScanCycle::scanDuringCollectRestartsPeriod()
{
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    m_cycle->startScan();
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    m_cycle->startScan();
    QTRY_COMPARE(collected.count(), 1);
    // Counted from the second scan, not the first.
    QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(50);
    QCOMPARE(collected.count(), 1);
}

// An automatic rescan on request: refused while answers are being collected, otherwise it runs
// at once as an automatic pass, and both kinds of scan say when their datagrams went out.
void TestScanCycle::rescanNowOutsideACollectPeriod()
{
    m_cycle->setRescanIntervalMs(60000);
    QSignalSpy started(m_cycle, &ScanCycle::scanStarted);
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    m_cycle->startScan();
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).first().toBool(), false);
    QVERIFY(!m_cycle->rescanNow());
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE(collected.count(), 1);

    QVERIFY(m_cycle->rescanNow());
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(1).first().toBool(), true);
    QVERIFY(m_cycle->isAutomaticRescan());
    QTRY_COMPARE(collected.count(), 2);
    QCOMPARE(collected.at(1).first().toBool(), true);
}

void TestScanCycle::automaticPassPreparesAfterWindowSavedState()
{
    // The window saves its view at aboutToCollect; the list must still be the old one then.
    QMap<MAC, APInfo> json;
    json.insert(1, APInfo(QStringLiteral("10.0.0.1"), 1, true));
    m_list->rebuildFrom(json, {});
    int listedAtAbout = -1;
    connect(m_cycle, &ScanCycle::aboutToCollect, this, [&] { listedAtAbout = m_list->count(); });
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    m_cycle->startScan();
    QTRY_COMPARE(collected.count(), 1);
    QCOMPARE(listedAtAbout, 1);
    QCOMPARE(m_list->count(), 0); // nobody answered
    QCOMPARE(m_list->rememberedCount(), 1);
}

void TestScanCycle::stopEndsTheCycle()
{
    QSignalSpy collected(m_cycle, &ScanCycle::collected);
    m_cycle->startScan();
    m_cycle->stop();
    QVERIFY(!m_cycle->isCollecting());
    QTest::qWait(400);
    QCOMPARE(collected.count(), 0);
}

void TestScanCycle::interfaceChangeWaitsThenMovesSockets()
{
    const QNetworkInterface loopback = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    QVERIFY(loopback.isValid());
    QSignalSpy applied(m_cycle, &ScanCycle::interfaceApplied);
    QElapsedTimer clock;
    clock.start();
    m_cycle->onCurrentNetworkInterfaceChanged(loopback);
    // The wait is a timer: the call returns before the sockets move.
    QVERIFY(!m_center->multicastInterface().isValid());
    QTRY_COMPARE(applied.count(), 1);
    QVERIFY(clock.elapsed() >= 190);
    QCOMPARE(m_center->multicastInterface().name(), QStringLiteral("lo"));
}

void TestScanCycle::invalidInterfaceLeavesSockets()
{
    QSignalSpy applied(m_cycle, &ScanCycle::interfaceApplied);
    m_cycle->onCurrentNetworkInterfaceChanged(QNetworkInterface());
    QTest::qWait(300);
    QCOMPARE(applied.count(), 0);
    QVERIFY(!m_center->multicastInterface().isValid());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestScanCycle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scancycle.moc"
