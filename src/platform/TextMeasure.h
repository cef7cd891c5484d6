#pragma once
// How wide a line of text is drawn, for text fields (the caret, the selection, where a click lands). The
// desktop backend installs its text renderer's measurements while it runs; otherwise (headless, tests) an
// estimate from the code points stands in: half the line height for most, the full height for Chinese,
// Korean and emoji. Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Where a caret stands before each code point of one line of valid UTF-8 drawn at `fontSize` (layout
    // units, the height of a line), and after the last: `out` gets one more entry than the line has code
    // points, in layout units from the line's left edge, never decreasing.
    virtual void Boundaries(std::string_view line, float fontSize, bool bold, std::vector<float>& out) = 0;
    // Changes whenever earlier answers no longer hold (the window was resized), so cached widths are redone.
    virtual uint32_t generation() const { return 0; }
};

TextMeasure& GetTextMeasure();
// Replaces the measurements (null: the estimate); returns the previous ones.
std::unique_ptr<TextMeasure> SetTextMeasure(std::unique_ptr<TextMeasure> measure);

}  // namespace platform
