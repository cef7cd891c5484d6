// The analytics event log: exact event names and their limits, one valid JSON object per line with the
// calendar time, each line on disk as soon as it is sent, appended across launches, and nothing (but no
// failure) when the log cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServicesWorld.h"
#include "base/CalendarClock.h"
#include "services/AnalyticsManager.h"

using namespace services_test;

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The event names of the file's lines; every line must be an object with exactly "t" and "event".
std::vector<std::string> Events(const std::filesystem::path& file) {
    std::vector<std::string> events;
    for (const std::string& line : ReadLines(file)) {
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        if (!object.is_object()) continue;
        EXPECT_EQ(object.size(), 2u) << line;
        EXPECT_TRUE(object.value("t", "").size() >= 20) << line;
        events.push_back(object.value("event", "<missing>"));
    }
    return events;
}

class Analytics : public ::testing::Test {
protected:
    Analytics() { CalendarClock::SetStart("2026-12-23T08:00:00Z"); }
    ~Analytics() override {
        AnalyticsManager::Shutdown();
        CalendarClock::UseWallClock();
    }
    std::filesystem::path file() const { return dir_.path() / "analytics.jsonl"; }
    TempDir dir_{"sv-analytics-"};
};

struct NameCase {
    const char* call;
    std::function<void()> send;
    std::vector<std::string> expected;  // empty: nothing sent
};

}  // namespace

TEST_F(Analytics, EventNamesAndLimits) {
    using A = AnalyticsManager;
    const std::vector<NameCase> cases = {
        {"App_Restart", [] { A::SendEvent(AnalyticsEventType::App_Restart); }, {"App_Restart"}},
        {"Select_Leaderboard_Settings", [] { A::SendEvent(AnalyticsEventType::Select_Leaderboard_Settings); },
         {"Select_Leaderboard_Settings"}},
        {"PlayCount 7", [] { A::SendPlayCount(7); }, {"PlayCount_007"}},
        {"PlayCount 50", [] { A::SendPlayCount(50); }, {"PlayCount_050"}},
        {"PlayCount 51", [] { A::SendPlayCount(51); }, {}},
        {"stage 1 built", [] { A::SendStageClear(1); }, {}},
        {"stage 2 built", [] { A::SendStageClear(2); }, {"StageClear_Adventure_001"}},
        {"stage 101 built", [] { A::SendStageClear(101); }, {"StageClear_Adventure_100"}},
        {"stage 102 built", [] { A::SendStageClear(102); }, {}},
        {"GameOver 1", [] { A::SendGameOver(1); }, {"GameOver_Adventure_001"}},
        {"GameOver 20", [] { A::SendGameOver(20); }, {"GameOver_Adventure_020"}},
        {"GameOver 21", [] { A::SendGameOver(21); }, {}},
        {"Retry 20", [] { A::SendRetry(20); }, {"Retry_Adventure_020"}},
        {"Retry 21", [] { A::SendRetry(21); }, {}},
        {"Equip_Plane", [] { A::SendEquipPlane(2003); }, {"Equip_Plane_2003"}},
        {"Equip_Bullet", [] { A::SendEquipBullet(10101); }, {"Equip_Bullet_10101"}},
        {"Equip_Music", [] { A::SendEquipMusic(103); }, {"Equip_Music_103"}},
        {"Unlock_Plane", [] { A::SendUnlockPlane(6001); }, {"Unlock_Plane_6001"}},
        {"Unlock_Bullet", [] { A::SendUnlockBullet(10005); }, {"Unlock_Bullet_10005"}},
        {"booster 3 to level 5", [] { A::SendUpgradeBooster(3, 5); }, {"Level_Booster_3_005"}},
        {"booster 1 to level 120", [] { A::SendUpgradeBooster(1, 120); }, {"Level_Booster_1_120"}},
    };
    AnalyticsManager::InitializeFromAwake(file());
    ASSERT_TRUE(AnalyticsManager::IsReady());
    size_t before = 0;
    for (const NameCase& c : cases) {
        c.send();
        // Read while the log is still open: each event is on disk when the call returns.
        const std::vector<std::string> events = Events(file());
        ASSERT_GE(events.size(), before) << c.call;
        const std::vector<std::string> added(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
        EXPECT_EQ(added, c.expected) << c.call;
        before = events.size();
    }
}

TEST_F(Analytics, LineCarriesTheCalendarTimeAndLaunchesAppend) {
    AnalyticsManager::InitializeFromAwake(file());
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);
    CalendarClock::AdvanceRealSeconds(90.5);
    AnalyticsManager::SendEvent(AnalyticsEventType::Play_Pause);
    // The next launch keeps what the last one wrote.
    AnalyticsManager::Shutdown();
    AnalyticsManager::InitializeFromAwake(file());
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);

    const std::vector<std::string> lines = ReadLines(file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"t":"2026-12-23T08:00:00Z","event":"App_Restart"})");
    EXPECT_EQ(lines[1], R"({"t":"2026-12-23T08:01:30.5Z","event":"Play_Pause"})");
    EXPECT_EQ(Events(file()), (std::vector<std::string>{"App_Restart", "Play_Pause", "App_Restart"}));
}

TEST_F(Analytics, UnopenableLogDropsEventsAndSaysSo) {
    // A file where the folder should be: the log cannot be made.
    std::ofstream(dir_.path() / "blocked") << "x";
    LogLines log;
    AnalyticsManager::InitializeFromAwake(dir_.path() / "blocked" / "analytics.jsonl");
    EXPECT_FALSE(AnalyticsManager::IsReady());
    EXPECT_TRUE(log.Contains("events are off for this launch"));
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);  // dropped, no failure
    AnalyticsManager::SendPlayCount(1);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "blocked" / "analytics.jsonl"));
}

TEST_F(Analytics, NotStartedSendsNothing) {
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);
    EXPECT_FALSE(std::filesystem::exists(file()));
}
