/*
 * Backs the device table with one Row per listed AP. setEntries builds the rows from the device
 * list, along with two sorted lookup vectors keyed by MAC and by AP object, so rowOf and rowOfAp
 * are binary searches. Each listed AP's statusChanged and endAction reach onStatusChanged and
 * onEndAction, which update the row's tick, shown status and result flag and then request a
 * repaint. data() builds every cell, tooltip and sort key on demand from the row and its AP. Ticks
 * change only through setChecked, setAllChecked, toggleChecked and status changes.
 */
#include "devicetablemodel.h"

#include "devicetexts.h"
#include "iptouint.h"
#include "mac.h"
#include "operationtargets.h"

#include <QBrush>
#include <QStringList>

#include <algorithm>

namespace norvex::regist {

namespace {

// The four statuses the texts know. setEntries falls back to Idle for any other value, and
// onStatusChanged keeps the previous shownStatus.
bool isKnownStatus(APStatus status)
{
    return status == Idle || status == Rebooting || status == Restoring || status == Upgrading;
}

// The cells that show a failed action: every item cell but the tick box and Device Info.
bool showsResult(int column)
{
    return column != DeviceTableModel::CheckColumn && column != DeviceTableModel::InfoColumn;
}

template<typename Key>
int findRow(const QVector<QPair<Key, int>> &index, Key key)
{
    // Binary search that needs the pairs sorted by key, as setEntries leaves them. Example: with
    // keys {3, 7, 9}, searching for 7 returns the row paired with 7, while 8 stops at 9 and gives
    // -1.
    const auto it = std::lower_bound(index.cbegin(), index.cend(), key,
        [](const QPair<Key, int> &entry, Key wanted) { return entry.first < wanted; });
    return it != index.cend() && it->first == key ? it->second : -1;
}

} // namespace

DeviceTableModel::DeviceTableModel(const DeviceList *devices, QObject *parent)
    : QAbstractTableModel(parent)
    , m_devices(devices)
{
}

DeviceTableModel::~DeviceTableModel()
{
    // Cuts only this model's connections from each attached AP, leaving the AP's other receivers
    // alone.
    for (const QSharedPointer<AP> &ap : qAsConst(m_attached))
        disconnect(ap.data(), nullptr, this, nullptr);
}

int DeviceTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int DeviceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void DeviceTableModel::reload()
{
    // Without a device list, reloading empties the table.
    setEntries(m_devices ? m_devices->entries() : QVector<DeviceList::Entry>());
}

void DeviceTableModel::clear()
{
    // Already empty: no reset is announced.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rowOfMac.clear();
    m_rowOfAp.clear();
    endResetModel();
}

int DeviceTableModel::rowOf(MAC mac) const
{
    return findRow(m_rowOfMac, mac);
}

int DeviceTableModel::rowOfAp(const QObject *ap) const
{
    return findRow(m_rowOfAp, ap);
}

void DeviceTableModel::setEntries(const QVector<DeviceList::Entry> &entries)
{
    // The whole list is replaced in one reset; every new row starts unticked because Row defaults
    // checked to false.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(entries.size());
    m_rowOfMac.clear();
    m_rowOfMac.reserve(entries.size());
    m_rowOfAp.clear();
    m_rowOfAp.reserve(entries.size());
    for (const DeviceList::Entry &entry : entries) {
        // Entries without an AP are dropped, so every row's ap is non-null, which isUserCheckable,
        // tickFor and data() rely on.
        if (!entry.ap)
            continue;
        Row row;
        row.mac = entry.mac;
        row.ap = entry.ap;
        row.shown = entry.ap->info();
        row.ipKey = ipToUInt(row.shown.ip);
        // The button is hidden only for a JSON-protocol device already on the latest firmware. A
        // non-JSON device, or a JSON one with latestFirmware false, shows it.
        row.hasButton = !(row.shown.jsonProtocol && entry.latestFirmware);
        // A new row shows the device's last result; only after a success its status.
        const ActionResult last = entry.ap->lastResult();
        const APStatus status = entry.ap->status();
        // Example: a last result of Timeout while Upgrading sets resultShown and leaves
        // shownStatus Idle, so Device Info shows the timeout message. A last result of Success
        // while Rebooting shows "Being restarted".
        row.resultShown = last != Success;
        row.shownStatus = last == Success && isKnownStatus(status) ? status : Idle;
        // The pairs take the row count before the append, which is the index the row is about to
        // get.
        m_rowOfMac.append(qMakePair(row.mac, m_rows.size()));
        m_rowOfAp.append(qMakePair(static_cast<const QObject *>(entry.ap.data()), m_rows.size()));
        m_rows.append(std::move(row));
    }
    // Sorting by key (then row) is what findRow's lower_bound needs; macs() also relies on it for
    // ascending order.
    std::sort(m_rowOfMac.begin(), m_rowOfMac.end());
    std::sort(m_rowOfAp.begin(), m_rowOfAp.end());
    const auto sameKey = [](const auto &a, const auto &b) { return a.first == b.first; };
    // On sorted keys, any MAC or AP listed twice shows up as two equal neighbours.
    if (std::adjacent_find(m_rowOfMac.cbegin(), m_rowOfMac.cend(), sameKey) != m_rowOfMac.cend()
        || std::adjacent_find(m_rowOfAp.cbegin(), m_rowOfAp.cend(), sameKey) != m_rowOfAp.cend()) {
        // A device listed twice is shown once, at its first place.
        QVector<DeviceList::Entry> unique;
        // Keeps the first entry for each MAC and each AP; a later entry that shares either one
        // with a kept entry is dropped.
        for (const DeviceList::Entry &entry : entries) {
            if (std::none_of(unique.cbegin(), unique.cend(),
                    [&](const DeviceList::Entry &e) { return e.mac == entry.mac || e.ap == entry.ap; }))
                unique.append(entry);
        }
        // The open reset is closed before the recursive call opens its own, so begin and end stay
        // paired. The rebuilt list has no duplicates, so that call does the connecting.
        endResetModel();
        setEntries(unique);
        return;
    }

    // Devices listed again keep their connections; the others lose them.
    for (const QSharedPointer<AP> &ap : qAsConst(m_attached)) {
        // rowOfAp already reflects the new rows here, so an AP that is still listed keeps its
        // connections.
        if (rowOfAp(ap.data()) < 0)
            disconnect(ap.data(), nullptr, this, nullptr);
    }
    m_attached.clear();
    m_attached.reserve(m_rows.size());
    for (const Row &row : qAsConst(m_rows)) {
        // UniqueConnection stops a re-listed AP from getting a second connection, which would run
        // each slot twice per signal.
        connect(row.ap.data(), &AP::statusChanged, this, &DeviceTableModel::onStatusChanged,
            Qt::UniqueConnection);
        connect(row.ap.data(), &AP::endAction, this, &DeviceTableModel::onEndAction, Qt::UniqueConnection);
        m_attached.append(row.ap);
    }
    endResetModel();
}

MAC DeviceTableModel::macAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).mac : InvalidMac;
}

QSharedPointer<AP> DeviceTableModel::apAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).ap : QSharedPointer<AP>();
}

QList<MAC> DeviceTableModel::macs() const
{
    QList<MAC> list;
    list.reserve(m_rowOfMac.size());
    // m_rowOfMac is sorted by MAC, so the list comes out ascending with no further sort.
    for (const auto &entry : m_rowOfMac)
        list.append(entry.first);
    return list;
}

bool DeviceTableModel::hasUpdateButton(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 && m_rows.at(row).hasButton;
}

bool DeviceTableModel::acceptsRebootAndRestore(MAC mac) const
{
    if (!m_devices || rowOf(mac) < 0)
        return false;
    // A one-device, group-mode selection: the answer is whether this MAC stays among the targets
    // OperationTargets returns.
    OperationTargets::Selection selection;
    selection.checked = { mac };
    selection.groupMode = true;
    return OperationTargets(m_devices, selection).operationTargets(true).contains(mac);
}

bool DeviceTableModel::isChecked(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 && m_rows.at(row).checked;
}

bool DeviceTableModel::isUserCheckable(int row) const
{
    // Reads the AP's live status; stability is checked separately in tickFor.
    return row >= 0 && row < m_rows.size() && m_rows.at(row).ap->status() == Idle;
}

// What a row's tick becomes when the window asks for wanted: only the box of an idle, stable
// device takes it; a busy device's box is always cleared.
bool DeviceTableModel::tickFor(int index, bool wanted) const
{
    const Row &row = m_rows.at(index);
    // Example: setAllChecked(true) over a stable idle row, a stable rebooting row and an unstable
    // row gives ticked, unchanged and cleared.
    if (!row.ap->isStable())
        return false;
    return isUserCheckable(index) ? wanted : row.checked;
}

void DeviceTableModel::setChecked(MAC mac, bool checked)
{
    const int index = rowOf(mac);
    if (index < 0 || tickFor(index, checked) == m_rows.at(index).checked)
        return;
    // tickFor differs from the current tick here, so flipping it yields exactly tickFor's value.
    m_rows[index].checked = !m_rows.at(index).checked;
    const QModelIndex cell = createIndex(index, CheckColumn);
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
}

void DeviceTableModel::setAllChecked(bool checked)
{
    bool changed = false;
    for (int index = 0; index < m_rows.size(); ++index) {
        const bool value = tickFor(index, checked);
        changed = changed || value != m_rows.at(index).checked;
        m_rows[index].checked = value;
    }
    // One dataChanged for the whole tick column, sent only if some row changed.
    if (changed)
        emit dataChanged(
            createIndex(0, CheckColumn), createIndex(m_rows.size() - 1, CheckColumn), { Qt::CheckStateRole });
}

bool DeviceTableModel::toggleChecked(int index)
{
    // Unlike setChecked, this consults only isUserCheckable, not isStable.
    if (!isUserCheckable(index))
        return false;
    Row &row = m_rows[index];
    row.checked = !row.checked;
    const QModelIndex cell = createIndex(index, CheckColumn);
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
    return true;
}

QList<MAC> DeviceTableModel::checkedMacs() const
{
    QList<MAC> list;
    for (const Row &row : m_rows) {
        if (row.checked)
            list.append(row.mac);
    }
    // Rows are in list order; the sort gives MAC order.
    std::sort(list.begin(), list.end());
    return list;
}

bool DeviceTableModel::anyChecked() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.checked; });
}

bool DeviceTableModel::allChecked(bool excuseBusy) const
{
    // An empty table never counts as all ticked.
    if (m_rows.isEmpty())
        return false;
    return std::all_of(m_rows.cbegin(), m_rows.cend(),
        [excuseBusy](const Row &row) { return row.checked || (excuseBusy && !row.ap->isStable()); });
}

void DeviceTableModel::setUpgradeCheckSource(std::function<QString(MAC)> source)
{
    m_upgradeCheck = std::move(source);
    // Only tooltips read the source, so only that role is announced, for every cell.
    if (!m_rows.isEmpty())
        emit dataChanged(
            createIndex(0, 0), createIndex(m_rows.size() - 1, ColumnCount - 1), { Qt::ToolTipRole });
}

void DeviceTableModel::refreshDevice(MAC mac)
{
    // An unlisted MAC gives -1, which emitRowChanged ignores.
    emitRowChanged(rowOf(mac));
}

void DeviceTableModel::retranslate()
{
    // No role list is passed, because every header and cell text comes from tr() when it is asked
    // for.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        emit dataChanged(createIndex(0, 0), createIndex(m_rows.size() - 1, ColumnCount - 1));
}

void DeviceTableModel::emitRowChanged(int row)
{
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(createIndex(row, 0), createIndex(row, ColumnCount - 1));
}

void DeviceTableModel::onStatusChanged(APStatus status)
{
    // A signal from an AP whose row is gone, as after clear(), which keeps the connections, finds
    // -1 and is ignored.
    const int index = rowOfAp(sender());
    if (index < 0)
        return;
    Row &row = m_rows[index];
    // Every status change clears the tick; other values than the four known leave the texts.
    row.checked = false;
    if (isKnownStatus(status))
        row.shownStatus = status;
    // A status change after the result hides the result text in Device Info.
    row.resultShown = false;
    emitRowChanged(index);
}

void DeviceTableModel::onEndAction(MAC, APAction action, ActionResult res)
{
    const int index = rowOfAp(sender());
    if (index < 0)
        return;
    Row &row = m_rows[index];
    if (res == Success && action == QuickSetting) {
        // The device took the new settings: the row shows its name and channels now.
        const APInfo info = row.ap->info();
        row.shown.name = info.name;
        row.shown.ssid2g = info.ssid2g;
        row.shown.key2g = info.key2g;
        row.shown.channel2g = info.channel2g;
        row.shown.ssid5g = info.ssid5g;
        row.shown.key5g = info.key5g;
        row.shown.channel5g = info.channel5g;
    }
    // Any result, Success included, now counts as newer than the status; infoText shows it only
    // for PasswordError or Timeout.
    row.resultShown = true;
    emitRowChanged(index);
}

QString DeviceTableModel::resultMessage(const Row &row) const
{
    // Only Timeout and PasswordError have texts; any other result gives an empty string, which
    // rowToolTip leaves out.
    switch (row.ap->lastResult()) {
    case Timeout:
        return QObject::tr("Operation timeout!");
    case PasswordError:
        return QObject::tr("Password error!");
    default:
        return QString();
    }
}

QString DeviceTableModel::infoText(const Row &row) const
{
    // The result wins only when it came after the last status change and is one of the two failure
    // texts. Otherwise the shown status picks the text, and Idle falls back to the device's info
    // text.
    if (row.resultShown) {
        const ActionResult res = row.ap->lastResult();
        if (res == PasswordError || res == Timeout)
            return resultMessage(row);
    }
    switch (row.shownStatus) {
    case Rebooting:
        return QObject::tr("Being restarted");
    case Restoring:
        return QObject::tr("Being restored");
    case Upgrading:
        return QObject::tr("Being upgraded");
    default:
        return DeviceTexts::deviceInfoText(row.ap->info());
    }
}

QString DeviceTableModel::rowToolTip(const Row &row, int column) const
{
    QStringList lines;
    if (column == IpColumn)
        lines << QObject::tr("Open %1 in the web browser").arg(QStringLiteral("http://") + row.shown.ip);
    if (column == InfoColumn) {
        // A Device Info cell without the button gets no tooltip at all, not even the result or
        // upgrade-check lines.
        if (!row.hasButton)
            return QString();
        lines << QObject::tr("Update the firmware of this device");
    }
    const QString result = resultMessage(row);
    if (!result.isEmpty())
        lines << result;
    if (m_upgradeCheck) {
        const QString check = m_upgradeCheck(row.mac);
        if (!check.isEmpty())
            lines << check;
    }
    // Lines in order: column hint, result, upgrade check; with none of them, an empty string.
    return lines.join(QLatin1Char('\n'));
}

QVariant DeviceTableModel::sortKey(const Row &row, int column) const
{
    switch (column) {
    case NameColumn:
        return row.shown.name;
    case IpColumn:
        // The number ipToUInt gave when the row was listed, so it follows the shown IP, not later
        // changes.
        return quint64(row.ipKey);
    case MacColumn:
        // The texts have one form and width: their order is that of the numbers.
        return quint64(row.mac);
    case ChannelColumn:
        // Read as unsigned: two channels (-1) and no channel sort after every single channel.
        return quint64(quint32(DeviceTexts::channelKey(row.shown)));
    case ClientColumn:
        // Rows without a count come first, then the counts in order.
        return DeviceTexts::hasClientCount(row.shown) ? quint64(DeviceTexts::clientCount(row.shown)) + 1 : 0;
    case InfoColumn:
        // Two classes: rows that show text before rows that show the update button.
        return quint64(row.hasButton ? 1 : 0);
    default:
        // ID, tick and any other column give every row the same key, so a click on them keeps the
        // order, since DeviceSortModel breaks ties by the previous position.
        return quint64(0);
    }
}

QVariant DeviceTableModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes get no data.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case IdColumn:
            // The source row number; DeviceSortModel replaces it with its own numbering from the
            // top.
            return QString::number(index.row() + 1);
        case NameColumn:
            return DeviceTexts::nameText(row.shown);
        case IpColumn:
            return row.shown.ip;
        case MacColumn:
            return macToString(row.mac);
        case ChannelColumn:
            return DeviceTexts::channelText(row.shown);
        case ClientColumn:
            // With no count the cell stays empty rather than showing 0.
            if (DeviceTexts::hasClientCount(row.shown))
                return int(DeviceTexts::clientCount(row.shown));
            return QVariant();
        case InfoColumn:
            // A button row shows no text here; ButtonsDelegate draws the button from
            // UpdateButtonTextRole.
            return row.hasButton ? QString() : infoText(row);
        default:
            return QVariant();
        }
    case Qt::AccessibleTextRole:
        // An unnamed device is named by its MAC.
        if (column == CheckColumn)
            return QObject::tr("Select %1")
                .arg(row.shown.name.isEmpty() ? macToString(row.mac) : DeviceTexts::nameText(row.shown));
        // A button cell is read out by its button's label.
        if (column == InfoColumn && row.hasButton)
            return data(index, UpdateButtonTextRole);
        return QVariant();
    case Qt::CheckStateRole:
        if (column == CheckColumn)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (!showsResult(column))
            return QVariant();
        // Red whenever the AP's last result is not Success, read live and regardless of
        // resultShown.
        return QBrush(row.ap->lastResult() == Success ? Qt::white : Qt::red);
    case Qt::ToolTipRole:
        // The tick box has no tooltip.
        if (column == CheckColumn)
            return QVariant();
        return rowToolTip(row, column);
    case SortKeyRole:
        return sortKey(row, column);
    case MacRole:
        return QVariant::fromValue<MAC>(row.mac);
    case UpdateButtonTextRole:
        if (column != InfoColumn || !row.hasButton)
            return QVariant();
        return row.shownStatus == Upgrading ? QObject::tr("Being upgraded") : QObject::tr("Update Firmware");
    case UpdateButtonEnabledRole:
        if (column != InfoColumn || !row.hasButton)
            return QVariant();
        // Enabled only while the AP itself reports Idle, read live rather than from shownStatus.
        return row.ap->status() == Idle;
    default:
        return QVariant();
    }
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IdColumn:
        return QStringLiteral("ID");
    case CheckColumn:
        return QString();
    case NameColumn:
        return QObject::tr("AP Name");
    case IpColumn:
        return QStringLiteral("IP");
    case MacColumn:
        return QStringLiteral("MAC");
    case ChannelColumn:
        return QObject::tr("Channel");
    case ClientColumn:
        return QObject::tr("Client");
    case InfoColumn:
        return QObject::tr("Device Info");
    default:
        return QVariant();
    }
}

Qt::ItemFlags DeviceTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The checkable flag follows the live Idle status; CheckDelegate greys the box when the flag
    // is missing.
    if (index.column() == CheckColumn && isUserCheckable(index.row()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

} // namespace norvex::regist
