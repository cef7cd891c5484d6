/*
 * Splits a message into a source tag and text, then sends the report to standard error, the log
 * file and an optional presenter.
 */
#include "base/ErrorReport.h"

#include <iostream>

#include "base/Log.h"

namespace {
std::function<void(const std::string&, const std::string&)>& Presenter() {
    static std::function<void(const std::string&, const std::string&)> presenter;
    return presenter;
}
}  // namespace

ErrorReport MakeErrorReport(std::string_view severity, std::string_view text) {
    ErrorReport report{std::string(severity), "game", std::string(text)};
    if (text.size() > 2 && text.front() == '[') {
        const size_t close = text.find(']');
        // For "[DataManager] USERID x" the bracket closes at 12, so the source is the 11
        // characters from 1. An empty tag "[]" closes at 1 and leaves the whole text under "game".
        if (close != std::string_view::npos && close > 1) {
            report.source = std::string(text.substr(1, close - 1));
            std::string_view rest = text.substr(close + 1);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            report.message = std::string(rest);
        }
    }
    return report;
}

void ReportFatalError(const ErrorReport& report) {
    const std::string line = report.severity + " in " + report.source + ": " + report.message;
    std::cerr << "volley: " << line << '\n' << std::flush;
    if (!DebugTool::LogFile().empty()) AppendLogLine(DebugTool::LogFile(), report.severity, report.source + ": " + report.message);
    // The presenter comes last, so the written reports are already out if it waits for the player.
    if (auto& presenter = Presenter()) presenter("Sky Volley stopped", line);
}

void SetFatalErrorPresenter(std::function<void(const std::string& title, const std::string& text)> presenter) {
    Presenter() = std::move(presenter);
}
