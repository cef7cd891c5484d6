#pragma once
// The account popup: name and password, Sign in, Register and Cancel. It collects what the player
// types and hands it to the game services; a refusal is shown in the player's language and the popup
// stays for another try. The password is never kept: the field is cleared whenever the popup closes.
#include <string>

#include "base/Singleton.h"
#include "services/GameServices.h"

class ServerGameServices;
namespace platform {
class TextField;
}

class SignInUIManager : public Singleton<SignInUIManager> {
public:
    // Opens with empty fields for `services`' pending sign-in; `why` Expired says the session ran out.
    void Open(ServerGameServices& services, AccountError why);
    void ShowRefusal(const SignInResult& refusal);
    // What the popup says of a refusal, in the player's language (a long wait in minutes, rounded up).
    static std::string RefusalMessage(const SignInResult& refusal);
    // Closes without answering the sign-in (the services answer it).
    void Close();

    void ClickSignInBtn();
    void ClickRegisterBtn();
    void ClickCancelBtn();

    // The fields' texts (typed by the player; tests type through SetFields).
    std::string Name() const;
    std::string Password() const;
    void SetFields(const std::string& name, const std::string& password);
    // The message on show (empty: none) and what it stands for.
    std::string MessageText() const;
    AccountError ShownError() const { return shownError_; }

    bool IsShown() const;
    platform::GameObject* Root() const { return objSignInUI; }
    void Awake() override;
    void Update() override;

private:
    void ShowMessage(const std::string& text, bool error);
    void ClearFields();
    platform::TextField* Field(const char* path) const;

    platform::GameObject* objSignInUI = nullptr;
    ServerGameServices* services_ = nullptr;
    AccountError shownError_ = AccountError::None;
};
