/*
 * Passes each message through Emit, which offers it to a capture function, standard error and a
 * log file, as the shared state allows. The setters change that state for the whole process, and a
 * message is affected only by settings made before it. AppendLogLine depends on none of this state
 * and can be called directly with a file.
 */
#include "base/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <system_error>

namespace {
struct DebugToolState {
    bool verbose = false;
    std::filesystem::path logFile;
    DebugTool::Capture capture;
};
DebugToolState& State() {
    static DebugToolState state;
    return state;
}
}  // namespace

const char* LogSeverityName(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::Notice: return "Notice";
    case LogSeverity::Warning: return "Warning";
    case LogSeverity::Error: return "Error";
    case LogSeverity::Exception: return "Exception";
    }
    // Reached only for a value outside the enum.
    return "Notice";
}

void DebugTool::Log(std::string_view text) { Emit(LogSeverity::Notice, text); }
void DebugTool::LogWarning(std::string_view text) { Emit(LogSeverity::Warning, text); }
void DebugTool::LogError(std::string_view text, LogSeverity severity) { Emit(severity, text); }

void DebugTool::SetVerbose(bool verbose) { State().verbose = verbose; }
bool DebugTool::Verbose() { return State().verbose; }
void DebugTool::SetLogFile(std::filesystem::path path) { State().logFile = std::move(path); }
const std::filesystem::path& DebugTool::LogFile() { return State().logFile; }
void DebugTool::SetCapture(Capture capture) { State().capture = std::move(capture); }

void DebugTool::Emit(LogSeverity severity, std::string_view text) {
    DebugToolState& state = State();
    // The capture runs first and does not replace the other outputs.
    if (state.capture) state.capture(severity, text);
    const bool isError = severity == LogSeverity::Error || severity == LogSeverity::Exception;
    // Verbose mode prints errors as well as notices and warnings.
    if (state.verbose) std::cerr << LogSeverityName(severity) << ": " << text << '\n';
    if (isError && !state.logFile.empty()) AppendLogLine(state.logFile, LogSeverityName(severity), text);
}

void AppendLogLine(const std::filesystem::path& file, std::string_view severity, std::string_view text) {
    // The result is not checked here, since a folder that could not be made shows up as a failed
    // open below.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Opened for each line and closed on return, so a line does not wait in a buffer if the
    // program stops soon after.
    std::ofstream out(file, std::ios::app);
    // The line is dropped silently; reporting this through LogError could lead straight back here.
    if (!out) return;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // UTC, to match the "Z" that ends the stamp.
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    out << stamp << ' ' << severity << ' ' << text << '\n';
}
