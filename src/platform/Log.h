#pragma once
// The platform log: messages with a severity, and one hook that sees every message.
// The game installs its hook at start-up (it quits on errors); tests install their own.
#include <functional>
#include <string_view>

namespace platform {

enum class LogType { Log, Warning, Error, Assert, Exception };

const char* LogTypeName(LogType type);

using LogHook = std::function<void(std::string_view condition, std::string_view stackTrace, LogType type)>;

// Replaces the hook; an empty hook drops messages.
void SetLogHook(LogHook hook);
void LogMessage(LogType type, std::string_view condition, std::string_view stackTrace = {});

}  // namespace platform
