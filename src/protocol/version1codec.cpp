/*
 * Builds and reads version-1 frames. A command frame is a version byte, a zero byte, three
 * big-endian 16-bit words (payload length plus 4, command, payload length) and then the payload.
 * readReply checks a reply's first byte, its second byte and its command word. It turns discovery,
 * identity and upgrade-acknowledge replies into DeviceMessage values and leaves the message at its
 * defaults for anything else.
 */
#include "version1codec.h"

#include "mac.h"
#include "protocollog.h"

namespace norvex::regist {

namespace {

inline quint8 byteAt(const QByteArray &data, int i)
{
    return static_cast<quint8>(data.at(i));
}
inline int word(const QByteArray &data, int i)
{
    // Reads big-endian: the bytes 0x01 0x02 give 258.
    return (byteAt(data, i) << 8) | byteAt(data, i + 1);
}

void appendWord(QByteArray &data, int value)
{
    // Writes the low 16 bits, high byte first; any higher bits of value are lost.
    data.append(static_cast<char>((value >> 8) & 0xFF));
    data.append(static_cast<char>(value & 0xFF));
}

// Length fields and the exact actor/version byte of a reply that carries data.
bool passesFullCheck(const QByteArray &datagram)
{
    const int size = datagram.size();
    // Anything shorter than the 14-byte reply header is rejected before the length words at
    // offsets 2 and 12 are read.
    if (size < Version1Codec::ReplyHeaderSize || byteAt(datagram, 0) != 0x11)
        return false;
    const int frameLength = word(datagram, 2);
    const int dataLength = word(datagram, 12);
    // All three length relations must hold: a 20-byte reply must carry 16 in the word at offset 2
    // and 6 in the word at offset 12.
    return frameLength == size - 4 && frameLength == dataLength + 10 && dataLength == size - 14;
}

} // namespace

QByteArray Version1Codec::commandPayload(quint16 command, const QVariant &argument)
{
    switch (command) {
    case Discover:
        return QByteArray(1, '\0');
    case QueryCsid:
        return {};
    default:
        // Other commands carry the argument as text; a QVariant with no string form gives an empty
        // payload.
        return argument.toString().toUtf8();
    }
}

QByteArray Version1Codec::commandFrame(quint16 command, const QByteArray &payload)
{
    // Rejects payloads over 65499 bytes (65507 minus the 8-byte header), so the frame fits one
    // datagram and the length word, payload plus 4, fits 16 bits.
    if (payload.size() > MaxPayloadSize) {
        qCWarning(lcProtocol) << "[command payload too long.]" << payload.size();
        return {};
    }
    QByteArray frame;
    frame.reserve(CommandHeaderSize + payload.size());
    frame.append(static_cast<char>(Version));
    frame.append('\0');
    // Example: QueryCsid with its empty payload gives the bytes 10 00 00 04 00 35 00 00, which are
    // version, zero, length 4, command and payload length 0.
    appendWord(frame, payload.size() + 4);
    appendWord(frame, command);
    appendWord(frame, payload.size());
    frame.append(payload);
    return frame;
}

QString Version1Codec::addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

DeviceMessage Version1Codec::readReply(const QByteArray &datagram, const QHostAddress &sender)
{
    DeviceMessage message;
    qCDebug(lcProtocol).noquote() << "[From " << addressText(sender) << " ]" << datagram.toHex(' ');

    // With fewer than 4 bytes there is no header to read, so the default message is returned.
    if (datagram.size() < 4)
        return message;

    // The high nibble of the first byte is the version and the low nibble the actor; versions
    // above 0x20 and actor 0 are dropped.
    const int version = byteAt(datagram, 0) & 0xF0;
    const int actor = byteAt(datagram, 0) & 0x0F;
    qCDebug(lcProtocol).noquote() << "\n[version]" << version << "\n[actor]" << actor;
    if (version > 0x20 || actor == 0)
        return message;
    if (byteAt(datagram, 1) != 0) {
        // "product is not support." is logged by the reader, once per sender and scan.
        message.unsupportedProduct = true;
        return message;
    }

    // A datagram shorter than 12 bytes gets command 0, which matches no case and falls to the
    // default.
    const int command = datagram.size() >= 12 ? word(datagram, 10) : 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(datagram.constData());
    switch (command) {
    case DiscoverReply: {
        const MAC mac = macFromBytes(bytes + 4);
        qCDebug(lcProtocol).noquote() << "MAC:" << macToString(mac);
        message.kind = DeviceMessage::Discovery;
        message.mac = mac;
        message.info = APInfo(addressText(sender), mac, false);
        return message;
    }
    case CsidReply: {
        if (!passesFullCheck(datagram))
            return message;
        // The payload after the 14-byte header must split at dashes into exactly three parts. The
        // first becomes the csid, the middle one is not kept, and the third is read as a decimal
        // svn. For example, "A-B-42" gives csid A and svn 42, and a third part that is not a
        // number gives svn 0.
        const QString text = QString::fromUtf8(datagram.mid(ReplyHeaderSize));
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() != 3)
            return message;
        bool ok = false;
        const uint svn = parts.at(2).toUInt(&ok, 10);
        message.kind = DeviceMessage::CsidSvn;
        message.mac = macFromBytes(bytes + 4);
        message.csid = DeviceMessage::keptText(parts.at(0), &message.textCut);
        message.svn = ok ? svn : 0;
        return message;
    }
    case UpgradeAck:
        if (!passesFullCheck(datagram))
            return message;
        message.kind = DeviceMessage::ActionReply;
        message.mac = macFromBytes(bytes + 4);
        // An upgrade acknowledgement that passes the length check is always reported as a
        // successful RemoteUpgradeFW.
        message.action = RemoteUpgradeFW;
        message.result = Success;
        return message;
    default:
        return message;
    }
}

} // namespace norvex::regist
