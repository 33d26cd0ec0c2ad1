#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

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
    void stopServer();

    // Whether the web application answers HTTP on the loopback address within timeoutMs. With
    // a file name: whether it would hand that firmware file to a device (HEAD gives 200).
    bool isServing(int timeoutMs, const QString &fileName = QString()) const;
    // Makes sure the web application answers before devices are sent to it: when it does not,
    // the server is stopped and started again and given the rest of timeoutMs to come up.
    // Blocks the calling thread for up to timeoutMs. False (and a warning in the log) when it
    // still does not answer; the caller then tells the user notServingMessage().
    bool ensureServing(int timeoutMs, const QString &fileName = QString());
    // The message for the user when ensureServing failed (translated, context "QObject").
    static QString notServingMessage();

    static constexpr int stopTimeoutMs = 3000;
    // The port the devices download from.
    static constexpr quint16 port = 9001;
    // forever counts a run shorter than this as a failed start ...
    static constexpr int minUptimeMs = 1000;
    // ... and waits this long before starting it again.
    static constexpr int spinSleepMs = 2000;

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

private slots:
    void OnStateChanged(QProcess::ProcessState newState);
    void OnError(QProcess::ProcessError error);
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void OnReadyReadStandardOutput();

private:
    QProcessEnvironment childEnvironment(const QString &workingDir) const;
    void stopWithin(const QDeadlineTimer &deadline);
    void runStopCommand(const QDeadlineTimer &deadline);

    QString m_applicationDir;
};

} // namespace norvex::regist
