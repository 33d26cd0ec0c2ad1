/*
 * Checks JsonCodec both ways: requests are built into frames compared byte for byte, and device
 * datagrams assembled by the header and jsonFrame helpers are read into DeviceMessage values of
 * kind Discovery, ActionReply or Dropped. The helpers set every header field and the declared
 * length, so one row can break a single rule, such as a short header, a zero address, an unknown
 * type or a length off by one. Further checks fix how scan replies fill APInfo, where texts are
 * cut, how invalid UTF-8 is repaired and how a Result value becomes an ActionResult.
 */
#include "jsoncodec.h"
#include "mac.h"
#include "managepassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace norvex::regist;

namespace {

constexpr MAC kMac = 0x001A2B3C4D5EULL;

// Header of 13 bytes: two leading bytes, the six MAC bytes, four address bytes and the type byte.
QByteArray header(quint8 type, MAC mac = kMac, const QByteArray &ip = QByteArray::fromHex("c0a80a14"))
{
    QByteArray frame = QByteArray::fromHex("abcd") + macToBytes(mac) + ip;
    frame.append(static_cast<char>(type));
    return frame;
}

// The two-byte big-endian length is the text size plus lengthDelta, so a row can claim a wrong
// length: a 30-byte text with delta 1 claims 31.
QByteArray jsonFrame(const QByteArray &text, int lengthDelta = 0, MAC mac = kMac)
{
    QByteArray frame = header(JsonCodec::JsonFrame, mac);
    const int length = text.size() + lengthDelta;
    frame.append(static_cast<char>((length >> 8) & 0xFF));
    frame.append(static_cast<char>(length & 0xFF));
    return frame + text;
}

QByteArray jsonFrame(const QJsonObject &object)
{
    // Uses the indented form of toJson, unlike the compact text in scanTextsAreBounded.
    return jsonFrame(QJsonDocument(object).toJson());
}

} // namespace

class TestJsonCodec : public QObject
{
    Q_OBJECT

private slots:
    // Points standard paths at Qt's test locations instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void probeBytes()
    {
        // The probe is a constant 20-byte frame, compared whole.
        QCOMPARE(JsonCodec::probeFrame(), QByteArray::fromHex("1000111111111111c0a801011600000000000000"));
    }

    void rebootRequestForTwoDevices()
    {
        QJsonObject request;
        request.insert(QStringLiteral("AuthPassword"), QStringLiteral("pw"));
        request.insert(QStringLiteral("Action"), QStringLiteral("RebootSystem"));
        request.insert(QStringLiteral("APMACLIST"),
            QJsonArray({ QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("00:1A:2B:3C:4D:5F") }));
        const QByteArray frame = JsonCodec::requestFrame(request);

        const QByteArray text = "{\n"
                                "    \"APMACLIST\": [\n"
                                "        \"00:1A:2B:3C:4D:5E\",\n"
                                "        \"00:1A:2B:3C:4D:5F\"\n"
                                "    ],\n"
                                "    \"Action\": \"RebootSystem\",\n"
                                "    \"AuthPassword\": \"pw\"\n"
                                "}\n";
        // For this request the first eight bytes are fixed, then a big-endian text length and the
        // text; QJsonObject keeps its keys sorted, so APMACLIST comes first though inserted last,
        // and the text is indented by four spaces.
        QCOMPARE(frame.left(8), QByteArray::fromHex("10010019debd01c7"));
        QCOMPARE((quint8(frame.at(8)) << 8) | quint8(frame.at(9)), text.size());
        QCOMPARE(frame.mid(10), text);
        QCOMPARE(frame.size(), 10 + text.size());
        QCOMPARE(JsonCodec::requestAction(request), RebootSystem);
        QCOMPARE(JsonCodec::requestTargets(request), QList<MAC>({ 0x001A2B3C4D5EULL, 0x001A2B3C4D5FULL }));
    }

    // Forty MACs push the length past 255 so the high byte is used, and "Küche — Nord" makes the
    // length count UTF-8 bytes: ü takes two and the dash three.
    void lengthUsesBothBytesAndCountsUtf8()
    {
        QJsonArray macs;
        for (int i = 0; i < 40; ++i)
            macs.append(macToString(0x020000000000ULL + i));
        QJsonObject request { { QStringLiteral("Action"), QStringLiteral("QuickSetting") },
            { QStringLiteral("APName"), QStringLiteral("Küche — Nord") },
            { QStringLiteral("APMACLIST"), macs } };
        const QByteArray frame = JsonCodec::requestFrame(request);
        const int length = (quint8(frame.at(8)) << 8) | quint8(frame.at(9));
        QVERIFY(length > 0xFF);
        QCOMPARE(length, frame.size() - 10);
        QCOMPARE(QJsonDocument::fromJson(frame.mid(10)).object(), request);
        QCOMPARE(JsonCodec::requestTargets(request).size(), 40);
    }

    void oversizedRequestIsNotBuilt()
    {
        // A 70000-character text cannot be given in a two-byte length field, whose largest value
        // is 65535; the frame comes back empty.
        QJsonObject request { { QStringLiteral("APName"), QString(70000, QLatin1Char('a')) } };
        QVERIFY(JsonCodec::requestFrame(request).isEmpty());
    }

    void requestAction_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<APAction>("action");
        QTest::newRow("setting") << QJsonObject { { "Action", "QuickSetting" } } << QuickSetting;
        // A ModifyPassword key turns a QuickSetting request into ModifyPassword; a Scan request
        // maps to None.
        QTest::newRow("password") << QJsonObject { { "Action", "QuickSetting" }, { "ModifyPassword", "n" } }
                                  << ModifyPassword;
        QTest::newRow("restore") << QJsonObject { { "Action", "LoadDefSettings" } } << LoadDefSettings;
        QTest::newRow("upgrade") << QJsonObject { { "Action", "RemoteUpgradeFW" } } << RemoteUpgradeFW;
        QTest::newRow("scan") << QJsonObject { { "Action", "Scan" } } << None;
    }

    void requestAction()
    {
        QFETCH(QJsonObject, request);
        QFETCH(APAction, action);
        QCOMPARE(JsonCodec::requestAction(request), action);
    }

    void shortAnnouncement()
    {
        // Bytes after the frame type are not looked at.
        for (const QByteArray &frame : { header(0x16), QByteArray(header(0x16) + "trailing") }) {
            // Only the header is read: the address bytes become the dotted ip, and csid, svn,
            // protocol type 22 and the default password are filled in without any JSON.
            const DeviceMessage m = JsonCodec::readDeviceFrame(frame);
            QCOMPARE(m.kind, DeviceMessage::Discovery);
            QCOMPARE(m.mac, kMac);
            QCOMPARE(m.info.mac, kMac);
            QCOMPARE(m.info.ip, QStringLiteral("192.168.10.20"));
            QVERIFY(m.info.jsonProtocol);
            QCOMPARE(m.info.protocolType, 22);
            QCOMPARE(m.info.csid, QStringLiteral("RQT207A"));
            QCOMPARE(m.info.svn, 1148u);
            QCOMPARE(m.info.password, defaultManagePassword());
        }
    }

    void fullScanReply()
    {
        const QJsonObject scan { { "Action", "Scan" }, { "APName", "lobby" }, { "Mask", "255.255.0.0" },
            { "Gateway", "10.1.0.1" }, { "Dns1", "10.1.0.2" }, { "Dns2", "10.1.0.3" }, { "Ssid2g", "net24" },
            { "WlanKey2g", "k24" }, { "Channel2g", "11" }, { "StaNum2g", "5" }, { "TxPower2g", "75" },
            { "Ssid5g", "net5" }, { "WlanKey5g", "" }, { "Channel5g", "149" }, { "StaNum5g", "2" },
            { "TxPower5g", "50" }, { "CSID", "RQT300B" }, { "Svn", "1201" }, { "SchdReboot", "3" },
            { "fmVersion", "V2.1.0" }, { "hardwareVersion", "H1" }, { "softModel", "SM-9" },
            { "Ipaddr", "9.9.9.9" }, { "Unknown", "x" } };
        // Every known key lands in its field, while Ipaddr and Unknown are ignored; the protocol
        // type is 23, the JSON frame type.
        const DeviceMessage m = JsonCodec::readDeviceFrame(jsonFrame(scan));
        QCOMPARE(m.kind, DeviceMessage::Discovery);
        const APInfo &i = m.info;
        QCOMPARE(i.mac, kMac);
        QCOMPARE(i.ip, QStringLiteral("192.168.10.20")); // from the header, never from the JSON
        QCOMPARE(i.protocolType, 23);
        QVERIFY(i.jsonProtocol);
        QCOMPARE(i.name, QStringLiteral("lobby"));
        QCOMPARE(i.mask, QStringLiteral("255.255.0.0"));
        QCOMPARE(i.gateway, QStringLiteral("10.1.0.1"));
        QCOMPARE(i.dns1, QStringLiteral("10.1.0.2"));
        QCOMPARE(i.dns2, QStringLiteral("10.1.0.3"));
        QCOMPARE(i.ssid2g, QStringLiteral("net24"));
        QCOMPARE(i.key2g, QStringLiteral("k24"));
        // Security follows the key: a non-empty key gives 2, an SSID with an empty key gives 1.
        QCOMPARE(i.security2g, 2);
        QVERIFY(i.has2g);
        QCOMPARE(i.channel2g, 11);
        QCOMPARE(i.staNum2g, 5u);
        QCOMPARE(i.txPower2g, 75u);
        QCOMPARE(i.ssid5g, QStringLiteral("net5"));
        QCOMPARE(i.key5g, QString());
        QCOMPARE(i.security5g, 1);
        QVERIFY(i.has5g);
        QCOMPARE(i.channel5g, 149);
        QCOMPARE(i.staNum5g, 2u);
        QCOMPARE(i.txPower5g, 50u);
        QCOMPARE(i.csid, QStringLiteral("RQT300B"));
        QCOMPARE(i.svn, 1201u);
        QCOMPARE(i.schdReboot, 3u);
        QCOMPARE(i.fmVersion, QStringLiteral("V2.1.0"));
        QCOMPARE(i.hardwareVersion, QStringLiteral("H1"));
        QCOMPARE(i.softModel, QStringLiteral("SM-9"));
        QCOMPARE(i.password, defaultManagePassword());
    }

    void sparseScanReply()
    {
        const DeviceMessage m = JsonCodec::readDeviceFrame(
            jsonFrame(QJsonObject { { "Action", "Scan" }, { "Channel2g", "0" }, { "Svn", "abc" } }));
        QCOMPARE(m.kind, DeviceMessage::Discovery);
        // A band counts as present once any of its keys is sent, here Channel2g "0"; an absent
        // band keeps channel -1 and security 0, and a non-numeric Svn reads as 0.
        QVERIFY(m.info.has2g);
        QCOMPARE(m.info.channel2g, 0);
        QVERIFY(!m.info.has5g);
        QCOMPARE(m.info.channel5g, -1);
        QCOMPARE(m.info.security2g, 0);
        QCOMPARE(m.info.security5g, 0);
        QCOMPARE(m.info.svn, 0u);
        QVERIFY(m.info.name.isEmpty());
        // An unreported schedule is not "switched off" (0): the form must leave it alone.
        QCOMPARE(m.info.schdReboot, APInfo::ScheduleNotReported);
    }

    // Texts kept from a Scan reply are bounded, so forged replies cannot grow the tables'
    // memory without limit; numbers and keys are unaffected.
    void scanTextsAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        // The bound is in UTF-16 units; textCut reports whether any text was shortened.
        const QString longest(DeviceMessage::MaxTextLength, QLatin1Char('n'));
        QTest::newRow("longest kept whole") << longest << longest << false;
        QTest::newRow("one more cut") << longest + "x" << longest << true;
        QTest::newRow("15000 cut") << QString(15000, QLatin1Char('n')) << longest << true;
        // A character outside the BMP straddling the bound is left out, not split.
        const QString straddling = QString(DeviceMessage::MaxTextLength - 1, QLatin1Char('n'))
            + QString::fromUtf8("\xF0\x9F\x93\xB6") + "tail";
        QTest::newRow("pair at the bound")
            << straddling << QString(DeviceMessage::MaxTextLength - 1, QLatin1Char('n')) << true;
    }

    void scanTextsAreBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        // Four texts of 15000 characters make about 60000 bytes, which still fit the two-byte
        // length; keys and numbers are checked to come through unchanged.
        const QJsonObject scan { { "Action", "Scan" }, { "APName", text }, { "Ssid5g", text },
            { "WlanKey2g", text }, { "softModel", text }, { "Svn", "1201" } };
        const DeviceMessage m
            = JsonCodec::readDeviceFrame(jsonFrame(QJsonDocument(scan).toJson(QJsonDocument::Compact)));
        QCOMPARE(m.kind, DeviceMessage::Discovery);
        QCOMPARE(m.textCut, cut);
        QCOMPARE(m.info.name, kept);
        QCOMPARE(m.info.ssid5g, kept);
        QCOMPARE(m.info.key2g, kept);
        QCOMPARE(m.info.security2g, 2);
        QCOMPARE(m.info.softModel, kept);
        QCOMPARE(m.info.svn, 1201u);
    }

    // A device that writes its texts in another encoding than UTF-8 stays listed: the bytes that
    // are not UTF-8 become U+FFFD, everything else of the reply counts.
    void scanReplyWithInvalidUtf8_data()
    {
        QTest::addColumn<QByteArray>("name"); // the bytes between the quotes of "APName"
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("repaired");
        const QString bad(QChar(0xFFFD));
        // Each byte that cannot start or continue a valid sequence becomes its own U+FFFD: the cut
        // "\xe5\xa4" gives two, the encoded surrogate three.
        QTest::newRow("valid UTF-8") << QByteArray("\xe5\xa4\xa7\xe5\x8e\x85")
                                     << QString::fromUtf16(u"\u5927\u5385") << false;
        QTest::newRow("latin-1") << QByteArray("Caf\xe9 bar") << "Caf" + bad + " bar" << true;
        QTest::newRow("lone continuation byte") << QByteArray("a\x80z") << "a" + bad + "z" << true;
        QTest::newRow("cut sequence") << QByteArray("a\xe5\xa4") << "a" + bad + bad << true;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xafz") << "a" + bad + bad + "z" << true;
        QTest::newRow("encoded surrogate")
            << QByteArray("a\xed\xa0\x80z") << "a" + bad + bad + bad + "z" << true;
        QTest::newRow("byte 0xff") << QByteArray("\xff") << bad << true;
    }

    void scanReplyWithInvalidUtf8()
    {
        QFETCH(QByteArray, name);
        const QByteArray text = "{\"Action\":\"Scan\",\"APName\":\"" + name
            + "\",\"Ssid2g\":\"guest\",\"Svn\":\"1201\",\"Channel5g\":\"44\"}";
        const DeviceMessage m = JsonCodec::readDeviceFrame(jsonFrame(text));
        QCOMPARE(m.kind, DeviceMessage::Discovery);
        QCOMPARE(m.mac, kMac);
        QTEST(m.info.name, "kept");
        QTEST(m.textRepaired, "repaired");
        QCOMPARE(m.info.ssid2g, QStringLiteral("guest"));
        QCOMPARE(m.info.svn, 1201u);
        QCOMPARE(m.info.channel5g, 44);

        // An action reply with such bytes in a text of its own still reports its result.
        const DeviceMessage reply = JsonCodec::readDeviceFrame(
            jsonFrame("{\"Action\":\"RebootSystem\",\"Result\":\"1\",\"Note\":\"" + name + "\"}"));
        QCOMPARE(reply.kind, DeviceMessage::ActionReply);
        QCOMPARE(reply.action, RebootSystem);
        QCOMPARE(reply.result, PasswordError);
    }

    void actionReply_data()
    {
        QTest::addColumn<QJsonValue>("action");
        QTest::addColumn<QJsonValue>("result");
        QTest::addColumn<APAction>("expectedAction");
        QTest::addColumn<ActionResult>("expectedResult");
        QTest::newRow("setting ok") << QJsonValue("QuickSetting") << QJsonValue("0") << QuickSetting
                                    << Success;
        QTest::newRow("reboot refused")
            << QJsonValue("RebootSystem") << QJsonValue("1") << RebootSystem << PasswordError;
        QTest::newRow("restore ok") << QJsonValue("LoadDefSettings") << QJsonValue("0") << LoadDefSettings
                                    << Success;
        // Codes other than 0 and 1 are passed on as ActionResult values, negative ones too.
        QTest::newRow("device code passed on") << QJsonValue("RemoteUpgradeFW") << QJsonValue("7")
                                               << RemoteUpgradeFW << static_cast<ActionResult>(7);
        QTest::newRow("negative code") << QJsonValue("RebootSystem") << QJsonValue("-3") << RebootSystem
                                       << static_cast<ActionResult>(-3);
        // A number is read by its value.
        QTest::newRow("number 1") << QJsonValue("RebootSystem") << QJsonValue(1) << RebootSystem
                                  << PasswordError;
        QTest::newRow("number 0") << QJsonValue("RebootSystem") << QJsonValue(0) << RebootSystem << Success;
        QTest::newRow("number 5") << QJsonValue("QuickSetting") << QJsonValue(5) << QuickSetting
                                  << static_cast<ActionResult>(5);
        // Anything that is not a decimal integer is a failure of unknown kind, never a success.
        QTest::newRow("text word") << QJsonValue("RebootSystem") << QJsonValue("ok") << RebootSystem
                                   << UnknownFailure;
        QTest::newRow("empty text") << QJsonValue("RebootSystem") << QJsonValue("") << RebootSystem
                                    << UnknownFailure;
        QTest::newRow("text fraction")
            << QJsonValue("RebootSystem") << QJsonValue("0.5") << RebootSystem << UnknownFailure;
        QTest::newRow("text with space")
            << QJsonValue("RebootSystem") << QJsonValue(" 0") << RebootSystem << UnknownFailure;
        QTest::newRow("text hex") << QJsonValue("RebootSystem") << QJsonValue("0x0") << RebootSystem
                                  << UnknownFailure;
        // "99999999999" is a decimal integer but too large for an int, so it counts as a failure
        // like 1e12.
        QTest::newRow("text too large")
            << QJsonValue("RebootSystem") << QJsonValue("99999999999") << RebootSystem << UnknownFailure;
        QTest::newRow("fractional number")
            << QJsonValue("RebootSystem") << QJsonValue(0.5) << RebootSystem << UnknownFailure;
        QTest::newRow("huge number") << QJsonValue("RebootSystem") << QJsonValue(1e12) << RebootSystem
                                     << UnknownFailure;
        QTest::newRow("bool") << QJsonValue("RebootSystem") << QJsonValue(true) << RebootSystem
                              << UnknownFailure;
        QTest::newRow("null") << QJsonValue("RebootSystem") << QJsonValue(QJsonValue::Null) << RebootSystem
                              << UnknownFailure;
        QTest::newRow("array") << QJsonValue("RebootSystem") << QJsonValue(QJsonArray { 0 }) << RebootSystem
                               << UnknownFailure;
    }

    void actionReply()
    {
        QFETCH(QJsonValue, action);
        QFETCH(QJsonValue, result);
        QFETCH(APAction, expectedAction);
        QFETCH(ActionResult, expectedResult);
        const DeviceMessage m = JsonCodec::readDeviceFrame(
            jsonFrame(QJsonObject { { "Action", action }, { "Result", result } }));
        QCOMPARE(m.kind, DeviceMessage::ActionReply);
        QCOMPARE(m.mac, kMac);
        QCOMPARE(m.action, expectedAction);
        // Compared as int because the result may hold a device code outside the named enumerators.
        QCOMPARE(int(m.result), int(expectedResult));
    }

    void dropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray full = header(0x16);
        // Every prefix shorter than DeviceHeaderSize is a row of its own.
        for (int n = 0; n < JsonCodec::DeviceHeaderSize; ++n)
            QTest::addRow("%d bytes", n) << full.left(n);
        const QByteArray scan = QJsonDocument(QJsonObject { { "Action", "Scan" } }).toJson();
        // A zero address drops the frame for the announcement type and for the JSON type alike.
        QTest::newRow("address 0.0.0.0") << header(0x16, kMac, QByteArray(4, '\0'));
        QTest::newRow("address 0.0.0.0, json")
            << header(0x17, kMac, QByteArray(4, '\0')) + QByteArray(2, '\0');
        QTest::newRow("unknown type") << header(0x18);
        // A JSON header without its full two-byte length, at 13 and 14 bytes, is dropped.
        QTest::newRow("json frame, 13 bytes") << header(0x17);
        QTest::newRow("json frame, 14 bytes") << header(0x17) + QByteArray(1, '\0');
        QTest::newRow("length one more") << jsonFrame(scan, 1);
        QTest::newRow("length one less") << jsonFrame(scan, -1);
        // A delta of 256 changes only the high length byte, so a codec reading the low byte alone
        // would accept it.
        QTest::newRow("length high byte") << jsonFrame(scan, 256);
        QTest::newRow("not json") << jsonFrame("{\"Action\": \"Scan\"");
        QTest::newRow("json array") << jsonFrame("[\"Scan\"]");
        QTest::newRow("no action") << jsonFrame(QJsonObject { { "Result", "0" } });
        // An action reply without Result is dropped, while a Scan needs none.
        QTest::newRow("no result") << jsonFrame(QJsonObject { { "Action", "RebootSystem" } });
        QTest::newRow("unknown action")
            << jsonFrame(QJsonObject { { "Action", "Format" }, { "Result", "0" } });
        QTest::newRow("action not text") << jsonFrame(QJsonObject { { "Action", 4 }, { "Result", "0" } });
        QTest::newRow("empty json") << jsonFrame(QByteArray());
        // Replaced bytes do not turn a broken text into JSON.
        QTest::newRow("invalid byte outside a string") << jsonFrame("{\"Action\":\"Scan\",\xff}");
    }

    void dropped()
    {
        QFETCH(QByteArray, datagram);
        QCOMPARE(JsonCodec::readDeviceFrame(datagram).kind, DeviceMessage::Dropped);
    }

    void readsOnlyInsideTheDatagram()
    {
        // A frame cut out of a larger buffer: bytes after its end must not be read.
        const QByteArray text = QJsonDocument(QJsonObject { { "Action", "Scan" } }).toJson();
        const QByteArray whole = jsonFrame(text) + QByteArray("\x00\x00garbage", 9);
        // fromRawData shares the buffer without copying, so the bytes after the view really exist
        // and would be read if the codec overran the datagram's size.
        const QByteArray view = QByteArray::fromRawData(whole.constData(), whole.size() - 9);
        QCOMPARE(JsonCodec::readDeviceFrame(view).kind, DeviceMessage::Discovery);
        // Fourteen bytes cut inside the length field, although the real length and text follow in
        // memory.
        const QByteArray shortView = QByteArray::fromRawData(whole.constData(), 14);
        QCOMPARE(JsonCodec::readDeviceFrame(shortView).kind, DeviceMessage::Dropped);
    }
};

// A core application only: no widgets or display are used.
QTEST_GUILESS_MAIN(TestJsonCodec)
#include "tst_jsoncodec.moc"
