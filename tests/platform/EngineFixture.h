#pragma once
// A headless engine for one test, and a component that writes what happens to it into a shared journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/headless/HeadlessBackend.h"

namespace svtest {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    void Clear() { lines.clear(); }
};

// Records its callbacks as "<tag>.<Callback>".
class Recorder : public platform::Cloneable<Recorder> {
public:
    Recorder(Journal& journal, std::string tag) : journal_(&journal), tag_(std::move(tag)) {}
    void Awake() override { journal_->Add(tag_ + ".Awake"); }
    void OnEnable() override { journal_->Add(tag_ + ".OnEnable"); }
    void Start() override { journal_->Add(tag_ + ".Start"); }
    void Update() override { journal_->Add(tag_ + ".Update"); }
    void LateUpdate() override { journal_->Add(tag_ + ".LateUpdate"); }
    void OnDisable() override { journal_->Add(tag_ + ".OnDisable"); }
    void OnDestroy() override { journal_->Add(tag_ + ".OnDestroy"); }
    void OnTriggerEnter(platform::GameObject& other) override { journal_->Add(tag_ + ".Enter:" + other.name()); }
    void OnApplicationQuit() override { journal_->Add(tag_ + ".Quit"); }

private:
    Journal* journal_;
    std::string tag_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        platform::SetLogHook([this](std::string_view text, std::string_view, platform::LogType type) {
            logged.push_back(std::string(platform::LogTypeName(type)) + ": " + std::string(text));
        });
    }
    ~EngineTest() override { platform::SetLogHook({}); }

    // Declared before the engine: its shutdown still writes to them.
    std::vector<std::string> logged;
    Journal journal;
    platform::HeadlessBackend headless;
    platform::Engine engine{headless};
};

}  // namespace svtest
