#include "screens/BotSession.h"

#include <climits>
#include <cstdio>

#include "base/Log.h"
#include "gameplay/Autopilot.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/Widgets.h"
#include "player/UserDataManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/DialogUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AdsManager.h"

namespace {
int64_t Coins() {
    const UserDataManager* user = UserDataManager::Instance();
    return user ? user->GetUserData().CoinAmount : 0;
}
}  // namespace

void BotSession::Start(int32_t runs, uint64_t seed, LineSink onLine, std::function<void()> onDone) {
    BotSession* bot = Instance();
    bot->runs_ = runs > 0 ? runs : INT32_MAX;
    bot->seed_ = seed;
    bot->onLine_ = std::move(onLine);
    bot->onDone_ = std::move(onDone);
    if (!bot->autopilot_) {
        bot->autopilot_ = &bot->gameObject().AddComponent<Autopilot>();
        // The autopilot's finger counts only while a run is on screen; between runs the bot's own
        // presses use the finger.
        bot->autopilot_->SetFingerSink([](bool held, platform::Vec2 viewport) {
            if (PlayUIManager::Instance()->RunOnScreen()) platform::Input::SetSimulatedTouch(held, viewport);
        });
    }
    Log::Notice("[BotSession] {0} runs, seed {1}", runs, static_cast<int64_t>(seed));
}

void BotSession::StartPrinting(int64_t runs, uint64_t seed) {
    const int32_t count = runs > 0 && runs < INT32_MAX ? static_cast<int32_t>(runs) : 0;
    Start(count, seed, [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    });
}

bool BotSession::Press(platform::GameObject* root, const char* path) {
    if (!root || Pressing()) return false;
    platform::GameObject* object = path && *path ? root->FindChild(path) : root;
    if (!object || !object->activeInHierarchy()) return false;
    auto* button = object->GetComponent<platform::Button>();
    if (!button || !button->interactable) return false;
    const platform::Rect area = button->EffectiveHitArea();
    const platform::Vec2 world = object->TransformPoint(area.Centre());
    const platform::Vec2 viewport = platform::Screen::LayoutToViewport(world);
    pressX_ = viewport.x;
    pressY_ = viewport.y;
    platform::Input::SetSimulatedTouch(true, viewport);
    pressPhase_ = 1;
    return true;
}

void BotSession::AdvancePress() {
    // Down for one frame, then up: the click lands in the frame after the release.
    if (pressPhase_ == 1) {
        platform::Input::SetSimulatedTouch(false, {pressX_, pressY_});
        pressPhase_ = 2;
    } else if (pressPhase_ == 2) {
        pressPhase_ = 0;
    }
}

bool BotSession::HandlePopups() {
    UIManager* ui = UIManager::Instance();
    if (ui->NowState() == UIManager::eUIState_Notice) {
        Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton");
        return true;
    }
    if (ui->NowState() == UIManager::eUIState_Dialog) return true;  // nothing of the bot's asks one
    return false;
}

bool BotSession::CanAffordBooster() const {
    const BoosterManager* boosters = BoosterManager::Instance();
    if (!boosters || !boosters->IsInitialized()) return false;
    const int64_t coins = Coins();
    for (int type = 1; type <= 6; ++type) {
        const int32_t cost = boosters->GetNextLevelCost(static_cast<BoosterEffectType>(type));
        if (cost >= 0 && cost <= coins) return true;
    }
    return false;
}

void BotSession::OnResult() {
    RunResult result;
    result.run = ++runsPlayed_;
    result.seed = seed_;
    result.TakeCounters(*GamePlayManager::Instance());
    result.frames = runFrames_;
    if (onLine_) onLine_(result.ToJsonLine());
    Log::Notice("[BotSession] run {0} ended at stage {1} with {2}", result.run, result.stage, result.score);
}

void BotSession::Update() {
    if (!onLine_ && runs_ == 0) return;  // not started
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
                Press(title->Root(), "OfflineReward/ClaimButton");
                return;
            }
            if (!ObjectPoolManager::Instance()->Filled()) return;  // a run never waits on a pool fill
            if (runsPlayed_ >= runs_) {
                step_ = Step::Quitting;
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
                crashesThisRun_ = 0;
                runFrames_ = 0;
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
        case Step::Playing: {
            runFrames_ += 1;
            if (ui->NowState() == UIManager::eUIState_Notice) {
                // No ad could be shown: the notice goes, and the offer is declined below.
                Press(NoticeUIManager::Instance()->Root(), "Popup/OKButton");
                crashesThisRun_ += 1;
                return;
            }
            ContinueUIManager* offer = ContinueUIManager::Instance();
            if (ui->NowState() == UIManager::eUIState_Continue && offer->IsShown()) {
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
            if (!resultSeen_) {
                resultSeen_ = true;
                OnResult();
                waitFrames_ = 30;  // a look at the result, as a player takes
                return;
            }
            if (runsPlayed_ >= runs_) {
                if (Press(result->Root(), "HomeButton")) step_ = Step::WaitTitle;
            } else if (CanAffordBooster()) {
                if (Press(result->Root(), "HomeButton")) {
                    wantBooster_ = true;
                    step_ = Step::WaitTitle;
                }
            } else if (Press(result->Root(), "RetryButton")) {
                crashesThisRun_ = 0;
                runFrames_ = 0;
                resultSeen_ = false;
            }
            return;
        }
        case Step::Quitting: {
            QuitUIManager* quit = QuitUIManager::Instance();
            if (ui->NowState() == UIManager::eUIState_Title) {
                // The back key opens the quit popup over the title.
                ui->BackKeyAction();
                return;
            }
            if (ui->NowState() == UIManager::eUIState_Quit && quit->IsShown()) {
                if (Press(quit->gameObject().FindChild("Quit"), "Popup/QuitButton")) {
                    if (onDone_) onDone_();
                }
            }
            return;
        }
    }
}
