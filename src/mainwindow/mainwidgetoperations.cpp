// MainWidget: reboot, restore and firmware upgrade of one device or of the ticked ones, quick
// settings and password changes. The window asks the questions (confirmations, the password
// check) and shows the answers; FleetOperations decides where requests go and what the device
// records keep.
#include "devicekind.h"
#include "mainwidget.h"

#include "ap.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "devicetableview.h"
#include "mac.h"
#include "mainwindowlog.h"
#include "operationprogresspanel.h"
#include "operationrequests.h"
#include "ui_mainwidget.h"
#include "upgradeplan.h"
#include "upgradeverifier.h"
#include "version1codec.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace norvex::regist {

void MainWidget::setUpOperations()
{
    m_operations = new FleetOperations(m_devices, m_center, this);
    m_operations->setServerCheck([this](const QString &fileName) { return webServerReady(fileName); });
    connect(m_operations, &FleetOperations::deviceActionFinished, this, &MainWidget::onDeviceActionFinished);
    // Queued: the summary's dialog must not hold up the device that reported last.
    connect(m_operations, &FleetOperations::batchFinished, this, &MainWidget::onBatchFinished,
        Qt::QueuedConnection);
    // Queued: the form writes the new password into its field after it has sent the request.
    connect(
        m_operations, &FleetOperations::passwordChangeReachedNoDevice, this,
        [this](const QString &newPassword) {
            // No device took it: the form shows the password the records hold again.
            if (m_settingWidget->managePassword() == newPassword)
                m_settingWidget->setManagePassword(m_passwordBeforeChange);
        },
        Qt::QueuedConnection);

    // The progress line sits under the table, above the buttons.
    auto *tableArea = new QWidget(ui->widget_main);
    auto *tableLayout = new QVBoxLayout(tableArea);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    ui->gridLayout->removeWidget(m_tableView);
    m_tableView->setParent(tableArea);
    tableLayout->addWidget(m_tableView, 1);
    m_progressPanel = new OperationProgressPanel(m_operations->progress(), tableArea);
    tableLayout->addWidget(m_progressPanel);
    ui->gridLayout->addWidget(tableArea, 0, 0, 1, 1);

    connect(ui->pushButton_reboot, &QPushButton::clicked, this, &MainWidget::onRebootAll);
    connect(ui->pushButton_reset, &QPushButton::clicked, this, &MainWidget::onResetAll);
    connect(ui->pushButton_update, &QPushButton::clicked, this, &MainWidget::onUpdateAll);
    connect(m_settingWidget, &BaseSettingWidget::confirmSetToAp, this, &MainWidget::onConfirmSetToAp);
    connect(m_settingWidget, &BaseSettingWidget::modifyApPassword, this, &MainWidget::onModifyApPassword);
    connect(m_center, &CommunicationCenter::apActionReturn, this, &MainWidget::onApActionReturn);
    // The operations report follows what they send and what comes back.
    attachReport(m_operations);
}

void MainWidget::showMessage(const QString &text, bool withParent, bool cancelVisible)
{
    BaseDialog dialog(withParent ? this : nullptr);
    dialog.setText(text);
    dialog.setCancelVisible(cancelVisible);
    dialog.exec();
}

int MainWidget::confirm(const QString &text)
{
    BaseDialog dialog(this);
    dialog.setText(text);
    dialog.setCancelVisible(true);
    return dialog.exec();
}

void MainWidget::showApplySuccess()
{
    showMessage(QObject::tr("Apply Success!"), false);
}

bool MainWidget::checkBatchSelection()
{
    if (!m_settingWidget->isGroupSetting()) {
        showMessage(QObject::tr("Please do the batch operation first!"), true);
        return false;
    }
    if (!anyRowChecked()) {
        showMessage(QObject::tr("Don't have chosen device to set!"), true);
        return false;
    }
    return true;
}

OperationTargets::Selection MainWidget::selection() const
{
    OperationTargets::Selection selection;
    selection.checked = checkedMacs();
    selection.groupMode = m_settingWidget->isGroupSetting();
    selection.formMac = m_settingWidget->apInfo().mac;
    return selection;
}

// Before devices are sent to fetch a file: this user's own web server must hand it out. The
// answer comes from the server's last status (asked every few seconds in the background) or
// one short question on the loopback address; nothing waits here for a (re)start, which the
// background watch takes care of.
bool MainWidget::webServerReady(const QString &fileName)
{
    const WebProcess::Readiness readiness = m_webProcess.readiness(fileName);
    if (readiness == WebProcess::Ready)
        return true;
    showMessage(WebProcess::readinessMessage(readiness, fileName), true);
    return false;
}

// What an operation that was asked for and confirmed came to. single: the record of the one
// device a single-device operation was for (empty for batches).
void MainWidget::showOutcome(const FleetOperations::Outcome &outcome, const APInfo &single)
{
    switch (outcome.status) {
    case FleetOperations::Sent:
        if (outcome.applySuccessNow)
            showApplySuccess();
        return;
    case FleetOperations::NotListed:
        return;
    case FleetOperations::NothingToSend:
        showMessage(QObject::tr("No actionable AP selected!"), true);
        return;
    case FleetOperations::AlreadyLatest:
        showMessage(QObject::tr("The firmware is latest version!"), true);
        return;
    case FleetOperations::NoFirmware:
        for (const OperationTargets::LeftOut &device : outcome.excluded) {
            if (device.reason == OperationTargets::AddressConflict && single.mac == device.mac) {
                showMessage(OperationTargets::reasonText(device.reason), true);
                return;
            }
        }
        showMessage(
            QObject::tr(
                "No firmware files available for upgrade!\nPlease check correct firmware to upgrade."),
            true);
        if (DeviceKind::hasUploadPage(single))
            QDesktopServices::openUrl(QUrl(DeviceKind::uploadPageUrl(single)));
        return;
    case FleetOperations::SendFailed:
        qCWarning(lcMainWindow) << "no request could be queued";
        showMessage(QObject::tr("Send message failed! Please check the network adapter."), true);
        return;
    case FleetOperations::NotServing:
        // Told by webServerReady.
        return;
    }
}

void MainWidget::singleDeviceAction(APAction action, MAC mac)
{
    if (!checkNetworkAdapter())
        return;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return;
    m_operations->setBatchMode(false);
    if (m_settingWidget->apInfo().mac != mac)
        loadDeviceIntoForm(mac);
    if (m_settingWidget->checkManagePassword() != -1)
        return;
    const QString question = action == RebootSystem
        ? QObject::tr("Are you sure to reboot the device?")
        : QObject::tr("Are you sure this device to restore the factory?");
    if (confirm(question) != 1)
        return;
    const QString password = m_settingWidget->managePassword();
    const FleetOperations::Outcome outcome
        = action == RebootSystem ? m_operations->reboot(mac, password) : m_operations->restore(mac, password);
    showOutcome(outcome, ap->info());
}

void MainWidget::onRebootAp(MAC mac)
{
    singleDeviceAction(RebootSystem, mac);
}

void MainWidget::onResetAp(MAC mac)
{
    singleDeviceAction(LoadDefSettings, mac);
}

void MainWidget::batchDeviceAction(APAction action)
{
    if (!checkNetworkAdapter() || !checkBatchSelection())
        return;
    const OperationTargets targets(m_devices, selection());
    if (!targets.anySelectedSupported()) {
        showMessage(QObject::tr("The AP that is selected don't support this operation!"), true, true);
        return;
    }
    if (m_settingWidget->checkManagePassword() != -1)
        return;
    const QString question = action == RebootSystem
        ? QObject::tr("Are you sure to reboot the devices?")
        : QObject::tr("Are you sure this device to restore the factory?");
    if (confirm(withTargets(question, targets.operationTargets(true).size(), targets.operationLeftOut(true)))
        != 1)
        return;
    const QString password = m_settingWidget->managePassword();
    const FleetOperations::Outcome outcome = action == RebootSystem
        ? m_operations->rebootSelected(targets, password)
        : m_operations->restoreSelected(targets, password);
    showOutcome(outcome, APInfo());
}

void MainWidget::onRebootAll()
{
    batchDeviceAction(RebootSystem);
}

void MainWidget::onResetAll()
{
    batchDeviceAction(LoadDefSettings);
}

// The question, followed by the transition plans of the devices when a chain lies ahead.
QString MainWidget::withPlan(const QString &question, const QList<MAC> &macs) const
{
    const QString plans = UpgradePlan::transitionPlans(m_devices, macs);
    return plans.isEmpty() ? question : question + QStringLiteral("\n\n") + plans;
}

// The question, followed by how many devices get the operation and which ticked ones it
// leaves out, and why.
QString MainWidget::withTargets(
    const QString &question, int count, const QList<OperationTargets::LeftOut> &leftOut) const
{
    constexpr int kListed = 8;
    QString text = question + QStringLiteral("\n\n") + QObject::tr("Devices that get it: %1").arg(count);
    if (leftOut.isEmpty())
        return text;
    text += QLatin1Char('\n') + QObject::tr("Left out: %1").arg(leftOut.size());
    for (int i = 0; i < leftOut.size() && i < kListed; ++i) {
        const OperationTargets::LeftOut &device = leftOut.at(i);
        const QSharedPointer<AP> ap = m_devices->ap(device.mac);
        QString name = ap && !ap->info().name.isEmpty() ? ap->info().name
                                                        : macToString(device.mac, QStringLiteral(":"), true);
        // A device's name is network text: no line breaks or direction overrides in the list.
        for (QChar &c : name) {
            const ushort u = c.unicode();
            if (c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E)
                || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F)
                c = QChar::ReplacementCharacter;
        }
        text += QStringLiteral("\n  ")
            + QObject::tr("%1: %2").arg(name, OperationTargets::reasonText(device.reason));
    }
    if (leftOut.size() > kListed)
        text += QStringLiteral("\n  ") + QObject::tr("… and %1 more").arg(leftOut.size() - kListed);
    return text;
}

// Devices with more than one step ahead: the confirmation sent the first step only; the user
// may send the later ones too, each once the device is verified on the step before.
bool MainWidget::askContinueToStable(const QList<MAC> &macs)
{
    if (UpgradePlan::transitionPlans(m_devices, macs).isEmpty())
        return false;
    return confirm(QObject::tr("Continue to the stable firmware?") + QStringLiteral("\n\n")
               + QObject::tr("Each later step is sent once the device is back and verified on the step "
                             "before. Cancel sends the first step only."))
        == 1;
}

void MainWidget::onBatchFinished(const FleetOperations::BatchSummary &summary)
{
    if (summary.allSucceeded()) {
        showApplySuccess();
        return;
    }
    BaseDialog dialog(this);
    dialog.setText(
        summary.text() + QStringLiteral("\n\n") + QObject::tr("Open the report to see each device?"));
    dialog.setCancelVisible(true);
    if (dialog.exec() == 1)
        showOperationReport();
}

void MainWidget::onUpdateAp(MAC mac)
{
    if (!checkNetworkAdapter())
        return;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return;
    m_operations->setBatchMode(false);
    const APInfo info = ap->info();
    loadDeviceIntoForm(mac);
    if (!info.jsonProtocol)
        m_settingWidget->setEnabled(false);
    else if (m_settingWidget->checkManagePassword() != -1)
        return;
    // A device on a transition chain sees its steps up to the stable file before it agrees.
    if (confirm(withPlan(QObject::tr("Are you sure this device to update firmware?"), { mac })) != 1)
        return;
    const bool onToStable = askContinueToStable({ mac });
    const FleetOperations::Outcome outcome = m_operations->upgrade(mac, m_settingWidget->managePassword());
    if (outcome.sent())
        m_upgradeVerifier->setContinueToStable(mac, onToStable);
    showOutcome(outcome, info);
}

// The version-1 upgrade notice for one device, sent at once. The operations object sends the
// same notice itself; this stays for callers that have a path and a record only.
bool MainWidget::notifyUpgrade(QString downUrl, APInfo ap)
{
    return m_center->sendCommand(
        QHostAddress(ap.ip), Version1Codec::UpgradeNotify, OperationRequests::singleUpgradeNotice(downUrl));
}

void MainWidget::onUpdateAll()
{
    if (!checkNetworkAdapter() || !checkBatchSelection())
        return;
    const OperationTargets targets(m_devices, selection());
    if (!targets.anySelectedNeedsUpgrade()) {
        showMessage(QObject::tr("There is no selection of AP that needs to be upgraded!"), false);
        return;
    }
    if (targets.anySelectedJson() && m_settingWidget->checkManagePassword() != -1)
        return;
    const bool group = targets.selection().groupMode;
    const UpgradePlan plan
        = UpgradePlan::build(m_devices, targets.upgradeTargets(group), targets.version1UpgradeTargets());
    QList<MAC> planned;
    for (const UpgradePlan::Version1Notice &notice : plan.version1Notices())
        planned << notice.mac;
    for (const UpgradePlan::JsonRequest &request : plan.jsonRequests())
        planned += request.macs;
    const QString question = withPlan(QObject::tr("Are you sure the devices to update firmware?"), planned);
    if (confirm(withTargets(question, planned.size(), targets.upgradeLeftOut(group) + plan.leftOut())) != 1)
        return;
    const bool onToStable = askContinueToStable(planned);
    const FleetOperations::Outcome outcome
        = m_operations->upgradeSelected(targets, m_settingWidget->managePassword());
    if (outcome.sent()) {
        for (MAC mac : outcome.devices)
            m_upgradeVerifier->setContinueToStable(mac, onToStable);
    }
    showOutcome(outcome, APInfo());
}

void MainWidget::onApActionReturn(MAC mac, APAction action, ActionResult res)
{
    m_operations->onApActionReturn(mac, action, res);
}

void MainWidget::onDeviceActionFinished(MAC mac, APAction action, ActionResult res, bool showApplySuccess)
{
    if (res != Success)
        return;
    if (showApplySuccess)
        this->showApplySuccess();
    const bool transition = DeviceKind::hasTransition(action);
    if (transition && m_settingWidget->apInfo().mac == mac)
        m_settingWidget->setEnabled(false);
}

// A group setting changes many devices at once: the user sees what will change on how many
// devices before anything is sent.
void MainWidget::onConfirmSetToAp(QuickSettingsRequest request, bool groupSetting)
{
    if (!checkNetworkAdapter())
        return;
    const OperationTargets targets(m_devices, selection());
    if (groupSetting) {
        const QStringList changes = request.forGroup().changeDescriptions();
        if (changes.isEmpty()) {
            showMessage(
                QObject::tr("No setting to change: enter the settings the devices should take."), true);
            return;
        }
        const int devices = targets.operationTargets(true).size();
        if (devices > 0
            && confirm(QObject::tr("Apply these settings to the selected devices?\nDevices to be set: %1")
                           .arg(devices)
                   + QStringLiteral("\n\n") + changes.join(QLatin1Char('\n')))
                != 1)
            return;
    }
    showOutcome(m_operations->applySettings(request, groupSetting, targets), APInfo());
}

void MainWidget::onModifyApPassword(PasswordChangeRequest request, bool groupSetting)
{
    // The form shows the new password once it has sent the request; when no device takes it,
    // the form goes back to this one.
    m_passwordBeforeChange = m_settingWidget->managePassword();
    if (!checkNetworkAdapter()) {
        const QString newPassword = request.newPassword;
        QTimer::singleShot(0, this, [this, newPassword]() {
            if (m_settingWidget->managePassword() == newPassword)
                m_settingWidget->setManagePassword(m_passwordBeforeChange);
        });
        return;
    }
    const OperationTargets targets(m_devices, selection());
    showOutcome(m_operations->changePassword(request, groupSetting, targets), APInfo());
}

} // namespace norvex::regist
