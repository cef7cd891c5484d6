#pragma once
// The scrolling background behind the play field: two picture strips that take turns showing
// the map of the stage, and the fever picture. This version keeps the state only; drawing joins
// it with the desktop art.
#include <cstdint>
#include <string_view>

class BGUIManager {
public:
    static BGUIManager* Instance();

    struct Strip {
        std::string_view picture;  // background picture path ("BG/bg_sea_01")
        std::string_view bottom;   // transition sprite along the lower edge
        bool bottomShown = false;
        float y = 0;              // layout units
        float height = 0;         // layout units
    };

    // Both strips back on the sea map (map 101).
    void Initialize();
    // The strip whose turn it is takes map `nStageBG`.
    void SetGameBG(int32_t nStageBG);
    void Fever();
    void FeverEnd();

    bool IsFever() const { return bIsFever; }
    // The map id the front strip shows (what is on screen outside fever).
    int32_t ShownMap() const { return nNowBG == 1 ? nBGId : nBG2Id; }

    Strip stripA;  // shows nBG2Id
    Strip stripB;  // shows nBGId
    int32_t nNowBG = 0;
    int32_t nBgSize = 1024;
    int32_t nBgSizeCheker = 3;
    int32_t nBGId = 101;
    int32_t nBG2Id = 101;
    bool bIsFever = false;
    bool frontIsA = true;
    std::string_view strFeverBG = "BG/bg_fever_01";

private:
    void ShowMap(Strip& strip, int32_t mapId);
};
