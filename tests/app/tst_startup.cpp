// The program's start-up as a process: identity, start-up order and the single-instance guard.
// The copies of the program run in a network namespace of their own, never on the host's network.

#include "privatenetwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// Whether something accepts connections on the firmware port (in this test's own namespace).
bool portAccepts()
{
    // Tries loopback port 9001; a connection within 500 ms counts as something listening.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 9001);
    return socket.waitForConnected(500);
}

// The web application's processes started from <bin>/webserver (forever's monitor names
// bin/www too, after its own script).
QList<qint64> webApplications()
{
    QList<qint64> result;
    // Uses canonical paths so that symbolic links in the binary folder or in the /proc cwd links
    // still compare equal.
    const QString webDir
        = QFileInfo(QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("webserver")))
              .canonicalFilePath();
    // Each numeric entry of /proc is a process; entries whose names are not numbers fail the
    // toLongLong check and are skipped.
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : procs) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // Keeps only processes whose working directory is the web folder; any other process is
        // skipped.
        if (!ok || QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid))).canonicalFilePath() != webDir)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // cmdline separates arguments with NUL bytes; turning them into spaces makes the whole
        // command line searchable as one text.
        const QByteArray text = cmdline.readAll().replace('\0', ' ');
        // The monitor's command line also names bin/www, so it is left out by its own name, and
        // only the application itself is counted.
        if (text.contains("bin/www") && !text.contains("forever"))
            result << pid;
    }
    return result;
}

// What one probe run printed, as key=value pairs, together with its exit code and the time from
// start to finish.
struct ProbeRun
{
    QMap<QString, QString> values;
    int exitCode = 0;
    qint64 elapsedMs = 0;
};

// Runs the start-up probe program from the binary folder in a chosen working directory and gathers
// the lines it prints on its standard output into a ProbeRun.
class Probe
{
public:
    explicit Probe(const QString &workDir)
    {
        m_process.setProgram(QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("app_startupprobe")));
        m_process.setWorkingDirectory(workDir);
        // The probe's error output goes straight to this test's stderr, so only the lines it
        // prints are read and parsed.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Probe()
    {
        // A probe still running when its Probe goes away is killed, so that no copy outlives its
        // test and disturbs the next one.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList &args, const QStringList &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each KEY=VALUE entry overrides the inherited environment, and everything after the first
        // '=' is the value; "XDG_RUNTIME_DIR=" sets that variable to empty rather than removing
        // it.
        for (const QString &kv : extraEnv)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.setArguments(args);
        // The clock starts together with the process, so elapsedMs covers the whole run.
        m_timer.start();
        m_process.start();
    }

    // Reads output until a line starting with key appears or the process ends.
    bool waitFor(const QString &key, int timeoutMs = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (m_process.canReadLine())
                parse(QString::fromUtf8(m_process.readLine()).trimmed());
            if (m_run.values.contains(key))
                return true;
            // A finished process with no full line left cannot print the key any more.
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return false;
            // Waits at most 50 ms per turn, so the timeout and the process state are checked
            // often.
            m_process.waitForReadyRead(50);
        }
        return false;
    }

    ProbeRun finish(int timeoutMs = 20000)
    {
        // The result of waiting is not checked; a process still running after the timeout is
        // reported with what it printed so far, and the destructor kills it.
        m_process.waitForFinished(timeoutMs);
        m_run.elapsedMs = m_timer.elapsed();
        // Reads what is left after the end, including lines printed just before exit.
        while (m_process.canReadLine())
            parse(QString::fromUtf8(m_process.readLine()).trimmed());
        m_run.exitCode = m_process.exitCode();
        return m_run;
    }

    QProcess &process() { return m_process; }
    const ProbeRun &run() const { return m_run; }

private:
    void parse(const QString &line)
    {
        // Splits at the first '='. A line such as "ready" has none and is stored with an empty
        // value, and waitFor still finds it by its key.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            m_run.values.insert(line, QString());
        else
            m_run.values.insert(line.left(eq), line.mid(eq + 1));
    }

    QProcess m_process;
    QElapsedTimer m_timer;
    ProbeRun m_run;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identityAndOrder_data();
    void identityAndOrder();
    void secondCopyIsRefused();
    void startsAfterFirstClosed();
    void startsAfterFirstKilled();
    void signalEndsLikeClosing_data();
    void signalEndsLikeClosing();
    void leftoverServerIsEndedAtStart();
    void lockStaysInTheUsersFolder();

private:
    // Two working directories, one with a copy of the icon file and one without, so that the run
    // shows whether the icon was found there.
    QTemporaryDir m_withIcon;
    QTemporaryDir m_withoutIcon;
};

void TestStartup::initTestCase()
{
    const QString noNamespace = norvex::regist::testing::privateNetworkSkipReason();
    if (!noNamespace.isEmpty())
        QSKIP(qPrintable(noNamespace));
    QVERIFY(m_withIcon.isValid() && m_withoutIcon.isValid());
    const QString icon = QDir(qEnvironmentVariable("TAVRINEL_SOURCE_DIR")).filePath(QStringLiteral("resources/register.ico"));
    // The icon is copied from the source tree's resources.
    QVERIFY(QFile::copy(icon, QDir(m_withIcon.path()).filePath(QStringLiteral("register.ico"))));
}

void TestStartup::identityAndOrder_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    // English expects this exact title; for German only a non-empty title different from it is
    // required.
    QTest::addRow("icon in working dir, English") << true << "en_US.UTF-8" << "Tavrinel of fast version";
    QTest::addRow("no icon, German system") << false << "de_DE.UTF-8" << "";
}

void TestStartup::identityAndOrder()
{
    QFETCH(bool, withIcon);
    QFETCH(QString, locale);
    QFETCH(QString, title);

    Probe probe(withIcon ? m_withIcon.path() : m_withoutIcon.path());
    // --quit-after 0 ends the event loop right after ready; LC_ALL and LANG choose the starting
    // translation.
    probe.start({ QStringLiteral("--quit-after"), QStringLiteral("0") },
                { QStringLiteral("LC_ALL=") + locale, QStringLiteral("LANG=") + locale });
    QVERIFY(probe.waitFor(QStringLiteral("ready")));
    const ProbeRun run = probe.finish();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values.value(QStringLiteral("domain")), QStringLiteral("norvex"));
    QCOMPARE(run.values.value(QStringLiteral("organization")), QStringLiteral("Pellwyn"));
    QCOMPARE(run.values.value(QStringLiteral("application")), QStringLiteral("Tavrinel"));
    QCOMPARE(run.values.value(QStringLiteral("version")), QStringLiteral("1.2.10"));
    QCOMPARE(run.values.value(QStringLiteral("icon")), withIcon ? QStringLiteral("set") : QStringLiteral("null"));
    // The whole style sheet was installed before the window was built.
    QCOMPARE(run.values.value(QStringLiteral("stylesheet")), QStringLiteral("3265"));
    QCOMPARE(run.values.value(QStringLiteral("translations")),
             QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("translations")));
    QCOMPARE(run.values.value(QStringLiteral("visible")), QStringLiteral("1"));
    QCOMPARE(run.values.value(QStringLiteral("frameless")), QStringLiteral("1"));
    // The starting translation is in force by the time the window shows its texts.
    const QString shownTitle = run.values.value(QStringLiteral("title"));
    if (!title.isEmpty())
        QCOMPARE(shownTitle, title);
    else
        QVERIFY2(!shownTitle.isEmpty() && shownTitle != QLatin1String("Tavrinel of fast version"),
                 qPrintable(shownTitle));
    // "[]" is the compact JSON form of an empty list: a normal start showed no message dialog.
    QCOMPARE(run.values.value(QStringLiteral("messages")), QStringLiteral("[]"));
}

void TestStartup::secondCopyIsRefused()
{
    Probe first(m_withIcon.path());
    // The first copy stays up for up to 30 s, long enough to outlast the second copy's whole run.
    first.start({ QStringLiteral("--quit-after"), QStringLiteral("30000") });
    QVERIFY(first.waitFor(QStringLiteral("ready")));

    Probe second(m_withIcon.path());
    second.start({ QStringLiteral("--quit-after"), QStringLiteral("0") });
    // The refused copy never prints ready, so the test only waits for it to end.
    const ProbeRun refused = second.finish();
    QVERIFY(!refused.values.contains(QStringLiteral("ready")));
    // The program's -1 shows up in the process status as its low byte, 255; the probe's own exit
    // line still prints -1.
    QCOMPARE(refused.exitCode & 0xFF, 0xFF); // -1
    QCOMPARE(refused.values.value(QStringLiteral("exit")), QStringLiteral("-1"));
    QCOMPARE(refused.values.value(QStringLiteral("messages")),
             QStringLiteral("[\"There is already a program running!\"]"));
    // The refusal must take at least 2.9 s and less than 10 s from the start of the process.
    QVERIFY2(refused.elapsedMs >= 2900 && refused.elapsedMs < 10000, qPrintable(QString::number(refused.elapsedMs)));

    // The first copy is not disturbed.
    QCOMPARE(first.process().state(), QProcess::Running);
}

void TestStartup::startsAfterFirstClosed()
{
    {
        Probe first(m_withIcon.path());
        // This copy ends through its own --quit-after after 200 ms, a normal close.
        first.start({ QStringLiteral("--quit-after"), QStringLiteral("200") });
        QVERIFY(first.waitFor(QStringLiteral("ready")));
        // The inner block destroys this Probe before the next copy starts.
        QCOMPARE(first.finish().exitCode, 0);
    }
    Probe next(m_withIcon.path());
    next.start({ QStringLiteral("--quit-after"), QStringLiteral("0") });
    QVERIFY(next.waitFor(QStringLiteral("ready")));
    QCOMPARE(next.finish().exitCode, 0);
}

void TestStartup::startsAfterFirstKilled()
{
    {
        Probe first(m_withIcon.path());
        first.start({ QStringLiteral("--quit-after"), QStringLiteral("30000") });
        QVERIFY(first.waitFor(QStringLiteral("ready")));
        first.process().kill(); // a crash: the lock is left behind
        QVERIFY(first.process().waitForFinished(5000));
        // The killed copy's lock file is left in XDG_RUNTIME_DIR under the program's name.
        const QString lockFile = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("Tavrinel.lock"));
        QVERIFY2(QFile::exists(lockFile), qPrintable(lockFile));
    }
    Probe next(m_withIcon.path());
    next.start({ QStringLiteral("--quit-after"), QStringLiteral("0") });
    // The lock file is still there; only taking it over as stale lets this copy start at all.
    QVERIFY(next.waitFor(QStringLiteral("ready")));
    QCOMPARE(next.finish().exitCode, 0);
}

void TestStartup::signalEndsLikeClosing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGHUP") << int(SIGHUP);
    // Each of the three signals must end the program in the same way.
    QTest::addRow("SIGINT") << int(SIGINT);
}

// A logout, `kill` or a closed terminal ends the program as closing the window does: the web
// server stops, the lock goes, and the next start serves again.
void TestStartup::signalEndsLikeClosing()
{
    QFETCH(int, signalNumber);
    {
        Probe first(m_withIcon.path());
        // 120 s keeps the copy running until the signal ends it.
        first.start({ QStringLiteral("--quit-after"), QStringLiteral("120000") });
        QVERIFY(first.waitFor(QStringLiteral("ready")));
        // Waits until the web server accepts on 9001 and exactly one web application process runs.
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts() && webApplications().size() == 1, 30000);
        QElapsedTimer clock;
        clock.start();
        // The signal is sent straight to the probe process, as an outside kill would be.
        QCOMPARE(::kill(pid_t(first.process().processId()), signalNumber), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 3000);
        const qint64 portFreeMs = clock.elapsed();
        const ProbeRun run = first.finish(10000);
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        // A normal exit with code 128 plus the signal number shows that the program handled the
        // signal and ended itself, rather than being ended by it.
        QCOMPARE(run.exitCode, 128 + signalNumber);
        QVERIFY2(portFreeMs <= 3000, qPrintable(QString::number(portFreeMs)));
        // The web application's processes must be gone too, not only the listener on the port.
        QTRY_VERIFY_WITH_TIMEOUT(webApplications().isEmpty(), 3000);
        qInfo("port 9001 free %lld ms after the signal", portFreeMs);
    }
    Probe next(m_withIcon.path());
    next.start({ QStringLiteral("--quit-after"), QStringLiteral("120000") });
    QVERIFY(next.waitFor(QStringLiteral("ready"))); // the lock was released
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts() && webApplications().size() == 1, 30000);
    // Ends the second copy the same way, so the port is free for the next test.
    QCOMPARE(::kill(pid_t(next.process().processId()), SIGTERM), 0);
    QCOMPARE(next.finish(10000).exitCode, 128 + SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 3000);
}

// A copy that was killed outright leaves its web server running; the next start ends that one
// before it starts its own, instead of a second one next to it.
void TestStartup::leftoverServerIsEndedAtStart()
{
    qint64 leftover = 0;
    {
        Probe first(m_withIcon.path());
        first.start({ QStringLiteral("--quit-after"), QStringLiteral("120000") });
        QVERIFY(first.waitFor(QStringLiteral("ready")));
        QList<qint64> running;
        // The list is taken in the same check that finds the port open, so leftover is the server
        // that was running at that moment.
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts() && (running = webApplications()).size() == 1, 30000);
        leftover = running.first();
        // A SIGKILL cannot be handled, so the program gets no chance to stop its web server.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(5000));
    }
    // After the kill the old server still accepts and is the only web application running.
    QVERIFY(portAccepts());
    QCOMPARE(webApplications(), QList<qint64> { leftover });

    Probe next(m_withIcon.path());
    next.start({ QStringLiteral("--quit-after"), QStringLiteral("120000") });
    QVERIFY(next.waitFor(QStringLiteral("ready")));
    // One look at the processes per try: the list may change between two looks.
    QList<qint64> running;
    // A pid different from leftover shows that the old server was ended and a new one started, not
    // kept.
    QTRY_VERIFY_WITH_TIMEOUT(
        (running = webApplications()).size() == 1 && running.first() != leftover && portAccepts(), 30000);
    // And it stays one: no second server fighting for the port.
    QTest::qWait(3000);
    QCOMPARE(webApplications().size(), 1);
    QCOMPARE(::kill(pid_t(next.process().processId()), SIGTERM), 0);
    QCOMPARE(next.finish(10000).exitCode, 128 + SIGTERM);
    // Allows 5 s for both the port and the processes to go.
    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts() && webApplications().isEmpty(), 5000);
}

// Without a per-user runtime folder the lock goes to the user's own data folder, never to a
// shared temporary folder where another user could plant it.
void TestStartup::lockStaysInTheUsersFolder()
{
    // Falls back to the usual data folder under home when XDG_DATA_HOME is unset.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    const QString lockFile = QDir(data).filePath(QStringLiteral("Pellwyn/Tavrinel/Tavrinel.lock"));
    const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("Tavrinel.lock"));
    // Removes any shared lock first, so that its absence afterwards shows this run created none.
    QFile::remove(shared);
    Probe first(m_withIcon.path());
    // XDG_RUNTIME_DIR is set empty, so the program has no runtime folder to put the lock in.
    first.start({ QStringLiteral("--quit-after"), QStringLiteral("30000") }, { QStringLiteral("XDG_RUNTIME_DIR=") });
    QVERIFY(first.waitFor(QStringLiteral("ready")));
    QVERIFY2(QFile::exists(lockFile), qPrintable(lockFile));
    QVERIFY(!QFile::exists(shared));
    // And it still keeps a second copy out.
    Probe second(m_withIcon.path());
    second.start({ QStringLiteral("--quit-after"), QStringLiteral("0") }, { QStringLiteral("XDG_RUNTIME_DIR=") });
    // The second copy is refused and prints exit=-1.
    QCOMPARE(second.finish().values.value(QStringLiteral("exit")), QStringLiteral("-1"));
    QCOMPARE(::kill(pid_t(first.process().processId()), SIGTERM), 0);
    QCOMPARE(first.finish(10000).exitCode, 128 + SIGTERM);
    // Ending on SIGTERM also removes the lock file from the data folder.
    QVERIFY(!QFile::exists(lockFile));
}

int main(int argc, char *argv[])
{
    // A QCoreApplication is enough, since these tests only start other processes.
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    // When this reports true, only the exit code it gives is returned, and the tests do not run in
    // this process.
    if (norvex::regist::testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
