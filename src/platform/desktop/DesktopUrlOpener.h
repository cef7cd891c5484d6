#pragma once
// The desktop backend's URL opener (installed by the backend when its window opens).
#include <memory>

#include "platform/UrlOpener.h"

namespace platform::desktop {
std::unique_ptr<UrlOpener> CreateDesktopUrlOpener();
}
