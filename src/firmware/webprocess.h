#pragma once

#include "webserverprobe.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class QTimer;

namespace norvex::regist {

// Starts and stops the firmware web server (the node.js application in the "webserver" folder
// beside the executable) through the forever process manager. The start command returns at
// once and leaves the application running in the background under a fixed uid; the stop
// command ends it again. Neither goes through a shell: the runtime is started directly with
// an argument list.
class WebProcess : public QProcess
{
    Q_OBJECT

public:
    explicit WebProcess(QObject *parent = nullptr);
    ~WebProcess() override;

    // node <forever> start -a --minUptime <ms> --spinSleepTime <ms> --uid <uid> bin/www, in the
    // web application's folder. forever restarts the application whenever it ends, after a
    // pause when it ended soon after its start.
    void startServer();
    // node <forever> stop <uid>, plus a stop request the application itself obeys when forever
    // cannot reach it; returns once the server no longer answers, at most stopTimeoutMs later.
    // Ends the watch.
    void stopServer();

    // Whether the web application answers HTTP on the loopback address within timeoutMs. With
    // a file name: whether it would hand that firmware file to a device (HEAD gives 200).
    bool isServing(int timeoutMs, const QString &fileName = QString()) const;
    // What answers on the port: nothing, something silent, a server of someone else, or this
    // user's own web application (with its downloads in progress). Blocks up to timeoutMs.
    WebServerStatus status(int timeoutMs) const;

    enum Readiness {
        Ready, // this user's own server answers and hands out the file
        NotServing, // nothing serves, even after a restart
        ForeignServer, // a server that is not this user's answers on the port: never used
        FileMissing, // the own server answers but does not have the file
    };
    // Makes sure this user's own web application answers before devices are sent to it. A server
    // that answers is never restarted (a missing file is a missing file); when nothing answers,
    // the server is stopped and started again and given the rest of timeoutMs to come up.
    // Blocks the calling thread for up to timeoutMs: for the command line and tests. The caller
    // tells the user readinessMessage() unless it gives Ready.
    Readiness ensureServing(int timeoutMs, const QString &fileName = QString());
    // The same verdict without waiting for a start: from the last status watch() obtained when
    // it is this user's server and at most statusMaxAgeMs old, else from one short question
    // (at most quickCheckMs, answered or refused at once unless the server hangs). Never
    // restarts anything.
    Readiness readiness(const QString &fileName);
    // The message for the user when the server is not Ready (translated, context "QObject").
    static QString readinessMessage(Readiness readiness, const QString &fileName = QString());
    static QString notServingMessage();

    // Without blocking: a server of this user's own left from an earlier run (found through the
    // token) is ended first, then the server is started. One that still has downloads in
    // progress is kept and used instead.
    void startFresh();
    // Without blocking: asks the server for its status every intervalMs (statusChecked) and
    // starts it again when it stopped answering.
    void watch(int intervalMs = watchIntervalMs);
    // Asks once more now (statusChecked follows).
    void refreshStatus() const;
    WebServerStatus lastStatus() const { return m_lastStatus; }
    // Milliseconds since lastStatus() came; -1 before the first.
    qint64 lastStatusAgeMs() const;

    static constexpr int stopTimeoutMs = 3000;
    // The port the devices download from.
    static constexpr quint16 port = 9001;
    // forever counts a run shorter than this as a failed start ...
    static constexpr int minUptimeMs = 1000;
    // ... and waits this long before starting it again.
    static constexpr int spinSleepMs = 2000;
    static constexpr int watchIntervalMs = 2000;
    static constexpr int statusMaxAgeMs = 5000;
    static constexpr int quickCheckMs = 500;
    // A server that does not answer this soon after its start counts as not answering.
    static constexpr int startGraceMs = 10000;

    // The folder the "webserver" folder is looked up in; the application's folder unless set.
    void setApplicationDir(const QString &path);
    QString applicationDir() const;

    // The web application's folder (falls back to the application's folder when missing).
    QString webServerDir() const;
    // Where forever keeps its pid, socket and log files (and the application its request log):
    // <web application folder>/forever when writable, else the user's own data folder; never
    // the user's ~/.forever.
    QString foreverRoot() const;
    // The FOREVER_ROOT handed to commands run in workingDir: foreverRoot(), or the same folder
    // relative to workingDir when its absolute path is too long for forever's socket name.
    QString foreverRootFor(const QString &workingDir) const;
    // The runtime's file name in the web application's folder ("node.exe" on Windows).
    static QString runtimeFileName();

signals:
    void statusChecked(const WebServerStatus &status);

private slots:
    void OnStateChanged(QProcess::ProcessState newState);
    void OnError(QProcess::ProcessError error);
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void OnReadyReadStandardOutput();

private:
    enum class Phase { Idle, StartCheck, Stopping };

    QProcessEnvironment childEnvironment(const QString &workingDir) const;
    void stopWithin(const QDeadlineTimer &deadline);
    void writeStopRequest() const;
    // Starts forever's stop command, owned by owner (or by nobody); it deletes itself once it
    // ends.
    QProcess *launchStopCommand(QObject *owner) const;
    void runStopCommand(const QDeadlineTimer &deadline);
    Readiness fileReadiness(const QString &fileName, int timeoutMs) const;
    void onProbeFinished(const WebServerStatus &status);
    // Without blocking: stop (request file and forever), wait until the port is free or
    // stopTimeoutMs have passed, start.
    void restartWithoutWaiting();

    QString m_applicationDir;
    WebServerProbe *m_probe = nullptr;
    QTimer *m_watchTimer = nullptr;
    WebServerStatus m_lastStatus;
    QElapsedTimer m_lastStatusClock;
    QElapsedTimer m_startClock; // since the last start command
    Phase m_phase = Phase::Idle;
    QDeadlineTimer m_stopDeadline;
    int m_misses = 0;
};

} // namespace norvex::regist
