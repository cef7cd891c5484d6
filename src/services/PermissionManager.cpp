#include "services/PermissionManager.h"

#include "base/Log.h"

// A desktop has no run-time permissions: nothing is requested.
void PermissionManager::CheckAllPermissions(std::function<void()> action) {
    Log::Notice("AndroidPermissionManager : Initialized");
    if (action) action();
}
