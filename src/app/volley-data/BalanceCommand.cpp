/*
 * Reads run lines into one vector and turns that vector into tables and, on request, a picture.
 * RunBalanceCommand settles the arguments first, then gives each line that isn't blank to
 * ParseBalanceRun and keeps those that parse. An empty vector stops there, because PrintSummary
 * and BalancePlotSvg both need at least one run. The summary goes out before the plot is tried, so
 * a failed plot still leaves the figures printed, with exit status 1.
 */
#include "BalanceCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "BalancePlot.h"
#include "BalanceRuns.h"

namespace {

constexpr const char* kUsage = "usage: volley-data balance <RUNS.jsonl | -> [--plot OUT.svg]\n";

// A number as a designer reads it: 12, 8.75, 312.33.
std::string Figure(double value) {
    // Two fixed decimals put a point in the text, which stops the trimming: 100 goes from "100.00"
    // to "100." and then "100", keeping its own zeros.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Text already as wide as the column comes back whole, so a long number pushes its row out of line
// but loses no digits. Numbers use the default right alignment and row names ask for `left`.
std::string Padded(const std::string& text, size_t width, bool left = false) {
    if (text.size() >= width) return text;
    return left ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
}

// Takes a fraction, not a percentage: 0.125 gives "12.5%".
std::string Percent(double share) { return Figure(share * 100.0) + "%"; }

// The values come back in run order, unsorted; QuartilesOf sorts its own copy.
std::vector<double> Field(const std::vector<BalanceRun>& runs, double (*of)(const BalanceRun&)) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const BalanceRun& run : runs) values.push_back(of(run));
    return values;
}

double StageOf(const BalanceRun& r) { return static_cast<double>(r.stage); }
double ScoreOf(const BalanceRun& r) { return static_cast<double>(r.score); }
double CoinsOf(const BalanceRun& r) { return static_cast<double>(r.coins); }
// The cast comes before the division, so part seconds are kept.
double SecondsOf(const BalanceRun& r) { return static_cast<double>(r.frames) / kFramesPerSecond; }

// Ties a row's heading to the function that reads its value, so the same loop prints each measure.
struct Measure {
    const char* name;
    double (*of)(const BalanceRun&);
};
// The order counts: the summary prints its rows in this order, and the session table picks entries
// 1 to 3 by index under a heading written by hand.
constexpr Measure kMeasures[] = {
    {"stage", &StageOf}, {"score", &ScoreOf}, {"coins", &CoinsOf}, {"length (s)", &SecondsOf}};

// `runs` must not be empty: the quartiles need a value and the shares divide by the number of
// runs. The text is gathered in one string and sent to `out` at the end.
void PrintSummary(const std::vector<BalanceRun>& runs, std::ostream& out) {
    constexpr size_t kName = 18, kColumn = 12;
    std::string text = Padded("", kName, true);
    for (const char* head : {"min", "Q1", "median", "Q3", "max"}) text += Padded(head, kColumn);
    text += '\n';
    for (const Measure& m : kMeasures) {
        const Quartiles q = QuartilesOf(Field(runs, m.of));
        text += Padded(m.name, kName, true);
        for (const double v : {q.min, q.q1, q.median, q.q3, q.max}) text += Padded(Figure(v), kColumn);
        text += '\n';
    }
    // The opening's pace, over the runs that got that far.
    for (const size_t stage : {size_t{1}, size_t{3}}) {
        // `clears[stage - 1]` exists only in runs with that many clears: a run with two counts
        // towards the stage 1 row but not the stage 3 row. A row without values is dropped, as
        // QuartilesOf can't take an empty list.
        std::vector<double> seconds;
        for (const BalanceRun& run : runs)
            if (run.clears.size() >= stage) seconds.push_back(static_cast<double>(run.clears[stage - 1]) / kFramesPerSecond);
        if (seconds.empty()) continue;
        const Quartiles q = QuartilesOf(seconds);
        text += Padded("stage " + std::to_string(stage) + " clear (s)", kName, true);
        for (const double v : {q.min, q.q1, q.median, q.q3, q.max}) text += Padded(Figure(v), kColumn);
        // A row without this note covers all the runs.
        if (seconds.size() != runs.size())
            text += "   (" + std::to_string(seconds.size()) + (seconds.size() == 1 ? " run)" : " runs)");
        text += '\n';
    }

    // Every stage from the lowest end to the highest, so a gap shows as a row of zeros.
    const StageCounts counts = CountStages(runs);
    // The search for the lowest stage starts from the highest, so it can only go down. Runs ending
    // at 3 and 5 give rows 3, 4 and 5.
    int64_t lowest = counts.HighestStage();
    for (const BalanceRun& run : runs) lowest = std::min(lowest, run.stage);
    text += "\nstage   ended    share  reached  end rate\n";
    for (int64_t s = lowest; s <= counts.HighestStage(); ++s) {
        const auto i = static_cast<size_t>(s);
        // The share is out of all runs, the end rate out of those that reached the stage. With
        // runs ending at 1, 2, 2 and 3, stage 2 has 2 ended, a share of 50%, 3 reached and an end
        // rate of 66.67%.
        text += Padded(std::to_string(s), 5) + Padded(std::to_string(counts.ended[i]), 8) +
                Padded(Percent(static_cast<double>(counts.ended[i]) / static_cast<double>(runs.size())), 9) +
                Padded(std::to_string(counts.reached[i]), 9) + Padded(Percent(counts.EndRate(i)), 10) + '\n';
    }

    // The map keeps sessions in numeric order, whatever order their lines came in. Runs without a
    // session stay out of it and are counted below.
    std::map<int64_t, std::vector<BalanceRun>> bySession;
    for (const BalanceRun& run : runs)
        if (run.session) bySession[*run.session].push_back(run);
    if (!bySession.empty()) {
        text += "\nsession  runs  median:  stage         score         coins    length (s)\n";
        for (const auto& [session, own] : bySession) {
            text += Padded(std::to_string(session), 7) + Padded(std::to_string(own.size()), 6) + Padded("", 8);
            text += Padded(Figure(QuartilesOf(Field(own, &StageOf)).median), 7);
            for (const Measure& m : {kMeasures[1], kMeasures[2], kMeasures[3]})
                text += Padded(Figure(QuartilesOf(Field(own, m.of)).median), 14);
            text += '\n';
        }
        const size_t withSession = [&] {
            size_t n = 0;
            for (const auto& entry : bySession) n += entry.second.size();
            return n;
        }();
        if (withSession != runs.size())
            text += std::to_string(runs.size() - withSession) + " runs carry no \"session\"\n";
    }
    out << text;
}

// Writes `text` to `target` through a temporary file beside it, renamed over it once whole.
bool WriteWhole(const std::filesystem::path& target, const std::string& text, std::string& why) {
    // The temporary file must share the target's folder, since rename can't cross file systems. A
    // bare "out.svg" has no parent, so it becomes "./.out.svg.XXXXXX"; mkstemp then fills in the
    // X's inside `temp`, which holds the real name from there on.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = "cannot make a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // A write may take only part of the text, so `done` moves on by what was accepted. An
    // interrupted call is tried again, and a result of 0 counts as failure so the loop can't spin.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is made before close and unlink, which may change errno.
            why = std::string("cannot write ") + temp + ": " + std::strerror(errno);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Readable as any file the user makes (mkstemp makes it 0600).
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
    // file mode 0644.
    umask(mask);
    // The data is flushed to disk before the rename gives it the target's name, and close is
    // checked because it can report a late write error.
    if (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0 || close(fd) != 0) {
        why = std::string("cannot write ") + temp + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        why = "cannot put the plot in place as " + target.string() + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunBalanceCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string input, plot;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plot") {
            // The next argument is taken as the file name even if it starts with a dash. If the
            // option is repeated, the last one wins.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "volley-data balance: --plot needs a file\n" << kUsage;
                return 2;
            }
            plot = std::string(args[++i]);
        } else if (input.empty() && !args[i].empty() && (args[i] == "-" || args[i][0] != '-')) {
            // A lone "-" is an input, but other words with a leading dash are not. A second input
            // or an empty argument ends up in the error below.
            input = std::string(args[i]);
        } else {
            err << "volley-data balance: unexpected '" << args[i] << "'\n" << kUsage;
            return 2;
        }
    }
    if (input.empty()) {
        err << kUsage;
        return 2;
    }

    const std::string source = input == "-" ? "standard input" : input;
    std::ifstream file;
    std::error_code ec;
    if (input != "-") {
        // With `ec`, a path that doesn't exist gives false instead of throwing, and the open below
        // reports the reason.
        if (std::filesystem::is_directory(input, ec)) {
            err << "volley-data balance: " << input << " is a folder, not a file of run lines\n";
            return 1;
        }
        file.open(input, std::ios::binary);
        if (!file) {
            err << "volley-data balance: can't read " << input << ": " << std::strerror(errno) << '\n';
            return 1;
        }
    }
    // For standard input `file` is never opened.
    std::istream& lines = input == "-" ? in : file;
    std::vector<BalanceRun> runs;
    // Blank lines are numbered too, so a reported number matches the one an editor shows.
    int64_t bad = 0, number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // getline leaves the carriage return of a Windows line ending. It must go before the blank
        // test, or an empty line would be reported as bad.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string why;
        if (std::optional<BalanceRun> run = ParseBalanceRun(line, why)) {
            runs.push_back(*run);
        } else {
            ++bad;
            err << "volley-data balance: " << source << ":" << number << ": not a run line: " << why << '\n';
        }
    }
    // The loop ends the same way at the end of the input and on a read error. Only this test tells
    // them apart and keeps a half-read file from being summed up as if complete.
    if (lines.bad()) {
        err << "volley-data balance: reading " << source << " failed after line " << number << '\n';
        return 1;
    }
    if (runs.empty()) {
        err << "volley-data balance: " << source << " holds no run lines"
            << (bad > 0 ? " (" + std::to_string(bad) + " bad lines)" : std::string()) << '\n';
        return 1;
    }

    out << "runs: " << runs.size() << " from " << source;
    if (bad > 0) out << " (" << bad << (bad == 1 ? " bad line" : " bad lines") << " left out)";
    out << "\n\n";
    PrintSummary(runs, out);
    if (!plot.empty()) {
        std::string why;
        // The title shows the file name without its folders: "runs/a.jsonl" becomes "a.jsonl".
        // "standard input" has no slash and passes unchanged.
        if (!WriteWhole(plot, BalancePlotSvg(runs, std::filesystem::path(source).filename().string()), why)) {
            err << "volley-data balance: " << why << '\n';
            return 1;
        }
        out << "\nplot: " << plot << '\n';
    }
    return 0;
}
