// The program's own finger (the autopilot's) replaces the backend's and clicks like a real one.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"

using namespace platform;

TEST(SimulatedTouch, OverridesTheBackendFingerUntilCleared) {
    HeadlessBackend backend;
    Engine engine(backend);
    GameObject& object = Scene::CreateObject("Play");
    Sprite& sprite = object.AddComponent<Sprite>();
    sprite.size = {200, 100};
    Button& button = object.AddComponent<Button>();
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    const Vec2 centre = Screen::LayoutToViewport({0, 0});
    Input::SetSimulatedTouch(true, centre);
    backend.Advance(1);
    EXPECT_TRUE(Input::TouchDown());
    EXPECT_NEAR(0, Input::TouchLayout().x, 0.5f);
    Input::SetSimulatedTouch(false, centre);
    backend.Advance(1);
    EXPECT_EQ(1, clicks);

    // Back to the backend's finger, which is held elsewhere.
    backend.HoldTouch({400, -600});
    backend.Advance(1);
    EXPECT_FALSE(Input::TouchHeld());
    Input::ClearSimulatedTouch();
    backend.Advance(1);
    EXPECT_TRUE(Input::TouchHeld());
    EXPECT_NEAR(400, Input::TouchLayout().x, 0.5f);
}
