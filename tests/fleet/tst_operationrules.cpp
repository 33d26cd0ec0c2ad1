// The rules of the device operations that need no network: which devices an operation goes
// to, how upgrades are grouped by file, the request objects and the progress counts.

#include "fleetfixture.h"
#include "jsoncodec.h"
#include "operationprogress.h"
#include "operationrequests.h"
#include "operationtargets.h"
#include "quicksettingsrequest.h"
#include "upgradeplan.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::testing;

using MacList = QList<MAC>;
// Lets MacList be a data column and be fetched with QFETCH and QTEST.
Q_DECLARE_METATYPE(MacList)

namespace {

// Reduces records to their MACs, in order, so version1UpgradeTargets can be compared with a
// MacList column.
MacList macsOf(const QList<APInfo> &records)
{
    MacList macs;
    for (const APInfo &info : records)
        macs << info.mac;
    return macs;
}

} // namespace

class TestOperationRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QStandardPaths test mode points standard locations at test folders, so paths the code
        // under test resolves stay away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<MacList>();
    }

    void targets_data()
    {
        // checked is the ticked list, group picks group or single mode, and formMac is the device
        // on the form.
        QTest::addColumn<MacList>("checked");
        QTest::addColumn<bool>("group");
        QTest::addColumn<MAC>("formMac");
        QTest::addColumn<MacList>("operation");
        // Expected lists follow; the last three columns are the anySelected flags.
        QTest::addColumn<MacList>("upgrade");
        QTest::addColumn<MacList>("version1");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("needsUpgrade");
        QTest::addColumn<bool>("json");

        // Every fixture MAC, Unlisted among them, in shuffled order; the expected lists come back
        // in a fixed order whatever the ticking order.
        const MacList all { V5, J6, J5, J4, J3, J2, J1, V1, V2, V3, V4, Unlisted };
        QTest::newRow("group, everything ticked")
            << all << true << J2 << MacList { J1, J6 } << MacList { J2, J3, J4, J5 }
            << MacList { V1, V3, V4, V5 } << true << true << true;
        // A device ticked twice appears once, and the lists are not in ticking order.
        QTest::newRow("group, ticked twice and out of order")
            << MacList { J3, J1, J2, J1 } << true << InvalidMac << MacList { J1 } << MacList { J2, J3 }
            << MacList {} << true << true << true;
        // In single mode the target lists follow formMac alone, while the three flags follow the
        // ticked list: J2 ticked gives needsUpgrade and json but not supported, and the form's J1
        // is the only operation target.
        QTest::newRow("single, form shows a latest device")
            << MacList { J2 } << false << J1 << MacList { J1 } << MacList {} << MacList {} << false << true
            << true;
        // With J3 on the form, J3 is the upgrade target and there is no operation target.
        QTest::newRow("single, form shows a device to upgrade")
            << MacList {} << false << J3 << MacList {} << MacList { J3 } << MacList {} << false << false
            << false;
        // V2 on the form is in no list.
        QTest::newRow("single, form shows a version-1 device")
            << MacList {} << false << V2 << MacList {} << MacList {} << MacList {} << false << false << false;
        QTest::newRow("single, form device not listed")
            << MacList {} << false << Unlisted << MacList {} << MacList {} << MacList {} << false << false
            << false;
        // No form device means no targets, yet the ticked J1 still sets supported and json.
        QTest::newRow("single, form empty") << MacList { J1 } << false << InvalidMac << MacList {}
                                            << MacList {} << MacList {} << true << false << true;
        // Supported, yet no operation target: the only latest device is a version-1 one. It has
        // reported the newest firmware itself, so an upgrade leaves it out too.
        QTest::newRow("group, only a latest version-1 device")
            << MacList { V2 } << true << InvalidMac << MacList {} << MacList {} << MacList {} << true << false
            << false;
        // These devices appear only in the version1 list, sorted as V1 then V3, and neither
        // supported nor json is set.
        QTest::newRow("group, only version-1 devices to upgrade")
            << MacList { V3, V1 } << true << InvalidMac << MacList {} << MacList {} << MacList { V1, V3 }
            << false << true << false;
        // An unlisted MAC counts for nothing, and in group mode formMac J1 is ignored.
        QTest::newRow("group, only unlisted") << MacList { Unlisted } << true << J1 << MacList {}
                                              << MacList {} << MacList {} << false << false << false;
        QTest::newRow("group, nothing ticked")
            << MacList {} << true << J1 << MacList {} << MacList {} << MacList {} << false << false << false;
    }

    void targets()
    {
        QFETCH(MacList, checked);
        QFETCH(bool, group);
        QFETCH(MAC, formMac);
        Fleet fleet;
        // The three selection values go in once; operationTargets and upgradeTargets take the mode
        // again as an argument.
        const OperationTargets targets(&fleet.devices, { checked, group, formMac });
        QTEST(targets.operationTargets(group), "operation");
        QTEST(targets.upgradeTargets(group), "upgrade");
        QTEST(macsOf(targets.version1UpgradeTargets()), "version1");
        QTEST(targets.anySelectedSupported(), "supported");
        QTEST(targets.anySelectedNeedsUpgrade(), "needsUpgrade");
        QTEST(targets.anySelectedJson(), "json");
    }

    void upgradesGroupedByFile()
    {
        Fleet fleet;
        const OperationTargets targets(
            &fleet.devices, { { J5, J4, J3, J2, V1, V2, V3, V4, V5 }, true, InvalidMac });
        const UpgradePlan plan = UpgradePlan::build(
            &fleet.devices, targets.upgradeTargets(true), targets.version1UpgradeTargets());

        // One request per file, in path order ("A_..." before "B_..."), MACs in target order.
        const auto requests = plan.jsonRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path, QStringLiteral("/firmwares/self/") + transition2File());
        // J4 needs the second transition file, so it gets a request of its own.
        QCOMPARE(requests.at(0).macs, MacList({ J4 }));
        QCOMPARE(requests.at(0).firmware.md5, fleet.md5s.value(transition2File()));
        QCOMPARE(requests.at(1).path, QStringLiteral("/firmwares/self/") + stableFile());
        QCOMPARE(requests.at(1).macs, MacList({ J2, J3 }));
        QCOMPARE(requests.at(1).firmware.md5, fleet.md5s.value(stableFile()));
        // The stable request carries that file's svn, 1148.
        QCOMPARE(requests.at(1).firmware.svn, 1148u);

        // Every version-1 device on its own; none where two listed devices share the address
        // (V1 and V5 at 127.0.0.12): the notice names no MAC.
        const auto notices = plan.version1Notices();
        // One notice only: V1 and V5 share an address, V3 has no file, and V2 is not a target.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).mac, V4);
        QCOMPARE(notices.at(0).address, QStringLiteral("127.0.0.9"));
        QCOMPARE(notices.at(0).path, QStringLiteral("/firmwares/self/") + stableFile());
        // The devices that share an address are reported apart from the notices.
        QCOMPARE(plan.addressConflicts(), MacList({ V1, V5 }));

        // No file: V3 has no identity, J5 no catalogue entry. V2 reported the only file there is
        // and is not a target at all.
        QCOMPARE(plan.withoutFirmware(), MacList({ V3, J5 }));
        const QList<OperationTargets::LeftOut> leftOut { { V1, OperationTargets::AddressConflict },
            { V3, OperationTargets::IdentityUnknown }, { V5, OperationTargets::AddressConflict },
            { J5, OperationTargets::NoFirmware } };
        // Every device the plan could not serve is listed once with its reason.
        QCOMPARE(plan.leftOut(), leftOut);
        // V2 is dropped before planning, as already latest, so it is listed by the targets and not
        // by the plan.
        QCOMPARE(targets.upgradeLeftOut(true),
            QList<OperationTargets::LeftOut>({ { V2, OperationTargets::AlreadyLatest } }));
    }

    void remembersIdentityOfSilentVersion1Device()
    {
        Fleet fleet;
        const APInfo v3 = fleet.devices.ap(V3)->info();
        // Without a known identity, V3 gets no plan at all.
        QVERIFY(UpgradePlan::build(&fleet.devices, {}, { v3 }).isEmpty());
        // Its last known identity is the end of the RQT203A chain: it gets the Stable file.
        fleet.devices.setKnownIdentity(V3, QStringLiteral("RQT203A"), 201);
        const auto notices = UpgradePlan::build(&fleet.devices, {}, { v3 }).version1Notices();
        QCOMPARE(notices.size(), 1);
        // From 201 in RQT203A the next file is the stable one, svn 300, matching the chain test.
        QCOMPARE(notices.at(0).firmware.svn, 300u);
        QCOMPARE(notices.at(0).address, QStringLiteral("127.0.0.14"));
    }

    void requestObjects_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QJsonObject>("expected");
        // MACs as integers are written as colon-separated upper-case hex with leading zeros:
        // 0x0000000000AB becomes "00:00:00:00:00:AB".
        const MacList two { 0x001A2B3C4D5EULL, 0x0000000000ABULL };
        const QJsonArray twoTexts { QStringLiteral("00:1A:2B:3C:4D:5E"),
            QStringLiteral("00:00:00:00:00:AB") };

        // deviceAction writes the password, the action name and the MAC list.
        QTest::newRow("reboot") << OperationRequests::deviceAction(RebootSystem, QStringLiteral("pw"), two)
                                << QJsonObject { { "AuthPassword", "pw" }, { "Action", "RebootSystem" },
                                       { "APMACLIST", twoTexts } };
        QTest::newRow("restore") << OperationRequests::deviceAction(
            LoadDefSettings, QStringLiteral("pw"), { two.at(1) })
                                 << QJsonObject { { "AuthPassword", "pw" }, { "Action", "LoadDefSettings" },
                                        { "APMACLIST", QJsonArray { QStringLiteral("00:00:00:00:00:AB") } } };
        // An upgrade also writes Port as the text "9001", Url as the path and magicid as the
        // checksum argument.
        QTest::newRow("upgrade") << OperationRequests::upgrade(QStringLiteral("pw"),
            QStringLiteral("/firmwares/self/f.web"), QStringLiteral("0123456789abcdef0123456789abcdef"), two)
                                 << QJsonObject { { "AuthPassword", "pw" }, { "Action", "RemoteUpgradeFW" },
                                        { "APMACLIST", twoTexts }, { "Port", "9001" },
                                        { "Url", "/firmwares/self/f.web" },
                                        { "magicid", "0123456789abcdef0123456789abcdef" } };
        const QJsonObject password { { "AuthPassword", "old" }, { "ModifyPassword", "new" },
            { "Action", "QuickSetting" } };
        QJsonObject passwordWithList = password;
        passwordWithList.insert(QStringLiteral("APMACLIST"), twoTexts);
        // withTargets adds APMACLIST to a copy and leaves every other key as it was.
        QTest::newRow("password change") << OperationRequests::withTargets(password, two) << passwordWithList;
    }

    void requestObjects()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QJsonObject, expected);
        // QJsonObject equality compares all keys and values, so an extra or missing key fails the
        // row.
        QCOMPARE(request, expected);
        // Every value but the MAC list is a text.
        for (auto it = request.constBegin(); it != request.constEnd(); ++it)
            QCOMPARE(it.value().isArray(), it.key() == QLatin1String("APMACLIST"));
    }

    void upgradeNoticeTexts()
    {
        const QString path = QStringLiteral("/firmwares/self/f.web");
        // The single notice is port, colon, path; the batch notice is colon, port, then the path.
        QCOMPARE(OperationRequests::singleUpgradeNotice(path), QStringLiteral("9001:/firmwares/self/f.web"));
        QCOMPARE(OperationRequests::batchUpgradeNotice(path), QStringLiteral(":9001/firmwares/self/f.web"));
        FirmwareInfo firmware;
        firmware.fileName = QStringLiteral("f.web");
        // downloadPath puts the file name under "/firmwares/self/".
        QCOMPARE(OperationRequests::downloadPath(firmware), path);
    }

    void settingWritesOnlyWhatItCarries()
    {
        const APInfo before = jsonDevice(J1, QStringLiteral("RQT201A"), 1148);
        // A group request: no channels, empty fields left out, an open 2.4 GHz network.
        QuickSettingsRequest group;
        group.password = QStringLiteral("pw");
        group.band2g.ssid = QStringLiteral("lobby");
        // A key set to an empty string counts as carried: the 2.4 GHz key is cleared and security
        // becomes 1, while the given 5 GHz key gives security 2.
        group.band2g.key = QString();
        group.band5g.key = QStringLiteral("secret5");
        APInfo after = group.appliedTo(before);
        QCOMPARE(after.ssid2g, QStringLiteral("lobby"));
        QCOMPARE(after.key2g, QString());
        QCOMPARE(after.security2g, 1);
        QCOMPARE(after.key5g, QStringLiteral("secret5"));
        QCOMPARE(after.security5g, 2);
        // Fields the request does not carry keep the values they had before.
        QCOMPARE(after.mask, before.mask);
        QCOMPARE(after.channel2g, before.channel2g);
        QCOMPARE(after.staNum2g, before.staNum2g);
        QCOMPARE(after.ip, before.ip);
        QCOMPARE(after.name, before.name);

        QuickSettingsRequest single;
        single.ip = QStringLiteral("10.0.0.2");
        single.mask = QStringLiteral("255.0.0.0");
        single.gateway = QStringLiteral("10.0.0.1");
        // Channel 0 is carried and written as 0; it is described as Auto in the confirmation.
        single.band2g.channel = 0;
        single.band5g.channel = 36;
        single.band5g.txPower = 50;
        // Schedule 0 is carried, so it overwrites the 7 set below.
        single.rebootSchedule = 0;
        // An empty name is carried too and clears the device's name.
        single.name = QString();
        APInfo withSchedule = before;
        withSchedule.schdReboot = 7;
        after = single.appliedTo(withSchedule);
        QCOMPARE(after.ip, QStringLiteral("10.0.0.2"));
        QCOMPARE(after.mask, QStringLiteral("255.0.0.0"));
        QCOMPARE(after.gateway, QStringLiteral("10.0.0.1"));
        QCOMPARE(after.channel2g, 0);
        QCOMPARE(after.channel5g, 36);
        // has5g reads true once a 5 GHz channel is applied.
        QVERIFY(after.has5g);
        QCOMPARE(after.txPower5g, 50u);
        QCOMPARE(after.schdReboot, 0u);
        QCOMPARE(after.ssid2g, before.ssid2g);
        QCOMPARE(after.name, QString());

        // What a group may receive: never the settings of one device.
        const QuickSettingsRequest shared = single.forGroup();
        QVERIFY(!shared.hasSingleDeviceSettings());
        QVERIFY(!shared.name && !shared.ip && !shared.band2g.channel && !shared.band5g.channel);
        QCOMPARE(shared.mask, single.mask);
        QCOMPARE(shared.band5g.txPower, single.band5g.txPower);
        QVERIFY(single.hasSingleDeviceSettings());
        QuickSettingsRequest passwordOnly;
        passwordOnly.password = QStringLiteral("pw");
        // A password alone carries no settings; the group request with an SSID does.
        QVERIFY(!passwordOnly.hasSettings());
        QVERIFY(group.hasSettings());
    }

    // The one place that writes the settings' keys: only what the request carries, as texts.
    void quickSettingWire()
    {
        QuickSettingsRequest request;
        request.password = QStringLiteral("pw");
        // A request carrying only the password writes just the password and the action.
        QCOMPARE(JsonCodec::quickSettingRequest(request),
            (QJsonObject { { "AuthPassword", "pw" }, { "Action", "QuickSetting" } }));
        request.name = QStringLiteral("hall");
        request.ip = QStringLiteral("10.0.0.7");
        request.mask = QStringLiteral("255.255.0.0");
        request.gateway = QStringLiteral("10.0.0.1");
        // Brace order is SSID, key, channel, transmit power.
        request.band2g = { QStringLiteral("Net 2"), QString(), 0, 25 };
        request.band5g = { QStringLiteral("Net-5"), QStringLiteral("password5"), 165, 100 };
        request.rebootSchedule = 0;
        // Every number is written as a text, and the empty key as "".
        QCOMPARE(JsonCodec::quickSettingRequest(request),
            (QJsonObject { { "AuthPassword", "pw" }, { "APName", "hall" }, { "Ipaddr", "10.0.0.7" },
                { "Mask", "255.255.0.0" }, { "Gateway", "10.0.0.1" }, { "Ssid2g", "Net 2" },
                { "WlanKey2g", "" }, { "Channel2g", "0" }, { "TxPower2g", "25" }, { "Ssid5g", "Net-5" },
                { "WlanKey5g", "password5" }, { "Channel5g", "165" }, { "TxPower5g", "100" },
                { "SchdReboot", "0" }, { "Action", "QuickSetting" } }));
        // What a confirmation lists: one line per setting, keys never in clear.
        QCOMPARE(request.changeDescriptions(),
            (QStringList { "AP Name: hall", "IP Address: 10.0.0.7", "Subnet Mask: 255.255.0.0",
                "Gateway: 10.0.0.1", "SSID (2.4G): Net 2", "Wireless Password (2.4G): none (open network)",
                "Channel (2.4G): Auto", "Tx Power (2.4G): 25%", "SSID (5G): Net-5",
                "Wireless Password (5G): changed", "Channel (5G): 165", "Tx Power (5G): 100%",
                "Reboot Schedule(day): Disable" }));
        // A password change also has Action QuickSetting, with the new password under
        // ModifyPassword.
        const QJsonObject change
            = JsonCodec::passwordChangeRequest({ QStringLiteral("old"), QStringLiteral("new") });
        QCOMPARE(change,
            (QJsonObject {
                { "AuthPassword", "old" }, { "ModifyPassword", "new" }, { "Action", "QuickSetting" } }));
        // Both objects carry Action QuickSetting, so requestAction tells them apart by their other
        // keys.
        QCOMPARE(JsonCodec::requestAction(change), ModifyPassword);
        QCOMPARE(JsonCodec::requestAction(JsonCodec::quickSettingRequest(request)), QuickSetting);
    }

    void progressCounts()
    {
        OperationProgress progress;
        // changed fires on each counted add; finished fires when no device is busy any more.
        QSignalSpy changed(&progress, &OperationProgress::changed);
        QSignalSpy finished(&progress, &OperationProgress::finished);
        QVERIFY(!progress.isActive());
        QCOMPARE(progress.text(), QString());

        progress.add(J1, RemoteUpgradeFW);
        progress.add(J2, RemoteUpgradeFW);
        progress.add(J3, RemoteUpgradeFW);
        progress.add(J4, RebootSystem);
        // J1 is still busy, so this add counts nothing and emits no change: five adds, four
        // signals.
        progress.add(J1, RebootSystem); // still busy: not counted again
        QCOMPARE(changed.size(), 4);
        QCOMPARE(progress.counts(RemoteUpgradeFW).total, 3);
        QCOMPARE(progress.counts(RemoteUpgradeFW).busy(), 3);

        progress.finish(J1, true);
        progress.finish(J2, false);
        // J2 is finished already, so the second call is ignored.
        progress.finish(J2, true); // finished already: ignored
        // A device that was never added is ignored.
        progress.finish(Unlisted, true);
        QCOMPARE(progress.counts(RemoteUpgradeFW).done, 1);
        QCOMPARE(progress.counts(RemoteUpgradeFW).failed, 1);
        // One line per action in use, rebooting first; "failed" appears only when the count is
        // above zero.
        QCOMPARE(progress.text(), QStringLiteral("Rebooting: 0 of 1 done\nUpgrading: 1 of 3 done, 1 failed"));
        // J3 and J4 are still busy.
        QCOMPARE(progress.overall().busy(), 2);
        QVERIFY(finished.isEmpty());

        progress.finish(J3, true);
        progress.finish(J4, true);
        // The last busy device finishing emits finished once, carrying the overall counts: 4
        // added, 3 done, 1 failed.
        QCOMPARE(finished.size(), 1);
        const auto all = finished.at(0).at(0).value<OperationProgress::Counts>();
        QCOMPARE(all.total, 4);
        QCOMPARE(all.done, 3);
        QCOMPARE(all.failed, 1);
        // The next operation counts from zero.
        QVERIFY(!progress.isActive());
        progress.add(J1, QuickSetting);
        // Counting restarted: only the new action shows, at 0 of 1.
        QCOMPARE(progress.text(), QStringLiteral("Applying settings: 0 of 1 done"));
    }
};

// Main without GUI, with the event loop the signal spies rely on.
QTEST_GUILESS_MAIN(TestOperationRules)
#include "tst_operationrules.moc"
