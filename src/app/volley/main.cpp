// volley: the game. Picks a backend, builds the first scene and runs frames until the game quits.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BotJobs.h"
#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/ErrorReport.h"
#include "base/InstalledData.h"
#include "base/Log.h"
#include "boot/CommandLine.h"
#include "boot/GameInitializer.h"
#include "gameplay/GamePlayManager.h"
#include "net/DeploymentSettings.h"
#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Replay.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "presentation/SoundManager.h"
#include "player/UserDataManager.h"
#include "registry/GameInstance.h"
#include "sv_install_dirs.h"
#include "sv_version.h"

namespace {

// The calendar moves with the frames' real time, so a run with a fixed --clock is repeatable.
class CalendarService final : public platform::FrameService {
public:
    // AdvanceRealSeconds does nothing until a start is set, so this service can be added in every
    // run. With a start, a frame of 0.02 s moves the date on by 20,000,000 ns.
    void PollFrame() override { CalendarClock::AdvanceRealSeconds(platform::Time::unscaledDeltaTime()); }
};

// Installed: the data set beside the program, wherever the install was put; started from the build
// folder: the source tree's.
DataSetLocation DefaultResources(const char* argv0) {
    return FindDataSet({RunningProgram(argv0), SV_DATA_FROM_GAME, SV_BUILD_TREE, SV_SOURCE_DATA});
}

// The window's place, kept in the settings store between launches.
constexpr const char* kWindowKeys[] = {"WindowX", "WindowY", "WindowWidth", "WindowHeight"};

// An empty result means that no place is known. A store that cannot be read gives the same result
// after a message, so it does not stop the game from starting.
std::optional<platform::WindowPlace> RememberedWindow() {
    try {
        KeyValueStore settings(DataPaths::File("settings.db"));
        // One missing key discards the other three, so a place is never put together from saved
        // and default values.
        for (const char* key : kWindowKeys)
            if (!settings.HasKey(key)) return std::nullopt;
        // The indexes follow the order of kWindowKeys. RememberWindow writes its values in that
        // order too, so a change to the array has to be made in all three places.
        return platform::WindowPlace{settings.GetInt(kWindowKeys[0]), settings.GetInt(kWindowKeys[1]),
                                     settings.GetInt(kWindowKeys[2]), settings.GetInt(kWindowKeys[3])};
    } catch (const std::exception& e) {
        std::cerr << "volley: the window's last place is not readable: " << e.what() << '\n';
        return std::nullopt;
    }
}

// Handed to the desktop backend as its onClose callback. Exceptions end here, so a failed save
// costs a message and nothing else.
void RememberWindow(const platform::WindowPlace& place) {
    try {
        KeyValueStore settings(DataPaths::File("settings.db"));
        // The four values are written under one transaction, and Commit tells whether they were
        // stored.
        KeyValueStore::Transaction save(settings);
        const int values[] = {place.x, place.y, place.width, place.height};
        for (size_t i = 0; i < std::size(kWindowKeys); ++i) settings.SetInt(kWindowKeys[i], values[i]);
        if (!save.Commit()) std::cerr << "volley: the window's place could not be saved\n";
    } catch (const std::exception& e) {
        std::cerr << "volley: the window's place could not be saved: " << e.what() << '\n';
    }
}

// Gives back status 2 for main to return, which sets a wrong command line apart from the failures
// at start-up that return 1.
int UsageError(const std::string& message) {
    std::cerr << "volley: " << message << "\n\n" << GameUsage();
    return 2;
}

// What the state hash of a replay adds to the scene's objects: the run's score and stage, the coins.
uint64_t GameStateHash() {
    // A manager that does not exist yet is left out of the mix. With score 12, stage 3 and 50
    // coins, h is 12 * 31 + 3 = 375, then 375 * 1000003 + 50 = 375001175. A change to this formula
    // changes the hash that replays are compared on, so existing recordings would no longer agree.
    uint64_t h = 0;
    if (const GamePlayManager* play = GamePlayManager::Existing())
        h = static_cast<uint64_t>(play->nNowScore()) * 31 + static_cast<uint64_t>(play->nGameStage());
    if (const UserDataManager* user = UserDataManager::Instance())
        h = h * 1000003 + static_cast<uint64_t>(user->GetUserData().CoinAmount);
    return h;
}

// A replay starts from no player files; so must its recording.
bool HoldsPlayerFiles() {
    std::error_code ec;
    // settings.db is also the store that RememberedWindow opens, so main asks this question before
    // it sets up the desktop window.
    for (const char* name : {"settings.db", "progress.db"})
        if (std::filesystem::exists(DataPaths::File(name), ec)) return true;
    return false;
}

// The replay being played: its file, and a fresh folder for the player's files when none was given.
struct ReplaySession {
    platform::ReplayFile file;
    // Stays empty when the player gave a folder. Only a folder made by main is named here, because
    // the destructor deletes whatever this names.
    std::filesystem::path tempDataDir;
    // Runs on every return from main. The session is declared before the backend, engine, recorder
    // and player, so the folder goes only after they are destroyed. The error code keeps a failed
    // removal from throwing out of the destructor.
    ~ReplaySession() {
        std::error_code ec;
        if (!tempDataDir.empty()) std::filesystem::remove_all(tempDataDir, ec);
    }
};

// The screen callback for ReplayPlayer. `backend` has to be a headless one, which holds because
// main picks the headless backend for every replay.
void SetHeadlessScreen(void* backend, int width, int height) {
    platform::ScreenInfo screen;
    screen.width = width;
    screen.height = height;
    static_cast<platform::HeadlessBackend*>(backend)->SetScreen(screen);
}

}  // namespace

// Returns 2 for a wrong command line, and 1 for a failed start or a replay that diverged.
// Otherwise the status is the game's own, except that a matching replay gives 0. The steps depend
// on each other: the calendar, language and data folder are settled before the log, the stores and
// the scene use them.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseGameOptions(args);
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
    // A valid --clock fixes the calendar right here, inside the condition. The clock of a replay
    // file, read further down, replaces it.
    if (!options.clock.empty() && !CalendarClock::SetStart(options.clock))
        return UsageError("--clock needs an ISO 8601 time such as 2026-12-23T08:00:00Z, not '" + options.clock + "'");
    // Sessions played at once are child processes of this program; this one only gathers their lines.
    if (options.jobs && *options.jobs > 1) return RunBotJobs(RunningProgram(argv[0]).string(), args, options);

    // A replay: the file says how the session started (seed, calendar, language, the bot's runs).
    ReplaySession replay;
    if (!options.replay.empty()) {
        platform::ReplayParse read = platform::ReadReplayFile(options.replay);
        if (!read.ok()) {
            std::cerr << "volley: " << options.replay << " is not a replay this game can play: " << read.error << '\n';
            return 1;
        }
        replay.file = std::move(read.file);
        // Meta gives a null pointer for an entry the file lacks. The checks on "data" and "seed"
        // matter later, where both are dereferenced without another test. SetStart comes last, so
        // the calendar changes only when all three entries are there.
        const std::string* clock = replay.file.Meta("clock");
        if (!clock || !replay.file.Meta("data") || !replay.file.Meta("seed") ||
            !CalendarClock::SetStart(*clock)) {
            std::cerr << "volley: " << options.replay << " does not say which data set, seed and calendar it was made with\n";
            return 1;
        }
        // A recording writes an empty "lang" when LANG was not set, so an empty entry and an
        // absent one both clear the variable. The language of the machine playing the replay then
        // has no say.
        if (const std::string* lang = replay.file.Meta("lang"); lang && !lang->empty()) setenv("LANG", lang->c_str(), 1);
        else unsetenv("LANG");
        if (options.dataDir.empty()) {
            // mkdtemp replaces the six X characters in place, so it needs a writable string, and
            // `pattern` holds the real folder name afterwards.
            std::string pattern = (std::filesystem::temp_directory_path() / "volley-replay-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                std::cerr << "volley: cannot make a folder for the replay's player files in "
                          << std::filesystem::temp_directory_path() << '\n';
                return 1;
            }
            // From here on the destructor of ReplaySession owns the folder and removes it.
            replay.tempDataDir = pattern;
        }
    }

    DebugTool::SetVerbose(options.verbose);
    // The temporary folder is set only when --data-dir was not given, so the two never compete.
    // This has to come before the first DataPaths::File call, which is the one for the log on the
    // next line.
    DataPaths::SetDataDir(replay.tempDataDir.empty() ? options.dataDir : replay.tempDataDir.string());
    DebugTool::SetLogFile(DataPaths::File("volley.log"));
    // The log file may already be in the folder by now. It does not count, since HoldsPlayerFiles
    // looks only for the two databases.
    if ((!options.record.empty() || !options.replay.empty()) && HoldsPlayerFiles()) {
        std::cerr << "volley: " << (options.record.empty() ? "--replay" : "--record")
                  << " starts from no player files, and " << DataPaths::DataDir()
                  << " has some; give a new folder with --data-dir\n";
        return 1;
    }

    std::filesystem::path resources = options.resources;
    // A folder given with --resources is taken as it is, and the search beside the program is
    // skipped.
    if (resources.empty()) {
        const DataSetLocation found = DefaultResources(argv[0]);
        if (found.found.empty()) {
            std::cerr << "volley: " << found.MissingMessage() << "; give its folder with --resources DIR\n";
            return 1;
        }
        resources = found.found;
    }
    // With an error code, is_directory answers false for a missing folder instead of throwing, so
    // the message below is reached.
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) {
        std::cerr << "volley: the resources folder " << resources << " does not exist\n";
        return 1;
    }
    platform::Resources::SetRoot(resources);

    // A replay runs on the data set it was made on, and a recording says which that is.
    std::string dataSetHash;
    // Only recording and replaying need the hash, so an ordinary start does not compute it. An
    // empty hash means failure, with the reason in `error`.
    if (!options.record.empty() || !options.replay.empty()) {
        std::string error;
        dataSetHash = DataSetHash(resources, error);
        if (dataSetHash.empty()) {
            std::cerr << "volley: " << error << '\n';
            return 1;
        }
    }
    if (!options.replay.empty() && *replay.file.Meta("data") != dataSetHash) {
        std::cerr << "volley: " << options.replay << " was recorded on another data set (sha256 "
                  << *replay.file.Meta("data") << "), not on the one in " << resources << " (sha256 " << dataSetHash
                  << "); record it again on this data set\n";
        return 1;
    }

    std::unique_ptr<platform::Backend> backend;
    // A replay is headless even without --headless, and even when its recording was made in a
    // window.
    if (options.headless || !options.replay.empty()) {
        platform::HeadlessOptions headless;
        headless.realtime = options.realtime;
        // A replay starts at the screen size it was recorded with. A width of 0 or less leaves the
        // headless default in place.
        if (const platform::ScreenInfo first = replay.file.InitialScreen(); first.width > 0) {
            headless.screen.width = first.width;
            headless.screen.height = first.height;
        }
        backend = platform::CreateHeadlessBackend(headless);
        // Nobody hears a headless game: each clip is rendered when it first plays instead of all of them at
        // start-up (most tracks never play in a bot session, and parallel sessions would each render them all).
        SoundManager::SetPreload(false);
    } else {
        platform::DesktopOptions desktop;
        desktop.fullscreen = options.fullscreen;
        desktop.screenshotFile = options.screenshot;
        desktop.screenshotAtFrame = options.atFrame ? *options.atFrame : -1;
        // A screenshot is the same picture on every machine: its window keeps the fixed size.
        if (options.screenshot.empty()) {
            // The place is both read and saved only in this branch, so a screenshot run neither
            // uses nor overwrites the player's window place.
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
        // Set only once the desktop backend exists. Headless runs never get here, so a bot session
        // does not open a message box that nobody would close.
        SetFatalErrorPresenter(&platform::ShowDesktopMessageBox);
    }

    // The share picture is drawn by the software path, window or not.
    platform::SetPictureWriter(platform::CreateSoftwarePictureWriter());

    // The engine works on the backend by reference. The backend is declared first and so outlives
    // it.
    platform::Engine engine(*backend);
    CalendarService calendar;
    engine.AddFrameService(calendar);

    if (!options.config.empty() && !std::filesystem::is_regular_file(options.config, ec))
        return UsageError("--config names no readable file: " + options.config);
    DeploymentSettings settings = DeploymentSettings::Load(options.config);
    // Asked before Install, because the settings are moved away on the next line.
    const bool canReachServer = settings.CanReachServer();
    DeploymentSettings::Install(std::move(settings));

    StartupOptions startup;
    startup.seed = options.seed;
    startup.bot = options.bot;
    startup.runs = options.runs ? *options.runs : 0;
    startup.offline = options.offline;

    // A recording pins what the session would otherwise take from the machine: the seed, the calendar.
    std::unique_ptr<platform::ReplayRecorder> recorder;
    // At most one of `recorder` and `player` gets set, and the code after the run tests them to
    // know which mode it is in.
    std::unique_ptr<platform::ReplayPlayer> player;
    std::vector<std::string> replayedLines;
    platform::SetStateHashExtra(&GameStateHash);
    if (!options.record.empty()) {
        // A seed given by the player is kept. Otherwise one is drawn here, early enough to be
        // written to the file as well as given to the game.
        if (!startup.seed) startup.seed = std::random_device{}();
        // Fixing the start at the present moment makes the calendar move with the frames instead
        // of the system clock. No frame has run yet, so the "clock" entry written below is exactly
        // this start.
        if (options.clock.empty()) CalendarClock::SetStart(CalendarClock::UtcNow());
        const char* lang = std::getenv("LANG");
        recorder = std::make_unique<platform::ReplayRecorder>(
            options.record, std::vector<std::pair<std::string, std::string>>{
                                {"program", "volley " SV_VERSION_TEXT},
                                {"data", dataSetHash},
                                {"seed", std::to_string(*startup.seed)},
                                {"clock", FormatIso8601Utc(CalendarClock::UtcNow())},
                                {"lang", lang ? lang : ""},
                                {"bot", options.bot ? "1" : "0"},
                                {"runs", std::to_string(startup.runs)},
                                {"backend", options.headless ? "headless" : "desktop"}});
        if (!recorder->ok()) {
            std::cerr << "volley: cannot write the replay file " << options.record << '\n';
            return 1;
        }
        // Each run line is stored with the number of the frame it came in. The lambda holds a
        // plain pointer, so the recorder has to live as long as the callback can be called.
        startup.onRunLine = [rec = recorder.get()](const std::string& line) {
            rec->AddLine(platform::Time::frameCount(), line);
        };
        engine.SetInputTap(recorder.get());
    } else if (!options.replay.empty()) {
        const platform::ReplayFile& file = replay.file;
        uint64_t seed = 0;
        const std::string& seedText = *file.Meta("seed");
        // from_chars does not throw. It reports text without a leading number, and a number too
        // big for 64 bits, through `ec`.
        if (std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed).ec != std::errc()) {
            std::cerr << "volley: " << options.replay << " has no seed the game can read ('" << seedText << "')\n";
            return 1;
        }
        startup.seed = seed;
        // A replay is offline whatever the command line says.
        startup.offline = true;
        const std::string* bot = file.Meta("bot");
        startup.bot = bot && *bot == "1";
        startup.botWatchesOnly = true;
        // If the entry is missing or is not a number, startup.runs keeps the value taken from the
        // options.
        if (const std::string* runs = file.Meta("runs"))
            std::from_chars(runs->data(), runs->data() + runs->size(), startup.runs);
        // The lines are gathered here and compared with the recorded ones after the run.
        startup.onRunLine = [&replayedLines](const std::string& line) { replayedLines.push_back(line); };
        player = std::make_unique<platform::ReplayPlayer>(file, &SetHeadlessScreen, backend.get());
        engine.SetInputTap(player.get());
    }
    // Without the server's certificate there is no trusted server to talk to.
    startup.serverAvailable = canReachServer;
    // From the first message on, an error is reported and ends the game with status 1.
    platform::SetLogHook(&GameInstance::OnLogMessageReceived);
    // An exception while the scene is built goes to the log hook, which therefore has to be
    // installed first. The quit check that follows then ends the program before any frame is run.
    try {
        platform::Scene::CreateObject("GameInitializer").AddComponent<GameInitializer>(startup);
    } catch (const std::exception& e) {
        platform::LogMessage(platform::LogType::Exception, e.what());
    }
    if (platform::Application::isQuitting()) return platform::Application::exitCode();

    // The length of the recording wins over --frames. The count is -1 when neither applies.
    const int64_t frames = player ? replay.file.frames : options.frames ? *options.frames : -1;
    const int code = engine.Run(frames);
    // The calendar is declared after the engine and is destroyed before it, so it is taken out
    // once the run is over.
    engine.RemoveFrameService(calendar);
    if (recorder) {
        std::string error;
        // When the recording cannot be finished, a non-zero code from the game is kept and a zero
        // becomes 1, so the command fails either way.
        if (!recorder->Finish(platform::Time::frameCount(), code, platform::SceneStateHash(), error)) {
            std::cerr << "volley: " << error << '\n';
            return code ? code : 1;
        }
    }
    if (player) {
        engine.SetInputTap(nullptr);
        // A difference found during the run is reported first, since it names the frame, which the
        // checks at the end cannot do as closely.
        if (player->diverged()) {
            std::cerr << "volley: the replay diverged at frame " << player->divergedAt() << ": state hash "
                      << platform::FormatHash(player->actualHash()) << ", recorded "
                      << platform::FormatHash(player->expectedHash());
            if (player->lastMatched() > 0) std::cerr << " (it still agreed at frame " << player->lastMatched() << ")";
            std::cerr << '\n';
            return 1;
        }
        std::string why = player->CheckEnd(platform::Time::frameCount(), code, platform::SceneStateHash());
        // The lines are compared only when the end state agrees. Their number, order and text all
        // have to be the same.
        if (why.empty() && replayedLines != player->RecordedLines())
            why = "the run lines differ from the recorded ones";
        if (!why.empty()) {
            std::cerr << "volley: the replay diverged: " << why << '\n';
            return 1;
        }
        std::cerr << "volley: the replay matches its recording (" << replay.file.frames << " frames)\n";
        // The status tells whether the replay matched, not how the game ended. The game's own code
        // was passed to CheckEnd instead.
        return 0;
    }
    return code;
}
