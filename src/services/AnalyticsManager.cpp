/*
 * Appends named play events to a file, one JSON object per line. InitializeFromAwake opens the
 * file and raises a ready flag; SendEvent checks the flag, takes the sink's mutex, then writes and
 * flushes; Shutdown lowers the flag and closes the file. The numbered helpers format their values
 * into an event name and pass it to SendEvent, some after a range check. An event that is out of
 * range or finds no open sink is dropped without telling the caller.
 */
#include "services/AnalyticsManager.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/Format.h"
#include "base/Log.h"

namespace {

// The file stays open for the launch; each event is written whole and flushed before SendEvent returns.
struct Sink {
    // Held while the file is opened, written or closed. g_ready is atomic so that it can be read
    // without it.
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::filesystem::path path;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

std::atomic<bool> g_ready{false};

// The caller must hold sink.mutex. The pointer is nulled, so a second call does nothing.
void CloseLocked(Sink& sink) {
    if (sink.file) std::fclose(sink.file);
    sink.file = nullptr;
}

}  // namespace

void AnalyticsManager::InitializeFromAwake(const std::filesystem::path& file) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    // Lowered first and raised again only after a successful open, so a failed reopen leaves
    // sending off.
    g_ready = false;
    CloseLocked(sink);
    sink.path = file.empty() ? DataPaths::File("analytics.jsonl") : file;
    // A folder that cannot be created is not reported here; the fopen below then fails and logs
    // the reason.
    std::error_code ignored;
    if (sink.path.has_parent_path()) std::filesystem::create_directories(sink.path.parent_path(), ignored);
    // Append mode keeps the events of earlier launches, and binary mode keeps each line end a
    // single byte on every platform.
    sink.file = std::fopen(sink.path.string().c_str(), "ab");
    if (!sink.file) {
        Log::Warning("[AnalyticsManager] Could not resolve the analytics sink {0}: {1}; events are off for this launch",
                     sink.path.string(), std::strerror(errno));
        return;
    }
    Log::Notice("[AnalyticsManager] Resolved the analytics sink {0}", sink.path.string());
    g_ready = true;
}

void AnalyticsManager::Shutdown() {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    g_ready = false;
    CloseLocked(sink);
}

bool AnalyticsManager::IsReady() { return g_ready; }

// Refers to the sink's own path, so a later InitializeFromAwake changes what a kept reference
// shows.
const std::filesystem::path& AnalyticsManager::File() { return TheSink().path; }

void AnalyticsManager::SendEvent(std::string_view id) {
    if (!g_ready) return;
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    // Checked again under the lock, because Shutdown may have closed the file after g_ready was
    // read.
    if (!sink.file) return;
    Log::Notice("[AnalyticsManager] SendEvent {0}", id);
    // "t" first, as a reader scanning the file expects.
    // Milliseconds are plenty for reading a session back, and keep the frame clock's rounding out of the text.
    const auto at = std::chrono::floor<std::chrono::milliseconds>(CalendarClock::UtcNow());
    // The ordered type keeps insertion order; plain json would sort the keys and put "event"
    // before "t".
    nlohmann::ordered_json line = {{"t", FormatIso8601Utc(at)}, {"event", std::string(id)}};
    // Indent -1 keeps the object on one line, and line breaks inside a name are escaped. The
    // replace handler substitutes invalid UTF-8 where the default would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text.push_back('\n');
    // One write per line, so a reader never sees half of one unless the disk is full.
    if (std::fwrite(text.data(), 1, text.size(), sink.file) != text.size() || std::fflush(sink.file) != 0) {
        // Only logged: the sink stays open and ready, so the next event tries again.
        Log::Warning("[AnalyticsManager] Could not write {0} to {1}: {2}", id, sink.path.string(),
                     std::strerror(errno));
    }
}

void AnalyticsManager::SendPlayCount(int32_t todayPlayCount) {
    // 0 and 51 send nothing; 42 gives "PlayCount_042".
    if (todayPlayCount < 1 || todayPlayCount > MaxPlayCountEvents) return;
    SendEvent(Format(AnalyticsEventType::PlayCount, todayPlayCount));
}

void AnalyticsManager::SendStageClear(int32_t builtStage) {
    if (builtStage < FirstStageClearBuilt || builtStage > LastStageClearBuilt) return;
    // The stage just built means the one before it was cleared: 2 sends "StageClear_Adventure_001"
    // and 101 sends "StageClear_Adventure_100". Stage 1 has none before it and is refused above.
    SendEvent(Format(AnalyticsEventType::StageClear_Adventure, builtStage - 1));
}

void AnalyticsManager::SendGameOver(int32_t todayGameOverCount) {
    // 20 still sends "GameOver_Adventure_020"; 21 sends nothing.
    if (todayGameOverCount < 1 || todayGameOverCount > MaxGameOverEvents) return;
    SendEvent(Format(AnalyticsEventType::GameOver_Adventure, todayGameOverCount));
}

void AnalyticsManager::SendRetry(int32_t todayRetryCount) {
    if (todayRetryCount < 1 || todayRetryCount > MaxRetryEvents) return;
    SendEvent(Format(AnalyticsEventType::Retry_Adventure, todayRetryCount));
}

// Ids are neither range-checked nor padded: 12 gives "Equip_Plane_12".
void AnalyticsManager::SendEquipPlane(int32_t planeId) { SendEvent(Format(AnalyticsEventType::Equip_Plane, planeId)); }

void AnalyticsManager::SendEquipBullet(int32_t bulletId) {
    SendEvent(Format(AnalyticsEventType::Equip_Bullet, bulletId));
}

void AnalyticsManager::SendEquipMusic(int32_t musicId) { SendEvent(Format(AnalyticsEventType::Equip_Music, musicId)); }

void AnalyticsManager::SendUnlockPlane(int32_t planeId) {
    SendEvent(Format(AnalyticsEventType::Unlock_Plane, planeId));
}

void AnalyticsManager::SendUnlockBullet(int32_t bulletId) {
    SendEvent(Format(AnalyticsEventType::Unlock_Bullet, bulletId));
}

void AnalyticsManager::SendUpgradeBooster(int32_t boosterUniqueId, int32_t newLevel) {
    // Only the level is padded: booster 12 at level 7 gives "Level_Booster_12_007".
    SendEvent(Format(AnalyticsEventType::Upgrade_Booster, boosterUniqueId, newLevel));
}
