/*
 * Reads one pattern file whole into memory, has PatternReader parse it, and prints the result as
 * one line of compact JSON. RunPatternCommand checks the argument and the file, then passes the
 * parsed pattern to PatternToJson, which builds the text by hand from fixed keys and numbers, so
 * nothing in it needs escaping. Problems go to err, and the return value is the exit status.
 */
#include "PatternCommand.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "JsonNumbers.h"
#include "data/PatternReader.h"

std::string PatternToJson(const Patterns& pattern) {
    std::string out = "{\"nLevel\":" + std::to_string(pattern.nLevel) + ",\"fTimeScale\":";
    AppendFloat(out, pattern.fTimeScale);
    out += ",\"TargetMapId\":[";
    for (size_t i = 0; i < pattern.TargetMapId.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(pattern.TargetMapId[i]);
    }
    out += "],\"Line\":[";
    for (size_t l = 0; l < pattern.Line.size(); ++l) {
        if (l) out += ',';
        out += "{\"Block\":[";
        const auto& blocks = pattern.Line[l].Block;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const BlockData& block = blocks[b];
            if (b) out += ',';
            out += "{\"nType\":" + std::to_string(block.nType) + ",\"nSlot\":" + std::to_string(block.nSlot) +
                   ",\"nId\":" + std::to_string(block.nId) + ",\"nLifeLevel\":" + std::to_string(block.nLifeLevel) +
                   ",\"fMovementSpeed\":";
            AppendFloat(out, block.fMovementSpeed);
            out += '}';
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

int RunPatternCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: volley-data pattern <file>\n";
        return 2;
    }
    const std::string file(args[0]);
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    // The regular-file test turns away a directory, which some platforms let a stream open; given
    // ec, it returns false on an error instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec) || !in) {
        err << file << ": cannot be read\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // The JSON is complete before the first write, so a format error leaves out untouched.
        out << PatternToJson(PatternReader::ReadPatternsAll(file, text)) << '\n';
    } catch (const PatternFormatError& e) {
        err << e.what() << '\n';
        return 1;
    }
    return 0;
}
