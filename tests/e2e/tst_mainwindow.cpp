// The real main window (offscreen) against simulated access points in network namespaces of
// its own: scanning, the table it fills, automatic rescans, the refusals before a scan, what
// row clicks load into the quick-settings form, and a group setting made as a screen reader
// makes it.
#include "ap.h"
#include "apsimprocess.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "mainwidget.h"
#include "netnsharness.h"
#include "netnstest.h"
#include "networkinterfacesmanager.h"
#include "resourceinit.h"
#include "scancycle.h"
#include "simdevices.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using namespace norvex::regist;
using namespace norvex::regist::e2e;
using norvex::regist::apsim::ApSimProcess;
using norvex::regist::apsim::NetnsHarness;

namespace {

const QString Password = QStringLiteral("e2e-win-5521");
const MAC J1 = 0x021000000001, J2 = 0x021000000002, J3 = 0x021000000003;
const MAC A1 = 0x022000000001;
const MAC V1 = 0x023000000001, V2 = 0x023000000002;
constexpr int CollectMs = 1500;
constexpr int QuietMs = 2500;

QJsonObject config(const QJsonArray &devices)
{
    return { { QStringLiteral("seed"), 11 },
        { QStringLiteral("defaults"),
            QJsonObject {
                { QStringLiteral("password"), Password }, { QStringLiteral("silentMs"), QuietMs } } },
        { QStringLiteral("devices"), devices } };
}

// Three answering JSON devices (J3 on channel 0 with 5 GHz 44), one announcing device and two
// version-1 devices.
QJsonArray standardDevices()
{
    QJsonArray devices;
    devices.append(device(QStringLiteral("json"), J1, QStringLiteral("10.77.9.1"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("lobby") },
                { QStringLiteral("Channel2g"), QStringLiteral("6") },
                { QStringLiteral("Ssid5g"), QJsonValue::Null },
                { QStringLiteral("WlanKey5g"), QJsonValue::Null },
                { QStringLiteral("Channel5g"), QJsonValue::Null } } } }));
    devices.append(device(QStringLiteral("json"), J2, QStringLiteral("10.77.9.2"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("hall") } } } }));
    devices.append(device(QStringLiteral("json"), J3, QStringLiteral("10.77.9.3"),
        { { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("APName"), QStringLiteral("yard") },
                { QStringLiteral("Channel2g"), QStringLiteral("0") },
                { QStringLiteral("Channel5g"), QStringLiteral("44") } } } }));
    devices.append(device(QStringLiteral("announce"), A1, QStringLiteral("10.77.9.11")));
    devices.append(device(QStringLiteral("v1"), V1, NetnsHarness::version1Address(0),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 900 } }));
    devices.append(device(QStringLiteral("v1"), V2, NetnsHarness::version1Address(1),
        { { QStringLiteral("csid"), QStringLiteral("RQT203A") }, { QStringLiteral("svn"), 901 } }));
    return devices;
}

int rowOfMac(const DeviceTableView *table, MAC mac)
{
    return table->rowOf(mac);
}

// The text a cell of the table shows.
QString cell(const DeviceTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

int rowCount(const DeviceTableView *table)
{
    return table->model()->rowCount();
}

// The interfaces under root a screen reader offers (visible ones, below visible parents) with
// this role and, unless it is null, this name.
QList<QAccessibleInterface *> accessibleControls(
    QAccessibleInterface *root, QAccessible::Role role, const QString &name = QString())
{
    QList<QAccessibleInterface *> found;
    if (!root || root->state().invisible)
        return found;
    if (root->role() == role && (name.isNull() || root->text(QAccessible::Name) == name))
        found << root;
    for (int i = 0; i < root->childCount(); ++i)
        found += accessibleControls(root->child(i), role, name);
    return found;
}

// The one control under root with this role and name, or null when there is none or several.
QAccessibleInterface *accessibleControl(
    QAccessibleInterface *root, QAccessible::Role role, const QString &name)
{
    const QList<QAccessibleInterface *> found = accessibleControls(root, role, name);
    if (found.size() != 1)
        qWarning(
            "%d visible controls of role %d named \"%s\"", int(found.size()), int(role), qPrintable(name));
    return found.size() == 1 ? found.first() : nullptr;
}

// The one visible control of this role a label of this text labels.
QAccessibleInterface *accessibleLabelled(
    QAccessibleInterface *root, QAccessible::Role role, const QString &label)
{
    QList<QAccessibleInterface *> found;
    for (QAccessibleInterface *control : accessibleControls(root, role)) {
        const auto relations = control->relations(QAccessible::Label);
        for (const auto &relation : relations) {
            if (relation.first->text(QAccessible::Name) == label)
                found << control;
        }
    }
    return found.size() == 1 ? found.first() : nullptr;
}

// Fills a field as assistive technology does: through its editable-text interface, replacing
// whatever it held.
bool fillAccessible(QAccessibleInterface *field, const QString &value)
{
    if (!field || !field->textInterface() || !field->editableTextInterface())
        return false;
    field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), value);
    return field->textInterface()->characterCount() == value.size();
}

bool runIp(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

} // namespace

class TestMainWindowE2e : public QObject
{
    Q_OBJECT

private:
    bool startSim(const QJsonArray &devices);
    // Clicks "Scan Devices" and waits for the collect pass.
    bool scan();
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }
    void clickCell(int row, int column);

    ApSimProcess *m_sim = nullptr;
    MainWidget *m_window = nullptr;
    QTemporaryDir m_appDir;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanListsBothProtocols();
    void f5ScansWithACountdown();
    void version1RowsGetTheirCsid();
    void clicksLoadTheForm();
    void tableThroughAccessibility();
    void groupSettingThroughAccessibility();
    void keyboardMovesTheForm();
    void rowToolTipsShow();
    void scanWithoutAnswersLeavesEmptyTable();
    void automaticRescanKeepsStateAndDropsVanished();
    void twoAdaptersRefuseTheScan();
    void missingAdapterRefusesTheScan();
};

bool TestMainWindowE2e::startSim(const QJsonArray &devices)
{
    QString error;
    if (!m_sim->start(config(devices), {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

bool TestMainWindowE2e::scan()
{
    QSignalSpy collected(m_window->scanCycle(), &ScanCycle::collected);
    button("pushButton_scan")->click();
    return collected.wait(CollectMs + 3000);
}

void TestMainWindowE2e::clickCell(int row, int column)
{
    DeviceTableView *table = m_window->tableView();
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestMainWindowE2e::initTestCase()
{
    TAVRINEL_REQUIRE_NETNS();
    QVERIFY(m_appDir.isValid());
    QStandardPaths::setTestModeEnabled(true);
    initResources();
}

void TestMainWindowE2e::init()
{
    BaseDialog::clearAnswers();
    BaseDialog::setDefaultAnswer(1);
    BaseDialog::clearShownMessages();
    m_sim = new ApSimProcess(this);
    // A screen reader listens before the window is built, as it does when the user starts the tool.
    if (QTest::currentTestFunction() == QLatin1String("groupSettingThroughAccessibility")) {
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
    }
    m_window = new MainWidget;
    m_window->firmwareManager()->setApplicationDir(m_appDir.path());
    m_window->scanCycle()->setCollectIntervalMs(CollectMs);
    m_window->resize(1100, 700);
    m_window->show();
    // The adapter watch finds the namespace's adapter, and the sockets settle on it.
    QTRY_VERIFY(m_window->networkManager()->currentInterface().isValid());
    QTest::qWait(1300);
}

void TestMainWindowE2e::cleanup()
{
    m_window->close();
    delete m_window;
    m_window = nullptr;
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(false);
    const bool started = !m_sim->lines().isEmpty();
    const bool clean = m_sim->stop();
    if (QTest::currentTestFailed() || (started && !clean))
        qWarning("apsim output:\n%s", qPrintable(m_sim->output()));
    delete m_sim;
    m_sim = nullptr;
    QVERIFY2(!started || clean, "apsim did not end cleanly");
}

void TestMainWindowE2e::scanListsBothProtocols()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceTableView *table = m_window->tableView();
    QCOMPARE(rowCount(table), 6);
    // JSON devices first, in MAC order, then the version-1 devices.
    const MAC order[] = { J1, J2, J3, A1, V1, V2 };
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(cell(table, row, 4), text(order[row]));
        QCOMPARE(cell(table, row, 0), QString::number(row + 1));
    }
    QCOMPARE(cell(table, 0, 2), QStringLiteral("lobby"));
    QCOMPARE(cell(table, 0, 3), QStringLiteral("10.77.9.1"));
    QCOMPARE(cell(table, 0, 5), QStringLiteral("6"));
    QCOMPARE(cell(table, 2, 5), QStringLiteral("Auto/44"));
    QCOMPARE(cell(table, 4, 3), NetnsHarness::version1Address(0));
    // Version-1 rows have no reboot or restore; they offer the update.
    QVERIFY(!m_window->deviceList()->ap(V1)->info().jsonProtocol);
    QVERIFY(!m_window->tableModel()->acceptsRebootAndRestore(V1));
    QVERIFY(m_window->tableModel()->hasUpdateButton(V1));
    QVERIFY(m_window->deviceList()->ap(J1)->info().jsonProtocol);

    // The buttons and the form are usable again, and the form shows the first row's device.
    QVERIFY(button("pushButton_scan")->isEnabled());
    QVERIFY(button("pushButton_reboot")->isEnabled());
    QCOMPARE(m_window->settingWidget()->apInfo().mac, J1);
    QVERIFY(!m_window->settingWidget()->isGroupSetting());
    QVERIFY(BaseDialog::shownMessages().isEmpty());

    // The line under the table tells what the scan sent and heard: one round (the collect
    // period is too short for a repeat), four JSON devices answering it.
    const auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_scanStatus"));
    QVERIFY(status);
    QVERIFY2(status->text().contains(QStringLiteral("JSON 1 sent, 4 received")), qPrintable(status->text()));
    QVERIFY2(status->text().contains(QStringLiteral("0 malformed dropped")), qPrintable(status->text()));
}

// F5 starts the scan as the button does; the line under the table counts down while the
// answers come in, then says how many devices were found.
void TestMainWindowE2e::f5ScansWithACountdown()
{
    QVERIFY(startSim(standardDevices()));
    m_window->scanCycle()->setCollectIntervalMs(2500);
    const auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_scanStatus"));
    QVERIFY(status);
    QSignalSpy collected(m_window->scanCycle(), &ScanCycle::collected);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_F5);
    QVERIFY(m_window->scanCycle()->isCollecting());
    QCOMPARE(status->text(), QStringLiteral("Scanning… 3 s left"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Scanning… 1 s left"), 2500);
    QVERIFY(collected.wait(3000));
    // The simulated devices answer within the collect period.
    const int found = m_window->deviceList()->count();
    QVERIFY2(found >= 5, qPrintable(QString::number(found)));
    QVERIFY2(status->text().startsWith(QStringLiteral("Devices found: %1; Last scan ").arg(found)),
        qPrintable(status->text()));

    // The line never widens the window: a narrow window elides it.
    const int wide = status->fontMetrics().horizontalAdvance(status->text());
    m_window->resize(m_window->minimumSize());
    QCoreApplication::processEvents();
    QVERIFY2(status->width() < wide, qPrintable(QStringLiteral("%1 %2").arg(status->width()).arg(wide)));
    QCOMPARE(m_window->size(), m_window->minimumSize());
}

void TestMainWindowE2e::version1RowsGetTheirCsid()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    QTRY_COMPARE(devices->ap(V1)->info().csid, QStringLiteral("RQT203A"));
    QTRY_COMPARE(devices->ap(V2)->info().svn, 901u);
    QCOMPARE(devices->ap(V1)->info().svn, 900u);
}

void TestMainWindowE2e::clicksLoadTheForm()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceTableView *table = m_window->tableView();
    BaseSettingWidget *form = m_window->settingWidget();
    m_window->deviceList()->ap(J2)->setPassword(QStringLiteral("j2-stored"));

    clickCell(rowOfMac(table, J2), 2);
    QCOMPARE(form->apInfo().mac, J2);
    QVERIFY(!form->isGroupSetting());
    QVERIFY(form->isEnabled());

    // A version-1 device has no settings the form could show: cleared and disabled.
    clickCell(rowOfMac(table, V1), 4);
    QCOMPARE(form->apInfo().mac, APInfo().mac);
    QVERIFY(!form->isEnabled());

    // The tick column switches to group mode with the clicked device's stored password.
    clickCell(rowOfMac(table, J2), 1);
    QVERIFY(form->isGroupSetting());
    QCOMPARE(form->managePassword(), QStringLiteral("j2-stored"));
    QVERIFY(m_window->tableModel()->isChecked(J2));
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);

    // Sorting by IP (as numbers) descending, then a click still loads the clicked row's device.
    table->horizontalHeader()->sectionClicked(3);
    QCOMPARE(cell(table, 0, 4), text(V1));
    table->horizontalHeader()->sectionClicked(3);
    QCOMPARE(cell(table, 0, 4), text(A1)); // 10.77.9.11 after 10.77.9.3
    QCOMPARE(cell(table, 0, 0), QStringLiteral("1"));
    clickCell(0, 2);
    QCOMPARE(form->apInfo().mac, A1);

    // Check All ticks every row, a second click unticks them.
    checkAll->click();
    QCOMPARE(checkAll->checkState(), Qt::Checked);
    for (MAC mac : { J1, J2, J3, A1, V1, V2 })
        QVERIFY(m_window->tableModel()->isChecked(mac));
    checkAll->click();
    QCOMPARE(checkAll->checkState(), Qt::Unchecked);
}

// As a screen reader sees the table: "Check All" toggled by its accessibility action ticks the
// rows (not just the box), and every tick box is named after its device.
void TestMainWindowE2e::tableThroughAccessibility()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceTableModel *devices = m_window->tableModel();
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    const QList<MAC> all { J1, J2, J3, A1, V1, V2 };
    auto ticked = [&] {
        int count = 0;
        for (MAC mac : all)
            count += devices->isChecked(mac) ? 1 : 0;
        return count;
    };

    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(checkAll);
    QVERIFY(box && box->actionInterface());
    QVERIFY(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(checkAll->checkState(), Qt::Checked);
    QVERIFY(box->state().checked);
    QCOMPARE(ticked(), all.size());
    QVERIFY(m_window->settingWidget()->isGroupSetting());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(checkAll->checkState(), Qt::Unchecked);
    QCOMPARE(ticked(), 0);

    // The keyboard does the same.
    QTest::keyClick(checkAll, Qt::Key_Space);
    QCOMPARE(checkAll->checkState(), Qt::Checked);
    QCOMPARE(ticked(), all.size());

    // After a new scan one click on the box ticks every row.
    QVERIFY(scan());
    QCOMPARE(checkAll->checkState(), Qt::Unchecked);
    QCOMPARE(ticked(), 0);
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(checkAll->checkState(), Qt::Checked);
    QCOMPARE(ticked(), all.size());

    // The tick boxes are named "Select <AP name or MAC>" and say whether they are ticked.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(m_window->tableView());
    QVERIFY(table && table->tableInterface());
    QAccessibleTableInterface *grid = table->tableInterface();
    QCOMPARE(grid->rowCount(), all.size());
    for (MAC mac : all) {
        const int row = m_window->tableView()->rowOf(mac);
        const QString name = m_window->deviceList()->ap(mac)->info().name;
        QAccessibleInterface *cell = grid->cellAt(row, 1);
        QVERIFY(cell);
        QCOMPARE(
            cell->text(QAccessible::Name), QStringLiteral("Select ") + (name.isEmpty() ? text(mac) : name));
        QVERIFY(cell->state().checkable);
        QVERIFY(cell->state().checked);
    }
    QCOMPARE(grid->cellAt(m_window->tableView()->rowOf(J1), 1)->text(QAccessible::Name),
        QStringLiteral("Select lobby"));
}

// A screen reader's user sets one 2.4 GHz SSID on every listed device: each control is found by
// its role and name in the window's accessibility tree and worked only through the interfaces
// assistive technology uses (actions and editable text), never through the widgets.
void TestMainWindowE2e::groupSettingThroughAccessibility()
{
    QVERIFY(QAccessible::isActive());
    // Settings go only to devices known to run the newest firmware: the JSON devices run the
    // stable firmware of a catalogue in a folder of this test's own.
    const QString csid = QStringLiteral("RQT205A");
    QJsonArray devices = standardDevices();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices.at(i).toObject();
        if (device.value(QStringLiteral("kind")).toString() != QStringLiteral("v1")) {
            device.insert(QStringLiteral("csid"), csid);
            device.insert(QStringLiteral("svn"), 500);
            devices[i] = device;
        }
    }
    QTemporaryDir appDir;
    QVERIFY(appDir.isValid());
    m_window->firmwareManager()->setApplicationDir(appDir.path());
    const QDir firmware = m_window->firmwareManager()->firmwareDir();
    QVERIFY(QDir().mkpath(firmware.path()));
    const QString stable = QStringLiteral("X_%1_a_b_c_d_e_V1.0.500_f_g_Stable.web").arg(csid);
    QFile file(firmware.filePath(stable));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(stable.toUtf8() + QByteArrayLiteral("\n")).repeated(700));
    file.close();
    m_window->firmwareManager()->refresh();
    QVERIFY(startSim(devices));
    QVERIFY(scan());
    const QList<MAC> all { J1, J2, J3, A1, V1, V2 };
    // The devices that take it: the answering JSON devices. The announcing one tells no
    // firmware, so it is not known to run the newest, and the version-1 ones take no settings.
    const QList<MAC> json { J1, J2, J3 };
    const QString ssid = QStringLiteral("reader-net");
    QMap<MAC, QString> names;
    for (MAC mac : json)
        names.insert(mac, m_window->deviceList()->ap(mac)->info().name);
    QCOMPARE(names.value(J1), QStringLiteral("lobby"));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window);
    QVERIFY(window);

    // "Check All" ticks every row, as the rows' own tick boxes tell, and the form turns to the group.
    QAccessibleInterface *checkAll
        = accessibleControl(window, QAccessible::CheckBox, QStringLiteral("Check All"));
    QVERIFY(checkAll && checkAll->actionInterface());
    QVERIFY(!checkAll->state().checked);
    checkAll->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(checkAll->state().checked);
    const QList<QAccessibleInterface *> tables = accessibleControls(window, QAccessible::Table);
    QCOMPARE(tables.size(), 1);
    QAccessibleTableInterface *grid = tables.first()->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), all.size());
    for (int row = 0; row < grid->rowCount(); ++row) {
        QAccessibleInterface *tick = grid->cellAt(row, 1);
        QVERIFY(tick);
        QVERIFY2(tick->state().checked, qPrintable(tick->text(QAccessible::Name)));
    }
    for (MAC mac : all)
        QVERIFY(m_window->tableModel()->isChecked(mac));
    QVERIFY(m_window->settingWidget()->isGroupSetting());

    // The band list shows 2.4G, so the one SSID field offered is the 2.4 GHz one.
    QAccessibleInterface *band
        = accessibleLabelled(window, QAccessible::ComboBox, QStringLiteral("Wireless Settings"));
    QVERIFY(band);
    QCOMPARE(band->text(QAccessible::Value), QStringLiteral("2.4G"));
    QAccessibleInterface *ssidField
        = accessibleControl(window, QAccessible::EditableText, QStringLiteral("SSID"));
    QVERIFY(ssidField);
    QVERIFY(ssidField->state().editable && !ssidField->state().readOnly);
    QVERIFY(fillAccessible(ssidField, ssid));
    QCOMPARE(ssidField->textInterface()->text(0, ssidField->textInterface()->characterCount()), ssid);
    QAccessibleInterface *password
        = accessibleControl(window, QAccessible::EditableText, QStringLiteral("Password Certification"));
    QVERIFY(password);
    QVERIFY(password->state().passwordEdit);
    QVERIFY(fillAccessible(password, Password));

    // "Apply", and yes to the question.
    QAccessibleInterface *apply = accessibleControl(window, QAccessible::Button, QStringLiteral("Apply"));
    QVERIFY(apply && apply->actionInterface());
    QVERIFY(apply->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    BaseDialog::clearShownMessages();
    BaseDialog::setNextAnswer(1);
    apply->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    const QString question
        = QStringLiteral("Apply these settings to the selected devices?\nDevices to be set: %1\n\n"
                         "SSID (2.4G): %2")
              .arg(json.size())
              .arg(ssid);
    QTRY_VERIFY2(BaseDialog::shownMessages() == (QStringList { question, QStringLiteral("Apply Success!") }),
        qPrintable(BaseDialog::shownMessages().join(QStringLiteral("\n---\n"))));

    // One request to the JSON devices, with the typed password and SSID and nothing else that
    // would change them.
    QVector<QJsonObject> sent;
    for (const QJsonObject &line : m_sim->lines()) {
        if (line.value(QStringLiteral("kind")).toString() == QStringLiteral("request")
            && !line.value(QStringLiteral("json"))
                    .toObject()
                    .value(QStringLiteral("Action"))
                    .toString()
                    .isEmpty())
            sent << line.value(QStringLiteral("json")).toObject();
    }
    QCOMPARE(sent.size(), 1);
    QStringList macs;
    for (const QJsonValue &mac : sent.first().value(QStringLiteral("APMACLIST")).toArray())
        macs << mac.toString();
    QStringList expected;
    for (MAC mac : json)
        expected << text(mac);
    QCOMPARE(macs, expected);
    QCOMPARE(sent.first().value(QStringLiteral("AuthPassword")).toString(), hashed(Password));
    QCOMPARE(sent.first().value(QStringLiteral("Ssid2g")).toString(), ssid);
    for (const char *key : { "APName", "Ssid5g", "WlanKey2g", "Ipaddr" })
        QVERIFY2(!sent.first().contains(QLatin1String(key)), key);

    // What the devices report on the next scan: the new SSID under their own names.
    QVERIFY(scan());
    for (MAC mac : json) {
        const APInfo info = m_window->deviceList()->ap(mac)->info();
        QCOMPARE(info.ssid2g, ssid);
        QCOMPARE(info.name, names.value(mac));
    }
}

// The form follows the current row however it moves, the arrow keys included.
void TestMainWindowE2e::keyboardMovesTheForm()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceTableView *table = m_window->tableView();
    BaseSettingWidget *form = m_window->settingWidget();
    clickCell(rowOfMac(table, J1), 2);
    QCOMPARE(form->apInfo().mac, J1);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), rowOfMac(table, J2));
    QCOMPARE(form->apInfo().mac, J2);
    QVERIFY(!form->isGroupSetting());
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(form->apInfo().mac, A1);
    // A version-1 row: the form is cleared and disabled, as for a click.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(form->apInfo().mac, APInfo().mac);
    QVERIFY(!form->isEnabled());
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(form->apInfo().mac, A1);
    // Sorting moves the rows, not the form.
    table->horizontalHeader()->sectionClicked(2); // by name
    QCOMPARE(form->apInfo().mac, A1);
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    const MAC last = table->macAt(rowCount(table) - 1);
    QCOMPARE(table->currentIndex().row(), rowCount(table) - 1);
    if (m_window->deviceList()->ap(last)->info().jsonProtocol)
        QCOMPARE(form->apInfo().mac, last);
    else
        QCOMPARE(form->apInfo().mac, APInfo().mac);
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(table->currentIndex().row(), 0);
    QCOMPARE(
        form->apInfo().mac, table->macAt(0) == V1 || table->macAt(0) == V2 ? APInfo().mac : table->macAt(0));
}

// Tooltips of the rows show when the mouse rests on them.
void TestMainWindowE2e::rowToolTipsShow()
{
    QVERIFY(startSim(standardDevices()));
    QVERIFY(scan());
    DeviceTableView *table = m_window->tableView();
    auto hover = [&](MAC mac, int column) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
            return QStringLiteral("<a tooltip stays>");
        const QRect cell = table->visualRect(table->model()->index(rowOfMac(table, mac), column));
        const QPoint at = table->viewport()->mapTo(m_window, cell.center());
        QTest::mouseMove(m_window->windowHandle(), at - QPoint(1, 0));
        QTest::mouseMove(m_window->windowHandle(), at);
        return QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000) ? QToolTip::text() : QString();
    };
    QCOMPARE(hover(J1, 3), QStringLiteral("Open http://10.77.9.1 in the web browser"));
    QCOMPARE(hover(V1, 7), QStringLiteral("Update the firmware of this device"));
    // A failed row names its failure.
    const QSharedPointer<AP> j2 = m_window->deviceList()->ap(J2);
    j2->startAction(RebootSystem);
    j2->onAPReturnAction(RebootSystem, PasswordError);
    QCOMPARE(hover(J2, 2), QStringLiteral("Password error!"));
    QToolTip::hideText();
}

void TestMainWindowE2e::scanWithoutAnswersLeavesEmptyTable()
{
    QVERIFY(scan());
    QCOMPARE(rowCount(m_window->tableView()), 0);
    for (const char *name :
        { "pushButton_scan", "pushButton_reboot", "pushButton_reset", "pushButton_update" })
        QVERIFY2(button(name)->isEnabled(), name);
    QCOMPARE(m_window->settingWidget()->apInfo().mac, APInfo().mac);
    QVERIFY(m_window->settingWidget()->apInfo().name.isEmpty());
    QVERIFY(BaseDialog::shownMessages().isEmpty());
}

void TestMainWindowE2e::automaticRescanKeepsStateAndDropsVanished()
{
    QVERIFY(startSim(standardDevices()));
    ScanCycle *cycle = m_window->scanCycle();
    cycle->setRescanIntervalMs(100);
    QVERIFY(scan());
    DeviceList *devices = m_window->deviceList();
    const QSharedPointer<AP> j1 = devices->ap(J1);
    const QSharedPointer<AP> j2 = devices->ap(J2);
    j1->setPassword(QStringLiteral("j1-stored"));
    m_window->tableModel()->setChecked(J1, true);
    m_window->tableModel()->setChecked(V1, true);
    m_window->tableModel()->setChecked(J3, true);
    // J3 is in the middle of a reboot: it stays listed but unticked.
    devices->ap(J3)->setStatus(Rebooting);

    // J2 reboots for real and is silent for a while.
    QJsonObject reboot { { QStringLiteral("AuthPassword"), Password },
        { QStringLiteral("Action"), QStringLiteral("RebootSystem") },
        { QStringLiteral("APMACLIST"), QJsonArray { text(J2) } } };
    CommunicationCenter::instance()->sendJson(reboot);
    QVERIFY(m_sim->waitForLine(
        [](const QJsonObject &line) {
            return line.value(QStringLiteral("kind")).toString() == QStringLiteral("request");
        },
        3000));

    QSignalSpy collected(cycle, &ScanCycle::collected);
    QVERIFY(collected.wait(CollectMs + 3000)); // an automatic pass while J2 is silent
    QCOMPARE(collected.last().first().toBool(), true);
    QVERIFY(!devices->contains(J2));
    QCOMPARE(rowOfMac(m_window->tableView(), J2), -1);
    // The status line's tooltip names the device that stopped answering, with its last answer.
    const auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_scanStatus"));
    QVERIFY2(status->toolTip().contains(text(J2) + QStringLiteral(" did not answer; last answer 20")),
        qPrintable(status->toolTip()));
    // The line itself names the cause: a device listed earlier did not answer.
    QVERIFY2(status->text().contains(QStringLiteral("Devices listed earlier that did not answer (1): ") + text(J2)),
        qPrintable(status->text()));
    QCOMPARE(devices->ap(J1).data(), j1.data());
    QCOMPARE(devices->ap(J1)->info().password, QStringLiteral("j1-stored"));
    QCOMPARE(devices->ap(J1)->info().name, QStringLiteral("lobby"));
    QVERIFY(m_window->tableModel()->isChecked(J1));
    QVERIFY(m_window->tableModel()->isChecked(V1));
    QVERIFY(!m_window->tableModel()->isChecked(J3));
    QCOMPARE(devices->ap(J3)->status(), Rebooting);
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);

    // Once J2 answers again it is listed with the same object.
    QTRY_VERIFY_WITH_TIMEOUT(devices->contains(J2), QuietMs + 3 * (CollectMs + 100) + 2000);
    QCOMPARE(devices->ap(J2).data(), j2.data());
}

void TestMainWindowE2e::twoAdaptersRefuseTheScan()
{
    // A second adapter, made of a veth pair inside the tool namespace.
    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("tvextra0"),
        QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
        QStringLiteral("tvextra1") }));
    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvextra0"),
        QStringLiteral("multicast"), QStringLiteral("on"), QStringLiteral("up") }));
    QVERIFY(runIp(
        { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("tvextra1"), QStringLiteral("up") }));
    QTRY_VERIFY(m_window->networkManager()->interfaceCount() >= 2);
    const int rowsBefore = rowCount(m_window->tableView());
    button("pushButton_scan")->click();
    runIp({ QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("tvextra0") });
    QCOMPARE(BaseDialog::shownMessages(),
        QStringList { QStringLiteral("There are two or more network cards, please turn off and keep one.") });
    QVERIFY(!m_window->scanCycle()->isCollecting());
    QVERIFY(button("pushButton_scan")->isEnabled());
    QCOMPARE(rowCount(m_window->tableView()), rowsBefore);
}

void TestMainWindowE2e::missingAdapterRefusesTheScan()
{
    const QString adapter = m_window->networkManager()->currentInterface().name();
    QVERIFY(!adapter.isEmpty());
    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("set"), adapter, QStringLiteral("down") }));
    QTRY_VERIFY(!m_window->networkManager()->currentInterface().isValid());
    button("pushButton_scan")->click();
    QVERIFY(runIp({ QStringLiteral("link"), QStringLiteral("set"), adapter, QStringLiteral("up") }));
    runIp({ QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("224.0.0.0/4"),
        QStringLiteral("dev"), adapter });
    QCOMPARE(BaseDialog::shownMessages(),
        QStringList { QStringLiteral("Send message failed! Please check the network adapter.") });
    QVERIFY(!m_window->scanCycle()->isCollecting());
}

int main(int argc, char *argv[])
{
    return norvex::regist::testing::runInNamespaces<QApplication, TestMainWindowE2e>(argc, argv, 8);
}

#include "tst_mainwindow.moc"
