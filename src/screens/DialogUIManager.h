#pragma once
// The dialog with OK and Cancel. Either action may be empty. It is a popup: the screen below keeps
// its state and gets it back when the dialog closes.
#include <functional>

#include "base/Singleton.h"
#include "data/ConstStringEnum.h"

namespace platform {
class GameObject;
}

class DialogUIManager : public RegisteredInstance<DialogUIManager> {
public:
    DialogUIManager();
    ~DialogUIManager();

    // The dialog's scene objects (root "Dialog": Title, Message, OKButton/Label, CancelButton/Label).
    void Bind(platform::GameObject* root);

    void Initialize(ConstStringEnum eStrMessage, std::function<void()> okCallback, std::function<void()> cancelCallback);
    void OnClicked_OKButton();
    void OnClicked_CancelButton();
    void Hide();

    bool IsShown() const { return isShown_; }
    platform::GameObject* Root() const { return PopupObject; }
    ConstStringEnum Message() const { return message_; }

private:
    void Close();

    platform::GameObject* PopupObject = nullptr;
    std::function<void()> okCallback;
    std::function<void()> cancelCallback;
    ConstStringEnum message_{};
    bool isShown_ = false;
};
