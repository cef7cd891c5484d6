/*
 * Ends a run on screen: fills the board from GamePlayManager, compares the score with the stored
 * best, saves the outcome and reports it to the online services. Initialize does all of this in
 * one pass and sets the panel's alpha to 0; Update then fades the panel in and keeps a new best's
 * celebration running. The buttons lead to the title, a new run, the leaderboard or sharing.
 * Score, stage and plane are not copied here, so sharing reads them from GamePlayManager again.
 */
#include "screens/ResultUIManager.h"

#include <algorithm>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/records/CustomizeSpecPlane.h"
#include "gameplay/GamePlayManager.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "net/DeploymentSettings.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "player/UserDataManager.h"
#include "services/AchievementManager.h"
#include "services/AnalyticsManager.h"
#include "services/ShareManager.h"
#include "services/SocialManager.h"

namespace {
// Paths from the result root, not from the congratulation object. Update watches the entry at
// index 5 to decide when to replay the set, so the burst that finishes last belongs at the end.
const char* const kBursts[] = {"Board/Congratulation/FirstParticle", "Board/Congratulation/FirstParticle2",
                               "Board/Congratulation/MidParticle",   "Board/Congratulation/MidParticle2",
                               "Board/Congratulation/LastParticle",  "Board/Congratulation/LastParticle2"};
}  // namespace

void ResultUIManager::Awake() {
    objResultUI = &screens::LoadScreen("Result", &gameObject(), false);
    objCongratulation = screens::Child(objResultUI, "Board/Congratulation");
    screens::OnClick(objResultUI, "HomeButton", [this] { ClickHomeBtn(); });
    screens::OnClick(objResultUI, "RetryButton", [this] { ClickRetryBtn(); });
    screens::OnClick(objResultUI, "RankButton", [this] { ClickRankBtn(); });
    screens::OnClick(objResultUI, "ShareButton", [this] { ClickShareBtn(); });
}

bool ResultUIManager::IsShown() const { return screens::IsShown(objResultUI); }
bool ResultUIManager::IsCelebrating() const { return screens::IsShown(objCongratulation); }
void ResultUIManager::HideRoot() { screens::Show(objResultUI, false); }

// Call once per finished run: each call raises the play and game over counters and saves the run's
// items again. The other screens are hidden before the board appears, and the dimming layer goes
// up behind it.
void ResultUIManager::Initialize() {
    UIManager* ui = UIManager::Instance();
    ui->SetNowState(UIManager::eUIState_Result);
    LoadingUIManager::Instance()->HideRoot();
    ContinueUIManager::Instance()->HideRoot();
    TitleUIManager::Instance()->HideTitleUI();
    TitleUIManager::Instance()->ShowCommonTitle(false);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    ui->ShowBlackBG(PlayUIManager::Instance()->BlackUI(), true, screens::kDimAlpha);

    // The celebration may still be active from an earlier run, so it is hidden first;
    // ShowConEffect brings it back only when this run earns it.
    screens::Show(objCongratulation, false);
    screens::Show(objResultUI, true);
    // Update raises the alpha from 0 through FadeInPanel, so the board fades in each time it
    // opens.
    if (auto* panel = objResultUI->GetComponent<platform::Panel>()) panel->alpha = 0;

    GamePlayManager* gm = GamePlayManager::Instance();
    DataManager* data = DataManager::Instance();
    // Read before SaveAdventureHighScore below, so the comparison uses the best from before this
    // run. Without a DataManager it is 0.
    const int64_t oldBest = data ? data->nAdventureHighScore : 0;
    if (data) data->AddCoin(0, true);
    screens::SetText(screens::LabelAt(objResultUI, "Board/Stage"), Format(screens::Text(ConstStringEnum::UI_StageFormat), gm->nGameStage()));
    const int64_t score = gm->nNowScore();
    screens::SetText(screens::LabelAt(objResultUI, "Board/Score"), score == 0 ? std::string("0") : Format("{0:n0}", score));
    if (GameInstance* registry = GameInstance::TryInstance(); registry && gm->PlaneSpec())
        if (auto* plane = screens::SpriteAt(objResultUI, "Board/ResultPlane/Plane"))
            plane->spriteName = registry->customizeSpecPlaneManager().FindSpriteById(gm->PlaneSpec()->UniqueID);

    int64_t best = oldBest;
    SoundManager* sound = SoundManager::Instance();
    // Equalling the best counts as a new best: with 500 stored, 499 takes this branch, while 500
    // and 501 are saved, reported and celebrated.
    if (score < oldBest) {
        sound->PlaySFX(SoundManager::eSFX_Result);
    } else {
        if (data) data->SaveAdventureHighScore(score);
        sound->PlaySFX(SoundManager::eSFX_ResultBest);
        SocialManager::ReportScore(score, ServicesRun{gm->nGameStage(), gm->nPlayFrames()});
        ShowConEffect();
        best = score;
    }
    screens::SetText(screens::LabelAt(objResultUI, "Board/BestScore"), Format("{0:n0}", best));
    if (data) {
        data->SaveAdvPlayCounter(1);
        TodayPlayData& today = data->GetTodayPlayData();
        // Raised before the event is sent, so the reported number includes this game over: the
        // third one of the day sends 3.
        today.IncreaseGameOverCount();
        AnalyticsManager::SendGameOver(today.nAdvGameOverCount());
        data->SaveItemCount(gm->nGetItemCounter());
    }
    // The coin total (not the run's coins) and the stage reached.
    if (const UserDataManager* user = UserDataManager::Instance())
        AchievementManager::UpdateAccumulatedCoinAchievement(user->GetUserData().CoinAmount);
    AchievementManager::UpdateBestStageAchievement(gm->nGameStage());
    Log::Notice("[ResultUIManager] Initialize stage {0} score {1} best {2}", gm->nGameStage(), score, best);
}

// While the celebration is shown, replays all the bursts each time the last one stops, so it loops
// until the screen is hidden. If the last burst's object or component is missing, nothing is
// replayed. The fade runs every frame too, and has no effect once the alpha reaches 1.
void ResultUIManager::Update() {
    if (!IsShown()) return;
    if (IsCelebrating()) {
        auto* last = screens::Child(objResultUI, kBursts[5]);
        auto* burst = last ? last->GetComponent<platform::ParticleBurst>() : nullptr;
        if (burst && !burst->IsPlaying()) ShowConEffect();
    }
    screens::FadeInPanel(objResultUI);
}

// Runs once from Initialize for a new best and again from Update for each loop. A burst missing
// from the scene is skipped and the others still play.
void ResultUIManager::ShowConEffect() {
    screens::SetText(screens::LabelAt(objCongratulation, "Label"), screens::Text(ConstStringEnum::UI_Result_NewBest));
    screens::Show(objCongratulation, true);
    for (const char* path : kBursts)
        if (platform::GameObject* object = screens::Child(objResultUI, path))
            if (auto* burst = object->GetComponent<platform::ParticleBurst>()) burst->Play();
}

// Ignored unless the result is the current UI state. The blocks of the finished run are cleared
// here, before the title takes over.
void ResultUIManager::ClickHomeBtn() {
    if (UIManager::Instance()->NowState() != UIManager::eUIState_Result) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Result);
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Title);
    GamePlayManager::Instance()->ClearAllBlock();
    HideRoot();
    TitleUIManager::Instance()->Initialize();
}

// Has the same state check as ClickHomeBtn. The retry count is raised before it is sent, so the
// event includes this retry. Here the blocks are cleared last, after GameStart and the play
// screen's Initialize.
void ResultUIManager::ClickRetryBtn() {
    if (UIManager::Instance()->NowState() != UIManager::eUIState_Result) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Result);
    if (DataManager* data = DataManager::Instance()) {
        TodayPlayData& today = data->GetTodayPlayData();
        today.IncreaseGameRetryCount();
        AnalyticsManager::SendRetry(today.nAdvGameRetryCount());
    }
    HideRoot();
    GamePlayManager* gm = GamePlayManager::Instance();
    gm->GameStart();
    PlayUIManager::Instance()->Initialize();
    gm->ClearAllBlock();
}

// Does not check or leave the result state, so the board stays up behind the leaderboard.
void ResultUIManager::ClickRankBtn() {
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Leaderboard_Result);
    SocialManager::ShowLeaderboardUI();
}

void ResultUIManager::ClickShareBtn() {
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Share);
    const GamePlayManager* gm = GamePlayManager::Instance();
    const int64_t score = gm->nNowScore();
    // The score fills the translated sentence, and the share link follows on a line of its own.
    const std::string text = Format(screens::Text(ConstStringEnum::UI_Result_Share), score) +
                             Format("\n{0}\n", DeploymentSettings::Current().shareLink);
    SharePicture picture;
    picture.stageText = Format(screens::Text(ConstStringEnum::UI_StageFormat), gm->nGameStage());
    picture.score = score;
    if (GameInstance* registry = GameInstance::TryInstance(); registry && gm->PlaneSpec()) {
        const std::string sprite = registry->customizeSpecPlaneManager().FindSpriteById(gm->PlaneSpec()->UniqueID);
        // The folder is added only to a name that was found; otherwise planeSprite keeps its
        // default instead of becoming a bare "sprites/".
        if (!sprite.empty()) picture.planeSprite = "sprites/" + sprite;
    }
    const ShareOutcome outcome = ShareManager::ShareImageAndText(picture, "Sky Volley", text);
    // The player is told where the picture went, or that it could not be written; the game goes on.
    NoticeUIManager* notice = NoticeUIManager::Instance();
    if (outcome.saved) {
        // Initialize receives only the text's key, so SetMessageText must come after it to put in
        // the same text with the file path filled in. The failure branch works the same way with
        // the folder.
        notice->Initialize(ConstStringEnum::UI_Notice_Share_Saved, 1, ConstStringEnum::UI_Notice_Title);
        notice->SetMessageText(Format(screens::Text(ConstStringEnum::UI_Notice_Share_Saved), outcome.file.string()));
    } else {
        notice->Initialize(ConstStringEnum::UI_Notice_Share_Failed, 1, ConstStringEnum::UI_Notice_Title);
        // A dash takes the folder's place when none is known, so the message has no gap.
        const std::string where = outcome.folder.empty() ? std::string("-") : outcome.folder.string();
        notice->SetMessageText(Format(screens::Text(ConstStringEnum::UI_Notice_Share_Failed), where));
    }
    Log::Notice("[ResultUIManager] share {0}: {1}", score, outcome.saved ? outcome.file.string() : outcome.error);
}
