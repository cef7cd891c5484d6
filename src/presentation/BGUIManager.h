#pragma once
// The endless picture behind the title and the play field. Two tall strips, A and B, take turns showing the
// map of the stage: the strip whose turn it is takes a new map, enters from the top of the screen and covers
// the other, with a transition strip along its lower edge when the map really changes. Both scroll down so
// the plane seems to fly forward; fever shows the fever picture on both until it ends.
//
// The state lives here, so the run can drive the background without a scene. Once an engine is running,
// Initialize also builds the strips as scene objects (drawn behind every screen and the play field) and a
// small component scrolls them on the frame time and keeps their widgets in step.
#include <cstdint>
#include <string_view>

#include "platform/Component.h"

namespace platform {
class GameObject;
class Sprite;
class Texture;
}  // namespace platform

class BGUIManager {
public:
    static BGUIManager* Instance();

    struct Strip {
        std::string_view picture;  // background picture path ("BG/bg_sea_01")
        std::string_view bottom;   // transition sprite along the lower edge
        bool bottomShown = false;
        float y = 0;               // centre, layout units
        float height = 0;          // layout units
        // Where a seam between two copies of the picture sits, relative to the strip's centre: it stays put
        // in the picture while the strip grows, so growing never makes the picture jump.
        float seam = 0;

        float Top() const { return y + height / 2; }
        float Bottom() const { return y - height / 2; }
    };

    // Every map picture is 1024 x 2048 layout units and repeats along a strip's height.
    static constexpr float kPictureHeight = 2048.0f;
    static constexpr float kPictureWidth = 1024.0f;
    // A transition strip is centred on its strip's lower edge: half over the new map, half over the old.
    static constexpr float kBottomHeight = 256.0f;
    // Slower than the blocks fall (200 units a second at the first stage): the ground lies far below.
    static constexpr float kDefaultMoveSpeed = 150.0f;
    // Depth of the background's panel: below every screen and the play field.
    static constexpr int kPanelDepth = -1000;

    // Both strips back on the sea map (map 101); builds the scene objects when an engine runs.
    void Initialize();
    // The strip whose turn it is takes map `nStageBG`.
    void SetGameBG(int32_t nStageBG);
    void Fever();
    void FeverEnd();
    // Moves both strips down by fMoveSpeed x `seconds`; the front strip grows to keep covering the screen.
    void Scroll(float seconds);

    bool IsFever() const { return bIsFever; }
    // The map id the front strip shows (what is on screen outside fever).
    int32_t ShownMap() const { return nNowBG == 1 ? nBGId : nBG2Id; }
    Strip& Front() { return nNowBG == 1 ? stripB : stripA; }
    Strip& Back() { return nNowBG == 1 ? stripA : stripB; }
    // The pattern shift of a strip's picture, in tiles (0..1), as its texture widget gets it.
    static float PatternOffset(const Strip& strip);

    // The scene objects, once built; nullptr before that and after their engine has gone.
    platform::GameObject* objBGUI() const;
    platform::GameObject* objBG2UI() const;
    platform::Texture* uiBG() const;
    platform::Texture* uiBG2() const;
    platform::GameObject* objBGBottomUI() const;
    platform::GameObject* objBG2BottomUI() const;
    platform::Sprite* uiBGBottom() const;
    platform::Sprite* uiBG2Bottom() const;

    Strip stripA;  // shows nBG2Id
    Strip stripB;  // shows nBGId
    int32_t nNowBG = 0;
    int32_t nBgSize = 1024;
    int32_t nBgSizeCheker = 3;  // picture heights (nBgSize each) a strip gets when it takes a map
    int32_t nBGId = 101;
    int32_t nBG2Id = 101;
    bool bIsFever = false;
    bool frontIsA = true;  // draw order: the strip that took the last map is drawn over the other
    float fMoveSpeed = kDefaultMoveSpeed;
    std::string_view strFeverBG = "BG/bg_fever_01";

    // The screen's layout height (the screen framework sets it whenever the window's shape changes).
    void SetScreenHeight(float layoutUnits);

private:
    float screenHeight_ = 1820.0f;  // the framework's default, until it reads the screen
    void ShowMap(Strip& strip, int32_t mapId);
    void TakeMap(Strip& strip, int32_t mapId, bool isA);
    float HalfScreenHeight() const;
    void BuildScene();
    // Pushes the state to the widgets (nothing to do without a scene).
    void Apply();

    struct View;
    View& view() const;
};

// Scrolls the background every frame; lives on the background's root object.
class BGUIScroller final : public platform::Component {
public:
    void Update() override;
};
