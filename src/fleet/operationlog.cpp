#include "operationlog.h"

#include "csvwriter.h"
#include "devicelist.h"
#include "fleetlog.h"
#include "fleetoperations.h"
#include "mac.h"
#include "upgradeverifier.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

namespace norvex::regist {

OperationLog::OperationLog(const DeviceList *devices, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
{
}

OperationLog::~OperationLog() = default;

void OperationLog::attach(FleetOperations *operations, UpgradeVerifier *verifier)
{
    if (operations) {
        connect(operations, &FleetOperations::operationSent, this,
            [this](APAction action, const QList<MAC> &devices) { addOperation(action, devices); });
        connect(operations, &FleetOperations::deviceResult, this, &OperationLog::addResult);
    }
    if (verifier) {
        connect(verifier, &UpgradeVerifier::verified, this,
            [this](MAC mac, UpgradeVerifier::Verdict verdict, quint32 svn) {
                addLine(mac, RemoteUpgradeFW, UpgradeVerifier::verdictText(verdict, svn),
                    verdict != UpgradeVerifier::Upgraded);
            });
    }
}

int OperationLog::addOperation(APAction action, const QList<MAC> &devices)
{
    Operation operation;
    operation.id = m_operations.size() + 1;
    operation.time = QDateTime::currentDateTime();
    operation.action = action;
    operation.devices = devices;
    m_operations.append(operation);
    emit operationAdded(operation.id);
    return operation.id;
}

int OperationLog::operationOf(MAC mac, APAction action) const
{
    for (int i = m_operations.size() - 1; i >= 0; --i) {
        const Operation &operation = m_operations.at(i);
        if (operation.action == action && operation.devices.contains(mac))
            return operation.id;
    }
    return 0;
}

OperationLog::Operation OperationLog::operation(int id) const
{
    return id >= 1 && id <= m_operations.size() ? m_operations.at(id - 1) : Operation();
}

void OperationLog::addResult(MAC mac, APAction action, ActionResult res)
{
    addLine(mac, action, resultText(res), res != Success);
}

void OperationLog::addLine(MAC mac, APAction action, const QString &text, bool failed)
{
    const int id = operationOf(mac, action);
    if (id == 0) {
        qCDebug(lcFleet) << "result of a device no operation reached, not logged";
        return;
    }
    Entry entry;
    entry.operation = id;
    entry.time = QDateTime::currentDateTime();
    entry.mac = mac;
    if (m_devices) {
        if (const QSharedPointer<AP> ap = m_devices->ap(mac)) {
            entry.name = ap->info().name;
            entry.ip = ap->info().ip;
        }
    }
    // A device that is not listed any more keeps the name and address of its earlier lines.
    if (entry.ip.isEmpty()) {
        for (int i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries.at(i).mac == mac) {
                entry.name = m_entries.at(i).name;
                entry.ip = m_entries.at(i).ip;
                break;
            }
        }
    }
    entry.action = action;
    entry.result = text;
    entry.failed = failed;
    m_entries.append(entry);
    emit entryAdded(entry);
}

QList<MAC> OperationLog::failedDevices(int operation) const
{
    QHash<MAC, bool> lastFailed;
    for (const Entry &entry : m_entries) {
        if (entry.operation == operation)
            lastFailed.insert(entry.mac, entry.failed);
    }
    QList<MAC> failed;
    for (MAC mac : this->operation(operation).devices) {
        if (lastFailed.value(mac, false) && !failed.contains(mac))
            failed.append(mac);
    }
    return failed;
}

void OperationLog::clear()
{
    m_operations.clear();
    m_entries.clear();
}

QString OperationLog::toCsv() const
{
    QString csv = QStringLiteral("Time,Operation,MAC,Name,IP,Action,Result\r\n");
    for (const Entry &entry : m_entries) {
        const QStringList fields { entry.time.toString(Qt::ISODateWithMs), QString::number(entry.operation),
            macToString(entry.mac, QStringLiteral(":"), true), entry.name, entry.ip, actionText(entry.action),
            entry.result };
        csv += CsvWriter::record(fields) + QStringLiteral("\r\n");
    }
    return csv;
}

bool OperationLog::writeCsv(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcFleet) << "[report not written]" << file.errorString();
        return false;
    }
    file.write(toCsv().toUtf8());
    return file.commit();
}

QString OperationLog::resultText(ActionResult res)
{
    switch (res) {
    case Success:
        return QObject::tr("Success");
    case PasswordError:
        return QObject::tr("Password error!");
    case Timeout:
        return QObject::tr("Operation timeout!");
    default:
        return QObject::tr("Failed (result %1)").arg(int(res));
    }
}

QString OperationLog::actionText(APAction action)
{
    switch (action) {
    case RebootSystem:
        return QObject::tr("Reboot");
    case LoadDefSettings:
        return QObject::tr("Restore");
    case RemoteUpgradeFW:
        return QObject::tr("Upgrade");
    case QuickSetting:
        return QObject::tr("Quick settings");
    case ModifyPassword:
        return QObject::tr("Password change");
    default:
        return QString::number(int(action));
    }
}

} // namespace norvex::regist
