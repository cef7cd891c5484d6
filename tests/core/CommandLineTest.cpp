/*
 * Checks how ParseGameOptions turns an argument list into a ParsedOptions, which pairs the options
 * with an error text. An empty error means the list was accepted, so the tests compare it with the
 * empty string.
 */
#include <gtest/gtest.h>

#include "boot/CommandLine.h"

TEST(CommandLine, ReadsEveryOption) {
    const ParsedOptions p = ParseGameOptions({"--headless", "--frames", "60", "--seed", "7", "--resources", "r",
                                              "--data-dir", "d", "--config", "c.json", "--clock",
                                              "2026-12-23T08:00:00Z", "--offline", "--verbose", "--realtime",
                                              "--bot", "--runs", "3", "--jobs", "3"});
    // Ends the test on a parse error, because frames, seed, runs and jobs are dereferenced below
    // without a check.
    ASSERT_EQ("", p.error);
    const GameOptions& o = p.options;
    EXPECT_TRUE(o.headless && o.offline && o.verbose && o.realtime && o.bot);
    EXPECT_EQ(60, *o.frames);
    EXPECT_EQ(7u, *o.seed);
    EXPECT_EQ("r", o.resources);
    EXPECT_EQ("d", o.dataDir);
    EXPECT_EQ("c.json", o.config);
    EXPECT_EQ("2026-12-23T08:00:00Z", o.clock);
    EXPECT_EQ(3, *o.runs);
    EXPECT_EQ(3, *o.jobs);
    // The most sessions, each of one run; one session needs no folder of its own.
    EXPECT_EQ("", ParseGameOptions({"--bot", "--runs", "64", "--jobs", "64", "--data-dir", "d"}).error);
    EXPECT_EQ("", ParseGameOptions({"--bot", "--runs", "5", "--jobs", "1"}).error);
}

TEST(CommandLine, VersionAndHelpAreFlags) {
    EXPECT_TRUE(ParseGameOptions({"--version"}).options.version);
    EXPECT_FALSE(ParseGameOptions({"--help"}).options.version);
    EXPECT_TRUE(ParseGameOptions({"--help"}).options.help);
}

TEST(CommandLine, UsageErrors) {
    // Some lists are wrong only by what they lack: --runs is accepted above beside --bot but
    // refused here alone, and --data-dir has no value after it.
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"}, {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--seed", "x"},
        {"--data-dir"}, {"--runs", "2"}, {"--screenshot", "a.png"},
    };
    for (const auto& args : bad) EXPECT_NE("", ParseGameOptions(args).error) << args[0];
}
