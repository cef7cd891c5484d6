#pragma once
// Cross-promotion: another of our games offered beside the title's play button. At start-up the game asks
// the promotion server (an https origin, a deployment setting) whether there is a promotion for this
// device; the answer's envelope carries it as JSON text {"Title","Image","Link","TargetPID"}, or nothing.
// The title shows it as a native banner, with the promotion's picture once that has arrived; a click
// reports the view to the server and opens the link in the system browser through the hook start-up
// installs (the engine layer's URL service). Only https links open; an answer that does not parse, lacks
// a field or carries another kind of link is ignored and logged, never fatal. Main thread only: Update() polls the request once a frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"

// The message of a click on the promotion.
struct CrossPromotionInfo {
    std::string TargetPID;  // the promoted product
    std::string Link;       // address opened in the browser
};

// The promotion offered.
struct CrossPromotion {
    std::string Title;      // shown on the banner
    std::string Image;      // https address of its picture (a path on the promotion server made absolute)
    std::string Link;       // https address opened on a click
    std::string TargetPID;  // the promoted product (may be empty)
};

class CrossPromotionManager {
public:
    enum class ErrorType { Error = 0, Error_Http = 1 };

    // Answers larger than this are ignored (a promotion is a few hundred bytes).
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;
    static constexpr int kTimeoutMilliseconds = 3000;
    // The promotion's picture is fetched after the check; a larger one is not shown.
    static constexpr size_t kMaxPictureBytes = 512 * 1024;

    struct Hooks {
        // Opens an https address in the system browser; none: the address is only logged and recorded.
        std::function<void(const std::string& link)> openLink;
        // The transport; none: one trusting the deployment's server certificate.
        std::unique_ptr<platform::HttpClient> http;
        std::string deviceId;  // the check's uuid; empty: the player data's device identifier
        std::string origin;    // the promotion server; empty: the deployment setting
    };

    // Start-up: sends the check (a non-https origin is refused and logged: no promotion).
    static void InitializeOnAwake(Hooks hooks = {});
    // Once a frame: delivers the check's and the view report's answers.
    static void Update();
    // Forgets everything (tests, the end of the game).
    static void Shutdown();

    // The check is under way (the loading screen waits while it is).
    static bool IsChecking();
    // A valid promotion was offered.
    static bool IsAdsExist();
    static const std::optional<CrossPromotion>& Current();
    // The sprite name of the promotion's picture once it has arrived (PNG, JPEG or SVG, kept in the data
    // folder); empty until then, or when it could not be fetched (the banner keeps its own icon).
    static const std::string& PictureSprite();

    // A click on the banner: the view report, then the link opened (https only).
    static void OnClicked(const CrossPromotionInfo& info);
    static void OnError(ErrorType type, std::string_view message);

    // Every value in an address is percent-encoded (RFC 3986: only unreserved characters stay).
    static std::string PercentEncode(std::string_view value);
    // origin + "/crosspromotion?uuid={0}&pid={1}&market={2}&t={3}", each value encoded.
    static std::string CheckAddress(std::string_view origin, std::string_view uuid, std::string_view pid,
                                    std::string_view market, std::string_view localTime);
    // "{0}&view=view&vpid={1}" of the check address and the encoded TargetPID.
    static std::string ViewReportAddress(std::string_view checkAddress, std::string_view targetPid);
    // "https://host..." with no spaces, quotes or control characters.
    static bool IsHttpsLink(std::string_view address);
    // The promotion in a "ReturnValue": nullopt (with the reason) when it is empty, not JSON, lacks a
    // field or carries a link that is not https. An image path ("/...") is made absolute on `origin`.
    static std::optional<CrossPromotion> ReadPromotion(std::string_view returnValue, std::string_view origin,
                                                       std::string& why);
    // The links asked to open (when no opener is installed they are only recorded).
    static const std::vector<std::string>& OpenedLinks();
};

// The promotion's banner on the title. Without a promotion every call does nothing.
class WebViewController {
public:
    static void Show(bool show);
    // The screens hide the banner under their popups and show it again afterwards.
    static void ShowOnlyWebview(bool show);
    static void Remove();
    // Whether the banner may show now (a promotion exists and no popup hides it).
    static bool Visible();
};
