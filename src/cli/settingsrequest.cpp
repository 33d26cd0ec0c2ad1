/*
 * Turns the command line's setting values into device requests and checks them with the shared
 * field rules. check() and build() both go through fromValues(), so a field added to the request
 * must be copied there for both.
 */
#include "settingsrequest.h"

#include "fieldrules.h"

#include <QObject>

namespace norvex::regist {

namespace {

QString passwordError(const QString &password, const QString &label)
{
    // An empty password gets the empty-value message first, so passwordProblem() never sees an
    // empty text here.
    if (password.isEmpty())
        return fieldProblemText(FieldProblem::EmptyValue, label);
    return fieldProblemText(passwordProblem(password), label);
}

QuickSettingsRequest fromValues(const CliArguments::SettingValues &values)
{
    QuickSettingsRequest request;
    request.name = values.name;
    request.ip = values.ip;
    request.mask = values.mask;
    request.gateway = values.gateway;
    request.band2g.ssid = values.ssid2g;
    request.band2g.key = values.key2g;
    request.band2g.channel = values.channel2g;
    request.band2g.txPower = values.txPower2g;
    request.band5g.ssid = values.ssid5g;
    request.band5g.key = values.key5g;
    request.band5g.channel = values.channel5g;
    request.band5g.txPower = values.txPower5g;
    request.rebootSchedule = values.rebootSchedule;
    return request;
}

} // namespace

QString SettingsRequest::check(const CliArguments::SettingValues &values)
{
    return quickSettingsProblemText(fromValues(values));
}

QuickSettingsRequest SettingsRequest::build(
    const CliArguments::SettingValues &values, const QString &password, const QString &currentIp)
{
    QuickSettingsRequest request = fromValues(values);
    request.password = password;
    // The address is dropped when it equals that of the device being set. For a group currentIp is
    // empty, so a given address is kept unless it is empty too.
    if (request.ip && *request.ip == currentIp)
        request.ip.reset();
    return request;
}

QString SettingsRequest::managePasswordError(const QString &password)
{
    return fieldProblemText(managePasswordProblem(password), managePasswordLabel());
}

QString SettingsRequest::passwordChangeError(const QString &currentPassword, const QString &newPassword)
{
    // The new password is checked first, so when both are wrong only its message comes back.
    const QString error = passwordError(newPassword, QObject::tr("New Password"));
    if (!error.isEmpty())
        return error;
    return passwordError(currentPassword, QObject::tr("Original Password"));
}

PasswordChangeRequest SettingsRequest::passwordChange(
    const QString &currentPassword, const QString &newPassword)
{
    return { currentPassword, newPassword };
}

} // namespace norvex::regist
