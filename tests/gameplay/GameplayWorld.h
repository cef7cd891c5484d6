#pragma once
// A whole game world for one test: a resources folder in a temporary directory (the gameplay
// fixture tables, the shipped scene templates and the tables the registry needs), a fresh data
// folder, the headless engine, the registry, the player data and boosters, and the game's own play
// screen made as at start-up (it makes the play field, the plane and the pools). Runs start as a
// retry starts them, without the title. Patterns are the fixture's unless the test brings its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Format.h"
#include "base/Log.h"
#include "base/Singleton.h"
#include "common/OfflinePlayer.h"
#include "common/TempDir.h"
#include "data/BoosterSpecManager.h"
#include "data/PatternReader.h"
#include "data/records/StageSpec.h"
#include "gameplay/BombBlock.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/Bullet.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/GamePlayStaging.h"
#include "gameplay/ItemBlock.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayPlane.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"
#include "player/DataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/ContinueUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"

namespace gameplay_test {

// One entry of a pattern line.
struct Entry {
    int type = 0;  // 0 block, 1 item
    int slot = 1;
    int id = 1;
    int life = 1;
    float speed = 0;
};

// The text of a pattern file with these lines.
inline std::string PatternText(int level, float timeScale, const std::vector<int>& maps,
                               const std::vector<std::vector<Entry>>& lines) {
    std::string text = "Level = " + std::to_string(level) + "\nTimeScale = " + std::to_string(timeScale) +
                       "\nTargetMapId = { ";
    for (int m : maps) text += std::to_string(m) + ", ";
    text += "}\n";
    for (const auto& line : lines) {
        text += "Line = {\n";
        for (const Entry& e : line) {
            text += "Block = { Type = " + std::to_string(e.type) + ", Slot = " + std::to_string(e.slot) +
                    ", Id = " + std::to_string(e.id) + ", LifeLevel = " + std::to_string(e.life) +
                    ", MovementSpeed = " + std::to_string(e.speed) + ", },\n";
        }
        text += "}\n";
    }
    return text;
}

inline const std::vector<int> kAllMaps = {101, 102, 103, 104, 105};

struct WorldOptions {
    uint64_t seed = 7;
    // File name (without .txt) -> pattern text. Empty: the fixture's patterns.
    std::map<std::string, std::string> patterns;
    int32_t planeId = 1001;
    // Booster levels by effect type, set in the player's record before the boosters load.
    std::map<int32_t, int32_t> boosterLevels;
    // Replaces rows of fixture tables: file name -> whole text.
    std::map<std::string, std::string> tables;
    // Plays on the shipped tables and patterns instead of the fixture's.
    bool shipped = false;
};

class GameplayWorld {
public:
    explicit GameplayWorld(WorldOptions options = {}) : options_(std::move(options)) {
        SingletonState::appIsClosing() = false;
        resources_ = MakeTempDir("sv-gameplay-res-");
        data_ = MakeTempDir("sv-gameplay-data-");
        const std::filesystem::path fixture = std::filesystem::path(SV_TEST_FIXTURES) / "gameplay";
        const std::filesystem::path shipped = SV_SOURCE_RESOURCES;
        namespace fs = std::filesystem;
        for (const char* table : {"ConstString_Data.csv", "AchievementSpec_Data.csv", "CustomizeSpec_Booster.csv"})
            fs::copy_file(shipped / table, resources_ / table);
        fs::copy(shipped / "scenes", resources_ / "scenes", fs::copy_options::recursive);
        const fs::path tables = options_.shipped ? shipped : fixture;
        for (const auto& entry : fs::directory_iterator(tables))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), resources_ / entry.path().filename(), fs::copy_options::overwrite_existing);
        fs::create_directories(resources_ / "Patterns");
        if (options_.patterns.empty()) {
            for (const auto& entry : fs::directory_iterator(tables / "Patterns"))
                fs::copy_file(entry.path(), resources_ / "Patterns" / entry.path().filename());
        } else {
            for (const auto& [name, text] : options_.patterns) Write("Patterns/" + name + ".txt", text);
        }
        for (const auto& [name, text] : options_.tables) Write(name, text);
        previousRoot_ = platform::Resources::Root();
        platform::Resources::SetRoot(resources_);

        backend_ = std::make_unique<platform::HeadlessBackend>();
        engine_ = std::make_unique<platform::Engine>(*backend_);
        GameInstance& registry = GameInstance::InitializeFromAwake(options_.seed);

        player_ = std::make_unique<OfflinePlayer>(data_);
        player_->data.nSelectPlaneId = options_.planeId;
        for (const auto& [type, level] : options_.boosterLevels)
            for (int32_t i = 0; i < level; ++i) player_->data.UpgradeBoosterLevel(type);
        boosters_ = std::make_unique<BoosterManager>(player_->data, player_->userData, registry.randomGenerator());
        std::vector<BoosterSpec> specs;
        for (const auto& spec : registry.boosterSpecManager().GetAllSpecs()) specs.push_back(*spec);
        boosters_->SetSpecTable(specs);
        boosters_->Initialize();

        DebugTool::SetCapture([this](LogSeverity, std::string_view text) { log_.emplace_back(text); });
        UIManager::Instance()->Reset();
        UIManager::Instance()->SetScreenSize(static_cast<float>(platform::Screen::width()),
                                             static_cast<float>(platform::Screen::height()));
        PlayUIManager::Instance();
    }

    ~GameplayWorld() {
        DebugTool::SetCapture({});
        engine_.reset();
        backend_.reset();
        boosters_.reset();
        player_.reset();
        SingletonState::appIsClosing() = false;
        platform::Resources::SetRoot(previousRoot_);
        std::error_code ec;
        std::filesystem::remove_all(resources_, ec);
        std::filesystem::remove_all(data_, ec);
    }

    void Write(const std::string& relativePath, const std::string& text) {
        const std::filesystem::path file = resources_ / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    void Advance(int frames = 1) { backend_->Advance(frames); }
    // Frames until the pools have made their objects.
    void FillPools() {
        for (int i = 0; i < 400 && !pools().Filled(); ++i) Advance();
        ASSERT_TRUE(pools().Filled());
    }
    // GameStart and the 2 s fly-in; returns when the first stage has been built.
    void StartRunAndFlyIn() {
        StartRun();
        for (int i = 0; i < 400 && screen().bIsStartEffect; ++i) Advance();
        ASSERT_FALSE(screen().bIsStartEffect);
    }
    // A run from its start, as the result's retry starts one: the run, then the play screen and its fly-in.
    void StartRun() {
        gm().GameStart();
        screen().Initialize();
        gm().ClearAllBlock();
    }

    // What the play screen shows.
    std::string ItemText() { return Shown("ItemGetText") ? Label("ItemGetText") : std::string(); }
    std::string StageText() { return Label("StageAndScore/Stage"); }
    bool Shown(std::string_view path) {
        platform::GameObject* object = screen().Root()->FindChild(path);
        return object && object->activeInHierarchy();
    }
    std::string Label(std::string_view path) {
        platform::GameObject* object = screen().Root()->FindChild(path);
        auto* label = object ? object->GetComponent<platform::Label>() : nullptr;
        return label ? label->text : std::string("<no label>");
    }
    float FeverGaugeFill() { return screen().Root()->FindChild("FeverGauge/Back/Bar")->GetComponent<platform::Sprite>()->fillAmount; }
    // A text of the string table, formatted as the screens format it.
    static std::string Text(ConstStringEnum key) { return screens::Text(key); }
    template <typename... Args>
    static std::string Text(ConstStringEnum key, Args... args) {
        return Format(screens::Text(key), args...);
    }
    // Lines logged so far that contain `text`.
    int Logged(std::string_view text) const {
        int count = 0;
        for (const std::string& line : log_) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    int ContinueOffers() const { return Logged("[ContinueUIManager] Initialize"); }
    int ResultsOpened() const { return Logged("[ResultUIManager] Initialize"); }
    UIManager::eUIState ScreenState() const { return UIManager::Instance()->ScreenState(); }

    // A live run with nothing on the field: no firing, no pattern to come.
    void QuietField() {
        plane().StopFiring();
        gm().CancelInvoke();
        gm().ClearAllBlock();
    }
    // A bullet in flight, for contacts.
    platform::GameObject& Bullet() {
        ::Bullet* bullet = pools().GetBulletFromPool(screen().PlayLayer());
        bullet->gameObject().SetActive(true);
        bullet->gameObject().SetLocalPosition(platform::Vec2{0, 2000});
        return bullet->gameObject();
    }

    GamePlayManager& gm() { return *GamePlayManager::Instance(); }
    PlayUIManager& screen() { return *PlayUIManager::Instance(); }
    ObjectPoolManager& pools() { return *ObjectPoolManager::Instance(); }
    PlayPlane& plane() { return *screen().CurrentPlane(); }
    DataManager& data() { return player_->data; }
    BoosterManager& boosters() { return *boosters_; }
    platform::HeadlessBackend& backend() { return *backend_; }
    float H() { return gm().FieldHeight(); }

    std::vector<PlayBlock*> ActiveBlocks() {
        const auto& list = pools().poolPlayBlock.ActivatedList();
        return {list.begin(), list.end()};
    }
    std::vector<BombBlock*> ActiveBombs() {
        const auto& list = pools().poolBombBlock.ActivatedList();
        return {list.begin(), list.end()};
    }
    std::vector<ItemBlock*> ActiveItems() {
        const auto& list = pools().poolItemBlock.ActivatedList();
        return {list.begin(), list.end()};
    }
    PlayBlock* BlockNamed(std::string_view name) {
        for (PlayBlock* b : ActiveBlocks())
            if (b->gameObject().name() == name) return b;
        return nullptr;
    }

private:
    WorldOptions options_;
    std::filesystem::path resources_, data_, previousRoot_;
    std::unique_ptr<platform::HeadlessBackend> backend_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<OfflinePlayer> player_;
    std::unique_ptr<BoosterManager> boosters_;
    std::vector<std::string> log_;
};

}  // namespace gameplay_test
