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
    return Format("{{\"run\":{0},\"seed\":{1},\"stage\":{2},\"score\":{3},\"coins\":{4},\"items\":{5},"
                  "\"fevers\":{6},\"frames\":{7}}}",
                  run, std::string_view(seedText), stage, score, coins, items, fevers, frames);
}
