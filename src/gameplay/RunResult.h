#pragma once
// One run's line in a bot session: what the run reached, as the session prints and tests compare it.
#include <cstdint>
#include <string>

class GamePlayManager;

struct RunResult {
    int32_t run = 0;       // 1 for the first run of the session
    uint64_t seed = 0;     // the shared generator's seed
    int32_t stage = 0;     // stage reached
    int64_t score = 0;
    int64_t coins = 0;     // coins gained in the run
    int32_t items = 0;     // items collected
    int32_t fevers = 0;    // fevers started
    int64_t frames = 0;    // frames from the start of the run to its end
    // Frames from the start of the run to the clears of its first stages (the opening's pace);
    // only the stages the run cleared are written.
    static constexpr int kClearsKept = 3;
    int64_t clears[kClearsKept] = {};
    int32_t clearsSeen = 0;

    // {"run":1,"seed":7,"stage":12,"score":48210,"coins":37,"items":9,"fevers":1,"frames":15840,
    //  "clears":[1020,2160,3300]}
    std::string ToJsonLine() const;
    // Takes the stage, score, coins, items and fevers from the session as the run ends.
    void TakeCounters(const GamePlayManager& session);
};
