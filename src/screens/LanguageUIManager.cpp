/*
 * Keeps the title's language button and the language list working from one table, which gives each
 * language its flag sprite and its button in the list. Awake loads the list and wires the clicks,
 * Initialize brings the button in line with the stored language, and OpenSelectLang moves between
 * the Title and Language states. SetNowLanguage goes back through a restart of the screens instead
 * of a state change. bIsOpen decides which way the toggle goes, so each path that hides the list
 * also clears it.
 */
#include "screens/LanguageUIManager.h"

#include "base/Log.h"
#include "player/DataManager.h"
#include "registry/GameInstance.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/CrossPromotionManager.h"

namespace {
struct LanguageRow {
    LanguageType language;
    const char* sprite;
    const char* item;  // the list's button
};
constexpr LanguageRow kLanguages[] = {
    {LanguageType::EN, "btn_lang_eng", "SelectLang/LangEn"},       {LanguageType::KO, "btn_lang_kor", "SelectLang/LangKor"},
    {LanguageType::PT, "btn_lang_por", "SelectLang/LangPt"},       {LanguageType::ES, "btn_lang_spa", "SelectLang/LangEs"},
    {LanguageType::TW, "btn_lang_taiwan", "SelectLang/LangTw"},    {LanguageType::CN, "btn_lang_china", "SelectLang/LangCn"},
    {LanguageType::TH, "btn_lang_thailand", "SelectLang/LangTh"},
};
}  // namespace

std::string LanguageUIManager::GetSpriteLang(LanguageType eSelectLanguage) {
    for (const LanguageRow& row : kLanguages)
        if (row.language == eSelectLanguage) return row.sprite;
    // A stored number that matches no row ends here, and the callers pass the empty name on to
    // SetButtonSprites.
    return {};
}

void LanguageUIManager::Awake() {
    objRoot = &screens::LoadScreen("Language", &gameObject(), false);
    objBack = screens::Child(objRoot, "Back");
    objSelectLang = screens::Child(objRoot, "SelectLang");
    // The button lives on the title; the list over it is this screen's own.
    objLanguageUI = screens::Child(TitleUIManager::Instance()->Root(), "LanguageButton");
    btnSelectLang = objLanguageUI;
    screens::OnClick(TitleUIManager::Instance()->Root(), "LanguageButton", [this] { OpenSelectLang(); });
    // A tap on the backdrop runs the same toggle as the title's button, and closes the list
    // because bIsOpen is set while it shows.
    screens::OnClick(objRoot, "Back", [this] { OpenSelectLang(); });
    for (const LanguageRow& row : kLanguages) {
        const LanguageType language = row.language;
        screens::OnClick(objRoot, row.item, [this, language] { SetNowLanguage(language); });
    }
}

void LanguageUIManager::Initialize() {
    screens::Show(objLanguageUI, true);
    screens::Show(objRoot, false);
    const DataManager* data = DataManager::Instance();
    // Without a DataManager the language is whichever enumerator has the value 0.
    eLanguage = static_cast<LanguageType>(data ? data->GetLanguage() : 0);
    const std::string sprite = GetSpriteLang(eLanguage);
    screens::SetButtonSprites(btnSelectLang, sprite, sprite);
    bIsOpen = false;
    Log::Notice("[LanguageUIManager] the screens show {0}", EnumName(eLanguage));
}

void LanguageUIManager::OpenSelectLang() {
    UIManager* ui = UIManager::Instance();
    if (!bIsOpen) {
        // The list opens only from an idle title. In another state, or while the title is starting
        // a run, the tap is dropped before anything has changed.
        if (ui->NowState() != UIManager::eUIState_Title || TitleUIManager::Instance()->IsStarting()) return;
        ui->ChangeState(UIManager::eUIState_Title, UIManager::eUIState_Language);
        bIsOpen = true;
        screens::Show(objRoot, true);
        screens::Show(objBack, true);
        screens::Show(objSelectLang, true);
        // The page would cover the list.
        WebViewController::ShowOnlyWebview(false);
        return;
    }
    ui->ChangeState(UIManager::eUIState_Language, UIManager::eUIState_Title);
    bIsOpen = false;
    screens::Show(objRoot, false);
    WebViewController::ShowOnlyWebview(true);
}

void LanguageUIManager::SetNowLanguage(LanguageType eSelectLanguage) {
    eLanguage = eSelectLanguage;
    const std::string sprite = GetSpriteLang(eLanguage);
    screens::SetButtonSprites(btnSelectLang, sprite, sprite);
    screens::Show(objRoot, false);
    bIsOpen = false;
    // Initialize takes its language from DataManager, so the choice has to be stored before the
    // screens start again.
    if (DataManager* data = DataManager::Instance()) data->SetSelectLang(static_cast<int32_t>(eLanguage));
    if (GameInstance* registry = GameInstance::TryInstance()) registry->InitializeConstString();
    Log::Notice("[LanguageUIManager] language {0}: the screens start again", EnumName(eLanguage));
    // Every screen is built again in the new language, from the loading screen on.
    UIManager::Instance()->InitializeFromAwake();
    WebViewController::ShowOnlyWebview(true);
}
