/*
 * Renders a Recipe to a 16-bit stereo clip. Render first measures how long the sounds and their
 * tails last, then RenderVoice adds every pitch of every note, for each of its instruments, to a
 * shared Mixdown of left, right and mono effect sends. The echo and the reverb read their sends
 * and add to left and right, so they have to wait until all voices are in. Folding or trimming the
 * end, setting the level and converting to integers come last, in that order. Noise is seeded from
 * positions in the recipe, so a recipe sounds the same on each render.
 */
#include "presentation/synth/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace synth {
namespace {

// A double, so that divisions by the rate do not truncate.
constexpr double kRate = kSampleRate;
// Pitch, vibrato and filter sweeps are recomputed every this many samples: smooth to the ear,
// and keeps exp2 and the filter design out of the per-sample path.
constexpr int kControlSamples = 32;
// A looping song's tails (releases, echoes, reverb) are folded onto its start; this bounds them.
constexpr double kMaxTailSeconds = 6.0;

// One cycle of a sine, read with linear interpolation. The phase must lie in [0, 1); the extra
// last entry lets v[i + 1] exist for the highest index, 4095.
struct SineTable {
    static constexpr int kSize = 4096;
    std::array<float, kSize + 1> v{};
    SineTable() {
        for (int i = 0; i <= kSize; ++i) v[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSize));
    }
    float operator()(float phase) const {
        const float x = phase * kSize;
        const int i = static_cast<int>(x);
        const float f = x - static_cast<float>(i);
        return v[i] + (v[i + 1] - v[i]) * f;
    }
};
const SineTable& Sine() {
    static const SineTable table;
    return table;
}

// xorshift32: the same noise on every machine and every render.
struct Noise {
    // Xorshift never leaves the state 0, so a zero seed is replaced; from any other state it never
    // reaches 0.
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
    }
};

// Scrambles two numbers into one seed, so that neighbouring notes get unrelated noise. Its
// arguments are not interchangeable, and unsigned overflow simply wraps.
uint32_t Mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85EBCA6Bu ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

// Band-limited step correction: takes the edge harshness out of square and saw waves.
inline float PolyBlep(float t, float dt) {
    // `t` is the phase since the edge and `dt` the phase step per sample. The correction runs from
    // -1 to 0 in the sample after the edge and from 0 to 1 in the sample before it, which fits a
    // rise from -1 to 1; a falling edge subtracts it. The two windows stay apart only while dt is
    // below 0.5.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// A second-order filter. Design replaces the coefficients but leaves z1 and z2 alone, so a sweep
// can retune it in the middle of a note without resetting its memory.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    void Design(FilterKind kind, double cutoff, double q) {
        // Keeps the cutoff below half the sample rate, where sin(w) stays positive and the filter
        // stable.
        cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
        const double w = 2.0 * std::numbers::pi * cutoff / kRate;
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double nb0 = 0, nb1 = 0, nb2 = 0;
        switch (kind) {
            case FilterKind::LowPass: nb0 = (1 - cw) / 2; nb1 = 1 - cw; nb2 = (1 - cw) / 2; break;
            case FilterKind::HighPass: nb0 = (1 + cw) / 2; nb1 = -(1 + cw); nb2 = (1 + cw) / 2; break;
            case FilterKind::BandPass: nb0 = alpha; nb1 = 0; nb2 = -alpha; break;
            case FilterKind::None: nb0 = 1; break;
        }
        // Everything is divided by a0, so Process needs no a0 term. The low-pass then passes a
        // constant input at gain 1.
        const double a0 = 1 + alpha;
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = static_cast<float>(nb2 / a0);
        a1 = static_cast<float>(-2 * cw / a0);
        a2 = static_cast<float>((1 - alpha) / a0);
    }
    // Transposed direct form II.
    float Process(float x) {
        const float y = b0 * x + z1;
        // z1 has to be updated first, since it needs the z2 of the previous sample.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct Mixdown {
    size_t frames = 0;
    // RenderVoice takes an empty send as the sign that the recipe lacks the effect.
    std::vector<float> left, right, echo, reverb;  // the sends only when the recipe has the effect
    Mixdown(size_t n, bool withEcho, bool withReverb)
        : frames(n), left(n), right(n), echo(withEcho ? n : 0), reverb(withReverb ? n : 0) {}
};

// At x = 0.5 it is already down to 0.125, so decays and releases fall fast at first and then ease
// out.
inline float Cubic(float x) {  // 1 -> 0 as x goes 0 -> 1, gently
    const float y = 1.0f - x;
    return y * y * y;
}

// The level of a note over time. The lower limits on the times keep the divisions below away from
// zero and give even an attack or release of 0 a short ramp.
struct Envelope {
    float attack, decay, sustain, release, gate;
    bool hit;  // sustain 0: rings for attack + decay whatever the gate

    Envelope(const Instrument& ins, double gateSeconds)
        : attack(std::max(ins.attack, 0.001f)),
          decay(std::max(ins.decay, 0.001f)),
          sustain(ins.sustain),
          release(std::max(ins.release, 0.003f)),
          gate(static_cast<float>(gateSeconds)),
          hit(ins.sustain <= 0.0f) {}

    float Length() const { return hit ? attack + decay : gate + release; }
    // With attack 0.005, decay 0.1 and sustain 0.7, the level at 0.055 s is halfway through the
    // decay: 0.7 + 0.3 * 0.125 = 0.7375.
    float Held(float t) const {
        if (t < attack) return t / attack;
        const float x = (t - attack) / decay;
        return x >= 1.0f ? sustain : sustain + (1.0f - sustain) * Cubic(x);
    }
    float At(float t) const {
        if (hit) return t < attack + decay ? Held(t) : 0.0f;
        if (t < gate) return Held(t);
        const float x = (t - gate) / release;
        // The release starts from the level reached at the gate, not from sustain. A note let go
        // halfway through its attack fades from 0.5, without a jump.
        return x >= 1.0f ? 0.0f : Held(gate) * Cubic(x);
    }
};

// The longest an instrument's note rings on after its gate: the envelope's own minimums included.
double InstrumentTail(const Instrument& ins) {
    // The sum covers both kinds of note: a hit can ring for attack + decay past a very short gate,
    // a held one for its release.
    const Envelope e(ins, 0);
    return e.attack + e.decay + e.release;
}

double EffectsTail(const Recipe& r) {
    double tail = 0;
    if (r.echoSeconds > 0) {
        // Counts the repeats until the echo falls to 0.002 of its level. Feedback 0.5 gives
        // ceil(8.97) = 9, so a 0.3 s echo gets a tail of 0.3 * 10 = 3 s. Tiny feedback counts as
        // one repeat, which also avoids log(0). Feedback must stay below 1; the parser stops at
        // 0.9.
        const double repeats = r.echoFeedback > 0.01 ? std::ceil(std::log(0.002) / std::log(r.echoFeedback)) : 1.0;
        tail = std::max(tail, r.echoSeconds * (repeats + 1));
    }
    // The effects run side by side, so the longer tail counts, not the sum. A room of 0.5 asks for
    // 1.9 s.
    if (r.reverbRoom > 0) tail = std::max(tail, 0.4 + 3.0 * r.reverbRoom);
    return std::min(tail, kMaxTailSeconds);
}

// Adds one pitch of one instrument to the mix. Slow changes are worked out once per block of
// kControlSamples; the oscillators, filter and envelope then run for each sample.
void RenderVoice(const Instrument& ins, float pitch, const NoteEvent& note, uint32_t seed, Mixdown& mix) {
    const Envelope env(ins, note.gateSeconds);
    const size_t start = static_cast<size_t>(std::llround(note.startSeconds * kRate));
    // Must come before the subtraction below, which would wrap around in size_t. Cutting `length`
    // to what remains keeps the writes inside the buffers.
    if (start >= mix.frames) return;
    const size_t length = std::min(static_cast<size_t>(std::ceil(env.Length() * kRate)), mix.frames - start);

    const float gain = note.velocity * ins.volume;
    // Constant-power pan, scaled so the centre keeps the full level on both sides.
    auto panGains = [gain](float pan, float& left, float& right) {
        // Pan 0 gives an angle of 45 degrees and a factor of 1 on both sides; pan -1 gives 1.414
        // on the left and 0 on the right.
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        left = gain * static_cast<float>(std::cos(angle)) * std::numbers::sqrt2_v<float>;
        right = gain * static_cast<float>(std::sin(angle)) * std::numbers::sqrt2_v<float>;
    };
    float gainL = 0, gainR = 0;
    panGains(ins.pan, gainL, gainR);
    // With no send buffer the level is forced to 0, so the sample loop never indexes the empty
    // vector.
    const float sendEcho = mix.echo.empty() ? 0.0f : ins.echoSend * gain;
    const float sendReverb = mix.reverb.empty() ? 0.0f : ins.reverbSend * gain;

    const bool white = ins.wave == Wave::Noise && pitch >= kWhiteNoise;
    const int voices = ins.wave == Wave::Noise ? 1 : ins.unison;
    // Voices with unrelated phases add up in power, so four of them are scaled by 0.5 rather than
    // 0.25.
    const float voiceGain = 1.0f / std::sqrt(static_cast<float>(voices));
    // Eight slots match the parser's upper limit for unison.
    std::array<float, 8> phase{}, dt{};
    Noise noise(seed);
    // Unison voices start at random phases so they do not begin as one loud, aligned wave. Next
    // can return exactly 1, so the 0.999 keeps the phase below 1. The same generator later feeds
    // the noise, so an extra draw here changes the sound.
    for (int v = 0; v < voices; ++v) phase[v] = voices > 1 ? (noise.Next() + 1.0f) * 0.5f * 0.999f : 0.0f;
    float held = noise.Next();

    Biquad filter;
    const bool filtered = ins.filter != FilterKind::None;
    const bool sweeping = filtered && ins.sweepToHz > 0;
    if (filtered) filter.Design(ins.filter, ins.cutoffHz, ins.resonance);

    const SineTable& sine = Sine();
    std::array<float, kControlSamples> block{};
    for (size_t b0 = 0; b0 < length; b0 += kControlSamples) {
        const int n = static_cast<int>(std::min<size_t>(kControlSamples, length - b0));
        const float t = static_cast<float>(b0 / kRate);
        // Control rate: pitch, filter and the envelope's ends for this block.
        float m = pitch;
        // From -12 to 0 over 0.1 s, the pitch is 6 semitones low at 0.05 s. After the slide it
        // stays at slideTo.
        if (ins.slideSeconds > 0) {
            const float x = std::min(t / ins.slideSeconds, 1.0f);
            m += ins.slideFrom + (ins.slideTo - ins.slideFrom) * x;
        }
        if (ins.vibratoDepth > 0 && t > ins.vibratoDelay) {
            const float ramp = std::min((t - ins.vibratoDelay) / 0.15f, 1.0f);  // eases in
            const float ph = std::fmod((t - ins.vibratoDelay) * ins.vibratoHz, 1.0f);
            m += ins.vibratoDepth * ramp * sine(ph);
        }
        if (!ins.arpeggio.empty()) {
            // At 10 steps a second with three offsets, t = 0.25 gives 2 % 3, the third offset; the
            // figure then starts over.
            const size_t k = static_cast<size_t>(t * ins.arpeggioHz) % ins.arpeggio.size();
            m += ins.arpeggio[k];
        }
        for (int v = 0; v < voices; ++v) {
            // Spreads the voices evenly around the pitch: three voices over 20 cents sit at -0.1,
            // 0 and +0.1 semitones.
            const float spread = voices > 1 ? (static_cast<float>(v) / (voices - 1) - 0.5f) * ins.unisonCents / 100.0f : 0.0f;
            const double hz = 440.0 * std::exp2((m + spread - 69.0f) / 12.0);
            // Below 0.5 a phase wraps with a single subtraction, and the two PolyBlep windows do
            // not overlap.
            dt[v] = static_cast<float>(std::min(hz / kRate, 0.49));
        }
        // Once the sweep is over the filter keeps its last design. The extra millisecond lets a
        // block that starts just past the end still set the final cutoff.
        if (sweeping && t <= ins.sweepSeconds + 0.001f) {
            const float x = std::min(t / ins.sweepSeconds, 1.0f);
            // Moves by equal ratios, as pitch is heard: a sweep from 400 to 1600 Hz passes 800 Hz
            // halfway.
            filter.Design(ins.filter, ins.cutoffHz * std::pow(ins.sweepToHz / ins.cutoffHz, x), ins.resonance);
        }
        if (ins.panSeconds > 0) {
            const float x = std::min(t / ins.panSeconds, 1.0f);
            panGains(ins.pan + (ins.panTo - ins.pan) * x, gainL, gainR);
        }
        const float envStart = env.At(t);
        // The envelope is a straight line within a block and ends where the next block begins, so
        // the level has no steps at block borders.
        const float envStep = (env.At(static_cast<float>((b0 + n) / kRate)) - envStart) / static_cast<float>(n);

        // Audio rate: one oscillator at a time over the block.
        block.fill(0.0f);
        for (int v = 0; v < voices; ++v) {
            float p = phase[v];
            const float d = dt[v];
            switch (ins.wave) {
                case Wave::Sine:
                    for (int j = 0; j < n; ++j) {
                        block[j] += sine(p);
                        p += d;
                        if (p >= 1.0f) p -= 1.0f;
                    }
                    break;
                case Wave::Triangle:
                    for (int j = 0; j < n; ++j) {
                        block[j] += 1.0f - 4.0f * std::fabs(p - 0.5f);
                        p += d;
                        if (p >= 1.0f) p -= 1.0f;
                    }
                    break;
                case Wave::Saw:
                    for (int j = 0; j < n; ++j) {
                        block[j] += 2.0f * p - 1.0f - PolyBlep(p, d);
                        p += d;
                        if (p >= 1.0f) p -= 1.0f;
                    }
                    break;
                case Wave::Square: {
                    const float pw = ins.pulseWidth;
                    // A narrow pulse sits off centre (its mean is 2 pw - 1); centring it keeps
                    // notes from thumping in and out.
                    const float centre = 1.0f - 2.0f * pw;
                    for (int j = 0; j < n; ++j) {
                        // The phase since the falling edge, which lies at pw: with pw 0.25, p =
                        // 0.25 gives q = 0. The rising edge at 0 adds its correction and this one
                        // subtracts it.
                        float q = p + 1.0f - pw;
                        if (q >= 1.0f) q -= 1.0f;
                        block[j] += (p < pw ? 1.0f : -1.0f) + centre + PolyBlep(p, d) - PolyBlep(q, d);
                        p += d;
                        if (p >= 1.0f) p -= 1.0f;
                    }
                    break;
                }
                case Wave::Noise:
                    for (int j = 0; j < n; ++j) {
                        // White noise draws a new value for each sample. Pitched noise holds its
                        // value for one cycle of `p`, so a lower pitch gives a coarser, darker
                        // noise.
                        if (white) held = noise.Next();
                        block[j] += held;
                        p += d;
                        if (p >= 1.0f) {
                            p -= 1.0f;
                            if (!white) held = noise.Next();
                        }
                    }
                    break;
            }
            // Carried into the next block, or the wave would jump at each border.
            phase[v] = p;
        }

        float e = envStart;
        for (int j = 0; j < n; ++j) {
            float s = block[j] * voiceGain;
            // Blends rather than adds: 0.25 leaves three quarters of the tone, and 1 leaves noise
            // alone.
            if (ins.noiseMix > 0) s += (noise.Next() - s) * ins.noiseMix;
            if (filtered) s = filter.Process(s);
            // The envelope comes after the filter, so a resonant filter cannot ring on past the
            // end of the note.
            s *= e;
            e += envStep;
            const size_t at = start + b0 + static_cast<size_t>(j);
            mix.left[at] += s * gainL;
            mix.right[at] += s * gainR;
            if (sendEcho > 0) mix.echo[at] += s * sendEcho;
            if (sendReverb > 0) mix.reverb[at] += s * sendReverb;
        }
    }
}

// Ping-pong echo with a darkening feedback path: each repeat is softer, duller and on the other side.
void ApplyEcho(const Recipe& r, Mixdown& mix) {
    // The buffers are rings of one delay length; at least one frame is needed for the index to be
    // valid.
    const size_t d = std::max<size_t>(1, static_cast<size_t>(std::llround(r.echoSeconds * kRate)));
    std::vector<float> bufL(d), bufR(d);
    float lpL = 0, lpR = 0;
    const float fb = r.echoFeedback;
    size_t idx = 0;
    for (size_t i = 0; i < mix.frames; ++i) {
        // Read before the slot is overwritten: what comes out here went in d frames ago.
        const float outL = bufL[idx], outR = bufR[idx];
        lpL += 0.45f * (outL - lpL);
        lpR += 0.45f * (outR - lpR);
        const float in = mix.echo[i];
        // The sides swap in the feedback. The first repeat is louder on the left (0.7 against
        // 0.3), the next louder on the right, and the low-pass makes each duller than the last.
        bufL[idx] = 0.7f * in + fb * lpR;
        bufR[idx] = 0.3f * in + fb * lpL;
        if (++idx == d) idx = 0;
        mix.left[i] += outL;
        mix.right[i] += outR;
    }
}

// A small Schroeder reverb: four damped combs into two all-passes per side.
class Reverb {
public:
    // Even a full-size room gives a feedback of 0.98, below the 1 at which the combs would never
    // die away.
    Reverb(float room, float damping) : feedback_(0.7f + 0.28f * room), damp_(damping * 0.4f) {
        static constexpr int kComb[] = {1116, 1277, 1422, 1557};
        static constexpr int kAllpass[] = {556, 341};
        for (int side = 0; side < 2; ++side) {
            // The lengths differ so the combs' echoes do not coincide, and the right side is 23
            // samples longer (1116 against 1139), which makes the two sides differ for the same
            // mono send.
            for (int i = 0; i < 4; ++i) combs_[side][i].buf.assign(kComb[i] + side * 23, 0.0f);
            for (int i = 0; i < 2; ++i) allpasses_[side][i].buf.assign(kAllpass[i] + side * 23, 0.0f);
        }
    }
    void Process(Mixdown& mix) {
        for (int side = 0; side < 2; ++side) {
            float* out = side == 0 ? mix.left.data() : mix.right.data();
            const float* send = mix.reverb.data();
            // One side at a time, four combs interleaved: independent chains the CPU overlaps.
            Comb& c0 = combs_[side][0];
            Comb& c1 = combs_[side][1];
            Comb& c2 = combs_[side][2];
            Comb& c3 = combs_[side][3];
            Allpass& a0 = allpasses_[side][0];
            Allpass& a1 = allpasses_[side][1];
            for (size_t i = 0; i < mix.frames; ++i) {
                // At feedback 0.98 a comb raises a steady input by 1 / (1 - 0.98) = 50, so the
                // send goes in very quietly.
                const float in = send[i] * 0.03f;
                float sum = c0.Step(in, feedback_, damp_) + c1.Step(in, feedback_, damp_) +
                            c2.Step(in, feedback_, damp_) + c3.Step(in, feedback_, damp_);
                sum = a0.Step(sum);
                out[i] += a1.Step(sum);
            }
        }
    }

private:
    struct Comb {
        std::vector<float> buf;
        size_t idx = 0;
        float store = 0;
        float Step(float in, float feedback, float damp) {
            const float y = buf[idx];
            // A low-pass within the loop: the higher `damp` is, the faster the treble dies away
            // with each pass.
            store = y * (1 - damp) + store * damp;
            buf[idx] = in + store * feedback;
            if (++idx == buf.size()) idx = 0;
            return y;
        }
    };
    struct Allpass {
        std::vector<float> buf;
        size_t idx = 0;
        // Feeds half of the delayed value back and subtracts the input from the output, which
        // smears the combs' distinct echoes into a denser tail.
        float Step(float in) {
            const float b = buf[idx];
            buf[idx] = in + b * 0.5f;
            if (++idx == buf.size()) idx = 0;
            return b - in;
        }
    };
    float feedback_, damp_;
    std::array<std::array<Comb, 4>, 2> combs_;
    std::array<std::array<Allpass, 2>, 2> allpasses_;
};

}  // namespace

// Expects a recipe as ParseRecipe leaves it: instrument indices in range and, for a loop, at least
// one bar, because folding takes a remainder by the loop length.
platform::AudioClip Render(const Recipe& recipe) {
    double soundEnd = 0;
    double longestTail = 0;
    for (const NoteEvent& note : recipe.notes) {
        for (int index : note.instruments) {
            const Instrument& ins = recipe.instruments[index];
            const Envelope env(ins, note.gateSeconds);
            soundEnd = std::max(soundEnd, note.startSeconds + env.Length());
            longestTail = std::max(longestTail, InstrumentTail(ins));
        }
    }
    const double effectsTail = EffectsTail(recipe);

    size_t keepFrames = 0;    // what the clip holds in the end
    size_t renderFrames = 0;  // what is rendered, tails included
    if (recipe.loop) {
        keepFrames = static_cast<size_t>(std::llround(recipe.BarsSeconds() * kRate));
        // The tails are rendered past the loop's end so they can be folded back. The sum assumes
        // the worst case, the longest note ending right at the loop point.
        const double tail = std::min(longestTail + effectsTail, kMaxTailSeconds);
        renderFrames = keepFrames + static_cast<size_t>(std::ceil(tail * kRate));
    } else if (recipe.lengthSeconds > 0) {
        // A set length cuts off whatever still sounds then; the fade below softens the cut. The
        // trim may still make the clip shorter.
        keepFrames = renderFrames = static_cast<size_t>(std::llround(recipe.lengthSeconds * kRate));
    } else {
        const double end = std::max(soundEnd, recipe.bars > 0 ? recipe.BarsSeconds() : 0.0) + effectsTail;
        keepFrames = renderFrames = static_cast<size_t>(std::ceil(end * kRate)) + 1;
    }

    Mixdown mix(renderFrames, recipe.echoSeconds > 0, recipe.reverbRoom > 0);
    uint32_t noteIndex = 0;
    for (const NoteEvent& note : recipe.notes) {
        ++noteIndex;
        for (int index : note.instruments) {
            const Instrument& ins = recipe.instruments[index];
            for (size_t p = 0; p < note.pitches.size(); ++p) {
                // Mixes in the note, the instrument and the pitch, so stacked voices get different
                // noise. Inserting a note shifts the seeds of all later ones.
                const uint32_t seed = Mix(Mix(noteIndex, static_cast<uint32_t>(index)), static_cast<uint32_t>(p));
                RenderVoice(ins, note.pitches[p], note, seed, mix);
            }
        }
    }
    if (recipe.echoSeconds > 0) ApplyEcho(recipe, mix);
    if (recipe.reverbRoom > 0) Reverb(recipe.reverbRoom, recipe.reverbDamping).Process(mix);

    if (recipe.loop) {
        // What rings past the loop's end is heard at its start on every repeat.
        for (size_t i = keepFrames; i < renderFrames; ++i) {
            // The remainder lets a tail longer than the loop go round several times: with 1000
            // frames kept, frame 2300 lands on 300.
            const size_t to = (i - keepFrames) % keepFrames;
            mix.left[to] += mix.left[i];
            mix.right[to] += mix.right[i];
        }
    } else {
        // Trim the inaudible end, then fade the last few milliseconds so a cut never clicks.
        constexpr float kSilent = 1.0f / 32768.0f;
        // Compares with about one step of 16-bit output after the master volume. At least one
        // frame is left, even for a silent recipe.
        while (keepFrames > 1 && std::fabs(mix.left[keepFrames - 1]) * recipe.volume < kSilent &&
               std::fabs(mix.right[keepFrames - 1]) * recipe.volume < kSilent) {
            --keepFrames;
        }
        const size_t fade = std::min<size_t>(keepFrames, static_cast<size_t>(0.004 * kRate));
        for (size_t k = 0; k < fade; ++k) {
            // k counts back from the end, so the last frame becomes exactly 0.
            const float g = static_cast<float>(k) / static_cast<float>(fade);
            mix.left[keepFrames - 1 - k] *= g;
            mix.right[keepFrames - 1 - k] *= g;
        }
    }

    // Measured only now, because folded tails can raise the peak and trimmed frames should not
    // count.
    float peak = 0;
    for (size_t i = 0; i < keepFrames; ++i) peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    // Never clip: a mix that is too hot is first brought down to just under full scale, then the
    // master volume applies (so "volume 0.5" halves even a hot mix), and the ceiling holds again.
    constexpr float kCeiling = 0.97f;
    float gain = peak > kCeiling ? kCeiling / peak : 1.0f;
    gain *= recipe.volume;
    // A peak of 0.5 at volume 4 would reach 2.0, so the gain drops from 4 to 1.94 and the peak
    // lands on 0.97. A silent mix never gets here, so there is no division by zero.
    if (peak * gain > kCeiling) gain = kCeiling / peak;

    platform::AudioClip clip;
    clip.sampleRate = kSampleRate;
    clip.channels = 2;
    clip.samples.resize(keepFrames * 2);
    for (size_t i = 0; i < keepFrames; ++i) {
        // Left and right samples alternate. The clamp keeps the product within the range of
        // int16_t.
        clip.samples[2 * i] = static_cast<int16_t>(std::lrint(std::clamp(mix.left[i] * gain, -1.0f, 1.0f) * 32767.0f));
        clip.samples[2 * i + 1] = static_cast<int16_t>(std::lrint(std::clamp(mix.right[i] * gain, -1.0f, 1.0f) * 32767.0f));
    }
    return clip;
}

// A RecipeError from the parser passes straight through to the caller. Render leaves the name
// empty, so it is set here.
platform::AudioClip RenderText(std::string_view text, std::string_view file) {
    platform::AudioClip clip = Render(ParseRecipe(text, file));
    clip.name = std::string(file);
    return clip;
}

}  // namespace synth
