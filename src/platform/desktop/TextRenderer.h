#pragma once
// Text through SDL2_ttf with the Noto fonts: Latin, Thai, Korean and Chinese. A label's text is cut into runs
// by script, each run is shaped with its own font, and the runs are joined on one line (the Thai font has no
// digits, the Latin one no Thai). Lines break at "\n" and, when a box width is given, between words and
// between Chinese characters (never before closing punctuation); text that still does not fit the box's
// width (or, in several lines, its height) is drawn smaller. Works without a window (layout checks use it).
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace platform::desktop {

enum class FontFace { Latin, Thai, Korean, SimplifiedChinese, TraditionalChinese };

struct TextStyle {
    int linePx = 32;       // height of one line, pixels
    bool bold = false;
    int maxWidthPx = 0;    // 0: no limit
    int maxHeightPx = 0;   // 0: no limit; text of several lines that would be taller is drawn smaller
    int align = 1;         // 0 left, 1 centre, 2 right
};

class TextRenderer {
public:
    // Opens SDL_ttf (once per process). Fails with a clear message when the fonts are missing.
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // White text on transparent pixels (ARGB8888); the caller colours it. nullptr for empty text.
    SDL_Surface* Render(std::string_view text, const TextStyle& style);
    // The size Render would produce.
    SDL_Point Measure(std::string_view text, const TextStyle& style);
    // Where a caret stands before each code point of one line drawn at `linePx` (no wrapping, no
    // shrinking) and after the last, pixels from its left edge; measured, not drawn.
    void Boundaries(std::string_view line, int linePx, bool bold, std::vector<int>& out);
    // Chinese text uses the traditional or the simplified face (the game's language decides).
    void PreferTraditionalChinese(bool traditional) { traditional_ = traditional; }
    bool traditionalChinese() const { return traditional_; }

    const std::string& error() const { return error_; }

private:
    struct Run {
        FontFace face;
        std::string text;
    };
    TTF_Font* Font(FontFace face, bool bold, int pointSize);
    void SplitRuns(std::string_view line, std::vector<Run>& runs) const;
    int LineWidth(const std::vector<Run>& runs, bool bold, int pointSize);
    std::vector<std::string> WrapLines(std::string_view text, const TextStyle& style, int pointSize);
    SDL_Surface* RenderLine(std::string_view line, bool bold, int pointSize);

    std::map<std::tuple<FontFace, bool, int>, TTF_Font*> fonts_;
    bool traditional_ = false;
    std::string error_;
};

}  // namespace platform::desktop
