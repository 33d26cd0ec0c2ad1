/*
 * Follows each accepted upgrade until a scan tells whether it took. expect creates a Check that
 * falls due after the transition period. One timer fires at the earliest askMs among checks not
 * yet waiting for a scan, and timerEvent asks for a scan unless one is coming. onScanStarted marks
 * due checks as waiting, and onListRebuilt judges them. A listed version-1 device without its CSID
 * yet waits for onFirmwareIdentityChanged. settle stores the verdict, keeps "not seen" checks in
 * m_unseen, and for devices going on to stable asks for the next step. All times are on m_clock.
 */
#include "upgradeverifier.h"

#include "ap.h"
#include "devicekind.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "fleetlog.h"
#include "fleetoperations.h"
#include "scancycle.h"

#include <QTimerEvent>

#include <limits>

namespace norvex::regist {

UpgradeVerifier::UpgradeVerifier(DeviceList *devices, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
{
    // Registers Verdict so verified can carry it through queued connections.
    qRegisterMetaType<UpgradeVerifier::Verdict>();
    // Started before any use of elapsed(): every due and ask time is measured on this clock.
    m_clock.start();
    connect(m_devices, &DeviceList::listRebuilt, this, &UpgradeVerifier::onListRebuilt);
    connect(
        m_devices, &DeviceList::firmwareIdentityChanged, this, &UpgradeVerifier::onFirmwareIdentityChanged);
}

UpgradeVerifier::~UpgradeVerifier() = default;

void UpgradeVerifier::attach(FleetOperations *operations, ScanCycle *cycle)
{
    if (operations) {
        connect(operations, &FleetOperations::upgradeAccepted, this, &UpgradeVerifier::expect);
        // The lambda's context is operations, so the connection ends when operations is destroyed.
        connect(this, &UpgradeVerifier::nextStepWanted, operations, [this, operations](MAC mac) {
            const QSharedPointer<AP> ap = m_devices->ap(mac);
            if (!ap)
                return;
            // The step the user agreed to when confirming; it asks for no notice of its own.
            const FleetOperations::Outcome outcome = operations->continueUpgrade(mac, ap->info().password);
            // A step that was not sent ends the chain for this device.
            if (!outcome.sent()) {
                qCDebug(lcFleet) << "next upgrade step not sent:" << int(outcome.status);
                m_continuing.remove(mac);
            }
        });
    }
    if (cycle) {
        m_cycle = cycle;
        connect(cycle, &ScanCycle::scanStarted, this, &UpgradeVerifier::onScanStarted);
        connect(cycle, &ScanCycle::collected, this, [this]() {
            // Remembers when the cycle's pending rescan will fire (now plus its interval), or -1
            // when none is pending; scanComing relies on this.
            m_rescanAtMs = m_cycle->isRescanPending() ? m_clock.elapsed() + m_cycle->rescanIntervalMs() : -1;
            restartTimer();
        });
        connect(this, &UpgradeVerifier::scanWanted, cycle, &ScanCycle::rescanNow);
    }
}

void UpgradeVerifier::setContinueToStable(MAC mac, bool on)
{
    if (on)
        m_continuing.insert(mac);
    else
        m_continuing.remove(mac);
}

void UpgradeVerifier::expect(MAC mac, quint32 fromSvn, const QString &csid, quint32 toSvn)
{
    // A new upgrade replaces an earlier "not seen" record, so the device is not judged on both.
    m_unseen.remove(mac);
    if (const QSharedPointer<AP> ap = m_devices->ap(mac); ap && !DeviceKind::answersRequests(ap->info())) {
        // It announces the same firmware whatever it runs: no check could tell.
        m_continuing.remove(mac);
        return;
    }
    Check check;
    check.fromSvn = fromSvn;
    check.csid = csid;
    check.toSvn = toSvn;
    // askMs starts equal to dueMs: the first request for a scan comes when the check falls due.
    check.dueMs = m_clock.elapsed() + AP::transitionTimeMs();
    check.askMs = check.dueMs;
    m_checks.insert(mac, check);
    // Until the new check settles, verdict() reads Pending and text() is empty.
    m_verdicts.remove(mac);
    restartTimer();
}

QString UpgradeVerifier::text(MAC mac) const
{
    if (!m_verdicts.contains(mac))
        return QString();
    const auto verdict = m_verdicts.value(mac);
    return verdictText(verdict.first, verdict.second);
}

UpgradeVerifier::Verdict UpgradeVerifier::judge(
    bool listed, bool identityKnown, quint32 svn, quint32 expectedSvn)
{
    if (!listed)
        return NotSeen;
    if (!identityKnown)
        return Pending;
    return svn == expectedSvn ? Upgraded : StillOld;
}

QString UpgradeVerifier::verdictText(Verdict verdict, quint32 svn)
{
    switch (verdict) {
    case Upgraded:
        return QObject::tr("Upgraded to svn %1").arg(svn);
    case StillOld:
        return QObject::tr("Still on svn %1").arg(svn);
    case NotSeen:
        return QObject::tr("Not seen since the upgrade");
    case Pending:
        break;
    }
    return QString();
}

void UpgradeVerifier::onScanStarted()
{
    // Only checks already due are marked; a check that falls due during this scan waits for a
    // later one.
    const qint64 now = m_clock.elapsed();
    // The cycle's rescan has started, so its time no longer counts for scanComing.
    m_rescanAtMs = -1;
    for (Check &check : m_checks) {
        if (check.dueMs <= now)
            check.waitsForScan = true;
    }
}

void UpgradeVerifier::onListRebuilt()
{
    // A device not seen before that is back is judged again, on this scan's answers.
    for (auto it = m_unseen.begin(); it != m_unseen.end();) {
        if (m_devices->contains(it.key())) {
            Check check = it.value();
            check.waitsForScan = true;
            check.seen = false;
            m_checks.insert(it.key(), check);
            it = m_unseen.erase(it);
        } else {
            ++it;
        }
    }
    // The keys are copied because settle removes entries from m_checks during the loop.
    const QList<MAC> macs = m_checks.keys();
    for (MAC mac : macs) {
        const auto it = m_checks.find(mac);
        if (it == m_checks.end() || !it->waitsForScan)
            continue;
        Check &check = it.value();
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        // A version-1 device's number comes with its QueryCsid answer, after the list.
        const bool known = ap && (ap->info().jsonProtocol || !ap->info().csid.isEmpty());
        const Verdict verdict = judge(!ap.isNull(), known, ap ? ap->info().svn : 0, check.toSvn);
        // The check stays waiting, so the timer ignores it; seen lets onFirmwareIdentityChanged
        // settle it.
        if (verdict == Pending) {
            check.seen = true;
            continue;
        }
        // NotSeen has no device to read from, so 0 is reported.
        settle(mac, verdict, verdict == NotSeen ? 0 : ap->info().svn);
    }
}

void UpgradeVerifier::onFirmwareIdentityChanged(MAC mac)
{
    const auto it = m_checks.constFind(mac);
    // Only a check whose device was listed without its number yet is settled here.
    if (it == m_checks.constEnd() || !it->seen)
        return;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return;
    const APInfo info = ap->info();
    // The number has arrived, so only Upgraded or StillOld can result.
    settle(mac, judge(true, true, info.svn, it->toSvn), info.svn);
}

void UpgradeVerifier::settle(MAC mac, Verdict verdict, quint32 svn)
{
    // The check leaves m_checks before restartTimer, so the timer is no longer armed for it.
    const Check check = m_checks.take(mac);
    m_verdicts.insert(mac, qMakePair(verdict, svn));
    qCDebug(lcFleet) << "upgrade check" << int(verdict) << "from" << check.fromSvn << "to" << check.toSvn
                     << "seen" << svn;
    // The check is kept so a later scan that lists the device can judge it again.
    if (verdict == NotSeen)
        m_unseen.insert(mac, check);
    restartTimer();
    emit verified(mac, verdict, svn);
    // A "not seen" device keeps its continue flag, so a device found later and verified Upgraded
    // still goes on.
    if (verdict == NotSeen || !m_continuing.contains(mac))
        return;
    // The chain goes on only from a step the device is verified on.
    if (verdict != Upgraded) {
        m_continuing.remove(mac);
        return;
    }
    const FirmwareManager *catalogue = m_devices->firmwareManager();
    bool upgrade = false;
    // Only whether the catalogue offers a next file matters; the file itself is discarded. With no
    // catalogue, or a device already on the latest file, upgrade stays false and the chain ends.
    if (catalogue && !catalogue->isLatest(check.csid, svn))
        catalogue->firmwareFor(&upgrade, check.csid, svn);
    if (!upgrade) {
        m_continuing.remove(mac);
        return;
    }
    // In attach this signal sends the step through FleetOperations::continueUpgrade.
    emit nextStepWanted(mac);
}

bool UpgradeVerifier::scanComing() const
{
    if (!m_cycle)
        return false;
    // A scan under way started before the checks fell due (otherwise they would wait for it);
    // its collect pass ends soon, and the cycle takes no rescan during it.
    if (m_cycle->isCollecting())
        return true;
    // Example: a rescan at 40000 ms with now at 30000 ms is 10000 ms away, within 15000, so a due
    // check waits for it.
    return m_cycle->isRescanPending() && m_rescanAtMs >= 0
        && m_rescanAtMs - m_clock.elapsed() <= ScanComingMs;
}

void UpgradeVerifier::restartTimer()
{
    // There is only one timer, re-armed for the earliest ask time each time checks change.
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Check &check : qAsConst(m_checks)) {
        // Waiting checks are settled by the list rebuild, not by the timer.
        if (!check.waitsForScan)
            earliest = qMin(earliest, check.askMs);
    }
    // No check needs asking, so no timer is left running.
    if (earliest == std::numeric_limits<qint64>::max())
        return;
    // A time already past gives 0 and fires at once; the delay is bounded to the int range that
    // startTimer takes.
    m_timerId
        = startTimer(int(qBound<qint64>(0, earliest - m_clock.elapsed(), std::numeric_limits<int>::max())),
            Qt::PreciseTimer);
}

void UpgradeVerifier::timerEvent(QTimerEvent *event)
{
    // Timers other than the current one are ignored.
    if (event->timerId() != m_timerId)
        return;
    killTimer(m_timerId);
    m_timerId = -1;
    const qint64 now = m_clock.elapsed();
    bool anyDue = false;
    for (const Check &check : qAsConst(m_checks))
        anyDue = anyDue || (!check.waitsForScan && check.dueMs <= now && check.askMs <= now);
    const bool coming = anyDue && scanComing();
    if (anyDue && !coming)
        emit scanWanted();
    // Checks that no scan picked up (none was started) ask again a moment later; with a scan
    // coming anyway, after it has started.
    qint64 again = now + 1000;
    // Example: with a rescan at 40000 ms and now at 30000 ms, due checks ask again at 41000 ms
    // instead of 31000 ms.
    if (coming && !m_cycle->isCollecting() && m_rescanAtMs >= 0)
        again = qMax(again, m_rescanAtMs + 1000);
    for (Check &check : m_checks) {
        // Only the checks that were due now move their ask time; the others keep theirs.
        if (!check.waitsForScan && check.askMs <= now && check.dueMs <= now)
            check.askMs = again;
    }
    restartTimer();
}

} // namespace norvex::regist
