#include "screens/DetailUIManagers.h"

#include "screens/ScreenUtil.h"

void PlaneDetailUIManager::Awake() { popup_.Bind(&screens::LoadScreen("PlaneDetail", &gameObject(), false)); }

void BulletDetailUIManager::Awake() { popup_.Bind(&screens::LoadScreen("BulletDetail", &gameObject(), false)); }
