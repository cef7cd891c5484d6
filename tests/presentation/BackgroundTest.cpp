// The scrolling background: two strips taking turns with the maps, transition strips only on a real change of
// map, the fever picture, scrolling that never shows a gap or a jump, and the reset. Headless, with the
// shipped map table and the scene objects a player would see.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/TempResources.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"
#include "presentation/BGUIManager.h"
#include "registry/GameInstance.h"
#include "screens/UIManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_unique<platform::HeadlessBackend>();
        engine_ = std::make_unique<platform::Engine>(*backend_);
        GameInstance::InitializeFromAwake(7);
        UIManager::Instance()->SetScreenSize(1080, 1920);
        bg().fMoveSpeed = BGUIManager::kDefaultMoveSpeed;
        bg().Initialize();
    }
    void TearDown() override {
        engine_.reset();
        backend_.reset();
    }

    static BGUIManager& bg() { return *BGUIManager::Instance(); }
    static float Half() { return UIManager::Instance()->vResolScreen.y / 2; }

    // What the player sees of one strip, read from its widgets.
    struct Seen {
        std::string picture;
        std::string bottom;
        bool bottomShown;
        float y;
        float height;
        int depth;
    };
    static Seen SeenA() {
        return {bg().uiBG()->textureName, bg().uiBGBottom()->spriteName, bg().objBGBottomUI()->activeInHierarchy(),
                bg().objBGUI()->localPosition().y, bg().uiBG()->size.y, bg().uiBG()->depth};
    }
    static Seen SeenB() {
        return {bg().uiBG2()->textureName, bg().uiBG2Bottom()->spriteName, bg().objBG2BottomUI()->activeInHierarchy(),
                bg().objBG2UI()->localPosition().y, bg().uiBG2()->size.y, bg().uiBG2()->depth};
    }

    // World height of the lowest seam between two copies of a strip's picture, as its widget draws it.
    static float SeamY(platform::GameObject& strip, const platform::Texture& texture) {
        const float bottom = strip.localPosition().y - texture.size.y / 2;
        return bottom - texture.uvOffset.y * BGUIManager::kPictureHeight;
    }

    ScopedResourceRoot resources_{SV_SOURCE_RESOURCES};  // the shipped map table and pictures
    std::unique_ptr<platform::HeadlessBackend> backend_;
    std::unique_ptr<platform::Engine> engine_;
};

TEST_F(BackgroundTest, ResetPutsBothStripsOnTheSeaWithTheSecondWaitingAbove) {
    const Seen a = SeenA(), b = SeenB();
    EXPECT_EQ("BG/bg_sea_01", a.picture);
    EXPECT_EQ("BG/bg_sea_01", b.picture);
    EXPECT_EQ("bg_sea_02", a.bottom);
    EXPECT_FALSE(a.bottomShown);
    EXPECT_FALSE(b.bottomShown);
    EXPECT_FLOAT_EQ(0, a.y);
    EXPECT_FLOAT_EQ(3072, a.height);
    EXPECT_FLOAT_EQ(3072, b.y);  // directly above A
    EXPECT_FLOAT_EQ(1.5f, bg().uiBG()->tiling.y);  // 3072 units of a 2048-unit picture
    EXPECT_GT(a.depth, b.depth);  // A covers the screen, so it is drawn over B
    EXPECT_EQ(101, bg().nBGId);
    EXPECT_EQ(101, bg().nBG2Id);
    // The background draws behind every screen and the play field.
    platform::GameObject* root = platform::Scene::Find("BGUIManager");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(BGUIManager::kPanelDepth, root->GetComponent<platform::Panel>()->depth);
}

TEST_F(BackgroundTest, NewMapsEnterFromTheTopOnAlternateStrips) {
    struct Step {
        int map;
        bool onB;  // the strip that takes it
        const char* picture;
        const char* bottom;
    } steps[] = {
        {103, true, "BG/bg_desert_01", "bg_desert_02"},
        {105, false, "BG/bg_fire_01", "bg_fire_02"},
        {102, true, "BG/bg_forest_01", "bg_forest_02"},
        {104, false, "BG/bg_ice_01", "bg_ice_02"},
    };
    for (const Step& step : steps) {
        const Seen otherBefore = step.onB ? SeenA() : SeenB();
        bg().SetGameBG(step.map);
        const Seen taker = step.onB ? SeenB() : SeenA();
        const Seen other = step.onB ? SeenA() : SeenB();
        SCOPED_TRACE(step.map);
        EXPECT_EQ(step.picture, taker.picture);
        EXPECT_EQ(step.bottom, taker.bottom);
        EXPECT_TRUE(taker.bottomShown);
        EXPECT_FLOAT_EQ(3072, taker.height);
        EXPECT_FLOAT_EQ(Half() + 1536, taker.y);  // just above the top edge
        EXPECT_GT(taker.depth, other.depth);      // it covers the old map as it comes down
        EXPECT_EQ(otherBefore.picture, other.picture);
        EXPECT_FLOAT_EQ(otherBefore.y, other.y);
        EXPECT_EQ(step.map, bg().ShownMap());
        backend_->Advance(30);
    }
}

TEST_F(BackgroundTest, TransitionStripOnlyOnARealChangeOfMap) {
    // The strip taking a map shows its transition exactly when the map differs from the other strip's.
    struct Step {
        int map;
        bool shown;
    } steps[] = {{101, false}, {102, true}, {102, false}, {103, true}, {105, true}, {105, false}};
    bool onB = true;  // after the reset B takes the first map
    for (const Step& step : steps) {
        bg().SetGameBG(step.map);
        const Seen taker = onB ? SeenB() : SeenA();
        EXPECT_EQ(step.shown, taker.bottomShown) << "map " << step.map;
        onB = !onB;
    }
}

TEST_F(BackgroundTest, FeverCoversBothStripsAndAMapPickedMeanwhileShowsAfterwards) {
    bg().SetGameBG(103);  // B takes the desert, A waits
    backend_->Advance(10);
    bg().Fever();
    EXPECT_EQ("BG/bg_fever_01", SeenA().picture);
    EXPECT_EQ("BG/bg_fever_01", SeenB().picture);
    EXPECT_FALSE(SeenA().bottomShown);
    EXPECT_FALSE(SeenB().bottomShown);

    const Seen a = SeenA(), b = SeenB();
    bg().SetGameBG(105);  // recorded for A; nothing on screen changes
    EXPECT_EQ(105, bg().nBG2Id);
    EXPECT_EQ(a.picture, SeenA().picture);
    EXPECT_FLOAT_EQ(a.y, SeenA().y);
    EXPECT_FLOAT_EQ(b.y, SeenB().y);
    EXPECT_FALSE(SeenA().bottomShown);
    EXPECT_EQ(1, bg().nNowBG);

    bg().FeverEnd();
    EXPECT_EQ("BG/bg_fire_01", SeenA().picture);
    EXPECT_EQ("bg_fire_02", SeenA().bottom);
    EXPECT_EQ("BG/bg_desert_01", SeenB().picture);
    EXPECT_TRUE(SeenA().bottomShown);
    EXPECT_TRUE(SeenB().bottomShown);
}

TEST_F(BackgroundTest, FeverRightAfterTheResetEndsWithoutATransitionStrip) {
    bg().Fever();
    bg().FeverEnd();
    EXPECT_EQ("BG/bg_sea_01", SeenA().picture);
    EXPECT_EQ("BG/bg_sea_01", SeenB().picture);
    EXPECT_FALSE(SeenA().bottomShown);
    EXPECT_FALSE(SeenB().bottomShown);
}

// Over a long flight with map changes now and then, the strip in front always covers the screen, the picture
// never jumps (its seams move exactly with the scrolling, also when the strip grows), and the strip's size
// stays bounded however long the flight.
TEST_F(BackgroundTest, ScrollingKeepsTheScreenCoveredWithoutJumps) {
    const float step = bg().fMoveSpeed * kFrame;
    bool entered = true;  // A covers the screen from the start
    float maxHeight = 0;
    int grownFrames = 0;
    float lastSeam = SeamY(*bg().objBGUI(), *bg().uiBG());
    const int maps[] = {102, 104, 103};
    for (int frame = 1; frame <= 60 * 240; ++frame) {
        const bool newMap = frame % (60 * 40) == 0;
        if (newMap) {
            bg().SetGameBG(maps[(frame / (60 * 40)) % 3]);
            entered = false;
        }
        const float topBefore = bg().Front().Top();
        backend_->Advance(1);
        BGUIManager::Strip& front = bg().Front();
        if (front.Top() > topBefore) ++grownFrames;  // grown at its top (what went below may be cut)
        maxHeight = std::max({maxHeight, bg().stripA.height, bg().stripB.height});
        if (front.Bottom() <= -Half()) entered = true;
        if (entered) {
            ASSERT_GE(front.Top(), Half() - 0.01f) << "frame " << frame;
            ASSERT_LE(front.Bottom(), -Half()) << "frame " << frame;
        }
        // The front picture's seams move with the scrolling and nothing else (modulo whole pictures), also
        // across the frames the strip grows or is cut: anything else shows as a jump.
        platform::GameObject& obj = bg().frontIsA ? *bg().objBGUI() : *bg().objBG2UI();
        const float seam = SeamY(obj, bg().frontIsA ? *bg().uiBG() : *bg().uiBG2());
        if (!newMap) {
            float moved = std::fmod(seam - (lastSeam - step), BGUIManager::kPictureHeight);
            if (moved > BGUIManager::kPictureHeight / 2) moved -= BGUIManager::kPictureHeight;
            if (moved < -BGUIManager::kPictureHeight / 2) moved += BGUIManager::kPictureHeight;
            ASSERT_NEAR(0, moved, 0.05f) << "frame " << frame;
        }
        lastSeam = seam;
    }
    EXPECT_GT(grownFrames, 20);
    EXPECT_LE(maxHeight, 3 * BGUIManager::kPictureHeight + 2 * Half() + 2048);
}

TEST_F(BackgroundTest, ScrollsOnGameTimeAndStopsWhileTheGameIsPaused) {
    const float y = SeenA().y;
    backend_->Advance(60);
    EXPECT_NEAR(y - BGUIManager::kDefaultMoveSpeed, SeenA().y, 0.5f);
    platform::Time::SetTimeScale(0);
    backend_->Advance(60);
    platform::Time::SetTimeScale(1);
    EXPECT_NEAR(y - BGUIManager::kDefaultMoveSpeed, SeenA().y, 0.5f);
}

TEST_F(BackgroundTest, ResetAfterARunReturnsToTheSeaInOneSceneObject) {
    bg().SetGameBG(104);
    bg().SetGameBG(102);
    bg().Fever();
    backend_->Advance(200);
    bg().Initialize();
    EXPECT_FALSE(bg().IsFever());
    EXPECT_EQ(101, bg().ShownMap());
    EXPECT_EQ("BG/bg_sea_01", SeenA().picture);
    EXPECT_EQ("BG/bg_sea_01", SeenB().picture);
    EXPECT_FLOAT_EQ(0, SeenA().y);
    EXPECT_FLOAT_EQ(3072, SeenB().y);
    EXPECT_FALSE(SeenA().bottomShown);
    EXPECT_FALSE(SeenB().bottomShown);
    EXPECT_EQ(0, bg().nNowBG);
    int roots = 0;
    for (size_t i = 0; i < platform::Scene::rootCount(); ++i) roots += platform::Scene::root(i).name() == "BGUIManager";
    EXPECT_EQ(1, roots);
}

}  // namespace
