// A process saving in a loop is killed (SIGKILL) at random moments; every reopened store must hold
// one whole save: the last one the process finished, or the one it was in the middle of.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "PlayerFixture.h"
#include "platform/KeyValueStore.h"

namespace {

// The child: every save writes the same number into four progress keys and the record's coins,
// then reports the number on `reportFd` once SaveLocalData has returned.
[[noreturn]] void SaveForever(const std::filesystem::path& dir, int reportFd) {
    OfflineServerSync server;
    PlayerData player(dir, server);
    DataManager& data = player.data;
    for (int64_t n = data.nAdvPlayCount + 1;; ++n) {
        data.nAdvPlayCount = static_cast<int32_t>(n);
        data.nGetItemCount = static_cast<int32_t>(n);
        data.nAdventureHighScore = n;
        data.AddCoin(1, false);  // coins n, and the save
        if (write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(3);
    }
}

struct SavedState {
    int64_t playCount, itemCount, highScore, coins;
};

SavedState ReadSaved(const std::filesystem::path& dir, std::filesystem::path& setAside) {
    KeyValueStore store(dir / "progress.db");
    setAside = store.SetAsideFile();
    SavedState state{};
    state.playCount = store.GetInt("AdvPlayCount", 0);
    state.itemCount = store.GetInt("GetItemCount", 0);
    state.highScore = store.GetLong("AdventureHighScore", 0);
    const std::string text = store.GetString("UserData");
    if (!text.empty()) {
        const auto record = UserData::FromJson(text);
        state.coins = record ? record->CoinAmount : -1;
    }
    return state;
}

}  // namespace

TEST(CrashSafety, EveryKilledSaveLeavesTheOldOrTheNewSaveWhole) {
    TempDir dir;
    std::mt19937 random(20261223);
    // Mostly short delays, so kills land in start-up and the first saves as well as later ones.
    std::uniform_int_distribution<int> delayMicros(0, 12000);
    std::uniform_int_distribution<int> saveDelayMicros(0, 3000);
    int64_t lastFinished = 0;  // the newest save a child reported finished
    int roundsWithNewSave = 0;

    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(dir.path(), fds[1]);
        }
        close(fds[1]);
        int64_t reported = lastFinished;
        int64_t value = 0;
        if (round % 2 == 1) {
            // Every other round the kill waits for the first save, so it lands among saves rather
            // than in start-up, however slow start-up is on a loaded machine.
            pollfd ready{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the child never saved";
            ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
            reported = value;
            std::this_thread::sleep_for(std::chrono::microseconds(saveDelayMicros(random)));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

        ssize_t got = 0;
        while ((got = read(fds[0], &value, sizeof value)) == static_cast<ssize_t>(sizeof value)) reported = value;
        close(fds[0]);

        std::filesystem::path setAside;
        const SavedState saved = ReadSaved(dir.path(), setAside);
        ASSERT_TRUE(setAside.empty()) << "round " << round << ": a killed save made the store unreadable";
        SCOPED_TRACE("round " + std::to_string(round));
        // One whole save: every key from the same save.
        ASSERT_EQ(saved.itemCount, saved.playCount);
        ASSERT_EQ(saved.highScore, saved.playCount);
        ASSERT_EQ(saved.coins, saved.playCount);
        // The last finished save, or the one in flight when the kill came.
        ASSERT_GE(saved.playCount, reported);
        ASSERT_LE(saved.playCount, reported + 1);
        if (saved.playCount > lastFinished) ++roundsWithNewSave;
        lastFinished = saved.playCount;
    }
    // The kills must have met the loop while saving, not only during start-up.
    EXPECT_GE(roundsWithNewSave, 100);
}
