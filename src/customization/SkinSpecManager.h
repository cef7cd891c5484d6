#pragma once
// What the plane and bullet tables share: rows by id and page, the look of each, and which the player owns.
#include <cstdint>
#include <string>
#include <string_view>

#include "customization/OwnershipSource.h"
#include "data/SpecLookup.h"
#include "data/SpecManager.h"
#include "data/Enums.h"

template <typename Row>
class SkinSpecManager {
public:
    // Null when no row has the id; the lookups below answer false or "" then.
    const Row* FindSpecById(int32_t Id) const { return FindSpecByUniqueId(specList, Id); }
    // Every skin of one page of its screen, in table order.
    SpecList<Row> FindSpecsByGroupID(int32_t gID) const { return FindSpecsByGroup(specList, gID); }
    bool FindUnlockByID(int32_t Id) const {
        const Row* row = FindSpecById(Id);
        return row != nullptr && row->IsDefault;
    }
    const std::string& FindSpriteById(int32_t Id) const {
        static const std::string kNoText;
        const Row* row = FindSpecById(Id);
        return row ? row->Sprite : kNoText;
    }
    // Owned at all: marked default, or available (in the owned-skin list, sold for cash, or a VIP skin).
    bool IsOwned(int32_t Id, const OwnershipSource& saved) const { return FindUnlockByID(Id) || IsAvailable(Id, saved); }

    SpecList<Row> specList;

protected:
    void Load(std::string_view table) { specList = SpecManager<Row>(table).GetAllSpecList(); }
    // Owned without the IsDefault mark.
    bool IsAvailable(int32_t Id, const OwnershipSource& saved) const {
        if (saved.IsSkinInOwnedList(Id)) return true;
        const Row* row = FindSpecById(Id);
        // Sold for cash or handed to VIPs: no purchase record is needed.
        return row != nullptr && (row->CostType == CostType::Cash || row->IsVIP);
    }
};
