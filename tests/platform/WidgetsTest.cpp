// Buttons under the finger, the draw list, scroll views, particle bursts.
#include "EngineFixture.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/Widgets.h"

using namespace platform;
using svtest::EngineTest;

namespace {

// The fixture adds one helper that builds a working button from a sprite and a click counter. The
// tests build a small scene, feed touches through headless and step frames with Advance, because a
// touch or key set between frames takes effect only when the next frame runs. Expected positions
// use a layout whose origin is the middle of the screen.
class WidgetsTest : public EngineTest {
protected:
    // The position is local to the parent, so a button under a strip or popup moves and hides with
    // it. The click handler keeps the raw counter pointer, so the int must stay alive for as long
    // as the button can be pressed. No hit area is set here, which leaves the sprite's size to
    // decide where touches land.
    Button& MakeButton(const char* name, Vec2 at, Vec2 size, int* clicks, GameObject* parent = nullptr) {
        GameObject& o = Scene::CreateObject(name, parent);
        o.SetLocalPosition(at);
        auto& sprite = o.AddComponent<Sprite>();
        sprite.size = size;
        sprite.spriteName = "btn";
        auto& button = o.AddComponent<Button>();
        button.normalSprite = "btn";
        button.pressedSprite = "btn_pressed";
        button.onClick = [clicks] { ++*clicks; };
        return button;
    }
};

TEST_F(WidgetsTest, PressButtonByNameClicksThroughItsHitArea) {
    int play = 0;
    MakeButton("Play", {200, -300}, {300, 120}, &play);
    EXPECT_TRUE(headless.PressButton("Play"));
    EXPECT_EQ(play, 1);
    EXPECT_FALSE(headless.PressButton("NoSuchButton"));
}

TEST_F(WidgetsTest, AFingerDownShowsThePressedSpriteAndClicksOnReleaseInside) {
    int clicks = 0;
    Button& b = MakeButton("Ok", {0, 0}, {200, 100}, &clicks);
    // The button is 200 by 100 around the origin, so it reaches 100 units sideways and 50 up and
    // down. The point (90, 40) is just inside both limits.
    headless.HoldTouch({90, 40});
    headless.Advance(1);
    EXPECT_TRUE(b.pressed());
    EXPECT_EQ(b.GetComponent<Sprite>()->spriteName, "btn_pressed");
    headless.Advance(3);  // held
    EXPECT_EQ(clicks, 0);
    headless.ReleaseTouch();
    // The click arrives on the frame that sees the release, not while the finger is down. The same
    // frame puts the normal sprite back.
    headless.Advance(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.GetComponent<Sprite>()->spriteName, "btn");

    // Down inside, slide out, up outside: no click.
    headless.HoldTouch({0, 0});
    headless.Advance(1);
    headless.HoldTouch({300, 0});
    headless.Advance(1);
    headless.ReleaseTouch();
    headless.Advance(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, TheTopmostTargetTakesTheTouch) {
    int below = 0, above = 0;
    GameObject& screen = Scene::CreateObject("Screen");
    screen.AddComponent<Panel>().depth = 0;
    MakeButton("Below", {0, 0}, {300, 300}, &below, &screen);
    GameObject& popup = Scene::CreateObject("Popup");
    popup.AddComponent<Panel>().depth = 10;
    auto& dim = popup.AddComponent<Sprite>();
    // The layer is much larger than the 300 by 300 button below it and belongs to the panel with
    // depth 10, so it covers that button completely. Setting blocksTouch makes a plain sprite,
    // with no button on it, a target that takes touches.
    dim.size = {1024, 3000};
    dim.blocksTouch = true;
    MakeButton("Above", {0, -200}, {200, 100}, &above, &popup);

    EXPECT_FALSE(headless.PressButton("Below")) << "the dimming layer over it takes the touch";
    EXPECT_TRUE(headless.PressButton("Above"));
    // Hiding the popup object also removes its children from touch handling: the dimming layer
    // stops blocking and the button inside it can no longer be pressed.
    popup.SetActive(false);
    EXPECT_TRUE(headless.PressButton("Below"));
    EXPECT_FALSE(headless.PressButton("Above")) << "a hidden button cannot be pressed";
    // One click each proves that the refused presses did not run a handler.
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 1);
}

TEST_F(WidgetsTest, ExplicitHitAreaAndScaleDecideWhereTheButtonIs) {
    int clicks = 0;
    Button& b = MakeButton("Coin", {100, 100}, {50, 50}, &clicks);
    // The rectangle is a corner plus a size in the button's own space: x from 0 to 200, y from -20
    // to 20. At scale 2 it reaches 400 units to the right of the button's position. The touch
    // below is 350 to the right, so it hits only if both the explicit area and the scale are
    // applied; the scaled sprite alone reaches 50.
    b.hitArea = {0, -20, 200, 40};  // a wide strip to the right of the icon
    b.gameObject().SetLocalScale({2, 2});
    headless.HoldTouch({100 + 350, 100});
    headless.Advance(1);
    headless.ReleaseTouch();
    headless.Advance(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(headless.PressButton("Coin"));
    b.interactable = false;
    EXPECT_FALSE(headless.PressButton("Coin"));
}

TEST_F(WidgetsTest, TouchIsReportedInViewportAndLayoutUnits) {
    headless.HoldTouch({256, -100});
    headless.Advance(1);
    EXPECT_TRUE(Input::TouchDown());
    EXPECT_TRUE(Input::TouchHeld());
    // Viewport x runs from 0 to 1 while layout x is measured from the middle: 0.5 + 256 / 1024 =
    // 0.75.
    EXPECT_NEAR(Input::TouchViewport().x, 0.75f, 1e-6);
    EXPECT_NEAR(Input::TouchLayout().x, 256, 1e-3);
    EXPECT_NEAR(Input::TouchLayout().y, -100, 1e-3);
    // TouchDown is true for one frame only, while TouchHeld stays true until the release.
    headless.Advance(1);
    EXPECT_FALSE(Input::TouchDown());
    EXPECT_TRUE(Input::TouchHeld());
    // The release and the back key are both queued before the same frame, so both must be reported
    // in it. One frame later both signals are gone again.
    headless.ReleaseTouch();
    headless.PressBackKey();
    headless.Advance(1);
    EXPECT_TRUE(Input::TouchUp());
    EXPECT_FALSE(Input::TouchHeld());
    EXPECT_TRUE(Input::BackKeyDown());
    headless.Advance(1);
    EXPECT_FALSE(Input::TouchUp());
    EXPECT_FALSE(Input::BackKeyDown());
}

TEST_F(WidgetsTest, DrawListIsOrderedByPanelThenDepthThenTreeWithPanelAlpha) {
    GameObject& back = Scene::CreateObject("Back");
    auto& backPanel = back.AddComponent<Panel>();
    backPanel.alpha = 0.5f;
    auto& bg = back.AddComponent<Sprite>();
    GameObject& front = Scene::CreateObject("Front");
    front.AddComponent<Panel>().depth = 5;
    auto& text = front.AddComponent<Label>();
    // Item is created after Front but belongs to the back panel, so it must still be drawn before
    // Front's label. Panel depth is compared before the widget's own depth, which is why its depth
    // of 3 does not lift it over the panel at 5.
    GameObject& item = Scene::CreateObject("Item", &back);
    auto& high = item.AddComponent<Sprite>();
    high.depth = 3;
    high.alpha = 0.5f;
    GameObject& hidden = Scene::CreateObject("Hidden", &back);
    hidden.AddComponent<Sprite>();
    hidden.SetActive(false);

    std::vector<DrawItem> list;
    BuildDrawList(list);
    // Four widgets exist, but the inactive object's sprite is left out of the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].widget, &bg);
    EXPECT_EQ(list[1].widget, &high);
    // Panel alpha multiplies the widget's own alpha: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(list[1].alpha, 0.25f);
    EXPECT_EQ(list[2].widget, &text);
    EXPECT_EQ(list[2].panelDepth, 5);
    EXPECT_TRUE(list[0].clip.Empty());
}

TEST_F(WidgetsTest, ScrollViewItemsAreClippedToItsWindow) {
    GameObject& view = Scene::CreateObject("List");
    view.SetLocalPosition({0, 200});
    view.AddComponent<ScrollView>().size = {800, 300};
    auto& frame = view.AddComponent<Sprite>();
    GameObject& strip = Scene::CreateObject("Content", &view);
    auto& item = Scene::CreateObject("Item", &strip).AddComponent<Label>();
    std::vector<DrawItem> list;
    BuildDrawList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].widget, &frame);
    EXPECT_TRUE(list[0].clip.Empty()) << "the view's own frame is not clipped";
    EXPECT_EQ(list[1].widget, &item);
    // The window is 800 by 300 centred on (0, 200), so its corner is at 0 - 400 = -400 and 200 -
    // 150 = 50. The clip is given in layout space, with the view's position already added.
    EXPECT_EQ(list[1].clip, (Rect{-400, 50, 800, 300}));
}

TEST_F(WidgetsTest, ScrollViewCentresOnAnItem) {
    GameObject& view = Scene::CreateObject("PlaneList");
    auto& scroll = view.AddComponent<ScrollView>();
    GameObject& strip = Scene::CreateObject("Content", &view);
    for (int i = 0; i < 5; ++i) Scene::CreateObject("Plane" + std::to_string(i), &strip).SetLocalPosition({i * 300.0f, 0});
    GameObject* centred = nullptr;
    scroll.onCentred = [&](GameObject& item) { centred = &item; };
    // Without a duration the strip jumps at once: the position and the callback are checked with
    // no frame in between. Plane3 sits at 900 on the strip, so the strip has to move by -900.
    scroll.CenterOn(*strip.FindChild("Plane3"));
    EXPECT_NEAR(strip.FindChild("Plane3")->position().x, 0, 1e-3);
    EXPECT_EQ(centred, strip.FindChild("Plane3"));

    // With a duration the move is spread over frames, and 15 frames are enough to finish 0.25
    // seconds. The callback must report the new item as well.
    scroll.CenterOn(*strip.FindChild("Plane1"), 0.25f);
    headless.Advance(15);
    EXPECT_NEAR(strip.FindChild("Plane1")->position().x, 0, 1e-3);
    EXPECT_EQ(scroll.centred(), strip.FindChild("Plane1"));
    EXPECT_EQ(centred, strip.FindChild("Plane1"));
}

TEST_F(WidgetsTest, DraggingTheStripSnapsToTheNearestItemAndIsNotAClick) {
    GameObject& back = Scene::CreateObject("Dim");
    auto& dim = back.AddComponent<Sprite>();
    dim.size = {1024, 3000};
    dim.blocksTouch = true;  // under the list: it must not stop the drag
    GameObject& view = Scene::CreateObject("PlaneList");
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.size = {1024, 400};
    GameObject& strip = Scene::CreateObject("Content", &view);
    int clicks = 0;
    // All pages share one counter, so a count of 0 later means that no page at all was clicked.
    // Pages are 600 apart, at 0, 600, 1200 and 1800.
    for (int i = 0; i < 4; ++i) MakeButton(("Page" + std::to_string(i)).c_str(), {i * 600.0f, 0}, {500, 300}, &clicks, &strip);
    GameObject* centred = nullptr;
    scroll.onCentred = [&](GameObject& item) { centred = &item; };

    headless.HoldTouch({100, 0});
    headless.Advance(1);
    headless.HoldTouch({-300, 0});  // 400 to the left: the strip follows
    headless.Advance(1);
    EXPECT_NEAR(strip.localPosition().x, -400, 1e-3);
    headless.HoldTouch({-450, 0});
    headless.Advance(1);
    // The finger started 100 to the right of Page0's middle, and the strip followed it, so at
    // release it is still over the same spot of Page0: -450 + 550 = 100. Being inside the button
    // is therefore not enough for a click; the drag has to cancel it.
    headless.ReleaseTouch();
    headless.Advance(30);
    EXPECT_EQ(centred, strip.FindChild("Page1")) << "550 dragged: page 1 is nearest";
    // At -550 Page1 is 50 units from the middle and Page0 is 550 away, so the strip moves on to
    // -600, where Page1 is centred.
    EXPECT_NEAR(strip.localPosition().x, -600, 1e-3);
    EXPECT_EQ(clicks, 0);

    // A tap without moving still clicks the page under it.
    EXPECT_TRUE(headless.PressButton("Page1"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, ParticleBurstPlaysForItsLifetimeTheSameWayEachTime) {
    GameObject& o = Scene::CreateObject("Burst");
    auto& burst = o.AddComponent<ParticleBurst>();
    burst.lifetimeSeconds = 0.5f;
    burst.Play();
    headless.Advance(10);
    EXPECT_TRUE(burst.IsPlaying());
    // This is a copy, so it still holds the first run's values when the burst is played again.
    const auto p = burst.ParticleAt(3);
    EXPECT_GT(p.alpha, 0);
    headless.Advance(30);
    EXPECT_FALSE(burst.IsPlaying());
    burst.Play();
    headless.Advance(10);
    // Both samples are taken 10 frames after Play, so equal offsets show that a replay repeats the
    // same motion instead of drawing new random values.
    EXPECT_EQ(burst.ParticleAt(3).offset, p.offset);
    EXPECT_EQ(burst.playCount(), 2);
}

}  // namespace
