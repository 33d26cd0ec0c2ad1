#include "webprocess.h"

#include "firmwareconstants.h"
#include "firmwarefolder.h"
#include "firmwarelog.h"
#include "webservertoken.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace norvex::regist {

namespace {
const QString webServerFolder = QStringLiteral("webserver");
const QString foreverScript = QStringLiteral("node_modules/forever/bin/forever");
const QString appScript = QStringLiteral("bin/www");
const QString foreverFolder = QStringLiteral("forever");
// Asks the web application to end itself (and its monitor) when forever cannot stop it.
const QString stopRequestFile = QStringLiteral("stop-request");

// forever's monitor listens on a local socket named
// <root>/sock/worker.<13-digit time><3 characters>.sock, and a stop finds the server only
// through it. Such a name holds at most 103 bytes on the systems the tool runs on; a longer one
// is cut short or refused, and the server could no longer be stopped.
constexpr int socketNameLimit = 103;
constexpr qint64 outputLogMaxBytes = 1024 * 1024;
const QString workerSocketName = QStringLiteral("/sock/worker.0000000000000xxx.sock");

bool socketNameFits(const QString &root)
{
    return (root + workerSocketName).toUtf8().size() <= socketNameLimit;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

bool isWritableFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}
} // namespace

WebProcess::WebProcess(QObject *parent)
    : QProcess(parent)
    , m_probe(new WebServerProbe(this))
{
    connect(m_probe, &WebServerProbe::finished, this, &WebProcess::onProbeFinished);
    connect(this, &QProcess::stateChanged, this, &WebProcess::OnStateChanged);
    connect(this, SIGNAL(errorOccurred(QProcess::ProcessError)), this, SLOT(OnError(QProcess::ProcessError)));
    connect(
        this, SIGNAL(finished(int, QProcess::ExitStatus)), this, SLOT(OnFinished(int, QProcess::ExitStatus)));
}

WebProcess::~WebProcess()
{
    // The QProcess base ends a child that still runs and reports it as crashed; by then this
    // object is half gone, so its slots (which would start the server again) must not run.
    disconnect(this, nullptr, this, nullptr);
}

void WebProcess::setApplicationDir(const QString &path)
{
    m_applicationDir = path;
}

QString WebProcess::applicationDir() const
{
    return m_applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_applicationDir;
}

QString WebProcess::runtimeFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("node.exe");
#else
    return QStringLiteral("node");
#endif
}

QString WebProcess::webServerDir() const
{
    QDir dir(applicationDir());
    dir.cd(webServerFolder); // stays on the application's folder when missing
    return dir.absolutePath();
}

QString WebProcess::foreverRoot() const
{
    const QString beside = QDir(webServerDir()).filePath(foreverFolder);
    if (isWritableFolder(beside))
        return beside;
    // Installed read-only: the tool's own data folder instead, made on first use so that the
    // stop request can be written there from the start.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString own = QDir(data).filePath(foreverFolder);
    QDir().mkpath(own);
    return own;
}

QString WebProcess::foreverRootFor(const QString &workingDir) const
{
    // Start and stop both run in the web application's folder, so a folder too deep for
    // forever's socket is handed over relative to it.
    const QString root = foreverRoot();
    if (socketNameFits(root))
        return root;
    const QString relative = QDir(workingDir).relativeFilePath(root);
    const QString shorter = relative.toUtf8().size() < root.toUtf8().size() ? relative : root;
    if (!socketNameFits(shorter))
        qCWarning(lcFirmware) << "[forever folder too deep for its socket]" << root;
    return shorter;
}

QProcessEnvironment WebProcess::childEnvironment(const QString &workingDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = QDir::toNativeSeparators(foreverRootFor(workingDir));
    env.insert(QStringLiteral("FOREVER_ROOT"), root);
    // The application keeps its own files (stop request, request log) beside forever's.
    env.insert(QStringLiteral("TAVRINEL_STATE_DIR"), root);
    env.insert(QStringLiteral("TAVRINEL_STOP_MONITOR"), QStringLiteral("1"));
    // The proof that the server on the port is this user's own (the file is the user's only).
    env.insert(
        QStringLiteral("TAVRINEL_OWNER_TOKEN_FILE"), QDir::toNativeSeparators(WebServerToken::filePath()));
    // The folder the catalogue reads, which need not be the one beside the application.
    env.insert(QStringLiteral("TAVRINEL_FIRMWARE_DIR"),
        QDir::toNativeSeparators(FirmwareFolder::locate(applicationDir())));
    return env;
}

void WebProcess::startServer()
{
    qputenv("NODE_ENV", "production");

    const QDir dir(webServerDir());
    const QDir root(foreverRoot());
    WebServerToken::ensure();
    // A stop request left by the last stop would end the new server at once.
    QFile::remove(root.filePath(stopRequestFile));
    // forever only ever appends the application's output to this log; it is started afresh
    // once it has grown past its bound (the requests have a bounded log of their own).
    const QString outputLog = root.filePath(constants::webProcessIdentifier + QStringLiteral(".log"));
    if (QFileInfo(outputLog).size() > outputLogMaxBytes) {
        QFile::remove(outputLog + QStringLiteral(".1"));
        if (!QFile::rename(outputLog, outputLog + QStringLiteral(".1")))
            QFile::remove(outputLog);
    }
    setWorkingDirectory(dir.path());
    setProcessEnvironment(childEnvironment(dir.path()));
    m_startClock.start();
    // Without --spinSleepTime forever gives up for good on an application that ends within
    // --minUptime of its start (a port taken for a moment, two quick crashes).
    const QStringList arguments { foreverScript, QStringLiteral("start"), QStringLiteral("-a"),
        QStringLiteral("--minUptime"), QString::number(minUptimeMs), QStringLiteral("--spinSleepTime"),
        QString::number(spinSleepMs), QStringLiteral("--uid"), constants::webProcessIdentifier, appScript };
    start(dir.filePath(runtimeFileName()), arguments, QIODevice::ReadWrite);
}

void WebProcess::stopServer()
{
    // A stopped server stays stopped: the watch would otherwise start it again.
    if (m_watchTimer)
        m_watchTimer->stop();
    m_phase = Phase::Idle;
    stopWithin(QDeadlineTimer(stopTimeoutMs));
}

void WebProcess::stopWithin(const QDeadlineTimer &deadline)
{
    // forever's stop is the usual way; the request file reaches the application as well when
    // forever's monitor is dead or cannot be reached, and it stays until the next start so that
    // a monitor that outlives this stop does not bring the server back.
    writeStopRequest();
    runStopCommand(deadline);
    // The application polls for the request twice a second. (A refused connection on the
    // loopback comes back at once; the short floor only matters for a server that hangs.)
    auto probeMs = [&deadline] { return qBound(100, remainingMs(deadline), 500); };
    bool serving = isServing(probeMs());
    while (serving && !deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(qMin(remainingMs(deadline), 100)));
        serving = isServing(probeMs());
    }
    if (serving)
        qCWarning(lcFirmware) << "[web server still answering after the stop]";
}

void WebProcess::writeStopRequest() const
{
    QFile request(QDir(foreverRoot()).filePath(stopRequestFile));
    if (!request.open(QIODevice::WriteOnly))
        qCWarning(lcFirmware) << "[cannot write the stop request]" << request.fileName();
    request.close();
}

QProcess *WebProcess::launchStopCommand(QObject *owner) const
{
    const QDir dir(workingDirectory().isEmpty() ? webServerDir() : workingDirectory());
    const QString program = dir.filePath(runtimeFileName());
    const QStringList arguments { dir.filePath(foreverScript), QStringLiteral("stop"),
        constants::webProcessIdentifier };

    auto *stopper = new QProcess(owner);
    stopper->setWorkingDirectory(dir.path());
    stopper->setProcessEnvironment(childEnvironment(dir.path()));
    stopper->setProcessChannelMode(QProcess::MergedChannels);
    stopper->setStandardOutputFile(QProcess::nullDevice());
    connect(stopper, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), stopper,
        &QObject::deleteLater);
    connect(stopper, &QProcess::errorOccurred, stopper, [stopper](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCDebug(lcFirmware) << "[stop command failed to start] error:" << static_cast<int>(error)
                                << stopper->errorString();
            stopper->deleteLater();
        }
    });
    stopper->start(program, arguments, QIODevice::ReadOnly);
    return stopper;
}

void WebProcess::runStopCommand(const QDeadlineTimer &deadline)
{
    // One deadline for starting and finishing together. A command that fails to start or
    // outlives the wait deletes itself later. Parentless on purpose: one that outlives the wait
    // is left running rather than killed with this object.
    QPointer<QProcess> stopper = launchStopCommand(nullptr);
    if (stopper && stopper->waitForStarted(remainingMs(deadline)) && stopper
        && stopper->waitForFinished(remainingMs(deadline))) {
        delete stopper;
        return;
    }
    if (stopper && stopper->state() != QProcess::NotRunning)
        qCDebug(lcFirmware) << "[stop command still running at its deadline]";
}

bool WebProcess::isServing(int timeoutMs, const QString &fileName) const
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    const QByteArray target = fileName.isEmpty()
        ? constants::firmwarePathPrefix.toUtf8()
        : QUrl::toPercentEncoding(constants::firmwarePathPrefix + fileName, "/");
    socket.write("HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (!reply.contains("\r\n") && reply.size() < 1024) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline)))
            break;
        reply += socket.read(1024);
    }
    socket.abort();
    // "HTTP/1.1 200 OK": any status shows the application answers; a file needs 200.
    const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
    if (status.size() < 2 || !status.at(0).startsWith("HTTP/1."))
        return false;
    return fileName.isEmpty() || status.at(1) == "200";
}

WebServerStatus WebProcess::status(int timeoutMs) const
{
    return WebServerProbe::query(timeoutMs);
}

WebProcess::Readiness WebProcess::fileReadiness(const QString &fileName, int timeoutMs) const
{
    if (fileName.isEmpty() || isServing(timeoutMs, fileName))
        return Ready;
    qCWarning(lcFirmware) << "[firmware file not served]" << fileName;
    return FileMissing;
}

WebProcess::Readiness WebProcess::ensureServing(int timeoutMs, const QString &fileName)
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    WebServerStatus current = status(qMin(remainingMs(deadline), 1000));
    if (current.answer == WebServerStatus::Own)
        return fileReadiness(fileName, qMax(remainingMs(deadline), 1000));
    if (current.answer == WebServerStatus::Foreign) {
        qCWarning(lcFirmware) << "[port" << port << "answered by a server that is not this user's own]";
        return ForeignServer;
    }
    qCWarning(lcFirmware) << "[web server not answering, restarting it]";
    // Whatever is left of the old server (a monitor that gave up, an application that hangs)
    // is ended first, so that the new one finds the port free.
    stopWithin(QDeadlineTimer(qMin(remainingMs(deadline), stopTimeoutMs)));
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(remainingMs(deadline));
    }
    startServer();
    waitForFinished(remainingMs(deadline));
    while (!deadline.hasExpired()) {
        current = status(qMin(remainingMs(deadline), 1000));
        if (current.answer == WebServerStatus::Own)
            return fileReadiness(fileName, qMax(remainingMs(deadline), 1000));
        QThread::msleep(static_cast<unsigned long>(qMin(remainingMs(deadline), 200)));
    }
    qCWarning(lcFirmware) << "[web server cannot serve firmware]" << fileName;
    return current.answer == WebServerStatus::Foreign ? ForeignServer : NotServing;
}

qint64 WebProcess::lastStatusAgeMs() const
{
    return m_lastStatusClock.isValid() ? m_lastStatusClock.elapsed() : -1;
}

WebProcess::Readiness WebProcess::readiness(const QString &fileName)
{
    const qint64 age = lastStatusAgeMs();
    if (age < 0 || age > statusMaxAgeMs || m_lastStatus.answer != WebServerStatus::Own) {
        // Nothing recent to go by (the server may have come up since): one short question on
        // the loopback address, answered at once by a server that runs and refused at once
        // when none does. Never a restart and never a wait for one; the watch does that.
        m_lastStatus = status(quickCheckMs);
        m_lastStatusClock.start();
    }
    switch (m_lastStatus.answer) {
    case WebServerStatus::Own:
        break;
    case WebServerStatus::Foreign:
        return ForeignServer;
    case WebServerStatus::Refused:
    case WebServerStatus::Silent:
        return NotServing;
    }
    if (fileName.isEmpty())
        return Ready;
    // The server hands out the regular files of the folder it was given, which is this one.
    const QFileInfo file(QDir(FirmwareFolder::locate(applicationDir())).filePath(fileName));
    return file.isFile() && file.isReadable() ? Ready : FileMissing;
}

QString WebProcess::readinessMessage(Readiness readiness, const QString &fileName)
{
    switch (readiness) {
    case Ready:
        return QString();
    case NotServing:
        return notServingMessage();
    case ForeignServer:
        return QObject::tr("Another program answers on port 9001, and it is not your firmware download "
                           "server, so no device was told to download from it.\nPlease end that program "
                           "and try again.");
    case FileMissing:
        return QObject::tr("The firmware download server does not have the file %1, so no device was told "
                           "to download it.\nPlease check the firmware folder.")
            .arg(fileName);
    }
    return notServingMessage();
}

QString WebProcess::notServingMessage()
{
    return QObject::tr("The firmware download server is not running, so the devices cannot fetch "
                       "the firmware.\nPlease check that port 9001 is free and try again.");
}

void WebProcess::startFresh()
{
    m_phase = Phase::StartCheck;
    m_probe->start(1500);
}

void WebProcess::watch(int intervalMs)
{
    if (!m_watchTimer) {
        m_watchTimer = new QTimer(this);
        connect(m_watchTimer, &QTimer::timeout, this, [this]() {
            if (m_phase == Phase::Idle && !m_probe->isRunning())
                refreshStatus();
        });
    }
    m_watchTimer->start(intervalMs);
    if (m_phase == Phase::Idle)
        refreshStatus();
}

void WebProcess::refreshStatus() const
{
    if (!m_probe->isRunning())
        m_probe->start(1500);
}

void WebProcess::restartWithoutWaiting()
{
    m_phase = Phase::Stopping;
    m_stopDeadline = QDeadlineTimer(stopTimeoutMs);
    writeStopRequest();
    // Owned by the application: it ends with its own event loop, or at the latest with the
    // program (whose window stops the server once more on its way out).
    launchStopCommand(QCoreApplication::instance());
    QTimer::singleShot(300, this, [this]() { m_probe->start(500); });
}

void WebProcess::onProbeFinished(const WebServerStatus &status)
{
    m_lastStatus = status;
    m_lastStatusClock.start();
    switch (m_phase) {
    case Phase::StartCheck:
        m_phase = Phase::Idle;
        if (status.answer == WebServerStatus::Own && status.transfers > 0) {
            qCInfo(lcFirmware) << "[using the web server of an earlier run: downloads in progress]";
        } else if (status.answer == WebServerStatus::Own) {
            qCInfo(lcFirmware) << "[ending the web server left from an earlier run]";
            restartWithoutWaiting();
        } else {
            if (status.answer == WebServerStatus::Foreign)
                qCWarning(lcFirmware)
                    << "[port" << port << "answered by a server that is not this user's own]";
            startServer();
        }
        break;
    case Phase::Stopping:
        if (status.answer != WebServerStatus::Refused && !m_stopDeadline.hasExpired()) {
            QTimer::singleShot(200, this, [this]() { m_probe->start(500); });
            break;
        }
        m_phase = Phase::Idle;
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(1000); // a killed child, gone at once
        }
        startServer();
        break;
    case Phase::Idle:
        if (status.answer == WebServerStatus::Own || status.answer == WebServerStatus::Foreign) {
            m_misses = 0;
        } else if (state() != QProcess::NotRunning
            || (m_startClock.isValid() && m_startClock.elapsed() < startGraceMs)) {
            // Still starting: forever's start command runs, or the server is on its way up.
        } else if (m_watchTimer && m_watchTimer->isActive() && ++m_misses >= 2) {
            m_misses = 0;
            qCWarning(lcFirmware) << "[web server not answering, restarting it]";
            restartWithoutWaiting();
        }
        break;
    }
    emit statusChecked(status);
}

void WebProcess::OnStateChanged(QProcess::ProcessState newState)
{
    qCDebug(lcFirmware) << "OnStateChanged" << static_cast<int>(newState);
}

void WebProcess::OnError(QProcess::ProcessError error)
{
    qCDebug(lcFirmware) << "error:" << static_cast<int>(error);
    // QProcess reports the crash while it still counts the child as running, and a start
    // issued from here would be refused; the restart runs as soon as the child is wound up.
    if (error == QProcess::Crashed)
        QMetaObject::invokeMethod(this, &WebProcess::startServer, Qt::QueuedConnection);
}

void WebProcess::OnFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcFirmware) << "exitCode:" << exitCode << "exitStatus:" << static_cast<int>(exitStatus);
}

void WebProcess::OnReadyReadStandardOutput() { }

} // namespace norvex::regist
