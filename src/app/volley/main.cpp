// volley: the game. Picks a backend, builds the first scene and runs frames until the game quits.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/ErrorReport.h"
#include "base/InstalledData.h"
#include "base/Log.h"
#include "boot/CommandLine.h"
#include "boot/GameInitializer.h"
#include "net/DeploymentSettings.h"
#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "registry/GameInstance.h"
#include "sv_install_dirs.h"
#include "sv_version.h"

namespace {

// The calendar moves with the frames' real time, so a run with a fixed --clock is repeatable.
class CalendarService final : public platform::FrameService {
public:
    void PollFrame() override { CalendarClock::AdvanceRealSeconds(platform::Time::unscaledDeltaTime()); }
};

// Installed: the data set beside the program, wherever the install was put; started from the build
// folder: the source tree's.
DataSetLocation DefaultResources(const char* argv0) {
    return FindDataSet({RunningProgram(argv0), SV_DATA_FROM_GAME, SV_BUILD_TREE, SV_SOURCE_DATA});
}

// The window's place, kept in the settings store between launches.
constexpr const char* kWindowKeys[] = {"WindowX", "WindowY", "WindowWidth", "WindowHeight"};

std::optional<platform::WindowPlace> RememberedWindow() {
    try {
        KeyValueStore settings(DataPaths::File("settings.db"));
        for (const char* key : kWindowKeys)
            if (!settings.HasKey(key)) return std::nullopt;
        return platform::WindowPlace{settings.GetInt(kWindowKeys[0]), settings.GetInt(kWindowKeys[1]),
                                     settings.GetInt(kWindowKeys[2]), settings.GetInt(kWindowKeys[3])};
    } catch (const std::exception& e) {
        std::cerr << "volley: the window's last place is not readable: " << e.what() << '\n';
        return std::nullopt;
    }
}

void RememberWindow(const platform::WindowPlace& place) {
    try {
        KeyValueStore settings(DataPaths::File("settings.db"));
        KeyValueStore::Transaction save(settings);
        const int values[] = {place.x, place.y, place.width, place.height};
        for (size_t i = 0; i < std::size(kWindowKeys); ++i) settings.SetInt(kWindowKeys[i], values[i]);
        if (!save.Commit()) std::cerr << "volley: the window's place could not be saved\n";
    } catch (const std::exception& e) {
        std::cerr << "volley: the window's place could not be saved: " << e.what() << '\n';
    }
}

int UsageError(const std::string& message) {
    std::cerr << "volley: " << message << "\n\n" << GameUsage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return UsageError(parsed.error);
    const GameOptions& options = parsed.options;
    if (options.help) {
        std::cout << GameUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "volley " SV_VERSION_TEXT "\n";
        return 0;
    }
    if (!options.clock.empty() && !CalendarClock::SetStart(options.clock))
        return UsageError("--clock needs an ISO 8601 time such as 2026-12-23T08:00:00Z, not '" + options.clock + "'");

    DebugTool::SetVerbose(options.verbose);
    DataPaths::SetDataDir(options.dataDir);
    DebugTool::SetLogFile(DataPaths::File("volley.log"));

    std::filesystem::path resources = options.resources;
    if (resources.empty()) {
        const DataSetLocation found = DefaultResources(argv[0]);
        if (found.found.empty()) {
            std::cerr << "volley: " << found.MissingMessage() << "; give its folder with --resources DIR\n";
            return 1;
        }
        resources = found.found;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) {
        std::cerr << "volley: the resources folder " << resources << " does not exist\n";
        return 1;
    }
    platform::Resources::SetRoot(resources);

    std::unique_ptr<platform::Backend> backend;
    if (options.headless) {
        platform::HeadlessOptions headless;
        headless.realtime = options.realtime;
        backend = platform::CreateHeadlessBackend(headless);
    } else {
        platform::DesktopOptions desktop;
        desktop.fullscreen = options.fullscreen;
        desktop.screenshotFile = options.screenshot;
        desktop.screenshotAtFrame = options.atFrame ? *options.atFrame : -1;
        // A screenshot is the same picture on every machine: its window keeps the fixed size.
        if (options.screenshot.empty()) {
            desktop.fitDisplay = true;
            desktop.place = RememberedWindow();
            desktop.onClose = &RememberWindow;
        }
        desktop.iconFile = (resources / "sprites" / "plane_1001.svg").string();
        try {
            backend = platform::CreateDesktopBackend(desktop);
        } catch (const std::exception& e) {
            std::cerr << "volley: " << e.what() << '\n';
            return 1;
        }
        SetFatalErrorPresenter(&platform::ShowDesktopMessageBox);
    }

    // The share picture is drawn by the software path, window or not.
    platform::SetPictureWriter(platform::CreateSoftwarePictureWriter());

    platform::Engine engine(*backend);
    CalendarService calendar;
    engine.AddFrameService(calendar);

    if (!options.config.empty() && !std::filesystem::is_regular_file(options.config, ec))
        return UsageError("--config names no readable file: " + options.config);
    DeploymentSettings settings = DeploymentSettings::Load(options.config);
    const bool canReachServer = settings.CanReachServer();
    DeploymentSettings::Install(std::move(settings));

    StartupOptions startup;
    startup.seed = options.seed;
    startup.bot = options.bot;
    startup.runs = options.runs ? *options.runs : 0;
    startup.offline = options.offline;
    // Without the server's certificate there is no trusted server to talk to.
    startup.serverAvailable = canReachServer;
    // From the first message on, an error is reported and ends the game with status 1.
    platform::SetLogHook(&GameInstance::OnLogMessageReceived);
    try {
        platform::Scene::CreateObject("GameInitializer").AddComponent<GameInitializer>(startup);
    } catch (const std::exception& e) {
        platform::LogMessage(platform::LogType::Exception, e.what());
    }
    if (platform::Application::isQuitting()) return platform::Application::exitCode();

    const int code = engine.Run(options.frames ? *options.frames : -1);
    engine.RemoveFrameService(calendar);
    return code;
}
