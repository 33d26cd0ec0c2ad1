// The operations object against a real communication center. The test starts itself again
// inside a private network namespace and plays the devices on that namespace's loopback;
// nothing leaves it.

#include "ap.h"
#include "communicationcenter.h"
#include "fleetfixture.h"
#include "fleetoperations.h"
#include "jsoncodec.h"
#include "mac.h"
#include "managepassword.h"
#include "operationlog.h"
#include "operationprogress.h"
#include "operationrequests.h"
#include "scancycle.h"
#include "upgradeverifier.h"
#include "version1codec.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace norvex::regist;
using namespace norvex::regist::testing;

using MacList = QList<MAC>;
// Drives the fleet operations object end to end against a real communication center, with the
// devices played by sockets on loopback. Each test builds a Bench: the fixture's fleet, a center
// whose version-1 commands go to kDevicePort, and a FleetOperations over both. It then starts a
// reboot, restore, upgrade, settings or password operation and reads what reached the devices'
// side through DeviceSocket, either on the JSON multicast group or on one loopback address per
// device. Replies come as real datagrams routed back into operations, or as direct
// onApActionReturn calls; time-outs come from the short reply wait set in initTestCase. main has
// to run first: it starts the binary again under unshare, and initTestCase skips when that did not
// happen.
Q_DECLARE_METATYPE(MacList)

namespace {

// main sets this variable before it starts the child in the new namespace, and the child inherits
// it. initTestCase skips every test when the variable is absent, so the tests never run outside
// the namespace.
const char kInsideVariable[] = "TAVRINEL_PRIVATE_NETNS";
// The multicast group that joinJsonGroup joins; every JSON request the center sends is read from
// it.
const QHostAddress kJsonGroup(QStringLiteral("239.255.255.254"));
// The address the devices' side writes its acknowledgments to in
// replyWaitStartsWhenTheRequestLeaves.
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// The tool binds the devices' command port itself; here the devices listen on the next one.
constexpr quint16 kDevicePort = 41987;
// Given to AP as the reply time-out in initTestCase. Tests that wait for a time-out allow kReplyMs
// * 5, which is 2000 ms.
constexpr int kReplyMs = 400;
// Long enough that a rebooting, restoring or upgrading device stays busy for the whole of a test.
// Tests that shorten it put this value back afterwards.
constexpr int kTransitionMs = 60000;

// initTestCase uses this to confirm that the process really runs in the private namespace. It
// returns false at the first interface that lacks the loopback flag; with no interfaces at all it
// returns true.
bool onlyLoopback()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

// One socket of the devices' side.
struct DeviceSocket
{
    QUdpSocket socket;

    // Joins the group only when the bind succeeded, because && stops at the first failure. The
    // shared-address flags let several of these sockets, one per test, bind the same group port.
    bool joinJsonGroup()
    {
        return socket.bind(QHostAddress::AnyIPv4, 41998,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
            && socket.joinMulticastGroup(kJsonGroup);
    }
    // Binds one loopback address at the port the Bench configures for version-1 commands. A device
    // with its own address therefore needs its own DeviceSocket.
    bool listenOn(const QString &address) { return socket.bind(QHostAddress(address), kDevicePort); }

    // Returns one whole datagram, or an empty array when none arrives within timeoutMs. A call
    // with a short timeout, such as next(300), serves to prove that nothing more was sent.
    QByteArray next(int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        // qWait keeps the event loop running while polling, so the center in this process can send
        // and its timers can fire; a plain sleep would stall both.
        while (!socket.hasPendingDatagrams() && t.elapsed() < timeoutMs)
            QTest::qWait(5);
        if (!socket.hasPendingDatagrams())
            return {};
        // The buffer is sized from pendingDatagramSize, so the whole datagram is read in one call.
        QByteArray data(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(data.data(), data.size());
        return data;
    }

    // The JSON object of the next request frame.
    QJsonObject nextRequest()
    {
        const QByteArray frame = next();
        // A frame shorter than the 10-byte header gives an empty object, so a comparison against
        // an expected request fails instead of crashing.
        if (frame.size() < 10)
            return {};
        // The JSON body starts after the 10-byte header. Text that is not valid JSON also yields
        // an empty object.
        return QJsonDocument::fromJson(frame.mid(10)).object();
    }

    // The text of the next version-1 command, when it is one with the given code.
    QString nextCommandText(quint16 command)
    {
        const QByteArray frame = next();
        // Reads the command code big-endian from bytes 4 and 5; for example, bytes 0x12 and 0x34
        // give 0x1234. A frame that is too short or has another code returns a marker that no
        // expected text matches, so the comparison fails and shows the marker.
        if (frame.size() < 8 || ((quint8(frame.at(4)) << 8) | quint8(frame.at(5))) != command)
            return QStringLiteral("<not the command>");
        // The command text is everything after the 8-byte header.
        return QString::fromUtf8(frame.mid(8));
    }
};

QByteArray upgradeAck(MAC mac)
{
    // The device's MAC bytes sit between two fixed byte runs, which are used as they stand; only
    // the MAC part differs from one device to the next.
    QByteArray frame = QByteArray::fromHex("1100000a") + macToBytes(mac) + QByteArray::fromHex("00380000");
    return frame;
}

// Keeps the order of the request's APMACLIST array, so comparisons check the order as well as the
// members. A request without that key gives an empty list.
MacList requestMacs(const QJsonObject &request)
{
    MacList macs;
    for (const QJsonValue &v : request.value(QStringLiteral("APMACLIST")).toArray())
        macs << macFromString(v.toString());
    return macs;
}

// The center and the operations object over the fixture's fleet.
struct Bench
{
    // operations is built in the initializer list from pointers to fleet.devices and center. This
    // works because members are initialized in declaration order, and fleet and center are
    // declared before operations.
    Bench()
        : operations(&fleet.devices, &center)
    {
        // The endpoints have to be set before init, since init presumably opens the sockets for
        // them; every test that sends version-1 commands needs the device port set here to reach
        // its DeviceSocket.
        CommunicationCenter::Endpoints endpoints;
        endpoints.version1DevicePort = kDevicePort;
        center.setEndpoints(endpoints);
        // A failed init is recorded here rather than thrown; each test checks ready before it uses
        // the bench.
        ready = center.init();
    }

    QSharedPointer<AP> ap(MAC mac) const { return fleet.devices.ap(mac); }
    // Targets as a ticked selection (the true flag). formMac optionally names the device whose
    // form was open; by default it is InvalidMac.
    OperationTargets ticked(const MacList &macs, MAC formMac = InvalidMac)
    {
        return OperationTargets(&fleet.devices, { macs, true, formMac });
    }
    // Targets from the single-device form: an empty ticked list, the false flag and the form's
    // MAC.
    OperationTargets form(MAC mac) { return OperationTargets(&fleet.devices, { {}, false, mac }); }

    // Keep this member first; the constructor's initializer list relies on it existing before
    // operations.
    Fleet fleet;
    CommunicationCenter center;
    FleetOperations operations;
    bool ready = false;
};

} // namespace

// Every slot needs the private namespace prepared by main. Each builds its own Bench, so no state
// carries over from one test to the next, apart from the AP timing that some tests change.
class TestOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Outside the namespace the tests would bind real interfaces and could send multicast onto
        // a real network, so they are skipped instead.
        if (!qEnvironmentVariableIsSet(kInsideVariable))
            QSKIP("needs a private network namespace (unshare -n, as root)");
        QVERIFY2(onlyLoopback(), "not inside a private network namespace");
        // Test mode makes QStandardPaths point to test locations, so files the operations write do
        // not land in the user's real directories.
        QStandardPaths::setTestModeEnabled(true);
        // QSignalSpy stores arguments as QVariant, so a signal carrying MacList needs the type
        // registered at run time as well as declared.
        qRegisterMetaType<MacList>();
        AP::setReplyTimeoutMs(kReplyMs);
        AP::setTransitionTimeMs(kTransitionMs);
    }

    // Of the ticked J2, J6, V2 and J1, only J1 and J6 are sent to, both in one multicast request.
    // J2 is left out for not being on the newest firmware and V2 for being a version-1 device.
    void batchRebootOneRequestForTheTargets()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        Bench b;
        QVERIFY(b.ready);
        const auto outcome = b.operations.rebootSelected(b.ticked({ J2, J6, V2, J1 }), QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        // The devices come out sorted by MAC, J1 before J6, not in the ticked order.
        QCOMPARE(outcome.devices, MacList({ J1, J6 }));
        // A batch tells how it went once every device has its result (batchFinished).
        QVERIFY(!outcome.applySuccessNow);
        QVERIFY(b.operations.isBatchMode());
        const QList<OperationTargets::LeftOut> excluded { { J2, OperationTargets::NotOnLatestFirmware },
            { V2, OperationTargets::Version1Device } };
        QCOMPARE(outcome.excluded, excluded);

        // Busy at once, but the reply wait starts only when the request has left.
        QCOMPARE(b.ap(J1)->pendingAction(), RebootSystem);
        QVERIFY(b.ap(J1)->isAwaitingWrite());
        QVERIFY(!b.ap(J1)->isTimerRunning());
        // The device that never answers is done at once.
        QCOMPARE(b.ap(J6)->status(), Rebooting);
        // The total counts only the two devices sent to, not the two that were left out.
        QCOMPARE(b.operations.progress()->counts(RebootSystem).total, 2);
        // The form's password is in every listed record.
        for (MAC mac : b.fleet.devices.currentAps().keys())
            QCOMPARE(b.fleet.password(mac), QStringLiteral("pw"));

        const QJsonObject request = group.nextRequest();
        // One request carries both targets, built exactly as OperationRequests::deviceAction would
        // build it.
        QCOMPARE(request, OperationRequests::deviceAction(RebootSystem, QStringLiteral("pw"), { J1, J6 }));
        // Once the request has left, J1 stops waiting for the write and its reply timer starts.
        QTRY_VERIFY(!b.ap(J1)->isAwaitingWrite());
        QVERIFY(b.ap(J1)->isTimerRunning());
        // A second request here would mean the targets were split over several requests.
        QVERIFY(group.next(300).isEmpty());
        // J1 timed out; J6 counts as busy until its reboot is over.
        QTRY_COMPARE(b.operations.progress()->counts(RebootSystem).failed, 1);
        QCOMPARE(b.operations.progress()->counts(RebootSystem).busy(), 1);
        QVERIFY(b.operations.progress()->isBusy(J6));
    }

    // Each of the five operations finds no JSON device on the newest firmware among its targets.
    // Each returns NothingToSend, reports no success and names no devices.
    void nothingSentMeansNoSuccess()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        Bench b;
        QVERIFY(b.ready);
        const QString before = b.fleet.password(J1);
        // Ticked, but none is a JSON device on the newest firmware.
        const auto targets = b.ticked({ J2, J5, V2 });
        QuickSettingsRequest setting;
        setting.password = QStringLiteral("c");
        setting.band2g.ssid = QStringLiteral("x");
        const PasswordChangeRequest change { QStringLiteral("pw"), QStringLiteral("new") };
        const QList<FleetOperations::Outcome> outcomes { b.operations.rebootSelected(
                                                             targets, QStringLiteral("a")),
            b.operations.restoreSelected(targets, QStringLiteral("b")),
            b.operations.applySettings(setting, true, targets),
            b.operations.changePassword(change, true, targets),
            b.operations.applySettings(setting, false, b.form(J3)) };
        for (const auto &outcome : outcomes) {
            QCOMPARE(outcome.status, FleetOperations::NothingToSend);
            QVERIFY(!outcome.applySuccessNow);
            QVERIFY(outcome.devices.isEmpty());
        }
        // Makes sure J1's record did not already hold "c"; otherwise the next check would pass
        // without anything being written.
        QVERIFY(before != QStringLiteral("c"));
        // The form's password is still written; the new password of a change that reached
        // nobody is not.
        QCOMPARE(b.fleet.password(J1), QStringLiteral("c"));
        // A center with no pending sends shows that nothing was queued, not just that nothing was
        // delivered yet.
        QCOMPARE(b.center.pendingSends(), 0);
        QVERIFY(group.next(300).isEmpty());
        QVERIFY(!b.operations.progress()->isActive());
        // A device that was ticked but left out must not be left marked with a pending action.
        QCOMPARE(b.ap(J2)->pendingAction(), None);
    }

    // A batch that takes longer to send than a device has to answer: every device still gets
    // its full reply wait after its own request left.
    void replyWaitStartsWhenTheRequestLeaves()
    {
        // Eight version-1 devices, each on its own loopback address, so each one is sent its own
        // unicast notice.
        constexpr int kCount = 8;
        Fleet fleet;
        QMap<MAC, APInfo> version1;
        std::vector<std::unique_ptr<DeviceSocket>> sockets;
        for (int i = 0; i < kCount; ++i) {
            const MAC mac = 0x0D0000000000ULL + MAC(i);
            const QString ip = QStringLiteral("127.0.1.%1").arg(i + 1);
            version1.insert(mac, version1Device(mac, ip));
            sockets.push_back(std::make_unique<DeviceSocket>());
            QVERIFY(sockets.back()->listenOn(ip));
        }
        // The fleet holds only these version-1 devices; the JSON side is empty.
        fleet.devices.rebuildFrom({}, version1);
        // Gives each device a known model and version, which the upgrade needs to pick a file for
        // it.
        for (MAC mac : version1.keys())
            fleet.devices.onUpdateCSIDSvn(mac, QStringLiteral("RQT201A"), 1000);

        CommunicationCenter center;
        CommunicationCenter::Endpoints endpoints;
        endpoints.version1DevicePort = kDevicePort;
        center.setEndpoints(endpoints);
        QVERIFY(center.init());
        FleetOperations operations(&fleet.devices, &center);
        // Bench makes no such connection and other tests call onApActionReturn directly. Here the
        // real acknowledgment datagrams have to reach the operations object.
        connect(
            &center, &CommunicationCenter::apActionReturn, &operations, &FleetOperations::onApActionReturn);
        QSignalSpy finished(operations.progress(), &OperationProgress::finished);
        QList<ActionResult> results;
        // Collects every device's end result, whether success or time-out, so the totals can be
        // counted afterwards.
        for (MAC mac : version1.keys())
            connect(fleet.devices.ap(mac).data(), &AP::endAction, this,
                [&results](MAC, APAction, ActionResult res) { results << res; });

        // A short transition lets upgraded devices count as back within the 10-second wait below.
        // The long value is put back at the end.
        AP::setTransitionTimeMs(2000);
        QElapsedTimer sinceQueued;
        sinceQueued.start();
        const auto outcome = operations.upgradeSelected(
            OperationTargets(&fleet.devices, { version1.keys(), true, InvalidMac }), {});
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QCOMPARE(outcome.requests, kCount);
        // Checks the test's premise: the center spaces unicast sends by UnicastGapMs, so the eight
        // sends take more than two reply waits (over 800 ms). A wait that started at queue time
        // would therefore run out before the last notice even left.
        QVERIFY(kCount * CommunicationCenter::UnicastGapMs > 2 * kReplyMs);

        // Every device but the last acknowledges its notice at once; the last one stays silent.
        const MAC last = version1.lastKey();
        qint64 lastArrived = -1;
        // The map's keys are sorted by MAC in the same order the sockets were created, so socket i
        // belongs to key i.
        for (int i = 0; i < kCount; ++i) {
            const QString text = sockets.at(i)->nextCommandText(Version1Codec::UpgradeNotify);
            // The notice text is ":9001" followed by the firmware path.
            QCOMPARE(text, QStringLiteral(":9001/firmwares/self/") + stableFile());
            const MAC mac = version1.keys().at(i);
            if (mac != last) {
                // The reply goes to the port just below kDevicePort, the devices' command port
                // that the tool binds itself.
                sockets.at(i)->socket.writeDatagram(upgradeAck(mac), kLocal, 41986);
                continue;
            }
            // Remembers when the last notice arrived, which the time-out check below measures
            // from.
            lastArrived = sinceQueued.elapsed();
            // Longer ago queued than a reply wait lasts, and still waiting.
            QVERIFY(lastArrived > kReplyMs);
            QCOMPARE(fleet.devices.ap(mac)->pendingAction(), RemoteUpgradeFW);
        }
        QCOMPARE(fleet.devices.ap(version1.firstKey())->status(), Upgrading);
        // The batch ends only after the last device times out and the upgraded devices' 2000 ms
        // transition is over, hence the 10-second limit.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(results.count(Success), kCount - 1);
        QCOMPARE(results.count(Timeout), 1);
        QCOMPARE(fleet.devices.ap(last)->lastResult(), Timeout);
        // The time-out came a full reply wait after the last notice left, with 10% slack for
        // timing. For example, a notice that arrived at 850 ms requires at least 850 + 360 = 1210
        // ms.
        QVERIFY(sinceQueued.elapsed() >= lastArrived + kReplyMs * 9 / 10);
        // The finished signal carries the final counts as its first argument.
        const auto counts = finished.at(0).at(0).value<OperationProgress::Counts>();
        QCOMPARE(counts.done, kCount - 1);
        QCOMPARE(counts.failed, 1);
        // Finished only when the upgraded devices are expected back.
        QCOMPARE(fleet.devices.ap(version1.firstKey())->status(), Idle);
        AP::setTransitionTimeMs(kTransitionMs);
    }

    void batchUpgradeSharesRequestsPerFile()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        DeviceSocket at12;
        DeviceSocket at9;
        QVERIFY(at12.listenOn(QStringLiteral("127.0.0.12")));
        QVERIFY(at9.listenOn(QStringLiteral("127.0.0.9")));
        Bench b;
        QVERIFY(b.ready);
        const QString j1Password = b.fleet.password(J1);
        // The log is attached before the operation starts, so it also records the devices that
        // were left out.
        OperationLog log(&b.fleet.devices);
        log.attach(&b.operations, nullptr);
        const auto outcome = b.operations.upgradeSelected(
            b.ticked({ J1, J2, J3, J4, J5, V1, V2, V3, V4, V5 }), QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QCOMPARE(outcome.requests, 3);
        // V1 and V5 answer at one address: a notice there (it names no MAC) could reach either,
        // so neither gets one. V2 reported the newest firmware itself.
        QCOMPARE(outcome.devices, MacList({ V4, J4, J2, J3 }));
        QCOMPARE(outcome.leftOut, MacList({ V3, J5, V1, V5 }));
        const QList<OperationTargets::LeftOut> excluded { { J1, OperationTargets::AlreadyLatest },
            { V2, OperationTargets::AlreadyLatest }, { V1, OperationTargets::AddressConflict },
            { V3, OperationTargets::IdentityUnknown }, { V5, OperationTargets::AddressConflict },
            { J5, OperationTargets::NoFirmware } };
        QCOMPARE(outcome.excluded, excluded);
        // The report names each of them with its reason.
        QStringList lines;
        // Each entry becomes "MAC reason", with the MAC in the colon-separated form the expected
        // lines use.
        for (const OperationLog::Entry &entry : log.entries())
            lines << macToString(entry.mac, QStringLiteral(":"), true) + QLatin1Char(' ') + entry.result;
        QCOMPARE(lines,
            QStringList({ "0A:00:00:00:00:01 The firmware is latest version!",
                "0B:00:00:00:00:12 The firmware is latest version!",
                "0B:00:00:00:00:11 Address conflict: another device uses the same address",
                "0B:00:00:00:00:13 Its firmware is not known yet",
                "0B:00:00:00:00:15 Address conflict: another device uses the same address",
                "0A:00:00:00:00:05 No firmware file for its model" }));

        const QString stable = QStringLiteral("/firmwares/self/") + stableFile();
        // In a batch, the version-1 notice text starts with ':' and then the port. singleUpgrade
        // expects a different form, "9001:" followed by the path.
        QCOMPARE(at9.nextCommandText(Version1Codec::UpgradeNotify),
            QLatin1Char(':') + QStringLiteral("9001") + stable);
        // No notice goes to V1 and V5's shared address.
        QVERIFY(at12.next(300).isEmpty());
        const QJsonObject first = group.nextRequest();
        QCOMPARE(first,
            OperationRequests::upgrade(QStringLiteral("pw"),
                QStringLiteral("/firmwares/self/") + transition2File(), b.fleet.md5s.value(transition2File()),
                { J4 }));
        const QJsonObject second = group.nextRequest();
        QCOMPARE(requestMacs(second), MacList({ J2, J3 }));
        QCOMPARE(second.value(QStringLiteral("Url")).toString(), stable);
        // magicid carries the MD5 of the stable file, taken from the fixture's table.
        QCOMPARE(second.value(QStringLiteral("magicid")).toString(), b.fleet.md5s.value(stableFile()));
        QVERIFY(group.next(300).isEmpty());

        // Passwords go to the JSON targets only; a batch upgrade writes no other record.
        QCOMPARE(b.fleet.password(J2), QStringLiteral("pw"));
        // J1 was left out as already latest, so its record keeps its old password.
        QCOMPARE(b.fleet.password(J1), j1Password);
        // A version-1 target like V4 does not get the password either.
        QCOMPARE(b.fleet.password(V4), j1Password);

        // The identity of the new file counts once the device has confirmed.
        const auto before = b.fleet.devices.knownIdentity(V4);
        // Before confirmation V4 still has its reported identity, version 1000.
        QCOMPARE(before, qMakePair(QStringLiteral("RQT201A"), 1000u));
        b.operations.onApActionReturn(V4, RemoteUpgradeFW, Success);
        // After Success the record takes the version of the file it was sent, 1148, and the device
        // counts as upgrading.
        QCOMPARE(b.fleet.devices.knownIdentity(V4), qMakePair(QStringLiteral("RQT201A"), 1148u));
        QCOMPARE(b.ap(V4)->status(), Upgrading);
    }

    // J5 has no firmware, V2 is already latest and V3's firmware is unknown. With no file for any
    // of them, the outcome is NoFirmware rather than NothingToSend, and nothing is queued.
    void batchUpgradeWithoutAnyFile()
    {
        Bench b;
        QVERIFY(b.ready);
        const auto outcome = b.operations.upgradeSelected(b.ticked({ J5, V2, V3 }), QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::NoFirmware);
        QVERIFY(!outcome.applySuccessNow);
        QCOMPARE(b.center.pendingSends(), 0);
    }

    // The single-device upgrade returns a specific status for each case that sends nothing, then
    // sends once to a version-1 device and once to a JSON device.
    void singleUpgrade()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        DeviceSocket at9;
        QVERIFY(at9.listenOn(QStringLiteral("127.0.0.9")));
        Bench b;
        QVERIFY(b.ready);
        const QString original = b.fleet.password(J1);

        QCOMPARE(b.operations.upgrade(J1, QStringLiteral("pw")).status, FleetOperations::AlreadyLatest);
        QCOMPARE(b.operations.upgrade(V2, QStringLiteral("pw")).status, FleetOperations::AlreadyLatest);
        QCOMPARE(b.operations.upgrade(J5, QStringLiteral("pw")).status, FleetOperations::NoFirmware);
        const auto conflict = b.operations.upgrade(V1, QStringLiteral("pw"));
        // An address conflict returns NoFirmware, and the reason shows up only in the excluded
        // list.
        QCOMPARE(conflict.status, FleetOperations::NoFirmware);
        QCOMPARE(conflict.excluded,
            QList<OperationTargets::LeftOut>({ { V1, OperationTargets::AddressConflict } }));
        // A MAC that is not in the fleet returns NotListed.
        QCOMPARE(b.operations.upgrade(Unlisted, QStringLiteral("pw")).status, FleetOperations::NotListed);
        // None of the refusals above queued anything in the center.
        QCOMPARE(b.center.pendingSends(), 0);

        // A version-1 device: the one-device text, no password anywhere.
        auto outcome = b.operations.upgrade(V4, QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QVERIFY(!outcome.applySuccessNow);
        // A single upgrade does not switch the operations object into batch mode.
        QVERIFY(!b.operations.isBatchMode());
        QCOMPARE(at9.nextCommandText(Version1Codec::UpgradeNotify),
            QStringLiteral("9001:/firmwares/self/") + stableFile());
        // A version-1 upgrade writes the password to no record.
        QCOMPARE(b.fleet.password(V4), original);
        QCOMPARE(b.fleet.password(J1), original);

        outcome = b.operations.upgrade(J4, QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QCOMPARE(group.nextRequest(),
            OperationRequests::upgrade(QStringLiteral("pw"),
                QStringLiteral("/firmwares/self/") + transition2File(), b.fleet.md5s.value(transition2File()),
                { J4 }));
        // A single JSON upgrade writes the password to every record, the version-1 V4 and the
        // unsent J1 included. A batch upgrade writes it only to its JSON targets.
        QCOMPARE(b.fleet.password(J1), QStringLiteral("pw"));
        QCOMPARE(b.fleet.password(V4), QStringLiteral("pw"));
    }

    // An upgrade asks whether the server can serve before its first request; a refusal sends
    // nothing and leaves every device as it was.
    void upgradeAsksTheServerFirst()
    {
        Bench b;
        QVERIFY(b.ready);
        QStringList asked;
        bool serving = false;
        // Records every file name the check is asked about. serving decides the answer, so the
        // test can switch from refusing to serving.
        b.operations.setServerCheck([&](const QString &fileName) {
            asked << fileName;
            return serving;
        });
        const QString password = b.fleet.password(J2);
        auto outcome = b.operations.upgrade(J4, QStringLiteral("pw"));
        // A refusal for the single J4 upgrade returns NotServing and reports no success.
        QCOMPARE(outcome.status, FleetOperations::NotServing);
        QVERIFY(!outcome.applySuccessNow);
        outcome = b.operations.upgradeSelected(b.ticked({ J2, J3, V1 }), QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::NotServing);
        QVERIFY(!outcome.applySuccessNow);
        // The check is asked once per file before any request: the transition file for J4, then
        // the stable file once for J2 and J3 together. V1 is left out for its address conflict.
        QCOMPARE(asked, QStringList({ transition2File(), stableFile() }));
        QCOMPARE(b.center.pendingSends(), 0);
        QVERIFY(!b.operations.progress()->isActive());
        // After a refusal no device is left marked busy and no record's password changes.
        QCOMPARE(b.ap(J4)->pendingAction(), None);
        QCOMPARE(b.fleet.password(J2), password);
        // Not asked when there is nothing to send.
        QCOMPARE(b.operations.upgrade(J1, QStringLiteral("pw")).status, FleetOperations::AlreadyLatest);
        QCOMPARE(b.operations.upgradeSelected(b.ticked({ J5 }), QStringLiteral("pw")).status,
            FleetOperations::NoFirmware);
        QCOMPARE(asked.size(), 2);

        serving = true;
        // Once the server can serve, the same upgrade is sent, and it asks the check once more.
        QCOMPARE(b.operations.upgrade(J4, QStringLiteral("pw")).status, FleetOperations::Sent);
        QCOMPARE(asked.size(), 3);
    }

    // Both the report and the upgrade check follow the operations, and the verifier is also given
    // to the log. A batch upgrade becomes operation 1 of the report, and a later reboot becomes
    // operation 2.
    void reportAndCheckFollowTheOperations()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        Bench b;
        QVERIFY(b.ready);
        OperationLog log(&b.fleet.devices);
        UpgradeVerifier verifier(&b.fleet.devices);
        log.attach(&b.operations, &verifier);
        // The verifier is attached to the operations without a scan cycle.
        verifier.attach(&b.operations, nullptr);
        QSignalSpy accepted(&b.operations, &FleetOperations::upgradeAccepted);

        const auto outcome = b.operations.upgradeSelected(b.ticked({ J2, J3, J4 }), QStringLiteral("pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QCOMPARE(log.operations().size(), 1);
        QCOMPARE(log.operations().at(0).action, RemoteUpgradeFW);
        QCOMPARE(log.operations().at(0).devices, outcome.devices);
        // J2 and J3 share the stable file while J4 needs the transition file, so two multicast
        // requests go out.
        QVERIFY(!group.nextRequest().isEmpty());
        QVERIFY(!group.nextRequest().isEmpty());

        b.operations.onApActionReturn(J2, RemoteUpgradeFW, Success);
        b.operations.onApActionReturn(J3, RemoteUpgradeFW, PasswordError);
        // J4 does not answer.
        QTRY_COMPARE_WITH_TIMEOUT(log.entries().size(), 3, kReplyMs * 5);
        QCOMPARE(log.entries().at(2).mac, J4);
        QCOMPARE(log.entries().at(2).result, QStringLiteral("Operation timeout!"));
        MacList failed;
        // Every device of the operation except J2, in the operation's own order, should count as
        // failed.
        for (MAC mac : outcome.devices) {
            if (mac != J2)
                failed << mac;
        }
        // failedDevices takes the operation's number in the report, counting from 1.
        QCOMPARE(log.failedDevices(1), failed);

        // Only the accepted upgrade is checked, against the file it was sent.
        QCOMPARE(accepted.size(), 1);
        // The accepted signal carries the MAC, the version before (1100), the model and the
        // version of the file sent (1148).
        QCOMPARE(accepted.at(0).at(0).value<MAC>(), J2);
        QCOMPARE(accepted.at(0).at(1).value<quint32>(), 1100u);
        QCOMPARE(accepted.at(0).at(2).toString(), QStringLiteral("RQT201A"));
        QCOMPARE(accepted.at(0).at(3).value<quint32>(), 1148u);
        // Only J2, which accepted, waits for the check. J3 refused and J4 timed out, so neither is
        // pending.
        QVERIFY(verifier.isPending(J2));
        QCOMPARE(verifier.pendingCount(), 1);

        // The next operation is a new one of the report.
        QCOMPARE(b.operations.rebootSelected(b.ticked({ J1 }), QStringLiteral("pw")).status,
            FleetOperations::Sent);
        QCOMPARE(log.operations().size(), 2);
        QCOMPARE(log.operations().at(1).devices, MacList { J1 });
    }

    // A single reboot or restore reports success per device. A batch one does not, because it
    // reports through batchFinished; a refusal leaves the device idle.
    void deviceResults_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<APAction>("action");
        QTest::addColumn<ActionResult>("result");
        QTest::addColumn<APStatus>("status");
        QTest::addColumn<bool>("applySuccess");
        QTest::newRow("reboot") << false << RebootSystem << Success << Rebooting << true;
        QTest::newRow("restore") << false << LoadDefSettings << Success << Restoring << true;
        QTest::newRow("reboot refused") << false << RebootSystem << PasswordError << Idle << false;
        QTest::newRow("batch reboot") << true << RebootSystem << Success << Rebooting << false;
        QTest::newRow("batch restore") << true << LoadDefSettings << Success << Restoring << false;
    }

    void deviceResults()
    {
        QFETCH(bool, batch);
        QFETCH(APAction, action);
        QFETCH(ActionResult, result);
        Bench b;
        QVERIFY(b.ready);
        QSignalSpy finished(&b.operations, &FleetOperations::deviceActionFinished);
        // Selects the batch or the single call, and reboot or restore, from the row's columns,
        // always for J1 with the password "pw".
        const auto outcome = batch
            ? (action == RebootSystem ? b.operations.rebootSelected(b.ticked({ J1 }), "pw")
                                      : b.operations.restoreSelected(b.ticked({ J1 }), "pw"))
            : (action == RebootSystem ? b.operations.reboot(J1, "pw") : b.operations.restore(J1, "pw"));
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QVERIFY(!outcome.applySuccessNow);

        // Feeds the device's answer straight in, without waiting for any network reply.
        b.operations.onApActionReturn(J1, action, result);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<MAC>(), J1);
        // The deviceActionFinished arguments are MAC, action, result and whether to show success,
        // at indexes 0 to 3.
        QCOMPARE(finished.at(0).at(2).value<ActionResult>(), result);
        QTEST(finished.at(0).at(3).toBool(), "applySuccess");
        QTEST(b.ap(J1)->status(), "status");
        QCOMPARE(b.ap(J1)->pendingAction(), None);
        const bool restored = action == LoadDefSettings && result == Success;
        // A successful restore puts J1's record back to the default manage password. Any other
        // result keeps the "pw" the operation wrote.
        QCOMPARE(b.fleet.password(J1), restored ? defaultManagePassword() : QStringLiteral("pw"));
        // J2 was not a target, yet its record has "pw", so the operation wrote the password to
        // every record.
        QCOMPARE(b.fleet.password(J2), QStringLiteral("pw"));
        // A device that reboots or restores stays busy until it is expected back.
        QCOMPARE(b.operations.progress()->isActive(), result == Success);

        // An answer from a device that is not in the fleet emits nothing.
        b.operations.onApActionReturn(Unlisted, action, Success);
        QCOMPARE(finished.size(), 1);
    }

    // Checks which quick settings reach a single device's record and request, and how a group
    // request is narrowed to the settings shared by all its devices.
    void quickSettings()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        Bench b;
        QVERIFY(b.ready);
        QuickSettingsRequest single;
        single.password = QStringLiteral("pw");
        single.band2g.channel = 11;
        single.name = QStringLiteral("hall");
        single.band2g.key = QStringLiteral("k");
        single.band5g.key = QString();
        auto outcome = b.operations.applySettings(single, false, b.form(J1));
        QCOMPARE(outcome.devices, MacList({ J1 }));
        QVERIFY(!outcome.applySuccessNow);
        QCOMPARE(b.ap(J1)->info().channel2g, 11);
        QCOMPARE(b.ap(J1)->info().name, QStringLiteral("hall"));
        QCOMPARE(b.ap(J1)->info().key2g, QStringLiteral("k"));
        // The 5 GHz key was set empty, and the record's 5 GHz security becomes 1 accordingly.
        QCOMPARE(b.ap(J1)->info().security5g, 1);
        QCOMPARE(b.ap(J1)->info().mask, QStringLiteral("255.255.255.0"));
        // The form's password is written to every record, the version-1 V3 included.
        QCOMPARE(b.fleet.password(V3), QStringLiteral("pw"));
        QCOMPARE(group.nextRequest(),
            OperationRequests::withTargets(JsonCodec::quickSettingRequest(single), { J1 }));

        // A group: only the shared settings travel and reach the records; names, addresses,
        // channels and the keys nobody asked to change stay as they were, even when the
        // request carries them.
        const APInfo j6Before = b.ap(J6)->info();
        QuickSettingsRequest many;
        many.password = QStringLiteral("pw2");
        many.band2g.ssid = QStringLiteral("lobby");
        many.band5g.key = QStringLiteral("shared-5g-key");
        many.name = QStringLiteral("not-for-a-group");
        many.ip = QStringLiteral("10.9.9.9");
        many.band2g.channel = 3;
        // J2 is left out as not on the newest firmware, and the targets come out sorted by MAC, J1
        // before J6.
        outcome = b.operations.applySettings(many, true, b.ticked({ J6, J2, J1 }));
        QCOMPARE(outcome.devices, MacList({ J1, J6 }));
        QVERIFY(!outcome.applySuccessNow);
        const QJsonObject sent = group.nextRequest();
        QCOMPARE(requestMacs(sent), MacList({ J1, J6 }));
        // These per-device keys must be absent from a group request, even though the request
        // object had some of them set.
        for (const char *key : { "APName", "Ipaddr", "Channel2g", "Channel5g", "WlanKey2g" })
            QVERIFY2(!sent.contains(QLatin1String(key)), key);
        QCOMPARE(sent.value(QLatin1String("Ssid2g")).toString(), QStringLiteral("lobby"));
        QCOMPARE(sent.value(QLatin1String("WlanKey5g")).toString(), QStringLiteral("shared-5g-key"));
        const APInfo j6 = b.ap(J6)->info();
        QCOMPARE(j6.ssid2g, QStringLiteral("lobby"));
        QCOMPARE(j6.key5g, QStringLiteral("shared-5g-key"));
        QCOMPARE(j6.name, j6Before.name);
        QCOMPARE(j6.ip, j6Before.ip);
        QCOMPARE(j6.channel2g, j6Before.channel2g);
        QCOMPARE(j6.key2g, j6Before.key2g);
        QCOMPARE(j6.security2g, j6Before.security2g);
        // J2 was not sent to, so its SSID stays as it was, but the password still reaches its
        // record.
        QCOMPARE(b.ap(J2)->info().ssid2g, QStringLiteral("hall"));
        QCOMPARE(b.fleet.password(J2), QStringLiteral("pw2"));
    }

    // Writes the new password to every record as soon as the request goes out. A refusal puts back
    // only that device's old password.
    void passwordChange()
    {
        DeviceSocket group;
        QVERIFY(group.joinJsonGroup());
        Bench b;
        QVERIFY(b.ready);
        b.fleet.devices.setPasswordOfAll(QStringLiteral("old"));
        const PasswordChangeRequest change { QStringLiteral("old"), QStringLiteral("new") };
        // J2 is not on the newest firmware and is left out, so only J1 and J6 are sent the change.
        const auto outcome = b.operations.changePassword(change, true, b.ticked({ J1, J6, J2 }));
        QCOMPARE(outcome.devices, MacList({ J1, J6 }));
        // A password change goes out as a QuickSetting action carrying the old password as
        // AuthPassword and the new one as ModifyPassword.
        const QJsonObject expected { { "AuthPassword", "old" }, { "ModifyPassword", "new" },
            { "Action", "QuickSetting" } };
        QCOMPARE(group.nextRequest(), OperationRequests::withTargets(expected, { J1, J6 }));
        for (MAC mac : b.fleet.devices.currentAps().keys())
            QCOMPARE(b.fleet.password(mac), QStringLiteral("new"));
        // The device refused: it keeps the old password, and so does its record.
        QSignalSpy finished(&b.operations, &FleetOperations::deviceActionFinished);
        QSignalSpy allDone(b.operations.progress(), &OperationProgress::finished);
        // J6 counts as done once its request has left, so the one done device is J6. The check
        // waits for that before J1's refusal comes in.
        QTRY_COMPARE(b.operations.progress()->counts(ModifyPassword).done, 1); // J6 never answers
        b.operations.onApActionReturn(J1, QuickSetting, PasswordError);
        // J1 refused, so its record goes back to the old password while J6's keeps the new one.
        QCOMPARE(b.fleet.password(J1), QStringLiteral("old"));
        QCOMPARE(b.fleet.password(J6), QStringLiteral("new"));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.at(0).at(3).toBool());
        // J1's refusal is the last outstanding result, so progress finishes with one device done
        // and one failed.
        QCOMPARE(allDone.size(), 1);
        const auto counts = allDone.at(0).at(0).value<OperationProgress::Counts>();
        QCOMPARE(counts.done, 1);
        QCOMPARE(counts.failed, 1);
    }

    // A batch says how it went once every device has its result: "Apply Success!" only when
    // each succeeded, otherwise a summary with the failures by kind.
    void batchSummary_data()
    {
        // Each row gives J1's answer, whether the batch counts as all successful, and the summary
        // text. J6 always counts as a success, so "of 2" has one success before J1 is counted.
        QTest::addColumn<int>("j1"); // J1's reply; -1: none (its wait runs out)
        QTest::addColumn<bool>("allSucceeded");
        QTest::addColumn<QString>("text");
        QTest::newRow("all well") << int(Success) << true << "Applied to 2 of 2 devices";
        QTest::newRow("refused") << int(PasswordError) << false
                                 << "Applied to 1 of 2 devices; 1 Password error!";
        QTest::newRow("silent") << -1 << false << "Applied to 1 of 2 devices; 1 Operation timeout!";
    }

    void batchSummary()
    {
        QFETCH(int, j1);
        Bench b;
        QVERIFY(b.ready);
        // QSignalSpy needs the summary type registered to store it as an argument.
        qRegisterMetaType<FleetOperations::BatchSummary>();
        QSignalSpy finished(&b.operations, &FleetOperations::batchFinished);
        QSignalSpy perDevice(&b.operations, &FleetOperations::deviceActionFinished);
        // J6 never answers: its part ends when the request has left.
        QCOMPARE(b.operations.rebootSelected(b.ticked({ J1, J6 }), QStringLiteral("pw")).status,
            FleetOperations::Sent);
        // Waits until the request has actually left, so J1's reply wait is running before any
        // answer is given.
        QTRY_VERIFY(!b.ap(J1)->isAwaitingWrite());
        // J1 still has no result, so no summary may have been sent yet.
        QCOMPARE(finished.size(), 0);
        if (j1 >= 0)
            b.operations.onApActionReturn(J1, RebootSystem, ActionResult(j1));
        // A silent J1 finishes only when its reply wait runs out, which is covered by five reply
        // waits.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kReplyMs * 5);
        const auto summary = finished.at(0).at(0).value<FleetOperations::BatchSummary>();
        QCOMPARE(summary.action, RebootSystem);
        QCOMPARE(summary.total, 2);
        QTEST(summary.allSucceeded(), "allSucceeded");
        QTEST(summary.text(), "text");
        // No notice per device in a batch.
        for (const auto &args : perDevice)
            QVERIFY(!args.at(3).toBool());
        // Waits one more reply wait to make sure the batch reports only once.
        QTest::qWait(kReplyMs);
        QCOMPARE(finished.size(), 1);
    }

    // A success after the reply wait: the device did it after all. The time-out is replaced in
    // the progress and the report, and the upgrade is checked as any other.
    void lateSuccessReplacesTheTimeout()
    {
        // J2 succeeds at once, while J3's success arrives only after its reply wait has run out
        // and been counted as a time-out.
        Bench b;
        QVERIFY(b.ready);
        OperationLog log(&b.fleet.devices);
        UpgradeVerifier verifier(&b.fleet.devices);
        log.attach(&b.operations, &verifier);
        verifier.attach(&b.operations, nullptr);
        const auto outcome = b.operations.upgradeSelected(b.ticked({ J2, J3 }), QStringLiteral("pw"));
        QCOMPARE(outcome.devices, MacList({ J2, J3 }));
        b.operations.onApActionReturn(J2, RemoteUpgradeFW, Success);
        // J3's time-out is counted after one reply wait. The log then has J2's success and J3's
        // time-out, and J3 is not waiting for the check.
        QTRY_COMPARE_WITH_TIMEOUT(b.operations.progress()->counts(RemoteUpgradeFW).failed, 1, kReplyMs * 5);
        QCOMPARE(log.entries().size(), 2);
        QCOMPARE(log.entries().at(1).result, QStringLiteral("Operation timeout!"));
        QVERIFY(!verifier.isPending(J3));

        // Counts entries that change in place, which shows the time-out entry is replaced rather
        // than a new one added.
        QSignalSpy changed(&log, &OperationLog::entryChanged);
        b.operations.onApActionReturn(J3, RemoteUpgradeFW, Success);
        const OperationProgress::Counts counts = b.operations.progress()->counts(RemoteUpgradeFW);
        QCOMPARE(counts.failed, 0);
        // Both devices are now upgrading, so neither counts as failed or done.
        QCOMPARE(counts.busy(), 2); // both upgrade now
        QCOMPARE(b.ap(J3)->status(), Upgrading);
        QCOMPARE(log.entries().size(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(log.entries().at(1).mac, J3);
        QCOMPARE(log.entries().at(1).result, QStringLiteral("Success"));
        QVERIFY(!log.entries().at(1).failed);
        // With J3's entry now a success, operation 1 has no failed devices.
        QVERIFY(log.failedDevices(1).isEmpty());
        QVERIFY(verifier.isPending(J3));
        // The check's verdict comes after, and stands over both.
        verifier.onScanStarted(); // before the transition period is over: does not count
        QVERIFY(verifier.isPending(J3));
    }

    // A password change is answered as a "QuickSetting": its results are the password change's.
    // When none of its devices takes the new password, every record gets its old one back.
    void passwordChangeResults_data()
    {
        // Each row gives J1's answer to the change, the text the log records and whether the
        // change reached no device. A refusal or a time-out on the only target counts as reaching
        // none.
        QTest::addColumn<int>("j1"); // J1's reply; -1: none
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("reachedNone");
        QTest::newRow("taken") << int(Success) << "Success" << false;
        QTest::newRow("refused") << int(PasswordError) << "Password error!" << true;
        QTest::newRow("no answer") << -1 << "Operation timeout!" << true;
    }

    void passwordChangeResults()
    {
        QFETCH(int, j1);
        QFETCH(bool, reachedNone);
        Bench b;
        QVERIFY(b.ready);
        OperationLog log(&b.fleet.devices);
        log.attach(&b.operations, nullptr);
        b.fleet.devices.setPasswordOfAll(QStringLiteral("old"));
        // J3 gets its own password, so the test can tell whether a revert restores each record's
        // own old value and not the request's AuthPassword.
        b.ap(J3)->setPassword(QStringLiteral("j3's"));
        QSignalSpy none(&b.operations, &FleetOperations::passwordChangeReachedNoDevice);
        const PasswordChangeRequest change { QStringLiteral("old"), QStringLiteral("new") };
        QCOMPARE(b.operations.changePassword(change, false, b.form(J1)).devices, MacList { J1 });
        // Waits until the request has left, so a missing answer runs into a real time-out.
        QTRY_VERIFY(!b.ap(J1)->isAwaitingWrite());
        if (j1 >= 0)
            b.operations.onApActionReturn(J1, QuickSetting, ActionResult(j1));
        QTRY_COMPARE_WITH_TIMEOUT(log.entries().size(), 1, kReplyMs * 5);
        // The answer arrives as a QuickSetting, but the log records it as a password change.
        QCOMPARE(log.entries().at(0).action, ModifyPassword);
        QTEST(log.entries().at(0).result, "logged");
        QCOMPARE(none.size(), reachedNone ? 1 : 0);
        if (reachedNone) {
            // The signal carries the new password first and the old one second.
            QCOMPARE(none.at(0).at(0).toString(), QStringLiteral("new"));
            QCOMPARE(none.at(0).at(1).toString(), QStringLiteral("old"));
        }
        for (MAC mac : b.fleet.devices.currentAps().keys()) {
            // When nobody took the change, every record goes back to its own old value, which J3's
            // "j3's" shows. Otherwise every record keeps "new".
            const QString expected = !reachedNone ? QStringLiteral("new")
                : mac == J3                       ? QStringLiteral("j3's")
                                                  : QStringLiteral("old");
            QCOMPARE(b.fleet.password(mac), expected);
        }
        // Only after a time-out is a late success tested: it writes "new" again and replaces the
        // log entry instead of adding one.
        if (j1 == -1) {
            // It did take it after all.
            b.operations.onApActionReturn(J1, QuickSetting, Success);
            QCOMPARE(b.fleet.password(J1), QStringLiteral("new"));
            QCOMPARE(log.entries().size(), 1);
            QCOMPARE(log.entries().at(0).result, QStringLiteral("Success"));
        }

        // A change that reaches nobody at all says so too.
        none.clear();
        // J2 alone is not on the newest firmware, so the change goes to nobody and the signal
        // fires straight away.
        QCOMPARE(b.operations.changePassword(change, true, b.ticked({ J2 })).status,
            FleetOperations::NothingToSend);
        QCOMPARE(none.size(), 1);
    }

    // A check that falls due while the cycle's own rescan is coming soon waits for it instead
    // of starting one of its own.
    void dueCheckWaitsForTheComingScan()
    {
        // A check that falls due about 300 ms after collection has to wait for the cycle's own
        // rescan instead of asking for a scan of its own.
        Bench b;
        QVERIFY(b.ready);
        ScanCycle cycle(&b.center, &b.fleet.devices);
        // Collection ends 200 ms after a scan starts, and a new scan comes 2500 ms later.
        cycle.setCollectIntervalMs(200);
        cycle.setRescanIntervalMs(2500);
        UpgradeVerifier verifier(&b.fleet.devices);
        verifier.attach(nullptr, &cycle);
        QSignalSpy wanted(&verifier, &UpgradeVerifier::scanWanted);
        QSignalSpy rescans(&cycle, &ScanCycle::rescanStarted);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);
        QSignalSpy collected(&cycle, &ScanCycle::collected);
        cycle.startScan();
        QVERIFY(collected.wait(2000));
        QElapsedTimer sinceCollected;
        sinceCollected.start();
        // The short transition applies only while expect records J2's check, so the check falls
        // due soon. The long value is put back at once for everything else.
        AP::setTransitionTimeMs(300);
        // Expects J2 to move from 1100 to model RQT201A at 1148.
        verifier.expect(J2, 1100, QStringLiteral("RQT201A"), 1148);
        AP::setTransitionTimeMs(kTransitionMs);
        QVERIFY(rescans.wait(4000));
        // The rescan comes at least 2000 ms after collection, so it is the cycle's scheduled scan
        // rather than one started at once for the check.
        QVERIFY2(sinceCollected.elapsed() >= 2000, qPrintable(QString::number(sinceCollected.elapsed())));
        // The verifier never asked for a scan of its own.
        QCOMPARE(wanted.size(), 0);
        QVERIFY(collected.wait(2000));
        // Nobody answers in this namespace: the check's verdict comes from the cycle's scan.
        QCOMPARE(verified.size(), 1);
        // The verdict came from the cycle's scan, and since nothing answers in this namespace, J2
        // counts as not seen.
        QCOMPARE(verified.at(0).at(1).value<UpgradeVerifier::Verdict>(), UpgradeVerifier::NotSeen);
        // Stops the cycle so no timer outlives the test's objects.
        cycle.stop();
    }
};

// Runs the tests directly when the variable is set. Otherwise it tries once to start the binary
// again in a private network namespace and returns that child's exit code.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet(kInsideVariable)) {
        // Start again inside a private network namespace, when the system lets us.
        if (QProcess::execute(QStringLiteral("unshare"), { QStringLiteral("-n"), QStringLiteral("true") })
            == 0) {
            // The child started below inherits this variable, and it is what keeps the child from
            // starting yet another namespace.
            qputenv(kInsideVariable, "1");
            QStringList args { QStringLiteral("-n"), QStringLiteral("--"), QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("ip link set lo up && ip link set lo multicast on && "
                               "ip route add 224.0.0.0/4 dev lo && exec \"$0\" \"$@\"") };
            // With sh -c, the first argument after the command string becomes $0, so argv[0] is
            // the program that exec starts and the remaining arguments are passed through as "$@".
            for (int i = 0; i < argc; ++i)
                args << QString::fromLocal8Bit(argv[i]);
            // Returns the child's exit code, so a test runner sees the inner run's result.
            return QProcess::execute(QStringLiteral("unshare"), args);
        }
    }
    // The application object must exist before qExec, since the sockets, timers and waits need its
    // event loop.
    QCoreApplication app(argc, argv);
    TestOperations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operations.moc"
