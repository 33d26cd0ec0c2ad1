// MainWidget: the operations report and the upgrade checks. The log and the verifier live in
// the fleet layer; the window opens the report, keeps each row's tooltip up to date with its
// device's last upgrade check, and turns "Retry failed" into the same operation again.
#include "mainwidget.h"

#include "ap.h"
#include "basesettingwidget.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "fleetoperations.h"
#include "mainwindowlog.h"
#include "operationlog.h"
#include "operationreportdialog.h"
#include "scancycle.h"
#include "ui_mainwidget.h"
#include "upgradeverifier.h"

#include <QPushButton>

namespace norvex::regist {

void MainWidget::setUpReport()
{
    m_operationLog = new OperationLog(m_devices, this);
    m_upgradeVerifier = new UpgradeVerifier(m_devices, this);
    m_upgradeVerifier->attach(nullptr, m_scanCycle);
    m_operationLog->attach(nullptr, m_upgradeVerifier);
    // The rows' tooltips show each device's last upgrade check.
    m_tableModel->setUpgradeCheckSource([this](MAC mac) { return m_upgradeVerifier->text(mac); });
    connect(m_upgradeVerifier, &UpgradeVerifier::verified, m_tableModel, &DeviceTableModel::refreshDevice);

    m_reportButton = new QPushButton(ui->widget_main);
    m_reportButton->setObjectName(QStringLiteral("pushButton_report"));
    m_reportButton->setMouseTracking(true);
    ui->horizontalLayout_2->addWidget(m_reportButton);
    connect(m_reportButton, &QPushButton::clicked, this, &MainWidget::showOperationReport);
    retranslateReport();
}

void MainWidget::attachReport(FleetOperations *operations)
{
    m_operationLog->attach(operations, nullptr);
    m_upgradeVerifier->attach(operations, nullptr);
}

void MainWidget::retranslateReport()
{
    if (m_reportButton)
        m_reportButton->setText(QObject::tr("Report"));
}

void MainWidget::showOperationReport()
{
    if (!m_reportDialog) {
        m_reportDialog = new OperationReportDialog(m_operationLog, m_upgradeVerifier, this);
        connect(m_reportDialog, &OperationReportDialog::retryRequested, this, &MainWidget::onRetryFailed);
    }
    m_reportDialog->show();
    m_reportDialog->raise();
    m_reportDialog->activateWindow();
}

// The failed devices become the ticked rows (group mode), and the operation's own button runs
// it again: its checks, its confirmation and the password check of the form all come again.
// Settings and password changes are sent again from the form as it stands: what was typed and
// the form's mode stay. Only when the form shows one device that is not among the failed ones
// does it take the group mode, keeping the shared settings typed.
void MainWidget::onRetryFailed(int operation, QList<MAC> devices)
{
    const APAction action = m_operationLog->operation(operation).action;
    const bool settings = action == QuickSetting || action == ModifyPassword;
    const MAC shown = m_settingWidget->apInfo().mac;
    const bool singleRetry
        = settings && !m_settingWidget->isGroupSetting() && devices == QList<MAC> { shown };
    if (settings && !m_settingWidget->isGroupSetting() && !singleRetry) {
        bool is24G = true;
        m_settingWidget->formApInfo(is24G);
        m_settingWidget->setGroupSetting(true, is24G);
    } else if (!settings && !m_settingWidget->isGroupSetting()) {
        m_settingWidget->setApInfo(APInfo(), true, true, false);
    }
    int ticked = 0;
    if (!singleRetry) {
        for (MAC mac : m_tableModel->macs()) {
            m_tableModel->setChecked(mac, devices.contains(mac));
            ticked += m_tableModel->isChecked(mac) ? 1 : 0;
        }
        updateCheckAllState();
    }
    qCDebug(lcMainWindow) << "retry:" << ticked << "of" << devices.size() << "failed devices ticked";
    switch (action) {
    case RebootSystem:
        ui->pushButton_reboot->click();
        break;
    case LoadDefSettings:
        ui->pushButton_reset->click();
        break;
    case RemoteUpgradeFW:
        ui->pushButton_update->click();
        break;
    case QuickSetting:
        m_settingWidget->onApplyButtonClicked();
        break;
    case ModifyPassword:
        m_settingWidget->onModifyButtonClicked();
        break;
    default:
        break;
    }
}

} // namespace norvex::regist
