// The game's deployment settings come from files a player or packager edits. Any text must be taken or
// reported, never thrown or crashed on, and what is taken must stay within the documented ranges.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Log.h"
#include "net/DeploymentSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        DebugTool::SetCapture([](LogSeverity, std::string_view) {});
        return true;
    }();
    (void)quiet;
    DeploymentSettings settings;
    const bool applied = DeploymentSettings::Apply(settings, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (!applied && settings.problems.empty()) __builtin_trap();
    if (settings.maxAnswerBytes < 4096 || settings.maxAnswerBytes > 64 * 1024 * 1024) __builtin_trap();
    if (settings.adBreakSeconds < 0 || settings.adBreakSeconds > 600) __builtin_trap();
    if (!settings.serverAddress.starts_with("https://")) __builtin_trap();
    return 0;
}
