// The communication center against simulated access points of every kind, over real sockets in
// network namespaces of their own: scans, requests and their replies, version-1 commands,
// firmware upgrades and damaged replies.
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "firmwareserver.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "simdevices.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// Runs the CommunicationCenter singleton against an apsim process and checks two sides of each
// exchange: what the center reports (its JSON and version-1 device tables, and its apActionReturn
// and updateCSIDSvn signals) and what the simulated devices logged (each received frame with its
// hex, destination, timestamp and parse result). init creates the process and turns off discovery
// repeats. Each test then calls startSim with a device list and scanFor to fill the tables.
// cleanup stops the process and fails the test if apsim did not exit cleanly. Because the center
// is a single shared instance, its tables and settings carry over from one test to the next.
const QString Password = QStringLiteral("e2e-adm-4417");
// Every device gets this value as its "silentMs" default, and each wait for a device's "back"
// event adds it to a 3000 ms margin.
constexpr int SilentMs = 400;

// JSON devices that answer, JSON devices that only announce, version-1 devices.
const MAC J1 = 0x021000000001, J2 = 0x021000000002, J3 = 0x021000000003;
const MAC A1 = 0x022000000001, A2 = 0x022000000002;
const MAC V1 = 0x023000000001, V2 = 0x023000000002, V3 = 0x023000000003;

// Three answering JSON devices (one without a 5 GHz radio and with a 2.4 GHz key), two
// announcing devices and three version-1 devices on the harness's extra addresses.
QJsonArray standardDevices()
{
    QJsonArray devices;
    // J1 sets a 2.4 GHz key and a null Channel5g, so scanFillsBothTables expects security2g 2,
    // has5g false and channel5g -1 for it.
    devices.append(device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("lobby") },
                { QStringLiteral("WlanKey2g"), QStringLiteral("k2-secret") },
                { QStringLiteral("Channel5g"), QJsonValue::Null } } } }));
    devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2")));
    // J3 gets channel "0" and Svn "1205", which must reach the table as channel2g 0 and svn 1205,
    // while J2 keeps apsim's own values.
    devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("Channel2g"), QStringLiteral("0") },
                { QStringLiteral("Svn"), QStringLiteral("1205") } } } }));
    devices.append(device(QStringLiteral("announce"), A1, QStringLiteral("10.77.9.11")));
    devices.append(device(QStringLiteral("announce"), A2, QStringLiteral("10.77.9.12")));
    const MAC v1[] = { V1, V2, V3 };
    for (int i = 0; i < 3; ++i) {
        // Version-1 devices get svn 900 + i, so V1, V2 and V3 report 900, 901 and 902 in
        // version1CsidIdentities.
        devices.append(device(QStringLiteral("v1"), v1[i], NetnsHarness::version1Address(i),
            { { QStringLiteral("csid"), QStringLiteral("RQT203A") },
                { QStringLiteral("middle"), QStringLiteral("7") }, { QStringLiteral("svn"), 900 + i } }));
    }
    return devices;
}

QJsonObject config(const QJsonArray &devices)
{
    // Every test uses the fixed seed 7 and the same defaults, so only the device list changes
    // between runs.
    return { { QStringLiteral("seed"), 7 },
        { QStringLiteral("defaults"),
            QJsonObject {
                { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), SilentMs } } },
        { QStringLiteral("devices"), devices } };
}

// One apActionReturn emission reduced to plain values so lists can be compared with QCOMPARE.
// action and result are ints, so expected rows can mix enum values with a bare number such as 3.
struct Reply
{
    MAC mac;
    int action;
    int result;
    // Orders by mac, then action, then result, which is what replies() sorts by.
    bool operator<(const Reply &o) const
    {
        return std::tie(mac, action, result) < std::tie(o.mac, o.action, o.result);
    }
    bool operator==(const Reply &o) const { return mac == o.mac && action == o.action && result == o.result; }
};

// Converts each spy entry's three arguments (MAC, APAction, ActionResult) and sorts them, so
// arrival order doesn't matter. Expected lists are therefore written in MAC order, e.g. J1 before
// J3.
QList<Reply> replies(const QSignalSpy &spy)
{
    QList<Reply> out;
    for (const QList<QVariant> &args : spy)
        out << Reply { args.at(0).value<MAC>(), int(args.at(1).value<APAction>()),
            int(args.at(2).value<ActionResult>()) };
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Needed so QList<Reply> can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Reply>)

namespace QTest {
// Lets QCOMPARE print a mismatched Reply. qstrdup returns a heap copy, which QTest frees after
// printing.
template<>
char *toString(const Reply &r)
{
    return qstrdup(QStringLiteral("(%1, action %2, result %3)")
                       .arg(text(r.mac))
                       .arg(r.action)
                       .arg(r.result)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestCommunicationCenterE2e : public QObject
{
    Q_OBJECT

private:
    // All tests share this one instance, so state such as the tables and the discovery-repeat
    // setting outlives each test.
    CommunicationCenter *center() const { return CommunicationCenter::instance(); }
    bool startSim(const QJsonArray &devices, const QStringList &extra = {});
    // Scans and waits until the tables hold the given numbers of devices.
    bool scanFor(int json, int v1, int timeoutMs = 5000);
    // The request lines apsim logged, in order.
    QVector<QJsonObject> requests() const
    {
        return m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("request"));
    }

    // Created in init and deleted in cleanup; null outside a running test function.
    ApSimProcess *m_sim = nullptr;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanFillsBothTables();
    void requestsReachTheListedDevices_data();
    void requestsReachTheListedDevices();
    void settingsAndPasswordChangeShowInLaterScans();
    void version1CsidIdentities();
    void upgrades_data();
    void upgrades();
    void damagedRepliesAreDroppedAndGoodOnesKept();
    void rescanEmptiesTablesAndCountsLateReplies();
};

// Logs apsim's error and returns false instead of failing, so callers wrap it in QVERIFY.
bool TestCommunicationCenterE2e::startSim(const QJsonArray &devices, const QStringList &extra)
{
    QString error;
    if (!m_sim->start(config(devices), extra, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Starts one scan, then polls every 10 ms. The counts are lower bounds, so extra devices don't
// make it fail; callers check exact keys afterwards. For example, scanFor(5, 3) returns once at
// least 5 JSON and 3 version-1 entries exist, or it logs the counts and returns false after
// timeoutMs.
bool TestCommunicationCenterE2e::scanFor(int json, int v1, int timeoutMs)
{
    center()->startScan();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (center()->jsonAps().size() >= json && center()->version1Aps().size() >= v1)
            return true;
        QTest::qWait(10);
    }
    qWarning("scan found %d JSON and %d version-1 devices, expected %d and %d", center()->jsonAps().size(),
        center()->version1Aps().size(), json, v1);
    return false;
}

void TestCommunicationCenterE2e::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    // The damaged-replies case uses version1Address(0) through version1Address(4).
    QVERIFY2(NetnsHarness::version1Addresses() >= 8, "the harness must add version-1 device addresses");
}

void TestCommunicationCenterE2e::init()
{
    m_sim = new ApSimProcess(this);
    // These cases count the frames of a scan: each is sent once (the repeats have their own test).
    center()->setDiscoveryRepeats(false);
}

// A sim that never logged a line counts as not started, so its exit status is not checked.
void TestCommunicationCenterE2e::cleanup()
{
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    // On a failure or an unclean exit the full apsim output is dumped before the process is freed.
    if (QTest::currentTestFailed() || (started && !clean))
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    // The QVERIFY2 comes last because a failed QVERIFY returns at once; placed earlier, it would
    // skip the delete and leave m_sim dangling.
    if (started)
        QVERIFY2(clean, "apsim did not end cleanly (crash or sanitizer report)");
}

void TestCommunicationCenterE2e::scanFillsBothTables()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    // The counts were already reached; a later duplicate or stray device would now show up in the
    // key comparisons below.
    QTest::qWait(300); // nothing more may arrive: every device once
    const QMap<MAC, APInfo> json = center()->jsonAps();
    const QMap<MAC, APInfo> v1 = center()->version1Aps();
    // QMap keys come in MAC order, so the 0x0210… devices precede the 0x0220… announcing ones.
    QCOMPARE(json.keys(), (QList<MAC> { J1, J2, J3, A1, A2 }));
    QCOMPARE(v1.keys(), (QList<MAC> { V1, V2, V3 }));

    const APInfo lobby = json.value(J1);
    QCOMPARE(lobby.mac, J1);
    QCOMPARE(lobby.ip, QStringLiteral("10.77.9.1")); // from the frame header
    QCOMPARE(lobby.name, QStringLiteral("lobby"));
    QCOMPARE(lobby.protocolType, 23);
    QVERIFY(lobby.jsonProtocol);
    // J1 has a 2.4 GHz key and expects 2 here; J3 has none and expects 1 below.
    QCOMPARE(lobby.security2g, 2);
    QCOMPARE(lobby.key2g, QStringLiteral("k2-secret"));
    QVERIFY(lobby.has2g);
    QCOMPARE(lobby.channel2g, 6);
    QVERIFY(!lobby.has5g);
    QCOMPARE(lobby.channel5g, -1);
    QCOMPARE(lobby.csid, QStringLiteral("RQT201A"));
    QCOMPARE(lobby.svn, 1000u);
    QCOMPARE(lobby.mask, QStringLiteral("255.255.0.0"));
    QCOMPARE(lobby.txPower2g, 100u);
    QCOMPARE(lobby.softModel, QStringLiteral("SIM"));

    const APInfo third = json.value(J3);
    QVERIFY(third.has2g);
    QCOMPARE(third.channel2g, 0);
    QCOMPARE(third.svn, 1205u);
    QCOMPARE(third.security2g, 1);
    QVERIFY(third.has5g);
    QCOMPARE(third.channel5g, 36);

    const APInfo announcing = json.value(A2);
    QCOMPARE(announcing.protocolType, 22);
    QCOMPARE(announcing.ip, QStringLiteral("10.77.9.12"));
    // standardDevices sets no fields for A2, so csid and svn here come from apsim's own values.
    QCOMPARE(announcing.csid, QStringLiteral("RQT207A"));
    QCOMPARE(announcing.svn, 1148u);

    const APInfo old = v1.value(V2);
    // Version-1 entries take their ip from the address the reply came from.
    QCOMPARE(old.ip, NetnsHarness::version1Address(1)); // the sender's address
    QCOMPARE(old.protocolType, 16);
    QVERIFY(!old.jsonProtocol);

    // What the devices saw: one Discover, then one probe at least 100 ms later.
    const QVector<QJsonObject> discovers
        = m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("discover"));
    const QVector<QJsonObject> probes = m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("probe"));
    // Exactly one of each, because init turned discovery repeats off.
    QCOMPARE(discovers.size(), 1);
    QCOMPARE(probes.size(), 1);
    QCOMPARE(
        discovers[0].value(QStringLiteral("hex")).toString(), QStringLiteral("10 00 00 05 ff ff 00 01 00"));
    QCOMPARE(discovers[0].value(QStringLiteral("to")).toString(), QStringLiteral("239.255.255.250"));
    QCOMPARE(probes[0].value(QStringLiteral("hex")).toString(),
        QStringLiteral("10 00 11 11 11 11 11 11 c0 a8 01 01 16 00 00 00 00 00 00 00"));
    QCOMPARE(probes[0].value(QStringLiteral("to")).toString(), QStringLiteral("239.255.255.254"));
    QVERIFY(!probes[0].contains(QStringLiteral("error")));
    // "t" is in milliseconds, as the failure message shows. The check allows 95 ms.
    const double gap = probes[0].value(QStringLiteral("t")).toDouble()
        - discovers[0].value(QStringLiteral("t")).toDouble();
    QVERIFY2(gap >= 95.0, qPrintable(QStringLiteral("probe %1 ms after Discover").arg(gap)));
}

// Each row holds a request without APMACLIST, the MACs to target, and the replies expected,
// already in sorted order.
void TestCommunicationCenterE2e::requestsReachTheListedDevices_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QList<MAC>>("targets");
    QTest::addColumn<QList<Reply>>("expected");

    const QJsonObject reboot { { QStringLiteral("Action"), QStringLiteral("RebootSystem") },
        { QStringLiteral("AuthPassword"), Password } };
    // A copy of the reboot request that differs only in its password.
    QJsonObject wrong = reboot;
    wrong.insert(QStringLiteral("AuthPassword"), QStringLiteral("not-it"));
    QTest::newRow("reboot two devices")
        << reboot << QList<MAC> { J1, J3 }
        << QList<Reply> { { J1, RebootSystem, Success }, { J3, RebootSystem, Success } };
    QTest::newRow("reboot, wrong password")
        << wrong << QList<MAC> { J1, J2 }
        << QList<Reply> { { J1, RebootSystem, PasswordError }, { J2, RebootSystem, PasswordError } };
    QTest::newRow("restore") << QJsonObject { { QStringLiteral("Action"), QStringLiteral("LoadDefSettings") },
        { QStringLiteral("AuthPassword"), Password } }
                             << QList<MAC> { J2 } << QList<Reply> { { J2, LoadDefSettings, Success } };
    const QJsonObject settings { { QStringLiteral("Action"), QStringLiteral("QuickSetting") },
        { QStringLiteral("AuthPassword"), Password }, { QStringLiteral("APName"), QStringLiteral("hall") },
        { QStringLiteral("Ssid2g"), QStringLiteral("net") }, { QStringLiteral("WlanKey2g"), QString() },
        { QStringLiteral("TxPower2g"), QStringLiteral("50") },
        { QStringLiteral("WlanKey5g"), QStringLiteral("k5-secret") } };
    QTest::newRow("quick settings") << settings << QList<MAC> { J2, J3 }
                                    << QList<Reply> { { J2, QuickSetting, Success },
                                           { J3, QuickSetting, Success } };
    QJsonObject settingsWrong = settings;
    // An empty password must be refused like a wrong one.
    settingsWrong.insert(QStringLiteral("AuthPassword"), QString());
    QTest::newRow("quick settings, empty password")
        << settingsWrong << QList<MAC> { J3 } << QList<Reply> { { J3, QuickSetting, PasswordError } };
    // An announcing device acts but never answers; a MAC nobody has stays unanswered.
    QTest::newRow("announcing device and unknown MAC")
        << reboot << QList<MAC> { J2, A1, 0x02FFFFFFFF01 } << QList<Reply> { { J2, RebootSystem, Success } };
}

void TestCommunicationCenterE2e::requestsReachTheListedDevices()
{
    QFETCH(QJsonObject, request);
    QFETCH(QList<MAC>, targets);
    QFETCH(QList<Reply>, expected);

    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    QSignalSpy spy(center(), &CommunicationCenter::apActionReturn);
    QJsonArray macs;
    // MACs go into the request as text, in the row's order.
    for (MAC mac : targets)
        macs.append(text(mac));
    QJsonObject sent = request;
    sent.insert(QStringLiteral("APMACLIST"), macs);
    QVERIFY(center()->sendJson(sent));

    // For the last row only one reply is awaited even though three MACs are listed; the 300 ms
    // pause then catches any extra emission.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), expected.size(), 3000);
    QTest::qWait(300); // and no more
    QCOMPARE(replies(spy), expected);

    // The one request frame as the devices read it.
    const QVector<QJsonObject> logged = requests();
    // The center sends one frame for all targets, not one per device.
    QCOMPARE(logged.size(), 1);
    const QJsonObject line = logged.first();
    QVERIFY2(
        !line.contains(QStringLiteral("error")), qPrintable(line.value(QStringLiteral("error")).toString()));
    QVERIFY(
        line.value(QStringLiteral("head")).toString().startsWith(QStringLiteral("10 01 00 19 de bd 01 c7")));
    // The frame's own length field must match the actual length of the JSON text.
    QCOMPARE(
        line.value(QStringLiteral("lengthField")).toInt(), line.value(QStringLiteral("textLength")).toInt());
    QVERIFY2(line.value(QStringLiteral("canonical")).toBool(), "the JSON text is not the indented form");
    QCOMPARE(line.value(QStringLiteral("to")).toString(), QStringLiteral("239.255.255.254"));
    const QJsonObject json = line.value(QStringLiteral("json")).toObject();
    // QJsonObject keys are sorted, so this checks that the same set of keys arrived.
    QStringList expectedKeys = sent.keys();
    QCOMPARE(json.keys(), expectedKeys);
    QCOMPARE(json.value(QStringLiteral("APMACLIST")).toArray(), macs);
    // The password is not sent as typed: the logged value must equal hashed() of the value the
    // test sent.
    QCOMPARE(json.value(QStringLiteral("AuthPassword")).toString(),
        hashed(sent.value(QStringLiteral("AuthPassword")).toString()));
    // All remaining values must arrive unchanged, e.g. TxPower2g "50" stays "50". The MAC list is
    // compared above, and WlanKey fields are left unchecked here.
    for (const QString &key : expectedKeys) {
        if (key != QLatin1String("APMACLIST") && !key.startsWith(QLatin1String("WlanKey"))
            && key != QLatin1String("AuthPassword"))
            QCOMPARE(json.value(key), sent.value(key));
    }
}

void TestCommunicationCenterE2e::settingsAndPasswordChangeShowInLaterScans()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    QSignalSpy spy(center(), &CommunicationCenter::apActionReturn);
    // Clears the spy, targets J2 only, and waits up to 3 s for the first emission, then requires
    // the exact count. A reply arriving after that first one is not caught here. request is taken
    // by value, so callers' objects stay unchanged.
    auto send = [this, &spy](QJsonObject request, int count) {
        spy.clear();
        request.insert(QStringLiteral("APMACLIST"), QJsonArray { text(J2) });
        return center()->sendJson(request) && spy.wait(3000) && spy.count() == count;
    };
    QVERIFY(send({ { QStringLiteral("Action"), QStringLiteral("QuickSetting") },
                     { QStringLiteral("AuthPassword"), Password },
                     { QStringLiteral("APName"), QStringLiteral("hall") },
                     { QStringLiteral("Ipaddr"), QStringLiteral("10.77.9.99") },
                     { QStringLiteral("Ssid2g"), QStringLiteral("net-2") },
                     { QStringLiteral("Channel2g"), QStringLiteral("11") },
                     { QStringLiteral("WlanKey2g"), QStringLiteral("wpa-key-1") } },
        1));
    QCOMPARE(replies(spy), (QList<Reply> { { J2, QuickSetting, Success } }));
    // A new scan is needed to see the changes, because the tables hold what devices reported in a
    // scan.
    QVERIFY(scanFor(5, 3));
    APInfo info = center()->jsonAps().value(J2);
    QCOMPARE(info.name, QStringLiteral("hall"));
    // The table ip comes from the frame header, so this shows the device now sends from its new
    // address.
    QCOMPARE(info.ip, QStringLiteral("10.77.9.99"));
    QCOMPARE(info.ssid2g, QStringLiteral("net-2"));
    QCOMPARE(info.channel2g, 11);
    QCOMPARE(info.security2g, 2);
    QCOMPARE(info.key2g, QStringLiteral("wpa-key-1"));

    const QString newPassword = QStringLiteral("e2e-new-9031");
    QVERIFY(send(
        { { QStringLiteral("Action"), QStringLiteral("QuickSetting") },
            { QStringLiteral("AuthPassword"), Password }, { QStringLiteral("ModifyPassword"), newPassword } },
        1));
    QCOMPARE(replies(spy), (QList<Reply> { { J2, QuickSetting, Success } }));
    // The last logged request is the password change; the new password must also travel hashed.
    const QJsonObject logged = requests().last().value(QStringLiteral("json")).toObject();
    QCOMPARE(logged.value(QStringLiteral("ModifyPassword")).toString(), hashed(newPassword));

    // The old password is refused now, the new one accepted; the restore brings the old back.
    const QJsonObject reboot { { QStringLiteral("Action"), QStringLiteral("RebootSystem") },
        { QStringLiteral("AuthPassword"), Password } };
    // The original password is now refused.
    QVERIFY(send(reboot, 1));
    QCOMPARE(replies(spy), (QList<Reply> { { J2, RebootSystem, PasswordError } }));
    // The restore must authenticate with the new password.
    QVERIFY(send({ { QStringLiteral("Action"), QStringLiteral("LoadDefSettings") },
                     { QStringLiteral("AuthPassword"), newPassword } },
        1));
    QCOMPARE(replies(spy), (QList<Reply> { { J2, LoadDefSettings, Success } }));
    // apsim logs "back" for J2 once it has come back after the restore; the wait allows SilentMs +
    // 3000 = 3400 ms.
    QVERIFY(m_sim->waitForLine(
        [](const QJsonObject &l) {
            return l.value(QStringLiteral("event")).toString() == QLatin1String("back")
                && l.value(QStringLiteral("mac")).toString() == text(J2);
        },
        SilentMs + 3000));
    QVERIFY(scanFor(5, 3));
    info = center()->jsonAps().value(J2);
    QCOMPARE(info.ip, QStringLiteral("10.77.9.2"));
    // Both values return to the configured address and to apsim's own SSID, since the config never
    // set one.
    QCOMPARE(info.ssid2g, QStringLiteral("sim-000002"));
    // After the restore the original password is accepted again.
    QVERIFY(send(reboot, 1));
    QCOMPARE(replies(spy), (QList<Reply> { { J2, RebootSystem, Success } }));
}

void TestCommunicationCenterE2e::version1CsidIdentities()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    QSignalSpy spy(center(), &CommunicationCenter::updateCSIDSvn);
    const QMap<MAC, APInfo> v1 = center()->version1Aps();
    // One command per version-1 device, sent to the ip recorded in its table entry.
    for (const APInfo &info : v1)
        QVERIFY(center()->sendCommand(QHostAddress(info.ip), 0x0035));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 3000);
    QMap<MAC, QPair<QString, uint>> seen;
    for (const QList<QVariant> &args : spy)
        seen.insert(args.at(0).value<MAC>(), { args.at(1).toString(), args.at(2).toUInt() });
    QCOMPARE(seen.value(V1), qMakePair(QStringLiteral("RQT203A"), 900u));
    QCOMPARE(seen.value(V2), qMakePair(QStringLiteral("RQT203A"), 901u));
    QCOMPARE(seen.value(V3), qMakePair(QStringLiteral("RQT203A"), 902u));

    // Each QueryCsid went by unicast to its device, 110 ms or more after the one before.
    const QVector<QJsonObject> queries
        = m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("query-csid"));
    QCOMPARE(queries.size(), 3);
    QStringList addresses;
    for (int i = 0; i < queries.size(); ++i) {
        QCOMPARE(
            queries[i].value(QStringLiteral("hex")).toString(), QStringLiteral("10 00 00 04 00 35 00 00"));
        QVERIFY(!queries[i].contains(QStringLiteral("error")));
        addresses << queries[i].value(QStringLiteral("to")).toString();
        if (i > 0) {
            const double gap = queries[i].value(QStringLiteral("t")).toDouble()
                - queries[i - 1].value(QStringLiteral("t")).toDouble();
            // Timestamps come from apsim's log. The check allows 105 ms between queries.
            QVERIFY2(gap >= 105.0, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
        }
    }
    // Sorted so the check doesn't depend on the order in which the commands went out.
    addresses.sort();
    QCOMPARE(addresses,
        (QStringList { NetnsHarness::version1Address(0), NetnsHarness::version1Address(1),
            NetnsHarness::version1Address(2) }));
}

void TestCommunicationCenterE2e::upgrades_data()
{
    QTest::addColumn<bool>("version1");
    // For example, "%1:%2" yields "9001:/firmwares/self/F_…web", while ":%1%2" yields
    // ":9001/firmwares/self/F_…web".
    QTest::addColumn<QString>("notifyFormat"); // version 1: "%1" port, "%2" path
    QTest::addColumn<bool>("rightMd5");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<uint>("svnAfter");
    QTest::newRow("version 1, port first") << true << QStringLiteral("%1:%2") << true << 0 << 1300u;
    QTest::newRow("version 1, colon first") << true << QStringLiteral(":%1%2") << true << 0 << 1300u;
    // 1300 is the number in the file name that upgrades() serves; 0 is the result expected for a
    // successful upgrade.
    QTest::newRow("JSON, right MD5") << false << QString() << true << 0 << 1300u;
    // apsim answers an upgrade it could not carry out with Result "3"; the firmware stays.
    QTest::newRow("JSON, wrong MD5") << false << QString() << false << 3 << 1000u;
}

void TestCommunicationCenterE2e::upgrades()
{
    QFETCH(bool, version1);
    QFETCH(QString, notifyFormat);
    QFETCH(bool, rightMd5);
    QFETCH(int, expectedResult);
    QFETCH(uint, svnAfter);

    const QString fileName = QStringLiteral("F_RQT201A_a_b_c_d_e_V2.0.1300_f_g_Stable.web");
    const QString path = QStringLiteral("/firmwares/self/") + fileName;
    // Fifteen characters repeated 500 times: a 7500-byte image.
    const QByteArray firmware = QByteArray("firmware image ").repeated(500);
    FirmwareServer server;
    server.addFile(path, firmware);
    // The same port 9001 goes into the version-1 payload and into the JSON "Port" field.
    QVERIFY(server.listen(9001));

    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    QSignalSpy actions(center(), &CommunicationCenter::apActionReturn);
    // The version-1 path upgrades V1 at version1Address(0); the JSON path upgrades J1.
    const MAC target = version1 ? V1 : J1;
    if (version1) {
        const QString payload = notifyFormat.arg(9001).arg(path);
        QVERIFY(center()->sendCommand(QHostAddress(NetnsHarness::version1Address(0)), 0x0037, payload));
    } else {
        // With rightMd5 the real hex MD5 of the image is sent; otherwise a fixed 32-character
        // string takes its place.
        const QString md5 = rightMd5
            ? QString::fromLatin1(QCryptographicHash::hash(firmware, QCryptographicHash::Md5).toHex())
            : QStringLiteral("0123456789abcdef0123456789abcdef");
        QVERIFY(center()->sendJson({ { QStringLiteral("Action"), QStringLiteral("RemoteUpgradeFW") },
            { QStringLiteral("AuthPassword"), Password },
            { QStringLiteral("APMACLIST"), QJsonArray { text(J1) } },
            { QStringLiteral("Port"), QStringLiteral("9001") }, { QStringLiteral("Url"), path },
            { QStringLiteral("magicid"), md5 } }));
    }
    // Both paths must produce exactly one RemoteUpgradeFW reply for the target.
    QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 1, 5000);
    QCOMPARE(replies(actions), (QList<Reply> { { target, RemoteUpgradeFW, expectedResult } }));
    // The file is fetched in every row, even when the MD5 is wrong.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestedPaths().contains(path), 3000);

    QJsonObject outcome;
    QVERIFY(m_sim->waitForLine(
        [](const QJsonObject &l) {
            return l.value(QStringLiteral("event")).toString() == QLatin1String("upgrade");
        },
        3000, &outcome));
    // apsim logs one "upgrade" event; its "ok" must be true exactly when the reply result is 0.
    QCOMPARE(outcome.value(QStringLiteral("ok")).toBool(), expectedResult == 0);
    // Only a successful upgrade is followed by a "back" event, so only then is it awaited.
    if (expectedResult == 0) {
        QVERIFY(m_sim->waitForLine(
            [target](const QJsonObject &l) {
                return l.value(QStringLiteral("event")).toString() == QLatin1String("back")
                    && l.value(QStringLiteral("mac")).toString() == text(target);
            },
            SilentMs + 3000));
    }
    // The device comes back with its new firmware number (or keeps its old one).
    if (version1) {
        // For version 1 the new svn is read from a fresh identity query (argument 2) rather than
        // from a scan.
        QSignalSpy identities(center(), &CommunicationCenter::updateCSIDSvn);
        QVERIFY(center()->sendCommand(QHostAddress(NetnsHarness::version1Address(0)), 0x0035));
        QVERIFY(identities.wait(3000));
        QCOMPARE(identities.first().at(0).value<MAC>(), V1);
        QCOMPARE(identities.first().at(2).toUInt(), svnAfter);
    } else {
        QVERIFY(scanFor(5, 3));
        // The wrong-MD5 row expects 1000, the same svn J1 showed before the upgrade.
        QCOMPARE(center()->jsonAps().value(J1).svn, svnAfter);
    }
}

void TestCommunicationCenterE2e::damagedRepliesAreDroppedAndGoodOnesKept()
{
    // Builds a per-device "faults" object. In this test, corrupt and duplicate are 0 or 1, and
    // delayMs delays the reply.
    auto faulty = [](const QString &mode, double corrupt, double duplicate = 0.0, int delay = 0) {
        return QJsonObject { { QStringLiteral("faults"),
            QJsonObject { { QStringLiteral("corrupt"), corrupt }, { QStringLiteral("corruptMode"), mode },
                { QStringLiteral("duplicate"), duplicate }, { QStringLiteral("delayMs"), delay } } } };
    };
    const MAC badLength = 0x024000000001, badJson = 0x024000000002, noAddress = 0x024000000003,
              twice = 0x024000000004, late = 0x024000000005, cut = 0x024000000006;
    const MAC v1Actor0 = 0x025000000001, v1Cut = 0x025000000002, v1Good = 0x025000000003,
              v1Twice = 0x025000000004, v1Garbage = 0x025000000005;
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), badLength, QStringLiteral("10.77.9.21"),
        faulty(QStringLiteral("length"), 1)));
    devices.append(device(
        QStringLiteral("json"), badJson, QStringLiteral("10.77.9.22"), faulty(QStringLiteral("garbage"), 1)));
    devices.append(device(QStringLiteral("json"), noAddress, QStringLiteral("10.77.9.23"),
        faulty(QStringLiteral("header"), 1)));
    devices.append(device(
        QStringLiteral("json"), cut, QStringLiteral("10.77.9.26"), faulty(QStringLiteral("truncate"), 1)));
    // Replies are not corrupted but are duplicated, so the device must still appear exactly once.
    devices.append(device(
        QStringLiteral("json"), twice, QStringLiteral("10.77.9.24"), faulty(QStringLiteral("length"), 0, 1)));
    // An announcing device with a 400 ms delay, checked after the 800 ms wait below.
    devices.append(device(QStringLiteral("announce"), late, QStringLiteral("10.77.9.25"),
        faulty(QStringLiteral("length"), 0, 0, 400)));
    // Version 1, in this order: a reply with actor 0, one cut to 3 bytes, then good ones behind them.
    devices.append(device(QStringLiteral("v1"), v1Actor0, NetnsHarness::version1Address(0),
        faulty(QStringLiteral("header"), 1)));
    devices.append(device(QStringLiteral("v1"), v1Cut, NetnsHarness::version1Address(1),
        faulty(QStringLiteral("truncate"), 1)));
    devices.append(device(QStringLiteral("v1"), v1Good, NetnsHarness::version1Address(2)));
    devices.append(device(QStringLiteral("v1"), v1Twice, NetnsHarness::version1Address(3),
        faulty(QStringLiteral("length"), 0, 1)));
    devices.append(device(QStringLiteral("v1"), v1Garbage, NetnsHarness::version1Address(4),
        faulty(QStringLiteral("garbage"), 1)));
    QVERIFY(startSim(devices));

    // Only four devices can enter the tables: two JSON and two version-1.
    QVERIFY(scanFor(2, 2));
    QTest::qWait(800); // past the late device, and time for anything that should not be there
    // Every corrupted JSON reply is dropped; the duplicated and the delayed ones are kept, each
    // once.
    QCOMPARE(center()->jsonAps().keys(), (QList<MAC> { twice, late }));
    // Version-1 replies with actor 0, cut short or garbled are dropped; v1Twice appears once.
    QCOMPARE(center()->version1Aps().keys(), (QList<MAC> { v1Good, v1Twice }));

    // A CsidReply whose text does not split into three parts reports nothing; a good one does,
    // even when it arrives behind the bad one.
    QSignalSpy identities(center(), &CommunicationCenter::updateCSIDSvn);
    // Sent garbled first, then cut short, then good, so the good reply is queued behind two bad
    // ones.
    QVERIFY(center()->sendCommand(QHostAddress(NetnsHarness::version1Address(4)), 0x0035));
    QVERIFY(center()->sendCommand(QHostAddress(NetnsHarness::version1Address(1)), 0x0035));
    QVERIFY(center()->sendCommand(QHostAddress(NetnsHarness::version1Address(2)), 0x0035));
    QTRY_COMPARE_WITH_TIMEOUT(identities.count(), 1, 3000);
    QTest::qWait(300);
    // Exactly one identity arrives, and it belongs to v1Good.
    QCOMPARE(identities.count(), 1);
    QCOMPARE(identities.first().at(0).value<MAC>(), v1Good);
}

void TestCommunicationCenterE2e::rescanEmptiesTablesAndCountsLateReplies()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scanFor(5, 3));
    // Restarted with --delay-ms 400 so that a second scan can run while answers are still on their
    // way.
    m_sim->stop();
    // Now every answer comes 400 ms late.
    QVERIFY(startSim(standardDevices(), { QStringLiteral("--delay-ms"), QStringLiteral("400") }));
    center()->startScan();
    // startScan empties both tables before returning.
    QCOMPARE(center()->jsonAps().size(), 0);
    QCOMPARE(center()->version1Aps().size(), 0);
    // Waits until the probe is logged, so the answers to the first scan are already in flight.
    QVERIFY(m_sim->waitForLine(
        [](const QJsonObject &l) {
            return l.value(QStringLiteral("kind")).toString() == QLatin1String("probe");
        },
        2000));
    // A second scan while the answers to the first are on their way: they count for it, so the
    // tables are full well before the answers to the second probe (>= 550 ms later) can come.
    QElapsedTimer sinceRescan;
    sinceRescan.start();
    center()->startScan();
    // The rescan empties the tables again, yet the in-flight answers to the first probe then count
    // toward this scan.
    QCOMPARE(center()->jsonAps().size(), 0);
    while ((center()->jsonAps().size() < 5 || center()->version1Aps().size() < 3)
        && sinceRescan.elapsed() < 3000)
        QTest::qWait(5);
    const qint64 full = sinceRescan.elapsed();
    QCOMPARE(center()->jsonAps().size(), 5);
    QCOMPARE(center()->version1Aps().size(), 3);
    // First answers due at most 400 ms after the rescan, second ones at least 550 ms after it.
    QVERIFY2(full < 475, qPrintable(QStringLiteral("full after %1 ms").arg(full)));
    // Once the second probe's answers arrive, the tables must still hold 5 and 3, with no new
    // entries.
    QTest::qWait(600); // the answers to the second probe change nothing
    QCOMPARE(center()->jsonAps().size(), 5);
    QCOMPARE(center()->version1Aps().size(), 3);
    // Two probes in total, one per scan, since discovery repeats are off.
    QCOMPARE(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("probe")).size(), 2);
}

int main(int argc, char *argv[])
{
    // Runs this test class under QCoreApplication through runInNamespaces, which also supplies the
    // exit code.
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestCommunicationCenterE2e>(argc, argv, 8);
}

#include "tst_communicationcenter.moc"
