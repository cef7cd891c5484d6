#pragma once
// Opening an address in the player's browser (outside pages, shared links, promotions). The game calls
// OpenUrl only: it opens web addresses (http:// and https://) and nothing else, so no file, script or
// program address can ever be handed to the system; a refused address is logged as a warning.
// No shell is involved anywhere. Until a backend installs its own opener, calls are recorded and
// nothing leaves the process (headless: tests read RecordedUrls()).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class UrlOpenResult {
    Opened,   // handed to the browser (headless: recorded)
    Refused,  // not an http or https address
    Failed,   // the system could not open it
};

// What a backend provides: hand an address already checked to the system's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the system took the address.
    virtual bool Launch(const std::string& url) = 0;
};

// True for an address with the scheme http or https (any case) and something after "//".
bool IsWebUrl(std::string_view url);
// Checks, logs and opens `url` through the installed opener.
UrlOpenResult OpenUrl(std::string_view url);

// Replaces the opener (nullptr: the recording one again); returns the previous one.
std::unique_ptr<UrlOpener> SetUrlOpener(std::unique_ptr<UrlOpener> opener);
// The addresses the recording opener was given, oldest first (empty under another opener).
const std::vector<std::string>& RecordedUrls();
void ClearRecordedUrls();

}  // namespace platform
