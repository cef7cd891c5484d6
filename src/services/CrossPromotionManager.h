#pragma once
// Cross-promotion: a page beside the title's play button offering another of our games. No promotion is
// looked up on this machine yet: the check ends at once with nothing to show, so the title keeps its play
// button in the middle. Every call writes one log line.
#include <string>
#include <string_view>

// The message a promotion page sends when the player taps it.
struct CrossPromotionInfo {
    std::string TargetPID;  // the promoted product
    std::string Link;       // address opened in the browser
};

class CrossPromotionManager {
public:
    enum class ErrorType { Error = 0, Error_Http = 1 };

    // Start-up: the check for a promotion (ends at once: none).
    static void InitializeOnAwake();
    // The check is under way (the loading screen waits while it is).
    static bool IsChecking();
    // A promotion was offered.
    static bool IsAdsExist();
    static void OnClicked(const CrossPromotionInfo& info);
    static void OnError(ErrorType type, std::string_view message);
};

// The promotion page's frame on the title; with no promotion there is none, and each call does nothing but log.
class WebViewController {
public:
    static void Show(bool show);
    // The screens hide the page under their popups and show it again afterwards.
    static void ShowOnlyWebview(bool show);
    static void Remove();
};
