#pragma once
// Our own rewarded-video network for machines without an ad network: a full-screen break (the scene document
// "ad_break") that shows a plane or bullet the player does not own yet, with a countdown on real time and a
// close button. Watched to the end it reports the reward; closed early (button or back key) it reports
// Skipped; no reward either way but the first.
//
// Like the networks it stands in for, it either loads a video on request (Load, one per show: the primary
// role) or prepares its videos by itself (the fall-back role). Its availability is a deployment setting, so
// every path of the ads can be played by hand and in tests:
//   "ready"        loading succeeds; a show plays the break
//   "unavailable"  nothing is ever there: loading reports "no fill"
//   "failing"      the network errs: loading reports "internal error", and a video it prepared by itself
//                  cannot be played (the break closes at its first frame, Failed)
// An empty ad unit id (a missing setting) never loads either.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Ads.h"
#include "platform/Component.h"

namespace platform {
class GameObject;
}

enum class HouseAdAvailability { Ready, Unavailable, Failing };

// "ready", "unavailable", "failing"; anything else counts as unavailable.
HouseAdAvailability ParseHouseAdAvailability(std::string_view value);

// What one break shows.
struct HouseAdShowcase {
    enum class Kind { None, Plane, Bullet };  // None: the player owns everything; the game's own card
    Kind kind = Kind::None;
    int32_t id = 0;
    std::string sprite;
    std::string name;    // the plane's kind, or the customize title for a bullet
    std::string detail;  // the plane kind's description; empty for bullets
    int32_t coinPrice = 0;  // 0: not sold for coins
};

class HouseAdNetwork final : public platform::RewardedAdNetwork {
public:
    static constexpr std::string_view DocumentPath = "ad_break";
    static constexpr double DefaultBreakSeconds = 5;

    HouseAdNetwork(std::string name, HouseAdAvailability availability, double breakSeconds = DefaultBreakSeconds,
                   bool preparesItself = false);
    ~HouseAdNetwork() override;  // takes a break still on screen down without reporting

    const std::string& name() const override { return name_; }
    void Initialize(const std::string& applicationId) override;
    void SetEvents(platform::RewardedAdEvents events) override;
    void Load(const std::string& unitId) override;
    bool IsReady(const std::string& unitId) const override;
    void Show(const std::string& unitId, std::function<void(platform::AdShowResult)> result = {}) override;
    bool IsShowing() const override { return showing_; }

    HouseAdAvailability availability() const { return availability_; }
    double breakSeconds() const { return breakSeconds_; }
    // The break on screen, or nullptr.
    platform::GameObject* breakObject() const;

    // The next item to showcase: the first plane or bullet (planes first, table order) after `afterId` that the
    // player does not own, wrapping around; Kind::None when every one is owned or the tables are not loaded.
    static HouseAdShowcase PickShowcase(int32_t afterId);

    // What a press on the showcased item leads to once its break has ended (the item's detail, which
    // start-up installs from the screens); empty: the press does nothing.
    using ShowcaseHandler = std::function<void(const HouseAdShowcase& showcase)>;
    static void SetShowcaseHandler(ShowcaseHandler handler);
    static const ShowcaseHandler& showcaseHandler();

private:
    friend class HouseAdBreak;
    void End(platform::AdShowResult result);

    std::string name_;
    HouseAdAvailability availability_;
    double breakSeconds_;
    bool preparesItself_;
    bool initialized_ = false;
    bool showing_ = false;
    // Ad units with a loaded video (networks that load on request).
    std::set<std::string> loaded_;
    // The last item shown, so that breaks go round the items instead of repeating the first.
    int32_t lastShowcaseId_ = 0;
    platform::RewardedAdEvents events_;
    std::function<void(platform::AdShowResult)> result_;
    platform::WeakRef<platform::GameObject> break_;
};

// The component on a shown break: counts down on real time, binds the close button and the back key.
class HouseAdBreak final : public platform::Component {
public:
    HouseAdBreak(HouseAdNetwork& network, double seconds, bool failing, HouseAdShowcase showcase);
    std::string TypeName() const override { return "HouseAdBreak"; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Real seconds still to watch.
    double remainingSeconds() const { return remaining_; }
    const HouseAdShowcase& showcase() const { return showcase_; }
    // The network went away: report nothing more.
    void Detach() { network_ = nullptr; }
    // Ends the break early, as the close button does.
    void Close();
    // The showcased item was pressed: its detail opens when the break ends.
    bool showcasePressed() const { return showcasePressed_; }

private:
    void ShowRemaining();
    void Finish(platform::AdShowResult result);

    HouseAdNetwork* network_;
    double seconds_;
    double remaining_;
    int64_t shownSeconds_ = -1;  // the whole seconds the countdown label shows; it changes once a second
    bool failing_;
    bool ended_ = false;
    bool showcasePressed_ = false;
    HouseAdShowcase showcase_;
};
