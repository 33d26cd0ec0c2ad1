#pragma once

#include "simconfig.h"

#include <QJsonObject>
#include <QString>

namespace norvex::regist::apsim {

// The live state of one simulated access point.
class SimDevice
{
public:
    explicit SimDevice(const SimConfig::Device &config);

    const SimConfig::Device &config() const { return m_config; }
    SimConfig::Kind kind() const { return m_config.kind; }
    quint64 mac() const { return m_config.mac; }
    quint32 ip() const { return m_ip; }
    QString macText() const;

    bool checkPassword(const QJsonValue &given) const;
    void setPassword(const QString &password);

    // The Scan reply object (with "Action" = "Scan").
    QJsonObject scanReply() const;
    // The whole answer to a probe (a Scan reply frame, or a short announcement), built once and
    // again only after a change, so that a large burst leaves without delay.
    QByteArray probeAnswer();
    // Applies the setting keys of a QuickSetting request; returns the keys it took.
    QStringList applySettings(const QJsonObject &request);
    // Back to the configured state, with the factory password.
    void restoreFactory();

    uint svn() const;
    void setSvn(uint svn);
    // The CsidReply text: CSID, middle part and SVN joined by "-".
    QString csidText() const;

    bool isSilent(qint64 nowMs) const { return nowMs < m_silentUntilMs; }
    void silenceUntil(qint64 untilMs) { m_silentUntilMs = qMax(m_silentUntilMs, untilMs); }
    qint64 silentUntilMs() const { return m_silentUntilMs; }
    int nextSilenceGeneration() { return ++m_silenceGeneration; }
    int silenceGeneration() const { return m_silenceGeneration; }

    // A firmware upgrade scheduled to take effect when the silence ends.
    void setPendingSvn(qint64 svn) { m_pendingSvn = svn; }
    qint64 pendingSvn() const { return m_pendingSvn; }

private:
    SimConfig::Device m_config;
    QJsonObject m_fields;
    QString m_password;
    bool m_hasPassword;
    quint32 m_ip;
    uint m_svn;
    qint64 m_silentUntilMs = 0;
    qint64 m_pendingSvn = -1;
    int m_silenceGeneration = 0;
    QByteArray m_probeAnswer;
};

} // namespace norvex::regist::apsim
