/*
 * Keeps the live player record and changes it in two ways: replacing it whole or editing single
 * fields. A whole record, from the store or the server, passes through MakeLive, which repairs it,
 * swaps it in, decodes its other-data block and then calls the listeners. A server reply is
 * checked first and then handled by TakeServerCopy, which replaces, joins or copies a few fields
 * in place; that last way skips both repair and listeners. The high score exists twice, decoded
 * and as Base64 text in the record, so a change to one has to be carried to the other.
 */
#include "player/UserDataManager.h"

#include <algorithm>
#include <climits>

#include "base/GameError.h"
#include "base/Log.h"
#include "base/Saturating.h"
#include "player/TimeManager.h"

UserDataManager::UserDataManager(ServerSync& server, std::function<std::string()> deviceUniqueIdentifier)
    : server_(server), deviceUniqueIdentifier_(std::move(deviceUniqueIdentifier)) {
    // Gives a fresh manager the default skins before any record is loaded. This does not go
    // through MakeLive, so nothing is logged.
    RepairUserData(userData_);
}

UserDataManager::~UserDataManager() = default;

void UserDataManager::MakeLive(UserData record) {
    const RecordRepairs repairs = RepairUserData(record);
    for (const std::string& repair : repairs) {
        // Every new record gains the default skins; anything else means a record was damaged.
        if (repair.starts_with("default skin")) Log::Notice("[UserDataManager] record repaired: {0}", repair);
        else Log::Warning("[UserDataManager] record repaired: {0}", repair);
    }
    userData_ = std::move(record);
    // Reads from userData_ because record has just been moved from. It has to come before the
    // listeners, which may ask for the new record's high score.
    otherUserData_ = OtherUserData(userData_.OtherdataBase64);
    // A listener may add or remove listeners; work on a copy.
    const auto listeners = listeners_;
    // A listener removed during this pass is still called from the copy, and one added now first
    // runs at the next replacement.
    for (const auto& [handle, listener] : listeners) listener();
}

void UserDataManager::UpdateUserDataFromLocal(UserData record) { MakeLive(std::move(record)); }

// Wraps the fixed mode in a choice that ignores the record, so both overloads share one reply
// path.
void UserDataManager::UpdateUserDataFromServer(const std::string& beforeID, const std::string& id,
                                               std::function<void()> callback, ServerCopy mode) {
    UpdateUserDataFromServer(
        beforeID, id, [mode](const UserData&) { return mode; },
        [callback = std::move(callback)](bool) {
            if (callback) callback();
        });
}

void UserDataManager::UpdateUserDataFromServer(const std::string& beforeID, const std::string& id,
                                               ServerCopyChoice choose, std::function<void(bool taken)> callback) {
    const std::string uuid = deviceUniqueIdentifier_ ? deviceUniqueIdentifier_() : std::string();
    // The reply handler uses this, so the manager has to outlive an open request.
    server_.GetUserData(
        beforeID, id, 1, uuid,
        [this, choose = std::move(choose), callback = std::move(callback)](std::optional<UserData> record,
                                                                           int32_t status) {
            bool taken = false;
            // A negative balance has to be caught before the record is taken: RepairUserData would
            // raise it to 0, and under Replace that 0 would take the place of the player's coins.
            if (!record) {
                Log::Notice("UserData Get Failed : {0}", status);
            } else if (record->CoinAmount < 0) {
                Log::Warning("[UserDataManager] refused a server record with {0} coins; the local record stays",
                             record->CoinAmount);
            } else {
                Log::Notice("UserData Get Success");
                // The choice must be made before the record is moved away. It runs when the reply
                // arrives, so it can weigh the live record as it stands then.
                const ServerCopy mode = choose ? choose(*record) : ServerCopy::Replace;
                TakeServerCopy(std::move(*record), mode);
                taken = true;
            }
            // Runs after the copy is in place, so the callback already reads the updated record.
            if (callback) callback(taken);
        });
}

void UserDataManager::TakeServerCopy(UserData record, ServerCopy mode) {
    if (mode == ServerCopy::Replace) {
        MakeLive(std::move(record));
        return;
    }
    if (mode == ServerCopy::AddLocalProgress) {
        // The server copy is the base, so members not joined below, such as NextRewardAdsTime and
        // Unknown, keep the server's values. Coins are summed: 500 there and 200 here give 700,
        // and joining the same progress twice would count it twice.
        const UserData& local = userData_;
        // Never past the ceiling the server accepts, so the joined record can be uploaded.
        record.CoinAmount = std::min(SaturatingAdd(record.CoinAmount, local.CoinAmount), ClientConstants::MaxCoinAmount);
        record.RewardAdsCount = SaturatingAdd(record.RewardAdsCount, local.RewardAdsCount);
        for (int32_t skin : local.SkinList)
            if (!record.HasSkin(skin)) record.SkinList.push_back(skin);
        // A type the server copy lacks starts at 0, so the larger level wins either way: server 3
        // and local 5 give 5, no server entry and local 2 give 2.
        for (const auto& [type, level] : local.BoosterStatus) {
            int32_t& kept = record.BoosterStatus[type];
            kept = std::max(kept, level);
        }
        // The block is taken whole from the side with the higher score; a tie keeps the server's.
        if (OtherUserData(local.OtherdataBase64).HighScore > OtherUserData(record.OtherdataBase64).HighScore)
            record.OtherdataBase64 = local.OtherdataBase64;
        MakeLive(std::move(record));
        return;
    }
    // Only what the server itself writes; the rest is local progress that still has to reach the server.
    userData_.UserIndex = record.UserIndex;
    // OtherdataBase64 is not among the copied fields, so otherUserData_ stays right without
    // decoding again.
    userData_.CsCode = record.CsCode;
    userData_.TodayFirstPacketTime = record.TodayFirstPacketTime;
    userData_.TimeLimitedFreeSkin = record.TimeLimitedFreeSkin;
    userData_.TodayFreeSkin = record.TodayFreeSkin;
}

// Handles count up from 1, so a removed one is not handed out again.
int UserDataManager::AddReplacedListener(ReplacedListener listener) {
    const int handle = nextListener_++;
    listeners_.emplace_back(handle, std::move(listener));
    return handle;
}

void UserDataManager::RemoveReplacedListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

void UserDataManager::AddSkin(int32_t id) {
    if (!userData_.HasSkin(id)) userData_.SkinList.push_back(id);
}

void UserDataManager::SetLastPacketTime(CalendarTime time) { userData_.LastPacketTime = RecordTimestamp::From(time); }

void UserDataManager::UpdateHighScore(int64_t score) {
    otherUserData_.HighScore = std::max(otherUserData_.HighScore, score);
    UpdateOtherUserData();
}

bool UserDataManager::AddCoin(int64_t amount) {
    if (amount < 0) throw GameError("음수의 코인을 추가할 수는 없다!");
    // The balance stops at the ceiling the server accepts, so no upload of ours is ever refused.
    userData_.CoinAmount = std::min(SaturatingAdd(userData_.CoinAmount, amount), ClientConstants::MaxCoinAmount);
    return true;
}

bool UserDataManager::UseCoin(int64_t amount) {
    if (amount < 0) throw GameError("음수의 코인을 사용할 수는 없다!");
    // Spending the exact balance is allowed and leaves 0; with 100 coins, a request for 101
    // returns false. Together with the check above, this keeps the subtraction from going below
    // zero.
    if (userData_.CoinAmount < amount) return false;
    userData_.CoinAmount -= amount;
    return true;
}

bool UserDataManager::IncreaseAdsShowCounter() {
    userData_.RewardAdsCount = SaturatingAdd(userData_.RewardAdsCount, 1);
    return true;
}

bool UserDataManager::UseAdsShowCounter(int32_t amount) {
    if (amount < 0) throw GameError("음수의 리워드 광고 시청 횟수를 사용할 수는 없다!");
    if (amount > userData_.RewardAdsCount) return false;
    userData_.RewardAdsCount -= amount;
    return true;
}

void UserDataManager::UpdateNextRewardAdsTime() {
    userData_.NextRewardAdsTime =
        RecordTimestamp::From(TimeManager::Now() + std::chrono::minutes{AdRewardCoolTimeMinutes});
}

void UserDataManager::UpgradeBoosterLevel(int32_t type) {
    auto it = userData_.BoosterStatus.find(type);
    if (it == userData_.BoosterStatus.end()) userData_.BoosterStatus[type] = 1;
    else if (it->second < BoosterMaxLevel) it->second += 1;
}

// Without this step a new high score would exist only in the decoded block and be missing from the
// record's JSON.
void UserDataManager::UpdateOtherUserData() { userData_.OtherdataBase64 = otherUserData_.GetEncodedOtherUserData(); }
