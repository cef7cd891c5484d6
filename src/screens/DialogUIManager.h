#pragma once
// The dialog with OK and Cancel. Either action may be empty.
#include <functional>

#include "data/ConstStringEnum.h"

class DialogUIManager {
public:
    DialogUIManager();
    ~DialogUIManager();
    DialogUIManager(const DialogUIManager&) = delete;
    DialogUIManager& operator=(const DialogUIManager&) = delete;

    static DialogUIManager* Instance();

    void Initialize(ConstStringEnum eStrMessage, std::function<void()> okCallback, std::function<void()> cancelCallback);
    void OnClicked_OKButton();
    void OnClicked_CancelButton();

    bool IsShown() const { return isShown_; }
    ConstStringEnum Message() const { return message_; }

private:
    std::function<void()> okCallback;
    std::function<void()> cancelCallback;
    ConstStringEnum message_{};
    bool isShown_ = false;
};
