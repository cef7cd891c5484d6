/*
 * Checks the text recipes that describe sounds, from parsing to rendered samples. The first half
 * feeds small recipes written in place to the parser and the renderer, and looks at error texts,
 * note events, loudness, length, looping and panning. The second half collects sound names from
 * the shipped tables and the manager's effect channels, renders the matching files and holds them
 * to limits on length and loudness. The measuring helpers expect interleaved stereo, and frame
 * numbers are based on 44100 frames a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/Files.h"
#include "presentation/SoundManager.h"
#include "presentation/synth/SfxRecipe.h"
#include "presentation/synth/Synth.h"

using synth::ParseRecipe;
using synth::Recipe;
using synth::RecipeError;

namespace {

// An accepted recipe gives an empty string, which matches no expected message, so a missing error
// fails its case too.
std::string ErrorOf(const std::string& text) {
    try {
        ParseRecipe(text, "t.sfx");
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

// The result is a fraction of full scale: a sample of -32768 gives exactly 1.
double Peak(const platform::AudioClip& clip) {
    int peak = 0;
    for (int16_t s : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak / 32768.0;
}

double Rms(const platform::AudioClip& clip, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
    // Clamp before doubling: the default SIZE_MAX stands for the end of the clip and would
    // overflow as a sample index. Frames become sample indices by a factor of 2, so both sides
    // count; an empty range gives 0.
    toFrame = std::min(toFrame, clip.Frames());
    double sum = 0;
    for (size_t i = fromFrame * 2; i < toFrame * 2; ++i) sum += (clip.samples[i] / 32768.0) * (clip.samples[i] / 32768.0);
    return toFrame > fromFrame ? std::sqrt(sum / ((toFrame - fromFrame) * 2)) : 0.0;
}

const char* kTone = "instrument a\n  wave square 0.25\n  env 0.01 0.05 0.6 0.05\n";

}  // namespace

std::string Instruments(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "instrument i" + std::to_string(i) + "\n";
    return text;
}
std::string Steps(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "C4 ";
    return text;
}
std::string Tracks(int count, const std::string& plays) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "track " + plays + "\n";
    return text;
}

TEST(SoundRecipe, ParseErrorsNameFileLineAndReason) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"tempo 120\ntempoo 3\n", "t.sfx:2: unknown keyword \"tempoo\""},
        {"tempo fast\n", "t.sfx:1: tempo: \"fast\" is not a number"},
        {"tempo 1000\n", "t.sfx:1: tempo: 1000 is outside"},
        {"bars 2.5\n", "t.sfx:1: bars: \"2.5\" is not a whole number"},
        {"  wave sine\n", "t.sfx:1: an indented line belongs under"},
        {"instrument a\n  wave sine 0.3\n", "t.sfx:2: only a square wave takes a pulse width"},
        {"instrument a\n  wave organ\n", "t.sfx:2: unknown wave \"organ\""},
        {"instrument a\n  env 0.1 0.1 2 0.1\n", "t.sfx:2: sustain: 2 is outside"},
        {"instrument a\n  env 0.1 0.1\n", "t.sfx:2: expected \"env ATTACK DECAY SUSTAIN RELEASE\""},
        {"instrument a\ninstrument a\n", "t.sfx:2: instrument \"a\" is declared twice"},
        {"instrument a\n  sweep 400 0.2\nhit a C4 0 0.1\n", "t.sfx:2: a sweep needs a filter"},
        {"instrument a\n  highpass 400\n  lowpass 4000\n", "t.sfx:3: an instrument has one filter"},
        {"instrument a\n  pan -1 1\n", "t.sfx:2: expected \"pan POSITION [TO-POSITION SECONDS]\""},
        {"instrument a\n  echo 0.5\nhit a C4 0 0.1\n", "t.sfx:2: an instrument sends to the echo"},
        {"hit b C4 0 0.1\n", "t.sfx:1: no instrument \"b\" is declared above"},
        {std::string(kTone) + "hit a H4 0 0.1\n", "t.sfx:4: \"H4\" is not a step"},
        {std::string(kTone) + "pattern p\n  C4 - . Q\ntrack a p\n", "t.sfx:5: \"Q\" is not a step"},
        {std::string(kTone) + "track a nowhere\n", "t.sfx:4: no pattern \"nowhere\" is declared"},
        {std::string(kTone) + "bars 1\npattern p\n  C4 - - - . . . . C4 - - -\ntrack a p\n",
         "t.sfx:7: the track is 12 steps (0.75 bars) long; the song is 1 bars = 16 steps"},
        {std::string(kTone) + "loop\npattern p\n  C4 - - - . . . . C4 - - - . . . .\ntrack a p\n",
         "t.sfx:4: a loop needs its length"},
        {std::string(kTone) + "pattern rest\n", "t.sfx:4: \"rest\" is the built-in silent bar"},
        {"# nothing but a comment\ntempo 100\n", "t.sfx:1: the recipe plays nothing"},
        {std::string(synth::kMaxRecipeBytes + 1, '#'), "t.sfx:1: the recipe is 262145 bytes; a recipe may hold at most 262144"},
        {Instruments(33), "t.sfx:33: more than 32 instruments"},
        {std::string(kTone) + "tempo 300\npattern p\n  " + Steps(64) + "\n" + Tracks(6, "a p*180"),
         "t.sfx:11: more than 50000 notes"},
        {std::string(kTone) + Tracks(33, "a rest"), "t.sfx:36: more than 32 tracks"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_EQ(0u, error.find(c.expected)) << "recipe:\n" << c.text << "gave: " << error;
    }
}

// Pitches are MIDI numbers, 12 to an octave with C4 at 60, so F#3 is 48 + 6 = 54. A frequency
// converts as 69 + 12 * log2(f / 440), which makes 880 Hz 81. Note letters are upper case and need
// an octave, while the hz suffix takes either case.
TEST(SoundRecipe, Pitches) {
    const std::vector<std::pair<std::string, float>> good = {
        {"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb2", 46}, {"C-1", 0}, {"B8", 119}, {"440hz", 69}, {"880Hz", 81},
    };
    for (const auto& [token, midi] : good) {
        // Starts at -1 because C-1 is 0: a parser that left the output untouched would otherwise
        // pass that case.
        float got = -1;
        ASSERT_TRUE(synth::ParsePitch(token, got)) << token;
        EXPECT_NEAR(midi, got, 1e-3) << token;
    }
    for (const char* bad : {"H2", "C", "Cb", "x", "c4", "C10", "hz", "0hz", "C#"}) {
        float got = 0;
        EXPECT_FALSE(synth::ParsePitch(bad, got)) << bad;
    }
}

// Pattern p is 16 steps over two lines; the bar sign takes no step. C4 sounds on steps 0 to 2, the
// chord on step 4, and F#4 on steps 6 to 8, across the line break. The sharp in F#4 must not start
// a comment, while the later # does. In q a plain x has velocity 0.8, X has 1 and a colon sets its
// own value. Both tracks must come to the declared 2 bars, hence the repeat and the rest.
TEST(SoundRecipe, StepsHoldsRestsChordsAndRepeats) {
    // 120 bpm, 4 steps a beat: one step is 0.125 s.
    const Recipe r = ParseRecipe(std::string(kTone) +
                                     "instrument d\n  wave noise\n  env 0.001 0.05 0 0\n"
                                     "bars 2\n"
                                     "pattern p\n"
                                     "  C4 - - . | E4+G4:0.5 . F#4! -   # a comment after a sharp\n"
                                     "  - . . . . . . . \n"
                                     "pattern q\n  x . X . x:0.3 . . . x . . . . . . .\n"
                                     "track a p*2\n"
                                     "track d q rest\n",
                                 "t.sfx");
    ASSERT_EQ(2, r.bars);
    std::vector<synth::NoteEvent> a, d;
    // Instruments are numbered in the order they are declared, so 0 is a; the other notes belong
    // to d.
    for (const auto& n : r.notes) (n.instruments.front() == 0 ? a : d).push_back(n);
    ASSERT_EQ(6u, a.size());
    EXPECT_DOUBLE_EQ(0.0, a[0].startSeconds);
    EXPECT_DOUBLE_EQ(3 * 0.125, a[0].gateSeconds);  // C4 and two holds, released by '.'
    EXPECT_EQ((std::vector<float>{64, 67}), a[1].pitches);
    EXPECT_FLOAT_EQ(0.5f, a[1].velocity);
    EXPECT_FLOAT_EQ(1.0f, a[2].velocity);
    EXPECT_DOUBLE_EQ(3 * 0.125, a[2].gateSeconds);  // a hold on the next line continues it
    EXPECT_DOUBLE_EQ(2.0, a[3].startSeconds);       // the second repeat starts on bar 2
    ASSERT_EQ(4u, d.size());                        // the rest bar adds none
    EXPECT_EQ(synth::kWhiteNoise, d[0].pitches.front());
    EXPECT_FLOAT_EQ(0.8f, d[0].velocity);
    EXPECT_FLOAT_EQ(1.0f, d[1].velocity);
    EXPECT_FLOAT_EQ(0.3f, d[2].velocity);
}

// Equal samples require the noise to repeat exactly from one render to the next. The indented
// reverb and echo lines set how much an instrument sends, the unindented ones set up the effect,
// and either may come first. The last note is released at 0.15 s, so a clip longer than 0.3 s must
// contain tails.
TEST(SoundRecipe, RenderingIsDeterministicAndAudible) {
    const std::string text = std::string(kTone) +
                             "instrument n\n  wave noise\n  env 0.001 0.2 0 0\n  lowpass 3000\n  reverb 0.4\n"
                             "reverb 0.5\necho 0.1 0.4\n"
                             "instrument e\n  wave saw\n  unison 3 12\n  echo 0.5\n"
                             "hit a+e C5 0 0.1\nhit n x 0.05 0.1\n";
    const platform::AudioClip first = synth::RenderText(text, "t.sfx");
    const platform::AudioClip second = synth::RenderText(text, "t.sfx");
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(44100, first.sampleRate);
    EXPECT_EQ(2, first.channels);
    EXPECT_GT(Rms(first), 0.01);
    // The effect lasts past its notes (echo and reverb tails) but ends once they have died away.
    EXPECT_GT(first.Seconds(), 0.3);
    EXPECT_LT(first.Seconds(), 3.0);
    EXPECT_EQ(0, first.samples.back());
}

// Six hits of a three-note chord put 18 square waves on top of each other with both volumes at 4.
// The peak must stay under 0.971 yet above 0.9, so the sound is held at a ceiling and not merely
// turned down. The quiet tone must halve exactly with the volume, so the ceiling may not colour
// it.
TEST(SoundRecipe, NeverClipsAndVolumeScales) {
    std::string hot = "volume 4\ninstrument a\n  wave square\n  env 0.001 0.1 1 0.1\n  volume 4\n";
    for (int i = 0; i < 6; ++i) hot += "hit a C3+E3+G3 0 0.5\n";
    const platform::AudioClip loud = synth::RenderText(hot, "t.sfx");
    EXPECT_LE(Peak(loud), 0.971);
    EXPECT_GT(Peak(loud), 0.9);

    const std::string quiet = std::string(kTone) + "hit a C4 0 0.3\n";
    const double full = Peak(synth::RenderText(quiet, "t.sfx"));
    const double half = Peak(synth::RenderText("volume 0.5\n" + quiet, "t.sfx"));
    EXPECT_NEAR(full / 2, half, 0.002);
}

// Rounding each bar by itself would give 2 * 82688 = 165376 frames, one too many, so the length
// must be rounded once for the whole loop. C5 begins on the last step, about 0.12 s before the
// end, and most of its 1.5 s release has to be added to the start.
TEST(SoundRecipe, LoopsAreWholeBarsAndFoldTheirTails) {
    // 128 bpm: a bar is 1.875 s, 82687.5 frames; 2 bars are exactly 165375 frames.
    const std::string text = "tempo 128\nbars 2\nloop\n"
                             "instrument a\n  wave sine\n  env 0.005 0.1 0.8 1.5\n"
                             "pattern p\n  . . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . C5\n"
                             "track a p\n";
    const platform::AudioClip clip = synth::RenderText(text, "t.sfx");
    EXPECT_EQ(165375u, clip.Frames());
    // Nothing starts in the first bar, yet the last note's long release rings there: on every repeat
    // it would, so the loop point joins without a cut.
    EXPECT_GT(Rms(clip, 0, 4410), 0.01);
    // The left sample of the last frame, next to the left sample of the first. The wave is still
    // moving there, so a small step is allowed.
    const int lastLeft = clip.samples[clip.samples.size() - 2];
    EXPECT_LT(std::abs(lastLeft - clip.samples[0]), 2000);
}

TEST(SoundRecipe, PanPlacesAndMovesANote) {
    auto sides = [](const platform::AudioClip& clip, size_t from, size_t to) {
        double left = 0, right = 0;
        for (size_t i = from; i < to; ++i) {
            left += std::abs(clip.samples[2 * i]);
            right += std::abs(clip.samples[2 * i + 1]);
        }
        return std::pair(left, right);
    };
    const std::string tone = "instrument a\n  wave sine\n  env 0.01 0.1 1 0.05\n";
    const auto centre = synth::RenderText(tone + "hit a A4 0 0.5\n", "t.sfx");
    const auto [cl, cr] = sides(centre, 0, 22050);
    EXPECT_NEAR(1.0, cl / cr, 1e-3);
    // The appended line is indented and so still belongs to instrument a. The first window, 0.01
    // to 0.1 s, skips the attack while the note is far left; the second, 0.4 to 0.5 s, ends before
    // the release with the note far right.
    const auto moving = synth::RenderText(tone + "  pan -1 1 0.5\nhit a A4 0 0.5\n", "t.sfx");
    const auto [startL, startR] = sides(moving, 441, 4410);
    const auto [endL, endR] = sides(moving, 17640, 22050);
    // Multiplied instead of divided, because a fully panned note can leave the other side at zero.
    EXPECT_GT(startL, 5 * startR);
    EXPECT_GT(endR, 5 * endL);
}

TEST(SoundRecipe, FixedLengthEffects) {
    const platform::AudioClip clip = synth::RenderText(std::string(kTone) + "length 0.25\nhit a C4 0 1.0\n", "t.sfx");
    // 0.25 s * 44100 = 11025 frames, although the note is held for a whole second.
    EXPECT_EQ(11025u, clip.Frames());
    EXPECT_EQ(0, clip.samples.back());  // faded, not cut
}

// --- the shipped sounds -------------------------------------------------------------------------

namespace {

std::filesystem::path ResourcesDir() { return SV_SOURCE_RESOURCES; }

// The values of the named columns in a shipped table (plain CSV: these columns hold no commas).
std::set<std::string> Column(const std::string& table, const std::vector<std::string>& names) {
    std::ifstream in(ResourcesDir() / (table + ".csv"));
    std::set<std::string> values;
    std::string line;
    // A table that cannot be read gives an empty set, as does an unknown column, so callers check
    // the size before trusting a loop over the names.
    if (!std::getline(in, line)) return values;
    auto split = [](const std::string& s) {
        std::vector<std::string> cells;
        std::stringstream ss(s);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(cell);
        // getline drops an empty last cell: "a,b," would give two cells where the header counts
        // three.
        if (!s.empty() && s.back() == ',') cells.emplace_back();
        return cells;
    };
    const auto header = split(line);
    std::vector<size_t> wanted;
    for (size_t i = 0; i < header.size(); ++i) {
        for (const auto& n : names) {
            // The header keeps its carriage return in a table with Windows line ends, so the last
            // column must match with it as well. Data rows have it removed before the split.
            if (header[i] == n || header[i] == n + "\r") wanted.push_back(i);
        }
    }
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto cells = split(line);
        for (size_t i : wanted) {
            if (i < cells.size() && !cells[i].empty()) values.insert(cells[i]);
        }
    }
    return values;
}

platform::AudioClip RenderFile(const std::filesystem::path& file) {
    // The path goes along as the recipe's name, so a parse error tells which shipped file is
    // wrong.
    return synth::RenderText(ReadFile(file), file.string());
}

}  // namespace

TEST(ShippedSounds, EveryEffectNameInTheTablesAndChannelsRenders) {
    std::set<std::string> paths;
    for (const auto& name : Column("StageSpec_Block", {"HitSound", "DestroySound"})) paths.insert("SFX/" + name);
    for (const auto& name : Column("StageSpec_Item", {"CollectSound"})) paths.insert("SFX/" + name);
    for (const auto& name : Column("CustomizeSpec_Plane", {"ShootSound", "StartSound"})) paths.insert("SFX/" + name);
    // Counted before the channel defaults join the set, which could otherwise hide tables that
    // gave nothing.
    ASSERT_GT(paths.size(), 10u) << "the tables name no sounds: is the resources folder right?";
    for (int i = 0; i < SoundManager::eSFX_Size; ++i) {
        paths.insert(SoundManager::DefaultSFXPath(static_cast<SoundManager::eSFX>(i)));
    }
    for (const std::string& path : paths) {
        const auto file = ResourcesDir() / (path + ".sfx");
        ASSERT_TRUE(std::filesystem::exists(file)) << path;
        platform::AudioClip clip;
        // The clip is declared outside because the macro runs its statement in a scope of its own.
        ASSERT_NO_THROW(clip = RenderFile(file)) << path;
        EXPECT_GT(Rms(clip), 0.003) << path << " is silent";
        EXPECT_LT(clip.Seconds(), 5.0) << path;
    }
}

TEST(ShippedSounds, EveryMusicTrackIsAWholeBarLoopWithSound) {
    std::set<std::string> tracks = {"title", "fever"};
    const std::set<std::string> stageTracks = Column("CustomizeSpec_BGM", {"Sound"});
    tracks.insert(stageTracks.begin(), stageTracks.end());
    // With title and fever already in the set, this asks for at least three stage tracks from the
    // table.
    ASSERT_GE(tracks.size(), 5u);
    for (const std::string& name : tracks) {
        const auto file = ResourcesDir() / "BGM" / (name + ".sfx");
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        Recipe recipe;
        ASSERT_NO_THROW(recipe = ParseRecipe(ReadFile(file), file.string())) << name;
        EXPECT_TRUE(recipe.loop) << name;
        const platform::AudioClip clip = synth::Render(recipe);
        // The length is rounded once from the whole song, as in the 128 bpm test above.
        EXPECT_EQ(static_cast<size_t>(std::llround(recipe.BarsSeconds() * 44100)), clip.Frames()) << name;
        EXPECT_GT(clip.Seconds(), 20.0) << name;
        // Sound all the way through: every quarter of the track carries music.
        for (int q = 0; q < 4; ++q) {
            EXPECT_GT(Rms(clip, clip.Frames() * q / 4, clip.Frames() * (q + 1) / 4), 0.02) << name << " quarter " << q;
        }
        // A stage track plays once and then stops: it must end near silence, not with a click.
        if (stageTracks.contains(name)) {
            int tail = 0;
            // 882 samples are 441 stereo frames, the last 10 ms; 330 is about 1% of full scale.
            // Title and fever are exempt unless the table lists them as stage tracks.
            for (size_t i = clip.samples.size() - 882; i < clip.samples.size(); ++i) {
                tail = std::max(tail, std::abs(static_cast<int>(clip.samples[i])));
            }
            EXPECT_LT(tail, 330) << name << " ends loud";
        }
    }
}
