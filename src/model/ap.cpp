/*
 * Tracks one device's pending action and status, using a single Qt timer that serves as either the
 * reply wait or the transition wait. startAction registers a tracked action and starts the reply
 * wait, or, with WaitFromWrite, defers it until startReplyWait. A reply in onAPReturnAction or a
 * timeout then ends the action with endAction. A successful reboot, restore or upgrade gives the
 * device a non-Idle status until setStatus reports Idle or the transition time runs out. Both
 * timeouts are shared by every AP through the static setters.
 */
#include "ap.h"

#include "devicekind.h"
#include "metatypes.h"
#include "modellog.h"

#include <QTimerEvent>

namespace norvex::regist {

namespace {
// Read each time a timer starts, so a new value applies only to waits started afterwards.
int g_replyTimeoutMs = AP::DefaultReplyTimeoutMs;
int g_transitionTimeMs = AP::DefaultTransitionTimeMs;
} // namespace

AP::AP(const APInfo &info, QObject *parent)
    : QObject(parent)
    , m_info(info)
{
    registerModelMetaTypes();
}

AP::~AP() = default;

int AP::replyTimeoutMs()
{
    return g_replyTimeoutMs;
}
void AP::setReplyTimeoutMs(int ms)
{
    g_replyTimeoutMs = ms;
}
int AP::transitionTimeMs()
{
    return g_transitionTimeMs;
}
void AP::setTransitionTimeMs(int ms)
{
    g_transitionTimeMs = ms;
}

bool AP::isTrackedAction(APAction action)
{
    switch (action) {
    case ModifyPassword:
    case QuickSetting:
    case RebootSystem:
    case LoadDefSettings:
    case RemoteUpgradeFW:
        return true;
    default:
        return false;
    }
}

APStatus AP::transitionFor(APAction action)
{
    switch (action) {
    case RebootSystem:
        return Rebooting;
    case LoadDefSettings:
        return Restoring;
    case RemoteUpgradeFW:
        return Upgrading;
    default:
        return Idle;
    }
}

void AP::startAction(APAction action, ReplyWait wait)
{
    // An untracked action, or any action while one is pending, is dropped, not queued.
    if (!isTrackedAction(action) || m_pendingAction != None)
        return;
    m_pendingAction = action;
    if (!DeviceKind::answersRequests(m_info)) {
        // Such a device never answers: the request counts as done the moment it is sent.
        m_pendingAction = None;
        applySuccess(action);
        return;
    }
    if (wait == WaitFromWrite) {
        // A transition wait that runs meanwhile keeps running; the reply wait replaces it later.
        m_awaitingWrite = true;
        return;
    }
    restartTimer(g_replyTimeoutMs);
}

void AP::startReplyWait()
{
    // With nothing pending, for instance after a reply or timeout already ended the action, this
    // is ignored.
    if (m_pendingAction == None)
        return;
    m_awaitingWrite = false;
    restartTimer(g_replyTimeoutMs);
}

void AP::onAPReturnAction(APAction action, ActionResult res)
{
    if (action == None)
        return;
    // Only the reply wait ends here. A transition wait keeps running: a late or repeated
    // answer must not leave the device locked in a transition with no timer to end it.
    if (m_pendingAction != None && !m_awaitingWrite)
        stopTimer();
    // Any reply ends the pending action, and the action reported is the one passed in, not
    // m_pendingAction.
    m_pendingAction = None;
    m_awaitingWrite = false;
    m_lastResult = res;
    emit endAction(m_info.mac, action, res);
    if (res == Success)
        applySuccess(action);
    // A device left in transition without a running timer gets a transition wait, so its
    // transition can still end.
    if (!m_stable && m_timerId == -1)
        restartTimer(g_transitionTimeMs);
}

void AP::setStatus(APStatus status)
{
    // While in transition only Idle is accepted; every other status is dropped.
    if (!m_stable && status != Idle)
        return;
    m_stable = status == Idle;
    // A non-Idle status starts or restarts the transition wait; Idle stops the timer unless a
    // reply wait is running.
    if (status != Idle)
        restartTimer(g_transitionTimeMs);
    else if (m_pendingAction == None || m_awaitingWrite)
        stopTimer();
    changeStatus(status);
}

void AP::updateSettings(const APInfo &other)
{
    // An empty IP keeps the known address; every other setting is copied, even when empty.
    if (!other.ip.isEmpty())
        m_info.ip = other.ip;
    m_info.mask = other.mask;
    m_info.gateway = other.gateway;
    m_info.dns1 = other.dns1;
    m_info.dns2 = other.dns2;
    m_info.ssid2g = other.ssid2g;
    m_info.staNum2g = other.staNum2g;
    m_info.security2g = other.security2g;
    m_info.key2g = other.key2g;
    m_info.has2g = other.has2g;
    m_info.channel2g = other.channel2g;
    m_info.txPower2g = other.txPower2g;
    m_info.ssid5g = other.ssid5g;
    m_info.security5g = other.security5g;
    m_info.staNum5g = other.staNum5g;
    m_info.key5g = other.key5g;
    m_info.has5g = other.has5g;
    m_info.channel5g = other.channel5g;
    m_info.txPower5g = other.txPower5g;
    m_info.schdReboot = other.schdReboot;
}

void AP::setVersions(const APInfo &other)
{
    m_info.softModel = other.softModel;
    m_info.hardwareVersion = other.hardwareVersion;
    m_info.fmVersion = other.fmVersion;
}

void AP::setCsidSvn(const QString &csid, quint32 svn)
{
    m_info.csid = csid;
    m_info.svn = svn;
}

void AP::setProtocolType(qint32 type)
{
    m_info.protocolType = type;
    // Any type other than 16 marks the device as using the JSON protocol.
    m_info.jsonProtocol = type != 16;
}

void AP::timerEvent(QTimerEvent *event)
{
    // Events of a timer that was already stopped or replaced are ignored.
    if (event->timerId() != m_timerId || m_timerId == -1)
        return;
    stopTimer();
    // The request of a pending action that has not left yet cannot have timed out: only the
    // transition wait that was running ends here.
    if (m_pendingAction != None && !m_awaitingWrite) {
        const APAction action = m_pendingAction;
        m_pendingAction = None;
        // The timeout is recorded as the last result, as a reply's result would be.
        m_lastResult = Timeout;
        qCDebug(lcModel) << "[action timeout]" << int(action);
        emit endAction(m_info.mac, action, Timeout);
    }
    // Whichever wait ran out, the device ends up Idle and stable.
    becomeIdle();
}

void AP::applySuccess(APAction action)
{
    switch (action) {
    case ModifyPassword:
    case QuickSetting:
        becomeIdle();
        break;
    case RebootSystem:
    case LoadDefSettings:
    case RemoteUpgradeFW:
        // A device already in transition keeps its current status and timer.
        if (m_stable)
            enterTransition(transitionFor(action));
        break;
    default:
        break;
    }
}

void AP::enterTransition(APStatus status)
{
    m_stable = false;
    restartTimer(g_transitionTimeMs);
    changeStatus(status);
}

void AP::becomeIdle()
{
    m_stable = true;
    // A running reply wait stays; any other wait is over.
    if (m_pendingAction == None || m_awaitingWrite)
        stopTimer();
    changeStatus(Idle);
}

void AP::changeStatus(APStatus status)
{
    // Setting the same status again emits nothing.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void AP::restartTimer(int ms)
{
    stopTimer();
    m_timerId = startTimer(ms, Qt::CoarseTimer);
    // startTimer returns 0 on failure; storing -1 makes stopTimer and timerEvent treat this as no
    // timer.
    if (m_timerId == 0) {
        qCWarning(lcModel) << "[start timer failed.]";
        m_timerId = -1;
    }
}

void AP::stopTimer()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

} // namespace norvex::regist
