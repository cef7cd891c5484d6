// `volley --bot --jobs J`: sessions played at once, each the session `--jobs 1` plays on its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/BotSession.h"
#include "common/Files.h"
#include "common/Program.h"

using ::testing::HasSubstr;

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of one session, without the "session" field, as that session prints them alone.
std::string SessionAlone(const std::vector<std::string>& lines, int session) {
    const std::string prefix = "{\"session\":" + std::to_string(session) + ",";
    std::string text;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) text += "{" + line.substr(prefix.size()) + "\n";
    return text;
}

}  // namespace

// Four runs on three sessions: 2, 1, 1, printed in session order; twice the same text; and each session's
// lines are what that seed prints with `--jobs 1` in a fresh folder of its own.
TEST(BotJobs, EachSessionIsTheSessionPlayedAloneAndTheWholeRepeats) {
    TempDir first, second;
    const ProgramRun a = RunBotSession(first, "5", "4", {"--jobs", "3"});
    const ProgramRun b = RunBotSession(second, "5", "4", {"--jobs", "3"});
    ASSERT_EQ(0, a.exitCode) << a.err;
    ASSERT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ("", a.err) << "no progress bar on a pipe";

    const std::vector<std::string> lines = SplitLines(a.out);
    ASSERT_EQ(4u, lines.size()) << a.out;
    const int sessionOf[] = {0, 0, 1, 2};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int j = sessionOf[i];
        EXPECT_EQ(0u, lines[i].find("{\"session\":" + std::to_string(j) + ",\"run\":" + (i == 1 ? "2" : "1") +
                                    ",\"seed\":" + std::to_string(5 + j) + ","))
            << lines[i];
    }
    const int runsOf[] = {2, 1, 1};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("session " + std::to_string(j));
        EXPECT_TRUE(std::filesystem::exists(first.path() / ("session-" + std::to_string(j)) / "progress.db"));
        TempDir alone;
        const ProgramRun own = RunBotSession(alone, std::to_string(5 + j), std::to_string(runsOf[j]), {"--jobs", "1"});
        ASSERT_EQ(0, own.exitCode) << own.err;
        EXPECT_EQ(own.out, SessionAlone(lines, j));
        if (j == 2) {
            // `--jobs 1` is the session without --jobs: the same lines, in the folder given.
            TempDir plain;
            EXPECT_EQ(RunBotSession(plain, "7", "1").out, own.out);
        }
    }
}

TEST(BotJobs, RefusesWhatItCannotSplitAndReportsAFailedSession) {
    TempDir data;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string dir = data.str();
    const Case cases[] = {
        {{"--bot", "--runs", "4", "--jobs", "0", "--data-dir", dir}, "--jobs needs a whole number from 1 to 64, not '0'"},
        {{"--bot", "--runs", "99", "--jobs", "65", "--data-dir", dir}, "from 1 to 64, not '65'"},
        {{"--bot", "--runs", "4", "--jobs", "two", "--data-dir", dir}, "not 'two'"},
        {{"--bot", "--runs", "4", "--jobs", "5", "--data-dir", dir}, "--jobs 5 is more sessions than the 4 runs"},
        {{"--bot", "--jobs", "2", "--data-dir", dir}, "--jobs needs --runs N"},
        {{"--runs", "4", "--jobs", "2", "--data-dir", dir}, "--runs needs --bot"},
        {{"--bot", "--runs", "4", "--jobs", "2"}, "--jobs needs --data-dir DIR"},
        {{"--bot", "--runs", "4", "--jobs", "2", "--data-dir", dir, "--offline", "--record", dir + "/r.txt"},
         "--jobs plays headless sessions, without --record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = RunProgram("volley", c.args);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ("", run.out);
    }

    // A session folder that cannot be made: a file is in its way.
    WriteFile(data.path() / "blocked" / "session-1", "");
    const ProgramRun blocked = RunBotSession(data, "5", "2", {"--jobs", "2", "--data-dir", data / "blocked"});
    EXPECT_EQ(1, blocked.exitCode);
    EXPECT_THAT(blocked.err, HasSubstr("cannot make the folder " + (data.path() / "blocked" / "session-1").string() + " for session 1"));

    // Sessions that fail say so with their number and their own standard error, and the command fails.
    const ProgramRun failed = RunBotSession(data, "5", "2", {"--jobs", "2", "--resources", dir + "/no-such-data"});
    EXPECT_EQ(1, failed.exitCode);
    for (const char* session : {"session 0 (seed 5, 1 run, ", "session 1 (seed 6, 1 run, "})
        EXPECT_THAT(failed.err, HasSubstr(std::string(session)));
    EXPECT_THAT(failed.err, HasSubstr("ended with status 1; its standard error:\nvolley: the resources folder"));
    EXPECT_THAT(failed.err, HasSubstr("a session failed"));
    EXPECT_EQ("", failed.out);
}
