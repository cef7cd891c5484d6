#include "services/ShareManager.h"

#include "base/Log.h"

void ShareManager::ShareImageAndText(std::string_view imagePath, std::string_view subject, std::string_view body) {
    (void)subject;
    Log::Notice("[ShareManager] ShareImageAndText {0}: no share sheet on this device; text: {1}", imagePath, body);
}
