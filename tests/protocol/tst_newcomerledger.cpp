// Which newcomer gives way when a device table is full: the senders of many newcomers lose
// theirs first, and nobody is limited while there is no one to make room for.
#include "newcomerledger.h"

#include <QtTest>

using namespace norvex::regist;

namespace {

const QString Forger = QStringLiteral("10.0.0.66");
const QString Relay = QStringLiteral("10.0.0.20");
const QString Device = QStringLiteral("10.0.0.7");

// Adds count newcomers of sender, numbered from first.
void addFrom(NewcomerLedger &ledger, const QString &sender, MAC first, int count)
{
    for (int i = 0; i < count; ++i)
        ledger.add(first + MAC(i), sender);
}

} // namespace

class TestNewcomerLedger : public QObject
{
    Q_OBJECT

private slots:
    // A device heard before always finds a place while newcomers hold one; the latest newcomer
    // of the sender with the most goes, until the senders are level.
    void devicesHeardBeforeTakeThePlaceOfTheLargestSender()
    {
        NewcomerLedger ledger;
        addFrom(ledger, Forger, 0x100, 5);
        addFrom(ledger, Relay, 0x200, 3);
        ledger.add(0x300, Device);
        QCOMPARE(ledger.count(), 9);
        QCOMPARE(ledger.takeEvictable(), MAC(0x104));
        QCOMPARE(ledger.takeEvictable(), MAC(0x103));
        QCOMPARE(ledger.count(Forger), 3);
        // Level with the relay: either may give way next, then the other.
        const MAC next = ledger.takeEvictable();
        QVERIFY(next == 0x102 || next == 0x202);
        const MAC after = ledger.takeEvictable();
        QVERIFY(after == 0x102 || after == 0x202);
        QVERIFY(after != next);
        QCOMPARE(ledger.count(Forger), 2);
        QCOMPARE(ledger.count(Relay), 2);
        // The single device goes only once every sender is down to one.
        ledger.takeEvictable();
        ledger.takeEvictable();
        QCOMPARE(ledger.count(Forger), 1);
        QCOMPARE(ledger.count(Relay), 1);
        QCOMPARE(ledger.count(Device), 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(ledger.takeEvictable() != InvalidMac);
        QCOMPARE(ledger.takeEvictable(), InvalidMac);
        QCOMPARE(ledger.count(), 0);
    }

    void newcomersTakeOnlyFromLargerSenders_data()
    {
        QTest::addColumn<int>("forgerHas");
        QTest::addColumn<int>("deviceHas");
        QTest::addColumn<bool>("placeMade");
        QTest::newRow("alone in the table") << 0 << 5 << false;
        QTest::newRow("one more than the newcomer's sender") << 3 << 2 << false;
        QTest::newRow("two more") << 4 << 2 << true;
        QTest::newRow("a flood against a single device") << 9000 << 0 << true;
        QTest::newRow("the flood's own next reply") << 9000 << 9000 << false;
    }

    void newcomersTakeOnlyFromLargerSenders()
    {
        QFETCH(int, forgerHas);
        QFETCH(int, deviceHas);
        QFETCH(bool, placeMade);
        NewcomerLedger ledger;
        addFrom(ledger, Forger, 0x100000, forgerHas);
        addFrom(ledger, Device, 0x200000, deviceHas);
        const MAC given = ledger.takeEvictableFor(Device);
        QCOMPARE(given != InvalidMac, placeMade);
        if (placeMade)
            QCOMPARE(given, MAC(0x100000 + forgerHas - 1));
        QCOMPARE(ledger.count(), forgerHas + deviceHas - (placeMade ? 1 : 0));
    }

    // The log names the senders by every newcomer they sent in the scan, refused ones too.
    void topSendersCountRefusedNewcomers()
    {
        NewcomerLedger ledger;
        addFrom(ledger, Relay, 0x200, 3);
        addFrom(ledger, Forger, 0x100, 2);
        for (int i = 0; i < 10; ++i)
            ledger.noteRefused(Forger);
        ledger.noteRefused(Device);
        const QList<QPair<QString, int>> top = ledger.topSenders(2);
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.at(0), qMakePair(Forger, 12));
        QCOMPARE(top.at(1), qMakePair(Relay, 3));
        QCOMPARE(ledger.topSenders(10).size(), 3);
        ledger.clear();
        QVERIFY(ledger.topSenders(3).isEmpty());
        QCOMPARE(ledger.takeEvictable(), InvalidMac);
    }
};

QTEST_APPLESS_MAIN(TestNewcomerLedger)
#include "tst_newcomerledger.moc"
