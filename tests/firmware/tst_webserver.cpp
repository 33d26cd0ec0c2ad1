// The real firmware web server: node.js and forever from <bin>/webserver, driven by WebProcess,
// inside a network namespace of this test's own (port 9001 stays private to it). Start, download
// a firmware file over loopback, try to get out of the firmware folder, stop, and check that
// nothing is left listening or running.
#include "firmwareconstants.h"
#include "privatenetwork.h"
#include "webprocess.h"
#include "webservertoken.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

using namespace norvex::regist;

namespace {

constexpr quint16 port = 9001;
const QByteArray secretMarker = "TOPSECRET-7f3a";

struct HttpReply
{
    bool complete = false;
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A bare HTTP/1.1 client: the request target goes out exactly as given (no normalising of
// ".." or escapes, which is the point of the traversal checks).
HttpReply httpRequest(
    const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = QByteArray())
{
    HttpReply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return reply;
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\nConnection: close\r\n"
        + extraHeaders + "\r\n");
    QByteArray raw;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1000)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        raw += socket.readAll();
    }
    raw += socket.readAll();
    const int end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2)
        return reply;
    reply.status = statusLine.at(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            reply.headers.insert(
                lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    reply.body = raw.mid(end + 4);
    reply.complete = true;
    return reply;
}

bool portAccepts()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

// LISTEN entries for the port in /proc/net/tcp, as "address:port" in the kernel's hex form.
QStringList listeners()
{
    QStringList result;
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return result;
    const QString portHex = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    const QStringList lines = QString::fromLatin1(tcp.readAll()).split('\n');
    for (const QString &line : lines) {
        const QStringList cols = line.simplified().split(' ');
        if (cols.size() > 3 && cols.at(1).endsWith(portHex) && cols.at(3) == QLatin1String("0A"))
            result << cols.at(1);
    }
    return result;
}

// Processes started for this test: forever's monitor and the application run in the test's
// web application folder with forever's folder in their environment. (The value of FOREVER_ROOT
// may be relative to that folder, so the folder is what tells them from other runs.)
QList<qint64> processesOf(const QString &webDir)
{
    QList<qint64> pids;
    const QString canonicalWebDir = QFileInfo(webDir).canonicalFilePath();
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : procs) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid == QCoreApplication::applicationPid())
            continue;
        const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        if (cwd.isEmpty() || QFileInfo(cwd).canonicalFilePath() != canonicalWebDir)
            continue;
        QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!env.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> entries = env.readAll().split('\0');
        for (const QByteArray &entry : entries) {
            if (entry.startsWith("FOREVER_ROOT=")) {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

QByteArray cmdlineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().replace('\0', ' ');
}

// The web application itself among processesOf() (forever's monitor names bin/www too, after
// its own script).
QList<qint64> applicationsOf(const QString &webDir)
{
    QList<qint64> result;
    for (qint64 pid : processesOf(webDir)) {
        const QByteArray cmdline = cmdlineOf(pid);
        if (cmdline.contains("bin/www") && !cmdline.contains("forever/bin/monitor"))
            result << pid;
    }
    return result;
}

QList<qint64> monitorsOf(const QString &webDir)
{
    QList<qint64> result;
    for (qint64 pid : processesOf(webDir)) {
        if (cmdlineOf(pid).contains("forever/bin/monitor"))
            result << pid;
    }
    return result;
}

void killPid(qint64 pid)
{
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

QByteArray randomBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(QRandomGenerator::global()->generate() & 0xff);
    return data;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

class TestWebServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesFirmwareFile();
    void refusesAnythingElse_data();
    void refusesAnythingElse();
    void survivesAbortedDownload();
    void restartedAfterQuickCrashes();
    void ensureServingStartsAGoneServer();
    void ensureServingFailsOnATakenPort();
    void answeringServerIsNeverRestarted();
    void downloadsInProgressAreReported();
    void rejectedRequestsAreLogged();
    void foreignServerIsNeverUsed_data();
    void foreignServerIsNeverUsed();
    void startFreshEndsALeftoverServer_data();
    void startFreshEndsALeftoverServer();
    void watchBringsAGoneServerBack();
    void stopEndsServerWhateverForeversState_data();
    void stopEndsServerWhateverForeversState();
    void keepsServingWithoutItsOutput();
    void requestLogStaysSmall();
    void stopLeavesNothingBehind();
    void cleanupTestCase();

private:
    QTemporaryDir m_tmp;
    QString m_appDir;
    QString m_webDir;
    QString m_firmwareName;
    QByteArray m_firmware;
    QString m_bigName; // far larger than what the loopback connection can buffer
    qint64 m_bigSize = 0;
    std::unique_ptr<WebProcess> m_web;
    // The application started without forever (a stand-in for another program on the port).
    qint64 startAlone(QProcess *app, const QProcessEnvironment &env);
    bool m_stopped = false;
    int m_firmwareGets = 0;
    int m_abortedDownloads = 1; // survivesAbortedDownload's
};

void TestWebServer::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>();
    const QString reason = testing::privateNetworkSkipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a private network namespace for port 9001: ") + reason));

    const QString built
        = QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath()))
              .filePath(QStringLiteral("webserver"));
    const QString runtime = QDir(built).filePath(WebProcess::runtimeFileName());
    const QString foreverScript = QDir(built).filePath(QStringLiteral("node_modules/forever/bin/forever"));
    if (!QFileInfo(runtime).isExecutable() || !QFileInfo::exists(foreverScript))
        QSKIP(qPrintable(QStringLiteral("the web application in %1 has no runtime or no node_modules: run "
                                        "scripts/setup, then build tavrinel_webserver")
                             .arg(built)));

    // A web application folder of this test's own, so that forever's files and the firmware
    // folder are private to it: the small files copied, node_modules and the runtime linked.
    QVERIFY(m_tmp.isValid());
    m_appDir = QDir(m_tmp.path()).filePath(QStringLiteral("app"));
    m_webDir = QDir(m_appDir).filePath(QStringLiteral("webserver"));
    QVERIFY(QDir().mkpath(m_webDir + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(m_webDir + QStringLiteral("/routes/build_firmwares/sub")));
    QVERIFY(copyFile(built + "/app.js", m_webDir + "/app.js"));
    QVERIFY(copyFile(built + "/bin/www", m_webDir + "/bin/www"));
    QVERIFY(QFile::link(QFileInfo(built + "/node_modules").canonicalFilePath(), m_webDir + "/node_modules"));
    QVERIFY(
        QFile::link(QFileInfo(runtime).canonicalFilePath(), m_webDir + "/" + WebProcess::runtimeFileName()));

    m_firmwareName = QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.1148_f_g_Stable.web");
    m_firmware = randomBytes(3 * 1024 * 1024 + 123);
    auto put = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    QVERIFY(put(m_webDir + "/routes/build_firmwares/" + m_firmwareName, m_firmware));
    m_bigName = QStringLiteral("X_RQT203A_a_b_c_d_e_V1.0.7_f_g_Stable.web");
    m_bigSize = qint64(256) * 1024 * 1024;
    QFile big(m_webDir + "/routes/build_firmwares/" + m_bigName);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(m_bigSize)); // sparse: takes no room
    big.close();
    QVERIFY(put(m_webDir + "/routes/build_firmwares/.hidden.web", secretMarker));
    QVERIFY(put(m_webDir + "/routes/build_firmwares/sub/inner.web", secretMarker));
    QVERIFY(put(m_appDir + "/secret.txt", secretMarker));
    QVERIFY(put(m_tmp.path() + "/secret.txt", secretMarker));
    // Links out of the folder, into a sub-folder, and one to a firmware file of the folder.
    const QString fw = m_webDir + "/routes/build_firmwares/";
    QVERIFY(QFile::link(m_tmp.path() + "/secret.txt", fw + "out-absolute.web"));
    QVERIFY(QFile::link("../../../secret.txt", fw + "out-relative.web"));
    QVERIFY(QFile::link(fw + "sub/inner.web", fw + "into-sub.web"));
    QVERIFY(QFile::link(m_tmp.path(), fw + "out-folder"));
    QVERIFY(QFile::link(m_firmwareName, fw + "alias.web"));
    // Names that open a device on Windows or lose their end there; here they are plain files.
    for (const char *name :
        { "CON", "nul.web", "COM1.web", "lpt9", "Con .web", "aux.tar.web", "trail.web.", "trail.web " })
        QVERIFY(put(fw + QString::fromLatin1(name), secretMarker));

    QVERIFY2(!portAccepts(), "port 9001 is taken in this namespace before the start");

    m_web = std::make_unique<WebProcess>();
    m_web->setApplicationDir(m_appDir);
    QSignalSpy finished(m_web.get(), SIGNAL(finished(int, QProcess::ExitStatus)));
    m_web->startServer();
    QVERIFY2(finished.wait(30000), "the forever start command did not finish");
    QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 30000);
}

void TestWebServer::servesFirmwareFile()
{
    const QByteArray target = constants::firmwarePathPrefix.toUtf8() + m_firmwareName.toUtf8();
    const QByteArray length = QByteArray::number(m_firmware.size());

    HttpReply get = httpRequest("GET", target);
    ++m_firmwareGets;
    QVERIFY(get.complete);
    QCOMPARE(get.status, 200);
    QCOMPARE(get.headers.value("content-length"), length);
    QCOMPARE(get.body.size(), m_firmware.size());
    QVERIFY(get.body == m_firmware);

    const HttpReply head = httpRequest("HEAD", target);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.headers.value("content-length"), length);
    QVERIFY(head.body.isEmpty());

    const HttpReply range = httpRequest("GET", target, "Range: bytes=1000000-1000999\r\n");
    ++m_firmwareGets;
    QCOMPARE(range.status, 206);
    QCOMPARE(range.headers.value("content-range"), "bytes 1000000-1000999/" + length);
    QCOMPARE(range.headers.value("content-length"), QByteArray("1000"));
    QVERIFY(range.body == m_firmware.mid(1000000, 1000));

    // A range that begins past the end is refused with the file's size.
    const HttpReply beyond = httpRequest("GET", target, "Range: bytes=" + length + "-\r\n");
    ++m_firmwareGets;
    QCOMPARE(beyond.status, 416);
    QCOMPARE(beyond.headers.value("content-range"), "bytes */" + length);
    QVERIFY(!beyond.body.contains(m_firmware.left(64)));

    // A link that leads to a file of the folder is that file.
    const HttpReply alias = httpRequest("GET", "/firmwares/self/alias.web");
    QCOMPARE(alias.status, 200);
    QVERIFY(alias.body == m_firmware);

    // Listening on every IPv4 address of the machine.
    QCOMPARE(listeners(), QStringList { QStringLiteral("00000000:2329") });
}

void TestWebServer::refusesAnythingElse_data()
{
    QTest::addColumn<QByteArray>("target");
    const QByteArray tmp = QDir(m_tmp.path()).canonicalPath().toUtf8();
    const QByteArray tmpEncoded = QUrl::toPercentEncoding(QString::fromUtf8(tmp));
    QTest::newRow("dot-dot") << QByteArray("/firmwares/self/../../../secret.txt");
    QTest::newRow("dot-dot to app") << QByteArray("/firmwares/self/../../app.js");
    QTest::newRow("encoded dots") << QByteArray("/firmwares/self/%2e%2e/%2e%2e/%2e%2e/secret.txt");
    QTest::newRow("encoded slashes") << QByteArray("/firmwares/self/..%2f..%2f..%2fsecret.txt");
    QTest::newRow("all encoded") << QByteArray("/firmwares/self/%2E%2E%2F%2E%2E%2F%2E%2E%2Fsecret.txt");
    QTest::newRow("backslashes") << QByteArray("/firmwares/self/..%5c..%5c..%5csecret.txt");
    QTest::newRow("double encoded") << QByteArray("/firmwares/self/%252e%252e%252f%252e%252e%252fsecret.txt");
    QTest::newRow("absolute") << QByteArray("/firmwares/self/") + tmp + "/secret.txt";
    QTest::newRow("absolute encoded") << QByteArray("/firmwares/self/") + tmpEncoded + "%2Fsecret.txt";
    QTest::newRow("dot-file") << QByteArray("/firmwares/self/.hidden.web");
    QTest::newRow("dot-file encoded") << QByteArray("/firmwares/self/%2ehidden.web");
    QTest::newRow("nul") << QByteArray("/firmwares/self/.hidden.web%00");
    QTest::newRow("folder listing") << QByteArray("/firmwares/self/");
    QTest::newRow("folder without slash") << QByteArray("/firmwares/self");
    QTest::newRow("sub-folder listing") << QByteArray("/firmwares/self/sub/");
    QTest::newRow("parent folder") << QByteArray("/firmwares/");
    QTest::newRow("root") << QByteArray("/");
    QTest::newRow("application file") << QByteArray("/app.js");
    QTest::newRow("missing file") << QByteArray("/firmwares/self/none.web");
    QTest::newRow("link out, absolute") << QByteArray("/firmwares/self/out-absolute.web");
    QTest::newRow("link out, relative") << QByteArray("/firmwares/self/out-relative.web");
    QTest::newRow("link into a sub-folder") << QByteArray("/firmwares/self/into-sub.web");
    QTest::newRow("through a linked folder") << QByteArray("/firmwares/self/out-folder%2Fsecret.txt");
    QTest::newRow("device CON") << QByteArray("/firmwares/self/CON");
    QTest::newRow("device nul.web") << QByteArray("/firmwares/self/nul.web");
    QTest::newRow("device COM1.web") << QByteArray("/firmwares/self/COM1.web");
    QTest::newRow("device lpt9") << QByteArray("/firmwares/self/lpt9");
    QTest::newRow("device with a space") << QByteArray("/firmwares/self/Con%20.web");
    QTest::newRow("device, two extensions") << QByteArray("/firmwares/self/aux.tar.web");
    QTest::newRow("trailing dot") << QByteArray("/firmwares/self/trail.web.");
    QTest::newRow("trailing space") << QByteArray("/firmwares/self/trail.web%20");
    QTest::newRow("absolute-form target") << QByteArray("http://127.0.0.1:9001/../secret.txt");
}

void TestWebServer::refusesAnythingElse()
{
    QFETCH(QByteArray, target);
    const HttpReply reply = httpRequest("GET", target);
    QVERIFY(reply.complete);
    QVERIFY2(reply.status >= 400 && reply.status < 500, qPrintable(QString::number(reply.status)));
    QVERIFY(!reply.body.contains(secretMarker));
    QVERIFY(!reply.body.contains("require("));
    QVERIFY(!reply.body.contains("<a href")); // no listing either
    // The server is still there after each attempt.
    QVERIFY(portAccepts());
}

void TestWebServer::survivesAbortedDownload()
{
    // A device that drops the connection in the middle of a download.
    const QByteArray target = constants::firmwarePathPrefix.toUtf8() + m_bigName.toUtf8();
    QTcpSocket socket;
    socket.setReadBufferSize(64 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(3000));
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\n\r\n");
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < 32 * 1024 && clock.elapsed() < 10000) {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(1000);
        received += socket.read(32 * 1024);
    }
    QVERIFY2(received.startsWith("HTTP/1.1 200 "), received.left(200).constData());
    QVERIFY(received.contains("Content-Length: " + QByteArray::number(m_bigSize)));
    socket.abort();

    // The server carries on.
    const HttpReply head = httpRequest("HEAD", target);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.headers.value("content-length"), QByteArray::number(m_bigSize));
    const HttpReply get
        = httpRequest("GET", constants::firmwarePathPrefix.toUtf8() + m_firmwareName.toUtf8());
    ++m_firmwareGets;
    QVERIFY(get.body == m_firmware);
}

void TestWebServer::restartedAfterQuickCrashes()
{
    // Killed twice in a row, the second time within forever's minimum uptime: forever restarts
    // it after a pause instead of giving up.
    QList<qint64> apps = applicationsOf(m_webDir);
    QCOMPARE(apps.size(), 1);
    const qint64 first = apps.first();
    killPid(first);
    qint64 second = 0;
    QElapsedTimer clock;
    clock.start();
    while (second == 0 && clock.elapsed() < 10000) {
        apps = applicationsOf(m_webDir);
        if (apps.size() == 1 && apps.first() != first)
            second = apps.first();
        else
            QTest::qWait(20);
    }
    QVERIFY2(second != 0, "not restarted after the first kill");
    clock.restart();
    killPid(second);
    QVERIFY2(
        clock.elapsed() < WebProcess::minUptimeMs / 2, "the second kill came too late to count as a spin");

    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_web->isServing(1000), 20000);
    apps = applicationsOf(m_webDir);
    QCOMPARE(apps.size(), 1);
    QVERIFY(apps.first() != second);
    QVERIFY(m_web->isServing(3000, m_firmwareName));
    QVERIFY(!m_web->isServing(3000, QStringLiteral("none.web")));
}

void TestWebServer::ensureServingStartsAGoneServer()
{
    // forever's monitor and the application both gone: the check before an upgrade request
    // brings the server back.
    for (qint64 pid : monitorsOf(m_webDir) + applicationsOf(m_webDir))
        killPid(pid);
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);
    QVERIFY(!m_web->isServing(1000));

    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
    QVERIFY(m_web->isServing(1000, m_firmwareName));
    QCOMPARE(monitorsOf(m_webDir).size(), 1);
    QCOMPARE(applicationsOf(m_webDir).size(), 1);
    // Nothing to do when it answers.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(applicationsOf(m_webDir).size(), 1);
}

void TestWebServer::ensureServingFailsOnATakenPort()
{
    // Something else holds port 9001 and answers no HTTP: the server cannot come up within the
    // time given, and the caller is told so.
    m_web->stopServer();
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, port));
    QVERIFY(!m_web->isServing(1000));

    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^\\[web server cannot serve firmware\\]")));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_web->ensureServing(6000, m_firmwareName), WebProcess::NotServing);
    QVERIFY2(clock.elapsed() < 6000 + 1500, qPrintable(QString::number(clock.elapsed())));

    // Once the port is free again forever's next attempt gets it.
    squatter.close();
    QTRY_VERIFY_WITH_TIMEOUT(m_web->isServing(1000, m_firmwareName), 20000);
    QCOMPARE(applicationsOf(m_webDir).size(), 1);
}

// Waits, with the event loop running, for the next status the process's watch or start check
// obtains.
WebServerStatus nextStatus(WebProcess *web, int timeoutMs = 5000)
{
    QSignalSpy checked(web, &WebProcess::statusChecked);
    if (!checked.wait(timeoutMs))
        return WebServerStatus();
    return checked.first().first().value<WebServerStatus>();
}

void TestWebServer::answeringServerIsNeverRestarted()
{
    // A server that answers is serving: a file it does not have is a missing file, not a dead
    // server, and the server (and every download on it) stays as it is.
    QCOMPARE(m_web->status(1000).answer, WebServerStatus::Own);
    const QList<qint64> apps = applicationsOf(m_webDir);
    const QList<qint64> monitors = monitorsOf(m_webDir);
    QCOMPARE(apps.size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "[firmware file not served] \"none.web\"");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_web->ensureServing(20000, QStringLiteral("none.web")), WebProcess::FileMissing);
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(applicationsOf(m_webDir), apps);
    QCOMPARE(monitorsOf(m_webDir), monitors);

    // The window's check: no waiting, from the last status its watch obtained.
    WebProcess window;
    window.setApplicationDir(m_appDir);
    window.watch(200);
    QCOMPARE(nextStatus(&window).answer, WebServerStatus::Own);
    clock.restart();
    QCOMPARE(window.readiness(m_firmwareName), WebProcess::Ready);
    QCOMPARE(window.readiness(QStringLiteral("none.web")), WebProcess::FileMissing);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(applicationsOf(m_webDir), apps);
}

void TestWebServer::downloadsInProgressAreReported()
{
    // A device that takes its time over a large file: the server counts its download until the
    // connection ends.
    QCOMPARE(m_web->status(1000).transfers, 0);
    QTcpSocket device;
    device.setReadBufferSize(16 * 1024);
    device.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(device.waitForConnected(3000));
    device.write("GET /firmwares/self/" + m_bigName.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\n\r\n");
    QVERIFY(device.waitForReadyRead(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_web->status(1000).transfers, 1, 5000);
    // A look at a file is no download.
    QCOMPARE(httpRequest("HEAD", "/firmwares/self/" + m_firmwareName.toUtf8()).status, 200);
    QCOMPARE(m_web->status(1000).transfers, 1);
    device.abort();
    ++m_abortedDownloads;
    QTRY_COMPARE_WITH_TIMEOUT(m_web->status(1000).transfers, 0, 5000);
    // Complete downloads end their count too.
    QVERIFY(httpRequest("GET", "/firmwares/self/" + m_firmwareName.toUtf8()).body == m_firmware);
    ++m_firmwareGets;
    QCOMPARE(m_web->status(1000).transfers, 0);

    // The question is the tool's, on the loopback address: asked from another address of the
    // machine (one of this namespace's own), the path is unknown.
    auto ask = [](const QString &from) {
        QTcpSocket socket;
        socket.bind(QHostAddress(from));
        socket.connectToHost(QHostAddress(from), port);
        if (!socket.waitForConnected(3000))
            return QByteArray();
        socket.write("GET /tavrinel/status?nonce=00112233445566778899aabbccddeeff HTTP/1.1\r\nHost: x\r\n"
                     "Connection: close\r\n\r\n");
        QByteArray reply;
        while (socket.waitForReadyRead(3000))
            reply += socket.readAll();
        return reply;
    };
    const QByteArray loopback = ask(QStringLiteral("127.0.0.1"));
    QVERIFY2(loopback.startsWith("HTTP/1.1 200 "), loopback.left(100).constData());
    QVERIFY(loopback.contains("\"proof\":\""));
    QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                 { QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.231.7.9/32"),
                     QStringLiteral("dev"), QStringLiteral("lo") }),
        0);
    const QByteArray outside = ask(QStringLiteral("10.231.7.9"));
    QVERIFY2(outside.startsWith("HTTP/1.1 404 "), outside.left(100).constData());
    QVERIFY(!outside.contains("proof"));
}

void TestWebServer::rejectedRequestsAreLogged()
{
    // Requests the HTTP parser refuses never reach the application; they still leave a line.
    const QString log = QDir(m_web->foreverRoot()).filePath(QStringLiteral("requests.log"));
    auto rejected = [&log]() {
        QFile file(log);
        int lines = 0;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                lines += line.contains(" 127.0.0.1 - - 4") && line.contains(" rejected:HPE_") ? 1 : 0;
        return lines;
    };
    const int before = rejected();
    for (const QByteArray &raw : { QByteArray("GARBAGE\r\n\r\n"),
             QByteArray("GET /firmwares/self/x HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n"),
             QByteArray(QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(100 * 1024, 'a') + "\r\n\r\n") }) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(3000));
        socket.write(raw);
        QByteArray reply;
        while (socket.waitForReadyRead(3000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 4"), reply.left(100).constData());
    }
    QTRY_COMPARE_WITH_TIMEOUT(rejected() - before, 3, 5000);
    QVERIFY(portAccepts());
}

qint64 TestWebServer::startAlone(QProcess *app, const QProcessEnvironment &env)
{
    app->setWorkingDirectory(m_webDir);
    app->setProcessEnvironment(env);
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QDir(m_webDir).filePath(WebProcess::runtimeFileName()), { QStringLiteral("bin/www") });
    if (!app->waitForStarted(5000))
        return 0;
    return app->processId();
}

void TestWebServer::foreignServerIsNeverUsed_data()
{
    QTest::addColumn<QString>("tokenText");
    // Another program that serves the same paths but is not this user's: it has no token, or
    // one of its own.
    QTest::newRow("no token") << QString();
    QTest::newRow("another token") << QStringLiteral("cd").repeated(32);
}

void TestWebServer::foreignServerIsNeverUsed()
{
    QFETCH(QString, tokenText);
    m_web->stopServer();
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAVRINEL_OWNER_TOKEN_FILE"));
    env.insert(QStringLiteral("TAVRINEL_FIRMWARE_DIR"), m_webDir + QStringLiteral("/routes/build_firmwares"));
    if (!tokenText.isEmpty()) {
        const QString other = QDir(m_tmp.path()).filePath(QStringLiteral("other-token"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tokenText.toLatin1());
        file.close();
        env.insert(QStringLiteral("TAVRINEL_OWNER_TOKEN_FILE"), other);
    }
    QProcess foreign;
    QVERIFY(startAlone(&foreign, env) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 10000);
    // It hands out the very file, and is still not used.
    QCOMPARE(httpRequest("HEAD", "/firmwares/self/" + m_firmwareName.toUtf8()).status, 200);
    QCOMPARE(m_web->status(1000).answer, WebServerStatus::Foreign);

    QTest::ignoreMessage(QtWarningMsg, "[port 9001 answered by a server that is not this user's own]");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::ForeignServer);
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(monitorsOf(m_webDir).isEmpty()); // nothing was started against it
    QVERIFY(WebProcess::readinessMessage(WebProcess::ForeignServer).contains(QStringLiteral("9001")));

    WebProcess window;
    window.setApplicationDir(m_appDir);
    window.watch(200);
    QCOMPARE(nextStatus(&window).answer, WebServerStatus::Foreign);
    QCOMPARE(window.readiness(m_firmwareName), WebProcess::ForeignServer);
    // Not something a restart mends: the watch leaves it alone.
    QTest::qWait(1000);
    QVERIFY(monitorsOf(m_webDir).isEmpty());

    foreign.kill();
    QVERIFY(foreign.waitForFinished(5000));
    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
}

void TestWebServer::startFreshEndsALeftoverServer_data()
{
    QTest::addColumn<bool>("downloading");
    QTest::newRow("idle: ended and started anew") << false;
    QTest::newRow("downloads in progress: kept") << true;
}

void TestWebServer::startFreshEndsALeftoverServer()
{
    // The server of a run that ended without stopping it (killed, say) is this user's own: the
    // next start ends it first instead of starting a second one next to it, unless devices are
    // still downloading from it.
    QFETCH(bool, downloading);
    const QList<qint64> before = applicationsOf(m_webDir);
    QCOMPARE(before.size(), 1);
    QTcpSocket device;
    if (downloading) {
        device.setReadBufferSize(16 * 1024);
        device.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(device.waitForConnected(3000));
        device.write(
            "GET /firmwares/self/" + m_bigName.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(m_web->status(1000).transfers, 1, 5000);
    }
    WebProcess next;
    next.setApplicationDir(m_appDir);
    QSignalSpy finished(&next, SIGNAL(finished(int, QProcess::ExitStatus)));
    next.startFresh();
    if (downloading) {
        QTest::qWait(3000);
        QCOMPARE(applicationsOf(m_webDir), before);
        QCOMPARE(finished.size(), 0); // no start command either
        QCOMPARE(device.state(), QAbstractSocket::ConnectedState);
        device.abort();
        ++m_abortedDownloads;
        return;
    }
    QVERIFY2(finished.wait(20000), "no start after ending the old server");
    QTRY_VERIFY_WITH_TIMEOUT(next.status(1000).answer == WebServerStatus::Own, 20000);
    const QList<qint64> after = applicationsOf(m_webDir);
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first() != before.first());
    QCOMPARE(monitorsOf(m_webDir).size(), 1);
}

void TestWebServer::watchBringsAGoneServerBack()
{
    // The window's watch starts a server that went away (monitor and application killed), without
    // blocking anything.
    WebProcess window;
    window.setApplicationDir(m_appDir);
    window.watch(300);
    QCOMPARE(nextStatus(&window).answer, WebServerStatus::Own);
    for (qint64 pid : monitorsOf(m_webDir) + applicationsOf(m_webDir))
        killPid(pid);
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);
    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QTRY_VERIFY_WITH_TIMEOUT(window.lastStatus().answer == WebServerStatus::Refused, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window.lastStatus().answer == WebServerStatus::Own, 30000);
    QCOMPARE(applicationsOf(m_webDir).size(), 1);
    QCOMPARE(monitorsOf(m_webDir).size(), 1);
}

void TestWebServer::stopEndsServerWhateverForeversState_data()
{
    QTest::addColumn<bool>("killMonitor");
    QTest::addColumn<bool>("removeSocket");
    QTest::newRow("monitor dead") << true << false;
    QTest::newRow("monitor unreachable") << false << true;
}

void TestWebServer::stopEndsServerWhateverForeversState()
{
    QFETCH(bool, killMonitor);
    QFETCH(bool, removeSocket);
    const QList<qint64> monitors = monitorsOf(m_webDir);
    QCOMPARE(monitors.size(), 1);
    const QList<qint64> apps = applicationsOf(m_webDir);
    QCOMPARE(apps.size(), 1);
    if (killMonitor) {
        killPid(monitors.first());
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(monitors.first())));
    }
    if (removeSocket)
        QVERIFY(QDir(m_web->foreverRoot() + QStringLiteral("/sock")).removeRecursively());

    // The application outlives what happened to forever and still serves (its output goes
    // nowhere now).
    const HttpReply get
        = httpRequest("GET", constants::firmwarePathPrefix.toUtf8() + m_firmwareName.toUtf8());
    ++m_firmwareGets;
    QVERIFY(get.body == m_firmware);
    QCOMPARE(applicationsOf(m_webDir), apps);

    // forever cannot stop it; the tool's stop still does, before it returns.
    QElapsedTimer clock;
    clock.start();
    m_web->stopServer();
    QVERIFY(clock.elapsed() < WebProcess::stopTimeoutMs + 500);
    QVERIFY(!portAccepts());
    QTRY_VERIFY2_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), "processes left after the stop", 5000);

    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
}

void TestWebServer::keepsServingWithoutItsOutput()
{
    // The application alone, its output pipes closed by the reader before it writes its first
    // line: it must keep serving rather than die of the failed writes.
    m_web->stopServer();
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);
    // "| true": the reader of both pipes is gone before the application is up.
    const QString pidFile = QDir(m_tmp.path()).filePath(QStringLiteral("alone.pid"));
    QProcess shell;
    shell.setWorkingDirectory(m_webDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAVRINEL_STATE_DIR"));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("{ \"$1\" bin/www & echo $! > \"$2\"; wait; } 2>&1 | true"),
            QStringLiteral("sh"), QDir(m_webDir).filePath(WebProcess::runtimeFileName()), pidFile });
    QVERIFY(shell.waitForStarted(5000));
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    QFile pidText(pidFile);
    QVERIFY(pidText.open(QIODevice::ReadOnly));
    const qint64 pid = pidText.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);

    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 10000);
    for (int i = 0; i < 3; ++i) {
        const HttpReply get
            = httpRequest("GET", constants::firmwarePathPrefix.toUtf8() + m_firmwareName.toUtf8());
        QVERIFY(get.body == m_firmware);
        QCOMPARE(httpRequest("GET", "/firmwares/self/none.web").status, 404);
    }
    QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    killPid(pid);
    QVERIFY(shell.waitForFinished(5000));

    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
}

void TestWebServer::requestLogStaysSmall()
{
    // A host that floods the port with long request targets: every line is cut short, and the
    // log moves to requests.log.1 before it passes its size, so two files are all it takes.
    m_web->stopServer();
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), 10000);
    const QString state = QDir(m_tmp.path()).filePath(QStringLiteral("alone-state"));
    const qint64 limit = 64 * 1024;
    QProcess app;
    app.setWorkingDirectory(m_webDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRINEL_STATE_DIR"), state);
    env.insert(QStringLiteral("TAVRINEL_REQUEST_LOG_BYTES"), QString::number(limit));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QDir(m_webDir).filePath(WebProcess::runtimeFileName()), { QStringLiteral("bin/www") });
    QVERIFY(app.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 10000);

    const QByteArray padding(15000, 'A');
    const int requests = 300;
    for (int i = 0; i < requests; ++i) {
        const HttpReply reply
            = httpRequest("GET", "/firmwares/self/" + QByteArray::number(i) + "-" + padding);
        QCOMPARE(reply.status, 404);
    }
    const HttpReply last = httpRequest("GET", "/firmwares/self/the-last-one");
    QCOMPARE(last.status, 404);

    // Asked to stop through the request file, as the tool does when forever cannot.
    QFile request(QDir(state).filePath(QStringLiteral("stop-request")));
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.close();
    QVERIFY(app.waitForFinished(5000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);

    const QString current = QDir(state).filePath(QStringLiteral("requests.log"));
    const QString previous = current + QStringLiteral(".1");
    QVERIFY(QFileInfo(previous).size() > limit / 2);
    QVERIFY2(QFileInfo(current).size() <= limit && QFileInfo(previous).size() <= limit,
        qPrintable(QStringLiteral("%1 %2").arg(QFileInfo(current).size()).arg(QFileInfo(previous).size())));
    QFile log(current);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() > 10);
    int longTargets = 0;
    for (const QByteArray &line : lines) {
        QVERIFY2(line.size() < 600, line.left(200).constData());
        if (line.contains("...(+"))
            ++longTargets;
    }
    QVERIFY(longTargets > 0);
    QVERIFY(lines.at(lines.size() - 2).contains("/firmwares/self/the-last-one 404"));

    QFile::remove(request.fileName());
    QTest::ignoreMessage(QtWarningMsg, "[web server not answering, restarting it]");
    QCOMPARE(m_web->ensureServing(20000, m_firmwareName), WebProcess::Ready);
}

void TestWebServer::stopLeavesNothingBehind()
{
    const QString foreverRoot = m_web->foreverRoot();
    QCOMPARE(foreverRoot, QDir(m_webDir).filePath("forever"));
    QVERIFY2(processesOf(m_webDir).size() >= 2, "expected forever's monitor and the application");

    m_web->stopServer();
    m_stopped = true;
    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(listeners().isEmpty(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(processesOf(m_webDir).isEmpty(), "node processes left after the stop", 10000);

    // One log line per request, kept in forever's folder of the tool's own; an aborted download
    // is told apart and still names the device.
    int lines = 0;
    int abortedLines = 0;
    const QByteArray abortedEntry = "127.0.0.1 GET " + constants::firmwarePathPrefix.toUtf8()
        + m_bigName.toUtf8() + " 200 " + QByteArray::number(m_bigSize) + " ";
    QDirIterator it(foreverRoot, { QStringLiteral("*.log") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile log(it.next());
        QVERIFY(log.open(QIODevice::ReadOnly));
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains(" GET ") && line.contains(m_firmwareName.toUtf8()))
                ++lines;
            else if (line.contains(abortedEntry) && line.trimmed().endsWith(" aborted"))
                ++abortedLines;
    }
    QCOMPARE(lines, m_firmwareGets);
    QCOMPARE(abortedLines, m_abortedDownloads);
}

void TestWebServer::cleanupTestCase()
{
    if (!m_web)
        return;
    if (!m_stopped)
        m_web->stopServer();
    // Whatever a failed run left behind is ended here, by process id.
    for (qint64 pid : processesOf(m_webDir))
        killPid(pid);
    m_web.reset();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestWebServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webserver.moc"
