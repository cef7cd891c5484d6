/*
 * Runs one play session: stages, score, item effects, fever and what follows a crash. GameStart
 * resets the run and GameCreate places the first pattern; after that CreateStageBlock keeps the
 * run going by scheduling itself or the next stage with Invoke. Fever and game over cut that chain
 * with CancelInvoke, so whatever ends them has to start it again. The flags bIsPlaying_ and
 * bIsFever_ steer nearly every step, and their order against the cancel, destroy and create calls
 * matters. Blocks and items come from ObjectPoolManager and are stamped with the run's line and
 * stage numbers.
 */
#include "gameplay/GamePlayManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "base/Format.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "base/RandomGenerator.h"
#include "data/PatternReader.h"
#include "data/records/BoosterSpec.h"
#include "data/records/CustomizeSpecPlane.h"
#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "data/records/StageSpecItem.h"
#include "gameplay/BlockTypeChecker.h"
#include "gameplay/BombBlock.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/ItemBlock.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayPlane.h"
#include "gameplay/PlayScreen.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "presentation/BGUIManager.h"
#include "presentation/SoundManager.h"
#include "registry/RunData.h"

void RegisterPlayLayers() {
    namespace L = playlayer;
    platform::Physics::SetLayerName(L::Block, "Block");
    platform::Physics::SetLayerName(L::Bullet, "Bullet");
    platform::Physics::SetLayerName(L::Plane, "Plane");
    platform::Physics::SetLayerName(L::Magnet, "Magnet");
    platform::Physics::SetLayerName(L::Item, "Item");
    platform::Physics::SetLayerName(L::Blast, "Blast");
    const int layers[] = {L::Block, L::Bullet, L::Plane, L::Magnet, L::Item, L::Blast};
    // Clears every pair first, so the five pairs enabled below are the only ones among these
    // layers that meet.
    for (int a : layers)
        for (int b : layers) platform::Physics::SetLayersMeet(a, b, false);
    platform::Physics::SetLayersMeet(L::Block, L::Bullet, true);
    platform::Physics::SetLayersMeet(L::Block, L::Plane, true);
    platform::Physics::SetLayersMeet(L::Item, L::Plane, true);
    platform::Physics::SetLayersMeet(L::Item, L::Magnet, true);
    platform::Physics::SetLayersMeet(L::Blast, L::Plane, true);
}

namespace {
constexpr float kMusicFadeSeconds = 0.5f;

// The whole-number reward of an item row, with the fraction cut off; an item without a row is
// worth 0.
int ItemRewardInt(int itemId) {
    const StageSpecItem* item = rundata::Item(itemId);
    return item ? static_cast<int>(item->RewardValue) : 0;
}

bool ListsMap(const Patterns& p, int32_t mapId) {
    return std::find(p.TargetMapId.begin(), p.TargetMapId.end(), mapId) != p.TargetMapId.end();
}
}  // namespace

float GamePlayManager::FieldHeight() const {
    // Without a play screen (nothing built yet) the field has the 9:16 screen's height.
    return playScreen_ ? playScreen_->FieldHeight() : 1820.0f;
}

// Before the first CreateStage the stage number is 0, which is read as stage 1.
const StageSpec* GamePlayManager::CurrentStageSpec() const { return &rundata::Stage(std::max(nGameStage_, 1)); }

void GamePlayManager::Initialize() {
    RegisterPlayLayers();
    bIsPlaying_ = false;
    bIsFever_ = bIsSuperPower_ = bIsReviving_ = false;
    nGameStage_ = 0;
    nNowScore_ = 0;
    nPlayFrames_ = 0;
    nNowFever_ = 0;
    bIsWhiteFade_ = false;
    // Room for every pattern at once, so the filter in CreateStageBlock cannot make the list grow
    // during play.
    PatternsList_.reserve(rundata::AllPatterns().size());
    if (playScreen_) playScreen_->CreatePlane(DataManager::Instance()->nSelectPlaneId);
    ObjectPoolManager::Instance()->Initialize();
}

void GamePlayManager::GameStart() {
    DataManager* data = DataManager::Instance();
    PlaneSpec_ = rundata::Plane(data->nSelectPlaneId);
    // Checked before any run state changes, since the lines below read the plane row without a
    // test.
    if (!PlaneSpec_) throw GameError(Format("[GamePlayManager] no plane row for id {0}", data->nSelectPlaneId));
    nPlaneBulletPower_ = PlaneSpec_->ShootingPower;

    // Drops timed calls left from an earlier run, which would otherwise place patterns into this
    // one.
    CancelInvoke();
    bIsPlaying_ = true;
    bIsReviving_ = false;
    // A run left during fever must not start in fever.
    bIsFever_ = bIsSuperPower_ = false;
    nGameStage_ = 0;
    nNowScore_ = 0;
    nNowFever_ = 0;
    nShieldCount_ = 0;
    nMultiShotCount_ = 0;
    fPowerUp_ = 0;
    fBulletSpeed_ = PlaneSpec_->ShootingSpeed;
    nTypeLine_ = 0;
    nStageBGMCounter_ = 0;
    nContinueCounter_ = PlayConstants::ContinueCount;
    extraLifeUsed_ = extraContinueUsed_ = false;
    nFeverStarts_ = 0;
    nCoinsGained_ = 0;
    // Patterns are drawn for map 101 first, so the background must show it too.
    nStageBG_ = nBeforeStageBG_ = PlayConstants::FirstMapId;
    BGUIManager::Instance()->Initialize();

    PlayBGM();
    fTimeScale_ = 1;
    nGetItemCounter_ = 0;
    SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_StageStart,
                                             SoundManager::Instance()->GetSFXAudioClip(PlaneSpec_->StartSound));
    if (playScreen_) playScreen_->InitializePlane(data->nSelectPlaneId);
    data->SaveLocalData();
    ShowLevels();
}

void GamePlayManager::GameCreate() {
    // The background comes first because CreateBG recognises a new run by stage number 0, and
    // CreateStage raises that number.
    CreateBG();
    CreateStage();
}

void GamePlayManager::CreateBG() {
    if (nGameStage_ == 0) {
        nStageBG_ = nBeforeStageBG_ = PlayConstants::FirstMapId;
        return;
    }
    // The upper bound is exclusive, so the draw is 1 to MapCount; with a first map of 101, a draw
    // of 3 gives map 103.
    nStageBG_ = PlayConstants::FirstMapId - 1 + rundata::Random().Range(1, PlayConstants::MapCount + 1);
    // The same map drawn twice in a row keeps the present background without setting it again.
    if (nStageBG_ == nBeforeStageBG_) return;
    nBeforeStageBG_ = nStageBG_;
    BGUIManager::Instance()->SetGameBG(nStageBG_);
}

void GamePlayManager::CreateStage() {
    if (!bIsPlaying_) return;
    nGameStage_ += 1;
    if (playScreen_) playScreen_->SetStageText(nGameStage_);
    const StageSpec& stage = rundata::Stage(nGameStage_);
    nStagePatternCounter_ = stage.PatternCount;
    nStagePatternInterval_ = stage.PatternInterval;
    CreateStageBlock();
    // Reports the stage just finished, not the one starting: entering stage 2 sends
    // "StageClear_Adventure_001" and entering stage 101 sends the one for 100. Later stages send
    // nothing.
    if (nGameStage_ >= 2 && nGameStage_ <= 101) {
        const size_t n = FormatInto(eventBuffer_, "StageClear_Adventure_{0:D3}", {nGameStage_ - 1});
        // The text lies in a reused buffer, so a sink that keeps it past the call must copy it.
        if (eventSink_) eventSink_(std::string_view(eventBuffer_, n));
    }
}

// Waits until the last pattern has run through, then changes the map, and starts the stage
// StageInterval seconds later. With 3 s and an interval of 2 s, the map changes at 3 s and the
// stage begins at 5 s, so its patterns are picked for the new map.
void GamePlayManager::NextStage(float fInterval) {
    Invoke("CreateBG", fInterval, [this] { CreateBG(); });
    Invoke("CreateStage", CurrentStageSpec()->StageInterval + fInterval, [this] { CreateStage(); });
}

void GamePlayManager::CreateStageBlock() {
    // Counts down during fever too, so the first pattern after a fever can already be the stage's
    // last.
    nStagePatternCounter_ -= 1;
    const StageSpec& stage = *CurrentStageSpec();
    const float lifeRatio = rundata::LifeRatio(nGameStage_);

    // Candidates, filtered into the reused list so that placing a pattern does not allocate.
    PatternsList_.clear();
    for (const Patterns& p : rundata::AllPatterns()) {
        if (bIsFever_) {
            // Fever takes any pattern listed for the fever map and ignores the stage's level
            // range.
            if (ListsMap(p, PlayConstants::FeverMapId)) PatternsList_.push_back(&p);
        } else if (ListsMap(p, nStageBG_) && p.nLevel >= stage.PatternLevelMin && p.nLevel <= stage.PatternLevelMax) {
            PatternsList_.push_back(&p);
        }
    }

    // Stands for the empty line when no pattern was found, so the next call is still delayed by at
    // least that line.
    int32_t lineCount = 1;
    if (PatternsList_.empty()) {
        // A data error the shipped patterns never make; keep the run going with an empty line.
        Log::Error("[GamePlayManager] no pattern for map {0}, levels {1} to {2}, fever {3}", nStageBG_,
                   stage.PatternLevelMin, stage.PatternLevelMax, bIsFever_);
    } else {
        // The upper bound is exclusive, so each index is valid; an empty list was handled above.
        const int index = rundata::Random().Range(0, static_cast<int>(PatternsList_.size()));
        const Patterns& pattern = *PatternsList_[static_cast<size_t>(index)];
        // A pattern without a time scale would freeze the game; it plays at normal speed.
        if (pattern.fTimeScale <= 0)
            Log::Warning("[GamePlayManager] pattern {0} has no time scale; it plays at 1", pattern.fileName);
        fTimeScale_ = pattern.fTimeScale > 0 ? pattern.fTimeScale : 1.0f;
        platform::Time::SetTimeScale(fTimeScale_);
        for (size_t L = 0; L < pattern.Line.size(); ++L) {
            for (const BlockData& entry : pattern.Line[L].Block)
                PlaceBlock(entry, static_cast<int32_t>(L), stage, lifeRatio);
            // Counts lines over the whole run while L starts at 0 in each pattern. Two patterns on
            // screen together therefore never share a line number, which DestroyBlocksInLine
            // depends on.
            nTypeLine_ += 1;
        }
        lineCount = static_cast<int32_t>(pattern.Line.size());
    }

    // Without this, a run that has stopped would go on scheduling patterns.
    if (!bIsPlaying_) return;
    // The time to the next pattern is its length in lines divided by the speed in lines per
    // second: 10 lines and an interval of 2 at speed 4 give 3 s.
    const float lines = static_cast<float>(nStagePatternInterval_ + lineCount);
    if (bIsFever_) {
        // Fever patterns follow one another at the fever speed and do not end the stage, whatever
        // the counter says; FeverEnd breaks this chain.
        Invoke("CreateStageBlock", lines / PlayConstants::FeverBlockSpeed, [this] { CreateStageBlock(); });
    } else if (nStagePatternCounter_ <= 0) {
        NextStage(lines / stage.DefaultBlockSpeed);
    } else {
        Invoke("CreateStageBlock", lines / stage.DefaultBlockSpeed, [this] { CreateStageBlock(); });
    }
}

// Takes the right kind of object from its pool, activates, names and initializes it, then stamps
// its tag. Entries of an unknown type or block id place nothing.
void GamePlayManager::PlaceBlock(const BlockData& entry, int32_t line, const StageSpec& stage, float lifeRatio) {
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    platform::GameObject* layer = playScreen_ ? playScreen_->PlayLayer() : nullptr;
    BlockTypeChecker* checker = nullptr;
    if (entry.nType == 1) {
        ItemBlock* item = pools->GetItemBlockFromPool(layer);
        item->gameObject().SetActive(true);
        FormatInto(nameBuffer_, "ItemBlock_{0}_{1}_{2}", {nGameStage_, line, entry.nSlot});
        item->gameObject().SetName(nameBuffer_);
        item->Initialize(entry, line);
        checker = &item->Checker;
    } else if (entry.nType == 0) {
        // These two ids leave their place empty; leaving before the table lookup avoids a warning
        // for them.
        if (entry.nId == 7 || entry.nId == 8) return;
        const StageSpecBlock* blockSpec = rundata::Block(entry.nId);
        if (!blockSpec) {
            Log::Warning("[GamePlayManager] pattern names block id {0}, which the block table lacks", entry.nId);
            return;
        }
        if (entry.nId == BombBlock::BlockId) {
            BombBlock* bomb = pools->GetBombBlockFromPool(layer);
            bomb->gameObject().SetActive(true);
            // The "BombBlock" prefix is more than a label: Bullet::OnContact looks for it. The
            // same holds for "PlayBlock" below.
            FormatInto(nameBuffer_, "BombBlock_{0}_{1}_{2}", {nGameStage_, line, entry.nSlot});
            bomb->gameObject().SetName(nameBuffer_);
            bomb->Initialize(entry, line);
            checker = &bomb->Checker;
        } else {
            PlayBlock* block = pools->GetPlayBlockFromPool(layer);
            block->gameObject().SetActive(true);
            FormatInto(nameBuffer_, "PlayBlock_{0}_{1}_{2}", {nGameStage_, line, entry.nSlot});
            block->gameObject().SetName(nameBuffer_);
            block->Initialize(entry, line, stage, *blockSpec, lifeRatio);
            checker = &block->Checker;
        }
    } else {
        return;
    }
    // The tag carries the run-wide line number, while the object name and Initialize use the line
    // within the pattern.
    checker->nLine = nTypeLine_;
    checker->nSlot = entry.nSlot;
    checker->nBlockType = entry.nId;
    checker->nBlock = entry.nType;
    checker->nStage = nGameStage_;
}

void GamePlayManager::PlayBGM() {
    // The stage channel is faded out during fever; the fever's end brings it back.
    if (bIsFever_) return;
    const auto& list = DataManager::Instance()->SelectBGMList;
    if (list.empty()) return;
    // The selected list can be shorter than it was at the last call, so an index out of range
    // starts over at 0.
    if (nStageBGMCounter_ < 0 || nStageBGMCounter_ >= static_cast<int32_t>(list.size())) nStageBGMCounter_ = 0;
    const std::string_view track = rundata::BGMPath(list[static_cast<size_t>(nStageBGMCounter_)]);
    SoundManager* sound = SoundManager::Instance();
    FormatInto(nameBuffer_, "BGM/{0}", {track});
    auto clip = sound->LoadBGMClip(nameBuffer_);
    // From the title music the stage track fades in as the title fades out; otherwise it starts at
    // once in volume, after a fixed delay.
    if (sound->bIsBGMPlaying(SoundManager::eBGM_Title)) {
        sound->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_FadeOut, kMusicFadeSeconds);
        sound->PlayBGM(SoundManager::eBGM_Stage, clip, 0.0f, SoundManager::eSoundOption_FadeIn, kMusicFadeSeconds);
    } else {
        sound->PlayBGM(SoundManager::eBGM_Stage, clip, PlayConstants::BgmDelaySeconds,
                       SoundManager::eSoundOption_None, 0.0f);
    }
    // Each call moves on one track: with three tracks the order is 0, 1, 2, 0.
    nStageBGMCounter_ = (nStageBGMCounter_ + 1) % static_cast<int32_t>(list.size());
}

void GamePlayManager::ScoreUp(int64_t nScore) {
    if (!bIsPlaying_) return;
    // The test subtracts instead of adding, because the sum itself could overflow; a score that
    // would pass the limit stops there.
    nNowScore_ = nScore > 0 && nNowScore_ > std::numeric_limits<int64_t>::max() - nScore
                    ? std::numeric_limits<int64_t>::max()
                    : nNowScore_ + nScore;
    if (playScreen_) playScreen_->SetNowScore(nNowScore_);
}

int64_t GamePlayManager::ScoreUpByRatio(float ratio) {
    // A ratio of zero gives nothing, even when the booster has a bonus.
    if (ratio == 0.0f) return 0;
    const BoosterManager* boosters = BoosterManager::Instance();
    const double bonusRatio =
        boosters && boosters->IsInitialized() ? boosters->GetBoosterValue(BoosterEffectType::ItemScoreBonus) : 0.0;
    // Ratios are designers' decimals (0.01); read through a float they fall a hair short, which
    // would cost a point on every pick-up, so they are taken back to seven decimals first.
    const auto decimal = [](double v) { return std::round(v * 1e7) / 1e7; };
    const double total = decimal(static_cast<double>(ratio)) + decimal(bonusRatio);
    // 64-bit: long runs pass the 32-bit range. The bonus compounds, so a very long run could pass even
    // that: the score stops at the largest number instead of wrapping to a negative one.
    const double wanted = std::trunc(static_cast<double>(nNowScore_) * total);
    const double room = static_cast<double>(std::numeric_limits<int64_t>::max() - std::max<int64_t>(nNowScore_, 0));
    // The comparison with the room left comes before the cast, since casting a double too large
    // for 64 bits is undefined. A negative result counts as 0.
    const int64_t bonus = wanted <= 0 ? 0
                          : wanted >= room ? std::numeric_limits<int64_t>::max() - std::max<int64_t>(nNowScore_, 0)
                                           : static_cast<int64_t>(wanted);
    if (bIsPlaying_) {
        nNowScore_ += bonus;
        if (playScreen_) playScreen_->SetNowScore(nNowScore_);
    }
    // Returned even when the run has stopped and the score was left as it was.
    return bonus;
}

int32_t GamePlayManager::CoinUP(int32_t value) {
    // The plane's bonus is added before doubling: a value of 5 with a bonus of 3 gives 16 coins.
    const int32_t coins = (value + (PlaneSpec_ ? PlaneSpec_->CoinBonus : 0)) * 2;
    DataManager::Instance()->AddCoin(coins, false);
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_Coin);
    nCoinsGained_ += coins;
    return coins;
}

void GamePlayManager::ShowLevels() {
    if (playScreen_) playScreen_->ShowPowerAndSpeedLevel(fPowerUp_, fBulletSpeed_);
}

void GamePlayManager::PowerUP(float value) {
    // Power adds up over the run without a cap here; the plane's ratio scales each item, and
    // without a plane row it counts as 1.
    fPowerUp_ += (PlaneSpec_ ? PlaneSpec_->PowerUpRatio : 1.0f) * value;
    nGetItemCounter_ += 1;
    ShowLevels();
}

bool GamePlayManager::SpeedUP(float value) {
    // A smaller value means faster shooting, so the minimum is the best level. True tells the
    // caller that nothing was left to gain, and the item is not counted.
    if (fBulletSpeed_ <= PlayConstants::ShootingSpeedMin) return true;
    fBulletSpeed_ = std::max(fBulletSpeed_ - (PlaneSpec_ ? PlaneSpec_->SpeedUpRatio : 1.0f) * value,
                            PlayConstants::ShootingSpeedMin);
    nGetItemCounter_ += 1;
    ShowLevels();
    return false;
}

bool GamePlayManager::MultiShot() {
    // The count stays at ShootingLineMax - 1 or less, as the first line needs no item. True means
    // it was already full.
    if (nMultiShotCount_ > PlayConstants::ShootingLineMax - 2) return true;
    nMultiShotCount_ = std::min(nMultiShotCount_ + ItemRewardInt(ItemBlock::MultiShot), PlayConstants::ShootingLineMax - 1);
    nGetItemCounter_ += 1;
    return false;
}

bool GamePlayManager::ShieldUp(bool isPlaneBonus) {
    if (nShieldCount_ >= PlayConstants::ShieldMax) return true;
    nShieldCount_ += ItemRewardInt(ItemBlock::Shield);
    // A shield that comes with the plane is not an item picked up, so it stays out of the item
    // count.
    if (!isPlaneBonus) nGetItemCounter_ += 1;
    if (playScreen_ && playScreen_->CurrentPlane()) playScreen_->CurrentPlane()->ShieldUp();
    return false;
}

void GamePlayManager::ShieldDown() {
    // There is no floor at zero, so call this only while a shield is held.
    nShieldCount_ -= 1;
    if (playScreen_ && playScreen_->CurrentPlane()) playScreen_->CurrentPlane()->ShieldDown();
}

void GamePlayManager::FeverUp() {
    nGetItemCounter_ += 1;
    nNowFever_ += ItemRewardInt(ItemBlock::Fever);
    // An item worth more than one point must still fill the gauge: start at or past the top.
    if (nNowFever_ > PlayConstants::FeverGaugeMax) nNowFever_ = PlayConstants::FeverGaugeMax;
    if (playScreen_) playScreen_->SetFeverGauge(nNowFever_);
    // Items taken during fever still move the gauge, but they cannot start a second fever on top
    // of the first.
    if (!bIsFever_ && nNowFever_ >= PlayConstants::FeverGaugeMax) StartFever();
}

void GamePlayManager::StartFever() {
    // The flag must be set before CreateStageBlock, which reads it to choose fever patterns and
    // the fever speed.
    bIsFever_ = bIsSuperPower_ = true;
    // Stops the stage's pending pattern or stage change. It has to come before the calls below, or
    // it would also cancel the new fever chain and its end.
    CancelInvoke();
    // Clears the field before the first fever pattern is placed; the other way round, the new
    // blocks would be destroyed too.
    DestroyAllBlock(true);
    CreateStageBlock();
    Invoke("FeverEnd", PlayConstants::FeverTimeMax, [this] { FeverEnd(); });

    SoundManager* sound = SoundManager::Instance();
    if (playScreen_) playScreen_->SetFeverEffect(true);
    sound->PlaySFX(SoundManager::eSFX_Fever);
    sound->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeOut, kMusicFadeSeconds);
    sound->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeIn, kMusicFadeSeconds);
    BGUIManager::Instance()->Fever();
    if (playScreen_) {
        playScreen_->FeverStart();
        if (PlayPlane* plane = playScreen_->CurrentPlane()) plane->FeverOn();
    }
    DataManager::Instance()->IncreaseFeverCount();
    nFeverStarts_ += 1;
}

void GamePlayManager::FeverEnd() {
    nNowFever_ = 0;
    SoundManager* sound = SoundManager::Instance();
    if (playScreen_) playScreen_->SetFeverEffect(false);
    sound->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeOut, kMusicFadeSeconds);
    sound->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeIn, kMusicFadeSeconds);
    BGUIManager::Instance()->FeverEnd();
    if (playScreen_) playScreen_->FeverEnd();
    if (playScreen_ && playScreen_->CurrentPlane()) playScreen_->CurrentPlane()->FeverOff();
    // Cleared before the next CreateStageBlock, so that it picks normal patterns again.
    bIsFever_ = bIsSuperPower_ = false;
    // Ends the chain of fever patterns, which would otherwise go on beside the one started below.
    CancelInvoke();
    DestroyAllBlock(true);
    // Resumes the same stage. If fever cut off a waiting stage change, the counter is already at
    // or below zero, so one more pattern is placed and NextStage is scheduled anew.
    Invoke("CreateStageBlock", PlayConstants::FeverEndMoveTime, [this] { CreateStageBlock(); });
}

// Ends fever's looks, music and flags when the run is interrupted. Unlike FeverEnd it neither
// cancels timers nor destroys blocks nor schedules a pattern; GameOver and Home cancel the timers
// before calling it. Outside fever it does nothing, so it can be called twice.
void GamePlayManager::CleanUpFever() {
    if (!bIsFever_) return;
    nNowFever_ = 0;
    if (playScreen_) {
        playScreen_->SetFeverGauge(0);
        playScreen_->SetFeverEffect(false);
        if (PlayPlane* plane = playScreen_->CurrentPlane()) plane->FeverOff();
    }
    BGUIManager::Instance()->FeverEnd();
    // As at the fever's end: the fever music fades out while the stage music comes back.
    SoundManager* sound = SoundManager::Instance();
    sound->FadeOutFever(kMusicFadeSeconds);
    sound->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeIn, kMusicFadeSeconds);
    bIsFever_ = bIsSuperPower_ = false;
}

namespace {
// Destroys the live play and bomb blocks that `pick` chooses (each snapshot ends before the next begins).
template <typename Pick>
void DestroyBlocksWhere(Pick pick, bool isFeverEnd) {
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    {
        // Destroying a block can change the set of live ones, so the loop walks a snapshot.
        auto blocks = pools->ActivatedPlayBlocks();
        for (PlayBlock* block : blocks)
            if (pick(*block)) block->DestroyBlock(true, isFeverEnd);
    }
    auto bombs = pools->ActivatedBombBlocks();
    // A bomb that left play after the snapshot was taken is ignored by its own IsLive check and
    // scores nothing.
    for (BombBlock* bomb : bombs)
        if (pick(*bomb)) bomb->DestroyBlock();
}
}  // namespace

void GamePlayManager::DestroyAllBlock(bool isFeverEnd) {
    DestroyBlocksWhere([](const Block&) { return true; }, isFeverEnd);
}

void GamePlayManager::DestroyBlocksInLine(int32_t nLine) {
    // Compares the run-wide number from the tag, not the line within a pattern.
    DestroyBlocksWhere([nLine](const Block& b) { return b.Checker.nLine == nLine; }, false);
}

void GamePlayManager::DestroyBlocksInSlot(int32_t nSlot) {
    DestroyBlocksWhere([nSlot](const Block& b) { return b.Checker.nSlot == nSlot; }, false);
}

// Sends everything back to the pools directly, without going through DestroyBlock and its score.
void GamePlayManager::ClearAllBlock() { ObjectPoolManager::Instance()->FreeEverything(); }

// Stops the run, then offers the first way on that applies: a free extra life, a regular continue,
// an extra continue by chance, and at last the result screen. Each branch returns, so one crash
// uses up one of them at most.
void GamePlayManager::GameOver() {
    bIsPlaying_ = false;
    // Pending patterns and a pending fever end must not fire while the player is being asked.
    CancelInvoke();
    fFadeAlpha_ = 1;
    bIsWhiteFade_ = true;
    if (playScreen_) playScreen_->SetWhiteOverlay(true, fFadeAlpha_);
    if (playScreen_) playScreen_->SetStageAndScoreEnabled(false);
    CleanUpFever();

    BoosterManager* boosters = BoosterManager::Instance();
    const auto dice = [boosters](BoosterEffectType type) {
        return boosters && boosters->IsInitialized() && boosters->DiceBooster(type);
    };
    // The flag is set when the chance succeeds, so a failed draw is tried again at the next crash,
    // while a success happens once per run.
    if (!extraLifeUsed_ && dice(BoosterEffectType::ExtraLifeChance)) {
        extraLifeUsed_ = true;
        GameReVive();
        if (playScreen_) {
            if (const BoosterSpec* spec = rundata::Booster(static_cast<int32_t>(BoosterEffectType::ExtraLifeChance)))
                playScreen_->ShowBoosterArea(*spec);
        }
        return;
    }
    if (nContinueCounter_ > 0) {
        nContinueCounter_ -= 1;
        if (playScreen_) playScreen_->OpenContinue(nGameStage_, nNowScore_, false);
        return;
    }
    // Drawn only after the regular continues are gone, so this chance is not spent while one is
    // left.
    if (!extraContinueUsed_ && dice(BoosterEffectType::ExtraContinueChance)) {
        extraContinueUsed_ = true;
        if (playScreen_) playScreen_->OpenContinue(nGameStage_, nNowScore_, true);
        return;
    }
    if (playScreen_) playScreen_->OpenResult();
}

// Brings the run back with score, stage and upgrades as they were, and empties the field. It
// schedules no pattern itself, and GameOver has cancelled the waiting ones.
void GamePlayManager::GameReVive() {
    bIsReviving_ = true;
    if (playScreen_) playScreen_->SetStageAndScoreEnabled(true);
    CleanUpFever();
    bIsPlaying_ = true;
    if (playScreen_) playScreen_->ReVive();
    ClearAllBlock();
}

void GamePlayManager::Home() {
    bIsPlaying_ = false;
    // Keeps a timed call from placing blocks or ending fever after the player has left.
    CancelInvoke();
    // Leaving during fever would otherwise leave the fever music, background and flags behind.
    CleanUpFever();
}

void GamePlayManager::Vibrate() {
    DataManager* data = DataManager::Instance();
    // The count below grows just for vibrations the player's setting allows.
    if (!data || !data->GetVibration()) return;
    nVibrations_ += 1;
    // A game controller with rumble shakes briefly, as a phone would.
    platform::Input::Rumble(kRumbleStrength, kRumbleMilliseconds);
}

void GamePlayManager::Update() {
    // Frames with no game time, such as during a pause, are not counted, and the count stops at
    // its largest value instead of overflowing.
    if (bIsPlaying_ && platform::Time::deltaTime() > 0 && nPlayFrames_ < INT32_MAX) ++nPlayFrames_;
    if (!bIsWhiteFade_) return;
    // The overlay goes from 1 to 0 in 1 / WhiteFadePerSecond seconds; a rate of 2 would take half
    // a second. It runs whether or not the run is playing, since GameOver starts it after stopping
    // play.
    fFadeAlpha_ -= PlayConstants::WhiteFadePerSecond * platform::Time::deltaTime();
    if (fFadeAlpha_ <= 0) {
        fFadeAlpha_ = 0;
        bIsWhiteFade_ = false;
        if (playScreen_) playScreen_->SetWhiteOverlay(false, 0);
    } else if (playScreen_) {
        playScreen_->SetWhiteOverlay(true, fFadeAlpha_);
    }
}
