/*
 * Checks an address, hands it to the installed opener and logs the outcome. OpenUrl lets an
 * address reach the opener only after IsWebUrl accepts it. One opener is held for the whole
 * process, starting as one that merely records what it is given, and SetUrlOpener swaps it.
 */
#include "platform/UrlOpener.h"

#include <cctype>
#include <string>

#include "platform/Log.h"

namespace platform {
namespace {

std::vector<std::string>& Recorded() {
    static std::vector<std::string> urls;
    return urls;
}

class RecordingUrlOpener final : public UrlOpener {
public:
    bool Launch(const std::string& url) override {
        Recorded().push_back(url);
        return true;
    }
};

// Never left null between calls, since SetUrlOpener puts a recording opener in place of nullptr;
// OpenUrl relies on this.
std::unique_ptr<UrlOpener>& Current() {
    static std::unique_ptr<UrlOpener> opener = std::make_unique<RecordingUrlOpener>();
    return opener;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
    for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (!StartsWithNoCase(url, scheme)) continue;
        const std::string_view rest = url.substr(scheme.size());
        if (rest.empty()) return false;
        // Control characters and spaces have no place in an address handed to another program.
        for (const char c : url)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
        return rest.front() != '/';
    }
    return false;
}

UrlOpenResult OpenUrl(std::string_view url) {
    const std::string text(url);
    if (!IsWebUrl(url)) {
        LogMessage(LogType::Warning, "[UrlOpener] refused to open '" + text + "': only http and https addresses are opened");
        return UrlOpenResult::Refused;
    }
    if (!Current()->Launch(text)) {
        LogMessage(LogType::Warning, "[UrlOpener] the system could not open " + text);
        return UrlOpenResult::Failed;
    }
    LogMessage(LogType::Log, "[UrlOpener] opened " + text);
    return UrlOpenResult::Opened;
}

// Ownership of the previous opener passes to the caller, who can hand it back later to restore it.
std::unique_ptr<UrlOpener> SetUrlOpener(std::unique_ptr<UrlOpener> opener) {
    std::unique_ptr<UrlOpener> previous = std::move(Current());
    Current() = opener ? std::move(opener) : std::make_unique<RecordingUrlOpener>();
    return previous;
}

const std::vector<std::string>& RecordedUrls() { return Recorded(); }
void ClearRecordedUrls() { Recorded().clear(); }

}  // namespace platform
