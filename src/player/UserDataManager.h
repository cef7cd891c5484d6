#pragma once
// Owns the one live user record and performs every change on it, so the rules on coins and
// counters live in one place. Changes are in memory only: DataManager saves and uploads.
// Every record that becomes live is first repaired (RepairUserData); listeners hear of each
// replacement so that nothing keeps using the old record's boosters or selection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/CalendarClock.h"
#include "base/Singleton.h"
#include "data/ClientConstants.h"
#include "player/ServerSync.h"
#include "player/UserData.h"

class UserDataManager : public RegisteredInstance<UserDataManager> {
public:
    // `server` fetches the server copy; `deviceUniqueIdentifier` is sent with the fetch.
    UserDataManager(ServerSync& server, std::function<std::string()> deviceUniqueIdentifier);
    ~UserDataManager();

    // The live record; callers fetch it anew each time, a replacement makes old references stale.
    const UserData& GetUserData() const { return userData_; }
    const OtherUserData& GetOtherUserData() const { return otherUserData_; }

    // Makes `record` the live record (repaired) and decodes its other-data block.
    void UpdateUserDataFromLocal(UserData record);

    // How a downloaded record is taken.
    enum class ServerCopy {
        Replace,          // the server copy replaces the live record entirely
        ServerFieldsOnly,  // local progress the server has not confirmed stays; only the fields the
                           // server writes (index, code, daily offers, first contact) are taken
        AddLocalProgress   // the server copy, plus what a record begun on this device (never
                           // confirmed) gathered: its coins and ads added, skins, levels and best
                           // score joined in
    };
    // Chooses, when the server copy has arrived, how it is taken.
    using ServerCopyChoice = std::function<ServerCopy(const UserData& serverCopy)>;
    // Fetches `id`'s server copy; `callback` runs once whatever happens. A record with negative
    // coins is refused (logged) and the live record kept.
    void UpdateUserDataFromServer(const std::string& beforeID, const std::string& id, std::function<void()> callback,
                                  ServerCopy mode = ServerCopy::Replace);
    // The same with the way of taking chosen on arrival; `callback` hears whether a copy was taken.
    void UpdateUserDataFromServer(const std::string& beforeID, const std::string& id, ServerCopyChoice choose,
                                  std::function<void(bool taken)> callback);

    // Called after every replacement of the live record (from the store or the server).
    using ReplacedListener = std::function<void()>;
    int AddReplacedListener(ReplacedListener listener);
    void RemoveReplacedListener(int handle);

    void AddSkin(int32_t id);
    void SetLastPacketTime(CalendarTime time);
    // Keeps the larger score, then always re-encodes the block into the record.
    void UpdateHighScore(int64_t score);
    // Negative amounts throw GameError with the fixed messages; nothing changes then. The balance
    // stops at ClientConstants::MaxCoinAmount.
    bool AddCoin(int64_t amount);
    bool UseCoin(int64_t amount);
    bool IncreaseAdsShowCounter();
    bool UseAdsShowCounter(int32_t amount);
    // The next free-coin ad: server-corrected now + 120 minutes.
    void UpdateNextRewardAdsTime();
    // Missing entry becomes 1; below 20 rises by 1; 20 stays.
    void UpgradeBoosterLevel(int32_t type);
    void UpdateOtherUserData();

    static constexpr int32_t BoosterMaxLevel = ClientConstants::BoosterMaxLevel;
    static constexpr int32_t AdRewardCoolTimeMinutes = 120;

private:
    void MakeLive(UserData record);
    void TakeServerCopy(UserData record, ServerCopy mode);

    ServerSync& server_;
    std::function<std::string()> deviceUniqueIdentifier_;
    UserData userData_;
    OtherUserData otherUserData_;
    std::vector<std::pair<int, ReplacedListener>> listeners_;
    int nextListener_ = 1;
};
