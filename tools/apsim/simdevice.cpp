/*
 * Holds one simulated device's live state, starting from its configuration: scan fields, password,
 * address and firmware number. Callers change that state through applySettings, setPassword,
 * restoreFactory and setSvn. probeAnswer serves a cached frame built from that state, and
 * applySettings, restoreFactory and setSvn clear the cache so the next probe rebuilds it. The
 * configuration itself stays unchanged, so a factory restore can return to it.
 */
#include "simdevice.h"

#include "wireformat.h"

#include <QHostAddress>

namespace norvex::regist::apsim {

SimDevice::SimDevice(const SimConfig::Device &config)
    : m_config(config)
    , m_fields(config.fields)
    , m_password(config.password)
    , m_hasPassword(config.hasPassword)
    , m_ip(config.ip)
    , m_svn(config.svn)
{
    // For JSON kinds, the Svn in the fields wins over the configured svn. Fields with "Svn":
    // "1200" make svn() return 1200, and a non-numeric string gives 0.
    if (config.kind != SimConfig::Kind::V1 && m_fields.contains(QStringLiteral("Svn")))
        m_svn = m_fields.value(QStringLiteral("Svn")).toString().toUInt();
}

QString SimDevice::macText() const
{
    return WireFormat::macText(m_config.mac);
}

bool SimDevice::checkPassword(const QJsonValue &given) const
{
    // A device without a configured password accepts nothing.
    return m_hasPassword && given.isString() && given.toString() == m_password;
}

void SimDevice::setPassword(const QString &password)
{
    m_password = password;
    m_hasPassword = true;
}

QJsonObject SimDevice::scanReply() const
{
    QJsonObject reply = m_fields;
    reply.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
    return reply;
}

QByteArray SimDevice::probeAnswer()
{
    // Built on first use. An empty cache means the frame was never built or was cleared by a
    // change.
    if (m_probeAnswer.isEmpty()) {
        m_probeAnswer = m_config.kind == SimConfig::Kind::Json
            ? WireFormat::jsonFrame(m_config.mac, m_ip, scanReply())
            : WireFormat::announceFrame(m_config.mac, m_ip);
    }
    return m_probeAnswer;
}

// Copies recognised string-valued keys into the live fields and returns the names it accepted.
// Non-string values and keys it does not recognise are ignored.
QStringList SimDevice::applySettings(const QJsonObject &request)
{
    static const QStringList plainKeys { QStringLiteral("Mask"), QStringLiteral("Gateway"),
        QStringLiteral("SchdReboot"), QStringLiteral("APName") };
    static const QStringList bandKeys { QStringLiteral("Ssid"), QStringLiteral("WlanKey"),
        QStringLiteral("Channel"), QStringLiteral("TxPower") };
    m_probeAnswer.clear();
    QStringList taken;
    for (const QString &key : plainKeys) {
        if (request.value(key).isString()) {
            m_fields.insert(key, request.value(key).toString());
            taken << key;
        }
    }
    // A band's keys count only on a device that has that radio (it reports the band's channel).
    for (const QString &band : { QStringLiteral("2g"), QStringLiteral("5g") }) {
        // For example, a device whose fields lack Channel5g ignores Ssid5g, WlanKey5g and the
        // other 5g keys.
        if (!m_fields.contains(QStringLiteral("Channel") + band))
            continue;
        for (const QString &base : bandKeys) {
            const QString key = base + band;
            if (request.value(key).isString()) {
                m_fields.insert(key, request.value(key).toString());
                taken << key;
            }
        }
    }
    // The address is taken only if it parses as IPv4. It becomes the header address in the next
    // probe frame.
    if (request.value(QStringLiteral("Ipaddr")).isString()) {
        QHostAddress address;
        if (address.setAddress(request.value(QStringLiteral("Ipaddr")).toString())
            && address.protocol() == QAbstractSocket::IPv4Protocol) {
            m_ip = address.toIPv4Address();
            taken << QStringLiteral("Ipaddr");
        }
    }
    return taken;
}

void SimDevice::restoreFactory()
{
    m_probeAnswer.clear();
    m_fields = m_config.fields;
    m_ip = m_config.ip;
    m_password = m_config.factoryPassword;
    // After a restore the device has a password if one was configured or a factory password was
    // set.
    m_hasPassword = m_config.hasPassword || !m_config.factoryPassword.isNull();
    // The firmware stays what it is; only the settings go back.
    if (m_fields.contains(QStringLiteral("Svn")))
        m_fields.insert(QStringLiteral("Svn"), QString::number(m_svn));
}

uint SimDevice::svn() const
{
    return m_svn;
}

void SimDevice::setSvn(uint svn)
{
    m_svn = svn;
    m_probeAnswer.clear();
    // Version-1 devices have no fields, and their svn appears only through csidText.
    if (m_config.kind != SimConfig::Kind::V1) {
        m_fields.insert(QStringLiteral("Svn"), QString::number(svn));
        if (m_fields.contains(QStringLiteral("fmVersion")))
            m_fields.insert(
                QStringLiteral("fmVersion"), QString(QStringLiteral("V1.0.") + QString::number(svn)));
    }
}

QString SimDevice::csidText() const
{
    // With the built-in defaults this gives "RQT201A-0-1000".
    return m_config.csid + QLatin1Char('-') + m_config.middle + QLatin1Char('-') + QString::number(m_svn);
}

} // namespace norvex::regist::apsim
