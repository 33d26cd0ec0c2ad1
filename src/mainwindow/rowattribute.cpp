/*
 * Builds one device's row in the device table and keeps its cells in step with the AP afterwards.
 * The constructor builds every item outside the table and applies the last result and status
 * through the same methods used later; only then does it insert the items. cell() reads from that
 * scratch array while m_building is set, and from the table afterwards. After construction,
 * AP::statusChanged and AP::endAction drive setStatus and onAPEndAction. The table's row-indexed
 * click signals reach every row, and only the row whose m_row matches reacts, so setRow must keep
 * m_row current when rows move.
 */
#include "rowattribute.h"

#include "mac.h"
#include "tablewidget.h"
#include "tablewidgetitem.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QStringList>
#include <QUrl>

namespace norvex::regist {

namespace {

// Size of the scratch item array; its slots are addressed by TableWidget's column constants.
constexpr int kColumns = TableWidget::ColumnCount;

// Centred and read-only, with the other default flags kept.
template<typename Item>
Item *makeItem(const QString &text = QString())
{
    auto *item = new Item(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString channelText(int channel)
{
    // Channel 0 shows as the translated "Auto"; any other value shows as its number.
    return channel == 0 ? QObject::tr("Auto") : QString::number(channel);
}

// A radio counts as absent only when its SSID and key are both empty and its channel is -1.
bool radioAbsent(const QString &ssid, const QString &key, int channel)
{
    return ssid.isEmpty() && key.isEmpty() && channel == -1;
}

} // namespace

quint32 ipToUInt(const QString &ip)
{
    quint32 value = 0;
    const QStringList parts = ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        value = value * 256u + (ok ? number : 0u);
    }
    return value;
}

RowAttribute::RowAttribute(
    QTableWidget *table, const QSharedPointer<AP> &ap, const int &row, bool latestFirmware, QObject *parent)
    : QObject(parent)
    , m_row(row)
    , m_table(table)
    , m_ap(ap)
    , m_latestFirmware(latestFirmware)
{
    const APInfo info = m_ap->info();
    // The update button is shown unless the device speaks the JSON protocol and already has the
    // latest firmware; the choice is fixed for the row's life and steers setStatus, showResult and
    // the context menu.
    m_hasUpdateButton = !(info.jsonProtocol && m_latestFirmware);
    // Grows the table when this row lies past its end; it never shrinks it.
    if (m_table->rowCount() < row + 1)
        m_table->setRowCount(row + 1);

    // The items are filled before they go into the table: no change signal per setting.
    QTableWidgetItem *items[kColumns] = {};
    // The id shows the row counted from 1; setRow keeps it in step when the row moves.
    items[TableWidget::IdColumn] = makeItem<TableWidgetItem>(QString::number(row + 1));

    QTableWidgetItem *check = makeItem<QTableWidgetItem>();
    check->setCheckState(Qt::Unchecked);
    items[TableWidget::CheckColumn] = check;

    items[TableWidget::NameColumn] = makeItem<QTableWidgetItem>(info.name);

    QTableWidgetItem *ip = makeItem<TableWidgetItem>(info.ip);
    ip->setData(Qt::UserRole, uint(ipToUInt(info.ip)));
    items[TableWidget::IpColumn] = ip;

    items[TableWidget::MacColumn] = makeItem<QTableWidgetItem>(macToString(info.mac));

    QTableWidgetItem *channel = makeItem<TableWidgetItem>();
    // Stores the key that updateChannelText returns: the single shown channel when one radio is
    // absent, else -1.
    channel->setData(Qt::UserRole, updateChannelText(channel, -1));
    items[TableWidget::ChannelColumn] = channel;

    QTableWidgetItem *client = makeItem<QTableWidgetItem>();
    // Clients are counted only for protocol type 23, as the sum of both bands; for any other type
    // the cell stays empty.
    if (info.protocolType == 23)
        client->setData(Qt::DisplayRole, int(info.staNum2g + info.staNum5g));
    items[TableWidget::ClientColumn] = client;

    QTableWidgetItem *deviceInfo = makeItem<TableWidgetItem>();
    if (m_hasUpdateButton) {
        // Sort key 1: rows with the button come after rows that show text.
        deviceInfo->setData(Qt::UserRole, 1u);
        deviceInfo->setData(TableWidget::UpdateButtonEnabledRole, true);
    } else {
        deviceInfo->setText(deviceInfoText());
    }
    items[TableWidget::InfoColumn] = deviceInfo;

    // Until m_building is cleared, cell() returns these items, so retranslateButtons, showResult
    // and setStatus write into them before they enter the table.
    m_building = items;
    retranslateButtons();
    const ActionResult last = m_ap->lastResult();
    showResult(last);
    // Status is applied only after a successful last result; on a text row, setStatus would
    // otherwise replace the failure message in the info cell.
    if (last == Success)
        setStatus(m_ap->status());
    m_building = nullptr;

    // From here on the table owns the items, and cell() finds them through m_row.
    for (int column = 0; column < kColumns; ++column)
        m_table->setItem(row, column, items[column]);

    connect(m_ap.data(), &AP::statusChanged, this, &RowAttribute::setStatus);
    connect(m_ap.data(), &AP::endAction, this, &RowAttribute::onAPEndAction);
    // Row-indexed clicks come only from a TableWidget; each row filters them by m_row.
    if (auto *devices = qobject_cast<TableWidget *>(table)) {
        connect(devices, &TableWidget::checkCellClicked, this, &RowAttribute::onCheckBoxClicked);
        connect(devices, &TableWidget::updateButtonClicked, this, &RowAttribute::onUpdateButtonClickedAt);
    }
}

RowAttribute::~RowAttribute() = default;

QTableWidgetItem *RowAttribute::cell(int column) const
{
    if (m_building)
        return m_building[column];
    // Null when there is no table or no item at that position; every caller checks for it.
    return m_table ? m_table->item(m_row, column) : nullptr;
}

MAC RowAttribute::mac() const
{
    return m_ap->info().mac;
}

bool RowAttribute::isChecked() const
{
    const QTableWidgetItem *check = cell(TableWidget::CheckColumn);
    return check && check->checkState() == Qt::Checked;
}

void RowAttribute::setChecked(bool checked)
{
    QTableWidgetItem *check = cell(TableWidget::CheckColumn);
    if (!check)
        return;
    const bool stable = m_ap->isStable();
    // A tick is applied only when the box is user-checkable and the device is stable; an unstable
    // device ends up unticked whatever is asked.
    if ((check->flags() & Qt::ItemIsUserCheckable) && stable)
        check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (!stable)
        check->setCheckState(Qt::Unchecked);
}

bool RowAttribute::isApStable() const
{
    return m_ap->isStable();
}

bool RowAttribute::isJsonProtocol() const
{
    return m_ap->info().jsonProtocol;
}

void RowAttribute::retranslate()
{
    retranslateButtons();
    if (QTableWidgetItem *channel = cell(TableWidget::ChannelColumn))
        updateChannelText(channel, -1);
}

void RowAttribute::setRow(int row)
{
    m_row = row;
    if (QTableWidgetItem *id = cell(TableWidget::IdColumn))
        id->setText(QString::number(row + 1));
}

void RowAttribute::populateContextMenu(QMenu *menu)
{
    const APInfo info = m_ap->info();
    // Device actions are enabled only for a device that is both idle and stable.
    const bool idle = m_ap->status() == Idle && m_ap->isStable();
    if (m_hasUpdateButton) {
        QAction *update = menu->addAction(QObject::tr("Update Firmware"));
        update->setEnabled(idle);
        connect(update, &QAction::triggered, this, &RowAttribute::onUpdateButtonClicked);
    }
    // Reboot and factory reset are offered only for JSON-protocol devices.
    if (info.jsonProtocol) {
        QAction *reboot = menu->addAction(QObject::tr("Reboot Device"));
        reboot->setEnabled(idle);
        connect(reboot, &QAction::triggered, this, &RowAttribute::onRebootButtonClicked);
        QAction *reset = menu->addAction(QObject::tr("Restore Factory"));
        reset->setEnabled(idle);
        connect(reset, &QAction::triggered, this, &RowAttribute::onResetButtonClicked);
    }
    menu->addSeparator();
    const QString ip = info.ip;
    const QString macText = macToString(info.mac);
    QAction *open = menu->addAction(QObject::tr("Open web page"));
    // The lambdas capture copies of the IP and MAC text and use the menu as context, so these
    // connections end when the menu is destroyed.
    connect(open, &QAction::triggered, menu,
        [ip] { QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ip)); });
    QAction *copyMac = menu->addAction(QObject::tr("Copy MAC"));
    connect(
        copyMac, &QAction::triggered, menu, [macText] { QGuiApplication::clipboard()->setText(macText); });
    QAction *copyIp = menu->addAction(QObject::tr("Copy IP"));
    connect(copyIp, &QAction::triggered, menu, [ip] { QGuiApplication::clipboard()->setText(ip); });
}

void RowAttribute::setStatus(APStatus status)
{
    // Remembered so that retranslateButtons can rebuild the button text for this status after a
    // language switch.
    m_buttonStatus = status;
    retranslateButtons();
    const bool enabled = status == Idle;
    if (QTableWidgetItem *deviceInfo = cell(TableWidget::InfoColumn)) {
        if (m_hasUpdateButton) {
            deviceInfo->setData(TableWidget::UpdateButtonEnabledRole, enabled);
        } else {
            switch (status) {
            case Idle:
                deviceInfo->setText(deviceInfoText());
                break;
            case Rebooting:
                deviceInfo->setText(QObject::tr("Being restarted"));
                break;
            case Restoring:
                deviceInfo->setText(QObject::tr("Being restored"));
                break;
            case Upgrading:
                deviceInfo->setText(QObject::tr("Being upgraded"));
                break;
            }
        }
    }
    if (QTableWidgetItem *check = cell(TableWidget::CheckColumn)) {
        // Every status change clears the tick; a busy device cannot be ticked.
        const Qt::ItemFlags flags = check->flags();
        check->setFlags(enabled ? flags | Qt::ItemIsUserCheckable : flags & ~Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
    }
}

void RowAttribute::retranslateButtons()
{
    if (!m_hasUpdateButton)
        return;
    QTableWidgetItem *deviceInfo = cell(TableWidget::InfoColumn);
    if (!deviceInfo)
        return;
    QString text;
    // Rebooting and Restoring keep the "Update Firmware" label; only Upgrading changes it.
    switch (m_buttonStatus) {
    case Idle:
    case Rebooting:
    case Restoring:
        text = QObject::tr("Update Firmware");
        break;
    case Upgrading:
        text = QObject::tr("Being upgraded");
        break;
    default:
        return; // other values leave the text
    }
    // The same text goes into the accessible-text role, so the button's label is available to
    // accessibility tools.
    deviceInfo->setData(TableWidget::UpdateButtonTextRole, text);
    deviceInfo->setData(Qt::AccessibleTextRole, text);
}

void RowAttribute::onResetButtonClicked()
{
    emit rowResetButtonClicked(mac());
}

void RowAttribute::onRebootButtonClicked()
{
    emit rowRebootButtonClicked(mac());
}

void RowAttribute::onUpdateButtonClicked()
{
    emit rowUpdateButtonClicked(mac());
}

void RowAttribute::onCheckBoxClicked(int row)
{
    // Every row receives every click; only the row whose m_row matches reacts.
    if (row == m_row)
        onRowCheckboxClicked();
}

void RowAttribute::onUpdateButtonClickedAt(int row)
{
    if (row == m_row)
        onUpdateButtonClicked();
}

void RowAttribute::onRowCheckboxClicked()
{
    emit rowCheckboxClicked(isChecked());
}

void RowAttribute::onAPEndAction(MAC, APAction action, ActionResult res)
{
    // A successful quick setting may have changed the name and channels, so those cells are
    // refreshed before the result is shown.
    if (res == Success && action == QuickSetting)
        refreshAfterSetting();
    showResult(res);
}

void RowAttribute::showResult(ActionResult res)
{
    QString message;
    if (res == Timeout)
        message = QObject::tr("Operation timeout!");
    else if (res == PasswordError)
        message = QObject::tr("Password error!");
    // Any result other than Success paints the row red, including results that have no message.
    const QBrush background(res == Success ? Qt::white : Qt::red);
    // Covers the columns from IdColumn through ClientColumn in column order.
    for (int column = TableWidget::IdColumn; column <= TableWidget::ClientColumn; ++column) {
        // The tick box cell keeps its own look, as it did when it held a widget.
        if (column == TableWidget::CheckColumn)
            continue;
        if (QTableWidgetItem *item = cell(column))
            item->setBackground(background);
    }
    // Kept so that applyToolTip can combine it with the upgrade-check text; an empty message drops
    // that line.
    m_resultText = message;
    applyToolTip();
    if (m_hasUpdateButton)
        return;
    QTableWidgetItem *deviceInfo = cell(TableWidget::InfoColumn);
    if (!deviceInfo)
        return;
    // Other failure results leave the info text unchanged.
    if (res == Success)
        deviceInfo->setText(deviceInfoText());
    else if (res == PasswordError || res == Timeout)
        deviceInfo->setText(message);
}

void RowAttribute::setUpgradeCheck(const QString &text)
{
    m_upgradeCheck = text;
    applyToolTip();
}

void RowAttribute::applyToolTip()
{
    QStringList lines;
    if (!m_resultText.isEmpty())
        lines << m_resultText;
    if (!m_upgradeCheck.isEmpty())
        lines << m_upgradeCheck;
    // Result line first, then the upgrade check, one per line; when both are empty the tooltip is
    // empty and is cleared.
    const QString tip = lines.join(QLatin1Char('\n'));
    for (int column = TableWidget::IdColumn; column <= TableWidget::ClientColumn; ++column) {
        if (column == TableWidget::CheckColumn)
            continue;
        if (QTableWidgetItem *item = cell(column))
            item->setToolTip(tip);
    }
}

void RowAttribute::refreshAfterSetting()
{
    if (QTableWidgetItem *name = cell(TableWidget::NameColumn))
        name->setText(m_ap->info().name);
    if (QTableWidgetItem *channel = cell(TableWidget::ChannelColumn))
        channel->setData(Qt::UserRole, updateChannelText(channel, -1));
}

// With both radios present it shows "2g/5g", e.g. channels 6 and 0 give "6/Auto", and the key
// stays fallbackKey. With one radio absent, the other's channel is shown and becomes the key, and
// a negative channel shows nothing. With both absent it uses channel5g, which is -1, so the text
// is empty and the key is -1.
int RowAttribute::updateChannelText(QTableWidgetItem *item, int fallbackKey) const
{
    const APInfo info = m_ap->info();
    const bool absent2g = radioAbsent(info.ssid2g, info.key2g, info.channel2g);
    const bool absent5g = radioAbsent(info.ssid5g, info.key5g, info.channel5g);
    QString text;
    int key = fallbackKey;
    if (!absent2g && !absent5g) {
        text = QStringLiteral("%1/%2").arg(channelText(info.channel2g), channelText(info.channel5g));
    } else {
        const int channel = absent2g ? info.channel5g : info.channel2g;
        key = channel;
        if (channel >= 0)
            text = channelText(channel);
    }
    item->setText(text);
    return key;
}

QString RowAttribute::deviceInfoText() const
{
    const APInfo info = m_ap->info();
    // Without a soft model the info cell shows no text at all.
    if (info.softModel.isEmpty())
        return QString();
    // Only the first space-separated word of the firmware version is used, e.g. model "M", version
    // "2.1 beta" and svn 7 give "M 2.1.7"; an empty version gives "M .7".
    const QString firstWord = info.fmVersion.split(QLatin1Char(' ')).first();
    return info.softModel + QLatin1Char(' ') + firstWord + QLatin1Char('.') + QString::number(info.svn);
}

} // namespace norvex::regist
