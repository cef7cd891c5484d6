#include "screens/DialogUIManager.h"

#include "core/Log.h"

namespace {
DialogUIManager*& Registered() {
    static DialogUIManager* instance = nullptr;
    return instance;
}
}  // namespace

DialogUIManager::DialogUIManager() { Registered() = this; }
DialogUIManager::~DialogUIManager() {
    if (Registered() == this) Registered() = nullptr;
}
DialogUIManager* DialogUIManager::Instance() { return Registered(); }

void DialogUIManager::Initialize(ConstStringEnum eStrMessage, std::function<void()> ok, std::function<void()> cancel) {
    message_ = eStrMessage;
    okCallback = std::move(ok);
    cancelCallback = std::move(cancel);
    isShown_ = true;
    Log::Notice("[DialogUIManager] Initialize {0}", EnumName(eStrMessage));
}

void DialogUIManager::OnClicked_OKButton() {
    isShown_ = false;
    Log::Notice("[DialogUIManager] OnClicked_OKButton");
    // The action may open another dialog: take it out first.
    auto action = std::move(okCallback);
    okCallback = nullptr;
    cancelCallback = nullptr;
    if (action) action();
}

void DialogUIManager::OnClicked_CancelButton() {
    isShown_ = false;
    Log::Notice("[DialogUIManager] OnClicked_CancelButton");
    auto action = std::move(cancelCallback);
    okCallback = nullptr;
    cancelCallback = nullptr;
    if (action) action();
}
