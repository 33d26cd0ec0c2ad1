#pragma once

#include <QString>

namespace norvex::regist {
struct QuickSettingsRequest;
}

namespace norvex::regist {

// The rules a value of a device's settings must meet (addresses, the subnet mask, SSIDs,
// wireless keys and passwords), without any window: each rule says what is wrong with a value,
// and fieldProblemText() gives the message a user sees for it. The settings form and the
// change-password dialog show these messages in a dialog; the command-line front end prints them.
//
// Every message is a label followed by a fragment that begins with a space, translated in the
// context "QObject"; the caller translates the label (or not).

// What is wrong with a value; None when it is acceptable.
enum class FieldProblem {
    None,
    SpaceAtEnds, // leading or trailing white space
    NotSingleByte, // a character the local 8-bit encoding stores in more than one byte
    TooShort, // fewer than eight characters
    IllegalChar, // one of the illegal characters, or a space
    InvalidAddress,
    SsidChars, // a character an SSID may not hold
    SsidLength, // more than 32 bytes as UTF-8
    EmptyValue,
    EmptyManagePassword, // fixed text, no label
    InvalidMask, // fixed text, no label
};

// Pure tests.
// Four "."-separated parts, none of them empty. The range of each part is left to the
// address pattern (what an address field lets the user type).
bool isValidIp(const QString &text);
// One or more leading one bits followed only by zero bits (255.255.255.255 included).
bool isValidMask(const QString &text);
// Any of $ % < > " ` ; , ~ / ' and backslash. Space is tested separately.
bool containsIllegalChar(const QString &text);
// The pattern an address field accepts while typing: four octets, each empty, one or two
// digits, or 100 to 255. Only together with isValidIp does it make a complete address.
QString addressInputPattern();
// The whole text matches addressInputPattern().
bool matchesAddressInput(const QString &text);

// The rules, in their fixed order; the first failing one is reported.
// SSID characters, then its length, then white space at either end.
FieldProblem ssidProblem(const QString &ssid);
// Single-byte characters only, then no illegal character and no space.
FieldProblem passwordProblem(const QString &password);
// The password rules, then at least eight characters.
FieldProblem wirelessKeyProblem(const QString &key);
// Not empty (EmptyManagePassword), then the password rules.
FieldProblem managePasswordProblem(const QString &password);

// The message for problem: label + fragment, or the fixed text of the problems that have
// one. Empty for None.
QString fieldProblemText(FieldProblem problem, const QString &label = QString());
// The label of the management password's messages, translated.
QString managePasswordLabel();

// The labels of the settings' messages: the address and gateway labels are translated, the
// SSID labels ("2G SSID", "5G SSID") are not.
QString addressLabel();
QString gatewayLabel();
QString ssidLabel(bool is24G);
QString wirelessKeyLabel(bool is24G);

// The message for the first setting of request that breaks a rule, in the settings form's
// order: address, mask, gateway, then per band (2.4 GHz first) the SSID and the key. Empty
// when every setting passes. A setting given empty is refused, except a key: an empty key
// opens the network. The management password is checked on its own (managePasswordProblem).
QString quickSettingsProblemText(const QuickSettingsRequest &request);

} // namespace norvex::regist
