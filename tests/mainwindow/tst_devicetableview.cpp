// The device table view: header, sorting by header clicks, the clicks on the drawn tick box,
// link and update button, the keyboard, the row context menu, tooltips and what the table
// shows to accessibility tools. Every signal names the device by its MAC.

#include "devicesortmodel.h"
#include "fleetfixture.h"
#include "operationtargets.h"
#include "tabletesthelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolTip>
#include <QtTest>

using namespace norvex::regist;
using tabletest::Table;

// Receives the URLs the table would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

namespace {

constexpr MAC kBase = 0x001A2B3C4D00ULL;

// A shown table with rows of three kinds: JSON on the newest firmware (no button),
// JSON on older firmware (button), version 1 (button).
struct Fixture : Table
{
    Fixture()
    {
        view.resize(900, 400);
        view.show();
        add(tabletest::deviceInfo(kBase + 1, QStringLiteral("10.0.0.2")), true);
        add(tabletest::deviceInfo(kBase + 2, QStringLiteral("9.255.255.255")), false);
        add(tabletest::version1Info(kBase + 3, QStringLiteral("192.168.1.20")), false);
    }

    QRect cellRect(int row, int column) { return view.visualRect(view.model()->index(row, column)); }

    QStringList column(int c)
    {
        QStringList texts;
        for (int i = 0; i < rows(); ++i)
            texts << text(i, c);
        return texts;
    }

    void clickHeader(int section)
    {
        QHeaderView *header = view.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view.viewport(), button, Qt::NoModifier, at);
    }
};

QStringList menuTexts(QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction *menuAction(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestDeviceTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init() { m_urls.urls.clear(); }

    void header()
    {
        Table t;
        QHeaderView *header = t.view.horizontalHeader();
        QCOMPARE(header->count(), 8);
        QStringList labels;
        for (int c = 0; c < 8; ++c)
            labels << t.view.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(
            labels, QStringList({ "ID", "", "AP Name", "IP", "MAC", "Channel", "Client", "Device Info" }));
        QCOMPARE(header->styleSheet(),
            QStringLiteral("QHeaderView{font: bold \"Microsoft YaHei \";font - size: 15px;}"));
        QVERIFY(header->stretchLastSection());
        QVERIFY(t.view.verticalHeader()->isHidden());
        QCOMPARE(t.view.verticalHeader()->defaultSectionSize(), 26);
        QVERIFY(!t.view.isSortingEnabled());
        QVERIFY(t.view.hasMouseTracking());
        QCOMPARE(t.view.minimumWidth(), 700);
        QCOMPARE(t.view.frameShape(), QFrame::NoFrame);
        QCOMPARE(t.view.focusPolicy(), Qt::StrongFocus);
        const QList<int> widths = { 25, 25, 140, 125, 125, 60, 70 };
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(t.view.columnWidth(c), widths.at(c));
    }

    void headerClicksSort()
    {
        Fixture f;
        QSignalSpy sorts(&f.view, &DeviceTableView::sort);
        const QStringList start = f.column(4);
        f.clickHeader(0);
        f.clickHeader(1);
        QCOMPARE(sorts.size(), 0);
        QCOMPARE(f.column(4), start);

        // By number: 9.255.255.255 < 10.0.0.2 < 192.168.1.20, unlike text order.
        f.clickHeader(3);
        QCOMPARE(sorts.size(), 1);
        QCOMPARE(f.column(3), QStringList({ "9.255.255.255", "10.0.0.2", "192.168.1.20" }));
        QCOMPARE(f.column(0), QStringList({ "1", "2", "3" }));
        QCOMPARE(f.view.macAt(0), kBase + 2);
        QCOMPARE(f.view.rowOf(kBase + 2), 0);
        f.clickHeader(3);
        QCOMPARE(sorts.size(), 2);
        QCOMPARE(f.column(3), QStringList({ "192.168.1.20", "10.0.0.2", "9.255.255.255" }));
        QCOMPARE(f.column(0), QStringList({ "1", "2", "3" }));
        // Each column keeps its own direction: the first click on MAC sorts ascending.
        f.clickHeader(4);
        QCOMPARE(f.column(4), QStringList({ "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:03" }));
        QCOMPARE(sorts.size(), 3);

        // A status change moves no row; a new list comes in the list's own order.
        f.clickHeader(4);
        f.model.apAt(0)->setStatus(Rebooting);
        QCOMPARE(f.column(4), QStringList({ "00:1A:2B:3C:4D:03", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:01" }));
        f.model.setEntries(f.entries);
        QCOMPARE(f.column(4), QStringList({ "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:03" }));
    }

    void namesSortAsText()
    {
        Table t;
        for (const char *name : { "b-west", "A-east", "c", "a-east" }) {
            APInfo info = tabletest::deviceInfo(kBase + t.rows() + 1);
            info.name = QString::fromLatin1(name);
            t.add(info, true);
        }
        emit t.view.horizontalHeader()->sectionClicked(2);
        QStringList names;
        for (int i = 0; i < t.rows(); ++i)
            names << t.text(i, 2);
        // The order the desktop's language gives texts.
        QStringList expected = names;
        std::stable_sort(expected.begin(), expected.end(),
            [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
        QCOMPARE(names, expected);
    }

    void channelKeysSort()
    {
        Table t;
        const QList<QPair<int, int>> channels = { { 0, 44 }, { 6, -1 }, { -1, 0 }, { 149, -1 }, { 1, -1 } };
        MAC mac = kBase;
        for (const auto &c : channels) {
            APInfo info = tabletest::deviceInfo(++mac);
            info.channel2g = c.first;
            info.ssid2g = c.first < 0 ? QString() : QStringLiteral("net");
            info.channel5g = c.second;
            info.ssid5g = c.second < 0 ? QString() : QStringLiteral("fast");
            t.add(info, true);
        }
        QSignalSpy sorts(&t.view, &DeviceTableView::sort);
        emit t.view.horizontalHeader()->sectionClicked(5);
        QStringList texts;
        for (int i = 0; i < t.rows(); ++i)
            texts << t.text(i, 5);
        QCOMPARE(texts, QStringList({ "Auto", "1", "6", "149", "Auto/44" }));
        QCOMPARE(sorts.size(), 1);
    }

    // Equal keys keep the order they had before the click, in both directions; Device Info
    // keeps two classes: text rows first, then button rows.
    void equalKeysKeepTheirOrder()
    {
        Fixture f;
        f.add(tabletest::deviceInfo(kBase + 4, QStringLiteral("10.0.0.9")), true);
        f.clickHeader(4);
        f.clickHeader(4); // MAC descending: 04 03 02 01
        const QStringList expected
            = { "00:1A:2B:3C:4D:04", "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:03", "00:1A:2B:3C:4D:02" };
        f.clickHeader(7);
        QCOMPARE(f.column(4), expected);
        f.clickHeader(7);
        QCOMPARE(f.column(4), expected);
        // Client: the version-1 row has no count; the three JSON rows show 0 clients.
        f.clickHeader(6);
        QCOMPARE(f.column(4),
            QStringList(
                { "00:1A:2B:3C:4D:03", "00:1A:2B:3C:4D:04", "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02" }));
        f.clickHeader(6);
        QCOMPARE(f.column(4),
            QStringList(
                { "00:1A:2B:3C:4D:04", "00:1A:2B:3C:4D:01", "00:1A:2B:3C:4D:02", "00:1A:2B:3C:4D:03" }));
    }

    void checkCellClick()
    {
        Fixture f;
        const MAC mac = kBase + 2;
        const int row = f.view.rowOf(mac);
        QStringList log;
        connect(&f.view, &DeviceTableView::cellClicked, this,
            [&](MAC m, int c) { log << QStringLiteral("cell %1,%2").arg(macToString(m)).arg(c); });
        connect(&f.view, &DeviceTableView::checkCellClicked, this, [&](MAC m) {
            log << QStringLiteral("tick %1 %2").arg(macToString(m)).arg(f.model.isChecked(m));
        });
        const QString cell = QStringLiteral("cell %1,1").arg(macToString(mac));
        const QString tick = QStringLiteral("tick %1 ").arg(macToString(mac));

        f.click(f.cellRect(row, 1).center());
        QVERIFY(f.model.isChecked(mac));
        QCOMPARE(log, QStringList({ cell, tick + "1" }));
        f.click(f.cellRect(row, 1).center());
        QVERIFY(!f.model.isChecked(mac));
        QCOMPARE(log.mid(2), QStringList({ cell, tick + "0" }));
        QVERIFY(!f.model.isChecked(kBase + 1));

        // The space bar on the current tick box does the same.
        log.clear();
        f.view.setCurrentIndex(f.view.model()->index(row, 1));
        QTest::keyClick(&f.view, Qt::Key_Space);
        QVERIFY(f.model.isChecked(mac));
        QCOMPARE(log, QStringList({ cell, tick + "1" }));

        // A busy device's box cannot be ticked; the click still selects the row.
        log.clear();
        f.model.apAt(f.model.rowOf(mac))->setStatus(Rebooting);
        f.click(f.cellRect(row, 1).center());
        QTest::keyClick(&f.view, Qt::Key_Space);
        QVERIFY(!f.model.isChecked(mac));
        QCOMPARE(log, QStringList({ cell }));

        // After sorting the box still belongs to its device.
        f.clickHeader(3); // 9.255.255.255 (kBase + 2) first
        log.clear();
        f.click(f.cellRect(f.view.rowOf(kBase + 3), 1).center());
        QCOMPARE(log,
            QStringList({ QStringLiteral("cell %1,1").arg(macToString(kBase + 3)),
                QStringLiteral("tick %1 1").arg(macToString(kBase + 3)) }));
        QVERIFY(f.model.isChecked(kBase + 3));
    }

    void setCheckedNeverSignals()
    {
        Fixture f;
        QSignalSpy ticks(&f.view, &DeviceTableView::checkCellClicked);
        QSignalSpy cells(&f.view, &DeviceTableView::cellClicked);
        f.model.setChecked(kBase + 1, true);
        f.model.setAllChecked(false);
        f.model.setChecked(kBase + 1, true);
        QVERIFY(f.model.isChecked(kBase + 1));
        QCOMPARE(ticks.size(), 0);
        QCOMPARE(cells.size(), 0);
    }

    void linkCellClick()
    {
        Fixture f;
        QSignalSpy cells(&f.view, &DeviceTableView::cellClicked);
        const QRect cell = f.cellRect(0, 3);
        f.click(cell.center());
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.at(0).at(0).value<MAC>(), kBase + 1);
        QCOMPARE(cells.at(0).at(1).toInt(), 3);
        QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl(QStringLiteral("http://10.0.0.2")) }));

        // Beside the text: the row is clicked, nothing opens.
        f.click(QPoint(cell.left() + 2, cell.center().y()));
        QCOMPARE(cells.size(), 2);
        QCOMPARE(m_urls.urls.size(), 1);

        // The right button does nothing.
        f.click(cell.center(), Qt::RightButton);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(m_urls.urls.size(), 1);

        // Pressed on the link, released on a cell clicked before: only the press counts.
        cells.clear();
        f.click(f.cellRect(2, 2).center());
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(2, 2).center());
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(1).at(0).value<MAC>(), kBase + 1);
        QCOMPARE(m_urls.urls.size(), 2);

        // A double click counts as two clicks and opens one browser window.
        const QPoint second = f.cellRect(1, 3).center();
        f.click(second);
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells.last().at(0).value<MAC>(), kBase + 2);
        QCOMPARE(m_urls.urls.size(), 3);
    }

    void infoCellClick()
    {
        Fixture f;
        QSignalSpy cells(&f.view, &DeviceTableView::cellClicked);
        QSignalSpy updates(&f.view, &DeviceTableView::updateButtonClicked);

        // Row 0 shows text: a press anywhere is a row click.
        f.click(f.cellRect(0, 7).center());
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.at(0).at(1).toInt(), 7);
        f.click(f.cellRect(0, 7).center(), Qt::RightButton);
        QCOMPARE(cells.size(), 1);

        // Row 1 shows the button: a click on it updates that device only.
        f.click(f.cellRect(1, 7).center());
        QCOMPARE(cells.size(), 1);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).at(0).value<MAC>(), kBase + 2);

        // Pressed on the button, released elsewhere: no click.
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(1, 7).center());
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.cellRect(1, 2).center());
        QCOMPARE(updates.size(), 1);
        QCOMPARE(cells.size(), 1);

        // While the device is busy the button is disabled: the press is a row click.
        f.model.apAt(1)->setStatus(Upgrading);
        f.click(f.cellRect(1, 7).center());
        QCOMPARE(updates.size(), 1);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.last().at(0).value<MAC>(), kBase + 2);

        // After sorting the button still belongs to its device.
        f.clickHeader(3); // 9.255.255.255 (kBase + 2) first
        f.click(f.cellRect(2, 7).center()); // version 1 row, now last
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates.at(1).at(0).value<MAC>(), kBase + 3);
    }

    void otherCellsClickOnce()
    {
        Fixture f;
        QSignalSpy cells(&f.view, &DeviceTableView::cellClicked);
        QSignalSpy moves(&f.view, &DeviceTableView::currentDeviceChanged);
        for (int c : { 0, 2, 4, 5, 6 })
            f.click(f.cellRect(2, c).center());
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells.at(1).at(0).value<MAC>(), kBase + 3);
        QCOMPARE(cells.at(1).at(1).toInt(), 2);
        // A click is reported as a click, not as a move of the current row.
        QCOMPARE(moves.size(), 0);
    }

    // However the current row moves without the mouse, the view says which device it is on.
    void keyboardMovesTheCurrentDevice()
    {
        Fixture f;
        QSignalSpy moves(&f.view, &DeviceTableView::currentDeviceChanged);
        f.click(f.cellRect(0, 2).center());
        QCOMPARE(moves.size(), 0);
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.at(0).at(0).value<MAC>(), kBase + 2);
        // Along the row: same device, no signal.
        QTest::keyClick(&f.view, Qt::Key_Right);
        QCOMPARE(moves.size(), 1);
        QTest::keyClick(&f.view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(moves.size(), 2);
        QCOMPARE(moves.at(1).at(0).value<MAC>(), kBase + 3);
        // Sorting and new lists move the current row without the user.
        f.clickHeader(3);
        f.clickHeader(3);
        f.model.setEntries(f.entries);
        QCOMPARE(moves.size(), 2);
        // A current row that appears (focus, new list) is no move; leaving it is.
        f.view.setCurrentIndex(f.view.model()->index(0, 2));
        QCOMPARE(moves.size(), 2);
        f.view.setCurrentIndex(f.view.model()->index(1, 2));
        QCOMPARE(moves.size(), 3);
        QCOMPARE(moves.at(2).at(0).value<MAC>(), f.view.macAt(1));
    }

    void contextMenuRequests()
    {
        Fixture f;
        QSignalSpy requests(&f.view, &DeviceTableView::rowContextMenuRequested);
        const QPoint at = f.cellRect(2, 4).center();
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, f.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.view.viewport(), &mouse);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).value<MAC>(), kBase + 3);
        QCOMPARE(requests.at(0).at(1).toPoint(), f.view.viewport()->mapToGlobal(at));

        // Menu key: the current row.
        f.view.setCurrentIndex(f.view.model()->index(1, 2));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(&f.view, &key);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).at(0).value<MAC>(), kBase + 2);
        QVERIFY(f.cellRect(1, 2).contains(f.view.viewport()->mapFromGlobal(requests.at(1).at(1).toPoint())));

        // Below the last row: no row, no request.
        const QPoint empty(10, f.view.viewport()->height() - 2);
        QContextMenuEvent none(QContextMenuEvent::Mouse, empty, f.view.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(f.view.viewport(), &none);
        QCOMPARE(requests.size(), 2);
    }

    // The menu offers reboot and restore only where the batch would send them: JSON devices on
    // the newest firmware. Uses the fleet's own device list and catalogue.
    void contextMenuContents_data()
    {
        using namespace norvex::regist::testing;
        QTest::addColumn<MAC>("mac");
        QTest::addColumn<QStringList>("texts");
        const QStringList tail = { "-", "Open web page", "Copy MAC", "Copy IP" };
        QTest::newRow("json, newest firmware")
            << J1 << QStringList({ "Reboot Device", "Restore Factory" }) + tail;
        QTest::newRow("json, older firmware") << J2 << QStringList({ "Update Firmware" }) + tail;
        QTest::newRow("json, no firmware file") << J5 << QStringList({ "Update Firmware" }) + tail;
        QTest::newRow("announce only, newest")
            << J6 << QStringList({ "Reboot Device", "Restore Factory" }) + tail;
        QTest::newRow("version 1, older firmware") << V1 << QStringList({ "Update Firmware" }) + tail;
        QTest::newRow("version 1, newest firmware") << V2 << QStringList({ "Update Firmware" }) + tail;
    }

    void contextMenuContents()
    {
        QFETCH(MAC, mac);
        QFETCH(QStringList, texts);
        testing::Fleet fleet;
        DeviceTableModel model(&fleet.devices);
        DeviceTableView view;
        view.setDeviceModel(&model);
        model.reload();
        QCOMPARE(model.rowCount(), fleet.devices.count());

        QMenu menu;
        view.populateContextMenu(&menu, mac);
        QCOMPARE(menuTexts(menu), texts);
        for (QAction *action : menu.actions())
            QVERIFY(action->isEnabled());
        // What the menu offers, the batch filter accepts.
        OperationTargets::Selection ticked;
        ticked.checked = { mac };
        ticked.groupMode = true;
        QCOMPARE(OperationTargets(&fleet.devices, ticked).operationTargets(true).contains(mac),
            texts.contains("Reboot Device"));

        QSignalSpy update(&view, &DeviceTableView::updateButtonClicked);
        QSignalSpy reboot(&view, &DeviceTableView::rebootRequested);
        QSignalSpy reset(&view, &DeviceTableView::resetRequested);
        const QString ip = fleet.devices.ap(mac)->info().ip;
        for (QAction *action : menu.actions())
            action->trigger();
        QCOMPARE(update.size(), texts.contains("Update Firmware") ? 1 : 0);
        QCOMPARE(reboot.size(), texts.contains("Reboot Device") ? 1 : 0);
        QCOMPARE(reset.size(), texts.contains("Restore Factory") ? 1 : 0);
        for (QSignalSpy *spy : { &update, &reboot, &reset })
            if (!spy->isEmpty())
                QCOMPARE(spy->at(0).at(0).value<MAC>(), mac);
        QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl(QStringLiteral("http://") + ip) }));
        // "Copy IP" came last.
        QCOMPARE(QGuiApplication::clipboard()->text(), ip);
        menuAction(menu, QStringLiteral("Copy MAC"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), macToString(mac));

        // A busy device offers its operations disabled, the rest as before.
        fleet.devices.ap(mac)->setStatus(Rebooting);
        QMenu busy;
        view.populateContextMenu(&busy, mac);
        QCOMPARE(menuTexts(busy), texts);
        for (QAction *action : busy.actions()) {
            const bool operation = action->text() == QLatin1String("Update Firmware")
                || action->text() == QLatin1String("Reboot Device")
                || action->text() == QLatin1String("Restore Factory");
            QCOMPARE(action->isEnabled(), !operation);
        }

        // A device that is not listed gets no menu.
        QMenu none;
        view.populateContextMenu(&none, testing::Unlisted);
        QVERIFY(none.isEmpty());
    }

    // The tooltips the model gives show when the table is asked for help at a cell.
    void toolTipsShow()
    {
        Fixture f;
        f.model.apAt(0)->startAction(RebootSystem);
        f.model.apAt(0)->onAPReturnAction(RebootSystem, Timeout);
        auto tipAt = [&](int row, int column) {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
                return QStringLiteral("<a tooltip stays>");
            const QPoint at = f.cellRect(row, column).center();
            QHelpEvent help(QEvent::ToolTip, at, f.view.viewport()->mapToGlobal(at));
            QApplication::sendEvent(f.view.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(0, 3), QStringLiteral("Open http://10.0.0.2 in the web browser\nOperation timeout!"));
        QCOMPARE(tipAt(1, 7), QStringLiteral("Update the firmware of this device"));
        QCOMPARE(tipAt(0, 2), QStringLiteral("Operation timeout!"));
        QCOMPARE(tipAt(1, 2), QString());
        QToolTip::hideText();
    }

    void accessibility()
    {
        Fixture f;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.view);
        QVERIFY(iface);
        QAccessibleTableInterface *grid = iface->tableInterface();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->columnCount(), 8);
        auto name = [&](int row, int column) { return grid->cellAt(row, column)->text(QAccessible::Name); };
        QCOMPARE(name(0, 0), QStringLiteral("1"));
        QCOMPARE(name(0, 1), QStringLiteral("Select hall"));
        QCOMPARE(name(0, 2), QStringLiteral("hall"));
        QCOMPARE(name(0, 3), QStringLiteral("10.0.0.2"));
        QCOMPARE(name(0, 4), QStringLiteral("00:1A:2B:3C:4D:01"));
        QCOMPARE(name(0, 5), QStringLiteral("6"));
        QCOMPARE(name(0, 6), QStringLiteral("0"));
        QCOMPARE(name(0, 7), QStringLiteral("X1 V1.0.3.1148"));
        QCOMPARE(name(1, 7), QStringLiteral("Update Firmware"));
        QCOMPARE(name(2, 1), QStringLiteral("Select old"));
        QCOMPARE(name(2, 5), QStringLiteral("1"));
        QCOMPARE(name(2, 6), QString());

        QAccessibleInterface *box = grid->cellAt(1, 1);
        QVERIFY(box->state().checkable);
        QVERIFY(!box->state().checked);
        f.model.setChecked(kBase + 2, true);
        QVERIFY(grid->cellAt(1, 1)->state().checked);
        f.model.apAt(1)->setStatus(Upgrading);
        QVERIFY(!grid->cellAt(1, 1)->state().checkable);
        QVERIFY(!grid->cellAt(1, 1)->state().checked);
        QCOMPARE(name(1, 7), QStringLiteral("Being upgraded"));
    }

private:
    UrlCatcher m_urls;
};

QTEST_MAIN(TestDeviceTableView)
#include "tst_devicetableview.moc"
