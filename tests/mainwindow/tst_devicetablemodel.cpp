// The rules of the device table's rows: what each cell shows and sorts by, how the AP's status
// and action results reach the row, the tick rules, the tooltips, and texts made in the
// language in force when they are shown.

#include "iptouint.h"
#include "tabletesthelpers.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

using namespace norvex::regist;
using tabletest::Table;

namespace {

// Its text form is 00:1A:2B:3C:4D:5E. The tests use kMac plus or minus a small number for
// neighbours, so kMac + 1 shows as ...4D:5F.
constexpr MAC kMac = 0x001A2B3C4D5EULL;
// Shorthand for the role whose value the table sorts a column by.
constexpr int Key = DeviceTableModel::SortKeyRole;

// A "language" that marks every text of the code's context.
class MarkingTranslator : public QTranslator
{
public:
    // Outside the "QObject" context it returns a null string, which counts as no translation.
    // Inside that context it wraps the source text, so "Password error!" becomes "<Password
    // error!>". This proves that a text was looked up at the moment it was shown.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
    }
    // A QTranslator with nothing loaded reports itself as empty. This one says it is not, because
    // it answers from code rather than from a loaded file.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestDeviceTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        // Short reply and transition times let the tests that wait for an AP to become usable
        // again finish within their timeouts.
        AP::setReplyTimeoutMs(60);
        AP::setTransitionTimeMs(200);
    }

    void cellsOfANewRow()
    {
        Table t;
        t.add(tabletest::deviceInfo(kMac), true);
        QCOMPARE(t.rows(), 1);
        QCOMPARE(t.view.model()->columnCount(), 8);
        // The ID column counts rows from 1, not from 0.
        QCOMPARE(t.text(0, 0), QStringLiteral("1"));
        QCOMPARE(t.text(0, 2), QStringLiteral("hall"));
        QCOMPARE(t.text(0, 3), QStringLiteral("192.168.1.10"));
        // The IP's sort key is the address as a 32-bit number: 192·2^24 + 168·2^16 + 1·256 + 10 =
        // 3232235786.
        QCOMPARE(t.data(0, 3, Key).toULongLong(), 3232235786ull);
        QCOMPARE(t.text(0, 4), QStringLiteral("00:1A:2B:3C:4D:5E"));
        // With only the 2.4G radio present, the channel's sort key is the channel itself.
        QCOMPARE(t.data(0, 5, Key).toULongLong(), 6ull);
        for (int column = 0; column < 8; ++column) {
            // Every column carries the MAC, so a click on any cell finds its device.
            QCOMPARE(t.data(0, column, DeviceTableModel::MacRole).value<MAC>(), kMac);
            QCOMPARE(t.data(0, column, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
            const Qt::ItemFlags flags = t.view.model()->index(0, column).flags();
            QVERIFY(!(flags & Qt::ItemIsEditable));
            QVERIFY(flags & Qt::ItemIsEnabled);
        }
        QCOMPARE(t.data(0, 1, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(t.view.model()->index(0, 1).flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!t.model.isChecked(kMac));
        QCOMPARE(t.model.rowOf(kMac), 0);
        QCOMPARE(t.model.macAt(0), kMac);
        // A row past the end yields InvalidMac rather than failing.
        QCOMPARE(t.model.macAt(1), InvalidMac);

        // Rows follow the list's order; the ID column counts from the top.
        t.add(tabletest::deviceInfo(kMac - 1, QStringLiteral("10.0.0.2")), true);
        QCOMPARE(t.rows(), 2);
        QCOMPARE(t.text(1, 0), QStringLiteral("2"));
        QCOMPARE(t.text(1, 4), QStringLiteral("00:1A:2B:3C:4D:5D"));
        // macs() comes back in ascending MAC order, not in row order: kMac - 1 is listed second
        // yet comes first.
        QCOMPARE(t.model.macs(), (QList<MAC> { kMac - 1, kMac }));
    }

    void channel_data()
    {
        QTest::addColumn<QString>("ssid2g");
        QTest::addColumn<QString>("key2g");
        QTest::addColumn<int>("channel2g");
        QTest::addColumn<QString>("ssid5g");
        QTest::addColumn<QString>("key5g");
        QTest::addColumn<int>("channel5g");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        const QString s = QStringLiteral("net");
        const QString k = QStringLiteral("secret");
        // Two radios show "2.4G/5G" with a sort key of -1. Channel 0 reads "Auto". A single
        // radio's key is its channel.
        QTest::newRow("dual band, 2.4G auto") << s << k << 0 << s << k << 44 << "Auto/44" << -1;
        QTest::newRow("dual band numbers") << s << QString() << 11 << s << QString() << 149 << "11/149" << -1;
        QTest::newRow("2.4G only") << s << k << 6 << QString() << QString() << -1 << "6" << 6;
        QTest::newRow("2.4G only auto") << s << k << 0 << QString() << QString() << -1 << "Auto" << 0;
        QTest::newRow("5G only") << QString() << QString() << -1 << s << k << 36 << "36" << 36;
        // With neither SSID nor key set, the cell is empty and the key is -1, as in the dual-band
        // rows.
        QTest::newRow("no radio") << QString() << QString() << -1 << QString() << QString() << -1 << "" << -1;
        // A key alone keeps a radio present; its channel -1 shows nothing.
        QTest::newRow("2.4G key only") << QString() << k << -1 << QString() << QString() << -1 << "" << -1;
    }

    void channel()
    {
        QFETCH(QString, ssid2g);
        QFETCH(QString, key2g);
        QFETCH(int, channel2g);
        QFETCH(QString, ssid5g);
        QFETCH(QString, key5g);
        QFETCH(int, channel5g);
        QFETCH(QString, text);
        QFETCH(int, key);
        APInfo info = tabletest::deviceInfo(kMac);
        info.ssid2g = ssid2g;
        info.key2g = key2g;
        info.channel2g = channel2g;
        info.ssid5g = ssid5g;
        info.key5g = key5g;
        info.channel5g = channel5g;
        Table t;
        t.add(info, true);
        QCOMPARE(t.text(0, 5), text);
        // Read as unsigned, -1 sorts after every single channel.
        QCOMPARE(t.data(0, 5, Key).toULongLong(), quint64(quint32(key)));
    }

    void ipNumber_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<uint>("number");
        // ipToUInt folds each dot-separated part in as total·256 + part, wrapping at 32 bits.
        // "1..2" gives (1·256 + 0)·256 + 2 = 65538. A fifth part pushes the first one out. 256 in
        // the top part wraps to 0. A part that is not a number counts as 0.
        QTest::newRow("private") << "192.168.1.10" << 3232235786u;
        QTest::newRow("ten") << "10.0.0.2" << 167772162u;
        QTest::newRow("nine") << "9.255.255.255" << 167772159u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("empty part") << "1..2" << 65538u;
        QTest::newRow("not numbers") << "a.b.c.d" << 0u;
        QTest::newRow("five parts wrap") << "1.2.3.4.5" << 0x02030405u;
        QTest::newRow("wraps at 32 bits") << "256.0.0.0" << 0u;
    }

    void ipNumber()
    {
        QFETCH(QString, ip);
        QFETCH(uint, number);
        QCOMPARE(ipToUInt(ip), quint32(number));
    }

    void clientCell_data()
    {
        QTest::addColumn<int>("protocolType");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<quint64>("key");
        // A type-23 device shows its client total, 3 + 4 = 7, with the key one higher at 8. A
        // shown count of 0 therefore still sorts above the rows that show nothing (key 0).
        QTest::newRow("answers actions") << 23 << QVariant(7) << quint64(8);
        // Devices that only announce themselves, and version-1 devices, show no count at all: an
        // invalid QVariant, not 0.
        QTest::newRow("announces only") << 22 << QVariant() << quint64(0);
        QTest::newRow("version 1") << 16 << QVariant() << quint64(0);
    }

    void clientCell()
    {
        QFETCH(int, protocolType);
        QFETCH(QVariant, shown);
        QFETCH(quint64, key);
        APInfo info = tabletest::deviceInfo(kMac);
        info.protocolType = protocolType;
        info.staNum2g = 3;
        info.staNum5g = 4;
        Table t;
        t.add(info, true);
        QCOMPARE(t.data(0, 6), shown);
        QCOMPARE(t.data(0, 6, Key).toULongLong(), key);
    }

    void deviceInfoAndUpdateButton_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("softModel");
        QTest::addColumn<QString>("fmVersion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("button");
        const QString model = QStringLiteral("X1");
        const QString version = QStringLiteral("V1.0.3 build 5");
        // The info cell joins the model, the firmware version without its " build 5" tail, and the
        // svn after a dot: "X1 V1.0.3.1148".
        QTest::newRow("json, latest") << true << true << model << version << "X1 V1.0.3.1148" << false;
        QTest::newRow("no firmware version") << true << true << model << ""
                                             << "X1 .1148" << false;
        // Without a model the info cell stays empty, even though a version and svn are known.
        QTest::newRow("no model") << true << true << "" << version << "" << false;
        QTest::newRow("json, older firmware") << true << false << model << version << "" << true;
        // A version-1 device always gets the update button, even when it is on the latest
        // firmware.
        QTest::newRow("version 1, latest") << false << true << model << version << "" << true;
    }

    void deviceInfoAndUpdateButton()
    {
        QFETCH(bool, json);
        QFETCH(bool, latest);
        QFETCH(QString, softModel);
        QFETCH(QString, fmVersion);
        QFETCH(QString, text);
        QFETCH(bool, button);
        APInfo info = json ? tabletest::deviceInfo(kMac) : tabletest::version1Info(kMac);
        info.softModel = softModel;
        info.fmVersion = fmVersion;
        info.svn = 1148;
        Table t;
        t.add(info, latest);
        QCOMPARE(t.text(0, 7), text);
        QCOMPARE(t.model.hasUpdateButton(kMac), button);
        QCOMPARE(t.data(0, 7, DeviceTableModel::UpdateButtonTextRole).isValid(), button);
        // The button's presence is also the sort key: 1 with the button, 0 without.
        QCOMPARE(t.data(0, 7, Key).toULongLong(), quint64(button ? 1 : 0));
        if (button) {
            QCOMPARE(t.data(0, 7, DeviceTableModel::UpdateButtonTextRole).toString(),
                QStringLiteral("Update Firmware"));
            QVERIFY(t.data(0, 7, DeviceTableModel::UpdateButtonEnabledRole).toBool());
        }
    }

    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("infoText");
        QTest::addColumn<QString>("buttonText");
        // Row 0 (latest firmware) shows the status in its info text. Row 1 (older firmware)
        // changes its button text only while upgrading.
        QTest::newRow("rebooting") << int(Rebooting) << "Being restarted"
                                   << "Update Firmware";
        QTest::newRow("restoring") << int(Restoring) << "Being restored"
                                   << "Update Firmware";
        QTest::newRow("upgrading") << int(Upgrading) << "Being upgraded"
                                   << "Being upgraded";
        // Unknown values disable the row and leave the texts.
        QTest::newRow("unknown") << 9 << "X1 V1.0.3.1148"
                                 << "Update Firmware";
    }

    void status()
    {
        QFETCH(int, status);
        QFETCH(QString, infoText);
        QFETCH(QString, buttonText);
        Table t;
        // The first AP shows the info text; the second shows the update button.
        const QSharedPointer<AP> info = t.add(tabletest::deviceInfo(kMac), true);
        const QSharedPointer<AP> button = t.add(tabletest::deviceInfo(kMac + 1), false);
        QSignalSpy changes(&t.model, &QAbstractItemModel::dataChanged);
        for (const QSharedPointer<AP> &ap : { info, button }) {
            const MAC mac = ap->info().mac;
            t.model.setChecked(mac, true);
            QVERIFY(t.model.isChecked(mac));
            ap->setStatus(static_cast<APStatus>(status));
            QVERIFY(!t.model.isChecked(mac)); // every status change clears the tick
            QVERIFY(!(t.view.model()->index(t.model.rowOf(mac), 1).flags() & Qt::ItemIsUserCheckable));
            // A busy device cannot be ticked.
            t.model.setChecked(mac, true);
            QVERIFY(!t.model.isChecked(mac));
            // toggleChecked refuses a busy row and reports that with false.
            QVERIFY(!t.model.toggleChecked(t.model.rowOf(mac)));
        }
        QVERIFY(changes.size() >= 2); // the view is told to draw the rows again
        QCOMPARE(t.text(0, 7), infoText);
        // A row with a button has no info text; the button and its accessible text both carry the
        // status.
        QCOMPARE(t.text(1, 7), QString());
        QCOMPARE(t.data(1, 7, DeviceTableModel::UpdateButtonTextRole).toString(), buttonText);
        QCOMPARE(t.data(1, 7, Qt::AccessibleTextRole).toString(), buttonText);
        // While the device is busy, its button is disabled.
        QVERIFY(!t.data(1, 7, DeviceTableModel::UpdateButtonEnabledRole).toBool());
    }

    // The AP's own transition reaches the row, and the row becomes usable again after it.
    void statusFollowsTheAp()
    {
        Table t;
        const QSharedPointer<AP> ap = t.add(tabletest::deviceInfo(kMac), true);
        t.model.setChecked(kMac, true);
        // A successful reboot reply puts the AP into its rebooting state. The test then waits for
        // the short transition set in initTestCase to end.
        ap->startAction(RebootSystem);
        ap->onAPReturnAction(RebootSystem, Success);
        QCOMPARE(t.text(0, 7), QStringLiteral("Being restarted"));
        QVERIFY(!t.model.isChecked(kMac));
        // The argument says whether busy rows may be left out. Here the only row is busy and
        // unticked.
        QVERIFY(!t.model.allChecked(false));
        QVERIFY(t.model.allChecked(true)); // a busy row is excused
        QTRY_COMPARE_WITH_TIMEOUT(t.text(0, 7), QStringLiteral("X1 V1.0.3.1148"), 5000);
        t.model.setChecked(kMac, true);
        QVERIFY(t.model.isChecked(kMac));
        QVERIFY(t.model.allChecked(false));
    }

    void ticks()
    {
        Table t;
        QVERIFY(!t.model.allChecked(false));
        QVERIFY(!t.model.anyChecked());
        // The devices are added out of MAC order to show that checkedMacs sorts by MAC.
        for (MAC mac : { kMac + 2, kMac, kMac + 1 })
            t.add(tabletest::deviceInfo(mac), true);
        t.model.setChecked(kMac + 2, true);
        t.model.setChecked(kMac, true);
        QCOMPARE(t.model.checkedMacs(), (QList<MAC> { kMac, kMac + 2 }));
        QVERIFY(t.model.anyChecked());
        QVERIFY(!t.model.allChecked(false));
        // toggleChecked returns true when it could flip the tick; here it clears kMac's tick.
        QVERIFY(t.model.toggleChecked(t.model.rowOf(kMac)));
        QVERIFY(!t.model.isChecked(kMac));
        t.model.setAllChecked(true);
        QVERIFY(t.model.allChecked(false));
        t.model.setChecked(InvalidMac, true); // not listed: nothing
        t.model.setAllChecked(false);
        QVERIFY(!t.model.anyChecked());
    }

    void results_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("infoText");
        // Timeout and a password error give a message, shown both in the tooltip and in the info
        // cell. A device's own code (7) and an unreadable result still paint the row red but give
        // no message, and the info cell keeps the device text.
        QTest::newRow("timeout") << int(Timeout) << "Operation timeout!"
                                 << "Operation timeout!";
        QTest::newRow("password") << int(PasswordError) << "Password error!"
                                  << "Password error!";
        QTest::newRow("device's own code") << 7 << ""
                                           << "X1 V1.0.3.1148";
        QTest::newRow("unreadable") << int(UnknownFailure) << ""
                                    << "X1 V1.0.3.1148";
    }

    void results()
    {
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, infoText);
        Table t;
        const QSharedPointer<AP> info = t.add(tabletest::deviceInfo(kMac), true);
        const QSharedPointer<AP> button = t.add(tabletest::deviceInfo(kMac + 1), false);
        for (const QSharedPointer<AP> &ap : { info, button }) {
            ap->startAction(QuickSetting);
            ap->onAPReturnAction(QuickSetting, static_cast<ActionResult>(result));
        }
        for (int row = 0; row < 2; ++row) {
            for (int column : { 0, 2, 4, 5, 6 }) {
                // Columns 0, 2, 4, 5 and 6 turn red. The IP column's tooltip starts with its link
                // text and ends with the message. The tick and button columns get no background at
                // all.
                QCOMPARE(t.data(row, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
                QCOMPARE(t.data(row, column, Qt::ToolTipRole).toString(), message);
            }
            QVERIFY(t.data(row, 3, Qt::ToolTipRole).toString().endsWith(message));
            QVERIFY(!t.data(row, 1, Qt::BackgroundRole).isValid());
            QVERIFY(!t.data(row, 7, Qt::BackgroundRole).isValid());
        }
        QCOMPARE(t.text(0, 7), infoText);
        // The button row has no info text to replace, so it stays empty after a failure.
        QCOMPARE(t.text(1, 7), QString());

        // A later success paints the rows white again and brings back the device info.
        for (const QSharedPointer<AP> &ap : { info, button }) {
            ap->startAction(QuickSetting);
            ap->onAPReturnAction(QuickSetting, Success);
        }
        for (int row = 0; row < 2; ++row) {
            for (int column : { 0, 2, 4, 5, 6 }) {
                // Success sets the background explicitly to white rather than removing it.
                QCOMPARE(t.data(row, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
                QCOMPARE(t.data(row, column, Qt::ToolTipRole).toString(), QString());
            }
        }
        QCOMPARE(t.text(0, 7), QStringLiteral("X1 V1.0.3.1148"));
    }

    // Tooltips: the link and the update button say what they do; failed rows say why; the
    // last upgrade check is asked for when shown.
    void toolTips()
    {
        Table t;
        const QSharedPointer<AP> ap = t.add(tabletest::deviceInfo(kMac), false);
        QString check = QStringLiteral("Still on svn 1100");
        // The lambda captures check by reference. Clearing check later changes the next tooltip,
        // which shows that the source is asked each time a tooltip is shown.
        t.model.setUpgradeCheckSource([&check](MAC mac) { return mac == kMac ? check : QString(); });
        QCOMPARE(t.data(0, 2, Qt::ToolTipRole).toString(), check);
        // The cell's own tooltip and the upgrade-check text are joined by a newline.
        QCOMPARE(t.data(0, 3, Qt::ToolTipRole).toString(),
            QStringLiteral("Open http://192.168.1.10 in the web browser\nStill on svn 1100"));
        QCOMPARE(t.data(0, 7, Qt::ToolTipRole).toString(),
            QStringLiteral("Update the firmware of this device\nStill on svn 1100"));
        QVERIFY(t.data(0, 1, Qt::ToolTipRole).toString().isEmpty());
        ap->startAction(RebootSystem);
        ap->onAPReturnAction(RebootSystem, PasswordError);
        for (int column : { 0, 2, 4, 5, 6 })
            QCOMPARE(t.data(0, column, Qt::ToolTipRole).toString(),
                QStringLiteral("Password error!\nStill on svn 1100"));
        check.clear();
        // With an empty check text, the tooltip is just the message, with no trailing newline.
        QCOMPARE(t.data(0, 4, Qt::ToolTipRole).toString(), QStringLiteral("Password error!"));

        // A row with the device info text has no tooltip on it.
        Table latest;
        latest.add(tabletest::deviceInfo(kMac), true);
        // A latest-firmware row shows the info text instead of a button, so its info cell has no
        // tooltip.
        QVERIFY(latest.data(0, 7, Qt::ToolTipRole).toString().isEmpty());
    }

    // A row made for an AP whose last action failed starts red and skips the status.
    void newRowShowsTheLastResult()
    {
        // The AP fails before any row exists. The row has to read the AP's last result when it is
        // created.
        auto ap = QSharedPointer<AP>::create(tabletest::deviceInfo(kMac));
        ap->startAction(QuickSetting);
        ap->onAPReturnAction(QuickSetting, PasswordError);
        Table t;
        t.add(ap, true);
        QCOMPARE(t.data(0, 2, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(t.data(0, 2, Qt::ToolTipRole).toString(), QStringLiteral("Password error!"));
        // The failure message takes the place of the device info text.
        QCOMPARE(t.text(0, 7), QStringLiteral("Password error!"));

        // A busy AP with a clean record: its row starts busy.
        auto busy = QSharedPointer<AP>::create(tabletest::deviceInfo(kMac + 1));
        busy->setStatus(Upgrading);
        t.add(busy, false);
        // Busy is not failure: the row stays white while the button shows the status and the tick
        // is locked.
        QCOMPARE(t.data(1, 2, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        QCOMPARE(t.data(1, 7, DeviceTableModel::UpdateButtonTextRole).toString(),
            QStringLiteral("Being upgraded"));
        QVERIFY(!(t.view.model()->index(1, 1).flags() & Qt::ItemIsUserCheckable));
        t.model.setChecked(kMac + 1, true);
        QVERIFY(!t.model.isChecked(kMac + 1));
    }

    // Name and channels change in the row after a successful quick setting only: the form
    // renames the record while the user types.
    void refreshAfterSetting()
    {
        Table t;
        const QSharedPointer<AP> ap = t.add(tabletest::deviceInfo(kMac), true);
        // updateSettings and setName change the AP's record at once. The row must still show the
        // old values until a quick setting succeeds.
        APInfo changed = ap->info();
        changed.channel2g = 0;
        changed.ssid5g = QStringLiteral("fast");
        changed.channel5g = 149;
        ap->updateSettings(changed);
        ap->setName(QStringLiteral("lobby"));

        ap->startAction(QuickSetting);
        ap->onAPReturnAction(QuickSetting, Timeout);
        ap->startAction(ModifyPassword);
        ap->onAPReturnAction(ModifyPassword, Success);
        // A failed quick setting and a successful password change both leave the name and channel
        // as they were.
        QCOMPARE(t.text(0, 2), QStringLiteral("hall"));
        QCOMPARE(t.text(0, 5), QStringLiteral("6"));
        QCOMPARE(t.data(0, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Select hall"));

        ap->startAction(QuickSetting);
        ap->onAPReturnAction(QuickSetting, Success);
        QCOMPARE(t.text(0, 2), QStringLiteral("lobby"));
        // Channel 0 on 2.4G with 149 on 5G reads "Auto/149" and sorts as -1, like any dual-band
        // row.
        QCOMPARE(t.text(0, 5), QStringLiteral("Auto/149"));
        QCOMPARE(t.data(0, 5, Key).toULongLong(), quint64(quint32(-1)));
        QCOMPARE(t.data(0, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Select lobby"));
    }

    // The tick box cell is named after the device: its name, or its MAC when it has none.
    void checkCellNames()
    {
        Table t;
        t.add(tabletest::deviceInfo(kMac), true);
        APInfo nameless = tabletest::version1Info(kMac + 1);
        // With the name cleared, the tick cell falls back to the MAC's text form.
        nameless.name.clear();
        t.add(nameless, false);
        QCOMPARE(t.data(0, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Select hall"));
        QCOMPARE(t.data(1, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Select 00:1A:2B:3C:4D:5F"));
    }

    // A name from the network is data: reordering (bidi) and control characters do not reach the
    // screen or a screen reader.
    void namesAreShownAsPlainText()
    {
        Table t;
        APInfo info = tabletest::deviceInfo(kMac);
        // The name contains a right-to-left override, an escape character and a newline. Each of
        // the three becomes a single '?' in both the name cell and the tick cell's accessible
        // text.
        info.name = QStringLiteral("lobby\u202Egpj.exe\x1b[2J\n");
        t.add(info, true);
        QCOMPARE(t.text(0, 2), QStringLiteral("lobby?gpj.exe?[2J?"));
        QCOMPARE(t.data(0, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Select lobby?gpj.exe?[2J?"));
    }

    // Every text is made in the language in force when it is shown: after a switch the header,
    // the status texts, the results and the button follow without a new list.
    void textsFollowTheLanguage()
    {
        Table t;
        const QSharedPointer<AP> failed = t.add(tabletest::deviceInfo(kMac), true);
        const QSharedPointer<AP> busy = t.add(tabletest::deviceInfo(kMac + 1), true);
        const QSharedPointer<AP> button = t.add(tabletest::deviceInfo(kMac + 2), false);
        APInfo autoChannel = tabletest::deviceInfo(kMac + 3);
        autoChannel.channel2g = 0;
        t.add(autoChannel, true);
        failed->startAction(QuickSetting);
        failed->onAPReturnAction(QuickSetting, PasswordError);
        busy->setStatus(Rebooting);
        button->setStatus(Upgrading);
        QCOMPARE(t.text(0, 7), QStringLiteral("Password error!"));

        // After retranslateHeader, exactly one headerDataChanged and one dataChanged are expected,
        // the latter covering every row.
        QSignalSpy header(&t.model, &QAbstractItemModel::headerDataChanged);
        QSignalSpy cells(&t.model, &QAbstractItemModel::dataChanged);
        MarkingTranslator marking;
        QCoreApplication::installTranslator(&marking);
        t.view.retranslateHeader();
        QCOMPARE(header.size(), 1);
        QCOMPARE(cells.size(), 1);
        // Column 2's header comes from the source text "AP Name".
        QCOMPARE(t.view.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("<AP Name>"));
        QCOMPARE(t.text(0, 7), QStringLiteral("<Password error!>"));
        QCOMPARE(t.data(0, 2, Qt::ToolTipRole).toString(), QStringLiteral("<Password error!>"));
        QCOMPARE(t.text(1, 7), QStringLiteral("<Being restarted>"));
        QCOMPARE(t.data(2, 7, DeviceTableModel::UpdateButtonTextRole).toString(),
            QStringLiteral("<Being upgraded>"));
        QCOMPARE(t.text(3, 5), QStringLiteral("<Auto>"));
        // The "Select %1" pattern is translated first, and the device name is filled in
        // afterwards.
        QCOMPARE(t.data(0, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("<Select %1>").arg("hall"));
        QCoreApplication::removeTranslator(&marking);
        // Once the translator is removed, the same cell reads in the plain language again, with no
        // extra call.
        QCOMPARE(t.text(1, 7), QStringLiteral("Being restarted"));
    }

    // A new list drops the old rows' ties to their APs.
    void reloadsLeaveNothingBehind()
    {
        Table t;
        QList<QSharedPointer<AP>> aps;
        for (int i = 0; i < 20; ++i)
            aps << QSharedPointer<AP>::create(tabletest::deviceInfo(kMac + i));
        for (int pass = 0; pass < 3; ++pass) {
            QVector<DeviceList::Entry> entries;
            for (const auto &ap : aps)
                entries.append({ ap->info().mac, ap, pass % 2 == 0 });
            t.model.setEntries(entries);
            QCOMPARE(t.rows(), aps.size());
            // The viewport holds no child widgets after any reload.
            QCOMPARE(t.view.viewport()->findChildren<QWidget *>().size(), 0);
        }
        t.model.clear();
        QCOMPARE(t.rows(), 0);
        QSignalSpy changes(&t.model, &QAbstractItemModel::dataChanged);
        for (const auto &ap : aps)
            ap->setStatus(Rebooting);
        // After clear, status changes on the former APs must not reach the model.
        QCOMPARE(changes.size(), 0);
        // A list that names a device twice shows it once.
        t.model.setEntries({ { kMac, aps.at(0), true }, { kMac, aps.at(0), true } });
        QCOMPARE(t.rows(), 1);
    }
};

// QTEST_MAIN creates a QApplication, which the widget-based view needs.
QTEST_MAIN(TestDeviceTableModel)
#include "tst_devicetablemodel.moc"
