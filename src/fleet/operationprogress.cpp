/*
 * Counts devices per action over a round. add() marks a device busy and raises its action's total,
 * finish() moves it to done or failed, and revise() takes back a failure when a late success
 * arrives. m_busy holds the busy devices, m_failed remembers this round's failures so revise() can
 * undo them, and m_counts holds the numbers per action. When finish() or revise() leaves no device
 * busy, finished() carries the round's overall counts and everything resets for the next round.
 */
#include "operationprogress.h"

#include <QStringList>

namespace norvex::regist {

OperationProgress::OperationProgress(QObject *parent)
    : QObject(parent)
{
    // Registration lets Counts travel through queued signal connections such as finished().
    qRegisterMetaType<OperationProgress::Counts>("norvex::regist::OperationProgress::Counts");
}

OperationProgress::~OperationProgress() = default;

void OperationProgress::add(MAC mac, APAction action)
{
    // A repeated add for a busy device is ignored, so it is not counted twice.
    if (m_busy.contains(mac))
        return;
    m_busy.insert(mac, action);
    ++m_counts[action].total;
    emit changed();
}

void OperationProgress::finish(MAC mac, bool success)
{
    const auto it = m_busy.find(mac);
    if (it == m_busy.end())
        return;
    Counts &counts = m_counts[it.value()];
    if (success) {
        ++counts.done;
    } else {
        ++counts.failed;
        // The failure's action is kept so revise() can take it back within this round.
        m_failed.insert(mac, it.value());
    }
    m_busy.erase(it);
    emit changed();
    endRoundIfIdle();
}

void OperationProgress::revise(MAC mac, APAction action, bool stillBusy)
{
    // A device still busy is left alone, so a repeated late success while it restarts is not
    // counted twice.
    if (m_busy.contains(mac))
        return;
    const auto failed = m_failed.find(mac);
    // Only a failure under the same action is undone, and its total is kept. Otherwise the device
    // is counted anew. Example: total 3 and failed 1, then revise with stillBusy false, gives
    // failed 0, done 1 higher and total still 3.
    if (failed != m_failed.end() && failed.value() == action) {
        m_failed.erase(failed);
        --m_counts[action].failed;
    } else {
        ++m_counts[action].total;
    }
    // A device still restarting stays busy, so the round cannot end until its finish().
    if (stillBusy)
        m_busy.insert(mac, action);
    else
        ++m_counts[action].done;
    emit changed();
    endRoundIfIdle();
}

void OperationProgress::endRoundIfIdle()
{
    if (!m_busy.isEmpty())
        return;
    const Counts all = overall();
    // overall() is taken before the reset so that finished() reports this round's numbers.
    m_counts.clear();
    m_failed.clear();
    emit finished(all);
}

void OperationProgress::clear()
{
    // No changed() or finished() is emitted.
    m_busy.clear();
    m_failed.clear();
    m_counts.clear();
}

OperationProgress::Counts OperationProgress::overall() const
{
    Counts all;
    for (const Counts &c : m_counts) {
        all.total += c.total;
        all.done += c.done;
        all.failed += c.failed;
    }
    return all;
}

QString OperationProgress::text(APAction action, const Counts &counts)
{
    QString kind;
    switch (action) {
    case RebootSystem:
        kind = QObject::tr("Rebooting");
        break;
    case LoadDefSettings:
        kind = QObject::tr("Restoring");
        break;
    case RemoteUpgradeFW:
        kind = QObject::tr("Upgrading");
        break;
    case QuickSetting:
        kind = QObject::tr("Applying settings");
        break;
    case ModifyPassword:
        kind = QObject::tr("Changing passwords");
        break;
    default:
        return QString();
    }
    // The failed part is left out when nothing failed.
    if (counts.failed == 0)
        return QObject::tr("%1: %2 of %3 done")
            .arg(kind, QString::number(counts.done), QString::number(counts.total));
    return QObject::tr("%1: %2 of %3 done, %4 failed")
        .arg(kind, QString::number(counts.done), QString::number(counts.total),
            QString::number(counts.failed));
}

QString OperationProgress::text() const
{
    QStringList lines;
    // m_counts is a QMap, so lines follow the order of the action values.
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        lines << text(it.key(), it.value());
    return lines.join(QLatin1Char('\n'));
}

} // namespace norvex::regist
