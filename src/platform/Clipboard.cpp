/*
 * Keeps the process's one clipboard in a function-local static that starts as an in-memory
 * recorder, so GetClipboard has something to return before a backend installs its own.
 */
#include "platform/Clipboard.h"

namespace platform {
namespace {
class RecordingClipboard final : public Clipboard {
public:
    bool SetText(std::string_view text, std::string&) override {
        text_ = text;
        return true;
    }
    std::string Text() const override { return text_; }

private:
    std::string text_;
};

std::unique_ptr<Clipboard>& Installed() {
    static std::unique_ptr<Clipboard> clipboard = std::make_unique<RecordingClipboard>();
    return clipboard;
}
}  // namespace

Clipboard& GetClipboard() { return *Installed(); }

std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard) {
    std::unique_ptr<Clipboard> previous = std::move(Installed());
    // Null is swapped for a new recorder, so GetClipboard can dereference the pointer unchecked.
    Installed() = clipboard ? std::move(clipboard) : std::make_unique<RecordingClipboard>();
    return previous;
}

}  // namespace platform
