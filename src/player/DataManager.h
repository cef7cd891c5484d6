#pragma once
// Everything the game keeps on the device: settings, selections, statistics, the guest id and the
// local copy of the user record. Every change is written to the stores before the operation
// returns, or, when a store does not take it (locked, full disk, read-only), kept in memory and
// written as soon as the store does; changes the server must know are uploaded when a token is
// issued and the login step has handled the record of the current id.
//
// Stores (both in the data folder):
//   settings.db  "Sound" "Vibration" "Language" "PermissionCheck" "GuestLogin" + the daily counters
//   progress.db  "UserData" "SelectPlane" "SelectBullet" "AdventureHighScore" "GetItemCount"
//                "AdvPlayCount" "SelectBGMList" "FeverCount" "BoosterUpgrade" "GUEST_ID"
//                "UserDataUnsyncedID" (the id whose local record holds changes the server has not
//                confirmed; empty = none), "UserDataSyncedID" and "UserDataSyncedIndex" (the server
//                copy the record grew from; empty = never confirmed), "UserDataRecordHash" (the
//                record text those marks belong to), "UserDataUnsyncedOther" and
//                "UserDataUnsyncedOtherID" (such a record of another id, kept while a login shows
//                a different record). "GUEST_ID" is kept in settings.db too. docs/sync.md explains.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Singleton.h"
#include "customization/OwnershipSource.h"
#include "data/ClientConstants.h"
#include "data/ConstStringEnum.h"
#include "player/ServerSync.h"
#include "player/TodayPlayData.h"
#include "player/UserDataManager.h"

class CustomizeSpecBGMManager;
class CustomizeSpecBulletManager;
class CustomizeSpecPlaneManager;
class KeyValueStore;
class UserDataManager;

class DataManager final : public OwnershipSource, public RegisteredInstance<DataManager> {
public:
    // What the player data reaches in other parts of the game. Each is optional: an empty one does
    // nothing (reports) or answers the stated default. Start-up wires them.
    struct Hooks {
        // The user id and whether a token was issued (defaults: GameInstance.UserID, GameInstance.IsTokenIssued).
        std::function<std::string()> userId;
        std::function<bool()> isTokenIssued;
        // The platform's device unique identifier (default: a hash of /etc/machine-id and "K815").
        std::function<std::string()> deviceUniqueIdentifier;
        // The system language, as the locale variables give it ("ko_KR.UTF-8"; default: SystemLocaleName).
        std::function<std::string()> systemLanguage;
        // Audio output paused (sound off) or resumed.
        std::function<void(bool paused)> pauseAudio;
        // ObjectPoolManager.ChangeBullet: rebuild the bullet pool for the selected bullet.
        std::function<void(int32_t bulletId)> changeBulletPool;
        // CoinUIManager.SetUserCoin (start-up installs it; default: nothing shown).
        std::function<void(int64_t coins)> showCoins;
        // SocialManager.IsConnected (default false) and SocialManager.SignOut.
        std::function<bool()> socialIsConnected;
        std::function<void()> socialSignOut;
        // The two-button dialog (start-up installs it; default: keep the signed-in record without asking).
        std::function<void(ConstStringEnum message, std::function<void()> ok, std::function<void()> cancel)> dialog;
        // AchievementManager reports.
        std::function<void(int64_t amount)> accumulatedCoinAchievement;
        std::function<void(int32_t amount)> accumulatedItemAchievement;
        std::function<void(int32_t total)> playCountAchievement;
        std::function<void(int64_t score)> bestScoreAchievement;
        std::function<void(int32_t total)> feverCountAchievement;
        std::function<void(int32_t total)> boosterUpgradeAchievement;
        std::function<void(int32_t owned)> planeCountAchievement;
        std::function<void(int32_t owned)> bulletCountAchievement;
        // Saving has kept failing (full disk, read-only file, a lock that does not go away): tell the
        // player once (start-up opens a notice). The progress stays in memory and is saved once the
        // stores take writes again.
        std::function<void()> saveFailed;
    };

    DataManager(UserDataManager& userData, ServerSync& server, Hooks hooks = {});
    ~DataManager() override;
    // The tables that decide ownership. Until they are given, only the record's skin list counts.
    void SetSkinTables(const CustomizeSpecPlaneManager* planes, const CustomizeSpecBulletManager* bullets,
                       const CustomizeSpecBGMManager* bgms);
    // The owned-skin list of the live record.
    bool IsSkinInOwnedList(int32_t skinId) const override;

    // Persistence.
    // Opens settings.db and progress.db in `dataDir` (empty = DataPaths::DataDir()), loads, creates
    // the daily counters and pauses audio when sound is off.
    void InitializeOnAwake(const std::filesystem::path& dataDir = {});
    void LoadLocalData();
    // One transaction on each store: a kill leaves the previous save or this one, never a mix. A save
    // the disk does not take is kept in memory and written by a later save or RetryPendingSaves.
    void SaveLocalData();
    // Writes what the stores hold back (called every so many frames). True when nothing is pending.
    bool RetryPendingSaves();
    // Some progress is only in memory: a store did not take the last writes.
    bool HasUnsavedProgress() const;
    void SaveServerData();

    // Settings and selection.
    bool GetSound() const { return nSound == 0; }
    void SetSound(bool on);
    bool GetVibration() const { return nVibration == 0; }
    void SetVibration(bool on);
    int32_t GetLanguage() const { return nSelectLanguage; }
    void SetSelectLang(int32_t language);
    void SetPermissionCheck();
    void ChangePlane(int32_t id);
    void ChangeBullet(int32_t id);
    void AddSelectBGM(int32_t id);
    void DelSelectBGM(int32_t id);
    bool IsBGMUnlocked(int32_t id) const;

    // Ownership.
    bool IsPlaneAvailable(int32_t id) const;
    bool IsBulletAvailable(int32_t id) const;
    void AddUnlockPlane(int32_t id);
    void AddUnlockBullet(int32_t id);
    // Selects 1001 / 10001 when the selected plane / bullet is not owned. Does not save.
    void CheckCurrentSkinAvailable();
    bool IsFreeSkinAvailable() const;
    bool IsLimitedGiftAvailable() const;

    // Coins and counters.
    bool AddCoin(int64_t nCoin, bool needToSaveServer);
    bool UseCoin(int64_t nCoin);
    void SaveItemCount(int32_t nAddItemCount);
    void SaveAdvPlayCounter(int32_t nAddCounter);
    void SaveAdventureHighScore(int64_t nScore);
    void IncreaseFeverCount();
    void IncreaseBoosterUpgradeCount();
    bool AddAdsShowCounter();
    bool UseAdsCounter(int32_t n);
    void SetLastAdsShowDate();

    // Boosters: every type 1 to 6, missing ones at level 0.
    std::map<int32_t, int32_t> GetBoosterStatus() const;
    int32_t GetBoosterLevel(int32_t type) const;
    void UpgradeBoosterLevel(int32_t type);

    // Identity and login.
    // The guest id: made once from the device identifier and the calendar, then kept.
    std::string GetDeviceUniqueIdentifier();
    // The platform's device identifier itself (sent with record fetches); never makes a guest id.
    std::string DeviceIdentifier() const;
    void SetGuestLogin();
    void ClearGuestLogin();
    bool GetGuestLogin() const;
    // Whether this player's game has ever had a token from a server: a launch that cannot reach one
    // then tells them so (a player who never had a server plays offline without being told at every launch).
    void RememberServerReached();
    bool ServerReachedBefore() const;
    // The step after a login (token already requested): uploads first what the local record holds
    // unconfirmed for this same id when it grew from a copy the server confirmed, then takes the
    // server copy as docs/sync.md sets out (replaced, kept with the server's own fields, or joined
    // to a record begun here), uploads again when the local record must win, then continues with
    // `callback` (not called when the player cancels an account switch, which signs out instead).
    // Only a copy that arrived marks the id handled. When the login switches ids and the player
    // cancels the switch, the record from before the login is put back before signing out.
    void InitializeAfterAuthenticate(const std::string& beforeID, std::function<void()> callback);

    int32_t GetDefaultLanguage() const;
    static int32_t GetDefaultVibrationValue() { return 1; }
    // LanguageType for a LANG-style text ("pt_BR.UTF-8", "zh-Hant", "th").
    static int32_t LanguageFromLocaleName(const std::string& name);
    // The first of $LC_ALL, $LC_MESSAGES and $LANG that is set and not empty ("" when none is).
    static std::string SystemLocaleName();

    // The local record holds changes that `id` has not had confirmed by the server.
    bool HasUnsyncedChanges() const { return !unsyncedId_.empty(); }
    const std::string& UnsyncedUserId() const { return unsyncedId_; }
    // The id whose confirmed server copy the live record grew from (empty: never confirmed).
    const std::string& SyncedUserId() const { return syncedId_; }
    // The id whose record the last login step handled; uploads wait for the current id.
    const std::string& LoginHandledUserId() const { return loginHandledId_; }

    KeyValueStore& SettingsStore() { return *settings_; }
    KeyValueStore& ProgressStore() { return *progress_; }
    TodayPlayData& GetTodayPlayData() { return *todayPlayData_; }

    // Cached values (plain fields, as the screens read them).
    int32_t nSelectPlaneId = 1001;
    int32_t nSelectBulletId = 10001;
    int64_t nAdventureHighScore = 0;
    int32_t nGetItemCount = 0;
    int32_t nAdvPlayCount = 0;
    int32_t isPermissionChecked = 0;
    int32_t nSound = 0;
    int32_t nVibration = 1;
    int32_t nSelectLanguage = 0;
    std::vector<int32_t> SelectBGMList;
    bool bIsNetwork = false;

    static constexpr int32_t DefaultPlaneUniqueID = ClientConstants::DefaultPlaneUniqueID;
    static constexpr int32_t DefaultBulletUniqueID = ClientConstants::DefaultBulletUniqueID;
    static constexpr int32_t DefaultBGMUniqueID = ClientConstants::DefaultBGMUniqueID;
    static constexpr int32_t TodayFirstLoginGiftMinutes = 15;

private:
    std::string UserId() const;
    bool TokenIssued() const;
    // The record changed in a way the server must learn.
    void MarkRecordChanged();
    bool CanUpload() const;
    // An upload's answer: logged; a success clears the unsynced mark when nothing changed since.
    // The upload's record index marks the record as confirmed for `id`.
    void OnUploadAnswered(bool success, int32_t status, uint64_t generation, const std::string& id, int32_t index);
    void ShowCoins();
    void OnRecordReplaced();
    // Before a login of `id`: sets aside the live record when it holds another id's unconfirmed
    // changes, and brings back `id`'s own unconfirmed record when one was set aside earlier.
    void SwapUnconfirmedRecord(const std::string& id);
    // The login's upload before the fetch: whether it was sent, confirmed, and the record's
    // generation when it was (or, without one, when the fetch was made).
    struct LoginUpload {
        bool attempted = false;
        bool confirmed = false;
        uint64_t generation = 0;
    };
    void FetchServerCopy(const std::string& beforeID, const std::string& id, int32_t oldIndex, LoginUpload upload,
                         std::function<void()> callback);
    // How the arrived server copy of `id` is taken; `uploadAfter` = the local record must go up again.
    UserDataManager::ServerCopy ChooseServerCopy(const std::string& id, const UserData& serverCopy,
                                                 const LoginUpload& upload, bool& uploadAfter) const;
    void FinishLogin(const std::string& beforeID, const std::string& id, int32_t oldIndex, bool taken, bool uploadAfter,
                     std::function<void()> callback);
    // Puts back the record (and what the server confirmed of it) that was in use before the login.
    void RestoreRecordBeforeLogin();
    bool IsSkinRowUnowned(int32_t id) const;
    int32_t CountOwned(bool planes) const;
    void AddUnlockSkin(int32_t id, bool plane);
    // Opens one store; a store that cannot be opened stops start-up with the reason for the player.
    std::unique_ptr<KeyValueStore> OpenStore(const std::filesystem::path& file);
    // After each save and retry: reports, once until saving works again, progress the disk did not take.
    void CheckSaveHealth();
    // A "UserData" text that does not parse is kept under a key of its own before it is replaced.
    void KeepUnreadableRecord(const std::string& text, const std::string& error);

    UserDataManager& userData_;
    ServerSync& server_;
    Hooks hooks_;
    std::unique_ptr<KeyValueStore> settings_;
    std::unique_ptr<KeyValueStore> progress_;
    std::unique_ptr<TodayPlayData> todayPlayData_;
    const CustomizeSpecPlaneManager* planes_ = nullptr;
    const CustomizeSpecBulletManager* bullets_ = nullptr;
    const CustomizeSpecBGMManager* bgms_ = nullptr;
    int replacedListener_ = 0;
    std::string unsyncedId_;
    // The id and index of the server copy the live record grew from (empty: never confirmed).
    std::string syncedId_;
    int32_t syncedIndex_ = 0;
    uint64_t recordGeneration_ = 0;
    std::string loginHandledId_;
    // The record in use when a login that switches ids began, with its sync marks: a cancelled
    // switch returns to exactly this, whatever the earlier id's own fetch then brings or fails to.
    struct RecordBeforeLogin {
        UserData record;
        std::string unsyncedId, syncedId, loginHandledId;
        int32_t syncedIndex = 0;
    };
    std::optional<RecordBeforeLogin> beforeLogin_;
    bool loading_ = false;
    bool restoring_ = false;
    // The failure to save has been reported and not yet resolved.
    bool saveFailureReported_ = false;
    // The four settings as last written to the settings store.
    std::optional<std::array<int32_t, 4>> savedSettings_;
};
