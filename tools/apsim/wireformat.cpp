/*
 * Encodes and decodes the bytes of both device protocols from the device's side.
 * parseToolJsonFrame() checks what the tool sends on the JSON channel, which is either a fixed
 * probe or a request carrying a target, a length and JSON text. parseV1Command() checks a
 * version-1 command header against its two length fields. The frame builders write the answers a
 * simulated device sends. All multi-byte fields are big-endian and written by the small helpers
 * here; a parser reports one error while still filling in whatever fields it could read.
 */
#include "wireformat.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace norvex::regist::apsim {

const char *const WireFormat::JsonGroup = "239.255.255.254";
const char *const WireFormat::V1Group = "239.255.255.250";

namespace {

// The caller must ensure that at + 1 lies inside bytes.
quint16 be16(const QByteArray &bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

void putBe16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

void putMac(QByteArray &bytes, quint64 mac)
{
    // Writes the low 48 bits, most significant byte first; any higher bits of mac are ignored.
    for (int i = 5; i >= 0; --i)
        bytes.append(char((mac >> (8 * i)) & 0xFF));
}

void putIpv4(QByteArray &bytes, quint32 ipv4)
{
    for (int i = 3; i >= 0; --i)
        bytes.append(char((ipv4 >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray WireFormat::probeBytes()
{
    // parseToolJsonFrame() compares whole datagrams against these 20 bytes, so a probe must match
    // them exactly.
    static const char raw[20] = { 0x10, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, char(0xC0), char(0xA8),
        0x01, 0x01, 0x16, 0, 0, 0, 0, 0, 0, 0 };
    return QByteArray(raw, sizeof raw);
}

QByteArray WireFormat::requestTarget()
{
    // 111111111111 as a 48-bit big-endian number.
    QByteArray target;
    putMac(target, Q_UINT64_C(111111111111));
    return target;
}

WireFormat::ToolJsonFrame WireFormat::parseToolJsonFrame(const QByteArray &datagram)
{
    ToolJsonFrame frame;
    if (datagram.size() < 2) {
        frame.error = QStringLiteral("shorter than 2 bytes");
        return frame;
    }
    // A wrong version byte is recorded but parsing goes on, so kind and the other fields are still
    // filled in.
    if (quint8(datagram.at(0)) != 0x10)
        frame.error = QStringLiteral("version byte is not 0x10");
    const quint8 type = quint8(datagram.at(1));
    if (type == 0x00) {
        frame.kind = ToolFrameKind::Probe;
        frame.target = datagram.mid(2, 6);
        // The target is kept even when the probe does not match.
        if (datagram != probeBytes() && frame.error.isEmpty())
            frame.error = QStringLiteral("probe differs from the 20 expected bytes");
        return frame;
    }
    if (type != 0x01) {
        if (frame.error.isEmpty())
            frame.error = QStringLiteral("unknown frame type %1").arg(type);
        return frame;
    }
    frame.kind = ToolFrameKind::Request;
    // This error replaces any version-byte error, because no field past the type can be read; kind
    // stays Request.
    if (datagram.size() < 10) {
        frame.error = QStringLiteral("request shorter than its 10-byte header");
        return frame;
    }
    frame.target = datagram.mid(2, 6);
    frame.lengthField = be16(datagram, 8);
    frame.jsonText = datagram.mid(10);
    if (frame.error.isEmpty() && frame.target != requestTarget())
        frame.error = QStringLiteral("target field is not 00 19 DE BD 01 C7");
    // The text length is masked to 16 bits because the field holds only 16 bits: 65536 bytes of
    // text would need a length field of 0.
    if (frame.error.isEmpty() && frame.lengthField != (frame.jsonText.size() & 0xFFFF))
        frame.error = QStringLiteral("length field %1 but %2 bytes of text")
                          .arg(frame.lengthField)
                          .arg(frame.jsonText.size());
    QJsonParseError parseError;
    // Parsing runs even after an earlier check failed, so object can be filled in for a badly
    // framed request too.
    const QJsonDocument doc = QJsonDocument::fromJson(frame.jsonText, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (frame.error.isEmpty())
            frame.error = QStringLiteral("text is not a JSON object");
        return frame;
    }
    frame.object = doc.object();
    // Compares raw bytes with Qt's indented re-serialization. Any difference in spacing, escaping
    // or key order makes this false, and QJsonObject keeps its keys sorted.
    frame.canonicalText = (frame.jsonText == doc.toJson(QJsonDocument::Indented));
    return frame;
}

WireFormat::V1Command WireFormat::parseV1Command(const QByteArray &datagram)
{
    V1Command command;
    if (datagram.size() < 8) {
        command.error = QStringLiteral("shorter than the 8-byte command header");
        return command;
    }
    // Layout: bytes 0-1 are fixed, bytes 2-3 give the length of everything after the first four
    // bytes, bytes 4-5 hold the code and bytes 6-7 the payload length.
    command.code = be16(datagram, 4);
    const int lengthField = be16(datagram, 2);
    const int payloadLength = be16(datagram, 6);
    command.payload = datagram.mid(8);
    // Only the first failing check is reported, while code and payload are still set. A 12-byte
    // frame with a 4-byte payload needs a length field of 8 and a payload length of 4.
    if (quint8(datagram.at(0)) != 0x10 || quint8(datagram.at(1)) != 0x00)
        command.error = QStringLiteral("header bytes are not 10 00");
    else if (lengthField != datagram.size() - 4)
        command.error
            = QStringLiteral("length field %1, frame of %2 bytes").arg(lengthField).arg(datagram.size());
    else if (payloadLength != command.payload.size())
        command.error = QStringLiteral("payload length field %1, payload of %2 bytes")
                            .arg(payloadLength)
                            .arg(command.payload.size());
    return command;
}

QByteArray WireFormat::announceFrame(quint64 mac, quint32 ipv4)
{
    QByteArray frame;
    frame.append(char(0x10));
    frame.append(char(0x02));
    putMac(frame, mac);
    putIpv4(frame, ipv4);
    frame.append(char(TypeAnnounce));
    // Seven zero bytes of padding make the frame 2 + 6 + 4 + 1 + 7 = 20 bytes.
    frame.append(QByteArray(7, '\0'));
    return frame;
}

QByteArray WireFormat::jsonFrame(quint64 mac, quint32 ipv4, const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame;
    frame.append(char(0x10));
    frame.append(char(0x02));
    putMac(frame, mac);
    putIpv4(frame, ipv4);
    frame.append(char(TypeJson));
    // The length is written as 16 bits, so text longer than 65535 bytes wraps it.
    putBe16(frame, quint16(text.size()));
    frame.append(text);
    return frame;
}

QByteArray WireFormat::v1Reply(quint64 mac, quint16 code, const QByteArray &data, quint8 firstByte)
{
    QByteArray frame;
    frame.append(char(firstByte));
    frame.append(char(0x00));
    // Counts everything after the first four bytes: 6 bytes of MAC, 2 of code and 2 of length,
    // plus data. With 3 bytes of data that gives 13 in a 17-byte frame, which is the size-minus-4
    // rule that parseV1Command() checks.
    putBe16(frame, quint16(data.size() + 10));
    putMac(frame, mac);
    putBe16(frame, code);
    putBe16(frame, quint16(data.size()));
    frame.append(data);
    return frame;
}

QString WireFormat::macText(quint64 mac)
{
    QString text;
    for (int i = 5; i >= 0; --i) {
        if (i != 5)
            text += QLatin1Char(':');
        // Each byte becomes two upper-case hex digits, most significant first, separated by
        // colons.
        text += QStringLiteral("%1").arg(uint((mac >> (8 * i)) & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

bool WireFormat::parseMac(const QString &text, quint64 *mac)
{
    QString hex = text;
    // Colons and dashes are removed wherever they appear, so any mix of them, or none, is accepted
    // as long as 12 characters remain.
    hex.remove(QLatin1Char(':'));
    hex.remove(QLatin1Char('-'));
    if (hex.size() != 12)
        return false;
    bool ok = false;
    // Twelve hex digits fit within 48 bits, so the value cannot overflow.
    const quint64 value = hex.toULongLong(&ok, 16);
    if (!ok)
        return false;
    *mac = value;
    return true;
}

} // namespace norvex::regist::apsim
