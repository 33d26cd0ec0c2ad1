// WebProcess against a stand-in runtime: a small shell script named like the node.js runtime
// that writes down how it was started. This checks what the tool runs, where and with which
// arguments, and how it reacts to the child; the real start and stop are in tst_webserver.
#include "firmwareconstants.h"
#include "webprocess.h"
#include "webservertoken.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

namespace {

const char fakeRuntime[] = R"SH(#!/bin/sh
# Stand-in for the node.js runtime: records one block per run.
{
    printf 'cwd=%s\n' "$(pwd -P)"
    for a in "$@"; do printf 'arg=%s\n' "$a"; done
    printf 'root=%s\n' "$FOREVER_ROOT"
    printf 'nodeenv=%s\n' "$NODE_ENV"
    printf 'firmwaredir=%s\n' "$TAVRINEL_FIRMWARE_DIR"
    printf 'tokenfile=%s\n' "$TAVRINEL_OWNER_TOKEN_FILE"
    printf 'end\n'
} >> "$FAKE_RECORD"
case "$2" in
start)
    if [ -n "$FAKE_CRASH_ONCE" ] && [ ! -e "$FAKE_CRASH_ONCE" ]; then
        : > "$FAKE_CRASH_ONCE"
        kill -SEGV $$
    fi
    echo $$ > "$FAKE_RECORD.pid"
    exec sleep "${FAKE_START_SLEEP:-0}"
    ;;
stop)
    sleep "${FAKE_STOP_SLEEP:-0}"
    : > "$FAKE_RECORD.stopped"
    ;;
esac
exit 0
)SH";

struct Run
{
    QString cwd;
    QStringList args;
    QString foreverRoot;
    QString nodeEnv;
    QString firmwareDir;
    QString tokenFile;
};

class FakeApp
{
public:
    // The application folder is <temporary folder>/<subPath>; the temporary folder is made in
    // base when given, else in the usual place.
    explicit FakeApp(const QString &subPath = QString(), const QString &base = QString())
        : m_tmp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/tst_webprocess-XXXXXX")
                               : base + QStringLiteral("/tst_webprocess-XXXXXX"))
    {
        QVERIFY(m_tmp.isValid());
        m_appDir = QDir(m_tmp.path()).filePath(subPath.isEmpty() ? QStringLiteral("app") : subPath);
        QVERIFY(QDir().mkpath(webDir()));
        QFile runtime(QDir(webDir()).filePath(WebProcess::runtimeFileName()));
        QVERIFY(runtime.open(QIODevice::WriteOnly));
        runtime.write(fakeRuntime);
        runtime.close();
        QVERIFY(
            runtime.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("FAKE_RECORD", record().toLocal8Bit());
        qunsetenv("FAKE_CRASH_ONCE");
        qunsetenv("FAKE_START_SLEEP");
        qunsetenv("FAKE_STOP_SLEEP");
    }
    QString appDir() const { return m_appDir; }
    QString webDir() const { return QDir(m_appDir).filePath(QStringLiteral("webserver")); }
    QString canonicalWebDir() const { return QFileInfo(webDir()).canonicalFilePath(); }
    QString record() const { return QDir(m_tmp.path()).filePath(QStringLiteral("record")); }
    QString tmp() const { return m_tmp.path(); }

    QList<Run> runs() const
    {
        QList<Run> result;
        QFile f(record());
        if (!f.open(QIODevice::ReadOnly))
            return result;
        Run run;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.startsWith("cwd="))
                run.cwd = line.mid(4);
            else if (line.startsWith("arg="))
                run.args << line.mid(4);
            else if (line.startsWith("root="))
                run.foreverRoot = line.mid(5);
            else if (line.startsWith("nodeenv="))
                run.nodeEnv = line.mid(8);
            else if (line.startsWith("firmwaredir="))
                run.firmwareDir = line.mid(12);
            else if (line.startsWith("tokenfile="))
                run.tokenFile = line.mid(10);
            else if (line == "end") {
                result << run;
                run = Run();
            }
        }
        return result;
    }

private:
    QTemporaryDir m_tmp;
    QString m_appDir;
};

// Deep enough that paths below it are far past forever's socket name limit and the stop
// command line is far past 255 UTF-16 units.
QString deepSubPath()
{
    QString deep;
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("a folder with a rather long name, ünïcödé %1/").arg(i);
    return deep + QStringLiteral("app");
}

// forever's monitor listens on <root>/sock/worker.<13 digits><3 characters>.sock, which must
// fit 103 bytes.
int socketNameBytes(const QString &root)
{
    return (root + QStringLiteral("/sock/worker.0000000000000xxx.sock")).toUtf8().size();
}

QStringList startArguments()
{
    return { "node_modules/forever/bin/forever", "start", "-a", "--minUptime", "1000", "--spinSleepTime",
        "2000", "--uid", constants::webProcessIdentifier, "bin/www" };
}

} // namespace

class TestWebProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QProcess::ExitStatus>();
        qRegisterMetaType<QProcess::ProcessError>();
    }
    void init()
    {
#ifndef Q_OS_UNIX
        QSKIP("the stand-in runtime is a POSIX shell script");
#endif
    }
    void startRunsForeverInWebServerFolder_data();
    void startRunsForeverInWebServerFolder();
    void stopRunsForeverStopForTheSameUid_data();
    void stopRunsForeverStopForTheSameUid();
    void stopWaitsAtMostThreeSeconds();
    void unwritableFoldersMoveToTheUsersData();
    void startMovesAGrownOutputLogAside();
    void missingWebServerFolderOnlyLogs();
    void crashedStartIsRestarted();
    void destroyingEndsTheChildWithoutRestart();
    void tokenFileIsTheUsersOnly();
    void proofMatchesTheWebApplication();
    void readOnlyInstallWritesItsStopRequest();
};

void TestWebProcess::startRunsForeverInWebServerFolder_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("subPath");
    QTest::addColumn<bool>("relativeRoot");
    // forever's folder goes by its full path while that fits its socket name, relative to the
    // web application's folder (where start and stop run) when it would not.
    QTest::newRow("short path") << QStringLiteral("/tmp") << QStringLiteral("app") << false;
    QTest::newRow("deep path") << QString() << deepSubPath() << true;
}

void TestWebProcess::startRunsForeverInWebServerFolder()
{
    QFETCH(QString, base);
    QFETCH(QString, subPath);
    QFETCH(bool, relativeRoot);
    FakeApp app(subPath, base);
    qunsetenv("NODE_ENV");
    WebProcess web;
    web.setApplicationDir(app.appDir());
    QSignalSpy finished(&web, SIGNAL(finished(int, QProcess::ExitStatus)));
    web.startServer();
    QVERIFY(finished.wait(10000));

    QCOMPARE(web.program(), QDir(app.webDir()).filePath(WebProcess::runtimeFileName()));
    QCOMPARE(web.workingDirectory(), QDir(app.webDir()).absolutePath());
    const QList<Run> runs = app.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().cwd, app.canonicalWebDir());
    QCOMPARE(runs.first().args, startArguments());
    QCOMPARE(runs.first().nodeEnv, QStringLiteral("production"));
    // The folder the catalogue reads is the one served.
    QCOMPARE(runs.first().firmwareDir, QDir(app.webDir()).filePath("routes/build_firmwares"));
    QCOMPARE(qgetenv("NODE_ENV"), QByteArray("production"));
    // The server is told where the user's token is, and the token is there before it starts.
    QCOMPARE(runs.first().tokenFile, QDir::toNativeSeparators(WebServerToken::filePath()));
    QVERIFY(!WebServerToken::load().isEmpty());
    // forever keeps its files in the tool's own folder, not in ~/.forever, and its socket
    // name fits.
    const QString root = runs.first().foreverRoot;
    QCOMPARE(root, relativeRoot ? QStringLiteral("forever") : QDir(app.webDir()).filePath("forever"));
    const QString resolved = QDir(runs.first().cwd).absoluteFilePath(root);
    QVERIFY(QFileInfo(resolved).isDir());
    QCOMPARE(QFileInfo(resolved).canonicalFilePath(), QFileInfo(web.foreverRoot()).canonicalFilePath());
    QVERIFY2(socketNameBytes(root) <= 103, qPrintable(root));
}

void TestWebProcess::stopRunsForeverStopForTheSameUid_data()
{
    QTest::addColumn<QString>("subPath");
    QTest::newRow("short path") << QString();
    QTest::newRow("long path") << deepSubPath();
}

void TestWebProcess::stopRunsForeverStopForTheSameUid()
{
    QFETCH(QString, subPath);
    FakeApp app(subPath);
    WebProcess web;
    web.setApplicationDir(app.appDir());
    QSignalSpy finished(&web, SIGNAL(finished(int, QProcess::ExitStatus)));
    web.startServer();
    QVERIFY(finished.wait(10000));

    web.stopServer();
    const QList<Run> runs = app.runs();
    QCOMPARE(runs.size(), 2);
    const Run stop = runs.at(1);
    QVERIFY2(stop.args.join(' ').size() > (subPath.isEmpty() ? 0 : 300), qPrintable(stop.args.join(' ')));
    QCOMPARE(stop.cwd, app.canonicalWebDir());
    QCOMPARE(stop.args,
        QStringList({ QDir(app.webDir()).filePath("node_modules/forever/bin/forever"), "stop",
            constants::webProcessIdentifier }));
    QCOMPARE(stop.args.last(),
        runs.at(0).args.at(startArguments().indexOf("--uid") + 1)); // the uid the start registered
    QCOMPARE(stop.foreverRoot, runs.at(0).foreverRoot);
    QVERIFY(QFile::exists(app.record() + ".stopped")); // it was waited for
}

void TestWebProcess::stopWaitsAtMostThreeSeconds()
{
    FakeApp app;
    const int stopSeconds = 8;
    qputenv("FAKE_STOP_SLEEP", QByteArray::number(stopSeconds));
    WebProcess web;
    web.setApplicationDir(app.appDir());

    QElapsedTimer clock;
    clock.start();
    web.stopServer();
    const qint64 waited = clock.elapsed();
    // The stop command is still running (it sleeps far longer than the wait); stopServer has
    // returned anyway and left it to finish by itself.
    QVERIFY2(!QFile::exists(app.record() + ".stopped"), "stopServer waited for the whole stop command");
    QVERIFY2(waited >= WebProcess::stopTimeoutMs - 200 && waited < stopSeconds * 1000,
        qPrintable(QString::number(waited)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.record() + ".stopped"), (stopSeconds + 10) * 1000);
    QCOMPARE(app.runs().size(), 1);
}

void TestWebProcess::unwritableFoldersMoveToTheUsersData()
{
    // Installed where the user cannot write: the firmware folder and forever's files go to the
    // user's own data folder, and the application is told the firmware folder. (A file where
    // the folders would be stands in for a read-only tree, which root could write to anyway.)
    FakeApp app;
    for (const char *name : { "routes", "forever" }) {
        QFile blocker(QDir(app.webDir()).filePath(QString::fromLatin1(name)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    WebProcess web;
    web.setApplicationDir(app.appDir());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath())));
    QCOMPARE(web.foreverRoot(), QDir(data).filePath("forever"));
    QSignalSpy finished(&web, SIGNAL(finished(int, QProcess::ExitStatus)));
    web.startServer();
    QVERIFY(finished.wait(10000));
    const QList<Run> runs = app.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().firmwareDir, QDir(data).filePath("firmwares"));
    QVERIFY(QFileInfo(runs.first().firmwareDir).isDir());
    QCOMPARE(QDir::cleanPath(QDir(app.webDir()).absoluteFilePath(runs.first().foreverRoot)),
        QDir(data).filePath("forever"));
}

void TestWebProcess::startMovesAGrownOutputLogAside()
{
    // forever appends the application's output to <uid>.log for good; the start keeps it bounded.
    FakeApp app;
    WebProcess web;
    web.setApplicationDir(app.appDir());
    const QString log = QDir(web.foreverRoot()).filePath(constants::webProcessIdentifier + ".log");
    auto write = [](const QString &path, qint64 size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(static_cast<int>(size), 'x')) == size;
    };
    QVERIFY(write(log, 1000));
    QSignalSpy finished(&web, SIGNAL(finished(int, QProcess::ExitStatus)));
    web.startServer();
    QVERIFY(finished.wait(10000));
    QCOMPARE(QFileInfo(log).size(), 1000); // small: left as it is
    QVERIFY(!QFileInfo::exists(log + ".1"));

    QVERIFY(write(log, 2 * 1024 * 1024));
    web.startServer();
    QVERIFY(finished.wait(10000));
    QVERIFY(!QFileInfo::exists(log));
    QCOMPARE(QFileInfo(log + ".1").size(), 2 * 1024 * 1024);
}

void TestWebProcess::missingWebServerFolderOnlyLogs()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    WebProcess web;
    web.setApplicationDir(empty.path());
    QSignalSpy errors(&web, &QProcess::errorOccurred);
    web.startServer();
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
    QTest::qWait(300);
    QCOMPARE(errors.size(), 1); // not retried
    QCOMPARE(web.state(), QProcess::NotRunning);
    web.stopServer(); // fails to start as well; only logged
}

void TestWebProcess::crashedStartIsRestarted()
{
    FakeApp app;
    qputenv("FAKE_CRASH_ONCE", QDir(app.tmp()).filePath("crashed").toLocal8Bit());
    WebProcess web;
    web.setApplicationDir(app.appDir());
    QSignalSpy finished(&web, SIGNAL(finished(int, QProcess::ExitStatus)));
    web.startServer();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    QCOMPARE(finished.at(1).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    const QList<Run> runs = app.runs();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(1).args, startArguments());
}

void TestWebProcess::destroyingEndsTheChildWithoutRestart()
{
    FakeApp app;
    qputenv("FAKE_START_SLEEP", "60");
    auto *web = new WebProcess;
    web->setApplicationDir(app.appDir());
    web->startServer();
    QTRY_VERIFY(QFile::exists(app.record() + ".pid"));
    QFile pidFile(app.record() + ".pid");
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QByteArray pid = pidFile.readAll().trimmed();
    QVERIFY(!pid.isEmpty());

    delete web; // ends the running child; that must not count as a crash to restart from
    QTest::qWait(300);
    QCOMPARE(app.runs().size(), 1);
#ifdef Q_OS_LINUX
    QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)),
        "the child outlived its WebProcess");
#endif
}

void TestWebProcess::tokenFileIsTheUsersOnly()
{
    const QString path = WebServerToken::filePath();
    QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    QFile::remove(path);
    const QByteArray token = WebServerToken::ensure();
    QCOMPARE(token.size(), 64);
    QVERIFY(QByteArray::fromHex(token).toHex() == token);
    QCOMPARE(WebServerToken::load(), token);
    QCOMPARE(WebServerToken::ensure(), token); // kept while it is private
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others, QFileDevice::Permissions());

    // A token others could have read is a token no more: a new one replaces it.
    QVERIFY(QFile::setPermissions(path, QFileInfo(path).permissions() | QFileDevice::ReadOther));
    const QByteArray renewed = WebServerToken::ensure();
    QCOMPARE(renewed.size(), 64);
    QVERIFY(renewed != token);
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    // The same for a folder others may enter.
    QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(),
        QFileInfo(QFileInfo(path).absolutePath()).permissions() | QFileDevice::ExeOther
            | QFileDevice::ReadOther));
    const QByteArray again = WebServerToken::ensure();
    QVERIFY(again != renewed);
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others, QFileDevice::Permissions());

    // Each question gets a nonce of its own.
    QVERIFY(WebServerToken::makeNonce() != WebServerToken::makeNonce());
    QCOMPARE(WebServerToken::makeNonce().size(), 32);
}

void TestWebProcess::proofMatchesTheWebApplication()
{
    // Computed by the web application (app.js ownerProof) for this token and nonce.
    const QByteArray token = QByteArray("ab").repeated(20);
    const QByteArray nonce = "00112233445566778899aabbccddeeff";
    QCOMPARE(WebServerToken::proof(token, nonce),
        QByteArray("d1aa51159805e10819081b5a0960beaaed43aeb8c1dbf85e5a3e575769d7832b"));
    QVERIFY(WebServerToken::proof(token, nonce) != WebServerToken::proof(token + "x", nonce));
}

void TestWebProcess::readOnlyInstallWritesItsStopRequest()
{
    // Installed where the user cannot write, before anything made the user's forever folder: the
    // very first stop (the one before a restart) already finds a place for its request.
    FakeApp app;
    QFile blocker(QDir(app.webDir()).filePath(QStringLiteral("forever")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                            .filePath(QStringLiteral("forever"));
    QVERIFY(QDir(own).removeRecursively());
    WebProcess web;
    web.setApplicationDir(app.appDir());
    web.stopServer();
    QVERIFY(QFile::exists(QDir(own).filePath(QStringLiteral("stop-request"))));
}

QTEST_GUILESS_MAIN(TestWebProcess)
#include "tst_webprocess.moc"
