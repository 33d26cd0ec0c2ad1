#pragma once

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

    // node <forever> start -a --uid <uid> bin/www, in the web application's folder.
    void startServer();
    // node <forever> stop <uid>; waits for it at most stopTimeoutMs.
    void stopServer();

    static constexpr int stopTimeoutMs = 3000;

    // The folder the "webserver" folder is looked up in; the application's folder unless set.
    void setApplicationDir(const QString &path);
    QString applicationDir() const;

    // The web application's folder (falls back to the application's folder when missing).
    QString webServerDir() const;
    // Where forever keeps its pid, socket and log files: the tool's own folder, never the
    // user's ~/.forever.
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

    QString m_applicationDir;
};

} // namespace norvex::regist
