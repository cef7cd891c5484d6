/*
 * Measures text through one replaceable object. Installed() creates it on first use as the
 * code-point estimate, GetTextMeasure lends it out, and SetTextMeasure swaps it and hands the old
 * one to the caller.
 */
#include "platform/TextMeasure.h"

#include "platform/Utf8.h"

namespace platform {
namespace {
// Chinese, Japanese, Korean and emoji take a full square; the rest about half of one.
bool Wide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

class EstimatedMeasure final : public TextMeasure {
public:
    void Boundaries(std::string_view line, float fontSize, bool bold, std::vector<float>& out) override {
        const float em = fontSize * (bold ? 1.05f : 1.0f);
        out.clear();
        out.push_back(0);
        // One entry per code point after the leading 0: at fontSize 32, not bold, "a中" gives 0,
        // 16, 48.
        for (size_t i = 0; i < line.size();) out.push_back(out.back() + (Wide(utf8::Next(line, i)) ? em : em * 0.5f));
    }
};

std::unique_ptr<TextMeasure>& Installed() {
    static std::unique_ptr<TextMeasure> measure = std::make_unique<EstimatedMeasure>();
    return measure;
}
}  // namespace

TextMeasure& GetTextMeasure() { return *Installed(); }

std::unique_ptr<TextMeasure> SetTextMeasure(std::unique_ptr<TextMeasure> measure) {
    std::unique_ptr<TextMeasure> previous = std::move(Installed());
    // Null puts the estimate back, so the pointer GetTextMeasure dereferences is not left empty.
    Installed() = measure ? std::move(measure) : std::make_unique<EstimatedMeasure>();
    return previous;
}

}  // namespace platform
