// What the play screen shows during a run: pick-up texts by item id, the fever gauge, the stage
// label's pulse, power and speed levels, the crown against the best score.
#include "ScreenWorld.h"

using namespace screens_test;

namespace {
std::string Text(const char* path) {
    return PlayUIManager::Instance()->Root()->FindChild(path)->GetComponent<platform::Label>()->text;
}
float Fill(const char* path) {
    return PlayUIManager::Instance()->Root()->FindChild(path)->GetComponent<platform::Sprite>()->fillAmount;
}
}  // namespace

TEST(PlayScreen, ShowsPickUpsGaugeLevelsAndCrown) {
    ScreenWorld world;
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    PlayFromTitle(world);
    PlayUIManager* play = PlayUIManager::Instance();
    platform::GameObject* itemText = play->Root()->FindChild("ItemGetText");

    const struct {
        int32_t id;
        float value;
        const char* text;
    } items[] = {{1, 2, "Power Up!"}, {3, 0, "Multi-Shot!"}, {5, 10, "+10 Coins"}, {9, 1500, "Bonus +1,500"}, {0, 5, ""}, {10, 5, ""}};
    for (const auto& item : items) {
        play->ShowItemText(item.id, item.value);
        EXPECT_TRUE(itemText->activeSelf()) << item.id;
        if (*item.text) EXPECT_NE(std::string::npos, Text("ItemGetText").find(item.text)) << item.id << " " << Text("ItemGetText");
        else EXPECT_EQ("", Text("ItemGetText")) << item.id;
    }
    // A second text restarts the 1.2 s.
    world.Advance(60);
    play->ShowItemText(4, 0);
    world.Advance(60);
    EXPECT_TRUE(itemText->activeSelf());
    world.Advance(15);
    EXPECT_FALSE(itemText->activeSelf());

    play->SetFeverGauge(3);
    world.Advance(20);
    EXPECT_NEAR(0.6f, Fill("FeverGauge/Back/Bar"), 0.001f);
    play->SetFeverGauge(5);
    world.Advance(20);
    EXPECT_NEAR(0.6f, Fill("FeverGauge/Back/Bar"), 0.001f) << "above four the fever start fills it";

    play->ShowPowerAndSpeedLevel(0.0f, 0.275f);
    EXPECT_EQ("Power Lv.1", Text("PowerLabel"));
    EXPECT_EQ("Fire Rate Lv.1", Text("SpeedLabel"));
    play->ShowPowerAndSpeedLevel(3.5f, 0.175f);
    EXPECT_EQ("Power Lv.4", Text("PowerLabel"));
    EXPECT_EQ("Fire Rate Lv.11", Text("SpeedLabel"));

    platform::GameObject* stage = play->Root()->FindChild("StageAndScore/Stage");
    play->SetStageText(1);
    world.Advance(2);
    EXPECT_FLOAT_EQ(1.0f, stage->localScale().x) << "stage 1 does not pulse";
    play->SetStageText(2);
    EXPECT_EQ("Stage 2", Text("StageAndScore/Stage"));
    world.Advance(3);
    EXPECT_GT(stage->localScale().x, 1.05f);
    world.Advance(10);
    EXPECT_NEAR(1.0f, stage->localScale().x, 0.001f);

    // With a best of 0 the crown shows from the start; against a higher best only once reached.
    EXPECT_TRUE(play->Root()->FindChild("Crown")->activeSelf());
    world.data().SaveAdventureHighScore(world.gm().nNowScore() + 1'000'000);
    world.Advance();
    EXPECT_FALSE(play->Root()->FindChild("Crown")->activeSelf());
    play->SetNowScore(1234567);
    EXPECT_EQ("1,234,567", Text("StageAndScore/Score"));
}
