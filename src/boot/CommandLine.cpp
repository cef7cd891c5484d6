/*
 * Turns the argument list of the program into a GameOptions, or into one error message meant for
 * the player. A single pass over the arguments stores each option and checks its value on its own;
 * rules that involve several options wait until the pass is over, so the order on the command line
 * does not matter. The first problem found ends the parsing. Nothing here prints, exits or touches
 * a file.
 */
#include "boot/CommandLine.h"

#include <charconv>
#include <utility>

namespace {

// Succeeds only when the whole text is one number that fits T. from_chars stops at the first
// character it cannot use, so "12x" is caught by comparing ptr with the end, while overflow shows
// up in ec. Leading spaces and a plus sign are refused, and so is a minus sign when T is unsigned.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

// The options are described here by hand, apart from the parser below: a new option, or a change
// to kMaxJobs, has to be carried into this text as well.
const char* GameUsage() {
    return "usage: volley [options]\n"
           "\n"
           "  --headless            run without a window (fixed 1/60 s frames, as fast as possible)\n"
           "  --frames N            stop after N frames\n"
           "  --seed N              fix the random generator, so runs can be repeated\n"
           "  --resources DIR       load the game data from DIR (default: the installed data set)\n"
           "  --data-dir DIR        keep the player's files in DIR (default: $XDG_DATA_HOME/skyvolley)\n"
           "  --config FILE         deployment settings (server address, ad settings, ...)\n"
           "  --clock ISO-TIME      start the calendar at this UTC time, e.g. 2026-12-23T08:00:00Z\n"
           "  --offline             play without the network\n"
           "  --verbose             print notices and warnings on standard error\n"
           "  --realtime            headless: pace frames to the wall clock\n"
           "  --bot                 an autopilot plays; one JSON line per finished run on standard output\n"
           "  --runs N              with --bot: play N runs, then quit\n"
           "  --jobs J              with --bot --runs N: play J sessions at once, headless, session j with seed\n"
           "                        S+j in --data-dir DIR/session-j, the runs split between them; each line\n"
           "                        gains \"session\" (J from 1 to 64 and at most N; 1 plays as without it)\n"
           "  --screenshot FILE     desktop: write a PNG of frame --at-frame N, then quit\n"
           "  --at-frame N          the frame --screenshot captures\n"
           "  --fullscreen          desktop: start in fullscreen (F11 toggles)\n"
           "  --record FILE         write the session's input to FILE, a replay (needs --offline and a new\n"
           "                        --data-dir; with --bot or a person playing)\n"
           "  --replay FILE         play FILE back headless and check that the session comes out the same\n"
           "  --version             print the version and quit\n"
           "  --help                show this text\n";
}

ParsedOptions ParseGameOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    GameOptions& o = parsed.options;
    // Returns a copy of parsed, in which the options read before the error are still set, so a
    // caller has to look at error before using them.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value whatever it looks like: "--config --offline" names
        // a file called "--offline". Moving i makes the loop skip the value, while arg stays bound
        // to the option's name for the messages.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--realtime") {
            o.realtime = true;
        } else if (arg == "--bot") {
            o.bot = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--frames" || arg == "--runs" || arg == "--at-frame") {
            int64_t n = 0;
            if (!value(v)) return fail(arg + " needs a number");
            // Zero is accepted and stays distinct from an option not given, because the targets
            // are optionals. When an option is repeated, the last value wins.
            if (!ParseNumber(v, n) || n < 0) return fail(arg + " needs a whole number of 0 or more, not '" + v + "'");
            (arg == "--frames" ? o.frames : arg == "--runs" ? o.runs : o.atFrame) = n;
        } else if (arg == "--jobs") {
            int64_t n = 0;
            if (!value(v)) return fail("--jobs needs a number");
            if (!ParseNumber(v, n) || n < 1 || n > kMaxJobs)
                return fail("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" + v + "'");
            o.jobs = n;
        } else if (arg == "--seed") {
            // Unsigned, so that the full 64-bit range can be a seed; "-1" is refused rather than
            // wrapped.
            uint64_t n = 0;
            if (!value(v)) return fail("--seed needs a number");
            if (!ParseNumber(v, n)) return fail("--seed needs a whole number of 0 or more, not '" + v + "'");
            o.seed = n;
        } else if (arg == "--resources" || arg == "--data-dir" || arg == "--config" || arg == "--clock" ||
                   arg == "--screenshot") {
            // An empty value is an error because an empty string in GameOptions means the option
            // was not given.
            if (!value(v) || v.empty()) return fail(arg + " needs a value");
            (arg == "--resources"  ? o.resources
             : arg == "--data-dir" ? o.dataDir
             : arg == "--config"   ? o.config
             : arg == "--clock"    ? o.clock
                                   : o.screenshot) = v;
        } else if (arg == "--record" || arg == "--replay") {
            if (!value(v) || v.empty()) return fail(arg + " needs a file");
            (arg == "--record" ? o.record : o.replay) = v;
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    // From here on the checks compare options with each other. They run even when --help or
    // --version was given, since those only set a flag.
    if (!o.screenshot.empty() && !o.atFrame) return fail("--screenshot needs --at-frame N");
    // Tests whether --runs was given, not its value, so "--runs 0" needs --bot too.
    if (o.runs && !o.bot) return fail("--runs needs --bot");
    if (o.jobs) {
        if (!o.bot) return fail("--jobs needs --bot");
        if (!o.runs || *o.runs == 0) return fail("--jobs needs --runs N, the runs to split between the sessions");
        // Both optionals are known to hold a value by now. 8 jobs for 5 runs is refused; 5 jobs
        // for 5 runs passes.
        if (*o.jobs > *o.runs)
            return fail("--jobs " + std::to_string(*o.jobs) + " is more sessions than the " + std::to_string(*o.runs) +
                        " runs to split between them");
        // Every session is a player of its own, in a folder of its own under the one given.
        if (*o.jobs > 1 && o.dataDir.empty()) return fail("--jobs needs --data-dir DIR for the sessions' folders");
        // A single job passes with these options, as it plays like a session without --jobs. The
        // pairs are tested in order, so the message names the first conflict only.
        for (const auto& [given, name] : {std::pair{!o.record.empty(), "--record"}, {!o.replay.empty(), "--replay"},
                                          {!o.screenshot.empty(), "--screenshot"}, {o.fullscreen, "--fullscreen"}})
            if (given && *o.jobs > 1) return fail(std::string("--jobs plays headless sessions, without ") + name);
    }
    if (!o.record.empty() && !o.replay.empty()) return fail("--record and --replay go one at a time");
    // Server answers are not part of a replay; without them it is the same session.
    if (!o.record.empty() && !o.offline) return fail("--record needs --offline");
    // --runs and --jobs need no entry in the list: without --bot they have already failed above,
    // and with it the --bot entry refuses them.
    if (!o.replay.empty()) {
        // The recording says how the session started; none of these may change it.
        for (const auto& [given, name] : {std::pair{o.bot, "--bot"}, {o.seed.has_value(), "--seed"},
                                          {!o.clock.empty(), "--clock"}, {o.frames.has_value(), "--frames"},
                                          {!o.screenshot.empty(), "--screenshot"}, {o.fullscreen, "--fullscreen"}})
            if (given) return fail(std::string("--replay takes ") + name + " from the replay file");
    }
    // An error still empty at this point is what marks success.
    return parsed;
}
