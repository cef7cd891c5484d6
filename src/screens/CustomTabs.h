#pragma once
// The three tabs of the customization screen: planes on six pages (one per group of the plane table,
// twelve tiles on the regular pages, eight on the premium one), bullets on a regular page of twenty
// and a premium page of eight, and the five music slots. Pages sit side by side in a scroll view that
// centres on one of them; the page dots follow the centred page.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "data/SpecManager.h"
#include "data/records/CustomizeSpecBGM.h"
#include "data/records/CustomizeSpecBullet.h"
#include "data/records/CustomizeSpecPlane.h"

namespace platform {
class GameObject;
class ScrollView;
}  // namespace platform

// One tile: picture, selection marker, free marker, base, and the button.
class CustomItemTile {
public:
    void Bind(platform::GameObject* tile, std::function<void(int32_t id)> onPress);
    // Shows the item: in colour on a white base when owned, else grey with the free marker for
    // today's free skin.
    void Show(int32_t id, const std::string& sprite, bool owned, bool selected, bool freeToday);
    void Hide();
    int32_t id() const { return id_; }
    platform::GameObject* object() const { return tile_; }

private:
    platform::GameObject* tile_ = nullptr;
    int32_t id_ = 0;
};

class PlaneCustomItem : public CustomItemTile {
public:
    void Initialize(const CustomizeSpecPlane& plane);
    const CustomizeSpecPlane* PlaneInfo = nullptr;
};

class BulletCustomItem : public CustomItemTile {
public:
    void Initialize(const CustomizeSpecBullet& bullet);
    const CustomizeSpecBullet* BulletInfo = nullptr;
};

// Pages in a scroll view with one dot each.
class CustomPagedGrid {
public:
    void Bind(platform::GameObject* tab, int pages, std::function<void(int page)> onPage);
    // Back to "no page centred yet" and centres the first page.
    void Reset();
    void CenterCallback(platform::GameObject& obj);
    void CenterOnPage(int page);
    platform::GameObject* Page(int page) const;

    int32_t previousIndex = -1;

private:
    platform::GameObject* tab_ = nullptr;
    platform::ScrollView* scroll_ = nullptr;
    int pages_ = 0;
    std::function<void(int page)> onPage_;
};

class CustomPlaneUIManager {
public:
    enum ePlanePage : int32_t { ePlanePage_A = 0, ePlanePage_B, ePlanePage_C, ePlanePage_D, ePlanePage_E, ePlanePage_P };
    static constexpr int kPages = 6;
    static constexpr int kRegularTiles = 12;
    static constexpr int kPremiumTiles = 8;

    void Bind(platform::GameObject* tab);
    void Initialize();
    void Hide();
    void ListRefresh();
    void CenterCallback(platform::GameObject& obj) { grid_.CenterCallback(obj); }
    void ClickPlaneDetail(int32_t nPlaneId);
    void OnClicked_MoreInfoButton();
    PlaneCustomItem& Item(int page, int index) { return tiles_[static_cast<size_t>(page)][static_cast<size_t>(index)]; }
    CustomPagedGrid& Grid() { return grid_; }

    ePlanePage eNowPage = ePlanePage_A;

private:
    void OnPage(int page);

    platform::GameObject* tab_ = nullptr;
    CustomPagedGrid grid_;
    std::array<SpecList<CustomizeSpecPlane>, kPages> groups_;
    std::array<std::array<PlaneCustomItem, kRegularTiles>, kPages> tiles_;
};

class CustomBulletUIManager {
public:
    enum eBulletPage : int32_t { eBulletPage_A = 0, eBulletPage_P = 1 };
    static constexpr int kRegularTiles = 20;
    static constexpr int kPremiumTiles = 8;

    void Bind(platform::GameObject* tab);
    void Initialize();
    void Hide();
    void ListRefresh();
    void CenterCallback(platform::GameObject& obj) { grid_.CenterCallback(obj); }
    void ClickBulletDetail(int32_t nBulletId);
    BulletCustomItem& Item(int page, int index) {
        return page == 0 ? regular_[static_cast<size_t>(index)] : premium_[static_cast<size_t>(index)];
    }
    CustomPagedGrid& Grid() { return grid_; }

    eBulletPage eNowPage = eBulletPage_A;

private:
    platform::GameObject* tab_ = nullptr;
    CustomPagedGrid grid_;
    SpecList<CustomizeSpecBullet> regularList_, premiumList_;
    std::array<BulletCustomItem, kRegularTiles> regular_;
    std::array<BulletCustomItem, kPremiumTiles> premium_;
};

class CustomBGMUIManager {
public:
    static constexpr int kSlots = 5;

    void Bind(platform::GameObject* tab);
    void Initialize();
    void Hide();
    void InitUI();
    // Switches the track in slot i on or off (never the last one on); a slot without a row does nothing.
    void CheckClickBGM(int nClickIdx);

    SpecList<CustomizeSpecBGM> BGMList;

private:
    platform::GameObject* tab_ = nullptr;
};
