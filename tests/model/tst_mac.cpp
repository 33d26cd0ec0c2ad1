/*
 * Tests conversions of a MAC between a 48-bit integer, text and a six-byte array. macToString
 * writes the low 48 bits with a chosen separator and letter case. macFromString accepts colons,
 * hyphens, no separator or a mix, and on failure returns InvalidMac and sets the optional flag to
 * false. macFromBytes reads the first six bytes, with the first byte as the most significant.
 */
#include "mac.h"

#include <QtTest>

using namespace norvex::regist;

class TestMac : public QObject
{
    Q_OBJECT

private slots:
    void toStringGivesUpperCaseColonForm()
    {
        QCOMPARE(macToString(0x001A2B3C4D5EULL), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QCOMPARE(
            macToString(0x001A2B3C4D5EULL, QStringLiteral("-"), false), QStringLiteral("00-1a-2b-3c-4d-5e"));
        // An empty separator writes the twelve digits run together.
        QCOMPARE(macToString(0x0102030405FFULL, QString(), true), QStringLiteral("0102030405FF"));
        // Only the low 48 bits are written.
        QCOMPARE(macToString(0xFFFF001A2B3C4D5EULL), QStringLiteral("00:1A:2B:3C:4D:5E"));
    }

    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<MAC>("mac");
        const MAC m = 0x001A2B3C4D5EULL;
        QTest::newRow("colons, mixed case") << "00:1a:2B:3c:4D:5e" << true << m;
        QTest::newRow("hyphens") << "00-1A-2B-3C-4D-5E" << true << m;
        QTest::newRow("no separator") << "001A2B3C4D5E" << true << m;
        QTest::newRow("mixed separators and runs") << "00:1A-2B3C:4D5E" << true << m;
        QTest::newRow("single digits stand alone") << "1:2:3:4:5:6" << true << MAC(0x010203040506ULL);
        QTest::newRow("five bytes") << "00:1A:2B:3C:4D" << false << InvalidMac;
        QTest::newRow("seven bytes") << "00:1A:2B:3C:4D:5E:6F" << false << InvalidMac;
        // The three-digit run 01A counts as two bytes. With 0, 2B3C and 4D5E that makes seven
        // bytes, so parsing fails.
        QTest::newRow("odd run makes seven") << "0:01A:2B3C:4D5E" << false << InvalidMac;
        QTest::newRow("not hexadecimal") << "00:1A:2B:3C:4D:5G" << false << InvalidMac;
        QTest::newRow("sign in a run") << "00:1A:2B:3C:4D:+5" << false << InvalidMac;
        QTest::newRow("space in a run") << "00:1A:2B:3C:4D: 5" << false << InvalidMac;
        QTest::newRow("empty") << "" << false << InvalidMac;
        QTest::newRow("separators only") << ":::::" << false << InvalidMac;
    }

    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(MAC, mac);
        // parsed starts as the opposite of the expected value, so passing shows that macFromString
        // wrote the flag.
        bool parsed = !ok;
        QCOMPARE(macFromString(text, &parsed), mac);
        QCOMPARE(parsed, ok);
        // Without a flag pointer the returned value is the same.
        QCOMPARE(macFromString(text), mac);
    }

    void bytesRoundTrip()
    {
        const QByteArray bytes = QByteArray::fromHex("001a2b3c4d5e");
        QCOMPARE(macFromBytes(bytes), MAC(0x001A2B3C4D5EULL));
        QCOMPARE(macToBytes(0x001A2B3C4D5EULL), bytes);
        QCOMPARE(macToBytes(0xFFFFFFFFFFFFULL), QByteArray(6, '\xff'));
        // A MAC with the top bit set survives the round trip through bytes.
        QCOMPARE(macFromBytes(macToBytes(0x8000000000F1ULL)), MAC(0x8000000000F1ULL));
        // Only the first six bytes count; fewer than six give no MAC.
        QCOMPARE(macFromBytes(bytes + QByteArray("\x77", 1)), MAC(0x001A2B3C4D5EULL));
        QCOMPARE(macFromBytes(bytes.left(5)), InvalidMac);
        QCOMPARE(macFromString(macToString(0xA0B1C2D3E4F5ULL)), MAC(0xA0B1C2D3E4F5ULL));
    }
};

// The MAC helpers need no GUI, so this test runs on QCoreApplication.
QTEST_GUILESS_MAIN(TestMac)
#include "tst_mac.moc"
