#pragma once

#include "aptypes.h"
#include "operationtargets.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>

#include <functional>

namespace norvex::regist {

class AP;
class CommunicationCenter;
class DeviceList;
class OperationProgress;

// The device operations without a window: reboot, restore and firmware upgrade of one device
// or of the ticked ones, quick settings and password changes. The caller asks its questions
// first (confirmation, password check); each call here then queues the requests on the
// communication center, writes what follows into the device records and says what it did.
//
// Every device an operation reaches is busy from the moment its request is queued; its reply
// wait starts only when the request has actually left (CommunicationCenter::requestWritten),
// so the last devices of a long batch get the same time to answer as the first.
class FleetOperations : public QObject
{
    Q_OBJECT

public:
    enum Status {
        Sent, // at least one request was queued
        NotListed, // the device is not listed; nothing was sent
        NothingToSend, // no device passed the filters; nothing was sent
        AlreadyLatest, // single upgrade: the device runs the newest firmware
        NoFirmware, // upgrade: the catalogue offers no file for any of the devices
        SendFailed, // no request could be queued
        NotServing, // upgrade: the server the devices download from cannot serve; nothing was sent
    };

    // Asked once before the first request of an upgrade is queued, with the name of a file the
    // devices will fetch; false stops the upgrade with NotServing. Without one, nothing is asked.
    using ServerCheck = std::function<bool(const QString &fileName)>;

    struct Outcome
    {
        Status status = NothingToSend;
        QList<MAC> devices; // the devices requests went to, in the order they were queued
        QList<MAC> leftOut; // upgrade: devices without a file (or whose request failed)
        int requests = 0; // datagrams queued
        // Show "Apply Success!" now, once. False whenever nothing was sent.
        bool applySuccessNow = false;
        bool sent() const { return status == Sent; }
    };

    // devices and center are not owned and must outlive the object.
    FleetOperations(DeviceList *devices, CommunicationCenter *center, QObject *parent = nullptr);
    ~FleetOperations() override;

    // Set by every operation: true for batch operations and group settings, false for
    // single-device ones. While true, a successful device result asks for no notice.
    bool isBatchMode() const { return m_batchMode; }
    void setBatchMode(bool batch) { m_batchMode = batch; }

    void setServerCheck(ServerCheck check) { m_serverCheck = std::move(check); }

    // The devices under way; owned by this object.
    OperationProgress *progress() const { return m_progress; }

    // One device; password is the settings form's. Reboot and restore go to any listed device.
    Outcome reboot(MAC mac, const QString &password);
    Outcome restore(MAC mac, const QString &password);
    // Refuses a device on the newest firmware (AlreadyLatest) and one without a file
    // (NoFirmware). A JSON device gets "RemoteUpgradeFW" and the password; a version-1 device
    // gets UpgradeNotify "9001:<path>" and no password.
    Outcome upgrade(MAC mac, const QString &password);

    // The ticked devices (OperationTargets::operationTargets(true)).
    Outcome rebootSelected(const OperationTargets &targets, const QString &password);
    Outcome restoreSelected(const OperationTargets &targets, const QString &password);
    // The ticked version-1 devices (UpgradeNotify ":9001<path>", ascending address text) and the
    // JSON upgrade targets (one request per file, ascending path). Devices without a file are
    // left out; with none left the result is NoFirmware.
    Outcome upgradeSelected(const OperationTargets &targets, const QString &password);

    // A quick setting (checked by its front end) to the ticked devices (group) or the device the
    // form shows. A group gets the request without the settings of one device (name, address,
    // channels). The settings sent are written into the targets' records at once, the request's
    // password into every listed record.
    Outcome applySettings(
        const QuickSettingsRequest &request, bool groupSetting, const OperationTargets &targets);
    // A password change. Every listed record takes the new password; a target that refuses the
    // request with a password error gets its old one back.
    Outcome changePassword(
        const PasswordChangeRequest &request, bool groupSetting, const OperationTargets &targets);

public slots:
    // A device's result, from CommunicationCenter::apActionReturn. Ignored for devices that are
    // not listed. Passes it to the device; on success a reboot, restore or upgrade enters its
    // transition, and a restored device's password becomes the default.
    void onApActionReturn(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);

signals:
    // A listed device reported its result (time-outs come from the device's AP::endAction).
    // showApplySuccess: the per-device "Apply Success!" applies (success, not in batch mode).
    void deviceActionFinished(norvex::regist::MAC mac, norvex::regist::APAction action,
        norvex::regist::ActionResult res, bool showApplySuccess);
    // An operation has queued its requests to devices (in the order they were queued).
    void operationSent(norvex::regist::APAction action, QList<norvex::regist::MAC> devices);
    // A device of an operation has its result: its answer, its time-out, or, for a device that
    // never answers, the request having left (Success) or not (Timeout).
    void deviceResult(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);
    // A device accepted an upgrade: it was on fromSvn and should come back on firmware.
    void upgradeAccepted(norvex::regist::MAC mac, quint32 fromSvn, QString csid, quint32 toSvn);

private slots:
    void onRequestWritten(quint64 requestId, bool complete);
    void onDeviceEndAction(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);
    void onDeviceStatusChanged(norvex::regist::APStatus status);

private:
    struct InFlight
    {
        QSharedPointer<AP> ap;
        APAction action = None;
        quint64 requestId = 0;
        bool silent = false; // the device never answers: done when its request has left
        bool restorePassword = false;
        QString oldPassword;
        bool inTransition = false; // answered; busy until it is back (status Idle)
    };

    Outcome deviceAction(APAction action, MAC mac, const QString &password);
    Outcome deviceActionSelected(APAction action, const OperationTargets &targets, const QString &password);
    // Marks the device busy with action, carried by request requestId. False when the device
    // is not listed or already busy with another action (the request still goes, untracked).
    bool begin(quint64 requestId, MAC mac, APAction action, const QString &oldPassword = QString());
    // The device's part is over, or, when it now reboots, restores or upgrades, will be once
    // it is back.
    void finishOrAwaitReturn(MAC mac, bool success, bool entersTransition);
    // The upgrade of mac was accepted: the device list learns the identity it will have.
    void takeUpgradeIdentity(MAC mac);
    Outcome sent(APAction action, const Outcome &outcome);
    quint64 queueJson(const QJsonObject &request);
    quint64 queueNotice(const QString &address, const QString &text);

    DeviceList *m_devices;
    CommunicationCenter *m_center;
    OperationProgress *m_progress;
    bool m_batchMode = false;
    QHash<MAC, InFlight> m_inFlight;
    QHash<quint64, QList<MAC>> m_requests;
    // The firmware identity a device will have once its upgrade succeeds.
    QHash<MAC, QPair<QString, quint32>> m_upgradeIdentity;
    ServerCheck m_serverCheck;
};

} // namespace norvex::regist
