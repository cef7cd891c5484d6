#pragma once
// The plane and bullet detail popups (scene documents "PlaneDetail" and "BulletDetail"): a tile of an
// item not owned opens one, and so does the title's limited gift. The work is SkinDetailPopup's.
#include <cstdint>

#include "base/Singleton.h"
#include "screens/SkinDetailPopup.h"

class PlaneDetailUIManager : public Singleton<PlaneDetailUIManager> {
public:
    void Initialize(int32_t nId, bool fromLimitGift) { popup_.Initialize(nId, fromLimitGift); }
    void BuyPlane() { popup_.BuyPlane(); }
    void ClickBackBtn() { popup_.ClickBackBtn(); }
    void Hide() { popup_.Hide(); }
    SkinDetailPopup& Popup() { return popup_; }
    platform::GameObject* Root() const { return popup_.Root(); }

    void Awake() override;
    void Update() override { popup_.Update(); }

private:
    SkinDetailPopup popup_{SkinDetailPopup::Kind::Plane};
};

// The item an ad break showcased and the player pressed: its detail popup opens, between runs only
// (over a run or the continue offer the press is let go).
void OpenShowcasedItem(int32_t id);

class BulletDetailUIManager : public Singleton<BulletDetailUIManager> {
public:
    void Initialize(int32_t nId, bool fromLimitGift) { popup_.Initialize(nId, fromLimitGift); }
    // The bullet popup's buy operation carries the plane popup's name.
    void BuyPlane() { popup_.BuyPlane(); }
    void ClickBackBtn() { popup_.ClickBackBtn(); }
    void Hide() { popup_.Hide(); }
    SkinDetailPopup& Popup() { return popup_; }
    platform::GameObject* Root() const { return popup_.Root(); }

    void Awake() override;
    void Update() override { popup_.Update(); }

private:
    SkinDetailPopup popup_{SkinDetailPopup::Kind::Bullet};
};
