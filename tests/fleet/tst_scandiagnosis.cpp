// The causes of an empty or short scan from given facts: each cause exactly when its facts
// show it, and the memory of the last scan that the command line keeps between runs.
#include "communicationcenter.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "scandiagnosis.h"
#include "scanmemory.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

// Checks ScanDiagnosis, which turns facts about adapters, per-adapter send figures, port owners
// and missing devices into an ordered list of causes, each with an id, a sentence and a JSON form.
// It also checks ScanMemory, which keeps the last listed devices in a JSON file between runs.
// healthy() gives a baseline that yields no cause, and each data row changes one fact of it, so
// each expected id comes from that change alone. The last test feeds a DeviceList through two
// passes into afterPass. The metatype registration lets Facts be a QTest data column.
Q_DECLARE_METATYPE(ScanDiagnosis::Facts)

namespace {

// Baseline facts: one adapter with IPv4, a scan that sent 12 datagrams on eth0 and had 3 answers,
// all of them JSON, from one device.
ScanDiagnosis::Facts healthy()
{
    ScanDiagnosis::Facts facts;
    facts.adapters = { { QStringLiteral("eth0"), true } };
    facts.scanned = true;
    ScanDiagnostics::AdapterCounts counts;
    counts.sent = 12;
    counts.received = 3;
    facts.scan.adapters.insert(QStringLiteral("eth0"), counts);
    facts.scan.jsonDatagramsReceived = 3;
    facts.scan.jsonDevices = 1;
    return facts;
}

// The ids are kept in order, so QCOMPARE checks both which causes appear and their order, for
// example send-failed before no-answer.
QStringList ids(const QList<ScanDiagnosis::Cause> &causes)
{
    QStringList list;
    for (const ScanDiagnosis::Cause &cause : causes)
        list << cause.id;
    return list;
}

} // namespace

class TestScanDiagnosis : public QObject
{
    Q_OBJECT

private slots:
    void causes_data();
    void causes();
    void texts();
    void dueOnlyWhenShort();
    void memoryKeepsTheSilentUntilTheyAnswer();
    void memoryIgnoresABrokenFile();
    void windowPassNamesTheMissing();
};

void TestScanDiagnosis::causes_data()
{
    QTest::addColumn<ScanDiagnosis::Facts>("facts");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("healthy") << healthy() << QStringList();

    // Each row starts again from healthy(), so changes from an earlier row do not carry over.
    ScanDiagnosis::Facts facts = healthy();
    facts.adapters.clear();
    facts.scanned = false;
    // With no adapter and no scan, only no-adapter is expected and no scan figure adds a cause.
    QTest::newRow("no adapter") << facts << QStringList { QStringLiteral("no-adapter") };

    facts = healthy();
    facts.adapters << ScanDiagnosis::Adapter { QStringLiteral("wlan0"), false };
    // One adapter without IPv4 is reported even while another adapter works.
    QTest::newRow("second adapter without ipv4") << facts << QStringList { QStringLiteral("no-ipv4") };

    facts = healthy();
    facts.scan.adapters[QStringLiteral("eth0")] = { 0, 12, 0, QStringLiteral("Operation not permitted") };
    // In the brace form the second figure counts refused sends: all 12 refused with nothing
    // received gives send-failed alone, not no-answer as well.
    QTest::newRow("every send refused") << facts << QStringList { QStringLiteral("send-failed") };

    facts = healthy();
    facts.scan.adapters[QStringLiteral("eth0")] = { 6, 6, 0, QStringLiteral("Operation not permitted") };
    // When 6 go out and get no answer while 6 are refused, both causes are expected, send-failed
    // first.
    QTest::newRow("half refused, silence")
        << facts << QStringList { QStringLiteral("send-failed"), QStringLiteral("no-answer") };

    facts = healthy();
    facts.scan.adapters[QStringLiteral("eth0")].received = 0;
    facts.scan.jsonDatagramsReceived = 0;
    facts.scan.jsonDevices = 0;
    QTest::newRow("silence") << facts << QStringList { QStringLiteral("no-answer") };

    facts = healthy();
    facts.scan.jsonDevices = 0;
    facts.scan.malformedDropped = 3;
    QTest::newRow("foreign only") << facts << QStringList { QStringLiteral("foreign-only") };

    facts = healthy();
    facts.scan.malformedDropped = 2;
    // Malformed datagrams next to a real device are no cause; foreign-only needs jsonDevices to be
    // 0.
    QTest::newRow("some foreign among devices") << facts << QStringList();

    facts = healthy();
    facts.portOwners = { { 41997, 4242, QStringLiteral("othertool") }, { 41986, -1, QString() } };
    // Each held port gives its own port-shared cause, including an owner with pid -1 and no name.
    QTest::newRow("ports held") << facts
                                << QStringList { QStringLiteral("port-shared"),
                                       QStringLiteral("port-shared") };

    facts = healthy();
    facts.missing = { { 0x020000000001, QStringLiteral("lobby"), QStringLiteral("10.0.0.5"),
        QDateTime(QDate(2026, 12, 1), QTime(9, 30)) } };
    QTest::newRow("missing") << facts << QStringList { QStringLiteral("missing-known") };

    facts = healthy();
    facts.scanned = false;
    facts.scan.adapters[QStringLiteral("eth0")].received = 0;
    // When scanned is false the scan figures are ignored, so zero received on eth0 gives no
    // no-answer.
    QTest::newRow("no scan: its figures are not used") << facts << QStringList();
}

void TestScanDiagnosis::causes()
{
    QFETCH(ScanDiagnosis::Facts, facts);
    QFETCH(QStringList, expected);
    const auto causes = ScanDiagnosis::diagnose(facts);
    QCOMPARE(ids(causes), expected);
    // toJson is expected to give exactly one entry per cause.
    const QJsonArray json = ScanDiagnosis::toJson(causes);
    QCOMPARE(json.size(), causes.size());
    for (const ScanDiagnosis::Cause &cause : causes)
        QVERIFY(!cause.text.isEmpty());
}

// The sentences name what the facts give: the adapter, the system's error, the program, the
// ports to open, the devices with their last answer.
void TestScanDiagnosis::texts()
{
    // One set of facts triggers several causes at once. byId.value returns an empty Cause for an
    // absent id, so a missing cause fails the contains checks below.
    ScanDiagnosis::Facts facts = healthy();
    facts.adapters << ScanDiagnosis::Adapter { QStringLiteral("wlan0"), false };
    facts.scan.adapters[QStringLiteral("eth0")] = { 4, 8, 0, QStringLiteral("Operation not permitted") };
    facts.scan.jsonDevices = 0;
    facts.portOwners = { { 41997, 4242, QStringLiteral("othertool") } };
    facts.missing = { { 0x020000000001, QStringLiteral("lobby"), QStringLiteral("10.0.0.5"),
        QDateTime(QDate(2026, 12, 1), QTime(9, 30)) } };
    QHash<QString, ScanDiagnosis::Cause> byId;
    const auto causes = ScanDiagnosis::diagnose(facts);
    for (const ScanDiagnosis::Cause &cause : causes)
        byId.insert(cause.id, cause);
    QVERIFY(byId.value(QStringLiteral("no-ipv4")).text.contains(QStringLiteral("wlan0")));
    // With 4 sent and 8 refused the text is expected to read "8 of 12".
    QVERIFY(byId.value(QStringLiteral("send-failed")).text.contains(QStringLiteral("8 of 12")));
    QVERIFY(
        byId.value(QStringLiteral("send-failed")).text.contains(QStringLiteral("Operation not permitted")));
    QVERIFY(
        byId.value(QStringLiteral("port-shared")).text.contains(QStringLiteral("othertool, process 4242")));
    const QString silence = byId.value(QStringLiteral("no-answer")).text;
    // The silence sentence must name both ports, the multicast group and the adapter that heard
    // nothing.
    QVERIFY2(silence.contains(QStringLiteral("41997, 41986"))
            && silence.contains(QStringLiteral("239.255.255.254"))
            && silence.contains(QStringLiteral("eth0")),
        qPrintable(silence));
    const QString missing = byId.value(QStringLiteral("missing-known")).text;
    QVERIFY2(missing.contains(
                 QStringLiteral("02:00:00:00:00:01 (lobby, 10.0.0.5), last answered 2026-12-01T09:30:00")),
        qPrintable(missing));
    // The missing devices also appear in the cause's details, with lastSeen in ISO form.
    const QJsonArray devices
        = byId.value(QStringLiteral("missing-known")).details.value(QStringLiteral("devices")).toArray();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().toObject().value(QStringLiteral("lastSeen")).toString(),
        QStringLiteral("2026-12-01T09:30:00"));
}

void TestScanDiagnosis::dueOnlyWhenShort()
{
    // Due when fewer devices are listed than the second figure, and also when both are zero; equal
    // or more is not due.
    QVERIFY(ScanDiagnosis::isDue(0, 0));
    QVERIFY(ScanDiagnosis::isDue(2, 3));
    QVERIFY(!ScanDiagnosis::isDue(3, 3));
    QVERIFY(!ScanDiagnosis::isDue(4, 3));
}

void TestScanDiagnosis::memoryKeepsTheSilentUntilTheyAnswer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file sits in a subdirectory that does not yet exist, so save must create it. load on the
    // absent file returns false.
    const QString path = dir.filePath(QStringLiteral("sub/last-scan.json"));
    const MAC a = 0x020000000001, b = 0x020000000002;
    const QDateTime earlier(QDate(2026, 11, 30), QTime(8, 0));
    {
        ScanMemory memory(path);
        QVERIFY(!memory.load());
        QVERIFY(memory.save({ { a, QStringLiteral("lobby"), QStringLiteral("10.0.0.5"), earlier },
            { b, QStringLiteral("hall"), QStringLiteral("10.0.0.6"), QDateTime() } }));
    }
    ScanMemory memory(path);
    QVERIFY(memory.load());
    QCOMPARE(memory.lastListed(), 2);
    // b left: it is missing, with the time it was stamped.
    auto missing = memory.missing({ a });
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing.first().mac, b);
    QCOMPARE(missing.first().name, QStringLiteral("hall"));
    QVERIFY(missing.first().lastSeen.isValid());
    QVERIFY(memory.save({ { a, QStringLiteral("lobby"), QStringLiteral("10.0.0.5"), QDateTime() } }));
    // Still missing after the next empty scan, until it answers again.
    QVERIFY(memory.load());
    QCOMPARE(memory.lastListed(), 1);
    QVERIFY(memory.save({}));
    QVERIFY(memory.load());
    QCOMPARE(memory.lastListed(), 0);
    missing = memory.missing({});
    // Both a and b are still remembered after an empty save, so neither is forgotten for being
    // silent.
    QCOMPARE(missing.size(), 2);
    QVERIFY(memory.save({ { b, QStringLiteral("hall"), QStringLiteral("10.0.0.6"), QDateTime() } }));
    QVERIFY(memory.load());
    // Once b answers, only a stays missing.
    QCOMPARE(memory.missing({ b }).size(), 1);
    QCOMPARE(memory.missing({ b }).first().mac, a);
}

void TestScanDiagnosis::memoryIgnoresABrokenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("last-scan.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Truncated JSON whose entries hold a bad mac and a bare number; load must fail and leave the
    // count at 0 and the device list empty.
    file.write("{\"listed\": 3, \"devices\": [{\"mac\": \"not a mac\"}, 7]");
    file.close();
    ScanMemory memory(path);
    QVERIFY(!memory.load());
    QCOMPARE(memory.lastListed(), 0);
    QVERIFY(memory.devices().isEmpty());
}

// The window keeps its list in memory: a pass that lists fewer devices names the ones that
// left, with what the list knew of them; a pass that lists as many names nothing.
void TestScanDiagnosis::windowPassNamesTheMissing()
{
    // init() is never called on the center, so afterPass works from the list alone.
    CommunicationCenter center; // never opened: nothing is sent
    QTemporaryDir dir;
    FirmwareManager firmware;
    firmware.setApplicationDir(dir.path());
    DeviceList devices(&center, &firmware);
    const MAC a = 0x020000000001, b = 0x020000000002;
    APInfo infoA(QStringLiteral("10.0.0.5"), a, true);
    infoA.name = QStringLiteral("lobby");
    APInfo infoB(QStringLiteral("10.0.0.6"), b, true);
    infoB.name = QStringLiteral("hall");
    devices.rebuildFrom({ { a, infoA }, { b, infoB } }, {});
    QCOMPARE(devices.count(), 2);

    // prepareRebuild before each rebuild keeps the earlier entries so afterPass can name the ones
    // that left.
    devices.prepareRebuild();
    devices.rebuildFrom({ { a, infoA }, { b, infoB } }, {});
    // Listing as many devices as expected (2 of 2) gives no cause.
    QVERIFY(ScanDiagnosis::afterPass(&center, devices, 2).isEmpty());

    devices.prepareRebuild();
    devices.rebuildFrom({ { a, infoA } }, {});
    // With one of two devices listed, missing-known names hall with its name and address, and not
    // lobby, which answered.
    const auto causes = ScanDiagnosis::afterPass(&center, devices, 2);
    const auto found = std::find_if(causes.cbegin(), causes.cend(),
        [](const ScanDiagnosis::Cause &cause) { return cause.id == QStringLiteral("missing-known"); });
    QVERIFY(found != causes.cend());
    QVERIFY2(
        found->text.contains(QStringLiteral("02:00:00:00:00:02 (hall, 10.0.0.6)")), qPrintable(found->text));
    QVERIFY2(!found->text.contains(QStringLiteral("lobby")), qPrintable(found->text));
    // Never scanned: no figure of a scan is used.
    for (const ScanDiagnosis::Cause &cause : causes)
        QVERIFY(cause.id != QStringLiteral("no-answer") && cause.id != QStringLiteral("send-failed"));
}

// Runs as a plain console test with no private network, since nothing here sends datagrams.
QTEST_GUILESS_MAIN(TestScanDiagnosis)

#include "tst_scandiagnosis.moc"
