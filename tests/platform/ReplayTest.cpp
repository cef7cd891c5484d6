// The engine's replay: the recorder keeps each frame's input as the frame saw it, the player gives it back
// to a fresh engine, and the reader refuses what is not a replay, naming the line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "platform/Application.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Replay.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Clipboard.h"
#include "platform/TextField.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"

using namespace platform;

namespace {

// A button that moves its object one step right on every click, and the back key moves it up: the state
// hash sees both.
struct Stage {
    GameObject* object = nullptr;
    int clicks = 0;
    // Needs a live engine. Recording and playback must build the same scene, or their state hashes
    // could not agree.
    void Build() {
        object = &Scene::CreateObject("Play");
        object->AddComponent<Sprite>().size = {200, 100};
        Button& button = object->AddComponent<Button>();
        // The handler holds this, so the Stage must stay where it is and exist for as long as the
        // button can be clicked.
        button.onClick = [this] {
            ++clicks;
            object->SetLocalPosition(object->localPosition() + Vec2{1, 0});
        };
    }
};

class BackMover : public Component {
public:
    void Update() override {
        // Moves along y while clicks move along x, so neither can cancel the other in the object's
        // position.
        if (Input::BackKeyDown()) gameObject().SetLocalPosition(gameObject().localPosition() + Vec2{0, 5});
    }
};

// Binary mode keeps line ends as written, which the searches for "\n" rely on. A file that can't
// be opened gives an empty string, and the searches then fail.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ReplayEngine, RecordedInputPlaysBackToTheSameStateAndAChangeIsCaughtAtItsCheck) {
    TempDir dir("sv-replay-");
    const std::string file = dir / "session.replay";
    uint64_t recordedHash = 0;
    int recordedClicks = 0;
    {
        // The inner block ends this engine before the playback engine is built. Scene, Input and
        // Time are reached through static calls, so the two runs are kept apart.
        HeadlessBackend backend;
        Engine engine(backend);
        Stage stage;
        stage.Build();
        stage.object->AddComponent<BackMover>();
        ReplayRecorder recorder(file, {{"seed", "7"}});
        ASSERT_TRUE(recorder.ok());
        engine.SetInputTap(&recorder);
        // Each press takes 40 frames: the finger goes down in frames 1, 41 and 81 and up in 21, 61
        // and 101. A click counts on release, so the loop ends at frame 120 with three clicks.
        for (int press = 0; press < 3; ++press) {
            backend.HoldTouch({0, 0});
            backend.Advance(20);
            backend.ReleaseTouch();
            backend.Advance(20);
        }
        // The program's own finger and back key are recorded as well as the backend's.
        Input::SetSimulatedTouch(true, Screen::LayoutToViewport({10, 0}));
        // Down in frame 121 and up in 122 make the fourth click. The button has moved only to x 3
        // by then and is 200 wide, so the touch at x 10 still hits it.
        backend.Advance(1);
        Input::SetSimulatedTouch(false, Screen::LayoutToViewport({10, 0}));
        backend.Advance(1);
        Input::ClearSimulatedTouch();
        Input::PressSimulatedBackKey();
        backend.Advance(80);
        recordedClicks = stage.clicks;
        // Click count and hash are read while the engine and its scene still exist. Finish stores
        // the frame count, the exit code and this hash, the same three values that CheckEnd is
        // given after playback.
        recordedHash = SceneStateHash();
        std::string error;
        ASSERT_TRUE(recorder.Finish(Time::frameCount(), 0, recordedHash, error)) << error;
    }
    EXPECT_EQ(4, recordedClicks);
    const std::string text = ReadText(file);
    // The leading line break makes sure the frame number is exactly 60 and not the tail of a
    // longer one.
    EXPECT_NE(std::string::npos, text.find("\n60 hash ")) << text;
    EXPECT_NE(std::string::npos, text.find(" back\n")) << text;

    // Plays a replay on a new engine and stage. Returns an empty string when the end agrees and no
    // check on the way failed, otherwise a text saying what differed.
    auto play = [](const ReplayFile& replay, int& clicks) {
        HeadlessBackend backend;
        Engine engine(backend);
        Stage stage;
        stage.Build();
        stage.object->AddComponent<BackMover>();
        ReplayPlayer player(replay, nullptr, nullptr);
        engine.SetInputTap(&player);
        // The backend's own finger counts for nothing in a replay.
        backend.HoldTouch({300, 300});
        // The replay's own frame count is the limit, so playback stops where the recording ended.
        engine.Run(replay.frames);
        clicks = stage.clicks;
        std::string end = player.CheckEnd(Time::frameCount(), engine.exitCode(), SceneStateHash());
        // A failed check along the way replaces the end result, because it tells where the runs
        // parted and not just that they did.
        if (player.diverged()) end = "diverged at frame " + std::to_string(player.divergedAt());
        return end;
    };
    const ReplayParse parsed = ReadReplayFile(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    int clicks = 0;
    EXPECT_EQ("", play(parsed.file, clicks));
    EXPECT_EQ(recordedClicks, clicks);

    // The second press taken out: the click it made is missing from frame 61 on, so the check at 120
    // sees it (the one at 60 still agrees).
    ReplayFile changed = parsed.file;
    // Takes out both the down and the up of the second press. At frame 60 the object is at x 1
    // either way; at frame 120 it is at x 3 in the recording but at x 2 here.
    std::erase_if(changed.events, [](const ReplayEvent& e) { return e.frame == 41 || e.frame == 61; });
    EXPECT_EQ("diverged at frame 120", play(changed, clicks));
}

TEST(ReplayFile, RefusesWhatIsNotAReplayNamingTheLine) {
    const std::string head = "sky-volley-replay 1\nmeta seed 1\n";
    // Pairs an input with the start of the message it must give. Every text breaks one rule, and
    // the line number is part of what is checked.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: empty"},
        {"volley 1\n", "line 1: not a replay file"},
        {"sky-volley-replay 2\n", "line 1: a replay of another version"},
        {head + "1 down 0.5 0.5\n", "line 4: no end record"},
        {head + "1 down 0.5\nend 1 0 0000000000000000\n", "line 3: a bad \"down\" record"},
        {head + "1 down nan 0.5\nend 1 0 0000000000000000\n", "line 3: a bad \"down\" record"},
        {head + "1 down 1e99 0.5\nend 1 0 0000000000000000\n", "line 3: a bad \"down\" record"},
        {head + "1 dt -1\nend 1 0 0000000000000000\n", "line 3: a bad \"dt\" record"},
        {head + "5 up\n4 up\nend 5 0 0000000000000000\n", "line 4: frame 4 comes after frame 5"},
        {head + "0 up\nend 1 0 0000000000000000\n", "line 3: a record must begin with its frame"},
        {head + "99999999999 up\nend 1 0 0000000000000000\n", "line 3: a record must begin with its frame"},
        {head + "1 jump\nend 1 0 0000000000000000\n", "line 3: unknown record \"jump\""},
        {head + "1 hash 12\nend 1 0 0000000000000000\n", "line 3: a bad \"hash\" record"},
        {head + "1 up\nmeta late 1\nend 1 0 0000000000000000\n", "line 4: a meta record after"},
        {head + "9 up\nend 3 0 0000000000000000\n", "line 4: the end record's frame count is before"},
        {head + "end 1 0 0000000000000000\n1 up\n", "line 4: a record after the end record"},
        {head + "1 line " + std::string(5000, 'x') + "\n", "line 3: longer than 4096 bytes"},
        {head + "1 text 6\nend 1 0 0000000000000000\n", "line 3: a bad \"text\" record"},
        {head + "1 text zz\nend 1 0 0000000000000000\n", "line 3: a bad \"text\" record"},
        {head + "1 text c328\nend 1 0 0000000000000000\n", "line 3: a bad \"text\" record"},
        {head + "1 edit 12 0\nend 1 0 0000000000000000\n", "line 3: a bad \"edit\" record"},
        {head + "1 edit 1\nend 1 0 0000000000000000\n", "line 3: a bad \"edit\" record"},
    };
    for (const auto& c : cases) {
        const ReplayParse parsed = ParseReplay(c.text);
        // Only the start is compared, so the rest of a message may change. An input accepted by
        // mistake leaves no matching error and fails too. The printed input is cut to 200
        // characters because one case is over 5000 long.
        EXPECT_TRUE(parsed.error.starts_with(c.error)) << "input:\n" << c.text.substr(0, 200) << "\ngave: " << parsed.error;
    }
    std::string many = "sky-volley-replay 1\n";
    for (size_t i = 0; i <= ReplayFile::kMaxMeta; ++i) many += "meta k" + std::to_string(i) + " v\n";
    EXPECT_TRUE(ParseReplay(many).error.starts_with("line 66: more than 64 meta records")) << ParseReplay(many).error;
}

// Keys and the pointer reach a replay too: a recorded session of steering, pausing and moving the mouse
// plays back the same input, frame by frame.
TEST(ReplayEngine, KeysSteeringAndThePointerPlayBack) {
    TempDir dir("sv-replay-");
    const std::string file = dir / "keys.replay";
    struct Seen {
        std::vector<std::string> frames;
        // Puts what a component sees of the input in one frame into one line. Starting with the
        // frame number makes input that arrives a frame early or late show up as a difference.
        void Note() {
            std::ostringstream line;
            line << Time::frameCount() << ' ' << Input::SteerAxis() << ' ' << Input::PauseKeyDown() << ' '
                 << Input::PointerInside() << ' ' << Input::PointerViewport().x;
            frames.push_back(line.str());
        }
    };
    class Watcher : public Component {
    public:
        // Must be set before the first frame, as Update uses it unchecked. The Seen it points to
        // is declared outside the engine's block and so outlives the component.
        Seen* seen = nullptr;
        void Update() override { seen->Note(); }
    };
    Seen recorded;
    {
        HeadlessBackend backend;
        Engine engine(backend);
        Scene::CreateObject("Watch").AddComponent<Watcher>().seen = &recorded;
        ReplayRecorder recorder(file, {{"seed", "1"}});
        ASSERT_TRUE(recorder.ok());
        engine.SetInputTap(&recorder);
        // The session lasts 14 frames: 5 steering right, 3 after the pause key, 3 with the pointer
        // inside and 3 after it has left.
        backend.HoldKey(Key::Right);
        backend.Advance(5);
        backend.ReleaseKey(Key::Right);
        backend.PressKey(Key::P);
        backend.Advance(3);
        // 0.25 and 0.5 are exact as floats, so the file's text can be searched for without
        // allowing for rounding.
        backend.MovePointer({0.25f, 0.5f});
        backend.Advance(3);
        backend.PointerLeaves();
        backend.Advance(3);
        std::string error;
        ASSERT_TRUE(recorder.Finish(Time::frameCount(), 0, SceneStateHash(), error)) << error;
    }
    const std::string text = ReadText(file);
    // The leading space stands after the frame number, which the test leaves open.
    EXPECT_NE(std::string::npos, text.find(" steer 1\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" pausekey\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" pointer 0.25 0.5\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" pointer out\n")) << text;

    const ReplayParse parsed = ReadReplayFile(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    Seen played;
    {
        HeadlessBackend backend;
        Engine engine(backend);
        Scene::CreateObject("Watch").AddComponent<Watcher>().seen = &played;
        ReplayPlayer player(parsed.file, nullptr, nullptr);
        engine.SetInputTap(&player);
        backend.HoldKey(Key::Left);  // the backend's own keys count for nothing in a replay
        engine.Run(parsed.file.frames);
    }
    // Compares all 14 frames at once. A leak from the held left key would show as a different
    // steering value.
    EXPECT_EQ(recorded.frames, played.frames);
}

// Text typed and pasted into fields plays back as it was typed; a masked field's text is never written.
TEST(ReplayEngine, TextInputPlaysBackAndAPasswordIsNeverWritten) {
    TempDir dir("sv-replay-");
    const std::string file = dir / "text.replay";
    struct Form {
        TextField* name = nullptr;
        TextField* password = nullptr;
        void Build() {
            GameObject& n = Scene::CreateObject("Name");
            // The fields are 200 apart and 80 high, so they don't overlap and the touch at y 200
            // can only reach this one.
            n.SetLocalPosition({0, 200});
            name = &n.AddComponent<TextField>();
            name->size = {600, 80};
            name->filter = TextField::NameCharacter;
            GameObject& p = Scene::CreateObject("Password");
            password = &p.AddComponent<TextField>();
            password->size = {600, 80};
            password->masked = true;
        }
    };
    std::string recordedName;
    {
        HeadlessBackend backend;
        Engine engine(backend);
        Form form;
        form.Build();
        ReplayRecorder recorder(file, {{"seed", "1"}});
        ASSERT_TRUE(recorder.ok());
        engine.SetInputTap(&recorder);
        // The touch gives the name field the focus; the text typed after it goes there.
        backend.HoldTouch({0, 200});
        backend.Advance(1);
        backend.ReleaseTouch();
        backend.TypeText("ab한");  // the filter keeps "ab"
        backend.Advance(1);
        std::string error;
        GetClipboard().SetText("-_c", error);
        // All of this happens in one frame, so the order within it must be kept. From "ab", Home
        // and paste give "-_cab"; End and shift+left select the "b", and "Z" replaces it: "-_caZ".
        backend.PressEditKey(EditKey::Home);
        backend.PressEditKey(EditKey::Paste);
        backend.PressEditKey(EditKey::End);
        backend.PressEditKey(EditKey::Left, true);
        backend.TypeText("Z");
        backend.Advance(1);
        backend.PressKey(Key::Tab);
        backend.Advance(1);
        // An ASSERT, since without the focus the typing below would go elsewhere and the password
        // checks would mean nothing.
        ASSERT_TRUE(form.password->focused());
        backend.TypeText("hunter2");
        backend.Advance(1);
        backend.PressEditKey(EditKey::Paste);  // the clipboard's "-_c", into the password
        backend.Advance(1);
        recordedName = form.name->text();
        EXPECT_EQ("hunter2-_c", form.password->text());
        ASSERT_TRUE(recorder.Finish(Time::frameCount(), 0, SceneStateHash(), error)) << error;
        SetClipboard(nullptr);
    }
    EXPECT_EQ("-_caZ", recordedName);
    const std::string text = ReadText(file);
    // Text is written as the hex of its UTF-8 bytes and before the field's filter: the third
    // character is in the record although the field dropped it. Playback therefore needs the same
    // filter to reach the same name.
    EXPECT_NE(std::string::npos, text.find(" text 6162ed959c\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" text 2d5f63\n")) << text;  // the paste, as pasted
    EXPECT_NE(std::string::npos, text.find(" edit 1 1\n")) << text;      // shift+left
    // Seven times "x" for the seven characters of the password: the record keeps the length but
    // not the text. The two checks below look for the real text as hex and as plain characters.
    EXPECT_NE(std::string::npos, text.find(" text 78787878787878\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("68756e74657232")) << text;  // "hunter2"
    EXPECT_EQ(std::string::npos, text.find("hunter2")) << text;

    const ReplayParse parsed = ReadReplayFile(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    HeadlessBackend backend;
    Engine engine(backend);
    Form form;
    form.Build();
    ReplayPlayer player(parsed.file, nullptr, nullptr);
    engine.SetInputTap(&player);
    // Another clipboard now: the replay types what was pasted then.
    std::string error;
    // If playback pasted again, "other" would end up in the name. The recorded text events make it
    // independent of the clipboard.
    GetClipboard().SetText("other", error);
    engine.Run(parsed.file.frames);
    EXPECT_EQ(recordedName, form.name->text());
    EXPECT_EQ("xxxxxxxxxx", form.password->text());
    SetClipboard(nullptr);
}
