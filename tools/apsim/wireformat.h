#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace norvex::regist::apsim {

// The device side of both device protocols: parses what the tool sends, builds what a device answers.
// Kept independent of the tool's own protocol code on purpose.
class WireFormat
{
public:
    static constexpr quint16 JsonDevicePort = 41998; // devices listen here
    static constexpr quint16 JsonToolPort = 41997; // the tool listens here
    static constexpr quint16 V1DiscoveryPort = 41985;
    static constexpr quint16 V1UnicastPort = 41986;
    static const char *const JsonGroup; // 239.255.255.254
    static const char *const V1Group; // 239.255.255.250

    static constexpr quint16 CmdDiscover = 0xFFFF;
    static constexpr quint16 CmdDiscoverReply = 0xFFFE;
    static constexpr quint16 CmdQueryCsid = 0x0035;
    static constexpr quint16 CmdCsidReply = 0x0036;
    static constexpr quint16 CmdUpgradeNotify = 0x0037;
    static constexpr quint16 CmdUpgradeAck = 0x0038;

    static constexpr quint8 TypeAnnounce = 0x16;
    static constexpr quint8 TypeJson = 0x17;

    enum class ToolFrameKind { Probe, Request, Unknown };

    // A datagram the tool sent to the JSON channel.
    struct ToolJsonFrame
    {
        ToolFrameKind kind = ToolFrameKind::Unknown;
        QString error; // empty when the frame is well formed
        int lengthField = -1; // bytes 8-9 of a request
        QByteArray target; // bytes 2-7
        QByteArray jsonText; // the bytes behind the header of a request
        QJsonObject object; // the parsed request (valid only when error is empty)
        bool canonicalText = false; // the text is the indented form with a final line feed
    };

    // A version-1 command frame the tool sent.
    struct V1Command
    {
        QString error;
        quint16 code = 0;
        QByteArray payload;
    };

    static ToolJsonFrame parseToolJsonFrame(const QByteArray &datagram);
    static V1Command parseV1Command(const QByteArray &datagram);

    static QByteArray probeBytes();
    static QByteArray requestTarget();

    // Frame 3: header with MAC and address, then the type; a JSON frame carries its text behind a length.
    static QByteArray announceFrame(quint64 mac, quint32 ipv4);
    static QByteArray jsonFrame(quint64 mac, quint32 ipv4, const QJsonObject &object);
    // Frame 5, with a chosen first byte (0x11 for a well-formed reply).
    static QByteArray v1Reply(quint64 mac, quint16 code, const QByteArray &data, quint8 firstByte = 0x11);

    static QString macText(quint64 mac);
    static bool parseMac(const QString &text, quint64 *mac);
};

} // namespace norvex::regist::apsim
