#pragma once

#include "aptypes.h"
#include "operationtargets.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace norvex::regist {

class DeviceList;
class FleetOperations;
class UpgradeVerifier;

// What every operation of the session did, device by device: when, to which device (MAC, name
// and address as listed at that moment), which action, and how it ended. An upgrade's check
// (UpgradeVerifier) adds one more line per device. Kept for the session; written out as CSV.
class OperationLog : public QObject
{
    Q_OBJECT

public:
    // What a line tells, so that its text can be given in the language of the moment.
    enum Kind {
        Text, // a text of its own (result)
        Result, // a device's result; code is the ActionResult
        Verdict, // an upgrade check; code is the UpgradeVerifier::Verdict, svn its number
        LeftOut, // the operation left the device out; code is the OperationTargets::Reason
    };

    struct Entry
    {
        int operation = 0; // 1, 2, ... in the order the operations were sent
        QDateTime time;
        MAC mac = InvalidMac;
        QString name;
        QString ip;
        APAction action = None;
        QString result; // the text the user reads, in the language of the moment it was added
        bool failed = false; // refused, timed out, or an upgrade that did not take
        Kind kind = Text;
        int code = 0;
        quint32 svn = 0;
    };

    struct Operation
    {
        int id = 0;
        QDateTime time;
        APAction action = None;
        QList<MAC> devices;
    };

    // devices is not owned and must outlive the log; it names the devices of each line.
    explicit OperationLog(const DeviceList *devices, QObject *parent = nullptr);
    ~OperationLog() override;

    // Follows the operations' requests and results, and the upgrade checks (either may be null).
    void attach(FleetOperations *operations, UpgradeVerifier *verifier);

    // An operation was sent to devices; returns its id.
    int addOperation(APAction action, const QList<MAC> &devices);
    // A device's result for the newest operation of action that reached it. Results of
    // devices no such operation reached are ignored.
    void addResult(MAC mac, APAction action, ActionResult res);
    // A line of the newest operation of action that reached mac, with a text of its own.
    void addLine(MAC mac, APAction action, const QString &text, bool failed);
    // The candidates the newest operation of action left out, one line each with the reason.
    void addLeftOut(APAction action, const QList<OperationTargets::LeftOut> &leftOut);
    // An upgrade check's verdict for mac. A verdict that follows "Not seen since the upgrade"
    // replaces it.
    void addVerdict(MAC mac, int verdict, quint32 svn);

    // The result column of a line in the current language.
    static QString resultTextOf(const Entry &entry);

    QList<Entry> entries() const { return m_entries; }
    QList<Operation> operations() const { return m_operations; }
    Operation operation(int id) const;
    // The devices of the operation whose last line is a failure, in the operation's order.
    QList<MAC> failedDevices(int operation) const;
    void clear();

    // The lines as CSV (CsvWriter), their texts in the current language: a header line, then
    // one line per entry.
    QString toCsv() const;
    // Writes toCsv() in UTF-8; false when the file cannot be written.
    bool writeCsv(const QString &path) const;

    // "Success", "Password error!", "Operation timeout!" or "Failed (result N)".
    static QString resultText(ActionResult res);
    // "Reboot", "Restore", "Upgrade", "Quick settings", "Password change".
    static QString actionText(APAction action);

signals:
    void entryAdded(const norvex::regist::OperationLog::Entry &entry);
    // A line was replaced (a late success over a time-out, a revised upgrade check).
    void entryChanged(int index);
    void operationAdded(int id);

private:
    int operationOf(MAC mac, APAction action) const;
    Entry makeEntry(int operation, MAC mac, APAction action) const;
    void append(const Entry &entry);
    // The index of mac's last line in operation, or -1.
    int lastLineOf(int operation, MAC mac) const;
    void replace(int index, Entry entry);

    const DeviceList *m_devices;
    QList<Operation> m_operations;
    QList<Entry> m_entries;
};

} // namespace norvex::regist
