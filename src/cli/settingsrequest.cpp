#include "settingsrequest.h"

#include "fieldrules.h"

#include <QObject>

namespace norvex::regist {

namespace {

QString addressError(const QString &text, const QString &label)
{
    if (text.isEmpty())
        return fieldProblemText(FieldProblem::EmptyValue, label);
    if (!matchesAddressInput(text) || !isValidIp(text))
        return fieldProblemText(FieldProblem::InvalidAddress, label);
    return QString();
}

QString ssidError(const QString &ssid, const QString &label)
{
    if (ssid.isEmpty())
        return fieldProblemText(FieldProblem::EmptyValue, label);
    return fieldProblemText(ssidProblem(ssid), label);
}

// An empty key is an open network and needs no check.
QString keyError(const QString &key, const QString &label)
{
    if (key.isEmpty())
        return QString();
    return fieldProblemText(wirelessKeyProblem(key), label);
}

QString passwordError(const QString &password, const QString &label)
{
    if (password.isEmpty())
        return fieldProblemText(FieldProblem::EmptyValue, label);
    return fieldProblemText(passwordProblem(password), label);
}

void insertText(QJsonObject *json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json->insert(QLatin1String(key), *value);
}

void insertNumber(QJsonObject *json, const char *key, const std::optional<int> &value)
{
    if (value)
        json->insert(QLatin1String(key), QString::number(*value));
}

} // namespace

QString SettingsRequest::check(const CliArguments::SettingValues &values)
{
    QString error;
    if (values.ip)
        error = addressError(*values.ip, QObject::tr("Ip address"));
    if (error.isEmpty() && values.mask) {
        const QString &mask = *values.mask;
        if (mask.isEmpty() || !matchesAddressInput(mask) || !isValidIp(mask) || !isValidMask(mask))
            error = fieldProblemText(FieldProblem::InvalidMask);
    }
    if (error.isEmpty() && values.gateway)
        error = addressError(*values.gateway, QObject::tr("Gateway"));
    if (error.isEmpty() && values.ssid2g)
        error = ssidError(*values.ssid2g, QStringLiteral("2G SSID"));
    if (error.isEmpty() && values.key2g)
        error = keyError(*values.key2g, QObject::tr("2G SSID wireless password"));
    if (error.isEmpty() && values.ssid5g)
        error = ssidError(*values.ssid5g, QStringLiteral("5G SSID"));
    if (error.isEmpty() && values.key5g)
        error = keyError(*values.key5g, QObject::tr("5G SSID wireless password"));
    return error;
}

QJsonObject SettingsRequest::build(
    const CliArguments::SettingValues &values, const QString &password, const QString &currentIp)
{
    QJsonObject json;
    json.insert(QStringLiteral("AuthPassword"), password);
    if (values.ip && *values.ip != currentIp)
        json.insert(QStringLiteral("Ipaddr"), *values.ip);
    insertText(&json, "Mask", values.mask);
    insertText(&json, "Gateway", values.gateway);
    insertText(&json, "Ssid2g", values.ssid2g);
    insertText(&json, "WlanKey2g", values.key2g);
    insertNumber(&json, "Channel2g", values.channel2g);
    insertNumber(&json, "TxPower2g", values.txPower2g);
    insertText(&json, "Ssid5g", values.ssid5g);
    insertText(&json, "WlanKey5g", values.key5g);
    insertNumber(&json, "Channel5g", values.channel5g);
    insertNumber(&json, "TxPower5g", values.txPower5g);
    insertNumber(&json, "SchdReboot", values.rebootSchedule);
    insertText(&json, "APName", values.name);
    json.insert(QStringLiteral("Action"), QStringLiteral("QuickSetting"));
    return json;
}

QString SettingsRequest::managePasswordError(const QString &password)
{
    return fieldProblemText(managePasswordProblem(password), managePasswordLabel());
}

QString SettingsRequest::passwordChangeError(const QString &currentPassword, const QString &newPassword)
{
    const QString error = passwordError(newPassword, QObject::tr("New Password"));
    if (!error.isEmpty())
        return error;
    return passwordError(currentPassword, QObject::tr("Original Password"));
}

QJsonObject SettingsRequest::passwordChange(const QString &currentPassword, const QString &newPassword)
{
    return { { QStringLiteral("AuthPassword"), currentPassword },
        { QStringLiteral("ModifyPassword"), newPassword },
        { QStringLiteral("Action"), QStringLiteral("QuickSetting") } };
}

} // namespace norvex::regist
