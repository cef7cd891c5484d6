// The user-record reader takes text from the progress store and from the game server.
// Whatever it is given, it must not crash, and a record it accepts must write out and read back
// to the same text; repairing and decoding the other-data block must be safe on any record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/UserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<UserData> record = UserData::FromJson(text);
    if (!record) return 0;
    const std::string written = record->ToJson();
    const std::optional<UserData> again = UserData::FromJson(written);
    if (!again || again->ToJson() != written) __builtin_trap();
    RepairUserData(*record);
    if (!RepairUserData(*record).empty()) __builtin_trap();
    const OtherUserData block(record->OtherdataBase64);
    (void)block.GetEncodedOtherUserData();
    return 0;
}
