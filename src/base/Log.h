#pragma once
// The game's log facade. Messages carry a bracketed source tag: "[DataManager] USERID {0} to {1}".
// Shipped, the sinks are silent (only the formatting costs); `--verbose` sends notices and
// warnings to standard error; errors always reach volley.log in the data folder.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/Format.h"

enum class LogSeverity { Notice, Warning, Error, Exception };

const char* LogSeverityName(LogSeverity severity);

class DebugTool {
public:
    using Capture = std::function<void(LogSeverity, std::string_view)>;

    static void Log(std::string_view text);         // notices
    static void LogWarning(std::string_view text);  // warnings
    static void LogError(std::string_view text, LogSeverity severity = LogSeverity::Error);

    static void SetVerbose(bool verbose);
    static bool Verbose();
    // Errors are appended to this file; empty path = nowhere.
    static void SetLogFile(std::filesystem::path path);
    static const std::filesystem::path& LogFile();
    // Sees every message whatever the other settings (tests, volley-data). Empty = none.
    static void SetCapture(Capture capture);

private:
    static void Emit(LogSeverity severity, std::string_view text);
};

class Log {
public:
    template <typename... Args>
    static void Notice(std::string_view format, const Args&... args) {
        DebugTool::Log(FormatList(format, {FormatArg(args)...}));
    }
    template <typename... Args>
    static void Warning(std::string_view format, const Args&... args) {
        DebugTool::LogWarning(FormatList(format, {FormatArg(args)...}));
    }
    template <typename... Args>
    static void Error(std::string_view format, const Args&... args) {
        DebugTool::LogError(FormatList(format, {FormatArg(args)...}), LogSeverity::Error);
    }
    template <typename... Args>
    static void Exception(std::string_view format, const Args&... args) {
        DebugTool::LogError(FormatList(format, {FormatArg(args)...}), LogSeverity::Exception);
    }
};

// Appends one line to a log file: "<UTC time> <severity> <text>". Creates the folder if needed.
void AppendLogLine(const std::filesystem::path& file, std::string_view severity, std::string_view text);
