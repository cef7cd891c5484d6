#pragma once
// The system clipboard's text. The desktop backend installs the window system's clipboard while it runs;
// otherwise (headless, tests) the text is only recorded in memory, so a test can read what was copied and
// nothing outside the program changes. Main thread only.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's text; false (with a message in `error`) when the system refused it.
    virtual bool SetText(std::string_view text, std::string& error) = 0;
    // The text last put there (the recording clipboard), or the system's.
    virtual std::string Text() const = 0;
};

Clipboard& GetClipboard();
// Replaces the clipboard (null: a fresh recording one); returns the previous one.
std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard);

}  // namespace platform
