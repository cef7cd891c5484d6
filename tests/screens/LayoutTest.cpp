// The screens as laid out: at 9:16, 9:21 and 3:4 every label's widest text, in each of the seven
// languages, fits its box at its own size (measured with the real fonts), no two shown siblings
// overlap, and everything but the full-screen layers stays on the screen; every label on a button, popup
// or plate, in every scene document, stands out from the picture under it by 4.5:1.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Format.h"
#include "data/ConstStringManager.h"
#include "data/StrSymbolManager.h"
#include "gameplay/GamePlayManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/desktop/TextRenderer.h"
#include "screens/BoosterUIManager.h"
#include "screens/SettingUIManager.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using K = ConstStringEnum;

// What code writes into each label: table texts (formatted with the widest arguments) or samples.
struct Text {
    const char* document;
    const char* path;
    std::vector<K> keys;        // each key's text, formatted with args
    std::vector<double> args;   // the widest arguments
    const char* sample = "";    // a text code writes itself
    bool claimRatio = false;    // "{claim} x2"
};

const std::vector<Text>& Texts() {
    static const std::vector<Text> texts = {
        {"Title", "PlayButton/Label", {K::UI_Play}, {}},
        {"Title", "BestScore", {}, {}, "9,999,999,999"},
        {"Title", "BoosterButton/Label", {K::UI_Booster_Title}, {}},
        {"Title", "FreeCoinButton/Get/Amount", {}, {}, "200"},
        {"Title", "FreeCoinButton/Time/Countdown", {}, {}, "01:59:59"},
        {"Title", "LimitedGiftButton/Countdown", {}, {}, "15:00"},
        {"Title", "OfflineReward/Title", {K::UI_PopupTitle_OfflineReward}, {}},
        {"Title", "OfflineReward/ClaimButton/Label", {K::UI_OfflineReward_Claim}, {}},
        {"Title", "OfflineReward/ClaimRatioButton/Label", {K::UI_OfflineReward_Claim}, {}, "", true},
        {"Title", "OfflineReward/Coins", {}, {}, "200"},
        {"Title", "OfflineReward/CoinsRatio", {}, {}, "400"},
        {"Play", "StageAndScore/Stage", {K::UI_StageFormat}, {999}},
        {"Play", "StageAndScore/Score", {}, {}, "99,999,999"},
        {"Play", "ItemGetText",
         {K::UI_ItemGet_PowerUp, K::UI_ItemGet_SpeedUp, K::UI_ItemGet_MultiShot, K::UI_ItemGet_Shield, K::UI_ItemGet_Coin,
          K::UI_ItemGet_Fever, K::UI_ItemGet_Score},
         {9999}},
        {"Play", "BoosterArea/Label", {K::UI_Booster_Msg_02, K::UI_Booster_Msg_03}, {}},
        {"Play", "PowerLabel", {K::UI_PlaneInfo_Power}, {99}},
        {"Play", "SpeedLabel", {K::UI_PlaneInfo_Speed}, {99}},
        {"Play", "Pause/Board/Title", {K::UI_PopupTitle_Pause}, {}},
        {"Continue", "Popup/Title", {K::UI_PopupTitle_Continue}, {}},
        {"Continue", "Popup/Stage", {K::UI_StageFormat}, {999}},
        {"Continue", "Popup/Score", {}, {}, "99,999,999"},
        {"Continue", "Popup/BoosterArea/Label", {K::UI_Booster_Msg_03}, {}},
        {"Continue", "Popup/ReviveButton/Label", {K::UI_Continue_Revive}, {}},
        {"Continue", "Popup/NoThanksButton/Label", {K::UI_Continue_Cancel}, {}},
        {"Result", "Board/Stage", {K::UI_StageFormat}, {999}},
        {"Result", "Board/Score", {}, {}, "99,999,999"},
        {"Result", "Board/BestScore", {}, {}, "99,999,999"},
        {"Result", "Board/Congratulation/Label", {K::UI_Result_NewBest}, {}},
        {"Booster", "Title", {K::UI_Booster_Title}, {}},
        {"Notice", "Popup/Title", {K::UI_Notice_Title}, {}},
        {"Notice", "Popup/Message",
         {K::UI_Notice_Offline, K::UI_Notice_Fail_GooglePlay, K::UI_Notice_Fail_NoCoin, K::UI_Notice_Fail_NoAds,
          K::UI_Customize_Ads_Limit, K::UI_Notice_Connect_GooglePlay},
         {}},
        {"Notice", "Popup/OKButton/Label", {K::UI_Notice_Ok}, {}},
        {"Dialog", "Popup/Title", {K::UI_Notice_Title}, {}},
        {"Dialog", "Popup/Message", {K::UI_Notice_Connect_Warning}, {}},
        {"Dialog", "Popup/OKButton/Label", {K::UI_Notice_Ok}, {}},
        {"Dialog", "Popup/CancelButton/Label", {K::UI_Notice_Cancel}, {}},
        {"Quit", "Popup/Title", {K::UI_PopupTitle_Quit}, {}},
        {"Quit", "Popup/QuitButton/Label", {K::UI_Notice_Ok}, {}},
        {"Coin", "Amount", {}, {}, "99,999,999"},
        {"Custom", "Title", {K::UI_PopupTitle_Customize}, {}},
        {"Custom", "Plane/PageLabel",
         {K::UI_Customize_Plane_01, K::UI_Customize_Plane_02, K::UI_Customize_Plane_03, K::UI_Customize_Plane_04,
          K::UI_Customize_Plane_05, K::UI_Customize_Plane_06},
         {}},
        {"Custom", "BGM/Heading", {K::UI_Customize_MainTheme}, {}},
        {"PlaneDetail", "Popup/PageLabel",
         {K::UI_Customize_Plane_01, K::UI_Customize_Plane_02, K::UI_Customize_Plane_03, K::UI_Customize_Plane_04,
          K::UI_Customize_Plane_05, K::UI_Customize_Plane_06},
         {}},
        {"PlaneDetail", "Popup/Power", {K::UI_PlaneInfo_Power}, {99}},
        {"PlaneDetail", "Popup/Speed", {K::UI_PlaneInfo_Speed}, {99}},
        {"PlaneDetail", "Popup/Trait", {K::UI_PlaneInfo_Move, K::UI_PlaneInfo_Shield, K::UI_PlaneInfo_Coin}, {99}},
        {"PlaneDetail", "Popup/CoinButton/Label", {K::UI_Customize_Buy}, {}},
        {"PlaneDetail", "Popup/CoinButton/Price", {}, {}, "30000"},
        {"PlaneDetail", "Popup/AdButton/Label", {K::UI_Shop_Free}, {}, "20/20"},
        {"BulletDetail", "Popup/CoinButton/Label", {K::UI_Customize_Buy}, {}},
        {"BulletDetail", "Popup/CoinButton/Price", {}, {}, "15000"},
        {"BulletDetail", "Popup/AdButton/Label", {K::UI_Shop_Free}, {}, "10/10"},
        {"Shop", "Title", {K::UI_PopupTitle_Shop}, {}},
        {"Shop", "PageTitle", {K::UI_Shop_Coin}, {}},
        {"Shop", "Scroll/Content/CoinPage/Board/Amount", {}, {}, "x 200"},
        {"Shop", "Scroll/Content/CoinPage/Board/FreeCoinButton/Get/Free", {K::UI_Shop_Free}, {}},
        {"Shop", "Scroll/Content/CoinPage/Board/FreeCoinButton/Time/Countdown", {}, {}, "01:59:59"},
        {"Leaderboard", "Popup/Title", {K::UI_Setting_Leaderboard}, {}},
        {"Leaderboard", "Popup/Mine", {K::UI_Leaderboard_Mine, K::UI_Leaderboard_NoScore}, {50, 10000000}},
        {"Leaderboard", "Popup/Status", {K::UI_GameServices_Loading, K::UI_GameServices_LoadFailed, K::UI_Leaderboard_NoScore}, {}},
        {"Leaderboard", "Popup/Rows/Row1/Rank", {}, {}, "50"},
        {"Leaderboard", "Popup/Rows/Row1/Name", {}, {}, "pilot_0123456789_abcdefg"},
        {"Leaderboard", "Popup/Rows/Row1/Score", {}, {}, "10,000,000"},
        {"Leaderboard", "Popup/Page", {}, {}, "5/5"},
        {"Achievement", "Popup/Title", {K::UI_Setting_Achievement}, {}},
        {"Achievement", "Popup/Count", {K::UI_Achievement_Count}, {27, 27}},
        {"Achievement", "Popup/Status", {K::UI_GameServices_Loading, K::UI_GameServices_LoadFailed}, {}},
        {"Achievement", "Popup/Rows/Row1/Text",
         {K::UI_Achievement_AdventurePlayCount, K::UI_Achievement_AdventureStage, K::UI_Achievement_AdventureBestScore,
          K::UI_Achievement_FeverTimeCount, K::UI_Achievement_ItemCollectCount, K::UI_Achievement_CoinCollectCount,
          K::UI_Achievement_PlaneUnlockCount, K::UI_Achievement_BulletUnlockCount, K::UI_Achievement_BoosterUpgradeCount},
         {10000000}},
        {"Achievement", "Popup/Rows/Row1/State", {K::UI_Achievement_Done, K::UI_Achievement_NotDone}, {}},
        {"Achievement", "Popup/Page", {}, {}, "3/3"},
        {"SignIn", "Popup/Title", {K::UI_SignIn_Title}, {}},
        {"SignIn", "Popup/Message",
         {K::UI_SignIn_NameTaken, K::UI_SignIn_BadRules, K::UI_SignIn_WrongPassword, K::UI_SignIn_TooMany,
          K::UI_SignIn_TooManyLater, K::UI_SignIn_Offline, K::UI_SignIn_Expired, K::UI_SignIn_Busy},
         {900}},
        {"SignIn", "Popup/NameLabel", {K::UI_SignIn_Name}, {}},
        {"SignIn", "Popup/PasswordLabel", {K::UI_SignIn_Password}, {}},
        {"SignIn", "Popup/Rules", {K::UI_SignIn_Rules}, {}},
        {"SignIn", "Popup/SignInButton/Label", {K::UI_SignIn_SignIn}, {}},
        {"SignIn", "Popup/RegisterButton/Label", {K::UI_SignIn_Register}, {}},
        {"SignIn", "Popup/CancelButton/Label", {K::UI_Notice_Cancel}, {}},
    };
    return texts;
}

// The booster rows: six items, each with every booster's texts (any booster may sit in any row).
void AddBoosterTexts(std::vector<Text>& out) {
    static const char* const items[] = {"Item1", "Item2", "Item3", "Item4", "Item5", "Item6"};
    static std::vector<std::string> paths;
    paths.clear();
    paths.reserve(24);
    for (const char* item : items) {
        for (const char* part : {"/Description", "/UpgradeButton/Label", "/UpgradeButton/Cost", "/Level"})
            paths.push_back(std::string("Items/") + item + part);
    }
    // The five music slots' names.
    static const char* const slots[] = {"BGM/Slots/Slot1/Name", "BGM/Slots/Slot2/Name", "BGM/Slots/Slot3/Name",
                                        "BGM/Slots/Slot4/Name", "BGM/Slots/Slot5/Name"};
    for (const char* slot : slots)
        out.push_back({"Custom", slot,
                       {K::UI_Customize_Bgm_01, K::UI_Customize_Bgm_02, K::UI_Customize_Bgm_03, K::UI_Customize_Bgm_04,
                        K::UI_Customize_Bgm_05},
                       {}});
    for (size_t i = 0; i < paths.size(); i += 4) {
        out.push_back({"Booster", paths[i].c_str(),
                       {K::UI_Booster_Default_01, K::UI_Booster_Default_02, K::UI_Booster_Default_03, K::UI_Booster_Default_04,
                        K::UI_Booster_Default_05, K::UI_Booster_Default_06, K::UI_Booster_Upgrade_01, K::UI_Booster_Upgrade_02,
                        K::UI_Booster_Upgrade_03, K::UI_Booster_Upgrade_04, K::UI_Booster_Upgrade_05, K::UI_Booster_Upgrade_06},
                       {188.88, 200.0}});
        out.push_back({"Booster", paths[i + 1].c_str(), {K::UI_Booster_Upgrade, K::UI_Booster_Unlock}, {}});
        out.push_back({"Booster", paths[i + 2].c_str(), {}, {}, "9,999"});
        out.push_back({"Booster", paths[i + 3].c_str(), {}, {}, "LV 20"});
    }
}

const char* const kDocuments[] = {"Title", "CommonTitle", "Play", "PlayBlack", "Continue", "Result", "Booster",
                                  "Loading", "Notice", "Dialog", "Quit", "Coin", "White",
                                  "Custom", "PlaneDetail", "BulletDetail", "Shop", "Leaderboard", "Achievement",
                                  "SignIn"};

struct Aspect {
    const char* name;
    int width, height;
};
const Aspect kAspects[] = {{"9:16", 1080, 1920}, {"9:21", 1080, 2520}, {"3:4", 1536, 2048}};

platform::Rect Bounds(const platform::GameObject& object, const platform::Widget& widget) {
    const platform::Rect local = widget.LocalRect();
    const platform::Vec2 a = object.TransformPoint({local.x, local.y});
    const platform::Vec2 b = object.TransformPoint({local.x + local.width, local.y + local.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// The union of the object's own widgets, leaving out full-screen layers and particle sprays.
bool OwnBounds(const platform::GameObject& object, platform::Rect& out) {
    std::vector<platform::Widget*> widgets;
    object.GetComponents(widgets);
    bool any = false;
    for (const platform::Widget* w : widgets) {
        if (w->blocksTouch || w->size.x >= 1024 || w->kind() == platform::WidgetKind::ParticleBurst) continue;
        const platform::Rect r = Bounds(object, *w);
        if (!any) out = r;
        else {
            const float x0 = std::min(out.x, r.x), y0 = std::min(out.y, r.y);
            const float x1 = std::max(out.x + out.width, r.x + r.width), y1 = std::max(out.y + out.height, r.y + r.height);
            out = {x0, y0, x1 - x0, y1 - y0};
        }
        any = true;
    }
    return any;
}

bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

std::string PathOf(const platform::GameObject& object) {
    std::string path = object.name();
    for (const platform::GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A sprite rasterised at the size it is shown, as ARGB; cached by name and size.
const SDL_Surface* Picture(const std::string& sprite, const platform::Vec2& size) {
    static std::map<std::string, Surface> cache;
    const int w = std::max(1, static_cast<int>(std::lround(size.x))), h = std::max(1, static_cast<int>(std::lround(size.y)));
    const std::string key = sprite + "@" + std::to_string(w) + "x" + std::to_string(h);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    Surface out;
    const std::string file = std::string(SV_SOURCE_RESOURCES) + "/sprites/" + sprite + ".svg";
    if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        Surface loaded(IMG_LoadSizedSVG_RW(rw, w, h));
        SDL_RWclose(rw);
        if (loaded) out.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    }
    return cache.emplace(key, std::move(out)).first->second.get();
}

struct Rgba {
    double r = 1, g = 1, b = 1, a = 0;
};

// The sprite's pixel at a world point (transparent outside it).
Rgba PixelAt(const platform::GameObject& object, const platform::Sprite& sprite, platform::Vec2 at) {
    const SDL_Surface* s = Picture(sprite.spriteName, sprite.size);
    const platform::Rect r = Bounds(object, sprite);
    if (!s || r.width <= 0 || r.height <= 0) return {};
    const int x = static_cast<int>((at.x - r.x) / r.width * static_cast<float>(s->w));
    const int y = static_cast<int>((r.y + r.height - at.y) / r.height * static_cast<float>(s->h));
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {};
    const uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
    return {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0,
            ((p >> 24) & 255) / 255.0 * sprite.alpha * sprite.colour.a};
}


bool Contains(const platform::Rect& outer, const platform::Rect& inner) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

// Pictures that sit on their parent's edge on purpose: confetti bursting round the ribbon, the "new" badge on
// a button's corner, the plane flying over its cloud.
bool MayLeaveItsParent(const platform::GameObject& object) {
    const std::string& name = object.name();
    // Corner badges and the selection ring over a whole tile are drawn across their parent's edge on purpose.
    return name.find("Particle") != std::string::npos || name == "NewIcon" || name == "FreeIcon" || name == "Select" ||
           name == "Plane";
}

// The parent's own picture when it is a panel, card, popup, band or button (not a plane or a block, whose
// parts are drawn around it).
bool PanelBounds(const platform::GameObject& object, platform::Rect& out) {
    const platform::Sprite* sprite = object.GetComponent<platform::Sprite>();
    if (!sprite || sprite->size.x >= 1024 || sprite->blocksTouch) return false;
    if (sprite->spriteName.rfind("ui_", 0) != 0 && sprite->spriteName.rfind("btn_", 0) != 0) return false;
    // A frame is drawn around what it holds, not under it: its middle is see-through.
    if (sprite->spriteName.find("_frame") != std::string::npos) return false;
    out = Bounds(object, *sprite);
    return true;
}

// The middle of each edge of `r` lies on the opaque part of the object's own picture, not on its drop shadow:
// a label at a card's bottom edge is cut off under it. (Corners may round off with the picture's own.)
bool OnThePicture(const platform::GameObject& object, const platform::Rect& r) {
    const platform::Sprite* sprite = object.GetComponent<platform::Sprite>();
    if (!sprite) return true;
    const float inset = 4, cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    for (const platform::Vec2 at : {platform::Vec2{cx, r.y + inset}, platform::Vec2{cx, r.y + r.height - inset},
                                    platform::Vec2{r.x + inset, cy}, platform::Vec2{r.x + r.width - inset, cy}})
        if (PixelAt(object, *sprite, at).a < 0.5) return false;
    return true;
}

// Siblings shown together never overlap (one that starts hidden is toggled over the others);
// every widget lies on the screen, and inside the picture of the object it hangs from (a card, a popup, a
// button): nothing sticks out of the panel it belongs to or is cut off under its card.
void CheckTree(const platform::GameObject& object, float halfHeight, const std::string& where) {
    std::vector<std::pair<const platform::GameObject*, platform::Rect>> shown;
    platform::Rect parent;
    const bool framed = PanelBounds(object, parent);
    for (size_t i = 0; i < object.childCount(); ++i) {
        const platform::GameObject& child = object.child(i);
        platform::Rect r;
        if (OwnBounds(child, r)) {
            EXPECT_TRUE(r.x >= -512.5f && r.x + r.width <= 512.5f && r.y >= -halfHeight - 0.5f && r.y + r.height <= halfHeight + 0.5f)
                << where << ": " << PathOf(child) << " leaves the screen (" << r.x << ", " << r.y << ", " << r.width << " x "
                << r.height << ")";
            // A caption beside or under a button is its own; whatever lies on the picture lies wholly on it.
            if (framed && !MayLeaveItsParent(child) && Overlap(parent, r)) {
                EXPECT_TRUE(Contains(parent, r) && OnThePicture(object, r)) << where << ": " << PathOf(child) << " sticks out of " << PathOf(object) << " ("
                                                 << r.x << ", " << r.y << ", " << r.width << " x " << r.height << " in " << parent.x
                                                 << ", " << parent.y << ", " << parent.width << " x " << parent.height << ")";
            }
            if (child.activeSelf()) shown.emplace_back(&child, r);
        }
        CheckTree(child, halfHeight, where);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(Overlap(shown[i].second, shown[j].second))
                << where << ": " << PathOf(*shown[i].first) << " overlaps " << PathOf(*shown[j].first);
}

}  // namespace

TEST(Layout, EveryTextFitsAndNothingOverlapsAtEachAspect) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    std::vector<Text> texts = Texts();
    AddBoosterTexts(texts);
    platform::desktop::TextRenderer renderer;
    ASSERT_TRUE(renderer.error().empty()) << renderer.error();

    // Every language's texts, through the game's own string table.
    std::map<LanguageType, std::unique_ptr<ConstStringManager>> tables;
    StrSymbolManager symbols;
    for (LanguageType lang : {LanguageType::EN, LanguageType::KO, LanguageType::PT, LanguageType::ES, LanguageType::TW,
                              LanguageType::CN, LanguageType::TH})
        tables[lang] = ConstStringManager::Create(lang, symbols);

    for (const Aspect& aspect : kAspects) {
        platform::HeadlessOptions options;
        options.screen.width = aspect.width;
        options.screen.height = aspect.height;
        platform::HeadlessBackend backend(options);
        platform::Engine engine(backend);
        const float halfHeight = 1024.0f * static_cast<float>(aspect.height) / static_cast<float>(aspect.width) * 0.5f;
        std::map<std::string, platform::GameObject*> roots;
        for (const char* document : kDocuments) {
            platform::GameObject* root = platform::Scene::Instantiate(document);
            ASSERT_NE(nullptr, root) << document;
            roots[document] = root;
            CheckTree(*root, halfHeight, std::string(aspect.name) + " " + document);
        }

        for (const Text& t : texts) {
            platform::GameObject* object = roots[t.document]->FindChild(t.path);
            ASSERT_NE(nullptr, object) << t.document << "/" << t.path;
            const platform::Label* label = object->GetComponent<platform::Label>();
            ASSERT_NE(nullptr, label) << t.document << "/" << t.path;
            for (const auto& [lang, table] : tables) {
                std::vector<std::string> candidates;
                if (*t.sample) candidates.emplace_back(t.sample);
                for (K key : t.keys) {
                    const std::string& text = table->FindString(key);
                    ASSERT_FALSE(text.empty()) << EnumName(key) << " in " << EnumName(lang);
                    if (t.claimRatio) candidates.push_back(Format("{0} x{1}", text, 2));
                    else if (t.args.size() >= 2) candidates.push_back(Format(text, t.args[0], t.args[1]));
                    else if (t.args.size() == 1) candidates.push_back(Format(text, t.args[0]));
                    else candidates.push_back(text);
                }
                renderer.PreferTraditionalChinese(lang == LanguageType::TW);
                const int lineHeight = static_cast<int>(label->fontSize);
                for (const std::string& text : candidates) {
                    platform::desktop::TextStyle free;
                    free.linePx = lineHeight;
                    free.bold = label->bold;
                    const SDL_Point natural = renderer.Measure(text, free);
                    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
                    const float lineH = static_cast<float>(natural.y) / static_cast<float>(lines);
                    platform::desktop::TextStyle boxed = free;
                    boxed.maxWidthPx = static_cast<int>(label->size.x);
                    const SDL_Point wrapped = renderer.Measure(text, boxed);
                    const float wrappedLines = static_cast<float>(wrapped.y) / lineH;
                    const std::string where = std::string(aspect.name) + " " + t.document + "/" + t.path + " in " +
                                              std::string(EnumName(lang)) + ": \"" + text + "\"";
                    EXPECT_LE(wrapped.y, static_cast<int>(label->size.y) + 1) << where << " is " << wrapped.y << " high";
                    EXPECT_LE(wrapped.x, static_cast<int>(label->size.x) + 1) << where;
                    // Drawn at its own size: whole lines of the natural height, not shrunk to fit.
                    EXPECT_NEAR(wrappedLines, std::round(wrappedLines), 0.05f) << where << " had to be drawn smaller";
                }
            }
        }
    }
}

namespace {

// --- Text contrast ---------------------------------------------------------------------------------------
//
// Every label on a button, popup or plate must stand out from the picture under it by at least 4.5:1 (the
// WCAG ratio for normal text). That picture (the button's face, or the popup or plate drawn under the label),
// rasterised at the size it is shown, is sampled under the text's own glyphs: the text of each language
// rendered with the real fonts and placed as the renderer places it (the label's whole box when no text is
// known). Every opaque pixel under a
// glyph counts, the face's gradient and gloss included; the ratio reported is the one that 95 % of those
// pixels reach, so a stray anti-aliased pixel of an outline does not decide, but a gloss band or a gradient
// end behind part of the text does. Half-transparent pixels are taken over black and over white, whichever
// is worse.

constexpr double kMinContrast = 4.5;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(const Rgba& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(const Rgba& a, const Rgba& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(const Rgba& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return out;
}

// Pictures code puts on a button in place of its document's one (a state: off, cooling down, unlockable), and
// the part of the button shown in that state ("": the labels the document shows). A button is named by its
// path or by its own name (every booster row's button).
struct ButtonState {
    const char* document;
    const char* button;
    const char* sprite;
    const char* shows;
};
const std::vector<ButtonState>& CodeSprites() {
    static const std::vector<ButtonState> states = {
        {"Title", "FreeCoinButton", "btn_main_free_off", "Time"},
        {"Shop", "Scroll/Content/CoinPage/Board/FreeCoinButton", "btn_a_gray", "Time"},
        {"Setting", "SoundButton", "btn_a_gray", ""},
        {"Setting", "VibrationButton", "btn_a_gray", ""},
        {"Booster", "UpgradeButton", BoosterItem::unlockButtonNormalSprite, ""},
    };
    return states;
}

// Label colours code sets over the document's.
struct CodeColour {
    const char* document;
    const char* label;
    platform::Color colour;
};
const std::vector<CodeColour>& CodeColours() {
    static const std::vector<CodeColour> colours = {
        {"Setting", "ConnectButton/Label", SettingUIManager::kConnectLabelColour},
    };
    return colours;
}

// Texts code writes into labels on pictures that the fitting table above does not list.
const std::vector<Text>& ButtonTexts() {
    static const std::vector<Text> texts = {
        {"Setting", "ConnectButton/Label", {K::UI_Setting_Connected, K::UI_Setting_Disconnected}, {}},
        {"Setting", "AchievementButton/Label", {K::UI_Setting_Achievement}, {}},
        {"Setting", "LeaderboardButton/Label", {K::UI_Setting_Leaderboard}, {}},
        {"Setting", "SoundButton/Label", {K::UI_Setting_On, K::UI_Setting_Off}, {}},
        {"Setting", "VibrationButton/Label", {K::UI_Setting_On, K::UI_Setting_Off}, {}},
        {"Setting", "PointerFollowButton/Label", {K::UI_Setting_PointerFollow}, {}},
        {"Setting", "PauseOnFocusLossButton/Label", {K::UI_Setting_PauseOnFocusLoss}, {}},
        {"Setting", "StoreButton/Label", {K::UI_Setting_Store}, {}},
        {"Setting", "FacebookButton/Label", {K::UI_Setting_Facebook}, {}},
        {"Setting", "TermsButton/Label", {K::UI_Setting_TermsOfService}, {}},
        {"Setting", "PolicyButton/Label", {K::UI_Setting_PrivacyPolicy}, {}},
        {"AndroidPermission", "Popup/Title", {K::UI_AndroidPermission_Title}, {}},
        {"AndroidPermission", "Popup/CancelButton/Label", {K::UI_AndroidPermission_Cancel}, {}},
        {"AndroidPermission", "Popup/AgreeButton/Label", {K::UI_AndroidPermission_Agree}, {}},
    };
    return texts;
}

std::string RelativePath(const platform::GameObject& object) {
    std::string path = object.name();
    for (const platform::GameObject* p = object.parent(); p && p->parent(); p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// Whether `object` is shown whenever `other` is: every object from it up to (not including) their
// nearest common ancestor is active.
bool ShownWith(const platform::GameObject& object, const platform::GameObject& other) {
    for (const platform::GameObject* o = &object; o; o = o->parent()) {
        bool common = false;
        for (const platform::GameObject* p = &other; p && !common; p = p->parent()) common = p == o;
        if (common) return true;
        if (!o->activeSelf()) return false;
    }
    return true;
}

// The picture a label is drawn on: of the panel, popup, plate and button pictures shown with it that come
// before it in the tree (its ancestors, and what is drawn under it), the last whose opaque part lies under the
// label's middle. None: the label is on the screen's backdrop (a caption under a button) or in a frame's window,
// which shows whatever code puts behind it.
const platform::GameObject* Plate(const platform::GameObject& label, const std::vector<const platform::GameObject*>& order) {
    for (const platform::GameObject* o = &label; o; o = o->parent())
        if (const platform::Sprite* sprite = o->GetComponent<platform::Sprite>(); sprite && sprite->spriteName.find("_frame") != std::string::npos)
            return nullptr;
    const platform::Label* text = label.GetComponent<platform::Label>();
    const platform::Rect box = text->LocalRect();
    const platform::Vec2 middle = label.TransformPoint({box.x + box.width / 2, box.y + box.height / 2});
    const platform::GameObject* plate = nullptr;
    for (const platform::GameObject* o : order) {
        if (o == &label) break;
        platform::Rect unused;
        if (PanelBounds(*o, unused) && ShownWith(*o, label) && PixelAt(*o, *o->GetComponent<platform::Sprite>(), middle).a >= 0.5)
            plate = o;
    }
    return plate;
}

struct Measured {
    double ratio = 0;     // reached by 95 % of the pixels under the text
    Rgba background;      // the pixel at that ratio
    size_t pixels = 0;
};

// The world points the label's text covers: its glyphs' pixels as the renderer draws them (every second
// pixel of the text rendered at one pixel a unit), or every two units of the label's box when no text is known.
std::vector<platform::Vec2> InkPoints(const platform::GameObject& object, const platform::Label& label, const std::string& text,
                                      platform::desktop::TextRenderer& renderer) {
    std::vector<platform::Vec2> points;
    const platform::Rect box = label.LocalRect();
    if (text.empty()) {
        for (float y = box.y + 1; y < box.y + box.height; y += 2)
            for (float x = box.x + 1; x < box.x + box.width; x += 2) points.push_back(object.TransformPoint({x, y}));
        return points;
    }
    platform::desktop::TextStyle style;
    style.linePx = static_cast<int>(label.fontSize);
    style.bold = label.bold;
    style.maxWidthPx = static_cast<int>(label.size.x);
    style.maxHeightPx = static_cast<int>(label.size.y);
    style.align = label.align == platform::TextAlign::Left ? 0 : label.align == platform::TextAlign::Right ? 2 : 1;
    const Surface ink(renderer.Render(text, style));
    if (!ink) return points;
    const float w = static_cast<float>(ink->w), h = static_cast<float>(ink->h);
    float x0 = box.x + (box.width - w) * 0.5f;
    if (label.align == platform::TextAlign::Left) x0 = box.x;
    if (label.align == platform::TextAlign::Right) x0 = box.x + box.width - w;
    const float top = box.y + (box.height - h) * 0.5f + h;
    for (int j = 0; j < ink->h; j += 2) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ink->pixels) + j * ink->pitch);
        for (int i = 0; i < ink->w; i += 2)
            if ((row[i] >> 24) >= 128)
                points.push_back(object.TransformPoint({x0 + static_cast<float>(i) + 0.5f, top - static_cast<float>(j) - 0.5f}));
    }
    return points;
}

Measured Measure(const platform::GameObject& plate, const std::vector<platform::Vec2>& points, const Rgba& ink) {
    const platform::Sprite& sprite = *plate.GetComponent<platform::Sprite>();
    std::vector<std::pair<double, Rgba>> samples;
    for (const platform::Vec2 at : points) {
        Rgba p = PixelAt(plate, sprite, at);
        if (p.a < 0.5) continue;
        p.r *= sprite.colour.r;
        p.g *= sprite.colour.g;
        p.b *= sprite.colour.b;
        const Rgba overBlack{p.r * p.a, p.g * p.a, p.b * p.a, 1};
        const Rgba overWhite{p.r * p.a + 1 - p.a, p.g * p.a + 1 - p.a, p.b * p.a + 1 - p.a, 1};
        const double black = Contrast(ink, overBlack), white = Contrast(ink, overWhite);
        samples.emplace_back(std::min(black, white), black < white ? overBlack : overWhite);
    }
    Measured out;
    out.pixels = samples.size();
    if (samples.empty()) return out;
    std::sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& at = samples[samples.size() / 20];
    out.ratio = at.first;
    out.background = at.second;
    return out;
}

std::vector<std::string> SceneDocuments() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SV_SOURCE_RESOURCES) + "/scenes"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void PreOrder(const platform::GameObject& object, std::vector<const platform::GameObject*>& out) {
    out.push_back(&object);
    for (size_t i = 0; i < object.childCount(); ++i) PreOrder(object.child(i), out);
}

// Whether the document shows the object whenever it shows `above`.
bool ShownUnder(const platform::GameObject& object, const platform::GameObject& above) {
    for (const platform::GameObject* o = &object; o && o != &above; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

bool Under(const platform::GameObject& object, const platform::GameObject& above) {
    for (const platform::GameObject* o = object.parent(); o; o = o->parent())
        if (o == &above) return true;
    return false;
}

}  // namespace

TEST(Layout, EveryLabelOnAButtonOrPanelStandsOutFromItsPictureInEachLanguageAndAspect) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    std::vector<Text> texts = Texts();
    AddBoosterTexts(texts);
    for (const Text& t : ButtonTexts()) texts.push_back(t);
    platform::desktop::TextRenderer renderer;
    ASSERT_TRUE(renderer.error().empty()) << renderer.error();
    std::map<LanguageType, std::unique_ptr<ConstStringManager>> tables;
    StrSymbolManager symbols;
    for (LanguageType lang : {LanguageType::EN, LanguageType::KO, LanguageType::PT, LanguageType::ES, LanguageType::TW,
                              LanguageType::CN, LanguageType::TH})
        tables[lang] = ConstStringManager::Create(lang, symbols);

    const std::vector<std::string> documents = SceneDocuments();
    size_t onButtons = 0;
    for (const Aspect& aspect : kAspects) {
        platform::HeadlessOptions options;
        options.screen.width = aspect.width;
        options.screen.height = aspect.height;
        platform::HeadlessBackend backend(options);
        platform::Engine engine(backend);
        RegisterPlayLayers();  // the play field's templates name their collision layers
        for (const std::string& document : documents) {
            platform::GameObject* root = platform::Scene::Instantiate(document);
            ASSERT_NE(nullptr, root) << document;
            std::vector<const platform::GameObject*> order;
            PreOrder(*root, order);
            for (const platform::GameObject* labelObject : order) {
                const platform::Label* found = labelObject->GetComponent<platform::Label>();
                if (!found || !found->enabled()) continue;
                const platform::Label& label = *found;
                const platform::GameObject* plate = Plate(*labelObject, order);
                if (!plate) continue;
                const std::string labelPath = RelativePath(*labelObject);
                Rgba ink{label.colour.r, label.colour.g, label.colour.b, 1};
                for (const CodeColour& c : CodeColours())
                    if (document == c.document && labelPath == c.label) ink = {c.colour.r, c.colour.g, c.colour.b, 1};
                const Text* known = nullptr;
                for (const Text& t : texts)
                    if (document == t.document && labelPath == t.path) known = &t;

                // A button's own picture with the labels the document shows on it, then each picture code gives
                // it with the part shown in that state.
                platform::Sprite* face = const_cast<platform::GameObject*>(plate)->GetComponent<platform::Sprite>();
                const bool onButton = plate->GetComponent<platform::Button>() && Under(*labelObject, *plate);
                std::vector<std::string> pictures;
                if (!onButton || ShownUnder(*labelObject, *plate)) pictures.push_back(face->spriteName);
                if (onButton) {
                    const std::string platePath = RelativePath(*plate);
                    const std::string underPlate = labelPath.substr(platePath.size() + 1);
                    for (const ButtonState& state : CodeSprites()) {
                        if (document != state.document || (platePath != state.button && plate->name() != state.button)) continue;
                        const bool shown = *state.shows ? underPlate.rfind(std::string(state.shows) + "/", 0) == 0
                                                        : ShownUnder(*labelObject, *plate);
                        if (shown) pictures.emplace_back(state.sprite);
                    }
                }
                const std::string original = face->spriteName;
                for (const std::string& picture : pictures) {
                    face->spriteName = picture;
                    for (const auto& [lang, table] : tables) {
                        std::vector<std::string> candidates;
                        if (known) {
                            if (*known->sample) candidates.emplace_back(known->sample);
                            for (K key : known->keys) {
                                const std::string& text = table->FindString(key);
                                if (known->claimRatio) candidates.push_back(Format("{0} x{1}", text, 2));
                                else if (known->args.size() >= 2) candidates.push_back(Format(text, known->args[0], known->args[1]));
                                else if (known->args.size() == 1) candidates.push_back(Format(text, known->args[0]));
                                else candidates.push_back(text);
                            }
                        } else {
                            candidates.push_back(label.text);
                        }
                        renderer.PreferTraditionalChinese(lang == LanguageType::TW);
                        for (const std::string& text : candidates) {
                            const Measured m = Measure(*plate, InkPoints(*labelObject, label, text, renderer), ink);
                            if (m.pixels == 0) continue;
                            if (onButton) ++onButtons;
                            EXPECT_GE(m.ratio, kMinContrast)
                                << aspect.name << " " << document << "/" << labelPath << " on " << picture << " in "
                                << EnumName(lang) << " (\"" << text << "\"): " << m.ratio << ":1, text " << Hex(ink) << " on "
                                << Hex(m.background);
                        }
                    }
                }
                face->spriteName = original;
            }
        }
    }
    // The walk found the buttons' labels (a picture that stopped loading would find none).
    EXPECT_GT(onButtons, 0u);
}
