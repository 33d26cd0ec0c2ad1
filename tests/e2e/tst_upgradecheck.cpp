// Upgrades that are checked, against simulated access points in network namespaces of their
// own: one comes back on the new firmware, one on its old one, one stays away. Each gets its
// verdict in the operations report; "Retry failed" sends the upgrade again to exactly the
// failed devices that are still listed; the CSV export holds every outcome.
#include "ap.h"
#include "apsimprocess.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "firmwareserver.h"
#include "fleetoperations.h"
#include "mac.h"
#include "metatypes.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "operationlog.h"
#include "operationtargets.h"
#include "scancycle.h"
#include "simdevices.h"
#include "upgradeverifier.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// The simulator's default password and the one passed to every upgradeSelected call in both tests.
const QString Password = QStringLiteral("e2e-adm-5120");
constexpr int SilentMs = 300;
// Set as the AP transition time in initTestCase. Each verdict wait allows it plus three collect
// rounds plus 6000 ms: 1500 + 3 × 800 + 6000 = 9900 ms.
constexpr int TransitionMs = 1500;
// Collect interval of the scan cycle; the first collect is awaited for CollectMs + 2000 = 2800 ms.
constexpr int CollectMs = 800;
// The low byte of each MAC equals the last octet of its simulated IP (1, 2, 3), which the CSV
// check rebuilds with mac & 0xFF.
const MAC Fresh = 0x024000000001, Stale = 0x024000000002, Gone = 0x024000000003;
// The name holds RQT201A, the csid every json device is given, and 1300, the svn in the expected
// "Upgraded" verdict.
const QString FileName = QStringLiteral("F_RQT201A_a_b_c_d_e_V2.0.1300_f_g_Stable.web");

// Builds one simulator device entry of kind json. Each such device starts on svn 1000, the number
// in the "Still on svn 1000" verdict. afterUpgrade picks how it behaves after the upgrade: "new",
// "old" or "away".
QJsonObject device(MAC mac, const QString &ip, const QString &afterUpgrade)
{
    return { { QStringLiteral("kind"), QStringLiteral("json") }, { QStringLiteral("mac"), text(mac) },
        { QStringLiteral("ip"), ip }, { QStringLiteral("csid"), QStringLiteral("RQT201A") },
        { QStringLiteral("svn"), 1000 }, { QStringLiteral("afterUpgrade"), afterUpgrade } };
}

} // namespace

class TestUpgradeCheckE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TAVRINEL_REQUIRE_NETNS();
        registerModelMetaTypes();
        // Set once for the whole process, before either test builds its objects; the verdict
        // timeouts below add this value.
        AP::setTransitionTimeMs(TransitionMs);
    }

    void verdictsReportAndRetry()
    {
        // The firmware folder of the catalogue and the server the devices fetch from.
        QTemporaryDir appDir;
        // The catalogue is given appDir as its application directory, so the file is looked up
        // under this subfolder of it.
        const QString folder = appDir.path() + QStringLiteral("/webserver/routes/build_firmwares");
        QVERIFY(QDir().mkpath(folder));
        // 15 bytes repeated 300 times gives 4500 bytes; the same bytes go to disk and to the
        // server.
        const QByteArray image = QByteArray("firmware image ").repeated(300);
        QFile file(folder + QLatin1Char('/') + FileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();
        FirmwareServer server;
        // The three-request count at the end of the first round is taken on this exact path.
        server.addFile(QStringLiteral("/firmwares/self/") + FileName, image);
        QVERIFY(server.listen(9001));

        ApSimProcess sim;
        QString error;
        const QJsonObject config { { QStringLiteral("seed"), 3 },
            { QStringLiteral("defaults"),
                QJsonObject {
                    { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), SilentMs } } },
            { QStringLiteral("devices"),
                QJsonArray { device(Fresh, QStringLiteral("10.77.9.1"), QStringLiteral("new")),
                    device(Stale, QStringLiteral("10.77.9.2"), QStringLiteral("old")),
                    device(Gone, QStringLiteral("10.77.9.3"), QStringLiteral("away")) } } };
        // On failure, error holds the reason and becomes the failure message.
        QVERIFY2(sim.start(config, {}, &error), qPrintable(error));

        // A process-wide instance; each test wires its own objects to it.
        CommunicationCenter *center = CommunicationCenter::instance();
        FirmwareManager catalogue;
        catalogue.setApplicationDir(appDir.path());
        DeviceList devices(center, &catalogue);
        ScanCycle cycle(center, &devices);
        cycle.setCollectIntervalMs(CollectMs);
        FleetOperations operations(&devices, center);
        // Routes each device answer from the center to the operations object; the log and the
        // verifier are attached to operations, not to the center.
        QObject::connect(
            center, &CommunicationCenter::apActionReturn, &operations, &FleetOperations::onApActionReturn);
        UpgradeVerifier verifier(&devices);
        // The verifier is attached both to operations, where upgrades are sent, and to the scan
        // cycle, whose scans it needs before giving a verdict.
        verifier.attach(&operations, &cycle);
        OperationLog log(&devices);
        log.attach(&operations, &verifier);
        // The spies exist before startScan, so the first collected emission cannot be missed.
        QSignalSpy collected(&cycle, &ScanCycle::collected);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);

        cycle.startScan();
        QVERIFY(collected.wait(CollectMs + 2000));
        // The first collect must list all three devices, in this key order, before any upgrade is
        // sent.
        QCOMPARE(devices.currentAps().keys(), (QList<MAC> { Fresh, Stale, Gone }));

        const OperationTargets all(&devices, { { Fresh, Stale, Gone }, true, InvalidMac });
        // Sent, together with the full device list, shows that no device was left out of the
        // request.
        const FleetOperations::Outcome outcome = operations.upgradeSelected(all, Password);
        QCOMPARE(outcome.status, FleetOperations::Sent);
        QCOMPARE(outcome.devices, (QList<MAC> { Fresh, Stale, Gone }));

        // Every device accepts: it fetches the file and answers Success.
        QTRY_COMPARE_WITH_TIMEOUT(log.entries().size(), 3, 8000);
        // On a failed entry, the message shows the device's answer followed by the simulator's
        // output.
        for (const OperationLog::Entry &entry : log.entries())
            QVERIFY2(!entry.failed, qPrintable(entry.result + QLatin1Char('\n') + sim.output()));
        // The transition period, one rescan asked for by the verifier, then the verdicts.
        QTRY_COMPARE_WITH_TIMEOUT(verified.size(), 3, TransitionMs + 3 * CollectMs + 6000);
        QCOMPARE(verifier.text(Fresh), QStringLiteral("Upgraded to svn 1300"));
        QCOMPARE(verifier.text(Stale), QStringLiteral("Still on svn 1000"));
        QCOMPARE(verifier.text(Gone), QStringLiteral("Not seen since the upgrade"));
        // One fetch per device, including the one that stays away afterwards.
        QCOMPARE(server.requestedPaths().count(QStringLiteral("/firmwares/self/") + FileName), 3);

        // The report: each device's answer, then its check.
        QCOMPARE(log.operations().size(), 1);
        // Entries come in answer and check order, which is not fixed, so the lines are sorted.
        // Within each MAC, "Still" and "Not" sort before "Success", and "Success" before
        // "Upgraded", which gives the expected order.
        QStringList lines;
        for (const OperationLog::Entry &entry : log.entries())
            lines << text(entry.mac) + QLatin1Char(' ') + entry.result;
        lines.sort();
        QCOMPARE(lines,
            (QStringList { text(Fresh) + QStringLiteral(" Success"),
                text(Fresh) + QStringLiteral(" Upgraded to svn 1300"),
                text(Stale) + QStringLiteral(" Still on svn 1000"), text(Stale) + QStringLiteral(" Success"),
                text(Gone) + QStringLiteral(" Not seen since the upgrade"),
                text(Gone) + QStringLiteral(" Success") }));
        // Operation 1's failed devices are the two whose check failed, although all three answered
        // Success.
        QCOMPARE(log.failedDevices(1), (QList<MAC> { Stale, Gone }));

        QTemporaryDir out;
        const QString csvPath = out.filePath(QStringLiteral("report.csv"));
        QVERIFY(log.writeCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Split on CRLF with empty parts skipped, so a trailing line break adds no line; one line
        // more than there are entries is expected.
        const QStringList csvLines
            = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csvLines.size(), 1 + log.entries().size());
        for (const OperationLog::Entry &entry : log.entries()) {
            const QString head = QStringLiteral(",1,%1,").arg(text(entry.mac));
            const QString tail
                = QStringLiteral(",10.77.9.%1,Upgrade,%2").arg(entry.mac & 0xFF).arg(entry.result);
            const bool found = std::any_of(csvLines.cbegin(), csvLines.cend(),
                [&](const QString &line) { return line.contains(head) && line.endsWith(tail); });
            QVERIFY2(found, qPrintable(head + QStringLiteral("...") + tail));
        }

        // Retry failed: the same upgrade to the failed devices; the one that stays away is not
        // listed any more, so only the one still on its old firmware is asked again.
        const int requestsBefore = sim.linesWhere(QStringLiteral("kind"), QStringLiteral("request")).size();
        // Built from operation 1's failed list, Stale and Gone; the outcome below shows that only
        // Stale is kept.
        const OperationTargets failed(&devices, { log.failedDevices(1), true, InvalidMac });
        const FleetOperations::Outcome retry = operations.upgradeSelected(failed, Password);
        QCOMPARE(retry.status, FleetOperations::Sent);
        QCOMPARE(retry.devices, QList<MAC> { Stale });
        // The predicate ignores the line it receives and recounts the request lines, so any new
        // request within 3000 ms ends the wait.
        QVERIFY(sim.waitForLine(
            [&](const QJsonObject &) {
                return sim.linesWhere(QStringLiteral("kind"), QStringLiteral("request")).size()
                    > requestsBefore;
            },
            3000));
        // The newest request line; its json field holds what was sent to the device.
        const QJsonObject request = sim.linesWhere(QStringLiteral("kind"), QStringLiteral("request"))
                                        .constLast()
                                        .value(QStringLiteral("json"))
                                        .toObject();
        QCOMPARE(request.value(QStringLiteral("Action")).toString(), QStringLiteral("RemoteUpgradeFW"));
        QCOMPARE(request.value(QStringLiteral("APMACLIST")).toArray(), QJsonArray { text(Stale) });
        // The retry is logged as operation 2.
        QCOMPARE(log.operations().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(verified.size(), 4, TransitionMs + 3 * CollectMs + 6000);
        QCOMPARE(verifier.text(Stale), QStringLiteral("Still on svn 1000"));
        // The device still on svn 1000 fails again, now under operation 2.
        QCOMPARE(log.failedDevices(2), QList<MAC> { Stale });

        // The cycle is stopped before the simulator; a false from sim.stop puts the simulator's
        // output in the message.
        cycle.stop();
        QVERIFY2(sim.stop(), qPrintable(sim.output()));
    }

    // A device that only announces itself always announces the same firmware, whatever it
    // runs: its upgrade gets no check, so no "Still on svn" that would always be wrong.
    void announceOnlyDevicesGetNoVerdict()
    {
        QTemporaryDir appDir;
        const QString folder = appDir.path() + QStringLiteral("/webserver/routes/build_firmwares");
        QVERIFY(QDir().mkpath(folder));
        // The identity such a device announces is RQT207A 1148; this file is newer.
        const QString announced = QStringLiteral("F_RQT207A_a_b_c_d_e_V2.0.1300_f_g_Stable.web");
        for (const QString &name : { FileName, announced }) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file's content is its own name repeated 50 times; the server serves the same
            // bytes at each path.
            file.write(name.toUtf8().repeated(50));
        }
        // Known only through its announcement; its entry has no csid, svn or afterUpgrade.
        const MAC announcing = 0x024100000001;
        ApSimProcess sim;
        QString error;
        const QJsonObject config { { QStringLiteral("seed"), 4 },
            { QStringLiteral("defaults"),
                QJsonObject {
                    { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), SilentMs } } },
            { QStringLiteral("devices"),
                QJsonArray { device(Fresh, QStringLiteral("10.77.9.1"), QStringLiteral("new")),
                    QJsonObject { { QStringLiteral("kind"), QStringLiteral("announce") },
                        { QStringLiteral("mac"), text(announcing) },
                        { QStringLiteral("ip"), QStringLiteral("10.77.9.5") } } } } };
        QVERIFY2(sim.start(config, {}, &error), qPrintable(error));
        FirmwareServer server;
        server.addFile(QStringLiteral("/firmwares/self/") + FileName, FileName.toUtf8().repeated(50));
        server.addFile(QStringLiteral("/firmwares/self/") + announced, announced.toUtf8().repeated(50));
        QVERIFY(server.listen(9001));

        CommunicationCenter *center = CommunicationCenter::instance();
        FirmwareManager catalogue;
        catalogue.setApplicationDir(appDir.path());
        DeviceList devices(center, &catalogue);
        ScanCycle cycle(center, &devices);
        cycle.setCollectIntervalMs(CollectMs);
        FleetOperations operations(&devices, center);
        QObject::connect(
            center, &CommunicationCenter::apActionReturn, &operations, &FleetOperations::onApActionReturn);
        UpgradeVerifier verifier(&devices);
        verifier.attach(&operations, &cycle);
        QSignalSpy collected(&cycle, &ScanCycle::collected);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);
        QSignalSpy accepted(&operations, &FleetOperations::upgradeAccepted);
        cycle.startScan();
        QVERIFY(collected.wait(CollectMs + 2000));
        QCOMPARE(devices.currentAps().keys(), (QList<MAC> { Fresh, announcing }));
        // The catalogue holds a newer file for the announced identity, so the device is not on the
        // latest firmware and is included in the upgrade.
        QVERIFY(!devices.isLatest(announcing));

        const OperationTargets both(&devices, { { Fresh, announcing }, true, InvalidMac });
        QCOMPARE(operations.upgradeSelected(both, Password).devices, (QList<MAC> { Fresh, announcing }));
        // Both devices accept, yet only one of them gets a pending check.
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 2, 8000);
        QVERIFY(verifier.isPending(Fresh));
        QVERIFY(!verifier.isPending(announcing));
        // Exactly one verdict, for Fresh, within the same 9900 ms.
        QTRY_COMPARE_WITH_TIMEOUT(verified.size(), 1, TransitionMs + 3 * CollectMs + 6000);
        QCOMPARE(verifier.text(Fresh), QStringLiteral("Upgraded to svn 1300"));
        // Later scans find it announcing the same identity; still no verdict.
        collected.clear();
        // collected was cleared first, so this wait sees the rescan's emission and not an earlier
        // one.
        cycle.rescanNow();
        QVERIFY(collected.wait(CollectMs + 2000));
        // After the upgrade, the svn is still the announced 1148.
        QCOMPARE(devices.ap(announcing)->info().svn, 1148u);
        QCOMPARE(verified.size(), 1);
        // The verdict reads Pending with empty text, even though isPending was false above; this
        // is how a device that was never put under check reads.
        QCOMPARE(verifier.verdict(announcing), UpgradeVerifier::Pending);
        QVERIFY(verifier.text(announcing).isEmpty());

        cycle.stop();
        QVERIFY2(sim.stop(), qPrintable(sim.output()));
    }
};

int main(int argc, char *argv[])
{
    // Runs TestUpgradeCheckE2e with a QCoreApplication through runInNamespaces, the
    // network-namespace harness.
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestUpgradeCheckE2e>(argc, argv, 8);
}

#include "tst_upgradecheck.moc"
