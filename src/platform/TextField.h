#pragma once
// A one-line text entry: UTF-8 text with a caret and a selection counted in code points, so no edit ever
// splits a character's bytes. Text from outside (typing, the IME, the clipboard, SetText) is checked: typed
// or pasted text that is not valid UTF-8 is refused whole; SetText replaces broken sequences with U+FFFD.
// Control characters (newlines, tabs) are dropped, the filter picks what may be entered, and maxLength cuts
// what does not fit.
//
// A field needs a Button on its object for the keyboard focus and for touches (Awake adds one when there is
// none; leave its onClick empty). The field takes the keyboard when it is tapped, when a key moves the focus
// onto it (Tab, arrows), when Return presses it, when its Button is the screen's main action (focusFirst) as
// the screen comes up, or on Focus(); the focus merely falling back to it does not. It gives the keyboard back
// on a tap elsewhere, when the focus moves away, on Escape or the pad's B (which then do nothing else), when
// it goes inactive or under a touch blocker, or on Blur(). Text that came in the frame the keyboard moves
// goes to the field that had it when the frame began. While it has the keyboard, the keys keep
// their game meanings only for Tab / Shift+Tab and Up / Down (focus moves): the pause key, steering,
// Space and Return (press the focused button), Left / Right and the back key do not reach the game.
//
// Keys: Left / Right / Home / End move the caret (Shift extends the selection), Ctrl+A selects all,
// Backspace / Delete remove the selection or one code point, Ctrl+C / Ctrl+X copy / cut (never from a masked
// field), Ctrl+V pastes, Return calls onSubmit. The IME's composition is shown at the caret, underlined, and
// enters the text only when the IME commits it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/Widgets.h"

namespace platform {

class TextField final : public Cloneable<TextField, Widget> {
public:
    WidgetKind kind() const override { return WidgetKind::TextField; }
    std::string TypeName() const override { return "TextField"; }
    void Awake() override;

    // How it looks. `colour` (Widget) is the text's colour.
    float fontSize = 32;  // layout units, the height of a line
    bool bold = false;
    std::string placeholder;  // UTF-8, shown in placeholderColour while the text and the composition are empty
    Color placeholderColour{1, 1, 1, 0.45f};
    Color selectionColour{0.35f, 0.55f, 1, 0.55f};
    Color caretColour{1, 1, 1, 1};
    static constexpr double kBlinkSeconds = 0.53;  // real seconds on, then as long off

    // What it accepts.
    size_t maxLength = 64;  // code points; 0: no limit
    bool masked = false;    // a password: drawn as one • per code point, never copied or cut
    // Whether a code point may be entered; empty: every one but control characters. Pasted text keeps the
    // code points it allows and drops the others.
    std::function<bool(char32_t)> filter;
    // A filter for names: ASCII letters, digits, '_' and '-'.
    static bool NameCharacter(char32_t codePoint);

    // Return, while the field has the keyboard.
    std::function<void(TextField&)> onSubmit;
    // After every change of the text (typed, pasted, cut, deleted, SetText).
    std::function<void(TextField&)> onChanged;

    // The text (always valid UTF-8) and its length in code points.
    const std::string& text() const { return text_; }
    size_t length() const { return length_; }
    // Replaces the text (broken sequences become U+FFFD, then the filter and maxLength apply) and puts the
    // caret at its end. False when anything had to be changed or dropped.
    bool SetText(std::string_view utf8);

    // The caret and the selection, in code points: the selection runs between the anchor and the caret.
    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool HasSelection() const { return caret_ != anchor_; }
    // Moves the caret (clamped to the text); `extend` keeps the anchor, selecting what lies between.
    void SetCaret(size_t index, bool extend = false);
    void Select(size_t anchor, size_t caret);
    void SelectAll() { Select(0, length_); }
    std::string SelectedText() const;

    // Typed or pasted text: replaces the selection. Returns false (and changes nothing) when it is not valid
    // UTF-8 or nothing of it may be entered (filtered out, or the field is full).
    bool Insert(std::string_view utf8);
    // What an editing key does (the keys above); false when it did nothing (e.g. copy from a masked field).
    bool Edit(EditKey key, bool shift = false);
    // The clipboard (platform::Clipboard): copy and cut refuse a masked field; paste is Insert.
    bool Copy();
    bool Cut();
    bool Paste();

    // The IME's composition (valid UTF-8, not yet part of the text) and its caret in code points.
    const std::string& composition() const { return composition_; }
    void SetComposition(std::string_view utf8, int cursor);

    // The keyboard.
    bool focused() const;
    void Focus();
    void Blur();

    // What is drawn: the text (or its bullets) with the composition at the caret; the placeholder while both
    // are empty (drawnIsPlaceholder()).
    const std::string& drawnText() const;
    bool drawnIsPlaceholder() const { return text_.empty() && composition_.empty(); }
    // Where the code point boundary `index` of the text stands, layout units from the field's left edge
    // (the horizontal scroll included); after the caret the composition's width is added.
    float CaretX(size_t index) const;
    // The composition's extent [from, to] and its caret, in the same units.
    float CompositionLeft() const { return CaretX(caret_); }
    float CompositionRight() const;
    float CompositionCaretX() const;
    // The boundary of the text nearest a point `localX` (layout units from the field's left edge).
    size_t IndexAt(float localX) const;
    // The caret's blink phase now (false when the field does not have the keyboard).
    bool CaretShown() const;

private:
    friend class InputRouter;
    void Changed();
    void Moved();
    void Layout() const;
    bool Allowed(char32_t codePoint) const;
    // The code points of `utf8` that may be entered, at most `room` of them.
    std::string Accept(std::string_view utf8, size_t room) const;
    void ReplaceSelection(std::string_view accepted);

    std::string text_;
    size_t length_ = 0;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    std::string composition_;
    size_t compositionLength_ = 0;
    size_t compositionCursor_ = 0;
    double blinkStart_ = 0;  // real seconds: the caret shows solid from here
    // The drawn text and its boundaries (layout units from the text's left edge), redone when it changes.
    mutable std::string drawn_;
    mutable std::vector<float> boundaries_;
    mutable bool layoutDirty_ = true;
    mutable float layoutFontSize_ = 0;
    mutable bool layoutBold_ = false;
    mutable uint32_t layoutGeneration_ = 0;
    mutable float scroll_ = 0;  // layout units the text is moved left so the caret stays inside
};

}  // namespace platform
