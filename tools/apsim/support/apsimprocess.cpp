/*
 * Runs apsim inside a network namespace through `ip netns exec`, hands it its configuration
 * through a file in a private temporary folder, and reads back the JSON lines apsim writes to its
 * log. start() blocks until that log shows a ready event, polling lines() through waitForLine(),
 * which keeps the caller's event loop turning meanwhile. linesWhere() filters the same re-read.
 * output() gathers the merged stdout and stderr, and stop() ends the process; it is called before
 * each start and on destruction.
 */
#include "apsimprocess.h"

#include "netnsharness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace norvex::regist::apsim {

ApSimProcess::ApSimProcess(QObject *parent)
    : QObject(parent)
{
    // Merging stdout and stderr lets output() return a sanitizer report or a startup complaint as
    // one text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ApSimProcess::~ApSimProcess()
{
    stop();
}

QString ApSimProcess::executable()
{
    // A non-empty TAVRINEL_BIN_DIR overrides the folder of the running program as the place to
    // find apsim.
    const QString binDir = qEnvironmentVariable("TAVRINEL_BIN_DIR");
    const QString dir = binDir.isEmpty() ? QCoreApplication::applicationDirPath() : binDir;
    return dir + QStringLiteral("/apsim");
}

bool ApSimProcess::start(const QJsonObject &config, const QStringList &extraArguments, QString *error)
{
    // Any previous run is ended first, so each object runs at most one apsim and m_logPath always
    // belongs to the current one.
    stop();
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString space = m_namespace.isEmpty() ? NetnsHarness::deviceNamespace() : m_namespace;
    if (space.isEmpty())
        return fail(QStringLiteral("no device namespace (not run through scripts/netns)"));
    if (!QFileInfo(executable()).isExecutable())
        return fail(QStringLiteral("apsim not built: ") + executable());
    // The counter is shared by every ApSimProcess in the program, so each start gets fresh names
    // (apsim-1.json, then apsim-2.json, and so on) and never rereads an earlier run's log.
    static int run = 0;
    ++run;
    const QString configPath = m_dir.filePath(QStringLiteral("apsim-%1.json").arg(run));
    m_logPath = m_dir.filePath(QStringLiteral("apsim-%1.log").arg(run));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
        return fail(QStringLiteral("cannot write ") + configPath);
    file.close();
    // Output kept from the previous run is dropped, so a failure message shows only this run.
    m_output.clear();
    QStringList arguments { QStringLiteral("netns"), QStringLiteral("exec"), space,
        executable(), QStringLiteral("--config"), configPath, QStringLiteral("--log"), m_logPath };
    arguments += extraArguments;
    // A namespace set through setNamespace() wins over the harness's device namespace.
    m_process.start(QStringLiteral("ip"), arguments);
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("apsim did not start: ") + m_process.errorString());
    // Readiness is judged from the log file, not from stdout; waitForLine() also gives up early
    // when apsim exits.
    const bool ready = waitForLine(
        [](const QJsonObject &line) {
            return line.value(QStringLiteral("event")).toString() == QLatin1String("ready");
        },
        10000);
    if (!ready) {
        // The output is captured before stop(), so the message still carries what apsim printed
        // before failing.
        const QString out = output();
        stop();
        return fail(QStringLiteral("apsim not ready: ") + out);
    }
    return true;
}

bool ApSimProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // If apsim is still running ten seconds after TERM, it is killed and the run counts as
        // failed, whatever its status.
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
            return false;
        }
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString ApSimProcess::output() const
{
    // readAll() hands out each byte only once, so earlier text is kept by appending to the mutable
    // buffer.
    m_output += const_cast<QProcess &>(m_process).readAll();
    return QString::fromLocal8Bit(m_output);
}

QVector<QJsonObject> ApSimProcess::lines() const
{
    QVector<QJsonObject> result;
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // The whole log is reread on every call. Empty rows and rows that are not JSON objects are
    // skipped.
    const QList<QByteArray> rows = file.readAll().split('\n');
    for (const QByteArray &row : rows) {
        if (row.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(row);
        if (doc.isObject())
            result.append(doc.object()); // a half-written last line is read next time
    }
    return result;
}

QVector<QJsonObject> ApSimProcess::linesWhere(const QString &key, const QString &value) const
{
    QVector<QJsonObject> result;
    const QVector<QJsonObject> all = lines();
    for (const QJsonObject &line : all) {
        if (line.value(key).toString() == value)
            result.append(line);
    }
    return result;
}

bool ApSimProcess::waitForLine(
    const std::function<bool(const QJsonObject &)> &test, int timeoutMs, QJsonObject *found) const
{
    // Each round reads the log before it looks at the deadline or the process state, so a zero
    // timeout still gets one look, and a line written just before apsim exits is still found.
    QDeadlineTimer deadline(timeoutMs);
    // Between rounds, events are processed for up to 10 ms and the thread then sleeps 5 ms; the
    // log is polled, not watched.
    forever
    {
        const QVector<QJsonObject> all = lines();
        for (const QJsonObject &line : all) {
            if (test(line)) {
                if (found)
                    *found = line;
                return true;
            }
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace norvex::regist::apsim
