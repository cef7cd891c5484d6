/*
 * Turns new statistic values into achievement unlocks and keeps a cached copy of the player's list
 * from the game services. An update first unlocks reached rows by comparing them with the cached
 * list, then asks for a reload so the cache catches up. The answer arrives in a callback that
 * swaps in the new list and its completed count, and starts one more load if an update came
 * meanwhile. The file-level variables carry the state between these steps without a lock, so calls
 * and answers must come on one thread.
 */
#include "services/AchievementManager.h"

#include <algorithm>

#include "base/Log.h"
#include "base/Singleton.h"
#include "data/AchievementSpecManager.h"
#include "net/DeploymentSettings.h"
#include "platform/Engine.h"
#include "registry/GameInstance.h"
#include "services/SocialManager.h"

namespace {
// Never holds an empty vector: OnAchievementsLoaded keeps the old value when an answer is missing
// or empty.
std::optional<std::vector<ServicesAchievement>> g_list;
int32_t g_achievedCount = 0;
// True from the moment a load is scheduled, the one-second wait included, until its answer arrives
// or LoadAchievements gives up.
bool g_updating = false;
// Bumped by Reset: a load asked for before it answers into nothing.
uint64_t g_generation = 0;
// An update came while a load was under way: that load left before the update's unlocks, so one more
// follows it.
bool g_reloadWanted = false;

// Owns the one-second wait before the first load after a sign-in (a timed task needs a scene object).
class AchievementTimer final : public Singleton<AchievementTimer> {};
}  // namespace

const std::optional<std::vector<ServicesAchievement>>& AchievementManager::currentAchievementList() { return g_list; }
int32_t AchievementManager::CurrentAchievedCount() { return g_achievedCount; }
bool AchievementManager::isUpdatingAchievements() { return g_updating; }

std::string AchievementManager::AchievementId(const AchievementSpec& row) {
    if (row.GoogleAchievementID.empty()) return {};
    return DeploymentSettings::Current().GameServicesId(row.GoogleAchievementID);
}

void AchievementManager::Reset() {
    // A load asked for under generation 4 finds 5 when it answers and returns before it touches
    // the flags cleared below.
    ++g_generation;
    g_list.reset();
    g_achievedCount = 0;
    g_updating = false;
    g_reloadWanted = false;
    // The name must match the one given to Invoke in UpdateCurrentAchievementStatus, or the
    // waiting load would still run.
    if (AchievementTimer* timer = AchievementTimer::Existing()) timer->CancelInvoke("LoadAchievements");
}

// Unlocks are judged against the list as it stood before this update. Without a registry there are
// no rows to judge, but the reload is still asked for.
void AchievementManager::Update(AchievementType type, int64_t value) {
    const GameInstance* registry = GameInstance::TryInstance();
    if (registry) ReportAchievements(registry->achievementSpecManager().FindSpecsByAchievementType(type), value);
    UpdateCurrentAchievementStatus(false);
}

void AchievementManager::UpdatePlayCountAchievement(int32_t totalRuns) { Update(AchievementType::AdventurePlayCount, totalRuns); }
void AchievementManager::UpdateBestStageAchievement(int32_t stage) { Update(AchievementType::AdventureStage, stage); }
void AchievementManager::UpdateBestScoreAchievement(int64_t bestScore) { Update(AchievementType::AdventureBestScore, bestScore); }
void AchievementManager::UpdateFeverCountAchievement(int32_t totalFevers) { Update(AchievementType::FeverTimeCount, totalFevers); }
void AchievementManager::UpdateAccumulatedItemAchievement(int32_t items) { Update(AchievementType::ItemCollectCount, items); }
void AchievementManager::UpdateAccumulatedCoinAchievement(int64_t coins) { Update(AchievementType::CoinCollectCount, coins); }
void AchievementManager::UpdatePlaneCountAchievement(int32_t planesOwned) { Update(AchievementType::PlaneUnlockCount, planesOwned); }
void AchievementManager::UpdateBulletCountAchievement(int32_t bulletsOwned) { Update(AchievementType::BulletUnlockCount, bulletsOwned); }
void AchievementManager::UpdateBoosterUpgradeAchievement(int32_t totalUpgrades) {
    Update(AchievementType::BoosterUpgradeCount, totalUpgrades);
}

void AchievementManager::ReportAchievements(const SpecList<AchievementSpec>& rows, int64_t value) {
    for (const auto& row : rows) {
        // The threshold is tested before the id, so a row without an id ends the loop only once
        // its own threshold is reached. With value 50, thresholds 10 and 50 pass and 100 is
        // skipped.
        if (!row || row->ConditionValue > value) continue;
        const std::string id = AchievementId(*row);
        // Rows without an id close their kind: the ones after it are not looked at.
        if (id.empty()) break;
        // Before the first list nothing is known to be due; the next update after the load unlocks it.
        if (!g_list) continue;
        const auto found = std::find_if(g_list->begin(), g_list->end(), [&id](const ServicesAchievement& a) { return a.id == id; });
        // An id absent from the list counts as not completed. The cached entry is not changed
        // here, so the same id can be sent again until a reload shows it completed.
        if (found == g_list->end() || !found->completed) SocialManager::UnlockAchievement(id);
    }
}

void AchievementManager::UpdateCurrentAchievementStatus(bool afterAuthenticate) {
    if (!SocialManager::IsConnected()) return;
    if (g_updating) {
        // A flag, not a count: several updates during one load lead to a single follow-up.
        if (!afterAuthenticate) g_reloadWanted = true;
        return;
    }
    // Set before either path below. Requests made during the timer's wait must see a load under
    // way, and LoadAchievements may clear the flag before it returns.
    g_updating = true;
    if (afterAuthenticate && platform::Engine::TryCurrent()) {
        if (AchievementTimer* timer = AchievementTimer::Instance()) {
            timer->Invoke("LoadAchievements", 1.0, [] { LoadAchievements(); });
            return;
        }
    }
    LoadAchievements();
}

void AchievementManager::LoadAchievements() {
    GameServices* platform = SocialManager::Platform();
    // Checked again because the connection can drop during the one-second wait. Clearing the flag
    // lets a later update try again.
    if (!platform || !SocialManager::IsConnected()) {
        g_updating = false;
        return;
    }
    const uint64_t generation = g_generation;
    platform->LoadAchievements([generation](std::optional<std::vector<ServicesAchievement>> list) {
        OnAchievementsLoaded(generation, std::move(list));
    });
}

void AchievementManager::OnAchievementsLoaded(uint64_t generation, std::optional<std::vector<ServicesAchievement>> list) {
    if (generation != g_generation) return;
    // Taken and cleared before the follow-up starts, so one request causes one extra load and not
    // an endless chain.
    const bool again = g_reloadWanted;
    g_reloadWanted = false;
    if (!list || list->empty()) {
        g_updating = false;
        if (again) UpdateCurrentAchievementStatus(false);
        return;
    }
    // Counted before the move below hands the vector over to g_list.
    g_achievedCount = static_cast<int32_t>(std::count_if(list->begin(), list->end(), [](const ServicesAchievement& a) { return a.completed; }));
    g_list = std::move(list);
    Log::Notice("Total achievements : {0}", g_list->size());
    Log::Notice("Completed achievements : {0}", g_achievedCount);
    // Must be cleared before the follow-up, which would otherwise see a load under way and only
    // raise g_reloadWanted again.
    g_updating = false;
    if (again) UpdateCurrentAchievementStatus(false);
}
