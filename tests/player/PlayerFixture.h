#pragma once
// Shared pieces of the player-data tests: a temporary data folder, a game server that lives in the
// test process (records per id, kept as the real server keeps them), and the managers wired together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "common/TempDir.h"
#include "player/DataManager.h"
#include "player/ServerSync.h"
#include "player/UserData.h"
#include "player/UserDataManager.h"

// Records every log message while alive.
class LogCapture {
public:
    LogCapture() {
        DebugTool::SetCapture([this](LogSeverity severity, std::string_view text) {
            lines.push_back({severity, std::string(text)});
        });
    }
    ~LogCapture() { DebugTool::SetCapture({}); }
    bool Contains(std::string_view part, LogSeverity severity) const {
        for (const auto& line : lines)
            if (line.severity == severity && line.text.find(part) != std::string::npos) return true;
        return false;
    }
    struct Line {
        LogSeverity severity;
        std::string text;
    };
    std::vector<Line> lines;
};

// The game server as the client sees it, kept in memory. Answers arrive when Pump() runs, as
// answers reach the game on a later frame. It keeps what the server writes (index, daily offers)
// and never lets an upload lower the index.
class LocalServer final : public ServerSync {
public:
    struct Call {
        std::string what;  // "get", "upload", "addskin", "setbooster", "ads"
        std::string id;
        UserData record;   // the uploaded record (upload)
        int32_t a = 0, b = 0, c = 0;
    };

    bool reachable = true;
    bool failUploads = false;
    bool failDownloads = false;
    std::map<std::string, UserData> records;
    std::vector<Call> calls;
    int32_t nextIndex = 100;
    // What the server writes into every record it hands out.
    int32_t todayFreeSkin = 0;

    bool IsNetworkReachable() const override { return reachable; }

    void GetUserData(const std::string& beforeID, const std::string& id, int32_t market, const std::string& uuid,
                     RecordCallback done) override {
        calls.push_back({"get", id, {}, market, 0, 0});
        (void)beforeID;
        (void)uuid;
        if (failDownloads) return Later([done] { done(std::nullopt, 500); });
        UserData& stored = Stored(id);
        stored.TodayFreeSkin = todayFreeSkin;
        // The record travels as text, as over the wire.
        const std::string text = stored.ToJson();
        Later([done, text] { done(UserData::FromJson(text), 200); });
    }

    void UpdateUserData(const std::string& id, const UserData& record, ResultCallback done) override {
        calls.push_back({"upload", id, record, record.UserIndex, 0, 0});
        if (failUploads) return Later([done] { if (done) done(false, 503); });
        UserData& stored = Stored(id);
        const UserData serverFields = stored;
        stored = record;
        stored.UserIndex = serverFields.UserIndex;
        stored.CsCode = serverFields.CsCode;
        stored.TodayFirstPacketTime = serverFields.TodayFirstPacketTime;
        stored.TodayFreeSkin = serverFields.TodayFreeSkin;
        stored.TimeLimitedFreeSkin = serverFields.TimeLimitedFreeSkin;
        Later([done] { if (done) done(true, 200); });
    }

    void AddSkin(const std::string& id, int32_t userIndex, int32_t skinId, ResultCallback done) override {
        calls.push_back({"addskin", id, {}, userIndex, skinId, 0});
        if (failUploads) return Later([done] { if (done) done(false, 503); });
        UserData& stored = Stored(id);
        if (!stored.HasSkin(skinId)) stored.SkinList.push_back(skinId);
        Later([done] { if (done) done(true, 200); });
    }

    void SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t type, int32_t level,
                         ResultCallback done) override {
        calls.push_back({"setbooster", id, {}, userIndex, type, level});
        if (failUploads) return Later([done] { if (done) done(false, 503); });
        Stored(id).BoosterStatus[type] = level;
        Later([done] { if (done) done(true, 200); });
    }

    void AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) override {
        calls.push_back({"ads", id, {}, adsType, isRewardAds ? 1 : 0, 0});
    }

    // Delivers every answer due, in order (answers may queue further requests).
    void Pump() {
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }

    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.what);
        return names;
    }

    UserData& Stored(const std::string& id) {
        auto it = records.find(id);
        if (it == records.end()) {
            UserData fresh;
            fresh.UserIndex = nextIndex++;
            it = records.emplace(id, fresh).first;
        }
        return it->second;
    }

private:
    void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
    std::deque<std::function<void()>> pending_;
};

// The player's managers over a data folder, with the user id and token flag under the test's control.
struct PlayerData {
    PlayerData(const std::filesystem::path& dir, ServerSync& server) : PlayerData(dir, server, DataManager::Hooks{}) {}
    PlayerData(const std::filesystem::path& dir, ServerSync& server, DataManager::Hooks hooks)
        : userData(server, [] { return std::string("device-1"); }),
          data(userData, server, WithIdentity(std::move(hooks))) {
        data.InitializeOnAwake(dir);
    }

    DataManager::Hooks WithIdentity(DataManager::Hooks hooks) {
        hooks.userId = [this] { return userId; };
        hooks.isTokenIssued = [this] { return tokenIssued; };
        if (!hooks.deviceUniqueIdentifier) hooks.deviceUniqueIdentifier = [] { return std::string("device-1"); };
        if (!hooks.systemLanguage) hooks.systemLanguage = [] { return std::string("en_US.UTF-8"); };
        return hooks;
    }

    std::string userId;
    bool tokenIssued = false;
    UserDataManager userData;
    DataManager data;
};
