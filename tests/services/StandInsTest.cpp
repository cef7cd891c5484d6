// The guest stand-ins: each call answers as a guest with no such service would, and writes one log line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ServicesWorld.h"
#include "services/PermissionManager.h"
#include "services/SocialManager.h"

using namespace services_test;

TEST(StandIns, AnswerAsAGuestWithOneLogLineEach) {
    int success = 0, fail = 0, done = 0, notices = 0;
    SocialManager::SetConnectNoticeHandler([&] { ++notices; });
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Initialize", [] { SocialManager::Initialize(); }},
        {"Authenticate", [&] { SocialManager::Authenticate("Initialize", [&] { ++success; }, [&] { ++fail; }); }},
        {"SignOut", [&] { SocialManager::SignOut([&] { ++done; }); }},
        {"ReportScore", [] { SocialManager::ReportScore(12345); }},
        {"ShowLeaderboardUI", [] { SocialManager::ShowLeaderboardUI(); }},
        {"ShowAchievementUI", [] { SocialManager::ShowAchievementUI(); }},
        {"UnlockAchievement", [] { SocialManager::UnlockAchievement("achievement_first_flight"); }},
        {"CheckAllPermissions", [&] { PermissionManager::CheckAllPermissions([&] { ++done; }); }},
    };
    for (const auto& [name, call] : calls) {
        LogLines log;
        call();
        EXPECT_EQ(log.lines.size(), 1u) << name;
    }
    SocialManager::SetConnectNoticeHandler({});

    EXPECT_FALSE(SocialManager::IsConnected());
    EXPECT_EQ(success, 0);
    EXPECT_EQ(fail, 1) << "sign-in fails at once, so loading goes on as a guest";
    EXPECT_EQ(done, 2) << "sign-out and the permission request continue at once";
    EXPECT_EQ(notices, 2) << "a guest asking for the leaderboard or achievements is told to sign in";
}
