/*
 * Takes a finished run's counters from the session and writes the result as one line of JSON.
 * TakeCounters leaves run, seed, frames and the clears alone, so they must be set separately
 * before ToJsonLine.
 */
#include "gameplay/RunResult.h"

#include "base/Format.h"
#include "gameplay/GamePlayManager.h"

void RunResult::TakeCounters(const GamePlayManager& session) {
    stage = session.nGameStage();
    score = session.nNowScore();
    coins = session.nCoinsGained();
    items = session.nGetItemCounter();
    fevers = session.nFeverStarts();
}

std::string RunResult::ToJsonLine() const {
    // The seed may use all 64 bits; it is written unsigned.
    const std::string seedText = std::to_string(seed);
    std::string clearsText;
    // Bounded by both the count and the array size: clearsSeen 2 with 1020 and 2160 gives
    // "1020,2160", and clearsSeen 0 gives an empty list.
    for (int32_t i = 0; i < clearsSeen && i < kClearsKept; ++i) {
        if (i > 0) clearsText += ',';
        clearsText += std::to_string(clears[i]);
    }
    return Format("{{\"run\":{0},\"seed\":{1},\"stage\":{2},\"score\":{3},\"coins\":{4},\"items\":{5},"
                  "\"fevers\":{6},\"frames\":{7},\"clears\":[{8}]}}",
                  run, std::string_view(seedText), stage, score, coins, items, fevers, frames,
                  std::string_view(clearsText));
}
