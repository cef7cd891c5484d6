/*
 * Plays the part of a rewarded video network with a timed break of the game's own, during which a
 * customisation item the player does not own is on display. Show needs Initialize first and,
 * unless the network prepares its videos itself, a Load that succeeded. It puts a HouseAdBreak on
 * a freshly instantiated scene document; the break counts down and hands its result to End, which
 * removes the object and calls the listeners. The network holds the object weakly, while the break
 * holds a plain pointer to the network, which Finish clears before calling End.
 */
#include "services/HouseAdNetwork.h"

#include <cmath>
#include <utility>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "registry/GameInstance.h"

using platform::AdShowResult;

namespace {

constexpr int32_t kPlaneKinds = 6;  // plane screen pages, each with its name and description string

// Lets PickShowcase ask the managers' IsOwned in the same way when there is no DataManager.
class NothingOwned final : public OwnershipSource {
public:
    bool IsSkinInOwnedList(int32_t) const override { return false; }
};

// Warns and returns null both when the object is missing and when it lacks the component. Callers
// test the pointer, so an incomplete document loses only the part concerned.
template <typename T>
T* Find(platform::GameObject& root, std::string_view path) {
    platform::GameObject* object = root.FindChild(path);
    T* component = object ? object->GetComponent<T>() : nullptr;
    if (!component) Log::Warning("[HouseAdNetwork] {0} lacks \"{1}\"", HouseAdNetwork::DocumentPath, path);
    return component;
}

}  // namespace

// The comparison is case-sensitive, and an empty or unknown value counts as Unavailable, so a
// misspelt setting offers no ads.
HouseAdAvailability ParseHouseAdAvailability(std::string_view value) {
    if (value == "ready") return HouseAdAvailability::Ready;
    if (value == "failing") return HouseAdAvailability::Failing;
    return HouseAdAvailability::Unavailable;
}

// ---- Network ----

HouseAdNetwork::HouseAdNetwork(std::string name, HouseAdAvailability availability, double breakSeconds,
                               bool preparesItself)
    : name_(std::move(name)),
      availability_(availability),
      breakSeconds_(std::isfinite(breakSeconds) && breakSeconds >= 0 ? breakSeconds : DefaultBreakSeconds),
      preparesItself_(preparesItself) {}

// A break may still be on screen. Detach has to come before Destroy, because the break's OnDestroy
// finishes a break that has not ended, and that would call End on a network that is going away.
HouseAdNetwork::~HouseAdNetwork() {
    platform::GameObject* object = break_.Get();
    if (!object) return;
    if (auto* shown = object->GetComponent<HouseAdBreak>()) shown->Detach();
    if (platform::Engine::TryCurrent() && !object->isDestroying()) platform::Scene::Destroy(*object);
}

// Until this has run, Load reports an error and IsReady is false. The application id is only
// logged.
void HouseAdNetwork::Initialize(const std::string& applicationId) {
    initialized_ = true;
    Log::Notice("[HouseAdNetwork] {0} initialised with \"{1}\"", name_, applicationId);
}

// Replaces the whole set; each callback is optional and is tested before it is called.
void HouseAdNetwork::SetEvents(platform::RewardedAdEvents events) { events_ = std::move(events); }

// Answers before it returns, through loaded or failedToLoad. The first check that applies gives
// the error text.
void HouseAdNetwork::Load(const std::string& unitId) {
    const char* error = nullptr;
    if (!initialized_) error = "not initialised";
    else if (unitId.empty()) error = "no ad unit id";
    else if (availability_ == HouseAdAvailability::Unavailable) error = "no fill";
    else if (availability_ == HouseAdAvailability::Failing) error = "internal error";
    if (error) {
        if (events_.failedToLoad) events_.failedToLoad(error);
        return;
    }
    // Recorded before the event, so a listener that calls Show from `loaded` finds the unit ready.
    loaded_.insert(unitId);
    if (events_.loaded) events_.loaded();
}

// Failing is not ruled out: a network that prepares itself is ready even though each Load fails,
// and its show then ends as Failed. While a break is on screen no unit is ready, which keeps a
// second one from starting.
bool HouseAdNetwork::IsReady(const std::string& unitId) const {
    if (!initialized_ || showing_ || unitId.empty() || availability_ == HouseAdAvailability::Unavailable) return false;
    return preparesItself_ || loaded_.contains(unitId);
}

platform::GameObject* HouseAdNetwork::breakObject() const { return break_.Get(); }

// Both refusals call `closed` and then the result, in the order End uses, and do so before Show
// returns.
void HouseAdNetwork::Show(const std::string& unitId, std::function<void(AdShowResult)> result) {
    if (!IsReady(unitId)) {
        // Nothing to show: the caller still hears that the show is over, so it never stays paused.
        Log::Warning("[HouseAdNetwork] {0}: Show \"{1}\" with nothing ready", name_, unitId);
        if (events_.closed) events_.closed();
        if (result) result(AdShowResult::Failed);
        return;
    }
    // Instantiated before the unit is taken out of loaded_, so a missing document does not use up
    // the loaded video.
    platform::GameObject* object = platform::Scene::Instantiate(DocumentPath);
    if (!object) {
        Log::Warning("[HouseAdNetwork] {0}: no scene document \"{1}\"", name_, DocumentPath);
        if (events_.closed) events_.closed();
        if (result) result(AdShowResult::Failed);
        return;
    }
    // One loaded video, one show; a network that prepares its videos has the next one ready by itself.
    loaded_.erase(unitId);
    // A scene change under the break must not take it away half-way.
    platform::Scene::DontDestroyOnLoad(*object);
    HouseAdShowcase showcase = PickShowcase(lastShowcaseId_);
    // A break without an item leaves the last id alone, so the rotation later goes on from where
    // it stopped.
    if (showcase.kind != HouseAdShowcase::Kind::None) lastShowcaseId_ = showcase.id;
    // What End needs is in place before the component that calls it exists.
    showing_ = true;
    result_ = std::move(result);
    break_ = object->Weak();
    Log::Notice("[HouseAdNetwork] {0}: showing \"{1}\" for {2} s, showcase {3}", name_, unitId, breakSeconds_,
                showcase.id);
    object->AddComponent<HouseAdBreak>(*this, breakSeconds_, availability_ == HouseAdAvailability::Failing,
                                       std::move(showcase));
    if (events_.opening) events_.opening();
    // A failing break is opened but not started; its first Update ends it as Failed.
    if (availability_ != HouseAdAvailability::Failing && events_.started) events_.started();
}

// The handle and showing_ are cleared before any callback runs, otherwise IsReady would refuse a
// show started from one of them.
void HouseAdNetwork::End(AdShowResult result) {
    platform::GameObject* object = break_.Get();
    break_.Reset();
    showing_ = false;
    // The break sets ended_ before it calls End, so the OnDestroy that follows does not report a
    // second time. When End is reached from OnDestroy, the object is already going and is not
    // destroyed again.
    if (object && !object->isDestroying()) platform::Scene::Destroy(*object);
    Log::Notice("[HouseAdNetwork] {0}: break ended, {1}", name_, platform::AdShowResultName(result));
    // The listener may start the next show from inside these calls.
    auto done = std::move(result_);
    // A moved-from std::function has an unspecified value, so it is emptied by hand. With the
    // callback in a local, a new Show can fill result_ while the old one is still to be called.
    result_ = {};
    // The reward comes first, then `closed`, then the show's own callback. Skipped and Failed
    // breaks get the last two only.
    if (result == AdShowResult::Finished && events_.rewarded) events_.rewarded();
    if (events_.closed) events_.closed();
    if (done) done(result);
}

// Treats planes and bullets as one list, planes first, and goes round it once from the item after
// afterId until it meets one that is not owned. With 3 planes and 2 bullets and index 3 shown
// last, it tries 4, 0, 1, 2, 3, so the same item returns only when the others are all owned.
HouseAdShowcase HouseAdNetwork::PickShowcase(int32_t afterId) {
    HouseAdShowcase none;
    GameInstance* registry = GameInstance::TryInstance();
    if (!registry) return none;
    const CustomizeSpecPlaneManager& planes = registry->customizeSpecPlaneManager();
    const CustomizeSpecBulletManager& bullets = registry->customizeSpecBulletManager();
    NothingOwned nothing;
    const DataManager* data = DataManager::Instance();
    // The cast gives both branches one type, so `saved` refers to the live object without a copy.
    const OwnershipSource& saved = data ? static_cast<const OwnershipSource&>(*data) : nothing;

    const size_t planeCount = planes.specList.size();
    const size_t total = planeCount + bullets.specList.size();
    auto idAt = [&](size_t i) { return i < planeCount ? planes.specList[i]->UniqueID : bullets.specList[i - planeCount]->UniqueID; };
    size_t start = 0;
    // An id that is not in the lists leaves start at 0. After the last item start equals total,
    // and the modulo below wraps it to 0.
    for (size_t i = 0; i < total; ++i)
        if (idAt(i) == afterId) start = i + 1;
    // With both lists empty the loop is skipped, so the modulo does not divide by zero.
    for (size_t n = 0; n < total; ++n) {
        const size_t i = (start + n) % total;
        HouseAdShowcase shown;
        if (i < planeCount) {
            const CustomizeSpecPlane& plane = *planes.specList[i];
            if (planes.IsOwned(plane.UniqueID, saved)) continue;
            shown.kind = HouseAdShowcase::Kind::Plane;
            shown.id = plane.UniqueID;
            shown.sprite = plane.Sprite;
            // A GroupID outside 1 to 6 gets no texts, but the plane is still shown. GroupID 3
            // gives kind 2, the string two places after the first one, so the enum must keep each
            // set of six in consecutive order.
            if (plane.GroupID >= 1 && plane.GroupID <= kPlaneKinds) {
                const int32_t kind = plane.GroupID - 1;
                shown.name = registry->GetConstString(
                    static_cast<ConstStringEnum>(static_cast<int32_t>(ConstStringEnum::UI_Customize_Plane_01) + kind));
                shown.detail = registry->GetConstString(static_cast<ConstStringEnum>(
                    static_cast<int32_t>(ConstStringEnum::UI_Customize_Plane_Detail_01) + kind));
            }
            // Other cost types set no price; Awake shows the price only when it is above zero.
            if (plane.CostType == CostType::Coin) shown.coinPrice = plane.CostValue;
        } else {
            const CustomizeSpecBullet& bullet = *bullets.specList[i - planeCount];
            if (bullets.IsOwned(bullet.UniqueID, saved)) continue;
            shown.kind = HouseAdShowcase::Kind::Bullet;
            shown.id = bullet.UniqueID;
            shown.sprite = bullet.Sprite;
            shown.name = registry->GetConstString(ConstStringEnum::UI_PopupTitle_Customize);
            if (bullet.CostType == CostType::Coin) shown.coinPrice = bullet.CostValue;
        }
        return shown;
    }
    return none;
}

// ---- The break on screen ----

namespace {
// One handler serves all networks, and it is built on first use.
HouseAdNetwork::ShowcaseHandler& ShowcaseHandlerSlot() {
    static HouseAdNetwork::ShowcaseHandler handler;
    return handler;
}
}  // namespace

void HouseAdNetwork::SetShowcaseHandler(ShowcaseHandler handler) { ShowcaseHandlerSlot() = std::move(handler); }
const HouseAdNetwork::ShowcaseHandler& HouseAdNetwork::showcaseHandler() { return ShowcaseHandlerSlot(); }

// seconds_ keeps the full length for the proportions in ShowRemaining, while remaining_ counts
// down.
HouseAdBreak::HouseAdBreak(HouseAdNetwork& network, double seconds, bool failing, HouseAdShowcase showcase)
    : network_(&network), seconds_(seconds), remaining_(seconds), failing_(failing), showcase_(std::move(showcase)) {}

void HouseAdBreak::Awake() {
    platform::GameObject& root = gameObject();
    if (auto* close = Find<platform::Button>(root, "CloseButton")) close->onClick = [this] { Close(); };
    platform::GameObject* group = root.FindChild("Showcase");
    // Without an item the whole group is hidden and its parts are left alone; the countdown runs
    // all the same.
    if (group) group->SetActive(showcase_.kind != HouseAdShowcase::Kind::None);
    if (showcase_.kind != HouseAdShowcase::Kind::None) {
        if (auto* item = Find<platform::Sprite>(root, "Showcase/Glow/Item")) item->spriteName = showcase_.sprite;
        if (auto* press = Find<platform::Button>(root, "Showcase/Glow")) {
            // The press is only remembered. Finish acts on it, so looking at the item neither cuts
            // the break short nor costs the reward.
            press->onClick = [this] {
                showcasePressed_ = true;
                // The press is answered: the glow brightens until the break ends.
                if (auto* glow = Find<platform::Sprite>(gameObject(), "Showcase/Glow")) glow->alpha = 1;
            };
        }
        if (auto* name = Find<platform::Label>(root, "Showcase/Name")) name->text = showcase_.name;
        if (auto* detail = Find<platform::Label>(root, "Showcase/Detail")) detail->text = showcase_.detail;
        if (platform::GameObject* price = root.FindChild("Showcase/Price")) {
            price->SetActive(showcase_.coinPrice > 0);
            if (auto* amount = Find<platform::Label>(root, "Showcase/Price/Amount"))
                amount->text = Format("{0:n0}", showcase_.coinPrice);
        }
    }
    // Draws the full time at once, without waiting for the first Update.
    ShowRemaining();
}

void HouseAdBreak::Update() {
    // Guards against a further Update between the end of the break and the object's removal.
    if (ended_) return;
    if (failing_) {
        Finish(AdShowResult::Failed);
        return;
    }
    if (platform::Input::BackKeyDown()) {
        Close();
        return;
    }
    // Real time: the game is paused underneath.
    remaining_ -= platform::Time::unscaledDeltaTime();
    // The tolerance absorbs rounding from many small subtractions; a remainder of 1e-15 would
    // otherwise cost another frame.
    if (remaining_ <= 1e-9) {
        // Set to exactly zero so the last drawing shows 0 and a full bar even when the final frame
        // overshot.
        remaining_ = 0;
        ShowRemaining();
        Finish(AdShowResult::Finished);
        return;
    }
    ShowRemaining();
}

// Shared by the close button and the back key; after the end it does nothing.
void HouseAdBreak::Close() {
    if (!ended_) Finish(AdShowResult::Skipped);
}

void HouseAdBreak::OnDestroy() {
    // Taken away by someone else half-way: the show still ends, without a reward.
    if (!ended_) Finish(AdShowResult::Skipped);
}

void HouseAdBreak::ShowRemaining() {
    platform::GameObject& root = gameObject();
    // Rounds up, so 4.2 s shows as 5 and 0 appears only when the time is used up. Subtracting the
    // tolerance keeps 5.0000000001 from showing as 6.
    const auto shown = static_cast<int64_t>(std::ceil(remaining_ - 1e-9));
    // With 3 of 5 seconds left the ring is filled to 0.6 and the bar to 0.4. A break of zero
    // length counts as used up, which avoids dividing by zero.
    const float left = seconds_ > 0 ? static_cast<float>(remaining_ / seconds_) : 0.0f;
    // The label is rewritten only when its number changes, not on every frame of the break.
    if (shown != shownSeconds_) {
        if (platform::GameObject* object = root.FindChild("Countdown/Ring/Label"))
            if (auto* label = object->GetComponent<platform::Label>()) label->text = Format("{0}", shown);
        shownSeconds_ = shown;
    }
    // Looked up without Find, whose warning would be repeated on every frame if the document
    // lacked this part.
    if (platform::GameObject* object = root.FindChild("Countdown/Ring"))
        if (auto* ring = object->GetComponent<platform::Sprite>()) ring->fillAmount = left;
    if (platform::GameObject* object = root.FindChild("Progress/Track/Fill"))
        if (auto* fill = object->GetComponent<platform::Sprite>()) fill->fillAmount = 1.0f - left;
}

// ended_ is set first because End destroys the object and runs listeners, and either may lead back
// here through OnDestroy or Close.
void HouseAdBreak::Finish(AdShowResult result) {
    ended_ = true;
    if (HouseAdNetwork* network = network_) {
        network_ = nullptr;
        network->End(result);
    }
    // Watched or not, a press on the item leads to it.
    if (showcasePressed_ && showcase_.kind != HouseAdShowcase::Kind::None && HouseAdNetwork::showcaseHandler()) {
        showcasePressed_ = false;
        // The handler gets a copy, which stays intact whatever it does to the break.
        const HouseAdShowcase showcase = showcase_;
        HouseAdNetwork::showcaseHandler()(showcase);
    }
}
