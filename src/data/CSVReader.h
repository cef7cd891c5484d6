#pragma once
// Reads one comma-separated table file into typed records by matching header names to record field
// names (see FieldTable.h). The byte-level work (lines, quoting, escapes, conversions) is in CSVReader.cpp;
// only the per-record glue is a template.
//
// File format, in short: UTF-8 (a leading byte-order mark is skipped); a line ends at LF or CR (so CR LF
// leaves an empty line, which is skipped); control bytes before a row are skipped; row 1 is the header
// (exact field names, rightmost duplicate wins, empty header cells ignored); cells are trimmed; a trailing
// comma adds no cell; "..." quotes a cell, may span lines and doubles "" for a quote; "\n" is a line feed
// everywhere and "\c" a comma in data cells.
// Bad cells only send notices; a row too short for a named column fails the whole table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "data/FieldTable.h"

// Header name -> column index, in the order names first appear; a repeated name keeps its first
// position and takes the later index.
using TitleIndexMap = std::vector<std::pair<std::string, size_t>>;

// One data row, copied out of the reader's reused cell list: all cells in one string.
struct CSVRow {
    std::string text;
    std::vector<size_t> ends;  // end of each cell in `text`; cell i starts at ends[i - 1] (or 0)
    size_t offset = 0;         // byte offset of the row's first line in the file, for messages

    size_t size() const { return ends.size(); }
    std::string_view cell(size_t i) const {
        const size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(start, ends[i] - start);
    }
};

// Why a table could not be read.
class TableReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CSVReaderBase {
public:
    // Limits on one table, far above the shipped ones (the largest is 28 KB, about 300 rows and 12 columns);
    // a table over one fails naming the file (and the line of the first row over it).
    static constexpr size_t MaxFileBytes = 1024 * 1024;
    static constexpr size_t MaxRows = 10000;
    static constexpr size_t MaxCellsPerRow = 256;

    CSVReaderBase(std::string fileName, std::vector<uint8_t> bytes);
    CSVReaderBase(std::string fileName, std::string_view text);

    const std::string& FileName() const { return fileName; }

    // True while unread bytes remain.
    bool canRead() const { return mOffset < mBuffer.size(); }

    // The cells of the next row, or nothing at the end of the table (an unfinished quoted cell at the
    // end drops its row). The cells live in a list reused by the next call.
    std::optional<std::span<const std::string>> ReadRawCSVFile();

    // The next line without its terminator, or nothing at the end of the buffer. With
    // `skipEmptyLines`, control bytes (below 0x20) before it are skipped first.
    std::optional<std::string> ReadLine(bool skipEmptyLines);
    // The UTF-8 decoding of `count` bytes from `start` (invalid sequences become U+FFFD).
    std::string ReadLine(size_t start, size_t count) const;

    static TitleIndexMap SetTitleIndexMap(std::span<const std::string> line);

    // Byte offset of the first line of the row ReadRawCSVFile returned last.
    size_t RowOffset() const { return mRowOffset; }
    // The file line (from 1; CR LF, LF and CR each end one) that holds byte `offset`.
    size_t LineAt(size_t offset) const;

    // After ReadCSV yielded no list: the reason, naming the file and the line.
    const std::string& FailureText() const { return mFailure; }
    // After ReadCSV yielded a list: the file line of each record's row.
    const std::vector<size_t>& RowLines() const { return mRowLines; }

protected:
    // Converts a data cell's text (already trimmed) by the field's kind. False with `error` set when
    // the text is not a value of that kind.
    static bool ConvertCell(FieldKind kind, const EnumInfo* enumInfo, std::string_view text, FieldValue& value,
                            std::string& error);
    // Replaces "\n" by a line feed and "\c" by a comma; returns `cell` itself when it holds no backslash.
    static std::string_view UnescapeCell(std::string_view cell, std::string& scratch);

    void NoticeUnknownColumn(std::string_view column) const;
    void NoticeBadCell(std::string_view column, std::string_view error) const;
    [[noreturn]] void FailShortRow(const CSVRow& row, std::string_view column, size_t index) const;
    void Fail(std::string_view reason);

    // Reads the header and every data row; throws TableReadError when there is no header.
    std::pair<TitleIndexMap, std::vector<CSVRow>> ReadRows();

    std::vector<uint8_t> mBuffer;  // the whole file as stored
    size_t mOffset = 0;            // next unread byte
    std::string fileName;          // used only in messages

private:
    void SkipControlBytes();
    bool ReadLineInto(bool skipEmptyLines, std::string& out);
    void AddCell(size_t start, size_t end, bool quoted);
    void NoticeStrayText(size_t start, size_t end) const;

    std::vector<std::string> mTemp;  // cells of the row being read; reused, only the first mTempCount count
    size_t mTempCount = 0;
    std::string mLine;  // the row's text, lines joined while a quoted cell is open
    size_t mRowOffset = 0;
    std::string mFailure;
protected:
    std::vector<size_t> mRowLines;
private:
    mutable size_t mLineCountOffset = 0;  // LineAt counted lines up to here
    mutable size_t mLineCount = 1;
};

template <TableRecord T>
class CSVReader : public CSVReaderBase {
public:
    using CSVReaderBase::CSVReaderBase;

    // The records in row order, or nothing when the table cannot be read (the reason goes to the notice
    // log and stays in FailureText()).
    std::optional<std::vector<T>> ReadCSV() {
        try {
            const auto [titleIndexMap, rows] = ReadRows();
            auto records = GenSpecList(titleIndexMap, rows);
            mRowLines.clear();
            for (const CSVRow& row : rows) mRowLines.push_back(LineAt(row.offset));
            return records;
        } catch (const TableReadError& e) {
            Fail(e.what());
            return std::nullopt;
        }
    }

    // One record per row; a row without a cell for some named column throws TableReadError.
    std::vector<T> GenSpecList(const TitleIndexMap& titleIndexMap, const std::vector<CSVRow>& data) const {
        // Columns are matched to fields once per table, not once per cell.
        std::vector<const FieldDef<T>*> fields;
        fields.reserve(titleIndexMap.size());
        for (const auto& [name, index] : titleIndexMap) fields.push_back(FindField<T>(name));

        std::vector<T> records;
        records.reserve(data.size());
        std::string scratch;
        std::string error;
        for (const CSVRow& row : data) {
            T& record = records.emplace_back();
            for (size_t c = 0; c < titleIndexMap.size(); ++c) {
                const auto& [name, index] = titleIndexMap[c];
                if (index >= row.size()) FailShortRow(row, name, index);
                const std::string_view cell = row.cell(index);
                if (cell.empty()) continue;
                const std::string_view text = UnescapeCell(cell, scratch);
                const FieldDef<T>* field = fields[c];
                if (field == nullptr) {
                    NoticeUnknownColumn(name);
                    continue;
                }
                FieldValue value;
                if (!ConvertCell(field->kind, field->enumInfo, text, value, error)) {
                    NoticeBadCell(name, error);
                    continue;
                }
                field->store(record, value);
            }
        }
        return records;
    }
};
