// The desktop's browser through SDL_OpenURL (which hands the address to the desktop's own opener, never
// to a shell command line).
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/DesktopUrlOpener.h"

namespace platform::desktop {
namespace {
class SdlUrlOpener final : public UrlOpener {
public:
    bool Launch(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        LogMessage(LogType::Warning, std::string("[UrlOpener] SDL_OpenURL: ") + SDL_GetError());
        return false;
    }
};
}  // namespace

std::unique_ptr<UrlOpener> CreateDesktopUrlOpener() { return std::make_unique<SdlUrlOpener>(); }

}  // namespace platform::desktop
