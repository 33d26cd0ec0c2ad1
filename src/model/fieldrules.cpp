/*
 * Each settings rule is a plain string test. The low-level checks (the parts of an address, the
 * mask bits, illegal characters, the typing pattern) feed the field rules, and each field rule
 * returns the first FieldProblem in its fixed order. fieldProblemText() turns a problem and a
 * label into the user's message. quickSettingsProblemText() runs the rules over the settings
 * present in a request and stops at the first message.
 */
#include "fieldrules.h"

#include "quicksettingsrequest.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

namespace norvex::regist {

namespace {

// Removes every character an SSID may hold; what remains is not allowed.
QString ssidLeftovers(const QString &ssid)
{
    // The three sets are removed in turn. Because Unicode properties are on, \s also removes
    // non-ASCII white space. Example: "Café" leaves "é", so the result is SsidChars.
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

} // namespace

bool isValidIp(const QString &text)
{
    // KeepEmptyParts makes "1..2.3" produce an empty part and fail. "1.2.3" fails because it has
    // only three parts.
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

QString addressInputPattern()
{
    return QStringLiteral("((1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})\\.){3,3}"
                          "(1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})");
}

bool matchesAddressInput(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(addressInputPattern()));
    return pattern.match(text).hasMatch();
}

FieldProblem ssidProblem(const QString &ssid)
{
    // Each problem hides the later ones. Length counts UTF-8 bytes, so eleven CJK characters (33
    // bytes) fail while 32 ASCII letters pass. A space is an allowed character, so " home" fails
    // only at the trimmed test.
    if (!ssidLeftovers(ssid).isEmpty())
        return FieldProblem::SsidChars;
    if (ssid.toUtf8().size() > 32)
        return FieldProblem::SsidLength;
    if (ssid != ssid.trimmed())
        return FieldProblem::SpaceAtEnds;
    return FieldProblem::None;
}

FieldProblem passwordProblem(const QString &password)
{
    // Compares encoded bytes with UTF-16 units. Under a UTF-8 locale, "pässwort" gives 9 bytes for
    // 8 units and is refused, so the result depends on the local encoding.
    if (password.toLocal8Bit().size() != password.size())
        return FieldProblem::NotSingleByte;
    if (containsIllegalChar(password) || password.contains(QLatin1Char(' ')))
        return FieldProblem::IllegalChar;
    return FieldProblem::None;
}

FieldProblem wirelessKeyProblem(const QString &key)
{
    const FieldProblem characters = passwordProblem(key);
    if (characters != FieldProblem::None)
        return characters;
    // Counted in characters once the character rules have passed. "abc1234", which has seven,
    // gives TooShort.
    if (key.size() < 8)
        return FieldProblem::TooShort;
    return FieldProblem::None;
}

FieldProblem managePasswordProblem(const QString &password)
{
    if (password.isEmpty())
        return FieldProblem::EmptyManagePassword;
    return passwordProblem(password);
}

QString fieldProblemText(FieldProblem problem, const QString &label)
{
    switch (problem) {
    case FieldProblem::None:
        return QString();
    case FieldProblem::SpaceAtEnds:
        return label + QObject::tr(" front and rear ends can't not be space character");
    case FieldProblem::NotSingleByte:
        return label + QObject::tr(" can't not be angle of characters and Chinese characters");
    case FieldProblem::TooShort:
        return label + QObject::tr(" can't less than eight");
    case FieldProblem::IllegalChar:
        return label + QObject::tr(" can't not be space ~$%\"<>`\\;',/ character");
    case FieldProblem::InvalidAddress:
        return label + QObject::tr(" is not valid ip address");
    case FieldProblem::SsidChars:
        return label
            + QObject::tr(" can only contain Chinese, English, digital and the following "
                          "special character: !@#^&()+_-={}[].");
    case FieldProblem::SsidLength:
        return label + QObject::tr(" maximum length cannot exceed 32 bits");
    case FieldProblem::EmptyValue:
        return label + QObject::tr(" can not be null or empty");
    case FieldProblem::EmptyManagePassword:
        return QObject::tr("Manage password can not be null or empty");
    case FieldProblem::InvalidMask:
        return QObject::tr("The subnet mask is not valid");
    }
    // Reached only for a value outside the enumerators, because every listed one returns above.
    return QString();
}

QString managePasswordLabel()
{
    return QObject::tr("Manage Password");
}

QString addressLabel()
{
    return QObject::tr("Ip address");
}

QString gatewayLabel()
{
    return QObject::tr("Gateway");
}

QString ssidLabel(bool is24G)
{
    return is24G ? QStringLiteral("2G SSID") : QStringLiteral("5G SSID");
}

QString wirelessKeyLabel(bool is24G)
{
    return is24G ? QObject::tr("2G SSID wireless password") : QObject::tr("5G SSID wireless password");
}

QString quickSettingsProblemText(const QuickSettingsRequest &request)
{
    // An absent value is not checked. An empty one gets EmptyValue. Otherwise it must match both
    // the typing pattern and the four-part rule.
    const auto address = [](const std::optional<QString> &text, const QString &label) {
        if (!text)
            return QString();
        if (text->isEmpty())
            return fieldProblemText(FieldProblem::EmptyValue, label);
        if (!matchesAddressInput(*text) || !isValidIp(*text))
            return fieldProblemText(FieldProblem::InvalidAddress, label);
        return QString();
    };
    QString error = address(request.ip, addressLabel());
    // Each later check runs only while error is still empty, so only the first failure is
    // reported. An empty mask cannot match the pattern, which needs three dots, so it is reported
    // as InvalidMask rather than as empty.
    if (error.isEmpty() && request.mask) {
        const QString &mask = *request.mask;
        if (!matchesAddressInput(mask) || !isValidIp(mask) || !isValidMask(mask))
            error = fieldProblemText(FieldProblem::InvalidMask);
    }
    if (error.isEmpty())
        error = address(request.gateway, gatewayLabel());
    for (const bool is24G : { true, false }) {
        const QuickSettingsRequest::Band &band = request.band(is24G);
        if (error.isEmpty() && band.ssid) {
            error = band.ssid->isEmpty() ? fieldProblemText(FieldProblem::EmptyValue, ssidLabel(is24G))
                                         : fieldProblemText(ssidProblem(*band.ssid), ssidLabel(is24G));
        }
        if (error.isEmpty() && band.key && !band.key->isEmpty())
            error = fieldProblemText(wirelessKeyProblem(*band.key), wirelessKeyLabel(is24G));
    }
    return error;
}

} // namespace norvex::regist
