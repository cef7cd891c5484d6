#pragma once
// The game's data tables as the server reads them: the same files and reader the game uses, so the
// server's checks (skins, achievements, score limits) follow the data set the game ships with.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/CSVReader.h"

namespace volleyserver {

// A data file's text; nullopt when it cannot be read.
inline std::optional<std::string> ReadDataFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of a table file; nullopt with `problem` saying why (unreadable, or the reader's words).
template <typename Row>
std::optional<std::vector<Row>> ReadTable(const std::filesystem::path& file, std::string& problem) {
    const std::optional<std::string> content = ReadDataFile(file);
    if (!content) {
        problem = "cannot read " + file.string();
        return std::nullopt;
    }
    CSVReader<Row> reader(file.string(), std::string_view(*content));
    std::optional<std::vector<Row>> rows = reader.ReadCSV();
    if (!rows) problem = reader.FailureText();
    return rows;
}

}  // namespace volleyserver
