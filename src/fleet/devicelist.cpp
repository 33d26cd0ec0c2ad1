#include "devicelist.h"

#include "communicationcenter.h"
#include "devicekind.h"
#include "firmwaremanager.h"
#include "fleetlog.h"
#include "version1codec.h"

#include <QHostAddress>

#include <algorithm>

namespace norvex::regist {

DeviceList::DeviceList(CommunicationCenter *center, FirmwareManager *firmware, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_firmware(firmware)
{
    m_clock.start();
    connect(&m_identityTimer, &QTimer::timeout, this, &DeviceList::onIdentityTimer);
    if (m_center)
        connect(m_center, &CommunicationCenter::requestWritten, this, &DeviceList::onRequestWritten);
}

DeviceList::~DeviceList() = default;

void DeviceList::prepareRebuild()
{
    if (m_firmware)
        m_firmware->refresh();
    // Entries are added or replaced, never removed: a device that left keeps its AP object
    // here and gets it back when it answers again.
    for (auto it = m_currentAps.cbegin(); it != m_currentAps.cend(); ++it)
        m_previousAps.insert(it.key(), it.value());
    forgetOldest();
}

void DeviceList::forgetOldest()
{
    if (m_previousAps.size() <= m_maxRemembered)
        return;
    // Listed devices and devices with an action or transition running are kept.
    QVector<QPair<qint64, MAC>> idle;
    for (auto it = m_previousAps.cbegin(); it != m_previousAps.cend(); ++it) {
        if (m_currentAps.contains(it.key()) || !it.value()->isStable())
            continue;
        const QDateTime seen = lastSeen(it.key());
        idle.append(qMakePair(seen.isValid() ? seen.toMSecsSinceEpoch() : qint64(-1), it.key()));
    }
    std::sort(idle.begin(), idle.end());
    const int excess = m_previousAps.size() - m_maxRemembered;
    for (int i = 0; i < excess && i < idle.size(); ++i) {
        m_previousAps.remove(idle.at(i).second);
        m_csidSvn.remove(idle.at(i).second);
    }
    qCInfo(lcFleet) << "forgot" << qMin(excess, int(idle.size())) << "devices not heard for the longest time;"
                    << m_previousAps.size() << "remembered";
}

void DeviceList::clear()
{
    stopIdentityQueries();
    m_currentAps.clear();
    m_entries.clear();
}

QSharedPointer<AP> DeviceList::takeJsonDevice(MAC mac, const APInfo &info)
{
    const QSharedPointer<AP> old = m_previousAps.value(mac);
    if (!old)
        return QSharedPointer<AP>::create(info);
    // A device that answers again keeps its object, and with it its password, its running
    // action and its status; it takes what the new record reports.
    if (DeviceKind::reportsSettings(info))
        old->updateSettings(info);
    else
        old->setIp(info.ip);
    old->setAdapter(info.adapter);
    old->setVersions(info);
    old->setCsidSvn(info.csid, info.svn);
    old->setProtocolType(info.protocolType);
    if (!info.name.isEmpty())
        old->setName(info.name);
    return old;
}

QSharedPointer<AP> DeviceList::takeVersion1Device(MAC mac, const APInfo &info)
{
    const QSharedPointer<AP> old = m_previousAps.value(mac);
    if (!old || old->info().jsonProtocol)
        return QSharedPointer<AP>::create(info);
    // Its identity is asked for again below; until the answer comes it is unknown.
    old->setCsidSvn(QString(), 0);
    old->setIp(info.ip);
    old->setAdapter(info.adapter);
    return old;
}

void DeviceList::rebuild()
{
    if (m_center)
        rebuildFrom(m_center->jsonAps(), m_center->version1Aps());
    else
        rebuildFrom({}, {});
}

void DeviceList::rebuildFrom(const QMap<MAC, APInfo> &json, const QMap<MAC, APInfo> &version1)
{
    stopIdentityQueries();
    m_currentAps.clear();
    m_entries.clear();
    m_entries.reserve(json.size() + version1.size());

    for (auto it = json.cbegin(); it != json.cend(); ++it)
        m_currentAps.insert(it.key(), takeJsonDevice(it.key(), it.value()));
    // Only JSON devices are listed so far: the table shows them first, in MAC order.
    for (auto it = m_currentAps.cbegin(); it != m_currentAps.cend(); ++it) {
        const APInfo info = it.value()->info();
        m_entries.append({ it.key(), it.value(), isLatest(info.csid, info.svn) });
        if (!info.csid.isEmpty() && info.svn != 0)
            m_csidSvn.insert(it.key(), qMakePair(info.csid, info.svn));
    }

    for (auto it = version1.cbegin(); it != version1.cend(); ++it) {
        // A MAC that both protocols report is listed once, as the JSON device it also is.
        if (m_currentAps.contains(it.key()))
            continue;
        const QSharedPointer<AP> ap = takeVersion1Device(it.key(), it.value());
        m_currentAps.insert(it.key(), ap);
        m_entries.append({ it.key(), ap, false });
        IdentityQuery &query = m_awaiting[it.key()];
        query.address = QHostAddress(it.value().ip);
        query.retriesLeft = m_center && m_center->discoveryRepeats() ? MaxIdentityRetries : 0;
        askIdentity(it.key(), query);
    }
    if (!m_center)
        m_awaiting.clear();
    else if (m_center->discoveryRepeats() && !m_awaiting.isEmpty())
        m_identityTimer.start(qMax(1, m_center->repeatIntervalMs() / 4));
    qCDebug(lcFleet) << "listed" << json.size() << "JSON and" << version1.size() << "version-1 devices";
    emit listRebuilt();
}

void DeviceList::askIdentity(MAC mac, IdentityQuery &query)
{
    quint64 id = 0;
    query.writtenAtMs = -1;
    if (m_center && m_center->sendCommand(query.address, Version1Codec::QueryCsid, QVariant(), &id))
        m_queryIds.insert(id, mac);
    else
        query.writtenAtMs = m_clock.elapsed(); // nothing to wait for: counts as asked, unanswered
}

void DeviceList::stopIdentityQueries()
{
    m_identityTimer.stop();
    m_awaiting.clear();
    m_queryIds.clear();
}

void DeviceList::onRequestWritten(quint64 requestId, bool complete)
{
    Q_UNUSED(complete) // a failed write counts as sent: the device did not answer it either
    const MAC mac = m_queryIds.take(requestId);
    if (m_awaiting.contains(mac))
        m_awaiting[mac].writtenAtMs = m_clock.elapsed();
}

void DeviceList::onIdentityTimer()
{
    // A device is asked again one repeat interval after its last query left, not before: the
    // queries of a large list take a while to leave the paced queue.
    const qint64 now = m_clock.elapsed();
    const int interval = m_center ? m_center->repeatIntervalMs() : 0;
    bool pending = false;
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        IdentityQuery &query = it.value();
        if (query.writtenAtMs >= 0 && now - query.writtenAtMs >= interval) {
            if (query.retriesLeft <= 0 || !m_center || !m_center->discoveryRepeats()) {
                it = m_awaiting.erase(it);
                continue;
            }
            --query.retriesLeft;
            askIdentity(it.key(), query);
        }
        pending = true;
        ++it;
    }
    if (!pending)
        m_identityTimer.stop();
}

QDateTime DeviceList::lastSeen(MAC mac) const
{
    return m_center ? m_center->lastHeard(mac) : QDateTime();
}

QList<MAC> DeviceList::missingDevices() const
{
    QList<MAC> missing;
    for (auto it = m_previousAps.cbegin(); it != m_previousAps.cend(); ++it) {
        if (!m_currentAps.contains(it.key()))
            missing.append(it.key());
    }
    return missing;
}

bool DeviceList::isLatest(MAC mac) const
{
    const QSharedPointer<AP> ap = m_currentAps.value(mac);
    if (!ap)
        return false;
    const APInfo info = ap->info();
    return isLatest(info.csid, info.svn);
}

bool DeviceList::isLatest(const QString &csid, quint32 svn) const
{
    return m_firmware && m_firmware->isLatest(csid, svn);
}

bool DeviceList::firmwareIdentity(MAC mac, QString *csid, quint32 *svn) const
{
    const QSharedPointer<AP> ap = m_currentAps.value(mac);
    QString c;
    quint32 s = 0;
    if (ap) {
        const APInfo info = ap->info();
        c = info.csid;
        s = info.svn;
    }
    if (c.isEmpty() && m_csidSvn.contains(mac)) {
        c = m_csidSvn.value(mac).first;
        s = m_csidSvn.value(mac).second;
    }
    *csid = c;
    *svn = s;
    return !c.isEmpty();
}

void DeviceList::setKnownIdentity(MAC mac, const QString &csid, quint32 svn)
{
    m_csidSvn.insert(mac, qMakePair(csid, svn));
}

void DeviceList::setPasswordOfAll(const QString &password)
{
    for (const QSharedPointer<AP> &ap : qAsConst(m_currentAps))
        ap->setPassword(password);
}

void DeviceList::onUpdateCSIDSvn(MAC mac, QString csid, uint svn)
{
    const QSharedPointer<AP> ap = m_currentAps.value(mac);
    if (!ap)
        return;
    m_awaiting.remove(mac);
    ap->setCsidSvn(csid, svn);
    m_csidSvn.insert(mac, qMakePair(csid, quint32(svn)));
    emit firmwareIdentityChanged(mac);
}

void DeviceList::onApNameChanged(MAC mac, QString name)
{
    if (const QSharedPointer<AP> ap = m_currentAps.value(mac))
        ap->setName(name);
}

} // namespace norvex::regist
