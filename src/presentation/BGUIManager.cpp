/*
 * Draws an endless background that scrolls downward, using two tall strips of repeated pictures.
 * The front strip covers the screen or is sliding in from the top, while the other lies behind it
 * or waits above. Map changes, fevers and scrolling alter the plain numbers and names in stripA
 * and stripB, and Apply then copies these to the scene objects. Initialize comes first, since it
 * lays out the strips and builds those objects once. Positions are in layout units, with y = 0 at
 * the middle of the screen and y growing upward.
 */
#include "presentation/BGUIManager.h"

#include <cmath>

#include "base/Log.h"
#include "data/PatternReader.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "registry/GameInstance.h"
#include "registry/RunData.h"
#include "registry/TextureManager.h"

namespace {
// The starting picture and shoreline are named here, but FeverEnd asks rundata for the same map,
// so the two have to agree or the sea would change its look after a fever.
constexpr int32_t kSeaMap = PatternReader::FirstMapId;
constexpr std::string_view kSeaPicture = "BG/bg_sea_01";
constexpr std::string_view kSeaBottom = "bg_sea_02";
}  // namespace

// The references are weak, so they do not keep scene objects alive; one that reads as null is
// skipped by Apply.
struct BGUIManager::View {
    platform::WeakRef<platform::GameObject> root;
    platform::WeakRef<platform::GameObject> objA, objB, bottomA, bottomB;
    platform::WeakRef<platform::Texture> textureA, textureB;
    platform::WeakRef<platform::Sprite> spriteA, spriteB;
};

BGUIManager* BGUIManager::Instance() {
    static BGUIManager manager;
    return &manager;
}

// One View lives for the whole program, outside the manager object, which is why a const method
// can hand it out for writing.
BGUIManager::View& BGUIManager::view() const {
    static View v;
    return v;
}

platform::GameObject* BGUIManager::objBGUI() const { return view().objA.Get(); }
platform::GameObject* BGUIManager::objBG2UI() const { return view().objB.Get(); }
platform::Texture* BGUIManager::uiBG() const { return view().textureA.Get(); }
platform::Texture* BGUIManager::uiBG2() const { return view().textureB.Get(); }
platform::GameObject* BGUIManager::objBGBottomUI() const { return view().bottomA.Get(); }
platform::GameObject* BGUIManager::objBG2BottomUI() const { return view().bottomB.Get(); }
platform::Sprite* BGUIManager::uiBGBottom() const { return view().spriteA.Get(); }
platform::Sprite* BGUIManager::uiBG2Bottom() const { return view().spriteB.Get(); }

// Zero or a negative height is ignored and the last good one stays. The strips are not moved here;
// the new height counts from the next map change or scroll step.
void BGUIManager::SetScreenHeight(float layoutUnits) {
    if (layoutUnits > 0) screenHeight_ = layoutUnits;
}

float BGUIManager::HalfScreenHeight() const { return screenHeight_ / 2; }

// Gives the shift as a fraction of one picture, from 0 up to but not including 1. The seam is
// measured from the strip's centre and marks a height where one picture ends and the next begins.
float BGUIManager::PatternOffset(const Strip& strip) {
    // Copies of the picture are laid from the strip's lower edge upward, shifted down by the offset.
    const float tiles = (strip.Bottom() - (strip.y + strip.seam)) / kPictureHeight;
    // Rounding down also handles a lower edge that lies below the seam: -0.25 pictures give 0.75,
    // where dropping the whole part would leave a negative offset.
    return tiles - std::floor(tiles);
}

void BGUIManager::Initialize() {
    stripA.picture = stripB.picture = kSeaPicture;
    stripA.bottom = stripB.bottom = kSeaBottom;
    strFeverBG = "BG/bg_fever_01";
    nNowBG = 0;
    nBgSize = 1024;
    nBgSizeCheker = 3;
    stripA.height = stripB.height = static_cast<float>(nBgSize * nBgSizeCheker);
    nBGId = nBG2Id = kSeaMap;
    stripA.y = 0;
    // Stacks B on top of A. Both are 1024 * 3 = 3072 high, so B's centre lies at 0 + 1536 + 1536 =
    // 3072 and the edges meet at 1536.
    stripB.y = stripA.y + stripA.height / 2 + stripB.height / 2;
    stripA.seam = stripA.Bottom() - stripA.y;
    stripB.seam = stripB.Bottom() - stripB.y;
    stripA.bottomShown = stripB.bottomShown = false;
    bIsFever = false;
    frontIsA = true;  // strip A covers the screen, so it is drawn over B
    // The root survives scene loads, so a later Initialize resets the strips but reuses the
    // objects. Without an engine only the strip values are kept.
    if (!view().root.Get() && platform::Engine::TryCurrent()) BuildScene();
    Apply();
}

void BGUIManager::ShowMap(Strip& strip, int32_t mapId) {
    strip.picture = rundata::MapTexture(mapId);
    strip.bottom = rundata::MapBottomSprite(mapId);
}

// The new map id has to be stored before this call, since comparing the two ids decides whether
// the transition shows. With a screen height of 1280 the centre goes to 640 + 1536 = 2176, which
// puts the lower edge at 640, the top of the screen.
void BGUIManager::TakeMap(Strip& strip, int32_t mapId, bool isA) {
    ShowMap(strip, mapId);
    strip.bottomShown = nBGId != nBG2Id;
    strip.height = static_cast<float>(nBgSizeCheker * nBgSize);
    frontIsA = isA;
    // Just above the top edge, the picture's seam on its lower edge.
    strip.y = HalfScreenHeight() + strip.height / 2;
    strip.seam = -strip.height / 2;
}

// The strips take turns: nNowBG 0 sends the next map to strip B and nBGId, 1 sends it to strip A
// and nBG2Id. The old map thus stays visible behind while the new one slides in.
void BGUIManager::SetGameBG(int32_t id) {
    if (nNowBG == 1) {
        nBG2Id = id;
        if (bIsFever) return;  // strip A shows the map when the fever ends
        TakeMap(stripA, id, true);
        nNowBG = 0;
    } else {
        nBGId = id;
        // During a fever only the id is stored. nNowBG does not switch, so a second change in the
        // same fever overwrites the first.
        if (bIsFever) return;
        TakeMap(stripB, id, false);
        nNowBG = 1;
    }
    Apply();
}

// Heights, positions and both map ids stay as they are, so scrolling goes on smoothly and FeverEnd
// can look the maps up again.
void BGUIManager::Fever() {
    bIsFever = true;
    stripA.picture = stripB.picture = strFeverBG;
    stripA.bottomShown = stripB.bottomShown = false;
    Apply();
}

void BGUIManager::FeverEnd() {
    bIsFever = false;
    ShowMap(stripA, nBG2Id);
    ShowMap(stripB, nBGId);
    // A transition strip belongs to a real change of map: two strips on the same map (as after a reset)
    // would otherwise draw a shoreline in the middle of the open sea.
    stripA.bottomShown = stripB.bottomShown = nBGId != nBG2Id;
    Apply();
}

void BGUIManager::Scroll(float seconds) {
    const float step = fMoveSpeed * seconds;
    // Both strips move by the same step, so no gap opens between the old map and the one sliding
    // in.
    stripA.y -= step;
    stripB.y -= step;
    Strip& front = Front();
    Strip& back = Back();
    const float half = HalfScreenHeight();
    // With half = 640 and a height of 3072 this is met once the centre has sunk to -896. Growing
    // by 2048 around the centre then lifts the top edge from 640 to 1664.
    if (half - front.y >= front.height / 2) {
        // The front strip's top edge has reached the top of the screen: it grows by one unit at each end.
        front.height += static_cast<float>(2 * nBgSize);
        // What has long scrolled away below the screen is cut off, in whole pictures so nothing on screen
        // moves; a strip that only ever grew would cost more to draw the longer a run lasts.
        const float keepBelow = -half - static_cast<float>(nBgSize);
        const float spare = keepBelow - front.Bottom();
        if (spare >= kPictureHeight) {
            // If spare is 2.6 pictures, two are cut. Raising the centre by half the cut keeps the
            // top edge in place, and the seam, being relative to the centre, drops by that same
            // half so the pattern does not jump.
            const float cut = std::floor(spare / kPictureHeight) * kPictureHeight;
            front.height -= cut;
            front.y += cut / 2;
            front.seam -= cut / 2;
        }
        // Parks the back strip on the front strip's top edge, out of sight. The sum of the two
        // half heights is the same whichever strip is in front.
        back.y = front.y + stripA.height / 2 + stripB.height / 2;
    }
    Apply();
}

// Each strip object holds a picture and a separate bottom object with the transition sprite, so
// Apply can move or hide the transition without touching the picture. The scroller sits on the
// root and drives Scroll from there.
void BGUIManager::BuildScene() {
    View& v = view();
    platform::GameObject& root = platform::Scene::CreateObject("BGUIManager");
    platform::Scene::DontDestroyOnLoad(root);
    root.AddComponent<platform::Panel>().depth = kPanelDepth;
    root.AddComponent<BGUIScroller>();
    auto makeStrip = [&](const char* name, const char* pictureName, const char* bottomObject, const char* bottomName,
                         platform::WeakRef<platform::GameObject>& obj, platform::WeakRef<platform::Texture>& tex,
                         platform::WeakRef<platform::GameObject>& bottomObj,
                         platform::WeakRef<platform::Sprite>& sprite) {
        platform::GameObject& strip = platform::Scene::CreateObject(name, &root);
        platform::GameObject& picture = platform::Scene::CreateObject(pictureName, &strip);
        auto& texture = picture.AddComponent<platform::Texture>();
        platform::GameObject& bottom = platform::Scene::CreateObject(bottomObject, &strip);
        platform::GameObject& bottomSprite = platform::Scene::CreateObject(bottomName, &bottom);
        auto& s = bottomSprite.AddComponent<platform::Sprite>();
        s.size = {kPictureWidth, kBottomHeight};
        obj = strip.Weak();
        tex = texture.WeakAs<platform::Texture>();
        bottomObj = bottom.Weak();
        sprite = s.WeakAs<platform::Sprite>();
    };
    makeStrip("objBGUI", "uiBG", "objBGBottomUI", "uiBGBottom", v.objA, v.textureA, v.bottomA, v.spriteA);
    makeStrip("objBG2UI", "uiBG2", "objBG2BottomUI", "uiBG2Bottom", v.objB, v.textureB, v.bottomB, v.spriteB);
    // Initialize and Apply take a live root as the sign that the scene objects have been built.
    v.root = root.Weak();
}

void BGUIManager::Apply() {
    View& v = view();
    if (!v.root.Get()) return;
    auto apply = [this](const Strip& strip, platform::GameObject* obj, platform::Texture* texture,
                        platform::GameObject* bottom, platform::Sprite* sprite, bool inFront) {
        if (!obj || !texture || !bottom || !sprite) return;
        obj->SetLocalPosition({0, strip.y});
        // Apply runs on every scroll step, so a picture is loaded only when its name changes. The
        // name is stored even after a failed load, which keeps the warning from repeating each
        // frame.
        if (texture->textureName != strip.picture) {
            GameInstance* registry = GameInstance::TryInstance();
            if (registry && !strip.picture.empty() &&
                !registry->textureManager().LoadTexture(TextureManager::TextureType::BG, strip.picture))
                Log::Warning("[BGUIManager] background picture {0} is missing", strip.picture);
            texture->textureName = strip.picture;
        }
        texture->size = {kPictureWidth, strip.height};
        // The number of copies follows the height, so pictures are not stretched when a strip
        // grows: one 2.5 pictures high shows 2.5 copies.
        texture->tiling = {1, strip.height / kPictureHeight};
        texture->uvOffset = {0, PatternOffset(strip)};
        // Front strip over back strip, each strip's transition over its own picture.
        texture->depth = inFront ? 2 : 0;
        sprite->depth = inFront ? 3 : 1;
        if (sprite->spriteName != strip.bottom) sprite->spriteName = strip.bottom;
        // The transition sits on the strip's lower edge, measured from its centre, so it has to be
        // placed again whenever the height changes.
        bottom->SetLocalPosition({0, -strip.height / 2});
        if (bottom->activeSelf() != strip.bottomShown) bottom->SetActive(strip.bottomShown);
    };
    apply(stripA, v.objA.Get(), v.textureA.Get(), v.bottomA.Get(), v.spriteA.Get(), frontIsA);
    apply(stripB, v.objB.Get(), v.textureB.Get(), v.bottomB.Get(), v.spriteB.Get(), !frontIsA);
}

// Passing the frame time makes the distance scrolled depend on elapsed time and not on the frame
// rate.
void BGUIScroller::Update() { BGUIManager::Instance()->Scroll(platform::Time::deltaTime()); }
