// What the play screen shows during a run: pick-up texts by item id, the fever gauge, the stage
// label's pulse, power and speed levels, the crown against the best score.
#include <algorithm>
#include <cmath>

#include "ScreenWorld.h"
#include "gameplay/BombBlock.h"
#include "gameplay/BlockEffects.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"

using namespace screens_test;

namespace {
// The path is relative to the play screen's root and must name an object that carries a Label,
// because neither lookup is checked for null.
std::string Text(const char* path) {
    return PlayUIManager::Instance()->Root()->FindChild(path)->GetComponent<platform::Label>()->text;
}
// Reads the fill as it stands in this frame. A bar that is still animating trails the value last
// set, so callers advance some frames before they expect the final number.
float Fill(const char* path) {
    return PlayUIManager::Instance()->Root()->FindChild(path)->GetComponent<platform::Sprite>()->fillAmount;
}
}  // namespace

// All sections share one world and one run, so each starts from what the one before left on
// screen; moving a section can change what a later one reads.
TEST(PlayScreen, ShowsPickUpsGaugeLevelsAndCrown) {
    ScreenWorld world;
    world.WaitForTitle();
    // A notice over the title would take the touch meant for the play button, so it has to be
    // closed before the run is started.
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    PlayFromTitle(world);
    PlayUIManager* play = PlayUIManager::Instance();
    platform::GameObject* itemText = play->Root()->FindChild("ItemGetText");

    // The value is formatted by id: 10 for id 5 becomes "+10 Coins", and 1500 for id 9 gets a
    // thousands separator, "Bonus +1,500". Ids 1 and 3 show fixed words.
    const struct {
        int32_t id;
        float value;
        const char* text;
    } items[] = {{1, 2, "Power Up!"}, {3, 0, "Multi-Shot!"}, {5, 10, "+10 Coins"}, {9, 1500, "Bonus +1,500"}, {0, 5, ""}, {10, 5, ""}};
    for (const auto& item : items) {
        play->ShowItemText(item.id, item.value);
        EXPECT_TRUE(itemText->activeSelf()) << item.id;
        // An expected text only has to occur somewhere in the label. An empty one would be found
        // in any string, so that case compares the whole label instead.
        if (*item.text) EXPECT_NE(std::string::npos, Text("ItemGetText").find(item.text)) << item.id << " " << Text("ItemGetText");
        else EXPECT_EQ("", Text("ItemGetText")) << item.id;
    }
    // A second text restarts the 1.2 s.
    world.Advance(60);
    play->ShowItemText(4, 0);
    // These frames end 2 s after the loop's last text, well past its 1.2 s. The label can only
    // still be active because the text in between started the time anew.
    world.Advance(60);
    EXPECT_TRUE(itemText->activeSelf());
    // 60 + 15 frames are 1.25 s since the last text, just over the 1.2 s it stays.
    world.Advance(15);
    EXPECT_FALSE(itemText->activeSelf());

    play->SetFeverGauge(3);
    world.Advance(20);
    // Three of five steps: 3 / 5 = 0.6. The 20 frames give the bar time to get there.
    EXPECT_NEAR(0.6f, Fill("FeverGauge/Back/Bar"), 0.001f);
    play->SetFeverGauge(5);
    world.Advance(20);
    EXPECT_NEAR(0.6f, Fill("FeverGauge/Back/Bar"), 0.001f) << "above four the fever start fills it";

    // The power level is the whole part plus one: 0.0 gives 1, 3.5 gives 4. The speed value is an
    // interval that shrinks by 0.01 a level from 0.275, so 0.175 is ten steps down and gives level
    // 11.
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
    // The pulse is caught on its way, three frames in; ten frames later the scale has to be back
    // at 1.
    world.Advance(3);
    EXPECT_GT(stage->localScale().x, 1.05f);
    world.Advance(10);
    EXPECT_NEAR(1.0f, stage->localScale().x, 0.001f);

    // With a best of 0 the crown shows from the start; against a higher best only once reached.
    EXPECT_TRUE(play->Root()->FindChild("Crown")->activeSelf());
    // The best is put a million above the current score, so the score cannot reach it in the one
    // frame that follows.
    world.data().SaveAdventureHighScore(world.gm().nNowScore() + 1'000'000);
    world.Advance();
    EXPECT_FALSE(play->Root()->FindChild("Crown")->activeSelf());
    play->SetNowScore(1234567);
    EXPECT_EQ("1,234,567", Text("StageAndScore/Score"));
}

namespace {
// An object counts as being under itself. A null object, or an ancestor that is not in the parent
// chain, gives false.
bool Under(const platform::GameObject* o, const platform::GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}
// Maps two opposite corners to world space, which is enough as long as the widget is not rotated.
// The min and fabs calls keep the rectangle's size positive when a negative scale swaps the
// corners.
platform::Rect WorldRect(const platform::DrawItem& item) {
    const platform::Rect r = item.widget->LocalRect();
    const platform::Vec2 a = item.world.Apply({r.x, r.y}), b = item.world.Apply({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}
// Touching edges count as inside, and half a unit of slack on each side absorbs rounding in the
// transforms.
bool Inside(const platform::Rect& inner, const platform::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}
// Returns a reference, so the result for a widget that is not a sprite has to be a static string
// that outlives the call.
const std::string& SpriteName(const platform::DrawItem& item) {
    static const std::string none;
    if (item.widget->kind() != platform::WidgetKind::Sprite) return none;
    return static_cast<const platform::Sprite*>(item.widget)->spriteName;
}
}  // namespace

// A busy run: blocks, items, bullets, bursts, a fast block's warning and a bomb's. The HUD (stage, score, fever
// gauge, level labels and bars, coin counter) draws after all of it, on a band the blocks pass beneath, and no
// warning marker draws over a block's number.
TEST(PlayScreen, HudDrawsAbovePlayAndWarningsUnderBlockNumbers) {
    ScreenWorld world;
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    PlayFromTitle(world);
    // Four seconds cover the 2 s start flight and leave time for blocks and bullets to appear,
    // which the next assertions require.
    world.Advance(60 * 4);
    PlayUIManager* play = PlayUIManager::Instance();
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    ASSERT_GT(pools->ActivatedPlayBlocks().size(), 0u);
    ASSERT_GT(pools->ActivatedBullets().size(), 0u);
    platform::GameObject* layer = play->PlayLayer();
    // A fast block's warning and a bomb in its warning phase, over the lanes of blocks already falling.
    PlayBlock* block = nullptr;
    // Any active block will do, so the last one is kept. The assertion above on the number of
    // blocks is what makes the pointer non-null here.
    for (PlayBlock* b : pools->ActivatedPlayBlocks()) block = b;
    WarnigEffect* warning = pools->GetWarningEffect(layer);
    ASSERT_NE(nullptr, warning);
    warning->gameObject().SetActive(true);
    warning->gameObject().SetLocalPosition(block->gameObject().localPosition());
    BombBlock* bomb = pools->GetBombBlockFromPool(layer);
    ASSERT_NE(nullptr, bomb);
    bomb->gameObject().SetActive(true);
    bomb->gameObject().SetLocalPosition(block->gameObject().localPosition());
    // Three markers on the bomb and the one of the fast block make the four that are counted
    // below. A side that is not found is skipped here and shows up there as a wrong count.
    for (const char* side : {"BombMain/Warning", "BombLeft-L/Warning", "BombRight-L/Warning"})
        if (platform::GameObject* w = bomb->gameObject().FindChild(side)) w->SetActive(true);

    std::vector<platform::DrawItem> list;
    // The list is in drawing order: an item with a higher index draws over those before it. The
    // comparisons below rest on that.
    platform::BuildDrawList(list);
    const platform::GameObject* hud = play->Root();
    const platform::GameObject* pause = hud->FindChild("Pause");
    // The coin counter is not part of the play screen's tree, so it is looked up in the scene and
    // counted as HUD separately.
    const platform::GameObject* coin = platform::Scene::Find("Coin", true);
    ASSERT_NE(nullptr, coin);
    // The "last" indices start at 0 and the "first" ones at SIZE_MAX so that the first match
    // replaces them. Index 0 is also a valid position, so the counts tell whether a group was
    // found at all.
    size_t lastPlay = 0, firstHud = SIZE_MAX, lastWarning = 0, firstLife = SIZE_MAX;
    size_t playCount = 0, hudCount = 0, warnings = 0, lives = 0;
    const platform::DrawItem* band = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        const platform::GameObject* o = &list[i].widget->gameObject();
        // The play layer is tested first, so its widgets never count as HUD, wherever the layer
        // hangs in the tree. The pause screen is left out of both groups.
        if (Under(o, layer)) {
            lastPlay = i, ++playCount;
            if (SpriteName(list[i]) == "bomb_warning" || SpriteName(list[i]) == "warning_fast_block") lastWarning = i, ++warnings;
            if (o->name() == "Life" && list[i].widget->kind() == platform::WidgetKind::Label) firstLife = std::min(firstLife, i), ++lives;
        } else if ((Under(o, hud) && !Under(o, pause)) || Under(o, coin)) {
            firstHud = std::min(firstHud, i), ++hudCount;
            if (o->name() == "HudBand") band = &list[i];
        }
    }
    ASSERT_GT(playCount, 0u);
    ASSERT_GT(hudCount, 0u);
    // If the highest play index is below the lowest HUD index, the order holds for every pair of
    // the two groups.
    EXPECT_LT(lastPlay, firstHud) << "a play-field widget draws over the HUD";
    // The count is exact, so the run itself must not be showing another warning at this moment.
    ASSERT_EQ(4u, warnings);
    ASSERT_GT(lives, 0u);
    EXPECT_LT(lastWarning, firstLife) << "a warning marker draws over a block's number";

    ASSERT_NE(nullptr, band);
    const platform::Rect bandRect = WorldRect(*band);
    for (const char* path : {"StageAndScore/Stage", "StageAndScore/Score", "FeverGauge/Back", "FeverGauge/Icon"}) {
        const platform::GameObject* o = hud->FindChild(path);
        ASSERT_NE(nullptr, o) << path;
        for (const platform::DrawItem& item : list)
            if (&item.widget->gameObject() == o) {
                EXPECT_TRUE(Inside(WorldRect(item), bandRect)) << path << " leaves the band";
            }
    }
}

// The level labels carry a bar toward the next level: four power items fill it, the fifth starts the next
// level's bar; a pick-up fills it over a moment and a new level makes the label pulse.
TEST(PlayScreen, LevelBarsShowProgressAndAnimateAPickUp) {
    ScreenWorld world;
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    PlayFromTitle(world);
    PlayUIManager* play = PlayUIManager::Instance();
    play->ShowPowerAndSpeedLevel(0.0f, 0.275f);
    // Read without advancing a frame: going back to the start values empties the bars at once,
    // with no animation.
    EXPECT_FLOAT_EQ(0.0f, Fill("PowerLabel/Plate/Progress/Fill"));
    EXPECT_FLOAT_EQ(0.0f, Fill("SpeedLabel/Plate/Progress/Fill"));

    // The fill is the fraction of the way to the next level. Power 1.5 is level 2 with 0.5. For
    // speed, (0.275 - 0.259) / 0.01 = 1.6 steps, so level 2 with 0.6.
    const struct {
        float power, speed;
        const char *powerText, *speedText;
        float powerFill, speedFill;
    } steps[] = {
        {0.25f, 0.275f, "Power Lv.1", "Fire Rate Lv.1", 0.25f, 0.0f},
        {0.75f, 0.267f, "Power Lv.1", "Fire Rate Lv.1", 0.75f, 0.8f},
        {1.0f, 0.259f, "Power Lv.2", "Fire Rate Lv.2", 0.0f, 0.6f},
        {1.5f, 0.259f, "Power Lv.2", "Fire Rate Lv.2", 0.5f, 0.6f},
    };
    for (const auto& s : steps) {
        const float before = Fill("PowerLabel/Plate/Progress/Fill");
        play->ShowPowerAndSpeedLevel(s.power, s.speed);
        EXPECT_EQ(s.powerText, Text("PowerLabel"));
        EXPECT_EQ(s.speedText, Text("SpeedLabel"));
        world.Advance(3);
        const float during = Fill("PowerLabel/Plate/Progress/Fill");
        // Only a growing bar is checked for filling gradually. The step from 0.75 to 1.0 starts a
        // new level, whose bar goes down to 0.
        if (s.powerFill > before) {
            EXPECT_LT(during, s.powerFill - 0.01f) << s.power << ": the bar jumps instead of filling";
        }
        // The bars have to settle before the next step, which takes its starting fill from what is
        // shown.
        world.Advance(30);
        EXPECT_NEAR(s.powerFill, Fill("PowerLabel/Plate/Progress/Fill"), 0.01f) << s.power;
        EXPECT_NEAR(s.speedFill, Fill("SpeedLabel/Plate/Progress/Fill"), 0.01f) << s.speed;
    }
    // A new level pulses its label.
    play->ShowPowerAndSpeedLevel(2.0f, 0.259f);
    world.Advance(4);
    EXPECT_GT(play->Root()->FindChild("PowerLabel")->localScale().x, 1.05f);
    // The speed passed was the 0.259 already shown, so its level did not change and its label must
    // stay at rest.
    EXPECT_NEAR(1.0f, play->Root()->FindChild("SpeedLabel")->localScale().x, 0.001f);
    world.Advance(30);
    EXPECT_NEAR(1.0f, play->Root()->FindChild("PowerLabel")->localScale().x, 0.001f);
    // A new run starts its bars from empty at once.
    play->ShowPowerAndSpeedLevel(0.0f, 0.275f);
    EXPECT_FLOAT_EQ(0.0f, Fill("PowerLabel/Plate/Progress/Fill"));
}
