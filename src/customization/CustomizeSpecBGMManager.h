#pragma once
// The music table: up to five stage tracks, all owned, one of them the default.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/CustomizeSpecBGM.h"

class CustomizeSpecBGMManager {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_BGM";
    static constexpr size_t MaxTracks = 5;  // one per slot of the music tab

    // The first row marked IsDefault becomes `defaultID`.
    static std::unique_ptr<CustomizeSpecBGMManager> Create();
    void Initialize();

    const SpecList<CustomizeSpecBGM>& FindSpecs() const { return specList; }
    // The clip name of the track (the clip is "BGM/" + it); empty when no row has the id.
    const std::string& FindBGMPathByID(int32_t Id) const;
    bool IsDefaultBGM(int32_t id) const { return id == defaultID; }
    // Every track of the table is owned.
    bool IsOwned(int32_t Id) const;

    SpecList<CustomizeSpecBGM> specList;
    int32_t defaultID = 0;
};
