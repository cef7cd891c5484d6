/*
 * Fills the item tiles and pages of the plane, bullet and music tabs and turns presses on them
 * into equip, preview or detail-popup actions. Each tab is bound once to its scene objects; its
 * Initialize then loads rows from the registry and draws them. A plane or bullet press changes the
 * selection in DataManager and then redraws the tiles from it, so DataManager holds the selection
 * and the tiles only mirror it. The paged grid reports a newly centred page back to its tab, which
 * keeps it in eNowPage.
 */
#include "screens/CustomTabs.h"

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/DetailUIManagers.h"
#include "screens/NoticeUIManager.h"
#include "screens/ScreenUtil.h"
#include "services/AnalyticsManager.h"

namespace {
constexpr platform::Color kOwnedBase{1, 1, 1, 1};
constexpr platform::Color kLockedBase{0.62f, 0.66f, 0.71f, 1};
// The music slots' names, in 8-bit channels (255, 182, 7).
constexpr platform::Color kTrackName{255.0f / 255.0f, 182.0f / 255.0f, 7.0f / 255.0f, 1};
// Pages sit side by side in their strip, one window width apart.
constexpr float kPageSpacing = 1024;

// Falls back to 0 when there is no user data, the same value a tile uses for "no item".
int32_t TodayFreeSkin() {
    const UserDataManager* user = UserDataManager::Instance();
    return user ? user->GetUserData().TodayFreeSkin : 0;
}

// Steps through string entries by position, so the entries that follow each base must stay
// consecutive and in page or slot order: Offset(UI_Customize_Plane_01, 2) is the entry two after
// it.
ConstStringEnum Offset(ConstStringEnum first, int by) {
    return static_cast<ConstStringEnum>(static_cast<int32_t>(first) + by);
}
}  // namespace

// ---- tiles ----

void CustomItemTile::Bind(platform::GameObject* tile, std::function<void(int32_t id)> onPress) {
    tile_ = tile;
    // The handler reads id_ when pressed, not when bound, so one binding serves whatever item Show
    // puts in the tile later. It captures this, so the tile object must not move afterwards.
    screens::OnClick(tile, "", [this, onPress] {
        if (id_ != 0 && onPress) onPress(id_);
    });
}

// Storing the id also arms the button. An item not owned that is today's free skin gets a grey
// picture, the lock and the free marker; once owned it shows neither lock nor free marker, even on
// its free day.
void CustomItemTile::Show(int32_t id, const std::string& sprite, bool owned, bool selected, bool freeToday) {
    id_ = id;
    screens::Show(tile_, true);
    if (auto* picture = screens::SpriteAt(tile_, "Picture")) {
        picture->spriteName = sprite;
        picture->greyscale = !owned;
    }
    if (auto* base = tile_ ? tile_->GetComponent<platform::Sprite>() : nullptr) base->colour = owned ? kOwnedBase : kLockedBase;
    screens::Show(screens::Child(tile_, "Select"), selected);
    screens::Show(screens::Child(tile_, "Lock"), !owned);
    screens::Show(screens::Child(tile_, "Free"), !owned && freeToday);
}

// Clearing the id makes the press handler ignore the tile until the next Show.
void CustomItemTile::Hide() {
    id_ = 0;
    screens::Show(tile_, false);
}

void PlaneCustomItem::Initialize(const CustomizeSpecPlane& plane) {
    PlaneInfo = &plane;
    const DataManager* data = DataManager::Instance();
    // A default plane counts as owned even without a DataManager; in that case the others are
    // drawn locked and none is selected.
    const bool owned = plane.IsDefault || (data && data->IsPlaneAvailable(plane.UniqueID));
    Show(plane.UniqueID, plane.Sprite, owned, data && data->nSelectPlaneId == plane.UniqueID, plane.UniqueID == TodayFreeSkin());
}

void BulletCustomItem::Initialize(const CustomizeSpecBullet& bullet) {
    // Only the address of the row is kept, so the row must outlive the tile's use of it.
    BulletInfo = &bullet;
    const DataManager* data = DataManager::Instance();
    const bool owned = bullet.IsDefault || (data && data->IsBulletAvailable(bullet.UniqueID));
    Show(bullet.UniqueID, bullet.Sprite, owned, data && data->nSelectBulletId == bullet.UniqueID,
         bullet.UniqueID == TodayFreeSkin());
}

// ---- paged grid ----

void CustomPagedGrid::Bind(platform::GameObject* tab, int pages, std::function<void(int page)> onPage) {
    tab_ = tab;
    pages_ = pages;
    onPage_ = std::move(onPage);
    platform::GameObject* scroll = screens::Child(tab, "Scroll");
    scroll_ = scroll ? scroll->GetComponent<platform::ScrollView>() : nullptr;
    // Page index 2, for example, lands at x = 2048.
    for (int i = 0; i < pages; ++i)
        if (platform::GameObject* page = Page(i)) page->SetLocalPosition({kPageSpacing * static_cast<float>(i), 0});
    if (scroll_) scroll_->onCentred = [this](platform::GameObject& item) { CenterCallback(item); };
}

// Scene names count from 1 while page indices count from 0: Page(0) looks up "Page1".
platform::GameObject* CustomPagedGrid::Page(int page) const {
    return screens::Child(tab_, Format("Scroll/Content/Page{0}", page + 1));
}

void CustomPagedGrid::Reset() {
    // With no previous page, the centring below passes the same-page check even if the first page
    // was already centred, so its dot is lit and the tab is told again. All dots are put out first
    // because CenterCallback only puts out the previous one.
    previousIndex = -1;
    for (int i = 0; i < pages_; ++i)
        if (auto* dot = screens::SpriteAt(tab_, Format("Dots/Dot{0}", i + 1))) dot->spriteName = "ui_page_02";
    CenterOnPage(0);
}

void CustomPagedGrid::CenterOnPage(int page) {
    platform::GameObject* object = Page(page);
    if (!object) return;
    if (scroll_) scroll_->CenterOn(*object, 0);
    // Called directly so dots and tab are updated without waiting for the scroll view. If the view
    // reports the same page as well, CenterCallback drops the repeat.
    CenterCallback(*object);
}

// Finds the page by comparing object addresses and ignores objects that are not pages. Moving from
// page 0 to page 2 lights Dot3, puts out Dot1 and calls onPage_(2).
void CustomPagedGrid::CenterCallback(platform::GameObject& obj) {
    int index = -1;
    for (int i = 0; i < pages_; ++i)
        if (Page(i) == &obj) index = i;
    if (index < 0 || index == previousIndex) return;
    if (auto* dot = screens::SpriteAt(tab_, Format("Dots/Dot{0}", index + 1))) dot->spriteName = "ui_page_01";
    if (previousIndex >= 0)
        if (auto* dot = screens::SpriteAt(tab_, Format("Dots/Dot{0}", previousIndex + 1))) dot->spriteName = "ui_page_02";
    // Recorded before the callback, so a callback that centres this same page again returns early
    // instead of recursing.
    previousIndex = index;
    if (onPage_) onPage_(index);
}

// ---- planes ----

void CustomPlaneUIManager::Bind(platform::GameObject* tab) {
    tab_ = tab;
    grid_.Bind(tab, kPages, [this](int page) { OnPage(page); });
    for (int p = 0; p < kPages; ++p) {
        // The tile array has room for twelve on each page, but the premium page binds only its
        // first eight; ListRefresh keeps to the same limits.
        const int tiles = p == ePlanePage_P ? kPremiumTiles : kRegularTiles;
        for (int i = 0; i < tiles; ++i)
            Item(p, i).Bind(screens::Child(grid_.Page(p), Format("Item{0}", i + 1)), [this](int32_t id) { ClickPlaneDetail(id); });
    }
    screens::OnClick(tab, "InfoButton", [this] { OnClicked_MoreInfoButton(); });
}

void CustomPlaneUIManager::Initialize() {
    screens::Show(tab_, true);
    if (GameInstance* registry = GameInstance::TryInstance()) {
        // Group numbers start at 1, so page 0 takes group 1 and the premium page, index 5, takes
        // group 6. ListRefresh reuses these lists without asking the registry again.
        for (int g = 0; g < kPages; ++g) groups_[static_cast<size_t>(g)] = registry->customizeSpecPlaneManager().FindSpecsByGroupID(g + 1);
    }
    ListRefresh();
    // Centres the first page, which through OnPage also sets eNowPage and the page label.
    grid_.Reset();
}

void CustomPlaneUIManager::Hide() { screens::Show(tab_, false); }

void CustomPlaneUIManager::ListRefresh() {
    // The regular groups are filled together, position by position, up to the size of the first.
    const size_t count = std::min(groups_[0].size(), static_cast<size_t>(kRegularTiles));
    // With 10 rows in the first group, count is min(10, 12) = 10: tiles 11 and 12 stay hidden on
    // each regular page, even where a group has 12 rows. A shorter group hides its own remaining
    // tiles.
    for (int p = 0; p < ePlanePage_P; ++p) {
        const auto& group = groups_[static_cast<size_t>(p)];
        for (size_t i = 0; i < static_cast<size_t>(kRegularTiles); ++i) {
            PlaneCustomItem& tile = Item(p, static_cast<int>(i));
            if (i < count && i < group.size()) tile.Initialize(*group[i]);
            else tile.Hide();
        }
    }
    const auto& premium = groups_[ePlanePage_P];
    for (size_t i = 0; i < static_cast<size_t>(kPremiumTiles); ++i) {
        PlaneCustomItem& tile = Item(ePlanePage_P, static_cast<int>(i));
        if (i < premium.size()) tile.Initialize(*premium[i]);
        else tile.Hide();
    }
}

void CustomPlaneUIManager::OnPage(int page) {
    eNowPage = static_cast<ePlanePage>(page);
    screens::SetText(screens::LabelAt(tab_, "PageLabel"), screens::Text(Offset(ConstStringEnum::UI_Customize_Plane_01, page)));
}

void CustomPlaneUIManager::ClickPlaneDetail(int32_t nPlaneId) {
    DataManager* data = DataManager::Instance();
    GameInstance* registry = GameInstance::TryInstance();
    if (!data || !registry) return;
    // Either check is enough to equip the plane. Only when both fail does the press open the
    // detail popup, leaving the selection as it was.
    if (!registry->customizeSpecPlaneManager().FindUnlockByID(nPlaneId) && !data->IsPlaneAvailable(nPlaneId)) {
        PlaneDetailUIManager::Instance()->Initialize(nPlaneId, false);
        return;
    }
    // The selection must change before ListRefresh, because the tiles read nSelectPlaneId to place
    // the marker. The grid is not reset, so the player stays on the same page.
    data->ChangePlane(nPlaneId);
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_PlaneSet);
    ListRefresh();
    AnalyticsManager::SendEquipPlane(nPlaneId);
}

void CustomPlaneUIManager::OnClicked_MoreInfoButton() {
    // The page picks both strings, so the notice's detail text and the page's name stay paired.
    const int page = static_cast<int>(eNowPage);
    NoticeUIManager::Instance()->Initialize(Offset(ConstStringEnum::UI_Customize_Plane_Detail_01, page), 2,
                                            Offset(ConstStringEnum::UI_Customize_Plane_01, page));
}

// ---- bullets ----

void CustomBulletUIManager::Bind(platform::GameObject* tab) {
    tab_ = tab;
    // Unlike the plane tab there is no page label to update; the page is only remembered.
    grid_.Bind(tab, 2, [this](int page) { eNowPage = static_cast<eBulletPage>(page); });
    const auto press = [this](int32_t id) { ClickBulletDetail(id); };
    for (int i = 0; i < kRegularTiles; ++i) regular_[static_cast<size_t>(i)].Bind(screens::Child(grid_.Page(0), Format("Item{0}", i + 1)), press);
    for (int i = 0; i < kPremiumTiles; ++i) premium_[static_cast<size_t>(i)].Bind(screens::Child(grid_.Page(1), Format("Item{0}", i + 1)), press);
}

void CustomBulletUIManager::Initialize() {
    screens::Show(tab_, true);
    if (GameInstance* registry = GameInstance::TryInstance()) {
        // Group 1 fills the regular page and group 2 the premium one.
        regularList_ = registry->customizeSpecBulletManager().FindSpecsByGroupID(1);
        premiumList_ = registry->customizeSpecBulletManager().FindSpecsByGroupID(2);
    }
    ListRefresh();
    grid_.Reset();
}

void CustomBulletUIManager::Hide() { screens::Show(tab_, false); }

// Each page is limited only by its own list and tile count: 18 regular rows hide the last two
// tiles, and of 22 rows the first 20 are shown.
void CustomBulletUIManager::ListRefresh() {
    for (size_t i = 0; i < regular_.size(); ++i) {
        if (i < regularList_.size()) regular_[i].Initialize(*regularList_[i]);
        else regular_[i].Hide();
    }
    for (size_t i = 0; i < premium_.size(); ++i) {
        if (i < premiumList_.size()) premium_[i].Initialize(*premiumList_[i]);
        else premium_[i].Hide();
    }
}

void CustomBulletUIManager::ClickBulletDetail(int32_t nBulletId) {
    DataManager* data = DataManager::Instance();
    GameInstance* registry = GameInstance::TryInstance();
    if (!data || !registry) return;
    // The same rule and order as for planes: the popup when both checks fail, otherwise change
    // first and redraw after.
    if (!registry->customizeSpecBulletManager().FindUnlockByID(nBulletId) && !data->IsBulletAvailable(nBulletId)) {
        BulletDetailUIManager::Instance()->Initialize(nBulletId, false);
        return;
    }
    data->ChangeBullet(nBulletId);
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_BulletSet);
    ListRefresh();
    AnalyticsManager::SendEquipBullet(nBulletId);
}

// ---- music ----

void CustomBGMUIManager::Bind(platform::GameObject* tab) {
    tab_ = tab;
    // The handler carries the slot index, not a track id; CheckClickBGM looks up the row at the
    // time of the press.
    for (int i = 0; i < kSlots; ++i) screens::OnClick(tab, Format("Slots/Slot{0}", i + 1), [this, i] { CheckClickBGM(i); });
}

void CustomBGMUIManager::Initialize() {
    screens::Show(tab_, true);
    InitUI();
}

void CustomBGMUIManager::Hide() { screens::Show(tab_, false); }

// Redraws every slot from the table and the saved selection, so it serves both for opening the tab
// and after each press.
void CustomBGMUIManager::InitUI() {
    if (GameInstance* registry = GameInstance::TryInstance()) BGMList = registry->customizeSpecBGMManager().FindSpecs();
    const DataManager* data = DataManager::Instance();
    screens::SetText(screens::LabelAt(tab_, "Heading"), screens::Text(ConstStringEnum::UI_Customize_MainTheme));
    for (int i = 0; i < kSlots; ++i) {
        platform::GameObject* slot = screens::Child(tab_, Format("Slots/Slot{0}", i + 1));
        // A slot without a row of the music table is not there at all.
        const bool hasRow = static_cast<size_t>(i) < BGMList.size();
        screens::Show(slot, hasRow);
        if (!hasRow) continue;
        const int32_t id = BGMList[static_cast<size_t>(i)]->UniqueID;
        if (auto* base = slot->GetComponent<platform::Sprite>()) base->colour = kOwnedBase;
        if (auto* name = screens::LabelAt(slot, "Name")) {
            name->colour = kTrackName;
            // The name comes from the slot's position, not from the row, so the table's order has
            // to match the order of the name strings.
            name->text = screens::Text(Offset(ConstStringEnum::UI_Customize_Bgm_01, i));
        }
        // Several tracks can be selected at once, so each slot is looked up in the list on its
        // own.
        const bool selected = data && std::find(data->SelectBGMList.begin(), data->SelectBGMList.end(), id) != data->SelectBGMList.end();
        if (auto* check = screens::SpriteAt(slot, "Check")) check->spriteName = selected ? "ui_check" : "ui_check_uncheck";
    }
}

// With tracks A and B on, pressing B leaves only A; pressing A then changes nothing, since one
// track must remain.
void CustomBGMUIManager::CheckClickBGM(int nClickIdx) {
    DataManager* data = DataManager::Instance();
    if (!data || nClickIdx < 0 || static_cast<size_t>(nClickIdx) >= BGMList.size()) return;
    const CustomizeSpecBGM& row = *BGMList[static_cast<size_t>(nClickIdx)];
    const auto& selected = data->SelectBGMList;
    // Decided before the list is changed, because selected refers to the live list and not to a
    // copy.
    const bool isSelected = std::find(selected.begin(), selected.end(), row.UniqueID) != selected.end();
    if (!isSelected) {
        data->AddSelectBGM(row.UniqueID);
        AnalyticsManager::SendEquipMusic(row.UniqueID);
        // A preview: the chosen track at once on the stage channel.
        SoundManager* sound = SoundManager::Instance();
        // Whatever music is playing stops first, so the preview is heard alone.
        sound->StopAllBGM();
        sound->PlayBGM(SoundManager::eBGM_Stage, sound->LoadBGMClip("BGM/" + row.Sound), 0, SoundManager::eSoundOption_None, 0);
    } else if (selected.size() > 1) {
        data->DelSelectBGM(row.UniqueID);
    }
    InitUI();
}
