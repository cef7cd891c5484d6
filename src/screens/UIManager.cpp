/*
 * Keeps track of which screen or popup is in front and sends the back and pause keys there. One
 * scene component, ScreenFrame, holds the shared layers and polls the keys; the UIManager
 * singleton holds the states and the popup stack, and reaches the frame through a weak reference
 * that may be empty. Start-up runs InitializeFromAwake, which builds the frame and then the
 * screens' managers, and ScreensReady follows once the permission step calls back. Afterwards,
 * opening or closing a popup edits the stack, derives the front state from it and reassigns the
 * panel depths.
 */
#include "screens/UIManager.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Widgets.h"
#include "presentation/BGUIManager.h"
#include "screens/AchievementUIManager.h"
#include "screens/AndroidPermissionUIManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/DialogUIManager.h"
#include "screens/LanguageUIManager.h"
#include "screens/LeaderboardUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/SettingUIManager.h"
#include "screens/ShopUIManager.h"
#include "screens/SignInUIManager.h"
#include "screens/TitleUIManager.h"
#include "services/AdsManager.h"
#include "services/CrossPromotionManager.h"

namespace {

// The scene side of the screen manager: the shared layers, the popups that are plain classes,
// and the per-frame work (back key, coin counter).
class ScreenFrame final : public platform::Component {
public:
    void Awake() override {
        root_ = &gameObject();
        white_ = &screens::LoadScreen("White", root_, false);
        // Invisible and as large as any screen can be: it swallows every touch under the popup in front.
        blocker_ = &platform::Scene::CreateObject("PopupBlocker", root_);
        blockerPanel_ = &blocker_->AddComponent<platform::Panel>();
        auto& swallow = blocker_->AddComponent<platform::Label>();
        // The virtual screen is 1024 wide and at most 1024 * 21 / 9, about 2389, high, so 4096
        // each way leaves a wide margin.
        swallow.size = platform::Vec2{4096, 4096};
        swallow.blocksTouch = true;
        // Stays hidden until RaisePopups finds an entry on the stack; shown without a popup it
        // would block the screens' own buttons.
        blocker_->SetActive(false);
        safeArea_ = &platform::Scene::CreateObject("SafeArea", root_);
        safeWidget_ = &safeArea_->AddComponent<platform::Label>();
        // The frame owns the coin counter and the dialog, so both last exactly as long as the
        // scene object that carries their layers.
        coin_ = std::make_unique<CoinUIManager>();
        coin_->Bind(&screens::LoadScreen("Coin", root_, false));
        dialog_ = std::make_unique<DialogUIManager>();
        dialog_->Bind(&screens::LoadScreen("Dialog", root_, false));
        // Over everything: the keyboard's and the gamepad's focus.
        focusRing_ = &platform::Scene::CreateObject("FocusRing", root_);
        focusRing_->AddComponent<platform::Panel>().depth = kFocusRingDepth;
        focusSprite_ = &focusRing_->AddComponent<platform::Sprite>();
        focusSprite_->spriteName = "ui_focus_ring";
        focusRing_->SetActive(false);
    }
    void Update() override {
        // An ad on screen takes the back key itself (it closes the ad).
        if (platform::Input::BackKeyDown() && !AdsManager::IsShowingAd()) UIManager::Instance()->BackKeyAction();
        if (platform::Input::PauseKeyDown() && !AdsManager::IsShowingAd()) UIManager::Instance()->PauseKeyAction();
        // The counter is a plain object rather than a component, so its per-frame work has to be
        // driven from here.
        coin_->Update();
    }
    void LateUpdate() override {
        platform::Button* focused = platform::Input::FocusVisible() ? platform::Input::FocusedButton() : nullptr;
        if (!focused) {
            if (focusRing_->activeSelf()) focusRing_->SetActive(false);
            return;
        }
        // The ring frames the button's hit area as the screen shows it, a little larger.
        const platform::Rect area = focused->EffectiveHitArea();
        const platform::GameObject& at = focused->gameObject();
        // The hit area is in the button's own space. Each corner goes out to world space and back
        // into the root's space, because the ring is a child of the root and not of the button.
        const platform::Vec2 lo = root_->InverseTransformPoint(at.TransformPoint({area.x, area.y}));
        const platform::Vec2 hi = root_->InverseTransformPoint(at.TransformPoint({area.x + area.width, area.y + area.height}));
        focusRing_->SetLocalPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f});
        // Corners (100, 200) and (300, 260) put the ring at (200, 230) with a size of 220 by 80:
        // 10 units of border on each side. The absolute values keep the size positive when a
        // mirrored or turned button swaps its corners.
        focusSprite_->size = platform::Vec2{std::fabs(hi.x - lo.x) + 20.0f, std::fabs(hi.y - lo.y) + 20.0f};
        // Shown only after it is placed and sized, so it does not appear at the previous button's
        // position.
        if (!focusRing_->activeSelf()) focusRing_->SetActive(true);
    }
    void OnDestroy() override {
        coin_.reset();
        dialog_.reset();
    }

    platform::GameObject* root_ = nullptr;
    platform::GameObject* white_ = nullptr;
    platform::GameObject* blocker_ = nullptr;
    platform::Panel* blockerPanel_ = nullptr;
    platform::GameObject* safeArea_ = nullptr;
    platform::Label* safeWidget_ = nullptr;
    std::unique_ptr<CoinUIManager> coin_;
    std::unique_ptr<DialogUIManager> dialog_;
    platform::GameObject* focusRing_ = nullptr;
    platform::Sprite* focusSprite_ = nullptr;
    static constexpr int kFocusRingDepth = 1000;
};

// Empty before the frame is created and again once it is destroyed, so callers test Get() each
// time instead of keeping the pointer.
platform::WeakRef<ScreenFrame>& Frame() {
    static platform::WeakRef<ScreenFrame> frame;
    return frame;
}

}  // namespace

// The names are indexed by the enum's value, so both lists must keep the same order and grow
// together. A value outside the table gives "?"; a negative one turns into a huge unsigned index
// and ends there too.
const char* UIManager::StateName(eUIState state) {
    static const char* const names[] = {"None",    "Loading", "Title",  "Playing", "Pause",
                                        "Continue", "Result", "Setting", "Language", "Custom",
                                        "Shop",    "Quit",    "Booster", "Notice",  "Dialog",
                                        "PlaneDetail", "BulletDetail", "Permission", "SignIn",
                                        "Leaderboard", "Achievement"};
    const auto index = static_cast<size_t>(state);
    return index < std::size(names) ? names[index] : "?";
}

// A fixed classification by state, whether or not the popup is open; IsPopupOpen answers that.
// OpenPopup does not consult it, so a new popup state has to be added here by hand.
bool UIManager::IsPopupState(eUIState state) {
    return state == eUIState_Notice || state == eUIState_Dialog || state == eUIState_Quit ||
           state == eUIState_PlaneDetail || state == eUIState_BulletDetail || state == eUIState_Permission ||
           state == eUIState_SignIn || state == eUIState_Leaderboard || state == eUIState_Achievement;
}

UIManager* UIManager::Instance() {
    static UIManager manager;
    return &manager;
}

platform::GameObject* UIManager::Root() const {
    ScreenFrame* frame = Frame().Get();
    return frame ? frame->root_ : nullptr;
}

// Clears the states, the stack and the flash values but leaves the screen sizes alone. The blocker
// is hidden directly because emptying the stack here does not go through RaisePopups.
void UIManager::Reset() {
    eNowState = eBeforeState = eUIState_None;
    popups_.clear();
    underPopups_ = eUIState_None;
    if (ScreenFrame* frame = Frame().Get()) screens::Show(frame->blocker_, false);
    bWhiteOverlayShown = false;
    fWhiteOverlayAlpha = 0;
}

void UIManager::InitializeFromAwake() {
    // Building happens once per living frame. A later call, as after a language change, skips to
    // the safe area and the permission step and keeps the open popups.
    if (!Frame().Get()) {
        // The manager is a static that outlives the scene, so states and popups left from an
        // earlier frame must go before a new one is built.
        Reset();
        platform::GameObject& root = platform::Scene::CreateObject("UIManager");
        platform::Scene::DontDestroyOnLoad(root);
        // Stored before any screen manager is made, because Root() returns null until this
        // reference is set.
        Frame() = root.AddComponent<ScreenFrame>().WeakAs<ScreenFrame>();
        // Each screen's manager makes its own objects; order fixes the draw order of equal depths.
        PlayUIManager::Instance();
        ContinueUIManager::Instance();
        ResultUIManager::Instance();
        TitleUIManager::Instance();
        BoosterUIManager::Instance();
        LoadingUIManager::Instance();
        NoticeUIManager::Instance();
        QuitUIManager::Instance();
        CustomUIManager::Instance();
        ShopUIManager::Instance();
        PlaneDetailUIManager::Instance();
        BulletDetailUIManager::Instance();
        SettingUIManager::Instance();
        LanguageUIManager::Instance();
        AndroidPermissionUIManager::Instance();
        LeaderboardUIManager::Instance();
        AchievementUIManager::Instance();
        SignInUIManager::Instance();
    }
    // Outside the creation block so that every call measures the window again. It writes to the
    // frame's widget, so it must come after the frame exists.
    SetSafeArea();
    // The first-start notice runs the rest at once when it was answered before, else after its
    // buttons; the player is a guest until game-services sign-in exists.
    AndroidPermissionUIManager::Instance()->Initialize([] { UIManager::Instance()->ScreensReady(); });
}

// Needs the managers made by InitializeFromAwake, and can run more than once, so each step has to
// bring its screen back to the starting state whatever it was showing.
void UIManager::ScreensReady() {
    TitleUIManager::Instance()->ShowCommonTitle(true);
    CoinUIManager::Instance()->Hide();
    TitleUIManager::Instance()->HideTitleUI();
    PlayUIManager::Instance()->HideRoot();
    ContinueUIManager::Instance()->HideRoot();
    ResultUIManager::Instance()->HideRoot();
    LoadingUIManager::Instance()->Initialize();
    BGUIManager::Instance()->Initialize();
    NoticeUIManager::Instance()->HideRoot();
    // A dialog that is already up stays open; hiding it here would take it away before the player
    // answered.
    if (!DialogUIManager::Instance()->IsShown()) DialogUIManager::Instance()->Hide();
    BoosterUIManager::Instance()->Initialize();
    CustomUIManager::Instance()->HideRoot();
    ShopUIManager::Instance()->HideRoot();
    PlaneDetailUIManager::Instance()->Hide();
    BulletDetailUIManager::Instance()->Hide();
    SettingUIManager::Instance()->HideRoot();
    LeaderboardUIManager::Instance()->Hide();
    AchievementUIManager::Instance()->Hide();
    LanguageUIManager::Instance()->Initialize();
}

void UIManager::SetSafeArea() {
    platform::Rect safe = platform::Screen::safeArea();
    const int width = platform::Screen::width();
    const int height = platform::Screen::height();
    // An empty safe area falls back to the whole window, which also keeps the division by its
    // width below from dividing by zero.
    if (safe.width <= 0 || safe.height <= 0) safe = platform::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
    Log::Notice("New safe area applied to {0}: x={1}, y={2}, w={3}, h={4} on full extents w={5}, h={6}", "UIManager",
                safe.x, safe.y, safe.width, safe.height, width, height);
    // The width is always 1024 units and the height follows the safe area's shape: 1080 by 2100
    // pixels gives about 1991 units. The widget gets the same size cut to whole units.
    SafeAreaSize = Vec2{1024.0f, 1024.0f / safe.width * safe.height};
    SetScreenSize(static_cast<float>(width), static_cast<float>(height));
    if (ScreenFrame* frame = Frame().Get()) {
        frame->safeWidget_->size =
            platform::Vec2{static_cast<float>(static_cast<int>(SafeAreaSize.x)), static_cast<float>(static_cast<int>(SafeAreaSize.y))};
    }
}

void UIManager::SetScreenSize(float widthPixels, float heightPixels) {
    // A window without a size, such as a minimised one, keeps the last good virtual screen and
    // avoids a division by zero.
    if (widthPixels <= 0 || heightPixels <= 0) return;
    // Height over width. 1080 by 1920 gives 1.78 and a height of about 1820; a landscape 1920 by
    // 1080 gives 0.56, is raised to 4/3 and ends at about 1365.
    const float ratio = std::clamp(heightPixels / widthPixels, 4.0f / 3.0f, 21.0f / 9.0f);
    vResolScreen = Vec2{1024.0f, 1024.0f * ratio};
    BGUIManager::Instance()->SetScreenHeight(vResolScreen.y);
}

// Works on either kind of layer: a panel's alpha is set if there is one, else a sprite's. With
// neither, only the visibility changes; a null layer is ignored.
void UIManager::ShowBlackBG(platform::GameObject* objBlack, bool bIsShow, float fAlpha) {
    if (!objBlack) return;
    screens::Show(objBlack, bIsShow);
    if (auto* panel = objBlack->GetComponent<platform::Panel>()) panel->alpha = fAlpha;
    else if (auto* sprite = objBlack->GetComponent<platform::Sprite>()) sprite->alpha = fAlpha;
}

void UIManager::ShowWhiteBG(bool bIsShow, float fAlpha) {
    // Recorded even when no frame exists, so the requested flash can be read without a scene.
    bWhiteOverlayShown = bIsShow;
    fWhiteOverlayAlpha = fAlpha;
    if (ScreenFrame* frame = Frame().Get()) ShowBlackBG(frame->white_, bIsShow, fAlpha);
}

// While a popup is up the front state must stay the popup's, or the back key would reach the
// covered screen. The new state waits in underPopups_ until the last popup closes.
void UIManager::SetNowState(eUIState state) {
    if (popups_.empty()) eNowState = state;
    else underPopups_ = state;
}

// The front state does not change here; until SetNowState follows, both states can name the same
// screen.
void UIManager::LeaveState(eUIState own) { eBeforeState = own; }

void UIManager::ChangeState(eUIState from, eUIState to) {
    LeaveState(from);
    SetNowState(to);
}

UIManager::eUIState UIManager::ScreenState() const { return popups_.empty() ? eNowState : underPopups_; }

platform::GameObject* UIManager::PopupBlocker() const {
    ScreenFrame* frame = Frame().Get();
    return frame ? frame->blocker_ : nullptr;
}

// Opening Dialog over SignIn over Result gives the stack SignIn, Dialog, with Result underneath.
// Opening SignIn again moves its entry to the front instead of adding a second one, so one
// ClosePopup is enough to remove it.
void UIManager::OpenPopup(eUIState popup, platform::GameObject* root) {
    // The state underneath is saved only for the first popup. Saving it again would store a
    // popup's state as the screen to return to.
    if (popups_.empty()) underPopups_ = eNowState;
    else popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [popup](const OpenPopupEntry& e) { return e.state == popup; }),
                       popups_.end());
    // The state before is the screen under the whole stack, not the popup just covered.
    eBeforeState = underPopups_;
    // Without a panel of its own the popup could not be put in front: it would sit under its blocker.
    if (!root || !root->GetComponent<platform::Panel>())
        Log::Error("[UIManager] popup {0} has no root with a panel; it cannot be put in front", StateName(popup));
    // Pushed even after the error above, so the state and the back key still go to the popup. The
    // weak reference lets its object be destroyed while the entry is on the stack.
    popups_.push_back(OpenPopupEntry{popup, root ? root->Weak() : platform::WeakRef<platform::GameObject>{}});
    eNowState = popup;
    RaisePopups();
}

// Works at any position in the stack and does nothing if the popup is not open. With SignIn and
// Dialog open, closing SignIn leaves Dialog in front; closing Dialog then returns to the screen
// underneath. The state before is not touched.
void UIManager::ClosePopup(eUIState popup) {
    const auto found = std::find_if(popups_.begin(), popups_.end(), [popup](const OpenPopupEntry& e) { return e.state == popup; });
    if (found == popups_.end()) return;
    popups_.erase(found);
    eNowState = popups_.empty() ? underPopups_ : popups_.back().state;
    RaisePopups();
}

bool UIManager::IsPopupOpen(eUIState popup) const {
    return std::any_of(popups_.begin(), popups_.end(), [popup](const OpenPopupEntry& e) { return e.state == popup; });
}

// Recomputes everything from the stack, so it must run after each change to it.
void UIManager::RaisePopups() {
    // In stack order: the popup in front draws and takes touches above the ones it covers.
    int depth = kPopupDepth;
    for (const OpenPopupEntry& entry : popups_) {
        if (platform::GameObject* root = entry.root.Get())
            if (auto* panel = root->GetComponent<platform::Panel>()) panel->depth = depth;
        // Advances even for an entry whose object or panel is gone, so the top entry's depth
        // depends only on the stack's size.
        depth += 2;
    }
    ScreenFrame* frame = Frame().Get();
    if (!frame) return;
    // Two popups get depths 100 and 102 and leave the counter at 104, so the blocker lands on 101:
    // over the first, under the second. With an empty stack the value does not matter, as the
    // blocker is hidden.
    frame->blockerPanel_->depth = depth - 3;
    screens::Show(frame->blocker_, !popups_.empty());
}

// The front state is the top popup's whenever one is open, so the covered screen does not see the
// key. There is no default case: a new state needs its own case here, or the key does nothing on
// it.
void UIManager::BackKeyAction() {
    Log::Notice("[UIManager] BackKeyAction {0}", StateName(eNowState));
    switch (eNowState) {
        case eUIState_None:
        case eUIState_Loading:
        case eUIState_Continue:
            QuitUIManager::Instance()->Initialize();
            break;
        case eUIState_Title:
            WebViewController::ShowOnlyWebview(false);
            QuitUIManager::Instance()->Initialize();
            break;
        case eUIState_Playing:
            PlayUIManager::Instance()->PauseBtn();
            break;
        case eUIState_Pause:
            PlayUIManager::Instance()->ResumeBtn();
            break;
        case eUIState_Result:
            ResultUIManager::Instance()->ClickHomeBtn();
            break;
        case eUIState_Quit:
            QuitUIManager::Instance()->ClickX();
            break;
        case eUIState_Booster:
            BoosterUIManager::Instance()->OnClicked_BackButton();
            break;
        case eUIState_Notice:
            NoticeUIManager::Instance()->ClickOK();
            break;
        case eUIState_Dialog:
            // The dialog manager belongs to the scene frame, so it is tested for null before use.
            if (DialogUIManager* dialog = DialogUIManager::Instance()) dialog->OnClicked_CancelButton();
            break;
        case eUIState_Permission:
            AndroidPermissionUIManager::Instance()->OnClicked_CancelButton();
            break;
        case eUIState_Custom:
            CustomUIManager::Instance()->ClickBackBtn();
            break;
        case eUIState_Shop:
            ShopUIManager::Instance()->ClickBackBtn();
            break;
        case eUIState_PlaneDetail:
            PlaneDetailUIManager::Instance()->ClickBackBtn();
            break;
        case eUIState_BulletDetail:
            BulletDetailUIManager::Instance()->ClickBackBtn();
            break;
        case eUIState_Setting:
            SettingUIManager::Instance()->ClickBackBtn();
            break;
        case eUIState_Language:
            LanguageUIManager::Instance()->OpenSelectLang();
            break;
        case eUIState_SignIn:
            SignInUIManager::Instance()->ClickCancelBtn();
            break;
        case eUIState_Leaderboard:
            LeaderboardUIManager::Instance()->ClickCloseBtn();
            break;
        case eUIState_Achievement:
            AchievementUIManager::Instance()->ClickCloseBtn();
            break;
    }
}

// Compares the front state, so a popup over a running or paused game makes the key do nothing. The
// else keeps one press from pausing and resuming at once.
void UIManager::PauseKeyAction() {
    if (eNowState == eUIState_Playing) PlayUIManager::Instance()->PauseBtn();
    else if (eNowState == eUIState_Pause) PlayUIManager::Instance()->ResumeBtn();
}
