// A replay file comes from outside (anyone can hand one to --replay): any input must either parse or be
// refused with a message naming its line, never crash, hang or read out of bounds. What parses keeps the
// promises the player relies on: records in frame order within the bounds, an end after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::ReplayParse parsed = platform::ParseReplay(text);
    if (!parsed.ok()) {
        if (!parsed.error.starts_with("line ") || !parsed.file.events.empty()) std::abort();
        return 0;
    }
    const platform::ReplayFile& file = parsed.file;
    if (file.meta.size() > platform::ReplayFile::kMaxMeta) std::abort();
    if (file.frames < 0 || file.frames > platform::ReplayFile::kMaxFrames) std::abort();
    int64_t last = 1;
    for (const platform::ReplayEvent& e : file.events) {
        if (e.frame < last || e.frame > platform::ReplayFile::kMaxFrames) std::abort();
        if (e.text.size() > platform::ReplayFile::kMaxLineBytes) std::abort();
        last = e.frame;
    }
    if (!file.events.empty() && file.frames + 1 < last) std::abort();
    return 0;
}
