// The desktop backend: an SDL2 window in portrait, the mouse (held button) or a touch as the finger,
// Escape as the back key, F11 for fullscreen, keys and game controllers (hot-plugged) for the focus,
// steering and pause, real time from the wall clock, and the drawing of every widget.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/Clipboard.h"
#include "platform/Resources.h"
#include "platform/TextMeasure.h"
#include "platform/Time.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/DesktopAudio.h"
#include "platform/desktop/DesktopRenderer.h"
#include "platform/desktop/DesktopUrlOpener.h"

namespace platform {
namespace {

// The virtual screen follows the window between these aspect ratios (width / height); beyond, bars.
constexpr float kWidestAspect = 3.0f / 4.0f;
constexpr float kTallestAspect = 9.0f / 21.0f;
constexpr SDL_Color kLetterbox{0, 0, 0, 255};
constexpr SDL_Color kBackdrop{18, 28, 48, 255};

// Each frame starts from the bars and the backdrop; the draw list paints over them.
class FrameRenderer final : public Renderer {
public:
    SDL_Renderer* sdl = nullptr;
    SDL_Rect viewport{0, 0, 1, 1};
    desktop::DesktopRenderer* draw = nullptr;
    size_t lastItemCount = 0;
    std::chrono::steady_clock::duration lastDrawTime{};
    // The frame a screenshot is taken of waits for every picture still being made.
    bool complete = false;

    void Draw(std::span<const DrawItem> items, const ScreenInfo& screen) override {
        const auto start = std::chrono::steady_clock::now();
        DrawOnce(items, screen);
        if (complete && draw->waitingPictures() > 0) {
            draw->sprites().Finish();
            DrawOnce(items, screen);
        }
        lastDrawTime = std::chrono::steady_clock::now() - start;
    }

private:
    void DrawOnce(std::span<const DrawItem> items, const ScreenInfo& screen) {
        lastItemCount = items.size();
        SDL_RenderSetViewport(sdl, nullptr);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl, &w, &h);
        // Clearing is the cheapest full-screen fill; with bars, the backdrop is one opaque rectangle.
        const bool bars = viewport.x > 0 || viewport.y > 0 || viewport.w < w || viewport.h < h;
        const SDL_Color clear = bars ? kLetterbox : kBackdrop;
        SDL_SetRenderDrawColor(sdl, clear.r, clear.g, clear.b, 255);
        SDL_RenderClear(sdl);
        SDL_RenderSetViewport(sdl, &viewport);
        if (bars) {
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, kBackdrop.r, kBackdrop.g, kBackdrop.b, 255);
            SDL_RenderFillRect(sdl, nullptr);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        }
        draw->Draw(items, screen);
    }
};

// Measurement aids for the benchmarks, set from the environment and never shown to players:
//   SV_FRAME_TIMES=FILE        one line per frame: "frame end_ns work_us items draw_us present_us waiting"
//                              (end_ns on CLOCK_MONOTONIC, work_us the frame's time without the pacing wait,
//                              items the draw-list length, draw_us drawing it, present_us showing it and the
//                              screenshot, waiting the widgets whose picture was not made yet); frame 0 is
//                              when the window was ready
//   SV_DRAW_DUMP=FILE:FROM:N   the draw calls of frames FROM..FROM+N-1, for replaying with plain SDL calls
class FrameLog {
public:
    FrameLog() {
        if (const char* path = std::getenv("SV_FRAME_TIMES"); path && *path) times_ = std::fopen(path, "w");
        if (const char* spec = std::getenv("SV_DRAW_DUMP"); spec && *spec) {
            std::string s(spec);
            const size_t b = s.rfind(':'), a = b == std::string::npos ? b : s.rfind(':', b - 1);
            if (a != std::string::npos) {
                dumpFrom_ = std::atoll(s.c_str() + a + 1);
                dumpCount_ = std::atoll(s.c_str() + b + 1);
                dump_ = std::fopen(s.substr(0, a).c_str(), "w");
            }
        }
        calls_.reserve(1024);
        vertices_.reserve(1024);
    }
    ~FrameLog() {
        if (times_) std::fclose(times_);
        if (dump_) std::fclose(dump_);
    }
    // Frame 0: when the window and renderer are ready (splits start-up time into ours and the game's).
    void Ready() {
        if (!times_) return;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(times_, "0 %lld 0 0 0 0 0\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    }
    bool dumping(int64_t frame) const { return dump_ && frame >= dumpFrom_ && frame < dumpFrom_ + dumpCount_; }

    void BeforeDraw(int64_t frame, desktop::DesktopRenderer& draw) {
        calls_.clear();
        vertices_.clear();
        draw.SetRecorder(dumping(frame) ? &calls_ : nullptr, &vertices_);
    }

    void AfterPresent(int64_t frame, std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point presentStart, std::chrono::steady_clock::duration draw,
                      size_t items, int waiting, int windowW, int windowH) {
        const auto end = std::chrono::steady_clock::now();
        if (times_) {
            using std::chrono::duration_cast;
            using us = std::chrono::microseconds;
            std::fprintf(times_, "%lld %lld %lld %zu %lld %lld %d\n", static_cast<long long>(frame),
                         static_cast<long long>(duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count()),
                         static_cast<long long>(duration_cast<us>(end - start).count()), items,
                         static_cast<long long>(duration_cast<us>(draw).count()),
                         static_cast<long long>(duration_cast<us>(end - presentStart).count()), waiting);
        }
        if (dumping(frame)) WriteDump(frame, windowW, windowH);
    }

private:
    void WriteDump(int64_t frame, int windowW, int windowH) {
        std::fprintf(dump_, "F %lld %d %d\n", static_cast<long long>(frame), windowW, windowH);
        for (const desktop::DrawCall& c : calls_) {
            if (c.fill) {
                std::fprintf(dump_, "R %.2f %.2f %.2f %.2f %d %d %d %d %d %d %d %d\n", c.dst.x, c.dst.y, c.dst.w, c.dst.h,
                             c.colour.r, c.colour.g, c.colour.b, c.colour.a, c.clip.x, c.clip.y, c.clip.w, c.clip.h);
                continue;
            }
            const int id = SourceId(c.source);
            if (c.vertexCount > 0) {
                std::fprintf(dump_, "G %d %d %d %d %d %d", id, c.clip.x, c.clip.y, c.clip.w, c.clip.h, c.vertexCount);
                for (int i = 0; i < c.vertexCount; ++i) {
                    const SDL_Vertex& v = vertices_[static_cast<size_t>(c.firstVertex + i)];
                    std::fprintf(dump_, " %.2f %.2f %d %d %d %d %.4f %.4f", v.position.x, v.position.y, v.color.r,
                                 v.color.g, v.color.b, v.color.a, v.tex_coord.x, v.tex_coord.y);
                }
                std::fputc('\n', dump_);
            } else {
                std::fprintf(dump_, "C %d %d %d %d %d %.2f %.2f %.2f %.2f %d %d %d %d %d %d %d %d %d\n", id, c.src.x,
                             c.src.y, c.src.w, c.src.h, c.dst.x, c.dst.y, c.dst.w, c.dst.h, c.colour.r, c.colour.g,
                             c.colour.b, c.colour.a, c.blend ? 1 : 0, c.clip.x, c.clip.y, c.clip.w, c.clip.h);
            }
        }
    }
    int SourceId(const std::string* source) {
        const std::string& text = source ? *source : empty_;
        auto it = ids_.find(text);
        if (it != ids_.end()) return it->second;
        const int id = static_cast<int>(ids_.size());
        ids_.emplace(text, id);
        // The text is the rest of the line; a line break inside it is written as \n.
        std::string flat;
        for (char ch : text) flat += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        std::fprintf(dump_, "T %d %s\n", id, flat.c_str());
        return id;
    }

    std::FILE* times_ = nullptr;
    std::FILE* dump_ = nullptr;
    int64_t dumpFrom_ = 0;
    int64_t dumpCount_ = 0;
    std::vector<desktop::DrawCall> calls_;
    std::vector<SDL_Vertex> vertices_;
    std::unordered_map<std::string, int> ids_;
    std::string empty_;
};

// The window system's clipboard (needs SDL's video part, which the window brings).
class SdlClipboard final : public Clipboard {
public:
    bool SetText(std::string_view text, std::string& error) override {
        if (SDL_SetClipboardText(std::string(text).c_str()) == 0) return true;
        error = SDL_GetError();
        return false;
    }
    std::string Text() const override {
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
};

// Text fields measure with the renderer the window draws with, at the window's current scale.
class RendererMeasure final : public TextMeasure {
public:
    explicit RendererMeasure(desktop::TextRenderer& text) : text_(text) {}
    void SetPixelsPerUnit(float pixelsPerUnit) {
        if (pixelsPerUnit == pixelsPerUnit_) return;
        pixelsPerUnit_ = pixelsPerUnit;
        ++generation_;
    }
    void Boundaries(std::string_view line, float fontSize, bool bold, std::vector<float>& out) override {
        const int linePx = std::max(2, static_cast<int>(std::lround(fontSize * pixelsPerUnit_)));
        text_.Boundaries(line, linePx, bold, pixels_);
        out.resize(pixels_.size());
        for (size_t i = 0; i < pixels_.size(); ++i) out[i] = static_cast<float>(pixels_[i]) / pixelsPerUnit_;
    }
    uint32_t generation() const override { return generation_; }

private:
    desktop::TextRenderer& text_;
    float pixelsPerUnit_ = 1;
    uint32_t generation_ = 1;
    std::vector<int> pixels_;
};

class DesktopBackend final : public Backend {
public:
    explicit DesktopBackend(const DesktopOptions& options) : options_(options) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // The software renderer shows its frames through the window surface, which SDL would otherwise put
        // on an OpenGL texture: under a software GL (Xvfb, no GPU) that costs ~200 ms of start-up and more
        // per frame than copying the pixels to the window. (An SDL_FRAMEBUFFER_ACCELERATION variable wins.)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            throw std::runtime_error(std::string("no display is available (") + SDL_GetError() +
                                     "); run with --headless to play without a window");
        }
        // SDL falls back to drivers that show nothing when no display answers; unless asked for by name
        // (SDL_VIDEODRIVER), that is no display for a player.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy" ||
                       std::string(driver) == "evdev") &&
            !(asked && std::string(asked) == driver)) {
            SDL_Quit();
            throw std::runtime_error("no display is available (only the '" + std::string(driver) +
                                     "' video driver answered); run with --headless to play without a window");
        }
        // Game controllers are optional: without the subsystem the keys and the mouse still play.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) std::fprintf(stderr, "volley: no game controllers: %s\n", SDL_GetError());
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const WindowPlace place = FirstPlace(options);
        window_ = SDL_CreateWindow("Sky Volley", place.x, place.y, place.width, place.height, flags);
        if (!window_) {
            const std::string error = SDL_GetError();
            SDL_Quit();
            throw std::runtime_error("cannot open the window (" + error + "); run with --headless to play without one");
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            const std::string error = SDL_GetError();
            SDL_DestroyWindow(window_);
            SDL_Quit();
            throw std::runtime_error("cannot draw in the window (" + error + ")");
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        if (!options.iconFile.empty()) SetIcon(options.iconFile);
        if (options.fitDisplay && !options.place && !options.fullscreen) FitBorders();
        previousOpener_ = SetUrlOpener(desktop::CreateDesktopUrlOpener());
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        // The game's own icon on the window, for desktops that do not take it from the desktop entry.
        if (const auto icon = Resources::Find("sprites/app_icon")) {
            if (SDL_Surface* surface = IMG_Load(icon->c_str())) {
                SDL_SetWindowIcon(window_, surface);
                SDL_FreeSurface(surface);
            }
        }
        draw_ = std::make_unique<desktop::DesktopRenderer>(renderer_);
        frame_.sdl = renderer_;
        frame_.draw = draw_.get();
        SetAudio(CreateDesktopAudio());
        SetClipboard(std::make_unique<SdlClipboard>());
        auto measure = std::make_unique<RendererMeasure>(draw_->text());
        measure_ = measure.get();
        SetTextMeasure(std::move(measure));
        // SDL starts with text input on; it runs only while a text field has the keyboard, so the IME never
        // composes over play.
        SDL_StopTextInput();
        UpdateViewport();
        lastStart_ = deadline_ = frameStart_ = std::chrono::steady_clock::now();
        log_.BeforeDraw(1, *draw_);
        log_.Ready();
    }

    ~DesktopBackend() override {
        if (options_.onClose && window_) options_.onClose(CurrentPlace());
        SetUrlOpener(std::move(previousOpener_));
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        pads_.clear();
        SetAudio(nullptr);
        SetClipboard(nullptr);
        SetTextMeasure(nullptr);
        measure_ = nullptr;
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
        draw_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        IMG_Quit();
        SDL_Quit();
    }

    double BeginFrame(FrameInput& input) override {
        // A screenshot shows the same moment on any machine: its frames are 1/60 s of game each, unpaced.
        const bool shooting = !options_.screenshotFile.empty();
        if (!shooting) Pace();
        frameStart_ = std::chrono::steady_clock::now();
        std::vector<TextEvent> text = std::move(input.text);
        text.clear();
        input = {};
        input.text = std::move(text);
        // A press and release that came within one frame (a tap on a touchpad) was shown as held for that
        // frame; it ends now.
        if (releaseNextFrame_) {
            touching_ = false;
            releaseNextFrame_ = false;
        }
        bool pressedNow = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: input.closeRequested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    input.focused = false;
                    input.paused = true;
                    focused_ = false;
                    // A finger held when the window went away is lifted, not left pressing.
                    touching_ = false;
                    mouseDown_ = false;
                    releaseNextFrame_ = false;
                    fingerId_ = -1;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    input.focused = true;
                    input.paused = false;
                    focused_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_ENTER) {
                    pointerInside_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                    pointerInside_ = false;
                }
                break;
            case SDL_KEYDOWN:
                SetHeld(e.key.keysym.sym, true);
                // Editing keys repeat while held, as in any text box.
                if (const std::optional<TextEvent> edit = EditOf(e.key.keysym)) input.text.push_back(*edit);
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_AC_BACK) input.backPressed = true;
                if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
                if (const std::optional<Key> key = KeyOf(e.key.keysym)) ApplyKeyDown(*key, input);
                break;
            case SDL_KEYUP: SetHeld(e.key.keysym.sym, false); break;
            case SDL_TEXTINPUT: {
                TextEvent t;
                t.kind = TextEvent::Kind::Text;
                t.text = e.text.text;
                input.text.push_back(std::move(t));
                break;
            }
            case SDL_TEXTEDITING: {
                TextEvent t;
                t.kind = TextEvent::Kind::Compose;
                t.text = e.edit.text;
                // SDL gives the caret in code points from the composition's start.
                t.cursor = e.edit.start;
                input.text.push_back(std::move(t));
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (const std::optional<Key> key = PadKeyOf(e.cbutton.button)) ApplyKeyDown(*key, input);
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) padLeft_ = true;
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) padRight_ = true;
                break;
            case SDL_CONTROLLERBUTTONUP:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) padLeft_ = false;
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) padRight_ = false;
                break;
            case SDL_CONTROLLERAXISMOTION: PadAxis(e.caxis.axis, e.caxis.value, input); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && fingerId_ < 0) {
                    touching_ = true;
                    mouseDown_ = true;
                    pressedNow = true;
                    MoveFinger(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    MoveFinger(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    mouseDown_ = false;
                    Release(pressedNow);
                }
                break;
            case SDL_MOUSEMOTION:
                if (fingerId_ < 0) MoveFinger(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    pointerInside_ = true;
                    pointer_ = ToViewport(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                }
                break;
            case SDL_FINGERDOWN:
                // One finger is tracked: the first one down, until it comes up.
                if (fingerId_ >= 0 || mouseDown_) break;
                fingerId_ = e.tfinger.fingerId;
                touching_ = true;
                pressedNow = true;
                MoveFinger(e.tfinger.x * windowW_, e.tfinger.y * windowH_);
                break;
            case SDL_FINGERMOTION:
                if (e.tfinger.fingerId == fingerId_) MoveFinger(e.tfinger.x * windowW_, e.tfinger.y * windowH_);
                break;
            case SDL_FINGERUP:
                if (e.tfinger.fingerId == fingerId_) {
                    MoveFinger(e.tfinger.x * windowW_, e.tfinger.y * windowH_);
                    fingerId_ = -1;
                    Release(pressedNow);
                }
                break;
            default: break;
            }
        }
        // The window may have been resized, gone fullscreen or moved to a screen of another density.
        UpdateViewport();
        input.touching = touching_;
        input.touchViewport = finger_;
        input.pointerInside = pointerInside_;
        input.pointerViewport = pointer_;
        const float keys = SteerFromHeld(leftHeld_ || padLeft_, rightHeld_ || padRight_);
        input.steer = keys != 0 ? keys : stick_;
        if (screenshotTaken_) input.closeRequested = true;
        frame_.complete = shooting && frames_ + 1 >= options_.screenshotAtFrame;

        if (shooting) {
            lastStart_ = frameStart_;
            return 1.0 / 60.0;
        }
        const double seconds = std::chrono::duration<double>(frameStart_ - lastStart_).count();
        lastStart_ = frameStart_;
        return seconds;
    }

    ScreenInfo screen() const override { return screen_; }
    Renderer* renderer() override { return &frame_; }

    void SetTextInput(bool active, Rect caret) override {
        if (!active) {
            if (SDL_IsTextInputActive()) SDL_StopTextInput();
            return;
        }
        // The IME's candidate window goes under the caret (window coordinates).
        const SDL_FPoint topLeft = LayoutToWindow({caret.x, caret.y + caret.height});
        const SDL_FPoint bottomRight = LayoutToWindow({caret.x + caret.width, caret.y});
        SDL_Rect rect{static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                      std::max(1, static_cast<int>(bottomRight.x - topLeft.x)),
                      std::max(1, static_cast<int>(bottomRight.y - topLeft.y))};
        SDL_SetTextInputRect(&rect);
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    }

    void Present() override {
        const auto presentStart = std::chrono::steady_clock::now();
        ++frames_;
        if (!options_.screenshotFile.empty() && !screenshotTaken_ && frames_ >= options_.screenshotAtFrame) {
            SaveScreenshot();
            screenshotTaken_ = true;
        }
        SDL_RenderPresent(renderer_);
        log_.AfterPresent(frames_, frameStart_, presentStart, frame_.lastDrawTime, frame_.lastItemCount,
                          draw_->waitingPictures(), outW_, outH_);
        log_.BeforeDraw(frames_ + 1, *draw_);
    }

private:
    // The finger comes up; when it also went down this frame, the engine still sees it down for one frame
    // (it would otherwise miss the press, and the click, altogether).
    void Release(bool pressedThisFrame) {
        if (pressedThisFrame) releaseNextFrame_ = true;
        else touching_ = false;
    }

    // Waits for the frame's turn when the display does not: no vsync, vsync that does not block (as under
    // Xvfb: seen as frames coming faster than the rate), or an unfocused window that may not be shown.
    // Deadlines advance by whole frames so the rate does not drift; after a long stall the schedule starts
    // afresh instead of racing to catch up.
    void Pace() {
        const int fps = std::max(1, Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60);
        const auto frame =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
        const auto now = std::chrono::steady_clock::now();
        if (vsync_ && now - lastStart_ < frame * 3 / 4 && ++fastFrames_ >= 3) vsync_ = false;
        if (vsync_ && focused_) {
            deadline_ = now;
            return;
        }
        deadline_ += frame;
        if (deadline_ < now - frame) deadline_ = now;
        if (deadline_ > now) std::this_thread::sleep_until(deadline_);
    }

    void UpdateViewport() {
        SDL_GetWindowSize(window_, &windowW_, &windowH_);
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        outW_ = std::max(outW, 1);
        outH_ = std::max(outH, 1);
        int w = outW_, h = outH_;
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        if (aspect > kWidestAspect) w = static_cast<int>(h * kWidestAspect);
        if (aspect < kTallestAspect) h = static_cast<int>(w / kTallestAspect);
        viewport_ = {(outW_ - w) / 2, (outH_ - h) / 2, w, h};
        if (measure_) measure_->SetPixelsPerUnit(static_cast<float>(w) / 1024.0f);
        frame_.viewport = viewport_;
        screen_.width = w;
        screen_.height = h;
        screen_.safeArea = {};
    }

    // Window coordinates (points; on a high-density screen the renderer has more pixels than the window has
    // points) to viewport 0..1, y up; outside the viewport is clamped to its edge.
    void MoveFinger(float x, float y) { finger_ = ToViewport(x, y); }
    Vec2 ToViewport(float x, float y) const {
        const float sx = windowW_ > 0 ? static_cast<float>(outW_) / windowW_ : 1;
        const float sy = windowH_ > 0 ? static_cast<float>(outH_) / windowH_ : 1;
        const float px = x * sx - viewport_.x, py = y * sy - viewport_.y;
        return {std::clamp(px / viewport_.w, 0.0f, 1.0f), std::clamp(1.0f - py / viewport_.h, 0.0f, 1.0f)};
    }

    // Layout units to window coordinates (points), the inverse of ToViewport.
    SDL_FPoint LayoutToWindow(Vec2 layout) const {
        const float layoutH = 1024.0f * static_cast<float>(viewport_.h) / static_cast<float>(std::max(viewport_.w, 1));
        const float vx = layout.x / 1024.0f + 0.5f, vy = layout.y / layoutH + 0.5f;
        const float px = vx * viewport_.w + viewport_.x, py = (1.0f - vy) * viewport_.h + viewport_.y;
        const float sx = outW_ > 0 ? static_cast<float>(windowW_) / outW_ : 1;
        const float sy = outH_ > 0 ? static_cast<float>(windowH_) / outH_ : 1;
        return {px * sx, py * sy};
    }

    // What a key does in a text field (sent beside its game meaning; the engine picks one).
    static std::optional<TextEvent> EditOf(const SDL_Keysym& k) {
        const bool shift = (k.mod & KMOD_SHIFT) != 0;
        const bool ctrl = (k.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        TextEvent t;
        t.kind = TextEvent::Kind::Edit;
        t.shift = shift;
        switch (k.sym) {
            case SDLK_LEFT: t.key = EditKey::Left; break;
            case SDLK_RIGHT: t.key = EditKey::Right; break;
            case SDLK_HOME: t.key = EditKey::Home; break;
            case SDLK_END: t.key = EditKey::End; break;
            case SDLK_BACKSPACE: t.key = EditKey::Backspace; break;
            case SDLK_DELETE: t.key = EditKey::Delete; break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: t.key = EditKey::Submit; break;
            case SDLK_a: if (!ctrl) return std::nullopt; t.key = EditKey::SelectAll; break;
            case SDLK_c: if (!ctrl) return std::nullopt; t.key = EditKey::Copy; break;
            case SDLK_x: if (!ctrl) return std::nullopt; t.key = EditKey::Cut; break;
            case SDLK_v: if (!ctrl) return std::nullopt; t.key = EditKey::Paste; break;
            case SDLK_INSERT:
                // Shift+Insert pastes, Ctrl+Insert copies, as on most desktops.
                if (shift) t.key = EditKey::Paste, t.shift = false;
                else if (ctrl) t.key = EditKey::Copy;
                else return std::nullopt;
                break;
            default: return std::nullopt;
        }
        return t;
    }

    // The game's meaning of a key (Shift+Tab goes back); none for the keys it does not use.
    static std::optional<Key> KeyOf(const SDL_Keysym& k) {
        switch (k.sym) {
            case SDLK_LEFT: return Key::Left;
            case SDLK_RIGHT: return Key::Right;
            case SDLK_UP: return Key::Up;
            case SDLK_DOWN: return Key::Down;
            case SDLK_a: return Key::A;
            case SDLK_d: return Key::D;
            case SDLK_TAB: return (k.mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: return Key::Return;
            case SDLK_SPACE: return Key::Space;
            case SDLK_p: return Key::P;
            case SDLK_PAUSE: return Key::Pause;
            case SDLK_ESCAPE: return Key::Escape;
            default: return std::nullopt;
        }
    }
    static std::optional<Key> PadKeyOf(Uint8 button) {
        switch (button) {
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::PadLeft;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::PadRight;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::PadUp;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::PadDown;
            case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
            case SDL_CONTROLLER_BUTTON_B: return Key::PadB;
            case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
            default: return std::nullopt;
        }
    }
    void SetHeld(SDL_Keycode key, bool held) {
        if (key == SDLK_LEFT || key == SDLK_a) leftHeld_ = held;
        if (key == SDLK_RIGHT || key == SDLK_d) rightHeld_ = held;
    }

    // A controller plugged in (or there at start): opened until it is pulled out.
    void OpenPad(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
            SDL_GameControllerClose(pad);
            return;
        }
        pads_[id] = pad;
    }
    void ClosePad(SDL_JoystickID id) {
        auto it = pads_.find(id);
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        stick_ = 0;
        padLeft_ = padRight_ = false;
    }
    // The left stick steers in proportion beyond a dead zone; pushed well over, it moves the focus once.
    void PadAxis(Uint8 axis, Sint16 value, FrameInput& input) {
        constexpr float kDeadZone = 0.25f, kPushed = 0.6f;
        const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
        if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
            stick_ = std::fabs(v) < kDeadZone ? 0.0f : v;
            const int side = v > kPushed ? 1 : v < -kPushed ? -1 : 0;
            if (side != stickSideX_ && side != 0) input.navigate = side > 0 ? Navigate::Right : Navigate::Left;
            stickSideX_ = side;
        } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
            const int side = v > kPushed ? 1 : v < -kPushed ? -1 : 0;  // SDL's y grows downwards
            if (side != stickSideY_ && side != 0) input.navigate = side > 0 ? Navigate::Down : Navigate::Up;
            stickSideY_ = side;
        }
    }

    void Rumble(float strength, int milliseconds) override {
        const Uint16 level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
        for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, level, level, static_cast<Uint32>(std::max(milliseconds, 0)));
    }

    // The first window: the remembered place when it still lies on a display, else as large as the
    // display's usable area allows at 9:16 (never taller), centred; else the size asked for.
    static WindowPlace FirstPlace(const DesktopOptions& options) {
        WindowPlace place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                          options.windowWidth, options.windowHeight};
        if (options.place && options.place->width > 0 && options.place->height > 0) {
            const WindowPlace& p = *options.place;
            const SDL_Point centre{p.x + p.width / 2, p.y + p.height / 2};
            for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
                SDL_Rect usable{};
                if (SDL_GetDisplayUsableBounds(i, &usable) == 0 && SDL_PointInRect(&centre, &usable))
                    return WindowPlace{p.x, p.y, std::min(p.width, usable.w), std::min(p.height, usable.h)};
            }
        }
        if (!options.fitDisplay) return place;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return place;
        const WindowPlace fitted = FitInto(usable.w, usable.h);
        place.width = fitted.width;
        place.height = fitted.height;
        return place;
    }
    // The largest 9:16 box inside width × height.
    static WindowPlace FitInto(int width, int height) {
        int h = height, w = h * 9 / 16;
        if (w > width) w = width, h = w * 16 / 9;
        return WindowPlace{0, 0, std::max(w, 1), std::max(h, 1)};
    }
    // The title bar and frame count towards the usable height: the whole window fits.
    void FitBorders() {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top + bottom <= 0) return;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) != 0) return;
        const WindowPlace fitted = FitInto(usable.w - left - right, usable.h - top - bottom);
        SDL_SetWindowSize(window_, fitted.width, fitted.height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    WindowPlace CurrentPlace() const {
        WindowPlace p;
        SDL_GetWindowPosition(window_, &p.x, &p.y);
        SDL_GetWindowSize(window_, &p.width, &p.height);
        return p;
    }
    void SetIcon(const std::string& file) {
        // Pictures are SVG: drawn at the size window managers show icons at.
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        SDL_Surface* icon = rw ? IMG_LoadSizedSVG_RW(rw, kIconPixels, kIconPixels) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!icon) {
            std::fprintf(stderr, "volley: no window icon from %s: %s\n", file.c_str(), IMG_GetError());
            return;
        }
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    void ToggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        UpdateViewport();
    }

    void SaveScreenshot() {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, outW_, outH_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return;
        SDL_RenderSetViewport(renderer_, nullptr);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0 ||
            IMG_SavePNG(shot, options_.screenshotFile.c_str()) != 0) {
            std::cerr << "volley: cannot write the screenshot " << options_.screenshotFile << ": " << SDL_GetError()
                      << '\n';
            Application::Quit(1);
        }
        SDL_FreeSurface(shot);
    }

    DesktopOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<desktop::DesktopRenderer> draw_;
    RendererMeasure* measure_ = nullptr;  // installed as the text measurements while the window is open
    FrameRenderer frame_;
    ScreenInfo screen_;
    SDL_Rect viewport_{0, 0, 1, 1};
    int windowW_ = 1, windowH_ = 1, outW_ = 1, outH_ = 1;
    bool touching_ = false;
    bool mouseDown_ = false;
    bool releaseNextFrame_ = false;
    SDL_FingerID fingerId_ = -1;
    Vec2 finger_{0.5f, 0.2f};
    bool vsync_ = false;  // the display paces frames (until seen not to)
    int fastFrames_ = 0;
    bool focused_ = true;
    bool screenshotTaken_ = false;
    int64_t frames_ = 0;
    std::chrono::steady_clock::time_point lastStart_, deadline_, frameStart_;
    FrameLog log_;
    static constexpr int kIconPixels = 128;
    std::unique_ptr<UrlOpener> previousOpener_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    bool leftHeld_ = false, rightHeld_ = false, padLeft_ = false, padRight_ = false;
    float stick_ = 0;
    int stickSideX_ = 0, stickSideY_ = 0;
    bool pointerInside_ = false;
    Vec2 pointer_{0.5f, 0.5f};
};

}  // namespace

std::unique_ptr<Backend> CreateDesktopBackend(const DesktopOptions& options) {
    return std::make_unique<DesktopBackend>(options);
}

void ShowDesktopMessageBox(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
