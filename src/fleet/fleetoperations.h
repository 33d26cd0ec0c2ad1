#pragma once

#include "aptypes.h"
#include "operationtargets.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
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
        // Every candidate the operation left out, with the reason (see OperationTargets).
        QList<OperationTargets::LeftOut> excluded;
        int requests = 0; // datagrams queued
        // Show "Apply Success!" now, once: a single-device operation whose device never
        // answers. False whenever nothing was sent; a batch says how it went with batchFinished.
        bool applySuccessNow = false;
        bool sent() const { return status == Sent; }
    };

    // How a batch ended, once every device of it has its result.
    struct BatchSummary
    {
        APAction action = None;
        int total = 0; // devices the batch was sent to
        int succeeded = 0;
        QMap<int, int> failures; // number of devices per ActionResult other than Success
        bool allSucceeded() const { return total > 0 && succeeded == total; }
        // "Applied to 3 of 4 devices; 1 Password error!", in the current language.
        QString text() const;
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
    // The next file of a device's upgrade chain, which the user agreed to when the first step
    // was confirmed. Like upgrade(), but it changes no mode and asks for no notice.
    Outcome continueUpgrade(MAC mac, const QString &password);

    // A quick setting (checked by its front end) to the ticked devices (group) or the device the
    // form shows. A group gets the request without the settings of one device (name, address,
    // channels). The settings sent are written into the targets' records at once, the request's
    // password into every listed record.
    Outcome applySettings(
        const QuickSettingsRequest &request, bool groupSetting, const OperationTargets &targets);
    // A password change. Every listed record takes the new password; a target that refuses the
    // request with a password error gets its old one back. When no target accepts it, every
    // record gets back the password it had before (passwordChangeReachedNoDevice).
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
    // The candidates an operation that was sent left out, with the reason; right after
    // operationSent of the same operation.
    void devicesLeftOut(
        norvex::regist::APAction action, QList<norvex::regist::OperationTargets::LeftOut> leftOut);
    // Every device of a batch has its result (a late success that follows changes it no more).
    void batchFinished(norvex::regist::FleetOperations::BatchSummary summary);
    // A password change ended without any device taking the new password: the records hold
    // their earlier passwords again; a form that shows newPassword should show oldPassword.
    void passwordChangeReachedNoDevice(QString newPassword, QString oldPassword);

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
        bool notify = false; // a single-device operation: its success asks for a notice
        int run = 0; // the operation it belongs to (m_runs)
    };

    // One operation under way, until every device of it has its result.
    struct Run
    {
        APAction action = None;
        bool batch = false;
        bool quiet = false; // a later step of an upgrade chain: no notice, no summary
        QList<MAC> devices;
        QHash<MAC, ActionResult> results;
        // Password changes: what the records held before, and the two passwords.
        QHash<MAC, QString> passwordsBefore;
        QString newPassword;
        QString oldPassword;
    };

    Outcome deviceAction(APAction action, MAC mac, const QString &password);
    Outcome deviceActionSelected(APAction action, const OperationTargets &targets, const QString &password);
    // Marks the device busy with action, carried by request requestId. False when the device
    // is not listed or already busy with another action (the request still goes, untracked).
    bool begin(quint64 requestId, MAC mac, APAction action, const QString &oldPassword = QString());
    // Starts following an operation sent to macs; returns its number. Devices begun after this
    // call belong to it.
    int openRun(APAction action, bool batch, bool quiet = false);
    // The operation has begun all its devices; one that began none is dropped.
    void sealRun();
    // A device's result: the log's, the run's; ends the run when it was its last device.
    void report(MAC mac, APAction action, ActionResult res);
    void closeRun(int id);
    // The action a reply names, as the tool sent it: a password change is answered as a
    // "QuickSetting".
    APAction sentAction(MAC mac, APAction replied) const;
    Outcome upgradeOne(MAC mac, const QString &password, bool quiet);
    // The device's part is over, or, when it now reboots, restores or upgrades, will be once
    // it is back.
    void finishOrAwaitReturn(MAC mac, bool success, bool entersTransition);
    // The upgrade of mac was accepted: the device list learns the identity it will have.
    void takeUpgradeIdentity(MAC mac);
    Outcome sent(APAction action, const Outcome &outcome);
    // The debug log names each address an upgrade notice was held back from.
    void logConflicts(const QList<OperationTargets::LeftOut> &excluded) const;
    quint64 queueJson(const QJsonObject &request);
    quint64 queueNotice(const QString &address, const QString &text);

    DeviceList *m_devices;
    CommunicationCenter *m_center;
    OperationProgress *m_progress;
    bool m_batchMode = false;
    QHash<MAC, InFlight> m_inFlight;
    // Devices whose reply wait ran out; a success may still come and then counts.
    QHash<MAC, InFlight> m_timedOut;
    QHash<int, Run> m_runs;
    int m_nextRun = 1;
    int m_currentRun = 0;
    // The new password of a change that reached no device, for a success that comes late.
    QHash<MAC, QString> m_lateNewPasswords;
    QHash<quint64, QList<MAC>> m_requests;
    // The firmware identity a device will have once its upgrade succeeds.
    QHash<MAC, QPair<QString, quint32>> m_upgradeIdentity;
    ServerCheck m_serverCheck;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::FleetOperations::BatchSummary)
