// The service registry before start-up, scene singletons, and the log hook's verdicts.
#include <gtest/gtest.h>

#include "base/GameError.h"
#include "base/Singleton.h"
#include "platform/Application.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/headless/HeadlessBackend.h"
#include "registry/GameInstance.h"

namespace {

class CounterManager : public Singleton<CounterManager> {
public:
    int count = 0;
};

class EngineTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    // Built on backend, so it must be declared after it; it is also destroyed first.
    platform::Engine engine{backend};
};

}  // namespace

TEST(GameInstanceBeforeStartup, InstanceFailsWithItsMessage) {
    try {
        GameInstance::Instance();
        // Reached only when Instance returns instead of throwing.
        FAIL() << "no error";
    } catch (const GameError& e) {
        EXPECT_STREQ("GameInstance is not yet initialized", e.what());
    }
}

TEST_F(EngineTest, SingletonCreatesOneObjectNamedAfterItsTypeAndStopsAfterQuit) {
    CounterManager* first = CounterManager::Instance();
    ASSERT_NE(nullptr, first);
    first->count = 5;
    EXPECT_EQ(first, CounterManager::Instance());
    // Named after the type's full name (this test's type lives in an unnamed namespace).
    EXPECT_EQ("GameInstance", TypeNameOf<GameInstance>());
    // The scene knows the object by the type's full name, so the lookup goes through TypeNameOf
    // rather than a literal.
    platform::GameObject* object = platform::Scene::Find(std::string(TypeNameOf<CounterManager>()));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(first, object->GetComponent<CounterManager>());

    platform::Application::Quit(0);
    // Runs one step after the quit request; from then on Instance gives null and makes no new
    // object.
    backend.Advance(1);
    EXPECT_EQ(nullptr, CounterManager::Instance());
    SingletonState::appIsClosing() = false;  // later tests in this process start a fresh game
}

TEST_F(EngineTest, LogHookQuitsOnErrorsOnly) {
    // The hook outlives this test unless it is removed, so it is cleared below before the checks.
    platform::SetLogHook(&GameInstance::OnLogMessageReceived);
    testing::internal::CaptureStderr();
    platform::LogMessage(platform::LogType::Warning, "[Test] only a warning");
    platform::LogMessage(platform::LogType::Log, "[Test] only a message");
    // Checked before the error is logged, which shows that the quit further down comes from the
    // error and not from the warning or the message.
    EXPECT_FALSE(platform::Application::isQuitting());
    platform::LogMessage(platform::LogType::Error, "[DataManager] something broke");
    const std::string err = testing::internal::GetCapturedStderr();
    platform::SetLogHook({});
    EXPECT_TRUE(platform::Application::isQuitting());
    EXPECT_EQ(1, platform::Application::exitCode());
    // The bracketed tag becomes part of the sentence: [DataManager] something broke turns into
    // Error in DataManager: something broke.
    EXPECT_NE(std::string::npos, err.find("Error in DataManager: something broke")) << err;
    EXPECT_EQ(std::string::npos, err.find("only a warning"));
}
