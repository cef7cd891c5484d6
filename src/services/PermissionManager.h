#pragma once
// The device permissions notice shown once before loading. A desktop asks nothing of the player here: the
// question counts as answered, start-up goes on in the same frame. Every call writes one log line.
#include <functional>

class PermissionManager {
public:
    // Runs `callback` (the rest of start-up) at once.
    static void Initialize(std::function<void()> callback);
    // Requests the device permissions: there are none to ask for; `action` (optional) runs at once.
    static void CheckAllPermissions(std::function<void()> action = {});
};
