/*
 * Keeps a scan's device list in a JSON file between runs, so the next run can tell which devices
 * went missing. load() replaces the in-memory state with what the file holds, missing() compares
 * that state with a new set of MACs, and save() writes the new list together with the still-silent
 * devices and only then takes them as its state. A caller runs load() before missing() or save()
 * so that the silent devices carry over.
 */
#include "scanmemory.h"

#include "fleetlog.h"
#include "mac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace norvex::regist {

namespace {

// A file far larger than MaxDevices entries need is not read.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

} // namespace

ScanMemory::ScanMemory(const QString &path)
    : m_path(path)
{
}

QString ScanMemory::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("last-scan.json"));
}

// State is cleared first, so any early false leaves nothing remembered and lastListed() at 0.
bool ScanMemory::load()
{
    m_lastListed = 0;
    m_devices.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return false;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Unparsable text and a document whose top level is not an object both give an empty object
    // here.
    if (root.isEmpty())
        return false;
    // A negative or non-numeric count is read as 0.
    m_lastListed = qMax(0, root.value(QStringLiteral("listed")).toInt());
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    for (const QJsonValue &value : devices) {
        const QJsonObject object = value.toObject();
        ScanDiagnosis::KnownDevice device;
        device.mac = macFromString(object.value(QStringLiteral("mac")).toString());
        // An entry with an unparsable MAC is skipped and does not count towards MaxDevices.
        if (device.mac == InvalidMac)
            continue;
        device.name = object.value(QStringLiteral("name")).toString();
        device.ip = object.value(QStringLiteral("ip")).toString();
        device.lastSeen
            = QDateTime::fromString(object.value(QStringLiteral("lastSeen")).toString(), Qt::ISODate);
        m_devices << device;
        if (m_devices.size() == MaxDevices)
            break;
    }
    return true;
}

QList<ScanDiagnosis::KnownDevice> ScanMemory::missing(const QSet<MAC> &listed) const
{
    QList<ScanDiagnosis::KnownDevice> result;
    for (const ScanDiagnosis::KnownDevice &device : m_devices) {
        if (!listed.contains(device.mac))
            result << device;
    }
    return result;
}

// Listed devices come first, each stamped with now unless it carries a time. Remembered devices
// that did not answer follow, newest answer first, until MaxDevices is reached. With 9,998 listed
// and 5 silent, only the 2 silent ones that answered most recently are kept.
bool ScanMemory::save(const QList<ScanDiagnosis::KnownDevice> &listed)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<ScanDiagnosis::KnownDevice> devices;
    QSet<MAC> macs;
    for (ScanDiagnosis::KnownDevice device : listed) {
        if (!device.lastSeen.isValid())
            device.lastSeen = now;
        macs.insert(device.mac);
        devices << device;
    }
    QList<ScanDiagnosis::KnownDevice> silent = missing(macs);
    // The longest silent go first when there is no room.
    std::stable_sort(silent.begin(), silent.end(),
        [](const ScanDiagnosis::KnownDevice &a, const ScanDiagnosis::KnownDevice &b) {
            return a.lastSeen > b.lastSeen;
        });
    for (const ScanDiagnosis::KnownDevice &device : qAsConst(silent)) {
        if (devices.size() >= MaxDevices)
            break;
        devices << device;
    }

    QJsonArray array;
    for (const ScanDiagnosis::KnownDevice &device : qAsConst(devices))
        array.append(QJsonObject { { QStringLiteral("mac"), macToString(device.mac) },
            { QStringLiteral("name"), device.name }, { QStringLiteral("ip"), device.ip },
            { QStringLiteral("lastSeen"), device.lastSeen.toString(Qt::ISODate) } });
    // The stored count is the full size of listed, even when the device array was cut at
    // MaxDevices.
    const QJsonObject root { { QStringLiteral("listed"), listed.size() },
        { QStringLiteral("devices"), array } };

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit(), so a failed
    // write leaves the earlier file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        qCWarning(lcFleet) << "[the last scan could not be remembered in" << m_path << "]"
                           << file.errorString();
        return false;
    }
    // State changes only after a successful commit; on failure the object keeps what it loaded.
    m_lastListed = listed.size();
    m_devices = devices;
    return true;
}

} // namespace norvex::regist
