#pragma once
// `volley-data check [resources-dir]`: loads every table and pattern file as the game does and checks the
// data set as a whole (ids that rows and patterns name, stage numbering, pattern coverage of every map and
// level range, the string keys and their seven languages, the art and sound files that tables name).
// One line per problem, "file:line: problem", then a summary. Exit 0 when the data set is sound, 1 when
// it has problems, 2 on a usage error.
#include <iosfwd>
#include <span>
#include <string_view>

int RunCheckCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
