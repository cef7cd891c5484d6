// The desktop backend: an SDL2 window in portrait, the mouse (held button) or a touch as the finger,
// Escape as the back key, F11 for fullscreen, real time from the wall clock, and the drawing of every widget.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/Time.h"
#include "platform/desktop/DesktopAudio.h"
#include "platform/desktop/DesktopRenderer.h"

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

    void Draw(std::span<const DrawItem> items, const ScreenInfo& screen) override {
        SDL_RenderSetViewport(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
        SDL_RenderClear(sdl);
        SDL_RenderSetViewport(sdl, &viewport);
        SDL_SetRenderDrawColor(sdl, kBackdrop.r, kBackdrop.g, kBackdrop.b, 255);
        SDL_RenderFillRect(sdl, nullptr);
        draw->Draw(items, screen);
    }
};

class DesktopBackend final : public Backend {
public:
    explicit DesktopBackend(const DesktopOptions& options) : options_(options) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            throw std::runtime_error(std::string("no display is available (") + SDL_GetError() +
                                     "); run with --headless to play without a window");
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("Sky Volley", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth,
                                   options.windowHeight, flags);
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
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        IMG_Init(IMG_INIT_PNG);
        draw_ = std::make_unique<desktop::DesktopRenderer>(renderer_);
        frame_.sdl = renderer_;
        frame_.draw = draw_.get();
        SetAudio(CreateDesktopAudio());
        UpdateViewport();
        last_ = std::chrono::steady_clock::now();
    }

    ~DesktopBackend() override {
        SetAudio(nullptr);
        draw_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        IMG_Quit();
        SDL_Quit();
    }

    double BeginFrame(FrameInput& input) override {
        input = {};
        input.touching = touching_;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: input.closeRequested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    input.focused = false;
                    input.paused = true;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    input.focused = true;
                    input.paused = false;
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    UpdateViewport();
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) input.backPressed = true;
                if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    touching_ = true;
                    MoveFinger(static_cast<float>(e.button.x), static_cast<float>(e.button.y), true);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) touching_ = false;
                break;
            case SDL_MOUSEMOTION: MoveFinger(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), true); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
                // Touch positions come normalised to the window.
                touching_ = true;
                MoveFinger(e.tfinger.x * windowW_, e.tfinger.y * windowH_, true);
                break;
            case SDL_FINGERUP: touching_ = false; break;
            default: break;
            }
        }
        input.touching = input.touching || touching_;
        input.touchViewport = finger_;
        if (screenshotTaken_) input.closeRequested = true;

        // Pace to the target frame rate when the display does not (no vsync, or an unfocused window).
        const int fps = std::max(1, Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60);
        const auto frame = std::chrono::duration<double>(1.0 / fps);
        auto now = std::chrono::steady_clock::now();
        if (!vsync_ && now - last_ < frame) {
            std::this_thread::sleep_for(frame - (now - last_));
            now = std::chrono::steady_clock::now();
        }
        const double seconds = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return seconds;
    }

    ScreenInfo screen() const override { return screen_; }
    Renderer* renderer() override { return &frame_; }

    void Present() override {
        ++frames_;
        if (!options_.screenshotFile.empty() && !screenshotTaken_ && frames_ >= options_.screenshotAtFrame) {
            SaveScreenshot();
            screenshotTaken_ = true;
        }
        SDL_RenderPresent(renderer_);
    }

private:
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
        frame_.viewport = viewport_;
        screen_.width = w;
        screen_.height = h;
        screen_.safeArea = {};
    }

    // Window coordinates (points) to viewport 0..1, y up; outside the viewport is clamped to its edge.
    void MoveFinger(float x, float y, bool) {
        const float sx = windowW_ > 0 ? static_cast<float>(outW_) / windowW_ : 1;
        const float sy = windowH_ > 0 ? static_cast<float>(outH_) / windowH_ : 1;
        const float px = x * sx - viewport_.x, py = y * sy - viewport_.y;
        finger_ = {std::clamp(px / viewport_.w, 0.0f, 1.0f), std::clamp(1.0f - py / viewport_.h, 0.0f, 1.0f)};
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
    FrameRenderer frame_;
    ScreenInfo screen_;
    SDL_Rect viewport_{0, 0, 1, 1};
    int windowW_ = 1, windowH_ = 1, outW_ = 1, outH_ = 1;
    bool touching_ = false;
    Vec2 finger_{0.5f, 0.2f};
    bool vsync_ = false;
    bool screenshotTaken_ = false;
    int64_t frames_ = 0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::unique_ptr<Backend> CreateDesktopBackend(const DesktopOptions& options) {
    return std::make_unique<DesktopBackend>(options);
}

void ShowDesktopMessageBox(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
