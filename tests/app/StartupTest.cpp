// The game program's contract: options, start-up on a small data set, and the error path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/Program.h"
#include "common/TempDir.h"
#include "platform/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(SV_TEST_FIXTURES) / "startup";

// The small data set: the fixture's few tables and patterns, with the shipped scene documents, art and
// sounds (the game needs those to start, and they stay current this way).
void MakeSmallDataSet(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(SV_SOURCE_RESOURCES)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name != "Patterns") fs::copy(entry.path(), dir / name, fs::copy_options::recursive);
    }
    fs::copy(kFixture, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct StartupRun {
    TempDir data;
    ProgramRun run;
};

ProgramRun StartGame(const fs::path& resources, const TempDir& data, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--frames", "60", "--seed", "1", "--offline",
                                     "--clock", "2026-12-23T08:00:00Z", "--resources", resources.string(),
                                     "--data-dir", data.str()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram("volley", args);
}

}  // namespace

TEST(Startup, SmallDataSetStartsAndRunsItsFrames) {
    TempDir resources, data;
    MakeSmallDataSet(resources.path());
    const ProgramRun run = StartGame(resources.path(), data);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_TRUE(fs::exists(data.path() / "settings.db"));
    EXPECT_TRUE(fs::exists(data.path() / "progress.db"));
    // Closed cleanly: the stores' logs are folded in and removed at a normal exit.
    for (const char* left : {"progress.db-wal", "settings.db-wal", "progress.db-shm", "settings.db-shm"})
        EXPECT_FALSE(fs::exists(data.path() / left)) << left;
}

TEST(Startup, BrokenOrMissingTableStopsWithItsName) {
    struct Case {
        const char* what;
        const char* file;
        std::optional<std::string> content;  // none: the file is removed
        std::vector<std::string> expected;  // pieces the message must hold
    };
    std::string longPattern = "Level = 1\nTargetMapId = { 101, }\n";
    for (int i = 0; i < 600000; ++i) longPattern += "Line = {\n},\n";
    const Case cases[] = {
        {"missing table", "StageSpec_Map.csv", std::nullopt, {"StageSpec_Map"}},
        {"row with too few cells", "StageSpec_Data.csv",
         "Stage,BlockLifeIncreaseRatio,PatternLevelMin,PatternLevelMax,PatternCount,PatternInterval,StageInterval,"
         "DefaultBlockSpeed\n1,0,1,1,3,4,2.5,1\n2,0.1,1\n",
         {"StageSpec_Data", "3"}},
        {"empty table", "StageSpec_Item.csv", "", {"StageSpec_Item"}},
        {"broken pattern", "Patterns/zz_broken.txt", "Level = 1\nTimeScale = x\n", {"zz_broken", "2"}},
        // These three used to crash the game or take gigabytes.
        {"scene document 10^5 deep", "scenes/Loading.json",
         R"({"name": "A", "position": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         {"scenes/Loading.json", "deeper than 64"}},
        {"scene document of 50 MB", "scenes/Loading.json",
         R"({"name": "A", "children": [)" + std::string(50 * 1024 * 1024, ' ') + "]}", {"scenes/Loading.json", "at most"}},
        {"pattern of 600,000 rows", "Patterns/zz_long.txt", longPattern, {"zz_long.txt:515", "600000 rows"}},
        // Runs that would never end.
        {"blocks that never fall", "StageSpec_Data.csv",
         "Stage,BlockLifeIncreaseRatio,PatternLevelMin,PatternLevelMax,PatternCount,PatternInterval,StageInterval,"
         "DefaultBlockSpeed\n1,0,1,1,3,4,2.5,1\n2,0.1,1,1,3,4,2.5,1e999\n",
         {"StageSpec_Data.csv:3", "DefaultBlockSpeed"}},
        {"a broken recipe", "SFX/coin.sfx", "tempo 120\ntempoo 3\n", {"SFX/coin.sfx:2", "unknown keyword"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir resources, data;
        MakeSmallDataSet(resources.path());
        if (c.content) {
            std::ofstream(resources.path() / c.file, std::ios::binary) << *c.content;
        } else {
            fs::remove(resources.path() / c.file);
        }
        const ProgramRun run = StartGame(resources.path(), data);
        EXPECT_EQ(1, run.exitCode);
        for (const std::string& piece : c.expected) EXPECT_NE(std::string::npos, run.err.find(piece)) << run.err;
        // The reason is kept in the data folder too, for a player who started the game without a terminal.
        const std::string log = ReadFile(data.path() / "volley.log");
        EXPECT_NE(std::string::npos, log.find(c.expected[0])) << log;
    }
}

TEST(Startup, UsageErrorsAndHelp) {
    const ProgramRun help = RunProgram("volley", {"--help"});
    EXPECT_EQ(0, help.exitCode);
    for (const char* option : {"--headless", "--frames", "--seed", "--resources", "--data-dir", "--config", "--clock",
                               "--offline", "--verbose", "--realtime"})
        EXPECT_NE(std::string::npos, help.out.find(option)) << option;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--frames", "x"}, {"--headless", "--clock", "yesterday"}}) {
        const ProgramRun run = RunProgram("volley", args);
        EXPECT_EQ(2, run.exitCode) << args[0];
        EXPECT_NE(std::string::npos, run.err.find("usage:")) << run.err;
    }
}

// A fresh player starts in the system's language, LC_ALL first; a stored choice wins over it. The
// first-start notice is answered beforehand, so loading (and the language log) comes within the frames.
TEST(Startup, AFreshPlayerStartsInTheLanguageOfLcAll) {
    TempDir data;
    KeyValueStore(data.path() / "settings.db").SetInt("PermissionCheck", 1);
    const std::vector<std::string> args = {"--headless", "--frames", "30", "--seed", "1", "--offline", "--verbose",
                                           "--clock", "2026-12-23T08:00:00Z", "--data-dir", data.str()};
    const ProgramRun run = RunProgramIn(data.path(), "volley", args, {"LC_ALL=th_TH.UTF-8", "LC_MESSAGES", "LANG=ko_KR.UTF-8"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(run.err.find("[LanguageUIManager] the screens show TH"), std::string::npos) << run.err;
    {
        KeyValueStore settings(data.path() / "settings.db");
        settings.SetInt("Language", 1);
    }
    const ProgramRun chosen = RunProgramIn(data.path(), "volley", args, {"LC_ALL=th_TH.UTF-8"});
    ASSERT_EQ(0, chosen.exitCode) << chosen.err;
    EXPECT_NE(chosen.err.find("[LanguageUIManager] the screens show KO"), std::string::npos) << chosen.err;
}
