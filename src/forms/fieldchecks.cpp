#include "fieldchecks.h"

#include "basedialog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace norvex::regist {

namespace {

int showMessage(QWidget *parent, const QString &text)
{
    BaseDialog dialog(parent);
    dialog.setText(text);
    return dialog.exec();
}

// Removes every character an SSID may hold; what remains is not allowed.
QString ssidLeftovers(const QString &ssid)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fa5}]+"));
    static const QRegularExpression alnum(QStringLiteral("[A-Za-z0-9]"));
    static const QRegularExpression special(
        QStringLiteral("[\\s!@#^&()+_\\-={}\\[\\].]"), QRegularExpression::UseUnicodePropertiesOption);
    QString rest = ssid;
    rest.remove(cjk);
    rest.remove(alnum);
    rest.remove(special);
    return rest;
}

// Steps shared by passwords and wireless keys: single-byte characters only, then neither an
// illegal character nor a space.
int checkPasswordCharacters(const QString &password, const QString &label, QWidget *parent)
{
    if (password.toLocal8Bit().size() != password.size())
        return showNotSingleByteMessage(parent, label);
    if (containsIllegalChar(password) || password.contains(QLatin1Char(' ')))
        return showIllegalCharMessage(parent, label);
    return CheckPassed;
}

} // namespace

bool isValidIp(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
    }
    return true;
}

bool isValidMask(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    quint32 mask = 0;
    for (const QString &part : parts)
        mask = mask * 256u + part.toUInt(); // a part that is not a number counts as 0
    // A contiguous mask 1..10..0 negated is a single one bit (2^32 - m); 0 stays 0.
    const quint32 negated = ~mask + 1u;
    return negated != 0 && (negated & (negated - 1u)) == 0;
}

bool containsIllegalChar(const QString &text)
{
    static const QString illegal = QStringLiteral("$%<>\"`;,~/'\\");
    for (const QChar c : text) {
        if (illegal.contains(c))
            return true;
    }
    return false;
}

int checkSsid(const QString &ssid, const QString &label, QWidget *parent)
{
    if (!ssidLeftovers(ssid).isEmpty())
        return showSsidCharsMessage(parent, label);
    if (ssid.toUtf8().size() > 32)
        return showSsidLengthMessage(parent, label);
    if (ssid != ssid.trimmed())
        return showSpaceAtEndsMessage(parent, label);
    return CheckPassed;
}

int checkWirelessKey(const QString &key, const QString &label, QWidget *parent)
{
    const int characters = checkPasswordCharacters(key, label, parent);
    if (characters != CheckPassed)
        return characters;
    if (key.size() < 8)
        return showTooShortMessage(parent, label);
    return CheckPassed;
}

int checkPassword(const QString &password, const QString &label, QWidget *parent)
{
    return checkPasswordCharacters(password, label, parent);
}

int checkManagePassword(const QString &password, QWidget *parent)
{
    if (password.isEmpty())
        return showEmptyManagePasswordMessage(parent);
    return checkPassword(password, QObject::tr("Manage Password"), parent);
}

int showSpaceAtEndsMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" front and rear ends can't not be space character"));
}

int showNotSingleByteMessage(QWidget *parent, const QString &label)
{
    return showMessage(
        parent, label + QObject::tr(" can't not be angle of characters and Chinese characters"));
}

int showTooShortMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" can't less than eight"));
}

int showIllegalCharMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" can't not be space ~$%\"<>`\\;',/ character"));
}

int showInvalidAddressMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" is not valid ip address"));
}

int showSsidCharsMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent,
        label
            + QObject::tr(" can only contain Chinese, English, digital and the following "
                          "special character: !@#^&()+_-={}[]."));
}

int showSsidLengthMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" maximum length cannot exceed 32 bits"));
}

int showEmptyValueMessage(QWidget *parent, const QString &label)
{
    return showMessage(parent, label + QObject::tr(" can not be null or empty"));
}

int showEmptyManagePasswordMessage(QWidget *parent)
{
    return showMessage(parent, QObject::tr("Manage password can not be null or empty"));
}

int showInvalidMaskMessage(QWidget *parent)
{
    return showMessage(parent, QObject::tr("The subnet mask is not valid"));
}

} // namespace norvex::regist
