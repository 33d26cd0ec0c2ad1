#pragma once

#include "ap.h"
#include "devicelist.h"

#include <QAbstractTableModel>
#include <QPair>
#include <QSharedPointer>
#include <QVector>

#include <functional>

namespace norvex::regist {

// The device table's rows: one per device of the fleet's device list, in the list's order
// (JSON devices, then version-1 devices, each in MAC order). Every text is made when it is
// asked for, from the device's AP object (status, last result) and the current language, so
// a language switch or a status change only needs a repaint.
//
// Per row the model keeps what the AP does not: the tick, the name and radio settings as the
// row showed them when listed (they change in the cells only after a successful quick setting,
// not while the form is edited), and which came last, the action's result or a status change
// (the Device Info text shows the later one).
class DeviceTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int {
        IdColumn = 0,
        CheckColumn = 1,
        NameColumn = 2,
        IpColumn = 3,
        MacColumn = 4,
        ChannelColumn = 5,
        ClientColumn = 6,
        InfoColumn = 7,
        ColumnCount = 8,
    };

    enum Role : int {
        // The value a header click sorts by: a number (quint64) or a text (QString).
        SortKeyRole = Qt::UserRole,
        // The device's MAC (MAC), in every column.
        MacRole = Qt::UserRole + 1,
        // Column 7 of a row that offers the update button: its text (absent on rows without a
        // button) and whether it can be pressed.
        UpdateButtonTextRole = Qt::UserRole + 2,
        UpdateButtonEnabledRole = Qt::UserRole + 3,
    };

    // devices is not owned; it may be null (then only setEntries() fills the model).
    explicit DeviceTableModel(const DeviceList *devices, QObject *parent = nullptr);
    ~DeviceTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Lists the device list's entries (replacing the rows); nothing ticked.
    void reload();
    void setEntries(const QVector<DeviceList::Entry> &entries);
    // No rows.
    void clear();

    // The row of a listed device, or -1; the device of a row, or InvalidMac.
    int rowOf(MAC mac) const;
    MAC macAt(int row) const;
    QSharedPointer<AP> apAt(int row) const;
    // The listed MACs in ascending order.
    QList<MAC> macs() const;
    // The row shows the update button (not a JSON device on the newest firmware).
    bool hasUpdateButton(MAC mac) const;
    // The fleet's batch filter would send a reboot or a restore to this device.
    bool acceptsRebootAndRestore(MAC mac) const;

    // Ticks. A box can be ticked only while its device is idle and stable; a busy device's box
    // is always cleared.
    bool isChecked(MAC mac) const;
    void setChecked(MAC mac, bool checked);
    void setAllChecked(bool checked);
    // The user's toggle of a row's box; false when the box cannot be changed now.
    bool toggleChecked(int row);
    bool isUserCheckable(int row) const;
    // The ticked MACs in ascending order.
    QList<MAC> checkedMacs() const;
    bool anyChecked() const;
    // False without rows. excuseBusy: rows of busy devices may be unticked.
    bool allChecked(bool excuseBusy) const;

    // A text shown in the rows' tooltips beside the last result (the check of the device's last
    // upgrade), asked for when the tooltip is shown.
    void setUpgradeCheckSource(std::function<QString(MAC)> source);
    // Something shown for the device changed elsewhere: its row is drawn again.
    void refreshDevice(MAC mac);
    // The language changed: header and cells are drawn again.
    void retranslate();

private slots:
    void onStatusChanged(norvex::regist::APStatus status);
    void onEndAction(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);

private:
    struct Row
    {
        MAC mac = InvalidMac;
        QSharedPointer<AP> ap;
        quint32 ipKey = 0;
        // The record as the row lists it: name and channels change in the cells only after a
        // successful quick setting (the form renames the record while the user types).
        APInfo shown;
        bool hasButton = true;
        bool checked = false;
        // The last status among Idle .. Upgrading: other values leave the texts.
        APStatus shownStatus = Idle;
        // The last action's result came after the last status change.
        bool resultShown = false;
    };

    QString infoText(const Row &row) const;
    QString resultMessage(const Row &row) const;
    QString rowToolTip(const Row &row, int column) const;
    QVariant sortKey(const Row &row, int column) const;
    int rowOfAp(const QObject *ap) const;
    bool tickFor(int index, bool wanted) const;
    void emitRowChanged(int row);

    const DeviceList *m_devices;
    QVector<Row> m_rows;
    // Row lookups, sorted by key (a list of 10,000 devices costs no allocation per device).
    QVector<QPair<MAC, int>> m_rowOfMac;
    QVector<QPair<const QObject *, int>> m_rowOfAp;
    // The APs whose signals reach the model: those of the last list. A device listed again
    // keeps its connection; the others lose it when the next list comes.
    QVector<QSharedPointer<AP>> m_attached;
    std::function<QString(MAC)> m_upgradeCheck;
};

} // namespace norvex::regist
