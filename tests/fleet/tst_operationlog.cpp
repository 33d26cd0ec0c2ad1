// The operations report and the upgrade check, without any socket: the fixture's fleet, and
// scans played by rebuilding its list.

#include "ap.h"
#include "fleetfixture.h"
#include "mac.h"
#include "operationlog.h"
#include "upgradeplan.h"
#include "upgradeverifier.h"

#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::testing;

using MacList = QList<MAC>;
using SvnList = QList<quint32>;
Q_DECLARE_METATYPE(MacList)
Q_DECLARE_METATYPE(SvnList)

namespace {

// Transition period handed to AP::setTransitionTimeMs for the whole class; tests then wait
// kTransitionMs + 10 ms so that the period is over before they start the scan that must count.
constexpr int kTransitionMs = 50;

// A rescan of the fixture's fleet in which mac reports svn (or is missing when svn is 0).
void rescanWith(Fleet &fleet, MAC mac, quint32 svn)
{
    // Records are split by their jsonProtocol flag into the two maps that rebuildFrom takes, so
    // each device stays on the side it was listed on.
    QMap<MAC, APInfo> json;
    QMap<MAC, APInfo> version1;
    // Each record is copied from the current list, so only the record for mac differs from the
    // previous scan.
    for (const DeviceList::Entry &entry : fleet.devices.entries()) {
        APInfo info = entry.ap->info();
        if (entry.mac == mac) {
            // svn 0 leaves mac out of both maps, so after the rebuild that device is not listed at
            // all.
            if (svn == 0)
                continue;
            info.svn = svn;
        }
        (info.jsonProtocol ? json : version1).insert(entry.mac, info);
    }
    // prepareRebuild is called before rebuildFrom, which is how most scans in these tests are
    // played.
    fleet.devices.prepareRebuild();
    fleet.devices.rebuildFrom(json, version1);
}

} // namespace

// Each test builds its own Fleet, so no device names, svns or log lines carry over from one test
// to the next.
class TestOperationLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runtime registration of MacList, next to the Q_DECLARE_METATYPE above, so the meta-type
        // system knows the type by id as well as at compile time.
        qRegisterMetaType<MacList>();
        // A static setter called once here, so every test in the class runs with the 50 ms
        // transition period.
        AP::setTransitionTimeMs(kTransitionMs);
    }

    // Each result is filed under the operation of its own action that listed the device; results
    // with no such operation leave no line.
    void linesNameTheDevicesOfTheirOperation()
    {
        Fleet fleet;
        // The name holds a comma and quotes, so the CSV row checked below must quote the field and
        // double the inner quotes.
        fleet.devices.onApNameChanged(J2, QStringLiteral("hall, \"east\""));
        OperationLog log(&fleet.devices);
        // Operation ids count from 1 in the order of addOperation, so reboot is 1 and upgrade is
        // 2.
        const int reboot = log.addOperation(RebootSystem, { J1, J2 });
        const int upgrade = log.addOperation(RemoteUpgradeFW, { J2, J3 });
        QCOMPARE(reboot, 1);
        QCOMPARE(upgrade, 2);

        log.addResult(J1, RebootSystem, Success);
        log.addResult(J2, RemoteUpgradeFW, PasswordError);
        // J2 has a result for each action, and each goes to its own operation; entries keep the
        // order in which the results were added, which makes the upgrade line index 1 and this
        // timeout index 2.
        log.addResult(J2, RebootSystem, Timeout);
        // No operation of this action reached the device: not a line of the report.
        log.addResult(J3, RebootSystem, Success);
        // Unlisted is not in operation 2's list { J2, J3 }, so this result is dropped too; five
        // results give three lines.
        log.addResult(Unlisted, RemoteUpgradeFW, Success);

        const QList<OperationLog::Entry> entries = log.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).operation, reboot);
        // The IP is taken from the device list at the time of the result, not from the result
        // call.
        QCOMPARE(entries.at(0).ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(entries.at(0).result, QStringLiteral("Success"));
        QVERIFY(!entries.at(0).failed);
        QCOMPARE(entries.at(1).operation, upgrade);
        QCOMPARE(entries.at(1).name, QStringLiteral("hall, \"east\""));
        // The PasswordError code becomes the text "Password error!" and sets failed, while Success
        // leaves failed false.
        QCOMPARE(entries.at(1).result, QStringLiteral("Password error!"));
        QVERIFY(entries.at(1).failed);
        QCOMPARE(entries.at(2).operation, reboot);
        QCOMPARE(entries.at(2).result, QStringLiteral("Operation timeout!"));

        // Rows are separated by CRLF, and a CRLF also follows the last row, hence the empty fifth
        // piece.
        const QStringList lines = log.toCsv().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5); // header, three lines, the empty rest after the last break
        QCOMPARE(lines.at(0), QStringLiteral("Time,Operation,MAC,Name,IP,Action,Result"));
        // The upgrade row: operation id, the MAC as colon-separated hex, the quoted name, the IP,
        // the action shown as "Upgrade", then the result text. The time column comes first and
        // changes from run to run, so only the end of the row is compared.
        QVERIFY2(lines.at(2).endsWith(QStringLiteral(
                     ",2,0A:00:00:00:00:02,\"hall, \"\"east\"\"\",127.0.0.2,Upgrade,Password error!")),
            qPrintable(lines.at(2)));
        // The first field is the time in ISO format with milliseconds; it must parse back to
        // exactly the entry's time, so no precision is lost when it is written.
        QCOMPARE(QDateTime::fromString(lines.at(1).section(QLatin1Char(','), 0, 0), Qt::ISODateWithMs),
            entries.at(0).time);
        QCOMPARE(lines.at(4), QString());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        // writeCsv returns true and stores the same text as toCsv in UTF-8, as the read-back below
        // checks.
        QVERIFY(log.writeCsv(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), log.toCsv());
        // A path inside a folder that does not exist makes writeCsv return false; the folder is
        // not created.
        QVERIFY(!log.writeCsv(dir.filePath(QStringLiteral("missing/report.csv"))));
    }

    void failedDevices_data()
    {
        QTest::addColumn<MacList>("devices");
        // Each text names an index into the row's devices list and ends in ok or fail; the index
        // is used as the MAC, and the ending becomes the failed flag.
        QTest::addColumn<QStringList>("results"); // "<device index>:<ok|fail>" in order
        QTest::addColumn<MacList>("failed");
        // With no lines at all, no device counts as failed.
        QTest::newRow("none answered") << MacList { J1, J2 } << QStringList {} << MacList {};
        QTest::newRow("all well") << MacList { J1, J2 } << QStringList { "0:ok", "1:ok" } << MacList {};
        // Failures are added as J2 then J3 but come back as J3, J2: the order of the operation's
        // device list, not the order of the lines.
        QTest::newRow("in the operation's order")
            << MacList { J3, J1, J2 } << QStringList { "2:fail", "1:ok", "0:fail" } << MacList { J3, J2 };
        // J1 first fails and then succeeds; only a device's last line decides, so only J2 stays
        // failed.
        QTest::newRow("last line counts, late success")
            << MacList { J1, J2 } << QStringList { "0:fail", "1:fail", "0:ok" } << MacList { J2 };
        // A success followed by a failing line still ends as failed.
        QTest::newRow("last line counts, failed check")
            << MacList { J1 } << QStringList { "0:ok", "0:fail" } << MacList { J1 };
    }

    void failedDevices()
    {
        QFETCH(MacList, devices);
        QFETCH(QStringList, results);
        Fleet fleet;
        OperationLog log(&fleet.devices);
        // An older operation over all three devices, so each line must go to the newer operation,
        // id, and not to this one.
        log.addOperation(RemoteUpgradeFW, { J1, J2, J3 });
        const int id = log.addOperation(RemoteUpgradeFW, devices);
        for (const QString &result : results) {
            const MAC mac = devices.at(result.section(QLatin1Char(':'), 0, 0).toInt());
            // addLine takes the raw text as the result and an explicit failed flag, where
            // addResult maps a result code.
            log.addLine(mac, RemoteUpgradeFW, result, result.endsWith(QLatin1String("fail")));
        }
        QTEST(log.failedDevices(id), "failed");
        // Every result went to the newest operation that reached the device.
        QCOMPARE(log.failedDevices(id - 1), MacList {});
    }

    void chain_data()
    {
        // csid and svn describe what the device reports; steps holds the svns of the files to send
        // in order; text is what chainText writes.
        QTest::addColumn<QString>("csid");
        QTest::addColumn<quint32>("svn");
        QTest::addColumn<SvnList>("steps");
        QTest::addColumn<QString>("text");
        // RQT203A from svn 100 needs both transition files and then the stable one, so the text
        // names every step with its label.
        QTest::newRow("whole chain") << "RQT203A" << 100u << SvnList { 200, 201, 300 }
                                     << QString::fromUtf8("Upgrade plan: svn 100 → svn 200 (transition 1) → "
                                                          "svn 201 (transition 2) → svn 300 (stable)");
        // From svn 200 the chain starts after that step: 201 and then 300.
        QTest::newRow("from step 1") << "RQT203A" << 200u << SvnList { 201, 300 }
                                     << QString::fromUtf8("Upgrade plan: svn 200 → svn 201 (transition 2) → "
                                                          "svn 300 (stable)");
        QTest::newRow("last step") << "RQT203A" << 201u << SvnList { 300 }
                                   << QString::fromUtf8("Upgrade plan: svn 201 → svn 300 (stable)");
        // A csid with only a stable file gives a one-step chain.
        QTest::newRow("stable only") << "RQT201A" << 1000u << SvnList { 1148 }
                                     << QString::fromUtf8("Upgrade plan: svn 1000 → svn 1148 (stable)");
        // RQT202A gets the same single step, svn 1148, as RQT201A.
        QTest::newRow("alias") << "RQT202A" << 1000u << SvnList { 1148 }
                               << QString::fromUtf8("Upgrade plan: svn 1000 → svn 1148 (stable)");
        // A csid with no files gives an empty chain, and the text is just the current svn.
        QTest::newRow("no files") << "RQT999A" << 5u << SvnList {} << QStringLiteral("Upgrade plan: svn 5");
        // On the stable file the catalogue would offer the first step again: no plan.
        QTest::newRow("on the stable file")
            << "RQT203A" << 300u << SvnList {} << QStringLiteral("Upgrade plan: svn 300");
    }

    void chain()
    {
        QFETCH(QString, csid);
        QFETCH(quint32, svn);
        Fleet fleet;
        // chain reads the fixture's catalogue and returns the files in the order they are to be
        // sent.
        const QList<FirmwareInfo> chain = UpgradePlan::chain(&fleet.catalogue, csid, svn);
        SvnList steps;
        for (const FirmwareInfo &step : chain)
            steps << step.svn;
        QTEST(steps, "steps");
        // chainText begins with the current svn and adds an arrow and a labelled entry for each
        // step.
        QTEST(UpgradePlan::chainText(svn, chain), "text");
    }

    void transitionPlansOfTheTargets()
    {
        Fleet fleet;
        // J4 is on step 1 of RQT203A; the others need one file at most.
        QCOMPARE(UpgradePlan::transitionPlans(&fleet.devices, { J2, J4, J3, V1, J5, V3 }),
            QString::fromUtf8("RQT203A: Upgrade plan: svn 200 → svn 201 (transition 2) → svn 300 (stable)\n"
                              "Sent now: svn 201 (transition 2)"));
        // Neither J2 nor V1 needs more than one file, so there is no paragraph and the text is
        // empty.
        QCOMPARE(UpgradePlan::transitionPlans(&fleet.devices, { J2, V1 }), QString());
    }

    void chainWithoutStableEndsAtTheLastStep()
    {
        Fleet fleet;
        const QString folder = fleet.catalogue.firmwareDir().path();
        // Two transition files for RQT205A and no stable one.
        fleet.addFile(folder, QStringLiteral("D_RQT205A_1_2_3_4_5_V1.0.10_6_7_Transition_1.web"), "one");
        fleet.addFile(folder, QStringLiteral("D_RQT205A_1_2_3_4_5_V1.0.11_6_7_Transition_2.web"), "two");
        // refresh makes the catalogue read the folder again; without it the two files added above
        // would not be seen.
        fleet.catalogue.refresh();
        // From svn 3 both transition files are steps; the chain ends at the last of them instead
        // of coming out empty for want of a stable file.
        QCOMPARE(UpgradePlan::chain(&fleet.catalogue, QStringLiteral("RQT205A"), 3).size(), 2);
        // From svn 11 the chain is empty.
        QCOMPARE(UpgradePlan::chain(&fleet.catalogue, QStringLiteral("RQT205A"), 11).size(), 0);
    }

    void judge_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("known");
        // The svn the device reported after the upgrade; the target passed to judge is always
        // 1148.
        QTest::addColumn<quint32>("svn");
        QTest::addColumn<UpgradeVerifier::Verdict>("verdict");
        QTest::addColumn<QString>("text");
        // An svn equal to the target means Upgraded.
        QTest::newRow("new svn") << true << true << 1148u << UpgradeVerifier::Upgraded
                                 << "Upgraded to svn 1148";
        QTest::newRow("old svn") << true << true << 1100u << UpgradeVerifier::StillOld << "Still on svn 1100";
        // Any other svn, even one below the old number, means StillOld.
        QTest::newRow("another svn") << true << true << 7u << UpgradeVerifier::StillOld << "Still on svn 7";
        // Not listed means NotSeen, whatever the svn.
        QTest::newRow("absent") << false << false << 0u << UpgradeVerifier::NotSeen
                                << "Not seen since the upgrade";
        // Listed but without a known number yet means Pending, and its text is empty.
        QTest::newRow("number still to come") << true << false << 0u << UpgradeVerifier::Pending << "";
    }

    void judge()
    {
        QFETCH(bool, listed);
        QFETCH(bool, known);
        QFETCH(quint32, svn);
        QFETCH(UpgradeVerifier::Verdict, verdict);
        QCOMPARE(UpgradeVerifier::judge(listed, known, svn, 1148), verdict);
        // verdictText puts the svn into the Upgraded and StillOld texts and leaves it out of the
        // others.
        QTEST(UpgradeVerifier::verdictText(verdict, svn), "text");
    }

    void verifierWaitsForAScanAfterTheTransition_data()
    {
        // The svn the device is listed with after the transition; 0 makes rescanWith leave it out.
        QTest::addColumn<quint32>("comesBackOn"); // 0: does not come back
        QTest::addColumn<UpgradeVerifier::Verdict>("verdict");
        QTest::addColumn<QString>("text");
        QTest::newRow("new svn") << 1148u << UpgradeVerifier::Upgraded << "Upgraded to svn 1148";
        QTest::newRow("old svn") << 1100u << UpgradeVerifier::StillOld << "Still on svn 1100";
        QTest::newRow("stays away") << 0u << UpgradeVerifier::NotSeen << "Not seen since the upgrade";
    }

    void verifierWaitsForAScanAfterTheTransition()
    {
        QFETCH(quint32, comesBackOn);
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        QSignalSpy wanted(&verifier, &UpgradeVerifier::scanWanted);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);
        // J2 was on 1100 and is expected on 1148; from here on it is pending until a scan that
        // counts.
        verifier.expect(J2, 1100, QStringLiteral("RQT201A"), 1148);
        QVERIFY(verifier.isPending(J2));

        // A scan that started before the transition period was over does not count.
        verifier.onScanStarted();
        rescanWith(fleet, J2, comesBackOn);
        // The early scan gave no verdict, and scanWanted has not fired yet because the period is
        // still running.
        QCOMPARE(verified.size(), 0);
        QCOMPARE(wanted.size(), 0);

        // When the transition period ends, the verifier asks for a scan by itself through
        // scanWanted; the wait allows up to 2000 ms.
        QVERIFY(wanted.wait(2000));
        verifier.onScanStarted();
        rescanWith(fleet, J2, comesBackOn);
        // The scan started after the period judges J2 once; the signal carries the MAC, the
        // verdict and the svn, which is 0 when the device stayed away.
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified.at(0).at(0).value<MAC>(), J2);
        QTEST(verified.at(0).at(1).value<UpgradeVerifier::Verdict>(), "verdict");
        QCOMPARE(verified.at(0).at(2).value<quint32>(), comesBackOn);
        QTEST(verifier.verdict(J2), "verdict");
        QTEST(verifier.text(J2), "text");
        // A judged device is no longer pending.
        QVERIFY(!verifier.isPending(J2));

        // A later scan changes nothing.
        verifier.onScanStarted();
        rescanWith(fleet, J2, 1148);
        // Even the target svn on a later scan brings no second verdict.
        QCOMPARE(verified.size(), 1);
    }

    void verifierTakesTheVersion1NumberWhenItArrives()
    {
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);
        // V1 was on 1000 and is expected on 1148.
        verifier.expect(V1, 1000, QStringLiteral("RQT201A"), 1148);
        QTest::qWait(kTransitionMs + 10);
        verifier.onScanStarted();
        rescanWith(fleet, V1, 1000); // listed; its number is asked again
        // For V1 the rescan alone brings no verdict; the verdict waits for V1's own number.
        QCOMPARE(verified.size(), 0);
        fleet.devices.onUpdateCSIDSvn(V2, QStringLiteral("RQT201A"), 1148);
        // A number for another device, V2, does not judge V1 even though it matches the target.
        QCOMPARE(verified.size(), 0);
        fleet.devices.onUpdateCSIDSvn(V1, QStringLiteral("RQT201A"), 1000);
        // V1's own number arrives and judges it at once, on this call, with no further scan.
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verifier.text(V1), QStringLiteral("Still on svn 1000"));
    }

    void continueToStable_data()
    {
        QTest::addColumn<bool>("continueOn");
        QTest::addColumn<quint32>("from");
        QTest::addColumn<quint32>("to");
        QTest::addColumn<quint32>("comesBackOn");
        QTest::addColumn<bool>("nextStep");
        // J4 is sent from 200 to 201 in RQT203A and comes back on 201; the chain still has the
        // stable step after it, so the next step is wanted.
        QTest::newRow("step 2 verified, stable to come") << true << 200u << 201u << 201u << true;
        // With the setting off for J4, the verified step is not followed by another.
        QTest::newRow("setting off") << false << 200u << 201u << 201u << false;
        // Sent the stable file and back on it: nothing is left in the chain.
        QTest::newRow("on the stable file") << true << 201u << 300u << 300u << false;
        // Back on the old step: StillOld, so nothing is sent on.
        QTest::newRow("still on step 1") << true << 200u << 201u << 200u << false;
        // Away after the upgrade: no verdict yet that would send it on.
        QTest::newRow("away") << true << 200u << 201u << 0u << false;
    }

    void continueToStable()
    {
        QFETCH(bool, continueOn);
        QFETCH(quint32, from);
        QFETCH(quint32, to);
        QFETCH(quint32, comesBackOn);
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        // The setting is kept per device and must be given before expect.
        verifier.setContinueToStable(J4, continueOn);
        verifier.setContinueToStable(J2, true); // another device's choice is its own
        QSignalSpy next(&verifier, &UpgradeVerifier::nextStepWanted);
        // J4 is expected to move from `from` to `to` in the RQT203A chain.
        verifier.expect(J4, from, QStringLiteral("RQT203A"), to);
        QTest::qWait(kTransitionMs + 10);
        verifier.onScanStarted();
        rescanWith(fleet, J4, comesBackOn);
        QVERIFY(!verifier.isPending(J4));
        // nextStep is true exactly when a single nextStepWanted was emitted.
        QTEST(next.size() == 1, "nextStep");
        // The chain goes on while the device keeps coming back on the step it was sent; a device
        // that stays away is judged again when it is back.
        QCOMPARE(verifier.continuesToStable(J4), next.size() == 1 || comesBackOn == 0);
    }

    // An announce-only device always announces the same firmware: no check could tell.
    void announceOnlyDevicesGetNoCheck()
    {
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        verifier.setContinueToStable(J6, true);
        // expect leaves J6 neither pending nor counted, although the call is the same as for the
        // other devices.
        verifier.expect(J6, 1000, QStringLiteral("RQT207A"), 1148);
        QVERIFY(!verifier.isPending(J6));
        QCOMPARE(verifier.pendingCount(), 0);
        // The setting given before expect reads false for J6 afterwards.
        QVERIFY(!verifier.continuesToStable(J6));
        QTest::qWait(kTransitionMs + 10);
        verifier.onScanStarted();
        rescanWith(fleet, J6, 1000);
        // Even a scan after the period leaves J6's verdict at Pending.
        QCOMPARE(verifier.verdict(J6), UpgradeVerifier::Pending);
    }

    // "Not seen since the upgrade" is revised when the device comes back; the report's line
    // is replaced.
    void notSeenIsRevised()
    {
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        OperationLog log(&fleet.devices);
        // Only the verifier is attached; the first argument is null in this test.
        log.attach(nullptr, &verifier);
        log.addOperation(RemoteUpgradeFW, { J2 });
        // The log holds one line for J2 before any verdict.
        log.addResult(J2, RemoteUpgradeFW, Success);
        QSignalSpy verified(&verifier, &UpgradeVerifier::verified);
        verifier.setContinueToStable(J4, true);
        verifier.expect(J2, 1100, QStringLiteral("RQT201A"), 1148);
        // J4 is expected too, with the setting on, so both devices are judged on the same scan.
        verifier.expect(J4, 200, QStringLiteral("RQT203A"), 201);
        QSignalSpy next(&verifier, &UpgradeVerifier::nextStepWanted);
        QTest::qWait(kTransitionMs + 10);
        verifier.onScanStarted();
        fleet.devices.prepareRebuild();
        // The scan lists J1 alone, so J2 and J4 are both judged NotSeen: two verified signals.
        fleet.devices.rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("RQT201A"), 1148) } }, {});
        QCOMPARE(verified.size(), 2);
        QCOMPARE(verifier.verdict(J2), UpgradeVerifier::NotSeen);
        // The verdict adds a line only for J2, whose upgrade is in the log; J4 has no operation
        // there and gets none.
        QCOMPARE(log.entries().size(), 2);
        QCOMPARE(log.entries().at(1).result, QStringLiteral("Not seen since the upgrade"));
        // NotSeen keeps J4 going on toward the stable file.
        QVERIFY(verifier.continuesToStable(J4));

        // Back, on the file it was sent.
        QMap<MAC, APInfo> json;
        json.insert(J2, jsonDevice(J2, QStringLiteral("RQT201A"), 1148));
        json.insert(J4, jsonDevice(J4, QStringLiteral("RQT203A"), 201));
        verifier.onScanStarted();
        fleet.devices.prepareRebuild();
        // Both devices come back on the svn they were sent, so each is judged again: two more
        // signals, four in all.
        fleet.devices.rebuildFrom(json, {});
        QCOMPARE(verified.size(), 4);
        QCOMPARE(verifier.verdict(J2), UpgradeVerifier::Upgraded);
        QCOMPARE(verifier.text(J2), QStringLiteral("Upgraded to svn 1148"));
        QCOMPARE(log.entries().size(), 2);
        // The NotSeen line is replaced by the new verdict instead of a third line being added.
        QCOMPARE(log.entries().at(1).result, QStringLiteral("Upgraded to svn 1148"));
        QVERIFY(!log.entries().at(1).failed);
        // A device the user sent on goes on from there.
        QCOMPARE(next.size(), 1);
        // J4 came back on step 201 with the setting on, so the next step is asked for.
        QCOMPARE(next.at(0).at(0).value<MAC>(), J4);
        // Judged once more only after another "not seen".
        fleet.devices.prepareRebuild();
        fleet.devices.rebuildFrom(json, {});
        // The same scan again changes no verdict; the count stays at 4.
        QCOMPARE(verified.size(), 4);
    }

    void logTakesTheVerdicts()
    {
        Fleet fleet;
        UpgradeVerifier verifier(&fleet.devices);
        OperationLog log(&fleet.devices);
        log.attach(nullptr, &verifier);
        // Both devices get a Success line under this operation before the verdicts come in.
        const int id = log.addOperation(RemoteUpgradeFW, { J2, J3 });
        log.addResult(J2, RemoteUpgradeFW, Success);
        log.addResult(J3, RemoteUpgradeFW, Success);
        verifier.expect(J2, 1100, QStringLiteral("RQT201A"), 1148);
        verifier.expect(J3, 1000, QStringLiteral("RQT201A"), 1148);
        QTest::qWait(kTransitionMs + 10);
        verifier.onScanStarted();
        QMap<MAC, APInfo> json;
        // The scan keeps json devices only, drops J3, and puts J2 on the target svn.
        for (const DeviceList::Entry &entry : fleet.devices.entries()) {
            if (entry.mac != J3 && entry.ap->info().jsonProtocol) {
                APInfo info = entry.ap->info();
                if (entry.mac == J2)
                    info.svn = 1148;
                json.insert(entry.mac, info);
            }
        }
        // Here rebuildFrom is called with no prepareRebuild before it.
        fleet.devices.rebuildFrom(json, {});
        const QList<OperationLog::Entry> entries = log.entries();
        // Two Success lines, then one verdict line for J2 and one for J3.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(2).result, QStringLiteral("Upgraded to svn 1148"));
        QVERIFY(!entries.at(2).failed);
        QCOMPARE(entries.at(3).result, QStringLiteral("Not seen since the upgrade"));
        QCOMPARE(entries.at(3).ip, QStringLiteral("127.0.0.3")); // from its earlier line
        // NotSeen counts as a failure, while Upgraded does not.
        QVERIFY(entries.at(3).failed);
        // J3's last line is the failed verdict, so it alone is failed in the operation.
        QCOMPARE(log.failedDevices(id), MacList { J3 });
    }
};

// A main without GUI, still with the event loop that qWait, QSignalSpy::wait and the timed
// scanWanted need.
QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
