// MainWidget: scanning, the device table and the quick-settings form it loads.
#include "mainwidget.h"

#include "ap.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "mac.h"
#include "managepassword.h"
#include "networkinterfacesmanager.h"
#include "scancycle.h"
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

// The device table over the device list. Every signal of the view names the device by MAC.
void MainWidget::setUpTable()
{
    m_tableModel = new DeviceTableModel(m_devices, this);
    m_tableView = new DeviceTableView(ui->widget_main);
    m_tableView->setDeviceModel(m_tableModel);
    connect(m_tableView, &DeviceTableView::cellClicked, this, &MainWidget::onTableWidgetCellClicked);
    connect(m_tableView, &DeviceTableView::checkCellClicked, this, &MainWidget::onCheckAllStatus);
    connect(m_tableView, &DeviceTableView::currentDeviceChanged, this, &MainWidget::showDeviceInForm);
    connect(m_tableView, &DeviceTableView::rowContextMenuRequested, this, &MainWidget::showRowContextMenu);
    connect(m_tableView, &DeviceTableView::updateButtonClicked, this, &MainWidget::onUpdateAp);
    connect(m_tableView, &DeviceTableView::rebootRequested, this, &MainWidget::onRebootAp);
    connect(m_tableView, &DeviceTableView::resetRequested, this, &MainWidget::onResetAp);
    // The rows follow "Check All" however it changes: mouse, keyboard or an accessibility
    // tool's toggle (which sends no click).
    connect(ui->checkBox_checkAll, &QCheckBox::stateChanged, this, [this] {
        if (!m_settingCheckAll)
            onCheckAllClicked();
    });
    // The rows' tooltips show also while another window of the desktop is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

QList<MAC> MainWidget::checkedMacs() const
{
    return m_tableModel->checkedMacs();
}

bool MainWidget::anyRowChecked() const
{
    return m_tableModel->anyChecked();
}

bool MainWidget::allRowsChecked(bool excuseBusy) const
{
    return m_tableModel->allChecked(excuseBusy);
}

void MainWidget::setCheckAllState(Qt::CheckState state)
{
    m_settingCheckAll = true;
    ui->checkBox_checkAll->setCheckState(state);
    m_settingCheckAll = false;
}

void MainWidget::updateCheckAllState()
{
    if (allRowsChecked(false)) {
        setCheckAllState(Qt::Checked);
        m_checkAllOn = true;
    } else if (anyRowChecked()) {
        setCheckAllState(Qt::PartiallyChecked);
        m_checkAllOn = allRowsChecked(true);
    } else {
        setCheckAllState(Qt::Unchecked);
        m_checkAllOn = false;
    }
}

// No rows, nothing ticked: the next "Check All" ticks every row.
void MainWidget::clearTable()
{
    m_tableModel->clear();
    setCheckAllState(Qt::Unchecked);
    m_checkAllOn = false;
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
    setBatchControlsEnabled(false);
    m_settingWidget->clearForm();
}

void MainWidget::onCollected(bool automatic)
{
    setBatchControlsEnabled(true);

    // The list in its own order; a new list starts unsorted.
    m_tableModel->reload();

    if (!automatic) {
        if (m_devices->isEmpty())
            m_settingWidget->clearForm();
        else
            loadDeviceIntoForm(m_tableView->macAt(0));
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
    for (MAC mac : qAsConst(m_savedForm.checked))
        m_tableModel->setChecked(mac, true);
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

void MainWidget::onTableWidgetCellClicked(MAC mac, int column)
{
    if (column == DeviceTableModel::CheckColumn) {
        m_settingWidget->setApInfo(APInfo(), true, true, false);
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        m_settingWidget->setManagePassword(ap ? ap->info().password : defaultManagePassword());
        return;
    }
    showDeviceInForm(mac);
}

// The form shows the device of the row the user went to (by click or by keyboard).
void MainWidget::showDeviceInForm(MAC mac)
{
    if (!m_devices->contains(mac)) {
        m_settingWidget->clearForm();
        return;
    }
    loadDeviceIntoForm(mac);
    if (!m_devices->ap(mac)->info().jsonProtocol)
        m_settingWidget->setEnabled(false);
}

void MainWidget::onCheckAllClicked()
{
    if (m_tableModel->rowCount() == 0) {
        setCheckAllState(Qt::Unchecked);
        return;
    }
    m_checkAllOn = !m_checkAllOn;
    if (!m_settingWidget->isGroupSetting())
        m_settingWidget->setApInfo(APInfo(), true, true, false);
    m_tableModel->setAllChecked(m_checkAllOn);
    updateCheckAllState();
}

void MainWidget::onCheckAllStatus(MAC mac)
{
    Q_UNUSED(mac)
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

void MainWidget::showRowContextMenu(MAC mac, const QPoint &globalPos)
{
    if (!m_devices->contains(mac))
        return;
    QMenu menu(this);
    m_tableView->populateContextMenu(&menu, mac);
    menu.exec(globalPos);
}

} // namespace norvex::regist
