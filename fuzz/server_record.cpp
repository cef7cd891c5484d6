// The server's record reader takes every upload body, before anything else looks at it. Whatever it is
// given it must not crash or throw; a body it accepts must store and read back as the same progress, and
// merging it into a stored record must keep that record valid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const volleyserver::SkinCatalog catalog({1001, 1002, 1003, 10001, 10002}, {1002, 1003, 10002});
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<volleyserver::Progress> upload = volleyserver::ReadProgress(body, catalog, error);
    if (!upload) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const std::string stored = volleyserver::WriteProgress(*upload);
    const std::optional<volleyserver::Progress> again = volleyserver::ParseStoredProgress(stored);
    if (!again || !(*again == *upload)) __builtin_trap();
    volleyserver::Progress merged;
    merged.SkinList = {1001, 10001};
    volleyserver::MergeUpload(merged, *upload);
    if (merged.CoinAmount < 0 || merged.CoinAmount > volleyserver::MaxCoinAmount) __builtin_trap();
    (void)volleyserver::WriteRecord(volleyserver::ServerFields{}, merged);
    return 0;
}
