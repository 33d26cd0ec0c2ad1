#pragma once

#include "aptypes.h"
#include "firmwareinfo.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

namespace norvex::regist {

class DeviceList;
class FleetOperations;
class ScanCycle;

// Checks that an upgrade took: once a device that accepted an upgrade has had its transition
// period (AP::transitionTimeMs), the next scan tells whether it is back on the firmware it was
// sent ("Upgraded to svn N"), back on another one ("Still on svn M"), or absent ("Not seen
// since the upgrade"). When a check falls due it asks for a scan (scanWanted), unless one is
// under way or the cycle's own rescan comes soon; a scan that started earlier does not count.
// A device that was not seen is judged again when a later scan finds it.
//
// Devices that only announce themselves get no check: they always announce the same firmware.
//
// A device the user sent on to the stable firmware (continueToStable) is sent the next file of
// its chain each time it is verified on a step, until it runs the stable firmware.
class UpgradeVerifier : public QObject
{
    Q_OBJECT

public:
    enum Verdict {
        Pending, // no verdict yet
        Upgraded, // back on the firmware it was sent
        StillOld, // back, on another firmware
        NotSeen, // not found by the first scan after the transition period
    };

    // devices is not owned and must outlive the verifier.
    explicit UpgradeVerifier(DeviceList *devices, QObject *parent = nullptr);
    ~UpgradeVerifier() override;

    // Follows the operations' accepted upgrades and the cycle's scans, and starts a rescan
    // (ScanCycle::rescanNow) when a check falls due; with continueToStable the next step goes through
    // operations.
    void attach(FleetOperations *operations, ScanCycle *cycle);

    // mac accepted an upgrade from fromSvn to csid/toSvn; its check falls due after the
    // transition period. Replaces an earlier check of the device.
    void expect(MAC mac, quint32 fromSvn, const QString &csid, quint32 toSvn);

    bool isPending(MAC mac) const { return m_checks.contains(mac); }
    int pendingCount() const { return m_checks.size(); }
    // The device's last verdict (Pending when there is none yet) and its text.
    Verdict verdict(MAC mac) const { return m_verdicts.value(mac).first; }
    QString text(MAC mac) const;

    // The user chose to go on to the stable firmware for mac (when it confirmed the upgrade).
    // Ends by itself when the device reaches the stable file or a check fails.
    void setContinueToStable(MAC mac, bool on);
    bool continuesToStable(MAC mac) const { return m_continuing.contains(mac); }

    // When the cycle's own rescan is this close, a due check waits for it.
    static constexpr int ScanComingMs = 15000;

    // The verdict for a device the scan found (listed) or not, and the firmware number it
    // reports (identityKnown false: not reported yet, Pending while listed).
    static Verdict judge(bool listed, bool identityKnown, quint32 svn, quint32 expectedSvn);
    // "Upgraded to svn N", "Still on svn M", "Not seen since the upgrade"; empty for Pending.
    static QString verdictText(Verdict verdict, quint32 svn);

public slots:
    // A scan's discovery datagrams went out: every check that is due now waits for its answers.
    void onScanStarted();
    // The list was rebuilt from a scan's answers: the waiting checks get their verdicts.
    void onListRebuilt();
    // A version-1 device's firmware number arrived (it comes after the list).
    void onFirmwareIdentityChanged(norvex::regist::MAC mac);

signals:
    // A check is due and needs a scan.
    void scanWanted();
    // svn: the number the device reports (0 for NotSeen).
    void verified(norvex::regist::MAC mac, norvex::regist::UpgradeVerifier::Verdict verdict, quint32 svn);
    // continueToStable: mac came back verified on a step, and its chain goes on.
    void nextStepWanted(norvex::regist::MAC mac);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Check
    {
        quint32 fromSvn = 0;
        QString csid;
        quint32 toSvn = 0;
        qint64 dueMs = 0; // end of the transition period, on m_clock
        qint64 askMs = 0; // when to ask for a scan (again)
        bool waitsForScan = false; // a scan started after the due time
        bool seen = false; // listed by that scan; its firmware number is still to come
    };

    void settle(MAC mac, Verdict verdict, quint32 svn);
    void restartTimer();
    // A scan will give the due checks their answers without one of their own.
    bool scanComing() const;

    DeviceList *m_devices;
    ScanCycle *m_cycle = nullptr;
    qint64 m_rescanAtMs = -1; // when the cycle's rescan timer fires, on m_clock; -1 unknown
    QElapsedTimer m_clock;
    QMap<MAC, Check> m_checks;
    // Devices judged "not seen": judged again when a scan lists them.
    QMap<MAC, Check> m_unseen;
    QMap<MAC, QPair<Verdict, quint32>> m_verdicts;
    QSet<MAC> m_continuing;
    int m_timerId = -1;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::UpgradeVerifier::Verdict)
