#pragma once

#include "apinfo.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QString>
#include <QWidget>

class QComboBox;

namespace Ui {
class base_setting;
}

namespace norvex::regist {

// The quick-settings panel below the device table. It shows one device's record (single
// mode) or prepares a setting for every ticked device (group mode: per-device fields and the
// channels are unavailable, and a band's wireless password is changed only when one is typed
// or an open network is chosen). It checks what was typed and hands complete requests to the
// main window through confirmSetToAp and modifyApPassword; it never sends anything itself.
class BaseSettingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BaseSettingWidget(QWidget *parent = nullptr);
    ~BaseSettingWidget() override;

    void setApInfo(const APInfo &info, bool groupSetting, bool enabled, bool editable);
    APInfo apInfo() const;
    // A record built from the fields; is24G tells whether the band selector is at "2.4G".
    APInfo formApInfo(bool &is24G) const;
    bool isGroupSetting() const;
    void clearForm();
    void selectBand(bool is24G);
    void setGroupSetting(bool groupSetting, bool is24G);
    void setManagePassword(const QString &password);
    QString managePassword() const;
    // -1 when the management password field is acceptable; otherwise the shown message's result.
    int checkManagePassword();
    // -1 when the subnet mask field holds a valid mask; otherwise the shown message's result.
    int checkMask();
    void retranslate();

signals:
    void confirmSetToAp(norvex::regist::QuickSettingsRequest request, bool groupSetting);
    void apNameChanged(MAC mac, QString name);
    void modifyApPassword(norvex::regist::PasswordChangeRequest request, bool groupSetting);

public slots:
    void onApplyButtonClicked();
    void onModifyButtonClicked();
    void onNameChange(const QString &text);
    void onChangeCurrentFrequency(int index);

    QSize minimumSizeHint() const override;

private:
    void fillSingle();
    void fillGroup();
    void enableGroupFields();
    void fillChannelLists();
    void fillScheduleList();
    void fillTxPowerLists();
    void resetOpenNetworkChoices();
    // Builds the request; false when a check failed (its message has been shown).
    bool buildQuickSetting(QuickSettingsRequest &request);
    bool applyWirelessKey(QuickSettingsRequest &request, bool is24G);

    Ui::base_setting *ui;
    APInfo m_apInfo;
    // The address of the record as loaded. The address is sent when the field differs from it:
    // the record itself takes the typed address before the later checks, and a refused Apply
    // (or a device that refused the request) must not make the next Apply forget the change.
    QString m_loadedIp;
    bool m_groupSetting = false;
    bool m_editable = false;
    QString m_managePassword;
};

} // namespace norvex::regist
