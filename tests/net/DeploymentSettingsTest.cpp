// Deployment settings: the shipped file, the user's override and --config, in that order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "NetTestSupport.h"
#include "net/DeploymentSettings.h"
#include "platform/Resources.h"

namespace {

// Sets an environment variable for one scope and puts the former state back at its end. Only the
// name's pointer is kept, so the name must outlive the object, as a string literal does.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string first, because setenv may overwrite what getenv's
        // pointer refers to.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again, not left behind as an empty one.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller goes on to load it.
    std::ofstream(file) << text;
}

TEST(DeploymentSettingsTest, ShippedFileHoldsTheDefaults) {
    const auto oldRoot = platform::Resources::Root();
    TempDir dir;
    // A folder that does not exist keeps the developer's own override out of the load; otherwise
    // more than one source could count below.
    ScopedEnv config("XDG_CONFIG_HOME", dir / "no-config");
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    const DeploymentSettings settings = DeploymentSettings::Load();
    // The root is shared by the whole process, so it goes back before the checks: a failing ASSERT
    // leaves the test at once.
    platform::Resources::SetRoot(oldRoot);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(settings.problems.empty()) << settings.problems.front();
    ASSERT_EQ(settings.sources.size(), 1u);
    EXPECT_EQ(settings.serverAddress, "https://localhost:8443");
    EXPECT_EQ(settings.serverCaFile, "skyvolley-server/server-cert.pem");
    EXPECT_EQ(settings.adsPrimary, "ready");
    EXPECT_EQ(settings.maxAnswerBytes, 1024u * 1024u);
    EXPECT_FALSE(settings.GameServicesId("leaderboard_score_leaderboard").empty());
    EXPECT_FALSE(settings.GameServicesId("achievement_boost_up_iii").empty());
}

TEST(DeploymentSettingsTest, LayersOverrideKeyByKeyAndBadValuesAreReported) {
    const auto oldRoot = platform::Resources::Root();
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir / "data");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    Write(dir.path() / "resources/config/deployment.json",
          R"({"serverAddress":"https://game.example:9000","adsPrimary":"ready","shareLink":"https://a"})");
    Write(dir.path() / "config/skyvolley/deployment.json", R"({"adsPrimary":"failing","shareLink":"https://b"})");
    Write(dir.path() / "mine.json",
          R"({"shareLink":"https://c","serverAddress":"http://plain.example","adsFallback":"sometimes","colour":1})");
    platform::Resources::SetRoot(dir.path() / "resources");
    const DeploymentSettings settings = DeploymentSettings::Load(dir.path() / "mine.json");
    // An absent --config file is itself one problem; the two layers below it add none.
    const DeploymentSettings missing = DeploymentSettings::Load(dir.path() / "absent.json");
    platform::Resources::SetRoot(oldRoot);

    // Key by key: shareLink goes a, b, c through the three files, adsPrimary stays at the user's
    // "failing" because mine.json does not name it, and the refused "sometimes" leaves adsFallback
    // at "ready".
    EXPECT_EQ(settings.sources.size(), 3u);
    EXPECT_EQ(settings.serverAddress, "https://game.example:9000") << "a plain http address must not be taken";
    EXPECT_EQ(settings.adsPrimary, "failing");
    EXPECT_EQ(settings.adsFallback, "ready");
    EXPECT_EQ(settings.shareLink, "https://c");
    EXPECT_EQ(settings.problems.size(), 3u);  // http address, bad ad value, unknown key
    EXPECT_EQ(missing.problems.size(), 1u);

    // The CA file is found in the user's data folder; without it the game plays offline.
    EXPECT_EQ(settings.ServerCaPath(), dir.path() / "data/skyvolley-server/server-cert.pem");
    EXPECT_FALSE(settings.CanReachServer());
    // The same const settings object changes its answer once the file exists, so the check looks
    // at the disk when called.
    Write(settings.ServerCaPath(), "certificate");
    EXPECT_TRUE(settings.CanReachServer());
}

TEST(DeploymentSettingsTest, AnswerCapTakesWholeByteCountsInItsRange) {
    struct Case {
        const char* value;
        size_t expected;  // the default when the value is refused
        bool refused;
    };
    // Both ends of the range, 4096 and 67108864 (64 MiB), are accepted and their outer neighbours
    // refused. The quoted 1048576 equals the default, so only the problem count shows that it was
    // refused.
    const Case cases[] = {
        {"4096", 4096, false},          {"67108864", 67108864, false}, {"4095", 1048576, true},
        {"67108865", 1048576, true},    {"-1", 1048576, true},         {"1.5e6", 1048576, true},
        {"\"1048576\"", 1048576, true}, {"1e999", 1048576, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DeploymentSettings settings;
        const bool applied = DeploymentSettings::Apply(settings, std::string(R"({"maxAnswerBytes": )") + c.value + "}", "t.json");
        if (!applied) {
            EXPECT_TRUE(c.refused);  // not JSON at all (1e999)
            EXPECT_EQ(settings.maxAnswerBytes, c.expected);
            continue;
        }
        EXPECT_EQ(settings.maxAnswerBytes, c.expected);
        EXPECT_EQ(settings.problems.size(), c.refused ? 1u : 0u);
    }
}

TEST(DeploymentSettingsTest, ATextThatIsNoSettingsObjectIsReportedAndChangesNothing) {
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"{\"adsPrimary\": \"failing\",\n  adsFallback: 1}", "line 2, column"},
        {"[\"adsPrimary\", \"failing\"]", "not a JSON object"},
        {"", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DeploymentSettings settings;
        const DeploymentSettings before = settings;
        EXPECT_FALSE(DeploymentSettings::Apply(settings, c.text, "mine.json"));
        // This must stop the test on a mismatch, since the next checks index the first problem.
        ASSERT_EQ(settings.problems.size(), 1u);
        EXPECT_NE(settings.problems[0].find("mine.json"), std::string::npos) << settings.problems[0];
        EXPECT_NE(settings.problems[0].find(c.said), std::string::npos) << settings.problems[0];
        EXPECT_EQ(settings.adsPrimary, before.adsPrimary);
    }
}

}  // namespace
