/*
 * Runs the sign-in popup: it collects a name and password, passes them to a ServerGameServices
 * object and shows the answer. Open stores the services pointer and Close clears it, so submitting
 * works only between the two. A submit shows a busy text and returns; a refusal comes in later
 * through ShowRefusal, which keeps the popup open for another try. Update holds the two submit
 * buttons back while a request runs.
 */
#include "screens/SignInUIManager.h"

#include "base/Format.h"
#include "base/Log.h"
#include "platform/TextField.h"
#include "platform/Widgets.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"
#include "services/ServerGameServices.h"

namespace {
// Both the submit handlers set in Awake and the later reads find the fields by these paths, so
// they must match the screen layout.
constexpr const char* kNameField = "Popup/NameField";
constexpr const char* kPasswordField = "Popup/PasswordField";
constexpr platform::Color kErrorColour{0.69f, 0.23f, 0.18f, 1.0f};  // #B03A2E, readable on the white body
constexpr platform::Color kInfoColour{0.15f, 0.25f, 0.37f, 1.0f};

// Waits this long or longer are told in minutes ("3600 seconds" reads badly).
constexpr int32_t kMinutesFromSeconds = 120;

// Chooses the text for a refusal. Too many attempts has three forms: a wait of 0 or less gives the
// "later" text, 119 s the one in seconds, 120 s the one in minutes. Reasons not listed fall to the
// offline text.
ConstStringEnum RefusalText(const SignInResult& refusal) {
    switch (refusal.reason) {
    case AccountError::NameTaken: return ConstStringEnum::UI_SignIn_NameTaken;
    case AccountError::BadRules: return ConstStringEnum::UI_SignIn_BadRules;
    case AccountError::WrongPassword: return ConstStringEnum::UI_SignIn_WrongPassword;
    case AccountError::TooManyAttempts:
        if (refusal.retrySeconds <= 0) return ConstStringEnum::UI_SignIn_TooManyLater;
        return refusal.retrySeconds < kMinutesFromSeconds ? ConstStringEnum::UI_SignIn_TooMany
                                                          : ConstStringEnum::UI_SignIn_TooManyMinutes;
    case AccountError::Expired: return ConstStringEnum::UI_SignIn_Expired;
    default: return ConstStringEnum::UI_SignIn_Offline;
    }
}
}  // namespace

// Loads the popup and binds its buttons and the Return key. The name field's handler looks up the
// password field when it fires, not here.
void SignInUIManager::Awake() {
    objSignInUI = &screens::LoadScreen("SignIn", &gameObject(), false);
    screens::OnClick(objSignInUI, "Popup/SignInButton", [this] { ClickSignInBtn(); });
    screens::OnClick(objSignInUI, "Popup/RegisterButton", [this] { ClickRegisterBtn(); });
    screens::OnClick(objSignInUI, "Popup/CancelButton", [this] { ClickCancelBtn(); });
    // Return in the name field goes on to the password; in the password field it signs in.
    if (platform::TextField* name = Field(kNameField))
        name->onSubmit = [this](platform::TextField&) {
            if (platform::TextField* password = Field(kPasswordField)) password->Focus();
        };
    if (platform::TextField* password = Field(kPasswordField))
        password->onSubmit = [this](platform::TextField&) { ClickSignInBtn(); };
}

bool SignInUIManager::IsShown() const { return screens::IsShown(objSignInUI); }

// Shows the popup for one services object, which is not owned and must stay alive until Close. The
// fields are emptied before the popup appears, so nothing typed last time is seen.
void SignInUIManager::Open(ServerGameServices& services, AccountError why) {
    services_ = &services;
    ClearFields();
    UIManager::Instance()->OpenPopup(UIManager::eUIState_SignIn, objSignInUI);
    screens::Show(objSignInUI, true);
    platform::GameObject* r = objSignInUI;
    screens::SetText(screens::LabelAt(r, "Popup/Title"), screens::Text(ConstStringEnum::UI_SignIn_Title));
    screens::SetText(screens::LabelAt(r, "Popup/NameLabel"), screens::Text(ConstStringEnum::UI_SignIn_Name));
    screens::SetText(screens::LabelAt(r, "Popup/PasswordLabel"), screens::Text(ConstStringEnum::UI_SignIn_Password));
    screens::SetText(screens::LabelAt(r, "Popup/Rules"), screens::Text(ConstStringEnum::UI_SignIn_Rules));
    screens::SetText(screens::LabelAt(r, "Popup/SignInButton/Label"), screens::Text(ConstStringEnum::UI_SignIn_SignIn));
    screens::SetText(screens::LabelAt(r, "Popup/RegisterButton/Label"), screens::Text(ConstStringEnum::UI_SignIn_Register));
    screens::SetText(screens::LabelAt(r, "Popup/CancelButton/Label"), screens::Text(ConstStringEnum::UI_Notice_Cancel));
    if (platform::TextField* name = Field(kNameField)) {
        name->placeholder = screens::Text(ConstStringEnum::UI_SignIn_Name);
        // Puts the cursor in the name field, so the player can type at once.
        name->Focus();
    }
    if (platform::TextField* password = Field(kPasswordField)) password->placeholder = screens::Text(ConstStringEnum::UI_SignIn_Password);
    // Expired is the only reason carried into the popup; any other opens it with no message. The
    // expired text uses the info colour, since the player has not made a mistake here.
    shownError_ = why == AccountError::Expired ? AccountError::Expired : AccountError::None;
    ShowMessage(why == AccountError::Expired ? screens::Text(ConstStringEnum::UI_SignIn_Expired) : std::string(), false);
    Log::Notice("[SignInUIManager] Open");
}

// Fills in the wait where the text has a place for it. Minutes come from (seconds + 59) / 60: 120
// s gives 179 / 60 = 2, and 121 s gives 180 / 60 = 3.
std::string SignInUIManager::RefusalMessage(const SignInResult& refusal) {
    const ConstStringEnum key = RefusalText(refusal);
    if (key == ConstStringEnum::UI_SignIn_TooMany) return Format(screens::Text(key), refusal.retrySeconds);
    // Rounded up: a player told "1 minute" who comes back after 59 seconds would be refused again.
    if (key == ConstStringEnum::UI_SignIn_TooManyMinutes) return Format(screens::Text(key), (refusal.retrySeconds + 59) / 60);
    return screens::Text(key);
}

// An answer that arrives after the popup is closed is dropped. The name is kept, so the player has
// only the password to retype.
void SignInUIManager::ShowRefusal(const SignInResult& refusal) {
    if (!IsShown()) return;
    shownError_ = refusal.reason;
    ShowMessage(RefusalMessage(refusal), true);
    // The password is typed again after every refusal.
    SetFields(Name(), std::string());
}

// The colour is set with each message, so an info text after an error does not stay red.
void SignInUIManager::ShowMessage(const std::string& text, bool error) {
    platform::Label* message = screens::LabelAt(objSignInUI, "Popup/Message");
    screens::SetText(message, text);
    if (message) message->colour = error ? kErrorColour : kInfoColour;
}

std::string SignInUIManager::MessageText() const {
    const platform::Label* message = screens::LabelAt(objSignInUI, "Popup/Message");
    return message ? message->text : std::string();
}

// Can be called at any time, also when the popup is not shown: the fields and the services pointer
// are cleared either way, and ClosePopup is called only if the popup was up. Clearing first means
// the typed password does not stay behind in the hidden field.
void SignInUIManager::Close() {
    ClearFields();
    if (platform::TextField* password = Field(kPasswordField)) password->Blur();
    if (platform::TextField* name = Field(kNameField)) name->Blur();
    services_ = nullptr;
    if (!IsShown()) return;
    screens::Show(objSignInUI, false);
    UIManager::Instance()->ClosePopup(UIManager::eUIState_SignIn);
}

// Asks the services each frame, so the buttons come back by themselves once the request ends,
// whatever its outcome.
void SignInUIManager::Update() {
    if (!IsShown()) return;
    // Buttons wait while a request is on its way.
    const bool busy = services_ && services_->Busy();
    for (const char* path : {"Popup/SignInButton", "Popup/RegisterButton"})
        if (platform::Button* button = screens::ButtonAt(objSignInUI, path)) button->interactable = !busy;
}

// The busy check is needed besides the disabled button, because Return in the password field calls
// this directly.
void SignInUIManager::ClickSignInBtn() {
    if (!services_ || services_->Busy()) return;
    // Set before submitting, so that a refusal given during the call itself is not overwritten by
    // the busy text.
    ShowMessage(screens::Text(ConstStringEnum::UI_SignIn_Busy), false);
    services_->SubmitSignIn(Name(), Password());
}

// Same guards and order as the sign-in, with the same two fields, but reached only from its
// button.
void SignInUIManager::ClickRegisterBtn() {
    if (!services_ || services_->Busy()) return;
    ShowMessage(screens::Text(ConstStringEnum::UI_SignIn_Busy), false);
    services_->SubmitRegister(Name(), Password());
}

void SignInUIManager::ClickCancelBtn() {
    if (!IsShown()) return;
    ServerGameServices* services = services_;
    // The sign-in under way ends as cancelled, which closes the popup through the prompt.
    if (services && services->SignInPending()) services->CancelSignIn();
    // Cancelling may already have closed the popup, so it is checked again; with no sign-in
    // pending, this is the line that closes it.
    if (IsShown()) Close();
}

// ---- the fields ----

platform::TextField* SignInUIManager::Field(const char* path) const {
    // Gives null when the object is missing or has no TextField, which is why each caller tests
    // the result.
    platform::GameObject* object = screens::Child(objSignInUI, path);
    return object ? object->GetComponent<platform::TextField>() : nullptr;
}

// A missing field reads as an empty name, the same as one left blank.
std::string SignInUIManager::Name() const {
    const platform::TextField* field = Field(kNameField);
    return field ? field->text() : std::string();
}

std::string SignInUIManager::Password() const {
    const platform::TextField* field = Field(kPasswordField);
    return field ? field->text() : std::string();
}

// Each field is set on its own, so one that is missing does not keep the other from being filled
// or cleared.
void SignInUIManager::SetFields(const std::string& name, const std::string& password) {
    if (platform::TextField* field = Field(kNameField)) field->SetText(name);
    if (platform::TextField* field = Field(kPasswordField)) field->SetText(password);
}

void SignInUIManager::ClearFields() { SetFields(std::string(), std::string()); }
