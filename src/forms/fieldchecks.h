#pragma once

#include "fieldrules.h"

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

// The pure tests (isValidIp, isValidMask, containsIllegalChar) and the rules themselves are
// in fieldrules.h; the checks below run a rule and show its message.

// Reporting checks.
int checkSsid(const QString &ssid, const QString &label, QWidget *parent);
int checkWirelessKey(const QString &key, const QString &label, QWidget *parent);
int checkPassword(const QString &password, const QString &label, QWidget *parent);
// The management password sent with every request: not empty, then the password rules with
// the label "Manage Password".
int checkManagePassword(const QString &password, QWidget *parent);

// Message routines: each shows label + its fragment (or its fixed text) in a BaseDialog
// with the given parent and returns the exec() result.
int showProblemMessage(QWidget *parent, FieldProblem problem, const QString &label = QString());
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
