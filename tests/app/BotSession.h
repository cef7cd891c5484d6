#pragma once
// A headless bot session on a fresh data folder, with everything else the game could read pinned: the
// shipped resources, the calendar, no network, no deployment settings from the developer's own config
// folder, the system language that a fresh settings store takes from LANG, and the pictures folder the
// bot's share writes to (inside `data`).
#include <string>
#include <vector>

#include "common/Program.h"

// The calendar every pinned session starts at.
inline constexpr const char* kBotSessionClock = "2026-12-23T08:00:00Z";

// The player's files go to `data`, which the caller keeps to read them afterwards. `extra` options follow
// the pinned ones.
inline ProgramRun RunBotSession(const TempDir& data, const std::string& seed, const std::string& runs,
                                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--headless", "--bot", "--seed", seed, "--runs", runs, "--offline", "--clock",
                                     kBotSessionClock, "--data-dir", data.str(), "--resources", SV_SOURCE_RESOURCES};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram("volley", args,
                      {"LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + (data / "no-config"),
                       // the bot shares its first result: the picture goes into the data folder
                       "XDG_PICTURES_DIR=" + (data / "Pictures")});
}
