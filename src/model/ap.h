#pragma once

#include "apinfo.h"
#include "aptypes.h"

#include <QObject>

namespace norvex::regist {

// One listed device: its current record and the one action that may be in flight.
//
// A single object timer serves two waits: the reply wait after a request (3500 ms) and the
// transition wait while the device reboots, restores or upgrades (80000 ms). Starting a timer
// always stops the previous one, so only the newest wait counts.
class AP : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultReplyTimeoutMs = 3500;
    static constexpr int DefaultTransitionTimeMs = 80000;

    explicit AP(const APInfo &info, QObject *parent = nullptr);
    ~AP() override;

    APInfo info() const { return m_info; }
    APStatus status() const { return m_status; }
    bool isStable() const { return m_stable; }
    ActionResult lastResult() const { return m_lastResult; }
    APAction pendingAction() const { return m_pendingAction; }
    bool isTimerRunning() const { return m_timerId != -1; }

    // When the reply wait of an action starts.
    enum ReplyWait {
        WaitFromNow, // the request has already left
        WaitFromWrite, // the request is queued; startReplyWait() follows when it has left
    };

    // Marks action as pending (the device is busy from now on) and, with WaitFromNow, starts
    // the reply wait. Ignored for None, the reserved value and while another action is pending.
    // A device that never answers (protocolType 22) finishes the action at once either way.
    void startAction(APAction action, ReplyWait wait = WaitFromNow);
    // The request of the pending action has left: the reply wait starts now. Nothing happens
    // when no action is pending.
    void startReplyWait();
    // An action is pending whose request has not left yet.
    bool isAwaitingWrite() const { return m_awaitingWrite; }
    void setStatus(APStatus status);

    void setName(const QString &name) { m_info.name = name; }
    void setPassword(const QString &password) { m_info.password = password; }
    void setIp(const QString &ip) { m_info.ip = ip; }
    void setAdapter(const QString &adapter) { m_info.adapter = adapter; }
    // Takes the network and radio settings of other; identity, password, protocol and
    // firmware fields stay. ip is taken only when other's is not empty.
    void updateSettings(const APInfo &other);
    void setVersions(const APInfo &other);
    void setCsidSvn(const QString &csid, quint32 svn);
    void setProtocolType(qint32 type);

    // Durations of the two waits for every AP of the process. Tests shorten them; the program
    // keeps the defaults.
    static int replyTimeoutMs();
    static void setReplyTimeoutMs(int ms);
    static int transitionTimeMs();
    static void setTransitionTimeMs(int ms);

signals:
    void statusChanged(norvex::regist::APStatus status);
    void endAction(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);

public slots:
    void onAPReturnAction(norvex::regist::APAction action, norvex::regist::ActionResult res);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static bool isTrackedAction(APAction action);
    static APStatus transitionFor(APAction action);
    // The effect of a successful answer (or of a request to a device that never answers).
    void applySuccess(APAction action);
    void enterTransition(APStatus status);
    void becomeIdle();
    void changeStatus(APStatus status);
    void restartTimer(int ms);
    void stopTimer();

    APStatus m_status = Idle;
    APInfo m_info;
    APAction m_pendingAction = None;
    ActionResult m_lastResult = Success;
    bool m_stable = true;
    bool m_awaitingWrite = false;
    int m_timerId = -1;
};

} // namespace norvex::regist
