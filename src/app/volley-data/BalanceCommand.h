#pragma once
// `volley-data balance RUNS.jsonl [--plot OUT.svg]`: reads the run lines of `volley --bot` (a file, or
// `-` for standard input) and prints a summary on standard output: quartiles of the stage reached, the
// score, the coins and the run length, the runs ending at each stage with the end rate, and per-session
// medians when the lines carry "session" (`volley --jobs`). A line that is not a run is reported with its
// number on standard error and left out. `--plot` also writes the picture (see BalancePlot.h), through a
// temporary file renamed into place, so OUT.svg is whole or untouched.
// Exit 0 with a summary, 1 when the input cannot be read, holds no run or the plot cannot be written,
// 2 on a usage error.
#include <iosfwd>
#include <span>
#include <string_view>

int RunBalanceCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);
