// A headless bot session is a pure function of the seed, the data set and the inputs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/BotSession.h"
#include "common/Program.h"
#include "screens/ScreenWorld.h"

namespace {

ProgramRun BotSession(const std::string& seed, const std::string& runs) {
    TempDir data;
    return RunBotSession(data, seed, runs);
}

// The numbers logged after `tag` ("SetUserCoin ") in the order logged.
std::vector<int64_t> Logged(const std::string& err, const std::string& tag) {
    std::vector<int64_t> values;
    const std::regex number(tag + "(-?[0-9]+)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), number); it != std::sregex_iterator(); ++it)
        values.push_back(std::stoll((*it)[1].str()));
    return values;
}

int64_t StoredCoins(const TempDir& data) {
    const std::optional<UserData> record = screens_test::StoredRecord(data.path());
    return record ? record->CoinAmount : -1;
}

std::vector<nlohmann::json> Lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace

TEST(BotRun, SameSeedSameLinesOnEveryFreshDataFolder) {
    const ProgramRun first = BotSession("5", "2");
    const ProgramRun second = BotSession("5", "2");
    ASSERT_EQ(0, first.exitCode) << first.err;
    ASSERT_EQ(0, second.exitCode) << second.err;
    EXPECT_EQ(first.out, second.out);

    const std::vector<nlohmann::json> lines = Lines(first.out);
    ASSERT_EQ(2u, lines.size()) << first.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json& line = lines[i];
        // The keys in the order designers read them, and nothing else.
        std::vector<std::string> keys;
        for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
        std::vector<std::string> expected = {"clears", "coins", "fevers", "frames", "items", "run", "score", "seed", "stage"};
        EXPECT_EQ(expected, keys);  // nlohmann sorts keys; the set is what matters here
        EXPECT_EQ(static_cast<int>(i + 1), line["run"].get<int>());
        EXPECT_EQ(5, line["seed"].get<int>());
        EXPECT_GE(line["stage"].get<int>(), 1);
        EXPECT_GT(line["frames"].get<int64_t>(), 0);
    }
    // The raw text keeps the documented order.
    EXPECT_EQ(0u, first.out.find("{\"run\":1,\"seed\":5,\"stage\":"));

    const ProgramRun other = BotSession("6", "2");
    EXPECT_NE(first.out, other.out);
}

// Sessions days apart on one data folder: each later one opens on the title's offline reward. The bot
// claims it (the plain claim, or twice after an ad where one can be shown) and plays its runs; the coins
// it was paid are the player's, from the stored balance on, and in the store at the end.
TEST(BotRun, SessionsDaysApartClaimTheOfflineRewardAndPlayTheirRuns) {
    TempDir home;  // no server certificate, settings or player files of this machine's user
    TempDir data;
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str(),
                                          "XDG_PICTURES_DIR=" + (home / "Pictures")};
    struct Session {
        const char* clock;
        const char* seed;  // an odd seed asks for the doubled claim
        bool offline;      // offline no ad can be shown: the plain claim after the refusal
        bool offered;
        bool doubled;      // what the bot ends up being paid
    };
    const Session sessions[] = {
        {"2026-12-23T08:00:00Z", "1", true, false, false},   // fresh: nothing to claim
        {"2026-12-23T12:00:00Z", "2", true, true, false},    // four hours later: the plain claim
        {"2026-12-24T09:00:00Z", "1", false, true, true},    // the next day, an ad to double it
        {"2026-12-24T23:58:00Z", "3", true, true, false},    // the runs cross midnight; the ad is refused
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.clock);
        const int64_t before = StoredCoins(data);
        std::vector<std::string> args = {"--headless", "--bot", "--seed", session.seed, "--runs", "3", "--verbose",
                                         "--clock", session.clock, "--data-dir", data.str(),
                                         // a hang ends at this bound (about 2.8 h of game time) with runs missing
                                         "--frames", "600000"};
        if (session.offline) args.push_back("--offline");
        const ProgramRun run = RunProgram("volley", args, env);
        ASSERT_EQ(0, run.exitCode) << run.err;
        EXPECT_EQ(3u, Lines(run.out).size()) << run.out;
        EXPECT_EQ(std::string::npos, run.err.find("nothing moved")) << "a way out was needed";

        const std::vector<int64_t> offered = Logged(run.err, "offline reward ");
        const std::vector<int64_t> paid = Logged(run.err, "\\[TitleUIManager\\] coin reward ");
        if (!session.offered) {
            EXPECT_TRUE(offered.empty()) << run.err;
            EXPECT_TRUE(paid.empty()) << run.err;
            continue;
        }
        ASSERT_EQ(1u, offered.size()) << run.err;
        ASSERT_EQ(1u, paid.size()) << run.err;
        EXPECT_GT(offered[0], 0);
        EXPECT_EQ(offered[0] * (session.doubled ? 2 : 1), paid[0]);
        EXPECT_NE(std::string::npos, run.err.find(session.doubled ? "SendEvent Ad_OfflineReward_x2" : "SendEvent Claim_OfflineReward_x1"));
        // The counter shows the stored balance at start, that plus the reward once claimed (before any run),
        // and at the end what the store keeps.
        const std::vector<int64_t> shown = Logged(run.err, "SetUserCoin ");
        ASSERT_GE(shown.size(), 3u) << run.err;
        EXPECT_EQ(before, shown[0]);
        const size_t claimedAt = run.err.find("coin reward ");
        const size_t runAt = run.err.find("PlayStart_Adventure");
        ASSERT_LT(claimedAt, runAt);
        EXPECT_EQ(before + paid[0], Logged(run.err.substr(0, claimedAt), "SetUserCoin ").back());
        EXPECT_EQ(shown.back(), StoredCoins(data));
    }
}

// The bot spends its coins on planes too: thirty runs on seed 9 end with a plane other than the
// default bought once, equipped, and still selected after a restart.
TEST(BotRun, BuysAndEquipsAPlaneThatARestartKeeps) {
    TempDir data;
    const ProgramRun run = RunBotSession(data, "9", "30");
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(30u, Lines(run.out).size());

    std::vector<std::string> events;
    {
        std::ifstream in(data / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line)["event"].get<std::string>());
    }
    const auto count = [&events](const std::string& name) { return std::count(events.begin(), events.end(), name); };
    const std::optional<UserData> record = screens_test::StoredRecord(data.path());
    ASSERT_TRUE(record.has_value());
    const std::optional<int64_t> selected = screens_test::StoredNumber(data / "progress.db", "SelectPlane");
    ASSERT_TRUE(selected.has_value());
    const auto plane = static_cast<int32_t>(*selected);
    EXPECT_NE(1001, plane);
    EXPECT_TRUE(record->HasSkin(plane));
    EXPECT_EQ(1, count("Unlock_Plane_" + std::to_string(plane)));
    EXPECT_GE(count("Equip_Plane_" + std::to_string(plane)), 1);
    EXPECT_GE(count("Select_Customize"), 1);
    EXPECT_EQ(count("Select_Customize"), count("Select_Back")) << "every visit went back";

    // A restart on the same folder: the plane is still the one flown and owned.
    screens_test::ScreenWorld world({}, data.path());
    world.WaitForTitle();
    EXPECT_EQ(plane, world.data().nSelectPlaneId);
    EXPECT_TRUE(world.data().IsPlaneAvailable(plane));
}

// The bot shares its first result once: one PNG share picture in the pictures folder it was given, one
// "Select_Share" in analytics; and a fresh player's first launch stores the first-start answer.
TEST(BotRun, SharesItsFirstResultIntoThePicturesFolder) {
    TempDir data;
    const ProgramRun run = RunBotSession(data, "1", "2");
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::filesystem::path folder = data.path() / "Pictures" / "Sky Volley";
    std::vector<std::filesystem::path> pictures;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) pictures.push_back(entry.path());
    ASSERT_EQ(1u, pictures.size()) << folder;
    EXPECT_EQ(".png", pictures[0].extension());
    std::ifstream png(pictures[0], std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(magic, 8));

    std::ifstream analytics(data.path() / "analytics.jsonl");
    int shares = 0;
    for (std::string line; std::getline(analytics, line);) shares += line.find("\"Select_Share\"") != std::string::npos;
    EXPECT_EQ(1, shares);
    EXPECT_EQ(std::optional<int64_t>{1}, screens_test::StoredNumber(data.path() / "settings.db", "PermissionCheck"));
}
