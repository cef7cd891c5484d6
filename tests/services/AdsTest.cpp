// Rewarded ads over the house-ad networks, in the headless game: which network shows, whether the reward
// arrives (once, on the frame after the report), the pause, the server notice and the break on screen.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ServicesWorld.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "registry/GameInstance.h"
#include "services/AdsManager.h"
#include "services/HouseAdNetwork.h"

using namespace services_test;

namespace {

// What a caller of ShowRewardAds saw.
struct Caller {
    int rewards = 0;
    int fails = 0;
    int64_t rewardFrame = -1;
    std::vector<int32_t> notices;  // ad network numbers sent to the server

    AdsManager::Hooks Hooks(bool reachable) {
        AdsManager::Hooks hooks;
        hooks.isNetworkReachable = [reachable] { return reachable; };
        hooks.adsFinished = [this](int32_t type) { notices.push_back(type); };
        return hooks;
    }
    void Show() {
        AdsManager::ShowRewardAds(
            [this] {
                ++rewards;
                rewardFrame = platform::Time::frameCount();
            },
            [this] { ++fails; });
    }
};

platform::GameObject* Break() { return platform::Scene::Find("AdBreak"); }

std::string BreakText(const char* path) {
    platform::GameObject* root = Break();
    platform::GameObject* object = root ? root->FindChild(path) : nullptr;
    platform::Label* label = object ? object->GetComponent<platform::Label>() : nullptr;
    return label ? label->text : "<none>";
}

// Presses the break's close button as a finger would. (The press takes the button away with the break, so
// the backend cannot report the click; the break being gone is the proof.)
void PressClose(ServicesWorld& world) {
    ASSERT_NE(Break(), nullptr);
    world.backend().PressButton("CloseButton");
}

}  // namespace

struct AdsCase {
    const char* name;
    const char* primary;
    const char* fallback;
    bool reachable = true;
    bool closeEarly = false;
    bool token = true;
    // Expected.
    bool breakShown;
    int rewards;
    int fails;
    std::optional<int32_t> notice;  // the network number told to the server
    const char* log = "";           // a line the manager must have written
};

// Test names and failure messages show the case's name instead of its bytes.
void PrintTo(const AdsCase& c, std::ostream* os) { *os << c.name; }

class AdsBranches : public ::testing::TestWithParam<AdsCase> {};

TEST_P(AdsBranches, RewardFailureAndServerNotice) {
    const AdsCase& c = GetParam();
    ServicesWorld world(AdSettings(c.primary, c.fallback, 1));
    LogLines log;
    Caller caller;
    if (c.token) GameInstance::SetTokenIssued();
    AdsManager::InitializeFromAwake(caller.Hooks(c.reachable));
    world.Advance();

    caller.Show();
    EXPECT_EQ(Break() != nullptr, c.breakShown);
    if (c.breakShown) {
        EXPECT_TRUE(AdsManager::IsShowingAd());
        EXPECT_EQ(platform::Time::timeScale(), 0.0f) << "the game pauses under the ad";
    } else {
        EXPECT_EQ(platform::Time::timeScale(), 1.0f) << "no ad, no pause";
    }
    if (c.closeEarly) {
        world.Advance(10);
        PressClose(world);
        EXPECT_EQ(Break(), nullptr);
    }
    world.Advance(70);  // a 1 s break and the hand-over

    EXPECT_EQ(Break(), nullptr);
    EXPECT_FALSE(AdsManager::IsShowingAd());
    EXPECT_EQ(caller.rewards, c.rewards);
    EXPECT_EQ(caller.fails, c.fails);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f) << "the pause is undone whatever the ending";
    if (c.notice) {
        EXPECT_EQ(caller.notices, std::vector<int32_t>{*c.notice});
    } else {
        EXPECT_TRUE(caller.notices.empty());
    }
    if (*c.log) {
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, AdsBranches,
    ::testing::Values(
        AdsCase{"PrimaryReady", "ready", "ready", true, false, true, true, 1, 0, 1, "HandleRewardBasedVideoRewarded"},
        AdsCase{"PrimaryUnavailableFallsBack", "unavailable", "ready", true, false, true, true, 1, 0, 0,
                "RewardAdFinished : Finished"},
        AdsCase{"NoneReady", "unavailable", "unavailable", true, false, true, false, 0, 1, std::nullopt,
                "[AdsManager] Rewarded Ads not ready"},
        AdsCase{"PrimaryClosedEarly", "ready", "ready", true, true, true, true, 0, 0, std::nullopt,
                "HandleRewardBasedVideoClosed"},
        AdsCase{"FallbackClosedEarly", "unavailable", "ready", true, true, true, true, 0, 0, std::nullopt,
                "RewardAdFinished : Skipped"},
        // The primary's load errs, so the fall-back shows.
        AdsCase{"PrimaryFailingFallsBack", "failing", "ready", true, false, true, true, 1, 0, 0,
                "HandleRewardBasedVideoFailedToLoad : internal error"},
        // The fall-back's own video cannot be played: the show ends without a reward.
        AdsCase{"BothFailing", "failing", "failing", true, false, true, true, 0, 0, std::nullopt,
                "RewardAdFinished : Failed"},
        AdsCase{"NoNetwork", "ready", "ready", false, false, true, false, 0, 1, std::nullopt, "no network"},
        AdsCase{"NoTokenStillRewards", "ready", "ready", true, false, false, true, 1, 0, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ads, RewardArrivesOnceOnTheFrameAfterTheEnd) {
    ServicesWorld world(AdSettings("ready", "ready", 2));
    Caller caller;
    AdsManager::InitializeFromAwake(caller.Hooks(true));
    world.Advance();
    const double gameTime = platform::Time::time();
    caller.Show();
    const int64_t shownAt = platform::Time::frameCount();

    world.Advance(119);
    EXPECT_NE(Break(), nullptr) << "2 s of real time are 120 frames";
    EXPECT_EQ(caller.rewards, 0);
    EXPECT_EQ(platform::Time::time(), gameTime) << "game time stands still while the ad shows";
    world.Advance();  // the break ends in this frame
    EXPECT_EQ(caller.rewards, 0) << "the reward is handed over in the next frame";
    world.Advance(30);
    EXPECT_EQ(caller.rewards, 1);
    EXPECT_EQ(caller.rewardFrame, shownAt + 121);
}

TEST(Ads, FirstClosedEarlyThenSecondWatched) {
    // No fall-back: the second ad can only come from the primary's next video.
    ServicesWorld world(AdSettings("ready", "unavailable", 1));
    AdsManager::InitializeFromAwake(Caller().Hooks(true));
    world.Advance();
    int first = 0, second = 0;
    AdsManager::ShowRewardAds([&] { ++first; });
    world.Advance(5);
    PressClose(world);
    ASSERT_EQ(Break(), nullptr);

    AdsManager::ShowRewardAds([&] { ++second; });
    ASSERT_NE(Break(), nullptr) << "the primary reloads after a close, so the next ad is there";
    // A second tap while the ad shows neither stacks another break nor takes over the reward.
    AdsManager::ShowRewardAds([&] { first += 100; });
    world.Advance(120);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(Ads, BreakCountsDownAndShowcasesAnUnownedPlane) {
    ServicesWorld world(AdSettings("ready", "ready", 5));
    AdsManager::InitializeFromAwake(Caller().Hooks(true));
    world.Advance();
    // 1001 is owned from the start; 1002 bought.
    world.data().AddUnlockPlane(1002);
    int rewards = 0;
    AdsManager::ShowRewardAds([&] { ++rewards; });
    world.Advance();

    platform::GameObject* shown = Break();
    ASSERT_NE(shown, nullptr);
    const HouseAdBreak* component = shown->GetComponent<HouseAdBreak>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->showcase().kind, HouseAdShowcase::Kind::Plane);
    EXPECT_EQ(component->showcase().id, 1003);
    EXPECT_EQ(shown->FindChild("Showcase/Glow/Item")->GetComponent<platform::Sprite>()->spriteName, "plane_1003");
    EXPECT_EQ(BreakText("Showcase/Name"), "Agility");
    EXPECT_FALSE(shown->FindChild("Showcase/Price")->activeSelf()) << "1003 is earned with videos, not coins";
    EXPECT_EQ(BreakText("Countdown/Ring/Label"), "5");

    world.Advance(60);
    EXPECT_EQ(BreakText("Countdown/Ring/Label"), "4");
    world.Advance(120);
    EXPECT_EQ(BreakText("Countdown/Ring/Label"), "2");
    PressClose(world);
    EXPECT_EQ(Break(), nullptr);
    EXPECT_EQ(rewards, 0) << "closed with seconds left: no reward";

    // The next break moves on to the next item not owned, here sold for coins.
    AdsManager::ShowRewardAds([] {});
    ASSERT_NE(Break(), nullptr);
    EXPECT_EQ(Break()->GetComponent<HouseAdBreak>()->showcase().id, 1004);
    world.Advance();
    EXPECT_TRUE(Break()->FindChild("Showcase/Price")->activeSelf());
    EXPECT_EQ(BreakText("Showcase/Price/Amount"), "700");
}

TEST(Ads, ShowcaseGoesOnToBulletsAndWraps) {
    ServicesWorld world;
    const auto& planes = GameInstance::Instance().customizeSpecPlaneManager().specList;
    for (const auto& plane : planes) world.data().AddUnlockPlane(plane->UniqueID);
    const HouseAdShowcase bullet = HouseAdNetwork::PickShowcase(0);
    EXPECT_EQ(bullet.kind, HouseAdShowcase::Kind::Bullet);
    EXPECT_EQ(bullet.id, 10002);
    EXPECT_EQ(bullet.sprite, "bullet_10002");
    EXPECT_EQ(bullet.coinPrice, 150);
    // After the last bullet it starts again from the first item not owned.
    EXPECT_EQ(HouseAdNetwork::PickShowcase(10108).id, 10002);
}

TEST(Ads, BackKeyClosesTheBreakEarly) {
    ServicesWorld world(AdSettings("unavailable", "ready", 3));
    AdsManager::InitializeFromAwake(Caller().Hooks(true));
    world.Advance();
    int rewards = 0;
    AdsManager::ShowRewardAds([&] { ++rewards; });
    world.Advance(10);
    world.backend().PressBackKey();
    world.Advance(2);
    EXPECT_EQ(Break(), nullptr);
    EXPECT_FALSE(AdsManager::IsShowingAd());
    world.Advance(200);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
}
