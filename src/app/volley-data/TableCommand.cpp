/*
 * Turns a table file into JSON lines for a record type that is chosen by name at run time.
 * RunTableCommand looks the name up in kTableTypes, reads the file into bytes and calls the
 * PrintTable instance stored with that name. That instance parses with CSVReader and writes each
 * record through the type's field definitions, so no printing code is specific to one table. The
 * reader's notices reach err through a log capture that lasts only for that call.
 */
#include "TableCommand.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "JsonNumbers.h"
#include "base/Log.h"
#include "data/CSVReader.h"
#include "data/records/AchievementSpec.h"
#include "data/records/BoosterSpec.h"
#include "data/records/ConstStringDataSpec.h"
#include "data/records/CustomizeSpecBGM.h"
#include "data/records/CustomizeSpecBullet.h"
#include "data/records/CustomizeSpecPlane.h"
#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "data/records/StageSpecItem.h"
#include "data/records/StageSpecMap.h"

namespace {

// Appends text as a quoted, escaped JSON string. The replace handler puts U+FFFD where the bytes
// are not valid UTF-8; the default handler would throw there.
void AppendJsonString(std::string& out, std::string_view text) {
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The shortest text that reads back as the same 32-bit float: 0.1f prints 0.1, 0.0f prints 0.
template <TableRecord T>
void AppendRecordJson(std::string& out, const T& record) {
    out += '{';
    bool first = true;
    for (const FieldDef<T>& field : FieldsOf<T>()) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, field.name);
        out += ':';
        // The field's kind tells which member of v to read.
        const FieldValue v = field.load(record);
        switch (field.kind) {
        case FieldKind::Int32: out += std::to_string(v.i); break;
        case FieldKind::Float: AppendFloat(out, v.f); break;
        case FieldKind::Bool: out += v.b ? "true" : "false"; break;
        case FieldKind::String: AppendJsonString(out, v.text); break;
        case FieldKind::Enum: {
            // An enum value without a name comes back as empty text and is printed as its number,
            // so it still shows in the output.
            const std::string_view name = field.enumInfo->NameOf(v.i);
            if (name.empty()) out += std::to_string(v.i);
            else AppendJsonString(out, name);
            break;
        }
        }
    }
    out += "}\n";
}

template <TableRecord T>
int PrintTable(const std::string& fileName, std::vector<uint8_t> bytes, std::ostream& out) {
    CSVReader<T> reader(fileName, std::move(bytes));
    const auto records = reader.ReadCSV();
    if (!records) return 1;
    // Lines are gathered first and written in one go after the whole table has been read.
    std::string text;
    for (const T& record : *records) AppendRecordJson(text, record);
    out << text;
    return 0;
}

// Pairs a record type's name with its PrintTable instance; the plain function pointer lets
// different record types share one array.
struct TableType {
    std::string_view name;
    int (*print)(const std::string& fileName, std::vector<uint8_t> bytes, std::ostream& out);
};

// Expands to one entry per listed type, so the array's size follows the list.
template <TableRecord... T>
constexpr auto MakeTableTypes() {
    return std::array<TableType, sizeof...(T)>{TableType{FieldTable<T>::Name, &PrintTable<T>}...};
}

// A new record type must be added here to be accepted, and its place sets the order in which names
// are listed.
constexpr auto kTableTypes =
    MakeTableTypes<ConstStringDataSpec, CustomizeSpecBullet, CustomizeSpecPlane, CustomizeSpecBGM, StageSpec,
                   StageSpecMap, StageSpecBlock, StageSpecItem, AchievementSpec, BoosterSpec>();

bool ReadFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // Filling the vector can throw, for instance when memory runs out; that is reported as an
    // unreadable file.
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return false;
    }
    return !in.bad();
}

}  // namespace

std::vector<std::string_view> TableRecordTypes() {
    std::vector<std::string_view> names;
    for (const TableType& type : kTableTypes) names.push_back(type.name);
    return names;
}

int RunTableCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: volley-data table <RecordType> <file>\n";
        return 2;
    }
    const TableType* type = nullptr;
    for (const TableType& t : kTableTypes)
        if (t.name == args[0]) type = &t;
    if (type == nullptr) {
        err << "volley-data table: unknown record type '" << args[0] << "'; known types:";
        for (const TableType& t : kTableTypes) err << ' ' << t.name;
        err << '\n';
        return 2;
    }
    const std::string fileName(args[1]);
    std::vector<uint8_t> bytes;
    if (!ReadFile(fileName, bytes)) {
        err << "volley-data table: can't read " << fileName << '\n';
        return 1;
    }
    // Every notice the reader sends is one message on standard error.
    DebugTool::SetCapture([&err](LogSeverity, std::string_view text) { err << text << '\n'; });
    const int status = type->print(fileName, std::move(bytes), out);
    // The capture holds err by reference, so it must be removed before the caller's stream can go
    // away.
    DebugTool::SetCapture(nullptr);
    return status;
}
