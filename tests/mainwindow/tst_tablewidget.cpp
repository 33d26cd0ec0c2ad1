// The device table: header, sorting by header clicks, the clicks on the drawn tick box, link
// and update button, the row context menu and what the table shows to accessibility tools.

#include "rowtesthelpers.h"
#include "tablewidget.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace norvex::regist;
using rowtest::Row;

// Receives the URLs the table would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order the table asked to open them.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name "open", so it must stay a slot with this signature.
    void open(const QUrl &url) { urls << url; }
};

namespace {

// Fixture rows use kBase + 1 to kBase + 3, so their MAC texts end in 01, 02 and 03.
constexpr MAC kBase = 0x001A2B3C4D00ULL;

// A shown table with rows of three kinds: JSON on the newest firmware (no button),
// JSON on older firmware (button), version 1 (button).
struct Fixture
{
    // Sizing and showing the table gives visualRect real geometry, so mouse clicks land on cells.
    Fixture()
    {
        table.resize(900, 400);
        table.show();
        add(rowtest::deviceInfo(kBase + 1, QStringLiteral("10.0.0.2")), true);
        add(rowtest::deviceInfo(kBase + 2, QStringLiteral("9.255.255.255")), false);
        add(rowtest::version1Info(kBase + 3, QStringLiteral("192.168.1.20")), false);
    }

    // Rows are held by unique_ptr, so the returned reference stays valid as more rows are added.
    Row &add(const APInfo &info, bool latest)
    {
        rows.push_back(std::make_unique<Row>(&table, info, latest));
        return *rows.back();
    }

    // Linear search by MAC. qFatal aborts the whole run when no row matches, so the function never
    // returns without a row.
    Row &rowOf(MAC mac)
    {
        for (auto &r : rows)
            if (r->row->mac() == mac)
                return *r;
        qFatal("no row");
    }

    // What the window does after sort(): tell every row object its new index.
    void renumber()
    {
        // Reads each table row's MAC text back through macFromString to find the row object it
        // belongs to, then gives it that index.
        for (int i = 0; i < table.rowCount(); ++i)
            rowOf(macFromString(table.item(i, 4)->text())).row->setRow(i);
    }

    // The rectangle is in viewport coordinates, the same space click() sends its events to.
    QRect cellRect(int row, int column) { return table.visualRect(table.model()->index(row, column)); }

    QStringList column(int c)
    {
        QStringList texts;
        for (int i = 0; i < table.rowCount(); ++i)
            texts << table.item(i, c)->text();
        return texts;
    }

    // Clicks the middle of a section in header viewport coordinates; sectionViewportPosition
    // accounts for any horizontal scroll.
    void clickHeader(int section)
    {
        QHeaderView *header = table.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(table.viewport(), button, Qt::NoModifier, at);
    }

    TableWidget table;
    std::vector<std::unique_ptr<Row>> rows;
};

// Separators appear as "-", matching the tail list in contextMenuContents_data.
QStringList menuTexts(QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns null when no action has that text.
QAction *menuAction(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestTableWidget : public QObject
{
    Q_OBJECT

private slots:
    // http URLs go to m_urls instead of a browser for every test.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    }

    // Unregisters the handler before m_urls is destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    // Runs before each test, so each one sees only its own URLs.
    void init() { m_urls.urls.clear(); }

    // The widget keeps Qt's own sorting off; sorting happens through header clicks
    // (headerClicksSort). The first seven columns have fixed widths and the last stretches.
    void header()
    {
        TableWidget table;
        QCOMPARE(table.columnCount(), 8);
        QStringList labels;
        for (int c = 0; c < 8; ++c)
            labels << table.horizontalHeaderItem(c)->text();
        QCOMPARE(
            labels, QStringList({ "ID", "", "AP Name", "IP", "MAC", "Channel", "Client", "Device Info" }));
        QCOMPARE(table.horizontalHeader()->styleSheet(),
            QStringLiteral("QHeaderView{font: bold \"Microsoft YaHei \";font - size: 15px;}"));
        QVERIFY(table.horizontalHeader()->stretchLastSection());
        QVERIFY(table.verticalHeader()->isHidden());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 26);
        QVERIFY(!table.isSortingEnabled());
        QVERIFY(table.hasMouseTracking());
        QCOMPARE(table.minimumWidth(), 700);
        QCOMPARE(table.frameShape(), QFrame::NoFrame);
        QCOMPARE(table.focusPolicy(), Qt::StrongFocus);
        const QList<int> widths = { 25, 25, 140, 125, 125, 60, 70 };
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(table.columnWidth(c), widths.at(c));
        // retranslateHeader rewrites the labels; in this run, where the tests install no
        // translator, column 7 keeps the same English label.
        table.retranslateHeader();
        QCOMPARE(table.horizontalHeaderItem(7)->text(), QStringLiteral("Device Info"));
    }

    // Header clicks on the number and tick box columns neither sort nor emit sort.
    void headerClicksSort()
    {
        Fixture f;
        QSignalSpy sorts(&f.table, &TableWidget::sort);
        const QStringList start = f.column(4);
        f.clickHeader(0);
        f.clickHeader(1);
        QCOMPARE(sorts.size(), 0);
        QCOMPARE(f.column(4), start);

        // By number: 9.255.255.255 < 10.0.0.2 < 192.168.1.20, unlike text order.
        f.clickHeader(3);
        QCOMPARE(sorts.size(), 1);
        QCOMPARE(f.column(3), QStringList({ "9.255.255.255", "10.0.0.2", "192.168.1.20" }));
        // The number column stays stale after sorting until each row object is told its new index.
        f.renumber();
        QCOMPARE(f.column(0), QStringList({ "1", "2", "3" }));
        // A second click on the same column reverses its direction.
        f.clickHeader(3);
        QCOMPARE(sorts.size(), 2);
        QCOMPARE(f.column(3), QStringList({ "192.168.1.20", "10.0.0.2", "9.255.255.255" }));
        // Each column keeps its own direction: the first click on MAC sorts ascending.
        f.clickHeader(4);
        QCOMPARE(f.column(4), QStringList({ "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:03" }));
        QCOMPARE(sorts.size(), 3);
    }

    // Keys from the channel rules: (0, 44) is dual band with key -1; (6, -1) gives 6; (-1, 0) is
    // 5G-only Auto with key 0; (149, -1) gives 149; (1, -1) gives 1. Ascending by the key read
    // unsigned gives 0, 1, 6, 149, then 0xFFFFFFFF.
    void channelKeysSort()
    {
        TableWidget table;
        std::vector<std::unique_ptr<Row>> rows;
        const QList<QPair<int, int>> channels = { { 0, 44 }, { 6, -1 }, { -1, 0 }, { 149, -1 }, { 1, -1 } };
        MAC mac = kBase;
        for (const auto &c : channels) {
            APInfo info = rowtest::deviceInfo(++mac);
            info.channel2g = c.first;
            info.ssid2g = c.first < 0 ? QString() : QStringLiteral("net");
            info.channel5g = c.second;
            info.ssid5g = c.second < 0 ? QString() : QStringLiteral("fast");
            rows.push_back(std::make_unique<Row>(&table, info, true));
        }
        QSignalSpy sorts(&table, &TableWidget::sort);
        emit table.horizontalHeader()->sectionClicked(5);
        // The table was never shown, yet the header's sectionClicked signal alone drives the sort.
        QStringList texts;
        for (int i = 0; i < table.rowCount(); ++i)
            texts << table.item(i, 5)->text();
        QCOMPARE(texts, QStringList({ "Auto", "1", "6", "149", "Auto/44" }));
        QCOMPARE(sorts.size(), 1);
    }

    // Device Info keeps two classes in both directions: text rows first, then button rows.
    void deviceInfoSortsTextBeforeButtons()
    {
        Fixture f;
        // A fourth JSON row on the latest firmware adds a second text row, kBase + 4.
        f.add(rowtest::deviceInfo(kBase + 4, QStringLiteral("10.0.0.9")), true);
        f.clickHeader(4);
        f.clickHeader(4); // MAC descending: 04 03 02 01
        // Text rows 04 and 01 share the same text, so among them and among the button rows the
        // previous MAC-descending order is kept.
        const QStringList expected
            = { "00:1A:2B:3C:4D:04", "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:03", "00:1A:2B:3C:4D:02" };
        f.clickHeader(7);
        QCOMPARE(f.column(4), expected);
        f.clickHeader(7);
        QCOMPARE(f.column(4), expected);
    }

    // On a tick box click, cellClicked comes first, then rowCheckboxClicked with the new state as
    // 1 or 0.
    void checkCellClick()
    {
        Fixture f;
        Row &r = f.rowOf(kBase + 2);
        const int row = r.row->row();
        QStringList log;
        connect(&f.table, &QTableWidget::cellClicked, this,
            [&](int rr, int c) { log << QStringLiteral("cell %1,%2").arg(rr).arg(c); });
        connect(r.row.get(), &RowAttribute::rowCheckboxClicked, this,
            [&](bool on) { log << QStringLiteral("row %1").arg(on); });
        QSignalSpy otherRows(f.rowOf(kBase + 1).row.get(), &RowAttribute::rowCheckboxClicked);

        f.click(f.cellRect(row, 1).center());
        QVERIFY(r.row->isChecked());
        QCOMPARE(log, QStringList({ QStringLiteral("cell %1,1").arg(row), "row 1" }));
        f.click(f.cellRect(row, 1).center());
        QVERIFY(!r.row->isChecked());
        QCOMPARE(log.mid(2), QStringList({ QStringLiteral("cell %1,1").arg(row), "row 0" }));
        // Only the clicked row's own object signals.
        QCOMPARE(otherRows.size(), 0);

        // The space bar on the current tick box does the same.
        log.clear();
        // With the tick box cell current, Space toggles it like a click.
        f.table.setCurrentCell(row, 1);
        QTest::keyClick(&f.table, Qt::Key_Space);
        QVERIFY(r.row->isChecked());
        QCOMPARE(log, QStringList({ QStringLiteral("cell %1,1").arg(row), "row 1" }));

        // A busy device's box cannot be ticked; the click still selects the row.
        log.clear();
        // A non-idle status clears the tick and removes checkability. The mouse click then gives
        // only cellClicked, and Space gives nothing.
        r.row->setStatus(Rebooting);
        f.click(f.cellRect(row, 1).center());
        QTest::keyClick(&f.table, Qt::Key_Space);
        QVERIFY(!r.row->isChecked());
        QCOMPARE(log, QStringList({ QStringLiteral("cell %1,1").arg(row) }));
    }

    void linkCellClick()
    {
        Fixture f;
        QSignalSpy cells(&f.table, &QTableWidget::cellClicked);
        const QRect cell = f.cellRect(0, 3);
        f.click(cell.center());
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.at(0), QVariantList({ 0, 3 }));
        QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl(QStringLiteral("http://10.0.0.2")) }));

        // Beside the text: the row is clicked, nothing opens.
        f.click(QPoint(cell.left() + 2, cell.center().y()));
        // Two pixels from the left edge is outside the centered text.
        QCOMPARE(cells.size(), 2);
        QCOMPARE(m_urls.urls.size(), 1);

        // The right button does nothing.
        f.click(cell.center(), Qt::RightButton);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(m_urls.urls.size(), 1);

        // Pressed on the link, released on a cell clicked before: only the press counts.
        cells.clear();
        // This click is the first recorded cell click, so the link press below is the second.
        f.click(f.cellRect(2, 2).center());
        QTest::mousePress(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(2, 2).center());
        // The press position decides both the clicked cell (0, 3) and the opened URL, regardless
        // of where the release happens.
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(1), QVariantList({ 0, 3 }));
        QCOMPARE(m_urls.urls.size(), 2);

        // A double click counts as two clicks and opens one browser window.
        const QPoint second = f.cellRect(1, 3).center();
        // Single click: cell click 3 and URL 3. The double click that follows adds cell click 4
        // but no URL.
        f.click(second);
        QTest::mouseDClick(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseRelease(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells.last(), QVariantList({ 1, 3 }));
        QCOMPARE(m_urls.urls.size(), 3);
    }

    // Spies are created with new and freed by the scope guard, even when a failed QCOMPARE leaves
    // the function early.
    void infoCellClick()
    {
        Fixture f;
        QSignalSpy cells(&f.table, &QTableWidget::cellClicked);
        QList<QSignalSpy *> updates;
        for (auto &r : f.rows)
            updates << new QSignalSpy(r->row.get(), &RowAttribute::rowUpdateButtonClicked);
        auto cleanup = qScopeGuard([&] { qDeleteAll(updates); });

        // Row 0 shows text: a press anywhere is a row click.
        f.click(f.cellRect(0, 7).center());
        // A right click on a text cell is not a cell click.
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.at(0), QVariantList({ 0, 7 }));
        f.click(f.cellRect(0, 7).center(), Qt::RightButton);
        QCOMPARE(cells.size(), 1);

        // Row 1 shows the button: a click on it updates that device only.
        f.click(f.cellRect(1, 7).center());
        // A click on the button emits rowUpdateButtonClicked with the row's MAC instead of
        // cellClicked.
        QCOMPARE(cells.size(), 1);
        QCOMPARE(updates.at(1)->size(), 1);
        QCOMPARE(updates.at(1)->at(0).at(0).value<MAC>(), kBase + 2);
        QCOMPARE(updates.at(0)->size() + updates.at(2)->size(), 0);

        // Pressed on the button, released elsewhere: no click.
        QTest::mousePress(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(1, 7).center());
        // Released off the button, neither signal is emitted.
        QTest::mouseRelease(f.table.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(1, 2).center());
        QCOMPARE(updates.at(1)->size(), 1);
        QCOMPARE(cells.size(), 1);

        // While the device is busy the button is disabled: the press is a row click.
        f.rows.at(1)->row->setStatus(Upgrading);
        // A disabled button no longer captures the press, so the table reports a normal cell
        // click.
        f.click(f.cellRect(1, 7).center());
        QCOMPARE(updates.at(1)->size(), 1);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.last(), QVariantList({ 1, 7 }));

        // After sorting the button still belongs to its device.
        f.clickHeader(3); // 9.255.255.255 (kBase + 2) first
        // After the IP sort the order is kBase + 2, kBase + 1, kBase + 3, so the version 1 row is
        // at index 2.
        f.renumber();
        f.click(f.cellRect(2, 7).center()); // version 1 row, now last
        QCOMPARE(updates.at(2)->size(), 1);
        QCOMPARE(updates.at(2)->at(0).at(0).value<MAC>(), kBase + 3);
    }

    // Each of the five plain columns gives exactly one cellClicked; cells.at(1) is the second
    // click, on column 2.
    void otherCellsClickOnce()
    {
        Fixture f;
        QSignalSpy cells(&f.table, &QTableWidget::cellClicked);
        for (int c : { 0, 2, 4, 5, 6 })
            f.click(f.cellRect(2, c).center());
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells.at(1), QVariantList({ 2, 2 }));
    }

    // A mouse context event on the viewport reports the row under the point and the event's global
    // position.
    void contextMenuRequests()
    {
        Fixture f;
        QSignalSpy requests(&f.table, &TableWidget::rowContextMenuRequested);
        const QPoint at = f.cellRect(2, 4).center();
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, f.table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.table.viewport(), &mouse);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toInt(), 2);
        QCOMPARE(requests.at(0).at(1).toPoint(), f.table.viewport()->mapToGlobal(at));

        // Menu key: the current row.
        f.table.setCurrentCell(1, 2);
        // A keyboard context event carries no position, so the table uses the current row and a
        // point inside that row's current cell.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(&f.table, &key);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).at(0).toInt(), 1);
        QVERIFY(f.cellRect(1, 2).contains(f.table.viewport()->mapFromGlobal(requests.at(1).at(1).toPoint())));

        // Below the last row: no row, no request.
        const QPoint empty(10, f.table.viewport()->height() - 2);
        // Three rows of 26 px fill only 78 px of the viewport, so a point two pixels above its
        // bottom edge hits no row.
        QContextMenuEvent none(QContextMenuEvent::Mouse, empty, f.table.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(f.table.viewport(), &none);
        QCOMPARE(requests.size(), 2);
    }

    // JSON on the newest firmware offers reboot and restore, JSON on older firmware adds update
    // first, and version 1 offers update only. All three then share a separator and three common
    // actions.
    void contextMenuContents_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        const QStringList tail = { "-", "Open web page", "Copy MAC", "Copy IP" };
        QTest::newRow("json, newest firmware")
            << 0 << QStringList({ "Reboot Device", "Restore Factory" }) + tail;
        QTest::newRow("json, older firmware")
            << 1 << QStringList({ "Update Firmware", "Reboot Device", "Restore Factory" }) + tail;
        QTest::newRow("version 1") << 2 << QStringList({ "Update Firmware" }) + tail;
    }

    void contextMenuContents()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        Fixture f;
        Row &r = *f.rows.at(row);
        QMenu menu;
        r.row->populateContextMenu(&menu);
        QCOMPARE(menuTexts(menu), texts);
        for (QAction *action : menu.actions())
            QVERIFY(action->isEnabled());

        QSignalSpy update(r.row.get(), &RowAttribute::rowUpdateButtonClicked);
        QSignalSpy reboot(r.row.get(), &RowAttribute::rowRebootButtonClicked);
        QSignalSpy reset(r.row.get(), &RowAttribute::rowResetButtonClicked);
        const MAC mac = r.row->mac();
        const QString ip = r.ap->info().ip;
        // Triggering every action in order fires each operation once, opens the page, and copies
        // the MAC and then the IP, so the clipboard ends with the IP.
        for (QAction *action : menu.actions())
            action->trigger();
        QCOMPARE(update.size(), texts.contains("Update Firmware") ? 1 : 0);
        QCOMPARE(reboot.size(), texts.contains("Reboot Device") ? 1 : 0);
        QCOMPARE(reset.size(), texts.contains("Restore Factory") ? 1 : 0);
        // Every operation signal carries the row's MAC.
        for (QSignalSpy *spy : { &update, &reboot, &reset })
            if (!spy->isEmpty())
                QCOMPARE(spy->at(0).at(0).value<MAC>(), mac);
        QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl(QStringLiteral("http://") + ip) }));
        // "Copy IP" came last.
        QCOMPARE(QGuiApplication::clipboard()->text(), ip);
        menuAction(menu, QStringLiteral("Copy MAC"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), macToString(mac));

        // A busy device offers its operations disabled, the rest as before.
        r.ap->setStatus(Rebooting);
        // The status is set on the AP, and the row's menu follows it. The list keeps the same
        // entries, with only the device operations disabled.
        QMenu busy;
        r.row->populateContextMenu(&busy);
        QCOMPARE(menuTexts(busy), texts);
        for (QAction *action : busy.actions()) {
            const bool operation = action->text() == QLatin1String("Update Firmware")
                || action->text() == QLatin1String("Reboot Device")
                || action->text() == QLatin1String("Restore Factory");
            QCOMPARE(action->isEnabled(), !operation);
        }
    }

    // Accessible names come from the cell text. For the button row, column 7 gives the button
    // label from AccessibleTextRole. The version 1 row's client cell is empty, as clientCell
    // shows.
    void accessibility()
    {
        Fixture f;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.table);
        QVERIFY(iface);
        QAccessibleTableInterface *grid = iface->tableInterface();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->columnCount(), 8);
        auto name = [&](int row, int column) { return grid->cellAt(row, column)->text(QAccessible::Name); };
        QCOMPARE(name(0, 2), QStringLiteral("hall"));
        QCOMPARE(name(0, 3), QStringLiteral("10.0.0.2"));
        QCOMPARE(name(0, 4), QStringLiteral("00:1A:2B:3C:4D:01"));
        QCOMPARE(name(0, 5), QStringLiteral("6"));
        QCOMPARE(name(0, 6), QStringLiteral("0"));
        QCOMPARE(name(0, 7), QStringLiteral("X1 V1.0.3.1148"));
        QCOMPARE(name(1, 7), QStringLiteral("Update Firmware"));
        QCOMPARE(name(2, 5), QStringLiteral("1"));
        QCOMPARE(name(2, 6), QString());

        // The tick box's accessible state mirrors the item's check state and its checkable flag.
        QAccessibleInterface *box = grid->cellAt(1, 1);
        QVERIFY(box->state().checkable);
        QVERIFY(!box->state().checked);
        f.rows.at(1)->row->setChecked(true);
        QVERIFY(grid->cellAt(1, 1)->state().checked);
        // Upgrading clears both checked and checkable, and the accessible name follows the new
        // button label.
        f.rows.at(1)->row->setStatus(Upgrading);
        QVERIFY(!grid->cellAt(1, 1)->state().checkable);
        QVERIFY(!grid->cellAt(1, 1)->state().checked);
        QCOMPARE(name(1, 7), QStringLiteral("Being upgraded"));
    }

private:
    // A member, so it outlives every test while it is registered as the http handler.
    UrlCatcher m_urls;
};

QTEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
