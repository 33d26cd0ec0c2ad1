/*
 * Keeps the session's record of device operations. Each sent operation becomes a numbered
 * Operation, and each later result, upgrade verdict, left-out notice or free text becomes an Entry
 * tied to the newest operation of that action. attach() connects the add methods to
 * FleetOperations and UpgradeVerifier signals, so lines normally arrive through those signals. A
 * line is replaced in place when a success follows a time-out or a verdict follows NotSeen.
 * entryAdded or entryChanged reports each change, and the CSV export rebuilds result texts in the
 * current language from each line's kind and code.
 */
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
        // operationSent must arrive before the results and left-out lists of that operation,
        // because those are matched to operations already in m_operations.
        connect(operations, &FleetOperations::operationSent, this,
            [this](APAction action, const QList<MAC> &devices) { addOperation(action, devices); });
        connect(operations, &FleetOperations::deviceResult, this, &OperationLog::addResult);
        connect(operations, &FleetOperations::devicesLeftOut, this, &OperationLog::addLeftOut);
    }
    if (verifier) {
        connect(verifier, &UpgradeVerifier::verified, this,
            [this](
                MAC mac, UpgradeVerifier::Verdict verdict, quint32 svn) { addVerdict(mac, verdict, svn); });
    }
}

int OperationLog::addOperation(APAction action, const QList<MAC> &devices)
{
    Operation operation;
    // The id is the operation's position plus one, so operation(id) can index the list directly.
    // This holds because operations are only appended, or all dropped by clear(), after which
    // numbering starts again at 1.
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
    // Searching newest first sends a result to the latest operation of that action that listed the
    // device, when the device was in several. The function returns 0, which is never a valid id,
    // when no operation matches.
    for (int i = m_operations.size() - 1; i >= 0; --i) {
        const Operation &operation = m_operations.at(i);
        if (operation.action == action && operation.devices.contains(mac))
            return operation.id;
    }
    return 0;
}

OperationLog::Operation OperationLog::operation(int id) const
{
    // An id outside 1..size, 0 included, gives a default Operation with id 0 and no devices.
    return id >= 1 && id <= m_operations.size() ? m_operations.at(id - 1) : Operation();
}

OperationLog::Entry OperationLog::makeEntry(int operation, MAC mac, APAction action) const
{
    Entry entry;
    entry.operation = operation;
    entry.time = QDateTime::currentDateTime();
    entry.mac = mac;
    // Name and address come from the device list at the moment the line is made, not from when the
    // operation was sent.
    if (m_devices) {
        if (const QSharedPointer<AP> ap = m_devices->ap(mac)) {
            entry.name = ap->info().name;
            entry.ip = ap->info().ip;
        }
    }
    // A device that is not listed any more keeps the name and address of its earlier lines.
    if (entry.ip.isEmpty()) {
        // The fallback searches lines of any operation, newest first. It runs whenever ip is
        // empty, so a listed device with no address also takes its earlier values.
        for (int i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries.at(i).mac == mac) {
                entry.name = m_entries.at(i).name;
                entry.ip = m_entries.at(i).ip;
                break;
            }
        }
    }
    entry.action = action;
    return entry;
}

void OperationLog::append(const Entry &entry)
{
    m_entries.append(entry);
    emit entryAdded(entry);
}

int OperationLog::lastLineOf(int operation, MAC mac) const
{
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).operation == operation && m_entries.at(i).mac == mac)
            return i;
    }
    return -1;
}

void OperationLog::replace(int index, Entry entry)
{
    // The replaced line keeps its own name and address when it has them. index must be valid:
    // callers pass only a lastLineOf result that is 0 or more.
    const Entry &old = m_entries.at(index);
    entry.name = old.name.isEmpty() ? entry.name : old.name;
    entry.ip = old.ip.isEmpty() ? entry.ip : old.ip;
    m_entries[index] = entry;
    emit entryChanged(index);
}

void OperationLog::addResult(MAC mac, APAction action, ActionResult res)
{
    const int id = operationOf(mac, action);
    // Results for a MAC that no operation of this action listed are dropped, not logged under a
    // guessed operation.
    if (id == 0) {
        qCDebug(lcFleet) << "result of a device no operation reached, not logged";
        return;
    }
    Entry entry = makeEntry(id, mac, action);
    entry.kind = Result;
    entry.code = int(res);
    entry.result = resultText(res);
    entry.failed = res != Success;
    // A success that comes after the reply wait replaces the time-out.
    const int last = lastLineOf(id, mac);
    // Only a Timeout result is overwritten. A success after any other failure, or a second
    // success, adds a new line. Example: a Timeout line at index 5, then a Success for the same
    // operation and MAC, turns index 5 into the success and emits entryChanged(5), not entryAdded.
    if (res == Success && last >= 0 && m_entries.at(last).kind == Result
        && m_entries.at(last).code == Timeout) {
        replace(last, entry);
        return;
    }
    append(entry);
}

void OperationLog::addVerdict(MAC mac, int verdict, quint32 svn)
{
    // A verdict is always matched to the newest upgrade that listed the device, whatever action
    // the verifier ran under.
    const int id = operationOf(mac, RemoteUpgradeFW);
    if (id == 0) {
        qCDebug(lcFleet) << "upgrade check of a device no upgrade reached, not logged";
        return;
    }
    Entry entry = makeEntry(id, mac, RemoteUpgradeFW);
    entry.kind = Verdict;
    entry.code = verdict;
    entry.svn = svn;
    entry.result = UpgradeVerifier::verdictText(UpgradeVerifier::Verdict(verdict), svn);
    // Every verdict other than Upgraded, NotSeen included, marks the line failed.
    entry.failed = verdict != UpgradeVerifier::Upgraded;
    const int last = lastLineOf(id, mac);
    // Only a NotSeen verdict is overwritten. A verdict after any other verdict, or after a Result
    // line, is appended.
    if (last >= 0 && m_entries.at(last).kind == Verdict
        && m_entries.at(last).code == UpgradeVerifier::NotSeen) {
        replace(last, entry);
        return;
    }
    append(entry);
}

void OperationLog::addLeftOut(APAction action, const QList<OperationTargets::LeftOut> &leftOut)
{
    int id = 0;
    // The operation is matched on action alone, not on device membership as operationOf does. If
    // no operation of that action exists yet, the whole list is dropped without a log message.
    for (int i = m_operations.size() - 1; i >= 0 && id == 0; --i) {
        if (m_operations.at(i).action == action)
            id = m_operations.at(i).id;
    }
    if (id == 0)
        return;
    for (const OperationTargets::LeftOut &device : leftOut) {
        Entry entry = makeEntry(id, device.mac, action);
        entry.kind = LeftOut;
        entry.code = int(device.reason);
        entry.result = OperationTargets::reasonText(device.reason);
        // Left-out lines are marked failed only for the problem reasons. Reasons such as
        // AlreadyLatest stay unmarked.
        entry.failed = OperationTargets::isProblem(device.reason);
        append(entry);
    }
}

void OperationLog::addLine(MAC mac, APAction action, const QString &text, bool failed)
{
    const int id = operationOf(mac, action);
    if (id == 0) {
        qCDebug(lcFleet) << "result of a device no operation reached, not logged";
        return;
    }
    // kind stays Text, so resultTextOf returns the given text unchanged.
    Entry entry = makeEntry(id, mac, action);
    entry.result = text;
    entry.failed = failed;
    append(entry);
}

QString OperationLog::resultTextOf(const Entry &entry)
{
    // Lines with a code are rebuilt from it, so exports show the language in use now. Text lines
    // return the stored string.
    switch (entry.kind) {
    case Result:
        return resultText(ActionResult(entry.code));
    case Verdict:
        return UpgradeVerifier::verdictText(UpgradeVerifier::Verdict(entry.code), entry.svn);
    case LeftOut:
        return OperationTargets::reasonText(OperationTargets::Reason(entry.code));
    case Text:
        break;
    }
    return entry.result;
}

QList<MAC> OperationLog::failedDevices(int operation) const
{
    QHash<MAC, bool> lastFailed;
    // A later line of a device overwrites its earlier flag in the hash, so the device's last line
    // decides. Example: a Success result followed by a verdict other than Upgraded leaves the
    // device failed.
    for (const Entry &entry : m_entries) {
        if (entry.operation == operation)
            lastFailed.insert(entry.mac, entry.failed);
    }
    QList<MAC> failed;
    // Walking the operation's own device list keeps its order. Devices with no line count as not
    // failed. Left-out devices are not in that list, so they never appear here, whatever their
    // reason.
    for (MAC mac : this->operation(operation).devices) {
        if (lastFailed.value(mac, false) && !failed.contains(mac))
            failed.append(mac);
    }
    return failed;
}

// No signal is emitted, and ids start again at 1.
void OperationLog::clear()
{
    m_operations.clear();
    m_entries.clear();
}

QString OperationLog::toCsv() const
{
    // Records end in CRLF, and fields are quoted through CsvWriter::record.
    QString csv = QStringLiteral("Time,Operation,MAC,Name,IP,Action,Result\r\n");
    for (const Entry &entry : m_entries) {
        const QStringList fields { entry.time.toString(Qt::ISODateWithMs), QString::number(entry.operation),
            macToString(entry.mac, QStringLiteral(":"), true), entry.name, entry.ip, actionText(entry.action),
            resultTextOf(entry) };
        csv += CsvWriter::record(fields) + QStringLiteral("\r\n");
    }
    return csv;
}

bool OperationLog::writeCsv(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(). commit()
    // returns false when a write failed, and any existing file then stays as it was.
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
        // Results without their own text show their numeric code.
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
        // Actions without a name are shown as their number.
        return QString::number(int(action));
    }
}

} // namespace norvex::regist
