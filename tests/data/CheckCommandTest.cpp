/*
 * Runs the `volley-data` program as a child process on a temporary data folder and judges it by
 * exit code and printed text. SetUp builds the folder from the shipped files, a case then edits it
 * through Replace, Write or RemovePatterns, and Check runs the command. The large case table
 * repeats that whole cycle inside one test body, so one case's damage cannot reach the next. The
 * remaining tests cover wrong usage and the `pattern` command, which prints JSON or a format
 * error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Files.h"
#include "common/Program.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A copy of the shipped tables and patterns (not the art and sound folders) in a temporary folder,
// broken in one way per case, and `volley-data check` run over it.
class VolleyDataCheck : public ::testing::Test {
public:
    // Called by gtest before each test and again by hand for each broken case, so it must build
    // the whole copy from nothing.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_ << " is not built";
        dir_.emplace("sv-check-");
        const std::filesystem::path shipped = SV_SOURCE_RESOURCES;
        // Makes `data` and `data/Patterns` in one call; copy_file does not create folders, so this
        // has to come before both loops.
        std::filesystem::create_directories(data() / "Patterns");
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            // The iterator does not descend into subfolders, so only top-level tables are taken
            // here. A case that needs sounds, scenes or sprites writes them itself.
            if (entry.path().extension() == ".csv") std::filesystem::copy_file(entry.path(), data() / entry.path().filename());
        }
        for (const auto& entry : std::filesystem::directory_iterator(shipped / "Patterns")) {
            std::filesystem::copy_file(entry.path(), data() / "Patterns" / entry.path().filename());
        }
    }
    // Leaves dir_ empty, so dir() and data() must not be used again until SetUp has run.
    void TearDown() override { dir_.reset(); }

    // The folder the program is started in. Check passes the relative name "data" from here, which
    // is why the expected messages begin with "data/" and not with the temporary path.
    const std::filesystem::path& dir() const { return dir_->path(); }
    std::filesystem::path data() const { return dir() / "data"; }

    // Replaces the first occurrence of `from` in a data file.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        // The search text must occur in the shipped file. If a table is edited so that it no
        // longer does, the assertion below names the text and the file instead of letting the case
        // run on unbroken data.
        std::string text = ReadFile(data() / file);
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from << " not in " << file;
        text.replace(at, from.size(), to);
        WriteFile(data() / file, text);
    }
    // Overwrites or adds a file. Cases use it for folders that SetUp does not make, such as SFX
    // and scenes, so WriteFile has to create missing parents.
    void Write(const std::string& file, const std::string& text) { WriteFile(data() / file, text); }
    // `part` is a plain piece of the file name, not a wildcard: "_l1_" matches sea_l1_drift.txt.
    void RemovePatterns(const std::string& part) {
        for (const auto& entry : std::filesystem::directory_iterator(data() / "Patterns")) {
            if (entry.path().filename().string().find(part) != std::string::npos) std::filesystem::remove(entry.path());
        }
    }

    struct Run {
        int status = -1;
        std::string out;
    };
    // Joins standard output and standard error, so a test finds a message whichever stream it went
    // to. The order between the two streams is lost.
    Run Check() {
        const ProgramRun run = RunProgramIn(dir(), "volley-data", {"check", "data"});
        return {run.exitCode, run.out + run.err};
    }

    // Two adjacent string literals join into one path. It serves only the existence check in
    // SetUp; the runs pass the bare program name.
    const std::string binary_ = SV_BUILD_DIR "/volley-data";
    std::optional<TempDir> dir_;  // a fresh one for each case
};

TEST_F(VolleyDataCheck, TheShippedDataSetIsSound) {
    const Run r = Check();
    EXPECT_EQ(0, r.status) << r.out;
    // The table count is fixed here and changes with the shipped set, while the recipe count
    // before " recipes" is left open.
    EXPECT_THAT(r.out, HasSubstr("check data: 10 tables, "));
    EXPECT_THAT(r.out, HasSubstr(" recipes, 0 problems\n"));
    // The copy holds no art folder: its names are only announced, not failed.
    EXPECT_THAT(r.out, HasSubstr("notice: data/sprites does not exist yet"));
}

TEST_F(VolleyDataCheck, EachBrokenDataSetNamesItsProblem) {
    struct Case {
        const char* what;
        // Takes the fixture as a plain VolleyDataCheck reference, which is why the helpers are
        // public: protected members could not be reached through the base type from a derived test
        // class.
        std::function<void(VolleyDataCheck&)> breakIt;
        std::string expected;
    };
    const Case cases[] = {
        {"no level-1 patterns",
         [](VolleyDataCheck& t) { t.RemovePatterns("_l1_"); },
         "data/StageSpec_Data.csv:2: map 101 has 0 pattern(s) of levels 1 to 1, which stage 1 asks for"},
        {"too few fever patterns",
         [](VolleyDataCheck& t) { t.RemovePatterns("fever_s"); },
         "data/Patterns:1: 7 fever pattern(s) (map 200); at least 8 are needed"},
        {"a pattern names a block that does not exist",
         [](VolleyDataCheck& t) {
             // The block is the fifth line of the text, after the level, time scale, map list and
             // row opening, hence ":5" in the message.
             t.Write("Patterns/zz_test.txt", "Level = 1\nTimeScale = 1\nTargetMapId = { 101, }\nLine = {\n"
                                             "Block = { Type = 0, Slot = 2, Id = 9, LifeLevel = 1, MovementSpeed = 0, },\n}\n");
         },
         "data/Patterns/zz_test.txt:5: block id 9 is not in the block table"},
        {"a pattern names a map that does not exist",
         [](VolleyDataCheck& t) {
             t.Write("Patterns/zz_test.txt", "Level = 1\nTimeScale = 1\nTargetMapId = { 101, 106, }\nLine = {\n}\n");
         },
         "data/Patterns/zz_test.txt:3: names map 106, which the map table lacks"},
        {"slot and life level out of range",
         [](VolleyDataCheck& t) {
             // Both Slot = 6 and LifeLevel = 5 are wrong, but the expected text covers only the
             // slot.
             t.Write("Patterns/zz_test.txt", "Level = 1\nTimeScale = 1\nTargetMapId = { 101, }\nLine = {\n"
                                             "Block = { Type = 0, Slot = 6, Id = 1, LifeLevel = 5, MovementSpeed = 0, },\n}\n");
         },
         "data/Patterns/zz_test.txt:5: slot 6 is not 1 to 5"},
        {"a pattern that breaks the format",
         [](VolleyDataCheck& t) { t.Replace("Patterns/sea_l1_drift.txt", "Level = 1", "Level = one"); },
         "data/Patterns/sea_l1_drift.txt:12: the level is not a whole number"},
        {"a missing translation",
         [](VolleyDataCheck& t) { t.Replace("ConstString_Data.csv", ",เล่น\n", ",\"\"\n"); },
         "data/ConstString_Data.csv:2: key UI_Play has no TH text"},
        {"a translation that loses its placeholder",
         [](VolleyDataCheck& t) { t.Replace("ConstString_Data.csv", "Fase {0}", "Fase"); },
         "data/ConstString_Data.csv:3: key UI_StageFormat: the PT text has placeholders none, the English text {0}"},
        {"a key written twice",
         [](VolleyDataCheck& t) { t.Replace("ConstString_Data.csv", "UI_Play,", "UI_StageFormat,"); },
         "data/ConstString_Data.csv:3: key UI_StageFormat appears again (first on line 2)"},
        {"two keys swapped",
         [](VolleyDataCheck& t) {
             t.Replace("ConstString_Data.csv", "UI_Play,", "UI_Swap,");
             t.Replace("ConstString_Data.csv", "UI_StageFormat,", "UI_Play,");
             t.Replace("ConstString_Data.csv", "UI_Swap,", "UI_StageFormat,");
         },
         "data/ConstString_Data.csv:2: key UI_StageFormat stands where UI_Play belongs"},
        {"a gap in the stage numbers",
         [](VolleyDataCheck& t) { t.Replace("StageSpec_Data.csv", "\n37,", "\n36,"); },
         "stage 37 is missing"},
        {"a cell that is not a number",
         [](VolleyDataCheck& t) { t.Replace("StageSpec_Data.csv", "\n37,0.85,4,5,5,", "\n37,0.85,4,5,five,"); },
         "data/StageSpec_Data.csv:38: No such spec column : PatternCount"},
        {"a quote left open in the last row",
         [](VolleyDataCheck& t) { t.Replace("StageSpec_Map.csv", "105,BG/bg_fire_01", "105,\"BG/bg_fire_01"); },
         "data/StageSpec_Map.csv:6: a quoted cell is never closed"},
        {"an item the patterns use is gone",
         [](VolleyDataCheck& t) { t.Replace("StageSpec_Item.csv", "8,Coin,10,0.01,sfx_item_super_coin,item_super_coin\n", ""); },
         "data/StageSpec_Item.csv:1: item 8 is missing"},
        {"a negative price",
         [](VolleyDataCheck& t) { t.Replace("CustomizeSpec_Bullet.csv", "10002,Coin,150,", "10002,Coin,-150,"); },
         "data/CustomizeSpec_Bullet.csv:3: bullet 10002: CostValue -150 is negative"},
        {"a broken recipe",
         [](VolleyDataCheck& t) { t.Write("SFX/click.sfx", "tempo 120\ntempoo 3\n"); },
         "data/SFX/click.sfx:2: unknown keyword \"tempoo\""},
        {"a sound the code names is missing",
         [](VolleyDataCheck& t) { t.Write("SFX/coin.sfx", "tempo 120\ninstrument a\nhit a C4 0 0.1\n"); },
         "sound channel 0 \"click\" has no file SFX/click.sfx"},
        {"a recipe over the size limit",
         [](VolleyDataCheck& t) { t.Write("BGM/title.sfx", std::string(300 * 1024, '#')); },
         "data/BGM/title.sfx:1: the recipe is 307200 bytes"},
        {"a scene document too deep",
         [](VolleyDataCheck& t) {
             t.Write("scenes/Deep.json", R"({"name": "A", "position": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
         },
         "data/scenes/Deep.json:1: arrays and objects nest deeper than 64 levels"},
        {"a scene document of 50 MB",
         [](VolleyDataCheck& t) { t.Write("scenes/Wide.json", R"({"name": "A", "children": [)" + std::string(50 << 20, ' ') + "]}"); },
         "data/scenes/Wide.json:1: the document is 52428829 bytes"},
        {"a scene names art that is missing",
         [](VolleyDataCheck& t) {
             // Any file here makes the sprites folder exist. Without the folder, missing art is
             // only announced as a notice and the run would not fail.
             t.Write("sprites/beam_vertical.svg", "<svg/>");
             t.Write("scenes/HorizontalEffect.json", R"({"name": "H", "components": [{"type": "sprite", "sprite": "beam_horizontal"}]})");
         },
         "data/scenes/HorizontalEffect.json:1: \"sprite\" \"beam_horizontal\" has no file sprites/beam_horizontal.svg"},
        {"a pattern over the row limit",
         [](VolleyDataCheck& t) {
             std::string text = "Level = 1\nTimeScale = 1\nTargetMapId = { 101, }\n";
             for (int i = 0; i < 600000; ++i) text += "Line = {\n},\n";
             t.Write("Patterns/zz_long.txt", text);
         },
         "data/Patterns/zz_long.txt:516: the pattern has 600000 rows"},
        {"a regular plane page one plane short",
         [](VolleyDataCheck& t) { t.Replace("CustomizeSpec_Plane.csv", ",start_jet,3,false,false,false\n", ",start_jet,2,false,false,false\n"); },
         "data/CustomizeSpec_Plane.csv:1: page 3 holds 11 planes and page 1 holds 12: the regular pages fill together"},
        {"more premium planes than tiles",
         [](VolleyDataCheck& t) {
             // Adds a ninth plane to group 6 and puts the matched start of row 6008 back after it.
             // The leading newline ties the match to the first column.
             t.Replace("CustomizeSpec_Plane.csv", "\n6008,", "\n6009,1.6,0.155,4,2,1.5,4.5,18,3,Coin,40000,plane_6008,shot_premium,start_premium,6,false,false,false\n6008,");
         },
         "data/CustomizeSpec_Plane.csv:1: page 6 holds 9 planes, more than its 8 tiles"},
        {"a sound folder without the named clip",
         [](VolleyDataCheck& t) { t.Write("SFX/sfx_block_hit.sfx", "tone 440\n"); },
         "data/StageSpec_Block.csv:2: DestroySound \"sfx_block_destroy\" has no file SFX/sfx_block_destroy.sfx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest has already run SetUp once, and the previous case left its edits behind, so the
        // copy is dropped and rebuilt before each break.
        TearDown();
        SetUp();
        c.breakIt(*this);
        const Run r = Check();
        // Status 1 means problems in the data; status 2 is kept for wrong usage, as UsageErrors
        // checks.
        EXPECT_EQ(1, r.status) << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.expected));
        // Once: neither a second load nor a later check repeats the problem, under any line.
        const size_t colon = c.expected.find(": ");
        // Cuts the "file:line: " prefix. The colon before a line number has no space after it, so
        // "data/Patterns/zz_test.txt:5: slot 6 is not 1 to 5" leaves "slot 6 is not 1 to 5". Text
        // without ": " is kept whole.
        const std::string problem = colon == std::string::npos ? c.expected : c.expected.substr(colon + 2);
        // The first and last match coincide only if the text occurs once or not at all, and the
        // check above rules out the latter.
        EXPECT_EQ(r.out.find(problem), r.out.rfind(problem)) << r.out;
        // The leading space matters: without it, "10 problems" would match too.
        EXPECT_THAT(r.out, Not(HasSubstr(" 0 problems")));
    }
}

TEST_F(VolleyDataCheck, UsageErrors) {
    // One argument too many, and a folder that does not exist.
    const std::vector<std::vector<std::string>> usages = {{"check", "data", "extra"}, {"check", "no-such-folder"}};
    for (const auto& args : usages) {
        EXPECT_EQ(2, RunProgramIn(dir(), "volley-data", args).exitCode) << args.back();
    }
}

TEST_F(VolleyDataCheck, PatternCommandPrintsJsonOrTheFormatError) {
    Write("p.txt",
          "Level = 3\nTimeScale = 1.2\nTargetMapId = { 101, 104, }\nLine = {\n"
          "Block = { Type = 0, Slot = 2, Id = 1, LifeLevel = 2, MovementSpeed = 0, },\n},\nLine = {\n}\n");
    Write("bad.txt", "Level = 3\nLine = {\nBlock = { Type = 0, Slot = 2, Id = 1, LifeLevel = 2, MovementSpeed = 0 },\n");
    // Started inside the data folder with a bare file name, so the error text below begins with
    // "bad.txt" and no folder.
    const ProgramRun good = RunProgramIn(data(), "volley-data", {"pattern", "p.txt"});
    EXPECT_EQ(0, good.exitCode) << good.err;
    // Compares the whole output, including key order and the final newline. The empty second row
    // must stay as an empty Block list, not vanish.
    EXPECT_EQ("{\"nLevel\":3,\"fTimeScale\":1.2,\"TargetMapId\":[101,104],\"Line\":[{\"Block\":[{\"nType\":0,\"nSlot\":2,"
              "\"nId\":1,\"nLifeLevel\":2,\"fMovementSpeed\":0}]},{\"Block\":[]}]}\n",
              good.out);
    const ProgramRun bad = RunProgramIn(data(), "volley-data", {"pattern", "bad.txt"});
    EXPECT_EQ(1, bad.exitCode);
    // A failed conversion must leave standard output empty, so no partial JSON reaches a reader of
    // that stream.
    EXPECT_EQ("", bad.out);
    EXPECT_EQ("bad.txt:3: block statement: the value of \"MovementSpeed\" is not followed by a comma\n", bad.err);
}

}  // namespace
