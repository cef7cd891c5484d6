/*
 * Turns a session into a text file of per-frame input records and plays it back, comparing state
 * hashes to notice when the two runs part. The recorder's OnFrameInput writes mostly changes,
 * ParseReplay turns the lines into events in frame order, and the player's OnFrameInput puts the
 * recorded values in place of the real input. Both sides take SceneStateHash before the frame's
 * input is applied, so that equal runs give equal hashes. A recording is complete only once Finish
 * has written the end record, which CheckEnd compares with the playback's outcome.
 */
#include "platform/Replay.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Application.h"
#include "platform/EngineCore.h"
#include "platform/GameObject.h"
#include "platform/TextField.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

// Splits off the next space-separated field; empty at the end of the line.
std::string_view NextField(std::string_view& rest) {
    // Runs of spaces count as one separator. "12 down 0.5" gives "12", "down", "0.5" and then
    // empty; `rest` keeps the spaces after a field, so values that may hold spaces strip the
    // leading ones themselves.
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

// The number must fill the whole text: "12ab", "+5", an empty field and a value too large for T
// all fail. On failure `out` may still have changed, so callers look at the result first.
template <typename T>
bool ParseWhole(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// from_chars also reads "inf" and "nan", which the finite test turns away before they can reach a
// range check or the game.
template <typename T>
bool ParseReal(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// Exactly 16 digits, so a hash cut short is an error instead of a smaller number. FormatHash and
// the recorder pad with zeros to match.
bool ParseHash(std::string_view text, uint64_t& out) { return text.size() == 16 && ParseWhole(text, out, 16); }

// A viewport point: a finger can leave the window a little while held, never by far.
bool InViewport(float v) { return v >= -10.0f && v <= 10.0f; }

// FNV-1a, 64 bits.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Hashes the bytes as they lie in memory, so a recording's hashes hold only between machines
    // of the same byte order. T must have no padding, whose bytes are not defined.
    template <typename T>
    void Value(T v) { Bytes(&v, sizeof v); }
};

// Walks the tree parent first, children in order. Floats go in as bit patterns, so the slightest
// difference shows, even 0 against -0. The child count tells two siblings from a child with its
// own child. Adding, dropping or reordering a field here changes every hash and makes existing
// recordings diverge.
void HashObject(Fnv& fnv, const GameObject& o) {
    fnv.Bytes(o.name().data(), o.name().size());
    fnv.Value(static_cast<uint8_t>(o.activeSelf()));
    fnv.Value(std::bit_cast<uint32_t>(o.localPosition().x));
    fnv.Value(std::bit_cast<uint32_t>(o.localPosition().y));
    fnv.Value(std::bit_cast<uint32_t>(o.localRotation()));
    fnv.Value(std::bit_cast<uint32_t>(o.localScale().x));
    fnv.Value(std::bit_cast<uint32_t>(o.localScale().y));
    fnv.Value(static_cast<uint64_t>(o.childCount()));
    for (size_t i = 0; i < o.childCount(); ++i) HashObject(fnv, o.child(i));
}

// Null means nothing is added to the scene hash.
uint64_t (*g_extra)() = nullptr;

}  // namespace

std::string FormatHash(uint64_t hash) {
    // 16 digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The first record with the key wins when it is repeated. The pointer goes into `meta` and holds
// only while that list is unchanged; null means the key is absent.
const std::string* ReplayFile::Meta(std::string_view key) const {
    for (const auto& [k, v] : meta)
        if (k == key) return &v;
    return nullptr;
}

// Takes the last screen record of frame 1, or 0 by 0 when that frame has none. Stopping at the
// first later frame relies on the parser's guarantee that frames never go back.
ScreenInfo ReplayFile::InitialScreen() const {
    ScreenInfo screen;
    screen.width = screen.height = 0;
    for (const ReplayEvent& e : events) {
        if (e.frame > 1) break;
        if (e.kind == ReplayEvent::Kind::Screen) screen.width = e.width, screen.height = e.height;
    }
    return screen;
}

// Reads one record per line in a fixed order: the magic line, meta records, events by frame, then
// one end record. The first bad line stops the reading and is named in the error.
ReplayParse ParseReplay(std::string_view text) {
    ReplayParse parsed;
    ReplayFile& file = parsed.file;
    if (text.size() > ReplayFile::kMaxFileBytes) {
        parsed.error = "line 1: the file is over " + std::to_string(ReplayFile::kMaxFileBytes) + " bytes";
        return parsed;
    }
    size_t lineNo = 0;
    bool seenMagic = false, seenEnd = false;
    int64_t lastFrame = 1;
    // Clears the file as well, so a failed parse never hands on half of a recording.
    auto fail = [&](const std::string& why) {
        parsed.error = "line " + std::to_string(lineNo) + ": " + why;
        parsed.file = {};
        return parsed;
    };
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() > ReplayFile::kMaxLineBytes)
            return fail("longer than " + std::to_string(ReplayFile::kMaxLineBytes) + " bytes");
        // Accepts files saved with CR LF line ends. The length check above still counts the CR.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comments and blank lines are allowed anywhere, even before the magic line or after the
        // end record, and still count in the line numbers of errors.
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest = line;
        const std::string_view head = NextField(rest);
        if (!seenMagic) {
            int version = 0;
            if (head != ReplayFile::kMagic) return fail("not a replay file (it must begin with \"sky-volley-replay 1\")");
            if (!ParseWhole(NextField(rest), version) || version != ReplayFile::kVersion || !NextField(rest).empty())
                return fail("a replay of another version (this game reads version 1)");
            seenMagic = true;
            continue;
        }
        if (seenEnd) return fail("a record after the end record");
        if (head == "meta") {
            // Only events close the meta section.
            if (!file.events.empty()) return fail("a meta record after the first frame's record");
            if (file.meta.size() >= ReplayFile::kMaxMeta)
                return fail("more than " + std::to_string(ReplayFile::kMaxMeta) + " meta records");
            const std::string_view key = NextField(rest);
            if (key.empty()) return fail("a meta record without a key");
            // The value is the rest of the line, so it may be empty or hold spaces; only the
            // spaces before it are dropped.
            const size_t start = rest.find_first_not_of(' ');
            file.meta.emplace_back(std::string(key), std::string(start == std::string_view::npos ? "" : rest.substr(start)));
            continue;
        }
        if (head == "end") {
            if (!ParseWhole(NextField(rest), file.frames) || file.frames < 0 || file.frames > ReplayFile::kMaxFrames)
                return fail("the end record needs the frame count");
            // Records are written as a frame starts, so one frame past the count is accepted: with
            // a count of 100 a last record at frame 101 passes and one at 102 is refused.
            if (!file.events.empty() && file.frames + 1 < lastFrame)
                return fail("the end record's frame count is before the last record's frame");
            if (!ParseWhole(NextField(rest), file.exitCode) || file.exitCode < 0 || file.exitCode > 255)
                return fail("the end record needs the exit code (0 to 255)");
            if (!ParseHash(NextField(rest), file.finalHash) || !NextField(rest).empty())
                return fail("the end record needs the final state hash (16 hex digits)");
            seenEnd = true;
            continue;
        }
        ReplayEvent e;
        if (!ParseWhole(head, e.frame) || e.frame < 1 || e.frame > ReplayFile::kMaxFrames)
            return fail("a record must begin with its frame (1 to " + std::to_string(ReplayFile::kMaxFrames) +
                        "), \"meta\" or \"end\"");
        // Equal frames are fine, as one frame can have many records. The player reads the events
        // once from front to back and depends on this order.
        if (e.frame < lastFrame) return fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame));
        lastFrame = e.frame;
        const std::string_view kind = NextField(rest);
        using K = ReplayEvent::Kind;
        // Each branch below only notes whether its fields were good; the test after the chain
        // rejects the record, so half-filled events are never stored.
        bool fieldsOk = true;
        if (kind == "down" || kind == "move") {
            e.kind = kind == "down" ? K::Down : K::Move;
            fieldsOk = ParseReal(NextField(rest), e.x) && ParseReal(NextField(rest), e.y) && InViewport(e.x) && InViewport(e.y);
        } else if (kind == "up") {
            e.kind = K::Up;
        } else if (kind == "back") {
            e.kind = K::Back;
        } else if (kind == "close") {
            e.kind = K::Close;
        } else if (kind == "focus" || kind == "pause") {
            e.kind = kind == "focus" ? K::Focus : K::Pause;
            const std::string_view v = NextField(rest);
            fieldsOk = v == "0" || v == "1";
            e.flag = v == "1";
        } else if (kind == "nav") {
            e.kind = K::Nav;
            int code = 0;
            // None is never written, so codes start at 1. The check comes before the value is
            // used, as a cast from an unknown number would give a direction that does not exist.
            fieldsOk = ParseWhole(NextField(rest), code) && code >= 1 && code <= static_cast<int>(Navigate::Previous);
            e.navigate = static_cast<Navigate>(code);
        } else if (kind == "activate") {
            e.kind = K::Activate;
        } else if (kind == "pausekey") {
            e.kind = K::PauseKey;
        } else if (kind == "steer") {
            e.kind = K::Steer;
            fieldsOk = ParseReal(NextField(rest), e.steer) && e.steer >= -1 && e.steer <= 1;
        } else if (kind == "pointer") {
            e.kind = K::Pointer;
            const std::string_view first = NextField(rest);
            // The first field is either "out" or the x coordinate. With "out" no position follows
            // and the event keeps its default one.
            e.flag = first != "out";
            if (e.flag) fieldsOk = ParseReal(first, e.x) && ParseReal(NextField(rest), e.y) && InViewport(e.x) && InViewport(e.y);
        } else if (kind == "text") {
            e.kind = K::Text;
            const std::string_view hex = NextField(rest);
            // Two hex digits make one byte, so an odd count cannot be right: "c3a9" gives the
            // bytes C3 A9, one "é".
            fieldsOk = !hex.empty() && hex.size() % 2 == 0;
            for (size_t i = 0; fieldsOk && i < hex.size(); i += 2) {
                unsigned byte = 0;
                fieldsOk = ParseWhole(hex.substr(i, 2), byte, 16);
                e.text += static_cast<char>(byte);
            }
            // Only text a field could take is ever written.
            fieldsOk = fieldsOk && utf8::Valid(e.text);
        } else if (kind == "edit") {
            e.kind = K::Edit;
            int code = 0;
            // Codes are the enum's value plus one, as the recorder writes them, so the highest is
            // Submit's value plus one and 0 is refused.
            fieldsOk = ParseWhole(NextField(rest), code) && code >= 1 && code <= static_cast<int>(EditKey::Submit) + 1;
            const std::string_view shift = NextField(rest);
            fieldsOk = fieldsOk && (shift == "0" || shift == "1");
            e.edit = static_cast<EditKey>(code - 1);
            e.flag = shift == "1";
        } else if (kind == "dt") {
            e.kind = K::Delta;
            fieldsOk = ParseReal(NextField(rest), e.seconds) && e.seconds >= 0 && e.seconds <= 10;
        } else if (kind == "screen") {
            e.kind = K::Screen;
            fieldsOk = ParseWhole(NextField(rest), e.width) && ParseWhole(NextField(rest), e.height) && e.width > 0 &&
                       e.height > 0 && e.width <= 100000 && e.height <= 100000;
        } else if (kind == "hash") {
            e.kind = K::Hash;
            fieldsOk = ParseHash(NextField(rest), e.hash);
        } else if (kind == "line") {
            e.kind = K::Line;
            // Free text to the end of the line; `rest` is emptied so that the check for left-over
            // fields does not trip on its words.
            const size_t start = rest.find_first_not_of(' ');
            e.text = start == std::string_view::npos ? "" : std::string(rest.substr(start));
            rest = {};
        } else {
            return fail("unknown record \"" + std::string(kind.substr(0, 40)) + "\"");
        }
        // A left-over field is an error too: "12 back 1" is refused.
        if (!fieldsOk || !NextField(rest).empty()) return fail("a bad \"" + std::string(kind) + "\" record");
        file.events.push_back(std::move(e));
    }
    ++lineNo;
    if (!seenMagic) return fail("empty: not a replay file");
    if (!seenEnd) return fail("no end record (the recording was cut short)");
    return parsed;
}

// The size is asked first, so that an oversized file is turned away without being loaded. Format
// errors come from ParseReplay with their line number, read errors without one.
ReplayParse ReadReplayFile(const std::string& path) {
    ReplayParse parsed;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        parsed.error = "cannot read it: " + ec.message();
        return parsed;
    }
    if (size > ReplayFile::kMaxFileBytes) {
        parsed.error = "line 1: the file is over " + std::to_string(ReplayFile::kMaxFileBytes) + " bytes";
        return parsed;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        parsed.error = "cannot read it";
        return parsed;
    }
    return ParseReplay(text.str());
}

// Recording and playback need the same function set, as its value goes into each state hash.
void SetStateHashExtra(uint64_t (*extra)()) { g_extra = extra; }

// Covers the frame count, the game time, each root's tree in scene order and the extra value. It
// must be taken at the same point of the frame in both runs, since any step in between can change
// the scene.
uint64_t SceneStateHash() {
    Fnv fnv;
    EngineCore& core = EngineCore::Current();
    fnv.Value(core.clock.frameCount);
    fnv.Value(std::bit_cast<uint64_t>(core.clock.gameTime));
    for (const auto& root : core.scene.roots()) HashObject(fnv, *root);
    if (g_extra) fnv.Value(g_extra());
    return fnv.h;
}

// ---- Recorder ----

ReplayRecorder::ReplayRecorder(const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& meta)
    : path_(path) {
    // Binary mode keeps line ends as a plain "\n" on Windows too. If the file does not open, the
    // recorder stays idle and Finish reports it.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return;
    std::fprintf(file_, "%s %d\n", ReplayFile::kMagic, ReplayFile::kVersion);
    for (const auto& [key, value] : meta) std::fprintf(file_, "meta %s %s\n", key.c_str(), value.c_str());
}

// Without a Finish the file has no end record, and ParseReplay refuses it as cut short.
ReplayRecorder::~ReplayRecorder() {
    if (file_) std::fclose(file_);
}

void ReplayRecorder::OnFrameInput(int64_t frame, double& realDelta, FrameInput& input, const ScreenInfo& screen) {
    if (!file_) return;
    const long long f = frame;
    // Written before the frame's other input records, because the player handles events in file
    // order and must take its hash before a screen change of the same frame.
    if (frame % ReplayFile::kHashEvery == 0)
        std::fprintf(file_, "%lld hash %016llx\n", f, static_cast<unsigned long long>(SceneStateHash()));
    if (screen.width != width_ || screen.height != height_) {
        width_ = screen.width, height_ = screen.height;
        std::fprintf(file_, "%lld screen %d %d\n", f, width_, height_);
    }
    if (realDelta != delta_) {
        delta_ = realDelta;
        // 17 significant digits bring a double back bit for bit, and 9 do so for the floats below;
        // fewer would let the playback drift from the recorded run.
        std::fprintf(file_, "%lld dt %.17g\n", f, realDelta);
    }
    if (input.focused) std::fprintf(file_, "%lld focus %d\n", f, *input.focused ? 1 : 0);
    if (input.paused) std::fprintf(file_, "%lld pause %d\n", f, *input.paused ? 1 : 0);
    // A still finger writes nothing: pressed at frame 5 and let go at frame 9, it leaves one
    // "down" and one "up", and the player holds it in between.
    if (input.touching) {
        const Vec2 p = input.touchViewport;
        if (!held_) std::fprintf(file_, "%lld down %.9g %.9g\n", f, p.x, p.y);
        else if (p.x != at_.x || p.y != at_.y) std::fprintf(file_, "%lld move %.9g %.9g\n", f, p.x, p.y);
        at_ = p;
    } else if (held_) {
        std::fprintf(file_, "%lld up\n", f);
    }
    held_ = input.touching;
    if (input.backPressed) std::fprintf(file_, "%lld back\n", f);
    if (input.closeRequested) std::fprintf(file_, "%lld close\n", f);
    if (input.navigate != Navigate::None) std::fprintf(file_, "%lld nav %d\n", f, static_cast<int>(input.navigate));
    if (input.activatePressed) std::fprintf(file_, "%lld activate\n", f);
    if (input.pausePressed) std::fprintf(file_, "%lld pausekey\n", f);
    // Steering is a held value like the touch: only changes are written, and the player repeats
    // the last one.
    if (input.steer != steer_) {
        steer_ = input.steer;
        std::fprintf(file_, "%lld steer %.9g\n", f, steer_);
    }
    if (!input.text.empty()) {
        const TextField* field = EngineCore::Current().input.editing();
        // Text goes to the field that has the keyboard; with none (or a masked one) its content is not kept.
        const bool verbatim = field && !field->masked;
        // Text and edit keys share one list and are written in its order, as typing "ab" and then
        // deleting differs from deleting first.
        for (const TextEvent& t : input.text) {
            if (t.kind == TextEvent::Kind::Edit) {
                std::fprintf(file_, "%lld edit %d %d\n", f, static_cast<int>(t.key) + 1, t.shift ? 1 : 0);
                continue;
            }
            // Text that is not valid UTF-8 is refused whole by the field: nothing to play back.
            if (t.kind != TextEvent::Kind::Text || t.text.empty() || !utf8::Valid(t.text)) continue;
            const std::string_view text = t.text;
            // Hex doubles the bytes, so long text is split to keep a record within kMaxLineBytes.
            // Each chunk must be valid UTF-8 by itself, or the parser would refuse it; stepping
            // back over continuation bytes takes at most three steps.
            for (size_t at = 0; at < text.size();) {
                // Chunks end between code points.
                size_t end = std::min(text.size(), at + kTextChunkBytes);
                while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
                hex_.clear();
                for (size_t i = at; i < end;) {
                    const size_t from = i;
                    utf8::Next(text, i);
                    if (verbatim) {
                        for (size_t b = from; b < i; ++b) {
                            static constexpr char kHex[] = "0123456789abcdef";
                            const auto byte = static_cast<unsigned char>(text[b]);
                            hex_ += kHex[byte >> 4];
                            hex_ += kHex[byte & 15];
                        }
                    } else {
                        // One "x" for each code point, not each byte: "é" becomes "78", so the
                        // playback enters as many characters as were typed while the content stays
                        // out of the file.
                        hex_ += "78";  // 'x'
                    }
                }
                std::fprintf(file_, "%lld text %s\n", f, hex_.c_str());
                at = end;
            }
        }
    }
    // The position counts only while the pointer is inside; once it has left, a single "out"
    // record is enough.
    if (input.pointerInside != pointerInside_ ||
        (input.pointerInside && (input.pointerViewport.x != pointerAt_.x || input.pointerViewport.y != pointerAt_.y))) {
        pointerInside_ = input.pointerInside, pointerAt_ = input.pointerViewport;
        if (pointerInside_) std::fprintf(file_, "%lld pointer %.9g %.9g\n", f, pointerAt_.x, pointerAt_.y);
        else std::fprintf(file_, "%lld pointer out\n", f);
    }
}

void ReplayRecorder::AddLine(int64_t frame, std::string_view text) {
    if (!file_) return;
    // A line break would start a new record, so the text ends there. The 32 bytes leave room for
    // the prefix: a frame number of up to 19 digits and " line " take 25.
    const std::string_view line = text.substr(0, std::min(text.find('\n'), ReplayFile::kMaxLineBytes - 32));
    std::fprintf(file_, "%lld line %.*s\n", static_cast<long long>(frame), static_cast<int>(line.size()), line.data());
}

// `error` is set only on failure. Afterwards the file is closed, so later calls write nothing and
// a second Finish fails.
bool ReplayRecorder::Finish(int64_t frames, int exitCode, uint64_t finalHash, std::string& error) {
    if (!file_) {
        error = "cannot write " + path_;
        return false;
    }
    std::fprintf(file_, "end %lld %d %016llx\n", static_cast<long long>(frames), exitCode,
                 static_cast<unsigned long long>(finalHash));
    const bool written = !std::ferror(file_);
    // Output is buffered, so a full disk may show only when closing flushes it; the close
    // therefore counts as part of the write.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) error = "cannot write " + path_ + " (the disk may be full)";
    return written && closed;
}

// ---- Player ----

ReplayPlayer::ReplayPlayer(const ReplayFile& file, void (*setScreen)(void*, int, int), void* context)
    : file_(file), setScreen_(setScreen), context_(context) {}

// Presses, text and focus changes last one frame, as `input` starts fresh each time. Touch,
// steering, pointer and frame time live in members and repeat until a record changes them.
void ReplayPlayer::OnFrameInput(int64_t frame, double& realDelta, FrameInput& input, const ScreenInfo& screen) {
    (void)screen;
    // The backend's own input counts for nothing: only what was recorded happens.
    input = FrameInput{};
    using K = ReplayEvent::Kind;
    for (; next_ < file_.events.size() && file_.events[next_].frame <= frame; ++next_) {
        const ReplayEvent& e = file_.events[next_];
        // Records of frames already past are dropped, not applied late.
        if (e.frame < frame) continue;
        switch (e.kind) {
            case K::Down:
            // A move also counts as a press, so both only set the held state and the position.
            case K::Move: held_ = true, at_ = {e.x, e.y}; break;
            case K::Up: held_ = false; break;
            case K::Back: input.backPressed = true; break;
            case K::Close: input.closeRequested = true; break;
            case K::Focus: input.focused = e.flag; break;
            case K::Pause: input.paused = e.flag; break;
            case K::Delta: delta_ = e.seconds; break;
            case K::Screen:
                if (setScreen_) setScreen_(context_, e.width, e.height);
                break;
            case K::Hash:
                // Frames count from 1, so 0 means no divergence yet. After the first mismatch no
                // more hashes are taken, and the kept values stay those of the earliest one.
                if (divergedAt_ == 0) {
                    const uint64_t now = SceneStateHash();
                    if (now == e.hash) {
                        lastMatched_ = frame;
                    } else {
                        divergedAt_ = frame, expected_ = e.hash, actual_ = now;
                        // Only asks for the end with status 1; the loop still applies the frame's
                        // remaining records.
                        Application::Quit(1);
                    }
                }
                break;
            case K::Line: break;
            case K::Nav: input.navigate = e.navigate; break;
            case K::Activate: input.activatePressed = true; break;
            case K::PauseKey: input.pausePressed = true; break;
            case K::Steer: steer_ = e.steer; break;
            case K::Pointer: pointerInside_ = e.flag, pointerAt_ = {e.x, e.y}; break;
            case K::Text: {
                TextEvent t;
                t.kind = TextEvent::Kind::Text;
                t.text = e.text;
                input.text.push_back(std::move(t));
                break;
            }
            case K::Edit: {
                TextEvent t;
                t.kind = TextEvent::Kind::Edit;
                t.key = e.edit;
                t.shift = e.flag;
                input.text.push_back(std::move(t));
                break;
            }
        }
    }
    input.touching = held_;
    input.touchViewport = at_;
    input.steer = steer_;
    input.pointerInside = pointerInside_;
    input.pointerViewport = pointerAt_;
    // Replaces the measured time, so the playback steps exactly as recorded whatever the speed of
    // the machine.
    realDelta = delta_;
}

std::vector<std::string> ReplayPlayer::RecordedLines() const {
    std::vector<std::string> lines;
    for (const ReplayEvent& e : file_.events)
        if (e.kind == ReplayEvent::Kind::Line) lines.push_back(e.text);
    return lines;
}

// Returns an empty string when the playback matched. The frame count comes first, as states from
// different frames are not comparable, and the exit status last.
std::string ReplayPlayer::CheckEnd(int64_t frames, int exitCode, uint64_t finalHash) {
    if (frames != file_.frames)
        return "the session ended at frame " + std::to_string(frames) + ", the recording at frame " +
               std::to_string(file_.frames);
    if (finalHash != file_.finalHash)
        return "the final state differs (state hash " + FormatHash(finalHash) + ", recorded " +
               FormatHash(file_.finalHash) + ")";
    if (exitCode != file_.exitCode)
        return "the session ended with status " + std::to_string(exitCode) + ", the recording with " +
               std::to_string(file_.exitCode);
    return {};
}

}  // namespace platform
