// Reads arbitrary bytes as a version-1 reply.

#include "fuzzsupport.h"
#include "mac.h"
#include "version1codec.h"

using namespace norvex::regist;

namespace {
// A fixed sender from the address range set aside for documentation. It is built once as a
// function-local static and then reused on every run.
const QHostAddress &sender()
{
    static const QHostAddress address(QStringLiteral("192.0.2.7"));
    return address;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs over 64 KiB are skipped to keep each run short.
    if (size > 0x10000)
        return 0;
    const QByteArray datagram = fuzzDatagram(data, size);
    const DeviceMessage message = Version1Codec::readReply(datagram, sender());
    // The unsupported-product flag may only appear on a dropped frame whose byte 1 is not zero.
    if (message.unsupportedProduct)
        FUZZ_CHECK(message.kind == DeviceMessage::Dropped && uint8_t(datagram.at(1)) != 0);
    if (message.kind == DeviceMessage::Dropped)
        return 0;
    // Every frame that is kept has at least 12 bytes, a zero byte 1, and its MAC in bytes 4 to 9.
    FUZZ_CHECK(datagram.size() >= 12);
    FUZZ_CHECK(message.mac == macFromBytes(datagram.mid(4, 6)));
    FUZZ_CHECK(uint8_t(datagram.at(1)) == 0);
    switch (message.kind) {
    case DeviceMessage::Discovery:
        // A discovery reply takes its address from the sender, not from the datagram.
        FUZZ_CHECK(message.info.ip == QLatin1String("192.0.2.7"));
        FUZZ_CHECK(!message.info.jsonProtocol && message.info.protocolType == 16);
        break;
    case DeviceMessage::CsidSvn:
    case DeviceMessage::ActionReply:
        // Only frames that pass the full length check carry data.
        FUZZ_CHECK(datagram.size() >= Version1Codec::ReplyHeaderSize && uint8_t(datagram.at(0)) == 0x11);
        // The big-endian length in bytes 12 and 13 must count exactly the bytes after the first
        // 14. For example, a 20-byte datagram needs 0x00 0x06 there.
        FUZZ_CHECK(((uint8_t(datagram.at(12)) << 8) | uint8_t(datagram.at(13))) == datagram.size() - 14);
        if (message.kind == DeviceMessage::ActionReply)
            FUZZ_CHECK(message.action == RemoteUpgradeFW && message.result == Success);
        else
            FUZZ_CHECK(message.csid.size() <= DeviceMessage::MaxTextLength);
        break;
    // Dropped frames have already returned above; this case only completes the switch.
    case DeviceMessage::Dropped:
        break;
    }
    return 0;
}
