/*
 * Passes each message straight to one process-wide hook, which starts empty and which SetLogHook
 * swaps.
 */
#include "platform/Log.h"

namespace platform {
namespace {
LogHook& Hook() {
    static LogHook hook;
    return hook;
}
}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Exception: return "Exception";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "Log";
}

void SetLogHook(LogHook hook) { Hook() = std::move(hook); }

void LogMessage(LogType type, std::string_view condition, std::string_view stackTrace) {
    if (const LogHook& hook = Hook()) hook(condition, stackTrace, type);
}

}  // namespace platform
