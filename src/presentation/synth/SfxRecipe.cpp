/*
 * Turns the text of a sound recipe into a Recipe of instruments and timed notes, or throws a
 * RecipeError that carries the file name and a line. Parser::Run walks the text once: an
 * unindented line is a keyword that may open a block, and an indented line adds to the block
 * opened last. Hits become notes at once, while patterns and tracks are only collected. Finish
 * then does what needs the whole text: it turns beats into seconds, checks references between
 * lines and lays the tracks' steps out as notes. A Parser serves one recipe, since Run moves the
 * result out.
 */
#include "presentation/synth/SfxRecipe.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "base/Format.h"

namespace synth {
namespace {

// Limits that keep a broken or hostile recipe from asking for minutes of audio.
constexpr double kMaxSongSeconds = 600.0;
// Caps a hit's start, a hit's length and the `length` setting separately, so a hit that starts at
// 60 s may still be held for 60 s more.
constexpr double kMaxEffectSeconds = 60.0;

// One column of a pattern. A Hold lengthens whatever note is still open when Finish reaches it, so
// its effect depends on the steps before it.
struct Step {
    enum Kind { Rest, Hold, Note } kind = Rest;
    std::vector<float> pitches;  // empty with Note = the instrument's default note
    float velocity = 0.8f;
};

// The line is kept because an empty pattern is only noticed in Finish, when the parser has long
// moved on.
struct Pattern {
    int line = 0;
    std::vector<Step> steps;
};

// Instruments are already resolved to indices here, but patterns stay names until Finish, so a
// track may play a pattern that is declared further down.
struct TrackLine {
    int line = 0;
    std::vector<int> instruments;
    std::vector<std::pair<std::string, int>> play;  // pattern name, repeat count
};

// A '\r' is stripped from the end only, which is where CRLF text leaves it after the split at
// '\n'.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The words are views into `s` and live only as long as the recipe text. A run of blanks counts as
// one separator.
std::vector<std::string_view> Split(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts a token only when the number uses up all of it, so "12x" and "" give nullopt. from_chars
// takes no leading '+', hence the strip. It does accept "nan", which isfinite turns away; a NaN
// would otherwise pass both range comparisons in Number.
std::optional<float> ToFloat(std::string_view s) {
    float value = 0.0f;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Errors leave by exception from any depth, so a half-built recipe_ is simply dropped and no
// method has to hand back a status.
class Parser {
public:
    Parser(std::string_view text, std::string_view file) : text_(text) { recipe_.file = std::string(file); }

    Recipe Run() {
        if (text_.size() > kMaxRecipeBytes) {
            FailAt(1, Format("the recipe is {0} bytes; a recipe may hold at most {1}", text_.size(), kMaxRecipeBytes));
        }
        int lineNo = 0;
        size_t pos = 0;
        // On the last line find gives npos, which min turns into the text size; pos then becomes
        // size + 1 and ends the loop. Text ending in '\n' yields one more, empty line, which is
        // skipped.
        while (pos <= text_.size()) {
            const size_t end = std::min(text_.find('\n', pos), text_.size());
            std::string_view raw = text_.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            line_ = lineNo;
            // A comment starts at a '#' that begins a word ("F#4" is a note).
            for (size_t hash = raw.find('#'); hash != std::string_view::npos; hash = raw.find('#', hash + 1)) {
                if (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t') {
                    raw = raw.substr(0, hash);
                    break;
                }
            }
            // Has to look at `raw`, before Trim removes the blanks that decide it.
            const bool indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
            const std::string_view body = Trim(raw);
            // Skipping here keeps blank and comment lines from closing the open block. It also
            // guarantees TopLevel and Indented at least one word, which they read as t[0] without
            // a check.
            if (body.empty()) continue;
            if (indented) {
                Indented(body);
            } else {
                TopLevel(body);
            }
        }
        Finish();
        return std::move(recipe_);
    }

private:
    enum class Block { None, Instrument, Pattern, Track };

    // Callers rely on this not returning: Number reads *v and Instruments reads it->second right
    // after their tests.
    [[noreturn]] void Fail(std::string_view reason) const { FailAt(line_, reason); }
    [[noreturn]] void FailAt(int line, std::string_view reason) const {
        throw RecipeError(Format("{0}:{1}: {2}", recipe_.file, line, reason));
    }

    // Both bounds are included: "tempo 20" passes and "tempo 19.9" does not.
    float Number(std::string_view token, std::string_view what, float lo, float hi) const {
        const auto v = ToFloat(token);
        if (!v) Fail(Format("{0}: \"{1}\" is not a number", what, token));
        if (*v < lo || *v > hi) Fail(Format("{0}: {1} is outside {2} .. {3}", what, token, lo, hi));
        return *v;
    }
    // from_chars reports overflow as an error, so "99999999999" is refused rather than wrapped,
    // and "4.5" fails because parsing stops at the dot.
    int Integer(std::string_view token, std::string_view what, int lo, int hi) const {
        int value = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (ec != std::errc() || end != token.data() + token.size()) {
            Fail(Format("{0}: \"{1}\" is not a whole number", what, token));
        }
        if (value < lo || value > hi) Fail(Format("{0}: {1} is outside {2} .. {3}", what, token, lo, hi));
        return value;
    }
    // The limits count the keyword itself, so a setting with one value asks for 2, 2.
    void Arity(const std::vector<std::string_view>& t, size_t lo, size_t hi, std::string_view usage) const {
        if (t.size() < lo || t.size() > hi) Fail(Format("expected \"{0}\"", usage));
    }

    void TopLevel(std::string_view body) {
        const auto t = Split(body);
        const std::string_view key = t[0];
        // Each top-level line closes the block before it. An indented line after "tempo 120" is
        // therefore an error, not a late addition to the last instrument.
        block_ = Block::None;
        if (key == "tempo") {
            Arity(t, 2, 2, "tempo BEATS-PER-MINUTE");
            recipe_.tempo = Number(t[1], "tempo", 20, 400);
        } else if (key == "beats") {
            Arity(t, 2, 2, "beats BEATS-PER-BAR");
            recipe_.beatsPerBar = Integer(t[1], "beats", 1, 16);
        } else if (key == "steps") {
            Arity(t, 2, 2, "steps STEPS-PER-BEAT");
            recipe_.stepsPerBeat = Integer(t[1], "steps", 1, 16);
        } else if (key == "bars") {
            Arity(t, 2, 2, "bars COUNT");
            recipe_.bars = Integer(t[1], "bars", 1, 512);
            // Kept for Finish, which can judge the song's length only once tempo and bar size are
            // final.
            barsLine_ = line_;
        } else if (key == "loop") {
            Arity(t, 1, 1, "loop");
            recipe_.loop = true;
            loopLine_ = line_;
        } else if (key == "length") {
            Arity(t, 2, 2, "length SECONDS");
            recipe_.lengthSeconds = Number(t[1], "length", 0.01f, static_cast<float>(kMaxEffectSeconds));
        } else if (key == "volume") {
            Arity(t, 2, 2, "volume GAIN");
            recipe_.volume = Number(t[1], "volume", 0, 4);
        } else if (key == "echo") {
            Arity(t, 3, 3, "echo DELAY FEEDBACK");
            std::string_view delay = t[1];
            // "0.75b" is a share of a beat and has to wait for the final tempo in Finish; "0.3s"
            // and "0.3" are seconds and are stored at once.
            if (delay.ends_with('b')) {
                delay.remove_suffix(1);
                echoBeats_ = Number(delay, "echo delay (beats)", 0.01f, 8);
            } else {
                if (delay.ends_with('s')) delay.remove_suffix(1);
                recipe_.echoSeconds = Number(delay, "echo delay (seconds)", 0.005f, 2);
            }
            recipe_.echoFeedback = Number(t[2], "echo feedback", 0, 0.9f);
        } else if (key == "reverb") {
            Arity(t, 2, 3, "reverb ROOM [DAMPING]");
            recipe_.reverbRoom = Number(t[1], "reverb room", 0, 1);
            if (t.size() > 2) recipe_.reverbDamping = Number(t[2], "reverb damping", 0, 1);
        } else if (key == "instrument") {
            Arity(t, 2, 2, "instrument NAME");
            if (instrumentIndex_.contains(std::string(t[1]))) Fail(Format("instrument \"{0}\" is declared twice", t[1]));
            // This is the slot that push_back fills below. Instruments are only appended, so the
            // indices held by tracks and notes stay valid while the vector grows, as pointers
            // would not.
            instrumentIndex_[std::string(t[1])] = static_cast<int>(recipe_.instruments.size());
            if (recipe_.instruments.size() == kMaxRecipeInstruments) Fail(Format("more than {0} instruments", kMaxRecipeInstruments));
            Instrument ins;
            ins.name = std::string(t[1]);
            ins.line = line_;
            recipe_.instruments.push_back(std::move(ins));
            block_ = Block::Instrument;
        } else if (key == "pattern") {
            Arity(t, 2, 2, "pattern NAME");
            const std::string name(t[1]);
            // Finish looks a name up among the patterns before it tries the built-in bar, so a
            // declared "rest" would hide that bar.
            if (name == "rest") Fail("\"rest\" is the built-in silent bar; give the pattern another name");
            if (patterns_.contains(name)) Fail(Format("pattern \"{0}\" is declared twice", name));
            patterns_[name].line = line_;
            // A std::map keeps its nodes in place, so the pointer survives the insertion of later
            // patterns.
            currentPattern_ = &patterns_[name];
            block_ = Block::Pattern;
        } else if (key == "track") {
            if (t.size() < 2) Fail("expected \"track INSTRUMENT[+INSTRUMENT...] PATTERN[*COUNT]...\"");
            if (tracks_.size() == kMaxRecipeTracks) Fail(Format("more than {0} tracks", kMaxRecipeTracks));
            TrackLine track;
            track.line = line_;
            track.instruments = Instruments(t[1]);
            // The track must be stored first, because AddPlays appends to tracks_.back(). The
            // plays start at word 2, after the keyword and the instruments.
            tracks_.push_back(std::move(track));
            AddPlays(t, 2);
            block_ = Block::Track;
        } else if (key == "hit") {
            Arity(t, 5, 6, "hit INSTRUMENT[+INSTRUMENT...] NOTE START-SECONDS LENGTH-SECONDS [VELOCITY]");
            NoteEvent note;
            note.instruments = Instruments(t[1]);
            // An x takes its pitch from the first instrument listed. Its settings are complete by
            // now, since this hit line has closed any open block.
            note.pitches = Pitches(t[2], note.instruments);
            note.startSeconds = Number(t[3], "hit start", 0, static_cast<float>(kMaxEffectSeconds));
            note.gateSeconds = Number(t[4], "hit length", 0.001f, static_cast<float>(kMaxEffectSeconds));
            note.velocity = t.size() > 5 ? Number(t[5], "hit velocity", 0, 1) : 0.8f;
            if (recipe_.notes.size() == kMaxRecipeNotes) Fail(Format("more than {0} notes", kMaxRecipeNotes));
            recipe_.notes.push_back(std::move(note));
        } else {
            Fail(Format("unknown keyword \"{0}\"", key));
        }
    }

    void Indented(std::string_view body) {
        switch (block_) {
            case Block::Instrument: InstrumentLine(recipe_.instruments.back(), Split(body)); break;
            case Block::Pattern: PatternLine(Split(body)); break;
            case Block::Track: AddPlays(Split(body), 0); break;
            case Block::None: Fail("an indented line belongs under an instrument, pattern or track");
        }
    }

    void InstrumentLine(Instrument& ins, const std::vector<std::string_view>& t) {
        const std::string_view key = t[0];
        if (key == "wave") {
            Arity(t, 2, 3, "wave sine|square [WIDTH]|saw|triangle|noise");
            const std::string_view w = t[1];
            if (w == "sine") ins.wave = Wave::Sine;
            else if (w == "square") ins.wave = Wave::Square;
            else if (w == "saw") ins.wave = Wave::Saw;
            else if (w == "triangle") ins.wave = Wave::Triangle;
            else if (w == "noise") ins.wave = Wave::Noise;
            else Fail(Format("unknown wave \"{0}\" (sine, square, saw, triangle or noise)", w));
            if (t.size() == 3) {
                if (ins.wave != Wave::Square) Fail("only a square wave takes a pulse width");
                // "wave square 0.25" is high for a quarter of the cycle. The range stops short of
                // 0 and 1, where the wave would have no edges left.
                ins.pulseWidth = Number(t[2], "pulse width", 0.02f, 0.98f);
            }
        } else if (key == "env") {
            Arity(t, 5, 5, "env ATTACK DECAY SUSTAIN RELEASE");
            ins.attack = Number(t[1], "attack", 0, 20);
            ins.decay = Number(t[2], "decay", 0, 20);
            ins.sustain = Number(t[3], "sustain", 0, 1);
            ins.release = Number(t[4], "release", 0, 20);
        } else if (key == "slide") {
            Arity(t, 4, 4, "slide FROM-SEMITONES TO-SEMITONES SECONDS");
            ins.slideFrom = Number(t[1], "slide from", -96, 96);
            ins.slideTo = Number(t[2], "slide to", -96, 96);
            ins.slideSeconds = Number(t[3], "slide time", 0.001f, 20);
        } else if (key == "vibrato") {
            Arity(t, 3, 4, "vibrato RATE-HZ DEPTH-SEMITONES [DELAY-SECONDS]");
            ins.vibratoHz = Number(t[1], "vibrato rate", 0.01f, 50);
            ins.vibratoDepth = Number(t[2], "vibrato depth", 0, 12);
            ins.vibratoDelay = t.size() > 3 ? Number(t[3], "vibrato delay", 0, 20) : 0.0f;
        } else if (key == "arp") {
            if (t.size() < 3) Fail("expected \"arp RATE-HZ SEMITONES...\"");
            ins.arpeggioHz = Number(t[1], "arp rate", 0.1f, 100);
            // A second arp line replaces the first instead of adding to it. "arp 12 0 4 7" changes
            // offset twelve times a second, so the three-step figure repeats four times a second.
            ins.arpeggio.clear();
            for (size_t i = 2; i < t.size(); ++i) ins.arpeggio.push_back(Number(t[i], "arp step", -48, 48));
        } else if (key == "unison") {
            Arity(t, 3, 3, "unison VOICES CENTS");
            ins.unison = Integer(t[1], "unison voices", 1, 8);
            ins.unisonCents = Number(t[2], "unison spread", 0, 100);
        } else if (key == "noise") {
            Arity(t, 2, 2, "noise LEVEL");
            ins.noiseMix = Number(t[1], "noise level", 0, 1);
        } else if (key == "lowpass" || key == "highpass" || key == "bandpass") {
            Arity(t, 2, 3, Format("{0} CUTOFF-HZ [Q]", key));
            if (ins.filter != FilterKind::None) Fail("an instrument has one filter; a bandpass keeps a band");
            ins.filter = key == "lowpass" ? FilterKind::LowPass
                         : key == "highpass" ? FilterKind::HighPass
                                             : FilterKind::BandPass;
            ins.cutoffHz = Number(t[1], "cutoff", 20, 20000);
            ins.resonance = t.size() > 2 ? Number(t[2], "filter Q", 0.1f, 20) : 0.707f;
        } else if (key == "sweep") {
            Arity(t, 3, 3, "sweep TO-CUTOFF-HZ SECONDS");
            ins.sweepToHz = Number(t[1], "sweep cutoff", 20, 20000);
            ins.sweepSeconds = Number(t[2], "sweep time", 0.001f, 20);
            // The filter line may come after the sweep, so the check waits for Finish; the pair
            // tells it which instrument to test and which line to name.
            sweepLines_.emplace_back(static_cast<int>(recipe_.instruments.size()) - 1, line_);
        } else if (key == "volume") {
            Arity(t, 2, 2, "volume GAIN");
            ins.volume = Number(t[1], "volume", 0, 4);
        } else if (key == "pan") {
            Arity(t, 2, 4, "pan POSITION [TO-POSITION SECONDS]");
            // Arity lets three words through, but a target position needs a time to reach it.
            if (t.size() == 3) Fail("expected \"pan POSITION [TO-POSITION SECONDS]\"");
            ins.pan = Number(t[1], "pan", -1, 1);
            if (t.size() == 4) {
                ins.panTo = Number(t[2], "pan to", -1, 1);
                ins.panSeconds = Number(t[3], "pan time", 0.001f, 20);
            }
        } else if (key == "echo") {
            Arity(t, 2, 2, "echo SEND");
            ins.echoSend = Number(t[1], "echo send", 0, 1);
            // Lines count from 1, so 0 means that no instrument sends to the echo. The check is
            // left to Finish because the recipe's own echo line may follow later. reverbUser_
            // works the same way.
            if (ins.echoSend > 0) echoUser_ = line_;
        } else if (key == "reverb") {
            Arity(t, 2, 2, "reverb SEND");
            ins.reverbSend = Number(t[1], "reverb send", 0, 1);
            if (ins.reverbSend > 0) reverbUser_ = line_;
        } else if (key == "note") {
            Arity(t, 2, 2, "note NOTE");
            float pitch = 0;
            if (!ParsePitch(t[1], pitch)) Fail(Format("\"{0}\" is not a note (C4, F#3, Bb5, 440hz)", t[1]));
            ins.defaultNote = pitch;
            // From here on even a noise instrument plays x at the given pitch; DefaultPitch reads
            // this flag.
            ins.whiteByDefault = false;
        } else {
            Fail(Format("unknown instrument setting \"{0}\"", key));
        }
    }

    // Steps are appended, so a pattern may run over several indented lines. Each token except "|"
    // is one step: "C4 - . E4" makes four.
    void PatternLine(const std::vector<std::string_view>& tokens) {
        for (std::string_view token : tokens) {
            if (token == "|") continue;  // bar lines are for the reader
            Step step;
            if (token == ".") {
                step.kind = Step::Rest;
            } else if (token == "-") {
                step.kind = Step::Hold;
            } else {
                step.kind = Step::Note;
                ParseNoteToken(token, step);
            }
            currentPattern_->steps.push_back(std::move(step));
        }
    }

    void ParseNoteToken(std::string_view token, Step& step) const {
        std::string_view notes = token;
        // "C4:0.5" is C4 at velocity 0.5 and "C4!" is C4 at 1.0. The suffix has to be cut off
        // before the pitches are read.
        if (const size_t colon = token.find(':'); colon != std::string_view::npos) {
            notes = token.substr(0, colon);
            step.velocity = Number(token.substr(colon + 1), "velocity", 0, 1);
        } else if (token.ends_with('!')) {
            notes.remove_suffix(1);
            step.velocity = 1.0f;
        }
        if (notes == "x" || notes == "X") {
            // A capital X is an accented x, but "X:0.3" keeps the 0.3 it states.
            if (notes == "X" && token.find(':') == std::string_view::npos) step.velocity = 1.0f;
            return;  // the instrument's own note
        }
        size_t pos = 0;
        // "C4+E4+G4" puts three pitches into one step. Because of the `<=`, a trailing '+' still
        // yields an empty last piece, which ParsePitch refuses, so "C4+" is an error.
        while (pos <= notes.size()) {
            const size_t plus = std::min(notes.find('+', pos), notes.size());
            const std::string_view one = notes.substr(pos, plus - pos);
            float pitch = 0;
            if (!ParsePitch(one, pitch)) {
                Fail(Format("\"{0}\" is not a step (a note like C4, F#3, Bb5 or 440hz, x, '.' or '-')", token));
            }
            step.pitches.push_back(pitch);
            pos = plus + 1;
        }
    }

    // Never returns an empty list: the loop runs at least once, and an empty name matches no
    // instrument and fails. Pitches and Finish depend on that when they call front().
    std::vector<int> Instruments(std::string_view list) const {
        std::vector<int> out;
        size_t pos = 0;
        while (pos <= list.size()) {
            const size_t plus = std::min(list.find('+', pos), list.size());
            const std::string name(list.substr(pos, plus - pos));
            const auto it = instrumentIndex_.find(name);
            if (it == instrumentIndex_.end()) Fail(Format("no instrument \"{0}\" is declared above", name));
            out.push_back(it->second);
            pos = plus + 1;
        }
        return out;
    }

    // Shares the step syntax of patterns, so a hit accepts chords and x as well. The result holds
    // at least one pitch.
    std::vector<float> Pitches(std::string_view token, const std::vector<int>& instruments) const {
        Step step;
        step.kind = Step::Note;
        ParseNoteToken(token, step);
        if (!step.pitches.empty()) return step.pitches;
        return {DefaultPitch(recipe_.instruments[instruments.front()])};
    }

    // kWhiteNoise can share the float with real pitches because it lies far above them: the
    // highest that ParsePitch accepts, 30000 Hz, is about MIDI note 142.
    static float DefaultPitch(const Instrument& ins) {
        return ins.wave == Wave::Noise && ins.whiteByDefault ? kWhiteNoise : ins.defaultNote;
    }

    // "verse*4" becomes the name "verse" with count 4, and a bare name plays once. Whether the
    // pattern exists is checked in Finish.
    void AddPlays(const std::vector<std::string_view>& t, size_t from) {
        TrackLine& track = tracks_.back();
        for (size_t i = from; i < t.size(); ++i) {
            std::string_view name = t[i];
            int count = 1;
            if (const size_t star = name.find('*'); star != std::string_view::npos) {
                count = Integer(name.substr(star + 1), "repeat count", 1, 512);
                name = name.substr(0, star);
            }
            track.play.emplace_back(std::string(name), count);
        }
    }

    void Finish() {
        // At tempo 120 an echo of 0.75 beats lasts 0.75 * 60 / 120 = 0.375 s. This comes first
        // because the next check tests echoSeconds.
        if (echoBeats_ > 0) recipe_.echoSeconds = static_cast<float>(echoBeats_ * 60.0 / recipe_.tempo);
        if (echoUser_ && recipe_.echoSeconds <= 0) FailAt(echoUser_, "an instrument sends to the echo, but the recipe sets no \"echo DELAY FEEDBACK\"");
        if (reverbUser_ && recipe_.reverbRoom <= 0) FailAt(reverbUser_, "an instrument sends to the reverb, but the recipe sets no \"reverb ROOM\"");
        for (const auto& [index, line] : sweepLines_) {
            if (recipe_.instruments[index].filter == FilterKind::None) FailAt(line, "a sweep needs a filter (lowpass, highpass or bandpass) first");
        }
        for (const auto& [name, pattern] : patterns_) {
            if (pattern.steps.empty()) FailAt(pattern.line, Format("pattern \"{0}\" has no steps", name));
        }
        // At tempo 120 with 4 steps per beat, a step lasts 60 / 120 / 4 = 0.125 s.
        const double step = recipe_.StepSeconds();
        int longest = 0;
        for (const TrackLine& track : tracks_) {
            if (track.play.empty()) FailAt(track.line, "the track plays no pattern");
            // Every track starts again at step 0, so tracks sound together, not one after another.
            int at = 0;  // in steps
            constexpr size_t kNoNote = static_cast<size_t>(-1);
            // An index rather than a pointer, because notes may reallocate as it grows. It
            // outlives the pattern loop, so a Hold that opens a pattern or a repeat extends the
            // last note of the one before.
            size_t open = kNoNote;  // the note held at this step, as an index into notes
            for (const auto& [name, count] : track.play) {
                std::vector<Step> restBar;
                const std::vector<Step>* steps = nullptr;
                if (const auto it = patterns_.find(name); it != patterns_.end()) {
                    steps = &it->second.steps;
                } else if (name == "rest") {
                    // A default Step is a Rest, so resizing alone makes the silent bar.
                    restBar.resize(static_cast<size_t>(recipe_.StepsPerBar()));
                    steps = &restBar;
                } else {
                    FailAt(track.line, Format("no pattern \"{0}\" is declared", name));
                }
                for (int r = 0; r < count; ++r) {
                    for (const Step& s : *steps) {
                        if (s.kind == Step::Hold) {
                            // With steps of 0.125 s, "C4 - -" ends up with a gate of 0.375 s.
                            // While no note is open, a Hold is as silent as a rest.
                            if (open != kNoNote) recipe_.notes[open].gateSeconds += step;
                        } else if (s.kind == Step::Rest) {
                            open = kNoNote;
                        } else {
                            NoteEvent note;
                            // Multiplied out from the step count instead of summed, so rounding
                            // errors do not pile up along a track.
                            note.startSeconds = at * step;
                            note.gateSeconds = step;
                            note.velocity = s.velocity;
                            note.instruments = track.instruments;
                            note.pitches = s.pitches.empty()
                                               ? std::vector<float>{DefaultPitch(recipe_.instruments[track.instruments.front()])}
                                               : s.pitches;
                            if (recipe_.notes.size() == kMaxRecipeNotes) {
                                FailAt(track.line, Format("more than {0} notes", kMaxRecipeNotes));
                            }
                            recipe_.notes.push_back(std::move(note));
                            open = recipe_.notes.size() - 1;
                        }
                        ++at;
                        // Rests and holds do not count towards the note limit, so this is what
                        // bounds them. At the fastest setting, 400 beats a minute and 16 steps a
                        // beat, a step lasts 0.009375 s and the loop stops just past 64000 steps.
                        if (at * step > kMaxSongSeconds) FailAt(track.line, "the track is longer than ten minutes");
                    }
                }
            }
            // A declared length must be filled exactly: 8 bars of 16 steps need 128 steps from
            // each track. With bars still 0 there is nothing to compare.
            if (recipe_.bars > 0 && at != recipe_.bars * recipe_.StepsPerBar()) {
                FailAt(track.line, Format("the track is {0} steps ({1} bars) long; the song is {2} bars = {3} steps",
                                          at, static_cast<double>(at) / recipe_.StepsPerBar(), recipe_.bars,
                                          recipe_.bars * recipe_.StepsPerBar()));
            }
            longest = std::max(longest, at);
        }
        // Has to run before bars is filled in below, or a loop without a declared length would go
        // unnoticed.
        if (recipe_.loop && recipe_.bars == 0) FailAt(loopLine_, "a loop needs its length: \"bars COUNT\"");
        if (recipe_.bars > 0 && recipe_.BarsSeconds() > kMaxSongSeconds) FailAt(barsLine_, "the song is longer than ten minutes");
        if (recipe_.notes.empty()) FailAt(1, "the recipe plays nothing (no hit, no track with notes)");
        // 20 steps at 16 to the bar give (20 + 15) / 16 = 2 bars. A recipe made of hits alone has
        // longest 0 and keeps bars at 0.
        if (recipe_.bars == 0 && longest > 0 && !tracks_.empty()) {
            // A song without a declared length ends with its longest track, rounded up to a whole bar.
            recipe_.bars = (longest + recipe_.StepsPerBar() - 1) / recipe_.StepsPerBar();
        }
    }

    std::string_view text_;
    Recipe recipe_;
    int line_ = 0;
    int barsLine_ = 0, loopLine_ = 0, echoUser_ = 0, reverbUser_ = 0;
    float echoBeats_ = 0;
    Block block_ = Block::None;
    std::map<std::string, int> instrumentIndex_;
    std::map<std::string, Pattern> patterns_;
    Pattern* currentPattern_ = nullptr;
    std::vector<TrackLine> tracks_;
    std::vector<std::pair<int, int>> sweepLines_;
};

}  // namespace

// Leaves midiNote untouched when it returns false.
bool ParsePitch(std::string_view token, float& midiNote) {
    if (token.size() > 2 && (token.ends_with("hz") || token.ends_with("Hz"))) {
        const auto hz = ToFloat(token.substr(0, token.size() - 2));
        if (!hz || *hz < 1.0f || *hz > 30000.0f) return false;
        // "880hz" gives 69 + 12 * log2(2) = 81, an octave above A4; other frequencies may land
        // between two notes.
        midiNote = 69.0f + 12.0f * std::log2(*hz / 440.0f);
        return true;
    }
    if (token.size() < 2) return false;
    // Octave numbers change at C, not at A, which is why C is 0 while A and B are 9 and 11.
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = token[0];
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitone[letter - 'A'];
    size_t pos = 1;
    if (token[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (token[pos] == 'b') {
        --semitone;
        ++pos;
    }
    // Stops a token such as "C#", which has an accidental but no octave.
    if (pos >= token.size()) return false;
    int octave = 0;
    const auto [end, ec] = std::from_chars(token.data() + pos, token.data() + token.size(), octave);
    if (ec != std::errc() || end != token.data() + token.size() || octave < -1 || octave > 9) return false;
    // C4 is (4 + 1) * 12 + 0 = 60 and Bb5 is 72 + 10 = 82. An accidental may cross the octave: B#4
    // is 72, the same as C5.
    midiNote = static_cast<float>((octave + 1) * 12 + semitone);
    return true;
}

Recipe ParseRecipe(std::string_view text, std::string_view file) { return Parser(text, file).Run(); }

}  // namespace synth
