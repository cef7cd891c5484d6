#include "presentation/BGUIManager.h"

#include "gameplay/RunData.h"
#include "screens/UIManager.h"

BGUIManager* BGUIManager::Instance() {
    static BGUIManager manager;
    return &manager;
}

void BGUIManager::Initialize() {
    stripA.picture = stripB.picture = "BG/bg_sea_01";
    stripA.bottom = stripB.bottom = "bg_sea_02";
    strFeverBG = "BG/bg_fever_01";
    nNowBG = 0;
    nBgSize = 1024;
    nBgSizeCheker = 3;
    stripA.height = stripB.height = static_cast<float>(nBgSize * nBgSizeCheker);
    nBGId = nBG2Id = 101;
    stripA.y = 0;
    stripB.y = stripA.y + stripA.height / 2 + stripB.height / 2;
    stripA.bottomShown = stripB.bottomShown = false;
    bIsFever = false;
    frontIsA = true;
}

void BGUIManager::ShowMap(Strip& strip, int32_t mapId) {
    strip.picture = rundata::MapTexture(mapId);
    strip.bottom = rundata::MapBottomSprite(mapId);
}

void BGUIManager::SetGameBG(int32_t id) {
    const float top = UIManager::Instance()->vResolScreen.y / 2;
    if (nNowBG == 1) {
        nBG2Id = id;
        if (bIsFever) return;
        ShowMap(stripA, id);
        stripA.bottomShown = nBGId != nBG2Id;
        stripA.height = static_cast<float>(nBgSizeCheker * nBgSize);
        frontIsA = true;
        stripA.y = top + stripA.height / 2;
        nNowBG = 0;
    } else {
        nBGId = id;
        if (bIsFever) return;
        ShowMap(stripB, id);
        stripB.bottomShown = nBGId != nBG2Id;
        stripB.height = static_cast<float>(nBgSizeCheker * nBgSize);
        frontIsA = false;
        stripB.y = top + stripB.height / 2;
        nNowBG = 1;
    }
}

void BGUIManager::Fever() {
    bIsFever = true;
    stripA.picture = stripB.picture = strFeverBG;
    stripA.bottomShown = stripB.bottomShown = false;
}

void BGUIManager::FeverEnd() {
    bIsFever = false;
    ShowMap(stripA, nBG2Id);
    ShowMap(stripB, nBGId);
    stripA.bottomShown = stripB.bottomShown = true;
}
