// The screens, headless: launch to an interactive title (offline, and against a local game server
// in this process), and a bot run from the title's play button to the result, in frames per
// second of wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "GameServer.h"
#include "common/LoopbackServer.h"
#include "SqliteUserStore.h"
#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/Log.h"
#include "base/Singleton.h"
#include "boot/GameInitializer.h"
#include "common/TempDir.h"
#include "gameplay/ObjectPoolManager.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "platform/Application.h"
#include "platform/Engine.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "player/TimeManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/BotSession.h"
#include "screens/UIManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// The game as the program starts it, headless, in a fresh data folder.
class Game : private platform::FrameService {
public:
    // Process-wide state is set first, then the backend, then the engine that refers to it, and
    // the scene object last, so start-up code runs with the data folder, settings and clock
    // already in place. An empty serverOrigin leaves the settings at their defaults and starts the
    // game offline.
    Game(const std::string& serverOrigin, const std::filesystem::path& caFile) {
        SingletonState::appIsClosing() = false;
        DataPaths::SetDataDir(data_.path());
        DebugTool::SetCapture([](LogSeverity, std::string_view) {});
        platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
        // A fixed start date and the fixed seed below give each launch the same conditions,
        // whatever day the benchmark runs.
        CalendarClock::SetStart("2026-12-23T08:00:00Z");
        TimeManager::Reset();
        DeploymentSettings settings;
        if (!serverOrigin.empty()) {
            settings.serverAddress = serverOrigin;
            settings.serverCaFile = caFile.string();
        }
        DeploymentSettings::Install(settings);
        NetworkAPI::UseClient(nullptr);
        backend_ = std::make_unique<platform::HeadlessBackend>();
        engine_ = std::make_unique<platform::Engine>(*backend_);
        engine_->AddFrameService(*this);
        SoundManager::SetPreload(false);
        StartupOptions startup;
        startup.seed = 3;
        startup.offline = serverOrigin.empty();
        startup.serverAvailable = !serverOrigin.empty();
        platform::Scene::CreateObject("GameInitializer").AddComponent<GameInitializer>(startup);
        UIManager::Instance()->InitializeFromAwake();
    }
    // The engine holds a reference to the backend, so it goes first, and this object is taken off
    // its service list while it still exists. The globals are then put back, because the next Game
    // is made in the same process.
    ~Game() override {
        engine_->RemoveFrameService(*this);
        engine_.reset();
        backend_.reset();
        NetworkAPI::UseClient(nullptr);
        DebugTool::SetCapture({});
        CalendarClock::UseWallClock();
        SingletonState::appIsClosing() = false;
    }
    // Frames until the title is in front with the pools filled (its play button starts a run at once).
    int64_t UntilTitle() {
        int64_t frames = 0;
        // Both conditions are tested before a frame is advanced, so the result is the number of
        // frames actually run. A launch that does not get there stops at 60 * 60 = 3600 frames and
        // returns 3600.
        while (frames < 60 * 60 && !(UIManager::Instance()->ScreenState() == UIManager::eUIState_Title &&
                                     ObjectPoolManager::Instance()->Filled())) {
            backend_->Advance(1);
            ++frames;
        }
        return frames;
    }
    void Advance() { backend_->Advance(1); }

private:
    // Moves the calendar by the engine's unscaled frame time, so the date follows the frames run
    // from the fixed start and a change of time scale does not touch it.
    void PollFrame() override { CalendarClock::AdvanceRealSeconds(platform::Time::unscaledDeltaTime()); }
    // Declared before the backend and the engine, so the folder is removed after both, even if the
    // constructor throws and the destructor body never runs.
    TempDir data_{"sv-bench-screens-"};
    std::unique_ptr<platform::HeadlessBackend> backend_;
    std::unique_ptr<platform::Engine> engine_;
};

// Game is built and destroyed inside the timed loop, so a measurement covers construction, the
// frames up to the title and the teardown. The counter shows the frames of the last iteration.
void LaunchToTitle(benchmark::State& state, const std::string& origin, const std::filesystem::path& ca) {
    int64_t frames = 0;
    for (auto _ : state) {
        Game game(origin, ca);
        frames = game.UntilTitle();
    }
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_LaunchToTitleOffline(benchmark::State& state) { LaunchToTitle(state, "", ""); }
BENCHMARK(BM_LaunchToTitleOffline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LaunchToTitleWithServer(benchmark::State& state) {
    using namespace volleyserver;
    // Declared before the server, so the folder with its database and certificate outlives it.
    const TempDir folder("sv-bench-server-");
    const std::filesystem::path& dir = folder.path();
    const ServerOptions options = LoopbackServerOptions(dir);
    std::string problem;
    GameServer server(options, std::make_unique<SqliteUserStore>(dir / "users.db"),
                      SkinCatalog::Load(options.resourcesDir, problem), TokenIssuer(std::vector<unsigned char>(32, 7), 30),
                      ServerClock());
    // Bind comes before the thread starts because the client's address needs the port it returns.
    const int port = server.Bind();
    std::thread serving([&] { server.Listen(); });
    LaunchToTitle(state, "https://127.0.0.1:" + std::to_string(port), options.certificateFile);
    // Stop makes Listen return so that the join can finish. The thread uses the server by
    // reference and must be joined before either is destroyed: destroying a joinable std::thread
    // ends the program.
    server.Stop();
    serving.join();
}
BENCHMARK(BM_LaunchToTitleWithServer)->Unit(benchmark::kMillisecond)->Iterations(5);

// One bot run from the title to the result: frames of the run per second of wall time.
void BM_BotRunTitleToResult(benchmark::State& state) {
    int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Launching to the title is set-up here, so it is kept out of the benchmark's time. The
        // separate clock below covers the frame loop alone and feeds the frames-per-second
        // counter.
        state.PauseTiming();
        auto game = std::make_unique<Game>("", "");
        game->UntilTitle();
        bool ended = false;
        BotSession::Start(1, 3, [&ended](const std::string&) { ended = true; });
        state.ResumeTiming();
        const auto start = Clock::now();
        int64_t run = 0;
        // The callback sets ended during one of these frames. The cap of 216000 frames ends the
        // loop if it is never called.
        while (!ended && run < 60 * 60 * 60) {
            game->Advance();
            ++run;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        frames += run;
        state.PauseTiming();
        // Torn down with the timer paused, and while ended, which the callback holds by reference,
        // is still alive.
        game.reset();
        state.ResumeTiming();
    }
    // Totals over all iterations: three runs of 3000 frames in 1.5 seconds together give 6000
    // frames per second and 3000 frames per run.
    state.counters["frames_per_second"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    state.counters["frames_per_run"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotRunTitleToResult)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
