#pragma once

#include "aptypes.h"
#include "cliarguments.h"
#include "clioutput.h"
#include "fleetoperations.h"
#include "operationtargets.h"
#include "upgradeverifier.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QSet>
#include <QTextStream>

#include <functional>

class QTimer;

namespace norvex::regist {

class AP;
class CommunicationCenter;
class DeviceList;
class FirmwareManager;
class OperationProgress;
class ScanCycle;
class WebProcess;

// One run of tavrinel-cli: picks the adapter, scans, and lists the devices or carries out the
// command on them through the fleet layer, the same way the window does (same targets, same
// refusals, same requests), then waits for every device's result and ends with the exit code.
//
//   start ─> adapter ─> password(s) ─> scan ─> identities of version-1 devices ─┬─> list
//                                                                               └─> refusals,
//      plan, confirmation, [web server] ─> send ─> results ─> [serve, wait back] ─> finished
//
// An upgrade with --wait-back ends each device with its check (UpgradeVerifier): after the
// transition period the runner scans again and prints "Upgraded to svn N", "Still on svn M" or
// "Not seen since the upgrade"; only the first counts as a success.
//
// Results go to stdout, one line per device as they arrive; messages, the plan and the progress
// line go to stderr.
class CliRunner : public QObject
{
    Q_OBJECT

public:
    enum ExitCode {
        AllSucceeded = 0,
        SomeFailed = 1,
        UsageError = 2,
        Interrupted = 130, // Ctrl+C
        // Ended by a signal: this plus the signal's number (SIGTERM 143, SIGHUP 129).
        SignalBase = 128,
    };
    // The number of the interrupt signal (Ctrl+C) on every platform.
    static constexpr int InterruptSignal = 2;

    explicit CliRunner(const CliArguments &arguments, QObject *parent = nullptr);
    ~CliRunner() override;

    // The folder beside which the firmware and the web server are looked up; the program's
    // folder unless set.
    void setApplicationDir(const QString &path) { m_applicationDir = path; }

public slots:
    void start();
    // Ctrl+C or another signal that ends the program: stops a web server this run started and
    // ends with SignalBase + signal.
    void interrupt(int signal = InterruptSignal);

signals:
    void finished(int exitCode);

private:
    struct Tracked
    {
        QSharedPointer<AP> ap;
        bool silent = false; // never answers: done when its request has left
        bool replied = false;
        bool success = false;
        bool awaitingBack = false;
        bool awaitingVerdict = false; // upgrade with --wait-back: the check after the transition
        bool done = false;
    };

    // Steps.
    void listFirmware();
    void runMonitor();
    bool chooseInterface();
    // The adapters the scan goes out of, for notes: "eth0, eth1".
    QString scanAdapterNames() const;
    bool obtainPasswordsBeforeScan();
    bool obtainManagePassword();
    void startScan();
    void showScanning();
    void endScanning();
    void onCollected();
    void awaitIdentities();
    void afterScan();
    void printDevices();
    void runOperation();
    void runDeviceAction();
    void runUpgrade();
    void runSettings();
    bool confirm(const QString &question);
    void send();
    void handleOutcome(const FleetOperations::Outcome &outcome);
    void onDeviceEnd(MAC mac, APAction action, ActionResult res);
    void onDeviceStatus(MAC mac, APStatus status);
    void onSendsFinished();
    // An upgraded device's check: back on the new firmware, on another one, or not seen.
    void onVerified(MAC mac, UpgradeVerifier::Verdict verdict, quint32 svn);
    void onUpgradeAccepted(MAC mac);
    void armVerdictDeadline();
    void checkDone();
    void keepServing();
    qint64 serveMinimumMs() const;
    void stopServing();

    // The web server, for upgrades.
    void ensureWebServer(const QStringList &fileNames, const std::function<void()> &then);

    // Output.
    void print(const QString &line);
    void note(const QString &text);
    void refuse(const QString &message, int code = SomeFailed);
    void printResult(MAC mac, const QString &result, bool failed, std::optional<int> code = std::nullopt);
    void printPlan(const QList<MAC> &macs, const QHash<MAC, QString> &extra = {});
    void redrawProgress();
    void clearProgress();
    void finish(int code);

    // Named devices that the command does not reach, each with its reason and whether that
    // counts as a failure; with --all they are only noted on stderr.
    void reportLeftOut(const QList<MAC> &reached, const std::function<std::pair<QString, bool>(MAC)> &reason);
    QString describe(MAC mac) const;
    OperationTargets targets(bool group) const;
    APAction action() const;

    CliArguments m_args;
    QString m_applicationDir;
    QTextStream m_out;
    QTextStream m_err;
    bool m_progressShown = false; // the last line on stderr is the progress or scan status
    QString m_status; // the scan status line, while a scan runs
    QTimer *m_scanStatusTimer = nullptr;
    CliOutput::ResultColumns m_columns;
    int m_progressLinesFinished = 0;
    bool m_headerPrinted = false;
    bool m_finished = false;

    QNetworkInterface m_interface;
    QStringList m_adapterNames; // named with --interface
    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmware = nullptr;
    DeviceList *m_devices = nullptr;
    ScanCycle *m_scan = nullptr;
    FleetOperations *m_operations = nullptr;
    OperationProgress *m_progress = nullptr;
    WebProcess *m_web = nullptr;
    bool m_webServerOurs = false;
    QTimer *m_waitTimer = nullptr;
    UpgradeVerifier *m_verifier = nullptr;
    QTimer *m_verdictDeadline = nullptr;
    bool m_listed = false; // the first scan is over; later ones are the upgrade checks'
    QElapsedTimer m_scanClock;

    QString m_password;
    QString m_newPassword;
    QSet<MAC> m_awaitingIdentity;
    QList<MAC> m_named; // --mac devices that are listed
    QList<MAC> m_notFound;
    QSet<MAC> m_planned; // upgrade: the devices the plan gives a file
    std::function<FleetOperations::Outcome()> m_sendStep;
    QHash<MAC, Tracked> m_tracked;
    bool m_sendsDone = false;
    bool m_failures = false;
    bool m_serving = false;
    QElapsedTimer m_sendClock; // since the requests left
    int m_reportedTransfers = 0;
};

} // namespace norvex::regist
