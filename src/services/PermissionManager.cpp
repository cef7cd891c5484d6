#include "services/PermissionManager.h"

#include "base/Log.h"

void PermissionManager::Initialize(std::function<void()> callback) {
    Log::Notice("[PermissionManager] Initialize: nothing to ask on this device, going on");
    if (callback) callback();
}

void PermissionManager::CheckAllPermissions(std::function<void()> action) {
    Log::Notice("[PermissionManager] CheckAllPermissions: none needed");
    if (action) action();
}
