// Why a scan comes back empty or short: each cause induced in the harness's namespaces (an
// nftables rule, a second program on the tool's port, an adapter without an address, an empty
// segment, a namespace without adapters, a fleet that shrinks between scans), then
// tavrinel-cli scan must name exactly the induced causes, soon after its scan ends.
#include "apsimprocess.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "simdevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// When this variable is set, main turns the process into the port holder instead of running the
// tests, and its value is the port to bind. The PortHeld case starts this same executable with the
// variable set to 41997.
const char *HoldPortVariable = "TAVRINEL_TEST_HOLD_UDP_PORT";
// Passed to --seconds on every scan and subtracted from the measured run time. For example, an
// elapsed 3400 ms gives 3400 - 2000 = 1400 ms after the collect period.
constexpr int CollectSeconds = 2;
// From the end of the collect period to the causes on stderr.
constexpr int NamedWithinMs = 10000;

// J2 and J3 exist only in the whole fleet, so they are the devices reported missing once the fleet
// shrinks.
const MAC J1 = 0x025000000001, J2 = 0x025000000002, J3 = 0x025000000003;
const MAC V1 = 0x026000000001;
// Used only by foreignFleet, where both carry corrupted headers.
const MAC Bad1 = 0x027000000001, Bad2 = 0x027000000002;

// Each value picks both how causes() induces the state and which details it then checks.
enum class Setup {
    EmptySegment,
    InputDropped,
    OutputDropped,
    PortHeld,
    NoIpv4,
    NoAdapter,
    ForeignOnly,
    FleetShrinks,
};

} // namespace

// Declared at global scope, outside the anonymous namespace, so QTest::addColumn and QFETCH can
// carry a Setup.
Q_DECLARE_METATYPE(Setup)

namespace {

// The seed is fixed at 3 for every case, and the device array is passed through unchanged.
QJsonObject config(const QJsonArray &devices)
{
    return { { QStringLiteral("seed"), 3 }, { QStringLiteral("devices"), devices } };
}

// With whole set, this gives four devices (J1 with an APName field, V1, J2, J3), which is what the
// first FleetShrinks scan counts. Without it, only J1 and V1 remain.
QJsonArray fleet(bool whole)
{
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("lobby") } } } }));
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0)));
    if (whole) {
        devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2")));
        devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3")));
    }
    return devices;
}

// Every device answers with a corrupted header, so the scan receives replies but drops them all.
// That yields foreign-only with received > 0 and dropped > 0.
QJsonArray foreignFleet()
{
    const QJsonObject corrupt { { QStringLiteral("faults"),
        QJsonObject { { QStringLiteral("corrupt"), 1 },
            { QStringLiteral("corruptMode"), QStringLiteral("header") } } } };
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), Bad1, QStringLiteral("10.77.9.21"), corrupt));
    devices.append(device(QStringLiteral("v1"), Bad2, NetnsHarness::version1Address(1), corrupt));
    return devices;
}

// True only if the program exits normally with code 0 within 10 s. Its output goes straight to
// this test's own channels, so failures show in the log.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Loads an nftables ruleset into this namespace.
bool nft(const QString &script)
{
    // Reads the script from stdin through "-f -". Closing the write channel gives nft its end of
    // input; without it, the call would wait out the 10 s and fail.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("nft"), { QStringLiteral("-f"), QStringLiteral("-") });
    process.write(script.toUtf8());
    process.closeWriteChannel();
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// An exitCode of -1 means the tool never finished, and -2 means it did not exit normally.
// elapsedMs runs from start until the finished signal.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsedMs = 0;
    // The causes of the {"diagnosis": [...]} line on stderr, by id.
    QMap<QString, QJsonObject> causes;
};

} // namespace

// Each causes row builds one failure state, scans once, and checks the named causes and their
// details. init and cleanup give each row a fresh simulator and data folder and tear down whatever
// the row set up.
class TestScanDiagnosis : public QObject
{
    Q_OBJECT

private:
    CliRun scan(const QStringList &extra = {}, const QString &wrapper = QString());
    bool startSim(const QJsonArray &devices);
    void undo();

    // Replaced with a new instance whenever a case needs a second fleet.
    ApSimProcess *m_sim = nullptr;
    QProcess *m_holder = nullptr;
    // Becomes XDG_DATA_HOME for every scan. Both scans of one row therefore share the remembered
    // last scan, and no row sees another row's scan.
    QTemporaryDir *m_data = nullptr;
    QString m_program;
    // Shell-free commands split on single spaces, so no argument may contain a space. They run in
    // the order they were added.
    QStringList m_cleanups;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void causes_data();
    void causes();
    void plainTextOnAShortScan();
};

// tavrinel-cli is looked up in TAVRINEL_BIN_DIR, or else beside this test. nft is searched in
// /usr/sbin and /sbin because those may be missing from PATH. The ExitStatus registration lets
// QSignalSpy record QProcess::finished.
void TestScanDiagnosis::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
    qRegisterMetaType<QProcess::ExitStatus>();
    m_program = QDir(bin).filePath(QStringLiteral("tavrinel-cli"));
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    QVERIFY2(!QStandardPaths::findExecutable(
                 QStringLiteral("nft"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                  .isEmpty(),
        "nft missing (scripts/setup installs nftables)");
}

// The simulator is created but not started, because some rows run without one.
void TestScanDiagnosis::init()
{
    m_sim = new ApSimProcess(this);
    m_data = new QTemporaryDir;
    QVERIFY(m_data->isValid());
}

// The holder is killed before the cleanup commands run. Their results are ignored, so one failed
// command does not stop the rest.
void TestScanDiagnosis::undo()
{
    if (m_holder) {
        m_holder->kill();
        m_holder->waitForFinished(3000);
        delete m_holder;
        m_holder = nullptr;
    }
    for (const QString &command : qAsConst(m_cleanups)) {
        QStringList parts = command.split(QLatin1Char(' '));
        const QString program = parts.takeFirst();
        run(program, parts);
    }
    m_cleanups.clear();
}

// A simulator that never printed a line is taken as never started, so its stop result is not
// required to be clean. The QVERIFY comes last so everything is freed even when it fails.
void TestScanDiagnosis::cleanup()
{
    undo();
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    if (QTest::currentTestFailed() && started)
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    delete m_data;
    m_data = nullptr;
    QVERIFY2(!started || clean, "apsim did not end cleanly");
}

// Returns false with the simulator's error logged, so the caller's QVERIFY fails with context.
bool TestScanDiagnosis::startSim(const QJsonArray &devices)
{
    QString error;
    if (!m_sim->start(config(devices), {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Tool logging is switched off so that stderr carries only the tool's own output lines.
CliRun TestScanDiagnosis::scan(const QStringList &extra, const QString &wrapper)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The last scan is remembered here, one folder per case.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_data->path());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrinel.*=false"));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments { QStringLiteral("scan"), QStringLiteral("--seconds"),
        QString::number(CollectSeconds) };
    // JSON output is the default. Passing --csv replaces it, so the two are never given together.
    if (!extra.contains(QStringLiteral("--csv")))
        arguments << QStringLiteral("--json");
    arguments += extra;
    QString program = m_program;
    // A wrapper goes in front of the tool. For example, "unshare -n --" gives program unshare with
    // arguments -n, --, the tool path, scan, and so on.
    if (!wrapper.isEmpty()) {
        arguments.prepend(program);
        arguments = wrapper.split(QLatin1Char(' ')) + arguments;
        program = arguments.takeFirst();
    }
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    CliRun result;
    // The count is checked first because finished may already have been emitted, and a fresh wait
    // would then run the full 60 s.
    if (!process.waitForStarted(10000) || !(finished.count() > 0 || finished.wait(60000))) {
        process.kill();
        process.waitForFinished(3000);
        result.err = QStringLiteral("tavrinel-cli did not finish");
        return result;
    }
    result.elapsedMs = clock.elapsed();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Lines that are not JSON parse to an empty object and add nothing. A repeated id keeps the
    // last one seen.
    const auto lines = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const QJsonArray causes = object.value(QStringLiteral("diagnosis")).toArray();
        for (const QJsonValue &cause : causes)
            result.causes.insert(cause.toObject().value(QStringLiteral("id")).toString(), cause.toObject());
    }
    return result;
}

// The expected ids may be listed in any order, because causes() sorts them before comparing them
// with the sorted map keys. The port-held row expects two causes because no simulator runs.
void TestScanDiagnosis::causes_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty segment") << Setup::EmptySegment << QStringList { QStringLiteral("no-answer") };
    QTest::newRow("input dropped") << Setup::InputDropped << QStringList { QStringLiteral("no-answer") };
    QTest::newRow("output dropped") << Setup::OutputDropped << QStringList { QStringLiteral("send-failed") };
    QTest::newRow("port held, empty segment")
        << Setup::PortHeld << QStringList { QStringLiteral("no-answer"), QStringLiteral("port-shared") };
    QTest::newRow("adapter without IPv4") << Setup::NoIpv4 << QStringList { QStringLiteral("no-ipv4") };
    QTest::newRow("no adapter") << Setup::NoAdapter << QStringList { QStringLiteral("no-adapter") };
    QTest::newRow("foreign replies only")
        << Setup::ForeignOnly << QStringList { QStringLiteral("foreign-only") };
    QTest::newRow("fleet shrinks") << Setup::FleetShrinks << QStringList { QStringLiteral("missing-known") };
}

// The cleanup command is queued before each change is made. A failed check after the change still
// removes the table or link.
void TestScanDiagnosis::causes()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);

    QStringList extra;
    QString wrapper;
    switch (setup) {
    case Setup::EmptySegment:
        break;
    // The simulator answers, but the input hook drops UDP to ports 41997 and 41986. The replies
    // never arrive, which matches an empty segment.
    case Setup::InputDropped:
        QVERIFY(startSim(fleet(true)));
        m_cleanups << QStringLiteral("nft delete table inet diagtest");
        QVERIFY(
            nft(QStringLiteral("table inet diagtest {\n chain in {\n  type filter hook input priority 0;\n"
                               "  udp dport { 41997, 41986 } drop\n }\n}\n")));
        break;
    // Dropping on the output hook makes the sends themselves fail, which gives send-failed rather
    // than no-answer.
    case Setup::OutputDropped:
        QVERIFY(startSim(fleet(true)));
        m_cleanups << QStringLiteral("nft delete table inet diagtest");
        QVERIFY(
            nft(QStringLiteral("table inet diagtest {\n chain out {\n  type filter hook output priority 0;\n"
                               "  udp dport { 41998, 41985, 41986 } drop\n }\n}\n")));
        break;
    // The "holding" line is awaited so the port is already bound when the scan starts.
    case Setup::PortHeld: {
        m_holder = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(HoldPortVariable), QStringLiteral("41997"));
        m_holder->setProcessEnvironment(env);
        m_holder->start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(m_holder->waitForReadyRead(10000));
        QCOMPARE(m_holder->readLine().trimmed(), QByteArray("holding"));
        break;
    }
    // Deleting tvdiag0 removes its peer too, so one cleanup command covers the pair.
    case Setup::NoIpv4:
        m_cleanups << QStringLiteral("ip link del tvdiag0");
        // A veth pair of this namespace, both ends up (so it runs), no address on either.
        QVERIFY(run(QStringLiteral("ip"),
            { QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("tvdiag0"),
                QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                QStringLiteral("name"), QStringLiteral("tvdiag1") }));
        QVERIFY(run(QStringLiteral("ip"),
            { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvdiag1"),
                QStringLiteral("up") }));
        QVERIFY(run(QStringLiteral("ip"),
            { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvdiag0"),
                QStringLiteral("multicast"), QStringLiteral("on"), QStringLiteral("up") }));
        extra << QStringLiteral("--interface") << QStringLiteral("tvdiag0");
        break;
    case Setup::NoAdapter:
        // A namespace of its own with nothing but a loopback.
        wrapper = QStringLiteral("unshare -n --");
        break;
    case Setup::ForeignOnly:
        QVERIFY(startSim(foreignFleet()));
        break;
    // The first scan must see all four devices and name no cause, which records the fleet in
    // m_data. The simulator is then replaced by the two-device fleet.
    case Setup::FleetShrinks: {
        QVERIFY(startSim(fleet(true)));
        const CliRun first = scan();
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(QJsonDocument::fromJson(first.out.toUtf8()).array().size(), 4);
        QVERIFY2(first.causes.isEmpty(), qPrintable(first.err));
        QVERIFY(m_sim->stop());
        delete m_sim;
        m_sim = new ApSimProcess(this);
        QVERIFY(startSim(fleet(false)));
        break;
    }
    }

    const CliRun result = scan(extra, wrapper);
    // Only a normal exit is required here. A nonzero exit code is still accepted.
    QVERIFY2(result.exitCode >= 0, qPrintable(result.err));
    QStringList named = result.causes.keys();
    std::sort(expected.begin(), expected.end());
    QVERIFY2(named == expected, qPrintable(named.join(QLatin1Char(',')) + QStringLiteral("\n") + result.err));
    // For example, an elapsed 5200 ms gives 3200 ms, which is within 10000.
    const qint64 afterCollectMs = result.elapsedMs - CollectSeconds * 1000;
    qInfo("causes %s named %lld ms after the collect period", qPrintable(named.join(QLatin1Char(','))),
        afterCollectMs);
    QVERIFY2(afterCollectMs < NamedWithinMs, qPrintable(QString::number(afterCollectMs)));
    for (const QJsonObject &cause : qAsConst(result.causes))
        QVERIFY2(!cause.value(QStringLiteral("text")).toString().isEmpty(), qPrintable(result.err));

    // What each cause tells.
    const QJsonObject details = result.causes.first().value(QStringLiteral("details")).toObject();
    switch (setup) {
    case Setup::EmptySegment:
    case Setup::InputDropped: {
        QCOMPARE(details.value(QStringLiteral("adapter")).toString(), QStringLiteral("tvt"));
        QVERIFY(details.value(QStringLiteral("sent")).toInt() > 0);
        const QString text = result.causes.first().value(QStringLiteral("text")).toString();
        // Both ports that the input rule drops must appear in the sentence.
        QVERIFY2(text.contains(QStringLiteral("41997")) && text.contains(QStringLiteral("41986")),
            qPrintable(text));
        break;
    }
    case Setup::OutputDropped:
        QCOMPARE(details.value(QStringLiteral("adapter")).toString(), QStringLiteral("tvt"));
        QCOMPARE(details.value(QStringLiteral("sent")).toInt(), 0);
        QVERIFY(details.value(QStringLiteral("failed")).toInt() > 0);
        QVERIFY2(!details.value(QStringLiteral("error")).toString().isEmpty(), qPrintable(result.err));
        break;
    case Setup::PortHeld: {
        const QJsonObject held
            = result.causes.value(QStringLiteral("port-shared")).value(QStringLiteral("details")).toObject();
        QCOMPARE(held.value(QStringLiteral("port")).toInt(), 41997);
        // JSON numbers are read as doubles, so the pid is converted before it is compared with the
        // holder's process id.
        QCOMPARE(qint64(held.value(QStringLiteral("pid")).toDouble()), m_holder->processId());
        QFile comm(QStringLiteral("/proc/%1/comm").arg(m_holder->processId()));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        // /proc/<pid>/comm ends with a newline, which trimmed() removes before the comparison.
        QCOMPARE(held.value(QStringLiteral("program")).toString(),
            QString::fromLocal8Bit(comm.readAll()).trimmed());
        break;
    }
    case Setup::NoIpv4:
        QCOMPARE(details.value(QStringLiteral("adapter")).toString(), QStringLiteral("tvdiag0"));
        break;
    case Setup::NoAdapter:
        break;
    case Setup::ForeignOnly:
        QVERIFY(details.value(QStringLiteral("received")).toInt() > 0);
        QVERIFY(details.value(QStringLiteral("dropped")).toInt() > 0);
        break;
    // Each missing device must have been seen within the last 60 s, that is, by the first scan of
    // this row. Only J2 and J3 may be listed.
    case Setup::FleetShrinks: {
        QSet<QString> missing;
        const QJsonArray devices = details.value(QStringLiteral("devices")).toArray();
        for (const QJsonValue &value : devices) {
            missing << value.toObject().value(QStringLiteral("mac")).toString();
            const QDateTime seen = QDateTime::fromString(
                value.toObject().value(QStringLiteral("lastSeen")).toString(), Qt::ISODate);
            QVERIFY(seen.isValid() && seen.secsTo(QDateTime::currentDateTime()) < 60);
        }
        QCOMPARE(missing, QSet<QString>({ text(J2), text(J3) }));
        break;
    }
    }
}

// Without --json the causes are plain lines "id: sentence" on stderr, the list alone on stdout.
void TestScanDiagnosis::plainTextOnAShortScan()
{
    QVERIFY(startSim(fleet(true)));
    QVERIFY(scan().causes.isEmpty());
    QVERIFY(m_sim->stop());
    delete m_sim;
    m_sim = new ApSimProcess(this);
    QVERIFY(startSim(fleet(false)));
    const CliRun result = scan({ QStringLiteral("--csv") });
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.causes.isEmpty());
    const QStringList lines = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(
                 QStringLiteral("missing-known: Devices listed earlier that did not answer (2): ")),
        qPrintable(result.err));
    QVERIFY2(lines.first().contains(text(J2)) && lines.first().contains(text(J3)), qPrintable(result.err));
    // The shrunken fleet has J1 and V1, so a header plus two rows gives three lines.
    QCOMPARE(result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // header and two devices
}

// The second program of the port-shared case: holds a UDP port as another tool would (shared,
// like the tool's own socket) until it is killed.
static int holdPort(quint16 port)
{
    QUdpSocket socket;
    if (!socket.bind(
            QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return 1;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// The holder check runs first, so a holder child runs only holdPort and never the tests or the
// namespace re-execution.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(HoldPortVariable))
        return holdPort(quint16(qEnvironmentVariableIntValue(HoldPortVariable)));
    int exitCode = 0;
    // When this returns true, the process ends with the exit code it set. Otherwise the tests run
    // in this process.
    if (NetnsHarness::reexecInNamespaces(4, &exitCode))
        return exitCode;
    TestScanDiagnosis test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scandiagnosis.moc"
