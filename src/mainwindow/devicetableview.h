#pragma once

#include "aptypes.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>

#include <array>

class QMenu;

namespace norvex::regist {

class ButtonsDelegate;
class CheckDelegate;
class DeviceSortModel;
class DeviceTableModel;
class LinkDelegate;

// The device table: eight columns over a DeviceTableModel, sorted by header clicks (each
// sortable column remembers its own direction), no widgets in its cells. Three delegates draw
// the tick box (column 1), the IP link (column 3) and the update button (column 7); the view
// turns presses on them, keys and the context menu into signals that carry the device's MAC.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DeviceTableView(QWidget *parent = nullptr);
    ~DeviceTableView() override;

    // Shows devices (not owned) through a sort model of the view's own.
    void setDeviceModel(DeviceTableModel *devices);
    DeviceTableModel *deviceModel() const { return m_devices; }
    DeviceSortModel *sortModel() const { return m_sortModel; }

    // The device shown in a row of the view, or InvalidMac; the row showing a device, or -1.
    MAC macAt(int row) const;
    int rowOf(MAC mac) const;

    // Sets the header labels again in the current language.
    void retranslateHeader();

    // The row's operations (those the device takes now, enabled while it is idle), then "Open
    // web page", "Copy MAC" and "Copy IP". The operations come back as the view's signals.
    void populateContextMenu(QMenu *menu, MAC mac);

    // The row whose update button is held down by the mouse, or -1; the one under the mouse.
    int pressedButtonRow() const { return m_pressedButtonRow; }
    int hoveredButtonRow() const { return m_hoveredButtonRow; }

    // Where the update button of the cell at rect is drawn and hit.
    static QRect updateButtonRect(const QRect &cellRect);

signals:
    // A header click sorted the rows.
    void sort();
    // A click on a cell (for the tick box after the tick changed, for the IP link and the Device
    // Info cell on the press).
    void cellClicked(norvex::regist::MAC mac, int column);
    // The user toggled the tick box of a device (after cellClicked(mac, 1)).
    void checkCellClicked(norvex::regist::MAC mac);
    // The current row moved to another row by keyboard (arrows, pages, Home/End, Tab, typing)
    // or another way that is not a mouse click or a header click.
    void currentDeviceChanged(norvex::regist::MAC mac);
    // Right click or the Menu key on a row.
    void rowContextMenuRequested(norvex::regist::MAC mac, QPoint globalPos);
    // The update button of a row was clicked, or an operation was chosen in the context menu.
    void updateButtonClicked(norvex::regist::MAC mac);
    void rebootRequested(norvex::regist::MAC mac);
    void resetRequested(norvex::regist::MAC mac);

private slots:
    void onHeaderSectionClicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Presses on the IP and Device Info cells belong to the drawn link and button, as they
    // did to the widgets these cells used to hold. True when the press was taken.
    bool takeCellPress(QMouseEvent *event, bool doubleClick);
    // A press or the second press of a double click: true when the link or the button took it;
    // otherwise a tick-box press is remembered and the table handles the rest.
    bool beginPress(QMouseEvent *event, bool doubleClick);
    bool isOverUpdateButton(const QModelIndex &index, const QPoint &pos) const;
    bool toggleCheck(int row);
    void setPressedButtonRow(int row);
    void setHoveredButtonRow(int row);
    void updateInfoCell(int row);
    void onCellClicked(const QModelIndex &index);

    DeviceTableModel *m_devices = nullptr;
    DeviceSortModel *m_sortModel = nullptr;
    std::array<bool, 8> m_sortAscending;
    CheckDelegate *m_checkDelegate = nullptr;
    LinkDelegate *m_linkDelegate = nullptr;
    ButtonsDelegate *m_buttonsDelegate = nullptr;
    QPersistentModelIndex m_pressIndex;
    bool m_pressTaken = false;
    int m_pressedButtonRow = -1;
    int m_hoveredButtonRow = -1;
    // The current row moves because of a mouse press or a model change: no signal for it.
    int m_quietCurrent = 0;
    // A mouse button is down on the header, whose presses select a column (and with it a
    // current row at the top).
    bool m_headerPressed = false;
};

} // namespace norvex::regist
