/*
 * Exercises BaseSettingWidget, the form that shows either one access point's record or a group's
 * shared settings, and turns "Apply" and "Modify" into confirmSetToAp and modifyApPassword
 * signals. Records enter through setApInfo(record, group, enabled, editable). The tests then edit
 * widgets by object name as a user would and press the buttons. Each sent request is encoded
 * through JsonCodec, so every case compares the exact wire object. BaseDialog's seam records each
 * message the form raises instead of showing it, init resets those before every test, and
 * initTestCase sets the default management password that a form with no device behind it offers.
 */
#include "apinfo.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "formstesthelpers.h"
#include "jsoncodec.h"
#include "mac.h"
#include "managepassword.h"
#include "passwordecho.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

using namespace norvex::regist;
using formstest::child;

namespace {

// The test MAC, which the form shows as 00:11:22:33:44:AA.
const MAC kMac = 0x0011223344AAULL;

// A dual-band device answering on the JSON channel.
APInfo deviceRecord()
{
    // Every value chosen has a list entry (channels 6 and 157, powers 75 and 50, schedule 4), so
    // the form can select each one. Both bands carry settings, which opens the form on 5G.
    APInfo info(QStringLiteral("192.168.10.20"), kMac, true);
    info.name = QStringLiteral("Lobby");
    info.password = QStringLiteral("dev-pass");
    info.mask = QStringLiteral("255.255.255.0");
    info.gateway = QStringLiteral("192.168.10.1");
    info.ssid2g = QStringLiteral("Guest");
    info.key2g = QStringLiteral("key2g-secret");
    info.security2g = 2;
    info.has2g = true;
    info.channel2g = 6;
    info.txPower2g = 75;
    info.ssid5g = QStringLiteral("Guest-5G");
    info.key5g = QStringLiteral("key5g-secret");
    info.security5g = 2;
    info.has5g = true;
    info.channel5g = 157;
    info.txPower5g = 50;
    info.schdReboot = 4;
    return info;
}

// A record with no settings: only what needs to be there for the form to load it.
APInfo bareRecord()
{
    // Everything else is left at APInfo's defaults. fillSingleListsAndBand and applySingle show
    // that this loads as the "Default" entries and opens on 2.4G.
    APInfo info(QStringLiteral("10.0.0.5"), kMac, true);
    info.password = QStringLiteral("pw");
    return info;
}

QLineEdit *edit(const QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name);
}
QComboBox *combo(const QWidget *w, const char *name)
{
    return child<QComboBox>(w, name);
}
// Uses isVisibleTo the form rather than isVisible, so the answer does not depend on the form
// itself being shown. These tests never show it.
bool shown(const QWidget *form, const char *name)
{
    return child<QWidget>(form, name)->isVisibleTo(form);
}
// isEnabled also reflects the parents, so a disabled form reports every child disabled. fillSingle
// uses isEnabledTo where the child's own state matters.
bool enabled(const QWidget *form, const char *name)
{
    return child<QWidget>(form, name)->isEnabled();
}

// Sets fields by object name: strings into line edits, ints select the list entry with that data.
void applyEdits(BaseSettingWidget &form, const QVariantMap &edits)
{
    // QVariantMap iterates in key order, so edits are applied alphabetically by object name, not
    // in the order they are written.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        // Only a string value means a line edit. Any other value (ints here) is looked up as item
        // data, so it must match an entry's data, not its index or text.
        if (it.value().type() == QVariant::String) {
            edit(&form, name.constData())->setText(it.value().toString());
        } else {
            QComboBox *box = combo(&form, name.constData());
            const int index = box->findData(it.value().toInt());
            // The test fails when no entry carries the value.
            QVERIFY2(index >= 0, name.constData());
            box->setCurrentIndex(index);
        }
    }
}

// The visible texts of a list's entries in order, compared against the expected labels.
QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
// The item data of a list's entries in order. These are the values a request carries, which differ
// from the texts for entries like "Default" and "Auto".
QList<int> itemData(const QComboBox *box)
{
    QList<int> data;
    for (int i = 0; i < box->count(); ++i)
        data << box->itemData(i).toInt();
    return data;
}

// The six widgets of each band set. The channel widgets are checked apart by verifyChannels,
// because group mode hides them even for the selected band.
const char *const kBand2g[] = { "labelSSID2g", "labelSSIDEncrypt2g", "lineEditSSID2g",
    "lineEditSSIDPassword2g", "labelTxPower2g", "comboBoxTxPower2g" };
const char *const kBand5g[] = { "labelSSID5g", "labelSSIDEncrypt5g", "lineEditSSID5g",
    "lineEditSSIDPassword5g", "labelTxPower5g", "comboBoxTxPower5g" };

// Every 2.4 GHz set widget shown exactly when show2g, likewise 5 GHz.
void verifyBandSets(const QWidget *form, bool show2g, bool show5g)
{
    for (const char *name : kBand2g)
        QVERIFY2(shown(form, name) == show2g, name);
    for (const char *name : kBand5g)
        QVERIFY2(shown(form, name) == show5g, name);
}
void verifyChannels(const QWidget *form, bool show2g, bool show5g)
{
    QCOMPARE(shown(form, "labelChannel2g"), show2g);
    QCOMPARE(shown(form, "comboBoxChannel2g"), show2g);
    QCOMPARE(shown(form, "labelChannel5g"), show5g);
    QCOMPARE(shown(form, "comboBoxChannel5g"), show5g);
}

// Wraps every source text of the "QObject" context in brackets.
class BracketTranslator : public QTranslator
{
public:
    // Returns a null string for every other context, which leaves those texts as written. Only
    // strings the form looks up in the "QObject" context come out bracketed, which shows which
    // texts retranslate() passed through a translator.
    QString translate(
        const char *context, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return QLatin1Char('[') + QString::fromUtf8(sourceText) + QLatin1Char(']');
    }
    // No file is loaded, so the inherited isEmpty would report true. This override reports the
    // translator as holding translations.
    bool isEmpty() const override { return false; }
};

// The wire object of the request a signal carried.
QJsonObject sentJson(const QSignalSpy &spy, int index = 0)
{
    // Argument 0 of the signal is the QuickSettingsRequest. JsonCodec turns it into the object
    // sent to the device, so tests check what goes over the wire rather than the request's fields.
    return JsonCodec::quickSettingRequest(spy.at(index).at(0).value<QuickSettingsRequest>());
}

// Collects every message while captureLog is installed as the handler. secretsHiddenAndNeverLogged
// clears it before use.
QStringList g_logLines;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logLines << message;
}

} // namespace

class TestBaseSettingWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Dialogs the seam answers return 1, and no recorded messages carry over from the previous
    // test.
    void init() { formstest::resetMessages(1); }
    void cleanupTestCase() { BaseDialog::clearAnswers(); }

    void construction();
    void fillSingle_data();
    void fillSingle();
    void fillSingleListsAndBand_data();
    void fillSingleListsAndBand();
    void setApInfoOldProtocolDevice();
    void setApInfoDisabledClearsFirst();
    void fillGroup();
    void groupLoadedTwiceChangesNothing();
    void bandVisibility();
    void clearForm();
    void setGroupSetting();
    void formApInfo();

    void applySingle_data();
    void applySingle();
    void applyGroup_data();
    void applyGroup();
    void applyFailureStopsWhateverTheAnswer_data();
    void applyFailureStopsWhateverTheAnswer();
    void applyUpdatesRecordStepByStep_data();
    void applyUpdatesRecordStepByStep();
    void applyUpdatesRecordOnSuccess();
    void applyKeepsUnlistedRecordValues();
    void changedIpSurvivesRefusedApply_data();
    void changedIpSurvivesRefusedApply();

    void modifyAccepted();
    void modifyCancelled();
    void apNameChangedOnUserEditsOnly();
    void retranslateKeepsIndexes();
    void secretsHiddenAndNeverLogged();
};

void TestBaseSettingWidget::initTestCase()
{
    formstest::initFormsTest();
    // This password is what a form with no device behind it offers. A loaded device's password
    // replaces it.
    setDefaultManagePassword(QStringLiteral("factory-pw"));
}

void TestBaseSettingWidget::construction()
{
    BaseSettingWidget form;
    QCOMPARE(form.objectName(), QStringLiteral("base_setting"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Base Settings"));
    // A new form stays disabled until setApInfo loads something into it.
    QVERIFY(!form.isEnabled());
    QVERIFY(!form.isGroupSetting());
    QCOMPARE(form.apInfo().password, QStringLiteral("factory-pw"));

    // Each list pairs a label with item data. "Default" is -1 for the channels and the schedule
    // but 0 for the transmit powers, and applySingle shows that none of these defaults is sent.
    QCOMPARE(itemTexts(combo(&form, "comboBoxFrequency")), (QStringList { "2.4G", "5G" }));
    QCOMPARE(itemTexts(combo(&form, "comboBoxChannel2g")),
        (QStringList {
            "Default", "Auto", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13" }));
    QCOMPARE(itemData(combo(&form, "comboBoxChannel2g")),
        (QList<int> { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    QCOMPARE(itemTexts(combo(&form, "comboBoxChannel5g")),
        (QStringList { "Default", "Auto", "149", "153", "157", "161", "165" }));
    QCOMPARE(itemData(combo(&form, "comboBoxChannel5g")), (QList<int> { -1, 0, 149, 153, 157, 161, 165 }));
    for (const char *name : { "comboBoxTxPower2g", "comboBoxTxPower5g" }) {
        QCOMPARE(itemTexts(combo(&form, name)), (QStringList { "Default", "25%", "50%", "75%", "100%" }));
        QCOMPARE(itemData(combo(&form, name)), (QList<int> { 0, 25, 50, 75, 100 }));
    }
    QCOMPARE(itemTexts(combo(&form, "comboBox_timer")),
        (QStringList { "Default", "Disable", "3", "4", "5", "6" }));
    QCOMPARE(itemData(combo(&form, "comboBox_timer")), (QList<int> { -1, 0, 3, 4, 5, 6 }));
    for (const char *name : { "comboBoxFrequency", "comboBoxChannel2g", "comboBoxChannel5g",
             "comboBoxTxPower2g", "comboBoxTxPower5g", "comboBox_timer" })
        QCOMPARE(combo(&form, name)->currentIndex(), 0);

    // A fresh form shows the 2.4 GHz set and its channel, matching the selector's index 0.
    verifyBandSets(&form, true, false);
    verifyChannels(&form, true, false);

    QVERIFY(edit(&form, "lineEditMac")->isReadOnly());
    QCOMPARE(edit(&form, "lineEditSSID2g")->maxLength(), 32);
    QCOMPARE(edit(&form, "lineEditSSIDPassword5g")->maxLength(), 63);
    // The address fields take only what can become an address.
    for (const char *name : { "lineEditIp", "lineEditMask", "lineEditGateway" }) {
        // The same rules hold for all three address fields. An octet over 255 or a letter is
        // refused outright, a trailing dot is let through so typing can go on, and a full dotted
        // quad is acceptable.
        const QValidator *validator = edit(&form, name)->validator();
        QVERIFY(validator);
        QString text = QStringLiteral("192.168.1.256");
        int pos = 0;
        QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
        text = QStringLiteral("192.168.1.");
        QVERIFY(validator->validate(text, pos) != QValidator::Invalid);
        text = QStringLiteral("255.255.255.0");
        QCOMPARE(validator->validate(text, pos), QValidator::Acceptable);
        text = QStringLiteral("10.a.0.1");
        QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
    }
}

// The two flags are the third and fourth arguments of setApInfo. Every row loads in single mode.
void TestBaseSettingWidget::fillSingle_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("enabledFlag");
    QTest::newRow("latest firmware, stable") << true << true;
    QTest::newRow("needs upgrade") << false << true;
    QTest::newRow("busy device") << true << false;
}

void TestBaseSettingWidget::fillSingle()
{
    QFETCH(bool, editable);
    QFETCH(bool, enabledFlag);
    BaseSettingWidget form;
    const APInfo record = deviceRecord();
    form.setApInfo(record, false, enabledFlag, editable);

    // The enabled flag governs the whole form, while the editable flag governs only the fields
    // listed below.
    QCOMPARE(form.isEnabled(), enabledFlag);
    QVERIFY(!form.isGroupSetting());
    QCOMPARE(edit(&form, "lineEditAPName")->text(), record.name);
    QCOMPARE(edit(&form, "lineEditIp")->text(), record.ip);
    // The 48-bit MAC is shown as six colon-separated upper-case hex pairs.
    QCOMPARE(edit(&form, "lineEditMac")->text(), QStringLiteral("00:11:22:33:44:AA"));
    QCOMPARE(edit(&form, "lineEditManagePassword")->text(), record.password);
    QCOMPARE(form.managePassword(), record.password);
    QCOMPARE(edit(&form, "lineEditGateway")->text(), record.gateway);
    QCOMPARE(edit(&form, "lineEditMask")->text(), record.mask);
    QCOMPARE(edit(&form, "lineEditSSID2g")->text(), record.ssid2g);
    QCOMPARE(edit(&form, "lineEditSSID5g")->text(), record.ssid5g);
    QCOMPARE(edit(&form, "lineEditSSIDPassword2g")->text(), record.key2g);
    QCOMPARE(edit(&form, "lineEditSSIDPassword5g")->text(), record.key5g);
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentData().toInt(), 6);
    QCOMPARE(combo(&form, "comboBoxChannel5g")->currentData().toInt(), 157);
    QCOMPARE(combo(&form, "comboBoxTxPower2g")->currentData().toInt(), 75);
    QCOMPARE(combo(&form, "comboBoxTxPower5g")->currentData().toInt(), 50);
    QCOMPARE(combo(&form, "comboBox_timer")->currentData().toInt(), 4);
    QCOMPARE(form.apInfo().name, record.name);
    QCOMPARE(form.apInfo().mac, kMac);

    // A dual-band device opens on 5 GHz.
    QCOMPARE(combo(&form, "comboBoxFrequency")->currentIndex(), 1);
    verifyBandSets(&form, false, true);
    verifyChannels(&form, false, true);

    // A disabled form makes every child report disabled, so this asserts only when enabledFlag is
    // set. The isEnabledTo checks below look at each child's own state regardless.
    QVERIFY(enabled(&form, "lineEditManagePassword") || !enabledFlag);
    // The management password and the band selector stay usable even on a device that needs an
    // upgrade.
    QCOMPARE(child<QWidget>(&form, "lineEditManagePassword")->isEnabledTo(&form), true);
    QCOMPARE(child<QWidget>(&form, "comboBoxFrequency")->isEnabledTo(&form), true);
    // Every other editable control and both buttons follow the editable flag exactly, in both
    // directions.
    for (const char *name :
        { "lineEditAPName", "lineEditIp", "lineEditMac", "lineEditGateway", "lineEditMask", "lineEditSSID2g",
            "lineEditSSID5g", "lineEditSSIDPassword2g", "lineEditSSIDPassword5g", "comboBoxChannel2g",
            "comboBoxChannel5g", "pushButton_apply", "pushButtonModify", "comboBox_timer" })
        QVERIFY2(child<QWidget>(&form, name)->isEnabledTo(&form) == editable, name);
    // Transmit powers are not touched by the editable flag.
    QVERIFY(child<QWidget>(&form, "comboBoxTxPower2g")->isEnabledTo(&form));
}

// List selection by data and the opening band.
void TestBaseSettingWidget::fillSingleListsAndBand_data()
{
    // Per row: the record's band fields, then the indexes expected in the two channel lists and in
    // the band selector.
    QTest::addColumn<bool>("has2g");
    QTest::addColumn<int>("channel2g");
    QTest::addColumn<QString>("ssid5g");
    QTest::addColumn<QString>("key5g");
    QTest::addColumn<bool>("has5g");
    QTest::addColumn<int>("channel5g");
    QTest::addColumn<int>("index2g");
    QTest::addColumn<int>("index5g");
    QTest::addColumn<int>("band");

    // Index 12 is channel 11, since the entries run Default, Auto, 1 and so on. The 5 GHz list
    // stays at 0 because the record has no 5 GHz radio.
    QTest::newRow("2.4 GHz only") << true << 11 << ""
                                  << "" << false << -1 << 12 << 0 << 0;
    // Without a 2.4 GHz radio, the record's channel 6 is ignored and "Default" is shown.
    QTest::newRow("no 2.4 radio shows Default") << false << 6 << ""
                                                << "" << false << -1 << 0 << 0 << 0;
    // Any one of a 5 GHz SSID, key or radio opens the form on 5G. Channel 1 sits at index 2.
    QTest::newRow("5 GHz SSID opens 5G") << true << 1 << "five"
                                         << "" << false << -1 << 2 << 0 << 1;
    QTest::newRow("5 GHz key opens 5G") << true << 1 << ""
                                        << "abcdefgh" << false << -1 << 2 << 0 << 1;
    QTest::newRow("5 GHz channel opens 5G") << true << 1 << ""
                                            << "" << true << 149 << 2 << 2 << 1;
    // Channel 0 selects "Auto" at index 1 in both lists.
    QTest::newRow("auto channels") << true << 0 << ""
                                   << "" << true << 0 << 1 << 1 << 1;
    // Channels 14 and 36 have no entry, so both lists end with no current entry (index -1) rather
    // than falling back to "Default".
    QTest::newRow("channel not offered") << true << 14 << ""
                                         << "" << true << 36 << -1 << -1 << 1;
}

void TestBaseSettingWidget::fillSingleListsAndBand()
{
    QFETCH(bool, has2g);
    QFETCH(int, channel2g);
    QFETCH(QString, ssid5g);
    QFETCH(QString, key5g);
    QFETCH(bool, has5g);
    QFETCH(int, channel5g);
    QFETCH(int, index2g);
    QFETCH(int, index5g);
    QFETCH(int, band);

    APInfo record = bareRecord();
    record.has2g = has2g;
    record.channel2g = channel2g;
    record.ssid5g = ssid5g;
    record.key5g = key5g;
    record.has5g = has5g;
    record.channel5g = channel5g;
    // Power 30 likewise leaves its list at -1.
    record.txPower2g = 30; // no entry carries 30
    BaseSettingWidget form;
    form.setApInfo(record, false, true, true);
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentIndex(), index2g);
    QCOMPARE(combo(&form, "comboBoxChannel5g")->currentIndex(), index5g);
    QCOMPARE(combo(&form, "comboBoxTxPower2g")->currentIndex(), -1);
    // The bare record's device reported no schedule: "Default", not "Disable".
    QCOMPARE(combo(&form, "comboBox_timer")->currentText(), QStringLiteral("Default"));
    QCOMPARE(combo(&form, "comboBoxFrequency")->currentIndex(), band);
    verifyBandSets(&form, band == 0, band == 1);
    verifyChannels(&form, band == 0, band == 1);
}

// In single mode, a device not on the JSON protocol is not loaded. The form clears and disables
// itself and keeps a default record, even right after a valid device.
void TestBaseSettingWidget::setApInfoOldProtocolDevice()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    APInfo old = deviceRecord();
    old.jsonProtocol = false;
    old.name = QStringLiteral("Old");
    form.setApInfo(old, false, true, true);
    QVERIFY(!form.isEnabled());
    QVERIFY(edit(&form, "lineEditAPName")->text().isEmpty());
    QVERIFY(edit(&form, "lineEditManagePassword")->text().isEmpty());
    QCOMPARE(form.apInfo().name, QString()); // default record
    QCOMPARE(form.apInfo().mac, MAC(0));

    // In group mode the protocol flag of the (empty) record does not matter.
    APInfo empty;
    empty.jsonProtocol = false;
    // Group mode ignores the record, so its protocol flag makes no difference.
    form.setApInfo(empty, true, true, false);
    QVERIFY(form.isEnabled());
    QVERIFY(form.isGroupSetting());
    QCOMPARE(form.managePassword(), QStringLiteral("dev-pass")); // remembered from the last device shown
}

// A busy device (enabled false) is still loaded, but only after the form is cleared, so nothing
// from the previous device remains.
void TestBaseSettingWidget::setApInfoDisabledClearsFirst()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    // A stray selection that the clear must reset.
    combo(&form, "comboBoxChannel2g")->setCurrentIndex(3);
    APInfo busy = bareRecord();
    busy.name = QStringLiteral("Busy");
    form.setApInfo(busy, false, false, true);
    QVERIFY(!form.isEnabled());
    // Loaded after the clear: the record's fields, not the previous device's.
    QCOMPARE(edit(&form, "lineEditAPName")->text(), QStringLiteral("Busy"));
    QCOMPARE(edit(&form, "lineEditSSID2g")->text(), QString());
    QCOMPARE(form.apInfo().name, QStringLiteral("Busy"));
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentIndex(), 0);
}

// In group mode the identity fields are emptied and locked. Every shared field is enabled,
// regardless of an earlier read-only single load, and every list starts at index 0.
void TestBaseSettingWidget::fillGroup()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, false);
    // A power chosen before the group load, which that load must reset to index 0.
    combo(&form, "comboBoxTxPower2g")->setCurrentIndex(2);
    form.setApInfo(APInfo(), true, true, false);

    QVERIFY(form.isGroupSetting());
    QVERIFY(form.isEnabled());
    for (const char *name : { "lineEditAPName", "lineEditIp", "lineEditMac" }) {
        QVERIFY2(edit(&form, name)->text().isEmpty(), name);
        QVERIFY2(!enabled(&form, name), name);
    }
    for (const char *name : { "lineEditGateway", "lineEditMask", "lineEditSSID2g", "lineEditSSID5g",
             "lineEditSSIDPassword2g", "lineEditSSIDPassword5g" })
        QVERIFY2(edit(&form, name)->text().isEmpty(), name);
    for (const char *name :
        { "lineEditManagePassword", "lineEditGateway", "lineEditMask", "lineEditSSID2g", "lineEditSSID5g",
            "lineEditSSIDPassword2g", "lineEditSSIDPassword5g", "comboBoxChannel2g", "comboBoxChannel5g",
            "pushButton_apply", "pushButtonModify", "comboBoxFrequency", "comboBox_timer" })
        QVERIFY2(enabled(&form, name), name); // also those the read-only single load had disabled
    // The password of the last single device is offered for the group.
    QCOMPARE(form.managePassword(), QStringLiteral("dev-pass"));
    for (const char *name : { "comboBoxFrequency", "comboBoxChannel2g", "comboBoxChannel5g",
             "comboBoxTxPower2g", "comboBoxTxPower5g", "comboBox_timer" })
        QVERIFY2(combo(&form, name)->currentIndex() == 0, name);
    verifyBandSets(&form, true, false);
    // Group mode hides both channel rows, even for the selected 2.4 GHz band.
    verifyChannels(&form, false, false);

    // A fresh form offers the default management password from the settings.
    BaseSettingWidget fresh;
    fresh.setApInfo(APInfo(), true, true, false);
    QCOMPARE(fresh.managePassword(), QStringLiteral("factory-pw"));
}

// A second group load while already in group mode leaves typed fields and the password as they
// are, and ignores both the record and the enabled flag.
void TestBaseSettingWidget::groupLoadedTwiceChangesNothing()
{
    BaseSettingWidget form;
    form.setApInfo(APInfo(), true, true, false);
    edit(&form, "lineEditSSID2g")->setText(QStringLiteral("typed"));
    form.setManagePassword(QStringLiteral("typed-pw"));
    APInfo other = deviceRecord();
    // The enabled flag is false and the record is full, yet nothing changes.
    form.setApInfo(other, true, false, true);
    QVERIFY(form.isEnabled());
    QCOMPARE(edit(&form, "lineEditSSID2g")->text(), QStringLiteral("typed"));
    QCOMPARE(form.managePassword(), QStringLiteral("typed-pw"));
    QCOMPARE(form.apInfo().name, QString());
}

// The band selector alone decides which set is shown. Switching it never touches the fields'
// contents.
void TestBaseSettingWidget::bandVisibility()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    QComboBox *band = combo(&form, "comboBoxFrequency");
    band->setCurrentIndex(0); // as the user would
    verifyBandSets(&form, true, false);
    verifyChannels(&form, true, false);
    band->setCurrentIndex(1);
    verifyBandSets(&form, false, true);
    verifyChannels(&form, false, true);
    // Hidden fields keep their contents.
    QCOMPARE(edit(&form, "lineEditSSID2g")->text(), QStringLiteral("Guest"));

    // selectBand(true) moves the selector to 2.4G, with the same effect as a user's choice.
    form.selectBand(true);
    QCOMPARE(band->currentIndex(), 0);
    verifyBandSets(&form, true, false);

    // Group mode: channels stay hidden whatever band is selected.
    form.setApInfo(APInfo(), true, true, false);
    band->setCurrentIndex(1);
    verifyBandSets(&form, false, true);
    verifyChannels(&form, false, false);
    band->setCurrentIndex(0);
    verifyChannels(&form, false, false);
}

void TestBaseSettingWidget::clearForm()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    combo(&form, "comboBoxTxPower5g")->setCurrentIndex(4);
    // clearForm empties every text field, resets the channel and schedule lists to index 0 and
    // disables the form. The power lists and the band selector keep their indexes.
    form.clearForm();
    QVERIFY(!form.isEnabled());
    for (const char *name : { "lineEditAPName", "lineEditGateway", "lineEditIp", "lineEditMac",
             "lineEditManagePassword", "lineEditMask", "lineEditSSID2g", "lineEditSSID5g",
             "lineEditSSIDPassword2g", "lineEditSSIDPassword5g" })
        QVERIFY2(edit(&form, name)->text().isEmpty(), name);
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentIndex(), 0);
    QCOMPARE(combo(&form, "comboBoxChannel5g")->currentIndex(), 0);
    QCOMPARE(combo(&form, "comboBox_timer")->currentIndex(), 0);
    // Transmit powers and the band selector keep theirs.
    QCOMPARE(combo(&form, "comboBoxTxPower5g")->currentIndex(), 4);
    QCOMPARE(combo(&form, "comboBoxTxPower2g")->currentData().toInt(), 75);
    QCOMPARE(combo(&form, "comboBoxFrequency")->currentIndex(), 1);
    verifyBandSets(&form, true, false);
    verifyChannels(&form, true, false);
    QCOMPARE(form.apInfo().name, QString());
    QCOMPARE(form.apInfo().mac, MAC(0));
    // The record is back to a default one that holds the factory password.
    QCOMPARE(form.apInfo().password, QStringLiteral("factory-pw"));
}

// setGroupSetting changes mode without loading a record. The identity fields clear and lock while
// the shared fields keep their text, and leaving group mode shows the selected 5 GHz set and
// channel again.
void TestBaseSettingWidget::setGroupSetting()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, false);
    QComboBox *band = combo(&form, "comboBoxFrequency");
    form.setGroupSetting(true, true);
    QVERIFY(form.isGroupSetting());
    for (const char *name : { "lineEditAPName", "lineEditIp", "lineEditMac" }) {
        QVERIFY2(edit(&form, name)->text().isEmpty(), name);
        QVERIFY2(!enabled(&form, name), name);
    }
    QVERIFY(enabled(&form, "lineEditSSID2g"));
    QVERIFY(enabled(&form, "pushButton_apply"));
    // Group fields keep what they held; the band selector is not moved.
    QCOMPARE(edit(&form, "lineEditSSID2g")->text(), QStringLiteral("Guest"));
    QCOMPARE(band->currentIndex(), 1);
    verifyBandSets(&form, true, false);
    verifyChannels(&form, false, false);

    form.setGroupSetting(false, false);
    QVERIFY(!form.isGroupSetting());
    verifyBandSets(&form, false, true);
    verifyChannels(&form, false, true);
}

// formApInfo reads the form back into a record and reports, through is24G, which band the selector
// shows.
void TestBaseSettingWidget::formApInfo()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    edit(&form, "lineEditSSIDPassword2g")->clear();
    combo(&form, "comboBoxChannel5g")->setCurrentIndex(0); // Default
    combo(&form, "comboBox_timer")->setCurrentIndex(1); // Disable
    // Set to true first, so the false read afterwards proves formApInfo wrote it.
    bool is24G = true;
    const APInfo info = form.formApInfo(is24G);
    QVERIFY(!is24G);
    QCOMPARE(info.name, QStringLiteral("Lobby"));
    QCOMPARE(info.ip, QStringLiteral("192.168.10.20"));
    QCOMPARE(info.mac, kMac);
    QCOMPARE(info.password, QStringLiteral("dev-pass"));
    QCOMPARE(info.gateway, QStringLiteral("192.168.10.1"));
    QCOMPARE(info.mask, QStringLiteral("255.255.255.0"));
    QCOMPARE(info.ssid2g, QStringLiteral("Guest"));
    // An empty key gives security 1 and a non-empty one gives 2, as the 5G values below show.
    QCOMPARE(info.security2g, 1);
    QCOMPARE(info.key2g, QString());
    QVERIFY(info.has2g);
    QCOMPARE(info.channel2g, 6);
    QCOMPARE(info.ssid5g, QStringLiteral("Guest-5G"));
    QCOMPARE(info.security5g, 2);
    QCOMPARE(info.key5g, QStringLiteral("key5g-secret"));
    // The "Default" channel (-1) turns the 5 GHz band off, while a listed channel keeps has2g on.
    QVERIFY(!info.has5g);
    QCOMPARE(info.channel5g, -1);
    // The "Disable" entry is schedule 0.
    QCOMPARE(info.schdReboot, 0u);
    QCOMPARE(info.txPower2g, 0u); // not taken from the form
    QCOMPARE(info.txPower5g, 0u);

    form.selectBand(true);
    form.formApInfo(is24G);
    QVERIFY(is24G);
}

namespace {
// Builds an expected wire object from name/value pairs. Every value is a string, as in the
// requests compared.
QJsonObject object(std::initializer_list<QPair<QString, QString>> pairs)
{
    QJsonObject json;
    for (const auto &p : pairs)
        json.insert(p.first, p.second);
    return json;
}
// The shared tail of the messages about disallowed characters. It is compared character for
// character, so its wording must match the form's.
const QString kIllegal = QStringLiteral(" can't not be space ~$%\"<>`\\;',/ character");
} // namespace

// Single mode, starting from the bare record (everything "Default" except the schedule that
// the edits set). Expected: the exact request, or the one message of the first failed check.
void TestBaseSettingWidget::applySingle_data()
{
    // Edits by object name, the expected request, and the single message expected instead. An
    // empty message means the request must go out.
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QString>("message");

    // Selects the schedule's "Default" entry (-1) explicitly, which is never sent.
    const QVariantMap quiet { { "comboBox_timer", -1 } };
    auto with = [&quiet](QVariantMap more) {
        QVariantMap m = quiet;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // The request for an unchanged bare record. In single mode the password, both keys and the
    // name always go, even when empty, and every other key appears only when set or changed.
    const QJsonObject minimal = object({ { "AuthPassword", "pw" }, { "WlanKey2g", "" }, { "WlanKey5g", "" },
        { "APName", "" }, { "Action", "QuickSetting" } });
    auto plus = [&minimal](std::initializer_list<QPair<QString, QString>> pairs) {
        QJsonObject json = minimal;
        for (const auto &p : pairs)
            json.insert(p.first, p.second);
        return json;
    };

    // The IP equals the record's, so Ipaddr is left out.
    QTest::newRow("password only; same IP not sent") << quiet << minimal << "";
    // The bare record's device did not report a schedule: it shows "Default" and is not sent.
    QTest::newRow("unreported schedule not sent") << QVariantMap() << minimal << "";
    QTest::newRow("changed IP sent") << with({ { "lineEditIp", "10.0.0.6" } })
                                     << plus({ { "Ipaddr", "10.0.0.6" } }) << "";
    // An empty IP field sends no Ipaddr at all rather than an empty one.
    QTest::newRow("empty IP skipped") << with({ { "lineEditIp", "" } }) << minimal << "";
    QTest::newRow("all fields") << with({ { "lineEditAPName", "Hall" }, { "lineEditIp", "10.0.0.7" },
        { "lineEditMask", "255.255.0.0" }, { "lineEditGateway", "10.0.0.1" }, { "lineEditSSID2g", "Net 2" },
        { "lineEditSSIDPassword2g", "password2" }, { "comboBoxChannel2g", 11 }, { "comboBoxTxPower2g", 25 },
        { "lineEditSSID5g", "Net-5" }, { "lineEditSSIDPassword5g", "password5" },
        { "comboBoxChannel5g", 165 }, { "comboBoxTxPower5g", 100 }, { "comboBox_timer", 6 } })
                                << object({ { "AuthPassword", "pw" }, { "Ipaddr", "10.0.0.7" },
                                       { "Mask", "255.255.0.0" }, { "Gateway", "10.0.0.1" },
                                       { "Ssid2g", "Net 2" }, { "WlanKey2g", "password2" },
                                       { "Channel2g", "11" }, { "TxPower2g", "25" }, { "Ssid5g", "Net-5" },
                                       { "WlanKey5g", "password5" }, { "Channel5g", "165" },
                                       { "TxPower5g", "100" }, { "SchdReboot", "6" }, { "APName", "Hall" },
                                       { "Action", "QuickSetting" } })
                                << "";
    // "Auto" is data 0 and is sent, unlike "Default".
    QTest::newRow("Auto channels send 0") << with({ { "comboBoxChannel2g", 0 }, { "comboBoxChannel5g", 0 } })
                                          << plus({ { "Channel2g", "0" }, { "Channel5g", "0" } }) << "";
    QTest::newRow("Disable sends schedule 0")
        << with({ { "comboBox_timer", 0 } }) << plus({ { "SchdReboot", "0" } }) << "";
    // "Default" channels (-1) and power 0 are left out of the request.
    QTest::newRow("all Default sends none") << with({ { "comboBoxChannel2g", -1 },
        { "comboBoxChannel5g", -1 }, { "comboBoxTxPower2g", 0 }, { "comboBoxTxPower5g", 0 } })
                                            << minimal << "";

    // A failed check shows one message and emits nothing, so no object is expected.
    const QJsonObject none;
    QTest::newRow("empty management password")
        << with({ { "lineEditManagePassword", "" } }) << none << "Manage password can not be null or empty";
    QTest::newRow("management password with semicolon")
        << with({ { "lineEditManagePassword", "a;b" } }) << none << "Manage Password" + kIllegal;
    // A trailing dot passes the validator while typing, but not the check on Apply.
    QTest::newRow("incomplete IP") << with({ { "lineEditIp", "192.168.1." } }) << none
                                   << "Ip address is not valid ip address";
    QTest::newRow("mask with gap") << with({ { "lineEditMask", "255.0.255.0" } }) << none
                                   << "The subnet mask is not valid";
    QTest::newRow("incomplete mask") << with({ { "lineEditMask", "255.255.255." } }) << none
                                     << "The subnet mask is not valid";
    QTest::newRow("incomplete gateway")
        << with({ { "lineEditGateway", "10..0.1" } }) << none << "Gateway is not valid ip address";
    QTest::newRow("2G SSID character")
        << with({ { "lineEditSSID2g", "a?" } }) << none
        << "2G SSID can only contain Chinese, English, digital and the following "
           "special character: !@#^&()+_-={}[].";
    QTest::newRow("2G key short") << with({ { "lineEditSSIDPassword2g", "short" } }) << none
                                  << "2G SSID wireless password can't less than eight";
    // 5 GHz fields are checked while the selector shows 2.4G (bare record opens on 2.4G).
    QTest::newRow("hidden 5G SSID checked") << with({ { "lineEditSSID5g", " lead" } }) << none
                                            << "5G SSID front and rear ends can't not be space character";
    QTest::newRow("hidden 5G key checked") << with({ { "lineEditSSIDPassword5g", "with space" } }) << none
                                           << "5G SSID wireless password" + kIllegal;
    // Checks run in a fixed order and stop at the first failure, so the bad IP is reported and the
    // mask is never looked at.
    QTest::newRow("first failure only") << with({ { "lineEditIp", "1.2.3" }, { "lineEditMask", "0.0.0.0" } })
                                        << none << "Ip address is not valid ip address";
}

void TestBaseSettingWidget::applySingle()
{
    QFETCH(QVariantMap, edits);
    QFETCH(QJsonObject, expected);
    QFETCH(QString, message);

    BaseSettingWidget form;
    form.setApInfo(bareRecord(), false, true, true);
    // The bare record opens on 2.4G, which the rows checking hidden 5G fields rely on.
    QCOMPARE(combo(&form, "comboBoxFrequency")->currentIndex(), 0);
    applyEdits(form, edits);
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    child<QPushButton>(&form, "pushButton_apply")->click();

    if (message.isEmpty()) {
        QCOMPARE(BaseDialog::shownMessages(), QStringList());
        QCOMPARE(spy.count(), 1);
        const QJsonObject json = sentJson(spy);
        QCOMPARE(QJsonDocument(json).toJson(QJsonDocument::Compact),
            QJsonDocument(expected).toJson(QJsonDocument::Compact));
        // The second signal argument is false here and true in applyGroup, marking a single-device
        // request.
        QCOMPARE(spy.at(0).at(1).toBool(), false);
    } else {
        QCOMPARE(BaseDialog::shownMessages(), QStringList { message });
        QCOMPARE(spy.count(), 0);
    }
}

// Group mode: channels, the name and the address are never sent, whatever the lists hold. A
// band's key goes only when one is typed or an open network is chosen for that band: an empty
// key field keeps every device's own key.
void TestBaseSettingWidget::applyGroup_data()
{
    // Per row: the edits, the open-network check boxes to tick, and the request expected.
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<QStringList>("openBands");
    QTest::addColumn<QJsonObject>("expected");

    // Channels are dropped in group mode, while the 5 GHz power is sent.
    QTest::newRow("channels chosen but not sent")
        << QVariantMap { { "comboBoxChannel2g", 3 }, { "comboBoxChannel5g", 149 },
               { "comboBoxTxPower5g", 75 } }
        << QStringList()
        << object({ { "AuthPassword", "factory-pw" }, { "TxPower5g", "75" }, { "Action", "QuickSetting" } });
    // Unlike single mode, the name and the keys are omitted when untouched.
    QTest::newRow("SSID only keeps names and keys")
        << QVariantMap { { "lineEditSSID2g", "Lobby" } } << QStringList()
        << object({ { "AuthPassword", "factory-pw" }, { "Ssid2g", "Lobby" }, { "Action", "QuickSetting" } });
    QTest::newRow("shared settings") << QVariantMap { { "lineEditManagePassword", "grp" },
        { "lineEditMask", "255.255.255.0" }, { "lineEditGateway", "10.1.1.1" },
        { "lineEditSSID2g", "Shared" }, { "lineEditSSIDPassword2g", "shared-key" }, { "comboBox_timer", 3 } }
                                     << QStringList()
                                     << object({ { "AuthPassword", "grp" }, { "Mask", "255.255.255.0" },
                                            { "Gateway", "10.1.1.1" }, { "Ssid2g", "Shared" },
                                            { "WlanKey2g", "shared-key" }, { "SchdReboot", "3" },
                                            { "Action", "QuickSetting" } });
    // Ticking the band's open box sends an empty key for that band, even though the key field was
    // never filled.
    QTest::newRow("open network chosen for 5G")
        << QVariantMap { { "lineEditSSID5g", "Cafe" } } << QStringList { "checkBoxOpen5g" }
        << object({ { "AuthPassword", "factory-pw" }, { "Ssid5g", "Cafe" }, { "WlanKey5g", "" },
               { "Action", "QuickSetting" } });
    // Choosing the open network empties a key typed before.
    QTest::newRow("open network wins over a typed key")
        << QVariantMap { { "lineEditSSIDPassword2g", "typed-before" } } << QStringList { "checkBoxOpen2g" }
        << object({ { "AuthPassword", "factory-pw" }, { "WlanKey2g", "" }, { "Action", "QuickSetting" } });
}

void TestBaseSettingWidget::applyGroup()
{
    QFETCH(QVariantMap, edits);
    QFETCH(QJsonObject, expected);

    QFETCH(QStringList, openBands);

    BaseSettingWidget form;
    // A group load with no earlier device, so the password offered is factory-pw.
    form.setApInfo(APInfo(), true, true, false);
    applyEdits(form, edits);
    for (const QString &name : openBands)
        child<QCheckBox>(&form, name.toLatin1().constData())->setChecked(true);
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    child<QPushButton>(&form, "pushButton_apply")->click();
    QCOMPARE(BaseDialog::shownMessages(), QStringList());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QJsonDocument(sentJson(spy)).toJson(QJsonDocument::Compact),
        QJsonDocument(expected).toJson(QJsonDocument::Compact));
    // True for a group request.
    QCOMPARE(spy.at(0).at(1).toBool(), true);
}

// Both seam answers, OK and closed, must stop the apply.
void TestBaseSettingWidget::applyFailureStopsWhateverTheAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << 1;
    QTest::newRow("closed") << 0;
}

void TestBaseSettingWidget::applyFailureStopsWhateverTheAnswer()
{
    QFETCH(int, answer);
    formstest::resetMessages(answer);
    BaseSettingWidget form;
    form.setApInfo(bareRecord(), false, true, true);
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    edit(&form, "lineEditManagePassword")->clear();
    // A check method returns the answer of the message dialog it raised, here the seam's default.
    // Whatever that answer is, the following Apply emits nothing.
    QCOMPARE(form.checkManagePassword(), answer);
    child<QPushButton>(&form, "pushButton_apply")->click();
    edit(&form, "lineEditManagePassword")->setText(QStringLiteral("pw"));
    edit(&form, "lineEditMask")->setText(QStringLiteral("0.0.0.0"));
    QCOMPARE(form.checkMask(), answer);
    child<QPushButton>(&form, "pushButton_apply")->click();
    QCOMPARE(spy.count(), 0);
    // Four messages in all: one each from the two direct checks and the two Apply presses.
    QCOMPARE(BaseDialog::shownMessages().size(), 4);
}

// A failure leaves the record fields of the steps before it updated and those from the failed
// step on untouched.
void TestBaseSettingWidget::applyUpdatesRecordStepByStep_data()
{
    // Per row: the field made invalid, its bad value, and the record fields expected to be updated
    // when Apply stops there.
    QTest::addColumn<QString>("failingField");
    QTest::addColumn<QString>("badValue");
    QTest::addColumn<QStringList>("updated");

    // The order in which Apply checks fields and copies them into the record. The failing step and
    // every step after it leave the record untouched.
    const QStringList order { "password", "ip", "mask", "gateway", "ssid2g", "key2g", "channel2g",
        "txPower2g", "ssid5g", "key5g", "channel5g", "txPower5g", "schdReboot" };
    QTest::newRow("management password") << "lineEditManagePassword"
                                         << "" << QStringList();
    QTest::newRow("ip") << "lineEditIp"
                        << "1.2.3." << QStringList(order.mid(0, 1));
    QTest::newRow("mask") << "lineEditMask"
                          << "255.0.255.0" << QStringList(order.mid(0, 2));
    QTest::newRow("gateway") << "lineEditGateway"
                             << "1..2.3" << QStringList(order.mid(0, 3));
    QTest::newRow("2G SSID") << "lineEditSSID2g"
                             << "bad*" << QStringList(order.mid(0, 4));
    QTest::newRow("2G key") << "lineEditSSIDPassword2g"
                            << "short" << QStringList(order.mid(0, 5));
    // The 5G SSID step follows the eight steps from password through txPower2g, so mid(0, 8) lists
    // those eight.
    QTest::newRow("5G SSID") << "lineEditSSID5g"
                             << "bad*" << QStringList(order.mid(0, 8));
    QTest::newRow("5G key") << "lineEditSSIDPassword5g"
                            << "short" << QStringList(order.mid(0, 9));
    QTest::newRow("none fails") << ""
                                << "" << order;
}

void TestBaseSettingWidget::applyUpdatesRecordStepByStep()
{
    QFETCH(QString, failingField);
    QFETCH(QString, badValue);
    QFETCH(QStringList, updated);

    const APInfo before = deviceRecord();
    BaseSettingWidget form;
    form.setApInfo(before, false, true, true);
    // Valid values for every step, each different from deviceRecord's, so an updated field can be
    // told from an untouched one.
    const QVariantMap good { { "lineEditManagePassword", "new-auth" }, { "lineEditIp", "192.168.10.99" },
        { "lineEditMask", "255.255.0.0" }, { "lineEditGateway", "192.168.0.1" }, { "lineEditSSID2g", "New2" },
        { "lineEditSSIDPassword2g", "" }, { "comboBoxChannel2g", 1 }, { "comboBoxTxPower2g", 100 },
        { "lineEditSSID5g", "New5" }, { "lineEditSSIDPassword5g", "" }, { "comboBoxChannel5g", -1 },
        { "comboBoxTxPower5g", 25 }, { "comboBox_timer", 0 } };
    applyEdits(form, good);
    if (!failingField.isEmpty())
        edit(&form, failingField.toLatin1().constData())->setText(badValue);
    child<QPushButton>(&form, "pushButton_apply")->click();
    // One message when a field fails, and none otherwise.
    QCOMPARE(BaseDialog::shownMessages().size(), failingField.isEmpty() ? 0 : 1);

    const APInfo after = form.apInfo();
    // Compares a record field with its new value if its step ran, and with the original otherwise.
    auto check = [&](const QString &field, auto now, auto was, auto changed) {
        if (updated.contains(field))
            QVERIFY2(now == changed, qPrintable(field));
        else
            QVERIFY2(now == was, qPrintable(field));
    };
    check("password", after.password, before.password, QStringLiteral("new-auth"));
    check("ip", after.ip, before.ip, QStringLiteral("192.168.10.99"));
    check("mask", after.mask, before.mask, QStringLiteral("255.255.0.0"));
    check("gateway", after.gateway, before.gateway, QStringLiteral("192.168.0.1"));
    check("ssid2g", after.ssid2g, before.ssid2g, QStringLiteral("New2"));
    check("key2g", after.key2g, before.key2g, QString());
    // Security moves with the key step, and the emptied key gives security 1.
    check("key2g", after.security2g, before.security2g, 1);
    check("channel2g", after.channel2g, before.channel2g, 1);
    check("txPower2g", after.txPower2g, before.txPower2g, 100u);
    check("ssid5g", after.ssid5g, before.ssid5g, QStringLiteral("New5"));
    check("key5g", after.key5g, before.key5g, QString());
    check("key5g", after.security5g, before.security5g, 1);
    check("channel5g", after.channel5g, before.channel5g, -1);
    // has5g moves with the channel step, and the "Default" channel turns the band off.
    check("channel5g", after.has5g, before.has5g, false);
    check("txPower5g", after.txPower5g, before.txPower5g, 25u);
    check("schdReboot", after.schdReboot, before.schdReboot, 0u);
    QCOMPARE(after.name, before.name); // the name follows edits of its field, not "Apply"
}

void TestBaseSettingWidget::applyUpdatesRecordOnSuccess()
{
    BaseSettingWidget form;
    form.setApInfo(bareRecord(), false, true, true);
    applyEdits(form,
        { { "lineEditSSIDPassword2g", "abcdefgh" }, { "comboBoxChannel2g", 13 }, { "comboBoxChannel5g", 0 },
            { "comboBox_timer", -1 }, { "lineEditIp", "" } });
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    child<QPushButton>(&form, "pushButton_apply")->click();
    QCOMPARE(spy.count(), 1);
    const APInfo info = form.apInfo();
    QCOMPARE(info.ip, QString()); // empty field: no key, but the record follows it
    // The typed 2.4 GHz key gives security 2, and the empty 5 GHz key gives 1.
    QCOMPARE(info.security2g, 2);
    QCOMPARE(info.key2g, QStringLiteral("abcdefgh"));
    QCOMPARE(info.security5g, 1);
    QVERIFY(info.has2g);
    QCOMPARE(info.channel2g, 13);
    QVERIFY(info.has5g);
    QCOMPARE(info.channel5g, 0);
    // The "Default" schedule -1 is stored in an unsigned field and read back signed.
    QCOMPARE(static_cast<qint32>(info.schdReboot), -1); // "Default"
    QCOMPARE(info.mac, kMac);
}

// A device on a channel the list does not offer (or a transmit power or schedule without an
// entry) shows no current entry; "Apply" must then leave that setting alone rather than send
// "Auto" or "Disable".
void TestBaseSettingWidget::applyKeepsUnlistedRecordValues()
{
    // Values with no list entry: channels 36 and 14, power 30 and schedule 9.
    APInfo record = bareRecord();
    record.has5g = true;
    record.channel5g = 36;
    record.has2g = true;
    record.channel2g = 14;
    record.txPower2g = 30;
    record.schdReboot = 9;
    BaseSettingWidget form;
    form.setApInfo(record, false, true, true);
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    child<QPushButton>(&form, "pushButton_apply")->click();
    QCOMPARE(spy.count(), 1);
    const QJsonObject json = sentJson(spy);
    // Lists with no current entry are left out of the request, and the record keeps the device's
    // own values.
    QVERIFY(!json.contains(QLatin1String("Channel5g")));
    QVERIFY(!json.contains(QLatin1String("Channel2g")));
    QVERIFY(!json.contains(QLatin1String("TxPower2g")));
    QVERIFY(!json.contains(QLatin1String("SchdReboot")));
    const APInfo info = form.apInfo();
    QCOMPARE(info.channel5g, 36);
    QVERIFY(info.has5g);
    QCOMPARE(info.channel2g, 14);
    QCOMPARE(info.txPower2g, 30u);
    QCOMPARE(info.schdReboot, 9u);
}

// The record takes the typed address before the later checks; a refused Apply (a bad field
// here, or a device answering "Password error!" after a sent one) must not make the next
// Apply drop the change.
void TestBaseSettingWidget::changedIpSurvivesRefusedApply_data()
{
    // An empty firstSsid lets the first Apply pass every check and be sent. firstMessages counts
    // the messages that first Apply shows.
    QTest::addColumn<QString>("firstSsid");
    QTest::addColumn<int>("firstMessages");
    // "bad*" fails the SSID check, which comes after the record has already taken the new address.
    QTest::newRow("refused by a check") << "bad*" << 1;
    QTest::newRow("sent, then refused by the device") << "" << 0;
}

void TestBaseSettingWidget::changedIpSurvivesRefusedApply()
{
    QFETCH(QString, firstSsid);
    QFETCH(int, firstMessages);

    BaseSettingWidget form;
    form.setApInfo(bareRecord(), false, true, true);
    QSignalSpy spy(&form, &BaseSettingWidget::confirmSetToAp);
    edit(&form, "lineEditIp")->setText(QStringLiteral("10.0.0.6"));
    edit(&form, "lineEditSSID2g")->setText(firstSsid);
    child<QPushButton>(&form, "pushButton_apply")->click();
    QCOMPARE(BaseDialog::shownMessages().size(), firstMessages);

    edit(&form, "lineEditSSID2g")->setText(QStringLiteral("Net"));
    child<QPushButton>(&form, "pushButton_apply")->click();
    // One request from the first round, if it passed, plus this one. The later request still
    // carries Ipaddr, so the change is measured against the loaded device rather than the record's
    // updated copy.
    QCOMPARE(spy.count(), 2 - firstMessages);
    QCOMPARE(
        sentJson(spy, spy.count() - 1).value(QLatin1String("Ipaddr")).toString(), QStringLiteral("10.0.0.6"));

    // Once the device is loaded again with its new address, the address is no change.
    APInfo moved = bareRecord();
    moved.ip = QStringLiteral("10.0.0.6");
    form.setApInfo(moved, false, true, true);
    child<QPushButton>(&form, "pushButton_apply")->click();
    // After the device is loaded again at its new address, Apply sends no Ipaddr.
    QCOMPARE(spy.count(), 3 - firstMessages);
    QVERIFY(!sentJson(spy, spy.count() - 1).contains(QLatin1String("Ipaddr")));
}

namespace {
// Runs the change-password dialog that "Modify" opens: types, then presses OK or Cancel.
void answerPasswordDialog(
    QWidget *expectedParent, const QString &oldText, const QString &newText, bool ok, QWidget **seenParent)
{
    // The handler is armed before the click, because Modify runs the dialog's exec() and click()
    // returns only once the callback has pressed OK or Cancel.
    formstest::whenModalShown([=](QWidget *modal) {
        *seenParent = modal->parentWidget();
        QVERIFY(expectedParent);
        child<QLineEdit>(modal, "lineEdit_old")->setText(oldText);
        child<QLineEdit>(modal, "lineEdit_new")->setText(newText);
        child<QPushButton>(modal, ok ? "pushButton_ok" : "pushButton_cancel")->click();
    });
}
} // namespace

void TestBaseSettingWidget::modifyAccepted()
{
    // The same flow runs in single and in group mode, and the second signal argument reports
    // which.
    for (const bool group : { false, true }) {
        BaseSettingWidget form;
        if (group)
            form.setApInfo(APInfo(), true, true, false);
        else
            form.setApInfo(deviceRecord(), false, true, true);
        QSignalSpy spy(&form, &BaseSettingWidget::modifyApPassword);
        QWidget *seenParent = nullptr;
        answerPasswordDialog(
            &form, QStringLiteral("typed-old"), QStringLiteral("brand-new"), true, &seenParent);
        child<QPushButton>(&form, "pushButtonModify")->click();
        // The change-password dialog is parented to the form.
        QCOMPARE(seenParent, &form);
        QCOMPARE(spy.count(), 1);
        const auto request = spy.at(0).at(0).value<PasswordChangeRequest>();
        QCOMPARE(request.currentPassword, QStringLiteral("typed-old"));
        QCOMPARE(request.newPassword, QStringLiteral("brand-new"));
        QCOMPARE(spy.at(0).at(1).toBool(), group);
        // The accepted new password replaces the form's management password.
        QCOMPARE(form.managePassword(), QStringLiteral("brand-new"));
        // The next group preparation offers the new password.
        form.setGroupSetting(false, true);
        form.setApInfo(APInfo(), true, true, false);
        QCOMPARE(form.managePassword(), QStringLiteral("brand-new"));
    }
}

void TestBaseSettingWidget::modifyCancelled()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    QSignalSpy spy(&form, &BaseSettingWidget::modifyApPassword);
    QWidget *seenParent = nullptr;
    answerPasswordDialog(&form, QStringLiteral("x"), QStringLiteral("y"), false, &seenParent);
    child<QPushButton>(&form, "pushButtonModify")->click();
    QCOMPARE(seenParent, &form);
    QCOMPARE(spy.count(), 0);
    // Cancel sends nothing and keeps the device's password.
    QCOMPARE(form.managePassword(), QStringLiteral("dev-pass"));
}

// apNameChanged comes only from typing in the name field, never from setApInfo, clearForm or a
// programmatic clear().
void TestBaseSettingWidget::apNameChangedOnUserEditsOnly()
{
    BaseSettingWidget form;
    QSignalSpy spy(&form, &BaseSettingWidget::apNameChanged);
    form.setApInfo(deviceRecord(), false, true, true);
    form.clearForm();
    form.setApInfo(deviceRecord(), false, true, true);
    QCOMPARE(spy.count(), 0);

    QLineEdit *name = edit(&form, "lineEditAPName");
    name->clear();
    QCOMPARE(spy.count(), 0);
    QTest::keyClicks(name, QStringLiteral("AB"));
    // One signal per keystroke, carrying the MAC and the name so far: "A", then "AB".
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<MAC>(), kMac);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("A"));
    QCOMPARE(spy.at(1).at(1).toString(), QStringLiteral("AB"));
    // The record's name follows the typed edits too.
    QCOMPARE(form.apInfo().name, QStringLiteral("AB"));
}

void TestBaseSettingWidget::retranslateKeepsIndexes()
{
    BaseSettingWidget form;
    APInfo record = deviceRecord();
    // 36 has no entry in the 5 GHz list.
    record.channel5g = 36; // no entry: index -1 must survive too
    form.setApInfo(record, false, true, true);
    combo(&form, "comboBoxChannel2g")->setCurrentIndex(1);
    combo(&form, "comboBox_timer")->setCurrentIndex(1);
    combo(&form, "comboBoxTxPower2g")->setCurrentIndex(3);
    combo(&form, "comboBoxTxPower5g")->setCurrentIndex(0);
    combo(&form, "comboBoxFrequency")->setCurrentIndex(1);

    BracketTranslator translator;
    // Installed only around retranslate(), so only texts set during that call come out bracketed.
    QCoreApplication::installTranslator(&translator);
    form.retranslate();
    QCoreApplication::removeTranslator(&translator);

    // The lists are rebuilt with translated texts, yet each keeps its index (including -1) and its
    // data.
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentIndex(), 1);
    QCOMPARE(combo(&form, "comboBoxChannel2g")->currentText(), QStringLiteral("[Auto]"));
    QCOMPARE(combo(&form, "comboBoxChannel5g")->currentIndex(), -1);
    QCOMPARE(combo(&form, "comboBox_timer")->currentText(), QStringLiteral("[Disable]"));
    QCOMPARE(combo(&form, "comboBoxTxPower2g")->currentData().toInt(), 75);
    QCOMPARE(combo(&form, "comboBoxTxPower5g")->currentText(), QStringLiteral("[Default]"));
    QCOMPARE(combo(&form, "comboBoxChannel2g")->count(), 15);
    // Numeric entries and the band names bypass the translator.
    QCOMPARE(combo(&form, "comboBoxChannel5g")->itemText(2), QStringLiteral("149")); // numbers untranslated
    QCOMPARE(combo(&form, "comboBoxTxPower5g")->itemText(1), QStringLiteral("25%"));
    QCOMPARE(combo(&form, "comboBoxFrequency")->currentIndex(), 1);
    QCOMPARE(combo(&form, "comboBoxFrequency")->itemText(0), QStringLiteral("2.4G"));

    const QList<QPair<const char *, const char *>> labels {
        { "labelAPName", "AP Name" },
        { "labelWirelessSettings", "Wireless Settings" },
        { "labelChannel2g", "Channel" },
        { "labelChannel5g", "Channel" },
        { "labelTxPower2g", "Tx Power" },
        { "labelTxPower5g", "Tx Power" },
        { "labelGateway", "Gateway" },
        { "labelIp", "IP Address" },
        { "labelMac", "MAC Address" },
        { "labelManagePassword", "Password Certification" },
        { "label_timer", "Reboot Schedule(day)" },
        { "labelMask", "Subnet Mask" },
        { "labelSSIDEncrypt2g", "Wireless Password" },
        { "labelSSIDEncrypt5g", "Wireless Password" },
    };
    for (const auto &l : labels)
        QCOMPARE(child<QLabel>(&form, l.first)->text(),
            QLatin1Char('[') + QLatin1String(l.second) + QLatin1Char(']'));
    QCOMPARE(child<QPushButton>(&form, "pushButton_apply")->text(), QStringLiteral("[Apply]"));
    QCOMPARE(child<QPushButton>(&form, "pushButtonModify")->text(), QStringLiteral("[Modify]"));
    // The SSID labels are not retranslated.
    QCOMPARE(child<QLabel>(&form, "labelSSID2g")->text(), QStringLiteral("SSID")); // left as it is
    // The tooltip of the show-password action is retranslated as well.
    QCOMPARE(passwordEchoToggle(edit(&form, "lineEditManagePassword"))->toolTip(),
        QStringLiteral("[Show password]"));
}

// The management password and both keys are hidden as typed, can be shown on demand, are
// hidden again for the next device, and no password or key reaches the log.
void TestBaseSettingWidget::secretsHiddenAndNeverLogged()
{
    BaseSettingWidget form;
    form.setApInfo(deviceRecord(), false, true, true);
    for (const char *name :
        { "lineEditManagePassword", "lineEditSSIDPassword2g", "lineEditSSIDPassword5g" }) {
        QLineEdit *field = edit(&form, name);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QAction *toggle = passwordEchoToggle(field);
        QVERIFY2(toggle, name);
        // Each field's show action switches it to plain text.
        toggle->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
    }
    // Loading a device again hides all three fields once more.
    form.setApInfo(deviceRecord(), false, true, true);
    for (const char *name : { "lineEditManagePassword", "lineEditSSIDPassword2g", "lineEditSSIDPassword5g" })
        QVERIFY2(edit(&form, name)->echoMode() == QLineEdit::Password, name);

    // Enables every logging category under this prefix, so the form's debug lines are produced and
    // captured.
    QLoggingCategory::setFilterRules(QStringLiteral("tavrinel.*=true"));
    g_logLines.clear();
    // The previous handler is kept and restored afterwards, so later tests log normally.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    edit(&form, "lineEditManagePassword")->setText(QStringLiteral("Secret-Auth-1"));
    edit(&form, "lineEditSSIDPassword2g")->setText(QStringLiteral("Secret-Key-2"));
    edit(&form, "lineEditSSIDPassword5g")->setText(QStringLiteral("Secret-Key-5"));
    // Apply and Modify both log their requests. Modify's dialog handler must be armed before its
    // click.
    child<QPushButton>(&form, "pushButton_apply")->click();
    QWidget *seenParent = nullptr;
    answerPasswordDialog(
        &form, QStringLiteral("Secret-Old-3"), QStringLiteral("Secret-New-4"), true, &seenParent);
    child<QPushButton>(&form, "pushButtonModify")->click();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(!g_logLines.isEmpty()); // the requests were logged...
    const QString all = g_logLines.join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QLatin1String("Secret")), qPrintable(all)); // ...without their secrets
}

QTEST_MAIN(TestBaseSettingWidget)
#include "tst_basesettingwidget.moc"
