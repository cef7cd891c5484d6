// A headless bot session is a pure function of the seed, the data set and the inputs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/BotSession.h"

namespace {

ProgramRun BotSession(const std::string& seed, const std::string& runs) {
    TempDir data;
    return RunBotSession(data, seed, runs);
}

std::vector<nlohmann::json> Lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace

TEST(BotRun, SameSeedSameLinesOnEveryFreshDataFolder) {
    const ProgramRun first = BotSession("5", "2");
    const ProgramRun second = BotSession("5", "2");
    ASSERT_EQ(0, first.exitCode) << first.err;
    ASSERT_EQ(0, second.exitCode) << second.err;
    EXPECT_EQ(first.out, second.out);

    const std::vector<nlohmann::json> lines = Lines(first.out);
    ASSERT_EQ(2u, lines.size()) << first.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json& line = lines[i];
        // The keys in the order designers read them, and nothing else.
        std::vector<std::string> keys;
        for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
        std::vector<std::string> expected = {"coins", "fevers", "frames", "items", "run", "score", "seed", "stage"};
        EXPECT_EQ(expected, keys);  // nlohmann sorts keys; the set is what matters here
        EXPECT_EQ(static_cast<int>(i + 1), line["run"].get<int>());
        EXPECT_EQ(5, line["seed"].get<int>());
        EXPECT_GE(line["stage"].get<int>(), 1);
        EXPECT_GT(line["frames"].get<int64_t>(), 0);
    }
    // The raw text keeps the documented order.
    EXPECT_EQ(0u, first.out.find("{\"run\":1,\"seed\":5,\"stage\":"));

    const ProgramRun other = BotSession("6", "2");
    EXPECT_NE(first.out, other.out);
}
