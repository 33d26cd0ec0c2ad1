// tavrinel-cli as a user runs it, against simulated access points in network namespaces of its
// own: the list a scan prints, operations with their result lines and exit codes, settings that
// reach the devices, a password change, an upgrade through the real firmware web server, the
// refusals and the usage errors, and names that try to act on a terminal or a spreadsheet.
#include "apsimprocess.h"
#include "csvwriter.h"
#include "mac.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "plaintext.h"
#include "simdevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

using Environment = QHash<QString, QString>;

namespace {

// Default password of every device in config(); withPassword and startCli hand it to the program
// in TAVRINEL_PASSWORD.
const QString Password = QStringLiteral("e2e-cli-7731");
const MAC J1 = 0x021000000001, J2 = 0x021000000002, J3 = 0x021000000003;
const MAC A1 = 0x022000000001;
const MAC V1 = 0x023000000001, V2 = 0x023000000002;
// Devices whose every reply is malformed: never listed.
const MAC BadJson = 0x024000000001, BadV1 = 0x024000000002;
// Passed as --seconds to scans and operations: a 2 s collection window.
const QString Collect = QStringLiteral("2");
// apsim's silentMs for all devices; cases that rescan after an upgrade wait QuietMs + 500 = 2000
// ms first.
constexpr int QuietMs = 1500;

// Seed 5, with password and silentMs given as defaults for the devices.
QJsonObject config(const QJsonArray &devices)
{
    return { { QStringLiteral("seed"), 5 },
        { QStringLiteral("defaults"),
            QJsonObject {
                { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), QuietMs } } },
        { QStringLiteral("devices"), devices } };
}

// apsim fault settings for a device whose replies are corrupted; the mode names what is broken:
// "length" for the JSON device, "header" for the version-1 one.
QJsonObject corrupt(const QString &mode)
{
    return { { QStringLiteral("faults"),
        QJsonObject { { QStringLiteral("corrupt"), 1 }, { QStringLiteral("corruptMode"), mode } } } };
}

// Three JSON devices on the catalogue's newest firmware (RQT201A 1000), one announcing device,
// two version-1 devices, and one device of each protocol that only sends malformed replies.
QJsonArray standardDevices()
{
    // The order is relied on: cases replace index 1 (J2) and index 2 (J3) to give one device a
    // fault or another password.
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("lobby") } } } }));
    devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("hall") } } } }));
    devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("yard") } } } }));
    devices.append(device(QStringLiteral("announce"), A1, QStringLiteral("10.77.9.11")));
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    devices.append(device(QStringLiteral("v1"), V2, NetnsHarness::version1Address(1),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 901 } }));
    devices.append(device(
        QStringLiteral("json"), BadJson, QStringLiteral("10.77.9.21"), corrupt(QStringLiteral("length"))));
    devices.append(device(
        QStringLiteral("v1"), BadV1, NetnsHarness::version1Address(2), corrupt(QStringLiteral("header"))));
    return devices;
}

// True only when the file opened and every byte was written; QFile closes it on return.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// One finished run of tavrinel-cli: exitCode stays -1 when it did not start or finish in time, is
// -2 after a crash or kill, and is otherwise the program's own code.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
    // Empty lines are skipped, so the trailing newline adds no line and counts equal the printed
    // lines.
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// The result lines of the table format end with the result text; the MAC comes first.
QString resultOf(const Run &run, MAC mac)
{
    for (const QString &line : run.outLines()) {
        if (line.startsWith(text(mac) + QStringLiteral("  ")))
            return line;
    }
    return QString();
}

// Every result line of a device, in order.
QStringList resultsOf(const Run &run, MAC mac)
{
    QStringList lines;
    for (const QString &line : run.outLines()) {
        if (line.startsWith(text(mac) + QStringLiteral("  ")))
            lines << line;
    }
    return lines;
}

} // namespace

class TestCliE2e : public QObject
{
    Q_OBJECT

private:
    bool startSim(const QJsonArray &devices);
    Run cli(const QStringList &arguments, const Environment &environment = {}, int timeoutMs = 60000);
    Run withPassword(const QStringList &arguments, const QString &password = Password);
    QSet<QString> listedMacs(const Run &run) const;
    QJsonArray scanJson();
    // Requests apsim received with this "Action".
    QVector<QJsonObject> requests(const QString &action) const;
    // Starts tavrinel-cli without waiting for it (the password in the environment).
    void startCli(QProcess *process, const QStringList &arguments);

    // Replaced in every init and deleted in cleanup.
    ApSimProcess *m_sim = nullptr;
    QTemporaryDir m_tmp;
    QString m_appDir;
    QString m_program;
    // Set in initTestCase only when a built web application with its runtime was found; the
    // upgrade cases skip without it.
    bool m_webServer = false;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanListsExactlyTheFleet();
    void scanCsvAndVerbose();
    void hostileNamesStayText();
    void scanningShowsOnATerminal();
    void rebootAllSucceeds();
    void wrongPasswordFailsForThoseDevices();
    void settingsReachTheDevice();
    void groupSettingsAndPasswordChange();
    void lateReplyIsATimeout();
    void refusals_data();
    void refusals();
    void usageErrors_data();
    void usageErrors();
    void upgradeThroughTheWebServer();
    void upgradeChecks_data();
    void upgradeChecks();
    void signalsEndWithTheirNumber_data();
    void signalsEndWithTheirNumber();
    void signalStopsTheServer();
    void foreignServerIsRefused();
    void downloadsKeepTheServerUp();
};

// Starts apsim with config(devices); on failure the reason goes to the log and false to the
// caller's QVERIFY.
bool TestCliE2e::startSim(const QJsonArray &devices)
{
    QString error;
    if (!m_sim->start(config(devices), {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Both password variables are removed from the inherited environment first, so only the
// environment argument can supply a password; stdin is the null device, so no run can ask for a
// confirmation on a terminal.
Run TestCliE2e::cli(const QStringList &arguments, const Environment &environment, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAVRINEL_PASSWORD"));
    env.remove(QStringLiteral("TAVRINEL_NEW_PASSWORD"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // Checking count() before wait() covers a finish seen while waitForStarted ran: wait() only
    // returns on a new signal and would time out.
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start(m_program, arguments);
    Run run;
    // The event loop keeps running, so that apsim's output is read meanwhile.
    if (!process.waitForStarted(10000) || !(finished.count() > 0 || finished.wait(timeoutMs))) {
        // A hanging run is killed and reported through err, with exitCode left at -1.
        process.kill();
        process.waitForFinished(3000);
        run.err = QStringLiteral("tavrinel-cli did not finish: ")
            + QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return run;
}

// Adds the 2 s window and puts the password in the environment; the program refuses one given on
// the command line.
Run TestCliE2e::withPassword(const QStringList &arguments, const QString &password)
{
    return cli(arguments + QStringList { QStringLiteral("--seconds"), Collect },
        { { QStringLiteral("TAVRINEL_PASSWORD"), password } });
}

// Like withPassword but returns at once; the caller waits for the process or signals it.
void TestCliE2e::startCli(QProcess *process, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRINEL_PASSWORD"), Password);
    env.remove(QStringLiteral("TAVRINEL_NEW_PASSWORD"));
    process->setProcessEnvironment(env);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(m_program, arguments + QStringList { QStringLiteral("--seconds"), Collect });
}

// Reads stdout as a JSON array; output that is not one gives an empty set, which then fails any
// comparison with the expected fleet.
QSet<QString> TestCliE2e::listedMacs(const Run &run) const
{
    QSet<QString> macs;
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    for (const QJsonValue &value : array)
        macs.insert(value.toObject().value(QStringLiteral("mac")).toString());
    return macs;
}

// Logs a failed scan but still returns what parsed: an empty array when stdout held no JSON.
QJsonArray TestCliE2e::scanJson()
{
    const Run run
        = cli({ QStringLiteral("scan"), QStringLiteral("--json"), QStringLiteral("--seconds"), Collect });
    if (run.exitCode != 0)
        qWarning("scan failed: %s", qPrintable(run.err));
    return QJsonDocument::fromJson(run.out.toUtf8()).array();
}

// Only apsim's request lines whose JSON "Action" equals action; the inner JSON object is returned,
// not the whole log line.
QVector<QJsonObject> TestCliE2e::requests(const QString &action) const
{
    QVector<QJsonObject> found;
    const auto lines = m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("request"));
    for (const QJsonObject &line : lines) {
        const QJsonObject json = line.value(QStringLiteral("json")).toObject();
        if (json.value(QStringLiteral("Action")).toString() == action)
            found << json;
    }
    return found;
}

void TestCliE2e::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    QVERIFY(m_tmp.isValid());

    // A program folder of this test's own: the executable with its firmware folder and web
    // application beside it, as installed.
    const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
    // An installed layout in the temporary folder, built once for all cases: app/tavrinel-cli with
    // app/webserver beside it; TAVRINEL_BIN_DIR, when set, names where the built program and web
    // application come from.
    m_appDir = QDir(m_tmp.path()).filePath(QStringLiteral("app"));
    const QString web = QDir(m_appDir).filePath(QStringLiteral("webserver"));
    const QString firmware = QDir(web).filePath(QStringLiteral("routes/build_firmwares"));
    QVERIFY(QDir().mkpath(firmware));
    QVERIFY(QDir().mkpath(QDir(web).filePath(QStringLiteral("bin"))));
    m_program = QDir(m_appDir).filePath(QStringLiteral("tavrinel-cli"));
    QVERIFY2(QFile::copy(QDir(bin).filePath(QStringLiteral("tavrinel-cli")), m_program), qPrintable(bin));
    // The JSON devices run RQT201A 1000 and the announcing one reports RQT207A 1148: both newest.
    QVERIFY(
        writeFile(firmware + QStringLiteral("/X_RQT201A_a_b_c_d_e_V1.0.1000_f_g_Stable.web"), "stable 1000"));
    QVERIFY(
        writeFile(firmware + QStringLiteral("/X_RQT207A_a_b_c_d_e_V1.0.1148_f_g_Stable.web"), "stable 1148"));
    // The version-1 model's file at svn 905: V1 reports 905 after its upgrade, and V2 on 901 is
    // therefore not on the newest firmware.
    QVERIFY(writeFile(
        firmware + QStringLiteral("/X_RQT203A_a_b_c_d_e_V1.0.905_f_g_Stable.web"), QByteArray(200000, 'v')));
    // A file of a model no device is: far larger than what a loopback connection buffers, for a
    // download that stays open as long as its reader wants (sparse: it takes no room).
    QFile big(firmware + QStringLiteral("/X_RQT2F0A_a_b_c_d_e_V1.0.7_f_g_Stable.web"));
    // resize() extends without writing, so 256 × 1024 × 1024 = 268435456 bytes need no disk blocks
    // on a file system with sparse files.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(256) * 1024 * 1024));
    big.close();

    // The web application, for the upgrade: its small files copied, node_modules and runtime linked.
    const QString built = QDir(bin).filePath(QStringLiteral("webserver"));
    const QString runtime = QDir(built).filePath(QStringLiteral("node"));
    // Only with an executable runtime and the forever module; the links point at canonical paths
    // so they resolve from the temporary folder.
    if (QFileInfo(runtime).isExecutable()
        && QFileInfo::exists(built + QStringLiteral("/node_modules/forever"))) {
        QVERIFY(QFile::copy(built + QStringLiteral("/app.js"), web + QStringLiteral("/app.js")));
        QVERIFY(QFile::copy(built + QStringLiteral("/bin/www"), web + QStringLiteral("/bin/www")));
        QVERIFY(QFile::link(QFileInfo(built + QStringLiteral("/node_modules")).canonicalFilePath(),
            web + QStringLiteral("/node_modules")));
        QVERIFY(QFile::link(QFileInfo(runtime).canonicalFilePath(), web + QStringLiteral("/node")));
        m_webServer = true;
    }
}

void TestCliE2e::init()
{
    // A fresh apsim object per case; each case starts it with its own devices.
    m_sim = new ApSimProcess(this);
}

void TestCliE2e::cleanup()
{
    // Whether apsim logged any line tells whether this case started it; a case that skipped before
    // startSim gets no clean check.
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    if (QTest::currentTestFailed() || (started && !clean))
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    QVERIFY2(!started || clean, "apsim did not end cleanly");
}

void TestCliE2e::scanListsExactlyTheFleet()
{
    QVERIFY(startSim(standardDevices()));
    const Run run
        = cli({ QStringLiteral("scan"), QStringLiteral("--json"), QStringLiteral("--seconds"), Collect });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Six devices: BadJson and BadV1 are absent though apsim sent their replies.
    const QSet<QString> expected { text(J1), text(J2), text(J3), text(A1), text(V1), text(V2) };
    QCOMPARE(listedMacs(run), expected);
    // The malformed devices did answer: their datagrams arrived and were left out.
    QVERIFY(!m_sim->linesWhere(QStringLiteral("event"), QStringLiteral("burst")).isEmpty());

    // Keyed by MAC, so the field checks below do not depend on the list's order.
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QHash<QString, QJsonObject> byMac;
    for (const QJsonValue &value : array)
        byMac.insert(value.toObject().value(QStringLiteral("mac")).toString(), value.toObject());
    // JSON devices first in MAC order, then the version-1 ones.
    QCOMPARE(array.first().toObject().value(QStringLiteral("mac")).toString(), text(J1));
    QCOMPARE(array.last().toObject().value(QStringLiteral("mac")).toString(), text(V2));
    const QJsonObject j1 = byMac.value(text(J1));
    QCOMPARE(j1.value(QStringLiteral("name")).toString(), QStringLiteral("lobby"));
    QCOMPARE(j1.value(QStringLiteral("ip")).toString(), QStringLiteral("10.77.9.1"));
    QCOMPARE(j1.value(QStringLiteral("protocol")).toString(), QStringLiteral("json"));
    QCOMPARE(j1.value(QStringLiteral("csid")).toString(), QStringLiteral("RQT201A"));
    QCOMPARE(j1.value(QStringLiteral("svn")).toInt(), 1000);
    QCOMPARE(j1.value(QStringLiteral("latestFirmware")).toBool(), true);
    QVERIFY(!j1.value(QStringLiteral("clients")).isNull());
    QCOMPARE(byMac.value(text(A1)).value(QStringLiteral("protocol")).toString(), QStringLiteral("announce"));
    QVERIFY(byMac.value(text(A1)).value(QStringLiteral("clients")).isNull());
    // Version-1 devices with the identity they told when asked.
    const QJsonObject v2 = byMac.value(text(V2));
    QCOMPARE(v2.value(QStringLiteral("protocol")).toString(), QStringLiteral("v1"));
    QCOMPARE(v2.value(QStringLiteral("ip")).toString(), NetnsHarness::version1Address(1));
    QCOMPARE(v2.value(QStringLiteral("csid")).toString(), QStringLiteral("RQT203A"));
    QCOMPARE(v2.value(QStringLiteral("svn")).toInt(), 901);
    // V2 runs 901 while the catalogue has 905 for RQT203A.
    QCOMPARE(v2.value(QStringLiteral("latestFirmware")).toBool(), false);
    // The harness gives this namespace the one adapter tvt.
    QCOMPARE(v2.value(QStringLiteral("adapter")).toString(), QStringLiteral("tvt"));
    // Nothing but the list on stdout, nothing on stderr.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

void TestCliE2e::scanCsvAndVerbose()
{
    QVERIFY(startSim(standardDevices()));
    const Run run = cli({ QStringLiteral("scan"), QStringLiteral("--csv"), QStringLiteral("--verbose"),
        QStringLiteral("--seconds"), Collect });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.outLines();
    // A header and one line for each of the six listed devices.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(
        lines.first(), QStringLiteral("Name,IP,MAC,Channel,Clients,Device Info,Protocol,CSID,SVN,Latest,Adapter"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("lobby,10.77.9.1,") + text(J1) + QLatin1Char(',')),
        qPrintable(lines.at(1)));
    // Every device with the adapter it answered on: the harness's one card.
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(QStringLiteral(",tvt")), qPrintable(lines.at(i)));
    // The figures of the scan on stderr.
    QVERIFY2(run.err.contains(QStringLiteral("listed: 6 devices (3 json, 1 announce, 2 version-1)")),
        qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("version-1 identities: 2 of 2 answered")), qPrintable(run.err));
    // Replies from BadJson and BadV1 give at least 2; more may arrive within the window.
    QRegularExpression dropped(QStringLiteral("([0-9]+) malformed dropped"));
    const auto match = dropped.match(run.err);
    QVERIFY(match.hasMatch());
    QVERIFY2(match.captured(1).toInt() >= 2, qPrintable(run.err));
}

// Names are whatever a device sends: on stdout and stderr, in every format, they stay one line
// of plain text (no escape sequence, line break or bidi override), and no CSV field starts a
// formula. JSON keeps them exactly.
void TestCliE2e::hostileNamesStayText()
{
    // A name carrying escape sequences, a line break and, after it, text that mimics J3's result
    // line.
    const QString terminal
        = QStringLiteral("\x1b[2J\x1b]0;owned\x07lobby\n") + text(J3) + QStringLiteral("  Success");
    // A field that begins with = as a spreadsheet formula does.
    const QString formula = QStringLiteral("=cmd|' /C calc'!A0");
    // U+202E, the right-to-left override, sits between "hall" and the rest.
    const QString reversed = QString::fromUtf16(u"hall\u202Egnp.exe");
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"),
        { { QStringLiteral("fields"), QJsonObject { { QStringLiteral("APName"), terminal } } } }));
    // Not on the newest firmware: a reboot leaves it out, with a note naming it.
    devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2"),
        { { QStringLiteral("svn"), 990 },
            { QStringLiteral("fields"), QJsonObject { { QStringLiteral("APName"), formula } } } }));
    devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3"),
        { { QStringLiteral("fields"), QJsonObject { { QStringLiteral("APName"), reversed } } } }));
    QVERIFY(startSim(devices));

    // Accepts text in which the line break is the only character PlainText::isUnsafe rejects.
    auto harmless = [](const QString &output) {
        for (const QChar c : output) {
            if (c != QLatin1Char('\n') && PlainText::isUnsafe(c))
                return false;
        }
        return true;
    };
    const Run csv
        = cli({ QStringLiteral("scan"), QStringLiteral("--csv"), QStringLiteral("--seconds"), Collect });
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(harmless(csv.out), qPrintable(csv.out));
    const QStringList lines = csv.outLines();
    // Header plus three devices; an embedded line break that got through would add a line.
    QCOMPARE(lines.size(), 4);
    for (const QString &line : lines) {
        for (const QString &field : line.split(QLatin1Char(',')))
            QVERIFY2(!CsvWriter::startsLikeFormula(field), qPrintable(line));
    }
    // The formula field is written with a leading apostrophe, which a spreadsheet shows as text.
    QVERIFY2(
        csv.out.contains(QStringLiteral("'") + formula + QStringLiteral(",10.77.9.2,")), qPrintable(csv.out));

    QSet<QString> names;
    const QJsonArray listed = scanJson();
    for (const QJsonValue &entry : listed)
        names << entry.toObject().value(QStringLiteral("name")).toString();
    // JSON output carries the three names unchanged, escapes included.
    QCOMPARE(names, QSet<QString>({ terminal, formula, reversed }));

    // Last: the reboot takes the devices off the network for a while.
    const Run reboot = withPassword({ QStringLiteral("reboot"), QStringLiteral("--all"),
        QStringLiteral("--yes"), QStringLiteral("--verbose") });
    QCOMPARE(reboot.exitCode, 0);
    QVERIFY2(harmless(reboot.out) && harmless(reboot.err), qPrintable(reboot.out + reboot.err));
    // One result line per device reached, the plan lists them, the note names the one left out.
    QCOMPARE(reboot.outLines().size(), 2);
    QCOMPARE(resultsOf(reboot, J3).size(), 1);
    // Each unsafe character of J1's name, the line break included, is shown as '?', so the
    // mimicked J3 line stays inside J1's line and J3 still has one line of its own.
    QVERIFY2(resultOf(reboot, J1).contains(QStringLiteral("?[2J?]0;owned?lobby?") + text(J3)),
        qPrintable(reboot.out));
    QVERIFY2(resultOf(reboot, J3).contains(QStringLiteral("hall?gnp.exe")), qPrintable(reboot.out));
    // The --verbose plan on stderr shows the override as '?' too.
    QVERIFY2(
        reboot.err.contains(QStringLiteral("  ") + text(J3) + QStringLiteral("  10.77.9.3  hall?gnp.exe\n")),
        qPrintable(reboot.err));
    QVERIFY2(reboot.err.contains(QStringLiteral("not included: ") + text(J2) + QStringLiteral("  10.77.9.2  ")
                 + formula + QStringLiteral(": Skipped: not on the newest catalogued firmware")),
        qPrintable(reboot.err));
}

// During the scan a terminal shows what is going on; a pipe gets no such line.
void TestCliE2e::scanningShowsOnATerminal()
{
    QVERIFY(startSim(standardDevices()));
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script (util-linux) is needed to give the program a terminal");
    // script runs the command on a pseudo-terminal and copies what it writes.
    const QString command = QStringLiteral("'%1' scan --seconds %2").arg(m_program, Collect);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale for the program, the encoding in which the "Scanning…" line is read back.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // util-linux script: -q quiet, -e the child's exit code, -c the command, with the typescript
    // thrown into /dev/null.
    process.start(script, { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
    QVERIFY(process.waitForFinished(30000));
    const QString shown = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(shown.contains(QString::fromUtf16(u"Scanning\u2026 ") + Collect + QStringLiteral(" s")),
        qPrintable(shown));
    // The status line is cleared before the list is printed.
    QVERIFY2(shown.contains(QStringLiteral("\r\x1b[KName ")), qPrintable(shown));

    const Run piped = cli({ QStringLiteral("scan"), QStringLiteral("--seconds"), Collect });
    QCOMPARE(piped.exitCode, 0);
    // stderr is a pipe here, so no status line appears.
    QVERIFY2(!piped.err.contains(QStringLiteral("Scanning")), qPrintable(piped.err));
}

void TestCliE2e::rebootAllSucceeds()
{
    QVERIFY(startSim(standardDevices()));
    const Run run
        = withPassword({ QStringLiteral("reboot"), QStringLiteral("--all"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // One line per device the reboot applies to; the version-1 devices take none.
    QCOMPARE(run.outLines().size(), 4);
    // J1 to J3 and A1 make the four lines; V1 and V2 are named on stderr only.
    for (MAC mac : { J1, J2, J3 })
        QVERIFY2(resultOf(run, mac).endsWith(QStringLiteral("  Success")), qPrintable(run.out));
    // The announcing device cannot reply, so being sent is its result.
    QVERIFY2(resultOf(run, A1).endsWith(QStringLiteral("  Sent (this device does not answer)")),
        qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("not included: ") + text(V1)), qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("Rebooting: 4 of 4 done")));

    // One request for all of them, with the password, and each device rebooted.
    const QVector<QJsonObject> sent = requests(QStringLiteral("RebootSystem"));
    // All four devices in one request, the password hashed with a sha256: prefix rather than in
    // clear.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("APMACLIST")).toArray().size(), 4);
    QVERIFY(
        sent.first().value(QStringLiteral("AuthPassword")).toString().startsWith(QStringLiteral("sha256:")));
    // apsim logs one line with why "reboot" per rebooted device.
    QCOMPARE(m_sim->linesWhere(QStringLiteral("why"), QStringLiteral("reboot")).size(), 4);
}

void TestCliE2e::wrongPasswordFailsForThoseDevices()
{
    QJsonArray devices = standardDevices();
    QJsonObject j3 = devices.at(2).toObject();
    // J3 gets its own password instead of the default.
    j3.insert(QStringLiteral("password"), QStringLiteral("another-one"));
    devices.replace(2, j3);
    QVERIFY(startSim(devices));

    // The password from a file; J3 has another one.
    const QString file = QDir(m_tmp.path()).filePath(QStringLiteral("pw"));
    // J1's Success below shows the trailing newline is not taken as part of the password.
    QVERIFY(writeFile(file, Password.toUtf8() + "\n"));
    Run run = cli(
        { QStringLiteral("reboot"), QStringLiteral("--mac"), text(J1), text(J3), QStringLiteral("--yes"),
            QStringLiteral("--password-file"), file, QStringLiteral("--seconds"), Collect });
    // Exit 1 because J3 failed, though J1 succeeded.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(resultOf(run, J1).endsWith(QStringLiteral("lobby  Success")), qPrintable(run.out));
    QVERIFY2(
        resultOf(run, J3).endsWith(QStringLiteral("10.77.9.3  yard   Password error!")), qPrintable(run.out));
    QCOMPARE(run.outLines().size(), 2);

    // A password that no device takes: every one fails, in CSV.
    run = cli({ QStringLiteral("restore"), QStringLiteral("--mac"), text(J2), QStringLiteral("--yes"),
                  QStringLiteral("--csv"), QStringLiteral("--seconds"), Collect },
        { { QStringLiteral("TAVRINEL_PASSWORD"), QStringLiteral("wrong-one") } });
    // Exit 1 with J2 as the only device, and it failed.
    QCOMPARE(run.exitCode, 1);
    // The CSV header, then one line: code 1 and failed "yes".
    QCOMPARE(run.outLines(),
        QStringList({ QStringLiteral("mac,ip,name,action,result,code,failed"),
            text(J2) + QStringLiteral(",10.77.9.2,hall,restore,Password error!,1,yes") }));
    // Refused, not carried out.
    QVERIFY(m_sim->linesWhere(QStringLiteral("why"), QStringLiteral("restore")).isEmpty());
}

void TestCliE2e::settingsReachTheDevice()
{
    QVERIFY(startSim(standardDevices()));
    const Run run = withPassword(
        { QStringLiteral("settings"), QStringLiteral("--mac"), text(J2), QStringLiteral("--name"),
            QStringLiteral("hall two"), QStringLiteral("--channel-2g"), QStringLiteral("11"),
            QStringLiteral("--ssid-5g"), QStringLiteral("Guest 5"), QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(resultOf(run, J2).endsWith(QStringLiteral("  Success")), qPrintable(run.out));

    const QVector<QJsonObject> sent = requests(QStringLiteral("QuickSetting"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject request = sent.first();
    QCOMPARE(request.value(QStringLiteral("APName")).toString(), QStringLiteral("hall two"));
    QCOMPARE(request.value(QStringLiteral("Channel2g")).toString(), QStringLiteral("11"));
    QCOMPARE(request.value(QStringLiteral("Ssid5g")).toString(), QStringLiteral("Guest 5"));
    QCOMPARE(request.value(QStringLiteral("APMACLIST")).toArray(), QJsonArray { text(J2) });
    // Nothing that was not asked for: no key (which would open the network), no address.
    QVERIFY(!request.contains(QStringLiteral("WlanKey2g")));
    // The request must also carry no Ipaddr.
    QVERIFY(!request.contains(QStringLiteral("WlanKey5g")));
    QVERIFY(!request.contains(QStringLiteral("Ipaddr")));

    // A following scan shows the new settings.
    const QJsonArray list = scanJson();
    // Stays empty when J2 is missing from the scan, and then fails the name check.
    QJsonObject j2;
    for (const QJsonValue &value : list) {
        if (value.toObject().value(QStringLiteral("mac")).toString() == text(J2))
            j2 = value.toObject();
    }
    QCOMPARE(j2.value(QStringLiteral("name")).toString(), QStringLiteral("hall two"));
    // The channel field begins with the 2.4 GHz channel set above, then a slash.
    QVERIFY2(j2.value(QStringLiteral("channel")).toString().startsWith(QStringLiteral("11/")),
        qPrintable(j2.value(QStringLiteral("channel")).toString()));
}

void TestCliE2e::groupSettingsAndPasswordChange()
{
    QVERIFY(startSim(standardDevices()));
    // Settings for all devices with --json output: one JSON object per line.
    Run run = withPassword({ QStringLiteral("settings"), QStringLiteral("--all"),
        QStringLiteral("--txpower-2g"), QStringLiteral("50"), QStringLiteral("--reboot-schedule"),
        QStringLiteral("disable"), QStringLiteral("--yes"), QStringLiteral("--json") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // One JSON line per device; the announcing device cannot answer.
    QCOMPARE(run.outLines().size(), 4);
    // JSON devices plus A1 make four; every result reports failed false.
    for (const QString &line : run.outLines()) {
        const QJsonObject result = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(result.value(QStringLiteral("action")).toString(), QStringLiteral("settings"));
        QCOMPARE(result.value(QStringLiteral("failed")).toBool(), false);
    }
    // The first QuickSetting request is this group one; the password change below adds the last.
    const QJsonObject group = requests(QStringLiteral("QuickSetting")).constFirst();
    QCOMPARE(group.value(QStringLiteral("TxPower2g")).toString(), QStringLiteral("50"));
    // "disable" goes out as "0".
    QCOMPARE(group.value(QStringLiteral("SchdReboot")).toString(), QStringLiteral("0"));
    // A group request never carries a device name.
    QVERIFY(!group.contains(QStringLiteral("APName")));

    // A new password for J1, typed into a file; the old one no longer works there, the new one does.
    const QString file = QDir(m_tmp.path()).filePath(QStringLiteral("new-pw"));
    // The new password, with a trailing newline the program accepts as in the old password's file.
    QVERIFY(writeFile(file, "fresh-pw-1\n"));
    run = withPassword({ QStringLiteral("password"), QStringLiteral("--mac"), text(J1),
        QStringLiteral("--new-password-file"), file, QStringLiteral("--yes") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(resultOf(run, J1).endsWith(QStringLiteral("  Success")), qPrintable(run.out));
    const QJsonObject change = requests(QStringLiteral("QuickSetting")).constLast();
    QVERIFY(change.contains(QStringLiteral("ModifyPassword")));

    run = withPassword({ QStringLiteral("settings"), QStringLiteral("--mac"), text(J1),
        QStringLiteral("--mask"), QStringLiteral("255.255.0.0"), QStringLiteral("--yes") });
    // The old password now fails on J1.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(resultOf(run, J1).endsWith(QStringLiteral("  Password error!")), qPrintable(run.out));
    run = withPassword({ QStringLiteral("settings"), QStringLiteral("--mac"), text(J1),
                           QStringLiteral("--mask"), QStringLiteral("255.255.0.0"), QStringLiteral("--yes") },
        QStringLiteral("fresh-pw-1"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
}

// J2 answers everything 4.5 s late: in time for a 6 s scan, too late for its reply wait.
void TestCliE2e::lateReplyIsATimeout()
{
    QJsonArray devices = standardDevices();
    QJsonObject j2 = devices.at(1).toObject();
    j2.insert(QStringLiteral("faults"), QJsonObject { { QStringLiteral("delayMs"), 4500 } });
    devices.replace(1, j2);
    QVERIFY(startSim(devices));
    // 6 s instead of Collect so the scan still lists J2 despite the 4.5 s delay.
    const Run run = cli({ QStringLiteral("reboot"), QStringLiteral("--mac"), text(J1), text(J2),
                            QStringLiteral("--yes"), QStringLiteral("--seconds"), QStringLiteral("6") },
        { { QStringLiteral("TAVRINEL_PASSWORD"), Password } });
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(resultOf(run, J1).endsWith(QStringLiteral("lobby  Success")), qPrintable(run.out));
    QVERIFY2(resultOf(run, J2).endsWith(QStringLiteral("10.77.9.2  hall   Operation timeout!")),
        qPrintable(run.out));
    QCOMPARE(run.outLines().size(), 2);
    QVERIFY2(run.err.contains(QStringLiteral("Rebooting: 1 of 2 done, 1 failed")), qPrintable(run.err));
}

// Each row: arguments, the text expected on stderr, and the exact stdout lines.
void TestCliE2e::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("reboot of a version-1 device")
        << QStringList { QStringLiteral("reboot"), QStringLiteral("--mac"), text(V1),
               QStringLiteral("--yes") }
        << "The AP that is selected don't support this operation!"
        << QStringList { text(V1) + QStringLiteral("  ") + NetnsHarness::version1Address(0)
               + QStringLiteral("  Skipped: a version-1 device") };
    // A single-device upgrade refused this way prints no result line.
    QTest::newRow("upgrade of a device on the newest firmware") << QStringList {
        QStringLiteral("upgrade"), QStringLiteral("--mac"), text(J1), QStringLiteral("--yes")
    } << "The firmware is latest version!" << QStringList {};
    QTest::newRow("batch upgrade, nothing to upgrade")
        << QStringList { QStringLiteral("upgrade"), QStringLiteral("--mac"), text(J1), text(J2),
               QStringLiteral("--yes") }
        << "There is no selection of AP that needs to be upgraded!"
        << QStringList { text(J1)
                   + QStringLiteral("  10.77.9.1  lobby  Skipped: runs the newest firmware already"),
               text(J2) + QStringLiteral("  10.77.9.2  hall   Skipped: runs the newest firmware already") };
    // BadJson's replies are all malformed, so the scan never lists it and it counts as not found.
    QTest::newRow("settings for a device that did not answer")
        << QStringList { QStringLiteral("settings"), QStringLiteral("--mac"), text(BadJson),
               QStringLiteral("--mask"), QStringLiteral("255.0.0.0"), QStringLiteral("--yes") }
        << "did not find " + text(BadJson) << QStringList { text(BadJson) + QStringLiteral("  Not found") };
    QTest::newRow("reboot of a device the scan did not find") << QStringList {
        QStringLiteral("reboot"), QStringLiteral("--mac"), text(BadJson), QStringLiteral("--yes")
    } << "did not find " + text(BadJson) << QStringList { text(BadJson) + QStringLiteral("  Not found") };
    QTest::newRow("group settings for version-1 devices only")
        << QStringList { QStringLiteral("settings"), QStringLiteral("--mac"), text(V1), text(V2),
               QStringLiteral("--mask"), QStringLiteral("255.0.0.0"), QStringLiteral("--yes") }
        << "No actionable AP selected!"
        << QStringList { text(V1) + QStringLiteral("  ") + NetnsHarness::version1Address(0)
                   + QStringLiteral("  Skipped: a version-1 device"),
               text(V2) + QStringLiteral("  ") + NetnsHarness::version1Address(1)
                   + QStringLiteral("  Skipped: a version-1 device") };
}

// Refused operations send nothing, end with 1 and say why with the window's words.
void TestCliE2e::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QStringList, lines);
    QVERIFY(startSim(standardDevices()));
    const Run run = withPassword(arguments);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.outLines(), lines);
    if (!message.isEmpty())
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refusal must never show this message.
    QVERIFY2(!run.err.contains(QStringLiteral("Don't have chosen device to set!")), qPrintable(run.err));
    // No request of any kind reached apsim.
    QVERIFY(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("request")).isEmpty());
}

void TestCliE2e::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QString>("message");

    const Environment password { { QStringLiteral("TAVRINEL_PASSWORD"), Password } };
    QTest::newRow("no command") << QStringList {} << password << "tavrinel-cli: no command given";
    // An empty environment: the refusal comes from the arguments alone.
    QTest::newRow("password on the command line") << QStringList {
        QStringLiteral("reboot"), QStringLiteral("--all"), QStringLiteral("--password"), Password
    } << Environment {} << "passwords are never taken from the command line";
    QTest::newRow("group with a name") << QStringList { QStringLiteral("settings"), QStringLiteral("--all"),
        QStringLiteral("--name"), QStringLiteral("x") }
                                       << password << "set one device: give exactly one --mac";
    QTest::newRow("field rule") << QStringList { QStringLiteral("settings"), QStringLiteral("--all"),
        QStringLiteral("--key-2g"), QStringLiteral("short") }
                                << password
                                << "tavrinel-cli: 2G SSID wireless password can't less than eight";
    QTest::newRow("no password anywhere")
        << QStringList { QStringLiteral("reboot"), QStringLiteral("--all"), QStringLiteral("--yes") }
        << Environment {} << "no management password: give it in a file";
    // ";" is among the characters the password rule forbids.
    QTest::newRow("password breaks the rules")
        << QStringList { QStringLiteral("reboot"), QStringLiteral("--all"), QStringLiteral("--yes") }
        << Environment { { QStringLiteral("TAVRINEL_PASSWORD"), QStringLiteral("a;b") } }
        << "Manage Password can't not be space ~$%\"<>`\\;',/ character";
    // A scan needs no password.
    QTest::newRow("no adapter of that name")
        << QStringList { QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("nosuch0") }
        << Environment {} << "no network adapter named nosuch0";
    // cli() gives the null device as stdin, so there is no terminal to ask on.
    QTest::newRow("confirmation without a terminal")
        << QStringList { QStringLiteral("reboot"), QStringLiteral("--mac"), text(J1) } << password
        << "Are you sure to reboot the device?\nconfirmation needed: answer on a terminal, or give --yes";
}

// Exit code 2, the reason on stderr, and no request reaches a device.
void TestCliE2e::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(Environment, environment);
    QFETCH(QString, message);
    QVERIFY(startSim(standardDevices()));
    // --seconds is appended to every row, "no command" included.
    const Run run = cli(arguments + QStringList { QStringLiteral("--seconds"), Collect }, environment);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Usage errors write nothing to stdout.
    QVERIFY(run.out.isEmpty());
    QVERIFY(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("request")).isEmpty());
}

// A JSON device and a version-1 device on older firmware fetch their file from the web server
// the command starts, and come back on the new number; the server is gone afterwards.
void TestCliE2e::upgradeThroughTheWebServer()
{
    if (!m_webServer)
        QSKIP("the web application has no runtime or no node_modules: run scripts/setup, then build "
              "tavrinel_webserver");
    QJsonArray devices;
    devices.append(
        device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"), { { QStringLiteral("svn"), 990 } }));
    devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2")));
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    // No file for this model: left out with a note, not a failure of --all.
    devices.append(device(QStringLiteral("v1"), V2, NetnsHarness::version1Address(1),
        { { QStringLiteral("csid"), QStringLiteral("RQT299A") }, { QStringLiteral("svn"), 900 } }));
    QVERIFY(startSim(devices));

    const Run run = withPassword({ QStringLiteral("upgrade"), QStringLiteral("--all"),
        QStringLiteral("--yes"), QStringLiteral("--serve-seconds"), QStringLiteral("3") });
    // Exit 0 although J2 and V2 are left out.
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(run.outLines().size(), 2);
    QVERIFY2(resultOf(run, J1).endsWith(QStringLiteral("  Success")), qPrintable(run.out));
    QVERIFY2(resultOf(run, V1).endsWith(QStringLiteral("  Success")), qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("not included: ") + text(J2)), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("not included: ") + text(V2) + QStringLiteral("  ")
                 + NetnsHarness::version1Address(1) + QStringLiteral(": Skipped: no firmware file for it")),
        qPrintable(run.err));

    // Both downloads checked out, and the server the command started is stopped again.
    const auto upgrades = m_sim->linesWhere(QStringLiteral("event"), QStringLiteral("upgrade"));
    // J1 and V1 fetched their files; each download is logged ok.
    QCOMPARE(upgrades.size(), 2);
    for (const QJsonObject &line : upgrades)
        QVERIFY2(line.value(QStringLiteral("ok")).toBool(), qPrintable(QJsonDocument(line).toJson()));
    // Port 9001 on loopback, the server's port in these cases, must refuse a connection within 1
    // s.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), 9001);
    QVERIFY2(!probe.waitForConnected(1000), "the firmware web server still runs");

    // Back on the new numbers.
    QTest::qWait(QuietMs + 500);
    QHash<QString, int> svn;
    // Scanned after the 2000 ms wait, once the devices speak again.
    const QJsonArray list = scanJson();
    for (const QJsonValue &value : list)
        svn.insert(value.toObject().value(QStringLiteral("mac")).toString(),
            value.toObject().value(QStringLiteral("svn")).toInt());
    // J1 from 990 to 1000, V1 from 900 to 905.
    QCOMPARE(svn.value(text(J1)), 1000);
    QCOMPARE(svn.value(text(V1)), 905);
}

void TestCliE2e::upgradeChecks_data()
{
    QTest::addColumn<QStringList>("afterUpgrade");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<int>("exitCode");

    // The first device comes back on the new svn, the second still on 990, the third not at all; a
    // device not back on the new svn makes the exit code 1.
    QTest::newRow("new, old, away") << QStringList { QStringLiteral("new"), QStringLiteral("old"),
        QStringLiteral("away") }
                                    << QStringList { QStringLiteral("Upgraded to svn 1000"),
                                           QStringLiteral("Still on svn 990"),
                                           QStringLiteral("Not seen since the upgrade") }
                                    << 1;
    QTest::newRow("all back on the new svn")
        << QStringList { QStringLiteral("new"), QStringLiteral("new") }
        << QStringList { QStringLiteral("Upgraded to svn 1000"), QStringLiteral("Upgraded to svn 1000") }
        << 0;
}

// upgrade --wait-back: JSON devices on svn 990 accept the catalogue's 1000; after a short
// transition period the command scans again and ends every device with its check.
void TestCliE2e::upgradeChecks()
{
    QFETCH(QStringList, afterUpgrade);
    QFETCH(QStringList, verdicts);
    QFETCH(int, exitCode);
    if (!m_webServer)
        QSKIP("the web application has no runtime or no node_modules: run scripts/setup, then build "
              "tavrinel_webserver");
    const QList<MAC> macs { J1, J2, J3 };
    QJsonArray devices;
    for (int i = 0; i < afterUpgrade.size(); ++i)
        devices.append(device(QStringLiteral("json"), macs.at(i), QStringLiteral("10.77.9.%1").arg(i + 1),
            { { QStringLiteral("svn"), 990 }, { QStringLiteral("afterUpgrade"), afterUpgrade.at(i) } }));
    QVERIFY(startSim(devices));

    // Devices are silent for 1.5 s after the upgrade: back well before a 3 s transition ends.
    const Run run
        = withPassword({ QStringLiteral("upgrade"), QStringLiteral("--all"), QStringLiteral("--yes"),
            QStringLiteral("--wait-back"), QStringLiteral("--transition-seconds"), QStringLiteral("3") });
    // 1 when any device is not back on the new svn, 0 otherwise.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    // Two lines per device: the upgrade's Success and the check.
    QCOMPARE(run.outLines().size(), 2 * afterUpgrade.size());
    for (int i = 0; i < afterUpgrade.size(); ++i) {
        const QStringList lines = resultsOf(run, macs.at(i));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().endsWith(QStringLiteral("  Success")), qPrintable(run.out));
        QVERIFY2(lines.last().startsWith(text(macs.at(i)) + QStringLiteral("  10.77.9.%1  ").arg(i + 1)),
            qPrintable(run.out));
        QVERIFY2(lines.last().endsWith(QStringLiteral("  ") + verdicts.at(i)), qPrintable(run.out));
    }
    // Every device fetched its file; the verdicts came from a scan after the upgrade.
    QCOMPARE(
        m_sim->linesWhere(QStringLiteral("event"), QStringLiteral("upgrade")).size(), afterUpgrade.size());
}

void TestCliE2e::signalsEndWithTheirNumber_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    // 128 + SIGINT 2 = 130, 128 + SIGTERM 15 = 143, 128 + SIGHUP 1 = 129.
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

// Ended by a signal, the command ends with 128 + the signal, as shells and service managers
// expect.
void TestCliE2e::signalsEndWithTheirNumber()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    QVERIFY(startSim(standardDevices()));
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // A 30 s scan, so it is still scanning when the signal comes.
    process.start(m_program, { QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("30") });
    QVERIFY(process.waitForStarted(10000));
    // 1.5 s in, well inside the 30 s scan.
    QTest::qWait(1500);
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(10000));
    // NormalExit shows the program exited with the code itself; ended by the signal directly it
    // would be a CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
}

// A signal during an upgrade stops the web server the command started, as its normal end does.
void TestCliE2e::signalStopsTheServer()
{
    if (!m_webServer)
        QSKIP("the web application has no runtime or no node_modules: run scripts/setup, then build "
              "tavrinel_webserver");
    QJsonArray devices;
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    QVERIFY(startSim(devices));
    QProcess process;
    startCli(&process,
        { QStringLiteral("upgrade"), QStringLiteral("--all"), QStringLiteral("--yes"),
            QStringLiteral("--serve-seconds"), QStringLiteral("120") });
    QVERIFY(process.waitForStarted(10000));
    // True when loopback port 9001 accepts within 500 ms.
    auto portAccepts = []() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), 9001);
        return socket.waitForConnected(500);
    };
    // Up to 40 s for the command to scan and start the web server.
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 40000);
    // The device has begun its download before the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->linesWhere(QStringLiteral("event"), QStringLiteral("upgrade")).isEmpty(), 20000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    // The port must close within 3 s of SIGTERM.
    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 3000);
    qInfo("port 9001 free %lld ms after SIGTERM", clock.elapsed());
    QVERIFY(process.waitForFinished(10000));
    // 128 + SIGTERM 15.
    QCOMPARE(process.exitCode(), 143);
}

// Another program on port 9001 (another user's, say) that hands out files: the command names it
// to no device and says why.
void TestCliE2e::foreignServerIsRefused()
{
    QJsonArray devices;
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    devices.append(
        device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"), { { QStringLiteral("svn"), 990 } }));
    QVERIFY(startSim(devices));
    QTcpServer foreign;
    // Listening before the command starts, so the command finds the port taken.
    QVERIFY(foreign.listen(QHostAddress::Any, 9001));
    // This test's event loop serves the foreign server; the spy wait inside cli() keeps it turning
    // while the command runs.
    connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign]() {
        while (QTcpSocket *socket = foreign.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                socket->readAll();
                // Every read gets the same 200 with a 14-byte JSON body.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 14\r\nConnection: close\r\n\r\n"
                              "{\"proof\":\"00\"}");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const Run run = withPassword({ QStringLiteral("upgrade"), QStringLiteral("--all"), QStringLiteral("--yes") });
    // Exit 1, no RemoteUpgradeFW request, no download and nothing on stdout.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Another program answers on port 9001")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("Using the firmware web server")), qPrintable(run.err));
    QVERIFY(requests(QStringLiteral("RemoteUpgradeFW")).isEmpty());
    QVERIFY(m_sim->linesWhere(QStringLiteral("event"), QStringLiteral("upgrade")).isEmpty());
    QVERIFY(run.out.isEmpty());
}

// The server the command started stays up while a download is in progress, --serve-seconds or
// not, and goes once it has ended.
void TestCliE2e::downloadsKeepTheServerUp()
{
    if (!m_webServer)
        QSKIP("the web application has no runtime or no node_modules: run scripts/setup, then build "
              "tavrinel_webserver");
    QJsonArray devices;
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    QVERIFY(startSim(devices));
    QProcess process;
    // --serve-seconds 0: only the download in progress keeps the server up.
    startCli(&process,
        { QStringLiteral("upgrade"), QStringLiteral("--all"), QStringLiteral("--yes"),
            QStringLiteral("--serve-seconds"), QStringLiteral("0") });
    QVERIFY(process.waitForStarted(10000));
    // A device that takes its time over its download (the large file, read slowly).
    QTcpSocket slow;
    // With a 16 KiB read buffer the socket stops reading from the connection, so the 256 MiB file
    // cannot all be sent and the download stays open.
    slow.setReadBufferSize(16 * 1024);
    // Each try aborts the previous attempt and connects again until the started server accepts,
    // for at most 40 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&slow]() {
            slow.abort();
            slow.connectToHost(QHostAddress(QHostAddress::LocalHost), 9001);
            return slow.waitForConnected(500);
        }(),
        40000);
    // The sparse RQT2F0A file, a model no device has.
    slow.write("GET /firmwares/self/X_RQT2F0A_a_b_c_d_e_V1.0.7_f_g_Stable.web HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(slow.waitForReadyRead(5000));
    // The device's own answer and the reply wait are long over by then.
    QVERIFY2(!process.waitForFinished(8000), "the command ended while a download was in progress");
    // Still connected after those 8 s, so the download was not cut.
    QCOMPARE(slow.state(), QAbstractSocket::ConnectedState);
    QVERIFY(slow.bytesAvailable() > 0 || slow.waitForReadyRead(2000));
    // Aborting ends the download; the command must then end within 10 s.
    slow.abort();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(process.waitForFinished(10000));
    qInfo("ended %lld ms after the download", clock.elapsed());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains(QStringLiteral("Waiting for 1 firmware download(s) to end")), qPrintable(err));
    QTcpSocket after;
    after.connectToHost(QHostAddress(QHostAddress::LocalHost), 9001);
    QVERIFY2(!after.waitForConnected(1000), "the firmware web server still runs");
}

// Four extra device addresses for version-1 devices; version1Address(0) to version1Address(2) are
// in use.
int main(int argc, char *argv[])
{
    return norvex::regist::testing::runInNamespaces<QCoreApplication, TestCliE2e>(argc, argv, 4);
}

#include "tst_cli.moc"
