#pragma once
// The notice popup with one OK button. Background 1 is the plain notice, 2 the information card.
// The no-connection icon shows only with the offline notice.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Singleton.h"
#include "data/ConstStringEnum.h"

class NoticeUIManager : public Singleton<NoticeUIManager> {
public:
    void Initialize(ConstStringEnum eStrMessage, int32_t bgNumber, ConstStringEnum eStrTitle,
                    std::function<void()> callback = {});
    void ClickOK();
    // Replaces the message of the notice on show (a message with the place of a file in it).
    void SetMessageText(std::string text);
    void HideRoot();

    bool IsShown() const;
    ConstStringEnum Message() const { return eMessage; }
    platform::GameObject* Root() const { return objNoticeUI; }

    void Awake() override;

private:
    platform::GameObject* objNoticeUI = nullptr;
    platform::GameObject* objNoWifi = nullptr;
    ConstStringEnum eMessage{};
    std::function<void()> callback;
    bool open_ = false;
};
