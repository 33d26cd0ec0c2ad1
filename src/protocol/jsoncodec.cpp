/*
 * Builds and reads the frames of the JSON channel without touching sockets. probeFrame and
 * requestFrame produce what the tool sends. readDeviceFrame turns one received datagram into a
 * DeviceMessage: a discovery, an action reply, or Dropped. The request builders produce the
 * QJsonObject that requestFrame wraps, and requestAction and requestTargets read such an object
 * back to learn its action and targets. The helpers in the anonymous namespace fill APInfo fields
 * from a Scan reply; one shared flag records whether any text was cut.
 */
#include "jsoncodec.h"

#include "mac.h"
#include "protocollog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace norvex::regist {

namespace {

// The request target field: 111111111111 as a 48-bit big-endian number.
constexpr unsigned char kRequestTarget[6] = { 0x00, 0x19, 0xDE, 0xBD, 0x01, 0xC7 };
// The byte repeated in bytes 2 to 7 of the probe, the six target bytes that a request fills from
// kRequestTarget.
constexpr unsigned char kProbeTarget = 0x11;

const QString kAction = QStringLiteral("Action");
const QString kResult = QStringLiteral("Result");
const QString kScan = QStringLiteral("Scan");

// The cast keeps bytes of 0x80 and above positive, so 0xC0 prints as 192 rather than -64, and the
// length byte shifted in readDeviceFrame stays below 256.
inline quint8 byteAt(const QByteArray &data, int i)
{
    return static_cast<quint8>(data.at(i));
}

// Only a JSON string of decimal digits gives a number. A JSON number, a negative text or an empty
// value all give 0, because toString() of a non-string is empty.
quint32 unsignedDecimal(const QJsonValue &value)
{
    bool ok = false;
    const uint number = value.toString().toUInt(&ok, 10);
    return ok ? number : 0;
}

// cut is only ever set to true, never cleared, so one flag collects the result over every text key
// of a reply.
QString boundedText(const QJsonValue &value, bool &cut)
{
    return DeviceMessage::keptText(value.toString(), &cut);
}

// A missing key leaves the field as it was. A key present with a non-string value sets the field
// to an empty text.
void readKey(APInfo &info, const QJsonObject &scan, const QString &key, QString APInfo::*field, bool &cut)
{
    const auto it = scan.constFind(key);
    if (it != scan.constEnd())
        info.*field = boundedText(*it, cut);
}

void readKey(APInfo &info, const QJsonObject &scan, const QString &key, quint32 APInfo::*field)
{
    const auto it = scan.constFind(key);
    if (it != scan.constEnd())
        info.*field = unsignedDecimal(*it);
}

// Fills the key text and sets security only when the key is present: 1 for an empty key, 2
// otherwise.
void readKey(const QJsonObject &scan, const QString &key, QString &wlanKey, qint32 &security, bool &cut)
{
    const auto it = scan.constFind(key);
    if (it == scan.constEnd())
        return;
    wlanKey = boundedText(*it, cut);
    security = wlanKey.isEmpty() ? 1 : 2;
}

// has is set whenever the key is present, even when the value reads as 0 (for example a JSON
// number rather than a string).
void readChannel(const QJsonObject &scan, const QString &key, qint32 &channel, bool &has)
{
    const auto it = scan.constFind(key);
    if (it == scan.constEnd())
        return;
    channel = static_cast<qint32>(unsignedDecimal(*it));
    has = true;
}

} // namespace

QByteArray JsonCodec::probeFrame()
{
    QByteArray frame(ProbeSize, '\0');
    frame[0] = static_cast<char>(Version);
    frame[1] = static_cast<char>(ProbeKind);
    for (int i = 2; i < 8; ++i)
        frame[i] = static_cast<char>(kProbeTarget);
    // 192.168.1.1
    frame[8] = static_cast<char>(0xC0);
    frame[9] = static_cast<char>(0xA8);
    frame[10] = 0x01;
    frame[11] = 0x01;
    frame[12] = static_cast<char>(ShortAnnouncement);
    return frame;
}

// The header is 10 bytes: version, kind, the six target bytes, and the text length as two
// big-endian bytes. The size check keeps the text at most 65497 bytes, which fits in 16 bits. A
// 300-byte text gives length bytes 0x01 and 0x2C.
QByteArray JsonCodec::requestFrame(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (text.size() > MaxDatagramSize - RequestHeaderSize) {
        qCWarning(lcProtocol) << "[json request too long.]" << text.size();
        // An empty frame tells the sender that nothing could be built, so nothing is queued.
        return {};
    }
    QByteArray frame;
    frame.reserve(RequestHeaderSize + text.size());
    frame.append(static_cast<char>(Version));
    frame.append(static_cast<char>(RequestKind));
    frame.append(reinterpret_cast<const char *>(kRequestTarget), 6);
    frame.append(static_cast<char>((text.size() >> 8) & 0xFF));
    frame.append(static_cast<char>(text.size() & 0xFF));
    frame.append(text);
    return frame;
}

// Bytes 2 to 7 hold the MAC, bytes 8 to 11 the device address, and byte 12 the frame type. A 0x17
// frame adds a big-endian JSON length at bytes 13 and 14, then the text. Every early return leaves
// kind Dropped.
DeviceMessage JsonCodec::readDeviceFrame(const QByteArray &datagram)
{
    DeviceMessage message;
    if (datagram.size() < DeviceHeaderSize)
        return message;

    const MAC mac = macFromBytes(reinterpret_cast<const unsigned char *>(datagram.constData()) + 2);
    qCDebug(lcProtocol).noquote() << macToString(mac);

    const QString ip = QStringLiteral("%1.%2.%3.%4")
                           .arg(byteAt(datagram, 8))
                           .arg(byteAt(datagram, 9))
                           .arg(byteAt(datagram, 10))
                           .arg(byteAt(datagram, 11));
    // An unset address gives no usable device, so the datagram is dropped before any APInfo is
    // made.
    if (ip == QLatin1String("0.0.0.0"))
        return message;
    qCDebug(lcProtocol).noquote() << "Source Ip:" << ip;

    APInfo info(ip, mac, true);
    const quint8 type = byteAt(datagram, 12);
    // A short announcement carries no JSON, so its protocol type, CSID and SVN are set to fixed
    // values here.
    if (type == ShortAnnouncement) {
        info.protocolType = 22;
        info.csid = QStringLiteral("RQT207A");
        info.svn = 1148;
        message.kind = DeviceMessage::Discovery;
        message.mac = mac;
        message.info = info;
        return message;
    }
    if (type != JsonFrame || datagram.size() < DeviceJsonHeaderSize)
        return message;

    info.protocolType = 23;
    const int length = (byteAt(datagram, 13) << 8) | byteAt(datagram, 14);
    // The length must match the rest of the datagram exactly. For example, a 55-byte datagram
    // needs a length of 40; trailing or missing bytes drop the frame.
    if (datagram.size() - DeviceJsonHeaderSize != length)
        return message;
    const QByteArray text = datagram.mid(DeviceJsonHeaderSize);
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    bool repaired = false;
    if (error.error == QJsonParseError::IllegalUTF8String) {
        // A device that writes its texts in another encoding is still a device: its invalid
        // bytes become U+FFFD and the rest of the reply counts.
        const QString decoded = QString::fromUtf8(text.constData(), text.size());
        // Invalid UTF-8 bytes become U+FFFD through fromUtf8, and the text is parsed again. If
        // this second parse also fails, the frame is dropped at the check below.
        document = QJsonDocument::fromJson(decoded.toUtf8(), &error);
        repaired = true;
    }
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return message;
    const QJsonObject object = document.object();
    const auto action = object.constFind(kAction);
    if (action == object.constEnd())
        return message;

    // textRepaired is only set once the reply has an object with an Action, so dropped frames
    // never carry it.
    message.mac = mac;
    message.textRepaired = repaired;
    if (action->toString() == kScan) {
        message.textCut = fillFromScan(info, object);
        message.kind = DeviceMessage::Discovery;
        message.info = info;
        return message;
    }

    // An action reply.
    const auto result = object.constFind(kResult);
    const APAction replyAction = actionFromName(action->toString());
    if (result == object.constEnd() || replyAction == None) {
        // The flag is cleared so that a dropped reply is not reported as repaired.
        message.textRepaired = false;
        return message;
    }
    message.kind = DeviceMessage::ActionReply;
    message.action = replyAction;
    message.result = readResult(*result);
    return message;
}

// Names are compared exactly and case-sensitively; "reboot system" gives None.
APAction JsonCodec::actionFromName(const QString &name)
{
    if (name == QLatin1String("QuickSetting"))
        return QuickSetting;
    if (name == QLatin1String("RebootSystem"))
        return RebootSystem;
    if (name == QLatin1String("LoadDefSettings"))
        return LoadDefSettings;
    if (name == QLatin1String("RemoteUpgradeFW"))
        return RemoteUpgradeFW;
    return None;
}

// Each setting is written only when its optional is set. Numbers go out as decimal strings, so
// channel 6 becomes "6".
QJsonObject JsonCodec::quickSettingRequest(const QuickSettingsRequest &request)
{
    QJsonObject json = actionRequest(QStringLiteral("QuickSetting"), request.password);
    const auto text = [&json](const char *key, const std::optional<QString> &value) {
        if (value)
            json.insert(QLatin1String(key), *value);
    };
    const auto number = [&json](const char *key, const std::optional<int> &value) {
        if (value)
            json.insert(QLatin1String(key), QString::number(*value));
    };
    text("Ipaddr", request.ip);
    text("Mask", request.mask);
    text("Gateway", request.gateway);
    text("Ssid2g", request.band2g.ssid);
    text("WlanKey2g", request.band2g.key);
    number("Channel2g", request.band2g.channel);
    number("TxPower2g", request.band2g.txPower);
    text("Ssid5g", request.band5g.ssid);
    text("WlanKey5g", request.band5g.key);
    number("Channel5g", request.band5g.channel);
    number("TxPower5g", request.band5g.txPower);
    number("SchdReboot", request.rebootSchedule);
    text("APName", request.name);
    return json;
}

QJsonObject JsonCodec::actionRequest(const QString &action, const QString &password)
{
    return { { QStringLiteral("AuthPassword"), password }, { kAction, action } };
}

QJsonObject JsonCodec::passwordChangeRequest(const PasswordChangeRequest &request)
{
    QJsonObject json = actionRequest(QStringLiteral("QuickSetting"), request.currentPassword);
    json.insert(QStringLiteral("ModifyPassword"), request.newPassword);
    return json;
}

// Only the presence of "ModifyPassword" counts, not its value. Other actions come back as
// actionFromName gives them.
APAction JsonCodec::requestAction(const QJsonObject &request)
{
    const APAction action = actionFromName(request.value(kAction).toString());
    if (action == QuickSetting && request.contains(QLatin1String("ModifyPassword")))
        return ModifyPassword;
    return action;
}

// A missing or non-array "APMACLIST" gives an empty list. Entries that macFromString rejects are
// skipped, and duplicates are kept.
QList<MAC> JsonCodec::requestTargets(const QJsonObject &request)
{
    QList<MAC> macs;
    const QJsonArray list = request.value(QLatin1String("APMACLIST")).toArray();
    for (const QJsonValue &entry : list) {
        bool ok = false;
        const MAC mac = macFromString(entry.toString(), &ok);
        if (ok)
            macs << mac;
    }
    return macs;
}

ActionResult JsonCodec::readResult(const QJsonValue &value)
{
    if (value.isString()) {
        // The anchors admit only an optional sign followed by digits, so "12abc" and " 3" fail and
        // "+7" reads as 7.
        static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        const QString text = value.toString();
        bool ok = false;
        const int number = decimal.match(text).hasMatch() ? text.toInt(&ok, 10) : 0;
        // toInt fails on overflow, so "99999999999" becomes UnknownFailure instead of a wrapped
        // value.
        return ok ? static_cast<ActionResult>(number) : UnknownFailure;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Accepts a whole number within int range: 3.0 gives 3, while 3.5, NaN and 1e20 fall
        // through to UnknownFailure.
        if (std::isfinite(number) && std::trunc(number) == number
            && number >= double(std::numeric_limits<int>::min())
            && number <= double(std::numeric_limits<int>::max()))
            return static_cast<ActionResult>(static_cast<int>(number));
    }
    return UnknownFailure;
}

// Reads are independent of each other. Keys absent from the reply leave the values that APInfo's
// constructor or earlier code put in the fields.
bool JsonCodec::fillFromScan(APInfo &info, const QJsonObject &scan)
{
    bool cut = false;
    readKey(info, scan, QStringLiteral("APName"), &APInfo::name, cut);
    readKey(info, scan, QStringLiteral("Mask"), &APInfo::mask, cut);
    readKey(info, scan, QStringLiteral("Gateway"), &APInfo::gateway, cut);
    readKey(info, scan, QStringLiteral("Dns1"), &APInfo::dns1, cut);
    readKey(info, scan, QStringLiteral("Dns2"), &APInfo::dns2, cut);
    readKey(info, scan, QStringLiteral("Ssid2g"), &APInfo::ssid2g, cut);
    readKey(scan, QStringLiteral("WlanKey2g"), info.key2g, info.security2g, cut);
    readChannel(scan, QStringLiteral("Channel2g"), info.channel2g, info.has2g);
    readKey(info, scan, QStringLiteral("StaNum2g"), &APInfo::staNum2g);
    readKey(info, scan, QStringLiteral("TxPower2g"), &APInfo::txPower2g);
    readKey(info, scan, QStringLiteral("Ssid5g"), &APInfo::ssid5g, cut);
    readKey(scan, QStringLiteral("WlanKey5g"), info.key5g, info.security5g, cut);
    readChannel(scan, QStringLiteral("Channel5g"), info.channel5g, info.has5g);
    readKey(info, scan, QStringLiteral("StaNum5g"), &APInfo::staNum5g);
    readKey(info, scan, QStringLiteral("TxPower5g"), &APInfo::txPower5g);
    readKey(info, scan, QStringLiteral("CSID"), &APInfo::csid, cut);
    readKey(info, scan, QStringLiteral("Svn"), &APInfo::svn);
    readKey(info, scan, QStringLiteral("SchdReboot"), &APInfo::schdReboot);
    readKey(info, scan, QStringLiteral("fmVersion"), &APInfo::fmVersion, cut);
    readKey(info, scan, QStringLiteral("hardwareVersion"), &APInfo::hardwareVersion, cut);
    readKey(info, scan, QStringLiteral("softModel"), &APInfo::softModel, cut);
    return cut;
}

} // namespace norvex::regist
