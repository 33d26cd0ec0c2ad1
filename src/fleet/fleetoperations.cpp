/*
 * Sends reboot, restore, upgrade, quick-setting and password-change requests through the
 * communication center and follows each targeted device until it has a result. An operation opens
 * a Run, queues its request or requests, calls begin for each device to record an InFlight entry
 * keyed by MAC and indexed by request id, then seals the Run. When the center reports a request
 * written, answering devices start their reply wait and silent ones finish at once. Replies, AP
 * end-of-action signals and the return to Idle then retire entries, feed report and close the Run
 * once every device has a result. Closing emits the batch summary and, for a password change
 * nobody took, rolls the records back.
 */
#include "fleetoperations.h"

#include "ap.h"
#include "communicationcenter.h"
#include "devicekind.h"
#include "devicelist.h"
#include "fleetlog.h"
#include "jsoncodec.h"
#include "managepassword.h"
#include "operationlog.h"
#include "operationprogress.h"
#include "operationrequests.h"
#include "upgradeplan.h"
#include "version1codec.h"

#include <QHostAddress>
#include <QStringList>

namespace norvex::regist {

namespace {

// A device whose kind does not answer requests is treated as done once its request has left; see
// onRequestWritten.
bool isSilent(const QSharedPointer<AP> &ap)
{
    return !DeviceKind::answersRequests(ap->info());
}

} // namespace

// Without a center, no request is ever queued, so every queue call returns 0 and operations report
// SendFailed.
FleetOperations::FleetOperations(DeviceList *devices, CommunicationCenter *center, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_center(center)
    , m_progress(new OperationProgress(this))
{
    // Registering the summary under its full name lets batchFinished travel through queued
    // connections, which need a known metatype.
    qRegisterMetaType<FleetOperations::BatchSummary>("norvex::regist::FleetOperations::BatchSummary");
    if (m_center)
        connect(m_center, &CommunicationCenter::requestWritten, this, &FleetOperations::onRequestWritten);
}

FleetOperations::~FleetOperations() = default;

// Returns the center's id for the queued request, or 0 when there is no center or it refused the
// request; callers read 0 as SendFailed.
quint64 FleetOperations::queueJson(const QJsonObject &request)
{
    quint64 id = 0;
    if (!m_center || !m_center->sendJson(request, &id))
        return 0;
    return id;
}

// Same contract as queueJson, for a version-1 UpgradeNotify command to one address.
quint64 FleetOperations::queueNotice(const QString &address, const QString &text)
{
    quint64 id = 0;
    if (!m_center || !m_center->sendCommand(QHostAddress(address), Version1Codec::UpgradeNotify, text, &id))
        return 0;
    return id;
}

// The action is started on the AP first. An answering device that did not take it (pending another
// action or not awaiting a write) stays untracked while its request still goes. Silent devices are
// tracked whatever the AP reports.
bool FleetOperations::begin(quint64 requestId, MAC mac, APAction action, const QString &oldPassword)
{
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return false;
    const bool silent = isSilent(ap);
    // WaitFromWrite holds the device's reply timer until onRequestWritten calls startReplyWait.
    ap->startAction(action, AP::WaitFromWrite);
    if (!silent && (ap->pendingAction() != action || !ap->isAwaitingWrite())) {
        qCDebug(lcFleet) << "device busy, request not tracked" << int(action);
        return false;
    }
    InFlight flight;
    flight.ap = ap;
    flight.action = action;
    flight.requestId = requestId;
    flight.silent = silent;
    // Only a password change can roll back a record's password, and onDeviceEndAction does so only
    // on PasswordError.
    flight.restorePassword = action == ModifyPassword;
    flight.oldPassword = oldPassword;
    flight.run = m_currentRun;
    const auto run = m_runs.find(m_currentRun);
    // A notice is wanted only for a single-device, non-quiet Run on an answering device; with no
    // Run open (m_currentRun 0), notify stays false.
    flight.notify = run != m_runs.end() && !run->batch && !run->quiet && !silent;
    if (run != m_runs.end() && !run->devices.contains(mac))
        run->devices.append(mac);
    // A new attempt supersedes an earlier time-out, so a late success belonging to that earlier
    // attempt is no longer counted.
    m_timedOut.remove(mac);
    m_inFlight.insert(mac, flight);
    // Several devices can share one request id, since a batch queues one JSON request for all its
    // targets.
    m_requests[requestId].append(mac);
    // UniqueConnection keeps repeated operations on the same AP from connecting these slots twice.
    connect(ap.data(), &AP::endAction, this, &FleetOperations::onDeviceEndAction, Qt::UniqueConnection);
    connect(
        ap.data(), &AP::statusChanged, this, &FleetOperations::onDeviceStatusChanged, Qt::UniqueConnection);
    m_progress->add(mac, action);
    return true;
}

// The id's device list is erased before the loop, so a second call for the same id does nothing.
void FleetOperations::onRequestWritten(quint64 requestId, bool complete)
{
    const auto request = m_requests.find(requestId);
    if (request == m_requests.end())
        return;
    const QList<MAC> macs = request.value();
    m_requests.erase(request);
    if (!complete)
        qCWarning(lcFleet) << "request not sent completely:" << macs.size() << "devices wait for a time-out";
    for (MAC mac : macs) {
        const auto it = m_inFlight.find(mac);
        // A device begun again under a newer request keeps that newer entry; the older request no
        // longer speaks for it.
        if (it == m_inFlight.end() || it->requestId != requestId)
            continue;
        if (it->silent) {
            // It will not answer: its part ends with the request.
            const APAction action = it->action;
            // A silent upgrade counts as accepted once its notice has left, so the device list
            // learns the coming identity now.
            if (action == RemoteUpgradeFW && complete)
                takeUpgradeIdentity(mac);
            // After a complete write, a silent device whose AP is not stable stays tracked in
            // transition until it reports Idle; otherwise its entry ends here.
            finishOrAwaitReturn(mac, complete, complete && !it->ap->isStable());
            // Silent devices report Success when the request left completely and Timeout when it
            // did not.
            report(mac, action, complete ? Success : Timeout);
            continue;
        }
        // A lost request shows as the device's time-out.
        it->ap->startReplyWait();
    }
}

// For a tracked device, this settles its entry. For an untracked one, it only accepts a Success
// that follows a recorded time-out of the same action from the same AP object.
void FleetOperations::onDeviceEndAction(MAC mac, APAction action, ActionResult res)
{
    const auto it = m_inFlight.find(mac);
    if (it == m_inFlight.end()) {
        // A success after the reply wait ran out: the device did it after all.
        const auto late = m_timedOut.find(mac);
        if (late == m_timedOut.end() || late->ap.data() != sender() || late->action != action
            || res != Success)
            return;
        InFlight flight = late.value();
        m_timedOut.erase(late);
        qCDebug(lcFleet) << "late success replaces a time-out" << int(action);
        const bool transition = DeviceKind::hasTransition(action);
        // While the Run is open, its new password applies; after closeRun, m_lateNewPasswords
        // holds it, and without either the record keeps its current password.
        if (action == ModifyPassword && m_runs.contains(flight.run))
            flight.ap->setPassword(m_runs.value(flight.run).newPassword);
        else if (action == ModifyPassword)
            flight.ap->setPassword(m_lateNewPasswords.value(mac, flight.ap->info().password));
        m_progress->revise(mac, action, transition);
        // Re-inserting the entry in transition lets onDeviceStatusChanged finish it once the
        // device is back to Idle.
        if (transition) {
            flight.inTransition = true;
            m_inFlight.insert(mac, flight);
        }
        report(mac, action, Success);
        return;
    }
    // Signals from another AP object under the same MAC are ignored. A device already in
    // transition ends only through status Idle.
    if (it->ap.data() != sender() || it->inTransition)
        return;
    // The record goes back to the password it had when begin was called, since the device refused
    // the new one.
    if (it->restorePassword && res == PasswordError)
        it->ap->setPassword(it->oldPassword);
    // A refused upgrade will not change the firmware; after a time-out a late success may still come.
    if (res != Success && res != Timeout)
        m_upgradeIdentity.remove(mac);
    // The copy keeps run and notify, so a late success can still be counted in its Run and get its
    // notice.
    if (res == Timeout)
        m_timedOut.insert(mac, it.value());
    // The device enters its transition right after this signal (or is in one already).
    finishOrAwaitReturn(mac, res == Success, res == Success && DeviceKind::hasTransition(action));
    report(mac, action, res);
}

// Run numbers start at 1 and only grow, so 0 means no Run is open; begin attaches devices to
// m_currentRun.
int FleetOperations::openRun(APAction action, bool batch, bool quiet)
{
    Run run;
    run.action = action;
    run.batch = batch;
    run.quiet = quiet;
    m_currentRun = m_nextRun++;
    m_runs.insert(m_currentRun, run);
    return m_currentRun;
}

// Must follow all begin calls of an operation; afterwards, begin attaches devices to no Run.
void FleetOperations::sealRun()
{
    // Nothing was begun (every device busy, or nothing sent): no result will come for it.
    const auto run = m_runs.find(m_currentRun);
    if (run != m_runs.end() && run->devices.isEmpty())
        m_runs.erase(run);
    m_currentRun = 0;
}

// Emits the result, then records it in the first Run of this action that lists the device and has
// no result for it yet. A Run that already has one only upgrades a Timeout there to Success.
void FleetOperations::report(MAC mac, APAction action, ActionResult res)
{
    emit deviceResult(mac, action, res);
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        Run &run = it.value();
        if (run.action != action || !run.devices.contains(mac))
            continue;
        // A late success replaces the time-out of a batch that is still under way.
        if (run.results.contains(mac)) {
            if (res == Success && run.results.value(mac) == Timeout)
                run.results.insert(mac, res);
            continue;
        }
        run.results.insert(mac, res);
        // Example: a batch of 3 closes when its third distinct device reports, whatever the
        // results; a later success then reaches only deviceResult.
        if (run.results.size() == run.devices.size()) {
            const int id = it.key();
            // closeRun removes the Run from m_runs; the loop returns right after, so the removed
            // entry is not iterated further.
            closeRun(id);
        }
        return;
    }
}

// Example: 4 devices with 3 Success and 1 PasswordError give total 4, succeeded 3 and failures
// {PasswordError: 1}.
void FleetOperations::closeRun(int id)
{
    const Run run = m_runs.take(id);
    BatchSummary summary;
    summary.action = run.action;
    summary.total = run.devices.size();
    for (auto it = run.results.cbegin(); it != run.results.cend(); ++it) {
        if (it.value() == Success)
            ++summary.succeeded;
        else
            ++summary.failures[int(it.value())];
    }
    // Only when every device failed; a single success leaves all records on the new password.
    if (run.action == ModifyPassword && summary.succeeded == 0 && summary.total > 0) {
        // Nobody took the new password: the records keep the one each had before.
        int restored = 0;
        for (auto it = run.passwordsBefore.cbegin(); it != run.passwordsBefore.cend(); ++it) {
            const QSharedPointer<AP> ap = m_devices->ap(it.key());
            // A record that changed since the snapshot keeps its current password; only one still
            // holding the new password is rolled back.
            if (ap && ap->info().password == run.newPassword) {
                ap->setPassword(it.value());
                ++restored;
            }
        }
        // A late success still gives its device the new password.
        for (MAC mac : run.devices)
            m_lateNewPasswords.insert(mac, run.newPassword);
        qCDebug(lcFleet) << "password change reached no device;" << restored << "records restored";
        emit passwordChangeReachedNoDevice(run.newPassword, run.oldPassword);
    }
    // Single-device and quiet Runs close without a summary; their per-device signals are all they
    // emit.
    if (run.batch && !run.quiet)
        emit batchFinished(summary);
}

// A QuickSetting reply is read as ModifyPassword when the device's tracked or timed-out entry is a
// password change; any other reply keeps its action.
APAction FleetOperations::sentAction(MAC mac, APAction replied) const
{
    if (replied != QuickSetting)
        return replied;
    const auto flight = m_inFlight.constFind(mac);
    if (flight != m_inFlight.constEnd())
        return flight->action == ModifyPassword ? ModifyPassword : replied;
    const auto late = m_timedOut.constFind(mac);
    if (late != m_timedOut.constEnd() && late->action == ModifyPassword)
        return ModifyPassword;
    return replied;
}

// failures is a QMap, so failures are listed in ascending ActionResult order; with none, only the
// applied count is shown.
QString FleetOperations::BatchSummary::text() const
{
    QStringList parts;
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        parts
            << QStringLiteral("%1 %2").arg(it.value()).arg(OperationLog::resultText(ActionResult(it.key())));
    const QString applied = QObject::tr("Applied to %1 of %2 devices").arg(succeeded).arg(total);
    return parts.isEmpty() ? applied : QObject::tr("%1; %2").arg(applied, parts.join(QStringLiteral(", ")));
}

// Does nothing unless an upgrade call stored an identity; take() consumes it, so a second
// acceptance emits nothing. fromSvn is the record's svn, or 0 for an unlisted device.
void FleetOperations::takeUpgradeIdentity(MAC mac)
{
    if (!m_upgradeIdentity.contains(mac))
        return;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    const quint32 fromSvn = ap ? ap->info().svn : 0;
    const auto identity = m_upgradeIdentity.take(mac);
    m_devices->setKnownIdentity(mac, identity.first, identity.second);
    emit upgradeAccepted(mac, fromSvn, identity.first, identity.second);
}

// Only AddressConflict entries are logged; the address is empty when the device is no longer
// listed.
void FleetOperations::logConflicts(const QList<OperationTargets::LeftOut> &excluded) const
{
    for (const OperationTargets::LeftOut &device : excluded) {
        if (device.reason != OperationTargets::AddressConflict)
            continue;
        const QSharedPointer<AP> ap = m_devices->ap(device.mac);
        qCWarning(lcFleet).noquote() << "[address conflict] no upgrade notice to"
                                     << (ap ? ap->info().ip : QString())
                                     << ": more than one version-1 device is listed there";
    }
}

// Passes the outcome through unchanged; signals go out only for Sent, and devicesLeftOut only
// after operationSent and only when something was left out.
FleetOperations::Outcome FleetOperations::sent(APAction action, const Outcome &outcome)
{
    if (outcome.sent()) {
        emit operationSent(action, outcome.devices);
        if (!outcome.excluded.isEmpty())
            emit devicesLeftOut(action, outcome.excluded);
    }
    return outcome;
}

// Only an Idle status from the very AP object of an in-transition entry closes it, and always as a
// success.
void FleetOperations::onDeviceStatusChanged(APStatus status)
{
    if (status != Idle)
        return;
    const AP *ap = qobject_cast<const AP *>(sender());
    if (!ap)
        return;
    const MAC mac = ap->info().mac;
    const auto it = m_inFlight.find(mac);
    if (it == m_inFlight.end() || it->ap.data() != ap || !it->inTransition)
        return;
    m_inFlight.erase(it);
    m_progress->finish(mac, true);
}

// With entersTransition, the entry stays with inTransition set and its progress unfinished;
// otherwise the entry is dropped and progress is finished with success.
void FleetOperations::finishOrAwaitReturn(MAC mac, bool success, bool entersTransition)
{
    const auto it = m_inFlight.find(mac);
    if (it == m_inFlight.end())
        return;
    if (entersTransition) {
        it->inTransition = true;
        return;
    }
    m_inFlight.erase(it);
    m_progress->finish(mac, success);
}

// Resolves the action as sent, reads the notice flag from the tracked or timed-out entry, hands
// the result to the AP, then sets the transition status on success.
void FleetOperations::onApActionReturn(MAC mac, APAction replied, ActionResult res)
{
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return;
    const APAction action = sentAction(mac, replied);
    bool notify = false;
    // An entry already in transition asks for no notice; a timed-out entry keeps its notify, so a
    // late success still gets one.
    if (const auto flight = m_inFlight.constFind(mac); flight != m_inFlight.constEnd())
        notify = flight->notify && !flight->inTransition;
    else if (const auto late = m_timedOut.constFind(mac); late != m_timedOut.constEnd())
        notify = late->notify;
    ap->onAPReturnAction(action, res);
    // A failure never asks for a notice.
    if (res != Success) {
        emit deviceActionFinished(mac, action, res, false);
        return;
    }
    switch (action) {
    case RebootSystem:
        ap->setStatus(Rebooting);
        break;
    case LoadDefSettings:
        ap->setStatus(Restoring);
        // After a restore, the record assumes the default manage password.
        ap->setPassword(defaultManagePassword());
        break;
    case RemoteUpgradeFW:
        ap->setStatus(Upgrading);
        takeUpgradeIdentity(mac);
        break;
    default:
        break;
    }
    emit deviceActionFinished(mac, action, res, notify);
}

// Records change only after the request is queued; then the device and every listed record take
// the form's password.
FleetOperations::Outcome FleetOperations::deviceAction(APAction action, MAC mac, const QString &password)
{
    Outcome outcome;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap) {
        outcome.status = NotListed;
        return outcome;
    }
    // The mode changes only for a listed device, before anything is queued.
    m_batchMode = false;
    const quint64 id = queueJson(OperationRequests::deviceAction(action, password, { mac }));
    if (id == 0) {
        outcome.status = SendFailed;
        return outcome;
    }
    ap->setPassword(password);
    // A one-device, non-batch Run: the device's success may ask for a notice, and no batch summary
    // follows.
    openRun(action, false);
    begin(id, mac, action);
    sealRun();
    m_devices->setPasswordOfAll(password);
    outcome.status = Sent;
    outcome.devices = { mac };
    outcome.requests = 1;
    outcome.applySuccessNow = isSilent(ap);
    return outcome;
}

FleetOperations::Outcome FleetOperations::reboot(MAC mac, const QString &password)
{
    return sent(RebootSystem, deviceAction(RebootSystem, mac, password));
}

FleetOperations::Outcome FleetOperations::restore(MAC mac, const QString &password)
{
    return sent(LoadDefSettings, deviceAction(LoadDefSettings, mac, password));
}

// With no targets, every record still takes the password; a failed queue changes no record.
FleetOperations::Outcome FleetOperations::deviceActionSelected(
    APAction action, const OperationTargets &targets, const QString &password)
{
    Outcome outcome;
    m_batchMode = true;
    const QList<MAC> macs = targets.operationTargets(true);
    outcome.excluded = targets.operationLeftOut(true);
    if (macs.isEmpty()) {
        m_devices->setPasswordOfAll(password);
        outcome.status = NothingToSend;
        return outcome;
    }
    const quint64 id = queueJson(OperationRequests::deviceAction(action, password, macs));
    if (id == 0) {
        outcome.status = SendFailed;
        return outcome;
    }
    openRun(action, true);
    // All targets share request id, so one onRequestWritten call starts every reply wait.
    for (MAC mac : macs) {
        m_devices->ap(mac)->setPassword(password);
        begin(id, mac, action);
    }
    sealRun();
    m_devices->setPasswordOfAll(password);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    return outcome;
}

FleetOperations::Outcome FleetOperations::rebootSelected(
    const OperationTargets &targets, const QString &password)
{
    return sent(RebootSystem, deviceActionSelected(RebootSystem, targets, password));
}

FleetOperations::Outcome FleetOperations::restoreSelected(
    const OperationTargets &targets, const QString &password)
{
    return sent(LoadDefSettings, deviceActionSelected(LoadDefSettings, targets, password));
}

// Batch mode changes only for a listed device; an unlisted one gets NotListed from upgradeOne.
FleetOperations::Outcome FleetOperations::upgrade(MAC mac, const QString &password)
{
    if (m_devices->contains(mac))
        m_batchMode = false;
    return upgradeOne(mac, password, false);
}

FleetOperations::Outcome FleetOperations::continueUpgrade(MAC mac, const QString &password)
{
    return upgradeOne(mac, password, true);
}

// Checks in order that the device is listed, not already latest, covered by a plan with a file and
// passes the server check, then queues either a JSON request or a version-1 notice.
FleetOperations::Outcome FleetOperations::upgradeOne(MAC mac, const QString &password, bool quiet)
{
    Outcome outcome;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap) {
        outcome.status = NotListed;
        return outcome;
    }
    const APInfo info = ap->info();
    if (m_devices->isLatest(info.csid, info.svn)) {
        outcome.status = AlreadyLatest;
        outcome.excluded = { { mac, OperationTargets::AlreadyLatest } };
        return outcome;
    }
    // A JSON device enters the plan by MAC and a version-1 device by its info; the first entry of
    // the matching list is then read.
    const UpgradePlan plan = info.jsonProtocol ? UpgradePlan::build(m_devices, { mac }, {})
                                               : UpgradePlan::build(m_devices, {}, { info });
    if (plan.isEmpty()) {
        outcome.status = NoFirmware;
        outcome.leftOut = { mac };
        outcome.excluded = plan.leftOut();
        logConflicts(outcome.excluded);
        return outcome;
    }
    const FirmwareInfo planned = info.jsonProtocol ? plan.jsonRequests().constFirst().firmware
                                                   : plan.version1Notices().constFirst().firmware;
    // Without a server check nothing is asked; a refusal stops before anything is queued.
    if (m_serverCheck && !m_serverCheck(planned.fileName)) {
        outcome.status = NotServing;
        outcome.leftOut = { mac };
        return outcome;
    }
    quint64 id = 0;
    FirmwareInfo firmware;
    if (info.jsonProtocol) {
        const UpgradePlan::JsonRequest request = plan.jsonRequests().constFirst();
        firmware = request.firmware;
        id = queueJson(OperationRequests::upgrade(password, request.path, firmware.md5, { mac }));
    } else {
        const UpgradePlan::Version1Notice notice = plan.version1Notices().constFirst();
        firmware = notice.firmware;
        id = queueNotice(notice.address, OperationRequests::singleUpgradeNotice(notice.path));
    }
    if (id == 0) {
        outcome.status = SendFailed;
        outcome.leftOut = { mac };
        return outcome;
    }
    // Stored only after a successful queue; takeUpgradeIdentity consumes it on acceptance and
    // onDeviceEndAction drops it on a refusal.
    m_upgradeIdentity.insert(mac, qMakePair(firmware.csid, firmware.svn));
    if (info.jsonProtocol) {
        ap->setPassword(password);
        // A step of a chain the user agreed to earlier touches no other record.
        if (!quiet)
            m_devices->setPasswordOfAll(password);
    }
    // A later step of a chain is a batch of one: it asks for no notice of its own.
    openRun(RemoteUpgradeFW, false, quiet);
    begin(id, mac, RemoteUpgradeFW);
    sealRun();
    outcome.status = Sent;
    outcome.devices = { mac };
    outcome.requests = 1;
    // A quiet chain step never asks for the immediate notice, even on a silent device.
    outcome.applySuccessNow = !quiet && isSilent(ap);
    return sent(RemoteUpgradeFW, outcome);
}

// One Run covers all notices and JSON requests. A request that cannot be queued moves its devices
// to leftOut and to excluded with NotSent, and the rest go on.
FleetOperations::Outcome FleetOperations::upgradeSelected(
    const OperationTargets &targets, const QString &password)
{
    Outcome outcome;
    m_batchMode = true;
    const UpgradePlan plan = UpgradePlan::build(
        m_devices, targets.upgradeTargets(targets.selection().groupMode), targets.version1UpgradeTargets());
    outcome.leftOut = plan.withoutFirmware() + plan.addressConflicts();
    outcome.excluded = targets.upgradeLeftOut(targets.selection().groupMode) + plan.leftOut();
    logConflicts(outcome.excluded);
    // Only one file is checked: the first version-1 notice's, or the first JSON request's when
    // there are no notices.
    if (!plan.isEmpty() && m_serverCheck) {
        const FirmwareInfo first = plan.version1Notices().isEmpty()
            ? plan.jsonRequests().constFirst().firmware
            : plan.version1Notices().constFirst().firmware;
        if (!m_serverCheck(first.fileName)) {
            outcome.status = NotServing;
            return outcome;
        }
    }

    openRun(RemoteUpgradeFW, true);
    // Version-1 devices first, each by its own command; they get no password.
    for (const UpgradePlan::Version1Notice &notice : plan.version1Notices()) {
        const quint64 id = queueNotice(notice.address, OperationRequests::batchUpgradeNotice(notice.path));
        if (id == 0) {
            outcome.leftOut.append(notice.mac);
            outcome.excluded.append({ notice.mac, OperationTargets::NotSent });
            continue;
        }
        ++outcome.requests;
        outcome.devices.append(notice.mac);
        m_upgradeIdentity.insert(notice.mac, qMakePair(notice.firmware.csid, notice.firmware.svn));
        begin(id, notice.mac, RemoteUpgradeFW);
    }
    for (const UpgradePlan::JsonRequest &request : plan.jsonRequests()) {
        const quint64 id = queueJson(
            OperationRequests::upgrade(password, request.path, request.firmware.md5, request.macs));
        if (id == 0) {
            outcome.leftOut += request.macs;
            for (MAC mac : request.macs)
                outcome.excluded.append({ mac, OperationTargets::NotSent });
            continue;
        }
        ++outcome.requests;
        for (MAC mac : request.macs) {
            outcome.devices.append(mac);
            m_upgradeIdentity.insert(mac, qMakePair(request.firmware.csid, request.firmware.svn));
            m_devices->ap(mac)->setPassword(password);
            begin(id, mac, RemoteUpgradeFW);
        }
    }
    sealRun();
    // With nothing queued, an empty plan means NoFirmware; a plan whose every request failed means
    // SendFailed.
    if (outcome.requests == 0) {
        outcome.status = plan.isEmpty() ? NoFirmware : SendFailed;
        return outcome;
    }
    outcome.status = Sent;
    return sent(RemoteUpgradeFW, outcome);
}

FleetOperations::Outcome FleetOperations::applySettings(
    const QuickSettingsRequest &request, bool groupSetting, const OperationTargets &targets)
{
    Outcome outcome;
    m_batchMode = groupSetting;
    // A group never gets the settings of one device, whoever built the request.
    const QuickSettingsRequest toSend = groupSetting ? request.forGroup() : request;
    const QList<MAC> macs = targets.operationTargets(groupSetting);
    outcome.excluded = targets.operationLeftOut(groupSetting);
    if (macs.isEmpty()) {
        m_devices->setPasswordOfAll(toSend.password);
        outcome.status = NothingToSend;
        return outcome;
    }
    const quint64 id
        = queueJson(OperationRequests::withTargets(JsonCodec::quickSettingRequest(toSend), macs));
    if (id == 0) {
        outcome.status = SendFailed;
        return outcome;
    }
    bool allSilent = true;
    openRun(QuickSetting, groupSetting);
    for (MAC mac : macs) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        // appliedTo derives each record's info after the change from its current info.
        const APInfo after = toSend.appliedTo(ap->info());
        ap->updateSettings(after);
        ap->setName(after.name);
        ap->setPassword(toSend.password);
        allSilent = allSilent && isSilent(ap);
        begin(id, mac, QuickSetting);
    }
    sealRun();
    m_devices->setPasswordOfAll(toSend.password);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    // An immediate notice only for a single-device setting whose targets are all silent.
    outcome.applySuccessNow = !groupSetting && allSilent;
    return sent(QuickSetting, outcome);
}

// Each failure path emits passwordChangeReachedNoDevice at once. Otherwise the Run holds both
// passwords and a snapshot of every listed record's password for closeRun to roll back.
FleetOperations::Outcome FleetOperations::changePassword(
    const PasswordChangeRequest &request, bool groupSetting, const OperationTargets &targets)
{
    Outcome outcome;
    m_batchMode = groupSetting;
    const QString &newPassword = request.newPassword;
    const QList<MAC> macs = targets.operationTargets(groupSetting);
    outcome.excluded = targets.operationLeftOut(groupSetting);
    const QString &oldPassword = request.currentPassword;
    if (macs.isEmpty()) {
        // No device got the new password, so no record takes it.
        outcome.status = NothingToSend;
        emit passwordChangeReachedNoDevice(newPassword, oldPassword);
        return outcome;
    }
    const quint64 id
        = queueJson(OperationRequests::withTargets(JsonCodec::passwordChangeRequest(request), macs));
    if (id == 0) {
        outcome.status = SendFailed;
        emit passwordChangeReachedNoDevice(newPassword, oldPassword);
        return outcome;
    }
    const int run = openRun(ModifyPassword, groupSetting);
    Run &changing = m_runs[run];
    changing.newPassword = newPassword;
    changing.oldPassword = oldPassword;
    // The snapshot covers all listed devices, not only targets, because setPasswordOfAll below
    // changes every record.
    const QMap<MAC, QSharedPointer<AP>> listed = m_devices->currentAps();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        changing.passwordsBefore.insert(it.key(), it.value()->info().password);
    bool allSilent = true;
    for (MAC mac : macs) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        const QString recordPassword = ap->info().password;
        ap->setPassword(newPassword);
        allSilent = allSilent && isSilent(ap);
        // A fresh attempt clears any late-success password left by an earlier change that reached
        // no device.
        m_lateNewPasswords.remove(mac);
        // recordPassword is read before setPassword, so a PasswordError restores the record's
        // earlier value.
        begin(id, mac, ModifyPassword, recordPassword);
    }
    sealRun();
    m_devices->setPasswordOfAll(newPassword);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    outcome.applySuccessNow = !groupSetting && allSilent;
    return sent(ModifyPassword, outcome);
}

} // namespace norvex::regist
