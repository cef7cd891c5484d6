#include "platform/desktop/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace platform::desktop {
namespace {

constexpr const char* kNotoDir = "/usr/share/fonts/truetype/noto/";
constexpr const char* kCjkRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
// Noto's line height is about 1.36 em: the point size that gives a line of `linePx` pixels.
constexpr float kLineHeightPerPoint = 1.36f;

enum class Script { Neutral, Latin, Thai, Hangul, Han };

// Decodes one UTF-8 code point at `i` and moves past it; a broken byte counts as one Latin character.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    size_t j = i + 1;
    for (; extra > 0 && j < s.size(); --extra, ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    i = j;
    return cp;
}

Script ScriptOf(uint32_t cp) {
    if (cp == ' ' || cp == '\t') return Script::Neutral;
    if (cp >= 0x0E00 && cp <= 0x0E7F) return Script::Thai;
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF))
        return Script::Hangul;
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
        return Script::Han;
    return Script::Latin;
}

// Punctuation that must not start a line.
bool IsClosing(uint32_t cp) {
    switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B:
    case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x300B: case 0x3009: case 0x201D: case 0x2019:
    case ',': case '.': case '!': case '?': case ':': case ';': case ')': case '%':
        return true;
    default:
        return false;
    }
}

}  // namespace

TextRenderer::TextRenderer() {
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
}

TextRenderer::~TextRenderer() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
}

TTF_Font* TextRenderer::Font(FontFace face, bool bold, int pointSize) {
    const auto key = std::make_tuple(face, bold, pointSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = nullptr;
    const std::string weight = bold ? "Bold" : "Regular";
    switch (face) {
    case FontFace::Latin:
        font = TTF_OpenFont((std::string(kNotoDir) + "NotoSans-" + weight + ".ttf").c_str(), pointSize);
        break;
    case FontFace::Thai:
        font = TTF_OpenFont((std::string(kNotoDir) + "NotoSansThai-" + weight + ".ttf").c_str(), pointSize);
        break;
    case FontFace::Korean:
    case FontFace::SimplifiedChinese:
    case FontFace::TraditionalChinese: {
        // Faces of the collection: 1 Korean, 2 Simplified Chinese, 3 Traditional Chinese.
        const long index = face == FontFace::Korean ? 1 : face == FontFace::SimplifiedChinese ? 2 : 3;
        font = TTF_OpenFontIndex(bold ? kCjkBold : kCjkRegular, pointSize, index);
        if (!font && bold) font = TTF_OpenFontIndex(kCjkRegular, pointSize, index);
        break;
    }
    }
    if (!font) {
        error_ = std::string("cannot open a font: ") + TTF_GetError();
        // Fall back on the Latin face so text still shows.
        if (face != FontFace::Latin) font = Font(FontFace::Latin, bold, pointSize);
    } else {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    fonts_[key] = font;
    return font;
}

void TextRenderer::SplitRuns(std::string_view line, std::vector<Run>& runs) const {
    runs.clear();
    // Chinese or Korean text keeps its Latin characters in the same face, for one look.
    Script wide = Script::Neutral;
    for (size_t i = 0; i < line.size();) {
        const Script s = ScriptOf(NextCodePoint(line, i));
        if (s == Script::Hangul || s == Script::Han) {
            wide = wide == Script::Neutral ? s : wide;
            if (s == Script::Hangul) wide = Script::Hangul;
        }
    }
    const FontFace chinese = traditional_ ? FontFace::TraditionalChinese : FontFace::SimplifiedChinese;
    auto faceFor = [&](Script s) {
        switch (s) {
        case Script::Thai: return FontFace::Thai;
        case Script::Hangul: return FontFace::Korean;
        case Script::Han: return wide == Script::Hangul ? FontFace::Korean : chinese;
        default:
            return wide == Script::Hangul ? FontFace::Korean : wide == Script::Han ? chinese : FontFace::Latin;
        }
    };
    for (size_t i = 0; i < line.size();) {
        const size_t start = i;
        const Script s = ScriptOf(NextCodePoint(line, i));
        const std::string_view piece = line.substr(start, i - start);
        if (s == Script::Neutral && !runs.empty()) {
            runs.back().text += piece;
            continue;
        }
        const FontFace face = faceFor(s == Script::Neutral ? Script::Latin : s);
        if (!runs.empty() && runs.back().face == face) runs.back().text += piece;
        else runs.push_back({face, std::string(piece)});
    }
}

int TextRenderer::LineWidth(const std::vector<Run>& runs, bool bold, int pointSize) {
    int total = 0;
    for (const Run& run : runs) {
        int w = 0, h = 0;
        if (TTF_Font* font = Font(run.face, bold, pointSize)) TTF_SizeUTF8(font, run.text.c_str(), &w, &h);
        total += w;
    }
    return total;
}

std::vector<std::string> TextRenderer::WrapLines(std::string_view text, const TextStyle& style, int pointSize) {
    std::vector<std::string> lines;
    std::vector<Run> runs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (style.maxWidthPx <= 0) {
            lines.emplace_back(line);
        } else {
            // Greedy: pieces are words (split at spaces) and single Chinese characters, which may break
            // anywhere except before closing punctuation.
            std::string current, candidate;
            bool spaceBefore = false;
            size_t i = 0;
            while (i < line.size()) {
                if (line[i] == ' ') {
                    spaceBefore = !current.empty();
                    ++i;
                    continue;
                }
                const size_t pieceStart = i;
                size_t next = i;
                const uint32_t first = NextCodePoint(line, next);
                if (ScriptOf(first) == Script::Han && !IsClosing(first)) {
                    i = next;
                } else {
                    while (i < line.size() && line[i] != ' ') {
                        size_t probe = i;
                        const uint32_t cp = NextCodePoint(line, probe);
                        if (i > pieceStart && ScriptOf(cp) == Script::Han && !IsClosing(cp)) break;
                        i = probe;
                    }
                }
                // Closing punctuation stays with what it closes.
                while (i < line.size()) {
                    size_t probe = i;
                    if (!IsClosing(NextCodePoint(line, probe))) break;
                    i = probe;
                }
                const std::string_view piece = line.substr(pieceStart, i - pieceStart);
                candidate = current;
                if (spaceBefore) candidate += ' ';
                candidate += piece;
                SplitRuns(candidate, runs);
                if (!current.empty() && LineWidth(runs, style.bold, pointSize) > style.maxWidthPx) {
                    lines.push_back(current);
                    current.assign(piece);
                } else {
                    current.swap(candidate);
                }
                spaceBefore = false;
            }
            lines.push_back(current);
        }
        start = end + 1;
    }
    return lines;
}

SDL_Surface* TextRenderer::RenderLine(std::string_view line, bool bold, int pointSize) {
    std::vector<Run> runs;
    SplitRuns(line, runs);
    std::vector<SDL_Surface*> parts;
    int width = 0, height = 0;
    for (const Run& run : runs) {
        TTF_Font* font = Font(run.face, bold, pointSize);
        SDL_Surface* part = font ? TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
        if (!part) continue;
        parts.push_back(part);
        width += part->w;
        height = std::max(height, part->h);
    }
    if (parts.empty()) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    int x = 0;
    for (SDL_Surface* part : parts) {
        SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, (height - part->h) / 2, part->w, part->h};
        SDL_BlitSurface(part, nullptr, out, &dst);
        x += part->w;
        SDL_FreeSurface(part);
    }
    return out;
}

SDL_Point TextRenderer::Measure(std::string_view text, const TextStyle& style) {
    SDL_Surface* s = Render(text, style);
    if (!s) return {0, 0};
    SDL_Point size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

void TextRenderer::Boundaries(std::string_view line, int linePx, bool bold, std::vector<int>& out) {
    out.clear();
    out.push_back(0);
    if (line.empty()) return;
    const int pointSize = std::max(4, static_cast<int>(std::lround(linePx / kLineHeightPerPoint)));
    // Runs as the line is drawn (the faces depend on the whole line), each measured prefix by prefix.
    std::vector<Run> runs;
    SplitRuns(line, runs);
    int runStart = 0;
    std::string prefix;
    for (const Run& run : runs) {
        TTF_Font* font = Font(run.face, bold, pointSize);
        int w = 0, h = 0;
        for (size_t i = 0; i < run.text.size();) {
            NextCodePoint(run.text, i);
            prefix.assign(run.text, 0, i);
            if (font) TTF_SizeUTF8(font, prefix.c_str(), &w, &h);
            out.push_back(std::max(out.back(), runStart + w));
        }
        if (font) TTF_SizeUTF8(font, run.text.c_str(), &w, &h);
        runStart += w;
    }
}

SDL_Surface* TextRenderer::Render(std::string_view text, const TextStyle& style) {
    if (text.empty()) return nullptr;
    int pointSize = std::max(4, static_cast<int>(std::lround(style.linePx / kLineHeightPerPoint)));
    std::vector<std::string> lines;
    std::vector<SDL_Surface*> rendered;
    // Text too wide for the box even after wrapping (or, in several lines, too tall) is drawn smaller,
    // never cut.
    for (int attempt = 0; attempt < 12; ++attempt) {
        lines = WrapLines(text, style, pointSize);
        int widest = 0;
        std::vector<Run> runs;
        for (const std::string& line : lines) {
            SplitRuns(line, runs);
            widest = std::max(widest, LineWidth(runs, style.bold, pointSize));
        }
        const int tall = static_cast<int>(lines.size()) * std::max(1, static_cast<int>(std::lround(pointSize * kLineHeightPerPoint)));
        float factor = 1;
        if (style.maxWidthPx > 0 && widest > style.maxWidthPx) factor = static_cast<float>(style.maxWidthPx) / widest;
        if (style.maxHeightPx > 0 && lines.size() > 1 && tall > style.maxHeightPx)
            factor = std::min(factor, static_cast<float>(style.maxHeightPx) / tall);
        if (factor >= 1 || pointSize <= 6) break;
        pointSize = std::max(6, std::min(pointSize - 1, static_cast<int>(pointSize * factor)));
    }
    int width = 0, height = 0;
    const int lineHeight = std::max(1, static_cast<int>(std::lround(pointSize * kLineHeightPerPoint)));
    for (const std::string& line : lines) {
        SDL_Surface* s = line.empty() ? nullptr : RenderLine(line, style.bold, pointSize);
        rendered.push_back(s);
        if (s) width = std::max(width, s->w);
        height += lineHeight;
    }
    if (width == 0) {
        for (SDL_Surface* s : rendered)
            if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    int y = 0;
    for (SDL_Surface* s : rendered) {
        if (s) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            const int x = style.align == 0 ? 0 : style.align == 2 ? width - s->w : (width - s->w) / 2;
            SDL_Rect dst{x, y + (lineHeight - s->h) / 2, s->w, s->h};
            SDL_BlitSurface(s, nullptr, out, &dst);
            SDL_FreeSurface(s);
        }
        y += lineHeight;
    }
    return out;
}

}  // namespace platform::desktop
