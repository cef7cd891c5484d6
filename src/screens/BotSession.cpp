/*
 * Plays the game through its own screens: Update runs a small state machine over step_ that starts
 * runs, answers offers, shops with the coins won and at last quits. Buttons are worked by Press,
 * which spreads one click over several frames, and no step acts until it is over. Before that,
 * Watch compares what is on screen with the last frame's Sight; when nothing has changed for too
 * long, TakeWayOut leaves the current screen, and after too many such exits the application ends.
 * The autopilot steers within a run; OnResult reports each finished one.
 */
#include "screens/BotSession.h"

#include <climits>
#include <cstdio>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "customization/OwnershipSource.h"
#include "gameplay/Autopilot.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "registry/GameInstance.h"
#include "screens/AndroidPermissionUIManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/DialogUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AdsManager.h"

namespace {
// No user data yet counts as an empty purse.
int64_t Coins() {
    const UserDataManager* user = UserDataManager::Instance();
    return user ? user->GetUserData().CoinAmount : 0;
}

// Asks for the whole chain of parents, so an object that is switched on under a hidden parent
// counts as hidden.
bool ShownAt(platform::GameObject* root, const char* path) {
    platform::GameObject* object = root ? root->FindChild(path) : nullptr;
    return object && object->activeInHierarchy();
}

// The claimed coins fly in over the title's buttons (its panel takes every touch) for about two
// seconds.
bool CoinEffectShown(const TitleUIManager* title) {
    return ShownAt(title->Root(), "CoinGetBlack") || ShownAt(title->Root(), "CoinGetEffect");
}
}  // namespace

const char* BotSession::FrontName(Front front) {
    switch (front) {
        case Front::None: return "none";
        case Front::AdBreak: return "ad break";
        case Front::Notice: return "notice";
        case Front::Dialog: return "dialog";
        case Front::Quit: return "quit popup";
        case Front::Pause: return "pause menu";
        case Front::OfflineReward: return "offline reward";
        case Front::CoinReward: return "coin reward";
        case Front::Permission: return "first-start notice";
    }
    return "?";
}

const char* BotSession::StepName(Step step) {
    switch (step) {
        case Step::WaitTitle: return "WaitTitle";
        case Step::Playing: return "Playing";
        case Step::Booster: return "Booster";
        case Step::Customize: return "Customize";
        case Step::Quitting: return "Quitting";
    }
    return "?";
}

void BotSession::Start(int32_t runs, uint64_t seed, LineSink onLine, std::function<void()> onDone, bool drive) {
    BotSession* bot = Instance();
    bot->driving_ = drive;
    // Zero or less means no set end. INT32_MAX also keeps runs_ from being 0, which together with
    // an empty onLine_ is how Update recognises a bot that was not started.
    bot->runs_ = runs > 0 ? runs : INT32_MAX;
    bot->seed_ = seed;
    bot->onLine_ = std::move(onLine);
    bot->onDone_ = std::move(onDone);
    // The component is added once; a later Start reuses it rather than putting a second autopilot
    // on the object.
    if (drive && !bot->autopilot_) {
        bot->autopilot_ = &bot->gameObject().AddComponent<Autopilot>();
        // The autopilot's finger counts only while a run is on screen; between runs the bot's own
        // presses use the finger.
        bot->autopilot_->SetFingerSink([](bool held, platform::Vec2 viewport) {
            if (PlayUIManager::Instance()->RunOnScreen()) platform::Input::SetSimulatedTouch(held, viewport);
        });
    }
    Log::Notice("[BotSession] {0} runs, seed {1}", runs, static_cast<int64_t>(seed));
}

void BotSession::StartPrinting(int64_t runs, uint64_t seed, LineSink alsoTo, bool drive) {
    // A count that does not fit is turned into 0, which Start takes as endless: 5000000000 becomes
    // 0 instead of being cut to some other number.
    const int32_t count = runs > 0 && runs < INT32_MAX ? static_cast<int32_t>(runs) : 0;
    Start(count, seed, [alsoTo = std::move(alsoTo)](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        // Puts each line out at once, so a reader on a pipe sees a run when it ends and not when
        // the buffer fills.
        std::fflush(stdout);
        if (alsoTo) alsoTo(line);
    }, {}, drive);
}

void BotSession::Touch(bool held, float x, float y) const {
    // With driving_ off no touch is sent, while the press phases and the steps that hang on them
    // still go on.
    if (driving_) platform::Input::SetSimulatedTouch(held, {x, y});
}

void BotSession::PressBack() {
    // The key goes down next frame, and the screens answer it in that frame's updates, which may come
    // after the bot's: no second press in that frame.
    const int64_t now = platform::Time::frameCount();
    // Called in frame 10, the key is answered during frame 11, so a call in frame 11 is dropped
    // and one in frame 12 counts again.
    if (now == backFrame_ + 1) return;
    backFrame_ = now;
    if (driving_) platform::Input::PressSimulatedBackKey();
}

// True means that a press has begun, not that its click has landed. It is refused while another
// press runs and for an object that is absent, hidden or not interactable. Callers change their
// state on true and otherwise come back in a later frame, so a button that is not ready yet is
// simply tried again. An empty path presses the root itself.
bool BotSession::Press(platform::GameObject* root, const char* path) {
    if (!root || Pressing()) return false;
    platform::GameObject* object = path && *path ? root->FindChild(path) : root;
    if (!object || !object->activeInHierarchy()) return false;
    auto* button = object->GetComponent<platform::Button>();
    if (!button || !button->interactable) return false;
    const platform::Rect area = button->EffectiveHitArea();
    // The hit area is in the object's own space, while the simulated touch takes viewport
    // coordinates, hence the two conversions. The position is kept so that the release happens
    // where the press did.
    const platform::Vec2 world = object->TransformPoint(area.Centre());
    const platform::Vec2 viewport = platform::Screen::LayoutToViewport(world);
    pressX_ = viewport.x;
    pressY_ = viewport.y;
    Touch(true, viewport.x, viewport.y);
    pressPhase_ = 1;
    return true;
}

void BotSession::AdvancePress() {
    // Down for one frame, then up: the click lands in the frame after the release.
    if (pressPhase_ == 1) {
        Touch(false, pressX_, pressY_);
        // Phase 2 uses up the frame in which the click lands. A press begun in frame 10 is
        // released in 11, frame 12 passes, and the steps act again in 13, when the screen has had
        // its chance to answer.
        pressPhase_ = 2;
    } else if (pressPhase_ == 2) {
        pressPhase_ = 0;
    }
}

// True means that a popup is in the way and the calling step must do nothing this frame, whether
// or not a press could be started.
bool BotSession::HandlePopups() {
    UIManager* ui = UIManager::Instance();
    if (ui->NowState() == UIManager::eUIState_Notice) {
        Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton");
        return true;
    }
    if (ui->NowState() == UIManager::eUIState_Dialog) return true;  // nothing of the bot's asks one
    if (ui->NowState() == UIManager::eUIState_Permission) {
        Press(AndroidPermissionUIManager::Instance()->Root(), "Popup/AgreeButton");
        return true;
    }
    return false;
}

bool BotSession::CanAffordBooster() const {
    const BoosterManager* boosters = BoosterManager::Instance();
    if (!boosters || !boosters->IsInitialized()) return false;
    const int64_t coins = Coins();
    // Goes through the effect types by number, 1 to 6. A negative cost is taken as no level for
    // sale and skipped.
    for (int type = 1; type <= 6; ++type) {
        const int32_t cost = boosters->GetNextLevelCost(static_cast<BoosterEffectType>(type));
        if (cost >= 0 && cost <= coins) return true;
    }
    return false;
}

// A skin within reach is always a reason to shop; a booster is one only while the bot is not
// keeping its coins for a skin.
bool BotSession::ShoppingDue() const { return AffordableSkin() != 0 || (CanAffordBooster() && !SavingForSkin()); }

// The unlimited purse turns the search into the question whether any coin item is still unowned.
// Once all are owned the saving ends, so boosters are bought again even though skinTurn_ is still
// set.
bool BotSession::SavingForSkin() const { return skinTurn_ && CheapestSkin(INT64_MAX) != 0; }

int32_t BotSession::AffordableSkin() const { return CheapestSkin(Coins()); }

// Returns the id of the cheapest unowned coin item within the given purse, or 0. Planes go first:
// with 5000 coins, a plane at 3000 is chosen over a bullet at 1000, and bullets are looked at only
// when no plane fits. Of equal prices the earlier row wins, because the comparison is strict.
int32_t BotSession::CheapestSkin(int64_t coins) const {
    GameInstance* registry = GameInstance::TryInstance();
    const DataManager* data = DataManager::Instance();
    if (!registry || !data) return 0;
    int32_t best = 0;
    int32_t bestCost = INT32_MAX;
    for (const auto& plane : registry->customizeSpecPlaneManager().specList) {
        if (plane->CostType != CostType::Coin || plane->IsDefault || data->IsPlaneAvailable(plane->UniqueID)) continue;
        if (plane->CostValue <= coins && plane->CostValue < bestCost) {
            best = plane->UniqueID;
            bestCost = plane->CostValue;
        }
    }
    if (best != 0) return best;
    for (const auto& bullet : registry->customizeSpecBulletManager().specList) {
        if (bullet->CostType != CostType::Coin || bullet->IsDefault || data->IsBulletAvailable(bullet->UniqueID)) continue;
        if (bullet->CostValue <= coins && bullet->CostValue < bestCost) {
            best = bullet->UniqueID;
            bestCost = bullet->CostValue;
        }
    }
    return best;
}

// One step of a customization visit: the item's tab and page, its tile, the coin button, the buy
// effect, the tile again (now it equips), then back to the title.
void BotSession::Customize() {
    UIManager* ui = UIManager::Instance();
    CustomUIManager* custom = CustomUIManager::Instance();
    // The id alone tells planes from bullets, and this choice decides the tab, the detail popup
    // and the tile path below.
    const bool plane = IsPlaneSkinId(skinTarget_);
    const UIManager::eUIState detail = plane ? UIManager::eUIState_PlaneDetail : UIManager::eUIState_BulletDetail;
    if (ui->NowState() != UIManager::eUIState_Custom && ui->NowState() != detail) {
        // The press did not open it (something was over the button): back to the title.
        if (++stepFrames_ > 120) step_ = Step::WaitTitle;
        return;
    }
    stepFrames_ = 0;
    // Where the item's tile is: its page (a plane's group, a bullet's regular or premium page) and place.
    GameInstance* registry = GameInstance::TryInstance();
    // Pages count from 0 here, groups and object names from 1. A plane in group 3 that stands
    // second there gets page 2 and index 1, so its tile is Plane/Scroll/Content/Page3/Item2. An
    // index of -1 means that the item was not found.
    int page = 0, index = -1;
    if (registry && plane) {
        const CustomizeSpecPlaneManager& planes = registry->customizeSpecPlaneManager();
        page = planes.FindGroupTypeById(skinTarget_) - 1;
        const auto group = planes.FindSpecsByGroupID(page + 1);
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->UniqueID == skinTarget_) index = static_cast<int>(i);
    } else if (registry) {
        const CustomizeSpecBulletManager& bullets = registry->customizeSpecBulletManager();
        const CustomizeSpecBullet* row = bullets.FindSpecById(skinTarget_);
        page = row && row->GroupID == 2 ? 1 : 0;
        const auto group = bullets.FindSpecsByGroupID(page + 1);
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->UniqueID == skinTarget_) index = static_cast<int>(i);
    }
    const std::string tile = Format("{0}/Scroll/Content/Page{1}/Item{2}", plane ? "Plane" : "Bullet", page + 1, index + 1);
    platform::GameObject* root = custom->Root();
    // A phase moves on only when its press has begun or its screen has come up, so each case is
    // repeated until then; Watch ends a visit that gets nowhere.
    switch (skinPhase_) {
        case 0:
            if (index < 0) {
                // Without a tile there is nothing to buy, so the visit goes straight to the back
                // button.
                skinPhase_ = 5;
                return;
            }
            if (!plane && custom->eNowPage != CustomUIManager::eCustomPage_Bullet) {
                // The phase stays 0: once the bullet tab is open, this case runs again and brings
                // the page to the centre.
                Press(root, "Tabs/BulletTab");
                return;
            }
            // The swipe that brings the item's page to the centre.
            if (plane) custom->Plane().Grid().CenterOnPage(page);
            else custom->Bullet().Grid().CenterOnPage(page);
            skinPhase_ = 1;
            return;
        case 1:
            if (Press(root, tile.c_str())) skinPhase_ = 2;
            return;
        case 2: {
            platform::GameObject* popup = plane ? PlaneDetailUIManager::Instance()->Root() : BulletDetailUIManager::Instance()->Root();
            // The popup may need some frames to open after the tile's click.
            if (ui->NowState() != detail) return;
            if (Press(popup, "Popup/CoinButton")) {
                // Counts presses of the coin button; the purchase itself is not checked here.
                ++skinsBought_;
                skinPhase_ = 3;
            }
            return;
        }
        case 3:
            // The state turns back to the customization screen when the purchase is over, and the
            // tile can be reached again.
            if (ui->NowState() == UIManager::eUIState_Custom) skinPhase_ = 4;
            return;
        case 4:
            if (Press(root, tile.c_str())) skinPhase_ = 5;
            return;
        default:
            // Cleared before the press, so that the title does not send the bot back here. If the
            // press is refused, this case is tried again next time.
            wantSkin_ = false;
            if (Press(root, "BackButton")) step_ = Step::WaitTitle;
            return;
    }
}

void BotSession::ClaimOfflineReward() {
    TitleUIManager* title = TitleUIManager::Instance();
    // The choice is made once per offer, on the first frame it is seen, and holds until Update
    // finds the popup gone. Seed and offer number decide together: seed 7 with no earlier offer
    // gives 7, odd, so the reward is doubled; the next gives 8, even, so it is claimed plain. The
    // same seed therefore repeats the same choices.
    if (!offerSeen_) {
        offerSeen_ = true;
        offerDoubled_ = ((seed_ + static_cast<uint64_t>(offlineOffers_)) & 1u) != 0;
        offerAdTried_ = false;
        ++offlineOffers_;
    }
    // An ad that could not be shown leaves the offer up (after a notice): the plain claim then.
    const bool doubled = offerDoubled_ && !offerAdTried_;
    const int32_t coins = title->nOffLineRewardCoin;
    if (!Press(title->Root(), doubled ? "OfflineReward/ClaimRatioButton" : "OfflineReward/ClaimButton")) return;
    ++offlineClaims_;
    if (doubled) {
        // If the offer is still up after the ad attempt, the next call takes the plain claim
        // rather than trying ads without end.
        offerAdTried_ = true;
        // The ad opens on the click; its reward reaches the title in the frame after it ends.
        waitFrames_ = 30;
    }
    Log::Notice("[BotSession] claims the offline reward of {0} {1}", coins, doubled ? "twice after an ad" : "once");
}

// Gathers what Watch compares from frame to frame. A value that moves while all is well must be
// part of it: stage and score are what show that a run is alive.
BotSession::Sight BotSession::Look() const {
    Sight sight;
    sight.step = step_;
    UIManager* ui = UIManager::Instance();
    sight.state = ui->NowState();
    sight.runs = runsPlayed_;
    TitleUIManager* title = TitleUIManager::Instance();
    // Asked first, because an ad can lie over screens whose own state stays as it was.
    if (AdsManager::IsShowingAd()) sight.front = Front::AdBreak;
    else if (ui->NowState() == UIManager::eUIState_Notice) sight.front = Front::Notice;
    else if (ui->NowState() == UIManager::eUIState_Dialog) sight.front = Front::Dialog;
    else if (ui->NowState() == UIManager::eUIState_Permission) sight.front = Front::Permission;
    else if (ui->NowState() == UIManager::eUIState_Quit) sight.front = Front::Quit;
    else if (ui->NowState() == UIManager::eUIState_Pause) sight.front = Front::Pause;
    else if (ui->NowState() == UIManager::eUIState_Title && title->IsOfflinePopupShown()) sight.front = Front::OfflineReward;
    else if (ui->NowState() == UIManager::eUIState_Title && CoinEffectShown(title)) sight.front = Front::CoinReward;
    if (ui->NowState() == UIManager::eUIState_Title) sight.starting = title->IsStarting();
    if (ui->NowState() == UIManager::eUIState_Playing) {
        const GamePlayManager* gm = GamePlayManager::Instance();
        sight.stage = gm->nGameStage();
        sight.score = gm->nNowScore();
    }
    return sight;
}

int64_t BotSession::LimitFor(const Sight& sight) const {
    // The ad's limit goes first, whatever screen is below it. The run's limit applies only with
    // nothing in front, so a pause or popup over a run gets the screen limit.
    if (sight.front == Front::AdBreak) return kAdLimitFrames;
    if (sight.state == UIManager::eUIState_Loading || sight.state == UIManager::eUIState_None) return kLoadingLimitFrames;
    if (sight.state == UIManager::eUIState_Playing && sight.front == Front::None) return kRunLimitFrames;
    return kScreenLimitFrames;
}

// True lets Update go on with its step; false means that this frame is used up or that the bot has
// given up.
bool BotSession::Watch() {
    if (gaveUp_) return false;
    const Sight now = Look();
    // Only a finished run clears the count. A bot that wanders between two screens changes its
    // Sight each time but still reaches the limit of exits.
    if (now.runs != sight_.runs) attempts_ = 0;
    if (!(now == sight_)) {
        sight_ = now;
        stillFrames_ = 0;
        return true;
    }
    if (++stillFrames_ <= LimitFor(now)) return true;
    // The way out gets a full waiting time of its own before the next one is tried.
    stillFrames_ = 0;
    const char* screen = UIManager::StateName(static_cast<UIManager::eUIState>(now.state));
    if (++attempts_ > kMaxAttempts) {
        gaveUp_ = true;
        Touch(false, pressX_, pressY_);
        Log::Error("[BotSession] stuck after {0} ways out without a finished run: bot {1}, screen {2}, in front {3}",
                   kMaxAttempts, StepName(now.step), screen, FrontName(now.front));
        // Ends with exit code 1, so that whoever started the program can tell a stuck session from
        // a finished one.
        platform::Application::Quit(1);
        return false;
    }
    Log::Notice("[BotSession] nothing moved for {0} frames: bot {1}, screen {2}, in front {3}; taking the way out ({4} of {5})",
                LimitFor(now), StepName(now.step), screen, FrontName(now.front), attempts_, kMaxAttempts);
    TakeWayOut(now);
    // Ends this frame's Update; otherwise a press begun by the way out would be released in the
    // same frame.
    return false;
}

// Deals first with whatever lies in front, since that would take the touches meant for the screen
// below, and only then with the screen itself. Where the fitting button cannot be pressed, the
// back key usually stands in.
void BotSession::TakeWayOut(const Sight& sight) {
    // A press half done is let go; waits are over.
    if (Pressing()) {
        // Press refuses to start while another press is running, so the old one has to be ended
        // before any button below can be tried.
        Touch(false, pressX_, pressY_);
        pressPhase_ = 0;
    }
    waitFrames_ = 0;
    UIManager* ui = UIManager::Instance();
    bool pressed = false;
    switch (sight.front) {
        case Front::AdBreak: pressed = Press(platform::Scene::Find("AdBreak"), "CloseButton"); break;
        case Front::Notice: pressed = Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton"); break;
        case Front::Dialog:
            if (DialogUIManager* dialog = DialogUIManager::Instance())
                pressed = Press(dialog->Root(), "Popup/CancelButton");
            break;
        case Front::Quit:
            pressed = Press(QuitUIManager::Instance()->gameObject().FindChild("Quit"),
                            step_ == Step::Quitting ? "Popup/QuitButton" : "Popup/CloseButton");
            // The same end as in the Quitting step: the owner is told as soon as the quit press
            // has begun.
            if (pressed && step_ == Step::Quitting && onDone_) onDone_();
            break;
        case Front::Pause:
            // A run the bot paused because it stood still is left; someone else's pause is resumed.
            pressed = Press(PlayUIManager::Instance()->Root(), pausedStuckRun_ ? "Pause/Board/HomeButton" : "Pause/Board/ResumeButton");
            if (pressed && pausedStuckRun_) step_ = Step::WaitTitle;
            pausedStuckRun_ = false;
            break;
        case Front::OfflineReward:
            pressed = Press(TitleUIManager::Instance()->Root(), "OfflineReward/ClaimButton");
            break;
        // Counted as handled, so that no back key is sent to the title underneath.
        case Front::CoinReward: pressed = true; break;  // it goes by itself
        case Front::Permission:
            pressed = Press(AndroidPermissionUIManager::Instance()->Root(), "Popup/CancelButton");
            break;
        case Front::None: break;
    }
    if (sight.front != Front::None) {
        if (!pressed) PressBack();
        return;
    }
    switch (ui->NowState()) {
        case UIManager::eUIState_Title:
            // The bot's own home: a press that did not land (the play button under something) is tried again.
            if (step_ != Step::Quitting) step_ = Step::WaitTitle;
            // Both wishes are dropped, so a shop button that does not work cannot keep the bot
            // from pressing play.
            wantBooster_ = false;
            wantSkin_ = false;
            break;
        case UIManager::eUIState_Loading:
        case UIManager::eUIState_None: break;  // nothing to press; loading has its own time-outs
        case UIManager::eUIState_Continue:
            if (!Press(ContinueUIManager::Instance()->Root(), "Popup/NoThanksButton")) PressBack();
            break;
        case UIManager::eUIState_Result:
            if (Press(ResultUIManager::Instance()->Root(), "HomeButton")) step_ = Step::WaitTitle;
            else PressBack();
            break;
        case UIManager::eUIState_Custom:
            wantSkin_ = false;
            if (Press(CustomUIManager::Instance()->Root(), "BackButton")) step_ = Step::WaitTitle;
            else ui->BackKeyAction();
            break;
        case UIManager::eUIState_Booster:
            wantBooster_ = false;
            if (Press(BoosterUIManager::Instance()->Root(), "BackButton")) step_ = Step::WaitTitle;
            else PressBack();
            break;
        case UIManager::eUIState_Playing:
            // A run that stands still is paused, and left at the next way out.
            pausedStuckRun_ = true;
            PressBack();
            break;
        default: PressBack(); break;
    }
}

void BotSession::OnResult() {
    RunResult result;
    // Counted before the report, so runs are numbered from 1. The same counter is part of Sight,
    // and its change is what clears the exits counted by Watch.
    result.run = ++runsPlayed_;
    result.seed = seed_;
    result.TakeCounters(*GamePlayManager::Instance());
    result.frames = runFrames_;
    result.clearsSeen = clearsSeen_;
    for (int i = 0; i < RunResult::kClearsKept; ++i) result.clears[i] = clears_[i];
    if (onLine_) onLine_(result.ToJsonLine());
    Log::Notice("[BotSession] run {0} ended at stage {1} with {2}", result.run, result.stage, result.score);
}

// The order of the checks matters. Watch comes first so that frames spent in presses, ads and
// waits count towards its limits too; a running press comes next, as nothing else may touch the
// screen until it is over; the step itself acts last.
void BotSession::Update() {
    if (!onLine_ && runs_ == 0) return;  // not started
    if (!Watch()) return;  // gave up, or took the way out this frame (its press is let go next frame)
    if (Pressing()) {
        AdvancePress();
        return;
    }
    if (AdsManager::IsShowingAd()) return;  // the revive ad plays to its end
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    UIManager* ui = UIManager::Instance();
    switch (step_) {
        case Step::WaitTitle: {
            if (HandlePopups()) return;
            TitleUIManager* title = TitleUIManager::Instance();
            if (ui->NowState() != UIManager::eUIState_Title || !title->IsShown() || title->IsStarting()) return;
            if (title->IsOfflinePopupShown()) {
                ClaimOfflineReward();
                return;
            }
            // The popup is gone, so the next one counts as a new offer with a choice of its own.
            offerSeen_ = false;
            if (CoinEffectShown(title)) return;  // a press now would land on the effect's panel
            if (!ObjectPoolManager::Instance()->Filled()) return;  // a run never waits on a pool fill
            // Tested after offers and coin effects, so these are settled before the bot turns to
            // quitting.
            if (runsPlayed_ >= runs_) {
                step_ = Step::Quitting;
                return;
            }
            // The wishes were set on the result screen before going home; each is cleared by its
            // visit or by a way out, and until then the play button is not reached.
            if (wantSkin_) {
                if (Press(title->Root(), "CustomButton")) {
                    step_ = Step::Customize;
                    stepFrames_ = 0;
                    skinPhase_ = 0;
                }
                return;
            }
            if (wantBooster_) {
                if (Press(title->Root(), "BoosterButton")) {
                    step_ = Step::Booster;
                    stepFrames_ = 0;
                    boughtThisVisit_ = false;
                }
                return;
            }
            if (Press(title->Root(), "PlayButton")) {
                step_ = Step::Playing;
                // Values of a single run are reset when the press is accepted; the retry branch
                // further down must reset the same ones.
                crashesThisRun_ = 0;
                runFrames_ = 0;
                clearsSeen_ = 0;
                resultSeen_ = false;
            }
            return;
        }
        case Step::Booster: {
            if (HandlePopups()) return;
            BoosterUIManager* booster = BoosterUIManager::Instance();
            if (ui->NowState() != UIManager::eUIState_Booster) {
                // The press did not open it (something was over the button): back to the title.
                if (++stepFrames_ > 120) step_ = Step::WaitTitle;
                return;
            }
            stepFrames_ = 0;
            if (!boughtThisVisit_) {
                // The cheapest level the coins pay for.
                int best = -1;
                int32_t bestCost = INT32_MAX;
                const BoosterManager* boosters = BoosterManager::Instance();
                for (int i = 0; i < BoosterUIManager::kItems; ++i) {
                    const BoosterItem& item = booster->Item(i);
                    if (!item.spec) continue;
                    const int32_t cost = boosters->GetNextLevelCost(item.spec->EffectType);
                    if (cost >= 0 && cost <= Coins() && cost < bestCost) {
                        best = i;
                        bestCost = cost;
                    }
                }
                // Set before the press, so a visit buys at most one level even when the press is
                // refused. The next frame with this step then goes to the back button.
                boughtThisVisit_ = true;
                if (best >= 0) {
                    const std::string path = "Items/Item" + std::to_string(best + 1) + "/UpgradeButton";
                    if (Press(booster->Root(), path.c_str())) ++boostersBought_;
                    return;
                }
            }
            wantBooster_ = false;
            if (Press(booster->Root(), "BackButton")) step_ = Step::WaitTitle;
            return;
        }
        case Step::Customize: {
            if (HandlePopups()) return;
            Customize();
            return;
        }
        case Step::Playing: {
            // Counts the updates that reach this step: frames used by a press, an ad or a wait
            // return earlier and are left out. For the clears below, clearsSeen_ 0 waits for stage
            // 2 and 1 waits for stage 3, so the times are stored in stage order.
            runFrames_ += 1;
            // A stage is cleared when the next one begins.
            if (const GamePlayManager* gm = GamePlayManager::Instance();
                gm->bIsPlaying() && clearsSeen_ < RunResult::kClearsKept && gm->nGameStage() == clearsSeen_ + 2)
                clears_[clearsSeen_++] = runFrames_;
            // This case must come before the general notice below, which would count the share's
            // notice as a crash.
            if (ui->NowState() == UIManager::eUIState_Notice && ui->ScreenState() == UIManager::eUIState_Result) {
                // The share's notice (where the picture went): read, then OK.
                Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton");
                return;
            }
            if (ui->NowState() == UIManager::eUIState_Notice) {
                // No ad could be shown: the notice goes, and the offer is declined below.
                Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton");
                // Anything above 0 makes the continue offer be declined, so the bot does not ask
                // for an ad again in this run.
                crashesThisRun_ += 1;
                return;
            }
            ContinueUIManager* offer = ContinueUIManager::Instance();
            if (ui->NowState() == UIManager::eUIState_Continue && offer->IsShown()) {
                // One revive per run: the first crash takes the ad, a later one declines and goes
                // on to the result.
                if (crashesThisRun_ == 0) {
                    if (Press(offer->Root(), "Popup/ReviveButton")) {
                        crashesThisRun_ = 1;
                        ++adsWatched_;
                        waitFrames_ = 2;  // the ad opens on the click
                    }
                } else {
                    Press(offer->Root(), "Popup/NoThanksButton");
                }
                return;
            }
            if (ui->NowState() == UIManager::eUIState_Playing && crashesThisRun_ > 0 && !offer->IsShown() &&
                GamePlayManager::Instance()->bIsReviving()) {
                return;  // the revive flight
            }
            ResultUIManager* result = ResultUIManager::Instance();
            if (ui->NowState() != UIManager::eUIState_Result || !result->IsShown()) return;
            // The result stays up for many frames but is reported once; the flag is cleared when
            // the next run starts.
            if (!resultSeen_) {
                resultSeen_ = true;
                OnResult();
                waitFrames_ = 30;  // a look at the result, as a player takes
                return;
            }
            if (!sharedThisSession_) {
                // The first result of a session is shared once, so every session draws the share picture.
                if (Press(result->Root(), "ShareButton")) {
                    sharedThisSession_ = true;
                    waitFrames_ = 30;
                }
                return;
            }
            // Leaving comes first, so a last run is not followed by shopping. Retry is the choice
            // when neither applies.
            if (runsPlayed_ >= runs_) {
                if (Press(result->Root(), "HomeButton")) step_ = Step::WaitTitle;
            } else if (ShoppingDue()) {
                const int32_t skin = AffordableSkin();
                // Saving holds boosters back: with skinTurn_ set and a skin still unowned this is
                // false, even if the coins would pay for a level.
                const bool booster = CanAffordBooster() && !SavingForSkin();
                if (Press(result->Root(), "HomeButton")) {
                    // The kinds take turns: an item after a booster level, a booster level after an item.
                    const bool goForSkin = skin != 0 && (!booster || skinTurn_);
                    // With both affordable and skinTurn_ false, a booster is bought and the flag
                    // turns true. Boosters then wait until a skin is within reach; that visit
                    // turns it false again.
                    skinTurn_ = !goForSkin;
                    wantSkin_ = goForSkin;
                    wantBooster_ = !goForSkin;
                    skinTarget_ = goForSkin ? skin : 0;
                    step_ = Step::WaitTitle;
                }
            } else if (Press(result->Root(), "RetryButton")) {
                // Retry starts the next run without passing the title, so step_ stays Playing and
                // the values of the run are reset here.
                crashesThisRun_ = 0;
                runFrames_ = 0;
                clearsSeen_ = 0;
                resultSeen_ = false;
            }
            return;
        }
        case Step::Quitting: {
            QuitUIManager* quit = QuitUIManager::Instance();
            if (ui->NowState() == UIManager::eUIState_Title) {
                // The back key opens the quit popup over the title.
                PressBack();
                return;
            }
            if (ui->NowState() == UIManager::eUIState_Quit && quit->IsShown()) {
                if (Press(quit->gameObject().FindChild("Quit"), "Popup/QuitButton")) {
                    // Called when the press begins, since the application may already be closing
                    // by the time the click lands.
                    if (onDone_) onDone_();
                }
            }
            return;
        }
    }
}
