// The real main window (offscreen) running its device operations against simulated access
// points in network namespaces of its own, with the real firmware web application serving the
// files: reboot, restore and upgrade of one device and of the ticked ones, quick settings,
// password changes, the refusals before anything is sent, and the progress line.
#include "ap.h"
#include "apsimprocess.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "mainwidget.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "networkinterfacesmanager.h"
#include "operationlog.h"
#include "operationprogresspanel.h"
#include "operationreportdialog.h"
#include "resourceinit.h"
#include "scancycle.h"
#include "simdevices.h"
#include "upgradeverifier.h"
#include "webprocess.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

// The upgrade question followed by the plan of RQT201A's transition chain from svn (100 or 200).
QString withChainPlan(const char *question, uint svn)
{
    // Builds the plan line from the device's svn. For 100 the steps are svn 100, svn 200
    // (transition 1), svn 300 (transition 2) and svn 400 (stable), and steps.at(1) gives "Sent
    // now: svn 200 (transition 1)". For 200 the transition 1 step is skipped and "Sent now" is svn
    // 300 (transition 2).
    QStringList steps { QStringLiteral("svn %1").arg(svn) };
    if (svn < 200)
        steps << QStringLiteral("svn 200 (transition 1)");
    steps << QStringLiteral("svn 300 (transition 2)") << QStringLiteral("svn 400 (stable)");
    // Steps are joined with a right arrow between spaces, the way the window prints the plan.
    return QString::fromLatin1(question) + QStringLiteral("\n\nRQT201A: Upgrade plan: ")
        + steps.join(QStringLiteral(" \u2192 ")) + QStringLiteral("\nSent now: ") + steps.at(1);
}

// A batch question followed by how many devices get it and the ones left out ("name: reason").
QString withTargets(const QString &question, int count, const QStringList &leftOut = {})
{
    // For a question q, count 2 and left-out lines a and b, the result is q, a blank line,
    // "Devices that get it: 2", "Left out: 2", then a and b, each indented by two spaces. With
    // nothing left out, the text ends after the count.
    QString text = question + QStringLiteral("\n\nDevices that get it: %1").arg(count);
    if (leftOut.isEmpty())
        return text;
    text += QStringLiteral("\nLeft out: %1").arg(leftOut.size());
    for (const QString &line : leftOut)
        text += QStringLiteral("\n  ") + line;
    return text;
}

// The second dialog of an upgrade while a transition step lies ahead. Tests answer it with 0 to
// send the first step only, or with 1 to go on to the stable file.
const QString ContinueQuestion = QStringLiteral(
    "Continue to the stable firmware?\n\nEach later step is sent once the device is back and verified on "
    "the step before. Cancel sends the first step only.");

// The password apsim gives every device through the config defaults, and the one scan writes into
// every record and into the form.
const QString Password = QStringLiteral("e2e-ops-7310");
// JSON devices: J1, J2 on RQT201A 100 (a transition chain ahead), J3, J4 on the newest RQT205A,
// J5 on a model without files. A1 announces only. V1, V2 version-1 on RQT203A 900 (950 ahead),
// V3 version-1 on the newest RQT207A.
const MAC J1 = 0x021100000001, J2 = 0x021100000002, J3 = 0x021100000003, J4 = 0x021100000004,
          J5 = 0x021100000005;
const MAC A1 = 0x022100000001;
const MAC V1 = 0x023100000001, V2 = 0x023100000002, V3 = 0x023100000003;
// The collect interval set on the scan cycle in init. scan waits this plus 3 s for collected, and
// the chained-upgrade wait counts two collects per step.
constexpr int CollectMs = 1200;
// Passed to apsim as silentMs; the waits for a device to come back allow this plus 3 s.
constexpr int SilentMs = 1200;
// Set through AP::setTransitionTimeMs; a rebooting, restoring or upgrading device is expected back
// at Idle within this plus 2 s.
constexpr int TransitionMs = 2500;
// Set through AP::setReplyTimeoutMs. droppedRepliesTimeOut waits up to this plus 3 s for the
// timeout. lateRepliesReplaceTimeouts delays replies by this plus 900 ms, 2400 ms in all, so the
// timeout comes first.
constexpr int ReplyTimeoutMs = 1500;

// The RQT201A chain, by the svn in each name: 200, 300 and 400, the steps that withChainPlan
// lists.
const QString ChainT1 = QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.200_f_g_Transition_1.web");
const QString ChainT2 = QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.300_f_g_Transition_2.web");
const QString ChainStable = QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.400_f_g_Stable.web");
// RQT205A 500 and RQT207A 10 equal what J3, J4, A1 and V3 report, so those devices are on their
// newest file. RQT203A 950 is the step ahead of V1 and V2 at 900. No file exists for RQT209A,
// which the J5 cases rely on.
const QString Stable205 = QStringLiteral("X_RQT205A_a_b_c_d_e_V1.0.500_f_g_Stable.web");
const QString Stable203 = QStringLiteral("X_RQT203A_a_b_c_d_e_V1.0.950_f_g_Stable.web");
const QString Stable207 = QStringLiteral("X_RQT207A_a_b_c_d_e_V1.0.10_f_g_Stable.web");

// The name and a newline, repeated 700 times. Each file is tens of kilobytes long and its content
// differs by name, so each file has its own MD5.
QByteArray firmwareBody(const QString &name)
{
    return QByteArray(name.toUtf8() + QByteArrayLiteral("\n")).repeated(700);
}

// Recomputes the body from the name, so the test can check magicid and apsim's md5 without reading
// the file.
QString md5Of(const QString &name)
{
    return QString::fromLatin1(QCryptographicHash::hash(firmwareBody(name), QCryptographicHash::Md5).toHex());
}

// One json device entry for apsim's configuration, named through fields.APName. That name is what
// left-out lines such as "one: ..." use.
QJsonObject json(MAC mac, const QString &ip, const QString &csid, uint svn, const QString &name)
{
    return { { QStringLiteral("kind"), QStringLiteral("json") }, { QStringLiteral("mac"), text(mac) },
        { QStringLiteral("ip"), ip }, { QStringLiteral("csid"), csid }, { QStringLiteral("svn"), int(svn) },
        { QStringLiteral("fields"), QJsonObject { { QStringLiteral("APName"), name } } } };
}

// A version-1 entry: there is no name field, and the address index picks
// NetnsHarness::version1Address. Left-out lines therefore name these devices by MAC.
QJsonObject v1(MAC mac, int address, const QString &csid, uint svn)
{
    return { { QStringLiteral("kind"), QStringLiteral("v1") }, { QStringLiteral("mac"), text(mac) },
        { QStringLiteral("ip"), NetnsHarness::version1Address(address) }, { QStringLiteral("csid"), csid },
        { QStringLiteral("svn"), int(svn) } };
}

// faults go under defaults only when given, so a plain start has none. droppedRepliesTimeOut and
// lateRepliesReplaceTimeouts pass drop and delayMs through here.
QJsonObject config(const QJsonObject &faults = {})
{
    QJsonArray devices { json(J1, QStringLiteral("10.77.9.1"), QStringLiteral("RQT201A"), 100,
                             QStringLiteral("one")),
        json(J2, QStringLiteral("10.77.9.2"), QStringLiteral("RQT201A"), 100, QStringLiteral("two")),
        json(J3, QStringLiteral("10.77.9.3"), QStringLiteral("RQT205A"), 500, QStringLiteral("three")),
        json(J4, QStringLiteral("10.77.9.4"), QStringLiteral("RQT205A"), 500, QStringLiteral("four")),
        json(J5, QStringLiteral("10.77.9.5"), QStringLiteral("RQT209A"), 1, QStringLiteral("five")),
        QJsonObject { { QStringLiteral("kind"), QStringLiteral("announce") },
            { QStringLiteral("mac"), text(A1) }, { QStringLiteral("ip"), QStringLiteral("10.77.9.11") },
            { QStringLiteral("csid"), QStringLiteral("RQT205A") }, { QStringLiteral("svn"), 500 } },
        v1(V1, 0, QStringLiteral("RQT203A"), 900), v1(V2, 1, QStringLiteral("RQT203A"), 900),
        v1(V3, 2, QStringLiteral("RQT207A"), 10) };
    QJsonObject defaults { { QStringLiteral("password"), Password },
        { QStringLiteral("silentMs"), SilentMs } };
    if (!faults.isEmpty())
        defaults.insert(QStringLiteral("faults"), faults);
    return { { QStringLiteral("seed"), 5 }, { QStringLiteral("defaults"), defaults },
        { QStringLiteral("devices"), devices } };
}

// Each apsim output line is a JSON object; a request line carries the body a device received under
// json.
bool isRequest(const QJsonObject &line)
{
    return line.value(QStringLiteral("kind")).toString() == QStringLiteral("request");
}

// Empty when the body has no Action; requests() uses this to leave such lines out.
QString action(const QJsonObject &requestLine)
{
    return requestLine.value(QStringLiteral("json")).toObject().value(QStringLiteral("Action")).toString();
}

// The MACs from the body's APMACLIST, in the order sent; a batch sends several devices in one
// request.
QStringList macList(const QJsonObject &requestLine)
{
    QStringList macs;
    const QJsonArray list
        = requestLine.value(QStringLiteral("json")).toObject().value(QStringLiteral("APMACLIST")).toArray();
    for (const QJsonValue &v : list)
        macs << v.toString();
    return macs;
}

// Port 9001 is the one that upgrade requests name. A connection within 500 ms means the firmware
// web application is up.
bool webServerAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 9001);
    return socket.waitForConnected(500);
}

// The kinds of operation the data tables pick.
enum Operation { Reboot, Restore, Settings, PasswordChange };

} // namespace

class TestOperationsE2e : public QObject
{
    Q_OBJECT

private:
    bool startSim(const QJsonObject &faults = {});
    bool scan();
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }
    int rowOfMac(MAC mac) const;
    QString rowText(MAC mac) const;
    void clickCell(MAC mac, int column);
    // Triggers the row's context menu entry with that text; false when the menu has none.
    bool triggerRowAction(MAC mac, const QString &entry);
    QVector<QJsonObject> requests() const;
    QVector<QJsonObject> events(const QString &event, MAC mac) const;
    bool waitForEvent(const QString &event, MAC mac, int count, int timeoutMs) const;
    void writeFirmware(const QString &name);
    void tick(std::initializer_list<MAC> macs);

    // Recreated in init and deleted in cleanup; two tests replace it mid-test to restart apsim
    // with faults.
    ApSimProcess *m_sim = nullptr;
    // A new main window for each test function, deleted in cleanup.
    MainWidget *m_window = nullptr;
    // Firmware files written by init and removed again in cleanup.
    QStringList m_written;
    // URLs the window asked QDesktopServices to open, collected by openUrl instead of a browser.
    QList<QUrl> m_openedUrls;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Registered as the http handler in initTestCase; it only records the URL.
    void openUrl(const QUrl &url) { m_openedUrls << url; }

    void singleRebootAndRestore_data();
    void singleRebootAndRestore();
    void batchRebootAndRestore_data();
    void batchRebootAndRestore();
    void nothingToSendShowsNoSuccess_data();
    void nothingToSendShowsNoSuccess();
    void refusals_data();
    void refusals();
    void singleUpgradeWalksTheChain();
    void singleVersion1Upgrade();
    void batchUpgradeSharesRequests();
    void quickSettings();
    void groupSsidKeepsNamesAndKeys();
    void retryOfSettingsKeepsTheForm();
    void passwordChanges();
    void droppedRepliesTimeOut();
    void batchSummaryNamesTheFailures_data();
    void batchSummaryNamesTheFailures();
    void lateRepliesReplaceTimeouts();
    void singleUpgradeContinuesToStable();
};

// Reports apsim's start error as a warning and returns false, so callers fail through QVERIFY with
// the reason in the log.
bool TestOperationsE2e::startSim(const QJsonObject &faults)
{
    QString error;
    if (!m_sim->start(config(faults), {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// The spy is attached before the click, so the collected signal cannot be missed. Afterwards every
// record and the form get Password, overwriting any per-device password set earlier. Tests that
// want a stale or empty password set it after scan.
bool TestOperationsE2e::scan()
{
    QSignalSpy collected(m_window->scanCycle(), &ScanCycle::collected);
    button("pushButton_scan")->click();
    if (!collected.wait(CollectMs + 3000))
        return false;
    // Every record holds the devices' password, as after an earlier session.
    m_window->deviceList()->setPasswordOfAll(Password);
    m_window->settingWidget()->setManagePassword(Password);
    return true;
}

int TestOperationsE2e::rowOfMac(MAC mac) const
{
    return m_window->tableView()->rowOf(mac);
}

// Joins every cell of the device's row with |. A MAC that is not in the table gives an empty
// string, since the loop does not run for a negative row.
QString TestOperationsE2e::rowText(MAC mac) const
{
    const int row = rowOfMac(mac);
    QStringList cells;
    const QAbstractItemModel *table = m_window->tableView()->model();
    for (int column = 0; row >= 0 && column < table->columnCount(); ++column)
        cells << table->index(row, column).data().toString();
    return cells.join(QLatin1Char('|'));
}

// A real mouse click at the cell's centre, so the view's own handling runs. Column 1 ticks or
// unticks the device; column 2 loads it into the form.
void TestOperationsE2e::clickCell(MAC mac, int column)
{
    DeviceTableView *table = m_window->tableView();
    const QRect cell = table->visualRect(table->model()->index(rowOfMac(mac), column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// Fills a fresh menu the way the view does for that row, then triggers the entry whose text
// matches exactly.
bool TestOperationsE2e::triggerRowAction(MAC mac, const QString &entry)
{
    QMenu menu;
    m_window->tableView()->populateContextMenu(&menu, mac);
    for (QAction *item : menu.actions()) {
        if (item->text() == entry) {
            item->trigger();
            return true;
        }
    }
    return false;
}

// Walks all apsim lines on each call, so counts grow over a test and include every request sent so
// far.
QVector<QJsonObject> TestOperationsE2e::requests() const
{
    QVector<QJsonObject> found;
    for (const QJsonObject &line : m_sim->lines()) {
        if (isRequest(line) && !action(line).isEmpty())
            found << line;
    }
    return found;
}

// Matches the line's mac field against the colon text of the MAC.
QVector<QJsonObject> TestOperationsE2e::events(const QString &event, MAC mac) const
{
    QVector<QJsonObject> found;
    for (const QJsonObject &line : m_sim->linesWhere(QStringLiteral("event"), event)) {
        if (line.value(QStringLiteral("mac")).toString() == text(mac))
            found << line;
    }
    return found;
}

// Counts are cumulative over the test, so waiting for the n-th back after the n-th upgrade step
// needs count n. It polls every 50 ms while events keep running.
bool TestOperationsE2e::waitForEvent(const QString &event, MAC mac, int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (events(event, mac).size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// A QVERIFY failure here returns from this helper only, and the caller goes on. Each written path
// is recorded so cleanup can remove it.
void TestOperationsE2e::writeFirmware(const QString &name)
{
    const QString path = m_window->firmwareManager()->firmwareDir().filePath(name);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(firmwareBody(name));
    m_written << path;
}

// Clicking a ticked device again unticks it, which the "none ticked" refusal and the cancelled
// group setting rely on.
void TestOperationsE2e::tick(std::initializer_list<MAC> macs)
{
    for (MAC mac : macs)
        clickCell(mac, 1);
}

// Test mode keeps standard paths apart from the user's own. The short transition and reply times
// let reboots and timeouts finish within seconds.
void TestOperationsE2e::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    // http URLs go to openUrl instead of a browser; the "no file" refusal checks what was opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    AP::setTransitionTimeMs(TransitionMs);
    AP::setReplyTimeoutMs(ReplyTimeoutMs);
}

// Dialogs default to answer 1, which accepts, and no queued answers or recorded messages are left
// from the previous test.
void TestOperationsE2e::init()
{
    BaseDialog::clearAnswers();
    BaseDialog::setDefaultAnswer(1);
    BaseDialog::clearShownMessages();
    m_openedUrls.clear();
    m_sim = new ApSimProcess(this);
    m_window = new MainWidget;
    // The files the web application serves: the window's own firmware folder.
    QVERIFY2(m_window->firmwareManager()->firmwareDir().dirName() == QStringLiteral("build_firmwares"),
        qPrintable(m_window->firmwareManager()->firmwareDir().path()));
    // All six files go into the window's firmware folder before refresh, so the catalogue sees
    // them from the first scan.
    for (const QString &name : { ChainT1, ChainT2, ChainStable, Stable205, Stable203, Stable207 })
        writeFirmware(name);
    m_window->firmwareManager()->refresh();
    m_window->scanCycle()->setCollectIntervalMs(CollectMs);
    m_window->resize(1200, 760);
    m_window->show();
    QTRY_VERIFY(m_window->networkManager()->currentInterface().isValid());
    QTest::qWait(1300);
    // The web application has come up in the tool's namespace.
    QTRY_VERIFY_WITH_TIMEOUT(webServerAnswers(), 20000);
}

// The window goes first, then its firmware files, then apsim. An apsim that printed nothing was
// never started and need not end cleanly. Otherwise its output is dumped when the test failed or
// when apsim did not end cleanly.
void TestOperationsE2e::cleanup()
{
    m_window->close();
    delete m_window;
    m_window = nullptr;
    for (const QString &path : qAsConst(m_written))
        QFile::remove(path);
    m_written.clear();
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    if (QTest::currentTestFailed() || (started && !clean))
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    // Checked last, after m_sim is deleted, so a failure here leaves nothing behind for the next
    // test.
    QVERIFY2(!started || clean, "apsim did not end cleanly");
}

// status holds the APStatus value the row reaches, and rowStatus the text the row shows meanwhile.
void TestOperationsE2e::singleRebootAndRestore_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("requestAction");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("rowStatus");
    QTest::newRow("reboot") << int(Reboot) << "Are you sure to reboot the device?"
                            << "RebootSystem" << int(Rebooting) << "Being restarted";
    QTest::newRow("restore") << int(Restore) << "Are you sure this device to restore the factory?"
                             << "LoadDefSettings" << int(Restoring) << "Being restored";
}

void TestOperationsE2e::singleRebootAndRestore()
{
    QFETCH(int, operation);
    QFETCH(QString, question);
    QFETCH(QString, requestAction);
    QFETCH(int, status);
    QFETCH(QString, rowStatus);
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    BaseSettingWidget *form = m_window->settingWidget();
    // After a scan the form shows J1, so triggering the action on J3 must switch it.
    QCOMPARE(form->apInfo().mac, J1);
    // J4's stale password must be overwritten with the form's password when the operation starts.
    devices->ap(J4)->setPassword(QStringLiteral("stale"));
    // J3 is loaded into the form first, so the password checked and sent is the one it shows.
    devices->ap(J3)->setPassword(Password);

    QVERIFY(triggerRowAction(
        J3, operation == Reboot ? QStringLiteral("Reboot Device") : QStringLiteral("Restore Factory")));
    QCOMPARE(form->apInfo().mac, J3);
    // Still Idle right after the trigger; the status changes only once J3 replies.
    QCOMPARE(devices->ap(J3)->status(), Idle);
    QTRY_COMPARE(devices->ap(J3)->status(), APStatus(status));
    QVERIFY(rowText(J3).contains(rowStatus));
    // Only the question and one Apply Success! are shown.
    QCOMPARE(BaseDialog::shownMessages(), (QStringList { question, QStringLiteral("Apply Success!") }));
    // The form stays disabled while J3 is in transition.
    QVERIFY(!form->isEnabled());

    // A single request for J3 alone, with AuthPassword as hashed(Password) rather than the plain
    // text.
    const QVector<QJsonObject> sent = requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(action(sent.first()), requestAction);
    QCOMPARE(macList(sent.first()), QStringList { text(J3) });
    QCOMPARE(sent.first()
                 .value(QStringLiteral("json"))
                 .toObject()
                 .value(QStringLiteral("AuthPassword"))
                 .toString(),
        hashed(Password));
    // The form's password went into every record; a restored device has the default one.
    for (MAC mac : { J1, J2, J4, J5, A1, V1 })
        QCOMPARE(devices->ap(mac)->info().password, Password);
    QCOMPARE(devices->ap(J3)->info().password, operation == Restore ? QStringLiteral("tepal") : Password);

    // When the transition is over the row is usable again.
    QTRY_COMPARE_WITH_TIMEOUT(devices->ap(J3)->status(), Idle, TransitionMs + 2000);
    // Once Idle again, the status text leaves the row, ticking works, and no further dialog
    // appears.
    QVERIFY(!rowText(J3).contains(rowStatus));
    m_window->tableModel()->setChecked(J3, true);
    QVERIFY(m_window->tableModel()->isChecked(J3));
    QCOMPARE(BaseDialog::shownMessages().size(), 2);
}

// The restore question has the same wording as for a single device.
void TestOperationsE2e::batchRebootAndRestore_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("requestAction");
    QTest::addColumn<int>("status");
    QTest::newRow("reboot") << int(Reboot) << "Are you sure to reboot the devices?"
                            << "RebootSystem" << int(Rebooting);
    QTest::newRow("restore") << int(Restore) << "Are you sure this device to restore the factory?"
                             << "LoadDefSettings" << int(Restoring);
}

void TestOperationsE2e::batchRebootAndRestore()
{
    QFETCH(int, operation);
    QFETCH(QString, question);
    QFETCH(QString, requestAction);
    QFETCH(int, status);
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    // Waits for V3's identity, so that its left-out reason is the older protocol.
    QTRY_COMPARE(devices->ap(V3)->info().csid, QStringLiteral("RQT207A"));
    // J1 is not on its newest firmware and V3 speaks version 1: both are left out.
    tick({ J4, J1, J3, V3 });
    m_window->settingWidget()->setManagePassword(Password);
    // J2 is not ticked, yet its stale password is replaced as well.
    devices->ap(J2)->setPassword(QStringLiteral("stale"));

    button(operation == Reboot ? "pushButton_reboot" : "pushButton_reset")->click();
    // The question names how many devices get it, and which are left out and why.
    const QString asked = withTargets(question, 2,
        { QStringLiteral("one: Not on the latest firmware"),
            text(V3) + QStringLiteral(": Older protocol: upgrade only") });
    // Right after the click, only the question has been shown.
    QCOMPARE(BaseDialog::shownMessages(), QStringList { asked });
    // "Apply Success!" once both have answered.
    QTRY_COMPARE(BaseDialog::shownMessages(), (QStringList { asked, QStringLiteral("Apply Success!") }));
    // One request carries both MACs, J3 before J4, although J4 was ticked first.
    QTRY_COMPARE(requests().size(), 1);
    const QVector<QJsonObject> sent = requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(action(sent.first()), requestAction);
    QCOMPARE(macList(sent.first()), (QStringList { text(J3), text(J4) }));
    QCOMPARE(devices->ap(J2)->info().password, Password);

    QTRY_COMPARE(devices->ap(J3)->status(), APStatus(status));
    QTRY_COMPARE(devices->ap(J4)->status(), APStatus(status));
    // J1 was left out, so its status never changes.
    QCOMPARE(devices->ap(J1)->status(), Idle);
    const QString expectedPassword = operation == Restore ? QStringLiteral("tepal") : Password;
    QCOMPARE(devices->ap(J3)->info().password, expectedPassword);
    QCOMPARE(devices->ap(J4)->info().password, expectedPassword);
    // The batch's notice came once, before the replies.
    QCOMPARE(BaseDialog::shownMessages().size(), 2);

    // The progress line counts both devices until they are back.
    OperationProgressPanel *panel = m_window->progressPanel();
    // A maximum of 2 counts the devices sent, not the four ticked; the panel hides once both are
    // back.
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->maximum(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), TransitionMs + 3000);
}

// Reboot and restore still ask the question, with 0 devices and V3's reason, before the refusal;
// settings and password change refuse at once.
void TestOperationsE2e::nothingToSendShowsNoSuccess_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("messages");
    const QString v3 = text(V3) + QStringLiteral(": Older protocol: upgrade only");
    QTest::newRow("reboot")
        << int(Reboot)
        << QStringList { withTargets(QStringLiteral("Are you sure to reboot the devices?"), 0, { v3 }),
               "No actionable AP selected!" };
    QTest::newRow("restore")
        << int(Restore)
        << QStringList { withTargets(
                             QStringLiteral("Are you sure this device to restore the factory?"), 0, { v3 }),
               "No actionable AP selected!" };
    QTest::newRow("group setting") << int(Settings) << QStringList { "No actionable AP selected!" };
    QTest::newRow("group password change")
        << int(PasswordChange) << QStringList { "No actionable AP selected!" };
}

// A ticked device on its newest firmware that speaks version 1 passes the first test, but no
// request can reach it.
void TestOperationsE2e::nothingToSendShowsNoSuccess()
{
    QFETCH(int, operation);
    QFETCH(QStringList, messages);
    QVERIFY(startSim());
    QVERIFY(scan());
    QTRY_COMPARE(m_window->deviceList()->ap(V3)->info().csid, QStringLiteral("RQT207A"));
    // V3 alone is ticked: it is on its newest firmware but reachable only by upgrade, so nothing
    // can be sent.
    tick({ V3 });
    m_window->settingWidget()->setManagePassword(Password);
    // Settings and password change are driven by the form's signals with the group flag set to
    // true, as the form emits them.
    switch (operation) {
    case Reboot:
        button("pushButton_reboot")->click();
        break;
    case Restore:
        button("pushButton_reset")->click();
        break;
    case Settings: {
        QuickSettingsRequest request;
        request.password = Password;
        request.band2g.ssid = QStringLiteral("nowhere");
        emit m_window->settingWidget()->confirmSetToAp(request, true);
        break;
    }
    case PasswordChange: {
        emit m_window->settingWidget()->modifyApPassword({ Password, QStringLiteral("never-sent") }, true);
        // Nobody got the new password, so no record holds it.
        QCOMPARE(m_window->deviceList()->ap(J3)->info().password, Password);
        break;
    }
    }
    QCOMPARE(BaseDialog::shownMessages(), messages);
    QTest::qWait(300);
    // After 300 ms, no request has gone out and the progress line never showed.
    QVERIFY(requests().isEmpty());
    QVERIFY(!m_window->progressPanel()->isVisible());
}

void TestOperationsE2e::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("messages");
    // Each row names a situation that refusals builds; messages lists every dialog text, in order.
    QTest::newRow("batch in single mode")
        << "single" << QStringList { "Please do the batch operation first!" };
    QTest::newRow("batch with nothing ticked")
        << "none ticked" << QStringList { "Don't have chosen device to set!" };
    QTest::newRow("batch reboot of old firmware")
        << "old firmware" << QStringList { "The AP that is selected don't support this operation!" };
    QTest::newRow("batch upgrade of newest firmware")
        << "batch latest" << QStringList { "There is no selection of AP that needs to be upgraded!" };
    QTest::newRow("single upgrade of newest firmware")
        << "single latest"
        << QStringList { "Are you sure this device to update firmware?", "The firmware is latest version!" };
    QTest::newRow("single upgrade without a file")
        << "no file"
        << QStringList { "Are you sure this device to update firmware?",
               "No firmware files available for upgrade!\nPlease check correct firmware to upgrade." };
    QTest::newRow("batch upgrade without a file")
        << "batch no file"
        << QStringList { withTargets(QStringLiteral("Are you sure the devices to update firmware?"), 0,
                             { QStringLiteral("five: No firmware file for its model") }),
               "No firmware files available for upgrade!\nPlease check correct firmware to upgrade." };
    // Both upgrade questions are accepted by default; the readiness message then names the missing
    // first chain file.
    QTest::newRow("file not served")
        << "not served"
        << QStringList { withChainPlan("Are you sure this device to update firmware?", 100), ContinueQuestion,
               WebProcess::readinessMessage(WebProcess::FileMissing, ChainT1) };
    QTest::newRow("confirmation cancelled")
        << "cancel" << QStringList { "Are you sure to reboot the device?" };
    // The refusal text for an empty password comes from the form; the test takes it from what was
    // shown.
    QTest::newRow("bad password") << "bad password" << QStringList {};
}

void TestOperationsE2e::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, messages);
    QVERIFY(startSim());
    QVERIFY(scan());
    // With nothing ticked the window is in single mode, where the batch reboot button refuses.
    if (situation == QLatin1String("single")) {
        button("pushButton_reboot")->click();
    } else if (situation == QLatin1String("none ticked")) {
        // Ticking J3 twice leaves group mode on with nothing ticked.
        tick({ J3 });
        tick({ J3 });
        QVERIFY(m_window->settingWidget()->isGroupSetting());
        button("pushButton_update")->click();
    } else if (situation == QLatin1String("old firmware")) {
        // Every ticked device is on old firmware, so the whole batch is refused. In a mixed batch
        // such devices are only left out.
        tick({ J1, J2 });
        button("pushButton_reboot")->click();
    } else if (situation == QLatin1String("batch latest")) {
        tick({ J3, J4 });
        button("pushButton_update")->click();
    } else if (situation == QLatin1String("single latest")) {
        // The row's update button signal is emitted directly, without the context menu.
        emit m_window->tableView()->updateButtonClicked(J3);
    } else if (situation == QLatin1String("no file")) {
        // The URL holds J5's address from config().
        QVERIFY(triggerRowAction(J5, QStringLiteral("Update Firmware")));
        // The device's own page takes a file by hand.
        QCOMPARE(
            m_openedUrls, QList<QUrl> { QUrl(QStringLiteral("http://10.77.9.5/adm/upload_firmware.asp")) });
    } else if (situation == QLatin1String("batch no file")) {
        tick({ J5 });
        m_window->settingWidget()->setManagePassword(Password);
        button("pushButton_update")->click();
        // A batch opens no device page.
        QVERIFY(m_openedUrls.isEmpty());
    } else if (situation == QLatin1String("not served")) {
        // Catalogued, then gone: the server cannot hand it out, so no device is sent for it.
        QVERIFY(QFile::remove(m_window->firmwareManager()->firmwareDir().filePath(ChainT1)));
        QVERIFY(triggerRowAction(J1, QStringLiteral("Update Firmware")));
        // None is pending, so nothing was sent for J1.
        QCOMPARE(m_window->deviceList()->ap(J1)->pendingAction(), None);
    } else if (situation == QLatin1String("cancel")) {
        // The next dialog answer is 0, which cancels the reboot question.
        BaseDialog::setNextAnswer(0);
        QVERIFY(triggerRowAction(J3, QStringLiteral("Reboot Device")));
    } else if (situation == QLatin1String("bad password")) {
        // The form's own check refuses an empty password before any question.
        m_window->settingWidget()->setManagePassword(QString());
        m_window->deviceList()->ap(J3)->setPassword(QString());
        QVERIFY(triggerRowAction(J3, QStringLiteral("Reboot Device")));
        const QStringList shown = BaseDialog::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.contains(QStringLiteral("Are you sure to reboot the device?")));
        // The expected list becomes what was shown, so the final comparison only repeats it. The
        // checks that matter are the count of one and the absence of the question.
        messages = shown;
    }
    QCOMPARE(BaseDialog::shownMessages(), messages);
    QTest::qWait(300);
    QVERIFY(requests().isEmpty());
    // No version-1 upgrade notice went out either.
    QVERIFY(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify")).isEmpty());
    // No J device left Idle.
    for (MAC mac : { J1, J2, J3, J4, J5 })
        QCOMPARE(m_window->deviceList()->ap(mac)->status(), Idle);
}

// J1 is led through the transition files one upgrade at a time, then to the stable file.
void TestOperationsE2e::singleUpgradeWalksTheChain()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    // Each chain file, paired with the svn that J1 reports after it.
    const QList<QPair<QString, uint>> steps { { ChainT1, 200 }, { ChainT2, 300 }, { ChainStable, 400 } };
    int step = 0;
    for (const auto &[file, svn] : steps) {
        ++step;
        BaseDialog::clearShownMessages();
        m_window->settingWidget()->setManagePassword(Password);
        devices->ap(J1)->setPassword(Password);
        // Checked on every pass: the row offers the upgrade until J1 reaches 400.
        QVERIFY(m_window->tableModel()->hasUpdateButton(J1));
        // This step only: the later ones are not sent without the user's word.
        BaseDialog::setNextAnswer(1);
        // Answers are taken in the order queued: 1 accepts the upgrade question and 0 cancels the
        // continue question. The stable step asks only one question, so only the 1 is queued.
        if (step < 3)
            BaseDialog::setNextAnswer(0);
        QVERIFY(triggerRowAction(J1, QStringLiteral("Update Firmware")));
        QTRY_COMPARE(devices->ap(J1)->status(), Upgrading);
        // The plan shows while a transition step lies ahead, with the step sent now, and the
        // user is offered the rest of the chain; the last step is the stable file only.
        const QStringList asked = step < 3
            ? QStringList { withChainPlan("Are you sure this device to update firmware?", step * 100),
                  ContinueQuestion }
            : QStringList { QStringLiteral("Are you sure this device to update firmware?") };
        // Apply Success! follows the questions once J1 has answered.
        QTRY_COMPARE(BaseDialog::shownMessages(), asked + QStringList { QStringLiteral("Apply Success!") });
        // The latest request is this step's; the earlier ones stay in apsim's output.
        const QJsonObject request = requests().constLast();
        const QJsonObject body = request.value(QStringLiteral("json")).toObject();
        QCOMPARE(body.value(QStringLiteral("Action")).toString(), QStringLiteral("RemoteUpgradeFW"));
        // Url is the file under /firmwares/self/ on port 9001 of the web application, and magicid
        // is its MD5.
        QCOMPARE(
            body.value(QStringLiteral("Url")).toString(), QString(QStringLiteral("/firmwares/self/") + file));
        QCOMPARE(body.value(QStringLiteral("Port")).toString(), QStringLiteral("9001"));
        QCOMPARE(body.value(QStringLiteral("magicid")).toString(), md5Of(file));
        QVERIFY(!m_window->settingWidget()->isEnabled());
        // apsim's own upgrade record must be ok and carry the file's MD5.
        const QJsonObject upgrade = events(QStringLiteral("upgrade"), J1).constLast();
        QVERIFY2(upgrade.value(QStringLiteral("ok")).toBool(),
            qPrintable(upgrade.value(QStringLiteral("reason")).toString()));
        QCOMPARE(upgrade.value(QStringLiteral("md5")).toString(), md5Of(file));
        // step doubles as the count of back events so far, one per upgrade.
        QVERIFY(waitForEvent(QStringLiteral("back"), J1, step, SilentMs + 3000));
        QTRY_COMPARE_WITH_TIMEOUT(devices->ap(J1)->status(), Idle, TransitionMs + 2000);
        // A new scan reads the svn J1 reports now; scan also resets the passwords, which the next
        // pass sets again anyway.
        QVERIFY(scan());
        QCOMPARE(devices->ap(J1)->info().svn, svn);
    }
    // On the stable file the row offers no upgrade and a request is refused.
    QVERIFY(!m_window->tableModel()->hasUpdateButton(J1));
    BaseDialog::clearShownMessages();
    emit m_window->tableView()->updateButtonClicked(J1);
    QCOMPARE(BaseDialog::shownMessages(),
        (QStringList { "Are you sure this device to update firmware?", "The firmware is latest version!" }));
    // Three requests, one per step; the refused request added none.
    QCOMPARE(requests().size(), 3);
}

void TestOperationsE2e::singleVersion1Upgrade()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    // Waits for V1's identity with svn 900.
    QTRY_COMPARE(devices->ap(V1)->info().svn, 900u);
    // No password is asked of a version-1 device: even an empty one in the form does not stop it.
    m_window->settingWidget()->setManagePassword(QString());
    QVERIFY(triggerRowAction(V1, QStringLiteral("Update Firmware")));
    QVERIFY(!m_window->settingWidget()->isEnabled());
    QTRY_COMPARE(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify")).size(), 1);
    const QJsonObject notice
        = m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify")).first();
    // A single version-1 notice is port-first, with 9001: before the path; the batch notices in
    // batchUpgradeSharesRequests are colon-first.
    QCOMPARE(notice.value(QStringLiteral("form")).toString(), QStringLiteral("port-first"));
    QCOMPARE(notice.value(QStringLiteral("payload")).toString(),
        QString(QStringLiteral("9001:/firmwares/self/") + Stable203));
    // The UpgradeAck is the device's result.
    QTRY_COMPARE(devices->ap(V1)->status(), Upgrading);
    QCOMPARE(BaseDialog::shownMessages(),
        (QStringList { "Are you sure this device to update firmware?", "Apply Success!" }));
    QVERIFY(waitForEvent(QStringLiteral("upgrade"), V1, 1, 5000));
    const QJsonObject upgrade = events(QStringLiteral("upgrade"), V1).first();
    QVERIFY2(upgrade.value(QStringLiteral("ok")).toBool(),
        qPrintable(upgrade.value(QStringLiteral("reason")).toString()));
    QVERIFY(waitForEvent(QStringLiteral("back"), V1, 1, SilentMs + 3000));
    QTRY_COMPARE_WITH_TIMEOUT(devices->ap(V1)->status(), Idle, TransitionMs + 2000);
    QVERIFY(scan());
    // V1 now reports 950, the svn of the RQT203A file, so it counts as latest.
    QTRY_COMPARE(devices->ap(V1)->info().svn, 950u);
    QVERIFY(devices->isLatest(V1));
}

// J1 and J2 need the same file and share one request; J5 has none and is left out without a
// word; V1 and V2 get a notice each in the batch form.
void TestOperationsE2e::batchUpgradeSharesRequests()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    QTRY_COMPARE(devices->ap(V2)->info().csid, QStringLiteral("RQT203A"));
    QTRY_COMPARE(devices->ap(V3)->info().csid, QStringLiteral("RQT207A"));
    // Seven devices are ticked. J1, J2, V1 and V2 get an upgrade; J3 and V3 are on their newest
    // files and J5 has none.
    tick({ J2, J1, J5, V1, V2, J3, V3 });
    m_window->settingWidget()->setManagePassword(Password);
    BaseDialog::setNextAnswer(1);
    BaseDialog::setNextAnswer(0); // the first step only
    button("pushButton_update")->click();
    // Left-out lines come in the order J3, V3, J5, not in tick order; the plan is J1 and J2's
    // chain from svn 100.
    const QStringList asked { withTargets(withChainPlan("Are you sure the devices to update firmware?", 100),
                                  4,
                                  { QStringLiteral("three: The firmware is latest version!"),
                                      text(V3) + QStringLiteral(": The firmware is latest version!"),
                                      QStringLiteral("five: No firmware file for its model") }),
        ContinueQuestion };
    QCOMPARE(BaseDialog::shownMessages(), asked);

    OperationProgressPanel *panel = m_window->progressPanel();
    QTRY_VERIFY(panel->isVisible());
    // Maximum 4, for the four devices sent.
    QCOMPARE(panel->maximum(), 4);
    QVERIFY2(panel->text().startsWith(QStringLiteral("Upgrading: ")), qPrintable(panel->text()));
    QVERIFY(panel->text().endsWith(QStringLiteral(" of 4 done")));

    // One notice per version-1 device.
    QTRY_COMPARE(m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify")).size(), 2);
    for (const QJsonObject &notice :
        m_sim->linesWhere(QStringLiteral("kind"), QStringLiteral("upgrade-notify"))) {
        QCOMPARE(notice.value(QStringLiteral("form")).toString(), QStringLiteral("colon-first"));
        QCOMPARE(notice.value(QStringLiteral("payload")).toString(),
            QString(QStringLiteral(":9001/firmwares/self/") + Stable203));
    }
    // J1 and J2 share one request for the first chain file, listed J1 then J2.
    QTRY_COMPARE(requests().size(), 1);
    const QJsonObject request = requests().first();
    QCOMPARE(action(request), QStringLiteral("RemoteUpgradeFW"));
    QCOMPARE(macList(request), (QStringList { text(J1), text(J2) }));
    QCOMPARE(request.value(QStringLiteral("json")).toObject().value(QStringLiteral("Url")).toString(),
        QString(QStringLiteral("/firmwares/self/") + ChainT1));

    // Each of the four must report a good upgrade and come back.
    for (MAC mac : { J1, J2, V1, V2 }) {
        QVERIFY(waitForEvent(QStringLiteral("upgrade"), mac, 1, 5000));
        const QJsonObject upgrade = events(QStringLiteral("upgrade"), mac).first();
        QVERIFY2(upgrade.value(QStringLiteral("ok")).toBool(),
            qPrintable(upgrade.value(QStringLiteral("reason")).toString()));
        QVERIFY(waitForEvent(QStringLiteral("back"), mac, 1, SilentMs + 3000));
    }
    QCOMPARE(devices->ap(J5)->status(), Idle);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), TransitionMs + 3000);
    // One notice for the batch, once every device has answered; none per device.
    QCOMPARE(BaseDialog::shownMessages(), asked + QStringList { QStringLiteral("Apply Success!") });
    // V3 reported the newest firmware itself: it was left out, and the report says why.
    QCOMPARE(devices->ap(V3)->status(), Idle);
    // The operation log keeps a LeftOut entry for each skipped device, with the reason as its
    // result, in the same order as the question.
    QStringList leftOut;
    for (const OperationLog::Entry &line : m_window->operationLog()->entries()) {
        if (line.kind == OperationLog::LeftOut)
            leftOut << text(line.mac) + QLatin1Char(' ') + line.result;
    }
    QCOMPARE(leftOut,
        (QStringList { text(J3) + QStringLiteral(" The firmware is latest version!"),
            text(V3) + QStringLiteral(" The firmware is latest version!"),
            text(J5) + QStringLiteral(" No firmware file for its model") }));
    // J1 and J2 end on 200, the first step only, because the continue question was cancelled.
    QVERIFY(scan());
    QCOMPARE(devices->ap(J1)->info().svn, 200u);
    QCOMPARE(devices->ap(J2)->info().svn, 200u);
    QTRY_COMPARE(devices->ap(V1)->info().svn, 950u);
    QTRY_COMPARE(devices->ap(V2)->info().svn, 950u);
}

void TestOperationsE2e::quickSettings()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    BaseSettingWidget *form = m_window->settingWidget();

    // One device: the notice comes with its reply.
    clickCell(J3, 2);
    // Clicking column 2 loaded J3 into the form.
    QCOMPARE(form->apInfo().mac, J3);
    form->setManagePassword(Password);
    auto *nameEdit = form->findChild<QLineEdit *>(QStringLiteral("lineEditAPName"));
    // The old name is cleared and the new one typed key by key.
    nameEdit->clear();
    QTest::keyClicks(nameEdit, QStringLiteral("renamed"));
    BaseDialog::clearShownMessages();
    form->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
    // The record takes the new name at once, before any reply.
    QCOMPARE(devices->ap(J3)->info().name, QStringLiteral("renamed"));
    QTRY_COMPARE(BaseDialog::shownMessages().count(QStringLiteral("Apply Success!")), 1);
    QCOMPARE(requests().size(), 1);
    QCOMPARE(macList(requests().first()), QStringList { text(J3) });

    // A group: the notice comes once both have answered, and only once.
    tick({ J3, J4 });
    BaseDialog::clearShownMessages();
    // Built by hand and emitted with the group flag, in place of the form's apply button.
    QuickSettingsRequest group;
    group.password = Password;
    group.band2g.ssid = QStringLiteral("shared-net");
    emit form->confirmSetToAp(group, true);
    // The question names the device count and the one field that changes.
    QCOMPARE(BaseDialog::shownMessages(),
        QStringList { "Apply these settings to the selected devices?\nDevices to be set: 2\n\nSSID (2.4G): shared-net" });
    QTRY_COMPARE(BaseDialog::shownMessages(),
        (QStringList {
            "Apply these settings to the selected devices?\nDevices to be set: 2\n\nSSID (2.4G): shared-net",
            "Apply Success!" }));
    QTRY_COMPARE(requests().size(), 2);
    QCOMPARE(macList(requests().last()), (QStringList { text(J3), text(J4) }));
    // 500 ms later there are still two messages: the group success is not repeated per device.
    QTest::qWait(500);
    QCOMPARE(BaseDialog::shownMessages().size(), 2);

    // The rescan shows that J3 kept its new name and that both devices took the SSID.
    QVERIFY(scan());
    QCOMPARE(devices->ap(J3)->info().name, QStringLiteral("renamed"));
    QCOMPARE(devices->ap(J3)->info().ssid2g, QStringLiteral("shared-net"));
    QCOMPARE(devices->ap(J4)->info().ssid2g, QStringLiteral("shared-net"));
    QVERIFY(rowText(J3).contains(QStringLiteral("renamed")));
}

// A group SSID change through the form, as a user makes it: the confirmation says what will
// change on how many devices, and the devices keep their names and their wireless keys.
void TestOperationsE2e::groupSsidKeepsNamesAndKeys()
{
    QJsonObject withKeys = config();
    QJsonArray devices = withKeys.value(QStringLiteral("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices.at(i).toObject();
        if (device.value(QStringLiteral("mac")).toString() == text(J3)
            || device.value(QStringLiteral("mac")).toString() == text(J4)) {
            QJsonObject fields = device.value(QStringLiteral("fields")).toObject();
            const QString ip = device.value(QStringLiteral("ip")).toString();
            fields.insert(QStringLiteral("WlanKey2g"), QString(QStringLiteral("key-2g-") + ip));
            fields.insert(QStringLiteral("WlanKey5g"), QString(QStringLiteral("key-5g-") + ip));
            device.insert(QStringLiteral("fields"), fields);
            devices[i] = device;
        }
    }
    withKeys.insert(QStringLiteral("devices"), devices);
    QString error;
    // Started directly, because startSim takes only faults.
    QVERIFY2(m_sim->start(withKeys, {}, &error), qPrintable(error));
    QVERIFY(scan());
    DeviceList *list = m_window->deviceList();
    QCOMPARE(list->ap(J3)->info().key2g, QStringLiteral("key-2g-10.77.9.3"));

    BaseSettingWidget *form = m_window->settingWidget();
    tick({ J3, J4 });
    QVERIFY(form->isGroupSetting());
    form->setManagePassword(Password);
    QTest::keyClicks(
        form->findChild<QLineEdit *>(QStringLiteral("lineEditSSID2g")), QStringLiteral("group-net"));
    BaseDialog::clearShownMessages();
    form->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
    // The question first; the notice once every device has taken the settings.
    QTRY_COMPARE(BaseDialog::shownMessages(),
        (QStringList {
            QStringLiteral("Apply these settings to the selected devices?\nDevices to be set: 2\n\n"
                           "SSID (2.4G): group-net"),
            QStringLiteral("Apply Success!") }));
    QTRY_COMPARE(requests().size(), 1);
    const QJsonObject sent = requests().first().value(QStringLiteral("json")).toObject();
    QCOMPARE(macList(requests().first()), (QStringList { text(J3), text(J4) }));
    QCOMPARE(sent.value(QStringLiteral("Ssid2g")).toString(), QStringLiteral("group-net"));
    // The body holds the SSID but none of the fields that differ per device.
    for (const char *key : { "APName", "WlanKey2g", "WlanKey5g", "Ipaddr", "Channel2g", "Channel5g" })
        QVERIFY2(!sent.contains(QLatin1String(key)), key);

    // What the devices report afterwards: the new SSID, their own names and keys.
    QVERIFY(scan());
    for (MAC mac : { J3, J4 }) {
        const APInfo info = list->ap(mac)->info();
        QCOMPARE(info.ssid2g, QStringLiteral("group-net"));
        QCOMPARE(info.key2g, QStringLiteral("key-2g-") + info.ip);
        QCOMPARE(info.key5g, QStringLiteral("key-5g-") + info.ip);
        QCOMPARE(info.security2g, 2);
    }
    QCOMPARE(list->ap(J3)->info().name, QStringLiteral("three"));
    QCOMPARE(list->ap(J4)->info().name, QStringLiteral("four"));

    // Cancelling the confirmation sends nothing.
    tick({ J3 });
    // Unticking J3 leaves J4 ticked, so the form stays in group mode.
    QVERIFY(form->isGroupSetting());
    form->setManagePassword(Password);
    form->findChild<QLineEdit *>(QStringLiteral("lineEditSSID5g"))->setText(QStringLiteral("other"));
    // Cancels the confirmation.
    BaseDialog::setNextAnswer(0);
    form->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
    QTest::qWait(300);
    // Still only the one request from before.
    QCOMPARE(requests().size(), 1);
}

// A group setting every device refused (a wrong password): after the password is corrected,
// "Retry failed" sends the form's settings again to the failed devices, with the form's fields
// and mode as they were.
void TestOperationsE2e::retryOfSettingsKeepsTheForm()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    BaseSettingWidget *form = m_window->settingWidget();
    tick({ J3, J4 });
    QVERIFY(form->isGroupSetting());
    auto *ssid = form->findChild<QLineEdit *>(QStringLiteral("lineEditSSID2g"));
    ssid->setText(QStringLiteral("retry-net"));
    form->setManagePassword(QStringLiteral("wrong-pass"));
    // Both devices refuse wrong-pass, so both rows show Password error!.
    form->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
    QTRY_VERIFY(rowText(J3).contains(QStringLiteral("Password error!")));
    QTRY_VERIFY(rowText(J4).contains(QStringLiteral("Password error!")));
    QCOMPARE(requests().size(), 1);

    // One device is unticked meanwhile; the retry ticks exactly the failed ones again.
    tick({ J4 });
    form->setManagePassword(Password);
    // showOperationReport is invoked through the meta-object system, so it must stay invokable
    // under that name.
    QVERIFY(QMetaObject::invokeMethod(m_window, "showOperationReport"));
    QVERIFY(m_window->reportDialog());
    BaseDialog::clearShownMessages();
    // Retry sends to the failed devices and ticks J4 again.
    m_window->reportDialog()->findChild<QPushButton *>(QStringLiteral("pushButton_retry"))->click();
    QTRY_COMPARE(requests().size(), 2);
    QVERIFY(form->isGroupSetting());
    QCOMPARE(ssid->text(), QStringLiteral("retry-net"));
    QCOMPARE(form->managePassword(), Password);
    const QJsonObject sent = requests().last().value(QStringLiteral("json")).toObject();
    // Both MACs again, with the SSID typed before the failure.
    QCOMPARE(macList(requests().last()), (QStringList { text(J3), text(J4) }));
    QCOMPARE(sent.value(QStringLiteral("Ssid2g")).toString(), QStringLiteral("retry-net"));
    QVERIFY(BaseDialog::shownMessages().first().startsWith(QStringLiteral("Apply these settings")));
    // Both devices have answered the retry before the next request goes to one of them.
    QTRY_VERIFY(BaseDialog::shownMessages().contains(QStringLiteral("Apply Success!")));
    m_window->reportDialog()->close();
    QVERIFY(scan());
    // J4 took the retried settings.
    QCOMPARE(m_window->deviceList()->ap(J4)->info().ssid2g, QStringLiteral("retry-net"));

    // A single device: the form keeps showing it, with what was typed.
    clickCell(J3, 2);
    // Clicking column 2 switches the form to single mode on J3.
    QVERIFY(!form->isGroupSetting());
    ssid->setText(QStringLiteral("single-net"));
    form->setManagePassword(QStringLiteral("wrong-pass"));
    form->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
    QTRY_VERIFY(rowText(J3).contains(QStringLiteral("Password error!")));
    form->setManagePassword(Password);
    QVERIFY(QMetaObject::invokeMethod(m_window, "showOperationReport"));
    m_window->reportDialog()->findChild<QPushButton *>(QStringLiteral("pushButton_retry"))->click();
    // Four requests: two for the group, then the failed single request and its retry.
    QTRY_COMPARE(requests().size(), 4);
    QVERIFY(!form->isGroupSetting());
    // After the retry the form is still on J3 in single mode, with the typed SSID.
    QCOMPARE(form->apInfo().mac, J3);
    QCOMPARE(ssid->text(), QStringLiteral("single-net"));
    QCOMPARE(macList(requests().last()), QStringList { text(J3) });
}

void TestOperationsE2e::passwordChanges()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    BaseSettingWidget *form = m_window->settingWidget();
    clickCell(J3, 2);
    const QString newPassword = QStringLiteral("e2e-new-4417");
    // false means single mode. Every record, not only J3's, holds the new password as soon as it
    // is sent.
    emit form->modifyApPassword({ Password, newPassword }, false);
    for (MAC mac : { J1, J2, J3, J4, J5, A1, V1, V2, V3 })
        QCOMPARE(devices->ap(mac)->info().password, newPassword);
    QTRY_COMPARE(BaseDialog::shownMessages(), QStringList { "Apply Success!" });
    QVERIFY(!rowText(J3).contains(QStringLiteral("Password error!")));

    // A wrong old password: the row says so, J4 keeps the password it had, and since no device
    // took the new one, the form shows the earlier one again.
    clickCell(J4, 2);
    form->setManagePassword(newPassword);
    BaseDialog::clearShownMessages();
    // The old password given here is wrong for J4.
    emit form->modifyApPassword({ QStringLiteral("wrong-old"), QStringLiteral("e2e-other-1") }, false);
    // As the form does once it has sent the request.
    form->setManagePassword(QStringLiteral("e2e-other-1"));
    QTRY_VERIFY(rowText(J4).contains(QStringLiteral("Password error!")));
    // The form goes back to newPassword, the last one a device took.
    QTRY_COMPARE(form->managePassword(), newPassword);
    for (MAC mac : { J1, J2, J3, J4, J5, A1, V1, V2, V3 })
        QCOMPARE(devices->ap(mac)->info().password, newPassword);
    // A failed single password change shows no dialog; the row and the log carry the result.
    QVERIFY(BaseDialog::shownMessages().isEmpty());
    // The password change's own result, in the report.
    const QList<OperationLog::Entry> lines = m_window->operationLog()->entries();
    // Two log entries, one per change, in order.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).action, ModifyPassword);
    QCOMPARE(lines.at(0).result, QStringLiteral("Success"));
    QCOMPARE(lines.at(1).action, ModifyPassword);
    QCOMPARE(lines.at(1).result, QStringLiteral("Password error!"));

    // The device took the first change: the next scan answers to the new password.
    QVERIFY(scan());
    // scan reset everything to Password, so the new password is put back before the reboot.
    devices->setPasswordOfAll(newPassword);
    form->setManagePassword(newPassword);
    QVERIFY(triggerRowAction(J3, QStringLiteral("Reboot Device")));
    QTRY_COMPARE(devices->ap(J3)->status(), Rebooting);
}

// apsim drops every datagram after the scan: the request goes unanswered.
void TestOperationsE2e::droppedRepliesTimeOut()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    // The scan runs against a normal apsim; the restart with drop set leaves only the later reboot
    // unanswered.
    QVERIFY(m_sim->stop());
    delete m_sim;
    m_sim = new ApSimProcess(this);
    QVERIFY(startSim({ { QStringLiteral("drop"), 1 } }));
    DeviceList *devices = m_window->deviceList();
    QVERIFY(triggerRowAction(J3, QStringLiteral("Reboot Device")));
    // apsim logged the request, and J3 waits with RebootSystem pending.
    QVERIFY(m_sim->waitForLine(isRequest, 3000));
    QCOMPARE(devices->ap(J3)->pendingAction(), RebootSystem);
    QTRY_VERIFY(m_window->progressPanel()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(
        rowText(J3).contains(QStringLiteral("Operation timeout!")), ReplyTimeoutMs + 3000);
    // After the timeout nothing is pending, J3 is Idle, and it can be ticked again.
    QCOMPARE(devices->ap(J3)->pendingAction(), None);
    QCOMPARE(devices->ap(J3)->status(), Idle);
    m_window->tableModel()->setChecked(J3, true);
    QVERIFY(m_window->tableModel()->isChecked(J3));
    // Only the question was shown, with no success and no summary.
    QCOMPARE(BaseDialog::shownMessages(), QStringList { "Are you sure to reboot the device?" });
    QTRY_VERIFY(!m_window->progressPanel()->isVisible());
}

void TestOperationsE2e::batchSummaryNamesTheFailures_data()
{
    QTest::addColumn<int>("operation"); // -1: upgrade
    QTest::addColumn<QString>("summary");
    // 0 of 2 applied, both with the same error.
    QTest::newRow("reboot") << int(Reboot) << "Applied to 0 of 2 devices; 2 Password error!";
    QTest::newRow("group setting") << int(Settings) << "Applied to 0 of 2 devices; 2 Password error!";
    QTest::newRow("group password change")
        << int(PasswordChange) << "Applied to 0 of 2 devices; 2 Password error!";
    QTest::newRow("upgrade") << -1 << "Applied to 0 of 2 devices; 2 Password error!";
}

// Every device refuses the password: no "Apply Success!", but once all have answered one
// summary, and the way to the report.
void TestOperationsE2e::batchSummaryNamesTheFailures()
{
    QFETCH(int, operation);
    QFETCH(QString, summary);
    QVERIFY(startSim());
    QVERIFY(scan());
    const QString wrong = QStringLiteral("not-the-password");
    BaseSettingWidget *form = m_window->settingWidget();
    // An upgrade needs devices that have one, J1 and J2; the other operations use J3 and J4.
    const QList<MAC> devices = operation == -1 ? QList<MAC> { J1, J2 } : QList<MAC> { J3, J4 };
    for (MAC mac : devices)
        clickCell(mac, 1);
    form->setManagePassword(wrong);
    BaseDialog::setNextAnswer(1); // the question
    if (operation == -1)
        BaseDialog::setNextAnswer(0); // the first step only
    BaseDialog::setNextAnswer(1); // open the report
    switch (operation) {
    case Reboot:
        button("pushButton_reboot")->click();
        break;
    case Settings: {
        QuickSettingsRequest request;
        request.password = wrong;
        request.band2g.ssid = QStringLiteral("never");
        emit form->confirmSetToAp(request, true);
        break;
    }
    case PasswordChange:
        emit form->modifyApPassword({ wrong, QStringLiteral("never-taken") }, true);
        break;
    default:
        button("pushButton_update")->click();
        break;
    }
    // The summary is followed by the offer to open the report, which the last queued answer of 1
    // accepts.
    const QString shown = summary + QStringLiteral("\n\nOpen the report to see each device?");
    QTRY_VERIFY_WITH_TIMEOUT(BaseDialog::shownMessages().contains(shown), ReplyTimeoutMs + 3000);
    QVERIFY(!BaseDialog::shownMessages().contains(QStringLiteral("Apply Success!")));
    // The report dialog is found as a child of the window.
    auto *report = m_window->findChild<OperationReportDialog *>();
    QVERIFY(report);
    QTRY_VERIFY(report->isVisible());
    const QList<OperationLog::Entry> lines = m_window->operationLog()->entries();
    QCOMPARE(lines.size(), 2);
    for (const OperationLog::Entry &line : lines) {
        QVERIFY(devices.contains(line.mac));
        QCOMPARE(line.result, QStringLiteral("Password error!"));
    }
    QTest::qWait(300);
    // Still shown once after 300 ms.
    QCOMPARE(BaseDialog::shownMessages().count(shown), 1);
    report->close();
}

// Every reply comes after the reply wait: the time-outs give way to the successes in the rows,
// the progress line and the report.
void TestOperationsE2e::lateRepliesReplaceTimeouts()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    QVERIFY(m_sim->stop());
    delete m_sim;
    m_sim = new ApSimProcess(this);
    // Every reply comes 2400 ms after its request, 900 ms past the 1500 ms reply wait.
    QVERIFY(startSim({ { QStringLiteral("delayMs"), ReplyTimeoutMs + 900 } }));
    DeviceList *devices = m_window->deviceList();
    tick({ J3, J4 });
    m_window->settingWidget()->setManagePassword(Password);
    button("pushButton_reboot")->click();
    // The timeout shows first.
    QTRY_VERIFY_WITH_TIMEOUT(
        rowText(J3).contains(QStringLiteral("Operation timeout!")), ReplyTimeoutMs + 2000);
    OperationProgressPanel *panel = m_window->progressPanel();
    // Then the late replies arrive and put both devices in Rebooting.
    QTRY_COMPARE_WITH_TIMEOUT(devices->ap(J3)->status(), Rebooting, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(devices->ap(J4)->status(), Rebooting, 3000);
    QTRY_VERIFY(!rowText(J3).contains(QStringLiteral("Operation timeout!")));
    QVERIFY(!rowText(J4).contains(QStringLiteral("Operation timeout!")));
    // Both count as rebooting again, none as failed.
    QTRY_COMPARE(panel->text(), QStringLiteral("Rebooting: 0 of 2 done"));
    // Besides the progress line reading 0 of 2 done, the log holds two entries, both Success and
    // none failed.
    const QList<OperationLog::Entry> lines = m_window->operationLog()->entries();
    QCOMPARE(lines.size(), 2);
    for (const OperationLog::Entry &line : lines) {
        QCOMPARE(line.result, QStringLiteral("Success"));
        QVERIFY(!line.failed);
    }
    QVERIFY(m_window->operationLog()->failedDevices(1).isEmpty());
}

// The user chose to go on to the stable firmware: each later step goes out once the device is
// back and verified on the step before, with no further question or notice, and the window's
// mode stays as the user left it.
void TestOperationsE2e::singleUpgradeContinuesToStable()
{
    QVERIFY(startSim());
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    BaseSettingWidget *form = m_window->settingWidget();
    // The default answer 1 accepts both questions, so J1 goes on to the stable file.
    QVERIFY(triggerRowAction(J1, QStringLiteral("Update Firmware")));
    QCOMPARE(BaseDialog::shownMessages(),
        (QStringList {
            withChainPlan("Are you sure this device to update firmware?", 100), ContinueQuestion }));
    QTRY_COMPARE(requests().size(), 1);
    // The verifier now carries J1 on toward the stable file.
    QVERIFY(m_window->upgradeVerifier()->continuesToStable(J1));

    // Three returns, each bounded by the silence, the transition, two collects and 4 s: 3 × (1200
    // + 2500 + 2400 + 4000) = 30300 ms.
    QVERIFY(
        waitForEvent(QStringLiteral("back"), J1, 3, 3 * (SilentMs + TransitionMs + 2 * CollectMs + 4000)));
    QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 3, 5000);
    QStringList urls;
    for (const QJsonObject &request : requests()) {
        QCOMPARE(macList(request), QStringList { text(J1) });
        urls << request.value(QStringLiteral("json")).toObject().value(QStringLiteral("Url")).toString();
    }
    // One file per step, each sent to J1 alone.
    QCOMPARE(urls,
        (QStringList { QStringLiteral("/firmwares/self/") + ChainT1,
            QStringLiteral("/firmwares/self/") + ChainT2,
            QStringLiteral("/firmwares/self/") + ChainStable }));
    // Each step followed the check of the one before.
    QStringList report;
    for (const OperationLog::Entry &line : m_window->operationLog()->entries())
        report << line.result;
    // The last step's check finishes after the third back.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->upgradeVerifier()->verdict(J1), UpgradeVerifier::Upgraded,
        TransitionMs + 2 * CollectMs + 5000);
    report.clear();
    for (const OperationLog::Entry &line : m_window->operationLog()->entries())
        report << line.result;
    // Each Success is followed by the verification of the svn reached.
    QCOMPARE(report,
        (QStringList { "Success", "Upgraded to svn 200", "Success", "Upgraded to svn 300", "Success",
            "Upgraded to svn 400" }));
    QCOMPARE(devices->ap(J1)->info().svn, 400u);
    // The chain is done, so the verifier no longer continues J1.
    QVERIFY(!m_window->upgradeVerifier()->continuesToStable(J1));
    // Only the first step asked and told; the window stayed in single mode.
    QCOMPARE(BaseDialog::shownMessages(),
        (QStringList { withChainPlan("Are you sure this device to update firmware?", 100), ContinueQuestion,
            QStringLiteral("Apply Success!") }));
    QVERIFY(!m_window->operations()->isBatchMode());
    QVERIFY(!form->isGroupSetting());
}

// A full QApplication, because the window needs widgets.
int main(int argc, char *argv[])
{
    return norvex::regist::testing::runInNamespaces<QApplication, TestOperationsE2e>(argc, argv, 12);
}

#include "tst_operations.moc"
