// The envelope of every server answer, read from bytes the network delivers: it must never crash,
// and whatever it accepts must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/WebClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::optional<ResponsePacket> packet = ResponsePacket::Read(body);
    if (!packet) return 0;
    const std::optional<ResponsePacket> again = ResponsePacket::Read(packet->Write());
    if (!again || again->ReturnValue != packet->ReturnValue || again->ErrorMessage != packet->ErrorMessage ||
        again->PacketTime != packet->PacketTime)
        __builtin_trap();
    return 0;
}
