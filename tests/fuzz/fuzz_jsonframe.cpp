// Reads arbitrary bytes as a JSON channel device frame.

#include "fuzzsupport.h"
#include "jsoncodec.h"
#include "mac.h"

using namespace norvex::regist;

// Runs once before any input is fed; fuzzSetUp turns the reader's per-datagram logging off so that
// it does not slow each run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Skips inputs longer than 0x10000 bytes beyond the JSON header. The body length read from
    // bytes 13 and 14 is only 16 bits, so a longer input could never match that length check.
    if (size > 0x10000 + JsonCodec::DeviceJsonHeaderSize)
        return 0;
    // Wraps the input without copying it, so any read past its last byte trips the address
    // sanitizer.
    const QByteArray datagram = fuzzDatagram(data, size);
    const DeviceMessage message = JsonCodec::readDeviceFrame(datagram);
    switch (message.kind) {
    case DeviceMessage::Discovery:
        FUZZ_CHECK(datagram.size() >= JsonCodec::DeviceHeaderSize);
        // A discovery frame's MAC is the six bytes at offsets 2 to 7, and the info record must
        // carry the same MAC.
        FUZZ_CHECK(message.mac == macFromBytes(datagram.mid(2, 6)));
        FUZZ_CHECK(message.info.mac == message.mac);
        FUZZ_CHECK(message.info.ip != QLatin1String("0.0.0.0"));
        FUZZ_CHECK(message.info.jsonProtocol);
        // Only protocol types 22 and 23 come out of this channel, whatever the input holds.
        FUZZ_CHECK(message.info.protocolType == 22 || message.info.protocolType == 23);
        // Every text field stays within MaxTextLength, however long the text in the frame was.
        for (const QString *text : { &message.info.name, &message.info.mask, &message.info.gateway,
                 &message.info.dns1, &message.info.dns2, &message.info.ssid2g, &message.info.key2g,
                 &message.info.ssid5g, &message.info.key5g, &message.info.csid, &message.info.fmVersion,
                 &message.info.hardwareVersion, &message.info.softModel })
            FUZZ_CHECK(text->size() <= DeviceMessage::MaxTextLength);
        // For type 23 the frame's size must equal the header plus the big-endian length in bytes
        // 13 and 14. For example, bytes 0x01 0x02 demand 258 body bytes.
        if (message.info.protocolType == 23)
            FUZZ_CHECK(datagram.size()
                == JsonCodec::DeviceJsonHeaderSize
                    + ((uint8_t(datagram.at(13)) << 8) | uint8_t(datagram.at(14))));
        break;
    case DeviceMessage::ActionReply:
        FUZZ_CHECK(datagram.size() > JsonCodec::DeviceJsonHeaderSize);
        // An action reply can only name one of these four actions.
        FUZZ_CHECK(message.action == QuickSetting || message.action == RebootSystem
            || message.action == LoadDefSettings || message.action == RemoteUpgradeFW);
        break;
    case DeviceMessage::Dropped:
        FUZZ_CHECK(!message.textRepaired);
        break;
    case DeviceMessage::CsidSvn:
        // The negated string literal is always false, so reaching this case aborts the run.
        FUZZ_CHECK(!"the JSON channel has no identity reply");
    }
    return 0;
}
