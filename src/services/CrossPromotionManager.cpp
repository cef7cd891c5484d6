#include "services/CrossPromotionManager.h"

#include "base/Log.h"

namespace {
const char* ErrorTypeName(CrossPromotionManager::ErrorType type) {
    return type == CrossPromotionManager::ErrorType::Error_Http ? "Error_Http" : "Error";
}
}  // namespace

void CrossPromotionManager::InitializeOnAwake() {
    Log::Notice("[CrossPromotionManager] NO ADS (no promotion looked up on this device)");
}

bool CrossPromotionManager::IsChecking() { return false; }
bool CrossPromotionManager::IsAdsExist() { return false; }

void CrossPromotionManager::OnClicked(const CrossPromotionInfo& info) {
    Log::Notice("[CrossPromotionManager] OnClicked {0} {1}", info.TargetPID, info.Link);
}

void CrossPromotionManager::OnError(ErrorType type, std::string_view message) {
    Log::Notice("[CrossPromotionManager] {0} : {1}", ErrorTypeName(type), message);
}

void WebViewController::Show(bool show) {
    Log::Notice("[WebViewController] Show {0}: no promotion page", show);
}

void WebViewController::ShowOnlyWebview(bool show) {
    Log::Notice("[WebViewController] ShowOnlyWebview {0}: no promotion page", show);
}

void WebViewController::Remove() { Log::Notice("[WebViewController] Remove: no promotion page"); }
