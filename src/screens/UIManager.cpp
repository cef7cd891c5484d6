#include "screens/UIManager.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Widgets.h"
#include "presentation/BGUIManager.h"
#include "screens/AndroidPermissionUIManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/DialogUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"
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
        swallow.size = platform::Vec2{4096, 4096};
        swallow.blocksTouch = true;
        blocker_->SetActive(false);
        safeArea_ = &platform::Scene::CreateObject("SafeArea", root_);
        safeWidget_ = &safeArea_->AddComponent<platform::Label>();
        coin_ = std::make_unique<CoinUIManager>();
        coin_->Bind(&screens::LoadScreen("Coin", root_, false));
        dialog_ = std::make_unique<DialogUIManager>();
        dialog_->Bind(&screens::LoadScreen("Dialog", root_, false));
    }
    void Update() override {
        // An ad on screen takes the back key itself (it closes the ad).
        if (platform::Input::BackKeyDown() && !AdsManager::IsShowingAd()) UIManager::Instance()->BackKeyAction();
        coin_->Update();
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
};

platform::WeakRef<ScreenFrame>& Frame() {
    static platform::WeakRef<ScreenFrame> frame;
    return frame;
}

}  // namespace

const char* UIManager::StateName(eUIState state) {
    static const char* const names[] = {"None",    "Loading", "Title",  "Playing", "Pause",
                                        "Continue", "Result", "Setting", "Language", "Custom",
                                        "Shop",    "Quit",    "Booster", "Notice",  "Dialog",
                                        "Permission"};
    const auto index = static_cast<size_t>(state);
    return index < std::size(names) ? names[index] : "?";
}

bool UIManager::IsPopupState(eUIState state) {
    return state == eUIState_Notice || state == eUIState_Dialog || state == eUIState_Quit ||
           state == eUIState_Permission;
}

UIManager* UIManager::Instance() {
    static UIManager manager;
    return &manager;
}

platform::GameObject* UIManager::Root() const {
    ScreenFrame* frame = Frame().Get();
    return frame ? frame->root_ : nullptr;
}

void UIManager::Reset() {
    eNowState = eBeforeState = eUIState_None;
    popups_.clear();
    underPopups_ = eUIState_None;
    if (ScreenFrame* frame = Frame().Get()) screens::Show(frame->blocker_, false);
    bWhiteOverlayShown = false;
    fWhiteOverlayAlpha = 0;
}

void UIManager::InitializeFromAwake() {
    if (!Frame().Get()) {
        Reset();
        platform::GameObject& root = platform::Scene::CreateObject("UIManager");
        platform::Scene::DontDestroyOnLoad(root);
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
        AndroidPermissionUIManager::Instance();
    }
    SetSafeArea();
    // The first-start notice runs the rest at once when it was answered before, else after its
    // buttons; the player is a guest until game-services sign-in exists.
    AndroidPermissionUIManager::Instance()->Initialize([] { UIManager::Instance()->ScreensReady(); });
}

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
    if (!DialogUIManager::Instance()->IsShown()) DialogUIManager::Instance()->Hide();
    BoosterUIManager::Instance()->Initialize();
}

void UIManager::SetSafeArea() {
    platform::Rect safe = platform::Screen::safeArea();
    const int width = platform::Screen::width();
    const int height = platform::Screen::height();
    if (safe.width <= 0 || safe.height <= 0) safe = platform::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
    Log::Notice("New safe area applied to {0}: x={1}, y={2}, w={3}, h={4} on full extents w={5}, h={6}", "UIManager",
                safe.x, safe.y, safe.width, safe.height, width, height);
    SafeAreaSize = Vec2{1024.0f, 1024.0f / safe.width * safe.height};
    SetScreenSize(static_cast<float>(width), static_cast<float>(height));
    if (ScreenFrame* frame = Frame().Get()) {
        frame->safeWidget_->size =
            platform::Vec2{static_cast<float>(static_cast<int>(SafeAreaSize.x)), static_cast<float>(static_cast<int>(SafeAreaSize.y))};
    }
}

void UIManager::SetScreenSize(float widthPixels, float heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) return;
    const float ratio = std::clamp(heightPixels / widthPixels, 4.0f / 3.0f, 21.0f / 9.0f);
    vResolScreen = Vec2{1024.0f, 1024.0f * ratio};
    BGUIManager::Instance()->SetScreenHeight(vResolScreen.y);
}

void UIManager::ShowBlackBG(platform::GameObject* objBlack, bool bIsShow, float fAlpha) {
    if (!objBlack) return;
    screens::Show(objBlack, bIsShow);
    if (auto* panel = objBlack->GetComponent<platform::Panel>()) panel->alpha = fAlpha;
    else if (auto* sprite = objBlack->GetComponent<platform::Sprite>()) sprite->alpha = fAlpha;
}

void UIManager::ShowWhiteBG(bool bIsShow, float fAlpha) {
    bWhiteOverlayShown = bIsShow;
    fWhiteOverlayAlpha = fAlpha;
    if (ScreenFrame* frame = Frame().Get()) ShowBlackBG(frame->white_, bIsShow, fAlpha);
}

void UIManager::SetNowState(eUIState state) {
    if (popups_.empty()) eNowState = state;
    else underPopups_ = state;
}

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

void UIManager::OpenPopup(eUIState popup, platform::GameObject* root) {
    if (popups_.empty()) underPopups_ = eNowState;
    else popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [popup](const OpenPopupEntry& e) { return e.state == popup; }),
                       popups_.end());
    eBeforeState = underPopups_;
    // Without a panel of its own the popup could not be put in front: it would sit under its blocker.
    if (!root || !root->GetComponent<platform::Panel>())
        Log::Error("[UIManager] popup {0} has no root with a panel; it cannot be put in front", StateName(popup));
    popups_.push_back(OpenPopupEntry{popup, root ? root->Weak() : platform::WeakRef<platform::GameObject>{}});
    eNowState = popup;
    RaisePopups();
}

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

void UIManager::RaisePopups() {
    // In stack order: the popup in front draws and takes touches above the ones it covers.
    int depth = kPopupDepth;
    for (const OpenPopupEntry& entry : popups_) {
        if (platform::GameObject* root = entry.root.Get())
            if (auto* panel = root->GetComponent<platform::Panel>()) panel->depth = depth;
        depth += 2;
    }
    ScreenFrame* frame = Frame().Get();
    if (!frame) return;
    frame->blockerPanel_->depth = depth - 3;
    screens::Show(frame->blocker_, !popups_.empty());
}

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
            if (DialogUIManager* dialog = DialogUIManager::Instance()) dialog->OnClicked_CancelButton();
            break;
        case eUIState_Permission:
            AndroidPermissionUIManager::Instance()->OnClicked_CancelButton();
            break;
        case eUIState_Setting:
        case eUIState_Language:
        case eUIState_Custom:
        case eUIState_Shop:
            // These screens come with later work; nothing can open them yet.
            break;
    }
}
