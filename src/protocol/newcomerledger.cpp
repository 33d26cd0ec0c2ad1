/*
 * Tracks, for one result table during one scan, which sender address brought in which newcomer
 * MACs and how many each sender tried, refused ones included. m_byCount groups senders by the
 * number of newcomers they hold in the table, and m_most is the largest count with a non-empty
 * group. add and takeEvictable move a sender between groups through move, which keeps m_most
 * current. takeEvictable and takeEvictableFor hand back the newest newcomer of a top sender to
 * make room. clear resets everything before the next scan.
 */
#include "newcomerledger.h"

#include <algorithm>

namespace norvex::regist {

void NewcomerLedger::clear()
{
    m_senders.clear();
    m_byCount.clear();
    m_most = 0;
    m_inTable = 0;
}

// A count of 0 means the sender is in no group. When from > 0, the sender must be in group from.
// Because counts step by one, the loop lowers m_most by at most one group.
void NewcomerLedger::move(const QString &sender, int from, int to)
{
    if (from > 0) {
        auto it = m_byCount.find(from);
        it->remove(sender);
        if (it->isEmpty())
            m_byCount.erase(it);
    }
    if (to > 0)
        m_byCount[to].insert(sender);
    if (to > m_most)
        m_most = to;
    while (m_most > 0 && !m_byCount.contains(m_most))
        --m_most;
}

void NewcomerLedger::add(MAC mac, const QString &sender)
{
    Sender &entry = m_senders[sender];
    entry.inTable.append(mac);
    ++entry.total;
    ++m_inTable;
    move(sender, entry.inTable.size() - 1, entry.inTable.size());
}

// Senders that already have an entry are counted without limit.
void NewcomerLedger::noteRefused(const QString &sender)
{
    // Senders with a newcomer in the table are bounded by the table; the others are counted
    // only up to a bound of their own, so that forged source addresses cannot grow this.
    auto it = m_senders.find(sender);
    if (it == m_senders.end()) {
        if (m_senders.size() >= MaxRefusingSenders + m_inTable)
            return;
        it = m_senders.insert(sender, Sender());
    }
    ++it->total;
}

MAC NewcomerLedger::takeEvictable()
{
    if (m_most == 0)
        return InvalidMac;
    // Among senders tied at m_most, the first one in the set's iteration order is chosen. Its most
    // recent newcomer is taken, while its total keeps counting for topSenders.
    const QString sender = *m_byCount.constFind(m_most)->cbegin();
    Sender &entry = m_senders[sender];
    const MAC mac = entry.inTable.takeLast();
    --m_inTable;
    move(sender, entry.inTable.size() + 1, entry.inTable.size());
    return mac;
}

MAC NewcomerLedger::takeEvictableFor(const QString &sender)
{
    // For example, with m_most at 5, a sender whose count is 3 gets an eviction (5 >= 5), but one
    // whose count is 4 gets InvalidMac.
    return m_most >= count(sender) + 2 ? takeEvictable() : InvalidMac;
}

QList<QPair<QString, int>> NewcomerLedger::topSenders(int n) const
{
    QList<QPair<QString, int>> all;
    all.reserve(m_senders.size());
    for (auto it = m_senders.cbegin(); it != m_senders.cend(); ++it)
        all.append(qMakePair(it.key(), it->total));
    const int kept = qMin(n, all.size());
    std::partial_sort(all.begin(), all.begin() + kept, all.end(),
        [](const QPair<QString, int> &a, const QPair<QString, int> &b) {
            // Sorted by total, highest first; ties go in ascending order of the sender text, so
            // the log order is stable.
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    return all.mid(0, kept);
}

} // namespace norvex::regist
