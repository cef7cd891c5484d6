// Pattern files are hand-edited text: any input must either parse or raise the format error, never
// crash, hang or read out of bounds. A parsed pattern must be internally consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/PatternReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Patterns p = PatternReader::ReadPatternsAll("fuzz.txt", text);
        // Every row the text names exists, and nothing beyond them.
        if (p.Line.size() != static_cast<size_t>(PatternReader::LineNumCheck(text))) std::abort();
        for (const LineData& row : p.Line) {
            for (const BlockData& b : row.Block) {
                if (b.nSourceLine < 1) std::abort();
            }
        }
    } catch (const PatternFormatError& e) {
        if (e.line() < 1 || e.reason().empty()) std::abort();
    }
    return 0;
}
