// MainWidget: scanning, the device table and the quick-settings form it loads.
#include "mainwidget.h"

#include "ap.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "mac.h"
#include "managepassword.h"
#include "networkinterfacesmanager.h"
#include "rowattribute.h"
#include "scancycle.h"
#include "tablewidget.h"
#include "ui_mainwidget.h"

#include <QMenu>

namespace norvex::regist {

bool MainWidget::checkNetworkAdapter()
{
    if (m_networkManager->currentInterface().isValid())
        return true;
    BaseDialog dialog(this);
    dialog.setText(QObject::tr("Send message failed! Please check the network adapter."));
    dialog.exec();
    return false;
}

MAC MainWidget::macOfRow(int row) const
{
    const QTableWidgetItem *item = m_tableWidget->item(row, 4);
    if (!item)
        return InvalidMac;
    return macFromString(item->text());
}

QList<MAC> MainWidget::checkedMacs() const
{
    QList<MAC> macs;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.value()->isChecked())
            macs.append(it.key());
    }
    return macs;
}

bool MainWidget::anyRowChecked() const
{
    for (const QSharedPointer<RowAttribute> &row : m_rows) {
        if (row->isChecked())
            return true;
    }
    return false;
}

bool MainWidget::allRowsChecked(bool excuseBusy) const
{
    if (m_rows.isEmpty())
        return false;
    for (const QSharedPointer<RowAttribute> &row : m_rows) {
        if (row->isChecked())
            continue;
        if (!excuseBusy || row->isApStable())
            return false;
    }
    return true;
}

void MainWidget::updateCheckAllState()
{
    if (allRowsChecked(false)) {
        ui->checkBox_checkAll->setCheckState(Qt::Checked);
        m_checkAllOn = true;
    } else if (anyRowChecked()) {
        ui->checkBox_checkAll->setCheckState(Qt::PartiallyChecked);
        m_checkAllOn = allRowsChecked(true);
    } else {
        ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
        m_checkAllOn = false;
    }
}

void MainWidget::clearTable()
{
    m_tableWidget->clearContents();
    m_tableWidget->setRowCount(0);
    m_rows.clear();
}

void MainWidget::setBatchControlsEnabled(bool enabled)
{
    ui->pushButton_reboot->setEnabled(enabled);
    ui->pushButton_reset->setEnabled(enabled);
    ui->pushButton_update->setEnabled(enabled);
    ui->pushButton_scan->setEnabled(enabled);
    m_settingWidget->setEnabled(enabled);
}

void MainWidget::onScanAllAp()
{
    if (!checkNetworkAdapter())
        return;
    // Only when the user keeps the tool to one adapter.
    if (!m_center->everyAdapter() && m_networkManager->interfaceCount() >= 2) {
        BaseDialog dialog(this);
        dialog.setText(QObject::tr("There are two or more network cards, please turn off and keep one."));
        dialog.exec();
        return;
    }
    clearTable();
    ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
    setBatchControlsEnabled(false);
    // Refreshes the catalogue, remembers the listed devices, sends the discovery datagrams and
    // starts the collect period (cancelling a pending rescan).
    m_scanCycle->startScan();
}

void MainWidget::saveFormState()
{
    m_savedForm.info = m_settingWidget->formApInfo(m_savedForm.is24G);
    m_savedForm.group = m_settingWidget->isGroupSetting();
    m_savedForm.enabled = m_settingWidget->isEnabled();
    m_savedForm.checked = checkedMacs();
}

void MainWidget::onAboutToCollect(bool automatic)
{
    saveFormState();
    if (!automatic)
        return;
    // An automatic rescan rebuilds the table now; until then it stayed usable.
    clearTable();
    ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
    setBatchControlsEnabled(false);
    m_settingWidget->clearForm();
}

void MainWidget::addRow(MAC mac, const QSharedPointer<AP> &ap, bool latestFirmware)
{
    const int row = m_tableWidget->rowCount();
    QSharedPointer<RowAttribute> rowObject(new RowAttribute(m_tableWidget, ap, row, latestFirmware, nullptr));
    connect(rowObject.data(), &RowAttribute::rowCheckboxClicked, this, &MainWidget::onCheckAllStatus);
    connectRowOperations(rowObject.data());
    m_rows.insert(mac, rowObject);
    applyUpgradeCheck(mac);
}

void MainWidget::onCollected(bool automatic)
{
    setBatchControlsEnabled(true);

    m_tableWidget->setUpdatesEnabled(false);
    m_tableWidget->setSortingEnabled(false);
    const QVector<DeviceList::Entry> entries = m_devices->entries();
    for (const DeviceList::Entry &entry : entries)
        addRow(entry.mac, entry.ap, entry.latestFirmware);
    m_tableWidget->setUpdatesEnabled(true);

    if (!automatic) {
        if (m_devices->isEmpty())
            m_settingWidget->clearForm();
        else
            loadDeviceIntoForm(macOfRow(0));
        return;
    }

    // After an automatic rescan the form shows what it showed before.
    APInfo saved = m_savedForm.info;
    if (const QSharedPointer<AP> ap = m_devices->ap(saved.mac)) {
        const APInfo info = ap->info();
        saved.csid = info.csid;
        saved.svn = info.svn;
    }
    m_settingWidget->setApInfo(saved, false, m_savedForm.enabled, m_devices->isLatest(saved.csid, saved.svn));
    m_settingWidget->selectBand(m_savedForm.is24G);
    if (m_savedForm.group)
        m_settingWidget->setGroupSetting(true, m_savedForm.is24G);
    else if (!m_devices->contains(saved.mac))
        m_settingWidget->clearForm();
    for (MAC mac : qAsConst(m_savedForm.checked)) {
        if (const QSharedPointer<RowAttribute> row = m_rows.value(mac))
            row->setChecked(true);
    }
    updateCheckAllState();
}

// Loads a listed device into the form in single mode.
void MainWidget::loadDeviceIntoForm(MAC mac)
{
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap) {
        m_settingWidget->clearForm();
        return;
    }
    const APInfo info = ap->info();
    m_settingWidget->setApInfo(info, false, ap->isStable(), m_devices->isLatest(info.csid, info.svn));
}

void MainWidget::onTableWidgetCellClicked(int row, int column)
{
    const MAC mac = macOfRow(row);
    if (column == 1) {
        m_settingWidget->setApInfo(APInfo(), true, true, false);
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        m_settingWidget->setManagePassword(ap ? ap->info().password : defaultManagePassword());
        return;
    }
    if (!m_devices->contains(mac)) {
        m_settingWidget->clearForm();
        return;
    }
    loadDeviceIntoForm(mac);
    if (!m_devices->ap(mac)->info().jsonProtocol)
        m_settingWidget->setEnabled(false);
}

void MainWidget::onSortTableWidget()
{
    for (int row = 0; row < m_tableWidget->rowCount(); ++row) {
        if (const QSharedPointer<RowAttribute> rowObject = m_rows.value(macOfRow(row)))
            rowObject->setRow(row);
    }
}

void MainWidget::onCheckAllClicked()
{
    if (m_rows.isEmpty()) {
        ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
        return;
    }
    m_checkAllOn = !m_checkAllOn;
    if (!m_settingWidget->isGroupSetting())
        m_settingWidget->setApInfo(APInfo(), true, true, false);
    for (const QSharedPointer<RowAttribute> &row : qAsConst(m_rows))
        row->setChecked(m_checkAllOn);
    updateCheckAllState();
}

void MainWidget::onCheckAllStatus(bool toggled)
{
    Q_UNUSED(toggled)
    updateCheckAllState();
}

void MainWidget::onUpdateCSIDSvn(MAC mac, QString csid, uint svn)
{
    m_devices->onUpdateCSIDSvn(mac, csid, svn);
}

void MainWidget::onApNameChanged(MAC mac, QString name)
{
    m_devices->onApNameChanged(mac, name);
}

void MainWidget::onCurrentNetworkInterfaceChanged(QNetworkInterface iface)
{
    // The cycle waits for the adapter to settle on a timer, then moves the sockets to it.
    m_scanCycle->onCurrentNetworkInterfaceChanged(iface);
}

void MainWidget::showRowContextMenu(int row, const QPoint &globalPos)
{
    const QSharedPointer<RowAttribute> rowObject = m_rows.value(macOfRow(row));
    if (!rowObject)
        return;
    QMenu menu(this);
    rowObject->populateContextMenu(&menu);
    menu.exec(globalPos);
}

} // namespace norvex::regist
