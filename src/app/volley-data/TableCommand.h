#pragma once
// `volley-data table <RecordType> <file>`: reads a table file as the given record type and prints each
// record as one JSON object per line, fields in declared order. Notices go to standard error.
// Exit 0 when the table loads, 1 when it does not (nothing on standard output), 2 on a usage error.
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

// Names of the record types the command reads, in the order start-up loads their tables.
std::vector<std::string_view> TableRecordTypes();

int RunTableCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
