#pragma once
// The device permissions behind the first-start notice. A desktop has no run-time permissions: nothing
// is asked of the system, and the call writes its log line only.
#include <functional>

class PermissionManager {
public:
    // Requests the device permissions: there are none to ask for; `action` (optional) runs at once.
    static void CheckAllPermissions(std::function<void()> action = {});
};
