#include "player/DataManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "base/Saturating.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/KeyValueStore.h"
#include "player/TimeManager.h"
#include "player/UserDataManager.h"
#include "registry/GameInstance.h"

namespace {

// Settings store.
constexpr const char* kSound = "Sound";
constexpr const char* kVibration = "Vibration";
constexpr const char* kLanguage = "Language";
constexpr const char* kPermissionCheck = "PermissionCheck";
constexpr const char* kGuestLogin = "GuestLogin";
constexpr const char* kServerReached = "ServerReached";
// Preference store.
constexpr const char* kUserData = "UserData";
constexpr const char* kSelectPlane = "SelectPlane";
constexpr const char* kSelectBullet = "SelectBullet";
constexpr const char* kAdventureHighScore = "AdventureHighScore";
constexpr const char* kGetItemCount = "GetItemCount";
constexpr const char* kAdvPlayCount = "AdvPlayCount";
constexpr const char* kSelectBGMList = "SelectBGMList";
constexpr const char* kFeverCount = "FeverCount";
constexpr const char* kBoosterUpgrade = "BoosterUpgrade";
constexpr const char* kGuestId = "GUEST_ID";
constexpr const char* kUnsyncedId = "UserDataUnsyncedID";
// What the server last confirmed of the record, written with the record in one transaction: the id
// and index of the server copy it grew from, and a hash of the "UserData" text these marks refer to.
constexpr const char* kSyncedId = "UserDataSyncedID";
constexpr const char* kSyncedIndex = "UserDataSyncedIndex";
constexpr const char* kRecordHash = "UserDataRecordHash";
// The record of another id with unconfirmed changes, kept while a login shows a different record.
constexpr const char* kStashedRecord = "UserDataUnsyncedOther";
constexpr const char* kStashedId = "UserDataUnsyncedOtherID";

// A lock held by another program usually goes within moments; only one that outlasts this many
// attempts in a row (about ten seconds of retries) is worth telling the player about.
constexpr int kLockedAttemptsBeforeNotice = 20;

constexpr int32_t kFirstBoosterType = 1;
constexpr int32_t kLastBoosterType = 6;

// The first 16 bytes of the SHA-256 of `input`, in hex.
std::string ShortHash(const std::string& input) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size && i < 16; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string DefaultDeviceIdentifier() {
    std::string machine;
    std::ifstream in("/etc/machine-id");
    std::getline(in, machine);
    if (machine.empty()) machine = "no-machine-id";
    return ShortHash(machine + ClientConstants::ProductCode);
}

// The record holds something a player gathered (the two default skins come with every record).
bool HoldsProgress(const UserData& record) {
    if (record.CoinAmount != 0 || record.RewardAdsCount != 0 || !record.BoosterStatus.empty()) return true;
    if (record.NextRewardAdsTime || OtherUserData(record.OtherdataBase64).HighScore > 0) return true;
    for (int32_t skin : record.SkinList)
        if (skin != ClientConstants::DefaultPlaneUniqueID && skin != ClientConstants::DefaultBulletUniqueID) return true;
    return false;
}

// A server copy no game ever uploaded to: the server made it just now for this id.
bool IsUntouchedServerCopy(const UserData& record) { return !record.LastPacketTime && !HoldsProgress(record); }

std::vector<int32_t> ParseIdList(const std::string& text) {
    std::vector<int32_t> ids;
    if (text.empty()) return ids;
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return ids;
    for (const nlohmann::json& id : list) {
        if (!id.is_number_integer()) return {};
        const int64_t v = id.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return {};
        ids.push_back(static_cast<int32_t>(v));
    }
    return ids;
}

void SortUnique(std::vector<int32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

DataManager::DataManager(UserDataManager& userData, ServerSync& server, Hooks hooks)
    : userData_(userData), server_(server), hooks_(std::move(hooks)) {
    replacedListener_ = userData_.AddReplacedListener([this] { OnRecordReplaced(); });
}

DataManager::~DataManager() {
    userData_.RemoveReplacedListener(replacedListener_);
}

void DataManager::SetSkinTables(const CustomizeSpecPlaneManager* planes, const CustomizeSpecBulletManager* bullets,
                                const CustomizeSpecBGMManager* bgms) {
    planes_ = planes;
    bullets_ = bullets;
    bgms_ = bgms;
}

bool DataManager::IsSkinInOwnedList(int32_t skinId) const { return userData_.GetUserData().HasSkin(skinId); }

std::string DataManager::UserId() const { return hooks_.userId ? hooks_.userId() : GameInstance::UserID(); }
bool DataManager::TokenIssued() const {
    return hooks_.isTokenIssued ? hooks_.isTokenIssued() : GameInstance::IsTokenIssued();
}

// ---- persistence ----

void DataManager::InitializeOnAwake(const std::filesystem::path& dataDir) {
    const std::filesystem::path dir = dataDir.empty() ? DataPaths::DataDir() : dataDir;
    settings_ = OpenStore(dir / "settings.db");
    progress_ = OpenStore(dir / "progress.db");
    LoadLocalData();
    todayPlayData_ = std::make_unique<TodayPlayData>(*settings_);
    todayPlayData_->Initialize();
    if (nSound != 0 && hooks_.pauseAudio) hooks_.pauseAudio(true);
}

std::unique_ptr<KeyValueStore> DataManager::OpenStore(const std::filesystem::path& file) {
    std::unique_ptr<KeyValueStore> store;
    try {
        store = std::make_unique<KeyValueStore>(file);
    } catch (const platform::StoreError& e) {
        // Playing on without the saved progress would overwrite it later; the file stays untouched.
        if (e.fault() == platform::StoreFault::Locked) {
            throw GameError(Format("[DataManager] {0} is in use by another program; close it and start the game "
                                   "again (nothing was changed): {1}",
                                   file.string(), e.what()));
        }
        throw GameError(Format("[DataManager] cannot open {0}: {1}", file.string(), e.what()));
    }
    if (!store->SetAsideFile().empty()) {
        const std::string message =
            Format("[DataManager] {0} was damaged ({1}); kept as {2}, starting a fresh store", file.string(),
                   store->SetAsideReason(), store->SetAsideFile().string());
        Log::Error("{0}", message);
        std::cerr << message << '\n';
    }
    if (!store->DamagedKeys().empty()) {
        std::string keys;
        for (const std::string& key : store->DamagedKeys()) keys += (keys.empty() ? "" : ", ") + key;
        const std::string message =
            Format("[DataManager] {0} holds values of the wrong kind, read as defaults: {1}", file.string(), keys);
        Log::Error("{0}", message);
        std::cerr << message << '\n';
    }
    return store;
}

void DataManager::LoadLocalData() {
    nSound = settings_->GetInt(kSound, 0);
    nVibration = settings_->GetInt(kVibration, GetDefaultVibrationValue());
    nSelectLanguage = settings_->GetInt(kLanguage, GetDefaultLanguage());
    isPermissionChecked = settings_->GetInt(kPermissionCheck, 0);
    // What the store holds already (a key still absent holds nothing, so the first save writes it).
    savedSettings_.reset();
    const auto storedAsInt = [this](const char* key) { return settings_->GetInt(key, 0) == settings_->GetInt(key, 1); };
    if (storedAsInt(kSound) && storedAsInt(kVibration) && storedAsInt(kLanguage) && storedAsInt(kPermissionCheck)) {
        savedSettings_ = std::array<int32_t, 4>{nSound, nVibration, nSelectLanguage, isPermissionChecked};
    }

    const std::string text = progress_->GetString(kUserData);
    UserData record;
    bool readable = true;
    if (!text.empty()) {
        std::string error;
        std::optional<UserData> parsed = UserData::FromJson(text, &error);
        if (parsed) record = std::move(*parsed);
        else KeepUnreadableRecord(text, error);
        readable = parsed.has_value();
    }
    unsyncedId_ = progress_->GetString(kUnsyncedId);
    syncedId_ = progress_->GetString(kSyncedId);
    syncedIndex_ = progress_->GetInt(kSyncedIndex, 0);
    // The marks speak of the record they were saved with. A stored hash that differs (or a record
    // that did not parse) means they speak of another one: the record in use was never confirmed,
    // so it must not go up over the server copy.
    const bool hashKept = progress_->HasKey(kRecordHash);
    const bool marksMatch = !hashKept || progress_->GetString(kRecordHash) == ShortHash(text);
    if (!readable || !marksMatch) {
        if (readable) Log::Warning("[DataManager] the sync marks in {0} do not belong to the saved record; they are "
                                   "dropped", progress_->File().string());
        unsyncedId_.clear();
        syncedId_.clear();
        syncedIndex_ = 0;
    } else if (!hashKept && record.UserIndex != 0) {
        // A store from before these marks: a record holding a server index came from the server,
        // and its unconfirmed changes (if any) grew from that copy.
        syncedId_ = unsyncedId_;
        syncedIndex_ = record.UserIndex;
    }
    // Loading is not a replacement by the server: the unconfirmed changes stay unconfirmed.
    loading_ = true;
    userData_.UpdateUserDataFromLocal(std::move(record));
    loading_ = false;

    nSelectPlaneId = progress_->GetInt(kSelectPlane, DefaultPlaneUniqueID);
    nSelectBulletId = progress_->GetInt(kSelectBullet, DefaultBulletUniqueID);
    nAdventureHighScore = progress_->GetLong(kAdventureHighScore, 0);
    nGetItemCount = progress_->GetInt(kGetItemCount, 0);
    nAdvPlayCount = progress_->GetInt(kAdvPlayCount, 0);

    SelectBGMList = ParseIdList(progress_->GetString(kSelectBGMList));
    if (SelectBGMList.empty()) SelectBGMList.push_back(DefaultBGMUniqueID);
    SortUnique(SelectBGMList);
}

void DataManager::KeepUnreadableRecord(const std::string& text, const std::string& error) {
    const CalendarTime now = CalendarClock::UtcNow();
    std::string stamp = FormatIso8601Utc(std::chrono::floor<std::chrono::seconds>(now));
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    std::string key = std::string(kUserData) + ".corrupt-" + stamp;
    for (int n = 2; progress_->HasKey(key); ++n) key = std::string(kUserData) + ".corrupt-" + stamp + "-" + std::to_string(n);
    progress_->SetString(key, text);
    const std::string message =
        Format("[DataManager] the saved user record in {0} is unreadable ({1}); kept under \"{2}\", starting a new record",
               progress_->File().string(), error, key);
    Log::Error("{0}", message);
    std::cerr << message << '\n';
}

void DataManager::SaveLocalData() {
    // Settings rarely change between saves; rewriting the same four values would cost a second
    // disk sync on every save, so they are written when they differ from what the store holds.
    const std::array<int32_t, 4> settings = {nSound, nVibration, nSelectLanguage, isPermissionChecked};
    if (savedSettings_ != settings) {
        KeyValueStore::Transaction transaction(*settings_);
        settings_->SetInt(kSound, nSound);
        settings_->SetInt(kVibration, nVibration);
        settings_->SetInt(kLanguage, nSelectLanguage);
        settings_->SetInt(kPermissionCheck, isPermissionChecked);
        if (transaction.Commit()) savedSettings_ = settings;
    }
    userData_.SetLastPacketTime(TimeManager::Now());
    const std::string bgm = nlohmann::json(SelectBGMList).dump();
    const std::string record = userData_.GetUserData().ToJson();
    KeyValueStore::Transaction transaction(*progress_);
    progress_->SetString(kUserData, record);
    progress_->SetInt(kSelectPlane, nSelectPlaneId);
    progress_->SetInt(kSelectBullet, nSelectBulletId);
    progress_->SetInt(kGetItemCount, nGetItemCount);
    progress_->SetInt(kAdvPlayCount, nAdvPlayCount);
    progress_->SetLong(kAdventureHighScore, nAdventureHighScore);
    progress_->SetString(kSelectBGMList, bgm);
    progress_->SetString(kUnsyncedId, unsyncedId_);
    progress_->SetString(kSyncedId, syncedId_);
    progress_->SetInt(kSyncedIndex, syncedIndex_);
    progress_->SetString(kRecordHash, ShortHash(record));
    transaction.Commit();
    CheckSaveHealth();
}

bool DataManager::RetryPendingSaves() {
    if (!settings_ || !progress_ || !HasUnsavedProgress()) return true;
    settings_->RetryPendingWrites();
    progress_->RetryPendingWrites();
    CheckSaveHealth();
    return !HasUnsavedProgress();
}

bool DataManager::HasUnsavedProgress() const {
    return (settings_ && settings_->HasPendingWrites()) || (progress_ && progress_->HasPendingWrites());
}

void DataManager::CheckSaveHealth() {
    const KeyValueStore* failing = nullptr;
    for (const KeyValueStore* store : {progress_.get(), settings_.get()}) {
        if (store && store->HasPendingWrites() && (!failing || store->FailedAttempts() > failing->FailedAttempts()))
            failing = store;
    }
    if (!failing) {
        if (saveFailureReported_) {
            saveFailureReported_ = false;
            const std::string message = "[DataManager] the progress kept in memory is saved again";
            Log::Warning("{0}", message);
            if (!DebugTool::LogFile().empty()) AppendLogLine(DebugTool::LogFile(), "Warning", message);
            std::cerr << message << '\n';
        }
        return;
    }
    if (saveFailureReported_) return;
    const platform::StoreFault fault = failing->LastFault().value_or(platform::StoreFault::Io);
    if (fault == platform::StoreFault::Locked && failing->FailedAttempts() < kLockedAttemptsBeforeNotice) return;
    saveFailureReported_ = true;
    // A warning, not an error: an error ends the game, and the game can go on and save later.
    const std::string message =
        Format("[DataManager] cannot save the progress to {0} ({1}: {2}); it is kept in memory and saved as soon as "
               "the store takes writes again",
               failing->File().string(), platform::StoreFaultName(fault), failing->LastFaultMessage());
    Log::Warning("{0}", message);
    if (!DebugTool::LogFile().empty()) AppendLogLine(DebugTool::LogFile(), "Warning", message);
    std::cerr << message << '\n';
    if (hooks_.saveFailed) hooks_.saveFailed();
}

void DataManager::MarkRecordChanged() {
    ++recordGeneration_;
    const std::string id = UserId();
    // Until the login step has handled the current id, the live record is still the one it grew
    // from: its changes belong to that id, never to one whose record was not fetched.
    const std::string& owner = !syncedId_.empty() && loginHandledId_ != id ? syncedId_ : id;
    if (!owner.empty()) unsyncedId_ = owner;
}

bool DataManager::CanUpload() const {
    if (!TokenIssued() || !server_.IsNetworkReachable()) return false;
    const std::string id = UserId();
    return !id.empty() && loginHandledId_ == id;
}

void DataManager::SaveServerData() {
    if (!TokenIssued() || !server_.IsNetworkReachable()) return;
    const std::string id = UserId();
    if (id.empty() || loginHandledId_ != id) {
        // The record of this id has not been fetched yet: an upload now could overwrite it.
        Log::Notice("[DataManager] upload held until the login step of the current user id");
        return;
    }
    const uint64_t generation = recordGeneration_;
    const int32_t index = userData_.GetUserData().UserIndex;
    server_.UpdateUserData(id, userData_.GetUserData(), [this, generation, id, index](bool success, int32_t status) {
        OnUploadAnswered(success, status, generation, id, index);
    });
}

void DataManager::OnUploadAnswered(bool success, int32_t status, uint64_t generation, const std::string& id,
                                   int32_t index) {
    if (!success) {
        Log::Notice("UserData Post Failed : {0}", status);
        return;
    }
    Log::Notice("UserData Post Success");
    // The server now holds this record (or an earlier state of the live one): what grows from it
    // descends from a confirmed copy of `id`.
    const bool sameRecord = userData_.GetUserData().UserIndex == index;
    const bool confirmed = generation == recordGeneration_ && unsyncedId_ == id;
    if (!confirmed && !(sameRecord && syncedId_ != id)) return;
    if (confirmed) unsyncedId_.clear();
    if (sameRecord) {
        syncedId_ = id;
        syncedIndex_ = index;
    }
    // The "UserData" text is unchanged, so its hash still holds.
    KeyValueStore::Transaction transaction(*progress_);
    progress_->SetString(kUnsyncedId, unsyncedId_);
    progress_->SetString(kSyncedId, syncedId_);
    progress_->SetInt(kSyncedIndex, syncedIndex_);
    transaction.Commit();
}

void DataManager::ShowCoins() {
    const int64_t coins = userData_.GetUserData().CoinAmount;
    if (hooks_.showCoins) hooks_.showCoins(coins);
}

void DataManager::OnRecordReplaced() {
    if (loading_) return;
    if (!restoring_) {
        // The live record is now the server's own copy: nothing in it is unconfirmed.
        unsyncedId_.clear();
    }
    ++recordGeneration_;
    if (planes_ && bullets_) CheckCurrentSkinAvailable();
}

void DataManager::SwapUnconfirmedRecord(const std::string& id) {
    const std::string stashedId = progress_->GetString(kStashedId);
    const bool restore = !stashedId.empty() && stashedId == id;
    std::optional<UserData> stashed;
    if (restore) stashed = UserData::FromJson(progress_->GetString(kStashedRecord));
    const bool keepLive = !unsyncedId_.empty() && unsyncedId_ != id;
    if (!stashed && !keepLive) return;

    KeyValueStore::Transaction transaction(*progress_);
    if (keepLive) {
        // A login for another id is about to show that id's record: the unconfirmed progress of
        // this one waits here for its own next login.
        Log::Notice("[DataManager] keeping the unconfirmed record of {0} aside", unsyncedId_);
        progress_->SetString(kStashedRecord, userData_.GetUserData().ToJson());
        progress_->SetString(kStashedId, unsyncedId_);
    } else if (restore) {
        progress_->DeleteKey(kStashedRecord);
        progress_->DeleteKey(kStashedId);
    }
    if (!transaction.Commit()) return;
    if (stashed) {
        Log::Notice("[DataManager] restoring the unconfirmed record of {0}", id);
        restoring_ = true;
        // A record that once came from the server grew from a copy of this id.
        syncedIndex_ = stashed->UserIndex;
        syncedId_ = syncedIndex_ != 0 ? id : std::string();
        userData_.UpdateUserDataFromLocal(std::move(*stashed));
        restoring_ = false;
        unsyncedId_ = id;
    }
}

// ---- settings and selection ----

void DataManager::SetSound(bool on) {
    nSound = on ? 0 : 1;
    if (hooks_.pauseAudio) hooks_.pauseAudio(!on);
    SaveLocalData();
}

void DataManager::SetVibration(bool on) {
    nVibration = on ? 0 : 1;
    SaveLocalData();
}

void DataManager::SetSelectLang(int32_t language) {
    nSelectLanguage = language;
    SaveLocalData();
}

void DataManager::SetPermissionCheck() {
    isPermissionChecked = 1;
    SaveLocalData();
}

void DataManager::ChangePlane(int32_t id) {
    nSelectPlaneId = id;
    SaveLocalData();
}

void DataManager::ChangeBullet(int32_t id) {
    nSelectBulletId = id;
    if (hooks_.changeBulletPool) hooks_.changeBulletPool(id);
    SaveLocalData();
}

void DataManager::AddSelectBGM(int32_t id) {
    if (std::find(SelectBGMList.begin(), SelectBGMList.end(), id) != SelectBGMList.end()) return;
    SelectBGMList.push_back(id);
    SortUnique(SelectBGMList);
    SaveLocalData();
}

void DataManager::DelSelectBGM(int32_t id) {
    std::erase(SelectBGMList, id);
    SortUnique(SelectBGMList);
    SaveLocalData();
}

bool DataManager::IsBGMUnlocked(int32_t id) const {
    return bgms_ ? bgms_->IsOwned(id) : true;
}

// ---- ownership ----

bool DataManager::IsPlaneAvailable(int32_t id) const {
    return planes_ ? planes_->IsPlaneAvailable(id, *this) : IsSkinInOwnedList(id);
}

bool DataManager::IsBulletAvailable(int32_t id) const {
    return bullets_ ? bullets_->IsBulletAvailable(id, *this) : IsSkinInOwnedList(id);
}

int32_t DataManager::CountOwned(bool planes) const {
    int32_t count = 0;
    if (planes && planes_) {
        for (const auto& row : planes_->specList) count += IsPlaneAvailable(row->UniqueID) ? 1 : 0;
    } else if (!planes && bullets_) {
        for (const auto& row : bullets_->specList) count += IsBulletAvailable(row->UniqueID) ? 1 : 0;
    }
    return count;
}

void DataManager::AddUnlockPlane(int32_t id) { AddUnlockSkin(id, true); }
void DataManager::AddUnlockBullet(int32_t id) { AddUnlockSkin(id, false); }

void DataManager::AddUnlockSkin(int32_t id, bool plane) {
    userData_.AddSkin(id);
    MarkRecordChanged();
    SaveLocalData();
    const auto& achievement = plane ? hooks_.planeCountAchievement : hooks_.bulletCountAchievement;
    if (achievement) achievement(CountOwned(plane));
    if (CanUpload()) server_.AddSkin(UserId(), userData_.GetUserData().UserIndex, id);
    // The price already left in an upload of its own; this one carries the skin with it.
    SaveServerData();
}

void DataManager::CheckCurrentSkinAvailable() {
    if (!IsPlaneAvailable(nSelectPlaneId)) {
        Log::Notice("[DataManager] plane {0} is not owned; {1} selected", nSelectPlaneId, DefaultPlaneUniqueID);
        nSelectPlaneId = DefaultPlaneUniqueID;
    }
    if (!IsBulletAvailable(nSelectBulletId)) {
        Log::Notice("[DataManager] bullet {0} is not owned; {1} selected", nSelectBulletId, DefaultBulletUniqueID);
        nSelectBulletId = DefaultBulletUniqueID;
        if (hooks_.changeBulletPool) hooks_.changeBulletPool(nSelectBulletId);
    }
}

bool DataManager::IsSkinRowUnowned(int32_t id) const {
    if (IsPlaneSkinId(id)) return planes_ && planes_->FindSpecById(id) && !planes_->IsOwned(id, *this);
    if (IsBulletSkinId(id)) return bullets_ && bullets_->FindSpecById(id) && !bullets_->IsOwned(id, *this);
    return false;
}

bool DataManager::IsFreeSkinAvailable() const { return IsSkinRowUnowned(userData_.GetUserData().TodayFreeSkin); }

bool DataManager::IsLimitedGiftAvailable() const {
    const UserData& record = userData_.GetUserData();
    if (!record.TodayFirstPacketTime) return false;
    const CalendarTime end = record.TodayFirstPacketTime->ToTime() + std::chrono::minutes{TodayFirstLoginGiftMinutes};
    if (!(TimeManager::Now() < end)) return false;
    return IsSkinRowUnowned(record.TimeLimitedFreeSkin);
}

// ---- coins and counters ----

bool DataManager::AddCoin(int64_t nCoin, bool needToSaveServer) {
    const bool added = userData_.AddCoin(nCoin);
    if (!added) return false;
    if (nCoin != 0) MarkRecordChanged();
    ShowCoins();
    if (needToSaveServer) {
        SaveLocalData();
    } else {
        // Coins picked up in play are saved at once but do not wait for the disk on the frame's time;
        // the run's end saves with a full sync.
        KeyValueStore::DeferredSync deferred(*progress_);
        SaveLocalData();
    }
    if (needToSaveServer) {
        if (hooks_.accumulatedCoinAchievement) hooks_.accumulatedCoinAchievement(nCoin);
        SaveServerData();
    }
    return true;
}

bool DataManager::UseCoin(int64_t nCoin) {
    if (!userData_.UseCoin(nCoin)) return false;
    if (nCoin != 0) MarkRecordChanged();
    ShowCoins();
    SaveLocalData();
    SaveServerData();
    return true;
}

void DataManager::SaveItemCount(int32_t nAddItemCount) {
    nGetItemCount = SaturatingAdd(nGetItemCount, nAddItemCount);
    if (hooks_.accumulatedItemAchievement) hooks_.accumulatedItemAchievement(nAddItemCount);
    SaveLocalData();
}

void DataManager::SaveAdvPlayCounter(int32_t nAddCounter) {
    nAdvPlayCount = SaturatingAdd(nAdvPlayCount, nAddCounter);
    SaveLocalData();
    if (hooks_.playCountAchievement) hooks_.playCountAchievement(nAdvPlayCount);
}

void DataManager::SaveAdventureHighScore(int64_t nScore) {
    nAdventureHighScore = nScore;
    if (hooks_.bestScoreAchievement) hooks_.bestScoreAchievement(nScore);
    userData_.UpdateHighScore(nScore);
    MarkRecordChanged();
    SaveLocalData();
    SaveServerData();
}

void DataManager::IncreaseFeverCount() {
    const int32_t total = SaturatingAdd(progress_->GetInt(kFeverCount, 0), 1);
    progress_->SetInt(kFeverCount, total);
    if (hooks_.feverCountAchievement) hooks_.feverCountAchievement(total);
}

void DataManager::IncreaseBoosterUpgradeCount() {
    const int32_t total = SaturatingAdd(progress_->GetInt(kBoosterUpgrade, 0), 1);
    progress_->SetInt(kBoosterUpgrade, total);
    if (hooks_.boosterUpgradeAchievement) hooks_.boosterUpgradeAchievement(total);
}

bool DataManager::AddAdsShowCounter() {
    userData_.IncreaseAdsShowCounter();
    MarkRecordChanged();
    SaveLocalData();
    SaveServerData();
    return true;
}

bool DataManager::UseAdsCounter(int32_t n) {
    if (!userData_.UseAdsShowCounter(n)) return false;
    if (n != 0) MarkRecordChanged();
    SaveLocalData();
    SaveServerData();
    return true;
}

void DataManager::SetLastAdsShowDate() {
    userData_.UpdateNextRewardAdsTime();
    MarkRecordChanged();
    SaveLocalData();
    SaveServerData();
}

// ---- boosters ----

std::map<int32_t, int32_t> DataManager::GetBoosterStatus() const {
    std::map<int32_t, int32_t> status = userData_.GetUserData().BoosterStatus;
    for (int32_t type = kFirstBoosterType; type <= kLastBoosterType; ++type) status.try_emplace(type, 0);
    return status;
}

int32_t DataManager::GetBoosterLevel(int32_t type) const {
    const auto& status = userData_.GetUserData().BoosterStatus;
    const auto it = status.find(type);
    return it == status.end() ? 0 : it->second;
}

void DataManager::UpgradeBoosterLevel(int32_t type) {
    userData_.UpgradeBoosterLevel(type);
    MarkRecordChanged();
    SaveLocalData();
    if (CanUpload()) {
        server_.SetBoosterLevel(UserId(), userData_.GetUserData().UserIndex, type, GetBoosterLevel(type));
    }
    SaveServerData();
}

// ---- identity and login ----

std::string DataManager::GetDeviceUniqueIdentifier() {
    // Both stores keep the id, so losing either one (set aside as damaged) keeps the player's account.
    const std::string inProgress = progress_->GetString(kGuestId);
    const std::string inSettings = settings_->GetString(kGuestId);
    std::string id = inProgress.empty() ? inSettings : inProgress;
    if (id.empty()) id = Format("{0}_{1}", DeviceIdentifier(), CalendarClock::UnixSeconds());
    // A write outside a transaction commits at once, and synchronous=FULL makes the commit durable.
    if (inProgress != id) {
        if (!inSettings.empty()) Log::Warning("[DataManager] \"GUEST_ID\" recovered from {0}", settings_->File().string());
        progress_->SetString(kGuestId, id);
    }
    if (inSettings != id) {
        if (!inProgress.empty()) Log::Warning("[DataManager] \"GUEST_ID\" recovered from {0}", progress_->File().string());
        settings_->SetString(kGuestId, id);
    }
    return id;
}

std::string DataManager::DeviceIdentifier() const {
    return hooks_.deviceUniqueIdentifier ? hooks_.deviceUniqueIdentifier() : DefaultDeviceIdentifier();
}

void DataManager::SetGuestLogin() { settings_->SetInt(kGuestLogin, 1); }
void DataManager::ClearGuestLogin() { settings_->SetInt(kGuestLogin, 0); }
bool DataManager::GetGuestLogin() const { return settings_->GetInt(kGuestLogin, 0) == 1; }
void DataManager::RememberServerReached() {
    if (!ServerReachedBefore()) settings_->SetInt(kServerReached, 1);
}
bool DataManager::ServerReachedBefore() const { return settings_->GetInt(kServerReached, 0) == 1; }

void DataManager::InitializeAfterAuthenticate(const std::string& beforeID, std::function<void()> callback) {
    if (!TokenIssued()) {
        if (callback) callback();
        return;
    }
    const int32_t oldIndex = userData_.GetUserData().UserIndex;
    const std::string id = UserId();
    beforeLogin_.reset();
    if (!beforeID.empty() && beforeID != id) {
        beforeLogin_ = RecordBeforeLogin{userData_.GetUserData(), unsyncedId_, syncedId_, loginHandledId_, syncedIndex_};
    }
    if (!id.empty()) SwapUnconfirmedRecord(id);
    if (!id.empty() && unsyncedId_ == id && syncedId_ == id) {
        // Changes of this same id, grown from a copy the server confirmed (played offline, or
        // uploads that failed), go up first, so the server copy fetched next already holds them.
        // A record the server never confirmed (begun anew, damaged) is never sent before the server
        // copy is known: it could lower what the server holds.
        const uint64_t generation = recordGeneration_;
        const int32_t index = userData_.GetUserData().UserIndex;
        Log::Notice("[DataManager] uploading unconfirmed local progress before the server copy");
        server_.UpdateUserData(
            id, userData_.GetUserData(),
            [this, beforeID, id, oldIndex, generation, index, callback](bool success, int32_t status) {
                OnUploadAnswered(success, status, generation, id, index);
                FetchServerCopy(beforeID, id, oldIndex, LoginUpload{true, success, generation}, callback);
            });
        return;
    }
    FetchServerCopy(beforeID, id, oldIndex, LoginUpload{false, false, recordGeneration_}, std::move(callback));
}

UserDataManager::ServerCopy DataManager::ChooseServerCopy(const std::string& id, const UserData& serverCopy,
                                                          const LoginUpload& upload, bool& uploadAfter) const {
    using Copy = UserDataManager::ServerCopy;
    uploadAfter = false;
    // Whose progress the live record holds: another id's record (kept aside already when it holds
    // unconfirmed changes) simply gives way to this id's server copy.
    const bool ours = unsyncedId_ == id || (unsyncedId_.empty() && syncedId_ == id);
    if (!ours) return Copy::Replace;
    const bool descendant = syncedId_ == id;
    if (IsUntouchedServerCopy(serverCopy)) {
        // A record the server just made for an id this device synced before: the server lost its
        // data. Or offline progress meets its first server copy. Either way the local record goes up.
        if (!descendant && !HoldsProgress(userData_.GetUserData())) return Copy::Replace;
        if (descendant) Log::Warning("[DataManager] the server holds a new empty record {0} for {1} (it had {2}); "
                                     "uploading the local record to it", serverCopy.UserIndex, id, syncedIndex_);
        uploadAfter = true;
        return Copy::ServerFieldsOnly;
    }
    if (!descendant) {
        // Begun on this device and never confirmed: the server copy stays, with what was gathered here added.
        Log::Notice("[DataManager] joining progress of a record the server never confirmed to the server copy");
        uploadAfter = true;
        return Copy::AddLocalProgress;
    }
    if (recordGeneration_ != upload.generation) {
        // Changed while the login's requests were in flight: the server copy lacks it.
        uploadAfter = true;
        return Copy::ServerFieldsOnly;
    }
    // When the upload failed, replacing the record would throw the unconfirmed progress away:
    // keep it and take only what the server writes.
    if (upload.attempted && !upload.confirmed) return Copy::ServerFieldsOnly;
    return Copy::Replace;
}

void DataManager::FetchServerCopy(const std::string& beforeID, const std::string& id, int32_t oldIndex,
                                  LoginUpload upload, std::function<void()> callback) {
    auto uploadAfter = std::make_shared<bool>(false);
    auto chosen = std::make_shared<UserDataManager::ServerCopy>(UserDataManager::ServerCopy::Replace);
    userData_.UpdateUserDataFromServer(
        beforeID, id,
        [this, id, upload, uploadAfter, chosen](const UserData& serverCopy) {
            *chosen = ChooseServerCopy(id, serverCopy, upload, *uploadAfter);
            return *chosen;
        },
        [this, beforeID, id, oldIndex, uploadAfter, chosen, callback](bool taken) {
            if (taken) {
                syncedId_ = id;
                syncedIndex_ = userData_.GetUserData().UserIndex;
                if (*chosen != UserDataManager::ServerCopy::ServerFieldsOnly) unsyncedId_.clear();
                if (*uploadAfter) MarkRecordChanged();
            }
            FinishLogin(beforeID, id, oldIndex, taken, *uploadAfter, callback);
        });
}

void DataManager::FinishLogin(const std::string& beforeID, const std::string& id, int32_t oldIndex, bool taken,
                              bool uploadAfter, std::function<void()> callback) {
    // Only a record that arrived makes the id handled: otherwise the live record may be another
    // id's, and the next change would upload it to this one.
    if (taken) {
        loginHandledId_ = id;
        // The record and what the server confirmed of it reach the store together.
        SaveLocalData();
    }
    if (uploadAfter) SaveServerData();
    const bool socialConnected = hooks_.socialIsConnected && hooks_.socialIsConnected();
    if (beforeID.empty() || !socialConnected) {
        ShowCoins();
        if (callback) callback();
        return;
    }
    const int32_t newIndex = userData_.GetUserData().UserIndex;
    Log::Notice("[DataManager] USERID {0} to {1}", oldIndex, newIndex);
    auto confirm = [this, callback]() {
        ShowCoins();
        if (callback) callback();
    };
    if (oldIndex == newIndex) {
        confirm();
        return;
    }
    auto cancel = [this]() {
        RestoreRecordBeforeLogin();
        if (hooks_.socialSignOut) hooks_.socialSignOut();
    };
    if (hooks_.dialog) {
        hooks_.dialog(ConstStringEnum::UI_Notice_Connect_Warning, confirm, cancel);
    } else {
        Log::Warning("[DataManager] no dialog to ask about the account switch; keeping the signed-in record");
        confirm();
    }
}

void DataManager::RestoreRecordBeforeLogin() {
    if (!beforeLogin_) return;
    RecordBeforeLogin before = std::move(*beforeLogin_);
    beforeLogin_.reset();
    Log::Notice("[DataManager] the account switch was cancelled; the record {0} is back", before.record.UserIndex);
    restoring_ = true;
    userData_.UpdateUserDataFromLocal(std::move(before.record));
    restoring_ = false;
    unsyncedId_ = std::move(before.unsyncedId);
    syncedId_ = std::move(before.syncedId);
    syncedIndex_ = before.syncedIndex;
    loginHandledId_ = std::move(before.loginHandledId);
    SaveLocalData();
    ShowCoins();
}

int32_t DataManager::GetDefaultLanguage() const {
    std::string name;
    if (hooks_.systemLanguage) name = hooks_.systemLanguage();
    else name = SystemLocaleName();
    return LanguageFromLocaleName(name);
}

std::string DataManager::SystemLocaleName() {
    // The order the C library itself gives messages' language: the first one set and non-empty.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

int32_t DataManager::LanguageFromLocaleName(const std::string& name) {
    std::string text;
    for (char c : name) {
        if (c == '.' || c == '@') break;
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const size_t split = text.find_first_of("_-");
    const std::string language = text.substr(0, split);
    const std::string rest = split == std::string::npos ? std::string() : text.substr(split + 1);
    if (language == "en") return static_cast<int32_t>(LanguageType::EN);
    if (language == "ko") return static_cast<int32_t>(LanguageType::KO);
    if (language == "pt") return static_cast<int32_t>(LanguageType::PT);
    if (language == "es") return static_cast<int32_t>(LanguageType::ES);
    if (language == "th") return static_cast<int32_t>(LanguageType::TH);
    if (language == "zh") {
        // Plain Chinese without a script or region says nothing about the characters: English.
        if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo") {
            return static_cast<int32_t>(LanguageType::TW);
        }
        if (rest.starts_with("hans") || rest == "cn" || rest == "sg") return static_cast<int32_t>(LanguageType::CN);
    }
    return static_cast<int32_t>(LanguageType::EN);
}
