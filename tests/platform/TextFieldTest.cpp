// Text fields: editing by code points on multi-byte text, what may be entered, the clipboard, the
// keyboard focus (taps, Tab, Escape) and the system's text input following it, and taps that place the caret.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Clipboard.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/TextField.h"
#include "platform/TextMeasure.h"
#include "platform/Utf8.h"
#include "platform/Widgets.h"

using namespace platform;
using svtest::EngineTest;

namespace {

// Drives text fields the way a user would: a test builds fields and buttons in code, queues keys,
// typed text, compositions or touches on the headless backend, and runs a frame with Advance
// before looking at the result. Positions of the caret and the selection's anchor count code
// points, not bytes. Most plain editing is covered by a table of cases run through one
// parameterised test, and the tests after it deal with drawing, focus and the system's text input.
// The clipboard and the text measurement are reached through free functions, so whoever replaces
// them has to put them back.
class TextFieldTest : public EngineTest {
protected:
    // Clears any clipboard set earlier, so that a test starts without text left by another.
    // GetClipboard can still be used after this, as the editing cases do.
    TextFieldTest() { SetClipboard(nullptr); }
    // Runs before the base fixture is torn down, leaving nothing of this test's clipboard for the
    // next one.
    ~TextFieldTest() override { SetClipboard(nullptr); }

    // The at argument is the centre of the box, not a corner: a field at x = 100 that is 600 wide
    // has its left edge at -200. The returned reference is good until the object is destroyed.
    TextField& MakeField(const char* name, Vec2 at = {0, 0}, Vec2 size = {600, 80}) {
        GameObject& o = Scene::CreateObject(name);
        o.SetLocalPosition(at);
        auto& field = o.AddComponent<TextField>();
        field.size = size;
        // Other expected numbers rest on this size: the caret is 40 high, and the estimated width
        // of a letter is 20.
        field.fontSize = 40;
        return field;
    }
    // The sprite gives the button its 300 by 100 area to tap. The callback keeps the clicks
    // pointer, so the counter must live as long as the button can be pressed.
    Button& MakeButton(const char* name, Vec2 at, int* clicks) {
        GameObject& o = Scene::CreateObject(name);
        o.SetLocalPosition(at);
        o.AddComponent<Sprite>().size = {300, 100};
        auto& b = o.AddComponent<Button>();
        b.onClick = [clicks] { ++*clicks; };
        return b;
    }
    void Tap(Vec2 layout) {
        headless.HoldTouch(layout);
        // The press needs a frame of its own before the release, and the release another one. With
        // both queued before a single frame, the input would not be seen to go down and then up.
        headless.Advance(1);
        headless.ReleaseTouch();
        headless.Advance(1);
    }
};

// One step of an editing case, sent through the headless backend as the keyboard would.
struct Step {
    // Type uses text, Key and ShiftKey use key, and PasteText first puts text on the clipboard and
    // then pastes it. ShiftKey is the same key with Shift held, which extends the selection
    // instead of moving the caret alone.
    enum Kind { Type, Key, ShiftKey, PasteText } kind;
    std::string text;
    EditKey key = EditKey::Left;
};
Step Type(std::string text) { return {Step::Type, std::move(text)}; }
Step Press(EditKey key) { return {Step::Key, {}, key}; }
Step Shift(EditKey key) { return {Step::ShiftKey, {}, key}; }
// Stands for two actions in one step, so a case can say what is pasted without a separate step for
// filling the clipboard.
Step PasteOf(std::string clipboard) { return {Step::PasteText, std::move(clipboard), EditKey::Paste}; }

// A start text, the steps, and the state expected after the last one. The caret begins at the end
// of the start text, which is why many cases press Home first.
struct EditCase {
    const char* name;
    std::string start;
    std::vector<Step> steps;
    std::string text;
    // Counted in code points: after aé| the caret is at 3, although those characters take 4 bytes.
    size_t caret;
    // The fixed end of the selection, while the caret is the moving one. Equal values mean nothing
    // is selected, and a caret below the anchor means the selection was made backwards.
    size_t anchor;
    // Also in code points, so an emoji uses up one place, as a letter does.
    size_t maxLength = 64;
    bool nameFilter = false;
    bool masked = false;
    // Matches the text that the test puts on the clipboard at the start, so a case that does not
    // mention the clipboard also checks that it was left alone.
    std::string clipboard = "(untouched)";
};

// Texts mix characters of 1 to 4 bytes so that a step by bytes would show. In the backwards
// selection, 한글ab starts with the caret at 4; three shifted Lefts bring it to 1 while the anchor
// stays at 4. In the paste over a selection, abc is full at 3, replacing b frees one place, and
// only the first of two emoji goes in. Text that breaks UTF-8 is refused whole, whereas text that
// is merely too long or filtered enters in part.
const EditCase kEditCases[] = {
    {"caret steps over whole code points", "aé한😀", {Press(EditKey::Home), Press(EditKey::Right), Press(EditKey::Right),
                                                      Type("|")},
     "aé|한😀", 3, 3},
    {"backspace removes a whole emoji", "a😀", {Press(EditKey::Backspace)}, "a", 1, 1},
    {"backspace removes a whole Korean syllable", "한글", {Press(EditKey::Backspace)}, "한", 1, 1},
    {"delete removes the code point after the caret", "é한😀", {Press(EditKey::Home), Press(EditKey::Delete)},
     "한😀", 0, 0},
    {"left at the start and delete at the end do nothing", "é", {Press(EditKey::Delete), Press(EditKey::Home),
                                                                  Press(EditKey::Left), Press(EditKey::Backspace)},
     "é", 0, 0},
    {"shift extends the selection and typing replaces it", "héllo",
     {Press(EditKey::Home), Shift(EditKey::Right), Shift(EditKey::Right), Type("😀")}, "😀llo", 1, 1},
    {"a selection backwards from the end", "한글ab", {Shift(EditKey::Left), Shift(EditKey::Left), Shift(EditKey::Left)},
     "한글ab", 1, 4},
    {"left and right collapse a selection to its ends", "abcd",
     {Press(EditKey::Home), Press(EditKey::Right), Shift(EditKey::Right), Shift(EditKey::Right), Press(EditKey::Left)},
     "abcd", 1, 1},
    {"shift+home selects to the start, backspace removes it", "é한😀x",
     {Press(EditKey::Left), Shift(EditKey::Home), Press(EditKey::Backspace)}, "x", 0, 0},
    {"select all and type", "abc", {Press(EditKey::SelectAll), Type("한")}, "한", 1, 1},
    {"delete removes the selection", "a😀😀b", {Press(EditKey::Home), Press(EditKey::Right), Shift(EditKey::End),
                                                 Shift(EditKey::Left), Press(EditKey::Delete)},
     "ab", 1, 1},
    {"typing stops at the maximum length in code points", "", {Type("é한😀x"), Type("y")}, "é한😀", 3, 3, 3},
    {"a multi-byte paste is cut to the room left", "ab", {PasteOf("é한😀x")}, "abé한", 4, 4, 4},
    {"a paste over a selection counts the room the selection frees", "abc",
     {Press(EditKey::Home), Press(EditKey::Right), Shift(EditKey::Right), PasteOf("😀😀")}, "a😀c", 2, 2, 3},
    {"a full field takes nothing", "abc", {Type("d"), PasteOf("e")}, "abc", 3, 3, 3},
    {"the name filter keeps letters, digits, _ and -", "", {Type("a b"), Type("-c_é1!"), PasteOf("x.y\nZ9")},
     "ab-c_1xyZ9", 10, 10, 64, true},
    {"a paste drops newlines, tabs and other controls", "", {PasteOf("one\ntwo\r\n\tthree\x7f")}, "onetwothree", 11, 11},
    {"a paste that is not UTF-8 is refused whole: stray byte", "ab", {PasteOf("x\xC3(")}, "ab", 2, 2},
    {"a paste that is not UTF-8 is refused whole: overlong", "ab", {PasteOf("\xC0\xAF")}, "ab", 2, 2},
    {"a paste that is not UTF-8 is refused whole: surrogate", "ab", {PasteOf("\xED\xA0\x80")}, "ab", 2, 2},
    {"a paste that is not UTF-8 is refused whole: cut short", "ab", {PasteOf("ok\xF0\x9F\x98")}, "ab", 2, 2},
    {"typed text that is not UTF-8 is refused", "ab", {Type("\xFF"), Type("c")}, "abc", 3, 3},
    {"copy puts the selection on the clipboard", "héllo",
     {Press(EditKey::Home), Press(EditKey::Right), Shift(EditKey::Right), Shift(EditKey::Right), Press(EditKey::Copy)},
     "héllo", 3, 1, 64, false, false, "él"},
    {"cut moves the selection to the clipboard", "a한글b",
     {Press(EditKey::Left), Shift(EditKey::Left), Shift(EditKey::Left), Press(EditKey::Cut)}, "ab", 1, 1, 64, false,
     false, "한글"},
    {"a masked field never copies or cuts", "secret😀",
     {Press(EditKey::SelectAll), Press(EditKey::Copy), Press(EditKey::Cut)}, "secret😀", 7, 0, 64, false, true},
    {"a masked field still takes a paste", "", {PasteOf("pa55wörd")}, "pa55wörd", 8, 8, 64, false, true},
};

// Joins the field helpers with a table row, so each case starts with a new engine and an empty
// scene of its own.
class TextFieldEditing : public TextFieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TextFieldEditing, EditsByWholeCodePoints) {
    const EditCase& c = GetParam();
    TextField& field = MakeField("Field");
    // The limit and the filter are set before SetText because SetText applies them too; set
    // afterwards, they would not have been applied to the start text.
    field.maxLength = c.maxLength;
    field.masked = c.masked;
    if (c.nameFilter) field.filter = TextField::NameCharacter;
    field.SetText(c.start);
    // Typed text and edit keys go to the field that has the keyboard, so without this no step
    // would reach it.
    field.Focus();
    std::string error;
    // A known marker, so that a refused copy or cut can be told from one that took place.
    GetClipboard().SetText("(untouched)", error);
    // One frame runs after every step, so each acts on the text and caret left by the one before.
    for (const Step& s : c.steps) {
        switch (s.kind) {
            case Step::Type: headless.TypeText(s.text); break;
            case Step::Key: headless.PressEditKey(s.key); break;
            case Step::ShiftKey: headless.PressEditKey(s.key, true); break;
            case Step::PasteText:
                // Replaces the marker, which is why cases that end in a paste are left out of the
                // clipboard check below.
                GetClipboard().SetText(s.text, error);
                headless.PressEditKey(EditKey::Paste);
                break;
        }
        headless.Advance(1);
    }
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.caret(), c.caret);
    EXPECT_EQ(field.anchor(), c.anchor);
    // The field's own length must agree with a fresh count of the expected text, so it cannot
    // drift from the text as edits are made.
    EXPECT_EQ(field.length(), utf8::Length(c.text));
    // After a final paste the clipboard holds the pasted text and not the marker. Calling back
    // needs at least one step, so a case may not have an empty list.
    if (c.steps.back().kind != Step::PasteText) {
        EXPECT_EQ(GetClipboard().Text(), c.clipboard);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldEditing, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             // Googletest accepts only letters, digits and underscores in these
                             // names, so each other character becomes an underscore: shift+home
                             // turns into shift_home. Case names must still differ after this,
                             // since duplicates are rejected.
                             std::string name;
                             // The cast to unsigned char matters because std::isalnum is undefined
                             // for negative values, which a plain char can hold.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Needs no engine, so it stands outside the fixture. The rows sit at the edges of each sequence
// length, first and last code point, next to the nearest forms that must be refused.
TEST(Utf8, ValidIsExactlyWellFormedUtf8) {
    // The text is a std::string rather than a pointer so that a zero byte can be part of it, as in
    // the last row, which gives its length explicitly.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"a\x7F", true},
        {"\xC2\x80\xDF\xBF", true},          // U+0080, U+07FF
        {"\xE0\xA0\x80\xEF\xBF\xBF", true},  // U+0800, U+FFFF
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},  // U+10000, U+10FFFF
        {"\x80", false},                      // a continuation byte alone
        {"\xC1\xBF", false},                  // overlong U+007F
        {"\xE0\x9F\xBF", false},              // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", false},          // overlong U+FFFF
        {"\xED\xBF\xBF", false},              // a surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},                  // cut short
        {"\xE2\x28\xA1", false},              // a bad continuation
        {std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) {
        // PrintToString shows the bytes as escapes, since a broken sequence would be unreadable in
        // the failure message.
        EXPECT_EQ(utf8::Valid(c.text), c.valid) << testing::PrintToString(c.text);
        // Whatever goes in, Sanitize has to return valid UTF-8, and text that was valid already
        // must come back unchanged.
        EXPECT_TRUE(utf8::Valid(utf8::Sanitize(c.text))) << testing::PrintToString(c.text);
        if (c.valid) {
            EXPECT_EQ(utf8::Sanitize(c.text), c.text);
        }
    }
    // The two bytes of the cut-short sequence become a single U+FFFD, and the z that broke it off
    // is kept, not swallowed.
    EXPECT_EQ(utf8::Sanitize("a\xE2\x82z"), "a\xEF\xBF\xBDz");
}

TEST_F(TextFieldTest, SetTextReplacesBrokenBytesAndAppliesTheFilterAndLength) {
    TextField& field = MakeField("Field");
    // SetText returns true when the text was taken exactly as given, and false when it had to
    // change something. A false result does not mean that the field kept its old text.
    EXPECT_TRUE(field.SetText("한글"));
    // The literal is in two parts because a hex escape takes in every hex digit after it, and b is
    // one.
    EXPECT_FALSE(field.SetText("a\xFF" "b"));
    EXPECT_EQ(field.text(), "a\xEF\xBF\xBD" "b");
    // The caret lands at the end: a, the replacement character and b make three code points,
    // though five bytes.
    EXPECT_EQ(field.caret(), 3u);
    field.filter = TextField::NameCharacter;
    field.maxLength = 3;
    // The space and the broken byte do not survive the filter, which leaves abcde, and the limit
    // of 3 cuts that to abc. Dropped characters thus use up none of the allowed length.
    EXPECT_FALSE(field.SetText("a b\xFF" "cde"));
    EXPECT_EQ(field.text(), "abc");
}

TEST_F(TextFieldTest, AMaskedFieldDrawsOneBulletPerCodePointAndThePlaceholderWhenEmpty) {
    TextField& field = MakeField("Password");
    field.placeholder = "Password";
    // The placeholder is drawn in place of an empty text but is not the text, so callers can tell
    // the two apart.
    EXPECT_TRUE(field.drawnIsPlaceholder());
    EXPECT_EQ(field.drawnText(), "Password");
    field.masked = true;
    // Three code points in seven bytes. Three bullets are expected, so a count by bytes would give
    // the wrong number.
    field.SetText("é😀a");
    EXPECT_FALSE(field.drawnIsPlaceholder());
    EXPECT_EQ(field.drawnText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST_F(TextFieldTest, TheCompositionShowsAtTheCaretButEntersOnlyWhenCommitted) {
    TextField& field = MakeField("Field");
    field.SetText("ab");
    // Puts the caret between a and b, so the composition has to appear in the middle and not at
    // the end.
    field.SetCaret(1);
    field.Focus();
    // The number is the caret's place within the composition. The next Compose replaces this one
    // rather than adding to it, as an input method does while a syllable is being built.
    headless.Compose("ㅎ", 1);
    headless.Advance(1);
    headless.Compose("한", 1);
    headless.Advance(1);
    // The text stays ab while the drawn text already has the syllable, so code reading text() does
    // not see unfinished input.
    EXPECT_EQ(field.text(), "ab");
    EXPECT_EQ(field.drawnText(), "a한b");
    EXPECT_GT(field.CompositionRight(), field.CompositionLeft());
    // Committing arrives as typed text followed by an empty composition, both before the same
    // frame. The syllable must then show once, not as text and composition together.
    headless.TypeText("한");
    headless.Compose("", 0);
    headless.Advance(1);
    EXPECT_EQ(field.text(), "a한b");
    EXPECT_EQ(field.caret(), 2u);
    EXPECT_EQ(field.drawnText(), "a한b");
    // A composition left when the field loses the keyboard is dropped, not committed.
    headless.Compose("글", 1);
    headless.Advance(1);
    // Takes effect at once: the composition is gone from the drawn text with no frame in between.
    field.Blur();
    EXPECT_EQ(field.drawnText(), "a한b");
    EXPECT_EQ(field.text(), "a한b");
}

// Caret places from a measurement of our own: a tap lands on the boundary nearest to it by these widths.
class WideW final : public TextMeasure {
public:
    // Fills out with the x of every place a caret can stand, so a line of n code points gives n +
    // 1 values. A W is twice the font size, 80 here, and anything else is 10, so the places are
    // uneven and a tap test cannot pass by dividing the width equally.
    void Boundaries(std::string_view line, float fontSize, bool, std::vector<float>& out) override {
        // Drops whatever the vector held and starts with the boundary before the first character,
        // which also covers an empty line.
        out.assign(1, 0.0f);
        // The loop has no increment because utf8::Next moves i past the code point it returns, and
        // so one of several bytes adds just one boundary.
        for (size_t i = 0; i < line.size();) out.push_back(out.back() + (utf8::Next(line, i) == 'W' ? fontSize * 2 : 10.0f));
    }
};

TEST_F(TextFieldTest, ATapGivesTheKeyboardAndPutsTheCaretAtTheNearestBoundaryByTheMeasurements) {
    // The measurement is shared beyond this test, so the one in place before is kept and put back
    // at the end.
    auto previous = SetTextMeasure(std::make_unique<WideW>());
    TextField& field = MakeField("Field", {100, 200}, {600, 80});
    field.SetText("aWb한");  // boundaries 0, 10, 90, 100, 110 from the left edge at x = -200
    // Taps on both sides of the midpoints between boundaries. The middle of 10 and 90 is 50, so 49
    // gives caret 1 and 51 gives 2; 96 is past 95 and gives 3. A tap at 400, far beyond the text,
    // gives the last place.
    struct Case {
        float fromLeft;
        size_t caret;
    } cases[] = {{0.5f, 0}, {4, 0}, {6, 1}, {49, 1}, {51, 2}, {96, 3}, {108, 4}, {400, 4}};
    for (const Case& c : cases) {
        // The left edge is the centre 100 minus half the width, 300. The height 210 is a little
        // off the middle but inside the box. From the second case on the field already has the
        // keyboard, so taps must also move the caret of a focused field.
        Tap({100 - 300 + c.fromLeft, 210});
        EXPECT_TRUE(field.focused()) << c.fromLeft;
        EXPECT_EQ(field.caret(), c.caret) << c.fromLeft;
        EXPECT_FALSE(field.HasSelection());
    }
    EXPECT_TRUE(headless.textInputActive());
    // The IME's window goes by the caret.
    const Rect caret = headless.textInputCaret();
    // The last tap left the caret at the end of the text, 110 from the left edge, so at -90 in the
    // layout. The rectangle is as high as the font size and centred on the field, hence y = 200 -
    // 20.
    EXPECT_NEAR(caret.x, 100 - 300 + 110, 1.0f);
    EXPECT_NEAR(caret.y, 200 - 20, 1.0f);
    EXPECT_NEAR(caret.height, 40, 1.0f);
    // Without this, later tests would measure text with these odd widths.
    SetTextMeasure(std::move(previous));
}

TEST_F(TextFieldTest, ALongTextScrollsSoTheCaretStaysInTheBox) {
    TextField& field = MakeField("Field", {0, 0}, {200, 60});
    field.Focus();
    field.SetText("abcdefghijklmnopqrstuvwxyz");  // 20 units each (the estimate): 520 wide
    // CaretX is measured from the left edge of the box with the scrolling taken off. With 520
    // units of text in a box 200 wide, the caret at the end must show close to the right edge,
    // which pushes the start of the text to a negative x.
    EXPECT_LE(field.CaretX(field.caret()), 200.0f);
    EXPECT_GE(field.CaretX(field.caret()), 190.0f);
    EXPECT_LT(field.CaretX(0), 0.0f);
    // Going back to the start has to scroll the text all the way back, leaving no gap on the left.
    field.SetCaret(0);
    EXPECT_EQ(field.CaretX(0), 0.0f);
}

TEST_F(TextFieldTest, TabMovesTheKeyboardBetweenFieldsAndButtonsAndTheTextInputFollows) {
    int clicks = 0;
    // Created first and marked as first focus, so the keyboard starts here and the Tab order is
    // Ok, Name, Password.
    MakeButton("Ok", {0, -300}, &clicks).focusFirst = true;
    TextField& name = MakeField("Name", {0, 200});
    TextField& password = MakeField("Password", {0, 0});
    // Gives the first focus a frame to settle on Ok. A button needs no typed text, so the system's
    // text input stays off.
    headless.Advance(1);
    EXPECT_FALSE(headless.textInputActive());
    headless.PressKey(Key::Tab);  // Ok -> Name (tree order wraps)
    headless.Advance(1);
    EXPECT_TRUE(name.focused());
    EXPECT_EQ(Input::FocusedButton(), name.GetComponent<Button>());
    EXPECT_TRUE(headless.textInputActive());
    // Counts how often the system's text input was switched on, so a field that restarted it
    // needlessly would show.
    EXPECT_EQ(headless.textInputStarts(), 1);
    // The letter and the Tab are queued for the same frame, and the letter must still reach Name
    // before the focus moves on to Password.
    headless.TypeText("p");
    headless.PressKey(Key::Tab);
    headless.Advance(1);
    EXPECT_EQ(name.text(), "p");
    EXPECT_TRUE(password.focused());
    EXPECT_FALSE(name.focused());
    EXPECT_TRUE(headless.textInputActive());
    // Shift and Tab go through the same order backwards.
    headless.PressKey(Key::ShiftTab);
    headless.Advance(1);
    EXPECT_TRUE(name.focused());
    headless.PressKey(Key::Tab);
    headless.Advance(1);
    headless.PressKey(Key::Tab);  // Password -> Ok
    headless.Advance(1);
    EXPECT_FALSE(password.focused());
    // Moving from a field to a button switches the text input off again, while moving from one
    // field to another above left it on.
    EXPECT_FALSE(headless.textInputActive());
    // Tab only moves the focus, so passing over Ok must not press it.
    EXPECT_EQ(clicks, 0);
}

TEST_F(TextFieldTest, KeysTypedIntoAFieldDoNotReachTheGameAndEscapeFirstGivesTheKeyboardBack) {
    int clicks = 0;
    // With Ok as the screen's main action, a Space or Return that leaked out of the field would
    // press it and show in clicks.
    MakeButton("Ok", {0, -300}, &clicks).focusFirst = true;
    TextField& field = MakeField("Name", {0, 200});
    int submitted = 0;
    // Adds 1 for the right text and 100 for a wrong one, so a total of 1 means exactly one submit,
    // with the whole text in place.
    field.onSubmit = [&](TextField& f) { submitted += f.text() == "pa d" ? 1 : 100; };
    Tap({0, 200});
    ASSERT_TRUE(field.focused());
    // P pauses, A steers, Space and Return press the focused button: none of it while typing.
    headless.PressKey(Key::P);
    // A real keyboard reports a key press and the text it makes separately, so the test sends both
    // for each letter.
    headless.TypeText("p");
    // Held rather than pressed, because steering reads keys that are down. It is released before
    // the next part so that A is not still held later on.
    headless.HoldKey(Key::A);
    headless.TypeText("a");
    headless.PressKey(Key::Space);
    headless.TypeText(" ");
    headless.Advance(1);
    EXPECT_FALSE(Input::PauseKeyDown());
    EXPECT_EQ(Input::SteerAxis(), 0.0f);
    headless.ReleaseKey(Key::A);
    headless.PressKey(Key::D);
    headless.TypeText("d");
    // Return comes in the same frame as the letter d, so the submit handler has to see the text
    // with the d already in it.
    headless.PressKey(Key::Return);
    headless.Advance(1);
    EXPECT_EQ(field.text(), "pa d");
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(clicks, 0);
    // The first Escape takes the keyboard back and is not the back key; the next one is.
    headless.PressBackKey();
    // This one press must take the keyboard away and also be hidden from the game, or leaving a
    // field would act as going back as well.
    headless.Advance(1);
    EXPECT_FALSE(field.focused());
    EXPECT_FALSE(Input::BackKeyDown());
    EXPECT_FALSE(headless.textInputActive());
    headless.PressBackKey();
    headless.Advance(1);
    EXPECT_TRUE(Input::BackKeyDown());
    // Away from the field the keys mean what they always meant.
    headless.PressKey(Key::P);
    // Shows that the keys were held back only while the field had the keyboard, and not switched
    // off for good.
    headless.Advance(1);
    EXPECT_TRUE(Input::PauseKeyDown());
}

TEST_F(TextFieldTest, ReturnOnAFocusedFieldGivesItTheKeyboardWithoutSubmitting) {
    TextField& field = MakeField("Name", {0, 200});
    // The field's own Button carries the first-focus mark, as it is the Button that the focus
    // system knows.
    field.GetComponent<Button>()->focusFirst = true;
    int submitted = 0;
    field.onSubmit = [&](TextField&) { ++submitted; };
    headless.Advance(1);
    // The screen's first focus landing on a field gives it the keyboard.
    EXPECT_TRUE(field.focused());
    // Takes the keyboard from the field but leaves its Button as the focused one, so the next
    // Return still lands on it.
    headless.PressBackKey();
    headless.Advance(1);
    ASSERT_FALSE(field.focused());
    // Without the keyboard, Return acts on the focused Button, and for a field that means starting
    // to type. The same press must not count as a submit too.
    headless.PressKey(Key::Return);
    headless.Advance(1);
    EXPECT_TRUE(field.focused());
    EXPECT_EQ(submitted, 0);
    // Now that the field has the keyboard, the same key submits.
    headless.PressKey(Key::Return);
    headless.Advance(1);
    EXPECT_EQ(submitted, 1);
}

TEST_F(TextFieldTest, AFieldGivenTheKeyboardByCodeKeepsItWhenTheScreensMainActionComesUp) {
    int clicks = 0;
    MakeButton("Ok", {0, -300}, &clicks).focusFirst = true;
    TextField& field = MakeField("Name", {0, 200});
    // Called before any frame has run, hence before the screen's first focus goes to Ok, which
    // then must not take the keyboard away.
    field.Focus();
    // Several frames, so that a first focus arriving a little later would be noticed too.
    headless.Advance(3);
    EXPECT_TRUE(field.focused());
    headless.TypeText("x");
    // If the focus had gone to Ok in the meantime, this Return would press it and raise clicks.
    headless.PressKey(Key::Return);
    headless.Advance(1);
    EXPECT_EQ(field.text(), "x");
    EXPECT_EQ(clicks, 0);
}

TEST_F(TextFieldTest, ATapElsewhereOrTheFieldGoingAwayTakesTheKeyboardBack) {
    int clicks = 0;
    MakeButton("Ok", {0, -300}, &clicks);
    TextField& field = MakeField("Name", {0, 200});
    Tap({0, 200});
    ASSERT_TRUE(field.focused());
    // One tap does both jobs: it ends the typing and presses the button under it, so no second tap
    // is needed.
    Tap({0, -300});
    EXPECT_FALSE(field.focused());
    EXPECT_FALSE(headless.textInputActive());
    EXPECT_EQ(clicks, 1);
    // Typing now goes nowhere.
    headless.TypeText("x");
    headless.Advance(1);
    EXPECT_EQ(field.text(), "");

    Tap({0, 200});
    ASSERT_TRUE(headless.textInputActive());
    field.gameObject().SetActive(false);
    // Switching the object off is noticed in a frame, which also has to stop the system's text
    // input and not merely forget the field.
    headless.Advance(1);
    EXPECT_FALSE(headless.textInputActive());
    EXPECT_FALSE(field.focused());
    field.gameObject().SetActive(true);
    Tap({0, 200});
    ASSERT_TRUE(field.focused());
    // From here on the field reference may no longer be used, so the remaining checks ask the
    // backend only.
    Scene::Destroy(field.gameObject());
    headless.Advance(2);
    EXPECT_FALSE(headless.textInputActive());
    // One start for each of the three taps on the field: the first, the one before it was switched
    // off and the one after it came back.
    EXPECT_EQ(headless.textInputStarts(), 3);
}

TEST_F(TextFieldTest, AFieldUnderATouchBlockerCannotBeTappedAndLosesTheKeyboard) {
    TextField& field = MakeField("Name", {0, 0});
    Tap({0, 0});
    ASSERT_TRUE(field.focused());
    GameObject& dim = Scene::CreateObject("Dim");
    auto& blocker = dim.AddComponent<Sprite>();
    // Larger than the layout in both directions, so the whole field lies beneath it.
    blocker.size = {2000, 3000};
    blocker.blocksTouch = true;
    // Without a tap, one frame is enough for the covered field to lose the keyboard, so a dialog
    // opened over it does not leave typing going on behind.
    headless.Advance(1);
    EXPECT_FALSE(field.focused());
    // The same place that gave the keyboard before now has no effect, as the blocker takes the
    // touch.
    Tap({0, 0});
    EXPECT_FALSE(field.focused());
}

}  // namespace
