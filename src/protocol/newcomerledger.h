#pragma once

#include "aptypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

namespace norvex::regist {

// The newcomers of one result table in one scan (devices not heard in an earlier scan), by the
// address that sent them. When the table is full, a place goes first to a device heard before,
// then to a newcomer whose sender has fewer newcomers in the table than another sender: the
// newcomer that gives way is the latest one of the sender with the most. So a host that forges
// thousands of replies loses its devices first, while a relay or a simulator that answers for
// many devices from one address is not limited as long as nobody else is left out.
class NewcomerLedger
{
public:
    // Senders counted per scan beyond those that have a newcomer in the table.
    static constexpr int MaxRefusingSenders = 4096;

    void clear();
    // A newcomer entered the table.
    void add(MAC mac, const QString &sender);
    // A newcomer of sender was not entered (the table was full).
    void noteRefused(const QString &sender);
    // Takes the newcomer that gives way to a device heard before: the latest one of the sender
    // with the most newcomers in the table; InvalidMac when the table holds none.
    MAC takeEvictable();
    // The same for a newcomer of sender: only when another sender has at least two more
    // newcomers in the table than sender has.
    MAC takeEvictableFor(const QString &sender);
    // Newcomers in the table, all and of one sender.
    int count() const { return m_inTable; }
    int count(const QString &sender) const { return m_senders.value(sender).inTable.size(); }
    // The senders of the most newcomers of this scan (in the table or refused), most first,
    // with their numbers.
    QList<QPair<QString, int>> topSenders(int n) const;

private:
    struct Sender
    {
        QVector<MAC> inTable; // in the order they entered
        int total = 0; // newcomers it sent in this scan, refused ones included
    };
    void move(const QString &sender, int from, int to);

    QHash<QString, Sender> m_senders;
    // Senders by their number of newcomers in the table (1 and more), and the highest number.
    QHash<int, QSet<QString>> m_byCount;
    int m_most = 0;
    int m_inTable = 0;
};

} // namespace norvex::regist
