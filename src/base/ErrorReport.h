#pragma once
// How the game tells a player or a tester why it stopped: standard error, volley.log in the data folder,
// and (desktop) a message box.
#include <functional>
#include <string>
#include <string_view>

struct ErrorReport {
    std::string severity;  // "Error", "Exception", "Assert"
    std::string source;    // the bracketed tag of the message ("DataManager"), else "game"
    std::string message;
};

// "[DataManager] USERID x" -> source "DataManager", message "USERID x".
ErrorReport MakeErrorReport(std::string_view severity, std::string_view text);

// Writes the report; the quitting is the caller's.
void ReportFatalError(const ErrorReport& report);

// The desktop backend shows fatal errors in a message box too.
void SetFatalErrorPresenter(std::function<void(const std::string& title, const std::string& text)> presenter);
