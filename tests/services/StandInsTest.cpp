// Without game services (no server to sign in to) and without the permission question: each call
// answers as a guest would, at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ServicesWorld.h"
#include "registry/GameInstance.h"
#include "services/AchievementManager.h"
#include "services/PermissionManager.h"
#include "services/SocialManager.h"

using namespace services_test;

TEST(StandIns, WithoutGameServicesEveryoneIsAGuest) {
    ServicesWorld world;
    int success = 0, fail = 0, done = 0, notices = 0;
    SocialManager::Hooks hooks;
    // The hooks capture this test's local counters by reference, so they are cleared with
    // SetHooks({}) before the test returns.
    hooks.showConnectNotice = [&] { ++notices; };
    hooks.serverReachable = [] { return false; };
    SocialManager::SetHooks(hooks);
    SocialManager::SetPlatform(nullptr);
    SocialManager::Initialize();
    // Starts after Initialize, so the log checks below see only what the calls from here on write.
    LogLines log;
    SocialManager::Authenticate("Initialize", [&] { ++success; }, [&] { ++fail; });
    // Both sign-ins fail the same way, and the name of the caller decides whether the player hears
    // of it. The result is that of the latest attempt, so it has to be read before the next
    // Authenticate.
    EXPECT_TRUE(SocialManager::LastSignInResult().Quiet()) << "nothing to tell at start-up";
    SocialManager::Authenticate("ClickSocialConnect", [&] { ++success; }, [&] { ++fail; });
    EXPECT_FALSE(SocialManager::LastSignInResult().Quiet()) << "the player who asked is told";
    EXPECT_TRUE(log.Contains("LOGIN FAILED from ClickSocialConnect : ERROR no game services on this device"));
    SocialManager::SignOut([&] { ++done; });
    SocialManager::ReportScore(12345);
    SocialManager::ShowLeaderboardUI();
    SocialManager::ShowAchievementUI();
    SocialManager::UnlockAchievement("achievement_first_flight");
    AchievementManager::UpdatePlayCountAchievement(1000);
    // Shares the done counter with SignOut above, so the expected 2 is one call from each.
    PermissionManager::CheckAllPermissions([&] { ++done; });
    SocialManager::SetHooks({});

    EXPECT_FALSE(SocialManager::IsConnected());
    EXPECT_EQ(world.data().GetDeviceUniqueIdentifier(), GameInstance::UserID()) << "the guest id";
    EXPECT_TRUE(world.data().GetGuestLogin());
    EXPECT_FALSE(GameInstance::IsTokenIssued());
    EXPECT_EQ(success, 0);
    // One failure per Authenticate call. The test never calls Advance, so these callbacks must
    // have run inside the calls themselves and not on a later frame.
    EXPECT_EQ(fail, 2) << "sign-in fails at once, so loading goes on as a guest";
    EXPECT_EQ(done, 2) << "sign-out and the permission request continue at once";
    // One notice each from ShowLeaderboardUI and ShowAchievementUI; the two sign-ins, the score
    // and the unlock must add none.
    EXPECT_EQ(notices, 2) << "a guest asking for the leaderboard or achievements is told to sign in";
    EXPECT_TRUE(log.Contains("[SocialManager] ReportScore 12345: not signed in, not posted"));
    EXPECT_FALSE(AchievementManager::currentAchievementList().has_value());
}
