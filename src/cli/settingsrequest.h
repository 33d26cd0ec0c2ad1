#pragma once

#include "cliarguments.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QString>

namespace norvex::regist {

// The requests of the settings and password commands, checked with the same field rules, in
// the same order and with the same messages as the settings form and the change-password
// dialog. Unlike the form, a setting that is not given is not sent: no name, and no wireless
// key (an empty one would open the network) unless a key was given.
class SettingsRequest
{
public:
    // The message of the first value that breaks a rule, in the form's order (address, mask,
    // gateway, then per band SSID and key); empty when every value passes. An address, mask,
    // gateway or SSID given empty is refused with the empty-value message.
    static QString check(const CliArguments::SettingValues &values);
    // The request for values that passed check(). currentIp: the address of the one device
    // being set (the address goes only when it differs), empty for a group.
    static QuickSettingsRequest build(
        const CliArguments::SettingValues &values, const QString &password, const QString &currentIp);

    // The management password's message (empty password, then the password rules); empty when
    // it is acceptable.
    static QString managePasswordError(const QString &password);
    // As the change-password dialog checks them: the new password first, then the current one,
    // each not empty and within the password rules. Empty when both are acceptable.
    static QString passwordChangeError(const QString &currentPassword, const QString &newPassword);
    static PasswordChangeRequest passwordChange(const QString &currentPassword, const QString &newPassword);
};

} // namespace norvex::regist
