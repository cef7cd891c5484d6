// `--record FILE` keeps a session's input, `--replay FILE` plays it back headless without the bot and
// checks that the same session comes out: the run lines, and the state hashes the recording kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/BotSession.h"
#include "common/Program.h"

namespace fs = std::filesystem;

namespace {

ProgramRun Volley(const TempDir& home, std::vector<std::string> args) {
    // The bot shares its first result: the picture goes to the test's own folder.
    return RunProgram("volley", args,
                      {"LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + (home / "no-config"), "XDG_PICTURES_DIR=" + (home / "Pictures")});
}

ProgramRun Record(const TempDir& home, const std::string& file, const std::string& seed, const std::string& runs) {
    return Volley(home, {"--headless", "--bot", "--seed", seed, "--runs", runs, "--offline", "--clock", kBotSessionClock,
                         "--data-dir", home / "recorded", "--resources", SV_SOURCE_RESOURCES, "--record", file});
}

ProgramRun Replay(const TempDir& home, const std::string& file, const std::string& resources = SV_SOURCE_RESOURCES) {
    return Volley(home, {"--replay", file, "--resources", resources});
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The run lines a replay file kept ("<frame> line <text>"), as the session printed them.
std::string RecordedRunLines(const std::string& replay) {
    std::string out;
    static const std::regex kLine("^[0-9]+ line (.*)$");
    std::smatch m;
    for (const std::string& line : Lines(replay))
        if (std::regex_match(line, m, kLine)) out += m[1].str() + '\n';
    return out;
}

// One three-run bot session, recorded once for the tests of this file.
class RecordedSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TempDir("sv-replay-");
        file_ = *home_ / "three-runs.replay";
        recorded_ = new ProgramRun(Record(*home_, file_, "4", "3"));
    }
    static void TearDownTestSuite() {
        delete recorded_;
        delete home_;
    }
    void SetUp() override {
        ASSERT_EQ(0, recorded_->exitCode) << recorded_->err;
        ASSERT_EQ(3u, Lines(recorded_->out).size()) << recorded_->out;
    }
    static TempDir* home_;
    static std::string file_;
    static ProgramRun* recorded_;
};
TempDir* RecordedSession::home_ = nullptr;
std::string RecordedSession::file_;
ProgramRun* RecordedSession::recorded_ = nullptr;

TEST_F(RecordedSession, ReplayPrintsTheSameRunLinesAndMatches) {
    const std::string text = ReadText(file_);
    EXPECT_EQ(recorded_->out, RecordedRunLines(text));
    for (const char* meta : {"meta data ", "meta seed 4", "meta clock 2026-12-23T08:00:00Z", "meta bot 1", "meta runs 3"})
        EXPECT_NE(std::string::npos, text.find(meta)) << "no \"" << meta << "\" in the replay file";

    TempDir again("sv-replay-");
    const ProgramRun replayed = Replay(again, file_);
    EXPECT_EQ(0, replayed.exitCode) << replayed.err;
    EXPECT_EQ(recorded_->out, replayed.out);
    EXPECT_NE(std::string::npos, replayed.err.find("matches its recording")) << replayed.err;
}

TEST_F(RecordedSession, ChangedDataSetIsRefused) {
    TempDir copy("sv-replay-data-");
    fs::copy(SV_SOURCE_RESOURCES, copy.path() / "resources", fs::copy_options::recursive);
    // One byte more in one table is another data set.
    std::ofstream(copy.path() / "resources" / "StageSpec_Data.csv", std::ios::app) << "\n";
    const ProgramRun replayed = Replay(copy, file_, (copy.path() / "resources").string());
    EXPECT_EQ(1, replayed.exitCode);
    EXPECT_EQ("", replayed.out);
    EXPECT_NE(std::string::npos, replayed.err.find("was recorded on another data set")) << replayed.err;
}

// The bot's first press taken out: the session goes another way from there, and the replay says so at
// the first state check after it.
TEST_F(RecordedSession, TamperedInputDivergesNearItsFrame) {
    std::vector<std::string> lines = Lines(ReadText(file_));
    static const std::regex kDown("^([0-9]+) down .*$");
    int64_t tampered = 0;
    std::string text;
    std::smatch m;
    for (const std::string& line : lines) {
        if (tampered == 0 && std::regex_match(line, m, kDown)) {
            tampered = std::stoll(m[1].str());
            continue;
        }
        text += line + '\n';
    }
    ASSERT_GT(tampered, 0) << "the recording has no touch";
    const fs::path changed = home_->path() / "tampered.replay";
    WriteText(changed, text);

    TempDir again("sv-replay-");
    const ProgramRun replayed = Replay(again, changed.string());
    EXPECT_EQ(1, replayed.exitCode) << replayed.err;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(replayed.err, found, std::regex("diverged at frame ([0-9]+)"))) << replayed.err;
    const int64_t at = std::stoll(found[1].str());
    EXPECT_GE(at, tampered);
    EXPECT_LE(at, tampered + 2 * 60) << "the touch left out was at frame " << tampered;
}

TEST(Replay, RefusesWhatIsNotAReplayAndOptionsThatWouldChangeIt) {
    TempDir home("sv-replay-");
    WriteText(home.path() / "cut.replay", "sky-volley-replay 1\nmeta seed 1\n1 down 0.5 0.5\n");
    const ProgramRun cut = Replay(home, home / "cut.replay");
    EXPECT_EQ(1, cut.exitCode);
    EXPECT_NE(std::string::npos, cut.err.find("line 4: no end record")) << cut.err;

    const ProgramRun seeded = Volley(home, {"--replay", home / "cut.replay", "--seed", "3"});
    EXPECT_EQ(2, seeded.exitCode);
    EXPECT_NE(std::string::npos, seeded.err.find("--replay takes --seed from the replay file")) << seeded.err;

    const ProgramRun online = Volley(home, {"--headless", "--record", home / "x.replay"});
    EXPECT_EQ(2, online.exitCode);
    EXPECT_NE(std::string::npos, online.err.find("--record needs --offline")) << online.err;
}

// The replays kept in tests/fixtures/replays/ still play as they were recorded. When a change is meant to
// change the game's sessions, record them again (tests/fixtures/replays/README.md says how).
TEST(Replay, CommittedReplaysStillMatch) {
    const fs::path folder = fs::path(SV_TEST_FIXTURES) / "replays";
    int played = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".replay") continue;
        ++played;
        TempDir home("sv-replay-");
        const ProgramRun replayed = Replay(home, entry.path().string());
        EXPECT_EQ(0, replayed.exitCode) << entry.path() << ":\n" << replayed.err
                                        << "\nIf the change is meant to change this session, record it again:\n"
                                           "  tools/record-replays.sh build";
        EXPECT_EQ(RecordedRunLines(ReadText(entry.path())), replayed.out) << entry.path();
    }
    EXPECT_GT(played, 0) << "no replays in " << folder;
}

}  // namespace

namespace {

// A session on the desktop backend (SDL's offscreen driver): frames of varying real length, the
// window's own screen size; its replay runs headless and still comes out the same.
TEST(Replay, DesktopSessionPlaysBackHeadless) {
    TempDir home("sv-replay-");
    const std::string file = home / "desktop.replay";
    const ProgramRun recorded =
        RunProgram("volley",
                   {"--bot", "--offline", "--frames", "300", "--data-dir", home / "player", "--resources",
                    SV_SOURCE_RESOURCES, "--record", file},
                   {"LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + (home / "no-config"),
                    "XDG_PICTURES_DIR=" + (home / "Pictures"), "SDL_VIDEODRIVER=offscreen",
                    "SDL_AUDIODRIVER=dummy",
                    // Under `make sanitize`: the graphics driver SDL loads leaks and is unloaded before the
                    // leak check, so no suppression can name it; the replay below is checked for leaks.
                    "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(0, recorded.exitCode) << recorded.err;
    const std::string text = ReadText(file);
    EXPECT_NE(std::string::npos, text.find("meta backend desktop")) << text.substr(0, 400);
    // The window's own size (as large as the display allows) is recorded, and the replay takes it.
    EXPECT_NE(std::string::npos, text.find("\n1 screen ")) << text.substr(0, 400);

    const ProgramRun replayed = Replay(home, file);
    EXPECT_EQ(0, replayed.exitCode) << replayed.err;
}

}  // namespace
