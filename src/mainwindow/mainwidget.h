#pragma once

#include "apinfo.h"
#include "aptypes.h"
#include "fleetoperations.h"
#include "operationtargets.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"
#include "webprocess.h"

#include <QJsonObject>
#include <QMap>
#include <QNetworkInterface>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QWidget>

class QPushButton;

namespace Ui {
class mainWindow;
}

namespace norvex::regist {

class AP;
class BaseSettingWidget;
class CommunicationCenter;
class DeviceList;
class DeviceTableModel;
class DeviceTableView;
class FirmwareManager;
class FleetOperations;
class NetworkInterfacesManager;
class OperationProgressPanel;
class OperationLog;
class OperationReportDialog;
class ScanCycle;
class UpgradeVerifier;

// The program's one top-level window: a frameless window with its own title band (logo, title,
// language selector, About/minimise/maximise/close), the device table with the batch buttons
// below it, and the quick-settings form on the right.
//
// The window shows and asks; the rules live below it: which devices are listed and what a
// rediscovered device keeps (DeviceList), when scans and rescans happen (ScanCycle), which
// devices an operation reaches and what it records (FleetOperations).
//
// The class is split over three files by concern: mainwidget.cpp (construction, frame,
// languages), mainwidgetscanning.cpp (scanning, the table and the form) and
// mainwidgetoperations.cpp (reboot, restore, upgrade, quick settings, password changes).
class MainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // The system ends the program (a signal, a logout): the window closes as when the user
    // closes it, but asks nothing.
    void closeWithoutQuestions()
    {
        m_closingWithoutQuestions = true;
        close();
    }

    // For tests and benchmarks: the parts the window drives.
    DeviceTableView *tableView() const { return m_tableView; }
    DeviceTableModel *tableModel() const { return m_tableModel; }
    BaseSettingWidget *settingWidget() const { return m_settingWidget; }
    DeviceList *deviceList() const { return m_devices; }
    ScanCycle *scanCycle() const { return m_scanCycle; }
    FirmwareManager *firmwareManager() const { return m_firmwareManager; }
    FleetOperations *operations() const { return m_operations; }
    OperationProgressPanel *progressPanel() const { return m_progressPanel; }
    WebProcess *webProcess() { return &m_webProcess; }
    NetworkInterfacesManager *networkManager() const { return m_networkManager; }
    OperationLog *operationLog() const { return m_operationLog; }
    UpgradeVerifier *upgradeVerifier() const { return m_upgradeVerifier; }
    OperationReportDialog *reportDialog() const { return m_reportDialog; }
    int hitRegion(const QPoint &point) const;
    bool isInTitleArea(const QPoint &point) const;

private slots:
    // Scanning and the table.
    void onScanAllAp();
    void onTableWidgetCellClicked(norvex::regist::MAC mac, int column);
    void onCheckAllClicked();
    void onCheckAllStatus(norvex::regist::MAC mac);
    void onUpdateCSIDSvn(norvex::regist::MAC mac, QString csid, uint svn);
    void onApNameChanged(norvex::regist::MAC mac, QString name);
    void onCurrentNetworkInterfaceChanged(QNetworkInterface iface);
    // Operations on one device (row signals) and on the ticked ones (batch buttons).
    void onRebootAp(norvex::regist::MAC mac);
    void onResetAp(norvex::regist::MAC mac);
    void onUpdateAp(norvex::regist::MAC mac);
    bool notifyUpgrade(QString downUrl, norvex::regist::APInfo ap);
    void onRebootAll();
    void onResetAll();
    void onUpdateAll();
    void onApActionReturn(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);
    // The settings form's requests.
    void onConfirmSetToAp(norvex::regist::QuickSettingsRequest request, bool groupSetting);
    void onModifyApPassword(norvex::regist::PasswordChangeRequest request, bool groupSetting);
    // The operations report.
    void showOperationReport();
    void onRetryFailed(int operation, QList<norvex::regist::MAC> devices);
    // Frame.
    void onMaxButtonClicked();
    void showAboutDialog();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Scanning and the table.
    bool checkNetworkAdapter();
    void setUpTable();
    QList<MAC> checkedMacs() const;
    bool anyRowChecked() const;
    bool allRowsChecked(bool excuseBusy) const;
    void updateCheckAllState();
    void setCheckAllState(Qt::CheckState state);
    void clearTable();
    void setBatchControlsEnabled(bool enabled);
    void saveFormState();
    void onAboutToCollect(bool automatic);
    void onCollected(bool automatic);
    void showRowContextMenu(MAC mac, const QPoint &globalPos);
    void loadDeviceIntoForm(MAC mac);
    void showDeviceInForm(MAC mac);
    // Operations.
    void setUpOperations();
    bool checkBatchSelection();
    OperationTargets::Selection selection() const;
    void singleDeviceAction(APAction action, MAC mac);
    void batchDeviceAction(APAction action);
    void showOutcome(const FleetOperations::Outcome &outcome, const APInfo &single);
    void onDeviceActionFinished(MAC mac, APAction action, ActionResult res, bool showApplySuccess);
    bool webServerReady(const QString &fileName);
    void showMessage(const QString &text, bool withParent, bool cancelVisible = false);
    int confirm(const QString &text);
    QString withPlan(const QString &question, const QList<MAC> &macs) const;
    QString withTargets(
        const QString &question, int count, const QList<OperationTargets::LeftOut> &leftOut) const;
    bool askContinueToStable(const QList<MAC> &macs);
    void onBatchFinished(const FleetOperations::BatchSummary &summary);
    void showApplySuccess();
    // The operations report (mainwidgetreport.cpp).
    void setUpReport();
    void attachReport(FleetOperations *operations);
    void retranslateReport();
    // Frame.
    void updateCursor(int region);
    void layoutColumns();
    void retranslateTexts();
    void nameTitleButtons();
    void retranslateHeader();

    WebProcess m_webProcess;
    bool m_mousePressed = false;
    bool m_maximized = false;
    bool m_closingWithoutQuestions = false;
    QPoint m_dragPosition;
    int m_edgeMargin = 5;
    BaseSettingWidget *m_settingWidget = nullptr;
    DeviceTableView *m_tableView = nullptr;
    DeviceTableModel *m_tableModel = nullptr;
    Ui::mainWindow *ui;
    bool m_checkAllOn = false;
    // The window itself sets "Check All" (no user change to follow).
    bool m_settingCheckAll = false;
    NetworkInterfacesManager *m_networkManager = nullptr;
    FirmwareManager *m_firmwareManager = nullptr;
    CommunicationCenter *m_center = nullptr;
    DeviceList *m_devices = nullptr;
    ScanCycle *m_scanCycle = nullptr;
    FleetOperations *m_operations = nullptr;
    // The form's password when the newest password change was asked for.
    QString m_passwordBeforeChange;
    OperationProgressPanel *m_progressPanel = nullptr;
    OperationLog *m_operationLog = nullptr;
    UpgradeVerifier *m_upgradeVerifier = nullptr;
    OperationReportDialog *m_reportDialog = nullptr;
    QPushButton *m_reportButton = nullptr;

    // The form as it was when a collect pass began, restored after an automatic rescan.
    struct SavedForm
    {
        APInfo info;
        bool is24G = true;
        bool group = false;
        bool enabled = true;
        QList<MAC> checked;
    } m_savedForm;
};

} // namespace norvex::regist
