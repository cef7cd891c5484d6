/*
 * Hands out the bullet table with its rows already loaded by Initialize.
 */
#include "customization/CustomizeSpecBulletManager.h"

std::unique_ptr<CustomizeSpecBulletManager> CustomizeSpecBulletManager::Create() {
    auto manager = std::make_unique<CustomizeSpecBulletManager>();
    manager->Initialize();
    return manager;
}
