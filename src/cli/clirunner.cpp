/*
 * Drives one command-line run from start to exit code. It picks the network adapters, scans for
 * devices and waits for version-1 devices to tell their firmware identity; then it either prints
 * the list or plans, confirms and sends an operation and follows each device to its end. Control
 * runs from start through chooseInterface, the password steps, startScan, onCollected,
 * awaitIdentities and afterScan, then to runOperation, one of the run* planners, confirm,
 * ensureWebServer for upgrades, send and handleOutcome. After that, device, verifier and timer
 * signals update the Tracked entries in m_tracked until checkDone sees every one done. Results go
 * to standard output; notes, plans, refusals and the progress line go to standard error, and any
 * failed result line makes the exit code SomeFailed. Every path ends in finish, which acts only
 * once: it stops the timers, the scan and a server this run started, then emits finished with the
 * code.
 */
#include "clirunner.h"

#include "ap.h"
#include "clilog.h"
#include "communicationcenter.h"
#include "devicekind.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "mac.h"
#include "monitorcommand.h"
#include "networkinterfacesmanager.h"
#include "operationprogress.h"
#include "operationrequests.h"
#include "plaintext.h"
#include "scancycle.h"
#include "secretsource.h"
#include "settingsrequest.h"
#include "terminal.h"
#include "upgradeplan.h"
#include "webprocess.h"

#include <QSettings>
#include <QTimer>

#include <climits>

namespace norvex::regist {

namespace {

// After the last QueryCsid has left, how long version-1 devices may take to tell their identity.
constexpr int IdentityGraceMs = 1500;
// How long a started web server may take to answer on its port.
constexpr int WebServerStartMs = 30000;
// How long one status or file probe of the web server may wait for an answer.
constexpr int WebServerProbeMs = 1000;
// How often a run that keeps serving asks its server for downloads in progress.
constexpr int ServeCheckMs = 500;
// Beyond a device's own reply wait, before a missing result counts as none.
constexpr int ResultSlackMs = 3000;
// Beyond the transition period, the collect period and the identity wait of a check's scan: the
// scans a check may need (one that was busy when it fell due, then its own).
constexpr int VerdictScans = 2;

// While a scan runs, the line on a terminal tells how long it still takes, once a second.
constexpr int ScanStatusMs = 1000;

// Refusal texts shared by the planning steps and by handleOutcome, so the same cause always reads
// the same.
const QString NoActionable = QStringLiteral("No actionable AP selected!");
const QString AdapterFailed = QStringLiteral("Send message failed! Please check the network adapter.");
const QString NoFirmwareFiles
    = QStringLiteral("No firmware files available for upgrade!\nPlease check correct firmware to upgrade.");

// Why a JSON-only operation (reboot, restore, settings, password) does not reach a device.
std::pair<QString, bool> jsonOperationLeftOut(const DeviceList *devices, MAC mac)
{
    // Called only for a named device that the operation does not reach; every reason here is
    // marked as a failure by its second member.
    const APInfo info = devices->ap(mac)->info();
    if (!info.jsonProtocol)
        return { QStringLiteral("Skipped: a version-1 device"), true };
    // Order matters: a device that both lags behind and only announces itself gets the announce
    // reason, not the firmware one.
    if (!devices->isLatest(mac) && !DeviceKind::answersRequests(info))
        return { QStringLiteral("Skipped: a device that only announces itself"), true };
    if (!devices->isLatest(mac))
        return { QStringLiteral("Skipped: not on the newest catalogued firmware"), true };
    // A JSON device on the newest firmware that is still left out gets the bare reason.
    return { QStringLiteral("Skipped"), true };
}

// The files an upgrade plan sends, each once.
QStringList fileNamesOf(const UpgradePlan &plan)
{
    QStringList names;
    for (const UpgradePlan::JsonRequest &request : plan.jsonRequests())
        names << request.firmware.fileName;
    for (const UpgradePlan::Version1Notice &notice : plan.version1Notices())
        names << notice.firmware.fileName;
    // Several requests or notices may name the same file; keeping each name once means the server
    // is probed once per file.
    names.removeDuplicates();
    return names;
}

} // namespace

// Results go to m_out (standard output) and everything else to m_err, so piping the output keeps
// only result data.
CliRunner::CliRunner(const CliArguments &arguments, QObject *parent)
    : QObject(parent)
    , m_args(arguments)
    , m_out(stdout)
    , m_err(stderr)
{
}

CliRunner::~CliRunner()
{
    // Does nothing unless this run started a server that is still up; after finish it has already
    // been stopped and the flag cleared.
    stopServing();
}

// ---- steps ----------------------------------------------------------------------------------

void CliRunner::start()
{
    // Listing firmware needs neither an adapter nor a scan, so it returns before either is set up.
    if (m_args.command() == CliArguments::Firmware) {
        listFirmware();
        return;
    }
    // Seconds are turned into milliseconds for every device's transition wait, e.g. 90 becomes
    // 90000; zero or less keeps the default.
    if (m_args.transitionSeconds() > 0)
        AP::setTransitionTimeMs(m_args.transitionSeconds() * 1000);
    // Each failing step has already called refuse, which finished the run, so start only has to
    // return.
    if (!chooseInterface())
        return;
    // Monitoring needs the adapter but no password and no scan.
    if (m_args.command() == CliArguments::Monitor) {
        runMonitor();
        return;
    }
    // Passwords are taken before scanning so a missing or malformed one is refused without waiting
    // out the scan.
    if (!obtainPasswordsBeforeScan())
        return;
    startScan();
}

// Runs until interrupted; only a failure to serve ends it earlier.
void CliRunner::runMonitor()
{
    auto *monitor = new MonitorCommand(m_args, m_center, m_interface.name(), this);
    if (!m_applicationDir.isEmpty())
        monitor->setApplicationDir(m_applicationDir);
    QString error;
    // Only a failed start is handled here; refuse ends the run with its message.
    if (!monitor->start(&error))
        refuse(error);
}

void CliRunner::listFirmware()
{
    FirmwareManager catalogue;
    if (!m_applicationDir.isEmpty())
        catalogue.setApplicationDir(m_applicationDir);
    // The catalogue reads its directory only on refresh, so it stays empty until this runs.
    catalogue.refresh();
    QList<FirmwareInfo> files;
    const auto all = catalogue.firmwares();
    // The catalogue groups its files in several lists; the listing shows them as one.
    for (const QList<FirmwareInfo> &list : all)
        files += list;
    print(CliOutput::firmware(files, m_args.format()));
    if (files.isEmpty())
        note(QStringLiteral("No firmware files in %1").arg(catalogue.firmwareDir().absolutePath()));
    finish(AllSucceeded);
}

bool CliRunner::chooseInterface()
{
    // Scans go out of every qualifying adapter (or of those named) unless the user keeps the
    // tool to one adapter, the same setting as the window's.
    const bool everyAdapter
        = QSettings().value(QLatin1String(CommunicationCenter::ScanEveryAdapterSettingKey), true).toBool();
    // Each named adapter is checked; the first valid one becomes the adapter multicasts leave
    // from.
    const QStringList names = m_args.interfaceNames();
    // With the setting off only one adapter can be used, so naming two or more is a usage error
    // while naming exactly one is allowed.
    if (!everyAdapter && names.size() > 1) {
        refuse(QStringLiteral("--interface names one adapter while the setting scanEveryAdapter is off"),
            UsageError);
        return false;
    }
    // Parented to the runner because the provider lambda below keeps its raw pointer and calls it
    // on every scan after this function returns.
    auto *adapters = new NetworkInterfacesManager(this);
    for (const QString &name : names) {
        const QNetworkInterface named = QNetworkInterface::interfaceFromName(name);
        if (!named.isValid()) {
            refuse(QStringLiteral("no network adapter named %1").arg(name), UsageError);
            return false;
        }
        const QNetworkInterface::InterfaceFlags flags = named.flags();
        // A named adapter must be running and able to multicast, and must not be loopback; a
        // running loopback adapter is still refused.
        if (!flags.testFlag(QNetworkInterface::CanMulticast) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack)) {
            refuse(AdapterFailed + QStringLiteral("\n(%1 is not running, or cannot multicast)").arg(name));
            return false;
        }
        // Later names only join m_adapterNames and the scan set, not the multicast interface.
        if (m_adapterNames.isEmpty())
            m_interface = named;
        m_adapterNames << name;
    }
    if (names.isEmpty()) {
        // With no names, the manager's current interface is taken, and a missing one means no
        // adapter can send.
        m_interface = adapters->currentInterface();
        if (!m_interface.isValid()) {
            refuse(AdapterFailed);
            return false;
        }
        // Two or more cards with the setting off leaves no way to tell which to use, so the user
        // must disable one or name one.
        if (!everyAdapter && adapters->interfaceCount() >= 2) {
            refuse(QStringLiteral("There are two or more network cards, please turn off and keep one.\n"
                                  "(or choose one with --interface NAME)"));
            return false;
        }
    }
    // The center is a shared instance; its settings are given before init opens the tool's UDP
    // ports.
    m_center = CommunicationCenter::instance();
    // The same user setting as the window: discovery rounds repeated within the collect period.
    m_center->setDiscoveryRepeats(
        QSettings().value(QLatin1String(CommunicationCenter::DiscoveryRepeatsSettingKey), true).toBool());
    m_center->setMulticastInterface(m_interface);
    m_center->setEveryAdapter(everyAdapter);
    // Names are captured by value, so each scan asks the manager afresh for the qualifying
    // adapters among those named.
    m_center->setAdapterProvider([adapters, names] { return adapters->qualifyingInterfaces(names); });
    if (!m_center->init()) {
        refuse(AdapterFailed + QStringLiteral("\n(the tool's UDP ports could not be opened)"));
        return false;
    }
    return true;
}

// Joins the adapters actually scanned with commas, falling back to the single chosen adapter when
// there is no center or it reports none.
QString CliRunner::scanAdapterNames() const
{
    QStringList names;
    const QList<QNetworkInterface> scanned = m_center ? m_center->scanAdapters() : QList<QNetworkInterface>();
    for (const QNetworkInterface &adapter : scanned)
        names << adapter.name();
    if (names.isEmpty())
        names << m_interface.name();
    return names.join(QStringLiteral(", "));
}

bool CliRunner::obtainManagePassword()
{
    QString error;
    // The secret comes from the password file or an environment variable; failure to get one is a
    // usage error.
    if (!SecretSource::obtain(m_args.passwordFile(), "TAVRINEL_PASSWORD",
            QStringLiteral("management password"), false, &m_password, &error)) {
        refuse(error, UsageError);
        return false;
    }
    // For a password change the old password is checked together with the new one in
    // obtainPasswordsBeforeScan instead.
    if (m_args.command() == CliArguments::Password)
        return true; // checked with the new one, as the change-password dialog does
    // An empty problem text means the password is acceptable.
    const QString problem = SettingsRequest::managePasswordError(m_password);
    if (!problem.isEmpty()) {
        refuse(problem, UsageError);
        return false;
    }
    return true;
}

// Every command but an upgrade needs the management password; an upgrade knows only after the
// scan whether it goes to any device that takes one.
bool CliRunner::obtainPasswordsBeforeScan()
{
    if (!m_args.isOperation() || m_args.command() == CliArguments::Upgrade)
        return true;
    if (!obtainManagePassword())
        return false;
    // Only a password change needs a second secret.
    if (m_args.command() != CliArguments::Password)
        return true;
    QString error;
    if (!SecretSource::obtain(m_args.newPasswordFile(), "TAVRINEL_NEW_PASSWORD",
            QStringLiteral("new management password"), true, &m_newPassword, &error)) {
        refuse(error, UsageError);
        return false;
    }
    // Both passwords are judged together; a non-empty text is refused as a usage error.
    const QString problem = SettingsRequest::passwordChangeError(m_password, m_newPassword);
    if (!problem.isEmpty()) {
        refuse(problem, UsageError);
        return false;
    }
    return true;
}

void CliRunner::startScan()
{
    m_firmware = new FirmwareManager(this);
    if (!m_applicationDir.isEmpty())
        m_firmware->setApplicationDir(m_applicationDir);
    m_devices = new DeviceList(m_center, m_firmware, this);
    // Carries the identities that version-1 devices report into the device list.
    connect(m_center, &CommunicationCenter::updateCSIDSvn, m_devices, &DeviceList::onUpdateCSIDSvn);
    m_scan = new ScanCycle(m_center, m_devices, this);
    // The collect period comes from the seconds argument, e.g. 5 gives 5000 ms.
    m_scan->setCollectIntervalMs(m_args.seconds() * 1000);
    // INT_MAX keeps the cycle from rescanning by itself; later scans happen only when an upgrade
    // check asks for one.
    m_scan->setRescanIntervalMs(INT_MAX);
    connect(m_scan, &ScanCycle::collected, this, &CliRunner::onCollected);
    if (m_args.verbose())
        note(QStringLiteral("Scanning on %1 for %2 s").arg(scanAdapterNames()).arg(m_args.seconds()));
    // Started just before the scan so both the countdown and the "listed after" figure count from
    // it.
    m_scanClock.start();
    m_scan->startScan();
    // The countdown is drawn only when standard error is a terminal; the first call shows it at
    // once instead of a second later.
    if (Terminal::isErrorTerminal()) {
        m_scanStatusTimer = new QTimer(this);
        connect(m_scanStatusTimer, &QTimer::timeout, this, &CliRunner::showScanning);
        m_scanStatusTimer->start(ScanStatusMs);
        showScanning();
    }
}

// "Scanning… 4 s" on a terminal, until the list is complete (version-1 identities included).
void CliRunner::showScanning()
{
    // Time left is rounded up to whole seconds: 5000 ms collect after 1200 ms gives 3800, and
    // (3800 + 999) / 1000 = 4, shown as "4 s"; past zero no number is shown while identities are
    // awaited.
    const qint64 leftMs = qint64(m_scan->collectIntervalMs()) - m_scanClock.elapsed();
    m_status = leftMs > 0 ? QStringLiteral("Scanning\u2026 %1 s").arg((leftMs + 999) / 1000)
                          : QStringLiteral("Scanning\u2026");
    redrawProgress();
}

void CliRunner::endScanning()
{
    if (m_scanStatusTimer) {
        m_scanStatusTimer->stop();
        // deleteLater rather than delete, since this may run from within a signal of the running
        // scan.
        m_scanStatusTimer->deleteLater();
        m_scanStatusTimer = nullptr;
    }
    // Clearing the status keeps redrawProgress from drawing the scan line again.
    m_status.clear();
    clearProgress();
}

void CliRunner::onCollected()
{
    // Each collection stops the cycle; a later scan is started only by an upgrade check.
    m_scan->stop();
    // Later scans are the upgrade checks' (rescanNow); their verdicts come from the verifier.
    if (m_listed)
        return;
    // Only the first collection leads on to the listing or the operation.
    m_listed = true;
    awaitIdentities();
}

// Version-1 devices tell their firmware identity only when asked (QueryCsid, sent while the list
// was built); an upgrade needs it and the list shows it.
void CliRunner::awaitIdentities()
{
    // Only devices without the JSON protocol have an identity to wait for.
    const auto entries = m_devices->entries();
    for (const DeviceList::Entry &entry : entries) {
        if (!entry.ap->info().jsonProtocol)
            m_awaitingIdentity.insert(entry.mac);
    }
    // With no version-1 device there is nothing to wait for.
    if (m_awaitingIdentity.isEmpty()) {
        afterScan();
        return;
    }
    // m_waitTimer is later reused for the result wait; done clears it so that reuse starts fresh.
    m_waitTimer = new QTimer(this);
    m_waitTimer->setSingleShot(true);
    auto done = [this]() {
        // The timer and the last identity may both fire; the null check makes afterScan run once.
        if (!m_waitTimer)
            return;
        m_waitTimer->deleteLater();
        m_waitTimer = nullptr;
        // Disconnecting keeps later identity changes (from check rescans) and later sendsFinished
        // signals from reaching these lambdas after the wait is over.
        disconnect(m_devices, &DeviceList::firmwareIdentityChanged, this, nullptr);
        disconnect(m_center, &CommunicationCenter::sendsFinished, this, nullptr);
        afterScan();
    };
    connect(m_waitTimer, &QTimer::timeout, this, done);
    // Each reported identity leaves the set; the last one ends the wait before the grace period
    // runs out.
    connect(m_devices, &DeviceList::firmwareIdentityChanged, this, [this, done](MAC mac) {
        m_awaitingIdentity.remove(mac);
        if (m_awaitingIdentity.isEmpty())
            done();
    });
    // The grace counts from the moment the last QueryCsid has left: at once if nothing is queued,
    // otherwise from sendsFinished, and each such signal restarts it.
    if (m_center->pendingSends() == 0)
        m_waitTimer->start(IdentityGraceMs);
    else
        connect(m_center, &CommunicationCenter::sendsFinished, this, [this]() {
            if (m_waitTimer)
                m_waitTimer->start(IdentityGraceMs);
        });
}

void CliRunner::afterScan()
{
    // The scan line is cleared before anything else is written.
    endScanning();
    // A plain scan ends here with the list and success.
    if (m_args.command() == CliArguments::Scan) {
        printDevices();
        finish(AllSucceeded);
        return;
    }
    runOperation();
}

void CliRunner::printDevices()
{
    QList<CliOutput::DeviceRow> rows;
    int json = 0, announce = 0, version1 = 0;
    const auto entries = m_devices->entries();
    for (const DeviceList::Entry &entry : entries) {
        const APInfo info = entry.ap->info();
        rows << CliOutput::deviceRow(info, m_devices->isLatest(entry.mac));
        // Each device falls into exactly one count: version-1, announce-only, or JSON that answers
        // requests.
        if (!info.jsonProtocol)
            ++version1;
        else if (!DeviceKind::answersRequests(info))
            ++announce;
        else
            ++json;
    }
    print(CliOutput::devices(rows, m_args.format()));
    // The adapter and scan diagnostics go to standard error and only with verbose output.
    if (!m_args.verbose())
        return;
    QList<QNetworkInterface> scanned = m_center->scanAdapters();
    if (scanned.isEmpty())
        scanned << m_interface;
    for (const QNetworkInterface &adapter : qAsConst(scanned)) {
        QStringList addresses;
        const auto entriesOfAdapter = adapter.addressEntries();
        for (const QNetworkAddressEntry &address : entriesOfAdapter)
            addresses << address.ip().toString();
        note(QStringLiteral("adapter: %1 (%2)").arg(adapter.name(), addresses.join(QStringLiteral(", "))));
    }
    note(QStringLiteral("listed: %1 devices (%2 json, %3 announce, %4 version-1) after %5 ms")
             .arg(rows.size())
             .arg(json)
             .arg(announce)
             .arg(version1)
             .arg(m_scanClock.elapsed()));
    note(m_center->scanDiagnostics().summary());
    // Devices still in the awaited set did not answer within the grace, e.g. 3 version-1 devices
    // with one left give "2 of 3 answered".
    if (version1 > 0)
        note(QStringLiteral("version-1 identities: %1 of %2 answered")
                 .arg(version1 - m_awaitingIdentity.size())
                 .arg(version1));
}

// Group mode hands every named device over as checked; single mode passes only the first named
// device, and none when no device was named. Built fresh on each call from the current list, so a
// send step sees the devices as they are when it runs.
OperationTargets CliRunner::targets(bool group) const
{
    OperationTargets::Selection selection;
    selection.groupMode = group;
    if (group)
        selection.checked = m_named;
    else if (!m_named.isEmpty())
        selection.formMac = m_named.first();
    return OperationTargets(m_devices, selection);
}

// Commands that are not operations map to None.
APAction CliRunner::action() const
{
    switch (m_args.command()) {
    case CliArguments::Reboot:
        return RebootSystem;
    case CliArguments::Restore:
        return LoadDefSettings;
    case CliArguments::Upgrade:
        return RemoteUpgradeFW;
    case CliArguments::Settings:
        return QuickSetting;
    case CliArguments::Password:
        return ModifyPassword;
    default:
        return None;
    }
}

void CliRunner::runOperation()
{
    // With --all every listed device is named; otherwise the given MACs are split into found and
    // not found.
    if (m_args.all()) {
        const auto entries = m_devices->entries();
        for (const DeviceList::Entry &entry : entries)
            m_named << entry.mac;
    } else {
        const auto macs = m_args.macs();
        for (MAC mac : macs) {
            if (m_devices->contains(mac))
                m_named << mac;
            else
                m_notFound << mac;
        }
    }
    QStringList ips, names;
    for (MAC mac : qAsConst(m_named)) {
        const APInfo info = m_devices->ap(mac)->info();
        ips << info.ip;
        names << info.name;
    }
    // The IPs and names of the named devices set the column widths of the result lines.
    m_columns = CliOutput::resultColumns(ips, names);
    QStringList missing;
    for (MAC mac : qAsConst(m_notFound)) {
        // Each missing MAC prints a failed result line, so the run cannot end in full success.
        printResult(mac, QStringLiteral("Not found"), true);
        missing << macToString(mac, QStringLiteral(":"), true);
    }
    // With nothing found the refusal quotes the scan, e.g. "5 s on eth0", and for named MACs lists
    // which were missing.
    if (m_named.isEmpty()) {
        const QString scan = QStringLiteral("%1 s on %2").arg(m_args.seconds()).arg(m_interface.name());
        if (m_args.all())
            refuse(QStringLiteral("The scan (%1) did not find any device.").arg(scan));
        else
            refuse(QStringLiteral("The scan (%1) did not find %2.\n(Is it on this network? --seconds N scans "
                                  "longer.)")
                       .arg(scan, missing.join(QStringLiteral(", "))));
        return;
    }

    // Settings and password changes both go to runSettings.
    switch (m_args.command()) {
    case CliArguments::Reboot:
    case CliArguments::Restore:
        runDeviceAction();
        break;
    case CliArguments::Upgrade:
        runUpgrade();
        break;
    default:
        runSettings();
        break;
    }
}

void CliRunner::runDeviceAction()
{
    const bool reboot = m_args.command() == CliArguments::Reboot;
    const OperationTargets selected = targets(true);
    const auto reason = [this](MAC mac) { return jsonOperationLeftOut(m_devices, mac); };
    // The devices the action reaches; named ones outside this list get a line with their reason.
    const QList<MAC> macs = selected.operationTargets(true);
    reportLeftOut(macs, reason);
    // Support is checked before emptiness so an all-unsupported selection gets the more specific
    // message.
    if (!selected.anySelectedSupported()) {
        refuse(QStringLiteral("The AP that is selected don't support this operation!"));
        return;
    }
    if (macs.isEmpty()) {
        refuse(NoActionable);
        return;
    }
    printPlan(macs);
    // Restore always asks in the singular; reboot picks singular or plural from the number of
    // devices.
    const QString question = !reboot ? QStringLiteral("Are you sure this device to restore the factory?")
        : macs.size() == 1           ? QStringLiteral("Are you sure to reboot the device?")
                                     : QStringLiteral("Are you sure to reboot the devices?");
    if (!confirm(question))
        return;
    // The step is kept in m_sendStep so send does the same setup for every command before running
    // it; it reads m_password and rebuilds the targets when it runs.
    m_sendStep = [this, reboot]() {
        return reboot ? m_operations->rebootSelected(targets(true), m_password)
                      : m_operations->restoreSelected(targets(true), m_password);
    };
    send();
}

void CliRunner::runUpgrade()
{
    QHash<MAC, QString> files;
    // Maps each device in the plan to "-> file (svn N)" for the plan listing.
    auto noteFiles = [&files](const UpgradePlan &plan) {
        for (const UpgradePlan::JsonRequest &request : plan.jsonRequests()) {
            for (MAC mac : request.macs)
                files.insert(mac,
                    QStringLiteral("-> %1 (svn %2)")
                        .arg(request.firmware.fileName)
                        .arg(request.firmware.svn));
        }
        for (const UpgradePlan::Version1Notice &notice : plan.version1Notices())
            files.insert(notice.mac,
                QStringLiteral("-> %1 (svn %2)").arg(notice.firmware.fileName).arg(notice.firmware.svn));
    };

    if (m_args.singleDevice()) {
        const MAC mac = m_named.first();
        const APInfo info = m_devices->ap(mac)->info();
        // The device's csid and svn are compared with the catalogue; an up-to-date device is
        // refused before any plan is built.
        if (m_devices->isLatest(info.csid, info.svn)) {
            refuse(QStringLiteral("The firmware is latest version!"));
            return;
        }
        // A JSON device enters the plan as a MAC to be asked; a version-1 device enters as its
        // info, to be notified.
        const UpgradePlan plan = info.jsonProtocol ? UpgradePlan::build(m_devices, { mac }, {})
                                                   : UpgradePlan::build(m_devices, {}, { info });
        if (plan.isEmpty()) {
            // With no file, a device that has its own upload page gets its address noted before
            // the refusal.
            if (DeviceKind::hasUploadPage(info))
                note(QStringLiteral("The device's own upload page: %1").arg(DeviceKind::uploadPageUrl(info)));
            refuse(NoFirmwareFiles);
            return;
        }
        // Only a JSON device takes the management password, so a version-1 upgrade never asks for
        // it.
        if (info.jsonProtocol && !obtainManagePassword())
            return;
        noteFiles(plan);
        // m_planned lets handleOutcome report only devices of the plan as not queued.
        m_planned = { mac };
        printPlan({ mac }, files);
        if (!confirm(QStringLiteral("Are you sure this device to update firmware?")))
            return;
        m_sendStep = [this, mac]() { return m_operations->upgrade(mac, m_password); };
        // The server is checked for every file of the plan before any device is told to download.
        ensureWebServer(fileNamesOf(plan), [this]() { send(); });
        return;
    }

    const OperationTargets selected = targets(true);
    const UpgradePlan plan
        = UpgradePlan::build(m_devices, selected.upgradeTargets(true), selected.version1UpgradeTargets());
    // Every device in a JSON request or a version-1 notice counts as reached.
    QList<MAC> reached;
    for (const UpgradePlan::JsonRequest &request : plan.jsonRequests())
        reached += request.macs;
    for (const UpgradePlan::Version1Notice &notice : plan.version1Notices())
        reached << notice.mac;
    const QList<MAC> withoutFile = plan.withoutFirmware();
    const QList<MAC> conflicts = plan.addressConflicts();
    // withoutFile and conflicts are captured by reference; reportLeftOut calls the lambda only
    // while they are alive. Reasons are tried in order: address conflict, missing file, already
    // newest (the one reason not counted as a failure), then the bare reason.
    reportLeftOut(reached, [this, &withoutFile, &conflicts](MAC mac) -> std::pair<QString, bool> {
        const APInfo info = m_devices->ap(mac)->info();
        if (conflicts.contains(mac))
            return { QStringLiteral("Skipped: address conflict: another device uses %1").arg(info.ip), true };
        if (withoutFile.contains(mac))
            return { info.csid.isEmpty() && !info.jsonProtocol
                    ? QStringLiteral("Skipped: no firmware file for it (its identity is unknown)")
                    : QStringLiteral("Skipped: no firmware file for it"),
                true };
        if (m_devices->isLatest(info.csid, info.svn))
            return { QStringLiteral("Skipped: runs the newest firmware already"), false };
        return { QStringLiteral("Skipped"), true };
    });
    // Checked after the report so every left-out device has its line before the refusal.
    if (!selected.anySelectedNeedsUpgrade()) {
        refuse(QStringLiteral("There is no selection of AP that needs to be upgraded!"));
        return;
    }
    if (plan.isEmpty()) {
        refuse(NoFirmwareFiles);
        return;
    }
    // The password is asked only when at least one JSON request goes out.
    if (!plan.jsonRequests().isEmpty() && !obtainManagePassword())
        return;
    noteFiles(plan);
    m_planned = QSet<MAC>(reached.cbegin(), reached.cend());
    printPlan(reached, files);
    if (!confirm(QStringLiteral("Are you sure the devices to update firmware?")))
        return;
    m_sendStep = [this]() { return m_operations->upgradeSelected(targets(true), m_password); };
    ensureWebServer(fileNamesOf(plan), [this]() { send(); });
}

void CliRunner::runSettings()
{
    const bool settings = m_args.command() == CliArguments::Settings;
    // Group mode unless the arguments name a single device.
    const bool group = !m_args.singleDevice();
    const OperationTargets selected = targets(group);
    const QList<MAC> macs = selected.operationTargets(group);
    reportLeftOut(macs, [this](MAC mac) { return jsonOperationLeftOut(m_devices, mac); });
    if (macs.isEmpty()) {
        refuse(NoActionable);
        return;
    }
    const QuickSettingsRequest request = SettingsRequest::build(
        m_args.settings(), m_password, group ? QString() : m_devices->ap(macs.first())->info().ip);
    // Built for both commands but used only by a password change.
    const PasswordChangeRequest change = SettingsRequest::passwordChange(m_password, m_newPassword);
    printPlan(macs);
    const QString devices = macs.size() == 1 ? QStringLiteral("device") : QStringLiteral("devices");
    const QString question = settings
        ? QStringLiteral("Are you sure to apply the settings to the %1?").arg(devices)
        : QStringLiteral("Are you sure to change the management password of the %1?").arg(devices);
    if (!confirm(question))
        return;
    // The requests are captured by value because they are locals of this function and the step is
    // kept in a member.
    m_sendStep = [this, settings, group, request, change]() {
        return settings ? m_operations->applySettings(request, group, targets(group))
                        : m_operations->changePassword(change, group, targets(group));
    };
    send();
}

bool CliRunner::confirm(const QString &question)
{
    // --yes skips the question entirely.
    if (m_args.yes())
        return true;
    // Without a terminal no answer can be read, so the question is shown and the run ends as a
    // usage error.
    if (!Terminal::isInteractive()) {
        refuse(QStringLiteral("%1\nconfirmation needed: answer on a terminal, or give --yes").arg(question),
            UsageError);
        return false;
    }
    QString answer;
    // A failed read, e.g. at end of input, counts as a refusal.
    if (!Terminal::readLine(question + QStringLiteral(" [y/N] "), true, &answer)) {
        refuse(QStringLiteral("Cancelled."));
        return false;
    }
    // Compared trimmed and in lower case, so "Y" and " yes " both agree; anything else, the empty
    // answer included, cancels.
    answer = answer.trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
        return true;
    refuse(QStringLiteral("Cancelled."));
    return false;
}

void CliRunner::send()
{
    // Once the run has finished nothing more is sent.
    if (m_finished)
        return;
    m_operations = new FleetOperations(m_devices, m_center, this);
    // Replies arriving at the center are routed to the operations that sent the requests.
    connect(m_center, &CommunicationCenter::apActionReturn, m_operations, &FleetOperations::onApActionReturn);
    m_progress = new OperationProgress(this);
    connect(m_progress, &OperationProgress::changed, this, &CliRunner::redrawProgress);
    // Only an upgrade with --wait-back gets a verifier; it is attached to the scan so its checks
    // can rescan.
    if (m_args.waitBack() && action() == RemoteUpgradeFW) {
        m_verifier = new UpgradeVerifier(m_devices, this);
        m_verifier->attach(m_operations, m_scan);
        connect(m_verifier, &UpgradeVerifier::verified, this, &CliRunner::onVerified);
        // After the verifier's own connection: its check exists when this runs.
        connect(m_operations, &FleetOperations::upgradeAccepted, this, &CliRunner::onUpgradeAccepted);
    }
    // The outcome of the stored step decides what is tracked.
    handleOutcome(m_sendStep());
}

void CliRunner::handleOutcome(const FleetOperations::Outcome &outcome)
{
    switch (outcome.status) {
    case FleetOperations::Sent:
        break;
    // Ends the run as failed without a message of its own.
    case FleetOperations::NotListed:
        finish(SomeFailed);
        return;
    case FleetOperations::NothingToSend:
        refuse(NoActionable);
        return;
    case FleetOperations::AlreadyLatest:
        refuse(QStringLiteral("The firmware is latest version!"));
        return;
    case FleetOperations::NoFirmware:
        refuse(NoFirmwareFiles);
        return;
    case FleetOperations::SendFailed:
        refuse(AdapterFailed);
        return;
    case FleetOperations::NotServing: // no server check is set: ensureWebServer made sure of it
        refuse(WebProcess::notServingMessage());
        return;
    }
    // Devices without a file were reported with the plan; these are the ones whose request could
    // not be queued.
    for (MAC mac : outcome.leftOut) {
        if (m_planned.contains(mac))
            printResult(mac, QStringLiteral("Not sent: the request could not be queued"), true);
    }
    // Connected before tracking begins; if nothing is queued the call below stands in for the
    // signal.
    connect(m_center, &CommunicationCenter::sendsFinished, this, &CliRunner::onSendsFinished);
    for (MAC mac : outcome.devices) {
        Tracked tracked;
        tracked.ap = m_devices->ap(mac);
        // A device no longer in the list is not tracked.
        if (!tracked.ap)
            continue;
        // A device that does not answer requests is ended by onSendsFinished rather than by a
        // reply.
        tracked.silent = !DeviceKind::answersRequests(tracked.ap->info());
        m_tracked.insert(mac, tracked);
        m_progress->add(mac, action());
        // Each tracked device reports its result through endAction and its return to Idle through
        // statusChanged.
        connect(tracked.ap.data(), &AP::endAction, this, &CliRunner::onDeviceEnd);
        connect(tracked.ap.data(), &AP::statusChanged, this,
            [this, mac](APStatus status) { onDeviceStatus(mac, status); });
    }
    qCDebug(lcCli) << "sent to" << outcome.devices.size() << "devices in" << outcome.requests << "requests";
    if (m_args.verbose())
        note(QStringLiteral("Sent to %1 devices (%2 requests); waiting for their replies.")
                 .arg(outcome.devices.size())
                 .arg(outcome.requests));
    // Sends may already be over, in which case no signal would come.
    if (m_center->pendingSends() == 0)
        onSendsFinished();
}

void CliRunner::onDeviceEnd(MAC mac, APAction, ActionResult res)
{
    const auto it = m_tracked.find(mac);
    // Only the first result of a device counts; later ones and those for untracked devices are
    // ignored.
    if (it == m_tracked.end() || it->replied || it->done)
        return;
    it->replied = true;
    // Only Success counts as success; the numeric result is printed as the code.
    it->success = res == Success;
    printResult(mac, CliOutput::actionResultText(res), !it->success, int(res));
    // A success starts the transition right after this signal.
    if (it->success && it->awaitingVerdict) {
        // Ends with the check.
    } else if (it->success && m_args.waitBack() && DeviceKind::hasTransition(this->action())) {
        it->awaitingBack = true;
    } else {
        it->done = true;
        m_progress->finish(mac, it->success);
    }
    checkDone();
}

void CliRunner::onDeviceStatus(MAC mac, APStatus status)
{
    const auto it = m_tracked.find(mac);
    // Only a device waiting to come back and now Idle is ended here.
    if (it == m_tracked.end() || !it->awaitingBack || status != Idle)
        return;
    it->awaitingBack = false;
    it->done = true;
    printResult(mac, QStringLiteral("Transition period over"), false);
    m_progress->finish(mac, true);
    checkDone();
}

void CliRunner::onSendsFinished()
{
    // Runs once; later sendsFinished signals are ignored.
    if (m_sendsDone)
        return;
    m_sendsDone = true;
    // Silent devices not yet done are counted as successes once their request has left.
    for (auto it = m_tracked.begin(); it != m_tracked.end(); ++it) {
        if (!it->silent || it->done)
            continue;
        // Such a device never answers: its part ends with the request.
        it->replied = true;
        it->success = true;
        printResult(it.key(), QStringLiteral("Sent (this device does not answer)"), false);
        if (it->awaitingVerdict) {
            // Ends with the check.
        } else if (m_args.waitBack() && DeviceKind::hasTransition(action()) && !it->ap->isStable()) {
            it->awaitingBack = true;
        } else {
            it->done = true;
            m_progress->finish(it.key(), true);
        }
    }
    // A device's own reply wait ends every wait; this is only the last resort.
    m_waitTimer = new QTimer(this);
    // The identity wait cleared m_waitTimer, so this is a fresh timer for the results.
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, [this]() {
        for (auto it = m_tracked.begin(); it != m_tracked.end(); ++it) {
            // Devices that replied but still wait for their return or verdict are left to those
            // waits; only those with no reply are failed.
            if (it->replied)
                continue;
            it->replied = true;
            it->done = true;
            printResult(it.key(), QStringLiteral("No result"), true);
            m_progress->finish(it.key(), false);
        }
        checkDone();
    });
    // E.g. a reply timeout plus the 3000 ms slack.
    m_waitTimer->start(AP::replyTimeoutMs() + ResultSlackMs);
    // The serve minimum in keepServing is counted from here, when the requests have left.
    m_sendClock.start();
    checkDone();
}

// The device accepted its upgrade (before or after its result line): it now ends with its check,
// which falls due a transition period later. A device without one ends with its transition.
void CliRunner::onUpgradeAccepted(MAC mac)
{
    const auto it = m_tracked.find(mac);
    // Ignored unless the verifier holds a pending check for this device.
    if (it == m_tracked.end() || it->done || !m_verifier->isPending(mac))
        return;
    it->awaitingVerdict = true;
    it->awaitingBack = false;
    // Each acceptance re-arms the deadline, so it counts from the last one.
    armVerdictDeadline();
}

// The last resort for checks that never settle (a version-1 device listed again whose firmware
// number does not arrive): measured from the last accepted upgrade.
void CliRunner::armVerdictDeadline()
{
    // The timer is made once and reused by later acceptances.
    if (!m_verdictDeadline) {
        m_verdictDeadline = new QTimer(this);
        m_verdictDeadline->setSingleShot(true);
        connect(m_verdictDeadline, &QTimer::timeout, this, [this]() {
            for (auto it = m_tracked.begin(); it != m_tracked.end(); ++it) {
                if (!it->awaitingVerdict)
                    continue;
                it->awaitingVerdict = false;
                it->done = true;
                printResult(it.key(), QStringLiteral("No verdict: its firmware number did not arrive"), true);
                m_progress->finish(it.key(), false);
            }
            checkDone();
        });
    }
    // E.g. a 60000 ms transition with a 5000 ms collect: 60000 + 2 × (5000 + 1500) + 3000 = 76000
    // ms.
    const qint64 ms = AP::transitionTimeMs()
        + VerdictScans * (qint64(m_scan->collectIntervalMs()) + IdentityGraceMs) + ResultSlackMs;
    // Clamped because QTimer takes an int interval.
    m_verdictDeadline->start(int(qMin<qint64>(ms, INT_MAX)));
}

void CliRunner::onVerified(MAC mac, UpgradeVerifier::Verdict verdict, quint32 svn)
{
    const auto it = m_tracked.find(mac);
    // A Pending verdict is not final, and devices not waiting for one are ignored.
    if (it == m_tracked.end() || !it->awaitingVerdict || verdict == UpgradeVerifier::Pending)
        return;
    it->awaitingVerdict = false;
    it->awaitingBack = false;
    it->done = true;
    // Only Upgraded is a success; any other verdict prints as a failure with its text and the svn.
    const bool upgraded = verdict == UpgradeVerifier::Upgraded;
    printResult(mac, UpgradeVerifier::verdictText(verdict, svn), !upgraded);
    m_progress->finish(mac, upgraded);
    checkDone();
}

void CliRunner::checkDone()
{
    // Nothing ends before the sends are over; with no tracked device the run ends as soon as they
    // are.
    if (m_finished || !m_sendsDone)
        return;
    for (const Tracked &tracked : qAsConst(m_tracked)) {
        if (!tracked.done)
            return;
    }
    // While serving, the serving timer ends the run.
    if (m_serving)
        return; // the serving watch ends the run
    // A server this run started stays up for the downloads; one that was already running is left
    // to itself and the run ends now.
    if (m_webServerOurs && action() == RemoteUpgradeFW) {
        keepServing();
        return;
    }
    finish(m_failures ? SomeFailed : AllSucceeded);
}

// The server this run started stays up for --serve-seconds after the requests left (version-1
// devices download after acknowledging, and a device may begin late), and after that for as
// long as a download is in progress. With --wait-back every device has come back (or not) by
// now, so only downloads still in progress count.
void CliRunner::keepServing()
{
    m_serving = true;
    // Time still owed, e.g. 30 serve seconds with 12000 ms elapsed leaves 18000 ms, shown as "18
    // s".
    const qint64 minimumMs = serveMinimumMs() - m_sendClock.elapsed();
    if (minimumMs > 0)
        note(QStringLiteral("Serving the firmware for at least %1 s more, and while downloads are in progress "
                            "(--serve-seconds)")
                 .arg((minimumMs + 999) / 1000));
    auto *timer = new QTimer(this);
    timer->setInterval(ServeCheckMs);
    connect(timer, &QTimer::timeout, this, [this, timer]() {
        const bool minimumOver = m_sendClock.elapsed() >= serveMinimumMs();
        // Asked only once the minimum is over: until then the server stays anyway.
        if (!minimumOver)
            return;
        // Downloads count only if the server answers as this user's own; any other answer counts
        // as none and the run ends.
        const WebServerStatus status = m_web->status(ServeCheckMs);
        const int transfers = status.answer == WebServerStatus::Own ? status.transfers : 0;
        if (transfers > 0) {
            if (transfers != m_reportedTransfers)
                note(QStringLiteral("Waiting for %1 firmware download(s) to end").arg(transfers));
            // The note is written only when the number of downloads changes.
            m_reportedTransfers = transfers;
            return;
        }
        timer->stop();
        // Cleared before finish, which stops the server through stopServing.
        m_serving = false;
        finish(m_failures ? SomeFailed : AllSucceeded);
    });
    timer->start();
}

qint64 CliRunner::serveMinimumMs() const
{
    // With --wait-back there is no minimum; otherwise the seconds in 64-bit milliseconds.
    return m_args.waitBack() ? 0 : qint64(m_args.serveSeconds()) * 1000;
}

void CliRunner::interrupt(int signal)
{
    if (m_finished)
        return;
    // The progress line is wiped so the message starts on a clean line.
    clearProgress();
    m_err << (signal == InterruptSignal ? "Interrupted." : "Terminated by a signal.") << Qt::endl;
    // Any tracked device not done means requests may already be under way on the devices.
    bool pending = false;
    for (const Tracked &tracked : qAsConst(m_tracked))
        pending = pending || !tracked.done;
    if (pending)
        m_err << "Requests that have been sent may still be carried out by the devices." << Qt::endl;
    finish(SignalBase + signal);
}

// ---- web server -----------------------------------------------------------------------------

// Before any device is told to download: a server that already answers (the window's) is used
// as it is; otherwise this run starts one (WebProcess::ensureServing) and stops it at the end.
// Either way it must hand out every file of the plan.
void CliRunner::ensureWebServer(const QStringList &fileNames, const std::function<void()> &then)
{
    // m_web stays on the runner so the serving watch and stopServing can reach it later.
    m_web = new WebProcess(this);
    if (!m_applicationDir.isEmpty())
        m_web->setApplicationDir(m_applicationDir);
    // The first file of the plan, or an empty name when there is none, is what the start waits
    // for.
    const QString first = fileNames.value(0);
    // Only this user's own server is ever named to the devices: another program on the port
    // (another user's, say) could hand them anything.
    const WebServerStatus running = m_web->status(WebServerProbeMs);
    // A server on the port that is not this user's own ends the run.
    if (running.answer == WebServerStatus::Foreign) {
        refuse(WebProcess::readinessMessage(WebProcess::ForeignServer));
        return;
    }
    if (running.answer == WebServerStatus::Own) {
        note(QStringLiteral("Using the firmware web server that already runs on port %1.")
                 .arg(WebProcess::port));
    } else {
        // Marked as ours before starting, so a failed start is still stopped by finish.
        m_webServerOurs = true;
        if (m_args.verbose())
            note(QStringLiteral("Starting the firmware web server in %1").arg(m_web->webServerDir()));
        const WebProcess::Readiness readiness = m_web->ensureServing(WebServerStartMs, first);
        if (readiness != WebProcess::Ready) {
            refuse(WebProcess::readinessMessage(readiness, first));
            return;
        }
    }
    // Every file, the first included, must be served before any device is told to fetch it.
    for (const QString &name : fileNames) {
        if (!m_web->isServing(WebServerProbeMs, name)) {
            refuse(WebProcess::readinessMessage(WebProcess::FileMissing, name));
            return;
        }
    }
    // Runs only after every check has passed.
    then();
}

void CliRunner::stopServing()
{
    if (!m_web || !m_webServerOurs)
        return;
    // Cleared first, so a second call, e.g. from the destructor after finish, does nothing.
    m_webServerOurs = false;
    if (m_args.verbose())
        note(QStringLiteral("Stopping the firmware web server."));
    m_web->stopServer();
}

// ---- output ---------------------------------------------------------------------------------

QString CliRunner::describe(MAC mac) const
{
    // MAC, then IP and name when the device is known, joined by two spaces; m_devices is null
    // before a scan.
    QStringList parts { macToString(mac, QStringLiteral(":"), true) };
    if (const QSharedPointer<AP> ap = m_devices ? m_devices->ap(mac) : QSharedPointer<AP>()) {
        const APInfo info = ap->info();
        parts << info.ip;
        if (!info.name.isEmpty())
            parts << info.name;
    }
    return PlainText::sanitized(parts.join(QStringLiteral("  ")));
}

void CliRunner::reportLeftOut(
    const QList<MAC> &reached, const std::function<std::pair<QString, bool>(MAC)> &reason)
{
    for (MAC mac : qAsConst(m_named)) {
        if (reached.contains(mac))
            continue;
        const auto why = reason(mac);
        // With --all a left-out device is only a note and not a failure; with named MACs it gets a
        // result line whose flag decides failure.
        if (m_args.all())
            note(QStringLiteral("not included: %1: %2").arg(describe(mac), why.first));
        else
            printResult(mac, why.first, why.second);
    }
}

void CliRunner::printPlan(const QList<MAC> &macs, const QHash<MAC, QString> &extra)
{
    // With --yes and without verbose output there is no question, so the plan is not shown.
    if (m_args.yes() && !m_args.verbose())
        return;
    // E.g. two devices give "<command name>: 2 devices".
    m_err << QStringLiteral("%1: %2 %3")
                 .arg(m_args.commandName())
                 .arg(macs.size())
                 .arg(macs.size() == 1 ? QStringLiteral("device") : QStringLiteral("devices"))
          << Qt::endl;
    for (MAC mac : macs) {
        QString line = QStringLiteral("  ") + describe(mac);
        if (extra.contains(mac))
            line += QStringLiteral("  ") + PlainText::sanitized(extra.value(mac));
        m_err << line << Qt::endl;
    }
}

void CliRunner::printResult(MAC mac, const QString &result, bool failed, std::optional<int> code)
{
    // Failures accumulate; one failed line keeps the run from ending in full success.
    m_failures = m_failures || failed;
    CliOutput::DeviceResult line;
    line.mac = macToString(mac, QStringLiteral(":"), true);
    QSharedPointer<AP> ap = m_devices ? m_devices->ap(mac) : QSharedPointer<AP>();
    // A device that a later scan no longer lists is named as it was.
    if (!ap)
        ap = m_tracked.value(mac).ap;
    if (ap) {
        const APInfo info = ap->info();
        line.ip = info.ip;
        line.name = info.name;
    }
    line.action = m_args.commandName();
    line.result = result;
    line.code = code;
    line.failed = failed;
    // The progress line is cleared before the result and redrawn after it, so the two never share
    // a line.
    clearProgress();
    // The header comes once, before the first result, and is empty for formats that have none.
    if (!m_headerPrinted) {
        m_headerPrinted = true;
        const QString header = CliOutput::resultHeader(m_args.format());
        if (!header.isEmpty())
            print(header + QLatin1Char('\n'));
    }
    print(CliOutput::resultLine(line, m_args.format(), m_columns) + QLatin1Char('\n'));
    redrawProgress();
}

void CliRunner::print(const QString &text)
{
    // Flushed at once so each result appears as it comes, even when piped.
    m_out << text;
    m_out.flush();
}

void CliRunner::note(const QString &text)
{
    clearProgress();
    m_err << text << Qt::endl;
    redrawProgress();
}

void CliRunner::refuse(const QString &message, int code)
{
    clearProgress();
    m_err << message << Qt::endl;
    // Every refusal ends the run.
    finish(code);
}

void CliRunner::redrawProgress()
{
    if (m_finished)
        return;
    // Before an operation only the scan status is drawn, and only on a terminal.
    if (!m_progress) {
        if (!m_status.isEmpty() && Terminal::isErrorTerminal()) {
            // Carriage return then the ANSI erase-line sequence overwrite the previous line in
            // place.
            m_err << "\r\033[K" << m_status;
            m_err.flush();
            m_progressShown = true;
        }
        return;
    }
    const QString text = m_progress->text();
    if (text.isEmpty())
        return;
    if (Terminal::isErrorTerminal()) {
        // A terminal shows only the first line of the progress text.
        m_err << "\r\033[K" << text.section(QLatin1Char('\n'), 0, 0);
        m_err.flush();
        m_progressShown = true;
        return;
    }
    // Not a terminal: a line each time a device has finished.
    const int finished = m_progress->overall().finished();
    if (finished > m_progressLinesFinished) {
        m_progressLinesFinished = finished;
        m_err << text << Qt::endl;
    }
}

void CliRunner::clearProgress()
{
    if (!m_progressShown)
        return;
    // Erases the line the progress was drawn on, so the next text starts at its beginning.
    m_err << "\r\033[K";
    m_err.flush();
    m_progressShown = false;
}

void CliRunner::finish(int code)
{
    // Runs once; later calls, e.g. a refusal after an interrupt, change nothing.
    if (m_finished)
        return;
    // The last state of the progress line stays on screen.
    if (m_progressShown) {
        m_err << Qt::endl;
        m_progressShown = false;
    }
    m_finished = true;
    // Every timer is stopped so none fires after the run has ended.
    if (m_scanStatusTimer)
        m_scanStatusTimer->stop();
    if (m_waitTimer)
        m_waitTimer->stop();
    if (m_verdictDeadline)
        m_verdictDeadline->stop();
    if (m_scan)
        m_scan->stop();
    stopServing();
    m_out.flush();
    m_err.flush();
    emit finished(code);
}

} // namespace norvex::regist
