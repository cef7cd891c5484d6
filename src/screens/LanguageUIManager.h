#pragma once
// The language button on the title (showing the current language's flag) and the list of the
// seven languages it opens. Choosing one stores it, reloads the strings and starts the screens
// again from loading, so every text is rebuilt in the new language.
#include <cstdint>
#include <string>

#include "base/Singleton.h"
#include "data/Enums.h"

class LanguageUIManager : public Singleton<LanguageUIManager> {
public:
    // Screens ready: the button shows the stored language, the list is closed.
    void Initialize();
    // Opens the list, or closes it when open (the button again, or the back key).
    void OpenSelectLang();
    void SetNowLanguage(LanguageType eSelectLanguage);
    // The flag sprite of a language; empty for a value outside the seven.
    static std::string GetSpriteLang(LanguageType eSelectLanguage);

    void ClickEn() { SetNowLanguage(LanguageType::EN); }
    void ClickKor() { SetNowLanguage(LanguageType::KO); }
    void ClickPt() { SetNowLanguage(LanguageType::PT); }
    void ClickEs() { SetNowLanguage(LanguageType::ES); }
    void ClickTw() { SetNowLanguage(LanguageType::TW); }
    void ClickCn() { SetNowLanguage(LanguageType::CN); }
    void ClickTh() { SetNowLanguage(LanguageType::TH); }

    bool IsOpen() const { return bIsOpen; }
    LanguageType Language() const { return eLanguage; }
    platform::GameObject* ListRoot() const { return objRoot; }

    void Awake() override;

private:
    platform::GameObject* objRoot = nullptr;        // the list's document: backdrop and list
    platform::GameObject* objLanguageUI = nullptr;  // the title's language button
    platform::GameObject* objBack = nullptr;
    platform::GameObject* objSelectLang = nullptr;
    platform::GameObject* btnSelectLang = nullptr;
    LanguageType eLanguage = LanguageType::EN;
    bool bIsOpen = false;
};
