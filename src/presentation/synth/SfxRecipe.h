#pragma once
// A sound recipe: the parsed form of a `.sfx` text file (the format is described in
// resources/SFX/README.md). The synthesiser (Synth.h) renders it to PCM.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

// A recipe that breaks the format; what() is "file:line: reason".
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class FilterKind { None, LowPass, HighPass, BandPass };

struct Instrument {
    std::string name;
    int line = 0;  // where it was declared

    Wave wave = Wave::Sine;
    float pulseWidth = 0.5f;  // square only: share of the cycle spent high, (0, 1)
    float noiseMix = 0.0f;    // white noise added to the oscillator, 0..1

    // Envelope, seconds and a level. With sustain 0 a note is a hit: it rings for attack + decay
    // whatever its length in the pattern.
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.1f;

    // Pitch movement, in semitones from the note.
    float slideFrom = 0.0f, slideTo = 0.0f, slideSeconds = 0.0f;
    float vibratoHz = 0.0f, vibratoDepth = 0.0f, vibratoDelay = 0.0f;
    std::vector<float> arpeggio;  // semitone offsets cycled at arpeggioHz
    float arpeggioHz = 0.0f;
    int unison = 1;               // oscillators per note, spread over unisonCents
    float unisonCents = 0.0f;

    FilterKind filter = FilterKind::None;
    float cutoffHz = 1000.0f;
    float resonance = 0.707f;    // filter Q
    float sweepToHz = 0.0f;      // 0 = fixed cutoff; else the cutoff glides here over sweepSeconds
    float sweepSeconds = 0.0f;

    float volume = 1.0f;
    float pan = 0.0f;            // -1 left .. 1 right
    float panTo = 0.0f;          // with panSeconds > 0: each note moves from pan to panTo
    float panSeconds = 0.0f;
    float echoSend = 0.0f;       // share sent to the recipe's echo, 0..1
    float reverbSend = 0.0f;     // share sent to the recipe's reverb, 0..1
    float defaultNote = 69.0f;   // the pitch of an `x` step, as a MIDI note (69 = A4 = 440 Hz)
    bool whiteByDefault = true;  // noise: an `x` step is white noise unless `note` was given
};

// One sounding note: every instrument in `instruments` plays every pitch.
struct NoteEvent {
    double startSeconds = 0.0;
    double gateSeconds = 0.0;       // how long the note is held before its release
    std::vector<float> pitches;     // MIDI notes; fractional allowed; kWhiteNoise for white noise
    float velocity = 0.8f;          // 0..1
    std::vector<int> instruments;   // indices into Recipe::instruments
};
constexpr float kWhiteNoise = 1000.0f;

struct Recipe {
    std::string file;  // name used in messages

    float tempo = 120.0f;    // beats per minute
    int beatsPerBar = 4;
    int stepsPerBeat = 4;    // pattern steps per beat (4 = sixteenth notes)
    int bars = 0;            // song length; 0 = as long as its sounds
    bool loop = false;       // the clip is a seamless loop of `bars` bars
    float lengthSeconds = 0; // effects: fixed length; 0 = until the last sound has died away
    float volume = 1.0f;     // master gain

    float echoSeconds = 0.0f;   // 0 = no echo
    float echoFeedback = 0.0f;
    float reverbRoom = 0.0f;    // 0 = no reverb, else 0..1 room size
    float reverbDamping = 0.5f;

    std::vector<Instrument> instruments;
    std::vector<NoteEvent> notes;  // in no particular order

    double StepSeconds() const { return 60.0 / tempo / stepsPerBeat; }
    int StepsPerBar() const { return beatsPerBar * stepsPerBeat; }
    // The loop length of a song: whole bars.
    double BarsSeconds() const { return bars * StepsPerBar() * StepSeconds(); }
};

// Limits on one recipe, far above the shipped ones (the largest is 5 KB with 8 instruments and about 600
// notes); with the ten-minute song limit they keep a broken or hostile recipe from costing minutes of work.
inline constexpr size_t kMaxRecipeBytes = 256 * 1024;
inline constexpr size_t kMaxRecipeInstruments = 32;
inline constexpr size_t kMaxRecipeTracks = 32;
inline constexpr size_t kMaxRecipeNotes = 50000;

// Parses recipe text; `file` names it in errors. Throws RecipeError.
Recipe ParseRecipe(std::string_view text, std::string_view file);

// A pitch token ("C4", "F#5", "Bb2", "440hz") as a MIDI note; false when it is none.
bool ParsePitch(std::string_view token, float& midiNote);

}  // namespace synth
