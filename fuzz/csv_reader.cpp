// Arbitrary bytes as a table file. The first byte picks the record type and whether a known header is
// put in front (so conversions are reached without the fuzzer having to spell every field name).
// Beyond not crashing: every string the reader yields must be valid UTF-8, and there can be no more
// records than lines.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "data/CSVReader.h"
#include "data/records/BoosterSpec.h"
#include "data/records/CustomizeSpecPlane.h"
#include "data/records/StageSpecBlock.h"

namespace {

template <TableRecord T>
std::string HeaderOf() {
    std::string header;
    for (const FieldDef<T>& f : FieldsOf<T>()) header += (header.empty() ? "" : ",") + std::string(f.name);
    return header + "\n";
}

template <TableRecord T>
void ReadAs(const uint8_t* data, size_t size, bool withHeader) {
    std::string bytes = withHeader ? HeaderOf<T>() : std::string();
    bytes.append(reinterpret_cast<const char*>(data), size);
    CSVReader<T> reader("fuzz.csv", bytes);
    const auto records = reader.ReadCSV();
    if (!records) return;
    size_t lines = 1;
    for (char c : bytes) lines += c == '\n' || c == '\r';
    if (records->size() > lines) __builtin_trap();
    for (const T& record : *records) {
        for (const FieldDef<T>& f : FieldsOf<T>()) {
            // Throws (and so fails the run) on invalid UTF-8.
            if (f.kind == FieldKind::String) (void)nlohmann::json(f.load(record).text).dump();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const bool withHeader = (mode & 4) != 0;
    switch (mode % 3) {
    case 0: ReadAs<BoosterSpec>(data, size, withHeader); break;
    case 1: ReadAs<CustomizeSpecPlane>(data, size, withHeader); break;
    default: ReadAs<StageSpecBlock>(data, size, withHeader); break;
    }
    return 0;
}
