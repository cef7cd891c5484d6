// Desktop timing, driven by tools/bench/desktop.sh under Xvfb (it needs a display and the built game):
//
//   bench_desktop_frame launch --volley PATH --runs N --work DIR [--settle F] [-- volley options...]
//       Starts the game N times, each with a fresh data folder, and reports the time from starting the
//       process to the end of the title's first complete frame: the first frame that draws at least as many
//       widgets as the settled title does (frames F-60..F), none of them waiting for its picture. Also the
//       first frame of any kind, and when the window was ready.
//   bench_desktop_frame stats --times FILE --from A --to B
//       Frame times the game wrote (SV_FRAME_TIMES) for frames A..B: p50, p99, p99.9 in ms.
//   bench_desktop_frame replay --dump FILE [--repeat R] [--unpaced]
//       A plain SDL loop: the draw calls the game made (SV_DRAW_DUMP), with the same textures made the same
//       way, replayed with nothing but SDL calls at 60 frames a second (as the game runs), R times after a
//       second of warm-up (--unpaced: back to back); the same percentiles.
//
// Every mode prints one JSON object on standard output. Run without a mode (as `make bench` does), it
// says how to run it and succeeds.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/TextRenderer.h"

// Offers three measurements, chosen in main by the first argument. Launch starts the game as a
// child process, has it write a frame-times file and works out start-up times from that; Stats
// reads the same file format and summarises a range of frames. Replay parses a dump of draw calls,
// makes the textures, resolves each call to its texture and only then enters the timed drawing
// loop. Stats and Replay share the same percentile code and JSON form. Errors and progress go to
// standard error, which leaves standard output to the result.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Times are in milliseconds. With no samples everything stays zero, so a count of 0 is what tells
// "nothing measured" from "very fast".
struct Percentiles {
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
    size_t count = 0;
};

// Takes the vector by value because it sorts it, which leaves the caller's samples in frame order.
// Each percentile is the sample at index q times n, rounded down and capped at the last one, with
// no interpolation. With 10 samples p50 is index 5, the sixth smallest, and p99 is 9.9 cut to 9,
// the largest; small sets therefore report their maximum as p99 and p99.9.
Percentiles Summarise(std::vector<double> ms) {
    Percentiles p;
    if (ms.empty()) return p;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.p999 = at(0.999);
    p.max = ms.back();
    p.count = ms.size();
    return p;
}

// Returns a complete object without a newline, so that callers can nest it under a key of a larger
// object.
std::string Json(const Percentiles& p) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"frames\":%zu,\"p50_ms\":%.3f,\"p99_ms\":%.3f,\"p999_ms\":%.3f,\"max_ms\":%.3f}",
                  p.count, p.p50, p.p99, p.p999, p.max);
    return buf;
}

// The first match wins, so an option of launch given before a bare "--" takes precedence over one
// of the same name meant for the game. The loop stops one short of the end: a name in last place
// has no value after it and yields the fallback.
std::string Arg(const std::vector<std::string>& args, const std::string& name, const std::string& fallback = {}) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

// One line of the frame-times file, with the fields in the order they are read. endNs is in
// nanoseconds and the Us fields are in microseconds.
struct FrameLine {
    long long frame = 0, endNs = 0, workUs = 0, items = 0, drawUs = 0, presentUs = 0, waiting = 0;
};

// A file that cannot be opened gives an empty list, which callers report as having no frames.
std::vector<FrameLine> ReadTimes(const std::string& path) {
    std::vector<FrameLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        FrameLine f;
        std::istringstream ls(line);
        // The first four numbers are required, and a line without them is dropped. The remaining
        // three may be absent and then stay zero, so such a frame counts as having nothing
        // waiting.
        if (ls >> f.frame >> f.endNs >> f.workUs >> f.items) {
            ls >> f.drawUs >> f.presentUs >> f.waiting;
            lines.push_back(f);
        }
    }
    return lines;
}

// ---- launch ----

int Launch(const std::vector<std::string>& args) {
    const std::string volley = Arg(args, "--volley");
    const int runs = std::atoi(Arg(args, "--runs", "10").c_str());
    const std::filesystem::path work = Arg(args, "--work", "/tmp");
    const long long settle = std::atoll(Arg(args, "--settle", "150").c_str());
    std::vector<std::string> extra;
    // Everything after a bare "--" is handed to the game untouched.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--") extra.assign(args.begin() + static_cast<long>(i) + 1, args.end());
    if (volley.empty()) {
        std::cerr << "launch needs --volley PATH\n";
        return 2;
    }
    std::vector<double> complete, first, window;
    for (int run = 0; run < runs; ++run) {
        const std::filesystem::path dir = work / ("launch-" + std::to_string(run));
        // Clearing the folder gives the game no saved data to start from, and keeps an earlier
        // frames.txt from being read as this run's result.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string times = (dir / "frames.txt").string();
        // Asks for one frame more than settle, 151 by default, so that the frames up to settle
        // that are examined below fall within the run.
        std::vector<std::string> argv{volley, "--data-dir", (dir / "data").string(), "--frames", std::to_string(settle + 1)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<std::string> env;
        // Drops an inherited setting, so that the one added below is the only one. The 15 is the
        // length of "SV_FRAME_TIMES=", with the equals sign.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "SV_FRAME_TIMES=", 15) != 0) env.emplace_back(*e);
        env.push_back("SV_FRAME_TIMES=" + times);
        // These arrays point into the strings of argv and env, so neither vector may change
        // between here and the spawn. Both must end with a null pointer.
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        for (auto& e : env) cenv.push_back(e.data());
        cargv.push_back(nullptr);
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The game's output goes to files in the run's folder; otherwise it would mix with the
        // JSON on standard output.
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // Taken right before the spawn, so that creating the process is part of the measured time.
        const auto start = Clock::now();
        // Returns an error number directly, zero meaning success. This form does not search PATH,
        // so --volley has to be a real path.
        if (posix_spawn(&pid, volley.c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0) {
            std::cerr << "cannot start " << volley << '\n';
            return 1;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting for the exit means the times file is finished before it is read, and that runs
        // never overlap.
        waitpid(pid, &status, 0);
        // The game's endNs can be compared with this only because the steady clock counts from the
        // same origin in every process on the machine.
        const long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        std::vector<FrameLine> frames = ReadTimes(times);
        // One bad run ends the whole measurement without printing a result. Its folder is left in
        // place with the captured output.
        if (frames.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "run " << run << " failed (status " << status << "); see " << dir << '\n';
            return 1;
        }
        // Frame number 0 marks the window being ready, not a drawn frame. It is taken out so that
        // the front of the list is the first real frame.
        if (frames.front().frame == 0) {
            window.push_back(static_cast<double>(frames.front().endNs - startNs) / 1e6);
            frames.erase(frames.begin());
        }
        if (frames.empty()) {
            std::cerr << "run " << run << " drew no frame; see " << dir << '\n';
            return 1;
        }
        // The smallest widget count among frames settle-60 to settle, or -1 if there are none.
        // Using the minimum allows for a title whose count varies: counts of 42, 40 and 41 make 40
        // the target.
        long long settled = -1;
        for (const FrameLine& f : frames)
            if (f.frame >= settle - 60 && f.frame <= settle) settled = settled < 0 ? f.items : std::min(settled, f.items);
        first.push_back(static_cast<double>(frames.front().endNs - startNs) / 1e6);
        for (const FrameLine& f : frames) {
            // Requiring a count above zero keeps blank frames from passing as a finished title.
            // With a target of 40, a frame of 40 widgets with 2 waiting is passed over, and the
            // next one with 40 and none waiting is taken.
            if (settled > 0 && f.items >= settled && f.waiting == 0) {
                complete.push_back(static_cast<double>(f.endNs - startNs) / 1e6);
                std::cerr << "run " << run << ": first frame " << first.back() << " ms, complete title (frame "
                          << f.frame << ", " << f.items << " widgets) " << complete.back() << " ms\n";
                break;
            }
        }
    }
    // For an even number of values this takes the upper of the middle two: the sixth smallest of
    // 10.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto minmax = [](const std::vector<double>& v) {
        return v.empty() ? std::pair<double, double>{0, 0} : std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
    };
    if (complete.empty())
        std::cerr << "the game drew nothing by frame " << settle << ": no title to time (first frames only)\n";
    const auto [cmin, cmax] = minmax(complete);
    std::printf("{\"runs\":%d,\"window_ready_median_ms\":%.1f,\"first_frame_median_ms\":%.1f,\"title_complete_median_ms\":%.1f,"
                "\"title_complete_min_ms\":%.1f,\"title_complete_max_ms\":%.1f}\n",
                runs, median(window), median(first), median(complete), cmin, cmax);
    // Succeeds when every run reached a complete title or when none did. A mixture, such as 7 of
    // 10, returns 1, though the figures have been printed.
    return complete.empty() || complete.size() == static_cast<size_t>(runs) ? 0 : 1;
}

// ---- stats ----

int Stats(const std::vector<std::string>& args) {
    const std::vector<FrameLine> frames = ReadTimes(Arg(args, "--times"));
    const long long from = std::atoll(Arg(args, "--from", "0").c_str());
    const long long to = std::atoll(Arg(args, "--to", "1000000000").c_str());
    std::vector<double> ms, drawMs, presentMs, gameMs;
    double items = 0;
    for (const FrameLine& f : frames) {
        // Both ends are included, so 100 to 200 covers 101 frame numbers.
        if (f.frame < from || f.frame > to) continue;
        ms.push_back(static_cast<double>(f.workUs) / 1000.0);
        drawMs.push_back(static_cast<double>(f.drawUs) / 1000.0);
        presentMs.push_back(static_cast<double>(f.presentUs) / 1000.0);
        // What is left after drawing and presenting: 9000 us of work with 3000 drawing and 4000
        // presenting leaves 2 ms. Percentiles are taken for each part separately, so the parts
        // need not add up to the frame's figure.
        gameMs.push_back(static_cast<double>(f.workUs - f.drawUs - f.presentUs) / 1000.0);
        items += static_cast<double>(f.items);
    }
    // Also protects the mean below from dividing by zero.
    if (ms.empty()) {
        std::cerr << "no frames in that range\n";
        return 1;
    }
    // The whole frame, and its parts: the game's own work (input, updates, the draw-list walk), drawing the
    // list, and showing the frame.
    std::printf("{\"frame\":%s,\"game\":%s,\"draw\":%s,\"present\":%s,\"mean_widgets\":%.1f}\n", Json(Summarise(ms)).c_str(),
                Json(Summarise(gameMs)).c_str(), Json(Summarise(drawMs)).c_str(), Json(Summarise(presentMs)).c_str(),
                items / static_cast<double>(ms.size()));
    return 0;
}

// ---- replay: the plain SDL loop ----

struct Call {
    int texture = 0;
    // A width of 0 means the whole texture.
    SDL_Rect src{};
    SDL_FRect dst{};
    // The fill colour of a rectangle, or the tint and opacity of a textured copy. Triangles carry
    // a colour in each vertex instead.
    SDL_Color colour{};
    bool blend = true;
    bool fill = false;  // a rectangle of `colour` over dst
    // A width of 0 means no clipping.
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;  // non-empty: triangles
};

// The spec is width, height, a grey flag and a path, as in "64 64 1 icons/a b.svg". The path is
// read to the end of the line, so it may hold spaces. A picture that does not load gives null, and
// Replay skips the calls that use it.
SDL_Texture* MakeSvgTexture(SDL_Renderer* r, const std::string& spec) {
    std::istringstream in(spec);
    int w = 0, h = 0, grey = 0;
    std::string path;
    in >> w >> h >> grey;
    std::getline(in >> std::ws, path);
    SDL_Surface* loaded = IMG_LoadSizedSVG_RW(SDL_RWFromFile(path.c_str(), "rb"), w, h);
    if (!loaded) return nullptr;
    // Fixes the layout to 32 bits with alpha in the top byte, which the grey conversion below
    // relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (grey) {
        for (int y = 0; y < s->h; ++y) {
            // Rows are found through the pitch, which is in bytes and may be larger than the width
            // times four.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                // The weights 77, 150 and 29 add up to 256, so the shift by 8 keeps white at 255,
                // while pure red becomes 255 * 77 >> 8 = 76. Alpha is left as it was.
                const uint32_t p = row[x], l = (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8;
                row[x] = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
            }
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    return t;
}

// "36|101|40|b1s 3": line height, box width, box height, bold, alignment, Chinese face; then the text.
SDL_Texture* MakeTextTexture(SDL_Renderer* r, platform::desktop::TextRenderer& text, const std::string& spec) {
    // Only the first space separates style from text; later ones belong to the text.
    const size_t space = spec.find(' ');
    if (space == std::string::npos) return nullptr;
    const std::string style = spec.substr(0, space);
    std::string body;
    for (size_t i = space + 1; i < spec.size(); ++i) {
        // The dump keeps each texture on one line, so a line break is written as a backslash and
        // an n. A backslash before anything else is kept.
        if (spec[i] == '\\' && i + 1 < spec.size() && spec[i + 1] == 'n') {
            body += '\n';
            ++i;
        } else {
            body += spec[i];
        }
    }
    platform::desktop::TextStyle s;
    char weight = 'r', align = '1', face = 's';
    // All six fields must be read. "36|101|40|b1s" gives a line of 36, a box of 101 by 40, bold,
    // alignment 1 and face s.
    if (std::sscanf(style.c_str(), "%d|%d|%d|%c%c%c", &s.linePx, &s.maxWidthPx, &s.maxHeightPx, &weight, &align, &face) != 6)
        return nullptr;
    s.bold = weight == 'b';
    s.align = align - '0';
    // Set for each text, both ways, because one renderer serves them all.
    text.PreferTraditionalChinese(face == 't');
    SDL_Surface* surface = text.Render(body, s);
    if (!surface) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface);
    SDL_FreeSurface(surface);
    return t;
}

int Replay(const std::vector<std::string>& args) {
    const std::string dumpPath = Arg(args, "--dump");
    // A missing, zero or unreadable number still gives one counted round.
    const int repeat = std::max(1, std::atoi(Arg(args, "--repeat", "1").c_str()));
    const bool paced = std::find(args.begin(), args.end(), "--unpaced") == args.end();
    std::ifstream in(dumpPath);
    if (!in) {
        std::cerr << "cannot read " << dumpPath << '\n';
        return 1;
    }
    // The window is set up as the game sets up its own (see DesktopBackend), so both show frames alike.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "no display: " << SDL_GetError() << '\n';
        return 1;
    }
    std::map<int, std::string> sources;
    std::vector<std::vector<Call>> frames;
    // Each F line overwrites these, so the window takes the size given by the last one.
    int width = 576, height = 1024;
    std::string line;
    while (std::getline(in, line)) {
        // A line is a letter, one separator and then the fields, so anything shorter than two
        // characters is ignored. Draw calls that come before the first F line have no frame to
        // join and are dropped.
        if (line.size() < 2) continue;
        std::istringstream ls(line.substr(2));
        if (line[0] == 'F') {
            long long frame = 0;
            ls >> frame >> width >> height;
            frames.emplace_back();
        } else if (line[0] == 'T') {
            int id = 0;
            ls >> id;
            std::string rest;
            std::getline(ls >> std::ws, rest);
            sources[id] = rest;
        } else if (line[0] == 'C' && !frames.empty()) {
            Call c;
            // Colours are read as ints and narrowed afterwards, since extracting into a Uint8
            // would take a single character: the "2" of "255".
            int r, g, b, a, blend;
            ls >> c.texture >> c.src.x >> c.src.y >> c.src.w >> c.src.h >> c.dst.x >> c.dst.y >> c.dst.w >> c.dst.h >> r >> g >>
                b >> a >> blend >> c.clip.x >> c.clip.y >> c.clip.w >> c.clip.h;
            c.colour = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a)};
            c.blend = blend != 0;
            frames.back().push_back(c);
        } else if (line[0] == 'R' && !frames.empty()) {
            Call c;
            int r, g, b, a;
            ls >> c.dst.x >> c.dst.y >> c.dst.w >> c.dst.h >> r >> g >> b >> a >> c.clip.x >> c.clip.y >> c.clip.w >> c.clip.h;
            c.colour = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a)};
            c.fill = true;
            frames.back().push_back(c);
        } else if (line[0] == 'G' && !frames.empty()) {
            Call c;
            int n = 0;
            // The clip and the vertex count come first, then eight numbers for each vertex:
            // position, colour and texture coordinates.
            ls >> c.texture >> c.clip.x >> c.clip.y >> c.clip.w >> c.clip.h >> n;
            for (int i = 0; i < n; ++i) {
                SDL_Vertex v{};
                int r, g, b, a;
                ls >> v.position.x >> v.position.y >> r >> g >> b >> a >> v.tex_coord.x >> v.tex_coord.y;
                v.color = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a)};
                c.vertices.push_back(v);
            }
            frames.back().push_back(std::move(c));
        }
    }
    if (frames.empty()) {
        std::cerr << "no frames in " << dumpPath << '\n';
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    // No vsync is requested, so the pace comes from the sleep in the loop.
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!r) {
        std::cerr << "no renderer: " << SDL_GetError() << '\n';
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    platform::desktop::TextRenderer text;
    std::map<int, SDL_Texture*> textures;
    // A source of another form, or one that fails, is stored as null, and the drawing loop passes
    // over its calls.
    for (const auto& [id, source] : sources) {
        SDL_Texture* t = nullptr;
        if (source.rfind("svg ", 0) == 0) t = MakeSvgTexture(r, source.substr(4));
        else if (source.rfind("text ", 0) == 0) t = MakeTextTexture(r, text, source.substr(5));
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        textures[id] = t;
    }
    // Resolve the textures once: the loop itself does nothing but draw.
    std::vector<std::vector<std::pair<SDL_Texture*, const Call*>>> plan(frames.size());
    size_t calls = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        // Keeps pointers into frames, which must not change from here until the loop has ended.
        for (const Call& c : frames[f]) plan[f].push_back({textures[c.texture], &c});
        calls += frames[f].size();
    }
    std::vector<double> ms, presentMs;
    // Space for every counted frame is set aside now, so recording a sample does not allocate
    // during the loop.
    ms.reserve(frames.size() * static_cast<size_t>(repeat));
    presentMs.reserve(ms.capacity());
    SDL_Event e;
    // Frames are paced to 60 a second as the game paces its own (a loop that never sleeps keeps its caches
    // and clock speed warm, which no game at 60 frames a second has). The first second warms up (shader
    // compilation, first uploads) and is not counted.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    auto deadline = Clock::now();
    const size_t warmUp = std::min<size_t>(60, plan.size());
    // Round 0 is the warm-up and the rounds after it are counted. With 200 frames and a repeat of
    // 3, that is 60 uncounted frames followed by 600 counted ones.
    for (int round = 0; round <= repeat; ++round) {
        if (round == 1) ms.clear(), presentMs.clear();
        for (size_t index = 0; index < (round == 0 ? warmUp : plan.size()); ++index) {
            const auto& frame = plan[index];
            // Moving the deadline by a fixed step keeps a late wake-up from shifting all later
            // frames. A frame that has already missed its deadline restarts the schedule from now,
            // so no burst of frames follows to catch up.
            deadline += period;
            if (!paced) deadline = Clock::now();
            else if (deadline > Clock::now()) std::this_thread::sleep_until(deadline);
            else deadline = Clock::now();
            // Started after the sleep, so waiting is not part of the frame time.
            const auto start = Clock::now();
            while (SDL_PollEvent(&e)) {
            }
            SDL_SetRenderDrawColor(r, 18, 28, 48, 255);
            SDL_RenderClear(r);
            // An empty clip matches the renderer's state here, because each frame turns clipping
            // off again at its end.
            SDL_Rect clip{};
            for (const auto& [t, c] : frame) {
                if (!t && !c->fill) continue;
                // The clip is sent to SDL only when it differs from the last one, so a run of
                // calls sharing a clip sets it once.
                if (c->clip.x != clip.x || c->clip.y != clip.y || c->clip.w != clip.w || c->clip.h != clip.h) {
                    clip = c->clip;
                    SDL_RenderSetClipRect(r, clip.w > 0 ? &clip : nullptr);
                }
                if (c->fill) {
                    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(r, c->colour.r, c->colour.g, c->colour.b, c->colour.a);
                    SDL_RenderFillRectF(r, &c->dst);
                    continue;
                }
                if (!c->vertices.empty()) {
                    SDL_RenderGeometry(r, t, c->vertices.data(), static_cast<int>(c->vertices.size()), nullptr, 0);
                    continue;
                }
                // SDL stores these settings on the texture, and several calls may share one, so
                // they are set again before each copy.
                SDL_SetTextureColorMod(t, c->colour.r, c->colour.g, c->colour.b);
                SDL_SetTextureAlphaMod(t, c->colour.a);
                SDL_SetTextureBlendMode(t, c->blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_RenderCopyF(r, t, c->src.w > 0 ? &c->src : nullptr, &c->dst);
            }
            if (clip.w > 0) SDL_RenderSetClipRect(r, nullptr);
            // Presenting is timed on its own and is also included in the frame time.
            const auto presentStart = Clock::now();
            SDL_RenderPresent(r);
            const auto end = Clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            presentMs.push_back(std::chrono::duration<double, std::milli>(end - presentStart).count());
        }
    }
    std::string json = "{\"frame\":" + Json(Summarise(ms)) + ",\"present\":" + Json(Summarise(presentMs)) + "}";
    // Inserted just before the closing brace, which extends the object already built.
    json.insert(json.size() - 1, ",\"renderer\":\"" + std::string(info.name) + "\",\"textures\":" +
                                     std::to_string(textures.size()) + ",\"mean_calls\":" +
                                     std::to_string(static_cast<double>(calls) / static_cast<double>(frames.size())));
    std::printf("%s\n", json.c_str());
    // Textures belong to the renderer, so they are released before it.
    for (auto& [id, t] : textures)
        if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Leaves out the program name, which puts the mode first. The modes receive the whole list,
    // mode word included.
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "launch") return Launch(args);
    if (mode == "stats") return Stats(args);
    if (mode == "replay") return Replay(args);
    std::cout << "bench_desktop_frame needs a display and the built game: run tools/bench/desktop.sh\n";
    return 0;
}
