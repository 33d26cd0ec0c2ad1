#pragma once

#include <QString>

class QWidget;

namespace norvex::regist {

// Field checks shared by the settings form and the change-password dialog.
//
// Result convention of the reporting checks: -1 means the value is acceptable. Any other
// value means the check has already shown its message in a BaseDialog (with the given
// parent) and returns that dialog's exec() result (1 for OK, 0 when closed). Callers treat
// everything but -1 as a failure and stop.
constexpr int CheckPassed = -1;

// Pure tests: no message.
// Four "."-separated parts, none of them empty. The range of each part is left to the
// input validator of the field.
bool isValidIp(const QString &text);
// One or more leading one bits followed only by zero bits (255.255.255.255 included).
bool isValidMask(const QString &text);
// Any of $ % < > " ` ; , ~ / ' and backslash. Space is tested separately.
bool containsIllegalChar(const QString &text);

// Reporting checks.
int checkSsid(const QString &ssid, const QString &label, QWidget *parent);
int checkWirelessKey(const QString &key, const QString &label, QWidget *parent);
int checkPassword(const QString &password, const QString &label, QWidget *parent);
// The management password sent with every request: not empty, then the password rules with
// the label "Manage Password".
int checkManagePassword(const QString &password, QWidget *parent);

// Message routines: each shows label + its fragment (or its fixed text) in a BaseDialog
// with the given parent and returns the exec() result.
int showSpaceAtEndsMessage(QWidget *parent, const QString &label);
int showNotSingleByteMessage(QWidget *parent, const QString &label);
int showTooShortMessage(QWidget *parent, const QString &label);
int showIllegalCharMessage(QWidget *parent, const QString &label);
int showInvalidAddressMessage(QWidget *parent, const QString &label);
int showSsidCharsMessage(QWidget *parent, const QString &label);
int showSsidLengthMessage(QWidget *parent, const QString &label);
int showEmptyValueMessage(QWidget *parent, const QString &label);
int showEmptyManagePasswordMessage(QWidget *parent);
int showInvalidMaskMessage(QWidget *parent);

} // namespace norvex::regist
