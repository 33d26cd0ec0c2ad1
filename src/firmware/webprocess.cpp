#include "webprocess.h"

#include "firmwareconstants.h"
#include "firmwarefolder.h"
#include "firmwarelog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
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
{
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
    // Installed read-only: the tool's own data folder instead.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(data).filePath(foreverFolder);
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
    // Without --spinSleepTime forever gives up for good on an application that ends within
    // --minUptime of its start (a port taken for a moment, two quick crashes).
    const QStringList arguments { foreverScript, QStringLiteral("start"), QStringLiteral("-a"),
        QStringLiteral("--minUptime"), QString::number(minUptimeMs), QStringLiteral("--spinSleepTime"),
        QString::number(spinSleepMs), QStringLiteral("--uid"), constants::webProcessIdentifier, appScript };
    start(dir.filePath(runtimeFileName()), arguments, QIODevice::ReadWrite);
}

void WebProcess::stopServer()
{
    stopWithin(QDeadlineTimer(stopTimeoutMs));
}

void WebProcess::stopWithin(const QDeadlineTimer &deadline)
{
    // forever's stop is the usual way; the request file reaches the application as well when
    // forever's monitor is dead or cannot be reached, and it stays until the next start so that
    // a monitor that outlives this stop does not bring the server back.
    QFile request(QDir(foreverRoot()).filePath(stopRequestFile));
    if (!request.open(QIODevice::WriteOnly))
        qCWarning(lcFirmware) << "[cannot write the stop request]" << request.fileName();
    request.close();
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

void WebProcess::runStopCommand(const QDeadlineTimer &deadline)
{
    const QDir dir(workingDirectory().isEmpty() ? webServerDir() : workingDirectory());
    const QString program = dir.filePath(runtimeFileName());
    const QStringList arguments { dir.filePath(foreverScript), QStringLiteral("stop"),
        constants::webProcessIdentifier };

    // Parentless on purpose: a stop command that outlives the wait is left running rather
    // than killed with this object, and cleans itself up once it ends.
    auto *stopper = new QProcess;
    stopper->setWorkingDirectory(dir.path());
    stopper->setProcessEnvironment(childEnvironment(dir.path()));
    stopper->setProcessChannelMode(QProcess::MergedChannels);
    stopper->setStandardOutputFile(QProcess::nullDevice());
    // One deadline for starting and finishing together.
    stopper->start(program, arguments, QIODevice::ReadOnly);
    if (stopper->waitForStarted(remainingMs(deadline))) {
        if (stopper->waitForFinished(remainingMs(deadline))) {
            delete stopper;
            return;
        }
    } else if (stopper->state() == QProcess::NotRunning) {
        qCDebug(lcFirmware) << "[stop command failed to start] error:" << static_cast<int>(stopper->error())
                            << stopper->errorString();
        delete stopper;
        return;
    }
    qCDebug(lcFirmware) << "[stop command still running at its deadline]";
    connect(stopper, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), stopper,
        &QObject::deleteLater);
    connect(stopper, &QProcess::errorOccurred, stopper, [stopper](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            stopper->deleteLater();
    });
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

bool WebProcess::ensureServing(int timeoutMs, const QString &fileName)
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    if (isServing(qMin(remainingMs(deadline), 1000), fileName))
        return true;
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
        if (isServing(qMin(remainingMs(deadline), 1000), fileName))
            return true;
        QThread::msleep(static_cast<unsigned long>(qMin(remainingMs(deadline), 200)));
    }
    qCWarning(lcFirmware) << "[web server cannot serve firmware]" << fileName;
    return false;
}

QString WebProcess::notServingMessage()
{
    return QObject::tr("The firmware download server is not running, so the devices cannot fetch "
                       "the firmware.\nPlease check that port 9001 is free and try again.");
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
