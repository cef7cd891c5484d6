#pragma once
// Holds the records of one table, read from a text resource. A table manager builds one, takes
// GetAllSpecList() and drops the holder; the records themselves are shared, never copied.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/GameError.h"
#include "data/CSVReader.h"
#include "data/TextFileAsset.h"

// The records of a table in row order. Managers hand out references and never change them after loading.
template <TableRecord T>
using SpecList = std::vector<std::shared_ptr<T>>;

// Reads `bytes` as a table named `specPath` in messages; throws GameError naming the table and the row
// (file line) that broke it when the table cannot be read. `file`, when known, is added to the message.
template <TableRecord T>
SpecList<T> ReadSpecList(std::string specPath, std::vector<uint8_t> bytes, std::string_view file = {},
                         std::vector<size_t>* rowLines = nullptr) {
    CSVReader<T> reader(std::move(specPath), std::move(bytes));
    auto records = reader.ReadCSV();
    if (records && rowLines) *rowLines = reader.RowLines();
    if (!records) {
        if (file.empty()) throw GameError(reader.FailureText());
        throw GameError(reader.FailureText() + " (file " + std::string(file) + ")");
    }
    SpecList<T> list;
    list.reserve(records->size());
    for (T& record : *records) list.push_back(std::make_shared<T>(std::move(record)));
    return list;
}

template <TableRecord T>
class SpecManager {
public:
    explicit SpecManager(std::string_view specPath) {
        TextFileAsset asset = TextFileAsset::Load(specPath);
        file = asset.filePath();
        list = ReadSpecList<T>(std::string(specPath), asset.bytes(), asset.filePath(), &rowLines);
        asset.UnloadAsset();
    }
    // The resource path is the two strings joined as they are.
    SpecManager(std::string_view specPath, std::string_view specName)
        : SpecManager(std::string(specPath) + std::string(specName)) {}

    // A new list holding the same records.
    SpecList<T> GetAllSpecList() const { return list; }
    const SpecList<T>& GetAllSpecListReadOnly() const { return list; }

    std::string file;                 // the file it was read from
    std::vector<size_t> rowLines;     // the file line of each record

private:
    SpecList<T> list;
};
