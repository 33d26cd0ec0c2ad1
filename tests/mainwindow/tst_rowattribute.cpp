// The rules of one device row: what each cell shows and sorts by, how status and action
// results reach the row, and the tick box rules.

#include "rowtesthelpers.h"
#include "tablewidget.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace norvex::regist;
using rowtest::Row;

namespace {

constexpr MAC kMac = 0x001A2B3C4D5EULL;
constexpr int kNoColor = -1;

// Returns "<no item>" for a missing cell, so a missing item fails the text comparison with a
// readable value instead of dereferencing null.
QString cellText(const QTableWidget &table, int column)
{
    const QTableWidgetItem *item = table.item(0, column);
    return item ? item->text() : QStringLiteral("<no item>");
}

} // namespace

class TestRowAttribute : public QObject
{
    Q_OBJECT

private slots:
    // The short reply and transition times set here are what statusFollowsTheAp waits out within
    // its 5000 ms limit. Test mode for QStandardPaths keeps any files the code writes out of the
    // user's real locations.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        AP::setReplyTimeoutMs(60);
        AP::setTransitionTimeMs(200);
    }

    // Column layout of a fresh row: 0 is the row number counted from 1, 1 the tick box, 2 the
    // name, 3 the IP, 4 the MAC as colon-separated upper-case hex.
    void cellsOfANewRow()
    {
        TableWidget table;
        Row r(&table, rowtest::deviceInfo(kMac), true);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(cellText(table, 0), QStringLiteral("1"));
        QCOMPARE(cellText(table, 2), QStringLiteral("hall"));
        QCOMPARE(cellText(table, 3), QStringLiteral("192.168.1.10"));
        // The IP cell also holds the address as a number for sorting: 192·16777216 + 168·65536 +
        // 1·256 + 10 = 3232235786.
        QCOMPARE(table.item(0, 3)->data(Qt::UserRole).toUInt(), 3232235786u);
        QCOMPARE(cellText(table, 4), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QCOMPARE(r.row->mac(), kMac);
        QVERIFY(r.row->isJsonProtocol());
        QVERIFY(r.row->isApStable());
        QVERIFY(!r.row->isChecked());
        QCOMPARE(table.item(0, 1)->checkState(), Qt::Unchecked);
        QVERIFY(table.item(0, 1)->flags() & Qt::ItemIsUserCheckable);
        // Every column of the row has an item, centered, enabled and not editable; a missing item
        // reports its column number.
        for (int column = 0; column < TableWidget::ColumnCount; ++column) {
            const QTableWidgetItem *item = table.item(0, column);
            QVERIFY2(item, qPrintable(QString::number(column)));
            QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
            QVERIFY(!(item->flags() & Qt::ItemIsEditable));
            QVERIFY(item->flags() & Qt::ItemIsEnabled);
        }
        // Rows are appended at the row number they are given.
        Row second(&table, rowtest::deviceInfo(kMac + 1, QStringLiteral("10.0.0.2")), true);
        // The second row lands at index 1, so its number cell reads "2" (index + 1).
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("2"));
        QCOMPARE(second.row->row(), 1);
    }

    // Expected channel text and sort key. With both radios present, the text is "2.4G/5G" with 0
    // shown as "Auto", and the key is -1. With one radio, the text is that channel (or "Auto"),
    // and the key is the channel (0 for Auto). A radio without a usable channel shows "" with key
    // -1.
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
        QTest::newRow("dual band, 2.4G auto") << s << k << 0 << s << k << 44 << "Auto/44" << -1;
        QTest::newRow("dual band numbers") << s << QString() << 11 << s << QString() << 149 << "11/149" << -1;
        QTest::newRow("dual band, 5G auto") << s << k << 6 << s << k << 0 << "6/Auto" << -1;
        QTest::newRow("2.4G only") << s << k << 6 << QString() << QString() << -1 << "6" << 6;
        QTest::newRow("2.4G only auto") << s << k << 0 << QString() << QString() << -1 << "Auto" << 0;
        QTest::newRow("5G only") << QString() << QString() << -1 << s << k << 36 << "36" << 36;
        QTest::newRow("5G only auto") << QString() << QString() << -1 << s << k << 0 << "Auto" << 0;
        QTest::newRow("no radio") << QString() << QString() << -1 << QString() << QString() << -1 << "" << -1;
        // A key alone keeps a radio present; its channel -1 shows nothing.
        QTest::newRow("2.4G key only") << QString() << k << -1 << QString() << QString() << -1 << "" << -1;
        QTest::newRow("5G ssid, no channel")
            << QString() << QString() << -1 << s << QString() << -1 << "" << -1;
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
        APInfo info = rowtest::deviceInfo(kMac);
        info.ssid2g = ssid2g;
        info.key2g = key2g;
        info.channel2g = channel2g;
        info.ssid5g = ssid5g;
        info.key5g = key5g;
        info.channel5g = channel5g;
        TableWidget table;
        Row r(&table, info, true);
        QCOMPARE(cellText(table, 5), text);
        // The key is stored as a signed int; -1 marks rows with no single channel.
        QCOMPARE(table.item(0, 5)->data(Qt::UserRole).toInt(), key);
        // Read as unsigned, -1 sorts after every single channel.
        QCOMPARE(table.item(0, 5)->data(Qt::UserRole).toUInt(), uint(key));
    }

    // These rows pin how ipToUInt folds dot-separated parts. Each part is result·256 + part,
    // wrapping at 32 bits, and an empty or non-numeric part counts as 0. For example, "1..2" gives
    // (1·256 + 0)·256 + 2 = 65538, and "1.256" gives 1·256 + 256 = 512.
    void ipNumber_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<uint>("number");
        QTest::newRow("private") << "192.168.1.10" << 3232235786u;
        QTest::newRow("ten") << "10.0.0.2" << 167772162u;
        QTest::newRow("nine") << "9.255.255.255" << 167772159u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("empty part") << "1..2" << 65538u;
        QTest::newRow("not numbers") << "a.b.c.d" << 0u;
        // 1.2.3.4.5 would be 0x0102030405, and keeping only the low 32 bits leaves 0x02030405.
        QTest::newRow("five parts wrap") << "1.2.3.4.5" << 0x02030405u;
        QTest::newRow("part above 255") << "1.256" << 512u;
        // 256·2^24 is exactly 2^32, which wraps to 0.
        QTest::newRow("wraps at 32 bits") << "256.0.0.0" << 0u;
    }

    void ipNumber()
    {
        QFETCH(QString, ip);
        QFETCH(uint, number);
        QCOMPARE(ipToUInt(ip), quint32(number));
    }

    // Only the protocol type of the "answers actions" row shows a client count, which is the sum 3
    // + 4 = 7 of the two bands; the other two types leave the cell empty.
    void clientCell_data()
    {
        QTest::addColumn<int>("protocolType");
        QTest::addColumn<QString>("text");
        QTest::newRow("answers actions") << 23 << "7";
        QTest::newRow("announces only") << 22 << "";
        QTest::newRow("version 1") << 16 << "";
    }

    void clientCell()
    {
        QFETCH(int, protocolType);
        QFETCH(QString, text);
        APInfo info = rowtest::deviceInfo(kMac);
        info.protocolType = protocolType;
        info.staNum2g = 3;
        info.staNum5g = 4;
        TableWidget table;
        Row r(&table, info, true);
        QCOMPARE(cellText(table, 6), text);
        // The count is stored as an int, not as the text "7".
        if (protocolType == 23)
            QCOMPARE(table.item(0, 6)->data(Qt::DisplayRole).type(), QVariant::Int);
    }

    // For a JSON device on the latest firmware, column 7 reads softModel, a space, the first
    // space-separated word of fmVersion, a dot and svn. For example, "V1.0.3 build 5" with svn
    // 1148 gives "X1 V1.0.3.1148". An empty model gives no text. Other devices get the update
    // button and no text.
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
        QTest::newRow("json, latest") << true << true << model << version << "X1 V1.0.3.1148" << false;
        QTest::newRow("no firmware version") << true << true << model << ""
                                             << "X1 .1148" << false;
        // A leading space makes the first word empty, so only ".1148" follows the model.
        QTest::newRow("version starts with a space") << true << true << model << " V2 b"
                                                     << "X1 .1148" << false;
        QTest::newRow("no model") << true << true << "" << version << "" << false;
        QTest::newRow("json, older firmware") << true << false << model << version << "" << true;
        // A version 1 device gets the button even when latest is true.
        QTest::newRow("version 1, latest") << false << true << model << version << "" << true;
        QTest::newRow("version 1") << false << false << model << version << "" << true;
    }

    void deviceInfoAndUpdateButton()
    {
        QFETCH(bool, json);
        QFETCH(bool, latest);
        QFETCH(QString, softModel);
        QFETCH(QString, fmVersion);
        QFETCH(QString, text);
        QFETCH(bool, button);
        APInfo info = json ? rowtest::deviceInfo(kMac) : rowtest::version1Info(kMac);
        info.softModel = softModel;
        info.fmVersion = fmVersion;
        info.svn = 1148;
        TableWidget table;
        Row r(&table, info, latest);
        QCOMPARE(cellText(table, 7), text);
        QCOMPARE(r.row->hasUpdateButton(), button);
        const QTableWidgetItem *cell = table.item(0, 7);
        // The button lives only as data in custom roles on the cell, with no widget;
        // rebuildsLeaveNothingBehind confirms the viewport gets no child widgets.
        QCOMPARE(cell->data(TableWidget::UpdateButtonTextRole).isValid(), button);
        if (button) {
            QCOMPARE(
                cell->data(TableWidget::UpdateButtonTextRole).toString(), QStringLiteral("Update Firmware"));
            QVERIFY(cell->data(TableWidget::UpdateButtonEnabledRole).toBool());
        }
    }

    // Only Idle leaves the row usable. Rebooting and Restoring swap the info text but keep the
    // button label, while Upgrading changes both.
    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("infoText");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << int(Idle) << "X1 V1.0.3.1148"
                              << "Update Firmware" << true;
        QTest::newRow("rebooting") << int(Rebooting) << "Being restarted"
                                   << "Update Firmware" << false;
        QTest::newRow("restoring") << int(Restoring) << "Being restored"
                                   << "Update Firmware" << false;
        QTest::newRow("upgrading") << int(Upgrading) << "Being upgraded"
                                   << "Being upgraded" << false;
        // Unknown values disable the row and leave the texts (here those of Upgrading).
        QTest::newRow("unknown") << 9 << "Being upgraded"
                                 << "Being upgraded" << false;
    }

    // Row 0 is built with latest true and shows text; row 1 is built with latest false and shows
    // the button. Both go through the same status change.
    void status()
    {
        QFETCH(int, status);
        QFETCH(QString, infoText);
        QFETCH(QString, buttonText);
        QFETCH(bool, enabled);
        TableWidget table;
        Row info(&table, rowtest::deviceInfo(kMac), true);
        Row button(&table, rowtest::deviceInfo(kMac + 1), false);
        for (Row *r : { &info, &button }) {
            r->row->setChecked(true);
            QVERIFY(r->row->isChecked());
            // For the unknown value, the row first passes through Upgrading, so the texts expected
            // afterwards are those Upgrading left.
            if (status == 9)
                r->row->setStatus(Upgrading);
            r->row->setStatus(static_cast<APStatus>(status));
            QVERIFY(!r->row->isChecked()); // every status change clears the tick
            // The tick box loses its checkable flag in every state except Idle.
            QCOMPARE(bool(table.item(r->row->row(), 1)->flags() & Qt::ItemIsUserCheckable), enabled);
        }
        QCOMPARE(table.item(0, 7)->text(), infoText);
        // The button row keeps an empty cell text. Its label sits in UpdateButtonTextRole and,
        // identically, in AccessibleTextRole, so accessibility tools read the label.
        QCOMPARE(table.item(1, 7)->text(), QString());
        QCOMPARE(table.item(1, 7)->data(TableWidget::UpdateButtonTextRole).toString(), buttonText);
        QCOMPARE(table.item(1, 7)->data(Qt::AccessibleTextRole).toString(), buttonText);
        QCOMPARE(table.item(1, 7)->data(TableWidget::UpdateButtonEnabledRole).toBool(), enabled);
    }

    // The AP's own transition reaches the row, and the row becomes usable again after it.
    void statusFollowsTheAp()
    {
        TableWidget table;
        Row r(&table, rowtest::deviceInfo(kMac), true);
        r.row->setChecked(true);
        // A successful RebootSystem result moves the AP into its rebooting state, and the row
        // follows without any call on the row itself.
        r.ap->startAction(RebootSystem);
        r.ap->onAPReturnAction(RebootSystem, Success);
        QCOMPARE(cellText(table, 7), QStringLiteral("Being restarted"));
        QVERIFY(!r.row->isChecked());
        QVERIFY(!r.row->isApStable());
        // While the AP is not stable, setChecked is ignored.
        r.row->setChecked(true);
        QVERIFY(!r.row->isChecked());
        // QTRY polls until the AP's transition time has passed and the row is back on the device
        // info.
        QTRY_COMPARE_WITH_TIMEOUT(cellText(table, 7), QStringLiteral("X1 V1.0.3.1148"), 5000);
        QVERIFY(r.row->isApStable());
        r.row->setChecked(true);
        QVERIFY(r.row->isChecked());
    }

    // Programmatic ticking emits neither rowCheckboxClicked nor cellClicked; only the user's click
    // or Space key does, as checkCellClick shows.
    void setCheckedNeverSignals()
    {
        TableWidget table;
        Row r(&table, rowtest::deviceInfo(kMac), true);
        QSignalSpy rowClicks(r.row.get(), &RowAttribute::rowCheckboxClicked);
        QSignalSpy cellClicks(&table, &QTableWidget::cellClicked);
        r.row->setChecked(true);
        r.row->setChecked(false);
        r.row->setChecked(true);
        QVERIFY(r.row->isChecked());
        QCOMPARE(rowClicks.size(), 0);
        QCOMPARE(cellClicks.size(), 0);
    }

    // Every failing result paints the row red. Only results with a message put it in the tooltips
    // and replace the device info in column 7; an empty message leaves the info text.
    void results_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("infoText");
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
        TableWidget table;
        Row info(&table, rowtest::deviceInfo(kMac), true);
        Row button(&table, rowtest::deviceInfo(kMac + 1), false);
        for (Row *r : { &info, &button }) {
            r->ap->startAction(RebootSystem);
            r->ap->onAPReturnAction(RebootSystem, static_cast<ActionResult>(result));
        }
        for (int row = 0; row < 2; ++row) {
            // Columns 0 and 2 to 6 carry the failure colour and message.
            for (int column : { 0, 2, 3, 4, 5, 6 }) {
                const QTableWidgetItem *item = table.item(row, column);
                QCOMPARE(item->background().color(), QColor(Qt::red));
                QCOMPARE(item->toolTip(), message);
            }
            // The tick box and info columns are never painted, so their brush stays unset.
            QCOMPARE(table.item(row, 1)->background().style(), Qt::NoBrush);
            QCOMPARE(table.item(row, 7)->background().style(), Qt::NoBrush);
        }
        QCOMPARE(table.item(0, 7)->text(), infoText);
        // The button row keeps its column 7 text empty even when a message exists.
        QCOMPARE(table.item(1, 7)->text(), QString());

        // A later success paints the rows white again and brings back the device info.
        for (Row *r : { &info, &button }) {
            r->ap->startAction(QuickSetting);
            r->ap->onAPReturnAction(QuickSetting, Success);
        }
        for (int row = 0; row < 2; ++row) {
            for (int column : { 0, 2, 3, 4, 5, 6 }) {
                // Success sets an explicit white brush rather than clearing it, and empties the
                // tooltip.
                QCOMPARE(table.item(row, column)->background().color(), QColor(Qt::white));
                QCOMPARE(table.item(row, column)->toolTip(), QString());
            }
        }
        QCOMPARE(table.item(0, 7)->text(), QStringLiteral("X1 V1.0.3.1148"));
    }

    // The upgrade check sits in the tooltip beside the last result, and outlives a new result.
    void upgradeCheckInTheToolTip()
    {
        // The upgrade check alone fills the tooltip. Alongside a result message it follows the
        // message after a newline, and clearing it leaves just the message.
        TableWidget table;
        Row row(&table, rowtest::deviceInfo(kMac), false);
        row.row->setUpgradeCheck(QStringLiteral("Still on svn 1100"));
        QCOMPARE(table.item(0, 2)->toolTip(), QStringLiteral("Still on svn 1100"));
        row.ap->startAction(RebootSystem);
        row.ap->onAPReturnAction(RebootSystem, PasswordError);
        for (int column : { 0, 2, 3, 4, 5, 6 })
            QCOMPARE(table.item(0, column)->toolTip(), QStringLiteral("Password error!\nStill on svn 1100"));
        // The tick box column never gets a tooltip.
        QCOMPARE(table.item(0, 1)->toolTip(), QString());
        row.row->setUpgradeCheck(QString());
        QCOMPARE(table.item(0, 3)->toolTip(), QStringLiteral("Password error!"));
    }

    // A row made for an AP whose last action failed starts red and skips the status.
    void newRowShowsTheLastResult()
    {
        // RowAttribute is built directly from a shared AP, a row index and the latest flag; the
        // AP's last failed result is applied at construction.
        auto ap = QSharedPointer<AP>::create(rowtest::deviceInfo(kMac));
        ap->startAction(QuickSetting);
        ap->onAPReturnAction(QuickSetting, PasswordError);
        TableWidget table;
        RowAttribute row(&table, ap, 0, true);
        QCOMPARE(table.item(0, 2)->background().color(), QColor(Qt::red));
        QCOMPARE(table.item(0, 2)->toolTip(), QStringLiteral("Password error!"));
        // The failure message replaces the device info in column 7 for a text row.
        QCOMPARE(table.item(0, 7)->text(), QStringLiteral("Password error!"));

        // A busy AP with a clean record: its row starts busy.
        auto busy = QSharedPointer<AP>::create(rowtest::deviceInfo(kMac + 1));
        // A busy status with no failed result gives a white row and a disabled tick box from the
        // start.
        busy->setStatus(Upgrading);
        RowAttribute busyRow(&table, busy, 1, false);
        QCOMPARE(table.item(1, 2)->background().color(), QColor(Qt::white));
        QCOMPARE(table.item(1, 7)->data(TableWidget::UpdateButtonTextRole).toString(),
            QStringLiteral("Being upgraded"));
        QVERIFY(!(table.item(1, 1)->flags() & Qt::ItemIsUserCheckable));
        busyRow.setChecked(true);
        QVERIFY(!busyRow.isChecked());
    }

    // updateSettings and setName change the AP's data, but the cells keep their old values until a
    // QuickSetting succeeds.
    void refreshAfterSetting()
    {
        TableWidget table;
        Row r(&table, rowtest::deviceInfo(kMac), true);
        APInfo changed = r.ap->info();
        changed.channel2g = 0;
        changed.ssid5g = QStringLiteral("fast");
        changed.channel5g = 149;
        r.ap->updateSettings(changed);
        r.ap->setName(QStringLiteral("lobby"));

        // A failed setting or another action leaves the cells.
        r.ap->startAction(QuickSetting);
        // A timed-out QuickSetting and a successful ModifyPassword both leave the name and channel
        // cells as built.
        r.ap->onAPReturnAction(QuickSetting, Timeout);
        r.ap->startAction(ModifyPassword);
        r.ap->onAPReturnAction(ModifyPassword, Success);
        QCOMPARE(cellText(table, 2), QStringLiteral("hall"));
        QCOMPARE(cellText(table, 5), QStringLiteral("6"));

        r.ap->startAction(QuickSetting);
        // Both radios are now present, so channel 0 shows as Auto, and the key becomes -1 as for
        // any dual-band row.
        r.ap->onAPReturnAction(QuickSetting, Success);
        QCOMPARE(cellText(table, 2), QStringLiteral("lobby"));
        QCOMPARE(cellText(table, 5), QStringLiteral("Auto/149"));
        QCOMPARE(table.item(0, 5)->data(Qt::UserRole).toInt(), -1);
    }

    // retranslate rewrites the channel text but keeps the stored sort key.
    void retranslateKeepsTheKey()
    {
        TableWidget table;
        Row r(&table, rowtest::deviceInfo(kMac), true);
        APInfo changed = r.ap->info();
        changed.channel2g = 11;
        r.ap->updateSettings(changed);
        // The text now reads 11 from the AP, while the key stays at the 6 stored at construction,
        // so sorting still uses the old channel.
        r.row->retranslate();
        QCOMPARE(cellText(table, 5), QStringLiteral("11"));
        QCOMPARE(table.item(0, 5)->data(Qt::UserRole).toInt(), 6);
    }

    // sortItems moves items without telling row objects, so after a descending MAC sort the kMac +
    // 1 row is at index 0 but still reads "2". setRow rewrites the number cell as index + 1 and
    // moves the row's idea of its own index.
    void setRowRenumbers()
    {
        TableWidget table;
        Row a(&table, rowtest::deviceInfo(kMac), true);
        Row b(&table, rowtest::deviceInfo(kMac + 1), true);
        table.sortItems(4, Qt::DescendingOrder);
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("2"));
        a.row->setRow(1);
        b.row->setRow(0);
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("2"));
        QCOMPARE(b.row->row(), 0);
        // The row finds its own cells at the new index.
        b.row->setChecked(true);
        QCOMPARE(table.item(0, 1)->checkState(), Qt::Checked);
        QVERIFY(!a.row->isChecked());
    }

    // The table owns the items; rebuilding the rows leaves no objects behind.
    void rebuildsLeaveNothingBehind()
    {
        // Five rebuild passes alternate latest with pass % 2 (false, true, false, true, false), so
        // both text rows and button rows are built.
        TableWidget table;
        QList<QSharedPointer<AP>> aps;
        for (int i = 0; i < 20; ++i)
            aps << QSharedPointer<AP>::create(rowtest::deviceInfo(kMac + i));
        // Baseline count of QObject descendants of the table, taken before any row exists.
        const int children = table.findChildren<QObject *>().size();
        for (int pass = 0; pass < 5; ++pass) {
            // clearContents deletes the items and setRowCount(0) empties the table, so each row is
            // appended at index table.rowCount().
            table.clearContents();
            table.setRowCount(0);
            std::vector<std::unique_ptr<RowAttribute>> rows;
            for (const auto &ap : aps)
                rows.push_back(std::make_unique<RowAttribute>(&table, ap, table.rowCount(), pass % 2));
            QCOMPARE(table.rowCount(), aps.size());
            // Rows add no QObject children to the table, and the rows vector frees its
            // RowAttributes at the end of each pass.
            QCOMPARE(table.findChildren<QObject *>().size(), children);
            QCOMPARE(table.viewport()->findChildren<QWidget *>().size(), 0);
        }
        // Rows parent nothing to the AP either.
        for (const auto &ap : aps)
            QCOMPARE(ap->children().size(), 0);
    }
};

// With widgets linked, QTEST_MAIN creates a QApplication and runs the private slots in declaration
// order.
QTEST_MAIN(TestRowAttribute)
#include "tst_rowattribute.moc"
