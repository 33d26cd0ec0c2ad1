/*
 * Edits the settings of one device, or of a group of devices, and turns them into requests.
 * setApInfo loads a record and fills the form in single or group mode, and
 * onChangeCurrentFrequency shows the fields of the chosen band. "Apply" runs buildQuickSetting,
 * which checks the fields in order, fills a QuickSettingsRequest and updates m_apInfo, then emits
 * confirmSetToAp. "Modify" asks for a new management password and emits modifyApPassword. Each
 * list carries its value as item data, and its "Default" entry is never sent. m_groupSetting,
 * m_apInfo, m_loadedIp, m_managePassword and m_editable are shared by the fill and apply paths.
 */
#include "basesettingwidget.h"

#include "changepassworddialog.h"
#include "fieldchecks.h"
#include "formslog.h"
#include "mac.h"
#include "managepassword.h"
#include "metatypes.h"
#include "passwordecho.h"
#include "ui_basesettingwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <optional>

namespace norvex::regist {

namespace {

// Channels offered per band; 0 is "Auto".
constexpr int kChannels2g[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
// 5 GHz channels: "Auto" then the listed channel numbers.
constexpr int kChannels5g[] = { 0, 149, 153, 157, 161, 165 };
// Reboot schedules in days; they follow "Default" and "Disable" (0) in the list.
constexpr int kSchedules[] = { 3, 4, 5, 6 };
// Transmit power levels in percent.
constexpr int kTxPowers[] = { 25, 50, 75, 100 };
// The least height minimumSizeHint ever gives.
constexpr int kNominalHeight = 480;

// "Default" keeps the device's current setting and is never sent.
constexpr int kDefaultChannel = -1;
// Matches APInfo::ScheduleNotReported, so an unreported schedule selects this entry.
constexpr int kDefaultSchedule = -1;
// A record power of 0 selects "Default", and 0 is never sent as a power.
constexpr int kDefaultTxPower = 0;
static_assert(static_cast<int>(APInfo::ScheduleNotReported) == kDefaultSchedule,
    "an unreported schedule shows as \"Default\"");

// Item data of the current entry; nothing when the list has no current entry (a record value
// that no entry carries). Such a list neither sends its key nor changes the record.
std::optional<int> listValue(const QComboBox *box)
{
    // The index is -1 after selectData with a value no entry carries.
    if (box->currentIndex() < 0)
        return std::nullopt;
    return box->currentData().toInt();
}

// Same, for building a record: no current entry reads as "Default".
int listValueOr(const QComboBox *box, int fallback)
{
    return listValue(box).value_or(fallback);
}

void selectData(QComboBox *box, int value)
{
    // findData gives -1 for a value no entry has. Example: a 5 GHz channel of 36 leaves the 5 GHz
    // list with no current entry.
    box->setCurrentIndex(box->findData(value));
}

} // namespace

BaseSettingWidget::BaseSettingWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::base_setting)
{
    registerModelMetaTypes();
    ui->setupUi(this);

    // Only limits typing; whether the address is complete is checked on "Apply".
    auto *ipValidator = new QRegularExpressionValidator(QRegularExpression(addressInputPattern()), this);
    ui->lineEditIp->setValidator(ipValidator);
    ui->lineEditGateway->setValidator(ipValidator);
    ui->lineEditMask->setValidator(ipValidator);

    addPasswordEchoToggle(ui->lineEditManagePassword);
    addPasswordEchoToggle(ui->lineEditSSIDPassword2g);
    addPasswordEchoToggle(ui->lineEditSSIDPassword5g);

    fillChannelLists();
    fillScheduleList();
    fillTxPowerLists();

    // The frequency slot is connected only further down, so the band's fields are shown by the
    // explicit call that follows.
    ui->comboBoxFrequency->setCurrentIndex(0);
    onChangeCurrentFrequency(0);

    setMinimumHeight(0); // minimumSizeHint() gives the height

    // Disabled only now that every child exists (the fields' buttons included): a widget created
    // inside a disabled parent is announced to the accessibility layer while it is still being
    // constructed, which leaves screen readers a nameless stand-in without text for it for good.
    setEnabled(false);

    connect(ui->pushButton_apply, &QPushButton::clicked, this, &BaseSettingWidget::onApplyButtonClicked);
    connect(ui->pushButtonModify, &QPushButton::clicked, this, &BaseSettingWidget::onModifyButtonClicked);
    connect(ui->lineEditAPName, &QLineEdit::textEdited, this, &BaseSettingWidget::onNameChange);
    // Connected after the initial fill, so building the form raises no band change.
    connect(ui->comboBoxFrequency, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &BaseSettingWidget::onChangeCurrentFrequency);
    // An open network has no key: choosing it empties and locks the key field.
    for (const bool is24G : { true, false }) {
        QCheckBox *open = is24G ? ui->checkBoxOpen2g : ui->checkBoxOpen5g;
        QLineEdit *key = is24G ? ui->lineEditSSIDPassword2g : ui->lineEditSSIDPassword5g;
        connect(open, &QCheckBox::toggled, key, [key](bool checked) {
            if (checked)
                key->clear();
            // Unchecking enables the field again but does not bring back the cleared key.
            key->setEnabled(!checked);
        });
    }
}

BaseSettingWidget::~BaseSettingWidget()
{
    delete ui;
}

// Never shorter than the rows shown need, and never under the form's nominal 480 pixels:
// squeezed rows would slide under the picture below the form. Fonts, styles, languages and the
// rows shown all change what that is, so the hint follows the layout (the minimum height set by
// the designer form would fix it).
QSize BaseSettingWidget::minimumSizeHint() const
{
    const QSize rows = QWidget::minimumSizeHint();
    // Example: rows needing 430 pixels give 480; rows needing 520 give 520.
    return { rows.width(), qMax(kNominalHeight, rows.height()) };
}

void BaseSettingWidget::fillChannelLists()
{
    // Each channel list gets "Default" (-1) first, then "Auto" for 0 and the numbers.
    const auto fill = [](QComboBox *box, const int *begin, const int *end) {
        box->clear();
        box->addItem(QObject::tr("Default"), kDefaultChannel);
        for (const int *v = begin; v != end; ++v)
            box->addItem(*v == 0 ? QObject::tr("Auto") : QString::number(*v), *v);
        // Refilling selects "Default"; retranslate restores the earlier entry afterwards.
        box->setCurrentIndex(0);
    };
    fill(ui->comboBoxChannel2g, std::begin(kChannels2g), std::end(kChannels2g));
    fill(ui->comboBoxChannel5g, std::begin(kChannels5g), std::end(kChannels5g));
}

void BaseSettingWidget::fillScheduleList()
{
    QComboBox *box = ui->comboBox_timer;
    box->clear();
    // Resulting entries: "Default" (-1), "Disable" (0), then 3, 4, 5 and 6 days.
    box->addItem(QObject::tr("Default"), kDefaultSchedule);
    box->addItem(QObject::tr("Disable"), 0);
    for (const int days : kSchedules)
        box->addItem(QString::number(days), days);
    box->setCurrentIndex(0);
}

void BaseSettingWidget::fillTxPowerLists()
{
    // Both bands get the same list: "Default" (0), then 25% to 100%.
    for (QComboBox *box : { ui->comboBoxTxPower2g, ui->comboBoxTxPower5g }) {
        box->clear();
        box->addItem(QObject::tr("Default"), kDefaultTxPower);
        for (const int percent : kTxPowers)
            box->addItem(QString::number(percent) + QLatin1Char('%'), percent);
        box->setCurrentIndex(0);
    }
}

void BaseSettingWidget::onChangeCurrentFrequency(int index)
{
    // Index 0 is 2.4 GHz and 1 is 5 GHz; any other index shows neither band.
    const bool show2g = index == 0;
    const bool show5g = index == 1;
    // Group settings never send a channel (see buildQuickSetting), so both channel rows stay
    // hidden whichever band is shown.
    if (m_groupSetting) {
        ui->labelChannel5g->hide();
        ui->comboBoxChannel5g->hide();
        ui->comboBoxChannel2g->hide();
        ui->labelChannel2g->hide();
    } else {
        ui->labelChannel5g->setVisible(show5g);
        ui->comboBoxChannel5g->setVisible(show5g);
        ui->labelChannel2g->setVisible(show2g);
        ui->comboBoxChannel2g->setVisible(show2g);
    }
    for (QWidget *w :
        { static_cast<QWidget *>(ui->labelSSID2g), static_cast<QWidget *>(ui->labelSSIDEncrypt2g),
            static_cast<QWidget *>(ui->lineEditSSID2g), static_cast<QWidget *>(ui->lineEditSSIDPassword2g),
            static_cast<QWidget *>(ui->labelTxPower2g), static_cast<QWidget *>(ui->comboBoxTxPower2g) })
        w->setVisible(show2g);
    for (QWidget *w :
        { static_cast<QWidget *>(ui->labelSSID5g), static_cast<QWidget *>(ui->labelSSIDEncrypt5g),
            static_cast<QWidget *>(ui->lineEditSSID5g), static_cast<QWidget *>(ui->lineEditSSIDPassword5g),
            static_cast<QWidget *>(ui->labelTxPower5g), static_cast<QWidget *>(ui->comboBoxTxPower5g) })
        w->setVisible(show5g);
    // Only a group needs the explicit choice: in single mode the key field shows the device's key.
    ui->checkBoxOpen2g->setVisible(m_groupSetting && show2g);
    ui->checkBoxOpen5g->setVisible(m_groupSetting && show5g);
}

void BaseSettingWidget::resetOpenNetworkChoices()
{
    // Unchecking through the toggled connection also enables both key fields again.
    ui->checkBoxOpen2g->setChecked(false);
    ui->checkBoxOpen5g->setChecked(false);
}

void BaseSettingWidget::selectBand(bool is24G)
{
    const int index = is24G ? 0 : 1;
    ui->comboBoxFrequency->setCurrentIndex(index);
    // Called directly because setCurrentIndex to the index already current emits no change; when
    // it does change, the slot runs twice, which gives the same result.
    onChangeCurrentFrequency(index);
}

void BaseSettingWidget::setApInfo(const APInfo &info, bool groupSetting, bool enabled, bool editable)
{
    // While the form is already in group mode, a further group load is ignored, so the values
    // typed for the group stay.
    if (m_groupSetting && groupSetting)
        return;
    m_groupSetting = groupSetting;
    // A newly loaded record starts with its secrets hidden again.
    for (QLineEdit *edit :
        { ui->lineEditManagePassword, ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g }) {
        if (QAction *toggle = passwordEchoToggle(edit))
            toggle->setChecked(false);
    }
    // A version-1 device cannot be edited on its own: the form, and with it m_apInfo, is cleared
    // and disabled.
    if (!info.jsonProtocol && !groupSetting) {
        clearForm();
        setEnabled(false);
        return;
    }
    // clearForm also disables the form; the following setEnabled(enabled) sets the final state.
    if (!enabled)
        clearForm();
    m_editable = editable;
    setEnabled(enabled);
    m_apInfo = info;
    // Remembered so that buildQuickSetting sends the address only when it was changed.
    m_loadedIp = info.ip;
    if (m_groupSetting)
        fillGroup();
    else
        fillSingle();
}

void BaseSettingWidget::fillSingle()
{
    resetOpenNetworkChoices();
    // Both channel rows are shown here; selectBand below hides the row of the band not shown.
    ui->labelChannel2g->show();
    ui->labelChannel5g->show();
    ui->comboBoxChannel2g->show();
    ui->comboBoxChannel5g->show();

    ui->lineEditAPName->setText(m_apInfo.name);
    ui->lineEditIp->setText(m_apInfo.ip);
    ui->lineEditMac->setText(macToString(m_apInfo.mac, QStringLiteral(":")));
    ui->lineEditManagePassword->setText(m_apInfo.password);
    ui->lineEditGateway->setText(m_apInfo.gateway);
    ui->lineEditMask->setText(m_apInfo.mask);
    ui->lineEditSSID2g->setText(m_apInfo.ssid2g);
    ui->lineEditSSID5g->setText(m_apInfo.ssid5g);
    ui->lineEditSSIDPassword2g->setText(m_apInfo.key2g);
    ui->lineEditSSIDPassword5g->setText(m_apInfo.key5g);

    // A device without a band selects "Default" for that band's channel.
    if (m_apInfo.has2g)
        selectData(ui->comboBoxChannel2g, m_apInfo.channel2g);
    else
        ui->comboBoxChannel2g->setCurrentIndex(0);
    if (m_apInfo.has5g)
        selectData(ui->comboBoxChannel5g, m_apInfo.channel5g);
    else
        ui->comboBoxChannel5g->setCurrentIndex(0);
    // A value not in a list leaves that list with no current entry, so Apply neither sends that
    // key nor changes the record's value.
    selectData(ui->comboBoxTxPower2g, static_cast<int>(m_apInfo.txPower2g));
    selectData(ui->comboBoxTxPower5g, static_cast<int>(m_apInfo.txPower5g));
    selectData(ui->comboBox_timer, static_cast<int>(m_apInfo.schdReboot));

    // Kept so that a later group fill shows this password.
    m_managePassword = m_apInfo.password;

    // A device with any 5 GHz data opens on its 5 GHz settings.
    const bool no5g = m_apInfo.ssid5g.isEmpty() && m_apInfo.key5g.isEmpty() && m_apInfo.channel5g == -1;
    selectBand(no5g);

    // The password field and the band chooser are enabled even when the record is not editable.
    ui->lineEditManagePassword->setEnabled(true);
    ui->comboBoxFrequency->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *> { ui->lineEditAPName, ui->lineEditIp, ui->lineEditMac,
             ui->lineEditGateway, ui->lineEditMask, ui->lineEditSSID2g, ui->lineEditSSID5g,
             ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g, ui->comboBoxChannel2g,
             ui->comboBoxChannel5g, ui->pushButton_apply, ui->pushButtonModify, ui->comboBox_timer })
        w->setEnabled(m_editable);
}

void BaseSettingWidget::enableGroupFields()
{
    for (QWidget *w :
        std::initializer_list<QWidget *> { ui->lineEditManagePassword, ui->lineEditGateway, ui->lineEditMask,
            ui->lineEditSSID2g, ui->lineEditSSID5g, ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g,
            ui->comboBoxChannel2g, ui->comboBoxChannel5g, ui->pushButton_apply, ui->pushButtonModify,
            ui->comboBoxFrequency, ui->comboBox_timer, ui->checkBoxOpen2g, ui->checkBoxOpen5g })
        w->setEnabled(true);
    // The key fields follow the open-network choices, which fillGroup has reset just before.
    ui->lineEditSSIDPassword2g->setEnabled(!ui->checkBoxOpen2g->isChecked());
    ui->lineEditSSIDPassword5g->setEnabled(!ui->checkBoxOpen5g->isChecked());
    // Name, address and MAC belong to one device, so in group mode they are emptied and locked.
    for (QLineEdit *edit : { ui->lineEditAPName, ui->lineEditIp, ui->lineEditMac }) {
        edit->clear();
        edit->setEnabled(false);
    }
}

void BaseSettingWidget::fillGroup()
{
    resetOpenNetworkChoices();
    enableGroupFields();
    ui->lineEditGateway->clear();
    // Falls back to defaultManagePassword() while no password has been set or changed.
    ui->lineEditManagePassword->setText(
        m_managePassword.isEmpty() ? defaultManagePassword() : m_managePassword);
    for (QLineEdit *edit : { ui->lineEditMask, ui->lineEditSSID2g, ui->lineEditSSID5g,
             ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g })
        edit->clear();
    // Every list goes to "Default" and the band to 2.4 GHz.
    for (QComboBox *box : { ui->comboBoxChannel2g, ui->comboBoxChannel5g, ui->comboBoxTxPower2g,
             ui->comboBoxTxPower5g, ui->comboBox_timer, ui->comboBoxFrequency })
        box->setCurrentIndex(0);
    onChangeCurrentFrequency(0);
    ui->labelChannel2g->hide();
    ui->labelChannel5g->hide();
    ui->comboBoxChannel2g->hide();
    ui->comboBoxChannel5g->hide();
}

void BaseSettingWidget::clearForm()
{
    for (QLineEdit *edit : { ui->lineEditAPName, ui->lineEditGateway, ui->lineEditIp, ui->lineEditMac,
             ui->lineEditManagePassword, ui->lineEditMask, ui->lineEditSSID2g, ui->lineEditSSID5g,
             ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g })
        edit->clear();
    resetOpenNetworkChoices();
    ui->comboBoxChannel2g->setCurrentIndex(0);
    ui->comboBoxChannel5g->setCurrentIndex(0);
    ui->comboBox_timer->setCurrentIndex(0);
    onChangeCurrentFrequency(0);
    // The record is emptied too, so apInfo() reads a default record until the next load.
    m_apInfo = APInfo();
    m_loadedIp.clear();
    setEnabled(false);
}

void BaseSettingWidget::setGroupSetting(bool groupSetting, bool is24G)
{
    m_groupSetting = groupSetting;
    // Entering group mode unlocks the group fields but keeps their values; leaving it changes no
    // field's state.
    if (groupSetting)
        enableGroupFields();
    onChangeCurrentFrequency(is24G ? 0 : 1);
}

APInfo BaseSettingWidget::apInfo() const
{
    return m_apInfo;
}

// Reads the form into a new record without any checks; an empty key reads as security 1, a typed
// one as 2.
APInfo BaseSettingWidget::formApInfo(bool &is24G) const
{
    APInfo info;
    info.name = ui->lineEditAPName->text();
    info.ip = ui->lineEditIp->text();
    info.password = ui->lineEditManagePassword->text();
    info.gateway = ui->lineEditGateway->text();
    info.mask = ui->lineEditMask->text();
    info.mac = macFromString(ui->lineEditMac->text());

    info.ssid2g = ui->lineEditSSID2g->text();
    info.key2g = ui->lineEditSSIDPassword2g->text();
    info.security2g = info.key2g.isEmpty() ? 1 : 2;
    info.channel2g = listValueOr(ui->comboBoxChannel2g, kDefaultChannel);
    // A band counts as present when its channel list is not on "Default".
    info.has2g = info.channel2g != kDefaultChannel;

    info.ssid5g = ui->lineEditSSID5g->text();
    info.key5g = ui->lineEditSSIDPassword5g->text();
    info.security5g = info.key5g.isEmpty() ? 1 : 2;
    info.channel5g = listValueOr(ui->comboBoxChannel5g, kDefaultChannel);
    info.has5g = info.channel5g != kDefaultChannel;

    info.schdReboot = static_cast<quint32>(listValueOr(ui->comboBox_timer, kDefaultSchedule));
    // The band shown is handed back through is24G.
    is24G = ui->comboBoxFrequency->currentIndex() == 0;
    return info;
}

bool BaseSettingWidget::isGroupSetting() const
{
    return m_groupSetting;
}

void BaseSettingWidget::setManagePassword(const QString &password)
{
    ui->lineEditManagePassword->setText(password);
    m_managePassword = password;
}

QString BaseSettingWidget::managePassword() const
{
    return ui->lineEditManagePassword->text();
}

int BaseSettingWidget::checkManagePassword()
{
    // The qualified name calls the free function, not this member.
    return norvex::regist::checkManagePassword(ui->lineEditManagePassword->text(), this);
}

// An incomplete mask such as "255.255.255." would pass the bit test (an empty part counts as
// 0) and reach the device as typed, so it must also have four non-empty parts.
int BaseSettingWidget::checkMask()
{
    const QString mask = ui->lineEditMask->text();
    // isValidIp requires four non-empty parts; isValidMask tests the bits.
    if (!isValidIp(mask) || !isValidMask(mask))
        return showInvalidMaskMessage(this);
    return CheckPassed;
}

// Single mode: the key field is the device's key; empty means an open network. Group mode: a
// typed key is sent, an empty field keeps every device's key unless an open network is chosen.
bool BaseSettingWidget::applyWirelessKey(QuickSettingsRequest &request, bool is24G)
{
    const QString key = (is24G ? ui->lineEditSSIDPassword2g : ui->lineEditSSIDPassword5g)->text();
    const bool openChosen = (is24G ? ui->checkBoxOpen2g : ui->checkBoxOpen5g)->isChecked();
    // Only a typed key is checked; an empty key needs no check.
    if (!key.isEmpty()) {
        if (checkWirelessKey(key, wirelessKeyLabel(is24G), this) != CheckPassed)
            return false;
    }
    // In group mode an empty field with no open choice sends no key and leaves the record as it
    // was.
    if (m_groupSetting && key.isEmpty() && !openChosen)
        return true;
    // An empty key sent here makes the network open: security 1 in the record, 2 for a typed key.
    request.band(is24G).key = key;
    (is24G ? m_apInfo.security2g : m_apInfo.security5g) = key.isEmpty() ? 1 : 2;
    (is24G ? m_apInfo.key2g : m_apInfo.key5g) = key;
    return true;
}

// Runs the checks in their fixed order and stops at the first failure. The record takes each
// accepted field at once, so fields accepted before a failure stay in the record.
bool BaseSettingWidget::buildQuickSetting(QuickSettingsRequest &request)
{
    // The management password is checked first; a failure stops before any other field is looked
    // at.
    if (checkManagePassword() != CheckPassed)
        return false;
    request.password = ui->lineEditManagePassword->text();
    m_apInfo.password = request.password;

    const QString ip = ui->lineEditIp->text();
    if (!ip.isEmpty()) {
        if (!isValidIp(ip)) {
            showInvalidAddressMessage(this, addressLabel());
            return false;
        }
        if (ip != m_loadedIp && !m_groupSetting)
            request.ip = ip;
    }
    // The record takes the field even when it is empty, as it always is in group mode.
    m_apInfo.ip = ip;

    const QString mask = ui->lineEditMask->text();
    if (!mask.isEmpty()) {
        if (checkMask() != CheckPassed)
            return false;
        // Mask and gateway are sent only when typed; the record takes them even when empty.
        request.mask = mask;
    }
    m_apInfo.mask = mask;

    const QString gateway = ui->lineEditGateway->text();
    if (!gateway.isEmpty()) {
        if (!isValidIp(gateway)) {
            showInvalidAddressMessage(this, gatewayLabel());
            return false;
        }
        request.gateway = gateway;
    }
    m_apInfo.gateway = gateway;

    for (const bool is24G : { true, false }) {
        QuickSettingsRequest::Band &band = request.band(is24G);
        const QString ssid = (is24G ? ui->lineEditSSID2g : ui->lineEditSSID5g)->text();
        if (!ssid.isEmpty()) {
            if (checkSsid(ssid, ssidLabel(is24G), this) != CheckPassed)
                return false;
            // An empty SSID is not sent, and the record's SSID for that band becomes empty.
            band.ssid = ssid;
        }
        (is24G ? m_apInfo.ssid2g : m_apInfo.ssid5g) = ssid;

        if (!applyWirelessKey(request, is24G))
            return false;

        if (!m_groupSetting) {
            if (const auto channel = listValue(is24G ? ui->comboBoxChannel2g : ui->comboBoxChannel5g)) {
                // "Default" is not sent, but the record takes -1 and marks the band as not
                // present.
                if (*channel != kDefaultChannel)
                    band.channel = *channel;
                (is24G ? m_apInfo.channel2g : m_apInfo.channel5g) = *channel;
                (is24G ? m_apInfo.has2g : m_apInfo.has5g) = *channel != kDefaultChannel;
            }
        }

        if (const auto power = listValue(is24G ? ui->comboBoxTxPower2g : ui->comboBoxTxPower5g)) {
            // "Default" (0) is not sent; the record takes the level either way.
            if (*power != kDefaultTxPower)
                band.txPower = *power;
            (is24G ? m_apInfo.txPower2g : m_apInfo.txPower5g) = static_cast<quint32>(*power);
        }
    }

    if (const auto schedule = listValue(ui->comboBox_timer)) {
        // "Disable" (0) is sent; only "Default" (-1) is left out.
        if (*schedule != kDefaultSchedule)
            request.rebootSchedule = *schedule;
        m_apInfo.schdReboot = static_cast<quint32>(*schedule);
    }

    // A group keeps every device's own name.
    if (!m_groupSetting)
        request.name = ui->lineEditAPName->text();
    return true;
}

void BaseSettingWidget::onApplyButtonClicked()
{
    QuickSettingsRequest request;
    // A failed check has already shown its message; nothing is emitted.
    if (!buildQuickSetting(request))
        return;
    qCDebug(lcForms) << "quick setting request:" << request.changeDescriptions().size()
                     << "settings, group:" << m_groupSetting;
    emit confirmSetToAp(request, m_groupSetting);
}

void BaseSettingWidget::onModifyButtonClicked()
{
    ChangePasswordDialog dialog(ui->lineEditManagePassword->text(), this);
    // A cancelled dialog changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newPassword = dialog.newPassword();
    const PasswordChangeRequest request { dialog.oldPassword(), newPassword };
    // Remembered before the signal, so a later group fill shows the new password.
    m_managePassword = newPassword;
    qCDebug(lcForms) << "password change request, group:" << m_groupSetting;
    emit modifyApPassword(request, m_groupSetting);
    // The field is updated only after the signal has been emitted.
    ui->lineEditManagePassword->setText(newPassword);
}

void BaseSettingWidget::onNameChange(const QString &text)
{
    m_apInfo.name = text;
    // Emitted with the loaded record's MAC, on each edit by the user but not when the text is set
    // by code.
    emit apNameChanged(m_apInfo.mac, text);
}

void BaseSettingWidget::retranslate()
{
    ui->labelAPName->setText(QObject::tr("AP Name"));
    ui->labelWirelessSettings->setText(QObject::tr("Wireless Settings"));
    ui->labelChannel2g->setText(QObject::tr("Channel"));
    ui->labelChannel5g->setText(QObject::tr("Channel"));
    ui->labelTxPower2g->setText(QObject::tr("Tx Power"));
    ui->labelTxPower5g->setText(QObject::tr("Tx Power"));
    ui->labelGateway->setText(QObject::tr("Gateway"));
    ui->labelIp->setText(QObject::tr("IP Address"));
    ui->labelMac->setText(QObject::tr("MAC Address"));
    ui->labelManagePassword->setText(QObject::tr("Password Certification"));
    ui->label_timer->setText(QObject::tr("Reboot Schedule(day)"));
    ui->labelMask->setText(QObject::tr("Subnet Mask"));
    ui->labelSSIDEncrypt2g->setText(QObject::tr("Wireless Password"));
    ui->labelSSIDEncrypt5g->setText(QObject::tr("Wireless Password"));
    ui->pushButton_apply->setText(QObject::tr("Apply"));
    ui->pushButtonModify->setText(QObject::tr("Modify"));
    ui->checkBoxOpen2g->setText(QObject::tr("No wireless password (open network)"));
    ui->checkBoxOpen5g->setText(QObject::tr("No wireless password (open network)"));
    for (QLineEdit *edit :
        { ui->lineEditManagePassword, ui->lineEditSSIDPassword2g, ui->lineEditSSIDPassword5g })
        retranslatePasswordEchoToggle(edit);

    // The current entries are saved because refilling resets each list to "Default".
    const int channel2g = ui->comboBoxChannel2g->currentIndex();
    const int channel5g = ui->comboBoxChannel5g->currentIndex();
    const int schedule = ui->comboBox_timer->currentIndex();
    const int power2g = ui->comboBoxTxPower2g->currentIndex();
    const int power5g = ui->comboBoxTxPower5g->currentIndex();
    fillChannelLists();
    fillScheduleList();
    fillTxPowerLists();
    // Restoring by index works because each refill adds the same entries in the same order; an
    // index of -1 stays without a current entry.
    ui->comboBoxChannel2g->setCurrentIndex(channel2g);
    ui->comboBoxChannel5g->setCurrentIndex(channel5g);
    ui->comboBox_timer->setCurrentIndex(schedule);
    ui->comboBoxTxPower2g->setCurrentIndex(power2g);
    ui->comboBoxTxPower5g->setCurrentIndex(power5g);
}

} // namespace norvex::regist
