// Text in every script the game ships, with the real fonts, and the fitting of long lines into a box.
#include <gtest/gtest.h>

#include "platform/desktop/TextRenderer.h"

using platform::desktop::TextRenderer;
using platform::desktop::TextStyle;

namespace {

// Pixels with any coverage: a blank surface means a font was missing or the text fell through.
int InkedPixels(SDL_Surface* s) {
    int count = 0;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) count += (row[x] >> 24) > 64;
    }
    SDL_UnlockSurface(s);
    return count;
}

}  // namespace

TEST(TextRenderer, EveryScriptRendersInk) {
    TextRenderer text;
    const char* samples[] = {"Stage 12", "스테이지 12", "第 12 关", "第 12 關", "ด่าน 12", "Fase 12: ¡Sí!"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        TextStyle style;
        style.linePx = 40;
        SDL_Surface* s = text.Render(sample, style);
        ASSERT_NE(nullptr, s);
        EXPECT_GT(InkedPixels(s), 100);
        // Digits in Thai text come from the Latin face: the Thai one has none, and they must not vanish.
        EXPECT_GT(s->w, 60);
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(nullptr, text.Render("", {}));
}

TEST(TextRenderer, LinesWrapAndShrinkToTheirBox) {
    TextRenderer text;
    TextStyle style;
    style.linePx = 40;
    const SDL_Point oneLine = text.Measure("Watch an ad to continue your run", style);
    style.maxWidthPx = oneLine.x / 2;
    const SDL_Point wrapped = text.Measure("Watch an ad to continue your run", style);
    EXPECT_LE(wrapped.x, style.maxWidthPx);
    EXPECT_GT(wrapped.y, oneLine.y);  // more than one line
    // A word longer than the box is drawn smaller rather than cut.
    style.maxWidthPx = 60;
    EXPECT_LE(text.Measure("Unbreakable", style).x, 60);
    // Explicit line breaks stack lines.
    style.maxWidthPx = 0;
    EXPECT_GT(text.Measure("one\ntwo", style).y, oneLine.y);
}

TEST(TextRenderer, ChineseBreaksBetweenCharactersAndTallTextShrinks) {
    TextRenderer text;
    TextStyle style;
    style.linePx = 40;
    const char* sentence = "观看广告即可继续本局游戏，并保留当前分数。";
    const SDL_Point oneLine = text.Measure(sentence, style);
    style.maxWidthPx = oneLine.x / 3 + 20;
    const SDL_Point wrapped = text.Measure(sentence, style);
    // Wrapped into about three lines at full size, not squeezed onto one.
    EXPECT_LE(wrapped.x, style.maxWidthPx);
    EXPECT_GE(wrapped.y, oneLine.y * 5 / 2);
    // The same lines in a box only two lines tall come out smaller, inside the box.
    style.maxHeightPx = oneLine.y * 2;
    const SDL_Point fitted = text.Measure(sentence, style);
    EXPECT_LE(fitted.y, style.maxHeightPx);
    EXPECT_LE(fitted.x, style.maxWidthPx);
}
