#include "fleetoperations.h"

#include "ap.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "fleetlog.h"
#include "jsoncodec.h"
#include "managepassword.h"
#include "operationprogress.h"
#include "operationrequests.h"
#include "upgradeplan.h"
#include "version1codec.h"

#include <QHostAddress>

namespace norvex::regist {

namespace {

bool isSilent(const QSharedPointer<AP> &ap)
{
    return ap->info().protocolType == 22;
}

bool hasTransition(APAction action)
{
    return action == RebootSystem || action == LoadDefSettings || action == RemoteUpgradeFW;
}

} // namespace

FleetOperations::FleetOperations(DeviceList *devices, CommunicationCenter *center, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_center(center)
    , m_progress(new OperationProgress(this))
{
    if (m_center)
        connect(m_center, &CommunicationCenter::requestWritten, this, &FleetOperations::onRequestWritten);
}

FleetOperations::~FleetOperations() = default;

quint64 FleetOperations::queueJson(const QJsonObject &request)
{
    quint64 id = 0;
    if (!m_center || !m_center->sendJson(request, &id))
        return 0;
    return id;
}

quint64 FleetOperations::queueNotice(const QString &address, const QString &text)
{
    quint64 id = 0;
    if (!m_center || !m_center->sendCommand(QHostAddress(address), Version1Codec::UpgradeNotify, text, &id))
        return 0;
    return id;
}

bool FleetOperations::begin(quint64 requestId, MAC mac, APAction action, const QString &oldPassword)
{
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return false;
    const bool silent = isSilent(ap);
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
    flight.restorePassword = action == ModifyPassword;
    flight.oldPassword = oldPassword;
    m_inFlight.insert(mac, flight);
    m_requests[requestId].append(mac);
    connect(ap.data(), &AP::endAction, this, &FleetOperations::onDeviceEndAction, Qt::UniqueConnection);
    connect(
        ap.data(), &AP::statusChanged, this, &FleetOperations::onDeviceStatusChanged, Qt::UniqueConnection);
    m_progress->add(mac, action);
    return true;
}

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
        if (it == m_inFlight.end() || it->requestId != requestId)
            continue;
        if (it->silent) {
            // It will not answer: its part ends with the request.
            const APAction action = it->action;
            if (action == RemoteUpgradeFW && complete)
                takeUpgradeIdentity(mac);
            finishOrAwaitReturn(mac, complete, complete && !it->ap->isStable());
            emit deviceResult(mac, action, complete ? Success : Timeout);
            continue;
        }
        // A lost request shows as the device's time-out.
        it->ap->startReplyWait();
    }
}

void FleetOperations::onDeviceEndAction(MAC mac, APAction action, ActionResult res)
{
    const auto it = m_inFlight.find(mac);
    if (it == m_inFlight.end() || it->ap.data() != sender() || it->inTransition)
        return;
    if (it->restorePassword && res == PasswordError)
        it->ap->setPassword(it->oldPassword);
    // A refused upgrade will not change the firmware; after a time-out a late success may still come.
    if (res != Success && res != Timeout)
        m_upgradeIdentity.remove(mac);
    // The device enters its transition right after this signal (or is in one already).
    finishOrAwaitReturn(mac, res == Success, res == Success && hasTransition(action));
    emit deviceResult(mac, action, res);
}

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

FleetOperations::Outcome FleetOperations::sent(APAction action, const Outcome &outcome)
{
    if (outcome.sent())
        emit operationSent(action, outcome.devices);
    return outcome;
}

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

void FleetOperations::onApActionReturn(MAC mac, APAction action, ActionResult res)
{
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap)
        return;
    ap->onAPReturnAction(action, res);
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
        ap->setPassword(defaultManagePassword());
        break;
    case RemoteUpgradeFW:
        ap->setStatus(Upgrading);
        takeUpgradeIdentity(mac);
        break;
    default:
        break;
    }
    emit deviceActionFinished(mac, action, res, !m_batchMode);
}

FleetOperations::Outcome FleetOperations::deviceAction(APAction action, MAC mac, const QString &password)
{
    Outcome outcome;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap) {
        outcome.status = NotListed;
        return outcome;
    }
    m_batchMode = false;
    const quint64 id = queueJson(OperationRequests::deviceAction(action, password, { mac }));
    if (id == 0) {
        outcome.status = SendFailed;
        return outcome;
    }
    ap->setPassword(password);
    begin(id, mac, action);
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

FleetOperations::Outcome FleetOperations::deviceActionSelected(
    APAction action, const OperationTargets &targets, const QString &password)
{
    Outcome outcome;
    m_batchMode = true;
    const QList<MAC> macs = targets.operationTargets(true);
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
    for (MAC mac : macs) {
        m_devices->ap(mac)->setPassword(password);
        begin(id, mac, action);
    }
    m_devices->setPasswordOfAll(password);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    outcome.applySuccessNow = true;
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

FleetOperations::Outcome FleetOperations::upgrade(MAC mac, const QString &password)
{
    Outcome outcome;
    const QSharedPointer<AP> ap = m_devices->ap(mac);
    if (!ap) {
        outcome.status = NotListed;
        return outcome;
    }
    m_batchMode = false;
    const APInfo info = ap->info();
    if (m_devices->isLatest(info.csid, info.svn)) {
        outcome.status = AlreadyLatest;
        return outcome;
    }
    const UpgradePlan plan = info.jsonProtocol ? UpgradePlan::build(m_devices, { mac }, {})
                                               : UpgradePlan::build(m_devices, {}, { info });
    if (plan.isEmpty()) {
        outcome.status = NoFirmware;
        outcome.leftOut = { mac };
        return outcome;
    }
    const FirmwareInfo planned = info.jsonProtocol ? plan.jsonRequests().constFirst().firmware
                                                   : plan.version1Notices().constFirst().firmware;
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
    m_upgradeIdentity.insert(mac, qMakePair(firmware.csid, firmware.svn));
    if (info.jsonProtocol) {
        ap->setPassword(password);
        m_devices->setPasswordOfAll(password);
    }
    begin(id, mac, RemoteUpgradeFW);
    outcome.status = Sent;
    outcome.devices = { mac };
    outcome.requests = 1;
    outcome.applySuccessNow = isSilent(ap);
    return sent(RemoteUpgradeFW, outcome);
}

FleetOperations::Outcome FleetOperations::upgradeSelected(
    const OperationTargets &targets, const QString &password)
{
    Outcome outcome;
    m_batchMode = true;
    const UpgradePlan plan = UpgradePlan::build(
        m_devices, targets.upgradeTargets(targets.selection().groupMode), targets.version1UpgradeTargets());
    outcome.leftOut = plan.withoutFirmware();
    if (!plan.isEmpty() && m_serverCheck) {
        const FirmwareInfo first = plan.version1Notices().isEmpty()
            ? plan.jsonRequests().constFirst().firmware
            : plan.version1Notices().constFirst().firmware;
        if (!m_serverCheck(first.fileName)) {
            outcome.status = NotServing;
            return outcome;
        }
    }

    // Version-1 devices first, each by its own command; they get no password.
    for (const UpgradePlan::Version1Notice &notice : plan.version1Notices()) {
        const quint64 id = queueNotice(notice.address, OperationRequests::batchUpgradeNotice(notice.path));
        if (id == 0) {
            outcome.leftOut.append(notice.mac);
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
    if (outcome.requests == 0) {
        outcome.status = plan.isEmpty() ? NoFirmware : SendFailed;
        return outcome;
    }
    outcome.status = Sent;
    outcome.applySuccessNow = true;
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
    for (MAC mac : macs) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        const APInfo after = toSend.appliedTo(ap->info());
        ap->updateSettings(after);
        ap->setName(after.name);
        ap->setPassword(toSend.password);
        allSilent = allSilent && isSilent(ap);
        begin(id, mac, QuickSetting);
    }
    m_devices->setPasswordOfAll(toSend.password);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    outcome.applySuccessNow = groupSetting || allSilent;
    return sent(QuickSetting, outcome);
}

FleetOperations::Outcome FleetOperations::changePassword(
    const PasswordChangeRequest &request, bool groupSetting, const OperationTargets &targets)
{
    Outcome outcome;
    m_batchMode = groupSetting;
    const QString &newPassword = request.newPassword;
    const QList<MAC> macs = targets.operationTargets(groupSetting);
    if (macs.isEmpty()) {
        // No device got the new password, so no record takes it.
        outcome.status = NothingToSend;
        return outcome;
    }
    const quint64 id
        = queueJson(OperationRequests::withTargets(JsonCodec::passwordChangeRequest(request), macs));
    if (id == 0) {
        outcome.status = SendFailed;
        return outcome;
    }
    bool allSilent = true;
    for (MAC mac : macs) {
        const QSharedPointer<AP> ap = m_devices->ap(mac);
        const QString oldPassword = ap->info().password;
        ap->setPassword(newPassword);
        allSilent = allSilent && isSilent(ap);
        begin(id, mac, ModifyPassword, oldPassword);
    }
    m_devices->setPasswordOfAll(newPassword);
    outcome.status = Sent;
    outcome.devices = macs;
    outcome.requests = 1;
    outcome.applySuccessNow = groupSetting || allSilent;
    return sent(ModifyPassword, outcome);
}

} // namespace norvex::regist
