/*
 * Runs the built volley-data program on small CSV files and checks what a user sees: one JSON
 * object per row on standard output, notices and errors on standard error, and the exit status. A
 * test first writes its files into the fixture's folder and then calls Exec, which starts the
 * program there, so messages show bare file names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Files.h"
#include "common/Program.h"

using ::testing::HasSubstr;

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

class VolleyDataTable : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so a missing program gives one
    // clear message instead of a series of failed runs.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_ << " is not built"; }

    void Write(const std::string& name, std::string_view bytes) { WriteFile(dir_.path() / name, bytes); }
    // Runs volley-data in the temporary folder, so files can be named as a designer would. The words of
    // `args` are split at spaces.
    ToolRun Exec(const std::string& args) {
        // Quotes have no meaning here, so a name with a space can't be passed. An empty string
        // gives no arguments at all.
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string word; in >> word;) words.push_back(word);
        const ProgramRun run = RunProgramIn(dir_.path(), "volley-data", words);
        return {run.exitCode, run.out, run.err};
    }

    const std::string binary_ = SV_BUILD_DIR "/volley-data";
    TempDir dir_{"sv-volley-data-"};
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(VolleyDataTable, PrintsEveryFieldInDeclaredOrder) {
    Write("plane.csv",
          "UniqueID,MovementSpeed,ShootingSpeed,ShootingPower,CostType,Sprite,IsVIP\r\n"
          "1001,0.1,,3,Coin,\"jet \"\"A\"\"\\nline\",TRUE\r\n"
          "1002,2.5,1e-3,x,,plain,false\r\n");
    // The cells cover awkward forms: an empty number gives 0, doubled quotes give one, and the two
    // characters \n become a line break that JSON escapes again. The x isn't a number, which
    // yields a notice but leaves the status at 0.
    const ToolRun r = Exec("table CustomizeSpecPlane plane.csv");
    EXPECT_EQ(0, r.status) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(2u, lines.size()) << r.out;
    // Shortest forms that read back as the same float; 0.0 prints 0; enumerations by name, or by
    // number when the value names no member.
    EXPECT_THAT(lines[0],
                HasSubstr("{\"UniqueID\":1001,\"MovementSpeed\":0.1,\"ShootingSpeed\":0,\"ShootingPower\":3,"));
    EXPECT_THAT(lines[0], HasSubstr("\"CostType\":\"Coin\""));
    EXPECT_THAT(lines[0], HasSubstr("\"Sprite\":\"jet \\\"A\\\"\\nline\""));
    EXPECT_THAT(lines[1], HasSubstr("\"ShootingSpeed\":0.001,"));
    EXPECT_THAT(lines[1], HasSubstr("\"CostType\":0,"));

    // ordered_json keeps the keys as printed, where the plain json type would sort them. The file
    // names 7 of the 18 fields, so the list also shows that absent ones are printed.
    const auto first = nlohmann::ordered_json::parse(lines[0]);
    const std::vector<std::string> expectedKeys = {
        "UniqueID", "MovementSpeed", "ShootingSpeed", "ShootingPower", "PowerUpRatio", "SpeedUpRatio",
        "MagnetRange", "ShieldCoolTime", "CoinBonus", "CostType", "CostValue", "Sprite", "ShootSound",
        "StartSound", "GroupID", "IsDefault", "IsAdReward", "IsVIP"};
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(expectedKeys, keys);
    EXPECT_EQ(true, first["IsVIP"]);
    EXPECT_EQ(false, first["IsDefault"]);
    EXPECT_EQ("", first["StartSound"]);

    // The bad cell is one notice, naming the file as it was given.
    EXPECT_EQ(
        "No such spec column : ShootingPower, filname: plane.csv\nError : 'x' is not a whole number\n", r.err);
}

TEST_F(VolleyDataTable, ExitStatuses) {
    Write("stage.csv", "Stage,PatternCount\n1,5\n\n2\n");
    Write("ok.csv", "Stage\n1\n");
    struct Case {
        std::string args;
        int status;
        std::string inErr;
    };
    const Case cases[] = {
        {"table StageSpec ok.csv", 0, ""},
        {"table StageSpec stage.csv", 1, "Can't read table stage.csv: line 4"},
        {"table StageSpec missing.csv", 1, "missing.csv"},
        {"table StageSpec .", 1, "can't read ."},
        {"table BoosterSpec", 2, "usage"},
        {"table NoSuchSpec ok.csv", 2, "NoSuchSpec"},
        {"table StageSpec ok.csv extra", 2, "usage"},
        {"", 2, "usage"},
        {"frobnicate", 2, "frobnicate"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Exec(c.args);
        EXPECT_EQ(c.status, r.status) << c.args << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.inErr)) << c.args;
        if (c.status != 0) {
            // In stage.csv a good row precedes the bad one, and still a failed run must not print
            // part of a table.
            EXPECT_EQ("", r.out) << c.args;
        }
    }
}

TEST_F(VolleyDataTable, HelpListsCommandsAndRecordTypes) {
    // Help that was asked for is a success on standard output, unlike a usage error with status 2.
    const ToolRun r = Exec("--help");
    EXPECT_EQ(0, r.status);
    for (const char* name : {"table", "StageSpec", "StageSpecBlock", "StageSpecItem", "StageSpecMap", "AchievementSpec",
                             "ConstStringDataSpec", "BoosterSpec", "CustomizeSpecBullet", "CustomizeSpecPlane",
                             "CustomizeSpecBGM"})
        EXPECT_THAT(r.out, HasSubstr(name));
}
