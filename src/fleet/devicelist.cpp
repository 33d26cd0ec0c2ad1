#include "devicelist.h"

#include "communicationcenter.h"
#include "firmwaremanager.h"
#include "fleetlog.h"
#include "version1codec.h"

#include <QHostAddress>

namespace norvex::regist {

DeviceList::DeviceList(CommunicationCenter *center, FirmwareManager *firmware, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_firmware(firmware)
{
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
}

void DeviceList::clear()
{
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
    if (info.protocolType == 23)
        old->updateSettings(info);
    else
        old->setIp(info.ip);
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
        if (m_center)
            m_center->sendCommand(QHostAddress(it.value().ip), Version1Codec::QueryCsid);
    }
    qCDebug(lcFleet) << "listed" << json.size() << "JSON and" << version1.size() << "version-1 devices";
    emit listRebuilt();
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
