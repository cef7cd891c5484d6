/*
 * Keeps one line of editable text with a caret, a selection and an input-method composition, and
 * works out where each is drawn. Positions are counted in code points and turned into byte offsets
 * only where the string is cut. Typed, pasted and assigned text passes through Accept; edits then
 * go through ReplaceSelection, and every change ends in Moved, which marks the layout stale.
 * Layout rebuilds the drawn string, its boundary positions and the scroll only when a position or
 * the drawn text is next asked for.
 */
#include "platform/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/Clipboard.h"
#include "platform/EngineCore.h"
#include "platform/Log.h"
#include "platform/TextMeasure.h"
#include "platform/Utf8.h"

namespace platform {
namespace {
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022

// Without a running engine time stands at 0, so the field can still be edited.
double RealNow() {
    EngineCore* core = EngineCore::TryCurrent();
    return core ? core->clock.realTime : 0.0;
}

// Control characters (C0, DEL, C1) and the line and paragraph separators: a field holds one line.
bool Control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }
}  // namespace

void TextField::Awake() {
    if (!GetComponent<Button>()) gameObject().AddComponent<Button>();
}

bool TextField::NameCharacter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Control characters are refused before the filter is asked, so no filter can let a line break in.
bool TextField::Allowed(char32_t cp) const {
    if (Control(cp)) return false;
    return !filter || filter(cp);
}

// Room is counted in code points, and refused ones use none of it: "a\nbc" with room for 2 gives
// "ab". The input must already be valid UTF-8.
std::string TextField::Accept(std::string_view in, size_t room) const {
    std::string out;
    size_t taken = 0;
    for (size_t i = 0; i < in.size() && taken < room;) {
        const size_t at = i;
        const char32_t cp = utf8::Next(in, i);
        if (!Allowed(cp)) continue;
        out.append(in.substr(at, i - at));
        ++taken;
    }
    return out;
}

bool TextField::SetText(std::string_view utf8In) {
    const bool valid = utf8::Valid(utf8In);
    const std::string clean = valid ? std::string(utf8In) : utf8::Sanitize(utf8In);
    const size_t room = maxLength == 0 ? SIZE_MAX : maxLength;
    std::string accepted = Accept(clean, room);
    // Accept only leaves things out, so equal sizes mean that nothing was dropped. With maxLength
    // 3, "abcd" is stored as "abc" and the result is false.
    const bool whole = valid && accepted.size() == clean.size();
    const bool changed = accepted != text_;
    text_ = std::move(accepted);
    length_ = utf8::Length(text_);
    caret_ = anchor_ = length_;
    // The listener hears only of a real difference, but the caret has moved to the end either way,
    // so the layout is refreshed in both cases.
    if (changed) Changed();
    else Moved();
    return whole;
}

// An index past the end is clamped, which lets callers step forward without checking. With extend
// the anchor stays, and the selection grows or shrinks from it.
void TextField::SetCaret(size_t index, bool extend) {
    caret_ = std::min(index, length_);
    if (!extend) anchor_ = caret_;
    Moved();
}

void TextField::Select(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, length_);
    caret_ = std::min(caret, length_);
    Moved();
}

std::string TextField::SelectedText() const {
    const size_t from = utf8::Offset(text_, selectionStart()), to = utf8::Offset(text_, selectionEnd());
    return text_.substr(from, to - from);
}

// Every edit of the selection ends here; an empty argument deletes it. The caller must have
// filtered the text and checked its length, as neither is done again.
void TextField::ReplaceSelection(std::string_view accepted) {
    const size_t start = selectionStart();
    const size_t from = utf8::Offset(text_, start), to = utf8::Offset(text_, selectionEnd());
    text_.replace(from, to - from, accepted);
    length_ = utf8::Length(text_);
    caret_ = anchor_ = start + utf8::Length(accepted);
    Changed();
}

// Unlike SetText, this refuses malformed input whole instead of repairing it. True means that
// something went in, not that all of it fitted.
bool TextField::Insert(std::string_view in) {
    if (!utf8::Valid(in)) {
        LogMessage(LogType::Warning, "TextField \"" + gameObject().name() + "\": refused text that is not valid UTF-8");
        return false;
    }
    // The selection is about to be replaced, so its length is free again: with maxLength 10, 8
    // code points and 3 of them selected, 5 are kept and 5 more fit.
    const size_t kept = length_ - (selectionEnd() - selectionStart());
    const size_t room = maxLength == 0 ? SIZE_MAX : (maxLength > kept ? maxLength - kept : 0);
    const std::string accepted = Accept(in, room);
    // Returning here leaves the selection untouched when nothing in the input is acceptable.
    if (accepted.empty()) return false;
    ReplaceSelection(accepted);
    return true;
}

// A masked field gives nothing to the clipboard, which also rules out Cut.
bool TextField::Copy() {
    if (masked || !HasSelection()) return false;
    std::string error;
    if (!GetClipboard().SetText(SelectedText(), error)) {
        LogMessage(LogType::Warning, "TextField: the clipboard refused the text: " + error);
        return false;
    }
    return true;
}

bool TextField::Cut() {
    // The text is removed only once the clipboard has taken it, so a failed copy loses nothing.
    if (!Copy()) return false;
    ReplaceSelection({});
    return true;
}

bool TextField::Paste() { return Insert(GetClipboard().Text()); }

bool TextField::Edit(EditKey key, bool shift) {
    switch (key) {
        case EditKey::Left:
            // Without shift, an arrow key drops the selection and lands on its near edge rather
            // than moving one step.
            if (HasSelection() && !shift) SetCaret(selectionStart());
            else SetCaret(caret_ > 0 ? caret_ - 1 : 0, shift);
            return true;
        case EditKey::Right:
            if (HasSelection() && !shift) SetCaret(selectionEnd());
            else SetCaret(caret_ + 1, shift);
            return true;
        case EditKey::Home: SetCaret(0, shift); return true;
        case EditKey::End: SetCaret(length_, shift); return true;
        case EditKey::Backspace:
            if (!HasSelection()) {
                if (caret_ == 0) return false;
                // Selects the one code point before the caret, so that the shared replacement
                // below removes it.
                anchor_ = caret_ - 1;
            }
            ReplaceSelection({});
            return true;
        case EditKey::Delete:
            if (!HasSelection()) {
                if (caret_ == length_) return false;
                anchor_ = caret_ + 1;
            }
            ReplaceSelection({});
            return true;
        case EditKey::SelectAll: SelectAll(); return true;
        case EditKey::Copy: return Copy();
        case EditKey::Cut: return Cut();
        case EditKey::Paste: return Paste();
        case EditKey::Submit: {
            std::function<void(TextField&)> submit = onSubmit;  // the handler may replace itself
            if (submit) submit(*this);
            return true;
        }
    }
    return false;
}

// The composition stays apart from the text: it is drawn at the caret but is not counted against
// maxLength and does not trigger onChanged. A cursor of 7 in a composition of 3 becomes 3, and a
// negative one becomes 0.
void TextField::SetComposition(std::string_view in, int cursor) {
    composition_ = utf8::Valid(in) ? std::string(in) : utf8::Sanitize(in);
    compositionLength_ = utf8::Length(composition_);
    compositionCursor_ = std::min(static_cast<size_t>(std::max(cursor, 0)), compositionLength_);
    Moved();
}

bool TextField::focused() const {
    const EngineCore* core = EngineCore::TryCurrent();
    return core && core->input.editing() == this;
}

void TextField::Focus() {
    if (EngineCore* core = EngineCore::TryCurrent()) core->input.StartEditing(*this);
}

// Checks that this field is the one being edited, since stopping blindly would end another field's
// editing.
void TextField::Blur() {
    if (EngineCore* core = EngineCore::TryCurrent(); core && core->input.editing() == this) core->input.StopEditing();
}

void TextField::Changed() {
    // Comes before the handler, so that positions the handler asks for are computed from the new
    // text.
    Moved();
    std::function<void(TextField&)> changed = onChanged;
    if (changed) changed(*this);
}

void TextField::Moved() {
    layoutDirty_ = true;
    // Restarting the blink keeps the caret visible right after each keystroke or move.
    blinkStart_ = RealNow();
}

const std::string& TextField::drawnText() const {
    if (drawnIsPlaceholder()) return placeholder;
    Layout();
    return drawn_;
}

void TextField::Layout() const {
    TextMeasure& measure = GetTextMeasure();
    // The cached layout holds until the text, caret or composition, the font size or weight, or
    // the measurer's generation changes.
    if (!layoutDirty_ && layoutFontSize_ == fontSize && layoutBold_ == bold && layoutGeneration_ == measure.generation())
        return;
    layoutDirty_ = false;
    layoutFontSize_ = fontSize;
    layoutBold_ = bold;
    layoutGeneration_ = measure.generation();
    // The drawn text: the text (or a bullet per code point) with the composition at the caret.
    drawn_.clear();
    const size_t caretByte = utf8::Offset(text_, caret_);
    if (masked) {
        for (size_t i = 0; i < caret_; ++i) drawn_ += kBullet;
        for (size_t i = 0; i < compositionLength_; ++i) drawn_ += kBullet;
        for (size_t i = caret_; i < length_; ++i) drawn_ += kBullet;
    } else {
        drawn_.append(text_, 0, caretByte);
        drawn_ += composition_;
        drawn_.append(text_, caretByte);
    }
    // There is one boundary before the first code point and one after each: 2 of text and 3 of
    // composition need 6. Bullets stand one for one, so masking leaves the count as it is.
    const size_t n = length_ + compositionLength_;
    measure.Boundaries(drawn_, fontSize, bold, boundaries_);
    // A measurement that does not keep its word still leaves a caret place for every boundary.
    boundaries_.resize(n + 1, boundaries_.empty() ? 0.0f : boundaries_.back());
    boundaries_[0] = 0;
    // Positions are forced never to run backwards, so a later caret place is never left of an
    // earlier one.
    for (size_t i = 1; i <= n; ++i) boundaries_[i] = std::max(boundaries_[i], boundaries_[i - 1]);
    // The caret stays inside the box: the text scrolls by as little as that takes.
    const float caretAt = boundaries_[caret_ + compositionCursor_];
    const float room = std::max(size.x - 2.0f, 1.0f);
    // With room 100 and no scroll, a caret at 130 scrolls the text to 30; moving it back to 20
    // then scrolls to 20. The final clamp takes back scroll that shortened text no longer needs.
    if (caretAt - scroll_ > room) scroll_ = caretAt - room;
    if (caretAt - scroll_ < 0) scroll_ = caretAt;
    scroll_ = std::clamp(scroll_, 0.0f, std::max(0.0f, boundaries_.back() - room));
}

float TextField::CaretX(size_t index) const {
    Layout();
    index = std::min(index, length_);
    // Indexes past the caret skip the composition drawn there: with the caret at 2 and a
    // composition of 3, index 2 stays 2 and index 3 becomes 6.
    const size_t drawnIndex = index <= caret_ ? index : index + compositionLength_;
    return boundaries_[drawnIndex] - scroll_;
}

float TextField::CompositionRight() const {
    Layout();
    return boundaries_[caret_ + compositionLength_] - scroll_;
}

float TextField::CompositionCaretX() const {
    Layout();
    return boundaries_[caret_ + compositionCursor_] - scroll_;
}

size_t TextField::IndexAt(float localX) const {
    Layout();
    size_t best = 0;
    float bestDistance = INFINITY;
    for (size_t i = 0; i <= length_; ++i) {
        // Distances are taken to caret places, so a touch picks the nearer side of a character.
        // With places at 0, 10 and 20, 14 gives index 1; at 15 the strict comparison keeps the
        // earlier one, again 1.
        const float d = std::fabs(CaretX(i) - localX);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

bool TextField::CaretShown() const {
    if (!focused()) return false;
    // Shown for the first half of each cycle, so a caret that has just moved starts out visible.
    const double phase = std::fmod(RealNow() - blinkStart_, 2 * kBlinkSeconds);
    return phase < kBlinkSeconds;
}

}  // namespace platform
