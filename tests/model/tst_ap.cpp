/*
 * Tests the AP model. An action started with startAction stays pending until onAPReturnAction
 * answers it or the reply timer runs out, and each ending is reported through endAction with the
 * MAC, the action and the result. A successful reboot, restore or upgrade moves the status into a
 * transition, and a timer later returns it to Idle, with statusChanged emitted for each change.
 * Probe builds the AP from deviceInfo and records both of its signals. initTestCase shrinks the
 * static timeouts once, so every wait in the later tests lasts milliseconds.
 */
#include "ap.h"
#include "managepassword.h"
#include "metatypes.h"

#include <QtTest>

using namespace norvex::regist;

namespace {

// The MAC that every Probe AP carries; checkEnd requires it as the first endAction argument.
constexpr MAC kMac = 0x001A2B3C4D5EULL;
// Short waits for the tests; the program keeps 3500 and 80000 ms.
constexpr int kReply = 60;
constexpr int kTransition = 250;

// The third constructor argument is false only for protocol type 16, which matches what
// setProtocolType does to jsonProtocol in fieldSetters. No password is set, so the record keeps
// the default one.
APInfo deviceInfo(qint32 protocolType = 23)
{
    APInfo info(QStringLiteral("10.0.0.7"), kMac, protocolType != 16);
    info.protocolType = protocolType;
    info.name = QStringLiteral("hall");
    return info;
}

// An AP with spies on both of its signals.
struct Probe
{
    // The members are initialized in declaration order, so ap exists before the two spies connect
    // to its signals.
    explicit Probe(qint32 protocolType = 23)
        : ap(deviceInfo(protocolType))
        , status(&ap, &AP::statusChanged)
        , ends(&ap, &AP::endAction)
    {
    }

    // Decodes the first argument of each statusChanged emission, in the order they came, so a test
    // can compare the whole sequence of statuses.
    QList<APStatus> statuses() const
    {
        QList<APStatus> list;
        for (const auto &args : status)
            list << args.at(0).value<APStatus>();
        return list;
    }

    // index counts endAction emissions from 0. A failed QVERIFY or QCOMPARE returns only from this
    // helper, but Qt has already recorded the failure for the calling test.
    void checkEnd(int index, APAction action, ActionResult res) const
    {
        QVERIFY(ends.size() > index);
        QCOMPARE(ends.at(index).at(0).value<MAC>(), kMac);
        QCOMPARE(ends.at(index).at(1).value<APAction>(), action);
        QCOMPARE(ends.at(index).at(2).value<ActionResult>(), res);
    }

    AP ap;
    QSignalSpy status;
    QSignalSpy ends;
};

} // namespace

class TestAP : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other test. The timeouts are static, so the defaults are checked
    // before they are replaced, and every AP built afterwards uses the short values. The metatype
    // registration lets the spies store the model's enum arguments.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        QCOMPARE(AP::replyTimeoutMs(), 3500);
        QCOMPARE(AP::transitionTimeMs(), 80000);
        AP::setReplyTimeoutMs(kReply);
        AP::setTransitionTimeMs(kTransition);
    }

    // A fresh AP has nothing pending and reports Success as its last result. Its password comes
    // from defaultManagePassword because deviceInfo sets none.
    void startsIdleAndStable()
    {
        Probe p;
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.ap.lastResult(), Success);
        QVERIFY(!p.ap.isTimerRunning());
        QCOMPARE(p.ap.info().password, defaultManagePassword());
    }

    // For an answering device, startAction only records the action and arms the reply timer. No
    // signal comes until an answer arrives or the timer runs out.
    void startActionWaitsForAnswer()
    {
        Probe p;
        p.ap.startAction(RebootSystem);
        QCOMPARE(p.ap.pendingAction(), RebootSystem);
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QVERIFY(p.ap.isTimerRunning());
        QCOMPARE(p.status.size(), 0);
        QCOMPARE(p.ends.size(), 0);
    }

    // None and the cast value are both rejected without starting a timer. A second action while
    // one is pending is dropped, so the only timeout that arrives names QuickSetting. The 5000 ms
    // is just the upper limit of the QTRY poll.
    void startActionIgnoresNoneReservedAndBusy()
    {
        Probe p;
        p.ap.startAction(None);
        p.ap.startAction(static_cast<APAction>(3));
        QCOMPARE(p.ap.pendingAction(), None);
        QVERIFY(!p.ap.isTimerRunning());

        p.ap.startAction(QuickSetting);
        p.ap.startAction(RebootSystem); // still waiting for the first: not tracked
        QCOMPARE(p.ap.pendingAction(), QuickSetting);
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.checkEnd(0, QuickSetting, Timeout);
    }

    // A queued request: the device is busy at once, the reply wait starts when it has left.
    void replyWaitStartsAtWrite()
    {
        Probe p;
        p.ap.startAction(RebootSystem, AP::WaitFromWrite);
        QCOMPARE(p.ap.pendingAction(), RebootSystem);
        QVERIFY(p.ap.isAwaitingWrite());
        QVERIFY(!p.ap.isTimerRunning());
        // Three reply periods pass with no endAction, which shows that no timer counts while the
        // request waits to be written.
        QTest::qWait(3 * kReply);
        QCOMPARE(p.ends.size(), 0);
        p.ap.startAction(QuickSetting, AP::WaitFromWrite); // busy: not tracked
        QCOMPARE(p.ap.pendingAction(), RebootSystem);

        // This clears the awaiting-write flag and only then arms the reply timer, so the timeout
        // is counted from this call.
        p.ap.startReplyWait();
        QVERIFY(!p.ap.isAwaitingWrite());
        QVERIFY(p.ap.isTimerRunning());
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.checkEnd(0, RebootSystem, Timeout);
    }

    // The Upgrading timer returns the AP to Idle, but the queued request stays pending with no
    // timer of its own. Only startReplyWait can let it time out.
    void transitionEndsWhileRequestIsQueued()
    {
        Probe p;
        p.ap.setStatus(Upgrading);
        p.ap.startAction(QuickSetting, AP::WaitFromWrite);
        // The transition wait runs out; the request that has not left cannot time out yet.
        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QCOMPARE(p.ends.size(), 0);
        QCOMPARE(p.ap.pendingAction(), QuickSetting);
        QVERIFY(!p.ap.isTimerRunning());
        p.ap.startReplyWait();
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.checkEnd(0, QuickSetting, Timeout);
    }

    // An answer that comes before startReplyWait still ends the action and clears awaiting-write.
    // The later startReplyWait therefore finds nothing pending and leaves the Rebooting timer
    // running. That timer returns the AP to Idle, and the end count stays at one.
    void answerBeforeWriteEndsAction()
    {
        Probe p;
        p.ap.startAction(RebootSystem, AP::WaitFromWrite);
        p.ap.onAPReturnAction(RebootSystem, Success);
        QVERIFY(!p.ap.isAwaitingWrite());
        QCOMPARE(p.ap.status(), Rebooting);
        p.ap.startReplyWait(); // nothing pending: the transition wait stays
        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QCOMPARE(p.ends.size(), 1);
        p.checkEnd(0, RebootSystem, Success);
    }

    void successOfSetting_data()
    {
        QTest::addColumn<APAction>("action");
        QTest::newRow("QuickSetting") << QuickSetting;
        QTest::newRow("ModifyPassword") << ModifyPassword;
    }

    // A successful setting action ends at once and stops the timer. It emits no statusChanged,
    // because Idle to Idle is not a change.
    void successOfSetting()
    {
        QFETCH(APAction, action);
        Probe p;
        p.ap.startAction(action);
        p.ap.onAPReturnAction(action, Success);
        p.checkEnd(0, action, Success);
        QCOMPARE(p.ends.size(), 1);
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QVERIFY(!p.ap.isTimerRunning());
        QCOMPARE(p.status.size(), 0); // already idle
    }

    void successEntersTransitionAndReturns_data()
    {
        QTest::addColumn<APAction>("action");
        QTest::addColumn<APStatus>("transition");
        QTest::newRow("reboot") << RebootSystem << Rebooting;
        QTest::newRow("restore") << LoadDefSettings << Restoring;
        QTest::newRow("upgrade") << RemoteUpgradeFW << Upgrading;
    }

    // Each successful action maps to its transition status as the data rows list. Only the
    // transition timer brings the AP back to Idle.
    void successEntersTransitionAndReturns()
    {
        QFETCH(APAction, action);
        QFETCH(APStatus, transition);
        Probe p;
        // A slot sees the new status when statusChanged arrives.
        QList<APStatus> seen;
        // The lambda reads status() when the signal fires. Matching p.statuses() proves the new
        // status is stored before the signal is emitted.
        connect(&p.ap, &AP::statusChanged, this, [&] { seen << p.ap.status(); });
        p.ap.startAction(action);
        p.ap.onAPReturnAction(action, Success);
        p.checkEnd(0, action, Success);
        QCOMPARE(p.ap.status(), transition);
        QVERIFY(!p.ap.isStable());
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.statuses(), QList<APStatus>({ transition }));

        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QVERIFY(p.ap.isStable());
        QCOMPARE(p.statuses(), QList<APStatus>({ transition, Idle }));
        QCOMPARE(seen, p.statuses());
        QCOMPARE(p.ends.size(), 1); // the transition ends without endAction
        QVERIFY(!p.ap.isTimerRunning());
    }

    void failureKeepsStatus_data()
    {
        QTest::addColumn<APAction>("action");
        QTest::addColumn<ActionResult>("res");
        QTest::newRow("password error") << QuickSetting << PasswordError;
        QTest::newRow("reboot refused") << RebootSystem << PasswordError;
        QTest::newRow("device's own code") << LoadDefSettings << static_cast<ActionResult>(7);
        QTest::newRow("unknown failure") << RemoteUpgradeFW << UnknownFailure;
    }

    // Any result other than Success, including the unnamed value 7, ends the action with that
    // result and is kept in lastResult. The status stays Idle even for reboot, restore and
    // upgrade.
    void failureKeepsStatus()
    {
        QFETCH(APAction, action);
        QFETCH(ActionResult, res);
        Probe p;
        p.ap.startAction(action);
        p.ap.onAPReturnAction(action, res);
        p.checkEnd(0, action, res);
        QCOMPARE(p.ap.lastResult(), res);
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QVERIFY(!p.ap.isTimerRunning());
        QCOMPARE(p.status.size(), 0);
    }

    // After a timeout the AP has nothing pending, so the next action is accepted and its ending
    // becomes endAction number 1.
    void noAnswerTimesOutAndNextActionIsTracked()
    {
        Probe p;
        p.ap.startAction(RebootSystem);
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.checkEnd(0, RebootSystem, Timeout);
        QCOMPARE(p.ap.lastResult(), Timeout);
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.ap.status(), Idle);
        QCOMPARE(p.status.size(), 0);

        p.ap.startAction(LoadDefSettings);
        QCOMPARE(p.ap.pendingAction(), LoadDefSettings);
        p.ap.onAPReturnAction(LoadDefSettings, Success);
        p.checkEnd(1, LoadDefSettings, Success);
        QCOMPARE(p.ap.lastResult(), Success);
        QCOMPARE(p.ap.status(), Restoring);
    }

    // The answer comes after the timeout has already cleared the pending action. It still emits a
    // second endAction and enters Rebooting, so answers are not checked against a pending action.
    void lateAnswerAfterTimeoutStillCounts()
    {
        Probe p;
        p.ap.startAction(RebootSystem);
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.ap.onAPReturnAction(RebootSystem, Success);
        p.checkEnd(1, RebootSystem, Success);
        QCOMPARE(p.ap.lastResult(), Success);
        QCOMPARE(p.ap.status(), Rebooting);
    }

    void answerWhileInTransitionLeavesStatus()
    {
        Probe p;
        p.ap.startAction(RebootSystem);
        p.ap.onAPReturnAction(RebootSystem, Success);
        QCOMPARE(p.ap.status(), Rebooting);

        // A repeated (or late) success while not stable: reported, status unchanged, and the
        // running transition still brings the device back.
        p.ap.onAPReturnAction(RemoteUpgradeFW, Success);
        p.checkEnd(1, RemoteUpgradeFW, Success);
        QCOMPARE(p.ap.status(), Rebooting);
        QVERIFY(!p.ap.isStable());
        // The reply for the first action did not replace the Rebooting timer, and that timer is
        // still running.
        QVERIFY(p.ap.isTimerRunning());
        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QCOMPARE(p.statuses(), QList<APStatus>({ Rebooting, Idle }));
    }

    // After the refusal the status stays Upgrading and a timer is still running. The wait below
    // shows that the AP still returns to Idle.
    void refusedRequestDuringTransitionKeepsItsEnd()
    {
        Probe p;
        p.ap.setStatus(Upgrading);
        p.ap.startAction(QuickSetting); // replaces the transition wait with the reply wait
        p.ap.onAPReturnAction(QuickSetting, PasswordError);
        QCOMPARE(p.ap.status(), Upgrading);
        QVERIFY(p.ap.isTimerRunning());
        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QVERIFY(p.ap.isStable());
    }

    // A successful setting answer during a transition returns the AP to Idle at once and emits
    // statusChanged for that change.
    void settingSuccessDuringTransitionEndsIt()
    {
        Probe p;
        p.ap.setStatus(Rebooting);
        p.ap.startAction(QuickSetting);
        p.ap.onAPReturnAction(QuickSetting, Success);
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QCOMPARE(p.statuses(), QList<APStatus>({ Rebooting, Idle }));
    }

    // An answer naming None neither matches nor clears the pending action, and it emits nothing.
    void noneAnswerIsIgnored()
    {
        Probe p;
        p.ap.startAction(QuickSetting);
        p.ap.onAPReturnAction(None, Success);
        QCOMPARE(p.ap.pendingAction(), QuickSetting);
        QCOMPARE(p.ends.size(), 0);
    }

    void silentDeviceFinishesAtOnce_data()
    {
        QTest::addColumn<APAction>("action");
        QTest::addColumn<APStatus>("expected");
        QTest::newRow("QuickSetting") << QuickSetting << Idle;
        QTest::newRow("ModifyPassword") << ModifyPassword << Idle;
        QTest::newRow("reboot") << RebootSystem << Rebooting;
        QTest::newRow("restore") << LoadDefSettings << Restoring;
        QTest::newRow("upgrade") << RemoteUpgradeFW << Upgrading;
    }

    // With protocol type 22, startAction finishes at once. Nothing stays pending, and no endAction
    // comes even after two reply periods. Transition actions set their status and start the
    // transition timer, while settings leave the AP Idle.
    void silentDeviceFinishesAtOnce()
    {
        QFETCH(APAction, action);
        QFETCH(APStatus, expected);
        Probe p(22);
        p.ap.startAction(action);
        QCOMPARE(p.ap.pendingAction(), None);
        QCOMPARE(p.ap.status(), expected);
        QCOMPARE(p.ap.isStable(), expected == Idle);
        QCOMPARE(p.ends.size(), 0);
        QCOMPARE(p.status.size(), expected == Idle ? 0 : 1);
        QCOMPARE(p.ap.isTimerRunning(), expected != Idle);
        QTest::qWait(2 * kReply);
        QCOMPARE(p.ends.size(), 0);
    }

    // While a transition runs, a second transition action changes nothing, and a setting action
    // ends the transition at once.
    void silentDeviceDoesNotStackTransitions()
    {
        Probe p(22);
        p.ap.startAction(RebootSystem);
        p.ap.startAction(RemoteUpgradeFW); // not stable: no new transition
        QCOMPARE(p.ap.status(), Rebooting);
        QCOMPARE(p.statuses(), QList<APStatus>({ Rebooting }));
        p.ap.startAction(QuickSetting); // a setting brings it back at once
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QVERIFY(!p.ap.isTimerRunning());
    }

    // Setting the current status emits nothing. A non-Idle status starts the transition timer.
    // While the AP is not stable, only Idle is accepted, and Idle stops the timer. Restoring
    // returns to Idle through the timer, which gives four emissions in all.
    void setStatusRules()
    {
        Probe p;
        p.ap.setStatus(Idle);
        QCOMPARE(p.status.size(), 0);

        p.ap.setStatus(Upgrading);
        QCOMPARE(p.ap.status(), Upgrading);
        QVERIFY(!p.ap.isStable());
        QVERIFY(p.ap.isTimerRunning());
        p.ap.setStatus(Rebooting); // not stable: ignored
        QCOMPARE(p.ap.status(), Upgrading);
        p.ap.setStatus(Idle);
        QCOMPARE(p.ap.status(), Idle);
        QVERIFY(p.ap.isStable());
        QVERIFY(!p.ap.isTimerRunning());
        QCOMPARE(p.statuses(), QList<APStatus>({ Upgrading, Idle }));

        p.ap.setStatus(Restoring);
        QTRY_COMPARE_WITH_TIMEOUT(p.ap.status(), Idle, 5000);
        QCOMPARE(p.statuses(), QList<APStatus>({ Upgrading, Idle, Restoring, Idle }));
    }

    // With a 1500 ms transition, a 60 ms reply wait would already have ended by the 300 ms check,
    // so setStatus must have replaced it. When the transition timer fires, it both ends
    // QuickSetting as Timeout and returns the AP to Idle. The static value is reset at the end so
    // that later tests keep kTransition.
    void onlyTheNewestTimerCounts()
    {
        AP::setTransitionTimeMs(1500);
        Probe p;
        p.ap.startAction(QuickSetting);
        p.ap.setStatus(Upgrading); // the 80 s wait replaces the reply wait
        QTest::qWait(kReply * 5);
        QCOMPARE(p.ends.size(), 0);
        QCOMPARE(p.ap.status(), Upgrading);
        QTRY_COMPARE_WITH_TIMEOUT(p.ends.size(), 1, 5000);
        p.checkEnd(0, QuickSetting, Timeout);
        QCOMPARE(p.ap.status(), Idle);
        AP::setTransitionTimeMs(kTransition);
    }

    // updateSettings copies the network and radio fields but keeps identity, protocol and version
    // fields: name, mac, password, protocolType, jsonProtocol, csid, svn and the versions. It
    // takes ip only when the new one is not empty.
    void fieldSetters()
    {
        AP ap(deviceInfo());
        APInfo other;
        other.name = QStringLiteral("other");
        other.mac = 0x1;
        other.password = QStringLiteral("secret");
        other.ip = QString();
        other.mask = QStringLiteral("255.255.255.0");
        other.gateway = QStringLiteral("10.0.0.1");
        other.dns1 = QStringLiteral("1.1.1.1");
        other.dns2 = QStringLiteral("8.8.8.8");
        other.ssid2g = QStringLiteral("s2");
        other.security2g = 2;
        other.key2g = QStringLiteral("k2");
        other.has2g = true;
        other.channel2g = 6;
        other.staNum2g = 3;
        other.txPower2g = 75;
        other.ssid5g = QStringLiteral("s5");
        other.security5g = 1;
        other.key5g = QStringLiteral("k5");
        other.has5g = true;
        other.channel5g = 149;
        other.staNum5g = 4;
        other.txPower5g = 50;
        other.schdReboot = 7;
        other.jsonProtocol = false;
        other.protocolType = 16;
        other.csid = QStringLiteral("CS");
        other.svn = 99;
        other.softModel = QStringLiteral("sm");
        other.hardwareVersion = QStringLiteral("hw");
        other.fmVersion = QStringLiteral("fw");

        ap.updateSettings(other);
        APInfo info = ap.info();
        QCOMPARE(info.ip, QStringLiteral("10.0.0.7")); // empty ip is not taken
        QCOMPARE(info.name, QStringLiteral("hall"));
        QCOMPARE(info.mac, kMac);
        QCOMPARE(info.password, defaultManagePassword());
        QCOMPARE(info.protocolType, 23);
        QVERIFY(info.jsonProtocol);
        QVERIFY(info.csid.isEmpty());
        QCOMPARE(info.svn, 0u);
        QVERIFY(info.fmVersion.isEmpty());
        QCOMPARE(info.mask, other.mask);
        QCOMPARE(info.gateway, other.gateway);
        QCOMPARE(info.dns1, other.dns1);
        QCOMPARE(info.dns2, other.dns2);
        QCOMPARE(info.ssid2g, other.ssid2g);
        QCOMPARE(info.security2g, 2);
        QCOMPARE(info.key2g, other.key2g);
        QVERIFY(info.has2g);
        QCOMPARE(info.channel2g, 6);
        QCOMPARE(info.staNum2g, 3u);
        QCOMPARE(info.txPower2g, 75u);
        QCOMPARE(info.ssid5g, other.ssid5g);
        QCOMPARE(info.security5g, 1);
        QCOMPARE(info.key5g, other.key5g);
        QVERIFY(info.has5g);
        QCOMPARE(info.channel5g, 149);
        QCOMPARE(info.staNum5g, 4u);
        QCOMPARE(info.txPower5g, 50u);
        QCOMPARE(info.schdReboot, 7u);

        other.ip = QStringLiteral("10.0.0.9");
        ap.updateSettings(other);
        QCOMPARE(ap.info().ip, QStringLiteral("10.0.0.9"));

        // setVersions copies softModel, hardwareVersion and fmVersion but not csid, which only
        // setCsidSvn sets.
        ap.setVersions(other);
        QCOMPARE(ap.info().softModel, QStringLiteral("sm"));
        QCOMPARE(ap.info().hardwareVersion, QStringLiteral("hw"));
        QCOMPARE(ap.info().fmVersion, QStringLiteral("fw"));
        QVERIFY(ap.info().csid.isEmpty());

        ap.setCsidSvn(QStringLiteral("RQT"), 1200);
        QCOMPARE(ap.info().csid, QStringLiteral("RQT"));
        QCOMPARE(ap.info().svn, 1200u);

        ap.setName(QStringLiteral("n"));
        ap.setPassword(QStringLiteral("p"));
        ap.setIp(QStringLiteral("10.0.0.2"));
        QCOMPARE(ap.info().name, QStringLiteral("n"));
        QCOMPARE(ap.info().password, QStringLiteral("p"));
        QCOMPARE(ap.info().ip, QStringLiteral("10.0.0.2"));

        // Type 16 clears jsonProtocol and type 22 sets it again, while protocolType keeps the new
        // value.
        ap.setProtocolType(16);
        QVERIFY(!ap.info().jsonProtocol);
        ap.setProtocolType(22);
        QVERIFY(ap.info().jsonProtocol);
        QCOMPARE(ap.info().protocolType, 22);
    }

    // The records take the password the application hands down at start-up; the model never
    // reads the settings itself.
    void recordsTakeTheHandedDownPassword()
    {
        // A value stored in the settings under this key is not read, so a new APInfo still starts
        // with the factory password.
        QSettings().setValue(QStringLiteral("defaultManagePassword"), QStringLiteral("from-settings"));
        QCOMPARE(factoryManagePassword(), QStringLiteral("tepal"));
        QCOMPARE(APInfo().password, factoryManagePassword());
        setDefaultManagePassword(QStringLiteral("handed-down"));
        QCOMPARE(APInfo().password, QStringLiteral("handed-down"));
        QCOMPARE(APInfo(QStringLiteral("10.0.0.1"), kMac, false).password, QStringLiteral("handed-down"));
        // Restores the process-wide default and removes the settings key, so later tests start
        // from the factory password.
        setDefaultManagePassword(factoryManagePassword());
        QSettings().remove(QStringLiteral("defaultManagePassword"));
    }
};

// QCoreApplication supplies the event loop that the timers and the QTRY and qWait waits need,
// without any GUI.
QTEST_GUILESS_MAIN(TestAP)
#include "tst_ap.moc"
