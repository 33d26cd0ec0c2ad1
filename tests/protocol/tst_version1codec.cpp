/*
 * Pins down the Version1 wire format in both directions: the command frames the codec builds and
 * the replies it turns into DeviceMessage values. Command frames start 0x10 0x00, then a
 * big-endian length of payload plus four, the command word, the payload length and the payload,
 * and come back empty when they would not fit one UDP datagram. Replies are made by reply() with
 * optional spoiled fields; a DiscoverReply is accepted with wrong lengths or cut to twelve bytes,
 * while CsidReply and UpgradeAck must pass a full check of first byte, both lengths and size.
 * Anything else, including short datagrams and the codec's own commands, reads as Dropped.
 */
#include "mac.h"
#include "version1codec.h"

#include <QtTest>

using namespace norvex::regist;

namespace {

constexpr MAC kMac = 0x001A2B3C4D5EULL;
const QHostAddress kSender(QStringLiteral("192.168.3.44"));

// Big-endian 16-bit field: 0x0105 gives bytes 0x01 then 0x05; bits above 0xFFFF are lost.
QByteArray word(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>((value >> 8) & 0xFF);
    bytes[1] = static_cast<char>(value & 0xFF);
    return bytes;
}

// A well-formed reply; the deltas spoil one length field at a time.
QByteArray reply(
    quint16 command, const QByteArray &data, quint8 first = 0x11, int frameDelta = 0, int dataDelta = 0)
{
    QByteArray frame;
    // The high nibble is the version and the low nibble the actor, so 0x11 is version 1, actor 1.
    frame.append(static_cast<char>(first));
    // Product byte; readers drop the reply when it is nonzero.
    frame.append('\0');
    // The frame length is the data size plus ten; frameDelta and dataDelta make one length field
    // disagree with the real data size.
    frame += word(data.size() + 10 + frameDelta);
    frame += macToBytes(kMac);
    frame += word(command);
    frame += word(data.size() + dataDelta);
    return frame + data;
}

} // namespace

class TestVersion1Codec : public QObject
{
    Q_OBJECT

private slots:
    // Redirects QStandardPaths to test-only locations for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void commandFrames()
    {
        QCOMPARE(Version1Codec::buildCommand(Version1Codec::Discover, QVariant()),
            QByteArray::fromHex("10000005ffff000100"));
        QCOMPARE(Version1Codec::buildCommand(Version1Codec::QueryCsid, QVariant()),
            QByteArray::fromHex("1000000400350000"));
        // QueryCsid ignores its argument and gives the same frame as with none.
        QCOMPARE(Version1Codec::buildCommand(Version1Codec::QueryCsid, QStringLiteral("ignored")),
            QByteArray::fromHex("1000000400350000"));

        const QString path = QStringLiteral("9001:/firmwares/self/RQT_1200_ü.web");
        const QByteArray utf8 = path.toUtf8();
        const QByteArray frame = Version1Codec::buildCommand(Version1Codec::UpgradeNotify, path);
        QCOMPARE(frame.left(2), QByteArray::fromHex("1000"));
        // The frame length covers the command word, the data length word and the payload: payload
        // plus four.
        QCOMPARE(frame.mid(2, 2), word(utf8.size() + 4));
        QCOMPARE(frame.mid(4, 2), QByteArray::fromHex("0037"));
        QCOMPARE(frame.mid(6, 2), word(utf8.size()));
        QCOMPARE(frame.mid(8), utf8);
        // Lengths count UTF-8 bytes; the ü takes two, so the byte count exceeds the character
        // count.
        QVERIFY(utf8.size() > path.size());
    }

    void frameMustFitOneDatagram_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<bool>("built");
        // 65507 bytes is the most one IPv4 UDP datagram carries; the header takes 8.
        QTest::newRow("largest that fits") << 65499 << true;
        QTest::newRow("one byte too many") << 65500 << false;
        // 0xFFFF - 4 = 65531 still fits the 16-bit length field as 65535, yet makes a 65539-byte
        // frame, so only the datagram limit refuses it.
        QTest::newRow("length field still fits") << 0xFFFF - 4 << false;
    }

    void frameMustFitOneDatagram()
    {
        QFETCH(int, payloadSize);
        QFETCH(bool, built);
        const QByteArray frame
            = Version1Codec::commandFrame(Version1Codec::UpgradeNotify, QByteArray(payloadSize, 'a'));
        QCOMPARE(!frame.isEmpty(), built);
        if (built) {
            // Eight header bytes precede the payload: 65499 + 8 = 65507, the largest that fits.
            QCOMPARE(frame.size(), 8 + payloadSize);
            QCOMPARE(frame.mid(2, 2), word(payloadSize + 4));
            QCOMPARE(frame.mid(6, 2), word(payloadSize));
        }
    }

    void discoverReply()
    {
        // Only the MAC and the sender count; the lengths of a DiscoverReply are not checked.
        const QByteArray frames[] = { reply(Version1Codec::DiscoverReply, "abc"),
            reply(Version1Codec::DiscoverReply, "abc", 0x21, 5, 9),
            reply(Version1Codec::DiscoverReply, QByteArray()).left(12) };
        for (const QByteArray &frame : frames) {
            const DeviceMessage m = Version1Codec::readReply(frame, kSender);
            QCOMPARE(m.kind, DeviceMessage::Discovery);
            QCOMPARE(m.mac, kMac);
            QCOMPARE(m.info.mac, kMac);
            QCOMPARE(m.info.ip, QStringLiteral("192.168.3.44"));
            QVERIFY(!m.info.jsonProtocol);
            QCOMPARE(m.info.protocolType, 16);
        }
        // An IPv4-mapped IPv6 sender is stored as its plain IPv4 text.
        const DeviceMessage mapped = Version1Codec::readReply(
            reply(Version1Codec::DiscoverReply, "abc"), QHostAddress(QStringLiteral("::ffff:10.0.0.5")));
        QCOMPARE(mapped.info.ip, QStringLiteral("10.0.0.5"));
    }

    void versionActorAndProduct_data()
    {
        QTest::addColumn<quint8>("first");
        QTest::addColumn<quint8>("product");
        QTest::addColumn<bool>("accepted");
        // Versions 0 to 2 pass and 3 upward are dropped; actor 0 and any nonzero product byte also
        // drop the reply.
        QTest::newRow("version 0") << quint8(0x01) << quint8(0) << true;
        QTest::newRow("version 2") << quint8(0x2F) << quint8(0) << true;
        QTest::newRow("version 3") << quint8(0x31) << quint8(0) << false;
        QTest::newRow("version 15") << quint8(0xF1) << quint8(0) << false;
        QTest::newRow("actor 0") << quint8(0x10) << quint8(0) << false;
        QTest::newRow("product 1") << quint8(0x11) << quint8(1) << false;
    }

    void versionActorAndProduct()
    {
        QFETCH(quint8, first);
        QFETCH(quint8, product);
        QFETCH(bool, accepted);
        QByteArray frame = reply(Version1Codec::DiscoverReply, "x", first);
        // Overwrites only the product byte, leaving version and actor as given in first.
        frame[1] = static_cast<char>(product);
        const auto expected = accepted ? DeviceMessage::Discovery : DeviceMessage::Dropped;
        const DeviceMessage m = Version1Codec::readReply(frame, kSender);
        QCOMPARE(m.kind, expected);
        // The foreign product is reported to the reader, which logs it once per sender.
        QCOMPARE(m.unsupportedProduct, product != 0);
    }

    void csidReply_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("csid");
        QTest::addColumn<uint>("svn");
        // The text must split on '-' into exactly three parts: the first is the CSID, the third
        // the SVN, which becomes 0 when it is not a number; the middle part is not reported.
        QTest::newRow("three parts") << QByteArray("A-1-2") << true << "A" << 2u;
        QTest::newRow("real looking") << QByteArray("RQT207A-V1.0-1148") << true << "RQT207A" << 1148u;
        QTest::newRow("empty middle") << QByteArray("A--2") << true << "A" << 2u;
        QTest::newRow("svn not a number") << QByteArray("A-1-x") << true << "A" << 0u;
        QTest::newRow("empty parts") << QByteArray("--") << true << "" << 0u;
        QTest::newRow("two parts") << QByteArray("A-1") << false << "" << 0u;
        QTest::newRow("four parts") << QByteArray("A-1-2-3") << false << "" << 0u;
        QTest::newRow("no data") << QByteArray() << false << "" << 0u;
        // A CSID of 128 characters is kept whole; longer ones are cut to 128, and 60004 bytes of
        // data still fit the 16-bit length fields.
        QTest::newRow("longest CSID kept")
            << QByteArray(128, 'C') + "-1-2" << true << QString(128, 'C') << 2u;
        QTest::newRow("longer CSID cut")
            << QByteArray(60000, 'C') + "-1-2" << true << QString(128, 'C') << 2u;
    }

    void csidReply()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reported);
        QFETCH(QString, csid);
        QFETCH(uint, svn);
        const DeviceMessage m = Version1Codec::readReply(reply(Version1Codec::CsidReply, text), kSender);
        QCOMPARE(m.kind, reported ? DeviceMessage::CsidSvn : DeviceMessage::Dropped);
        if (reported) {
            QCOMPARE(m.mac, kMac);
            QCOMPARE(m.csid, csid);
            QCOMPARE(m.svn, svn);
            // indexOf('-') is the CSID length, so textCut is expected just when the CSID was
            // longer than MaxTextLength.
            QCOMPARE(m.textCut, text.indexOf('-') > DeviceMessage::MaxTextLength);
        }
    }

    void upgradeAck()
    {
        const DeviceMessage m
            = Version1Codec::readReply(reply(Version1Codec::UpgradeAck, "whatever"), kSender);
        QCOMPARE(m.kind, DeviceMessage::ActionReply);
        QCOMPARE(m.mac, kMac);
        // Arbitrary data still yields a successful RemoteUpgradeFW action reply.
        QCOMPARE(m.action, RemoteUpgradeFW);
        QCOMPARE(m.result, Success);
    }

    void failedFullCheckIsDropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        for (quint16 command : { quint16(Version1Codec::CsidReply), quint16(Version1Codec::UpgradeAck) }) {
            const QByteArray good = reply(command, "A-1-2");
            const char *name = command == Version1Codec::CsidReply ? "csid" : "ack";
            // These commands refuse first bytes that a DiscoverReply passes with, such as 0x12 and
            // 0x01.
            QTest::addRow("%s: first byte 0x12", name) << reply(command, "A-1-2", 0x12);
            QTest::addRow("%s: first byte 0x01", name) << reply(command, "A-1-2", 0x01);
            QTest::addRow("%s: frame length", name) << reply(command, "A-1-2", 0x11, 1);
            QTest::addRow("%s: data length", name) << reply(command, "A-1-2", 0x11, 0, -1);
            // Spoiling both lengths by one keeps them consistent with each other, so only a
            // comparison with the datagram's real size catches it.
            QTest::addRow("%s: both lengths", name) << reply(command, "A-1-2", 0x11, -1, -1);
            QTest::addRow("%s: extra byte", name) << good + 'x';
            QTest::addRow("%s: cut", name) << good.left(good.size() - 1);
            QTest::addRow("%s: header only cut", name) << good.left(13);
        }
    }

    void failedFullCheckIsDropped()
    {
        QFETCH(QByteArray, datagram);
        QCOMPARE(Version1Codec::readReply(datagram, kSender).kind, DeviceMessage::Dropped);
    }

    void otherDatagramsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray full = reply(Version1Codec::DiscoverReply, "abc");
        // Anything under twelve bytes is dropped, even the start of a valid DiscoverReply.
        for (int n = 0; n < 12; ++n)
            QTest::addRow("%d bytes", n) << full.left(n);
        QTest::newRow("unknown command") << reply(0x0099, "x");
        // The codec's own Discover frame, first byte 0x10 and so actor 0, must not be read back as
        // a device reply when echoed.
        QTest::newRow("own discover echoed")
            << Version1Codec::buildCommand(Version1Codec::Discover, QVariant());
        // A request command is dropped even inside a well-formed reply frame.
        QTest::newRow("query csid") << reply(Version1Codec::QueryCsid, QByteArray());
    }

    void otherDatagramsAreDropped()
    {
        QFETCH(QByteArray, datagram);
        QCOMPARE(Version1Codec::readReply(datagram, kSender).kind, DeviceMessage::Dropped);
    }
};

QTEST_GUILESS_MAIN(TestVersion1Codec)
#include "tst_version1codec.moc"
