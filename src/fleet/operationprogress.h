#pragma once

#include "aptypes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace norvex::regist {

// How far the device operations under way are: per kind of operation, how many devices were
// given one, how many of them finished well and how many failed. A device counts as busy from
// the moment its request is queued until its result (or time-out) is in and, after a reboot,
// restore or upgrade, until it is expected back. When every device has finished, the counts
// start again from zero.
class OperationProgress : public QObject
{
    Q_OBJECT

public:
    struct Counts
    {
        int total = 0;
        int done = 0; // finished well
        int failed = 0; // refused or timed out
        int busy() const { return total - done - failed; }
        int finished() const { return done + failed; }
    };

    explicit OperationProgress(QObject *parent = nullptr);
    ~OperationProgress() override;

    // A device has been given action. Ignored while the device is still counted as busy.
    void add(MAC mac, APAction action);
    // The device's action is over. Ignored for a device that is not busy.
    void finish(MAC mac, bool success);
    // A device counted as failed did its action after all (a success after its time-out):
    // it counts as done, or, when stillBusy (it now reboots, restores or upgrades), as busy
    // until finish(). A device the counts no longer hold is counted again.
    void revise(MAC mac, APAction action, bool stillBusy);
    // Forgets every device without a signal.
    void clear();

    bool isActive() const { return !m_busy.isEmpty(); }
    bool isBusy(MAC mac) const { return m_busy.contains(mac); }
    // ModifyPassword and QuickSetting are separate kinds.
    Counts counts(APAction action) const { return m_counts.value(action); }
    // All kinds together.
    Counts overall() const;
    // The kinds under way, in action order.
    QList<APAction> kinds() const { return m_counts.keys(); }

    // One line per kind, e.g. "Upgrading: 12 of 40 done, 1 failed"; empty when nothing runs.
    QString text() const;
    static QString text(APAction action, const Counts &counts);

signals:
    // A device was added or finished; counts() and text() tell the new state.
    void changed();
    // The last busy device has finished; the counts have been reset.
    void finished(norvex::regist::OperationProgress::Counts overall);

private:
    void endRoundIfIdle();

    QHash<MAC, APAction> m_busy;
    QHash<MAC, APAction> m_failed; // failed in the current round
    QMap<APAction, Counts> m_counts;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::OperationProgress::Counts)
