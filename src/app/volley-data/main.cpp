// volley-data: the designers' tool for the game's data files.
#include <filesystem>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "BalanceCommand.h"
#include "CheckCommand.h"
#include "PatternCommand.h"
#include "TableCommand.h"
#include "base/InstalledData.h"
#include "sv_install_dirs.h"
#include "sv_version.h"

namespace {

struct Subcommand {
    std::string_view name;
    std::string_view usage;  // one line for --help
    // Gets the arguments after the subcommand's name; what it returns becomes the exit status.
    int (*run)(std::span<const std::string_view> args);
};

// These wrappers bind the standard streams, so that commands with different parameters fit the one
// signature in Subcommand.
int RunTable(std::span<const std::string_view> args) { return RunTableCommand(args, std::cout, std::cerr); }
int RunPattern(std::span<const std::string_view> args) { return RunPatternCommand(args, std::cout, std::cerr); }
int RunBalance(std::span<const std::string_view> args) { return RunBalanceCommand(args, std::cin, std::cout, std::cerr); }
// The run signature has no room for argv[0], so main leaves it here for RunCheck before any
// subcommand starts.
const char* gArgv0 = nullptr;

int RunCheck(std::span<const std::string_view> args) {
    // Without a folder: resources/ here (in a source tree), else the data set installed with this program.
    std::error_code ec;
    // A folder named by the user skips the search. With ec, a failed lookup counts as no folder
    // instead of throwing.
    if (args.empty() && !std::filesystem::is_directory("resources", ec)) {
        const DataSetLocation found =
            FindDataSet({RunningProgram(gArgv0), SV_DATA_FROM_TOOLS, SV_BUILD_TREE, SV_SOURCE_DATA});
        if (!found.found.empty()) {
            // The view below points into this string, so it needs a name and must live until
            // RunCheckCommand returns.
            const std::string folder = found.found.string();
            const std::string_view installed[] = {folder};
            return RunCheckCommand(installed, std::cout, std::cerr);
        }
    }
    // Also reached with args still empty, when resources is here or the search found nothing.
    return RunCheckCommand(args, std::cout, std::cerr);
}

// One line per subcommand; a new subcommand is one more entry here (and its own file in this folder).
constexpr Subcommand kSubcommands[] = {
    {"table", "table <RecordType> <file>   print each record of a table file as one JSON object per line",
     &RunTable},
    {"pattern", "pattern <file>              print a stage pattern file as one JSON object", &RunPattern},
    {"check", "check [resources-dir]       validate the whole data set (default: resources, else the installed one)",
     &RunCheck},
    {"balance", "balance <runs.jsonl|-> [--plot OUT.svg]  summarize bot run lines; --plot draws an SVG",
     &RunBalance},
};

// The caller picks the stream: standard output when help was asked for, standard error after a
// usage mistake.
void PrintUsage(std::ostream& out) {
    out << "usage: volley-data <command> [arguments]\n\ncommands:\n";
    for (const Subcommand& c : kSubcommands) out << "  " << c.usage << '\n';
    out << "  --version                   print the version\n"
           "  --help                      show this text\n";
    out << "\nrecord types:";
    for (const std::string_view name : TableRecordTypes()) out << ' ' << name;
    out << "\n\nexit status: 0 success, 1 the data failed, 2 usage error\n";
}

}  // namespace

int main(int argc, char** argv) {
    gArgv0 = argv[0];
    // The views point into argv, which lasts as long as the program, so no text is copied.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (args[0] == "--version") {
        // SV_VERSION_TEXT has to be a string literal, since it is joined to its neighbours at
        // compile time.
        std::cout << "volley-data " SV_VERSION_TEXT "\n";
        return 0;
    }
    for (const Subcommand& c : kSubcommands) {
        // Drops the subcommand's name: for "table StageSpec f.csv" the command sees two arguments,
        // StageSpec and f.csv.
        if (c.name == args[0]) return c.run(std::span<const std::string_view>(args).subspan(1));
    }
    std::cerr << "volley-data: unknown command '" << args[0] << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
